#include "FontSetUpAhead.h"

#include <QFontDatabase>
#include <QStringList>

namespace tavelo {

FontSetUpAhead::FontSetUpAhead() {
#if defined(TAVELO_FONT_DATABASE_AHEAD)
    // Leaving by exit() while the database is filled: the filling ends first.
    guard_ = std::make_unique<WayOutGuard>([this] { Wait(); });
    try {
        // Asking for the families fills the database.
        thread_ = std::thread([] { QFontDatabase::families(); });
    } catch (const std::system_error&) {
        // No thread to be had: Qt fills it at the first text.
    }
#endif
}

FontSetUpAhead::~FontSetUpAhead() {
    Wait();
    guard_.reset();
}

void FontSetUpAhead::Wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace tavelo
