/*
 * Plays named clips on sources and works out by the clock when each one ends. The playing state
 * lives in the sources' own fields and in a list of handles; an attached output only mirrors it
 * through voice ids, with -1 for no voice. Sources pass play and stop requests to the system,
 * which takes the clip's duration from the bank, and the frame update counts real seconds against
 * it to wrap a looping source or halt a finished one.
 */
#include "platform/Audio.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/audio/SoundBank.h"

#include <algorithm>

namespace cw {

void AudioSource::play() {
    if (!isActiveAndEnabled()) return; // a disabled source cannot play
    engine().audio().start(*this);
}

void AudioSource::stop() {
    if (m_playing) engine().audio().halt(*this);
}

void AudioSource::setVolume(float v) {
    m_volume = std::clamp(v, 0.0f, 1.0f);
    if (m_voice >= 0)
        if (auto* out = engine().audio().output()) out->setVolume(m_voice, m_volume);
}

void AudioSource::setLoop(bool l) {
    loop = l;
    if (m_voice >= 0)
        if (auto* out = engine().audio().output()) out->setLoop(m_voice, l);
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }
void AudioSource::onDestroy() { stop(); }

AudioSystem::AudioSystem(Engine& engine, bool) : m_engine(engine), m_bank(std::make_unique<SoundBank>()) {}
AudioSystem::~AudioSystem() = default;

void AudioSystem::setOutput(AudioOutput* output) {
    if (output == m_output) return;
    for (auto& ref : m_playing)
        if (AudioSource* s = ref.get()) {
            // The old voice is stopped on the old output before a new id is taken, because a voice
            // id means something only to the output that issued it.
            if (m_output && s->m_voice >= 0) m_output->stop(s->m_voice);
            s->m_voice = output ? output->play(s->clip, s->m_volume, s->loop) : -1;
        }
    m_output = output;
    if (m_output) {
        m_output->setListenerVolume(m_listener);
        if (m_paused) m_output->setPaused(true);
    }
}

void AudioSystem::setListenerVolume(float v) {
    m_listener = std::clamp(v, 0.0f, 1.0f);
    if (m_output) m_output->setListenerVolume(m_listener);
}

void AudioSystem::setPaused(bool paused) {
    m_paused = paused;
    if (m_output) m_output->setPaused(paused);
}

void AudioSystem::start(AudioSource& s) {
    // A source that is already playing is halted first, so it restarts from zero and appears once
    // in m_playing.
    if (s.m_playing) halt(s);
    const float duration = m_bank->clipDuration(s.clip);
    // An unknown clip shows as a duration of zero or less. Leaving here keeps the source stopped,
    // also when it was playing another clip a moment ago.
    if (duration <= 0) {
        logWarning("audio: unknown clip \"" + s.clip + "\" on " + s.gameObject()->name());
        return;
    }
    if (m_sceneClips && !m_bank->isWanted(s.clip))
        logWarning("audio: \"" + s.clip + "\" is not among the clips of " + m_clipsScene + " (made when played)");
    s.m_playing = true;
    s.m_time = 0;
    s.m_duration = duration;
    if (m_output) s.m_voice = m_output->play(s.clip, s.m_volume, s.loop);
    m_playing.emplace_back(&s);
    m_plays.push_back({s.clip, s.m_volume, m_engine.time().time});
    if (m_plays.size() > kPlayRecordCapacity) m_plays.pop_front();
}

void AudioSystem::halt(AudioSource& s) {
    if (m_output && s.m_voice >= 0) m_output->stop(s.m_voice);
    s.m_voice = -1;
    s.m_playing = false;
    s.m_time = 0;
    m_playing.erase(std::remove_if(m_playing.begin(), m_playing.end(),
                                   [&s](const Ref<AudioSource>& r) { return !r || r.get() == &s; }),
                    m_playing.end());
}

void AudioSystem::stopAll() {
    // halt() erases from m_playing, so the loop walks a copy.
    const std::vector<Ref<AudioSource>> playing = m_playing;
    for (auto& ref : playing)
        if (AudioSource* s = ref.get()) halt(*s);
    m_playing.clear();
}

void AudioSystem::setSceneClips(SceneClips clips) {
    m_sceneClips = std::move(clips);
    m_clipsSet = false;
}

void AudioSystem::update(float realDt) {
    if (m_sceneClips) {
        const std::string& scene = m_engine.scenes().activeSceneName();
        const bool cued = m_engine.scenes().nextSceneCued();
        // The callback runs only when the scene or its cue changes, or after setSceneClips() has
        // cleared m_clipsSet, not every frame.
        if (!m_clipsSet || scene != m_clipsScene || cued != m_clipsCued) {
            m_clipsSet = true;
            m_clipsScene = scene;
            m_clipsCued = cued;
            m_bank->setWanted(m_sceneClips(scene, cued));
        }
    }
    m_bank->releaseUnused();
    if (m_paused) return;
    // Finished sources are halted after the loop, because halt() would invalidate its iterators.
    std::vector<AudioSource*> finished;
    for (auto& ref : m_playing) {
        AudioSource* s = ref.get();
        if (!s) continue;
        s->m_time += realDt;
        if (s->m_time >= s->m_duration) {
            // Takes off whole loops, so one long step may span several: a 2 s clip at 5 s has
            // int(2.5) = 2 loops behind it and continues at 1 s.
            if (s->loop) s->m_time -= s->m_duration * float(int(s->m_time / s->m_duration));
            else finished.push_back(s);
        }
    }
    for (AudioSource* s : finished) halt(*s);
    m_playing.erase(std::remove_if(m_playing.begin(), m_playing.end(), [](const Ref<AudioSource>& r) { return !r; }),
                    m_playing.end());
}

} // namespace cw
