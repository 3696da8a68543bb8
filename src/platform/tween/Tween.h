#pragma once
// Tweens: drive one property (1 to 4 floats) to an end value over a duration.
//
//   tween::anchorPosX(car, 0, 2.8f).ease(Ease::InQuart).delay(0.5f).onComplete([&] { ... });
//
// Contract:
//  - The start value is read when the tween starts, after its delay. The default ease is OutQuad.
//  - loops(n) repeats n times in all (-1 for ever); Yoyo plays every other loop backwards, so
//    "2 loops, yoyo" is there and back and ends at the start value.
//  - Scaled game time unless unscaled(). A tween made during a frame first advances on the next frame.
//  - Each tween has a target object; kill(target) stops its tweens, and kill(target, true) first jumps
//    them to their final value and runs their completion callback once.
//  - A tween whose target is gone dies quietly (no callback).
//  - Scene-authored tween animations (TweenAnimation) carry string ids: play, restart and pause by id.
#include "platform/Handle.h"
#include "platform/tween/Curve.h"
#include "platform/tween/Ease.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cw {

enum class LoopType { Restart, Yoyo };

class TweenManager;

// Fluent handle to a running tween; reads as inactive once the tween is gone.
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(TweenManager* m, uint32_t index, uint32_t generation) : m_mgr(m), m_index(index), m_gen(generation) {}

    TweenHandle& ease(Ease e);
    TweenHandle& ease(const Curve& curve);
    TweenHandle& ease(std::shared_ptr<const Curve> curve);
    TweenHandle& delay(float seconds);
    TweenHandle& loops(int count, LoopType type = LoopType::Restart);
    TweenHandle& onComplete(std::function<void()> fn);
    TweenHandle& onStepComplete(std::function<void()> fn);
    TweenHandle& unscaled(bool unscaledTime = true);
    TweenHandle& id(std::string id);
    TweenHandle& autoKill(bool kill);
    TweenHandle& from(const float* values); // explicit start value instead of the present one

    bool active() const;
    bool playing() const;
    bool completed() const;
    void kill(bool complete = false);
    void pause();
    void play();
    void restart();
    // Fraction of the whole tween done (all loops), 0..1.
    float progress() const;

private:
    struct TweenRec* rec() const;
    TweenManager* m_mgr = nullptr;
    uint32_t m_index = 0;
    uint32_t m_gen = 0;
};

// What a property tween reads and writes. `dims` floats; angles are interpolated the short way round.
struct TweenProperty {
    int dims = 1;
    bool angles = false;
    std::function<void(float*)> get;
    std::function<void(const float*)> set;
};

class TweenManager {
public:
    TweenManager();
    ~TweenManager();

    // A tween of `prop` on `target` to `to` (dims floats) over `duration` seconds.
    TweenHandle to(Object* target, TweenProperty prop, const float* to, float duration);
    // A shake: the property jitters around its start value with `strength` per axis, fading out over
    // `duration`, `vibrato` changes per second, and ends back on the start value.
    TweenHandle shake(Object* target, TweenProperty prop, const float* strength, float duration, int vibrato = 10);

    // Kills the tweens of a target (completing them first when asked). Returns how many.
    int kill(const Object* target, bool complete = false);
    int killAll(bool complete = false);
    bool isTweening(const Object* target) const;
    int activeCount() const;

    // Scene-authored tween animations by id.
    int play(std::string_view id);
    int restart(std::string_view id);
    int pause(std::string_view id);

private:
    friend class Engine;
    // Engine side: a frame begins (tweens made from now on first advance in the next frame), then
    // update advances all tweens by the frame's scaled and real delta time.
    void beginFrame(uint64_t frame) { m_frame = frame; }
    void update(float dt, float unscaledDt, uint64_t frame);
    // The engine's generator, for shakes.
    void setRandomSource(std::function<float()> random01) { m_random = std::move(random01); }

    friend class TweenHandle;
    friend struct TweenRec;
    uint32_t allocate();
    void advance(TweenRec& t, float dt);
    void startIfNeeded(TweenRec& t);
    void applyAt(TweenRec& t, int loopIndex, float loopT);
    void finish(TweenRec& t, bool runCallback);
    void compact();

    std::vector<std::unique_ptr<TweenRec>> m_pool;
    std::vector<uint32_t> m_free;
    std::vector<uint32_t> m_order; // live tweens in creation order
    uint64_t m_frame = 0;
    bool m_updating = false;
    std::function<float()> m_random;
};

} // namespace cw
