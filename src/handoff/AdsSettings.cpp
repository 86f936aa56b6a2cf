#include "AdsSettings.h"

#include "AdsEngine.h"
#include "Exceptions.h"
#include "FormatSettings.h"

#include <algorithm>
#include <cctype>

using tavelo::adt::AdsEngine;

namespace {

int liveSettings = 0;  // the main form creates its components on the GUI thread alone

void CheckNotEmpty(TAdsServerTypes types) {
    if (types.Empty()) throw AdsError("At least one server type must be selected.");
}

bool IsDateLetter(char c) { return std::string_view("dDmMyYcC").find(c) != std::string_view::npos; }

}  // namespace

TAdsSettings::TAdsSettings(std::string name) : Name(std::move(name)) {
    if (liveSettings > 0) throw Exception("Only one AdsSettings component is allowed per application");
    ++liveSettings;
    // What creating the component does: the engine takes the application's date format and the
    // remote and Internet servers, until the stored settings are applied.
    AdsEngine::SetDateFormat(tavelo::ApplicationFormatSettings().ShortDateFormat);
    AdsEngine::SetServerTypes(serverTypes_.Mask());
}

TAdsSettings::~TAdsSettings() { --liveSettings; }

int TAdsSettings::LiveCount() { return liveSettings; }

void TAdsSettings::SetDateFormat(const std::string& format) {
    dateFormat_ = format;
    AdsEngine::SetDateFormat(format);
    std::string shortFormat = format;
    std::replace(shortFormat.begin(), shortFormat.end(), 'c', 'y');
    std::replace(shortFormat.begin(), shortFormat.end(), 'C', 'Y');
    const auto sep = std::find_if(format.begin(), format.end(), [](char c) { return !IsDateLetter(c); });
    tavelo::FormatSettings& app = tavelo::ApplicationFormatSettings();
    app.ShortDateFormat = shortFormat;
    app.DateSeparator = sep == format.end() ? '/' : *sep;
}

void TAdsSettings::SetAdsServerTypes(TAdsServerTypes types) {
    CheckNotEmpty(types);
    serverTypes_ = types;
    AdsEngine::SetServerTypes(types.Mask());
}

void TAdsConnection::SetAdsServerTypes(TAdsServerTypes types) {
    CheckNotEmpty(types);
    serverTypes_ = types;
}
