#pragma once
// The panel rig: the task list across the top, the intro screen with the side character, the drag hint,
// the screen fade, the level's own completion image and next button.
#include "director/GameController.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/ui/Ui.h"
#include "scenes/rigs/CarRig.h"
#include "tools/SmallEffects.h"

#include <functional>
#include <string>
#include <vector>

namespace rigs {

// --- task list panel ---------------------------------------------------------------------------
// `cleaningOptions`: a panel of task rows across the top of the screen, with an animator whose entry
// state slides it in and whose state "closeCleaningOptionAnim" slides it out. One row per icon; each row
// holds its icon, its progress bar (`progressionOBJ`, hidden until the task runs) and its tick.
struct TaskPanel {
    cw::GameObject* panel = nullptr;
    cw::Animator* animator = nullptr;
    std::vector<progessionItems> rows;
};
TaskPanel makeTaskPanel(cw::Engine& e, cw::GameObject* canvas, const std::string& name,
                        const std::vector<std::string>& icons, float y = world::kTaskPanelY);

// --- intro screen ------------------------------------------------------------------------------
struct Intro {
    cw::GameObject* root = nullptr;          // `lvlMainMenuOBJ_withChar`, starts inactive
    cw::GameObject* character = nullptr;     // `sideCharacter`
    cw::GameObject* speechBubble = nullptr;  // `sideCharacter_speechDialog`, starts at scale 0
    cw::Animator* textReveal = nullptr;      // `hiddenTextMaskAnim`, disabled; ends with "showWashItBtn"
    cw::GameObject* washButton = nullptr;    // `washItBtn` / `acceptBtn`, starts inactive
    cw::GameObject* car = nullptr;           // `carBody_mainMneu`, rolls in from the left
    cw::GameObject* carSuspension = nullptr; // `carBodySuspension_mainMneu`
    carTyresRotate* tyre1 = nullptr;
    carTyresRotate* tyre2 = nullptr;
};
// The character tells the plan with icons (one per task) revealed in turn; its wash button calls the
// director's ACCEPT_BTN_FUN once. The intro car stops where the level car stands with the ramp down.
Intro makeIntroWithCharacter(cw::Engine& e, cw::GameObject* canvas, GameController* director,
                             const CarLook& look, const std::vector<std::string>& planIcons);

// --- choice panels ---------------------------------------------------------------------------
// A customisation choice across the bottom of the screen: one card per option (its picture, a
// highlight frame that marks the option on the car), and a done button at the right edge that shows
// after the first pick. The panel slides up when its object becomes active; it starts inactive.
struct ChoicePanel {
    cw::GameObject* panel = nullptr;
    std::vector<cw::Ref<cw::Button>> buttons;
    std::vector<cw::Ref<cw::GameObject>> highlights; // inactive
    cw::GameObject* doneButton = nullptr;             // inactive; anchored to the right edge
};
// `onPick(i)` runs for a press on option i, `onDone` for the done button (once).
ChoicePanel makeChoicePanel(cw::Engine& e, cw::GameObject* canvas, const std::string& name,
                            const std::vector<std::string>& optionSprites, cw::Vec2 pictureSize,
                            std::function<void(int)> onPick, std::function<void()> onDone);

// Locks an option of a choice behind a rewarded ad: the lock badge on its top-right corner, the lock
// component (`rewardedVideoItem`, keyed by the option's object name) and the sparkles of its unlocking.
void lockChoiceOption(cw::Engine& e, cw::GameObject* option);

// --- overlays ----------------------------------------------------------------------------------

// Full-screen black image at alpha 0, inactive: the director's fades.
cw::Image* makeScreenFade(cw::Engine& e, cw::GameObject* canvas);
// The drag hint: a hand sweeping from `from` to `to` (canvas points of its fingertip), inactive.
cw::GameObject* makeDragHint(cw::Engine& e, cw::GameObject* canvas, cw::Vec2 from, cw::Vec2 to);
// The level's own completion image (badge with a bucks reward), inactive; pops in with `fanfare`.
cw::GameObject* makeCompletionImage(cw::Engine& e, cw::GameObject* canvas, cw::AudioSource* fanfare);
// The scene's own next button, inactive; pops in and calls `onClick` once.
cw::GameObject* makeNextButton(cw::Engine& e, cw::GameObject* canvas, std::function<void()> onClick);

} // namespace rigs
