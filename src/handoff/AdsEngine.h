#pragma once
// The small process-wide state of our table engine: the server types in force, the engine's date
// format, and the directory connections the table component has made.
#include <cstdint>
#include <string>

namespace tavelo::adt {

class AdsEngine {
public:
    static constexpr std::uint16_t kLocalServer = 1;
    static constexpr std::uint16_t kRemoteServer = 2;
    static constexpr std::uint16_t kInternetServer = 4;

    // The engine-wide server types as a mask; all three until a settings component sets them.
    static std::uint16_t ServerTypes();
    static void SetServerTypes(std::uint16_t mask);
    static std::string DateFormat();
    static void SetDateFormat(const std::string& format);

    // The connection for a directory path (compared without regard to ASCII case), made on its
    // first use and kept until the process ends. Only the local server exists here, so a
    // connection is the checked, registered path. Throws Error(kFolderNotFound, kNoLocalServer).
    static void Connect(const std::string& directory);
    static bool IsConnected(const std::string& directory);
    static std::size_t ConnectionCount();
};

}  // namespace tavelo::adt
