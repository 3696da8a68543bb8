// Input and the harness: the one pointer (presses and releases within a frame, position origin
// bottom-left), the back key, the camera's screen mapping, and the harness's records of device calls.
#include "EngineTesting.h"

#include "platform/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using cw::Vec2;

class EngineInput : public ::testing::Test {
protected:
    cw::Harness h;
    cw::Engine& e = h.engine();
    const cw::Input& in = e.input();
};

TEST_F(EngineInput, PressAndReleaseInOneFrameAreBothReported) {
    h.pointerDown({100, 200});
    h.pointerUp({110, 210});
    EXPECT_FALSE(in.pointerDown()) << "events apply at the next step";
    h.step();
    EXPECT_TRUE(in.pointerDown());
    EXPECT_TRUE(in.pointerUp());
    EXPECT_TRUE(in.pointerHeld()) << "held for the frame of a quick tap";
    EXPECT_EQ(Vec2(110, 210), in.pointerPosition());
    h.step();
    EXPECT_FALSE(in.pointerDown() || in.pointerUp() || in.pointerHeld());
}

TEST_F(EngineInput, PointerGoesDownIsHeldMovesAndComesUp) {
    struct Frame {
        bool down, held, up;
    };
    h.pointerDown({10, 10});
    h.step();
    const Frame pressed{in.pointerDown(), in.pointerHeld(), in.pointerUp()};
    h.pointerMove({40, 50});
    h.step();
    const Frame moved{in.pointerDown(), in.pointerHeld(), in.pointerUp()};
    EXPECT_EQ(Vec2(40, 50), in.pointerPosition());
    h.pointerUp({40, 50});
    h.step();
    const Frame released{in.pointerDown(), in.pointerHeld(), in.pointerUp()};
    h.pointerMove({70, 80}); // hovering (a mouse) moves the position without a press
    h.step();
    EXPECT_TRUE(pressed.down && pressed.held && !pressed.up);
    EXPECT_TRUE(!moved.down && moved.held && !moved.up);
    EXPECT_TRUE(!released.down && !released.held && released.up);
    EXPECT_EQ(Vec2(70, 80), in.pointerPosition());
    EXPECT_FALSE(in.pointerHeld());
}

TEST_F(EngineInput, BackKeyReadsAsHeld) {
    h.setBackKey(true);
    EXPECT_FALSE(in.backKeyHeld());
    h.step();
    EXPECT_TRUE(in.backKeyHeld());
    EXPECT_TRUE(in.backKeyPressed());
    h.step();
    EXPECT_TRUE(in.backKeyHeld());
    EXPECT_FALSE(in.backKeyPressed()) << "pressed only in the frame it went down";
    h.setBackKey(false);
    h.step();
    EXPECT_FALSE(in.backKeyHeld());

    bool seen = false;
    cwtest::CallLog log;
    auto* p = e.createObject("o")->addComponent<cwtest::Probe>(log, "p");
    p->atUpdate = [&](cwtest::Probe&) { seen = seen || in.backKeyPressed(); };
    h.pressBack();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(in.backKeyHeld());
}

TEST_F(EngineInput, BackKeyTappedBetweenTwoFramesIsStillSeen) {
    // A quick tap of Escape: down and up arrive before the next frame.
    h.setBackKey(true);
    h.setBackKey(false);
    h.step();
    EXPECT_TRUE(in.backKeyHeld());
    EXPECT_TRUE(in.backKeyPressed());
    h.step();
    EXPECT_FALSE(in.backKeyHeld());
}

TEST_F(EngineInput, ScreenOriginIsBottomLeftAndThePlayfieldAlwaysFits) {
    EXPECT_EQ(Vec2(-2.8125f, -5.0f), h.screenToWorld({0, 0}));
    EXPECT_EQ(Vec2(540, 1920), h.worldToScreen({0, 5}));
    for (Vec2 screen : {Vec2{1080, 1920}, Vec2{1080, 2400}, Vec2{1536, 2048}, Vec2{720, 1280}}) {
        cw::Camera cam;
        cam.setScreenSize(screen);
        const Vec2 half = cam.halfExtents();
        EXPECT_GE(half.x + 1e-4f, 2.8f) << screen.x << "x" << screen.y;
        EXPECT_GE(half.y + 1e-4f, 5.0f) << screen.x << "x" << screen.y;
        EXPECT_NEAR(half.x / half.y, screen.x / screen.y, 1e-4f) << "no stretching";
        const Vec2 back = cam.worldToScreen(cam.screenToWorld({123, 456}));
        EXPECT_NEAR(123, back.x, 1e-2f);
        EXPECT_NEAR(456, back.y, 1e-2f);
    }
}

// A notch, rounded corners or a home bar: the reference area (and so the HUD at its top) stays inside the
// safe part of the screen, the view stays centred and unstretched, and a tall phone whose spare height
// already clears the notch keeps the view it had without insets.
TEST_F(EngineInput, ThePlayfieldKeepsClearOfTheSafeAreaInsets) {
    struct Case {
        Vec2 screen;
        cw::ScreenInsets insets; // left, right, bottom, top
        bool sameViewAsWithout;
    };
    const Case cases[] = {
        {{1080, 1920}, {0, 0, 0, 141}, false},    // a 9:16 screen with a notch
        {{1080, 1920}, {0, 0, 102, 141}, false},  // and a home bar
        {{1536, 2048}, {60, 0, 0, 0}, false},     // a wide tablet, a cut-out on the left
        {{1170, 2532}, {0, 0, 102, 141}, true},   // a tall phone: its spare height clears both
        {{2532, 1170}, {141, 141, 63, 0}, false}, // sideways
        {{1080, 1920}, {0, 0, 0, 50000}, false},  // nonsense insets do not collapse the view
    };
    for (const Case& c : cases) {
        cw::Camera plain, cam;
        plain.setScreenSize(c.screen);
        cam.setScreenSize(c.screen);
        cam.setSafeInsets(c.insets);
        const Vec2 half = cam.halfExtents();
        const std::string what = std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y));
        EXPECT_NEAR(half.x / half.y, c.screen.x / c.screen.y, 1e-4f) << what << ": no stretching";
        EXPECT_EQ(c.screen * 0.5f, cam.worldToScreen({0, 0})) << what << ": centred";
        if (c.sameViewAsWithout) {
            EXPECT_NEAR(plain.halfExtents().x, half.x, 1e-5f) << what;
            EXPECT_NEAR(plain.halfExtents().y, half.y, 1e-5f) << what;
            continue;
        }
        if (c.insets.top > c.screen.y) {
            EXPECT_TRUE(std::isfinite(half.y) && half.y < 100) << what;
            continue;
        }
        // The reference rectangle's corners fall inside the safe area.
        const Vec2 low = cam.worldToScreen({-cw::Camera::kHalfWidth, -cw::Camera::kHalfHeight});
        const Vec2 high = cam.worldToScreen({cw::Camera::kHalfWidth, cw::Camera::kHalfHeight});
        EXPECT_GE(low.x + 0.01f, c.insets.left) << what;
        EXPECT_GE(low.y + 0.01f, c.insets.bottom) << what;
        EXPECT_LE(high.x - 0.01f, c.screen.x - c.insets.right) << what;
        EXPECT_LE(high.y - 0.01f, c.screen.y - c.insets.top) << what;
        // And it fills the tighter axis of the symmetric safe box (no needless shrinking).
        const float mx = std::max(c.insets.left, c.insets.right),
                    my = std::max(c.insets.bottom, c.insets.top);
        const bool fillsWidth = std::abs(high.x - (c.screen.x - mx)) < 0.5f;
        const bool fillsHeight = std::abs(high.y - (c.screen.y - my)) < 0.5f;
        EXPECT_TRUE(fillsWidth || fillsHeight) << what;
        const Vec2 back = cam.worldToScreen(cam.screenToWorld({123, 456}));
        EXPECT_NEAR(123, back.x, 1e-2f);
        EXPECT_NEAR(456, back.y, 1e-2f);
    }
}

// A banner's band at the bottom: the reference area sits on top of it (not centred), keeps clear of the
// notch, fills the width it can, and the band's world rectangle spans the screen's width under it.
TEST_F(EngineInput, TheReferenceAreaSitsAboveTheBottomBand) {
    struct Case {
        Vec2 screen;
        cw::ScreenInsets insets;
        bool roomToSpare; // tall enough that the band costs no scale
    };
    const Case cases[] = {
        {{1080, 1920}, {}, false},
        {{1080, 1920}, {0, 0, 0, 141}, false},
        {{1170, 2532}, {}, true},
        {{1536, 2048}, {}, false},
    };
    const float band = 170.0f / 1920.0f;
    for (const Case& c : cases) {
        const std::string what = std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y));
        cw::Camera plain, cam;
        plain.setScreenSize(c.screen);
        plain.setSafeInsets(c.insets);
        cam.setScreenSize(c.screen);
        cam.setSafeInsets(c.insets);
        cam.setBottomBand(band);
        const float my = std::max(c.insets.bottom, c.insets.top);
        const Vec2 low = cam.worldToScreen({-cw::Camera::kHalfWidth, -cw::Camera::kHalfHeight});
        const Vec2 high = cam.worldToScreen({cw::Camera::kHalfWidth, cw::Camera::kHalfHeight});
        EXPECT_GE(low.y + 0.01f, my + band * c.screen.y) << what << ": above the band";
        EXPECT_LE(high.y - 0.01f, c.screen.y - my) << what << ": under the notch";
        EXPECT_GE(low.x + 0.01f, 0.0f) << what;
        EXPECT_LE(high.x - 0.01f, c.screen.x) << what;
        const Vec2 half = cam.halfExtents();
        EXPECT_NEAR(half.x / half.y, c.screen.x / c.screen.y, 1e-4f) << what << ": no stretching";
        if (c.roomToSpare) {
            EXPECT_NEAR(plain.halfExtents().y, half.y, 1e-4f) << what;
        }
        Vec2 bandLo, bandHi;
        cam.bottomBandWorld(bandLo, bandHi);
        EXPECT_NEAR(cam.worldToScreen(bandLo).y, my, 0.01f) << what;
        EXPECT_NEAR(cam.worldToScreen(bandHi).y, my + band * c.screen.y, 0.01f) << what;
        EXPECT_NEAR(cam.worldToScreen(bandLo).x, 0, 0.01f) << what;
        EXPECT_NEAR(cam.worldToScreen(bandHi).x, c.screen.x, 0.01f) << what;
        const Vec2 back = cam.worldToScreen(cam.screenToWorld({123, 456}));
        EXPECT_NEAR(123, back.x, 1e-2f);
        EXPECT_NEAR(456, back.y, 1e-2f);
    }
    cw::Camera off;
    off.setBottomBand(0);
    EXPECT_EQ(Vec2(0, 0), off.center());
}

TEST_F(EngineInput, HarnessRecordsHapticPulsesUrlsAndLogLines) {
    h.advance(0.5f);
    e.services().vibrate(40);
    e.services().openUrl("https://example.org/privacy");
    e.services().quit();
    cw::logError("boom at the car wash");
    const auto& pulses = h.services().pulses();
    ASSERT_EQ(1u, pulses.size());
    EXPECT_EQ(40, pulses[0].milliseconds);
    EXPECT_NEAR(e.time().time, pulses[0].atGameTime, 1e-9) << "stamped with the game clock";
    ASSERT_EQ(1u, h.services().openedUrls().size());
    EXPECT_EQ("https://example.org/privacy", h.services().openedUrls()[0]);
    EXPECT_TRUE(h.services().quitRequested());
    EXPECT_TRUE(h.logContains("boom"));
    EXPECT_EQ(cw::LogLevel::Error, h.logLines().back().level);
    h.services().clear();
    h.clearLog();
    EXPECT_TRUE(h.services().pulses().empty());
    EXPECT_FALSE(h.logContains("boom"));
}

TEST_F(EngineInput, HeadlessServicesKeepOnlyTheLatestRecords) {
    const size_t total = cw::HeadlessServices::kRecordCapacity + 2;
    for (size_t i = 0; i < total; ++i) {
        e.services().vibrate(int(i));
        e.services().openUrl("u" + std::to_string(i));
    }
    const auto& pulses = h.services().pulses();
    ASSERT_EQ(cw::HeadlessServices::kRecordCapacity, pulses.size());
    EXPECT_EQ(2, pulses.front().milliseconds) << "the oldest go first";
    EXPECT_EQ(int(total - 1), pulses.back().milliseconds);
    ASSERT_EQ(cw::HeadlessServices::kRecordCapacity, h.services().openedUrls().size());
    EXPECT_EQ("u2", h.services().openedUrls().front());
}

TEST_F(EngineInput, HarnessSteppingHelpers) {
    const uint64_t before = e.frameCount();
    h.advance(0.5f);
    EXPECT_EQ(before + 30, e.frameCount());
    EXPECT_NEAR(0.5, e.time().time, 1e-6);
    h.setTimeScale(0);
    h.advance(1);
    EXPECT_EQ(before + 31, e.frameCount()) << "a frozen clock still steps one frame";
    h.setTimeScale(1);
    int n = 0;
    EXPECT_TRUE(h.runUntil([&] { return ++n == 10; }));
    EXPECT_FALSE(h.runUntil([] { return false; }, 0.5f));
}

} // namespace
