#pragma once
// A top-level form: a window that is made hidden, runs its creation handler once, and whose
// closing, when it is the main form, requests the application's termination.
#include <QJsonObject>
#include <QWidget>

#include <functional>
#include <string>

class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);

    // The creation handler, run once by the application after the form's resource is read.
    std::function<void(TForm* Sender)> OnCreate;
    void DoCreate();

    void SetCaption(const std::string& ansi);
    const std::string& Caption() const { return caption_; }
    void SetClientSize(int width, int height);

    // The form's own settings from its resource: caption, client size, colour and font.
    void ApplyProperties(const QJsonObject& properties);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::string caption_;
};
