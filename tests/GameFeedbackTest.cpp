// The one gate of effect sounds and haptic pulses: what each setting lets through, absent keys included.
#include "shell/GameFeedback.h"

#include "platform/Audio.h"
#include "platform/backend/headless/Harness.h"
#include "shell/SavedState.h"
#include "sound/GameSounds.h"

#include <gtest/gtest.h>

#include <optional>

using namespace cw;

namespace {

// Checks that sounds and pulses obey two independent saved settings, in which 1 switches the
// effect off and 0 or a missing key leaves it on. The first test runs each combination and
// compares return values, source state and the recorded plays and pulses. The second covers null
// sources and how a restart differs from a start only when idle.
TEST(GameFeedback, EffectsPlayAndPulsesFireOnlyWhileTheirSettingIsOn) {
    struct Case {
        std::optional<int> sound, haptics; // nullopt: the key was never written
        bool heard, felt;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, true}, // a fresh install: both on
        {0, 0, true, true},
        {1, 0, false, true},
        {0, 1, true, false},
        {1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "sound " << c.sound.value_or(-1) << " haptics " << c.haptics.value_or(-1));
        // A new harness for each row keeps settings, plays and pulses from leaking into the next.
        Harness h;
        sound::registerGameSounds(h.engine());
        // Written only when the row has a value, so the first row really tests absent keys and not
        // a stored 0.
        if (c.sound) h.prefs().setInt(keys::kSound, *c.sound);
        if (c.haptics) h.prefs().setInt(keys::kHaptics, *c.haptics);
        auto* click = h.engine().createObject("click")->addComponent<AudioSource>();
        click->clip = "ui_click";

        EXPECT_EQ(GameFeedback::playEffect(click), c.heard);
        EXPECT_EQ(click->isPlaying(), c.heard);
        EXPECT_EQ(h.engine().audio().plays().size(), c.heard ? 1u : 0u);
        EXPECT_FLOAT_EQ(GameFeedback::effectVolume(h.engine(), 0.65f), c.heard ? 0.65f : 0.0f);

        GameFeedback::pulse(h.engine());
        // An assertion that stops the test, because the first pulse is indexed just below.
        ASSERT_EQ(h.services().pulses().size(), c.felt ? 1u : 0u);
        if (c.felt) {
            EXPECT_EQ(h.services().pulses()[0].milliseconds, 50);
        }
    }
}

TEST(GameFeedback, AnAbsentSoundIsSkippedAndAPlayingOneIsNotRestarted) {
    Harness h;
    sound::registerGameSounds(h.engine());
    EXPECT_FALSE(GameFeedback::playEffect(static_cast<AudioSource*>(nullptr)));
    EXPECT_FALSE(GameFeedback::playEffectIfIdle(Ref<AudioSource>()));

    auto* jet = h.engine().createObject("jet")->addComponent<AudioSource>();
    jet->clip = "water_jet";
    // Looping keeps the source playing through the 30 frames, however short the clip is.
    jet->loop = true;
    EXPECT_TRUE(GameFeedback::playEffectIfIdle(jet));
    h.step(30);
    const float played = jet->playTime();
    EXPECT_GT(played, 0.0f);
    EXPECT_FALSE(GameFeedback::playEffectIfIdle(jet)) << "already playing";
    // No frame passes between the two readings, so an equal play time means the refused call left
    // the sound untouched.
    EXPECT_FLOAT_EQ(jet->playTime(), played);
    EXPECT_TRUE(GameFeedback::playEffect(jet)) << "playEffect starts it again";
    EXPECT_FLOAT_EQ(jet->playTime(), 0.0f);
    // The first start and the restart count; the refused call adds no play.
    EXPECT_EQ(h.engine().audio().plays().size(), 2u);
}

} // namespace
