/*
 * Sums voices into a stereo buffer. play() and playLater() append voices under the mutex; mix()
 * then advances each voice, adds its samples, erases the finished ones and applies the listener
 * gain, the resume gain and the limiter. Volume calls set only targets, and the gains that are
 * heard move towards them a small step per frame inside mix(). Stopping therefore takes two
 * stages: stopLocked() marks the voice, and mix() erases it once its gain has reached zero.
 * find(), give() and the Locked methods expect the caller to hold the mutex.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace cw {
namespace {

constexpr float kRampSeconds = 0.005f;       // a volume step of 1.0 glides over this long
constexpr float kPauseDecaySeconds = 0.0015f; // time constant of the output's decay on pause
constexpr float kLimiterThreshold = 0.85f;
constexpr float kLimiterReleaseSeconds = 0.15f;
constexpr float kKnee = 0.9f;
constexpr float kMaxVolume = 8.0f;

// NaN and both infinities become 0 (silence), so an infinite volume does not end up as kMaxVolume.
float sanitiseVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, kMaxVolume) : 0.0f; }

// The min and max stop the last step at the target exactly, so a fade to 0 ends at 0 and mix() can
// test for it.
float approach(float current, float target, float step) {
    if (current < target) return std::min(current + step, target);
    return std::max(current - step, target);
}

// Identity up to the knee, then bends towards ±1 without reaching it (slope stays continuous at the knee).
float softKnee(float x) {
    if (!std::isfinite(x)) return 0.0f;
    float a = std::abs(x);
    if (a <= kKnee) return x;
    // With the knee at 0.9, an input of 1.0 gives over = 1 and y = 0.95; an input of 1.9 gives
    // over = 10 and y of about 0.991.
    float over = (a - kKnee) / (1.0f - kKnee);
    float y = kKnee + (1.0f - kKnee) * over / (1.0f + over);
    return x < 0.0f ? -y : y;
}

// An empty clip must not reach a voice: mixFrames() reads frame 0 and takes a remainder by the
// length, and mixStream() computes n - 1.
bool playable(const std::shared_ptr<const AudioClip>& clip) {
    return clip && clip->frameCount() > 0 && clip->sampleRate > 0;
}

} // namespace

// Voices that are fading out stay in the list without counting towards kMaxVoices, hence room for
// twice as many.
Mixer::Mixer() { m_voices.reserve(kMaxVoices * 2); }

Mixer::Voice* Mixer::find(int id) {
    for (Voice& v : m_voices)
        if (v.id == id) return &v;
    return nullptr;
}

const Mixer::Voice* Mixer::find(int id) const {
    for (const Voice& v : m_voices)
        if (v.id == id) return &v;
    return nullptr;
}

// The gain itself is left alone: mixFrames() glides it down to 0, and only then is the voice
// erased.
void Mixer::stopLocked(Voice& v) {
    v.stopping = true;
    v.target = 0.0f;
}

void Mixer::give(Voice& v, std::shared_ptr<const AudioClip> clip) {
    if (clip && clip->stream) {
        // Starts a new reading of the ring, which ends an older voice on the same clip; pass
        // counts from 0 again to match it.
        v.reading = clip->stream->restart();
        v.pass = 0;
    }
    v.clip = std::move(clip);
}

int Mixer::play(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
    if (!playable(clip)) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    return addLocked(std::move(clip), volume, loop);
}

int Mixer::playLater(float volume, bool loop) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return addLocked(nullptr, volume, loop);
}

void Mixer::supply(int id, std::shared_ptr<const AudioClip> clip) {
    if (!playable(clip)) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    Voice* v = find(id);
    // A stopped voice is refused too, as give() would restart the stream's ring for a voice that
    // is about to go.
    if (v && !v->clip && !v->stopping) give(*v, std::move(clip));
}

// Voices are appended and erased without reordering, so the first match in each search is the
// oldest. The victim is only marked here and fades out in later mix() calls, so the list can hold
// more than kMaxVoices for a moment.
int Mixer::addLocked(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
    int sounding = 0;
    for (const Voice& v : m_voices) sounding += v.stopping ? 0 : 1;
    if (sounding >= kMaxVoices) {
        Voice* victim = nullptr;
        for (Voice& v : m_voices)
            if (!v.stopping && !v.loop) {
                victim = &v;
                break;
            }
        if (!victim)
            for (Voice& v : m_voices)
                if (!v.stopping) {
                    victim = &v;
                    break;
                }
        if (victim) stopLocked(*victim);
    }

    Voice v;
    v.id = m_nextId;
    // 0 is what play() returns on failure, so after 0x7fffffff the count goes back to 1.
    m_nextId = m_nextId == 0x7fffffff ? 1 : m_nextId + 1;
    give(v, std::move(clip));
    v.target = sanitiseVolume(volume);
    // A loop may start on a non-zero sample, so it fades in; one-shots start from silence already and keep
    // their attack.
    v.gain = loop ? 0.0f : v.target;
    v.loop = loop;
    m_voices.push_back(std::move(v));
    return m_voices.back().id;
}

void Mixer::stop(int id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Voice* v = find(id)) stopLocked(*v);
}

void Mixer::stopAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Voice& v : m_voices) stopLocked(v);
}

void Mixer::setVolume(int id, float volume) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Voice* v = find(id);
    // A stopping voice must keep its target of 0; a new target would halt the fade, and the voice
    // would not be freed.
    if (v && !v->stopping) v->target = sanitiseVolume(volume);
}

void Mixer::setLoop(int id, bool loop) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Voice* v = find(id)) v->loop = loop;
}

bool Mixer::isPlaying(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Voice* v = find(id);
    return v && !v->stopping;
}

int Mixer::voiceCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_voices.size());
}

void Mixer::setListenerVolume(float volume) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listenerTarget = sanitiseVolume(volume);
}

void Mixer::setPaused(bool paused) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a real change from paused to running restarts the fade-in; a repeated setPaused(false)
    // leaves the output level alone.
    if (m_paused && !paused) m_resumeGain = 0.0f;
    m_paused = paused;
}

void Mixer::mix(float* out, int frames, int outputRate) {
    if (!out || frames <= 0) return;
    // Cleared before the rate is checked, so a bad rate yields silence and not the buffer's old
    // contents.
    std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
    if (outputRate <= 0) return;
    const float rate = static_cast<float>(outputRate);
    // Gain change per frame: at 48000 Hz it is 1/240, so a full fade from 1 to 0 takes 240 frames.
    const float step = 1.0f / (kRampSeconds * rate);

    std::lock_guard<std::mutex> lock(m_mutex);

    if (m_paused) {
        // Positions hold; only the last output frame dies away, so pausing does not click.
        const float decay = std::exp(-1.0f / (kPauseDecaySeconds * rate));
        for (int i = 0; i < frames; ++i) {
            m_lastLeft *= decay;
            m_lastRight *= decay;
            // Ends the decay at exact zero instead of letting it run on through ever smaller
            // values.
            if (std::abs(m_lastLeft) < 1e-9f) m_lastLeft = 0.0f;
            if (std::abs(m_lastRight) < 1e-9f) m_lastRight = 0.0f;
            out[2 * i] = m_lastLeft;
            out[2 * i + 1] = m_lastRight;
        }
        return;
    }

    for (Voice& v : m_voices) {
        if (!v.clip) {
            // Waiting for its clip: silent, at its start; one stopped meanwhile is freed below.
            if (v.stopping) v.gain = 0.0f;
            continue;
        }
        if (v.clip->stream) {
            mixStream(v, out, frames, step, outputRate);
            continue;
        }
        const std::vector<int16_t>& s = v.clip->samples;
        // The pass number is ignored because a clip kept whole has the same samples on every
        // round.
        mixFrames(v, out, frames, step, outputRate, [&s](uint64_t, std::size_t i) { return s[i]; });
    }
    // A voice ends either stopped and silent, or as a one-shot past its last frame. The clip is
    // tested first because a waiting voice has none. A voice merely turned down to 0 is kept.
    m_voices.erase(std::remove_if(m_voices.begin(), m_voices.end(),
                                  [](const Voice& v) {
                                      return (v.stopping && v.gain <= 0.0f) ||
                                             (v.clip && !v.loop &&
                                              v.position >= static_cast<double>(v.clip->frameCount()));
                                  }),
                   m_voices.end());

    const float release = std::exp(-1.0f / (kLimiterReleaseSeconds * rate));
    for (int i = 0; i < frames; ++i) {
        m_listenerGain = approach(m_listenerGain, m_listenerTarget, step);
        m_resumeGain = approach(m_resumeGain, 1.0f, step);
        const float g = m_listenerGain * m_resumeGain;
        float left = out[2 * i] * g, right = out[2 * i + 1] * g;
        // Must come before the envelope: an infinite peak would stay in it for good, since
        // multiplying by the release factor leaves it infinite, and every later frame would be
        // scaled to 0.
        if (!std::isfinite(left)) left = 0.0f;
        if (!std::isfinite(right)) right = 0.0f;
        const float peak = std::max(std::abs(left), std::abs(right));
        // Jumps to a louder peak at once and otherwise sinks by the release factor. An envelope of
        // 1.7 gives a limit of 0.5, which brings that peak to 0.85. Both channels share the limit,
        // so the stereo balance holds.
        m_limiterEnvelope = std::max(peak, m_limiterEnvelope * release);
        const float limit = m_limiterEnvelope > kLimiterThreshold ? kLimiterThreshold / m_limiterEnvelope : 1.0f;
        out[2 * i] = softKnee(left * limit);
        out[2 * i + 1] = softKnee(right * limit);
    }
    m_lastLeft = out[2 * frames - 2];
    m_lastRight = out[2 * frames - 1];
}

template <class SampleAt>
void Mixer::mixFrames(Voice& v, float* out, int frames, float step, int outputRate, const SampleAt& at) {
    const float scale = v.clip->scale;
    const std::size_t n = v.clip->frameCount();
    const double length = static_cast<double>(n);
    // Clip frames per output frame: a 24000 Hz clip on a 48000 Hz device moves by 0.5, so position
    // 10.5 gives the mean of frames 10 and 11.
    const double increment = static_cast<double>(v.clip->sampleRate) / outputRate;
    for (int i = 0; i < frames; ++i) {
        if (!v.loop && v.position >= length) break;
        v.gain = approach(v.gain, v.target, step);
        if (v.stopping && v.gain <= 0.0f) break;
        const auto i0 = static_cast<std::size_t>(v.position);
        const float frac = static_cast<float>(v.position - static_cast<double>(i0));
        const float a = float(at(v.pass, i0));
        // Past the last frame a loop blends into frame 0 of its next pass, while a one-shot blends
        // into silence.
        const float b = i0 + 1 < n ? float(at(v.pass, i0 + 1)) : (v.loop ? float(at(v.pass + 1, 0)) : 0.0f);
        const float x = (a + (b - a) * frac) * scale * v.gain;
        out[2 * i] += x;
        out[2 * i + 1] += x;
        v.position += increment;
        if (v.loop && v.position >= length) {
            // Keeps the overshoot, so the loop stays in time: with a length of 100, position
            // 100.25 becomes 0.25.
            v.position = std::fmod(v.position, length);
            ++v.pass;
        }
    }
}

void Mixer::mixStream(Voice& v, float* out, int frames, float step, int outputRate) {
    StreamRing& ring = *v.clip->stream;
    const StreamRing::Reader reader(ring, v.reading);
    if (!reader.current()) {
        // A newer voice reads the ring: this one ends.
        v.stopping = true;
        // Zero gain together with the stopping flag lets the same mix() call erase the voice.
        v.gain = 0.0f;
        return;
    }
    mixFrames(v, out, frames, step, outputRate,
              [&reader](uint64_t pass, std::size_t i) { return reader.at(pass, i); });
    const std::size_t n = v.clip->frameCount();
    // Tells the ring how far this voice has read. A one-shot may have run past its end, so the
    // frame is held to the last valid one.
    ring.readingAt(v.reading, v.pass, std::min(static_cast<std::size_t>(v.position), n - 1));
}

} // namespace cw
