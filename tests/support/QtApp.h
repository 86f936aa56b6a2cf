#pragma once
// The one application object of a test program: made before the first test (offscreen, on
// Windows the real platform, unless the environment names one), destroyed after the last together with any window left.
#include "Application.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tavelo::testing {

#ifdef _WIN32
// Qt's offscreen platform has no font database on Windows, and the report measures its faces.
// (Wine also keeps QT_ variables of the host from its programs, so the default decides there.)
inline constexpr char kDefaultPlatform[] = "windows";
#else
inline constexpr char kDefaultPlatform[] = "offscreen";
#endif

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
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", kDefaultPlatform);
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
