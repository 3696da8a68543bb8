#pragma once
// The command line of carwash: modes and options. Parsing never touches the disk.
#include <optional>
#include <string>

// The longest run: --seconds and --at, and every frame and time of a replayed script, stay within it.
inline constexpr double kMaxRunSeconds = 36000;

struct CommandLine {
    bool headless = false;
    bool autoplay = false;
    std::string scene;      // empty: the game's first scene
    std::string screenshot; // PNG path: render one frame offscreen and exit
    float at = 0;           // seconds of game time before the screenshot
    int width = 540, height = 960;
    std::string events;     // extra JSON-lines event file
    std::string script;     // pointer input to replay
    std::string record;     // where to record pointer input
    std::string dataDir;    // preferences and event log; empty: the user's data folder
    std::string logFile;
    std::string frameStats; // per-frame timings and their summary (FrameStats.h)
    std::string remoteConfig; // http(s) URL of the remote settings document; empty: config.json's
    std::optional<unsigned long long> seed;
    int levels = 1;
    float seconds = 0; // headless without a bot or script: how long to run
    bool help = false;
};

// Parses argv; on bad input returns nothing and sets `error` to one sentence.
std::optional<CommandLine> parseCommandLine(int argc, char** argv, std::string& error);
const char* usageText();
