#pragma once
// Device services on the desktop through SDL.
//
// Implements: haptic pulses on the first SDL haptic device that plays rumble (else a debug log line),
// URL opening (SDL_OpenURL), quit (an SDL_QUIT event the main loop ends on), device memory
// (SDL_GetSystemRAM). Internet reachability is assumed (true): the desktop has no cheap honest probe.
// Does not: keep the screen awake or switch multi-touch (both are phone settings; ignored here).
#include "platform/Services.h"

#include <atomic>

struct _SDL_Haptic;

namespace cw {

class SdlServices : public Services {
public:
    SdlServices() = default;
    ~SdlServices() override;
    SdlServices(const SdlServices&) = delete;
    SdlServices& operator=(const SdlServices&) = delete;

    void vibrate(int milliseconds) override;
    void openUrl(std::string_view url) override;
    void quit() override;
    bool internetReachable() const override { return true; }
    int deviceMemoryMb() const override;

    bool quitRequested() const { return m_quit.load(); }
    void clearQuit() { m_quit = false; }

private:
    _SDL_Haptic* m_haptic = nullptr;
    bool m_hapticTried = false;
    std::atomic<bool> m_quit{false};
};

} // namespace cw
