#pragma once
// The game's scenes, each built in code by name, and the helpers an autoplay bot needs to play them.
#include "platform/Engine.h"
#include "platform/Math.h"

#include <string>
#include <string_view>
#include <vector>

class DragMyTool2D;

namespace cw {
class Preferences;
}

namespace scenes {

inline constexpr const char* kLevel1 = "ZevOzad_Level1 (New)";
inline constexpr const char* kLevel4 = "ZevOzad_Level4";

// The two-dimensional wash level around the 3D soap gun, and its tyre variant (3D sponge and brush).
// Neither is in the level cycle; both next buttons load kLevel2D.
inline constexpr const char* kLevel2D = "ZevOzad_Level1";
inline constexpr const char* kLevel2DTyres = "ZevOzad_Level1 (Tyres)";
inline constexpr const char* kLevel5 = "ZevOzad_Level5";
void buildLevel2D(cw::Engine& engine);
void buildLevel2DTyres(cw::Engine& engine);
inline constexpr const char* kLevel2 = "ZevOzad_Level2";

// The first scene of a run: the ad facade, its start-up and the loading bar, then "MainMenu".
void buildSplash(cw::Engine& engine);

// Level 1: wash bay, ramp up, first water gun, soap, final water gun, ramp down, completion.
void buildLevel1(cw::Engine& engine);
void buildLevel5(cw::Engine& engine);
// Level 4: wash bay, first water gun, drive into the repair garage, hammer on the cracked window, new
// window and roof light, ...
void buildLevel4(cw::Engine& engine);
// Level 2: first water gun, sponge, the two tyre close-ups with the brush, soap, final water gun, the
// drive-off to the custom shop and the rims choice.
void buildLevel2(cw::Engine& engine);

inline constexpr const char* kLevel7 = "ZevOzad_Level7";
// Level 7: first water gun, the tyre brush in both close-ups, the air pump on the flat tyre, the
// drive-off to the paint shop, polisher, sponge, and the paint spray with the colour choice.
void buildLevel7(cw::Engine& engine);

inline constexpr const char* kLevel3 = "ZevOzad_Level3";
// Level 3: sponge, heat gun on the dent, body filler, sanding, paint, polisher, completion.
void buildLevel3(cw::Engine& engine);

inline constexpr const char* kLevel6 = "ZevOzad_Level6";
// Level 6: blower on the leaves, the wash, the sticker heat gun, the scraper and the sticker choice.
void buildLevel6(cw::Engine& engine);

// The clips a scene can play, the persistent canvas's included (empty for a scene of its own, such as the
// render check's).
std::vector<std::string> clipsOfScene(std::string_view scene);
// The scenes that may load after `scene`, as the stored level has it.
std::vector<std::string> scenesAfter(const cw::Preferences& prefs, std::string_view scene);
// What the sound bank holds while `scene` plays: its clips and, once it has cued its end (or for the
// splash and the menu, which load the next scene soon), those of the scenes after it; every clip for a
// scene of its own.
std::vector<std::string> clipsToHold(cw::Engine& engine, const std::string& scene, bool endCued);

} // namespace scenes

// Registers every scene built so far, and the game's sounds with the engine's audio. Levels not built yet
// are not registered: loading one is logged and changes nothing.
void registerScenes(cw::Engine& engine);

// --- autoplay helpers ---

// World points the tool's tip still has to visit to finish its task: the centres of its progress
// colliders that are active (each counts once and is switched off when touched).
std::vector<cw::Vec2> liveProgressTargets(const DragMyTool2D& tool);

// The pointer's world point that puts the tool's tip on `tipWorld`, for a drag that was pressed on the
// tool's own position (then the tool follows the pointer exactly, inside its clamp box).
cw::Vec2 pointerForToolTip(const DragMyTool2D& tool, cw::Vec2 tipWorld);
