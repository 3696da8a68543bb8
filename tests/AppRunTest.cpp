// The carwash executable on hostile command lines: each is refused with exit code 2 and one line, and
// the data folder is left as it was (here: never created).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the built program through the shell and judges it by exit code, printed text and what it
// leaves on disk. SetUp finds the binary through CW_BUILD_DIR, skipping the test without one, and
// makes a temporary folder; run() executes one command line there and output() reads back what it
// printed. Each run overwrites that text, so output() describes the latest run only.
class AppRun : public ::testing::Test {
protected:
    void SetUp() override {
        const char* build = std::getenv("CW_BUILD_DIR");
        if (!build || !fs::exists(fs::path(build) / "carwash")) GTEST_SKIP() << "no carwash binary";
        binary_ = fs::path(build) / "carwash";
        // The process id keeps test processes running side by side out of each other's folders.
        dir_ = fs::temp_directory_path() / ("carwash-apprun-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code remove_all reports failure instead of throwing, so clean-up cannot
        // fail a finished test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs carwash with `args` (shell words) on the data folder dir_/data; returns its exit code.
    int run(const std::string& args, const std::string& env = {}) {
        // `args` goes in unquoted, so callers must quote paths themselves. DISPLAY is removed so
        // that the run does not depend on a desktop session.
        const std::string command = "env -u DISPLAY " + env + " '" + binary_.string() + "' --data-dir '" +
                                    (dir_ / "data").string() + "' " + args + " >'" +
                                    (dir_ / "out.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        // -1 stands for anything but a normal exit and matches neither 0 nor 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output() const {
        std::ifstream in(dir_ / "out.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path binary_, dir_;
};

TEST_F(AppRun, BadInputIsRefusedBeforeTheDataFolderIsTouched) {
    fs::create_directories(dir_ / "folder");
    std::ofstream(dir_ / "huge.jsonl") << R"({"frame":18446744073709551615,"event":"back_down"})"
                                       << "\n";
    const std::vector<std::string> cases = {
        "--headless --events '" + (dir_ / "missing" / "e.jsonl").string() + "'",
        "--headless --record '" + (dir_ / "folder").string() + "'",
        "--headless --log '" + (dir_ / "missing" / "log.txt").string() + "'",
        "--screenshot '" + (dir_ / "missing" / "s.png").string() + "'",
        "--headless --script '" + (dir_ / "folder").string() + "'",
        "--headless --script /dev/zero",
        "--headless --script '" + (dir_ / "huge.jsonl").string() + "'",
        "--headless --seconds nan",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        EXPECT_EQ(run(args), 2) << output();
        // The fixture never creates this folder, so its mere existence shows that a run got too
        // far.
        EXPECT_FALSE(fs::exists(dir_ / "data")) << "the data folder was touched";
        const std::string out = output();
        // The first line end must be the last character, so a second line fails.
        EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
    }
    // Comes after the --data-dir that run() adds, so an empty value is refused even when a good
    // one precedes it.
    EXPECT_EQ(run("--headless --data-dir ''"), 2);
}

TEST_F(AppRun, TheLargestSeedRunsAndARunWithoutEventsSucceeds) {
    EXPECT_EQ(run("--headless --seconds 0.1 --seed 18446744073709551615"), 0) << output();
    // The counterpart of the refusals above: an accepted run does create the data folder.
    EXPECT_TRUE(fs::exists(dir_ / "data" / "preferences.db"));
}

// /dev/full opens normally but fails on writing, so the error appears only when the picture is
// saved.
TEST_F(AppRun, AScreenshotThatCannotBeWrittenFailsTheRun) {
    if (::access("/dev", W_OK) != 0) GTEST_SKIP() << "/dev/full is refused before the run here";
    // The GL driver's own allocations outlive the run: not this test's business.
    const int code =
        run("--screenshot /dev/full --scene RenderTest --at 0 --size 90x160", "ASAN_OPTIONS=detect_leaks=0");
    const std::string out = output();
    // Checked before the exit code, since a machine without a renderer fails for a different
    // reason.
    if (out.find("offscreen") != std::string::npos) GTEST_SKIP() << "no offscreen renderer: " << out;
    EXPECT_NE(code, 0) << out;
    EXPECT_NE(out.find("cannot write /dev/full"), std::string::npos) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
}

} // namespace
