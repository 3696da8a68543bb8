#pragma once
// The effect rig: the car's particles, the level's sounds, the completion sparkle shower and the
// director's scene eases.
#include "director/GameController.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "scenes/rigs/CarRig.h"

namespace rigs {

struct CarEffects {
    cw::ParticleSystem* taskCompletion = nullptr; // sparkle burst over the car
    cw::ParticleSystem* shining = nullptr;        // sparkles on the finished car
    // Drips off the sills; they wait to be played (a tool's first press starts them).
    cw::ParticleSystem* waterDrops = nullptr;
    cw::ParticleSystem* mudDrops = nullptr;
    cw::ParticleSystem* soapDrops = nullptr;
    cw::ParticleSystem* soapDone = nullptr; // bubbles rising off the foamed car
    cw::ParticleSystem* smoke = nullptr;    // exhaust
};
CarEffects makeCarEffects(cw::Engine& e, const Car& car, const CarLook& look);

struct Sounds {
    cw::AudioSource* brakes = nullptr;
    cw::AudioSource* engine = nullptr;
    cw::AudioSource* rampUp = nullptr;
    cw::AudioSource* rampDown = nullptr;
    cw::AudioSource* carGo = nullptr;
    cw::AudioSource* coins = nullptr;
    cw::AudioSource* taskComplete = nullptr;
    cw::AudioSource* zoom = nullptr;
    cw::AudioSource* levelComplete = nullptr;
};
Sounds makeSounds(cw::Engine& e, cw::GameObject* parent);

// Sparkle shower from the completion badge.
cw::ParticleSystem* makeLevelCompletionParticles(cw::Engine& e, cw::GameObject* canvas);

// Scene eases of the director.
EaseCurve suspensionEase();
EaseCurve hydrolicEaseUp();
EaseCurve hydrolicEaseDown();

} // namespace rigs
