// A small program on the application library whose main form behaves as chosen at build time:
// it ends normally, throws from its creation handler, or cannot read its resource. It reports on
// standard error each time its main window or a message box is shown.
#include "Application.h"
#include "Exceptions.h"
#include "Form.h"
#include "FormResource.h"

#include <QMessageBox>

#include <cstdio>

namespace {

class ShowReporter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                std::fprintf(stderr, "box shown: %s\n", box->windowTitle().toUtf8().constData());
        }
        return false;
    }
};

class ProbeForm : public TForm {
public:
    ProbeForm() {
        SetCaption("Lifecycle Main");
        SetClientSize(400, 300);
#ifdef PROBE_BAD_RESOURCE
        tavelo::ReadFormResource(":/no/such.form", "TProbeForm");
#endif
        OnCreate = [](TForm*) {
#ifdef PROBE_THROW
            throw EDatabaseError("Table1: Field 'Servico' not found");
#else
            Application->Terminate();
#endif
        };
    }

protected:
    void showEvent(QShowEvent* e) override {
        std::fprintf(stderr, "main shown\n");
        TForm::showEvent(e);
    }
};

ProbeForm* MainProbe = nullptr;

}  // namespace

int main(int argc, char** argv) {
    return tavelo::RunProgram(argc, argv, [](TApplication& app) {
        app.installEventFilter(new ShowReporter);
        app.CreateForm(MainProbe);
    });
}
