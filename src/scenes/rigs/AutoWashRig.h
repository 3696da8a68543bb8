#pragma once
// The automatic wash's rigs: the floor air pump at the flat tyre, the overhead hose gantries (water and
// soap) with the handle their nozzles aim at, the pair of big rollers, and the dryer's four air nozzles.
// Their local numbers are the ones the director's stages move them by (see AirPumpStage.cpp and
// AutoWashStages.cpp): each rig sits in a holder scaled so that those numbers frame the car.
#include "director/GameController.h"
#include "platform/Engine.h"
#include "scenes/rigs/CarRig.h"
#include "tools/LookAtController.h"
#include "tools/RollersController.h"

#include <string>

namespace rigs {

// --- air pump ----------------------------------------------------------------------------------
// The pump stands on the floor to the right of the car's right (flat) tyre, inside the playfield so that
// the zoom frames both. It waits off screen (anchored X 622) until the director brings it in to 308.7.
struct AirPump {
    cw::GameObject* root = nullptr;         // `AirPumpTool`
    cw::GameObject* pipe = nullptr;         // `airPumpPipe`: the hose, turned towards the valve to attach
    cw::GameObject* attachButton = nullptr; // `pipeAttachBtn`
    cw::GameObject* handleButton = nullptr; // `pipeHandleBtn`: one press, one stroke
    cw::GameObject* handle = nullptr;       // `pump_handle`
    cw::GameObject* tyreBone = nullptr;     // `pump_bone_1`: stretching it inflates the flat tyre
    cw::GameObject* gaugeBone = nullptr;    // `pump_bone_2`: the gauge's level, rising per stroke
    cw::Animator* attachHint = nullptr;     // `airPump_pimpIndi`
    cw::Animator* handleHint = nullptr;     // `airPump_handleIndi`
    cw::AudioSource* sound = nullptr;       // `airPumpSound`
};
// The pump on `playfield`, the car's right tyre made flat (it inflates through `tyreBone`), the body
// leaning onto it. Five strokes stretch the tyre bone by `tyreStretch` in all and level the body from
// `lean` degrees (Level 5's strokes: 0.154 and 0.8 degrees each).
AirPump makeAirPump(cw::Engine& e, cw::GameObject* playfield, const Car& car, GameController* director,
                    float tyreStretch = 5 * 0.154f, float lean = 4);

// --- hoses -------------------------------------------------------------------------------------
enum class HoseKind { Water, Soap };
// A gantry of five nozzles over the car that aim, all parallel, at a handle the player drags; five spray
// points at the jets' ends clean the progress colliders along their arcs and stamp the car. The gantry
// hangs at local Y `restY` of its rail (above the screen) and works at `workY`.
LookAtController* makeHoses(cw::Engine& e, cw::GameObject* tools, GameController* director, const Car& car,
                            const std::string& objectName, const std::string& toolName, HoseKind kind,
                            float workY, float restY);

// --- rollers -----------------------------------------------------------------------------------
// Two tall spinning brushes waiting off the sides; the director slides them in.
RollersController* makeRollers(cw::Engine& e, cw::GameObject* tools, GameController* director,
                               const std::string& objectName, const std::string& toolName);

// --- dryer -------------------------------------------------------------------------------------
// Four air nozzles waiting off the sides (two each side, over and under the waist line), and the handle
// the player holds while they blow. Disabled until the director's `showDryerHozes`.
LookAtController* makeDryer(cw::Engine& e, cw::GameObject* tools, GameController* director,
                            const std::string& objectName, const std::string& toolName);

} // namespace rigs
