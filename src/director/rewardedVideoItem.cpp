/*
 * Keeps a choice button's lock in step with the stored preferences: the lock is read on awake, and
 * an unlock updates the flag, the badge and the store together. The two static helpers serve the
 * button handlers, one finding a lock that still applies, the other passing the reward request to
 * the canvas.
 */
#include "director/rewardedVideoItem.h"

#include "director/GameController.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"

using namespace cw;

std::string rewardedVideoItem::unlockKey(const std::string& objectName) {
    return objectName + keys::kUnlockedSuffix;
}

// Any stored value other than 1 reads as locked.
void rewardedVideoItem::onAwake() {
    if (engine().prefs().getInt(unlockKey(gameObject()->name())) == 1) {
        if (videoIcon) videoIcon->setActive(false);
        isItemLocked = false;
    } else {
        // The flag is false by default, so an item counts as locked only after this has run.
        isItemLocked = true;
    }
}

void rewardedVideoItem::unlockedMyItemFun() {
    isItemLocked = false;
    if (videoIcon) videoIcon->setActive(false);
    engine().prefs().setInt(unlockKey(gameObject()->name()), 1);
    if (unlockeParticles) unlockeParticles->play();
    if (GameController::instance) GameFeedback::playEffect(GameController::instance->taskCompletionSOund);
}

rewardedVideoItem* rewardedVideoItem::lockedOn(const GameObject* option) {
    if (!option || !dontDestroyCanvas::get()) return nullptr;
    auto* item = option->getComponent<rewardedVideoItem>();
    return item && item->isItemLocked ? item : nullptr;
}

bool rewardedVideoItem::askForReward(const std::string& key, const std::vector<std::string>& levelEvent) {
    dontDestroyCanvas* canvas = dontDestroyCanvas::get();
    if (!canvas) return false;
    // The key is stored before the ad is requested, so it is already in place when the reward is
    // dispatched.
    dontDestroyCanvas::rewardedString = key;
    AnalyticsManager::reportLevelEvent(levelEvent);
    canvas->showDummyAd_rew();
    return true;
}
