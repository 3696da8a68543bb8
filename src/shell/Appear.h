#pragma once
// Makes an object arrive instead of blinking in: each time it becomes active it pops from scale 0 to its
// resting scale (OutBack) or slides in from an offset of its resting anchored position, optionally after a
// delay, with a sound (only when the sound setting is on) and an endless gentle breathing.
#include "platform/Audio.h"
#include "platform/Engine.h"

class Appear : public cw::Behaviour {
public:
    enum class Kind { Pop, Slide };

    Appear();

    Kind kind = Kind::Pop;
    cw::Vec2 slideFrom{};  // Slide: start offset from the resting anchored position, canvas units
    float duration = 0.4f; // seconds
    float delay = 0;       // seconds
    float pulse = 0;       // > 0: after arriving, breathes by this fraction of its scale (yoyo, for ever)
    cw::Ref<cw::AudioSource> sound;

protected:
    void onAwake() override;
    void onEnable() override;

private:
    void playAppearSound();
    cw::Vec3 m_restScale{1, 1, 1};
    cw::Vec3 m_restAnchored{};
};
