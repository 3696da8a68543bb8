// Render check over every level scene of the scene table that is registered: the bot plays each level
// headless and notes its busiest moment (the most sprites and particles on show while a task is under
// way); the game itself then draws that moment offscreen (carwash --screenshot), and the picture must be
// neither blank nor the same as another level's. A new level joins by being registered.
#if defined(CW_HAVE_SDL)

#include "app/Autoplay.h"
#include "director/GameController.h"
#include "platform/Particles.h"
#include "platform/SceneManager.h"
#include "platform/Sprite.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/Scenes.h"
#include "shell/SavedState.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace fs = std::filesystem;

namespace {

// The pictures are small: the checks need the content, not the detail.
constexpr int kW = 270, kH = 480;
constexpr uint64_t kSeed = 7;

// Sprites and particles on show: what makes a frame busy.
int busyness(const cw::GameObject* o) {
    if (!o->activeInHierarchy()) return 0;
    int n = 0;
    if (const auto* s = o->getComponent<cw::SpriteRenderer>(); s && s->enabled() && s->color.a > 0.05f) ++n;
    if (const auto* p = o->getComponent<cw::ParticleSystem>()) n += int(p->particles().size());
    for (const cw::GameObject* c : o->children())
        n += busyness(c);
    return n;
}

struct Shot {
    std::string scene;
    double at = 0;
    std::vector<uint8_t> rgb; // kW x kH
};

class LevelShots : public ::testing::Test {
protected:
    void SetUp() override {
        const char* build = std::getenv("CW_BUILD_DIR");
        if (!build || !fs::exists(fs::path(build) / "carwash")) GTEST_SKIP() << "no carwash binary";
        binary_ = fs::path(build) / "carwash";
        dir_ = fs::temp_directory_path() / ("carwash-levelshots-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Plays `scene` headless as the screenshot run will, and answers the game time of its busiest frame.
    static double busiestMoment(const std::string& scene) {
        cw::Harness::Options o;
        o.screen = {float(kW), float(kH)};
        o.seed = kSeed;
        cw::Harness h(std::move(o));
        registerScenes(h.engine());
        EXPECT_TRUE(h.engine().scenes().loadSceneNow(scene));
        AutoplayBot bot(h.engine(), 1);
        double best = 0;
        int most = -1;
        for (int frame = 0; bot.status() == AutoplayBot::Status::Running && h.engine().time().time < 600;
             ++frame) {
            bot.beforeFrame();
            h.step();
            const GameController* gc = GameController::instance.get();
            if (!gc || frame % 6 != 0) continue;
            // Only while the level is being played: not the intro, not the completion.
            if (gc->lvlMainMenuOBJ_withChar && gc->lvlMainMenuOBJ_withChar->activeInHierarchy()) continue;
            if (gc->levelCompletedImage && gc->levelCompletedImage->activeInHierarchy()) continue;
            if (gc->isTaskComplete_forUpdate) continue;
            int n = 0;
            for (const cw::GameObject* r : h.engine().roots())
                n += busyness(r);
            if (n > most) {
                most = n;
                best = h.engine().time().time;
            }
        }
        EXPECT_EQ(bot.status(), AutoplayBot::Status::Done) << scene << ": " << bot.message();
        return best;
    }

    // The game's own offscreen picture of `scene` after `at` seconds of the bot's play.
    bool screenshot(const std::string& scene, double at, std::vector<uint8_t>& rgb) {
        const fs::path png = dir_ / "shot.png";
        // The picture is what counts here: the leak checker's tracer stays out of the drawing process (it
        // trips over the software rasteriser's threads at exit).
        const std::string command =
            "env -u DISPLAY ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 '" + binary_.string() +
            "' --data-dir '" + (dir_ / ("data-" + std::to_string(counter_++))).string() + "' --screenshot '" +
            png.string() + "' --scene '" + scene + "' --autoplay --at " + std::to_string(at) + " --seed " +
            std::to_string(kSeed) + " --size " + std::to_string(kW) + "x" + std::to_string(kH) + " >'" +
            (dir_ / "out.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
        int w = 0, h = 0, n = 0;
        unsigned char* px = stbi_load(png.string().c_str(), &w, &h, &n, 3);
        if (!px) return false;
        rgb.assign(px, px + size_t(w) * size_t(h) * 3);
        stbi_image_free(px);
        return w == kW && h == kH;
    }

    fs::path binary_, dir_;
    int counter_ = 0;
};

// How many distinct colours (on a 4-bit grid per channel) a picture holds.
size_t colourCount(const std::vector<uint8_t>& rgb) {
    std::set<int> colours;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        colours.insert((rgb[i] >> 4) << 8 | (rgb[i + 1] >> 4) << 4 | (rgb[i + 2] >> 4));
    return colours.size();
}

// The share of pixels that differ visibly between two pictures of the same size.
double differingShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t differ = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 24) {
                ++differ;
                break;
            }
    return double(differ) / double(a.size() / 3);
}

TEST_F(LevelShots, EachLevelsBusiestMomentIsDrawnAndUnlikeTheOthers) {
    std::vector<Shot> shots;
    {
        cw::Harness h;
        registerScenes(h.engine());
        for (const char* s : SavedState::kLevelScenes)
            if (h.engine().scenes().hasScene(s)) shots.push_back({s, 0, {}});
    }
    ASSERT_FALSE(shots.empty());
    for (Shot& s : shots) {
        s.at = busiestMoment(s.scene);
        std::printf("%s: busiest at %.2f s of game time\n", s.scene.c_str(), s.at);
        ASSERT_GT(s.at, 0) << s.scene << " never had a task under way";
        ASSERT_TRUE(screenshot(s.scene, s.at, s.rgb)) << s.scene << " at " << s.at << " s: no picture";
        // A drawn level has its backdrop, car, tools and panels: many colours, not a flat fill.
        EXPECT_GT(colourCount(s.rgb), 60u) << s.scene << " at " << s.at << " s looks blank";
    }
    for (size_t i = 0; i < shots.size(); ++i)
        for (size_t j = i + 1; j < shots.size(); ++j)
            EXPECT_GT(differingShare(shots[i].rgb, shots[j].rgb), 0.05)
                << shots[i].scene << " at " << shots[i].at << " s and " << shots[j].scene << " at "
                << shots[j].at << " s look the same";
}

// The comparisons themselves: a flat picture counts as blank, and two pictures apart in one corner only
// count as the same.
TEST(LevelShotsItself, AFlatPictureIsBlankAndACornerApartIsTheSame) {
    std::vector<uint8_t> flat(size_t(kW) * kH * 3, 40);
    EXPECT_LT(colourCount(flat), 2u);
    std::vector<uint8_t> corner = flat;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            corner[(size_t(y) * kW + size_t(x)) * 3] = 250;
    EXPECT_LT(differingShare(flat, corner), 0.05);
}

} // namespace

#endif
