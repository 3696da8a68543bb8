#pragma once
// Shared scene rigs: the pieces every wash level is built from, laid out once so that seven levels look
// and play alike. All positions are canvas units of the 1080 x 1920 reference canvas, y up, origin at
// the centre; the canvas root scales them to world units (1 world unit = 192 canvas units), the units in
// which the tools move.
//
// Sections:
//   1. sorting orders and shared numbers
//   2. small scene behaviours: Appear (pop / slide in), PressedLook (button's pressed sprite)
//   3. canvas root, playfield, ramp
//   4. the car: body, glass, dirt layers, body mask, foam cover, wheels, body collider, progress grids
//   5. stamps and drag tools
//   6. task list panel and its rows
//   7. intro screen with the side character and the intro car
//   8. effects, sounds, fade, drag hint, completion image, next button, eases
#include "director/GameController.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/Sprite.h"
#include "platform/ui/Ui.h"
#include "tools/DragMyTool2D.h"
#include "tools/SmallEffects.h"

#include <functional>
#include <string>
#include <vector>

namespace rigs {

// --- 1. sorting orders and shared numbers ------------------------------------------------------

// Sprite sorting orders. Under a canvas the drawer sorts runs of consecutive sprites by order, so the
// orders rise along the hierarchy's own drawing order; and a layer drawn under the groups beside it (the
// car's body parts under its foam and stamp groups, the ramp deck under the car on it) is negative, so
// that sorting siblings alone would give the same picture.
// Masks pick their sprites by these orders (custom ranges), so the numbers are part of the rig:
//   the first water gun's stamps hide kMud; the final water gun's stamps hide kDust .. kFoamCover;
//   the car body mask holds kSheen .. kFoamStamp inside the silhouette.
namespace order {
inline constexpr int kBay = -100;
inline constexpr int kRamp = -20; // the deck, under the car riding on it
inline constexpr int kShadow = -10;
inline constexpr int kBody = -6;
inline constexpr int kGlass = -5;
inline constexpr int kMud = -4;
inline constexpr int kDust = -3;
inline constexpr int kRampBase = 1;  // the pit wall, over the ramp's pistons
inline constexpr int kSheen = 4;     // wet trail of the first water gun
inline constexpr int kFoamStamp = 5; // foam blobs of the soap gun
inline constexpr int kFoamCover = 6; // the whole-car foam that the soap leaves for the rinse
inline constexpr int kWheel = 7;
inline constexpr int kTool = 20;
} // namespace order

inline constexpr float kCanvasPerWorld = cw::Canvas::kUnitsPerWorldUnit; // 192

// The car's body pivot in the playfield with the ramp up (assets/art/README.md: the tyres then stand on
// the deck).
inline constexpr cw::Vec2 kCarPivot{0, 15};
// The ramp's travel: `CarRamp` anchored Y 0 is up, -100 is down.
inline constexpr float kRampUpY = 0;
inline constexpr float kRampDownY = -100;

// World Y a tool rests at while it works, and where it waits off screen (below).
inline constexpr float kToolWorkY = -1.766f;
inline constexpr float kToolAwayY = -6.62f;
// World X of the hand tools' column.
inline constexpr float kToolX = 1.43f;

// --- 2. small scene behaviours -----------------------------------------------------------------

// Makes an object arrive instead of blinking in: each time it becomes active it pops from scale 0 to
// its resting scale (OutBack) or slides in from an offset of its resting anchored position, optionally
// after a delay, with a sound (only when the sound setting is on) and an endless gentle breathing.
class Appear : public cw::Behaviour {
public:
    enum class Kind { Pop, Slide };

    Appear();

    Kind kind = Kind::Pop;
    cw::Vec2 slideFrom{};  // Slide: start offset from the resting anchored position, canvas units
    float duration = 0.4f; // seconds
    float delay = 0;       // seconds
    float pulse = 0;       // > 0: after arriving, breathes by this fraction of its scale (yoyo, for ever)
    cw::Ref<cw::AudioSource> sound;

protected:
    void onAwake() override;
    void onEnable() override;

private:
    void playAppearSound();
    cw::Vec3 m_restScale{1, 1, 1};
    cw::Vec3 m_restAnchored{};
};

// Shows a button's pressed sprite while the pointer holds it.
class PressedLook : public cw::Behaviour {
public:
    std::string normalSprite, pressedSprite;

protected:
    void onUpdate() override;
};

// --- 3. canvas root, playfield, ramp -----------------------------------------------------------

// The level's canvas: a 1080 x 1920 UI rect at the origin, scaled 1/192 so that canvas units map to
// world units.
cw::GameObject* makeCanvasRoot(cw::Engine& e, const std::string& name);

// `bg_main_object`: the playfield rect (pivot at the canvas centre) with the wash bay behind it. It is
// the camera of the zooms: scale and anchored position.
struct Playfield {
    cw::GameObject* bg_main_object = nullptr;
    cw::GameObject* bay = nullptr;
};
Playfield makePlayfield(cw::Engine& e, cw::GameObject* canvas, const std::string& baySprite = "bg_wash_bay");

// `CarRamp` (the car rides on it) and the static pit wall in front of its pistons.
struct Ramp {
    cw::GameObject* CarRamp = nullptr; // anchored Y: kRampUpY up, kRampDownY down
    cw::GameObject* deck = nullptr;    // the ramp sprite (`rampOBJ`)
    cw::GameObject* base = nullptr;
};
Ramp makeRamp(cw::Engine& e, cw::GameObject* playfield, bool startDown);

// --- 4. the car --------------------------------------------------------------------------------

// Which sprites make a car, and the silhouette its colliders follow (body-local canvas units, pivot at
// the body centre, y up). Every level's car uses the shared rig layout: 840 x 340 body, wheels at
// (+-254, -105) from the body pivot.
struct CarLook {
    std::string body = "car_body";
    std::string glass = "car_glass";
    std::string mud = "car_dirt_mud";
    std::string dust = "car_dirt_dust";
    std::string mask = "mask_car_body";
    std::string wheel = "car_wheel";
    std::string shadow = "car_shadow";
    cw::Vec2 bodySize{840, 340};
    cw::Vec2 wheelOffset{254, -105}; // right wheel centre from the body pivot; the left one mirrors it
    float wheelSize = 196;
    cw::Vec2 exhaust{-400, -115};
    std::vector<cw::Vec2> outline; // empty: the Level 1 sedan's outline
};

// The Level 1 sedan's outline (body + glass + mirror, wheel wells cut out), body-local canvas units.
const std::vector<cw::Vec2>& sedanOutline();
bool insidePolygon(const std::vector<cw::Vec2>& poly, cw::Vec2 p);

struct Car {
    cw::GameObject* carObj_parent = nullptr;
    cw::GameObject* carObj = nullptr; // drives by its anchored X
    cw::GameObject* car_shadow = nullptr;
    cw::GameObject* carObj_forSuspension = nullptr; // wobbles when the car stops
    cw::GameObject* carBody_for_starting = nullptr; // shakes when the engine starts
    cw::GameObject* body = nullptr;                 // holder of everything on the body (body-local units)
    cw::SpriteRenderer* mud = nullptr;              // visible outside the first water gun's stamps
    cw::SpriteRenderer* dust = nullptr;             // visible outside the rinse's stamps
    cw::GameObject* bodyMask = nullptr;             // holds foam and wet trail inside the silhouette
    cw::PolygonCollider2D* bodyCollider = nullptr;  // tag "carOBJ", starts disabled
    carTyresRotate* tyre_1 = nullptr;
    carTyresRotate* tyre_2 = nullptr;
    std::vector<cw::Vec2> outline;
};
// The level's car on `parent` (the ramp), its body pivot at (startX, kCarPivot.y).
Car makeCar(cw::Engine& e, cw::GameObject* parent, const CarLook& look, float startX);

// The soap's whole-car foam, left behind when soaping completes and rinsed off by the final water gun:
// a pale silhouette under soft foam blobs, all at alpha 0 until the soap's completion fades them in.
std::vector<cw::Ref<cw::SpriteRenderer>> makeFoamCover(cw::Engine& e, const Car& car, const CarLook& look);

// A tool's progress colliders: a grid of small boxes tagged "soapColliders" over the body, under a group
// object that starts inactive (the tool's stage activates it). Only cells that the tool's tip can reach
// from inside its clamp box are made; `reachX` is that range in body-local canvas units.
struct ColliderGrid {
    cw::GameObject* group = nullptr;
    std::vector<cw::Ref<cw::GameObject>> cells;
};
ColliderGrid makeProgressGrid(cw::Engine& e, const Car& car, const std::string& name, cw::Vec2 reachX,
                              cw::Vec2 cellSize = {90, 60}, float minCoverage = 0.5f);

// --- 5. stamps and drag tools ------------------------------------------------------------------

// Stamp templates. They are made at the top of the scene graph at scale 1 and re-parented by the tool
// under its clones parent, whose world scale is 1, so their sizes are world units.
// A water stamp: a soft sprite mask hiding the sprites of orders [backOrder, frontOrder]; with
// `wetTrail` it also leaves a short-lived wet sheen inside the body.
cw::Prefab waterStamp(int backOrder, int frontOrder, bool wetTrail);
// A foam stamp: a foam blob visible inside the body mask.
cw::Prefab foamStamp();

enum class ToolFx { Water, Foam };

struct ToolSetup {
    std::string objectName; // e.g. "washTool_initial"
    std::string toolName;   // analytics tool name
    std::string sprite;     // "tool_water_gun", "tool_soap_gun"
    cw::Vec2 tip;           // working tip from the sprite's centre, canvas units
    cw::Vec2 startWorld;    // where it waits (off screen)
    std::string soundClip;  // looping tool sound
    ToolFx fx = ToolFx::Water;
    cw::Prefab stamp;
};

// A drag tool outside the playfield (its world position is what the director and the drag move), with
// its working tip, sound, particles, press/release animation and clones parent under the car. The
// caller fills the lists that tie it to its stage (colliders, rows, working sprites).
DragMyTool2D* makeDragTool(cw::Engine& e, cw::GameObject* parent, GameController* director, const Car& car,
                           const ToolSetup& setup);
// The body-local x range the tip of a tool with this tip offset reaches inside its clamp box.
cw::Vec2 tipReachX(const DragMyTool2D& tool, cw::Vec2 tip);

// --- 6. task list panel ------------------------------------------------------------------------

// `cleaningOptions`: a panel of task rows across the top of the screen, with an animator whose entry
// state slides it in and whose state "closeCleaningOptionAnim" slides it out. One row per icon; each row
// holds its icon, its progress bar (`progressionOBJ`, hidden until the task runs) and its tick.
struct TaskPanel {
    cw::GameObject* panel = nullptr;
    cw::Animator* animator = nullptr;
    std::vector<progessionItems> rows;
};
TaskPanel makeTaskPanel(cw::Engine& e, cw::GameObject* canvas, const std::string& name,
                        const std::vector<std::string>& icons, float y = 560);

// --- 7. intro screen ---------------------------------------------------------------------------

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

// --- 8. effects, sounds and overlays -----------------------------------------------------------

struct CarEffects {
    cw::ParticleSystem* taskCompletion = nullptr; // sparkle burst over the car
    cw::ParticleSystem* shining = nullptr;        // sparkles on the finished car
    // Drips off the sills; they wait to be played (a tool's first press starts them).
    cw::ParticleSystem* waterDrops = nullptr;
    cw::ParticleSystem* mudDrops = nullptr;
    cw::ParticleSystem* soapDrops = nullptr;
    cw::ParticleSystem* soapDone = nullptr; // bubbles rising off the foamed car
    cw::ParticleSystem* smoke = nullptr;    // exhaust
};
CarEffects makeCarEffects(cw::Engine& e, const Car& car, const CarLook& look);

struct Sounds {
    cw::AudioSource* brakes = nullptr;
    cw::AudioSource* engine = nullptr;
    cw::AudioSource* rampUp = nullptr;
    cw::AudioSource* rampDown = nullptr;
    cw::AudioSource* carGo = nullptr;
    cw::AudioSource* coins = nullptr;
    cw::AudioSource* taskComplete = nullptr;
    cw::AudioSource* zoom = nullptr;
    cw::AudioSource* levelComplete = nullptr;
};
Sounds makeSounds(cw::Engine& e, cw::GameObject* parent);

// Full-screen black image at alpha 0, inactive: the director's fades.
cw::Image* makeScreenFade(cw::Engine& e, cw::GameObject* canvas);
// The drag hint: a hand sweeping from `from` to `to` (canvas points of its fingertip), inactive.
cw::GameObject* makeDragHint(cw::Engine& e, cw::GameObject* canvas, cw::Vec2 from, cw::Vec2 to);
// The level's own completion image (badge with a bucks reward), inactive; pops in with `fanfare`.
cw::GameObject* makeCompletionImage(cw::Engine& e, cw::GameObject* canvas, cw::AudioSource* fanfare);
// Sparkle shower from the completion badge.
cw::ParticleSystem* makeLevelCompletionParticles(cw::Engine& e, cw::GameObject* canvas);
// The scene's own next button, inactive; pops in and calls `onClick` once.
cw::GameObject* makeNextButton(cw::Engine& e, cw::GameObject* canvas, std::function<void()> onClick);

// Scene eases of the director.
EaseCurve suspensionEase();
EaseCurve hydrolicEaseUp();
EaseCurve hydrolicEaseDown();

} // namespace rigs
