#pragma once
// Qt for GoogleTest programs: one application object for the whole program, and a small timer
// helper that acts on the event loop once something holds (a modal dialog is up, a page is
// shown), so tests drive modal dialogs and nested loops without hanging.
#include "Application.h"
#include "ProgressWindow.h"
#include "QRPreview.h"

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

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "PreviewTest";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<TApplication>(argc, argv);
    }
    void TearDown() override {
        // Deleting a window deletes its dialogs, which are top-level widgets too.
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) windows.emplace_back(w);
        for (const QPointer<QWidget>& w : windows) delete w.data();
        app_.reset();
    }

private:
    std::unique_ptr<TApplication> app_;
};

inline ::testing::Environment* const kAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

inline std::vector<TQRPreview*> OpenPreviews() {
    std::vector<TQRPreview*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<TQRPreview*>(w); preview && preview->isVisible()) found.push_back(preview);
    return found;
}

inline TQRPreview* OpenPreview() {
    const auto found = OpenPreviews();
    return found.size() == 1 ? found.front() : nullptr;
}

// Deletes the windows that closed (they are disposed of later).
inline void DisposeClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Unsticks a failed test: modal dialogs are rejected, printouts and generations cancelled, and
// preview windows closed, so that every nested loop returns.
inline void Rescue() {
    for (int guard = 0; guard < 20 && QApplication::activeModalWidget(); ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<ProgressWindow*>(w))
            for (auto* button : progress->findChildren<QPushButton*>()) button->click();
    for (TQRPreview* preview : OpenPreviews()) {
        preview->CancelGeneration();
        preview->close();
    }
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
         [action = std::move(action)] { action(*qobject_cast<D*>(QApplication::activeModalWidget())); },
         timeoutMs, D::staticMetaObject.className());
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
