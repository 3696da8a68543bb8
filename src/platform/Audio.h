#pragma once
// Audio sources and the audio system. A source plays one named clip of the sound bank with a volume and
// a loop flag; the global listener volume scales everything. Playback runs in real time (a paused
// game keeps its sounds' positions). Without an output device the system keeps the same state from the
// clips' known durations, so headless runs and tests see exactly what a player would hear.
#include "platform/Component.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cw {

class Engine;
class SoundBank;

// What a back-end mixes into (the desktop and browser back-ends wrap the mixer).
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual int play(const std::string& clip, float volume, bool loop) = 0; // returns a voice id
    virtual void stop(int voice) = 0;
    virtual void setVolume(int voice, float volume) = 0;
    virtual void setLoop(int voice, bool loop) = 0;
    virtual void setListenerVolume(float volume) = 0;
    virtual void setPaused(bool paused) = 0;
};

class AudioSource : public Component {
public:
    std::string clip;
    bool loop = false;
    bool playOnAwake = false;

    void play();
    void stop();
    bool isPlaying() const { return m_playing; }
    float volume() const { return m_volume; }
    void setVolume(float v);
    void setLoop(bool l);
    // Seconds played of the current clip.
    float playTime() const { return m_time; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class AudioSystem;
    float m_volume = 1;
    bool m_playing = false;
    float m_time = 0;
    float m_duration = 0;
    int m_voice = -1;
};

class AudioSystem {
public:
    AudioSystem(Engine& engine, bool withOutput);
    ~AudioSystem();

    // Attaches (or detaches, with nullptr) the device. Sources already playing start sounding on the new
    // device at once, so music started before the window opened is heard.
    void setOutput(AudioOutput* output);
    AudioOutput* output() const { return m_output; }
    // The clips sources play. It knows none until the game gives it its clip source (bank().setSource).
    SoundBank& bank() { return *m_bank; }
    // The clips the bank is to hold while `scene` plays; with `endCued` once the scene has cued its end
    // (SceneManager::cueNextScene), which then takes in those of the scenes that may follow it. Checked
    // once a frame; without it the bank holds every clip.
    using SceneClips = std::function<std::vector<std::string>(const std::string& scene, bool endCued)>;
    void setSceneClips(SceneClips clips);

    float listenerVolume() const { return m_listener; }
    void setListenerVolume(float v);
    void setPaused(bool paused);
    bool paused() const { return m_paused; }

    // The latest play requests (kPlayRecordCapacity, oldest dropped first), for tests: clip, volume at the
    // start, game time. A long session keeps a fixed amount.
    struct PlayRecord {
        std::string clip;
        float volume;
        double time;
    };
    static constexpr std::size_t kPlayRecordCapacity = 256;
    const std::deque<PlayRecord>& plays() const { return m_plays; }
    void clearPlays() { m_plays.clear(); }
    int playingCount() const { return int(m_playing.size()); }

    void update(float realDt);
    // Stops every source now (engine teardown: the output may outlive the engine).
    void stopAll();

private:
    friend class AudioSource;
    void start(AudioSource& s);
    void halt(AudioSource& s);

    Engine& m_engine;
    std::unique_ptr<SoundBank> m_bank;
    AudioOutput* m_output = nullptr;
    std::vector<Ref<AudioSource>> m_playing;
    std::deque<PlayRecord> m_plays;
    SceneClips m_sceneClips;
    std::string m_clipsScene; // the scene and cue the bank's wanted clips were set for
    bool m_clipsCued = false;
    bool m_clipsSet = false;
    float m_listener = 1;
    bool m_paused = false;
};

} // namespace cw
