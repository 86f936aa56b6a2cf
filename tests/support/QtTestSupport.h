#pragma once
// Qt for GoogleTest programs: the one application object, and a small timer helper that acts on the event loop once something holds (a modal dialog is up, a page is
// shown), so tests drive modal dialogs and nested loops without hanging.
#include "QtApp.h"

#include <QAction>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace tavelo::report::testing {

using tavelo::testing::App;

// Deletes the windows that closed (they are disposed of later).
inline void DisposeClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Unsticks a failed test: modal dialogs are rejected, progress windows and generations
// cancelled (through their own Cancel buttons and commands) and windows closed, so that every
// nested loop returns.
inline void Rescue() {
    for (int guard = 0; guard < 20 && QApplication::activeModalWidget(); ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        for (auto* button : w->findChildren<QPushButton*>())
            if (button->text().contains(QStringLiteral("Cancel"))) button->click();
        for (QAction* action : w->actions())
            if (action->text() == QStringLiteral("Cancel") && action->isEnabled()) action->trigger();
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("tavelo::report::TQRPreview")) w->close();
}

// Runs action from the event loop as soon as ready() holds. Past the deadline the test fails and
// is rescued instead.
inline void When(std::function<bool()> ready, std::function<void()> action, int timeoutMs = 10000,
                 const char* what = "the awaited state") {
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, clock, ready = std::move(ready), action = std::move(action), timeoutMs, what] {
                         if (ready()) {
                             timer->stop();
                             timer->deleteLater();
                             action();
                         } else if (clock->elapsed() > timeoutMs) {
                             timer->stop();
                             timer->deleteLater();
                             ADD_FAILURE() << "timed out waiting for " << what;
                             Rescue();
                         }
                     });
    timer->start();
}

// Acts on the next modal dialog of type D.
template <class D>
void WhenModal(std::function<void(D&)> action, int timeoutMs = 10000) {
    When([] { return qobject_cast<D*>(QApplication::activeModalWidget()) != nullptr; },
         [action = std::move(action)] { action(*qobject_cast<D*>(QApplication::activeModalWidget())); }, timeoutMs,
         D::staticMetaObject.className());
}

// Fails and rescues a test whose nested loops are still running past the deadline.
class Watchdog {
public:
    explicit Watchdog(int timeoutMs = 20000) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            ADD_FAILURE() << "watchdog: the test did not finish";
            Rescue();
        });
        timer_.start(timeoutMs);
    }

private:
    QTimer timer_;
};

}  // namespace tavelo::report::testing
