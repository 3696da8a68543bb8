#pragma once
// The game's software mixer: voices that play shared mono clips, summed to interleaved stereo for the audio
// device, with a listener (master) volume, pause, and a soft limiter on the output.
//
// Threading: the audio device calls mix() on its own thread while the game thread calls everything else.
// One std::mutex guards all state. mix() holds it for one device buffer (a few hundred microseconds at most);
// the other calls hold it only for a lookup or an append. mix() never allocates; it may drop the last
// reference to a clip that nobody else holds (the SoundBank keeps its clips, also the ones it no longer
// wants while a voice plays them, so normally it does not).
//
// A streamed clip (AudioClip::stream) is read from its ring, which follows the latest voice started on
// it: an older voice of the same clip ends then. A block the ring has not made in time sounds as silence.
#include "platform/audio/SoundBank.h"

#include <memory>
#include <mutex>
#include <vector>

namespace cw {

class Mixer {
public:
    Mixer();

    // Starts a voice; volume is linear gain (negative counts as 0). Returns the voice's id (> 0, never reused),
    // or 0 when the clip is null or empty. A non-looping voice frees itself when it reaches the clip's end.
    // When kMaxVoices are sounding, the oldest non-looping voice (else the oldest voice) is stopped to make
    // room.
    int play(std::shared_ptr<const AudioClip> clip, float volume, bool loop);
    // Starts a voice whose clip is still being made: it is silent and holds its start until supply() hands
    // it the clip, and counts as playing meanwhile (it can be stopped, its volume and loop set).
    int playLater(float volume, bool loop);
    // Gives a voice of playLater() its clip; it plays from the clip's start on. Ignored for a voice that
    // has its clip, was stopped or is gone, and for a null or empty clip.
    void supply(int id, std::shared_ptr<const AudioClip> clip);

    // Stops a voice with a fade of a few milliseconds; it no longer counts as playing. Unknown ids are ignored.
    void stop(int id);
    void stopAll();

    // Volume changes glide over about 5 ms, so steps never click.
    void setVolume(int id, float volume);
    // A voice switched to non-looping plays on to the clip's end and then frees itself.
    void setLoop(int id, bool loop);
    // True from play() until the voice ends or is stopped.
    bool isPlaying(int id) const;
    // Number of voices still held, fading-out ones included (finished voices are freed by mix()).
    int voiceCount() const;

    // Master gain applied after the sum (linear, glides like voice volumes).
    void setListenerVolume(float volume);
    // While paused every voice holds its position and the output decays to silence within a few
    // milliseconds; on resume the output fades back in over about 5 ms.
    void setPaused(bool paused);

    // Renders `frames` frames of interleaved stereo (L, R) at outputRate Hz into out. Clips at another rate
    // are resampled linearly. The output always lies within [-1, 1]: a peak limiter (instant attack, 150 ms
    // release, threshold 0.85) leaves quiet mixes untouched and a soft knee catches the rest.
    void mix(float* outInterleavedStereo, int frames, int outputRate);

    static constexpr int kMaxVoices = 48;

private:
    struct Voice {
        int id = 0;
        std::shared_ptr<const AudioClip> clip; // null until supply() for a voice of playLater()
        double position = 0.0; // in clip frames
        float target = 1.0f;   // volume to glide to
        float gain = 1.0f;     // current, smoothed volume
        bool loop = false;
        bool stopping = false; // fading out after stop(); freed when silent
        uint64_t pass = 0;     // times round the loop so far (a streamed clip reads its ring by it)
        uint32_t reading = 0;  // of a streamed clip: its reading of the ring
    };

    Voice* find(int id);
    const Voice* find(int id) const;
    void stopLocked(Voice& v);
    int addLocked(std::shared_ptr<const AudioClip> clip, float volume, bool loop);
    static void give(Voice& v, std::shared_ptr<const AudioClip> clip);
    // Adds a voice's frames to `out`, resampled from `at(pass, frame)`: its samples round the loop.
    template <class SampleAt>
    static void mixFrames(Voice& v, float* out, int frames, float step, int outputRate, const SampleAt& at);
    // Adds a streamed voice's frames to `out`.
    static void mixStream(Voice& v, float* out, int frames, float step, int outputRate);

    mutable std::mutex m_mutex;
    std::vector<Voice> m_voices;
    int m_nextId = 1;
    float m_listenerTarget = 1.0f;
    float m_listenerGain = 1.0f;
    bool m_paused = false;
    float m_resumeGain = 1.0f;          // 0 → 1 ramp after a resume
    float m_lastLeft = 0.0f, m_lastRight = 0.0f; // last output frame, decayed while paused
    float m_limiterEnvelope = 0.0f;
};

} // namespace cw
