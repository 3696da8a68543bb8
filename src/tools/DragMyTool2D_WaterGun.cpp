// DragMyTool2D, the tool-switch slide and the water-gun variations: the panel, the jet choice and the
// pick that waited for a rewarded ad.
#include "tools/DragMyTool2D.h"

#include "director/GameController.h"
#include "director/rewardedVideoItem.h"
#include "platform/tween/Tweens.h"
#include "shell/dontDestroyCanvas.h"

using namespace cw;

namespace {

// Jet rows of the water-gun variations: emitter index, stamp scale, rewarded key.
struct VariationRow {
    float prefabScale;
    const char* rewardedKey;
};
constexpr VariationRow kVariations[3] = {
    {30, "water_variation_1"},
    {60, "water_variation_2"},
    {80, "water_variation_3"},
};

} // namespace

// --- 5. tool-switch slide and the water-gun variations -----------------------------------------

// Out to the left, back from the right with the new look; no drag is taken for the whole second.
void DragMyTool2D::switchingToolFun() {
    if (gameController_OBJ) gameController_OBJ->restrict2DDragMovement = true;
    Ref<DragMyTool2D> self(this);
    tween::localMoveX(gameObject(), -3.2f, 0.5f).onComplete([self] {
        if (!self) return;
        GameObject* o = self->gameObject();
        o->setLocalPosition({3.2f, -1.766f, 0});
        tween::localMoveX(o, 0, 0.5f).onComplete([self] {
            if (self && self->gameController_OBJ) self->gameController_OBJ->restrict2DDragMovement = false;
        });
    });
}

// While the panel is up the bottom fifth of the screen belongs to it.
void DragMyTool2D::show_waterVariationsPanel() {
    if (!IsToolWithVariations || !VariationsPanel_WaterGun) return;
    minRestrictArea = 0.2f;
    tween::kill(VariationsPanel_WaterGun.get());
    tween::anchorPosY(VariationsPanel_WaterGun.get(), -441, 1);
}

void DragMyTool2D::hide_waterVariationsPanel() {
    if (!IsToolWithVariations || !VariationsPanel_WaterGun) return;
    minRestrictArea = 0;
    tween::kill(VariationsPanel_WaterGun.get());
    tween::anchorPosY(VariationsPanel_WaterGun.get(), -900, 1);
}

void DragMyTool2D::WaterGunVariation_1(ObjRef highlight) {
    pickVariation(0, highlight);
}
void DragMyTool2D::WaterGunVariation_2(ObjRef highlight) {
    pickVariation(1, highlight);
}
void DragMyTool2D::WaterGunVariation_3(ObjRef highlight) {
    pickVariation(2, highlight);
}

void DragMyTool2D::pickVariation(int row, ObjRef highlight) {
    if (!highlight || highlight->activeSelf()) return; // this jet is already chosen
    if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->playClickSound();
    waterVariation = highlight->parent();
    waterVariation_highliter = highlight;
    if (waitForAdIfVariationLocked(row)) return;

    disableAllParticleVariations();
    const VariationRow& v = kVariations[row];
    if (GameController* gc = gameController_OBJ.get()) {
        for (auto& tool : gc->waterTools) {
            if (!tool) continue;
            if (size_t(row) < tool->waterGunVariations.size() && tool->waterGunVariations[size_t(row)]) {
                tool->toolParticles = tool->waterGunVariations[size_t(row)];
                tool->toolParticles->gameObject()->setActive(true);
                // A jet that carries its own loop brings it along.
                if (auto* voice = tool->toolParticles->gameObject()->getComponent<AudioSource>()) {
                    if (tool->toolSound && tool->toolSound.get() != voice) tool->toolSound->stop();
                    tool->toolSound = voice;
                }
            }
            tool->prefabScale = v.prefabScale;
        }
    }
    switchingToolFun();
    highlight->setActive(true);
}

void DragMyTool2D::disableAllParticleVariations() {
    if (gameController_OBJ) gameController_OBJ->restrict2DDragMovement = true;
    for (auto& jet : waterGunVariations)
        if (jet) jet->gameObject()->setActive(false);
    for (auto& h : variationhighliters)
        if (h) h->setActive(false);
}

bool DragMyTool2D::waitForAdIfVariationLocked(int row) {
    if (!rewardedVideoItem::lockedOn(waterVariation.get())) return false;
    s_waitingForReward = this;
    rewardedVideoItem::askForReward(kVariations[row].rewardedKey,
                                    {tool_name, "water_variation_panel", waterVariation->name() + "_rewardedVideo"});
    return true;
}

// Runs while the canvas still holds the key: the key says which jet was asked for.
void DragMyTool2D::CallBackFun_waterVariations() {
    if (s_waitingForReward.get() == this) s_waitingForReward.reset();
    if (waterVariation)
        if (auto* lock = waterVariation->getComponent<rewardedVideoItem>()) lock->unlockedMyItemFun();
    for (int row = 0; row < 3; ++row)
        if (dontDestroyCanvas::rewardedString == kVariations[row].rewardedKey)
            pickVariation(row, waterVariation_highliter);
}
