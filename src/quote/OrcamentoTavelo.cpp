// Program entry: the application, its one main form, the message loop and the exit code.
#include "Application.h"
#include "Orcamento.h"

int main(int argc, char** argv) {
    return tavelo::RunProgram(argc, argv, [](TApplication& app) { app.CreateForm(OrcamentoForm1); });
}
