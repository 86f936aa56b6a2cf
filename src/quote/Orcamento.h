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
    TQuickRep* QuickRep1 = nullptr;
    TQRBand* TitleBand1 = nullptr;
    TQRShape* QRShape1 = nullptr;
    TQRLabel* QRLabel7 = nullptr;
    TQRLabel* QRLabel1 = nullptr;
    TQRLabel* QRLabel2 = nullptr;
    TQRLabel* QRLabel3 = nullptr;
    TQRLabel* QRLabel4 = nullptr;
    TQRLabel* QRLabel6 = nullptr;
    TQRLabel* QRLabel5 = nullptr;
    TQRSubDetail* QRSubDetail1 = nullptr;
    TQRLabel* QRLabel8 = nullptr;
    TQRLabel* QRLabel9 = nullptr;
    TQRLabel* QRLabel14 = nullptr;
    TQRLabel* QRLabel10 = nullptr;
    TQRLabel* QRLabel12 = nullptr;
    TQRLabel* QRLabel13 = nullptr;
    TQRLabel* QRLabel11 = nullptr;
    TQRSubDetail* QRSubDetail2 = nullptr;
    TQRRichText* QRRichText1 = nullptr;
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
