// GameController: the hammer half of the Level 4 repair. The car has driven out of the wash bay; the
// screen fades to the repair backdrop, the view zooms onto the cracked windscreen, the hammer slides in
// and breaks the glass piece by piece (its taps are the drag tool's tap mode), then it leaves, the view
// zooms out and the windscreen choice opens.
#include "director/GameController.h"
#include "director/WorldLayout.h"

#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/dontDestroyCanvas.h"
#include "tools/DragMyTool2D.h"
#include "tools/SmallEffects.h"

using namespace cw;

namespace {

// The hammer's zoom: the windscreen in the middle of the working band.
constexpr float kHammerZoomScale = 3.4f;
const Vec3 kHammerZoomPosition{119, -192, 0};
// Where the hammer slides from and back to (world X), and how long the fades take.
constexpr float kHammerAwayX = 1.65f;
constexpr float kFadeSeconds = 1;

} // namespace

void GameController::transitionTheScreenFromWashingToHammerFunctionality() {
    Ref<GameController> self(this);
    auto swapScene = [self] {
        if (!self) return;
        GameController& g = *self;
        if (g.washing_bg) g.washing_bg->setActive(false);
        if (g.washing_ramp_mask) g.washing_ramp_mask->setEnabled(false);
        if (g.washing_ramp) g.washing_ramp->setActive(false);
        if (g.carRimsBG) g.carRimsBG->gameObject()->setActive(true);
        if (g.carObj) g.carObj->setLocalPosition({0, g.carObj->localPosition().y, 0});
        if (g.tyre_1) g.tyre_1->setEnabled(false);
        if (g.tyre_2) g.tyre_2->setEnabled(false);
        if (g.rampOBJ) g.rampOBJ->setActive(false);
        if (Image* fade = g.screenFadeImage.get()) {
            Ref<Image> fadeRef(fade);
            tween::fade(fade, 0, kFadeSeconds).onComplete([fadeRef] {
                if (fadeRef) fadeRef->gameObject()->setActive(false);
            });
        }
        g.invoke("zoomTheCarForHammerFunctionality", 1.2f);
    };
    Image* fade = screenFadeImage.get();
    if (!fade) {
        swapScene();
        return;
    }
    fade->gameObject()->setActive(true);
    tween::fade(fade, 1, kFadeSeconds).onComplete(swapScene);
}

void GameController::zoomTheCarForHammerFunctionality() {
    if (carIdleAnim) carIdleAnim->setEnabled(false);
    Ref<GameController> self(this);
    zoomView({kHammerZoomScale, kHammerZoomScale, kHammerZoomScale}, kHammerZoomPosition, [self] {
        if (!self) return;
        GameController& g = *self;
        g.diffValue = -1;
        if (dontDestroyCanvas* c = dontDestroyCanvas::get()) c->play_panel_show_sound();
        if (g.cleaningOptions) g.cleaningOptions->gameObject()->setActive(true);
        g.selectRow(0);
        if (!g.Hammer_Tool) return;
        g.Hammer_Tool->gameObject()->setActive(true);
        tween::moveX(g.Hammer_Tool->gameObject(), 0, world::kToolSlideSeconds).delay(0.25f).onComplete([self] {
            if (self) self->armTheHammer();
        });
    });
}

// The hammer works by taps: no drag start, no drag hint; the tap hint tells the player to tap.
void GameController::armTheHammer() {
    if (!Hammer_Tool) return;
    DragMyTool2D& hammer = *Hammer_Tool;
    hammer.objectToActiveTrue_Fun();
    currentFillingAmount = 0;
    isTaskComplete_forUpdate = false;
    hammer.showProgressionbar();
    diffValue = -1;
    if (hammer.indicator_textAnim) hammer.indicator_textAnim->gameObject()->setActive(true);
    if (hammer.toolIndicator) hammer.toolIndicator->setActive(true);
    hammer.isTapEnabled = true;
}

void GameController::HammerFunctionalityDone() {
    if (!Hammer_Tool) return;
    Ref<GameController> self(this);
    tween::moveX(Hammer_Tool->gameObject(), kHammerAwayX, world::kToolSlideSeconds).onComplete([self] {
        if (!self) return;
        GameController& g = *self;
        if (g.Hammer_Tool) {
            g.Hammer_Tool->SetActiveFalse_ObjsAfterTaskComplete();
            g.Hammer_Tool->gameObject()->setActive(false);
            g.engine().destroy(g.Hammer_Tool->gameObject());
            g.Hammer_Tool.reset();
        }
        g.zoomOutView([self] {
            if (!self) return;
            GameController& g = *self;
            g.diffValue = -1;
            g.currentFillingAmount = 0;
            g.selectRow(1);
            AnalyticsManager::reportLevelEvent({"window_screen", "Start"});
            if (g.rimsPanel) g.rimsPanel->setActive(true);
            if (g.myLevelProgression.size() > 1 && g.myLevelProgression[1].progressionOBJ)
                g.myLevelProgression[1].progressionOBJ->setActive(true);
        });
    });
}
