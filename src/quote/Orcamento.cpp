#include "Orcamento.h"

#include "AnsiText.h"
#include "Application.h"
#include "Exceptions.h"
#include "FormResource.h"
#include "HandoffFolder.h"
#include "IniFile.h"
#include "PropertyReader.h"
#include "QtText.h"
#include "TQRPDFDocumentFilter.h"
#include "TemplateLoader.h"

#include <QIcon>
#include <QJsonArray>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "MAINICON.xpm"

TOrcamentoForm1* OrcamentoForm1 = nullptr;

static void InitResources() { Q_INIT_RESOURCE(Orcamento); }

// The application object when the program runs; a form made without one (a test of the form
// alone) previews on the bare Qt application.
static tavelo::Host& ProgramHost() {
    return Application ? static_cast<tavelo::Host&>(*Application) : tavelo::PlainHost();
}

TOrcamentoForm1::TOrcamentoForm1() : outputs_(ProgramHost()) {
    // The report starts on the system's default printer: the preview gets ready for its paper
    // now, while the template loads and the quote job reads the hand-off files. Settings that
    // turn out otherwise are asked again.
    outputs_.AskPaperAhead(tavelo::report::PrinterSettings{});
    InitResources();
    setObjectName("OrcamentoForm1");
    const QJsonObject form = tavelo::ReadFormResource(":/Orcamento.form", "TOrcamentoForm1");
    ApplyProperties(form.value("properties").toObject());
    BindReportComponents(tavelo::report::LoadReportTemplate(
        form.value("components").toArray(), *this,
        [this](const QJsonObject& component) { return LoadDatabaseComponent(component); }));
    if (!AdsConnection1 || !AdsSettings1 || !Table1) throw EResourceError("Component Table1 not found");
    // Made from the picture compiled in: reading it as a file would load image plugins.
    const QIcon icon{QPixmap(MAINICON)};
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
    OnCreate = [this](TForm* sender) { FormCreate(sender); };
}

TOrcamentoForm1::~TOrcamentoForm1() = default;

void TOrcamentoForm1::BindReportComponents(const std::vector<TQuickRep*>& reports) {
    for (TQuickRep* report : reports)
        if (report->objectName() == "QuickRep1") QuickRep1 = report;
    if (!QuickRep1) throw EResourceError("Component QuickRep1 not found");
    QuickRep1->SetOutputs(&outputs_);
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

namespace {

TAdsServerTypes ServerTypesOf(tavelo::PropertyReader& p) {
    std::uint16_t mask = 0;
    for (const std::string& name : p.Set("AdsServerTypes")) {
        if (name == "stADS_LOCAL")
            mask |= stADS_LOCAL;
        else if (name == "stADS_REMOTE")
            mask |= stADS_REMOTE;
        else if (name == "stADS_AIS")
            mask |= stADS_AIS;
        else
            p.Invalid("AdsServerTypes");
    }
    return TAdsServerTypes::FromMask(mask);
}

}  // namespace

// The form's database components; their properties are read as strictly as the report's.
bool TOrcamentoForm1::LoadDatabaseComponent(const QJsonObject& component) {
    const QString cls = component.value("class").toString();
    const std::string name = tavelo::FromQString(component.value("name").toString());
    tavelo::PropertyReader p(component.value("properties").toObject(), name);
    if (cls == "TAdsConnection") {
        adsConnection_ = std::make_unique<TAdsConnection>(name);
        adsConnection_->SetAliasName(p.Text("AliasName", ""));
        adsConnection_->SetAdsServerTypes(ServerTypesOf(p));
        AdsConnection1 = adsConnection_.get();
    } else if (cls == "TAdsSettings") {
        adsSettings_ = std::make_unique<TAdsSettings>(name);
        adsSettings_->SetDateFormat(p.Text("DateFormat", ""));
        adsSettings_->SetAdsServerTypes(ServerTypesOf(p));
        AdsSettings1 = adsSettings_.get();
    } else if (cls == "TAdsTable") {
        table_ = std::make_unique<TAdsTable>(name);
        Table1 = table_.get();
    } else {
        return false;
    }
    p.Finish();
    return true;
}

void TOrcamentoForm1::FormCreate(TForm*) { CarregaDadosParaQuickReport(); }

namespace {

// Every telephone entry adds at least one line to its label, and a line is never less than the
// font's size, so entries past this many can never print. The count comes from the file and may
// be anything up to 2147483647; reading further would only cost time and memory. The label's
// layout, still due, only raises a label lower than one line to that line, so its height as it
// stands gives the count, one line at the least: the job measures no text and does not wait for
// the fonts on its way to the preview.
int PrintableLines(const TQRLabel& label) {
    const double lineTenths = label.Font().pointSize * 254.0 / 72.0;
    return std::max(1, static_cast<int>(std::floor((label.SizeBeforeLayout().height + 1.0) / lineTenths)));
}

}  // namespace

void TOrcamentoForm1::CarregaDadosParaQuickReport() {
    // The settings reader lives for the job alone: leaving the job, also by an exception,
    // releases it.
    const TIniFile iniFile(tavelo::HandoffFile("Relatorio.ini"));
    const auto read = [&iniFile](const std::string& section, const char* key) {
        return iniFile.ReadString(section, key, "");
    };

    QRLabel7->SetCaption(tavelo::texts::QuoteNumberPrefix() + read("Registro", "NumeroOrc"));

    QRLabel9->SetCaption(read("Destinatario", "Nome"));
    {
        const std::string street = read("Destinatario", "Endereco");
        const std::string number = read("Destinatario", "Numero");
        QRLabel10->SetCaption("End.: " + street + ", " + number);
    }
    QRLabel11->SetCaption("Compl.: " + read("Destinatario", "Complemento"));
    {
        const std::string district = read("Destinatario", "Bairro");
        const std::string postalCode = read("Destinatario", "Cep");
        QRLabel12->SetCaption("Bairro: " + district + " - CEP: " + postalCode);
    }
    {
        const std::string city = read("Destinatario", "Cidade");
        const std::string state = read("Destinatario", "UF");
        QRLabel13->SetCaption("Cidade: " + city + "/" + state);
    }

    QRLabel14->SetCaption("");
    const std::int32_t entries = iniFile.ReadInteger("QtdeTelefones", "NumeroTelefones", 0);
    const std::int32_t readable = std::min<std::int32_t>(entries, PrintableLines(*QRLabel14));
    for (std::int32_t i = 1; i <= readable; ++i) {
        const std::string section = "Destinatario=" + std::to_string(i);
        const std::string areaCode = read(section, "DDD");
        const std::string number = read(section, "Fone");
        const std::string email = read(section, "Email");
        QRLabel14->SetCaption(QRLabel14->Caption() + "Fone: (" + areaCode + ") " + number + " - E-mail: " + email +
                              "\r");
    }

    Table1->SetDatabaseName(tavelo::HandoffFolder());
    Table1->SetTableName("Servicos.tmp");
    Table1->Open();
    // The value's place is checked first, so a damaged memo says so; the area's limit applies to
    // a value that is there. A memo is never larger than its file, which that check holds it to.
    // Its bytes come in on a thread of their own: the first page needs only the first of them.
    if (!QRRichText1->Lines.AddLine(Table1->FieldByName("Servico").AsIncomingText(TQRRichText::TLines::BreakLength)))
        throw EOutOfResources("RichEdit line insertion error");

    QuickRep1->Preview();

    if (read("PDF_Servicos", "GerarPDF") == "S") {
        const auto filter = std::make_unique<TQRPDFDocumentFilter>(read("PDF_Servicos", "Caminho"));
        QuickRep1->ExportToFilter(*filter);
    }

    Table1->Close();
    Application->Terminate();
}
