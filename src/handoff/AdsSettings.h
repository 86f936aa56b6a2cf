#pragma once
// The engine-settings component and the connection component of the main form. Neither opens
// anything: the settings component sets the engine's process-wide state, and the connection
// component only holds its settings.
#include <cstdint>
#include <initializer_list>
#include <string>

enum TAdsServerType : std::uint16_t { stADS_LOCAL = 1, stADS_REMOTE = 2, stADS_AIS = 4 };

// A set of server types, held as the engine's mask.
class TAdsServerTypes {
public:
    constexpr TAdsServerTypes() = default;
    constexpr TAdsServerTypes(std::initializer_list<TAdsServerType> types) {
        for (TAdsServerType t : types) mask_ |= t;
    }
    static constexpr TAdsServerTypes FromMask(std::uint16_t mask) {
        TAdsServerTypes s;
        s.mask_ = mask & 7;
        return s;
    }
    constexpr std::uint16_t Mask() const { return mask_; }
    constexpr bool Contains(TAdsServerType t) const { return (mask_ & t) != 0; }
    constexpr bool Empty() const { return mask_ == 0; }
    constexpr bool operator==(const TAdsServerTypes&) const = default;

private:
    std::uint16_t mask_ = 0;
};

// Engine-wide settings. At most one may live in a process; a second raises Exception
// "Only one AdsSettings component is allowed per application".
class TAdsSettings {
public:
    explicit TAdsSettings(std::string name = "AdsSettings1");
    ~TAdsSettings();
    TAdsSettings(const TAdsSettings&) = delete;
    TAdsSettings& operator=(const TAdsSettings&) = delete;

    std::string Name;

    // The engine's date format; the application's short date format becomes the same form with
    // each "c" read as "y", and its date separator the format's first separator ("/" if none).
    const std::string& DateFormat() const { return dateFormat_; }
    void SetDateFormat(const std::string& format);

    // Raises AdsError "At least one server type must be selected." for an empty set.
    TAdsServerTypes AdsServerTypes() const { return serverTypes_; }
    void SetAdsServerTypes(TAdsServerTypes types);

    static int LiveCount();

private:
    std::string dateFormat_;
    TAdsServerTypes serverTypes_{stADS_REMOTE, stADS_AIS};
};

// A connection component that is never connected; no table uses it. Looking its alias up in
// the engine's alias file would change nothing, so it is not done.
class TAdsConnection {
public:
    explicit TAdsConnection(std::string name = "AdsConnection1") : Name(std::move(name)) {}

    std::string Name;

    const std::string& AliasName() const { return aliasName_; }
    void SetAliasName(const std::string& alias) { aliasName_ = alias; }
    TAdsServerTypes AdsServerTypes() const { return serverTypes_; }
    // Raises AdsError "At least one server type must be selected." for an empty set.
    void SetAdsServerTypes(TAdsServerTypes types);
    bool IsConnected() const { return false; }

private:
    std::string aliasName_;
    TAdsServerTypes serverTypes_{stADS_REMOTE, stADS_AIS};
};
