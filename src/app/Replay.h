#pragma once
// Pointer input recorded as JSON lines, one event per line:
//   {"frame":12,"time":0.2,"event":"down","x":0.52,"y":0.31}
// `frame` counts from the start of the run and `time` (optional) is the game clock of that frame in
// seconds; x and y are fractions of the screen (origin bottom-left), so a recording replays at any
// window size. An event with a time replays on the frame that reaches that game time; without a time it
// replays on its frame. Recording and replaying step the game at the fixed 1/60 s in every mode, so a
// play-through recorded in the window replays headless frame for frame.
// Events: "down", "move", "up", "back_down", "back_up".
#include "platform/Input.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct ReplayEvent {
    uint64_t frame = 0;
    std::string event;
    float x = 0, y = 0;
    double time = -1; // game clock, seconds; negative: not recorded
};

// The largest script read (a 10-hour recording at 60 events a second fits).
inline constexpr size_t kMaxScriptBytes = size_t(256) << 20;
inline constexpr size_t kMaxScriptLine = 4096; // bytes; an event line is under 100

// Reads a whole script; on a malformed line, a frame or time past `maxSeconds` of game time, a folder
// or a file or line past its cap returns nothing and says which line and why.
std::optional<std::vector<ReplayEvent>> loadReplay(const std::string& path, std::string& error,
                                                   double maxSeconds);
std::optional<ReplayEvent> parseReplayLine(const std::string& line, std::string& error);
std::string replayLine(const ReplayEvent& e);

// Feeds a script into the input model frame by frame.
class ReplayPlayer {
public:
    explicit ReplayPlayer(std::vector<ReplayEvent> events) : m_events(std::move(events)) {}
    // Queues the events due on the coming frame: its number, and the game time it will reach.
    void feed(uint64_t frame, double frameTime, cw::Input& input);
    bool finished() const { return m_next >= m_events.size(); }

private:
    std::vector<ReplayEvent> m_events;
    size_t m_next = 0;
};

// Records what reaches the input model.
class ReplayRecorder {
public:
    bool open(const std::string& path, std::string& error);
    void write(uint64_t frame, double time, const char* event, cw::Vec2 screenPos, cw::Vec2 screenSize);
    ~ReplayRecorder();

private:
    std::FILE* m_file = nullptr;
};
