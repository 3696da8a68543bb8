#pragma once
// rewardedVideoItem: the lock of a choice button (a rim, a windscreen, a siren, a sticker, a paint colour,
// a water jet) that stays closed until the player has watched a rewarded ad. Once unlocked it stays
// unlocked for good: the preference "<object name>_unlocked" holds 1. Two buttons whose objects share a
// name share one unlock.
//
// The round trip, as every choice uses it:
//   1. the button's handler asks `lockedOn(button)`; when it answers a lock it keeps what it needs to
//      finish later (which option was pressed) and calls `askForReward(key, event)`: the key goes into the
//      canvas's `rewardedString`, the event is reported, the canvas is asked for a rewarded ad;
//   2. when the ad pays out, the canvas's reward dispatch (`dontDestroyCanvas::callBack_rewardedVideo`)
//      matches the key and runs the choice's callback, which calls `unlockedMyItemFun` on the lock and
//      then applies the option as an unlocked press would.
// Without the persistent canvas a locked option counts as unlocked (`lockedOn` answers null).
#include "platform/Engine.h"
#include "platform/Particles.h"

#include <string>
#include <vector>

class rewardedVideoItem : public cw::Behaviour {
public:
    bool isItemLocked = false;                   // true while the option needs a rewarded ad
    cw::Ref<cw::GameObject> videoIcon;           // the video badge on the button; hidden once unlocked
    cw::Ref<cw::ParticleSystem> unlockeParticles; // plays when the option is unlocked

    // Unlocks for good: badge off, key stored, particles, and the director's task-completion sound.
    void unlockedMyItemFun();

    // "<objectName>_unlocked".
    static std::string unlockKey(const std::string& objectName);
    // The lock an option must wait on: the option's object carries a locked item and the persistent canvas
    // exists. Null otherwise (no item, unlocked, or no canvas: then the option is applied at once).
    static rewardedVideoItem* lockedOn(const cw::GameObject* option);
    // The hand-over to the canvas: `rewardedString` = key, the analytics event `levelEvent` ("LEVEL_<n>"
    // is put in front), then the canvas's rewarded request. False (and nothing done) without a canvas.
    static bool askForReward(const std::string& key, const std::vector<std::string>& levelEvent);

protected:
    // Reads the stored unlock once, when the object first becomes active.
    void onAwake() override;
};
