/*
 * Plays keyframed clips on a GameObject and its children, one state at a time.
 * AnimatorSystem::update drives the enabled animators: advance moves the time on, apply writes the
 * curves' values to the targets, fireEvents calls the events that were passed, and a finished clip
 * may lead to its next state. The current state's name and its time are shared by all these steps.
 * bind must come before the first write, because it records the values that rebind later restores.
 */
#include "platform/Animator.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

namespace cw {

const AnimState* Animator::findState(std::string_view name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

float Animator::read(GameObject* o, AnimProperty p) {
    switch (p) {
    case AnimProperty::LocalX: return o->localPosition().x;
    case AnimProperty::LocalY: return o->localPosition().y;
    case AnimProperty::LocalZ: return o->localPosition().z;
    case AnimProperty::AnchoredX: return o->anchoredPosition().x;
    case AnimProperty::AnchoredY: return o->anchoredPosition().y;
    case AnimProperty::EulerX: return o->localEulerAngles().x;
    case AnimProperty::EulerY: return o->localEulerAngles().y;
    case AnimProperty::EulerZ: return o->localEulerAngles().z;
    case AnimProperty::ScaleX: return o->localScale().x;
    case AnimProperty::ScaleY: return o->localScale().y;
    case AnimProperty::ScaleZ: return o->localScale().z;
    case AnimProperty::Scale: return o->localScale().x;
    case AnimProperty::Alpha:
        // A Graphic takes precedence over a CanvasGroup, in the same order as in write, so the
        // value recorded here belongs to the component that will be changed.
        if (auto* g = o->getComponent<Graphic>()) return g->color.a;
        if (auto* cg = o->getComponent<CanvasGroup>()) return cg->alpha;
        return 1;
    case AnimProperty::FillAmount:
        if (auto* img = o->getComponent<Image>()) return img->fillAmount;
        return 1;
    case AnimProperty::Active: return o->activeSelf() ? 1.0f : 0.0f;
    }
    return 0;
}

void Animator::write(GameObject* o, AnimProperty p, float v) {
    Vec3 lp, e, s;
    switch (p) {
    case AnimProperty::LocalX: lp = o->localPosition(); lp.x = v; o->setLocalPosition(lp); break;
    case AnimProperty::LocalY: lp = o->localPosition(); lp.y = v; o->setLocalPosition(lp); break;
    case AnimProperty::LocalZ: lp = o->localPosition(); lp.z = v; o->setLocalPosition(lp); break;
    case AnimProperty::AnchoredX: lp = o->anchoredPosition(); lp.x = v; o->setAnchoredPosition(lp); break;
    case AnimProperty::AnchoredY: lp = o->anchoredPosition(); lp.y = v; o->setAnchoredPosition(lp); break;
    case AnimProperty::EulerX: e = o->localEulerAngles(); e.x = v; o->setLocalEulerAngles(e); break;
    case AnimProperty::EulerY: e = o->localEulerAngles(); e.y = v; o->setLocalEulerAngles(e); break;
    case AnimProperty::EulerZ: e = o->localEulerAngles(); e.z = v; o->setLocalEulerAngles(e); break;
    case AnimProperty::ScaleX: s = o->localScale(); s.x = v; o->setLocalScale(s); break;
    case AnimProperty::ScaleY: s = o->localScale(); s.y = v; o->setLocalScale(s); break;
    case AnimProperty::ScaleZ: s = o->localScale(); s.z = v; o->setLocalScale(s); break;
    case AnimProperty::Scale: o->setLocalScale(Vec3{v, v, v}); break;
    case AnimProperty::Alpha:
        if (auto* g = o->getComponent<Graphic>()) g->color.a = v;
        else if (auto* cg = o->getComponent<CanvasGroup>()) cg->alpha = v;
        o->markChanged();
        break;
    case AnimProperty::FillAmount:
        if (auto* img = o->getComponent<Image>()) img->fillAmount = v;
        break;
    // Turns a curve's number into on or off: 0.5 itself still counts as off.
    case AnimProperty::Active: o->setActive(v > 0.5f); break;
    }
}

void Animator::bind() {
    if (m_bound) return;
    m_bound = true;
    for (const auto& st : states) {
        if (!st.clip) continue;
        for (const auto& tr : st.clip->tracks) {
            GameObject* target = tr.path.empty() ? gameObject() : gameObject()->find(tr.path);
            if (!target) {
                logWarning("animator on " + gameObject()->name() + ": no object at \"" + tr.path + "\"");
                continue;
            }
            // Several states may animate the same property of one object. It is recorded once, so
            // rebind has a single original value to put back.
            bool known = false;
            for (auto& b : m_bindings)
                if (b.target.get() == target && b.property == tr.property) known = true;
            if (!known) m_bindings.push_back({target, tr.property, read(target, tr.property)});
        }
    }
    m_values = parameters;
}

void Animator::onAwake() {
    bind();
    // A state already chosen by a play call before awake is kept. Otherwise the entry state is
    // used, or the first in the list when no entry is named.
    if (m_state.empty()) m_state = entryState.empty() && !states.empty() ? states.front().name : entryState;
}

void Animator::onEnable() { engine().animators().add(this); }
void Animator::onDisable() { engine().animators().remove(this); }

void Animator::play(std::string_view state, float normalizedTime) {
    bind();
    const AnimState* s = findState(state);
    if (!s) {
        logWarning("animator on " + gameObject()->name() + ": no state \"" + std::string(state) + "\"");
        return;
    }
    m_state = s->name;
    // The start is given as a fraction of the clip: 0.5 in a 2 second clip starts at 1 second. The
    // pose is applied at once, without waiting for the next update and without firing events.
    m_time = s->clip ? normalizedTime * s->clip->length : 0;
    apply(*s, m_time);
}

void Animator::setTrigger(std::string_view trigger) {
    // A trigger acts immediately and is not stored for later; an unknown name is ignored without a
    // warning.
    auto it = triggers.find(std::string(trigger));
    if (it != triggers.end()) play(it->second);
}

void Animator::rebind() {
    // Restores the recorded values and parameters and goes back to the start state. That state's
    // own pose is not applied here; it follows with the next advance or sample.
    bind();
    for (auto& b : m_bindings)
        if (GameObject* o = b.target.get()) write(o, b.property, b.original);
    m_values = parameters;
    m_state = entryState.empty() && !states.empty() ? states.front().name : entryState;
    m_time = 0;
}

void Animator::setFloat(std::string_view name, float value) { m_values[std::string(name)] = value; }

float Animator::getFloat(std::string_view name) const {
    auto it = m_values.find(std::string(name));
    return it == m_values.end() ? 0.0f : it->second;
}

// For a looping clip this keeps growing, since the time is not wrapped: 5 seconds into a 2 second
// clip gives 2.5, where cycleTime gives 0.5.
float Animator::normalizedTime() const {
    const AnimState* s = findState(m_state);
    if (!s || !s->clip || s->clip->length <= 0) return 0;
    return m_time / s->clip->length;
}

float Animator::cycleTime() const {
    const AnimState* s = findState(m_state);
    if (!s || !s->clip || s->clip->length <= 0) return 0;
    const float n = m_time / s->clip->length;
    if (!s->clip->loop) return std::clamp(n, 0.0f, 1.0f);
    return n - std::floor(n);
}

// Writes the pose for the current time again, without moving the time or firing events.
void Animator::sample() {
    if (const AnimState* s = findState(m_state)) apply(*s, m_time);
}

void Animator::apply(const AnimState& s, float t) {
    if (!s.clip) return;
    const AnimClip& c = *s.clip;
    float clipTime = t;
    // A looping clip wraps (5 seconds in a 2 second clip reads the curves at 1), any other holds
    // its first or last pose.
    if (c.loop && c.length > 0) clipTime = std::fmod(t, c.length);
    else clipTime = std::clamp(t, 0.0f, c.length);
    for (const auto& tr : c.tracks) {
        GameObject* target = tr.path.empty() ? gameObject() : gameObject()->find(tr.path);
        if (target) write(target, tr.property, tr.curve.evaluate(clipTime));
    }
}

void Animator::fireEvents(const AnimState& s, float from, float to) {
    if (!s.clip || s.clip->events.empty() || to <= from) return;
    const AnimClip& c = *s.clip;
    const std::string stateAtStart = m_state;
    // Walk each loop the time crossed; an event fires when its time lies in (from, to].
    const float len = c.length > 0 ? c.length : 1;
    // With a 2 second loop, a step from 1.9 to 2.1 covers loops 0 and 1, so an event at 0.05 is
    // found at 2.05. Clips that do not loop are walked once.
    const int firstLoop = c.loop ? int(std::floor(from / len)) : 0;
    const int lastLoop = c.loop ? int(std::floor(to / len)) : 0;
    Ref<Animator> self(this);
    for (int loop = firstLoop; loop <= lastLoop; ++loop) {
        for (const auto& ev : c.events) {
            const float at = float(loop) * len + ev.time;
            // The interval leaves out its start, so an event at time 0 would be missed on the very
            // first step; the second condition catches it.
            const bool hit = (at > from && at <= to) || (from == 0 && at == 0 && to > 0);
            if (!hit) continue;
            bool received = false;
            std::vector<Behaviour*> receivers;
            for (auto& comp : gameObject()->components())
                if (auto* b = dynamic_cast<Behaviour*>(comp.get())) receivers.push_back(b);
            // All behaviours on the object are offered the event, not just the first that answers;
            // the warning appears when none does.
            for (Behaviour* b : receivers)
                if (b->callByName(ev.function)) received = true;
            if (!received) logWarning("animation event \"" + ev.function + "\" has no receiver on " + gameObject()->name());
            if (!self || m_state != stateAtStart) return; // the event changed state or destroyed us
        }
    }
}

void Animator::advance(float dt) {
    const AnimState* s = findState(m_state);
    if (!s || !s->clip) return;
    float speed = s->speed;
    // A parameter that was never set reads as 0, which holds the state still.
    if (!s->speedParameter.empty()) speed *= getFloat(s->speedParameter);
    const float before = m_time;
    m_time += dt * speed;
    // Stops at the end of the clip: 1.95 plus 0.1 in a 2 second clip becomes 2. The next step then
    // has equal start and end times, so fireEvents returns early and an event at the end does not
    // repeat.
    if (!s->clip->loop && m_time >= s->clip->length) m_time = std::max(before, s->clip->length);
    Ref<Animator> self(this);
    // The name is copied because an event may switch the state. In that case, or if the animator
    // is gone, the follow-up state below must not be started.
    const std::string name = m_state;
    apply(*s, m_time);
    fireEvents(*s, before, m_time);
    if (!self || m_state != name) return;
    if (!s->clip->loop && m_time >= s->clip->length && !s->next.empty()) play(s->next);
}

void AnimatorSystem::remove(Animator* a) {
    auto it = std::find(m_live.begin(), m_live.end(), a);
    if (it != m_live.end()) m_live.erase(it);
}

void AnimatorSystem::update(float dt, float unscaledDt) {
    if (m_live.empty()) return;
    // Events can enable, disable or destroy animators and so change the live list during the loop.
    // The copy keeps the iteration stable, and the checks skip those destroyed or disabled
    // meanwhile; newly added ones wait for the next update.
    std::vector<Ref<Animator>> snapshot(m_live.begin(), m_live.end());
    for (auto& r : snapshot)
        if (Animator* a = r.get(); a && a->isActiveAndEnabled()) a->advance(a->unscaledTime ? unscaledDt : dt);
}

} // namespace cw
