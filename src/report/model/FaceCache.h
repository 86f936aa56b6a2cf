#pragma once
// Values read once per face and style of a report font (the size does not matter), kept for the
// life of the program; safe from any thread.
#include "ReportFont.h"

#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace tavelo::report {

template <class T>
class FaceCache {
public:
    template <class Load>
    const T& Get(const ReportFont& font, Load&& load) {
        const std::lock_guard lock(mutex_);
        auto key = std::make_tuple(font.family, font.bold, font.italic);
        auto it = faces_.find(key);
        if (it == faces_.end()) it = faces_.emplace(std::move(key), load(font)).first;
        return it->second;
    }

private:
    std::mutex mutex_;
    std::map<std::tuple<std::string, bool, bool>, T> faces_;
};

}  // namespace tavelo::report
