#include "platform/audio/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace cw {

std::vector<float> AudioClip::floats() const {
    std::vector<float> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = sample(i);
    return out;
}

Samples16 quantise16(const std::vector<float>& values) {
    Samples16 out;
    float peak = 0;
    for (float v : values)
        if (std::isfinite(v)) peak = std::max(peak, std::abs(v));
    out.scale = peak > 0 ? peak / 32767.0f : 1.0f / 32767.0f;
    out.samples.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float v = std::isfinite(values[i]) ? values[i] / out.scale : 0.0f;
        out.samples[i] = int16_t(std::lround(std::clamp(v, -32767.0f, 32767.0f)));
    }
    return out;
}

void AudioClip::setSamples(const std::vector<float>& values) {
    Samples16 q = quantise16(values);
    samples = std::move(q.samples);
    scale = q.scale;
}

SoundBank::SoundBank(int sampleRate) : m_sampleRate(std::max(8000, sampleRate)) {}

SoundBank::SoundBank(const ClipSource& source, int sampleRate) : SoundBank(sampleRate) {
    setSource(&source);
}

SoundBank::~SoundBank() {
    stopWorkers();
}

void SoundBank::stopWorkers() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    for (std::thread& t : m_workers)
        t.join();
    m_workers.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = false;
}

void SoundBank::setSource(const ClipSource* source) {
    stopWorkers();
    m_source = source;
    const std::size_t n = source ? source->clipNames().size() : 0;
    m_cache.assign(n, nullptr);
    m_slots.assign(n, Slot::Empty);
    m_order = aheadOrder();
    m_next = 0;
}

const std::vector<std::string>& SoundBank::clipNames() const {
    static const std::vector<std::string> none;
    return m_source ? m_source->clipNames() : none;
}

int SoundBank::indexOf(std::string_view name) const {
    const std::vector<std::string>& names = clipNames();
    for (std::size_t i = 0; i < names.size() && i < m_slots.size(); ++i)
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

std::vector<int> SoundBank::aheadOrder() const {
    std::vector<int> order(m_slots.size());
    std::iota(order.begin(), order.end(), 0);
    if (!m_source) return order;
    std::vector<int> frames(order.size());
    for (int i : order)
        frames[static_cast<std::size_t>(i)] = m_source->frameCount(i, m_sampleRate);
    std::stable_sort(order.begin(), order.end(), [&frames](int a, int b) {
        return frames[static_cast<std::size_t>(a)] > frames[static_cast<std::size_t>(b)];
    });
    return order;
}

int SoundBank::claimNextLocked() {
    if (m_stopping) return -1;
    while (m_next < m_order.size()) {
        const auto i = static_cast<std::size_t>(m_order[m_next++]);
        if (m_slots[i] == Slot::Empty) {
            m_slots[i] = Slot::Making;
            return static_cast<int>(i);
        }
    }
    return -1;
}

void SoundBank::make(int i, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    auto c = std::make_shared<AudioClip>();
    c->name = m_source->clipNames()[static_cast<std::size_t>(i)];
    c->sampleRate = m_sampleRate;
    Samples16 made = m_source->render16(i, m_sampleRate);
    c->samples = std::move(made.samples);
    c->scale = made.scale;
    lock.lock();
    m_cache[static_cast<std::size_t>(i)] = std::move(c);
    m_slots[static_cast<std::size_t>(i)] = Slot::Ready;
    m_made.notify_all();
}

std::shared_ptr<const AudioClip> SoundBank::clip(std::string_view name) {
    const int i = indexOf(name);
    if (i < 0) return nullptr;
    const auto k = static_cast<std::size_t>(i);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_slots[k] == Slot::Empty) {
        m_slots[k] = Slot::Making;
        make(i, lock);
    }
    m_made.wait(lock, [&] { return m_slots[k] == Slot::Ready; });
    return m_cache[k];
}

std::shared_ptr<const AudioClip> SoundBank::clipIfMade(std::string_view name) const {
    const int i = indexOf(name);
    if (i < 0) return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_cache[static_cast<std::size_t>(i)];
}

bool SoundBank::isBeingMade(std::string_view name) const {
    const int i = indexOf(name);
    if (i < 0) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_slots[static_cast<std::size_t>(i)] == Slot::Making;
}

void SoundBank::renderAhead(int threads) {
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    if (!m_source || !m_workers.empty()) return;
    for (int t = 0; t < std::max(1, threads); ++t)
        m_workers.emplace_back([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (int i = claimNextLocked(); i >= 0; i = claimNextLocked())
                make(i, lock);
        });
#else
    (void)threads;
#endif
}

bool SoundBank::renderNextAhead() {
    std::unique_lock<std::mutex> lock(m_mutex);
    const int i = claimNextLocked();
    if (i < 0) return false;
    make(i, lock);
    return true;
}

bool SoundBank::allReady() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::all_of(m_slots.begin(), m_slots.end(), [](Slot s) { return s == Slot::Ready; });
}

} // namespace cw
