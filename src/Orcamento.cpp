/*
 * Builds the quote form from its embedded form resource and ties the form's member pointers to the
 * report components loaded from it. The constructor runs in a fixed order: register the resources,
 * read the form, apply its properties, load the reports, bind them by name. The creation handler
 * is attached last, so it finds every pointer set when it runs.
 */
#include "Orcamento.h"

#include "Application.h"
#include "Exceptions.h"
#include "FormResource.h"
#include "TemplateLoader.h"

#include <QIcon>

TOrcamentoForm1* OrcamentoForm1 = nullptr;

// Kept at global scope because Q_INIT_RESOURCE cannot be used inside a namespace.
static void InitResources() {
    Q_INIT_RESOURCE(Orcamento);
}

TOrcamentoForm1::TOrcamentoForm1() {
    // Must come first: the form and the icon below are read from ":/" paths, which resolve only
    // once the resources are registered.
    InitResources();
    setObjectName("OrcamentoForm1");
    const QJsonObject form = tavelo::ReadFormResource(":/Orcamento.form", "TOrcamentoForm1");
    ApplyProperties(form.value("properties").toObject());
    BindReportComponents(tavelo::report::LoadReportTemplate(form.value("components").toArray(), *this));
    const QIcon icon(":/MAINICON");
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
    OnCreate = [this](TForm* sender) { FormCreate(sender); };
}

TOrcamentoForm1::~TOrcamentoForm1() = default;

// Keeps plain pointers into the loaded report, so they hold only while its components live. If
// several reports bore the name, the last would win.
void TOrcamentoForm1::BindReportComponents(const std::vector<TQuickRep*>& reports) {
    for (TQuickRep* report : reports)
        if (report->objectName() == "QuickRep1") QuickRep1 = report;
    // Checked before the look-ups below, since each of them goes through this pointer.
    if (!QuickRep1) throw EResourceError("Component QuickRep1 not found");
    TitleBand1 = &QuickRep1->Component<TQRBand>("TitleBand1");
    QRShape1 = &QuickRep1->Component<TQRShape>("QRShape1");
    QRLabel7 = &QuickRep1->Component<TQRLabel>("QRLabel7");
    QRLabel1 = &QuickRep1->Component<TQRLabel>("QRLabel1");
    QRLabel2 = &QuickRep1->Component<TQRLabel>("QRLabel2");
    QRLabel3 = &QuickRep1->Component<TQRLabel>("QRLabel3");
    QRLabel4 = &QuickRep1->Component<TQRLabel>("QRLabel4");
    QRLabel6 = &QuickRep1->Component<TQRLabel>("QRLabel6");
    QRLabel5 = &QuickRep1->Component<TQRLabel>("QRLabel5");
    QRSubDetail1 = &QuickRep1->Component<TQRSubDetail>("QRSubDetail1");
    QRLabel8 = &QuickRep1->Component<TQRLabel>("QRLabel8");
    QRLabel9 = &QuickRep1->Component<TQRLabel>("QRLabel9");
    QRLabel14 = &QuickRep1->Component<TQRLabel>("QRLabel14");
    QRLabel10 = &QuickRep1->Component<TQRLabel>("QRLabel10");
    QRLabel12 = &QuickRep1->Component<TQRLabel>("QRLabel12");
    QRLabel13 = &QuickRep1->Component<TQRLabel>("QRLabel13");
    QRLabel11 = &QuickRep1->Component<TQRLabel>("QRLabel11");
    QRSubDetail2 = &QuickRep1->Component<TQRSubDetail>("QRSubDetail2");
    QRRichText1 = &QuickRep1->Component<TQRRichText>("QRRichText1");
}

void TOrcamentoForm1::FormCreate(TForm*) {
    CarregaDadosParaQuickReport();
}

void TOrcamentoForm1::CarregaDadosParaQuickReport() {
    Application->Terminate();
}
