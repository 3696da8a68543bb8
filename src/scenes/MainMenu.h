#pragma once
// The "MainMenu" scene: the persistent canvas (`dontDestroyCanvas` with its heads-up display, settings,
// side panels, completion panel and unlock screen), the coin-fly overlay (`OverLayCalling`) and the
// main-menu script. The canvas loads the level of the stored index as soon as it is created, so the
// scene itself is left at the end of its first frame.
//
// Built by MainMenu.cpp (helpers, panel frame, the scene builder) and one MainMenu_*.cpp unit per panel
// family; the index is at the top of MainMenu.cpp, the shared declarations in MainMenu_Parts.h.
#include "platform/Engine.h"

class dontDestroyCanvas;

namespace mainmenu {

// Scene settings: the pages the rate and privacy buttons open.
inline constexpr const char* kRateUsLink = "https://example.com/carwash/rate";
inline constexpr const char* kPrivacyPolicyLink = "https://example.com/carwash/privacy";

// Canvas sorting orders: the persistent canvas draws above every level canvas (0), the coins above it.
inline constexpr int kCanvasOrder = 10;
inline constexpr int kOverlayOrder = 20;

// Music volume when music is on.
inline constexpr float kMusicVolume = 0.6f;

// The loading buffer and the placeholder ad panel on the persistent canvas (AdPanels.cpp).
void makeAdPanels(cw::Engine& e, cw::GameObject* canvas, dontDestroyCanvas& c);

// Builds the scene's objects into the engine (the scene builder).
void buildMainMenu(cw::Engine& e);

} // namespace mainmenu

// Registers "MainMenu" with the engine's scenes.
void registerMainMenuScene(cw::Engine& e);
