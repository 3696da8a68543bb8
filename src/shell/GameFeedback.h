#pragma once
// The one gate of the game's effect sounds and haptic pulses. Every effect sound and every pulse of the
// game goes through here, so a new tool or panel cannot forget the player's settings:
//   - an effect sound plays only while "zev_ozad_sound" reads 0,
//   - a haptic pulse (50 ms) fires only while "zev_ozad_haptics" reads 0,
// an absent key reading 0. The music has a setting of its own and does not come here. The few sounds that
// play whatever the sound setting says (the hammer's knocks) are played directly, with a comment saying so.
#include "platform/Audio.h"
#include "platform/Handle.h"

namespace cw {
class Engine;
}

namespace GameFeedback {

inline constexpr int kPulseMilliseconds = 50;

bool soundOn(cw::Engine& engine);
bool hapticsOn(cw::Engine& engine);

// Plays `sound` (absent: nothing) when effect sounds are on; returns whether it was started.
bool playEffect(cw::AudioSource* sound);
inline bool playEffect(const cw::Ref<cw::AudioSource>& sound) {
    return playEffect(sound.get());
}
// The same for a sound that must not restart: one that is already playing is left alone.
bool playEffectIfIdle(cw::AudioSource* sound);
inline bool playEffectIfIdle(const cw::Ref<cw::AudioSource>& sound) {
    return playEffectIfIdle(sound.get());
}
// The volume for an effect that sounds by itself once started (a loop that plays on awake, a sound an
// animation starts): `volume` while effect sounds are on, 0 while they are off.
float effectVolume(cw::Engine& engine, float volume);

// A 50 ms haptic pulse when haptics are on.
void pulse(cw::Engine& engine);

} // namespace GameFeedback
