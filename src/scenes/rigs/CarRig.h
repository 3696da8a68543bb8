#pragma once
// The car rig: the level's canvas root, the playfield that the zooms move, the ramp, and the car with its
// dirt layers, body mask, foam cover, wheels, body collider and progress grids. Every level's car uses one
// layout (840 x 340 body, wheels at (+-254, -105) from the body pivot), so the zooms frame the same parts.
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Physics2D.h"
#include "platform/Sprite.h"
#include "scenes/rigs/Layout.h"
#include "tools/SmallEffects.h"

#include <string>
#include <vector>

namespace rigs {

// --- canvas root, playfield, ramp ---------------------------------------------------------------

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

// --- the car ------------------------------------------------------------------------------------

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
    // Empty: the mask sprite's outline from the art (its SVG's data-outline).
    std::vector<cw::Vec2> outline;
};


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

// A progress grid over one patch of the body (a dent, a sticker): cells of `cellSize` covering the
// `size` box about `centre` (body-local canvas units), in an inactive group.
ColliderGrid makeSpotGrid(cw::Engine& e, const Car& car, const std::string& name, cw::Vec2 centre, cw::Vec2 size,
                          cw::Vec2 cellSize = {60, 50});

// `carIdleAnim`: the parked car breathes (its body rises and settles a touch, as on a running engine).
cw::Animator* makeCarIdle(cw::Engine& e, const Car& car);

} // namespace rigs
