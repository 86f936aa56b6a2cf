#pragma once
// Makes the report components of a form resource: the report, its bands and their printables,
// nested as the resource nests them. An unknown class, a component in a place where it cannot
// stand, a duplicate name, a bad property value or a designer setting that this engine does not
// implement (DesignerVocabulary) raises EResourceError.
#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <vector>

class QWidget;
class TQuickRep;

namespace tavelo::report {

// Makes a top-level component of a class that is not the report's; returns false for a class it
// does not know either.
using ForeignComponentLoader = std::function<bool(const QJsonObject& component)>;

// Each report becomes a child widget of `owner`, which owns it.
std::vector<TQuickRep*> LoadReportTemplate(const QJsonArray& components, QWidget& owner,
                                           const ForeignComponentLoader& foreign = {});

}  // namespace tavelo::report
