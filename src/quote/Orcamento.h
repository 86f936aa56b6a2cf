#pragma once
// The main form: the quote report template, the database components, and the quote job.
#include "AdsSettings.h"
#include "AdsTable.h"
#include "Form.h"
#include "StandardOutputs.h"
#include "TQRBand.h"
#include "TQRLabel.h"
#include "TQRRichText.h"
#include "TQRShape.h"
#include "TQRSubDetail.h"
#include "TQuickRep.h"

#include <QJsonObject>

#include <memory>

class TOrcamentoForm1 : public TForm {
    Q_OBJECT
public:
    // Components made from the form's resource and owned by the form; set by name as it loads.
    // The placeholders are what the quote job fills; the other printables keep their fixed texts.
    TQuickRep* QuickRep1 = nullptr;
    TQRBand* TitleBand1 = nullptr;         // the letterhead, on every page
    TQRShape* QRShape1 = nullptr;          // the letterhead's rule
    TQRLabel* QRLabel7 = nullptr;          // placeholder: "ORÇAMENTO N°: " and the quote number, under the rule
    TQRLabel* QRLabel1 = nullptr;          // the firm's name
    TQRLabel* QRLabel2 = nullptr;          // the firm's street address
    TQRLabel* QRLabel3 = nullptr;          // the firm's telephone and fax
    TQRLabel* QRLabel4 = nullptr;          // the firm's e-mail
    TQRLabel* QRLabel6 = nullptr;          // logo: "T A V E L O"
    TQRLabel* QRLabel5 = nullptr;          // logo: "M A R C E N A R I A"
    TQRSubDetail* QRSubDetail1 = nullptr;  // the recipient block, on the first page
    TQRLabel* QRLabel8 = nullptr;          // "A/C"
    TQRLabel* QRLabel9 = nullptr;          // placeholder: the recipient's name
    TQRLabel* QRLabel14 = nullptr;         // placeholder: the telephone and e-mail entries, one a line
    TQRLabel* QRLabel10 = nullptr;         // placeholder: "End.: " street and number
    TQRLabel* QRLabel12 = nullptr;         // placeholder: "Bairro: " district and postal code
    TQRLabel* QRLabel13 = nullptr;         // placeholder: "Cidade: " city and state
    TQRLabel* QRLabel11 = nullptr;         // placeholder: "Compl.: " the address complement
    TQRSubDetail* QRSubDetail2 = nullptr;  // the services area, running on over further pages
    TQRRichText* QRRichText1 = nullptr;    // placeholder: the services text
    TAdsConnection* AdsConnection1 = nullptr;
    TAdsSettings* AdsSettings1 = nullptr;
    TAdsTable* Table1 = nullptr;

    TOrcamentoForm1();
    ~TOrcamentoForm1() override;

    // The quote job: fills the report from the hand-off folder, previews it, exports the PDF
    // copy when asked, and requests the application's termination.
    void CarregaDadosParaQuickReport();
    void FormCreate(TForm* Sender);

private:
    void BindReportComponents(const std::vector<TQuickRep*>& reports);
    bool LoadDatabaseComponent(const QJsonObject& component);

    tavelo::report::StandardOutputs outputs_;
    std::unique_ptr<TAdsConnection> adsConnection_;
    std::unique_ptr<TAdsSettings> adsSettings_;
    std::unique_ptr<TAdsTable> table_;
};

extern TOrcamentoForm1* OrcamentoForm1;
