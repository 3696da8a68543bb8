#include "platform/audio/SoundBank.h"

#include <algorithm>

namespace cw {

SoundBank::SoundBank(int sampleRate) : m_sampleRate(std::max(8000, sampleRate)) {}

SoundBank::SoundBank(const ClipSource& source, int sampleRate) : SoundBank(sampleRate) {
    setSource(&source);
}

void SoundBank::setSource(const ClipSource* source) {
    m_source = source;
    m_cache.assign(source ? source->clipNames().size() : 0, nullptr);
}

const std::vector<std::string>& SoundBank::clipNames() const {
    static const std::vector<std::string> none;
    return m_source ? m_source->clipNames() : none;
}

int SoundBank::indexOf(std::string_view name) const {
    const std::vector<std::string>& names = clipNames();
    for (std::size_t i = 0; i < names.size() && i < m_cache.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

bool SoundBank::isLoopable(std::string_view name) const {
    const int i = indexOf(name);
    return i >= 0 && m_source->isLoopable(i);
}

float SoundBank::clipDuration(std::string_view name) const {
    const int i = indexOf(name);
    if (i < 0) return 0.0f;
    return static_cast<float>(m_source->frameCount(i, m_sampleRate)) / static_cast<float>(m_sampleRate);
}

std::shared_ptr<const AudioClip> SoundBank::clip(std::string_view name) {
    const int i = indexOf(name);
    if (i < 0) return nullptr;
    auto& slot = m_cache[static_cast<std::size_t>(i)];
    if (!slot) {
        auto c = std::make_shared<AudioClip>();
        c->name = std::string(name);
        c->sampleRate = m_sampleRate;
        c->samples = m_source->render(i, m_sampleRate);
        slot = std::move(c);
    }
    return slot;
}

} // namespace cw
