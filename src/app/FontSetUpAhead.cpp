#include "FontSetUpAhead.h"

#include <QFontDatabase>
#include <QStringList>

namespace tavelo {

FontSetUpAhead::FontSetUpAhead() {
#if defined(TAVELO_FONT_DATABASE_AHEAD)
    // Leaving by exit() before or while the database is filled: the thread ends first.
    guard_ = std::make_unique<WayOutGuard>([this] {
        Let(false);
        Wait();
    });
    try {
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            told_.wait(lock, [this] { return toldYet_; });
            if (!fill_) return;
            lock.unlock();
            // Asking for the families fills the database.
            QFontDatabase::families();
        });
    } catch (const std::system_error&) {
        // No thread to be had: Qt fills it at the first text.
    }
#endif
}

FontSetUpAhead::~FontSetUpAhead() {
    Let(false);
    Wait();
    guard_.reset();
}

void FontSetUpAhead::Fill() {
    Let(true);
    // The application object's statics are made by now: an exit() from here on stops the thread
    // before they go.
    if (guard_) LeaveBeforeStaticsMadeUntilNow();
}

void FontSetUpAhead::Let(bool fill) {
    {
        const std::lock_guard lock(mutex_);
        if (toldYet_) return;
        toldYet_ = true;
        fill_ = fill;
    }
    told_.notify_one();
}

void FontSetUpAhead::Wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace tavelo
