#pragma once
// The one application object of a test program: made before the first test (offscreen unless
// the environment names a platform), destroyed after the last together with any window left.
#include "Application.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tavelo::testing {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { App(); }
    void TearDown() override {
        // Deleting a window deletes its dialogs, which are top-level widgets too.
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) windows.emplace_back(w);
        for (const QPointer<QWidget>& w : windows) delete w.data();
        Instance().reset();
    }

    // Made on first use, so that a fixture's members may already need it.
    static TApplication& App() {
        std::unique_ptr<TApplication>& app = Instance();
        if (!app) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "tavelo-tests";
            static char* argv[] = {name, nullptr};
            app = std::make_unique<TApplication>(argc, argv);
        }
        return *app;
    }

private:
    static std::unique_ptr<TApplication>& Instance() {
        static std::unique_ptr<TApplication> app;
        return app;
    }
};

inline ::testing::Environment* const kAppEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

inline TApplication& App() { return AppEnvironment::App(); }

}  // namespace tavelo::testing
