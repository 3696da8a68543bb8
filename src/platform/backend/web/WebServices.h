#pragma once
// Device services in the browser.
//
// Implements: haptic pulses through navigator.vibrate (phones that have it; ignored elsewhere, and skipped
// until the player's first touch, before which browsers refuse them), URL opening in a new tab, internet
// reachability from navigator.onLine, device memory from navigator.deviceMemory (2 GB when the browser
// does not say), keeping the screen awake through the Screen Wake Lock API while the game asks for it and
// the page is shown (let go while it is hidden).
// Does not: quit (a page cannot close its tab: quit() only logs and sets quitRequested()), or switch
// multi-touch (the page takes the first touch as the pointer anyway).
#include "platform/Services.h"

namespace cw {

class WebServices : public Services {
public:
    void vibrate(int milliseconds) override;
    void openUrl(std::string_view url) override;
    void quit() override;
    bool internetReachable() const override;
    int deviceMemoryMb() const override;
    void setScreenSleepAllowed(bool allowed) override;

    bool quitRequested() const { return m_quit; }

private:
    bool m_quit = false;
};

} // namespace cw
