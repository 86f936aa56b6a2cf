/*
 * Makes a uniquely named folder on construction and deletes its tree on destruction, so paths
 * taken from the object are good only while it lives.
 */
#pragma once
// A fresh folder of the test's own under the system's temporary folder, removed with everything
// in it (read-only parts included) when the test ends.
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tavelo::testing {

class ScratchDir {
public:
    ScratchDir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() /
                                   ("tavelo-test-" + std::to_string(random()) + std::to_string(random()));
            std::error_code ec;
            // Returns false for a folder that already exists, so another test's folder is not
            // adopted; the loop draws a new name instead.
            if (std::filesystem::create_directory(candidate, ec)) {
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("cannot make a scratch folder");
    }
    ~ScratchDir() {
        std::error_code ec;
        // Each entry gets owner rights before the increment descends into it, so a locked
        // subfolder can be listed and emptied.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        // With the error code nothing is thrown from the destructor; whatever cannot be removed
        // stays behind silently.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder a second time, under its other owner.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Only builds the path and creates nothing; an absolute name would replace the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tavelo::testing
