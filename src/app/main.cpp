// carwash: command line and modes.
//
//   carwash                          the game in a window (--size WxH)
//   carwash --headless [--autoplay]  no window, fixed time step, as fast as the machine allows
//   carwash --screenshot F.png       one frame rendered offscreen after --at seconds, then exit
//
// Exit codes: 0 done, 1 the autoplay bot saw the level stall or the screenshot could not be written,
// 2 bad command-line input (nothing in the data folder is touched before the input has been checked),
// 3 progress could not be saved (a full disk: the game showed its notice; checked once more at the end),
// 4 the autoplay run reached a level whose scene this build does not have.
#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/Replay.h"
#include "ads/AdsConfig.h"
#include "ads/AdsManager.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/FrameStats.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/backend/common/CurlHttpClient.h"
#include "platform/backend/common/SpriteCatalogFile.h"
#include "platform/backend/common/SqlitePreferences.h"
#include "platform/backend/headless/HeadlessServices.h"
#include "scenes/RenderTest.h"
#include "scenes/Scenes.h"
#include "shell/AnalyticsManager.h"
#include "shell/SavedState.h"

#if CW_HAVE_SDL
#include "platform/backend/sdl/SdlApp.h"
#include "platform/backend/sdl/SdlServices.h"
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <memory>
#include <optional>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr float kFixedStep = 1.0f / 60.0f;

int fail(const std::string& message) {
    std::fprintf(stderr, "carwash: %s\n", message.c_str());
    return 2;
}

// The run's exit code once play is over: a run whose progress is not on disk has not succeeded.
int finish(cw::Preferences& prefs, int code) {
    if (prefs.allSaved() || prefs.retrySave()) return code;
    std::fprintf(stderr, "carwash: progress could not be saved (see the log)\n");
    return 3;
}

fs::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "carwash";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share/carwash";
    return fs::current_path() / "carwash-data";
}

// The game's scenes, plus the renderer's feature scene "RenderTest" where the renderer is built in.
void registerAllScenes(cw::Engine& engine) {
    registerScenes(engine);
#if CW_HAVE_SDL
    scenes::registerRenderTestScene(engine);
#endif
}

// The scene names this build knows, from a throwaway engine (no data folder involved).
bool sceneExists(const std::string& name) {
    auto prefs = cw::makeMemoryPreferences();
    cw::HeadlessServices services;
    cw::Engine probe({prefs.get(), &services});
    registerAllScenes(probe);
    return probe.scenes().hasScene(name);
}

std::string firstScene(cw::Engine& engine, const CommandLine& cl) {
    // A scene asked for by name starts at once: no splash, and no ad facade unless configured.
    if (!cl.scene.empty()) return cl.scene;
    if (engine.scenes().hasScene(SavedState::kSplashScene)) return SavedState::kSplashScene;
    if (engine.scenes().hasScene(SavedState::kMainMenuScene)) return SavedState::kMainMenuScene;
    return SavedState::sceneForLevelIndex(SavedState::levelIndex(engine.prefs()));
}

// The ad package's configuration: config.json beside the preferences (optional), then the command line.
bool loadAdsConfig(const fs::path& file, const CommandLine& cl, std::string& error) {
    AdsConfig config;
    std::error_code ec;
    if (fs::exists(file, ec)) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) {
            error = "cannot read " + file.string();
            return false;
        }
        auto parsed = AdsConfig::parse(text.str(), error);
        if (!parsed) {
            error = file.string() + ": " + error;
            return false;
        }
        config = std::move(*parsed);
    }
    if (!cl.remoteConfig.empty()) config.remoteConfigUrl = cl.remoteConfig;
    AdsConfig::current() = std::move(config);
    return true;
}

// An output file that can be written: not a folder, in a folder that exists and can be written in.
// Checked before anything is written, so bad output paths leave the data folder untouched.
bool checkOutputPath(const std::string& path, const char* what, std::string& error) {
    std::error_code ec;
    const fs::path p(path);
    if (fs::is_directory(p, ec)) {
        error = std::string(what) + " " + path + " is a folder";
        return false;
    }
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, ec)) {
        error = std::string("cannot write ") + what + " " + path + ": there is no folder " + folder.string();
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0 || (fs::exists(p, ec) && ::access(p.c_str(), W_OK) != 0)) {
        error = std::string("cannot write ") + what + " " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

struct LogFile {
    std::FILE* file = nullptr;
    ~LogFile() {
        if (file) std::fclose(file);
    }
};

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto parsed = parseCommandLine(argc, argv, error);
    if (!parsed) return fail(error);
    const CommandLine& cl = *parsed;
    if (cl.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }

    // 1. Check everything that can be checked without touching the disk.
    if (!cl.scene.empty() && !sceneExists(cl.scene)) return fail("there is no scene named \"" + cl.scene + "\"");
    std::optional<ReplayPlayer> player;
    if (!cl.script.empty()) {
        auto events = loadReplay(cl.script, error, cl.seconds > 0 ? cl.seconds : kMaxRunSeconds);
        if (!events) return fail(error);
        player.emplace(std::move(*events));
    }
    const bool window = cl.headless == false && cl.screenshot.empty();
#if CW_HAVE_SDL
    if (window && !cw::displayAvailable())
        return fail("no display is available: use --headless (with --autoplay or --script) or --screenshot FILE.png");
#else
    if (window || !cl.screenshot.empty())
        return fail("this build has no window or renderer: use --headless");
#endif

    for (const auto& [path, what] : {std::pair{cl.logFile, "the log file"}, {cl.events, "the event file"},
                                     {cl.record, "the recording"}, {cl.screenshot, "the screenshot"},
                                     {cl.frameStats, "the frame statistics"}})
        if (!path.empty() && !checkOutputPath(path, what, error)) return fail(error);

    // 2. Outputs: log, event file and recording, then the data folder.
    LogFile logFile;
    if (!cl.logFile.empty()) {
        logFile.file = std::fopen(cl.logFile.c_str(), "w");
        if (!logFile.file) return fail("cannot write the log file " + cl.logFile);
    }
    cw::setLogSink([&logFile](cw::LogLevel level, std::string_view text) {
        if (logFile.file) {
            std::fprintf(logFile.file, "[%s] %.*s\n", cw::logLevelName(level), int(text.size()), text.data());
            std::fflush(logFile.file);
        }
        if (level >= cw::LogLevel::Warning)
            std::fprintf(stderr, "[%s] %.*s\n", cw::logLevelName(level), int(text.size()), text.data());
    });
    if (!cl.events.empty() && !AnalyticsManager::addFileSink(cl.events, &error, false)) return fail(error);
    LogFile statsFile;
    if (!cl.frameStats.empty()) {
        statsFile.file = std::fopen(cl.frameStats.c_str(), "w");
        if (!statsFile.file) return fail("cannot write the frame statistics " + cl.frameStats);
    }
    std::optional<cw::FrameStats> stats;
    if (statsFile.file)
        stats.emplace([&statsFile](std::string_view line) {
            std::fprintf(statsFile.file, "%.*s\n", int(line.size()), line.data());
        });
    // The summary line at exit, in the file and the log.
    struct StatsSummary {
        std::optional<cw::FrameStats>& stats;
        LogFile& file;
        ~StatsSummary() {
            if (!stats) return;
            const std::string line = stats->summary();
            std::fprintf(file.file, "%s\n", line.c_str());
            std::fflush(file.file);
            cw::logInfo(line);
        }
    } statsSummary{stats, statsFile};
    using Clock = std::chrono::steady_clock;
    const auto msSince = [](Clock::time_point t) {
        return std::chrono::duration<float, std::milli>(Clock::now() - t).count();
    };
    ReplayRecorder recorder;
    if (!cl.record.empty() && !recorder.open(cl.record, error)) return fail(error);
    const fs::path dataDir = cl.dataDir.empty() ? defaultDataDir() : fs::path(cl.dataDir);
    if (!loadAdsConfig(dataDir / "config.json", cl, error)) return fail(error);
    // The preferences (a durable write when the file is new) and the art's sizes, anchors and outlines
    // (which the scenes are laid out by). In a window they are read on a thread while the window
    // opens (SDL video comes up first, before any thread), which takes longer than both.
    struct Reads {
        std::unique_ptr<cw::Preferences> prefs;
        std::string prefsError;
        cw::SpriteCatalog catalog;
        std::string catalogError;
    };
    const auto read = [dataDir] {
        Reads r;
        r.prefs = cw::openSqlitePreferences(dataDir, &r.prefsError);
        const char* env = std::getenv("CW_ASSETS_DIR");
        if (!cw::loadSpriteCatalog(env && *env ? env : CW_ASSETS_DIR, r.catalog, &r.catalogError))
            r.catalogError = "the art description is missing: " + r.catalogError;
        return r;
    };
#if CW_HAVE_SDL
    cw::WindowOptions opts;
    opts.width = cl.width;
    opts.height = cl.height;
    std::unique_ptr<cw::PreparedWindow> prepared;
    std::string windowError;
    Reads reads;
    if (window) {
        std::future<Reads> reading;
        prepared = cw::prepareWindow(opts, &windowError, [&] { reading = std::async(std::launch::async, read); });
        reads = reading.valid() ? reading.get() : read();
    } else {
        reads = read();
    }
#else
    Reads reads = read();
#endif
    auto prefs = std::move(reads.prefs);
    if (!prefs) return fail(reads.prefsError);
    if (!AnalyticsManager::addFileSink((dataDir / "events.jsonl").string(), &error)) return fail(error);

    // 3. The engine, its scenes and the first scene.
    cw::HeadlessServices headlessServices;
#if CW_HAVE_SDL
    cw::SdlServices windowServices;
    cw::Services& services = window ? static_cast<cw::Services&>(windowServices) : headlessServices;
#else
    cw::Services& services = headlessServices;
#endif
    cw::EngineConfig cfg;
    cfg.preferences = prefs.get();
    cfg.services = &services;
    cfg.seed = cl.seed.value_or(window ? uint64_t(std::random_device{}()) : 0x5eedu);
    cfg.audioOutput = window;
    cw::Engine engine(cfg);
    // One engine step, timed when frame statistics are asked for (the modes without a renderer).
    const auto timedStep = [&](float dt) {
        const auto t0 = Clock::now();
        engine.step(dt);
        if (stats) {
            cw::FrameTimes t;
            t.update = t.interval = msSince(t0);
            stats->add(t);
        }
    };
    cw::CurlHttpClient http(engine.dispatcher()); // destroyed before the engine and its dispatcher
    engine.setHttp(&http);
    headlessServices.setClock(&engine.time().time);
    if (reads.catalogError.empty()) engine.sprites() = std::move(reads.catalog);
    else cw::logError(reads.catalogError);
    registerAllScenes(engine);
    const std::string start = firstScene(engine, cl);
    if (!cl.scene.empty() && !AdsConfig::current().remoteConfigUrl.empty()) {
        // A scene run with a remote configuration gets the ad facade the splash would have started.
        auto* ads = engine.createObject("AdsManager")->addComponent<AdsManager>();
        ads->Initialize_AdNetworks();
    }
    if (!engine.scenes().loadSceneNow(start)) return fail("the scene \"" + start + "\" is not built yet");

    std::optional<AutoplayBot> bot;
    if (cl.autoplay) bot.emplace(engine, cl.levels);
    uint64_t frame = 0;
    auto recordFrame = [&] {
        for (const auto& e : engine.input().frameEvents())
            recorder.write(frame, engine.time().time, e.kind == cw::PointerEvent::Kind::Down ? "down"
                                  : e.kind == cw::PointerEvent::Kind::Up ? "up" : "move",
                           e.position, engine.input().screenSize());
    };
    auto botResult = [&] {
        std::printf("%s\n", bot->message().empty() ? "autoplay: time limit reached" : bot->message().c_str());
        switch (bot->status()) {
        case AutoplayBot::Status::Done:
            return 0;
        case AutoplayBot::Status::MissingLevel:
            std::fprintf(stderr, "carwash: %s\n", bot->message().c_str());
            return 4;
        default:
            return 1;
        }
    };

#if CW_HAVE_SDL
    if (!cl.screenshot.empty()) {
        // Steps at the fixed step (with the bot or the script driving, if asked) up to --at, then draws.
        auto target = cw::OffscreenRenderer::create(cl.width, cl.height, &error);
        if (!target) return fail(error);
        target->attach(engine);
        while (engine.time().time + 1e-6 < cl.at) {
            if (bot) bot->beforeFrame();
            if (player) player->feed(frame, engine.time().time + kFixedStep * engine.time().timeScale, engine.input());
            timedStep(kFixedStep);
            ++frame;
        }
        const auto t0 = Clock::now();
        target->render(engine);
        if (stats) {
            cw::FrameTimes t;
            t.build = target->renderer().lastTiming().build;
            t.submit = target->renderer().lastTiming().submit;
            const auto t1 = Clock::now();
            target->finish();
            t.wait = msSince(t1);
            t.interval = msSince(t0);
            stats->add(t);
        }
        target->finish();
        // Start-up benchmarks read this line (the wall clock, comparable with the launch).
        const auto renderedAt = std::chrono::system_clock::now().time_since_epoch();
        cw::logInfo("offscreen: frame rendered at " +
                    std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(renderedAt).count()) +
                    " ms");
        // A picture that did not reach the disk is a failed run, not bad input.
        if (!target->writePng(cl.screenshot, &error)) {
            std::fprintf(stderr, "carwash: %s\n", error.c_str());
            return 1;
        }
        return finish(*prefs, 0);
    }
    if (window) {
        if (!prepared) {
            cw::logError(windowError);
            return finish(*prefs, 1);
        }
        // Recordings and replays step the game like the headless mode does, so they replay exactly.
        if (player || !cl.record.empty()) opts.fixedStep = kFixedStep;
        if (stats) opts.frameStats = &*stats;
        // The first frame's input comes before the loop's first step.
        if (bot) bot->beforeFrame();
        if (player) player->feed(frame, engine.time().time + kFixedStep, engine.input());
        const int code = cw::runWindow(engine, opts, [&] {
            recordFrame();
            ++frame;
            if (bot) {
                bot->beforeFrame();
                if (bot->status() != AutoplayBot::Status::Running) return false;
            }
            if (player) player->feed(frame, engine.time().time + engine.time().deltaTime, engine.input());
            return true;
        }, std::move(prepared));
        return finish(*prefs, bot ? botResult() : code);
    }
#endif

    // 4. Headless: a fixed time step, as fast as the machine allows.
    const double limit = cl.seconds > 0 ? cl.seconds : (bot ? 3600.0 : player ? kMaxRunSeconds : 10.0);
    while (engine.time().time < limit) {
        if (bot) {
            bot->beforeFrame();
            if (bot->status() != AutoplayBot::Status::Running) break;
        }
        if (player) {
            player->feed(frame, engine.time().time + kFixedStep * engine.time().timeScale, engine.input());
            if (player->finished() && cl.seconds <= 0) {
                timedStep(kFixedStep);
                break;
            }
        }
        timedStep(kFixedStep);
        recordFrame();
        ++frame;
        if (headlessServices.quitRequested()) break;
    }
    return finish(*prefs, bot ? botResult() : 0);
}
