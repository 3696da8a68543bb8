/*
 * Loads a script of pointer and back-key input, one JSON object per line, plays it into cw::Input,
 * and records input in the same form. loadReplay reads under size caps and hands each line that is
 * not blank to parseReplayLine; one bad line rejects the whole script. ReplayPlayer::feed then
 * walks the events with a cursor that only moves forward, which is why the loader insists on
 * frames that do not decrease. Positions are stored as fractions of the screen, so a recording can
 * be played at another window size.
 */
#include "app/Replay.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

std::optional<ReplayEvent> parseReplayLine(const std::string& line, std::string& error) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test turns into an ordinary error.
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    ReplayEvent e;
    // The parser marks only integers without a minus sign as unsigned, so -1 and 3.0 are both
    // refused.
    if (!j.contains("frame") || !j["frame"].is_number_unsigned()) {
        error = "\"frame\" must be a whole number";
        return std::nullopt;
    }
    e.frame = j["frame"].get<uint64_t>();
    if (j.contains("time")) {
        // A negative time must not get in: feed and replayLine both read it as "no time given".
        if (!j["time"].is_number() || j["time"].get<double>() < 0) {
            error = "\"time\" must be a number of seconds";
            return std::nullopt;
        }
        e.time = j["time"].get<double>();
    }
    if (!j.contains("event") || !j["event"].is_string()) {
        error = "\"event\" must be a string";
        return std::nullopt;
    }
    e.event = j["event"].get<std::string>();
    const bool pointer = e.event == "down" || e.event == "move" || e.event == "up";
    if (!pointer && e.event != "back_down" && e.event != "back_up") {
        error = "unknown event \"" + e.event + "\"";
        return std::nullopt;
    }
    if (pointer) {
        // The range reaches one screen beyond each edge, so a drag may leave the window: x = 1.5
        // on a screen 540 wide is 810. Back-key events skip this check and need no position.
        for (const char* k : {"x", "y"})
            if (!j.contains(k) || !j[k].is_number() || j[k].get<double>() < -1 || j[k].get<double>() > 2) {
                error = std::string("\"") + k + "\" must be a screen fraction";
                return std::nullopt;
            }
        e.x = j["x"].get<float>();
        e.y = j["y"].get<float>();
    }
    return e;
}

std::optional<std::vector<ReplayEvent>> loadReplay(const std::string& path, std::string& error,
                                                   double maxSeconds) {
    std::error_code ec;
    // Some systems open a folder as a stream that yields nothing, which would pass for an empty
    // script. With `ec` a missing path does not throw; it gives false and fails at the open below.
    if (std::filesystem::is_directory(path, ec)) {
        error = "the script " + path + " is a folder";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the script " + path;
        return std::nullopt;
    }
    const double maxFrames = maxSeconds * 60; // frames at the fixed 1/60 s step
    std::vector<ReplayEvent> events;
    std::string line;
    int number = 0;
    uint64_t lastFrame = 0;
    size_t total = 0;
    // getline with caps: /dev/zero or a file with no line breaks would otherwise be read without end.
    bool tooLong = false;
    // Gives true with the next line, without its newline, and also for a last line that has none.
    // False means either the end of the file or a cap reached; `tooLong` tells them apart.
    auto readLine = [&]() {
        line.clear();
        for (int c; (c = in.get()) != std::char_traits<char>::eof();) {
            if (++total > kMaxScriptBytes || line.size() >= kMaxScriptLine) return !(tooLong = true);
            if (c == '\n') return true;
            line += char(c);
        }
        return !line.empty();
    };
    while (readLine()) {
        ++number;
        // Blank lines are skipped after counting, so the numbers in errors match the file. A "\r"
        // counts as blank because binary mode keeps it.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::string why;
        auto e = parseReplayLine(line, why);
        if (!e) {
            error = "script " + path + " line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
        // Equal frames are fine, since several events may fall in one frame.
        if (e->frame < lastFrame) {
            error = "script " + path + " line " + std::to_string(number) + ": frames must not go back";
            return std::nullopt;
        }
        // Both bounds apply whichever one feed goes by: with a limit of 10 s, frame 601 is refused
        // even if its time is 5.
        if (double(e->frame) > maxFrames || e->time > maxSeconds) {
            error = "script " + path + " line " + std::to_string(number) + ": past the run's limit of " +
                    std::to_string(int(maxSeconds)) + " s";
            return std::nullopt;
        }
        lastFrame = e->frame;
        events.push_back(*e);
    }
    // The loop ends the same way for a cap as for the end of the file, so without this test a
    // cut-off script would be returned as complete. The refused line was never counted, hence
    // `number + 1`.
    if (tooLong) {
        error = total > kMaxScriptBytes ? "the script " + path + " is larger than " +
                                              std::to_string(kMaxScriptBytes >> 20) + " MiB"
                                        : "script " + path + " line " + std::to_string(number + 1) +
                                              " is longer than " + std::to_string(kMaxScriptLine) + " bytes";
        return std::nullopt;
    }
    return events;
}

// Writes what parseReplayLine reads back, leaving out a negative time, and the position of
// back-key events.
std::string replayLine(const ReplayEvent& e) {
    nlohmann::json j;
    j["frame"] = e.frame;
    if (e.time >= 0) j["time"] = e.time;
    j["event"] = e.event;
    if (e.event == "down" || e.event == "move" || e.event == "up") {
        j["x"] = e.x;
        j["y"] = e.y;
    }
    return j.dump();
}

void ReplayPlayer::feed(uint64_t frame, double frameTime, cw::Input& input) {
    const cw::Vec2 screen = input.screenSize();
    auto due = [&](const ReplayEvent& e) {
        // A time, when present, decides alone and the frame is ignored. The small margin absorbs
        // rounding in summed frame times: an event at 0.5 is still due at 0.4999999.
        return e.time >= 0 ? e.time <= frameTime + 1e-6 : e.frame <= frame;
    };
    // Plays everything due, in script order, so events of skipped frames are caught up in one
    // call. The first event not yet due holds back all those after it.
    while (m_next < m_events.size() && due(m_events[m_next])) {
        const ReplayEvent& e = m_events[m_next++];
        const cw::Vec2 p{e.x * screen.x, e.y * screen.y};
        if (e.event == "down")
            input.queuePointer(cw::PointerEvent::Kind::Down, p);
        else if (e.event == "move")
            input.queuePointer(cw::PointerEvent::Kind::Move, p);
        else if (e.event == "up")
            input.queuePointer(cw::PointerEvent::Kind::Up, p);
        else if (e.event == "back_down")
            input.setBackKeyHeld(true);
        else if (e.event == "back_up")
            input.setBackKeyHeld(false);
    }
}

bool ReplayRecorder::open(const std::string& path, std::string& error) {
    // "w" empties an existing file of that name.
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file) error = "cannot write the recording " + path;
    return m_file != nullptr;
}

void ReplayRecorder::write(uint64_t frame, double time, const char* event, cw::Vec2 pos, cw::Vec2 screen) {
    if (!m_file) return;
    // A screen side of zero gives a fraction of 0 instead of a division by zero. Otherwise 270 on
    // a width of 540 is stored as 0.5, and feed multiplies it back.
    ReplayEvent e{frame, event, screen.x > 0 ? pos.x / screen.x : 0, screen.y > 0 ? pos.y / screen.y : 0,
                  time};
    const std::string line = replayLine(e) + "\n";
    std::fwrite(line.data(), 1, line.size(), m_file);
    // Flushing after each event keeps the recording usable up to the last one if the program
    // crashes.
    std::fflush(m_file);
}

ReplayRecorder::~ReplayRecorder() {
    // fclose must not be given null, which is what `m_file` holds after a failed open.
    if (m_file) std::fclose(m_file);
}
