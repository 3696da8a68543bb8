#include "platform/backend/sdl/SdlAudio.h"

#include "platform/audio/SoundBank.h"

#include <SDL.h>

namespace cw {

SdlAudioOutput::~SdlAudioOutput() { close(); }

bool SdlAudioOutput::open(std::string* error) {
    if (m_device) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = std::string("no audio: ") + SDL_GetError();
            return false;
        }
        m_subsystem = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = m_bank.sampleRate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024; // about 23 ms at 44.1 kHz: low enough for tool sounds, safe on a busy desktop
    want.callback = [](void* self, Uint8* stream, int bytes) { fill(self, stream, bytes); };
    want.userdata = this;
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!m_device) {
        if (error) *error = std::string("no audio device: ") + SDL_GetError();
        if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
        return false;
    }
    m_rate = have.freq;
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlAudioOutput::close() {
    if (m_device) {
        SDL_CloseAudioDevice(m_device); // waits for the callback to return
        m_device = 0;
    }
    if (m_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
}

void SdlAudioOutput::fill(void* self, uint8_t* stream, int bytes) {
    auto* out = static_cast<SdlAudioOutput*>(self);
    out->m_mixer.mix(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)), out->m_rate);
}

int SdlAudioOutput::play(const std::string& clip, float volume, bool loop) {
    update();
    if (auto made = m_bank.clipIfMade(clip)) return m_mixer.play(std::move(made), volume, loop);
    // A long clip (the music, when the device opens early) may still be on a worker: rather than freeze the
    // game until it is done, its voice starts when it is. So does one the scene was not to play, which a
    // worker makes now.
    if (m_bank.isBeingMade(clip) || m_bank.makeSoon(clip)) {
        const int voice = m_mixer.playLater(volume, loop);
        m_waiting.push_back({voice, clip});
        return voice;
    }
    return m_mixer.play(m_bank.clip(clip), volume, loop); // made here if nobody has started it
}

void SdlAudioOutput::update() {
    std::erase_if(m_waiting, [this](const Waiting& w) {
        if (!m_mixer.isPlaying(w.voice)) return true; // stopped meanwhile
        auto made = m_bank.clipIfMade(w.clip);
        if (!made) return false;
        m_mixer.supply(w.voice, std::move(made));
        return true;
    });
}

} // namespace cw
