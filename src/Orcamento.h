#pragma once
// The main form: the quote report template, the database components, and the quote job.
#include "Form.h"

class TOrcamentoForm1 : public TForm {
    Q_OBJECT
public:
    TOrcamentoForm1();
    ~TOrcamentoForm1() override;

    // The quote job: fills the report from the hand-off folder, previews it, exports the PDF
    // copy when asked, and requests the application's termination.
    void CarregaDadosParaQuickReport();
    void FormCreate(TForm* Sender);
};

extern TOrcamentoForm1* OrcamentoForm1;
