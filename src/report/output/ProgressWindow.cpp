#include "ProgressWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tavelo::report {

ProgressWindow::ProgressWindow(const QString& caption, QWidget* parent)
    : QDialog(parent), bar_(new QProgressBar(this)), text_(new QLabel(this)) {
    setWindowTitle(caption);
    setModal(false);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelled_ = true; });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar_);
    layout->addWidget(text_);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    setFixedSize(320, sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ProgressWindow::SetProgress(int percent) { bar_->setValue(percent); }
void ProgressWindow::SetText(const QString& text) { text_->setText(text); }

}  // namespace tavelo::report
