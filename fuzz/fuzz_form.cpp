// The form resource loader on arbitrary JSON: it either refuses the components with an Exception
// or makes a report whose first pages generate (or fail with an Exception), never a crash.
// Input: a JSON document, the form resource itself or its array of components.
#include "Exceptions.h"
#include "FuzzQt.h"
#include "OutputDevice.h"
#include "ReportSource.h"
#include "TQuickRep.h"
#include "TemplateLoader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <cstdint>

namespace {

constexpr int kPagesTried = 3;

QJsonArray Components(const QJsonDocument& document) {
    if (document.isArray()) return document.array();
    return document.object().value("components").toArray();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavelo::fuzz::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavelo::fuzz::StartQt();
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (document.isNull()) return 0;
    QWidget owner;
    try {
        // The database components belong to the main form: taken as known, as it takes them.
        const auto reports = tavelo::report::LoadReportTemplate(Components(document), owner, [](const QJsonObject& c) {
            return c.value("class").toString().startsWith("TAds");
        });
        const tavelo::report::ScreenDevice screen;
        for (TQuickRep* report : reports) {
            const auto pages = report->Generate(screen);
            for (int i = 0; i < kPagesTried && !pages->Finished(); ++i) (void)pages->NextPage();
        }
    } catch (const Exception&) {}
    return 0;
}
