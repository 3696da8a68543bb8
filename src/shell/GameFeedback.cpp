/*
 * Asks the saved settings on each call and caches nothing here, so a switched setting applies from
 * the next effect or pulse.
 */
#include "shell/GameFeedback.h"

#include "platform/Engine.h"
#include "shell/SavedState.h"

namespace GameFeedback {

bool soundOn(cw::Engine& engine) {
    return SavedState::soundOn(engine.prefs());
}

bool hapticsOn(cw::Engine& engine) {
    return SavedState::hapticsOn(engine.prefs());
}

bool playEffect(cw::AudioSource* sound) {
    if (!sound || !soundOn(sound->engine())) return false;
    sound->play();
    return true;
}

// False covers an absent, already playing or muted sound, so it does not mean silence.
bool playEffectIfIdle(cw::AudioSource* sound) {
    if (!sound || sound->isPlaying()) return false;
    return playEffect(sound);
}

float effectVolume(cw::Engine& engine, float volume) {
    return soundOn(engine) ? volume : 0.0f;
}

void pulse(cw::Engine& engine) {
    if (hapticsOn(engine)) engine.services().vibrate(kPulseMilliseconds);
}

} // namespace GameFeedback
