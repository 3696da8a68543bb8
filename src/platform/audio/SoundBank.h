#pragma once
// The clips audio sources play: made by the game's clip source on first use and cached.
// Clips are mono floats; loopable ones repeat without a click when played end to start.
#include "platform/audio/ClipSource.h"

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

// Asks its clip source for clips by name and caches them. Without a source it knows no clip. Not
// thread-safe: use it from one thread (the game thread); the clips it hands out are immutable and may be
// read from any thread, the mixer's included.
class SoundBank {
public:
    explicit SoundBank(int sampleRate = 44100);
    explicit SoundBank(const ClipSource& source, int sampleRate = 44100);

    // Where clips come from from now on (nullptr: nowhere); drops the clips cached so far. The source must
    // outlive the bank or be replaced first.
    void setSource(const ClipSource* source);
    const ClipSource* source() const { return m_source; }

    // All clip names of the source, in its order (empty without a source).
    const std::vector<std::string>& clipNames() const;

    // Whether `name` is loopable (its end joins its start seamlessly). False for unknown names.
    bool isLoopable(std::string_view name) const;

    // Length in seconds the clip has (or will have) at this bank's rate, without making it; 0 if unknown.
    float clipDuration(std::string_view name) const;

    // The clip, made on the first request and cached; nullptr for an unknown name.
    std::shared_ptr<const AudioClip> clip(std::string_view name);

    int sampleRate() const { return m_sampleRate; }

private:
    int indexOf(std::string_view name) const; // -1 if unknown

    int m_sampleRate;
    const ClipSource* m_source = nullptr;
    std::vector<std::shared_ptr<const AudioClip>> m_cache; // by clip index, empty until first use
};

} // namespace cw
