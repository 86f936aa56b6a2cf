/*
 * Keeps a process-wide list of folders that passed a check, inside one State object reached
 * through Engine(). Connect is what adds to the list and nothing takes an entry out; the queries
 * read it under the same lock. The server mask has to be set before Connect, which consults it for
 * new folders only.
 */
#include "AdsEngine.h"

#include "AdtError.h"
#include "AdtFile.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

namespace tavelo::adt {

namespace {

struct State {
    std::mutex lock;  // guards connections; the rest is set only while the main form loads
    std::vector<std::string> connections;
    std::uint16_t serverTypes = AdsEngine::kLocalServer | AdsEngine::kRemoteServer | AdsEngine::kInternetServer;
    std::string dateFormat = "MM/dd/ccyy";
};

State& Engine() {
    static State state;
    return state;
}

bool Listed(const std::vector<std::string>& list, const std::string& directory) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& p) { return EqualsIgnoringAsciiCase(p, directory); });
}

}  // namespace

std::uint16_t AdsEngine::ServerTypes() { return Engine().serverTypes; }
void AdsEngine::SetServerTypes(std::uint16_t mask) { Engine().serverTypes = mask; }
std::string AdsEngine::DateFormat() { return Engine().dateFormat; }
void AdsEngine::SetDateFormat(const std::string& format) { Engine().dateFormat = format; }

void AdsEngine::Connect(const std::string& directory) {
    State& s = Engine();
    const std::lock_guard guard(s.lock);
    // Comes before the checks, so a folder already listed still succeeds after the mask has
    // changed or the folder has gone.
    if (Listed(s.connections, directory)) return;
    // With a mask of 6 (remote and internet) the local bit is clear, and this error wins even if
    // the folder is missing too.
    if ((s.serverTypes & kLocalServer) == 0)
        throw Error(kNoLocalServer,
                    "The local server is not among the selected server types, and no other "
                    "server is available. Path: " +
                        directory);
    // With an error code is_directory returns false instead of throwing, so a failed lookup also
    // ends as kFolderNotFound.
    std::error_code ec;
    // An empty path is the current folder.
    if (!std::filesystem::is_directory(directory.empty() ? "." : directory, ec))
        throw Error(kFolderNotFound, "The folder does not exist or is not a folder. Path: " + directory);
    // Stored as given, so "data" and "./data" make two entries.
    s.connections.push_back(directory);
}

bool AdsEngine::IsConnected(const std::string& directory) {
    State& s = Engine();
    const std::lock_guard guard(s.lock);
    return Listed(s.connections, directory);
}

std::size_t AdsEngine::ConnectionCount() {
    State& s = Engine();
    const std::lock_guard guard(s.lock);
    return s.connections.size();
}

}  // namespace tavelo::adt
