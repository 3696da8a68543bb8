// The effect rig.
#include "scenes/rigs/EffectRig.h"

#include "scenes/SceneKit.h"
#include "scenes/rigs/Presets.h"

using namespace cw;

namespace rigs {

// The emitters are all children of the car object, so their offsets are measured from the car. The
// three drip emitters share one point at the sills and differ in sprite, colour and the last
// number given to `drips`. From `look` comes the exhaust point alone.
CarEffects makeCarEffects(Engine& e, const Car& car, const CarLook& look) {
    CarEffects fx;
    GameObject* host = car.carObj;
    fx.taskCompletion = kit::emitter(e, host, "taskCompletionParticles", {0, 20}, presets::kTaskCompletion);
    fx.shining = kit::emitter(e, host, "shiningParticles", {0, 20}, presets::kShining);
    const Vec2 sills{0, -118};
    fx.waterDrops = kit::emitter(e, host, "waterDropParticles", sills,
                                 presets::drips("particle_droplet", Color(0.8f, 0.92f, 1, 0.85f), 16));
    fx.mudDrops = kit::emitter(e, host, "water_mud_particles", sills,
                               presets::drips("particle_droplet", Color::rgb(0x8a6a3c, 0.85f), 20));
    fx.soapDrops = kit::emitter(e, host, "soapDropParticles", sills,
                                presets::drips("particle_bubble", Color(1, 1, 1, 0.9f), 12));
    fx.soapDone = kit::emitter(e, host, "soapDoneParticles", {0, 30}, presets::kSoapDone);
    fx.smoke = kit::emitter(e, host, "car_smokeParticles", look.exhaust, presets::kSmoke);
    return fx;
}

Sounds makeSounds(Engine& e, GameObject* parent) {
    GameObject* root = e.createObject("Sounds", parent);
    // Gives each sound an object of its own under "Sounds". `loop` defaults to false, and the
    // engine is the one call that turns it on.
    auto make = [&](const char* name, const char* clipName, bool loop = false) {
        return kit::audio(e.createObject(name, root), clipName, loop);
    };
    Sounds s;
    s.brakes = make("breakSound", "brakes");
    s.engine = make("engineSound", "engine", true);
    s.rampUp = make("hydrolicRampSound", "ramp_up");
    s.rampDown = make("hydrolicRamp_downSound", "ramp_down");
    s.carGo = make("carGoSound", "car_go");
    s.coins = make("bucksSound", "coins");
    s.taskComplete = make("taskCompletionSOund", "task_complete");
    s.zoom = make("zoomSound", "zoom");
    s.levelComplete = make("levelCompleteSound", "level_complete");
    return s;
}

ParticleSystem* makeLevelCompletionParticles(Engine& e, GameObject* canvas) {
    return kit::emitter(e, canvas, "levelCompletionParticles", {0, 536}, presets::kLevelCompletion);
}

// The curve goes past 1 on purpose: for a lean of 10 units it gives 13 at 35% of the time, 9 at
// 70% and 10 at the end. Clamping the result to 0..1 would remove the spring.
EaseCurve suspensionEase() {
    // Springs past the lean and settles back: the body sinks on its springs when the car stops.
    return std::make_shared<Curve>(Curve::smooth({{0, 0}, {0.35f, 1.3f}, {0.7f, 0.9f}, {1, 1}}));
}

EaseCurve hydrolicEaseUp() {
    // A slow start as the pump builds pressure, a steady climb and a soft settle on the stop.
    return std::make_shared<Curve>(
        Curve::smooth({{0, 0}, {0.2f, 0.07f}, {0.5f, 0.5f}, {0.82f, 0.95f}, {0.92f, 1.015f}, {1, 1}}));
}

// Unlike the way up, no key passes 1. By 88% of the time 98% of the travel is done, so the last 2%
// is a slow landing.
EaseCurve hydrolicEaseDown() {
    return std::make_shared<Curve>(
        Curve::smooth({{0, 0}, {0.15f, 0.04f}, {0.5f, 0.5f}, {0.88f, 0.98f}, {1, 1}}));
}

} // namespace rigs
