// The message loop, the termination request and the error box, on the real application object.
#include "Application.h"
#include "ErrorBox.h"
#include "Exceptions.h"
#include "Form.h"
#include "QtText.h"

#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Answers every error box with OK and remembers what it showed.
class BoxAnswerer {
public:
    // A modal box holds its caller until it is closed, so the answer has to come from a timer that
    // fires in the box's own event loop. A tick without a message box on top does nothing.
    BoxAnswerer() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown.push_back({box->windowTitle(), box->text(), box->icon()});
                box->accept();
            }
        });
        timer_.start();
    }
    struct Shown {
        QString title, text;
        QMessageBox::Icon icon;
    };
    std::vector<Shown> shown;

private:
    QTimer timer_;
};

// What an error box showed: its own text, the text and format of the label the user reads, and
// what Ctrl+C put on the clipboard.
struct ShownAsText {
    QString text, label, copied;
    Qt::TextFormat format = Qt::AutoText, labelFormat = Qt::AutoText;
};

// Works by timer as BoxAnswerer does, but reads the box and copies its text before accepting it,
// since the box may be gone once its caller goes on.
class TextReader {
public:
    TextReader() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            ShownAsText s;
            s.text = box->text();
            s.format = box->textFormat();
            // This is the object name Qt gives the box's text label. If no label had it, s.label
            // would stay empty and the comparisons in the tests would fail.
            if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
                s.label = label->text();
                s.labelFormat = label->textFormat();
            }
            // Emptied first, so a box that copies nothing cannot pass with the text of the one
            // before.
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            s.copied = QGuiApplication::clipboard()->text();
            shown.push_back(s);
            box->accept();
        });
        timer_.start();
    }
    std::vector<ShownAsText> shown;

private:
    QTimer timer_;
};

// Texts from outside (a path, an exception's message) that look like markup.
const char* const kMarkupTexts[] = {
    "Cannot create file \"/x/<b>big</b> &amp; y.pdf\". No such file or directory",
    "a < b > c & d",
    "<html><i>not italic</i></html>",
    "Table1: <br>",
};

// Counts show events, so a test can tell a form that was created from one that was shown.
class CountingForm : public TForm {
public:
    int shows = 0;

protected:
    void showEvent(QShowEvent* e) override {
        ++shows;
        TForm::showEvent(e);
    }
};

// Qt's application object keeps referring to argc and argv, so they must outlive it.
int argc = 1;
char arg0[] = "/opt/x/OrcamentoTavelo.exe";
char* argv[] = {arg0, nullptr};

// Terminate is called from the creation handler, before Run. Terminated is still false after
// CreateForm, so the request takes effect only in the loop, behind the timer event queued earlier.
TEST(ApplicationLoop, TerminationRequestedBeforeTheLoopEndsItAtItsStart) {
    TApplication app(argc, argv);
    bool queuedRan = false;
    QTimer::singleShot(0, [&] { queuedRan = true; });
    struct Made : CountingForm {
        Made() {
            OnCreate = [](TForm*) { Application->Terminate(); };
        }
    };
    Made* form = nullptr;
    app.CreateForm(form);
    EXPECT_FALSE(app.Terminated());
    EXPECT_EQ(form->shows, 0) << "creating the form must not show it";
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(app.Terminated());
    EXPECT_TRUE(queuedRan) << "events queued ahead of the request are dispatched";
}

TEST(ApplicationLoop, ExceptionInCreationHandlerIsShownOnceAndTheFormStays) {
    TApplication app(argc, argv);
    // Declared after the application, so its timer is made once the application exists and goes
    // before it does.
    BoxAnswerer answerer;
    struct Failing : CountingForm {
        Failing() {
            OnCreate = [](TForm*) { throw EDatabaseError("Table1: Field 'Servico' not found"); };
        }
    };
    Failing* form = nullptr;
    app.CreateForm(form);
    ASSERT_EQ(answerer.shown.size(), 1u);
    // The expected title is the test program's own file name, not the one in arg0.
    EXPECT_EQ(answerer.shown[0].title, "app_applicationlooptest") << "the title follows the program file";
    EXPECT_EQ(answerer.shown[0].text, "Table1: Field 'Servico' not found.");
    EXPECT_EQ(answerer.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(form->shows, 0);
    EXPECT_EQ(app.MainForm(), form);
    // Closing the main form ends Run; the second count of boxes then shows that the loop did not
    // report the error again.
    QTimer::singleShot(50, [form] { form->close(); });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(answerer.shown.size(), 1u);
}

// The first timer throws at 10 ms and its box is answered; the second, at 100 ms, can only run if
// the loop outlived the exception, and it closes the form to end Run.
TEST(ApplicationLoop, ExceptionInAnEventHandlerIsShownAndTheLoopGoesOn) {
    TApplication app(argc, argv);
    BoxAnswerer answerer;
    struct Plain : TForm {};
    Plain* form = nullptr;
    app.CreateForm(form);
    bool after = false;
    QTimer::singleShot(10, [] { throw Exception("Cannot do it"); });
    QTimer::singleShot(100, [&] {
        after = true;
        form->close();
    });
    EXPECT_EQ(app.Run(), 0);
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_EQ(answerer.shown[0].text, "Cannot do it.");
    EXPECT_TRUE(after);
}

TEST(ErrorBox, ShowsOutsideTextAsPlainTextAndCopiesItExactly) {
    TApplication app(argc, argv);
    TextReader reader;
    // Each call returns once its box is answered, so shown gets one entry a message, in the same
    // order as the texts.
    for (const char* message : kMarkupTexts) app.ShowException(message);
    ASSERT_EQ(reader.shown.size(), std::size(kMarkupTexts));
    for (std::size_t i = 0; i < reader.shown.size(); ++i) {
        const QString expected = QString::fromLatin1(tavelo::MessageWithPeriod(kMarkupTexts[i]));
        const ShownAsText& s = reader.shown[i];
        EXPECT_EQ(s.format, Qt::PlainText) << kMarkupTexts[i];
        EXPECT_EQ(s.labelFormat, Qt::PlainText) << kMarkupTexts[i];
        EXPECT_EQ(s.label, expected);
        // The copy is the box's title, a line feed, the label's text and a closing line feed.
        EXPECT_EQ(s.copied, "app_applicationlooptest\n" + expected + "\n");
    }
}

TEST(ErrorBox, ApplicationErrorShowsItsTextAsPlainText) {
    int count = 1;
    std::vector<ShownAsText> shown;
    const int code = tavelo::RunProgram(count, argv, [&](TApplication&) {
        // The box comes after this handler; the reader goes with the application.
        auto* reader = new TextReader;
        // RunProgram owns the application, so its destroyed signal is the last chance to take the
        // results: they are copied out before the reader is deleted.
        QObject::connect(qApp, &QObject::destroyed, [reader, &shown] {
            shown = reader->shown;
            delete reader;
        });
        throw EResourceError(kMarkupTexts[0]);
    });
    EXPECT_EQ(code, 1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].format, Qt::PlainText);
    EXPECT_EQ(shown[0].labelFormat, Qt::PlainText);
    // Only the end is compared, because the text opens with the exception's class, module and
    // place.
    EXPECT_TRUE(shown[0].label.endsWith(QString::fromLatin1(kMarkupTexts[0]) + ".")) << shown[0].label.toStdString();
    EXPECT_EQ(shown[0].copied, "Application Error\n" + shown[0].label + "\n");
}

}  // namespace
