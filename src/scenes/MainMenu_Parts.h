#pragma once
// Internal to the "MainMenu" units (MainMenu.cpp and MainMenu_*.cpp): the building helpers, the shared
// panel frame and the builders of the panel families. Layout in canvas units of the 1080 x 1920
// reference canvas (origin at the centre, y up). Nothing outside these units includes this header.
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/ui/Ui.h"
#include "scenes/SceneKit.h"
#include "scenes/rigs/Rigs.h"
#include "shell/Appear.h"
#include "shell/dontDestroyCanvas.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace mainmenu {

// --- building helpers (MainMenu.cpp; the shared ones in scenes/SceneKit.h) -------------------------------------------------------------

inline const cw::Color kDimmer = cw::Color(0.02f, 0.09f, 0.16f, 1);
inline const cw::Color kTextOutline = cw::Color::rgb(0x12344d);

// The shared scene-building helpers.
using kit::fullScreen;
using kit::image;
using kit::onClick;
using kit::picture;
using kit::rect;
using kit::text;

using CanvasRef = cw::Ref<dontDestroyCanvas>;
// A button action that calls `m` on the canvas while it lives.
std::function<void()> call(CanvasRef c, void (dontDestroyCanvas::*m)());

using kit::addState;
using kit::pop;
using kit::slideIn;
using kit::trackAlong;

// An emitter of one-off sparkle bursts (stopped until played).
cw::ParticleSystem* sparkleBurst(cw::Engine& e, cw::GameObject* parent, int count, float speed);

// --- panels: the shared frame (MainMenu.cpp) ---------------------------------------------------

enum class Motion { Pop, SlideUp };

struct Panel {
    cw::GameObject* root = nullptr; // full screen, inactive, carries the animator
    cw::GameObject* body = nullptr; // the chunky panel
    cw::Animator* animator = nullptr;
};

inline constexpr float kDimmerAlpha = 0.62f;

// A side panel: a full-screen dimmer that takes the pointer, and the body. Opening (the entry state,
// replayed on each activation) pops the body in with an overshoot or slides it up; `closeState`
// shrinks or slides it away within the 0.9 s (shop: 1 s) before the object goes off.
// `openExtras` adds tracks to the opening, which then lasts `openLength` if that is longer.
Panel makePanel(cw::Engine& e, cw::GameObject* parent, const std::string& name, cw::Vec2 bodySize,
                float bodyY, Motion motion, const std::string& closeState,
                std::vector<cw::AnimTrack> openExtras = {}, float openLength = 0);
cw::GameObject* closeButton(cw::Engine& e, cw::GameObject* body, std::function<void()> fn);
// A panel's header icon straddling its top rim.
void header(cw::Engine& e, cw::GameObject* body, const std::string& sprite, float size);

// The sprites of the seven timeline items, slot by slot (the completion timeline and the unlock screen).
inline constexpr std::array<const char*, 7> kItems = {
    "item_rims", "item_siren", "item_sticker", "item_spray", "item_windscreen", "item_spoiler", "item_crown"};

// --- the panel families, one unit each -------------------------------------------------------------

// MainMenu_Hud.cpp: the heads-up display and the settings panel with its toggles.
struct Hud {
    cw::GameObject* bucksCoin = nullptr; // the coins fly here
};
Hud makeHud(cw::Engine& e, cw::GameObject* canvas, dontDestroyCanvas& c);
void makeSettingsPanel(cw::Engine& e, cw::GameObject* canvas, dontDestroyCanvas& c);

// MainMenu_SidePanels.cpp: shop, low funds, bucks, no internet, rate, exit.
void makeShopPanel(cw::Engine& e, cw::GameObject* canvas, dontDestroyCanvas& c);
void makeLowFundsPanel(cw::Engine& e, cw::GameObject* canvas, dontDestroyCanvas& c);
void makeBucksPanel(cw::Engine& e, cw::GameObject* canvas, dontDestroyCanvas& c);
void makeNoInternetPanel(cw::Engine& e, cw::GameObject* canvas, dontDestroyCanvas& c);
void makeRatePanel(cw::Engine& e, cw::GameObject* canvas, dontDestroyCanvas& c);
void makeExitPanel(cw::Engine& e, cw::GameObject* canvas, dontDestroyCanvas& c);

// MainMenu_Completion.cpp: the completion panel and its item timeline; sets `centerPoint`, where the
// coins take off.
void makeCompletionPanel(cw::Engine& e, cw::GameObject* canvas, dontDestroyCanvas& c,
                         cw::GameObject*& centerPoint);

// MainMenu_Unlock.cpp: the unlock screen.
void makeUnlockScreen(cw::Engine& e, cw::GameObject* canvas, dontDestroyCanvas& c);

// MainMenu_Overlay.cpp: the coin-fly overlay (its own canvas, above the persistent one).
void makeOverlay(cw::Engine& e, cw::GameObject* centerPoint, cw::GameObject* bucksCoin);

} // namespace mainmenu
