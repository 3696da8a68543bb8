#pragma once
// Every sound of the game, synthesised from code on first use: the repository holds no audio files.
// Clips are mono floats; loopable ones repeat without a click when played end to start.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

struct AudioClip {
    std::string name;
    int sampleRate = 0;         // frames per second
    std::vector<float> samples; // mono, within [-0.9, 0.9]
    // Length in seconds (0 for an empty clip).
    float duration() const {
        return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate) : 0.0f;
    }
};

// Synthesises the game's clips by name and caches them. Not thread-safe: use it from one thread (the game
// thread); the clips it hands out are immutable and may be read from any thread, the mixer's included.
class SoundBank {
public:
    explicit SoundBank(int sampleRate = 44100);

    // All clip names, in a fixed order.
    static const std::vector<std::string>& clipNames();

    // Whether `name` is loopable (its end joins its start seamlessly). False for unknown names.
    static bool isLoopable(std::string_view name);

    // Length in seconds the clip has (or will have) at this bank's rate, without synthesising; 0 if unknown.
    float clipDuration(std::string_view name) const;

    // The clip, synthesised on the first request and cached; nullptr for an unknown name.
    std::shared_ptr<const AudioClip> clip(std::string_view name);

    int sampleRate() const { return m_sampleRate; }

private:
    int m_sampleRate;
    std::vector<std::shared_ptr<const AudioClip>> m_cache; // by clip index, empty until first use
};

} // namespace cw
