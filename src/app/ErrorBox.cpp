#include "ErrorBox.h"

#include "QtText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>

namespace {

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

}  // namespace

namespace tavelo {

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

void ShowErrorBox(const QString& caption, std::string_view text, QWidget* owner) {
    QMessageBox box(QMessageBox::Critical, caption, ToQString(text), QMessageBox::Ok, owner);
    box.setWindowModality(Qt::ApplicationModal);
    // Outside texts (a path, a field's value) are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.installEventFilter(new CopyBoxText(&box));
    box.exec();
}

}  // namespace tavelo
