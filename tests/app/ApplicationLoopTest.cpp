// The message loop, the termination request and the error box, on the real application object.
#include "Application.h"
#include "Exceptions.h"
#include "Form.h"
#include "QtText.h"

#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Answers every error box with OK and remembers what it showed.
class BoxAnswerer {
public:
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

class CountingForm : public TForm {
public:
    int shows = 0;

protected:
    void showEvent(QShowEvent* e) override {
        ++shows;
        TForm::showEvent(e);
    }
};

int argc = 1;
char arg0[] = "/opt/x/OrcamentoTavelo.exe";
char* argv[] = {arg0, nullptr};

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
    BoxAnswerer answerer;
    struct Failing : CountingForm {
        Failing() {
            OnCreate = [](TForm*) { throw EDatabaseError("Table1: Field 'Servico' not found"); };
        }
    };
    Failing* form = nullptr;
    app.CreateForm(form);
    ASSERT_EQ(answerer.shown.size(), 1u);
    EXPECT_EQ(answerer.shown[0].title, "app_applicationlooptest") << "the title follows the program file";
    EXPECT_EQ(answerer.shown[0].text, "Table1: Field 'Servico' not found.");
    EXPECT_EQ(answerer.shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(form->shows, 0);
    EXPECT_EQ(app.MainForm(), form);
    QTimer::singleShot(50, [form] { form->close(); });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(answerer.shown.size(), 1u);
}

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

}  // namespace
