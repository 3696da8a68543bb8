#pragma once
// The browser back-end's main loop: the page's canvas, WebGL2, input, visibility and audio.
//
// Implements: a WebGL2 context through Emscripten's html5 API (stencil requested, no depth, opaque), the
// canvas kept at its CSS size x devicePixelRatio (the engine's screen pixels are canvas pixels, origin
// bottom-left; capped at the GPU's largest drawable edge), requestAnimationFrame pacing, mouse and the
// first touch as the one pointer (touches are not also taken as the mouse presses browsers synthesise
// from them), Escape and the browser's history back as the back key, a hidden page as the app in the
// background (game clock and music stop; no catch-up on return), Web Audio for the mixer (WebAudio.h),
// the safe-area insets the page reports (notches, home bars) handed to the camera, and the page's hooks:
// the first frame, an error message, the analytics events, a stop when another tab takes the game
// (cw_web_suspend).
// Does not: build the page (index.html next to this file does), create the engine or its services (the
// web entry point does), or run more than one loop per page.
#include "platform/backend/gl/Renderer.h"

#include <functional>
#include <string>
#include <string_view>

namespace cw {

class Engine;
class FrameStats;

struct WebOptions {
    std::string canvas = "#canvas";    // CSS selector of the page's canvas
    std::string assetsDir = "/assets"; // where --preload-file mounted the atlas and the font
    float fixedStep = 0;   // > 0: every step advances exactly this (bots), whatever the real frame time
    int stepsPerFrame = 1; // steps per animation frame with fixedStep
    // When set, every frame's timings go here and the console gets their summary every 600 frames (the
    // browser presents on its own, so wait stays 0 and interval is the animation frame's).
    FrameStats* frameStats = nullptr;
};

struct WebHooks {
    std::function<void()> beforeStep; // queue bot input for the coming step
    std::function<void()> afterFrame; // after each drawn frame
};

// Makes the context and the renderer and starts the loop; returns at once (the loop runs on the page's
// animation frames). False, with the page showing `why`, when there is no WebGL2.
bool startWebApp(Engine& engine, const WebOptions& options, WebHooks hooks);

// The page: shows an error in place of the game.
void pageShowError(std::string_view message);
// The page: one analytics event as a JSON object, on the console ("carwash-event " + json) and in
// window.carwashEvents.
void pagePostEvent(std::string_view json);
// The page: sets window.carwashStatus[key] = value (a string); the page and its tests read it.
void pageSetStatus(std::string_view key, std::string_view value);
// A query parameter of the page's URL (?name=value), or `fallback` when absent.
std::string pageQuery(std::string_view name, std::string_view fallback = {});
// The JSON text of the page's configuration (the #carwash-config element); empty without one.
std::string pageConfig();

} // namespace cw
