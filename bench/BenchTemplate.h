#pragma once
// The quote report template for benchmarks: loaded from the main form's resource and filled as
// the quote job fills it.
#include "AnsiText.h"
#include "FormResource.h"
#include "SampleQuote.h"
#include "TQRLabel.h"
#include "TQRRichText.h"
#include "TQuickRep.h"
#include "TemplateLoader.h"

#include <QApplication>
#include <QJsonArray>
#include <QWidget>

#include <string>

// The form resource is embedded in the main form's library.
inline void InitFormResource() { Q_INIT_RESOURCE(Orcamento); }

namespace tavelo::bench {

// The first call makes the application, offscreen unless a platform is chosen.
inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

struct WithApplication {
    WithApplication() { EnsureApplication(); }
};

class BenchTemplate : private WithApplication {
public:
    BenchTemplate() {
        InitFormResource();
        const QJsonObject form = ReadFormResource(QStringLiteral(":/Orcamento.form"), "TOrcamentoForm1");
        report_ = report::LoadReportTemplate(form.value("components").toArray(), owner_, [](const QJsonObject& c) {
                      return c.value("class").toString().startsWith("TAds");  // the form's, not the report's
                  }).at(0);
        testing::FillSampleRecipient(*report_);
    }

    TQuickRep& Report() { return *report_; }
    TQRLabel& Label(const char* name) { return report_->Component<TQRLabel>(name); }
    TQRRichText& Services() { return report_->Component<TQRRichText>("QRRichText1"); }

    // Paragraphs of about 150 characters of varied words until the text has `bytes` bytes.
    static std::string ServicesText(std::size_t bytes) {
        static const char* const words[] = {"porta",   "de",     "madeira",   "macica",     "com",     "acabamento",
                                            "em",      "verniz", "fosco,",    "dobradicas", "ocultas", "e",
                                            "puxador", "de",     "aluminio;", "instalacao", "inclusa."};
        std::string text;
        std::size_t i = 0, paragraph = 0;
        while (text.size() < bytes) {
            text += words[i++ % std::size(words)];
            paragraph += 1;
            text += paragraph % 22 == 0 ? "\r\n" : " ";
        }
        return text;
    }

private:
    QWidget owner_;
    TQuickRep* report_ = nullptr;
};

}  // namespace tavelo::bench
