#pragma once
// The shared scene rigs, one header each: the car (and canvas, playfield, ramp), the tools, the panels
// (task list, intro, overlays) and the effects (particles, sounds, eases), over the shared layout numbers.
#include "scenes/rigs/CarRig.h"
#include "scenes/rigs/EffectRig.h"
#include "scenes/rigs/Layout.h"
#include "scenes/rigs/PanelRig.h"
#include "scenes/rigs/ToolRig.h"
