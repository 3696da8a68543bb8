#pragma once
// "RenderTest": a scene that shows everything the renderer does on one screen, for looking at the
// output and for measuring it: world sprites sorted by order under the canvas, sprite masks (a dirt
// layer hidden inside the stamps, a paint layer shown only inside them), horizontal, vertical and
// radial fills, nine-slice panels, text with the CJK level box "关卡 7", outlined and bold text,
// particles, a rect mask (scissor), a shaped mask (stencil), a canvas group at half alpha and a button.
#include "platform/Engine.h"

namespace scenes {

inline constexpr const char* kRenderTest = "RenderTest";

struct RenderTestOptions {
    int stamps = 48;       // settled reveal stamps laid on the car at build time
    bool painting = false; // a painter adds one growing stamp per frame (as a drag tool does)
    int paintLimit = 0;    // the painter stops after this many stamps (0: never)
};

// Registers the scene under the name "RenderTest".
void registerRenderTestScene(cw::Engine& engine, const RenderTestOptions& options = {});

} // namespace scenes
