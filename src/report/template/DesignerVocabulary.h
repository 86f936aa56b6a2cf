#pragma once
// The report designer's keys that the template classes do not hold, one table per class. A key
// that changes nothing here is accepted and dropped. A key that would change what is printed or
// shown must hold the value this engine implements, stored or by the designer's default; any
// other value raises EResourceError naming the key, so a template never prints as something it
// does not say. The template classes hold the rest, and those are what the engine acts on.
#include "PropertyReader.h"

#include <QJsonValue>

#include <vector>

namespace tavelo::report {

struct FixedKey {
    const char* key;
    std::vector<QJsonValue> implemented;                 // a set (an array) matches in any order
    QJsonValue designerDefault = QJsonValue::Undefined;  // what an absent key means; undefined: implemented[0]
};

struct DesignerVocabulary {
    std::vector<const char*> dropped;
    std::vector<FixedKey> fixed;
};

// Takes the table's keys from the component's properties; raises for a fixed key that does not
// hold an implemented value.
void ReadVocabulary(PropertyReader& p, const DesignerVocabulary& vocabulary);

const DesignerVocabulary& ReportVocabulary();     // TQuickRep
const DesignerVocabulary& BandVocabulary();       // TQRBand, and TQRSubDetail beside its own
const DesignerVocabulary& SubDetailVocabulary();  // TQRSubDetail
const DesignerVocabulary& LabelVocabulary();      // TQRLabel
const DesignerVocabulary& ShapeVocabulary();      // TQRShape
const DesignerVocabulary& RichTextVocabulary();   // TQRRichText

}  // namespace tavelo::report
