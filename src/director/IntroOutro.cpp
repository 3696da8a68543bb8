// GameController: the intro screen, the car rolling in and onto the ramp, the first task, the wheel
// spin-up, the car out and back for washing, and the level completion sequence.
#include "director/GameController.h"
#include "ads/ABTest_Script.h"
#include "director/WorldLayout.h"

#include "platform/SceneManager.h"
#include "platform/tween/Tweens.h"
#include "shell/AnalyticsManager.h"
#include "shell/GameFeedback.h"
#include "shell/SavedState.h"
#include "shell/OverLayCalling.h"
#include "shell/dontDestroyCanvas.h"
#include "shell/levelCompletionPanel.h"
#include "tools/DragMyTool2D.h"
#include "tools/SmallEffects.h"

using namespace cw;

namespace {
// A scene may leave either spinner unassigned, so callers pass the reference without testing it
// and a null one is skipped.
void setSpinnerEnabled(const Ref<carTyresRotate>& s, bool on) {
    if (s) s->setEnabled(on);
}
// Both parameters are taken by value, so the coroutine frame owns the callable while it waits; a
// reference could dangle once the caller returns. An empty `then` is skipped because calling an
// empty std::function throws.
Routine runAfter(float seconds, std::function<void()> then) {
    co_await waitSeconds(seconds);
    if (then) then();
}
} // namespace

// Raises the image's alpha to 1 over 1 s and then runs `then`, which is where callers swap what is
// on screen. With no fade image `then` runs at once, inside this call, so the flow goes on without
// the fade. The image stays active and opaque afterwards, so `then` has to call fadeIn to uncover
// the scene.
void GameController::fadeOutToBlack(std::function<void()> then) {
    Image* img = screenFadeImage.get();
    if (!img) {
        if (then) then();
        return;
    }
    // The image is inactive between fades because fadeIn switches it off when it ends, so it has
    // to be switched on before its alpha is tweened.
    img->gameObject()->setActive(true);
    tween::fade(img, 1, 1).ease(Ease::Linear).onComplete(std::move(then));
}

// Takes the alpha back to 0 over 1 s. It returns immediately, so whatever the caller starts next
// plays while the screen is still clearing.
void GameController::fadeIn() {
    Image* img = screenFadeImage.get();
    if (!img) return;
    Ref<Image> ref(img);
    tween::fade(img, 0, 1).ease(Ease::Linear).onComplete([ref] {
        // Switched off only once fully transparent, so the full-screen image does not stay active
        // over the scene while it shows nothing.
        if (ref) ref->gameObject()->setActive(false);
    });
}

// The ramp lifts the car (only where the level has the ramp's sound: what follows waits for the lift),
// its sound fades out, then `then`.
void GameController::rampUp(std::function<void()> then) {
    // The lift depends on the ramp alone: without its sound the level goes on, silently.
    if (!CarRamp) return;
    if (hydrolicRampSound) {
        // The volume is set on each lift because the fade at the end of the previous one leaves
        // this source at 0, and the same ramp can lift twice in a level: on arrival and again
        // after the return for washing.
        hydrolicRampSound->setVolume(0.6f);
        GameFeedback::playEffect(hydrolicRampSound);
    }
    // The lift takes 2 s and the fade after it 0.3 s, so `then` runs about 2.3 s after the call.
    // The scene's own easing is used when it is assigned, linear otherwise.
    auto lift = tween::anchorPosY(CarRamp.get(), 0, 2);
    if (hydrolicEase_up) lift.ease(hydrolicEase_up);
    else lift.ease(Ease::Linear);
    Ref<GameController> self(this);
    // `then` is copied into the callback because the lift outlives this call. If the controller is
    // gone by the time the ramp is up, `then` is dropped with it.
    lift.onComplete([self, then] {
        if (!self) return;
        if (!self->hydrolicRampSound) {
            // The same 0.3 s as the sound's fade, so the timing does not depend on the sound.
            self->startRoutine(runAfter(0.3f, then));
            return;
        }
        tween::volume(self->hydrolicRampSound.get(), 0, 0.3f).ease(Ease::Linear).onComplete(then);
    });
}

// 1. Intro screen: the side character speaks while the intro car rolls in.
void GameController::mainMenu_moveCarIntoScene() {
    // The bubble and the car are independent: either may be absent and the other still plays. The
    // bubble pops to full size in 0.5 s with a slight overshoot, and only then does the text
    // reveal start.
    GameObject* bubble = sideCharacter_speechDialog.get();
    if (bubble) {
        GameFeedback::playEffect(bubble->getComponent<AudioSource>());
        Ref<GameController> self(this);
        tween::scale(bubble, 1, 0.5f).ease(Ease::OutBack).onComplete([self] {
            if (!self || !self->hiddenTextMaskAnim) return;
            // The reveal's volume is adjusted to the effects setting before the animator is
            // enabled, so the level is already right when the animation begins.
            if (auto* reveal = self->hiddenTextMaskAnim->gameObject()->getComponent<AudioSource>())
                reveal->setVolume(GameFeedback::effectVolume(self->engine(), 1.0f));
            self->hiddenTextMaskAnim->setEnabled(true);
        });
    }
    GameObject* car = carBody_mainMneu.get();
    if (!car) return;
    AudioSource* carAudio = car->getComponent<AudioSource>();
    // 0.65 is the base level; effectVolume turns it into the volume to use under the current sound
    // settings.
    if (carAudio) carAudio->setVolume(GameFeedback::effectVolume(engine(), 0.65f));
    Ref<GameController> self(this);
    Ref<AudioSource> carAudioRef(carAudio);
    // The car rolls for 2.8 s at constant speed. Everything that makes it look as if it is moving,
    // the wheel mask, the wheel sprite, the spinners and the engine sound, is ended in the arrival
    // callback, together with the brake sound.
    tween::anchorPosX(car, 0, 2.8f).ease(Ease::Linear).onComplete([self, carAudioRef] {
        if (!self) return;
        GameController& g = *self;
        if (g.wheelMask_main) g.wheelMask_main->setActive(false);
        if (g.sprirteRenWheel_main) g.sprirteRenWheel_main->setEnabled(false);
        if (carAudioRef) tween::volume(carAudioRef.get(), 0, 0.3f).ease(Ease::Linear);
        setSpinnerEnabled(g.carTyre1_mainMneu, false);
        setSpinnerEnabled(g.carTyre2_mainMneu, false);
        GameFeedback::playEffect(g.breakSound);
        if (g.carBodySuspension_mainMneu) {
            // Two yoyo loops of 0.25 s tilt the body to -0.5 degrees and back, so the nod takes
            // 0.5 s and ends at the angle it started from.
            auto t = tween::rotate(g.carBodySuspension_mainMneu.get(), {0, 0, -0.5f}, 0.25f).loops(2, LoopType::Yoyo);
            if (g.suspensionEase) t.ease(g.suspensionEase);
            else t.ease(Ease::Linear);
        }
    });
}

// 2. Tap to start.
void GameController::tapToStartBtn() {
    // The screen swap happens in the fade's callback, under black. With a fade image the plain
    // menu is replaced after 1 s and the accept button follows 0.8 s later, about 1.8 s after the
    // tap.
    GameFeedback::pulse(engine());
    if (dontDestroyCanvas::get()) dontDestroyCanvas::get()->playClickSound();
    Ref<GameController> self(this);
    fadeOutToBlack([self] {
        if (!self) return;
        if (dontDestroyCanvas::get()) dontDestroyCanvas::get()->disableBtns();
        if (self->lvlMainMenuOBJ) self->lvlMainMenuOBJ->setActive(false);
        if (self->lvlMainMenuOBJ_withChar) self->lvlMainMenuOBJ_withChar->setActive(true);
        self->fadeIn();
        // The call is scheduled by name, so the string has to match the method that shows the
        // button.
        self->invoke("showAcceptBtn", 0.8f);
    });
}

void GameController::showAcceptBtn() {
    if (acceptBtn) acceptBtn->setActive(true);
}

// 3. Accept: the level starts.
void GameController::ACCEPT_BTN_FUN() {
    ABTest_Script::GetRemoteConfig_IsFixOrTimerAds(); // settles the interstitial scheme
    AnalyticsManager::reportLevelEvent({"Play_Btn_Clicked"});
    GameFeedback::pulse(engine());
    if (dontDestroyCanvas::get()) dontDestroyCanvas::get()->playClickSound();
    Ref<GameController> self(this);
    // Both menu variants are hidden, so it does not matter which one was showing when the button
    // was pressed. The car sequence starts together with the fade-in rather than after it.
    fadeOutToBlack([self] {
        if (!self) return;
        if (dontDestroyCanvas::get()) dontDestroyCanvas::get()->disableBtns();
        if (self->lvlMainMenuOBJ) self->lvlMainMenuOBJ->setActive(false);
        if (self->lvlMainMenuOBJ_withChar) self->lvlMainMenuOBJ_withChar->setActive(false);
        self->fadeIn();
        self->moveTheCarIntoScene();
    });
}

// Enters the level directly, without the fade, the analytics event or the menu changes that the
// accept button makes.
void GameController::START_MY_LEVEL() { moveTheCarIntoScene(); }

// 4. The car on the ramp, then the level's first task.
void GameController::moveTheCarIntoScene() {
    // The wheels are stopped first, since this sequence begins with the car already in place.
    setSpinnerEnabled(tyre_1, false);
    setSpinnerEnabled(tyre_2, false);
    GameObject* car = carObj.get();
    if (!car) return;
    // Only x is forced to 0; the current y is read back and kept, so the height set in the scene
    // survives.
    car->setAnchoredPosition(Vec3{0, car->anchoredPosition().y, 0});
    Ref<GameController> self(this);
    // The car already stands at x 0, so this tween shows no movement and acts as a 0.5 s pause
    // before the brake sound and the choice of the level's first step.
    tween::anchorPosX(car, 0, 0.5f).ease(Ease::Linear).onComplete([self] {
        if (!self) return;
        GameController& g = *self;
        setSpinnerEnabled(g.tyre_1, false);
        setSpinnerEnabled(g.tyre_2, false);
        GameFeedback::playEffect(g.breakSound);
        // Three kinds of start follow: these five levels wait for the ramp, Level 3 opens its
        // panel straight away, and Level 6 brings in its own tool without going through
        // startMyLevel.
        const bool rampLevel = g.Level_1 || g.Level_2 || g.Level_4 || g.Level_5 || g.Level_7;
        if (rampLevel) {
            // The lambda checks `self` again and takes a new reference, because the controller may
            // have been destroyed during the seconds the lift takes; the outer `g` must not be
            // used here.
            g.rampUp([self] {
                if (!self) return;
                GameController& g = *self;
                if (dontDestroyCanvas::get()) dontDestroyCanvas::get()->play_panel_show_sound();
                if (g.cleaningOptions) g.cleaningOptions->gameObject()->setActive(true);
                // Level 5 goes to its own zoom step instead of the soap or sponge start used by
                // the other ramp levels.
                if (g.Level_5) g.invoke("zoomTheCarToFillAirIntoCar", 0);
                else g.invoke("start_my_level_invoke", 0.5f);
            });
        } else if (g.Level_3) {
            if (dontDestroyCanvas::get()) dontDestroyCanvas::get()->play_panel_show_sound();
            if (g.cleaningOptions) g.cleaningOptions->gameObject()->setActive(true);
            g.invoke("start_my_level_invoke", 0.5f);
        } else if (g.Level_6) {
            if (dontDestroyCanvas::get()) dontDestroyCanvas::get()->play_panel_show_sound();
            if (g.cleaningOptions) g.cleaningOptions->gameObject()->setActive(true);
            // The row is selected here because this branch never reaches startMyLevel, which does
            // it for the sponge levels.
            g.selectRow(0);
            if (!g.blore_Tool) return;
            g.blore_Tool->gameObject()->setActive(true);
            // This tool enters vertically, to y -1.77, and is armed only on arrival, so it cannot
            // work while still sliding in.
            tween::moveY(g.blore_Tool->gameObject(), -1.77f, 0.5f).ease(Ease::Linear).onComplete([self] {
                if (!self || !self->blore_Tool) return;
                GameController& g = *self;
                DragMyTool2D& tool = *g.blore_Tool;
                tool.showProgressionbar();
                // Each collider is worth an equal share of the bar: 20 colliders give 0.05 each.
                // An empty list gives 0 instead of a division by zero.
                g.diffValue = tool.collidersOBJ.empty() ? 0.0f : 1.0f / float(tool.collidersOBJ.size());
                tool.objectToActiveTrue_Fun();
                if (g.draggingTutorial) g.draggingTutorial->setActive(true);
                tool.isToolWorkingStart = true;
                // Cleared last, once the step and the colliders are ready, because this flag is
                // what lets the frame update watch the bar for completion.
                g.isTaskComplete_forUpdate = false;
            });
        }
    });
}

void GameController::start_my_level_invoke() { startMyLevel(); }

// 5. First task: the soap chain, or the sponge.
void GameController::startMyLevel() {
    // Washing levels hand over to the soap chain and nothing below runs. The same method serves
    // the first start and the return from repairs, so this flag decides which tool appears each
    // time.
    if (isWashingOnStart) {
        startSoapFunctionality();
        return;
    }
    if (!spunchTool) return;
    // The masks are prepared while the sponge is still off screen, before its object is switched
    // on and slid in.
    spunchTool->enableMaskForWorkingObjects();
    selectRow(0);
    spunchTool->gameObject()->setActive(true);
    Ref<GameController> self(this);
    tween::moveX(spunchTool->gameObject(), world::kToolX, world::kToolSlideSeconds).ease(Ease::Linear).onComplete([self] {
        if (!self || !self->spunchTool) return;
        GameController& g = *self;
        DragMyTool2D& tool = *g.spunchTool;
        // The car's collider, the drag lock and the progress are all set on arrival, so input
        // during the slide has no effect on the bar.
        if (g.carOBJ_polygonCollider) g.carOBJ_polygonCollider->setEnabled(true);
        g.currentFillingAmount = 0;
        g.restrict2DDragMovement = false;
        tool.showProgressionbar();
        // The share of the bar per collider, as for Level 6's tool: 10 colliders give 0.1 each,
        // none gives 0.
        g.diffValue = tool.collidersOBJ.empty() ? 0.0f : 1.0f / float(tool.collidersOBJ.size());
        tool.objectToActiveTrue_Fun();
        if (g.draggingTutorial) g.draggingTutorial->setActive(true);
        tool.isToolWorkingStart = true;
        g.isTaskComplete_forUpdate = false;
    });
}

void GameController::showWashItBtn() {
    if (washItBtn) washItBtn->setActive(true);
}

void GameController::bg_shake_effect_fun() {
    if (!bg_main_object) return;
    tween::kill(bg_main_object.get());
    engine().tweens().restart("hammerShakingEffect");
}

// 6. Wheel spin-up while the car drives off.
Routine GameController::spinUpTyres() {
    // The routine lives across frames, so it holds a reference that turns null when the controller
    // is destroyed, instead of relying on `this`.
    Ref<GameController> self(this);
    while (self && self->isCarMoveNow) {
        co_await endOfFrame();
        // Tested again after the wait, since the flag may have been cleared or the controller
        // destroyed before the frame ended.
        if (!self || !self->isCarMoveNow) break;
        // The speed changes by 3 per second, so going from 0 to -6 takes 2 s; at 60 frames a
        // second that is 0.05 a frame. At -6 the loop keeps running with no further change until
        // isCarMoveNow is cleared.
        const float step = 3 * self->engine().time().deltaTime;
        for (auto* s : {self->tyre_1.get(), self->tyre_2.get()})
            if (s) s->carTyreSpeed = moveTowards(s->carTyreSpeed, -6, step);
    }
}

void GameController::rotateTheTyres() {
    // Set before the routine starts, because its loop tests this flag first and would otherwise
    // end at once.
    isCarMoveNow = true;
    for (auto* s : {tyre_1.get(), tyre_2.get()})
        if (s) {
            // Each start begins from rest, so the spin-up looks the same whatever speed the wheels
            // were left at.
            s->carTyreSpeed = 0;
            s->setEnabled(true);
        }
    startRoutine(spinUpTyres());
}

// 7. Car out after the repairs and back for washing.
void GameController::moveCarOutOfSceneAfterRepairing() {
    // The car takes 2 s to reach x 1000. The switch is scheduled at 1.15 s and its fade lasts 1 s,
    // so the screen is fully black at about 2.15 s, just after the car has left and the engine
    // sound has stopped.
    setSpinnerEnabled(tyre_1, true);
    setSpinnerEnabled(tyre_2, true);
    GameFeedback::playEffect(engineSound);
    Ref<GameController> self(this);
    if (carObj)
        tween::anchorPosX(carObj.get(), 1000, 2).ease(Ease::Linear).onComplete([self] {
            if (self && self->engineSound) self->engineSound->stop();
        });
    // Scheduled outside the tween's callback, so the change to washing does not depend on the
    // car's slide.
    invoke("switchTheCarForWashing", 1.15f);
}

void GameController::switchTheCarForWashing() {
    Ref<GameController> self(this);
    // Everything in the callback happens behind the black screen: the leftovers go, the car jumps
    // to the other side and the washing set appears. Moving any of it before the fade would let
    // the player see the change.
    fadeOutToBlack([self] {
        if (!self) return;
        GameController& g = *self;
        if (g.Level_4 && g.stickerToRemove) g.stickerToRemove->setActive(false);
        if (g.leavesOBJ) g.engine().destroy(g.leavesOBJ.get());
        if (g.leavesOBJ_parent) g.engine().destroy(g.leavesOBJ_parent.get());
        // The references are cleared right after the destroy calls, so later checks find nothing
        // there even if the objects are removed only at the end of the frame.
        g.leavesOBJ.reset();
        g.leavesOBJ_parent.reset();
        if (g.carObj) {
            Vec3 p = g.carObj->localPosition();
            // Places the car off to the left, opposite the side it left by, keeping y and z. The
            // next step slides it back to x 0.
            p.x = -940;
            g.carObj->setLocalPosition(p);
        }
        if (g.washing_bg) g.washing_bg->setActive(true);
        if (g.washing_ramp) g.washing_ramp->setActive(true);
        if (g.washing_ramp_mask) g.washing_ramp_mask->setEnabled(true);
        g.fadeIn();
        // Runs alongside the fade-in: the screen clears in 1 s while the car is still on its 2.8 s
        // way in.
        g.moveTheCarIntoScene_whenWashingAfter();
    });
}

void GameController::moveTheCarIntoScene_whenWashingAfter() {
    setSpinnerEnabled(tyre_1, true);
    setSpinnerEnabled(tyre_2, true);
    GameFeedback::playEffect(engineSound);
    if (!carObj) return;
    Ref<GameController> self(this);
    tween::anchorPosX(carObj.get(), 0, 2.8f).ease(Ease::Linear).onComplete([self] {
        if (!self) return;
        GameController& g = *self;
        if (g.engineSound) g.engineSound->stop();
        setSpinnerEnabled(g.tyre_1, false);
        setSpinnerEnabled(g.tyre_2, false);
        GameFeedback::playEffect(g.breakSound);
        // Kept as one callable because it has two ways in: after the suspension nod when the scene
        // has that object, or immediately when it does not. Either way the ramp and the next task
        // follow.
        auto afterWobble = [self] {
            if (!self) return;
            GameController& g = *self;
            if (g.Level_4) {
                // On Level 4 the sirens go back to rest before washing. Rebinding returns the
                // animated properties to their starting values, and the animator ends up disabled
                // so that nothing moves them again.
                for (auto& s : g.sirens)
                    if (s)
                        if (auto* a = s->getComponent<Animator>()) {
                            a->rebind();
                            a->setEnabled(true);
                            a->rebind();
                            a->setEnabled(false);
                        }
                if (g.sirenSound) g.sirenSound->stop();
            }
            // The second lift of the level. Level 4 opens its third panel here; then the
            // first-task entry point is used again after 0.5 s, now for washing.
            g.rampUp([self] {
                if (!self) return;
                if (self->Level_4) {
                    if (dontDestroyCanvas::get()) dontDestroyCanvas::get()->play_panel_show_sound();
                    if (self->cleaningOptions_3rd) self->cleaningOptions_3rd->gameObject()->setActive(true);
                }
                self->invoke("start_my_level_invoke", 0.5f);
            });
        };
        if (g.carObj_forSuspension) {
            // The nod goes to -1 degree and back in 0.5 s, twice as deep as the intro car's.
            auto t = tween::rotate(g.carObj_forSuspension.get(), {0, 0, -1}, 0.25f).loops(2, LoopType::Yoyo);
            if (g.suspensionEase) t.ease(g.suspensionEase);
            else t.ease(Ease::Linear);
            t.onComplete(afterWobble);
        } else {
            afterWobble();
        }
    });
}

// 8. Level completion: particles, the completion panel (or the scene's own image), bucks, next.
void GameController::showLevelCompletedPanel() {
    // The next level's art comes in while the panel plays, not while this level did.
    engine().scenes().cueNextScene();
    Ref<GameController> self(this);
    // Shared by both endings below: called when the rims panel has slid away, or directly when
    // there is none. It shows the result and starts the chain moveBucks, updatedMyBucks,
    // showNextBtn, which takes 1.6 + 1 + 0.75 = 3.35 s.
    auto finish = [self] {
        if (!self) return;
        GameController& g = *self;
        if (g.levelCompletionParticles) g.levelCompletionParticles->play();
        // The persistent canvas has its own completion panel; the scene's image is used only when
        // there is no canvas.
        if (dontDestroyCanvas::get() && dontDestroyCanvas::get()->levelCompletionPanel_OBJ) dontDestroyCanvas::get()->levelCompletionPanel_OBJ->setActive(true);
        else if (!dontDestroyCanvas::get() && g.levelCompletedImage) g.levelCompletedImage->setActive(true);
        g.invoke("moveBucks", 1.6f);
    };
    // Not restarted when already running; on Level 3 the polisher's completion has started these
    // particles before this call.
    if (shiningParticles && !shiningParticles->isPlaying()) shiningParticles->play();
    if (rimsPanel) {
        if (dontDestroyCanvas::get()) dontDestroyCanvas::get()->playClickSound();
        closeTaskPanel(cleaningOptions_2nd);
        // An enabled animator would keep writing its own values over the tweened position, so the
        // panel's and the button's are switched off before they are slid away.
        if (auto* a = rimsPanel->getComponent<Animator>()) a->setEnabled(false);
        if (rimsDoneBtn) {
            if (auto* a = rimsDoneBtn->getComponent<Animator>()) a->setEnabled(false);
            tween::anchorPosX(rimsDoneBtn.get(), 210, 1).ease(Ease::Linear);
        }
        tween::anchorPosY(rimsPanel.get(), -920, 1).ease(Ease::Linear).onComplete(finish);
        return;
    }
    finish();
}

void GameController::moveBucks() {
    GameFeedback::playEffect(bucksSound);
    if (OverLayCalling::Instance) OverLayCalling::Instance->MoveBucks();
    // The 1 s delay lets the flying bucks play before the balance is paid.
    invoke("updatedMyBucks", 1);
}

void GameController::updatedMyBucks() {
    // The 50 bucks are paid through the canvas, so a scene without one pays nothing, but the chain
    // still goes on to the next button.
    if (dontDestroyCanvas::get()) dontDestroyCanvas::get()->payLevelBucks(50);
    invoke("showNextBtn", 0.75f);
}

void GameController::showNextBtn() {
    // There are three endings: the scene's own button without a canvas, the completion panel's
    // button once the stored level number is above 7, and the unlocking screen for numbers up to
    // 7.
    if (!dontDestroyCanvas::get()) {
        if (nextBtn) nextBtn->setActive(true);
        return;
    }
    if (SavedState::levelNumber(engine().prefs()) > 7) {
        // The completion panel shows its own next button.
        if (auto* panel = dontDestroyCanvas::get()->completionPanel()) panel->showNextBtn();
    } else if (dontDestroyCanvas::get()->unlockingScreenScript_OBJ) {
        dontDestroyCanvas::get()->unlockingScreenScript_OBJ->setActive(true);
    }
}

// 9. The scene's own next buttons, without a persistent canvas: the counters stay as they are.
void GameController::nextBtnFun_level1() { engine().scenes().loadScene("ZevOzad_Level2"); }
void GameController::nextBtnFun_level2() { engine().scenes().loadScene("ZevOzad_Level3"); }
void GameController::nextBtnFun_level3() { engine().scenes().loadScene("ZevOzad_Level4"); }
// The scenes do not run in numeric order: 4 leads to 6, 6 to 5 and 5 to 7, so the full cycle is 1,
// 2, 3, 4, 6, 5, 7 and back to 1.
void GameController::nextBtnFun_level4() { engine().scenes().loadScene("ZevOzad_Level6"); }
// Without the canvas Level 5 ends on its own completion image and next button too.
void GameController::nextBtnFun_level5() { engine().scenes().loadScene("ZevOzad_Level7"); }
void GameController::nextBtnFun_level6() { engine().scenes().loadScene("ZevOzad_Level5"); }
// The last scene of the table: without the canvas its next button starts the cycle again.
void GameController::nextBtnFun_level7() { engine().scenes().loadScene("ZevOzad_Level1 (New)"); }
