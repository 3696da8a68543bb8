#pragma once
// Device services the game reaches through the engine: haptics, URL opening, quit, internet reachability,
// device memory, version. Back-ends implement them; the headless one records every call.
#include <string>
#include <string_view>

namespace cw {

class Services {
public:
    virtual ~Services() = default;
    virtual void vibrate(int milliseconds) = 0;
    virtual void openUrl(std::string_view url) = 0;
    virtual void quit() = 0;
    virtual bool internetReachable() const = 0;
    virtual int deviceMemoryMb() const = 0;
    virtual std::string version() const { return "0.1"; }
    virtual void setScreenSleepAllowed(bool) {}
    virtual void setMultiTouch(bool) {}
};

} // namespace cw
