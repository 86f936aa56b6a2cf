#pragma once
// The small progress dialog shown while a report prints or exports: a bar, a line of text and a
// cancel button. It is not modal: generation runs on the GUI thread while it shows.
#include <QDialog>

class QLabel;
class QProgressBar;

namespace tavelo::report {

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(const QString& caption, QWidget* parent = nullptr);
    void SetProgress(int percent);
    void SetText(const QString& text);
    bool Cancelled() const { return cancelled_; }

private:
    QProgressBar* bar_;
    QLabel* text_;
    bool cancelled_ = false;
};

}  // namespace tavelo::report
