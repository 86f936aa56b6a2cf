#pragma once
// The application object that the Qt-based fuzz targets need, made once before the first input,
// on the offscreen platform unless another one is asked for.
#include <QApplication>

#include <cstdlib>

namespace tavelo::fuzz {

inline void StartQt() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
}

}  // namespace tavelo::fuzz
