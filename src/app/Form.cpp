#include "Form.h"

#include "Application.h"
#include "QtText.h"

#include "AnsiText.h"

#include <QCloseEvent>
#include <QFont>
#include <QPalette>

#include <cstdlib>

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

void TForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::ApplyProperties(const QJsonObject& p) {
    if (p.contains("Caption")) SetCaption(tavelo::Utf8ToAnsi(p.value("Caption").toString().toStdString()));
    SetClientSize(p.value("ClientWidth").toInt(width()), p.value("ClientHeight").toInt(height()));
    if (p.value("Color").toString() == "clBtnFace") {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Button));
        setPalette(pal);
        setAutoFillBackground(true);
    }
    if (p.contains("Font.Name")) {
        QFont f(p.value("Font.Name").toString());
        f.setPixelSize(std::abs(p.value("Font.Height").toInt(-11)));
        setFont(f);
    }
}
