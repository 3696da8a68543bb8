// Which clips each scene can play, so that the sound bank holds only those (and, once a level cues its
// end, the next level's too) rather than every clip of the game for the whole run.
#include "scenes/Scenes.h"

#include "platform/Audio.h"
#include "platform/audio/SoundBank.h"
#include "shell/SavedState.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace scenes {
namespace {

using Names = std::initializer_list<const char*>;

// The persistent canvas's, heard in every scene: the music, its buttons and panels, the coins.
constexpr Names kCanvas = {"music", "ui_click", "panel_show", "reward", "coins", "coin"};
// What the level builder gives every level: car moves, the task rows, the speech panel, the completion.
constexpr Names kEveryLevel = {"brakes",   "car_go",        "engine",      "level_complete", "ramp_down",
                               "ramp_up",  "speech_blip",   "task_complete", "text_reveal",  "zoom"};
// The water gun sounds as the look in use (bought in the shop) wants.
constexpr Names kWaterGun = {"water_jet", "water_fan", "water_turbo"};
constexpr Names kAirPump = {"air_pump_stroke", "air_pump_stroke_2", "air_pump_stroke_3", "air_pump_stroke_4",
                            "air_pump_stroke_5"};

struct SceneEntry {
    const char* scene;
    bool level;
    bool waterGun;
    bool airPump;
    Names own;
};

const SceneEntry kScenes[] = {
    {SavedState::kSplashScene, false, false, false, {}},
    {SavedState::kMainMenuScene, false, false, false, {}},
    {kLevel1, true, true, false, {"soap_foam"}},
    {kLevel2, true, true, false, {"brush", "soap_foam", "sponge_scrub", "tyre_change"}},
    {kLevel3, true, false, false,
     {"filler_squelch", "heat_gun", "metal_knock", "polisher", "sander", "sponge_scrub", "spray_paint"}},
    {kLevel4, true, true, false,
     {"glass_break", "glass_crack", "heat_gun", "metal_knock", "siren", "soap_foam", "sticker", "wall_knock",
      "windscreen_swap"}},
    {kLevel5, true, false, true, {"blower", "roller_brush", "soap_foam", "water_jet"}},
    {kLevel6, true, true, false, {"blower", "heat_gun", "scraper", "soap_foam", "sticker"}},
    {kLevel7, true, true, true, {"brush", "polisher", "sponge_scrub", "spray_paint"}},
    {kLevel2D, true, false, false, {"soap_foam", "sponge_scrub", "water_jet"}},
    {kLevel2DTyres, true, false, false, {"soap_foam", "sponge_scrub", "water_jet"}},
};

const SceneEntry* entryOf(std::string_view scene) {
    for (const SceneEntry& e : kScenes)
        if (scene == e.scene) return &e;
    return nullptr;
}

void addClips(const SceneEntry& e, std::vector<std::string>& out) {
    auto add = [&out](Names names) {
        for (const char* n : names)
            if (std::find(out.begin(), out.end(), n) == out.end()) out.emplace_back(n);
    };
    add(kCanvas);
    if (e.level) add(kEveryLevel);
    if (e.waterGun) add(kWaterGun);
    if (e.airPump) add(kAirPump);
    add(e.own);
}

} // namespace

std::vector<std::string> clipsOfScene(std::string_view scene) {
    std::vector<std::string> out;
    if (const SceneEntry* e = entryOf(scene)) addClips(*e, out);
    return out;
}

std::vector<std::string> scenesAfter(const cw::Preferences& prefs, std::string_view scene) {
    const int index = SavedState::levelIndex(prefs);
    if (scene == SavedState::kSplashScene) return {SavedState::kMainMenuScene, SavedState::sceneForLevelIndex(index)};
    // The menu loads the stored level at once.
    if (scene == SavedState::kMainMenuScene) return {SavedState::sceneForLevelIndex(index)};
    // The two-dimensional wash levels go round themselves.
    if (scene == kLevel2D || scene == kLevel2DTyres) return {kLevel2D};
    return {SavedState::sceneForLevelIndex(SavedState::nextLevelIndex(index))};
}

std::vector<std::string> clipsToHold(cw::Engine& engine, const std::string& scene, bool endCued) {
    const SceneEntry* e = entryOf(scene);
    if (!e) return engine.audio().bank().clipNames(); // a scene of its own (tests, the render check): all
    std::vector<std::string> out;
    addClips(*e, out);
    if (endCued || !e->level)
        for (const std::string& next : scenesAfter(engine.prefs(), scene))
            if (const SceneEntry* n = entryOf(next)) addClips(*n, out);
    return out;
}

} // namespace scenes
