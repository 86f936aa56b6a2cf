/*
 * Runs the program from entry to exit code: makes the application object, lets the caller create
 * the forms, then shows the main form and dispatches events until termination is taken. Ending has
 * two steps, a posted event and then a flag with a signal, which the loop in Run waits for. An
 * exception from an event handler ends in an error box and the program goes on, while a
 * std::exception out of form creation ends it with code 1. Forms are owned here and destroyed last
 * made first.
 */
#include "Application.h"

#include "AnsiText.h"
#include "ErrorBox.h"
#include "Exceptions.h"
#include "FontSetUpAhead.h"
#include "Form.h"
#include "QtText.h"
#include "StartupInfo.h"
#include "WayOut.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>

TApplication* Application = nullptr;

namespace {

const QEvent::Type kTerminateEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

}  // namespace

namespace tavelo {

std::string TitleFromProgramFile(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Without a "." find gives npos and substr keeps the whole name; a name that starts with "."
    // gives an empty title.
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(AnsiLower(static_cast<unsigned char>(title[i])));
    return title;
}

int RunProgram(int& argc, char** argv, const std::function<void(TApplication&)>& createForms) {
    FontSetUpAhead fonts;
    TApplication app(argc, argv);
    // Fills while the forms are made; ends before the application object.
    fonts.Fill();
    // Locals go in reverse order, so this waits before app is destroyed, on either return; the
    // destructor of fonts itself runs only after app is gone.
    struct FontsDoneFirst {
        FontSetUpAhead& fonts;
        ~FontsDoneFirst() { fonts.Wait(); }
    } const fontsDoneFirst{fonts};
    app.MainFormOnTaskBar = true;
    try {
        createForms(app);
    } catch (const std::exception& e) {
        const auto* ours = dynamic_cast<const Exception*>(&e);
        const std::string text = ApplicationErrorText(ours ? ours->ClassName() : "Exception", app.ExeName(),
                                                      "the creation of the main form", e.what());
        ShowErrorBox(QStringLiteral("Application Error"), text, nullptr);
        return 1;
    }
    return app.Run();
}

}  // namespace tavelo

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    Application = this;
    // Otherwise Qt would quit by itself when the last window closes, without a termination
    // request.
    setQuitOnLastWindowClosed(false);
    const QString file = QCoreApplication::applicationFilePath();
    exeName_ = tavelo::FromQString(QFileInfo(file).fileName());
    title_ = tavelo::TitleFromProgramFile(exeName_);
    setApplicationName(tavelo::ToQString(title_));
    // Qt says so as the session ends (on Windows, just before the system ends the process): work
    // under way stops first, without a word.
    connect(this, &QCoreApplication::aboutToQuit, this, [] { tavelo::LeaveNow(); });
}

TApplication::~TApplication() {
    while (!forms_.empty()) forms_.pop_back();
    // Forms are left here only when Run was not reached, as after a failed creation.
    if (Application == this) Application = nullptr;
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
    TForm* raw = form.get();
    forms_.push_back(std::move(form));
    raw->DoCreate();
    // Set after the creation handler, so during the first form's handler MainForm() is still null.
    if (!mainForm_) mainForm_ = raw;
}

void TApplication::Terminate() {
    if (terminatePosted_) return;
    terminatePosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(kTerminateEvent));
}

bool TApplication::event(QEvent* e) {
    if (e->type() == kTerminateEvent) {
        // Set before the signal, so that its slots already see Terminated() as true.
        terminated_ = true;
        emit TerminationTaken();
        return true;
    }
    return QApplication::event(e);
}

QMetaObject::Connection TApplication::OnTerminationTaken(QObject* context, std::function<void()> slot) {
    return connect(this, &TApplication::TerminationTaken, context, std::move(slot));
}

void TApplication::HandleException(std::exception_ptr error) { ShowException(ExceptionMessage(error)); }

void TApplication::ShowException(std::string_view message) {
    tavelo::ShowErrorBox(tavelo::ToQString(title_), tavelo::MessageWithPeriod(message), QApplication::activeWindow());
}

bool TApplication::notify(QObject* receiver, QEvent* e) {
    try {
        return QApplication::notify(receiver, e);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

int TApplication::Run() {
    if (mainForm_) {
        switch (tavelo::StartupShowRequest()) {
        case tavelo::StartupShow::Maximized: mainForm_->setWindowState(Qt::WindowMaximized); break;
        case tavelo::StartupShow::MinimizedNoActivate:
            mainForm_->setAttribute(Qt::WA_ShowWithoutActivating);
            mainForm_->setWindowState(Qt::WindowMinimized);
            break;
        case tavelo::StartupShow::Normal: break;
        }
        mainForm_->show();
    }
    if (!terminated_) {
        QEventLoop loop;
        connect(this, &TApplication::TerminationTaken, &loop, &QEventLoop::quit);
        if (!terminated_) loop.exec();
    } else {
        // The request was taken while forms were made, so its signal has passed and a loop started
        // now would not be ended by it; waiting events are dispatched once instead.
        ProcessMessages();
    }
    // Cleared first, so that MainForm() gives null, not a dangling pointer, while forms are
    // destroyed.
    mainForm_ = nullptr;
    while (!forms_.empty()) forms_.pop_back();
    return 0;
}
