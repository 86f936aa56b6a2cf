/*
 * Applies a form's settings from its resource, runs its creation handler and ties its closing to
 * the end of the program. ApplyProperties reads the settings through a PropertyReader, DoCreate
 * passes what OnCreate throws to the application's error report, and closeEvent turns an accepted
 * close of the main form into a termination request.
 */
#include "Form.h"

#include "Application.h"
#include "PropertyReader.h"
#include "QtText.h"

#include "AnsiText.h"

#include <QCloseEvent>
#include <QFont>
#include <QPalette>

#include <cstdlib>

// The application owns its forms through unique_ptr, so Qt must not delete one on closing: it
// would be destroyed twice.
TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) { setAttribute(Qt::WA_DeleteOnClose, false); }

void TForm::DoCreate() {
    if (!OnCreate) return;
    try {
        OnCreate(this);
    } catch (...) {
        Application->HandleException(std::current_exception());
    }
}

void TForm::SetCaption(const std::string& ansi) {
    caption_ = ansi;
    setWindowTitle(tavelo::ToQString(ansi));
}

void TForm::SetClientSize(int width, int height) { resize(width, height); }

// The event is tested after the base class has handled it; a close that was ignored leaves the
// program running.
void TForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::ApplyProperties(const QJsonObject& properties) {
    tavelo::PropertyReader p(properties, objectName().toStdString());
    if (p.Has("Caption")) SetCaption(p.Text("Caption", ""));
    SetClientSize(p.Int("ClientWidth", width()), p.Int("ClientHeight", height()));
    enum class FormColor { Default, ButtonFace };
    if (p.Enum("Color", FormColor::Default, {{"clBtnFace", FormColor::ButtonFace}}) == FormColor::ButtonFace) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Button));
        setPalette(pal);
        setAutoFillBackground(true);
    }
    if (p.Has("Font.Name")) {
        QFont f(tavelo::ToQString(p.Text("Font.Name", "")));
        // The sign of the height is dropped: -11 gives a font of 11 pixels.
        f.setPixelSize(std::abs(p.Int("Font.Height", -11)));
        setFont(f);
    }
    // The designer's settings that change nothing here: the window's place is the desktop's, the
    // text colour and character set are the defaults, the handler names the one OnCreate takes,
    // and the form is not scaled or scrolled.
    for (const char* key : {"Left", "Top", "Font.Charset", "Font.Color", "Font.Height", "Font.Style", "OldCreateOrder",
                            "Scaled", "AutoScroll", "PixelsPerInch", "OnCreate"})
        p.Raw(key);
    p.Finish();
}
