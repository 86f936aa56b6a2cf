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
    // The cancel button, Escape or the window's close box.
    bool Cancelled() const { return cancelled_; }
    void reject() override;

    // While it lives, the user's input reaches only this window; input meant for any other window
    // is dropped, so the work that the window shows is not re-entered.
    class SoleInput : public QObject {
    public:
        explicit SoleInput(ProgressWindow& window);
        ~SoleInput() override;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        ProgressWindow& window_;
    };

private:
    QProgressBar* bar_;
    QLabel* text_;
    bool cancelled_ = false;
};

}  // namespace tavelo::report
