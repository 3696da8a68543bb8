#pragma once
// The desktop audio output: an SDL audio device that pulls from the game's mixer.
//
// Implements: cw::AudioOutput by forwarding to a Mixer with clips from the engine's SoundBank; the
// device callback runs Mixer::mix on SDL's audio thread (float stereo at the device's rate).
// Does not: touch the SoundBank from the audio thread (clips are fetched on the game thread and are
// immutable), wait for a clip a worker of the bank is still making (its voice starts when update() finds
// it made), or fail the game when there is no device (voices are then kept silently by the mixer).
#include "platform/Audio.h"
#include "platform/audio/Mixer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cw {

class SoundBank;

class SdlAudioOutput : public AudioOutput {
public:
    explicit SdlAudioOutput(SoundBank& bank) : m_bank(bank) {}
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    // Opens the default output device and starts it. False (with a reason) when there is none.
    bool open(std::string* error);
    void close();
    bool isOpen() const { return m_device != 0; }
    int sampleRate() const { return m_rate; }

    int play(const std::string& clip, float volume, bool loop) override;
    void stop(int voice) override { m_mixer.stop(voice); }
    void setVolume(int voice, float volume) override { m_mixer.setVolume(voice, volume); }
    void setLoop(int voice, bool loop) override { m_mixer.setLoop(voice, loop); }
    void setListenerVolume(float volume) override { m_mixer.setListenerVolume(volume); }
    void setPaused(bool paused) override { m_mixer.setPaused(paused); }

    // Hands the voices waiting for a clip the ones made since; once a frame, on the game thread.
    void update();

    Mixer& mixer() { return m_mixer; }

private:
    static void fill(void* self, uint8_t* stream, int bytes);

    struct Waiting {
        int voice;
        std::string clip;
    };

    SoundBank& m_bank;
    Mixer m_mixer;
    std::vector<Waiting> m_waiting; // voices of clips a worker is making
    uint32_t m_device = 0;
    int m_rate = 44100;
    bool m_subsystem = false;
};

} // namespace cw
