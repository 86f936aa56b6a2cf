#include "Application.h"

#include "AnsiText.h"
#include "Exceptions.h"
#include "Form.h"
#include "QtText.h"
#include "StartupInfo.h"

#include <QClipboard>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>

TApplication* Application = nullptr;

namespace {

const QEvent::Type kTerminateEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Ctrl+C in an error box copies its caption and text, for the user's report to support.
class CopyBoxText : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                QGuiApplication::clipboard()->setText(box->windowTitle() + "\n" + box->text() + "\n");
                return true;
            }
        }
        return false;
    }
};

void ShowModalBox(QMessageBox& box) {
    // Outside texts (a path, a field's value) are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.installEventFilter(new CopyBoxText(&box));
    box.exec();
}

}  // namespace

namespace tavelo {

std::string TitleFromProgramFile(std::string_view path) {
    const auto slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (std::size_t i = 1; i < title.size(); ++i)
        title[i] = static_cast<char>(AnsiLower(static_cast<unsigned char>(title[i])));
    return title;
}

std::string MessageWithPeriod(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

std::string ApplicationErrorText(std::string_view className, std::string_view programFile, std::string_view where,
                                 std::string_view message) {
    std::string text = "Exception ";
    text.append(className).append(" in module ").append(programFile).append(" at ").append(where);
    text.append(".\n").append(MessageWithPeriod(message));
    return text;
}

int RunProgram(int& argc, char** argv, const std::function<void(TApplication&)>& createForms) {
    TApplication app(argc, argv);
    app.MainFormOnTaskBar = true;
    try {
        createForms(app);
    } catch (const std::exception& e) {
        const auto* ours = dynamic_cast<const Exception*>(&e);
        const std::string text = ApplicationErrorText(ours ? ours->ClassName() : "Exception", app.ExeName(),
                                                      "the creation of the main form", e.what());
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), ToQString(text), QMessageBox::Ok);
        ShowModalBox(box);
        return 1;
    }
    return app.Run();
}

}  // namespace tavelo

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    Application = this;
    setQuitOnLastWindowClosed(false);
    const QString file = QCoreApplication::applicationFilePath();
    exeName_ = tavelo::FromQString(QFileInfo(file).fileName());
    title_ = tavelo::TitleFromProgramFile(exeName_);
    setApplicationName(tavelo::ToQString(title_));
}

TApplication::~TApplication() {
    while (!forms_.empty()) forms_.pop_back();
    if (Application == this) Application = nullptr;
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
    TForm* raw = form.get();
    forms_.push_back(std::move(form));
    raw->DoCreate();
    if (!mainForm_) mainForm_ = raw;
}

void TApplication::Terminate() {
    if (terminatePosted_) return;
    terminatePosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(kTerminateEvent));
}

bool TApplication::event(QEvent* e) {
    if (e->type() == kTerminateEvent) {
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
    QMessageBox box(QMessageBox::Critical, tavelo::ToQString(title_),
                    tavelo::ToQString(tavelo::MessageWithPeriod(message)), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    ShowModalBox(box);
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
        ProcessMessages();
    }
    mainForm_ = nullptr;
    while (!forms_.empty()) forms_.pop_back();
    return 0;
}
