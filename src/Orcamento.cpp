#include "Orcamento.h"

#include "Application.h"
#include "FormResource.h"

#include <QIcon>

TOrcamentoForm1* OrcamentoForm1 = nullptr;

static void InitResources() {
    Q_INIT_RESOURCE(Orcamento);
}

TOrcamentoForm1::TOrcamentoForm1() {
    InitResources();
    setObjectName("OrcamentoForm1");
    const QJsonObject form = tavelo::ReadFormResource(":/Orcamento.form", "TOrcamentoForm1");
    ApplyProperties(form.value("properties").toObject());
    const QIcon icon(":/MAINICON");
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
    OnCreate = [this](TForm* sender) { FormCreate(sender); };
}

TOrcamentoForm1::~TOrcamentoForm1() = default;

void TOrcamentoForm1::FormCreate(TForm*) {
    CarregaDadosParaQuickReport();
}

void TOrcamentoForm1::CarregaDadosParaQuickReport() {
    Application->Terminate();
}
