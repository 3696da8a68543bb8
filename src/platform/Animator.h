#pragma once
// Animator: named states, each a clip of keyframed tracks with events at set times.
//  - play(state) starts a state from its beginning (or a normalised time); a non-looping state with a
//    `next` state moves on when it ends, otherwise it holds its last pose.
//  - rebind() restores every animated property to its value before the animator first ran and goes back
//    to the entry state.
//  - A disabled animator freezes: no time passes and its pose stays.
//  - Float parameters; a state's speed is multiplied by its speed parameter ("speedMultiplier").
//  - normalizedTime(): the current state's time over its length; the whole part counts completed loops.
//  - cycleTime(): where the current state is within its cycle, 0..1. A looping clip wraps at each loop;
//    a non-looping clip reads 1 once it has reached its end and stays there, so "past 0.98" is seen.
//  - Events call a method by name on the behaviours of the animator's object.
//  - Game time, or real time with `unscaledTime` (what must play on during an ad break's time scale).
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/tween/Curve.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cw {

enum class AnimProperty {
    LocalX, LocalY, LocalZ,
    AnchoredX, AnchoredY,
    EulerX, EulerY, EulerZ,
    ScaleX, ScaleY, ScaleZ, Scale, // Scale: uniform
    Alpha,                         // graphic alpha, or a canvas group's alpha
    FillAmount,
    Active,                        // > 0.5 active
};

struct AnimTrack {
    std::string path; // child path from the animator's object; empty for the object itself
    AnimProperty property = AnimProperty::LocalX;
    Curve curve;
};

struct AnimEvent {
    float time = 0; // seconds into the clip
    std::string function;
};

struct AnimClip {
    float length = 1; // seconds
    bool loop = false;
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;
};

struct AnimState {
    std::string name;
    std::shared_ptr<const AnimClip> clip;
    float speed = 1;
    std::string speedParameter; // e.g. "speedMultiplier"; empty: none
    std::string next;           // state entered when a non-looping clip ends
};

class Animator : public Component {
public:
    // Scene content.
    std::vector<AnimState> states;
    std::string entryState;
    std::map<std::string, float> parameters; // declared float parameters with their defaults
    std::map<std::string, std::string> triggers; // trigger name -> state it plays
    bool unscaledTime = false;                   // advance on real time, not game time

    void addState(AnimState s) { states.push_back(std::move(s)); }
    void play(std::string_view state, float normalizedTime = 0);
    void setTrigger(std::string_view trigger);
    void rebind();
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    const std::string& currentState() const { return m_state; }
    bool isInState(std::string_view name) const { return m_state == name; }
    float normalizedTime() const;
    float cycleTime() const;
    // Samples the current state at its present time without advancing (applies the pose).
    void sample();

    void advance(float dt);

protected:
    void onAwake() override;
    void onEnable() override;
    void onDisable() override;

private:
    struct Binding {
        Ref<GameObject> target;
        AnimProperty property;
        float original;
    };
    const AnimState* findState(std::string_view name) const;
    void bind();
    void apply(const AnimState& s, float clipTime);
    void fireEvents(const AnimState& s, float from, float to);
    static float read(GameObject* o, AnimProperty p);
    static void write(GameObject* o, AnimProperty p, float v);

    std::string m_state;
    float m_time = 0; // seconds into the current state, unbounded for loops
    bool m_bound = false;
    std::map<std::string, float> m_values;
    std::vector<Binding> m_bindings;
};

class AnimatorSystem {
public:
    void add(Animator* a) { m_live.push_back(a); }
    void remove(Animator* a);
    // Advances the live animators by the frame's game (dt) or real (unscaledDt) seconds.
    void update(float dt, float unscaledDt);
    size_t liveCount() const { return m_live.size(); }

private:
    std::vector<Animator*> m_live;
};

} // namespace cw
