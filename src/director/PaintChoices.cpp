// GameController, Level 7's paint colours: the first colour panel (the plain red the spray starts with,
// and the multi-colour option), the panel of colour guns it opens, and the swap of one gun for another:
// the colour layer fades out, every paint stamp goes and the progress starts again, the spray slides out
// and comes back with the new gun. Locked options ask for a rewarded ad first; the reward callbacks
// unlock the option and apply it.
//
//   1. the first panel's options
//   2. a colour gun: the swap and its steps
//   3. the reward callbacks
#include "director/GameController.h"

#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/DragMyTool2D.h"

#include <algorithm>

using namespace cw;

namespace {

// The spray leaves to the left and comes back in from the right (local X of the paint tool).
constexpr float kGunAwayLeftX = -3.2f;
constexpr float kGunInRightX = 3.2f;
// A colour panel's anchored Y on screen and when slid away below it.
constexpr float kColourPanelShownY = -441;
constexpr float kColourPanelAwayY = -1016;

Routine activateLater(ObjRef o, float seconds) {
    co_await waitSeconds(seconds);
    if (o) o->setActive(true);
}

template <class T> T* at(const std::vector<Ref<T>>& v, int i) {
    return i >= 0 && size_t(i) < v.size() ? v[size_t(i)].get() : nullptr;
}

} // namespace

// --- 1. the first panel's options ----------------------------------------------------------------

void GameController::paintColorsSelectionPanelFun(Ref<Button> tempObj) {
    if (!tempObj) return;
    // The plain red is already on the spray.
    if (tempObj->gameObject()->name() == "Simple Color Option") return;
    colorParent = tempObj;
    if (choiceWaitsForReward(tempObj->gameObject(), "rewardedVideoForPaintingSpray", "spray_screen")) return;

    restrict2DDragMovement = true;
    multiColorsBtnFun(0);
    if (GameObject* outline = at(multiColorsSelectionOutline, 0))
        startRoutine(activateLater(ObjRef(outline), 0.5f));
    if (colorsPanelSelection) tween::anchorPosY(colorsPanelSelection.get(), kColourPanelAwayY, 0.5f);
    AnalyticsManager::reportLevelEvent({"multi_sprays_selection", "Start"});
    if (multiColorsPanelSelection) {
        multiColorsPanelSelection->setActive(true);
        tween::anchorPosY(multiColorsPanelSelection.get(), kColourPanelShownY, 0.5f);
    }
}

// --- 2. a colour gun -----------------------------------------------------------------------------

void GameController::multiColorsBtnFun(int index) {
    GameObject* outline = at(multiColorsSelectionOutline, index);
    // That gun is in use already, or on its way in.
    if (outline && outline->activeSelf()) return;
    Button* button = at(multiColorsGun_btns, index);
    if (!button) return;
    colorParent = button;
    if (choiceWaitsForReward(button->gameObject(), "rewardedVideoForMultiColorSpray", "spray_screen")) return;

    restrict2DDragMovement = true;
    // A swap started while another is still on its way replaces it: the earlier gun's return and its
    // colour's fade-in must not land after this one's.
    cancelInvoke("sub_fun");
    fade_the_color_sprite(index);
    moveAllMultiGunsToRight();
    if (outline) outline->setActive(true);
    gunIndex = index;
    invoke("sub_fun", 0.55f);
}

void GameController::fade_the_color_sprite(int index) {
    if (!color_layer) return;
    SpriteRenderer* layer = color_layer.get();
    tween::kill(layer);
    Ref<GameController> self(this);
    tween::fade(layer, 0, 0.5f).ease(Ease::Linear).onComplete([self, index] {
        if (!self) return;
        GameController& g = *self;
        g.destroAllPaintingClones();
        if (!g.color_layer) return;
        if (index >= 0 && size_t(index) < g.multiColorSprites.size())
            g.color_layer->sprite = g.multiColorSprites[size_t(index)];
        g.color_layer->gameObject()->markChanged();
        tween::fade(g.color_layer.get(), 1, 0.025f);
    });
}

void GameController::destroAllPaintingClones() {
    isTaskComplete_forUpdate = true;
    if (paintingTool) {
        if (GameObject* clones = paintingTool->clonesParentObj.get())
            for (GameObject* stamp : std::vector<GameObject*>(clones->children()))
                engine().destroy(stamp);
        paintingTool->objectToActiveTrue_Fun();
    }
    currentFillingAmount = 0;
    if (generalProgressFiller) generalProgressFiller->fillAmount = 0;
}

void GameController::moveAllMultiGunsToRight() {
    restrict2DDragMovement = true;
    if (!paintingTool) return;
    Ref<GameController> self(this);
    tween::localMoveX(paintingTool->gameObject(), kGunAwayLeftX, 0.5f).onComplete([self] {
        if (!self) return;
        GameController& g = *self;
        if (g.simpleRedColorSpray) g.simpleRedColorSpray->setActive(false);
        for (size_t i = 0; i < g.multiColorsGun.size(); ++i) {
            if (g.multiColorsGun[i]) g.multiColorsGun[i]->setActive(false);
            if (i < g.colorSprayParticles.size() && g.colorSprayParticles[i])
                g.colorSprayParticles[i]->gameObject()->setActive(false);
            if (i < g.multiColorsSelectionOutline.size() && g.multiColorsSelectionOutline[i])
                g.multiColorsSelectionOutline[i]->setActive(false);
        }
        if (g.RedcolorSprayParticles) g.RedcolorSprayParticles->gameObject()->setActive(false);
    });
}

void GameController::sub_fun() {
    if (!paintingTool) return;
    GameObject* spray = paintingTool->gameObject();
    spray->setLocalPosition({kGunInRightX, spray->localPosition().y, 0});
    if (simpleRedColorSpray) simpleRedColorSpray->setActive(false);
    if (GameObject* gun = at(multiColorsGun, gunIndex)) gun->setActive(true);
    if (GameObject* outline = at(multiColorsSelectionOutline, gunIndex)) outline->setActive(true);
    Ref<GameController> self(this);
    tween::localMoveX(spray, 0, 0.5f).onComplete([self] {
        if (!self) return;
        GameController& g = *self;
        if (ParticleSystem* p = at(g.colorSprayParticles, g.gunIndex)) {
            if (g.paintingTool) g.paintingTool->toolParticles = p;
            p->gameObject()->setActive(true);
        }
        g.isTaskComplete_forUpdate = false;
        g.restrict2DDragMovement = false;
    });
}

// --- 3. the reward callbacks ---------------------------------------------------------------------

void GameController::registerPaintRewardCallbacks() {
    dontDestroyCanvas::registerRewardCallback("rewardedVideoForPaintingSpray", Ref<Behaviour>(this), [] {
        if (GameController::instance) GameController::instance->CallBackPaintingSpray();
    });
    dontDestroyCanvas::registerRewardCallback("rewardedVideoForMultiColorSpray", Ref<Behaviour>(this), [] {
        if (GameController::instance) GameController::instance->callback_for_multiColorSpray();
    });
}

void GameController::CallBackPaintingSpray() {
    if (!colorParent) return;
    unlockChoice(colorParent->gameObject());
    paintColorsSelectionPanelFun(colorParent);
}

// The gun that asked for the ad is the one applied (`gunIndex` still names the gun in use before it).
void GameController::callback_for_multiColorSpray() {
    if (!colorParent) return;
    unlockChoice(colorParent->gameObject());
    const auto it = std::find_if(multiColorsGun_btns.begin(), multiColorsGun_btns.end(),
                                 [&](const Ref<Button>& b) { return b.get() == colorParent.get(); });
    multiColorsBtnFun(it == multiColorsGun_btns.end() ? gunIndex : int(it - multiColorsGun_btns.begin()));
}
