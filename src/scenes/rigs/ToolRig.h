#pragma once
// The tool rig: stamp templates and the hand tools every level drags over its car. A tool is made from a
// definition (`ToolDef`) of its look, tip, sound and particles; the level ties it to its stage (colliders,
// task row, working sprites).
#include "director/GameController.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "scenes/rigs/CarRig.h"
#include "scenes/rigs/Layout.h"
#include "tools/DragMyTool2D.h"

#include <optional>
#include <string>

namespace rigs {

// --- stamps ------------------------------------------------------------------------------------
// Stamp templates. They are made at the top of the scene graph at scale 1 and re-parented by the tool
// under its clones parent, whose world scale is 1, so their sizes are world units.

// A water stamp: a soft sprite mask hiding the sprites of orders [backOrder, frontOrder]; with
// `wetTrail` it also leaves a short-lived wet sheen inside the body.
cw::Prefab waterStamp(int backOrder, int frontOrder, bool wetTrail);
// A foam stamp: a foam blob visible inside the body mask.
cw::Prefab foamStamp();
// A sponge stroke: a soft mask hiding the dust, with a trail of suds that dries away.
cw::Prefab spongeStamp();
// A brush scrub: a soft mask hiding the mud caked on a wheel.
cw::Prefab brushStamp();
// A soft sprite-mask stamp `size` world units across acting on the sprites of orders [backOrder,
// frontOrder] (it hides those shown outside masks and reveals those shown inside). With a `trail` sprite
// it also leaves that sprite, tinted, fading out over `trailSeconds` at `trailOrder`.
struct MaskStampDef {
    float size = 0.5f;
    int backOrder = 0, frontOrder = 0;
    std::string trail;
    cw::Color trailColor = cw::Color::white();
    int trailOrder = 0;
    float trailSeconds = 0.8f;
};
cw::Prefab maskStamp(const MaskStampDef& def);
// A plain sprite stamp (a putty blob), `size` world units across, at `sortingOrder`; with
// `fadeSeconds` > 0 it fades out and goes (a warm glow).
cw::Prefab spriteStamp(const std::string& sprite, float size, int sortingOrder, cw::Color color = cw::Color::white(),
                       float fadeSeconds = 0);

// --- tools -------------------------------------------------------------------------------------

// What a hand tool looks, sounds and sprays like. Defaults are the water gun's frame.
struct ToolDef {
    std::string sprite = "tool_water_gun";
    cw::Vec2 spriteSize{240, 440}; // canvas units
    // The shop's name for this tool ("water_gun"): its body then wears the look the player selected
    // (same shape and tip as `sprite`). Empty: always `sprite`.
    std::string look;
    // The working tip from the sprite's centre, canvas units; unset: the sprite's "tip" anchor from the art.
    std::optional<cw::Vec2> tip;
    cw::Vec2 startWorld{world::kToolX, world::kToolAwayY}; // where it waits off screen, world units
    std::string soundClip;         // the loop it plays while pressed
    float soundFadeLimit = 0.8f;   // the loop's volume while working (it fades in and out)
    // At the tip: the jet leaving the nozzle (plays while pressed), the splash and the puff where it
    // meets the car (switched on and off by the tool's contact).
    cw::ParticleSystemDef jet, splash, puff;
    cw::Prefab stamp;              // left on the car each frame the tip is over it
};

namespace tools {
// The water gun; `stamp` decides which dirt its water washes off.
ToolDef waterGun(cw::Prefab stamp);
// The soap gun, foaming inside the body mask.
ToolDef soapGun();
// The sponge: scrubs the dust off the body; it arrives from the right.
ToolDef sponge();
// The tyre brush: scrubs the mud off a wheel in its close-up; it arrives from the right.
ToolDef tyreBrush();
// The repair tools. Their stamps act on the car's repair layers (rigs::order).
ToolDef heatGun();
ToolDef bodyFiller();
ToolDef sander();
ToolDef paintSpray(cw::Color paint);
ToolDef polisher();
ToolDef scraper();
ToolDef blower();
} // namespace tools

// A drag tool outside the playfield (its world position is what the director and the drag move), with
// its working tip, sound, particles, press/release animation and clones parent under the car, waiting
// hidden. `objectName` is the scene's name for it ("washTool_initial"), `toolName` the analytics one.
DragMyTool2D* makeDragTool(cw::Engine& e, cw::GameObject* parent, GameController* director, const Car& car,
                           const std::string& objectName, const std::string& toolName, const ToolDef& def);
// The body-local x range the tip of a tool with this tip offset reaches inside its clamp box.
cw::Vec2 tipReachX(const DragMyTool2D& tool, cw::Vec2 tip);

} // namespace rigs
