#pragma once
// The browser's audio output: Web Audio pulling from the game's mixer.
//
// Implements: cw::AudioOutput over a Mixer with clips from the engine's SoundBank. The AudioContext is made
// (or resumed) on the page's first tap, click or key press, since browsers keep audio locked until then;
// a ScriptProcessorNode of 2048 frames (about 43 ms at 48 kHz) calls Mixer::mix on the page's main thread,
// the same thread as the game, at the context's own rate. Until the audio runs, one-shot sounds are
// dropped (they would all fire at once on the first tap) while loops wait and start with it.
// Does not: use an AudioWorklet (it would need a second thread or a copy per block, and the game builds
// without threads), or pause the context: a hidden page pauses the mixer, which fades to silence.
#include "platform/Audio.h"
#include "platform/audio/Mixer.h"

#include <string>

namespace cw {

class SoundBank;

class WebAudioOutput : public AudioOutput {
public:
    explicit WebAudioOutput(SoundBank& bank);
    ~WebAudioOutput() override;
    WebAudioOutput(const WebAudioOutput&) = delete;
    WebAudioOutput& operator=(const WebAudioOutput&) = delete;

    int play(const std::string& clip, float volume, bool loop) override;
    void stop(int voice) override { m_mixer.stop(voice); }
    void setVolume(int voice, float volume) override { m_mixer.setVolume(voice, volume); }
    void setLoop(int voice, bool loop) override { m_mixer.setLoop(voice, loop); }
    void setListenerVolume(float volume) override { m_mixer.setListenerVolume(volume); }
    void setPaused(bool paused) override { m_mixer.setPaused(paused); }

    // True once the browser has started pulling samples.
    bool running() const { return m_running; }
    // Called from the page's audio callback.
    void render(float* interleavedStereo, int frames, int rate);

private:
    SoundBank& m_bank;
    Mixer m_mixer;
    bool m_running = false;
};

} // namespace cw
