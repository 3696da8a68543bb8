// carwash in the browser: the page's entry point.
//
//   index.html                  the game (progress and settings in localStorage)
//   index.html?scene=NAME       starts in that scene (an unknown name is logged and ignored)
//   index.html?autoplay=1       the autoplay bot plays at a fixed 1/60 s step; &steps=N runs N steps per
//                               animation frame, &levels=N plays N levels; the result goes to
//                               window.carwashStatus.autoplay ("running", "done: ...", "stalled: ...",
//                               "missing level: ..." when a level's scene is not in the build)
//   &seed=N                     the random generator's seed
// window.carwashStatus.startScene is the scene asked for (by ?scene or the saved progress), .scene the one
// shown: a saved level this build does not have yet starts the first level.
//
// The page also gets window.carwash.locate(name): the centre and the bounds, in CSS pixels of the canvas,
// of the first active object of that name (tests tap controls with it), or null;
// window.carwash.preferenceInt(key) an integer preference as the game reads it, window.carwash.gameTime() the
// game clock in seconds.
#include "app/Autoplay.h"
#include "platform/backend/common/SpriteCatalogFile.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/FrameStats.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "ads/AdsConfig.h"
#include "platform/backend/web/WebApp.h"
#include "platform/backend/web/WebHttpClient.h"
#include "platform/backend/web/WebPreferences.h"
#include "platform/backend/web/WebServices.h"
#include "platform/ui/UiSystem.h"
#include "scenes/Scenes.h"
#include "shell/AnalyticsManager.h"
#include "shell/SavedState.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace {

struct WebGame {
    std::unique_ptr<cw::Preferences> prefs;
    cw::WebServices services;
    std::unique_ptr<cw::Engine> engine;
    std::unique_ptr<cw::WebHttpClient> http;
    std::optional<AutoplayBot> bot;
    std::string botState;
    std::string located;
};

WebGame* g_game = nullptr;

int queryInt(const char* name, int fallback) {
    const std::string v = cw::pageQuery(name);
    if (v.empty()) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    return *end == '\0' ? int(n) : fallback;
}

// The JavaScript below keeps its own layout.
// clang-format off
EM_JS(void, cw_install_locate, (), {
    window.carwash = window.carwash || {};
    window.carwash.locate = function(name) {
        var n = lengthBytesUTF8(name) + 1;
        var p = _malloc(n);
        stringToUTF8(name, p, n);
        var r = UTF8ToString(_cw_web_locate(p));
        _free(p);
        return r ? JSON.parse(r) : null;
    };
    window.carwash.preferenceInt = function(key) {
        var n = lengthBytesUTF8(key) + 1;
        var p = _malloc(n);
        stringToUTF8(key, p, n);
        var v = _cw_web_preference_int(p);
        _free(p);
        return v;
    };
    window.carwash.gameTime = function() { return _cw_web_game_time(); };
});
// clang-format on

void updateBotStatus(WebGame& g) {
    if (!g.bot) return;
    std::string state = "running";
    if (g.bot->status() == AutoplayBot::Status::Done)
        state = "done: " + g.bot->message();
    else if (g.bot->status() == AutoplayBot::Status::Stalled)
        state = "stalled: " + g.bot->message();
    else if (g.bot->status() == AutoplayBot::Status::MissingLevel)
        state = "missing level: " + g.bot->message();
    if (state != g.botState) {
        g.botState = state;
        cw::pageSetStatus("autoplay", state);
        std::printf("%s\n", state.c_str());
    }
}

} // namespace

// JSON {"x":..,"y":..,"hit":..,"box":[left,top,right,bottom]} of the named object's centre in CSS pixels
// from the canvas's top-left, or "" when there is no such active object; hit: a press there would reach
// the object (nothing covers it); box: a UI rect's bounds (its centre alone for other objects).
extern "C" EMSCRIPTEN_KEEPALIVE const char* cw_web_locate(const char* name) {
    WebGame& g = *g_game;
    g.located.clear();
    cw::GameObject* o = g.engine->findObject(name);
    if (!o) return g.located.c_str();
    const cw::Camera& cam = g.engine->camera();
    const cw::Vec2 size = cam.screenSize();
    const double dpr = emscripten_get_device_pixel_ratio();
    auto css = [&](cw::Vec3 world) {
        const cw::Vec2 s = cam.worldToScreen(world.xy());
        return cw::Vec2{float(double(s.x) / dpr), float(double(size.y - s.y) / dpr)};
    };
    cw::Vec3 centre = o->position();
    if (o->isRect()) centre = o->transformPoint(cw::Vec3{(o->rectMin() + o->rectMax()) * 0.5f, 0});
    const cw::Vec2 at = css(centre);
    cw::Vec2 lo = at, hi = at;
    if (o->isRect()) {
        const cw::Vec2 a = o->rectMin(), b = o->rectMax();
        for (cw::Vec2 corner : {a, b, cw::Vec2{a.x, b.y}, cw::Vec2{b.x, a.y}}) {
            const cw::Vec2 p = css(o->transformPoint(cw::Vec3{corner, 0}));
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    }
    const cw::Vec2 screen = cam.worldToScreen(centre.xy());
    bool hit = false;
    for (cw::GameObject* h = g.engine->ui().raycast(screen); h && !hit; h = h->parent())
        hit = h == o;
    char buf[200];
    std::snprintf(buf, sizeof buf, "{\"x\":%.2f,\"y\":%.2f,\"hit\":%s,\"box\":[%.2f,%.2f,%.2f,%.2f]}",
                  double(at.x), double(at.y), hit ? "true" : "false", double(lo.x), double(lo.y),
                  double(hi.x), double(hi.y));
    g.located = buf;
    return g.located.c_str();
}

// The integer preference as the game reads it (tests check that progress survives a reload).
extern "C" EMSCRIPTEN_KEEPALIVE int cw_web_preference_int(const char* key) {
    return g_game->prefs->getInt(key);
}

// The game clock, in seconds (tests check that a hidden page stops it).
extern "C" EMSCRIPTEN_KEEPALIVE double cw_web_game_time() {
    return g_game->engine->time().time;
}

int main() {
    cw::setLogSink([](cw::LogLevel level, std::string_view text) {
        if (level >= cw::LogLevel::Info)
            std::fprintf(level >= cw::LogLevel::Warning ? stderr : stdout, "[%s] %.*s\n",
                         cw::logLevelName(level), int(text.size()), text.data());
    });

    g_game = new WebGame(); // lives as long as the page
    WebGame& g = *g_game;
    g.prefs = cw::makeWebPreferences(cw::makeLocalStorageBacking());

    const bool autoplay = cw::pageQuery("autoplay") == "1";
    cw::EngineConfig cfg;
    cfg.preferences = g.prefs.get();
    cfg.services = &g.services;
    const int seed = queryInt("seed", -1);
    cfg.seed = seed >= 0 ? uint64_t(seed) : autoplay ? 0x5eedu : uint64_t(std::random_device{}());
    cfg.audioOutput = true;
    g.engine = std::make_unique<cw::Engine>(cfg);
    cw::Engine& engine = *g.engine;
    // The art's sizes, anchors and outlines, which the scenes are laid out by (the page's data holds it).
    if (std::string error; !cw::loadSpriteCatalog("/assets", engine.sprites(), &error))
        cw::logError("the art description is missing: " + error);
    g.http = std::make_unique<cw::WebHttpClient>(engine.dispatcher());
    engine.setHttp(g.http.get());
    // The ad package's configuration comes from the page (the remote settings URL among it); none is
    // compiled in. A bad one is reported and the game runs without it.
    if (const std::string text = cw::pageConfig(); !text.empty()) {
        std::string error;
        if (auto parsed = AdsConfig::parse(text, error))
            AdsConfig::current() = std::move(*parsed);
        else
            cw::logError("the page's configuration is not used: " + error);
    }
    registerScenes(engine);
    AnalyticsManager::addListener(
        [](const AnalyticsEvent& e) { cw::pagePostEvent(AnalyticsManager::toJsonLine(e)); });

    std::string start = cw::pageQuery("scene");
    if (!start.empty() && !engine.scenes().hasScene(start)) {
        cw::logError("there is no scene named \"" + start + "\"; starting the game as usual");
        start.clear();
    }
    if (start.empty())
        start = engine.scenes().hasScene(SavedState::kSplashScene)     ? SavedState::kSplashScene
                : engine.scenes().hasScene(SavedState::kMainMenuScene) ? SavedState::kMainMenuScene
                                                                       : SavedState::sceneForLevelIndex(
                                                                             engine.prefs().getInt(keys::kCurrentLevel));
    // The saved level may be one this build does not have yet: the player gets the first level rather
    // than an error.
    cw::pageSetStatus("startScene", start);
    const std::string fallback = SavedState::sceneForLevelIndex(0);
    if (!engine.scenes().loadSceneNow(start) &&
        (start == fallback || !engine.scenes().loadSceneNow(fallback))) {
        cw::pageShowError("The game could not load its first scene, \"" + start + "\".");
        return 1;
    }

    cw::WebOptions options;
    cw::WebHooks hooks;
    if (autoplay) {
        g.bot.emplace(engine, std::max(queryInt("levels", 1), 1));
        options.fixedStep = 1.0f / 60.0f;
        options.stepsPerFrame = std::clamp(queryInt("steps", 1), 1, 16);
        hooks.beforeStep = [&g] { g.bot->beforeFrame(); };
        hooks.afterFrame = [&g] { updateBotStatus(g); };
    }
    // ?frame-stats=1: per-frame timings, their summary on the console every 600 frames.
    if (cw::pageQuery("frame-stats") == "1") {
        static cw::FrameStats stats;
        options.frameStats = &stats;
    }
    cw_install_locate();
    if (!cw::startWebApp(engine, options, std::move(hooks))) return 1;
    cw::pageSetStatus("scene", engine.scenes().activeSceneName());
    return 0;
}
