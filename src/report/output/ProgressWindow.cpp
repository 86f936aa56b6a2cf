/*
 * Shows progress and records a cancel as a flag that the running work has to poll through
 * Cancelled(). The window is not modal, so SoleInput does the blocking: an event filter on the
 * whole application, in place from its constructor to its destructor, drops input for other
 * windows. The ProgressWindow must outlive it.
 */
#include "ProgressWindow.h"

#include <QApplication>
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
    connect(cancel, &QPushButton::clicked, this, &ProgressWindow::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar_);
    layout->addWidget(text_);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    // Comes after the layout is filled, as sizeHint() depends on it, and before the move, which
    // centres by the final size.
    setFixedSize(320, sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

ProgressWindow::SoleInput::SoleInput(ProgressWindow& window) : window_(window) { qApp->installEventFilter(this); }

ProgressWindow::SoleInput::~SoleInput() { qApp->removeEventFilter(this); }

bool ProgressWindow::SoleInput::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease: break;
    default: return false;
    }
    // Objects that are not widgets, such as a QWindow, pass; the window's own children pass
    // because window() leads back to it.
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && widget->window() != &window_;
}

void ProgressWindow::reject() {
    // Set before the base call, so handlers of the dialog's finished signal already see the
    // cancel.
    cancelled_ = true;
    QDialog::reject();
}

void ProgressWindow::SetProgress(int percent) { bar_->setValue(percent); }
void ProgressWindow::SetText(const QString& text) { text_->setText(text); }

}  // namespace tavelo::report
