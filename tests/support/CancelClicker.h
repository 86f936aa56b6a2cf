#pragma once
// Clicks the Cancel button of a progress window once it has been on screen for a few ticks of the
// event loop, as a user who changes their mind while pages are still being made.
#include <QApplication>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace tavelo::report::testing {

class CancelClicker {
public:
    explicit CancelClicker(QString windowTitle = QStringLiteral("Exporting Progress"))
        : title_(std::move(windowTitle)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->windowTitle() != title_ || !w->isVisible() || ++ticks_ < 3) continue;
                if (auto* button = w->findChild<QPushButton*>()) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    clicked = true;
                    timer_.stop();
                }
            }
        });
        timer_.start();
    }
    bool clicked = false;

private:
    QString title_;
    QTimer timer_;
    int ticks_ = 0;
};

}  // namespace tavelo::report::testing
