// The command line and the replay format of the carwash executable.
#include "app/CommandLine.h"
#include "app/Replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Checks how command-line words become options and how recorded input is read and played back.
// parse() puts a program name in front of the words and calls parseCommandLine, which returns an
// empty optional and fills `error` on bad input. The replay tests work inwards from whole files
// and their limits, through single lines and their round trip, to a player feeding events into
// cw::Input.
std::optional<CommandLine> parse(std::vector<const char*> args, std::string& error) {
    std::vector<char*> argv;
    // The casts only satisfy the char** signature; the words are string literals, so the parser
    // must not write to them.
    argv.push_back(const_cast<char*>("carwash"));
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    return parseCommandLine(int(argv.size()), argv.data(), error);
}

} // namespace

TEST(AppCommandLine, ReadsTheModesAndOptions) {
    std::string error;
    auto c = parse({"--headless", "--autoplay", "--levels", "3", "--scene", "ZevOzad_Level1 (New)", "--seed", "42",
                    "--size", "720x1280", "--at", "2.5"},
                   error);
    ASSERT_TRUE(c) << error;
    EXPECT_TRUE(c->headless && c->autoplay);
    EXPECT_EQ(3, c->levels);
    EXPECT_EQ("ZevOzad_Level1 (New)", c->scene);
    EXPECT_EQ(42u, c->seed.value());
    EXPECT_EQ(720, c->width);
    EXPECT_EQ(1280, c->height);
    EXPECT_FLOAT_EQ(2.5f, c->at);
}

TEST(AppCommandLine, BadInputIsOneClearError) {
    // Each entry is a whole command line. Some sit just outside a rule: 18446744073709551616 is
    // 2^64, one more than a 64-bit seed holds; " 2" has a leading blank that many number readers
    // skip; "0x64x64" could pass for a hexadecimal number; "10x10" is well formed but too small,
    // while a side of 64 is accepted.
    const std::vector<std::vector<const char*>> bad = {
        {"--frobnicate"},         {"--scene"},           {"--size", "big"},     {"--size", "10x10"},
        {"--levels", "0"},        {"--levels", "1.5"},   {"--seed", "-1"},      {"--at", "soon"},
        {"--autoplay", "--script", "x.jsonl"},
        // Accepted before as NaN, truncated or silently defaulted.
        {"--seconds", "nan"},     {"--at", "nan"},       {"--at", "inf"},       {"--size", "nanx100"},
        {"--size", "64.5x100.9"}, {"--size", "0x64x64"}, {"--data-dir", ""},    {"--events", ""},
        {"--seed", "18446744073709551616"},               {"--seed", "1e3"},     {"--levels", " 2"},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(parse(args, error)) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
        EXPECT_EQ(std::string::npos, error.find('\n')) << "one line";
    }
}

TEST(AppCommandLine, EveryUnsigned64BitSeedIsAccepted) {
    std::string error;
    // 2^64 - 1 is the largest seed. A detour through double would round it up to 2^64, so this
    // also pins exact integer parsing.
    auto c = parse({"--seed", "18446744073709551615", "--size", "64x8192"}, error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(18446744073709551615ull, c->seed.value());
    EXPECT_EQ(8192, c->height);
}

// A huge frame or time waited for ever, a folder replayed as an empty script, /dev/zero read without end.
TEST(AppReplay, ScriptsBeyondTheRunsLimitsAreRefused) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "carwash-replay-limits";
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of its statement, so the file is complete before its
    // path is returned.
    auto script = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    struct Case {
        std::string path;
        const char* why;
    };
    // Frame 2160001 is one past the last frame accepted below. The 5000 blanks form one line that
    // is too long, and /dev/zero never yields a line end, so reading must stop at a length and not
    // wait for a newline.
    const Case cases[] = {
        {script("frame.jsonl", R"({"frame":18446744073709551615,"event":"back_down"})"), "limit"},
        {script("time.jsonl", R"({"frame":1,"time":1e300,"event":"back_down"})"), "limit"},
        {script("late.jsonl", R"({"frame":2160001,"event":"back_down"})"), "limit"},
        {script("long.jsonl", std::string(5000, ' ')), "longer"},
        {dir.string(), "folder"},
        {"/dev/zero", "longer"},
    };
    for (const Case& k : cases) {
        std::string error;
        EXPECT_FALSE(loadReplay(k.path, error, kMaxRunSeconds)) << k.path;
        EXPECT_NE(error.find(k.why), std::string::npos) << error;
    }
    std::string error;
    const std::string ok = script("ok.jsonl", "{\"frame\":2160000,\"event\":\"back_down\"}\n");
    EXPECT_TRUE(loadReplay(ok, error, kMaxRunSeconds)) << error;
    // The same file passes with the longest run and fails with 10 s, so the frame limit follows
    // the run length given.
    EXPECT_FALSE(loadReplay(ok, error, 10)) << "past --seconds 10";
    std::filesystem::remove_all(dir);
}

TEST(AppReplay, ParsesGoodLinesAndNamesWhatIsWrongWithBadOnes) {
    std::string error;
    auto e = parseReplayLine(R"({"frame":12,"time":0.2,"event":"down","x":0.5,"y":0.25})", error);
    ASSERT_TRUE(e) << error;
    EXPECT_EQ(12u, e->frame);
    EXPECT_DOUBLE_EQ(0.2, e->time);
    EXPECT_EQ("down", e->event);
    EXPECT_FLOAT_EQ(0.25f, e->y);
    // Writing the event out and reading it back must keep it, so that recordings can be replayed.
    auto again = parseReplayLine(replayLine(*e), error);
    ASSERT_TRUE(again);
    EXPECT_EQ(e->frame, again->frame);
    EXPECT_FLOAT_EQ(e->x, again->x);

    // In order: no JSON, not an object, no frame, a negative frame, an unknown event, a move
    // without y, and a time that is not a number.
    const char* bad[] = {
        "not json", R"([1,2])", R"({"event":"down","x":0,"y":0})", R"({"frame":-3,"event":"up","x":0,"y":0})",
        R"({"frame":1,"event":"jump"})", R"({"frame":1,"event":"move","x":0.5})", R"({"frame":1,"time":"x","event":"back_down"})",
    };
    for (const char* line : bad) {
        // Cleared so that a message from the previous line cannot pass for this one's.
        error.clear();
        EXPECT_FALSE(parseReplayLine(line, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(AppReplay, TimedEventsReplayByGameTimeUntimedOnesByFrame) {
    cw::Input input;
    input.setScreenSize({1000, 2000});
    // The last field is the time; -1 marks an event that goes by frame. The release carries frame
    // 2 but also time 1.0, and the time wins: at frame 4 and 0.9 s it is still held back.
    ReplayPlayer player({{5, "down", 0.5f, 0.5f, -1}, {2, "up", 0.5f, 0.5f, 1.0}});
    player.feed(4, 0.9, input); // neither due: frame 5 not reached, time 1.0 not reached
    // Fed events show in the pointer state only after beginFrame(), so each check follows feed,
    // then beginFrame.
    input.beginFrame();
    EXPECT_FALSE(input.pointerDown());
    player.feed(5, 0.95, input); // the frame-numbered press is due; the timed release is not
    input.beginFrame();
    EXPECT_TRUE(input.pointerDown());
    // Replay positions are fractions of the screen: 0.5 of 1000 by 2000 gives (500, 1000).
    EXPECT_EQ(cw::Vec2(500, 1000), input.pointerPosition());
    EXPECT_FALSE(player.finished());
    // Reaching the time exactly is enough: 1.0 releases the event stamped 1.0.
    player.feed(6, 1.0, input);
    input.beginFrame();
    EXPECT_TRUE(input.pointerUp());
    EXPECT_TRUE(player.finished());
}
