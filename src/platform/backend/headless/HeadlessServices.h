#pragma once
// Headless device services: nothing leaves the process; the latest calls are recorded for tests and bots
// (kRecordCapacity of each kind, oldest dropped first, so a long headless run keeps a fixed amount).
#include "platform/Services.h"

#include <cstddef>
#include <deque>
#include <string>

namespace cw {

class HeadlessServices : public Services {
public:
    struct Pulse {
        int milliseconds;
        double atGameTime;
    };
    static constexpr std::size_t kRecordCapacity = 256;

    void vibrate(int milliseconds) override;
    void openUrl(std::string_view url) override;
    void quit() override { m_quitRequested = true; }
    bool internetReachable() const override { return m_internet; }
    int deviceMemoryMb() const override { return m_memoryMb; }
    void setScreenSleepAllowed(bool allowed) override { m_screenSleepAllowed = allowed; }
    void setMultiTouch(bool on) override { m_multiTouch = on; }

    // Test controls and records.
    void setInternetReachable(bool on) { m_internet = on; }
    void setDeviceMemoryMb(int mb) { m_memoryMb = mb; }
    void setClock(const double* gameTime) { m_clock = gameTime; }
    const std::deque<Pulse>& pulses() const { return m_pulses; }
    const std::deque<std::string>& openedUrls() const { return m_urls; }
    bool quitRequested() const { return m_quitRequested; }
    void clear() { m_pulses.clear(); m_urls.clear(); m_quitRequested = false; }

private:
    std::deque<Pulse> m_pulses;
    std::deque<std::string> m_urls;
    const double* m_clock = nullptr;
    bool m_internet = true;
    int m_memoryMb = 4096;
    bool m_quitRequested = false;
    bool m_screenSleepAllowed = true;
    bool m_multiTouch = true;
};

} // namespace cw
