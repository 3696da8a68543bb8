/*
 * Builds property tweens and shakes for game objects, UI graphics, canvas groups and audio
 * sources. A builder packs the end value into floats, wraps the property in a get and a set
 * closure, and hands these through start or startShake to the TweenManager of the target's engine.
 * The manager reads through get when the tween starts and writes through set as it advances, so
 * the closures outlive the builder call. The component at the end uses the same builders to make
 * one tween from scene data when its object wakes, and kills it on destroy.
 */
#include "platform/tween/Tweens.h"

#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Ui.h"

namespace cw::tween {

namespace {

// A tween runs in its target's engine. Without a target there is no engine to run it in: it is refused
// with an error in the log and its handle reads as inactive.
TweenHandle start(Object* target, TweenProperty prop, const float* to, float duration) {
    // The manager is reached through the target itself, so null has to be caught before the next
    // dereference.
    if (!target) {
        logError("a tween needs a target");
        return {};
    }
    return target->engine().tweens().to(target, std::move(prop), to, duration);
}

TweenHandle startShake(Object* target, TweenProperty prop, const float* strength, float duration,
                       int vibrato) {
    if (!target) {
        logError("a tween needs a target");
        return {};
    }
    return target->engine().tweens().shake(target, std::move(prop), strength, duration, vibrato);
}

// Shared path of the GameObject builders. `to` must point to at least `dims` floats, in the same
// component order that `get` and `set` use.
TweenHandle make(GameObject* o, int dims, bool angles, std::function<void(float*)> get,
                 std::function<void(const float*)> set, const float* to, float duration) {
    TweenProperty p;
    p.dims = dims;
    p.angles = angles;
    p.get = std::move(get);
    p.set = std::move(set);
    return start(o, std::move(p), to, duration);
}

// Captures a handle to the object, so a setter never touches a destroyed object.
template <class T>
Ref<T> guard(T* o) {
    return Ref<T>(o);
}

} // namespace

TweenHandle move(GameObject* o, Vec3 w, float d) {
    // Index 0 is x, 1 is y and 2 is z here and in both closures; the three must stay in step or
    // the axes get swapped.
    const float to[3] = {w.x, w.y, w.z};
    auto r = guard(o);
    // The Ref is captured by value because the closures run long after this function has returned.
    return make(o, 3, false, [r](float* v) { Vec3 p = r->position(); v[0] = p.x; v[1] = p.y; v[2] = p.z; },
                [r](const float* v) { r->setPosition({v[0], v[1], v[2]}); }, to, d);
}
TweenHandle moveX(GameObject* o, float x, float d) {
    auto r = guard(o);
    // The setter reads the position again at each step and replaces x alone, so a moveX and a
    // moveY can run on one object together without undoing each other. A captured position would
    // freeze y and z for the whole tween.
    return make(o, 1, false, [r](float* v) { v[0] = r->position().x; },
                [r](const float* v) { Vec3 p = r->position(); p.x = v[0]; r->setPosition(p); }, &x, d);
}
TweenHandle moveY(GameObject* o, float y, float d) {
    auto r = guard(o);
    return make(o, 1, false, [r](float* v) { v[0] = r->position().y; },
                [r](const float* v) { Vec3 p = r->position(); p.y = v[0]; r->setPosition(p); }, &y, d);
}
TweenHandle localMove(GameObject* o, Vec3 l, float d) {
    const float to[3] = {l.x, l.y, l.z};
    auto r = guard(o);
    return make(o, 3, false, [r](float* v) { Vec3 p = r->localPosition(); v[0] = p.x; v[1] = p.y; v[2] = p.z; },
                [r](const float* v) { r->setLocalPosition({v[0], v[1], v[2]}); }, to, d);
}
TweenHandle localMoveX(GameObject* o, float x, float d) {
    auto r = guard(o);
    return make(o, 1, false, [r](float* v) { v[0] = r->localPosition().x; },
                [r](const float* v) { Vec3 p = r->localPosition(); p.x = v[0]; r->setLocalPosition(p); }, &x, d);
}
TweenHandle localMoveY(GameObject* o, float y, float d) {
    auto r = guard(o);
    return make(o, 1, false, [r](float* v) { v[0] = r->localPosition().y; },
                [r](const float* v) { Vec3 p = r->localPosition(); p.y = v[0]; r->setLocalPosition(p); }, &y, d);
}
TweenHandle anchorPos(GameObject* o, Vec3 a, float d) {
    const float to[3] = {a.x, a.y, a.z};
    auto r = guard(o);
    return make(o, 3, false, [r](float* v) { Vec3 p = r->anchoredPosition(); v[0] = p.x; v[1] = p.y; v[2] = p.z; },
                [r](const float* v) { r->setAnchoredPosition(Vec3{v[0], v[1], v[2]}); }, to, d);
}
// Drives x and y and leaves z to whoever else sets it: the setter takes the present z at each
// step. The Vec3 overload drives z as well.
TweenHandle anchorPos(GameObject* o, Vec2 a, float d) {
    const float to[2] = {a.x, a.y};
    auto r = guard(o);
    return make(o, 2, false, [r](float* v) { Vec3 p = r->anchoredPosition(); v[0] = p.x; v[1] = p.y; },
                [r](const float* v) { Vec3 p = r->anchoredPosition(); r->setAnchoredPosition(Vec3{v[0], v[1], p.z}); },
                to, d);
}
TweenHandle anchorPosX(GameObject* o, float x, float d) {
    auto r = guard(o);
    return make(o, 1, false, [r](float* v) { v[0] = r->anchoredPosition().x; },
                [r](const float* v) { Vec3 p = r->anchoredPosition(); p.x = v[0]; r->setAnchoredPosition(p); }, &x, d);
}
TweenHandle anchorPosY(GameObject* o, float y, float d) {
    auto r = guard(o);
    return make(o, 1, false, [r](float* v) { v[0] = r->anchoredPosition().y; },
                [r](const float* v) { Vec3 p = r->anchoredPosition(); p.y = v[0]; r->setAnchoredPosition(p); }, &y, d);
}
TweenHandle rotate(GameObject* o, Vec3 e, float d) {
    const float to[3] = {e.x, e.y, e.z};
    auto r = guard(o);
    // The `true` marks the values as angles, which take the short way round: a turn from 350 to 10
    // degrees covers 20 degrees, not 340.
    return make(o, 3, true, [r](float* v) { Vec3 a = r->eulerAngles(); v[0] = a.x; v[1] = a.y; v[2] = a.z; },
                [r](const float* v) { r->setEulerAngles({v[0], v[1], v[2]}); }, to, d);
}
TweenHandle localRotate(GameObject* o, Vec3 e, float d) {
    const float to[3] = {e.x, e.y, e.z};
    auto r = guard(o);
    return make(o, 3, true, [r](float* v) { Vec3 a = r->localEulerAngles(); v[0] = a.x; v[1] = a.y; v[2] = a.z; },
                [r](const float* v) { r->setLocalEulerAngles({v[0], v[1], v[2]}); }, to, d);
}
TweenHandle scale(GameObject* o, float u, float d) { return scale(o, Vec3{u, u, u}, d); }
TweenHandle scale(GameObject* o, Vec3 s, float d) {
    const float to[3] = {s.x, s.y, s.z};
    auto r = guard(o);
    return make(o, 3, false, [r](float* v) { Vec3 a = r->localScale(); v[0] = a.x; v[1] = a.y; v[2] = a.z; },
                [r](const float* v) { r->setLocalScale(Vec3{v[0], v[1], v[2]}); }, to, d);
}
TweenHandle scaleX(GameObject* o, float x, float d) {
    auto r = guard(o);
    return make(o, 1, false, [r](float* v) { v[0] = r->localScale().x; },
                [r](const float* v) { Vec3 s = r->localScale(); s.x = v[0]; r->setLocalScale(s); }, &x, d);
}
TweenHandle scaleY(GameObject* o, float y, float d) {
    auto r = guard(o);
    return make(o, 1, false, [r](float* v) { v[0] = r->localScale().y; },
                [r](const float* v) { Vec3 s = r->localScale(); s.y = v[0]; r->setLocalScale(s); }, &y, d);
}
TweenHandle sizeDelta(GameObject* o, Vec2 size, float d) {
    const float to[2] = {size.x, size.y};
    auto r = guard(o);
    return make(o, 2, false, [r](float* v) { Vec2 s = r->sizeDelta(); v[0] = s.x; v[1] = s.y; },
                [r](const float* v) { r->setSizeDelta({v[0], v[1]}); }, to, d);
}

// The target is the Graphic, not its game object, so that is the pointer to pass to kill. The
// property keeps the defaults of one float and no angle handling.
TweenHandle fade(Graphic* g, float alpha, float d) {
    Ref<Graphic> r(g);
    TweenProperty p;
    p.get = [r](float* v) { v[0] = r->color.a; };
    p.set = [r](const float* v) {
        r->color.a = v[0];
        // Alpha is a plain field with no setter to report the write, so the object is told about
        // the change here.
        r->gameObject()->markChanged();
    };
    return start(g, std::move(p), &alpha, d);
}
TweenHandle fade(CanvasGroup* g, float alpha, float d) {
    Ref<CanvasGroup> r(g);
    TweenProperty p;
    p.get = [r](float* v) { v[0] = r->alpha; };
    p.set = [r](const float* v) {
        r->alpha = v[0];
        r->gameObject()->markChanged();
    };
    return start(g, std::move(p), &alpha, d);
}
// Drives alpha along with r, g and b. If a fade runs on the same Graphic at the same time, both
// write alpha and the later write in a frame wins.
TweenHandle color(Graphic* g, Color c, float d) {
    Ref<Graphic> r(g);
    const float to[4] = {c.r, c.g, c.b, c.a};
    TweenProperty p;
    p.dims = 4;
    p.get = [r](float* v) { v[0] = r->color.r; v[1] = r->color.g; v[2] = r->color.b; v[3] = r->color.a; };
    p.set = [r](const float* v) {
        r->color = {v[0], v[1], v[2], v[3]};
        r->gameObject()->markChanged();
    };
    return start(g, std::move(p), to, d);
}
TweenHandle fillAmount(Image* img, float amount, float d) {
    Ref<Image> r(img);
    TweenProperty p;
    p.get = [r](float* v) { v[0] = r->fillAmount; };
    p.set = [r](const float* v) { r->fillAmount = v[0]; };
    return start(img, std::move(p), &amount, d);
}
TweenHandle volume(AudioSource* s, float vol, float d) {
    Ref<AudioSource> r(s);
    TweenProperty p;
    p.get = [r](float* v) { v[0] = r->volume(); };
    p.set = [r](const float* v) { r->setVolume(v[0]); };
    return start(s, std::move(p), &vol, d);
}
// Adapts plain float functions to the array form used by TweenProperty. The functions are copied
// into the closures, but what they capture by reference must stay alive as long as the tween can
// run.
TweenHandle value(Object* target, std::function<float()> get, std::function<void(float)> set, float to, float d) {
    TweenProperty p;
    p.get = [get](float* v) { v[0] = get(); };
    p.set = [set](const float* v) { set(v[0]); };
    return start(target, std::move(p), &to, d);
}

// `strength` takes the place of an end value: the property jitters around its start and comes back
// to it. z is read afresh at each step and so is left alone.
TweenHandle shakeAnchorPos(GameObject* o, float d, Vec2 strength, int vibrato) {
    auto r = guard(o);
    const float s[2] = {strength.x, strength.y};
    TweenProperty p;
    p.dims = 2;
    p.get = [r](float* v) { Vec3 a = r->anchoredPosition(); v[0] = a.x; v[1] = a.y; };
    p.set = [r](const float* v) { Vec3 a = r->anchoredPosition(); r->setAnchoredPosition(Vec3{v[0], v[1], a.z}); };
    return startShake(o, std::move(p), s, d, vibrato);
}
TweenHandle shakeRotation(GameObject* o, float d, Vec3 strength, int vibrato) {
    auto r = guard(o);
    const float s[3] = {strength.x, strength.y, strength.z};
    TweenProperty p;
    // `angles` stays false here, unlike in rotate: the offsets are added around a start value,
    // with no end angle to reach.
    p.dims = 3;
    p.get = [r](float* v) { Vec3 a = r->localEulerAngles(); v[0] = a.x; v[1] = a.y; v[2] = a.z; };
    p.set = [r](const float* v) { r->setLocalEulerAngles({v[0], v[1], v[2]}); };
    return startShake(o, std::move(p), s, d, vibrato);
}
TweenHandle shakeScale(GameObject* o, float d, Vec3 strength, int vibrato) {
    auto r = guard(o);
    const float s[3] = {strength.x, strength.y, strength.z};
    TweenProperty p;
    p.dims = 3;
    p.get = [r](float* v) { Vec3 a = r->localScale(); v[0] = a.x; v[1] = a.y; v[2] = a.z; };
    p.set = [r](const float* v) { r->setLocalScale(Vec3{v[0], v[1], v[2]}); };
    return startShake(o, std::move(p), s, d, vibrato);
}
TweenHandle punchScale(GameObject* o, float amount, float d) {
    // Checked here because the scale is read on the next line. start logs the error and returns
    // before it would use the empty property or the null end value.
    if (!o) return start(nullptr, {}, nullptr, d);
    const Vec3 s = o->localScale();
    // One loop covers one direction, so it gets half the duration. With scale 2, amount 0.1 and d
    // 0.4, the object grows to 2.2 in 0.2 seconds and the yoyo loop brings it back to 2 in another
    // 0.2. A negative amount shrinks it first.
    return scale(o, s * (1 + amount), d * 0.5f).ease(Ease::OutQuad).loops(2, LoopType::Yoyo);
}

int kill(Object* target, bool complete) {
    // A null target counts as nothing to kill and, unlike in the builders, logs no error.
    return target ? target->engine().tweens().kill(target, complete) : 0;
}

} // namespace cw::tween

namespace cw {

void TweenAnimation::onAwake() {
    GameObject* o = gameObject();
    const Vec3 e = endValue;
    TweenHandle h;
    switch (kind) {
    // Picks the Vec3 overload, so the authored z is driven too.
    case TweenAnimKind::AnchoredPosition: h = tween::anchorPos(o, e, duration); break;
    case TweenAnimKind::LocalPosition: h = tween::localMove(o, e, duration); break;
    case TweenAnimKind::Scale: h = tween::scale(o, e, duration); break;
    case TweenAnimKind::Rotation: h = tween::localRotate(o, e, duration); break;
    case TweenAnimKind::Fade:
        // A Graphic on the object takes precedence over a CanvasGroup. With neither, the handle
        // stays inactive and the setup ends below.
        if (auto* g = o->getComponent<Graphic>()) h = tween::fade(g, e.x, duration);
        else if (auto* cg = o->getComponent<CanvasGroup>()) h = tween::fade(cg, e.x, duration);
        break;
    case TweenAnimKind::ShakeAnchoredPosition: h = tween::shakeAnchorPos(o, duration, e.xy(), vibrato); break;
    case TweenAnimKind::ShakeRotation: h = tween::shakeRotation(o, duration, e, vibrato); break;
    case TweenAnimKind::ShakeScale: h = tween::shakeScale(o, duration, e, vibrato); break;
    }
    if (!h.active()) return;
    // Relies on the order of TweenAnimKind: the shakes come last and get no authored ease. A new
    // kind that should be eased must be declared before ShakeAnchoredPosition.
    if (kind < TweenAnimKind::ShakeAnchoredPosition) h.ease(ease);
    // Without autoKill(false) the tween would be gone after completing, and restart by id would
    // find nothing.
    h.delay(delay).loops(loops, loopType).id(id).autoKill(false).unscaled(unscaled);
    // A new tween does not advance until a later frame, so pausing it now leaves the object at its
    // present value until play is called.
    if (!autoPlay) h.pause();
    m_tween = h;
}

// Completion does not remove this tween, so it is ended here. The kill does not complete it: no
// jump to the end value and no callback.
void TweenAnimation::onDestroy() { m_tween.kill(); }

} // namespace cw
