#pragma once
// The customisation rig: what the levels that work on the wheels and end with a choice add to the shared
// car. The tyre rig (mud caked on both wheels, the tyre colliders, the brush's progress cells round each
// wheel, the rim pictures a rims choice swaps), the choice panel (a strip of option buttons, some behind
// a rewarded-ad lock, that expands to show them all, with its done button and progress bar), and the
// water-jet choice panel every water gun stage shows.
#include "director/GameController.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/Physics2D.h"
#include "platform/Sprite.h"
#include "scenes/rigs/CarRig.h"
#include "tools/DragMyTool2D.h"

#include <functional>
#include <string>
#include <vector>

namespace rigs {

// --- the wheels ----------------------------------------------------------------------------------

struct TyreRig {
    // Index 0 is the left (rear) wheel `tyre_1`, 1 the right (front) wheel `tyre_2`.
    cw::SpriteRenderer* mud[2] = {};         // visible outside the brush's stamps
    cw::PolygonCollider2D* collider[2] = {}; // tag "carOBJ", disabled until the brush works on it
    cw::GameObject* rim[2] = {};             // the rim picture a rims choice gives (alpha 0 until then)
    ColliderGrid cells[2];                   // the brush's progress cells round each wheel, inactive
};
// `mudSprite` is drawn over each wheel and turns with it; the cells (size in canvas units) cover the
// wheel's disc.
TyreRig makeTyreRig(cw::Engine& e, const Car& car, const CarLook& look, const std::string& mudSprite,
                    float cellSize = 36);

// --- a choice panel --------------------------------------------------------------------------------

struct RimsOption {
    std::string sprite;  // the option's picture (a rim, a windscreen, ...)
    std::string name;    // the button object's name: the unlock key is "<name>_unlocked"
    bool locked = false; // behind a rewarded ad (a `rewardedVideoItem` with the lock badge)
};
struct RimsChoicePanel {
    cw::GameObject* panel = nullptr;   // inactive; its animator's entry state slides it up
    cw::GameObject* content = nullptr; // the scrolling strip of buttons
    cw::ScrollView* scroll = nullptr;  // disabled until the panel has expanded
    cw::Image* showAll = nullptr;      // the show-all button's image
    std::vector<cw::Button*> buttons;
    std::vector<cw::Image*> pictures;        // child 0 of each button
    std::vector<cw::GameObject*> selections; // child 1 of each button, inactive
    cw::GameObject* progress = nullptr;      // the choice's bar, inactive
    cw::Image* filler = nullptr;
    cw::GameObject* done = nullptr; // the done button, inactive
};
// `dock` is the canvas point the panel's anchored positions are measured from; the panel waits at
// anchored Y `collapsedY` showing its first row, and the director's show-all moves it to -244.5.
// `onPick(i)` runs for a press on option i, `onShowAll` and `onDone` for the other two buttons.
RimsChoicePanel makeRimsChoicePanel(cw::Engine& e, cw::GameObject* canvas, const std::string& name,
                            const std::vector<RimsOption>& options, cw::Vec2 dock, float collapsedY,
                            std::function<void(int)> onPick, std::function<void()> onShowAll,
                            std::function<void()> onDone);

// --- the water-jet choice --------------------------------------------------------------------------

// `water_gun_variations_panel`: three jet buttons named "water_variation_1" .. "_3" (plain jet, wide fan,
// turbo jet), each with its highlight (child 1; the plain jet's starts on). The third waits for a
// rewarded ad when `lockTurbo` is set. The panel's rect starts down at anchored Y -900 (off screen); a
// gun's show and hide slide it between -441 and -900. Each press calls the director's water_variation_N.
struct JetPanel {
    cw::GameObject* panel = nullptr;
    cw::GameObject* buttons[3] = {};
    cw::GameObject* highlights[3] = {};
};
JetPanel makeJetPanel(cw::Engine& e, cw::GameObject* canvas, GameController* director, bool lockTurbo);
// Gives a water gun its three jets (its present jet becomes the plain one) with a sound each, and ties it
// to the panel.
void equipJets(cw::Engine& e, DragMyTool2D& gun, const JetPanel& panel);

} // namespace rigs
