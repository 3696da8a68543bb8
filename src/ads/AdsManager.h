#pragma once
// The ad facade: the one entry point through which the game shows ads. This unit holds its remote
// settings statics; the facade's operations come with the network adapters.
#include "ads/AdsRemoteSettings.h"
#include "platform/Engine.h"

#include <optional>

class AdsManager : public cw::Behaviour {
public:
    static constexpr const char* Version = "3.0.0";
    static constexpr const char* Release_Date = "June 07, 2024";

    // 0 nothing fetched in this run, 1 settings from the server applied, 2 the fetch failed.
    static int RemortValueFatched;

    // The settings in use (never none): loaded from "RemoteValues" on the first read of the run, or
    // created from the defaults and stored at once.
    static const AdsRemoteSettings& RemoteSettings();
    // Replaces and persists the settings (the fetcher).
    static void setRemoteSettings(const AdsRemoteSettings& settings);
    // Forgets the run's settings and fetch state (a new run; tests).
    static void resetRemoteSettings();

private:
    static std::optional<AdsRemoteSettings> m_Remote;
};
