// The command line and the replay format of the carwash executable.
#include "app/CommandLine.h"
#include "app/Replay.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::optional<CommandLine> parse(std::vector<const char*> args, std::string& error) {
    std::vector<char*> argv;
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
    const std::vector<std::vector<const char*>> bad = {
        {"--frobnicate"},         {"--scene"},           {"--size", "big"},     {"--size", "10x10"},
        {"--levels", "0"},        {"--levels", "1.5"},   {"--seed", "-1"},      {"--at", "soon"},
        {"--autoplay", "--script", "x.jsonl"},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(parse(args, error)) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
        EXPECT_EQ(std::string::npos, error.find('\n')) << "one line";
    }
}

TEST(AppReplay, ParsesGoodLinesAndNamesWhatIsWrongWithBadOnes) {
    std::string error;
    auto e = parseReplayLine(R"({"frame":12,"time":0.2,"event":"down","x":0.5,"y":0.25})", error);
    ASSERT_TRUE(e) << error;
    EXPECT_EQ(12u, e->frame);
    EXPECT_DOUBLE_EQ(0.2, e->time);
    EXPECT_EQ("down", e->event);
    EXPECT_FLOAT_EQ(0.25f, e->y);
    auto again = parseReplayLine(replayLine(*e), error);
    ASSERT_TRUE(again);
    EXPECT_EQ(e->frame, again->frame);
    EXPECT_FLOAT_EQ(e->x, again->x);

    const char* bad[] = {
        "not json", R"([1,2])", R"({"event":"down","x":0,"y":0})", R"({"frame":-3,"event":"up","x":0,"y":0})",
        R"({"frame":1,"event":"jump"})", R"({"frame":1,"event":"move","x":0.5})", R"({"frame":1,"time":"x","event":"back_down"})",
    };
    for (const char* line : bad) {
        error.clear();
        EXPECT_FALSE(parseReplayLine(line, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(AppReplay, TimedEventsReplayByGameTimeUntimedOnesByFrame) {
    cw::Input input;
    input.setScreenSize({1000, 2000});
    ReplayPlayer player({{5, "down", 0.5f, 0.5f, -1}, {2, "up", 0.5f, 0.5f, 1.0}});
    player.feed(4, 0.9, input); // neither due: frame 5 not reached, time 1.0 not reached
    input.beginFrame();
    EXPECT_FALSE(input.pointerDown());
    player.feed(5, 0.95, input); // the frame-numbered press is due; the timed release is not
    input.beginFrame();
    EXPECT_TRUE(input.pointerDown());
    EXPECT_EQ(cw::Vec2(500, 1000), input.pointerPosition());
    EXPECT_FALSE(player.finished());
    player.feed(6, 1.0, input);
    input.beginFrame();
    EXPECT_TRUE(input.pointerUp());
    EXPECT_TRUE(player.finished());
}
