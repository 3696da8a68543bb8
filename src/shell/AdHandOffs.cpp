// The persistent canvas's ad hand-offs: the loading buffer that freezes the level while an interstitial
// is requested, the two ad requests through which the whole game asks for ads, and the reward dispatch.
// Every ad request is gated by the remote master switch (`AdsOff` 1) and the stored scheme.
#include "ads/AdsManager.h"
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"
#include "shell/loadingBufferScript.h"
#include "shell/unlockingScreenScript.h"
#include "tools/DragMyTool2D.h"

#include <map>

using namespace cw;

namespace {
constexpr float kAdBreakTimeScale = 0.01f;

struct RewardTarget {
    Ref<Behaviour> owner;
    std::function<void()> callback;
};
std::map<std::string, RewardTarget>& registry() {
    static std::map<std::string, RewardTarget> r;
    return r;
}
bool adsOn() {
    return AdsManager::RemoteSettings().AdsOff == 1;
}
} // namespace

int dontDestroyCanvas::adScheme() const {
    return engine().prefs().getInt(keys::kIsFixOrTimerAds);
}

// MREC at the top, the buffer up, the level frozen.
void dontDestroyCanvas::showBufferNow() {
    if (AdsManager::Instance) AdsManager::Instance->ShowMREC("Top");
    if (inGameLoadingOBJ) inGameLoadingOBJ->setActive(true);
    engine().setTimeScale(kAdBreakTimeScale);
}

// Between stages: every time on the fixed scheme, when the timer is due on the timer scheme.
void dontDestroyCanvas::showLoadingBuffer() {
    if (!adsOn()) return;
    const int scheme = adScheme();
    if (scheme == 1) {
        showBufferNow();
    } else if (scheme == 2) {
        if (AdsManager::Instance && AdsManager::Instance->ReadyForNextInterstitial()) showBufferNow();
    }
}

// After tasks: the timer scheme only.
void dontDestroyCanvas::showLoadingBuffer_InGame_ForTimerAds() {
    if (!adsOn() || adScheme() != 2) return;
    if (AdsManager::Instance && AdsManager::Instance->ReadyForNextInterstitial()) showBufferNow();
}

void dontDestroyCanvas::showDummyAd_inter() {
    if (!adsOn()) return;
    Ref<dontDestroyCanvas> self(this);
    auto onClose = [self] {
        if (self) self->closeDummyLoadingPanel();
    };
    const int scheme = adScheme();
    if (scheme == 1 && AdsManager::Instance) AdsManager::Instance->ShowInterstitial(onClose, "interstitial");
    if (scheme == 2 && AdsManager::Instance)
        AdsManager::Instance->ShowInterstitial_TIMER(onClose, "interstitial");
}

// The interstitial closed: the level runs again.
void dontDestroyCanvas::closeDummyLoadingPanel() {
    engine().setTimeScale(1);
    if (AdsManager::Instance) AdsManager::Instance->HideMREC();
    engine().audio().setListenerVolume(1);
    if (instance && instance->inGameLoadingOBJ) instance->inGameLoadingOBJ->setActive(false);
}

void dontDestroyCanvas::showDummyAd_rew() {
    if (!adsOn() || !AdsManager::Instance) return;
    Ref<dontDestroyCanvas> self(this);
    AdsManager::Instance->ShowRewarded(
        [self] {
            if (self) self->callBack_rewardedVideo();
        },
        "rewarded_video");
}

// --- reward dispatch ---------------------------------------------------------------------------

const std::vector<std::string>& dontDestroyCanvas::rewardKeys() {
    static const std::vector<std::string> keys = {
        "water_variation_1",
        "water_variation_2",
        "water_variation_3",
        "rewardedVideoForRimsChanging",
        "rewardedVideoForSirenChanging",
        "rewardedVideoForWindScreenChanging",
        "rewardedVideoForStickersChanging",
        "rewardedVideoForPaintingSpray",
        "rewardedVideoForClaimBtn",
        "rewardedVideoForMultiColorSpray",
    };
    return keys;
}

void dontDestroyCanvas::registerRewardCallback(const std::string& key, Ref<Behaviour> owner,
                                               std::function<void()> callback) {
    registry()[key] = {std::move(owner), std::move(callback)};
}

void dontDestroyCanvas::clearRewardCallbacks() {
    registry().clear();
}

// The reward was earned (main thread). The key is cleared after its callback ran, so the callback can
// still read it; a target that is gone clears the key without a call; an unknown key stays pending.
void dontDestroyCanvas::callBack_rewardedVideo() {
    engine().audio().setListenerVolume(1);
    for (const std::string& key : rewardKeys()) {
        if (rewardedString != key) continue;
        if (key.rfind("water_variation_", 0) == 0) {
            // The gun that asked, not the last drag tool made (`DragMyTool2D::instance`): that may be
            // another tool, whose jet buttons are not the ones pressed.
            if (DragMyTool2D* gun = DragMyTool2D::toolWaitingForReward()) gun->CallBackFun_waterVariations();
        } else if (key == "rewardedVideoForClaimBtn") {
            if (unlockingScreenScript* u = unlockingScreen()) u->CallBack_ClaimBtnFun();
        } else if (auto it = registry().find(key); it != registry().end() && it->second.owner) {
            const std::function<void()> callback = it->second.callback;
            if (callback) callback();
        }
        rewardedString = "";
        return;
    }
}

// --- loading buffer and placeholder panel ------------------------------------------------------

void loadingBufferScript::onEnable() {
    m_shownFor = 0;
    m_adAsked = false;
}

void loadingBufferScript::onUpdate() {
    const float dt = engine().time().unscaledDeltaTime;
    m_shownFor += dt;
    if (spinner) spinner->setLocalEulerAngles({0, 0, spinner->localEulerAngles().z - 360 * dt});
    if (!m_adAsked && m_shownFor >= kShowAdAfter) {
        m_adAsked = true;
        showTheAd();
    }
    if (m_shownFor >= kRemoveAfter && !HouseAdNetwork::fullScreenAd()) removeTheLoadingBuffer();
}

void loadingBufferScript::showTheAd() {
    if (dontDestroyCanvas_OBJ) dontDestroyCanvas_OBJ->showDummyAd_inter();
}

void loadingBufferScript::removeTheLoadingBuffer() {
    engine().setTimeScale(1);
    if (AdsManager::Instance) AdsManager::Instance->HideMREC();
    if (GameObject* parent = gameObject()->parent()) parent->setActive(false);
}

void dummyInterstitial::showDummyAd(bool isRew) {
    if (isRew) {
        if (forInter) forInter->setActive(false);
        if (forRew) {
            forRew->setActive(true);
            if (auto* a = forRew->getComponent<Animator>()) a->rebind();
        }
    } else {
        if (forInter) forInter->setActive(true);
        if (forRew) forRew->setActive(false);
    }
}
