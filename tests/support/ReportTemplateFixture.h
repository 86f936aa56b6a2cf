#pragma once
// The quote report template as the main form's resource holds it, loaded under a plain widget.
#include "FormResource.h"
#include "OutputDevice.h"
#include "PageModel.h"
#include "QtApp.h"
#include "TQRLabel.h"
#include "TQRRichText.h"
#include "TQuickRep.h"
#include "TemplateLoader.h"

#include <QApplication>
#include <QJsonArray>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavelo::report::testing {

using tavelo::testing::App;

// The report's part of the main form's resource: the database components belong to the form.
inline QJsonArray FormComponents() {
    const QJsonArray all =
        ReadFormResource(QStringLiteral(TAVELO_SOURCE_DIR "/src/quote/Orcamento.form"), "TOrcamentoForm1")
            .value("components")
            .toArray();
    QJsonArray report;
    for (const QJsonValue& c : all)
        if (!c.toObject().value("class").toString().startsWith("TAds")) report.append(c);
    return report;
}

// Made before anything else of a fixture, so that its widgets have their application.
struct WithApp {
    WithApp() { App(); }
};

class ReportTemplateTest : public ::testing::Test, private WithApp {
protected:
    ReportTemplateTest() { report_ = LoadReportTemplate(FormComponents(), owner_).at(0); }

    TQuickRep& Report() { return *report_; }
    TQRLabel& Label(const std::string& name) { return report_->Component<TQRLabel>(name); }
    TQRBand& Band(const std::string& name) { return report_->Component<TQRBand>(name); }
    TQRRichText& Services() { return report_->Component<TQRRichText>("QRRichText1"); }

    const ScreenDevice screen_;

private:
    QWidget owner_;
    TQuickRep* report_ = nullptr;
};

// The operations of one kind in a page, in display-list order.
template <class Op>
std::vector<Op> OpsOf(const Page& page) {
    std::vector<Op> found;
    for (const PageOp& op : page.ops)
        if (const Op* o = std::get_if<Op>(&op)) found.push_back(*o);
    return found;
}

// Index in the display list of the first text run with exactly this text, or -1.
inline int RunIndex(const Page& page, const std::string& text) {
    for (std::size_t i = 0; i < page.ops.size(); ++i)
        if (const auto* run = std::get_if<TextRun>(&page.ops[i]); run && run->text == text) return static_cast<int>(i);
    return -1;
}

}  // namespace tavelo::report::testing
