#include "platform/tween/Tween.h"

#include "platform/Math.h"

#include <algorithm>
#include <cmath>

namespace cw {

struct TweenRec {
    uint32_t generation = 1;
    bool live = false;
    Ref<Object> target;
    bool hadTarget = false;
    TweenProperty prop;
    float fromV[4] = {};
    float toV[4] = {};
    float endV[4] = {}; // the end value as asked (before angle unwrapping)
    bool fromGiven = false;
    bool isShake = false;
    int vibrato = 10;
    float duration = 0;
    float delay = 0;
    float delayLeft = 0;
    float elapsed = 0; // within the current loop
    int loops = 1;     // -1 for ever
    int loopsDone = 0;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    std::shared_ptr<const Curve> curve;
    std::function<void()> onComplete;
    std::function<void()> onStep;
    std::string id;
    bool unscaled = false;
    bool paused = false;
    bool started = false;
    bool completed = false;
    bool killed = false;
    bool autoKill = true;
    uint64_t createdFrame = 0;
    std::vector<float> shakeOffsets; // precomputed jitter directions, dims per step
};

// --- handle ----------------------------------------------------------------------------------

TweenRec* TweenHandle::rec() const {
    if (!m_mgr || m_index >= m_mgr->m_pool.size()) return nullptr;
    TweenRec* r = m_mgr->m_pool[m_index].get();
    return (r->live && r->generation == m_gen && !r->killed) ? r : nullptr;
}

TweenHandle& TweenHandle::ease(Ease e) {
    if (auto* r = rec()) { r->ease = e; r->curve.reset(); }
    return *this;
}
TweenHandle& TweenHandle::ease(const Curve& curve) { return ease(std::make_shared<const Curve>(curve)); }
TweenHandle& TweenHandle::ease(std::shared_ptr<const Curve> curve) {
    if (auto* r = rec()) r->curve = std::move(curve);
    return *this;
}
TweenHandle& TweenHandle::delay(float seconds) {
    if (auto* r = rec()) { r->delay = std::max(0.0f, seconds); r->delayLeft = r->delay; }
    return *this;
}
TweenHandle& TweenHandle::loops(int count, LoopType type) {
    if (auto* r = rec()) { r->loops = count == 0 ? 1 : count; r->loopType = type; }
    return *this;
}
TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (auto* r = rec()) r->onComplete = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::onStepComplete(std::function<void()> fn) {
    if (auto* r = rec()) r->onStep = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::unscaled(bool u) {
    if (auto* r = rec()) r->unscaled = u;
    return *this;
}
TweenHandle& TweenHandle::id(std::string id) {
    if (auto* r = rec()) r->id = std::move(id);
    return *this;
}
TweenHandle& TweenHandle::autoKill(bool kill) {
    if (auto* r = rec()) r->autoKill = kill;
    return *this;
}
TweenHandle& TweenHandle::from(const float* values) {
    if (auto* r = rec()) {
        std::copy(values, values + r->prop.dims, r->fromV);
        r->fromGiven = true;
    }
    return *this;
}
bool TweenHandle::active() const { return rec() != nullptr; }
bool TweenHandle::playing() const {
    auto* r = rec();
    return r && !r->paused && !r->completed;
}
bool TweenHandle::completed() const {
    auto* r = rec();
    return r && r->completed;
}
void TweenHandle::kill(bool complete) {
    if (auto* r = rec()) m_mgr->finish(*r, complete);
}
void TweenHandle::pause() {
    if (auto* r = rec()) r->paused = true;
}
void TweenHandle::play() {
    if (auto* r = rec()) r->paused = false;
}
void TweenHandle::restart() {
    if (auto* r = rec()) {
        if (r->started) m_mgr->applyAt(*r, 0, 0);
        r->elapsed = 0;
        r->loopsDone = 0;
        r->delayLeft = r->delay;
        r->completed = false;
        r->paused = false;
    }
}
float TweenHandle::progress() const {
    auto* r = rec();
    if (!r) return 0;
    if (r->completed) return 1;
    if (r->loops < 0 || r->duration <= 0) return 0;
    return std::clamp((float(r->loopsDone) * r->duration + r->elapsed) / (float(r->loops) * r->duration), 0.0f, 1.0f);
}

// --- manager ---------------------------------------------------------------------------------

TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

uint32_t TweenManager::allocate() {
    uint32_t index;
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = uint32_t(m_pool.size());
        m_pool.push_back(std::make_unique<TweenRec>());
    }
    TweenRec& r = *m_pool[index];
    const uint32_t gen = r.generation;
    r = TweenRec{};
    r.generation = gen;
    r.live = true;
    r.createdFrame = m_frame;
    m_order.push_back(index);
    return index;
}

TweenHandle TweenManager::to(Object* target, TweenProperty prop, const float* to, float duration) {
    const uint32_t index = allocate();
    TweenRec& r = *m_pool[index];
    r.target = target;
    r.hadTarget = target != nullptr;
    r.prop = std::move(prop);
    r.prop.dims = std::clamp(r.prop.dims, 1, 4);
    std::copy(to, to + r.prop.dims, r.toV);
    std::copy(to, to + r.prop.dims, r.endV);
    r.duration = std::max(0.0f, duration);
    return {this, index, r.generation};
}

TweenHandle TweenManager::shake(Object* target, TweenProperty prop, const float* strength, float duration,
                                int vibrato) {
    TweenHandle h = to(target, std::move(prop), strength, duration);
    TweenRec& r = *m_pool[m_order.back()];
    r.isShake = true;
    r.vibrato = std::max(1, vibrato);
    r.ease = Ease::Linear;
    return h;
}

void TweenManager::startIfNeeded(TweenRec& t) {
    if (t.started) return;
    t.started = true;
    if (!t.fromGiven && t.prop.get) t.prop.get(t.fromV);
    if (t.isShake) {
        const int steps = std::max(2, int(std::ceil(t.duration * float(t.vibrato))) + 1);
        t.shakeOffsets.resize(size_t(steps) * size_t(t.prop.dims));
        for (float& v : t.shakeOffsets) v = m_random ? m_random() * 2.0f - 1.0f : 0.0f;
        for (int d = 0; d < t.prop.dims; ++d) t.shakeOffsets[size_t(steps - 1) * t.prop.dims + d] = 0; // ends at rest
        return;
    }
    if (t.prop.angles)
        for (int d = 0; d < t.prop.dims; ++d) t.toV[d] = t.fromV[d] + deltaAngle(t.fromV[d], t.endV[d]);
}

void TweenManager::applyAt(TweenRec& t, int loopIndex, float loopT) {
    if (!t.prop.set) return;
    float out[4];
    if (t.isShake) {
        const int dims = t.prop.dims;
        const int steps = int(t.shakeOffsets.size()) / dims;
        const float pos = loopT * float(steps - 1);
        const int i = std::min(int(pos), steps - 2);
        const float f = pos - float(i);
        const float fade = 1.0f - loopT;
        for (int d = 0; d < dims; ++d) {
            const float a = t.shakeOffsets[size_t(i) * dims + d], b = t.shakeOffsets[size_t(i + 1) * dims + d];
            out[d] = t.fromV[d] + lerp(a, b, f) * t.toV[d] * fade;
        }
        t.prop.set(out);
        return;
    }
    const bool backwards = t.loopType == LoopType::Yoyo && (loopIndex % 2) == 1;
    const float tt = backwards ? 1.0f - loopT : loopT;
    const float e = t.curve ? t.curve->evaluate(tt) : evaluateEase(t.ease, tt);
    for (int d = 0; d < t.prop.dims; ++d) out[d] = t.fromV[d] + (t.toV[d] - t.fromV[d]) * e;
    t.prop.set(out);
}

void TweenManager::finish(TweenRec& t, bool runCallback) {
    if (!t.live || t.killed) return;
    if (runCallback && !t.completed) {
        startIfNeeded(t);
        // The final state: a yoyo with an even number of loops ends where it started.
        const int lastLoop = t.loops < 0 ? 0 : t.loops - 1;
        applyAt(t, lastLoop, 1.0f);
        t.completed = true;
        t.killed = true;
        if (t.onComplete) {
            auto fn = t.onComplete; // the callback may reuse this record's slot
            fn();
        }
    }
    t.killed = true;
    if (!m_updating) compact();
}

// Elapsed and delay times are float sums of frame times: sixty steps of 1/60 s add up to 0.9999997.
// Within this much of its end a loop or a delay counts as done, so a 1 s tween ends on the same frame
// as a 1 s delayed call (whose clock is a double) instead of one frame later.
constexpr float kEndEpsilon = 1e-5f;

void TweenManager::advance(TweenRec& t, float dt) {
    if (t.delayLeft > 0) {
        t.delayLeft -= dt;
        if (t.delayLeft > kEndEpsilon) return;
        dt = std::max(0.0f, -t.delayLeft);
        t.delayLeft = 0;
    }
    startIfNeeded(t);
    if (t.duration <= kEndEpsilon) { // no time to spend: straight to the end (never loops for ever here)
        t.loopsDone = t.loops < 0 ? 0 : t.loops - 1;
        t.elapsed = 0;
        applyAt(t, t.loops < 0 ? 0 : t.loops - 1, 1.0f);
        if (t.loops >= 0) t.completed = true;
        return;
    }
    t.elapsed += dt;
    while (t.elapsed + kEndEpsilon >= t.duration) {
        if (t.loops >= 0 && t.loopsDone + 1 >= t.loops) {
            applyAt(t, t.loopsDone, 1.0f);
            t.elapsed = t.duration;
            t.completed = true;
            return;
        }
        t.elapsed = std::max(0.0f, t.elapsed - t.duration);
        ++t.loopsDone;
        if (t.loopType == LoopType::Restart) applyAt(t, 0, 0.0f);
        if (t.onStep) {
            auto fn = t.onStep;
            fn();
            if (!t.live || t.killed) return;
        }
    }
    applyAt(t, t.loopsDone, t.elapsed / t.duration);
}

void TweenManager::update(float dt, float unscaledDt, uint64_t frame) {
    m_frame = frame;
    m_updating = true;
    const size_t count = m_order.size();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = m_order[i];
        TweenRec& t = *m_pool[index];
        if (!t.live || t.killed || t.paused || t.completed) continue;
        if (t.createdFrame >= frame) continue;
        if (t.hadTarget && !t.target) {
            t.killed = true; // target destroyed: die quietly
            continue;
        }
        advance(t, t.unscaled ? unscaledDt : dt);
        if (t.completed && !t.killed) {
            if (t.autoKill) t.killed = true;
            if (t.onComplete) {
                auto fn = t.onComplete;
                fn();
            }
        }
    }
    m_updating = false;
    compact();
}

void TweenManager::compact() {
    size_t w = 0;
    for (size_t i = 0; i < m_order.size(); ++i) {
        const uint32_t index = m_order[i];
        TweenRec& t = *m_pool[index];
        if (t.killed) {
            t.live = false;
            if (++t.generation == 0) t.generation = 1;
            t.onComplete = nullptr;
            t.onStep = nullptr;
            t.prop = {};
            m_free.push_back(index);
        } else {
            m_order[w++] = index;
        }
    }
    m_order.resize(w);
}

int TweenManager::kill(const Object* target, bool complete) {
    if (!target) return 0;
    // Collect first: completion callbacks may start or kill other tweens.
    std::vector<TweenHandle> hits;
    for (uint32_t index : m_order) {
        TweenRec& t = *m_pool[index];
        if (t.live && !t.killed && t.target.get() == target) hits.emplace_back(this, index, t.generation);
    }
    for (auto& h : hits) h.kill(complete);
    return int(hits.size());
}

int TweenManager::killAll(bool complete) {
    std::vector<TweenHandle> hits;
    for (uint32_t index : m_order)
        if (m_pool[index]->live && !m_pool[index]->killed) hits.emplace_back(this, index, m_pool[index]->generation);
    for (auto& h : hits) h.kill(complete);
    return int(hits.size());
}

bool TweenManager::isTweening(const Object* target) const {
    for (uint32_t index : m_order) {
        const TweenRec& t = *m_pool[index];
        if (t.live && !t.killed && !t.completed && t.target.get() == target) return true;
    }
    return false;
}

int TweenManager::activeCount() const {
    int n = 0;
    for (uint32_t index : m_order)
        if (!m_pool[index]->killed) ++n;
    return n;
}

int TweenManager::play(std::string_view id) {
    int n = 0;
    for (uint32_t index : m_order) {
        TweenRec& t = *m_pool[index];
        if (!t.killed && t.id == id && t.paused) { t.paused = false; ++n; }
    }
    return n;
}

int TweenManager::restart(std::string_view id) {
    std::vector<TweenHandle> hits;
    for (uint32_t index : m_order) {
        TweenRec& t = *m_pool[index];
        if (!t.killed && t.id == id) hits.emplace_back(this, index, t.generation);
    }
    for (auto& h : hits) h.restart();
    return int(hits.size());
}

int TweenManager::pause(std::string_view id) {
    int n = 0;
    for (uint32_t index : m_order) {
        TweenRec& t = *m_pool[index];
        if (!t.killed && t.id == id && !t.paused) { t.paused = true; ++n; }
    }
    return n;
}

} // namespace cw
