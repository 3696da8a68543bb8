/*
 * Turns the game's device requests into SDL calls, starting the haptic subsystem only at the first
 * pulse and keeping it until destruction if a device was found.
 */
#include "platform/backend/sdl/SdlServices.h"

#include "platform/Log.h"

#include <SDL.h>

#include <string>

namespace cw {

SdlServices::~SdlServices() {
    if (m_haptic) {
        SDL_HapticClose(m_haptic);
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }
}

void SdlServices::vibrate(int milliseconds) {
    // One search per object, even a failed one: a device plugged in later is not found.
    if (!m_hapticTried) {
        m_hapticTried = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) {
            for (int i = 0; i < SDL_NumHaptics() && !m_haptic; ++i) {
                SDL_Haptic* h = SDL_HapticOpen(i);
                if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) m_haptic = h;
                else if (h) SDL_HapticClose(h);
            }
            if (!m_haptic) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        }
    }
    // Without the clamp, -5 would wrap to 4294967291 ms.
    if (m_haptic && SDL_HapticRumblePlay(m_haptic, 0.5f, Uint32(milliseconds > 0 ? milliseconds : 0)) == 0) return;
    logDebug("haptic pulse " + std::to_string(milliseconds) + " ms");
}

void SdlServices::openUrl(std::string_view url) {
    // A string_view need not end in a null, which c_str() guarantees.
    const std::string u(url);
    if (SDL_OpenURL(u.c_str()) != 0) logWarning("cannot open " + u + ": " + SDL_GetError());
}

void SdlServices::quit() {
    // Set first, so quitRequested() reports it even when SDL events are not up.
    m_quit = true;
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
}

int SdlServices::deviceMemoryMb() const { return SDL_GetSystemRAM(); }

} // namespace cw
