#pragma once
// The application object: title, termination request, error reports and the message loop.
// No exception ever crosses Qt's event loop: notify() reports what leaves an event handler.
#include "Host.h"

#include <QApplication>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TForm;

class TApplication : public QApplication, public tavelo::Host {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Windows-1252; derived from the program file's name.
    const std::string& Title() const override { return title_; }
    const std::string& ExeName() const { return exeName_; }

    bool MainFormOnTaskBar = false;

    // Marks the application to end. The request is taken by the message loop after the events
    // queued ahead of it; one made before the loop starts ends the loop at its start.
    void Terminate();
    bool Terminated() const override { return terminated_; }
    QMetaObject::Connection OnTerminationTaken(QObject* context, std::function<void()> slot) override;

    // Shows the error message box for the exception.
    void HandleException(std::exception_ptr error) override;
    void ShowException(std::string_view message);

    // Makes a form (reading its resource: a failure there is not caught) and runs its creation
    // handler (a failure there is reported). The first form made becomes the main form.
    template <class F>
    void CreateForm(F*& reference) {
        auto form = std::make_unique<F>();
        reference = form.get();
        AdoptForm(std::move(form));
    }
    TForm* MainForm() const { return mainForm_; }

    // Dispatches every event that is waiting, then returns.
    void ProcessMessages() override;

    // Shows the main form and runs the message loop until the termination request is taken;
    // then destroys the forms. Returns the exit code.
    int Run();

    bool notify(QObject* receiver, QEvent* event) override;

signals:
    void TerminationTaken();

protected:
    bool event(QEvent* event) override;

private:
    void AdoptForm(std::unique_ptr<TForm> form);

    std::string title_;
    std::string exeName_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool terminatePosted_ = false;
    bool terminated_ = false;
};

extern TApplication* Application;

namespace tavelo {

// "OrcamentoTavelo.exe" gives "Orcamentotavelo": the name without its folder, cut before its
// first ".", every character after the first in lower case.
std::string TitleFromProgramFile(std::string_view path);

// The program entry's whole life: application object, forms, message loop, exit code.
int RunProgram(int& argc, char** argv, const std::function<void(TApplication&)>& createForms);

}  // namespace tavelo
