// Particle emitters (play, stop, emission, bursts, game time) and audio sources (clip length, loop,
// real time, the background, the listener volume and what reaches the output).
#include "EngineTesting.h"

#include "platform/Audio.h"
#include "platform/Particles.h"
#include "platform/audio/SoundBank.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cw::AudioSource;
using cw::GameObject;
using cw::ParticleSystem;

// Steps the engine frame by frame and checks how particle emitters and audio sources behave. The
// particle tests take an emitter from the fixture, start it, run a known number of frames and
// count the living particles. The audio tests play silent clips of known length and read the
// result from the source, from the engine's play log or from a fake output that records calls as
// text. The fake outputs are locals whose address the engine is given, so a test either detaches
// its output before it ends or lets the engine go first.
class EngineParticles : public ::testing::Test {
protected:
    // A looping 1 s emitter that is not playing yet: 10 particles a second living `lifetime` seconds.
    ParticleSystem* emitter(float lifetime = 5) {
        // The batch stays open while the fields are set, so the emitter starts with these values.
        // A new emitter plays by itself unless playOnAwake is already false when it wakes.
        cw::Engine::Batch batch(e);
        auto* ps = e.createObject("fx")->addComponent<ParticleSystem>();
        ps->playOnAwake = false;
        ps->rateOverTime = 10;
        ps->lifetimeMin = ps->lifetimeMax = lifetime;
        return ps;
    }
    // Adding 0.5 before the cast rounds to the nearest frame, so a product just under a whole
    // number does not lose one: 2.25 s gives 135.5, cut to 135 steps.
    void seconds(float s) { h.step(int(s * 60 + 0.5f)); }
    static int count(const ParticleSystem* ps) { return int(ps->particles().size()); }

    cw::Harness h;
    // Refers into h, so h has to be declared first: members are initialised in the order of
    // declaration.
    cw::Engine& e = h.engine();
};

TEST_F(EngineParticles, PlayStopAndEmission) {
    ParticleSystem* ps = emitter();
    seconds(1);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(0, count(ps));

    // The test runs 3.5 s from here and a particle lives 5 s, so none can age out. Changes in the
    // count come from emission or from the final clearing stop alone.
    ps->play();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_TRUE(ps->isEmitting());
    seconds(1);
    // 10 a second for 1 s; the margin of 1 allows for a particle due right at the edge of a frame.
    EXPECT_NEAR(10, count(ps), 1);

    // Switching emission off is weaker than stop(): the system keeps playing, and switching it on
    // again resumes without another play().
    ps->setEmission(false);
    const int held = count(ps);
    seconds(1);
    EXPECT_EQ(held, count(ps)) << "no emission: nothing new";
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    ps->setEmission(true);
    seconds(0.5f);
    EXPECT_NEAR(held + 5, count(ps), 1);

    ps->stop();
    const int alive = count(ps);
    seconds(1);
    EXPECT_EQ(alive, count(ps)) << "stopped: the living particles live on";
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying()) << "playing while particles are alive";
    // With true the living particles are removed as well, so isPlaying() turns false at once, with
    // no step in between.
    ps->stop(true);
    EXPECT_EQ(0, count(ps));
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(EngineParticles, ParticlesAgeOutOnGameTime) {
    ParticleSystem* ps = emitter(0.5f);
    ps->startColor = cw::Color(1, 0, 0, 1);
    ps->play();
    // Shorter than the 0.5 s lifetime, so even the first particle is still alive.
    seconds(0.3f);
    ASSERT_GT(count(ps), 0);
    EXPECT_EQ(cw::Color(1, 0, 0, 1), ps->particles().front().color);
    ps->stop();
    h.setTimeScale(0);
    // Four lifetimes' worth of frames; with ageing on real time the particles would all be gone.
    seconds(2);
    EXPECT_GT(count(ps), 0) << "no game time, no ageing";
    h.setTimeScale(1);
    // Longer than a whole lifetime, so even a particle born just before the stop has aged out.
    seconds(0.6f);
    EXPECT_EQ(0, count(ps));
    EXPECT_FALSE(ps->isPlaying());
}

// A looping emitter used to lose its bursts at and near time 0 on every cycle after the first.
TEST_F(EngineParticles, BurstsFireEveryCycleOfALoopingEmitter) {
    ParticleSystem* ps = emitter(10);
    ps->rateOverTime = 0;
    // Each burst is a time within the cycle and a number of particles: 5 at the start and 2 half a
    // second in.
    ps->bursts = {{0, 5}, {0.5f, 2}};
    ps->play();
    seconds(2.25f); // cycles start at 0, 1 and 2 s
    // The third cycle is only 0.25 s old, so its burst at 0.5 s is still to come: 7 + 7 + 5 = 19.
    // Particles live 10 s here, so the count is the total ever emitted.
    EXPECT_EQ(5 + 2 + 5 + 2 + 5, count(ps));
}

TEST_F(EngineParticles, OneShotEmitterStopsAfterItsDuration) {
    ParticleSystem* ps = emitter(10);
    ps->looping = false;
    ps->rateOverTime = 0;
    ps->bursts = {{0, 5}, {0.5f, 2}};
    ps->play();
    seconds(3);
    // One cycle gives 5 + 2; a loop would have reached 21 by now. The particles outlive the test,
    // so only emission is expected to have ended.
    EXPECT_EQ(7, count(ps));
    EXPECT_FALSE(ps->isEmitting());
}

TEST_F(EngineParticles, PlayOnAwakeAndDeactivation) {
    ParticleSystem* ps = nullptr;
    {
        // The inner scope closes the batch before the checks, so the emitter has woken with its
        // lifetime set and playOnAwake left at its default.
        cw::Engine::Batch batch(e);
        ps = e.createObject("auto")->addComponent<ParticleSystem>();
        ps->lifetimeMin = ps->lifetimeMax = 5;
    }
    EXPECT_TRUE(ps->isEmitting());
    seconds(0.5f);
    EXPECT_GT(count(ps), 0);
    ps->gameObject()->setActive(false);
    // Checked without a step: the particles go during setActive(false) itself, not in the next
    // update.
    EXPECT_EQ(0, count(ps)) << "an emitter switched off loses its particles";
    seconds(0.5f);
    ps->gameObject()->setActive(true);
    EXPECT_TRUE(ps->isEmitting()) << "plays again when enabled";
}

// --- audio ---------------------------------------------------------------------------------------

// Records what the engine sends to an output device.
class FakeOutput : public cw::AudioOutput {
public:
    std::vector<std::string> calls;
    // Starts outside 0..1, so a value in that range shows that the engine has sent one.
    float listener = -1;
    // Volumes are written as whole percentages, which lets the tests compare exact text. Voices
    // count up from 1, so the first sound played is the one named in "stop 1".
    int play(const std::string& clip, float volume, bool loop) override {
        calls.push_back("play " + clip + " " + std::to_string(int(volume * 100)) + (loop ? " loop" : ""));
        return ++m_voices;
    }
    void stop(int voice) override { calls.push_back("stop " + std::to_string(voice)); }
    void setVolume(int voice, float volume) override {
        calls.push_back("volume " + std::to_string(voice) + " " + std::to_string(int(volume * 100)));
    }
    void setLoop(int, bool) override {}
    void setListenerVolume(float volume) override { listener = volume; }
    void setPaused(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }

private:
    int m_voices = 0;
};

// The clips the audio tests play: a 0.75 s one-shot and a 2 s loop of silence.
class TestClips : public cw::ClipSource {
public:
    const std::vector<std::string>& clipNames() const override { return m_names; }
    bool isLoopable(int index) const override { return index == 1; }
    // The shot is multiplied by 3 before dividing by 4, as 3 / 4 alone is 0 in integers. At 48000
    // Hz that gives 36000 frames, and the loop has 96000.
    int frameCount(int index, int sampleRate) const override {
        return index == 1 ? 2 * sampleRate : 3 * sampleRate / 4;
    }
    std::vector<float> render(int index, int sampleRate) const override {
        return std::vector<float>(static_cast<std::size_t>(frameCount(index, sampleRate)), 0.0f);
    }

private:
    std::vector<std::string> m_names = {"shot", "drone"};
};

// The bank gets a pointer to this object; static lifetime lets it outlast the engines made inside
// the tests.
const TestClips kTestClips;

// Must agree with TestClips, where index 0 is "shot" and index 1, the loopable one, is "drone".
std::string clipWhere(bool loopable) {
    return loopable ? "drone" : "shot";
}

void useTestClips(cw::Engine& e) {
    e.audio().bank().setSource(&kTestClips);
}

class EngineAudio : public ::testing::Test {
protected:
    AudioSource* source(const std::string& clip, bool loop = false) {
        auto* s = e.createObject("speaker")->addComponent<AudioSource>();
        s->clip = clip;
        s->loop = loop;
        return s;
    }
    float duration(const std::string& clip) { return e.audio().bank().clipDuration(clip); }

    void SetUp() override { useTestClips(e); }

    cw::Harness h;
    cw::Engine& e = h.engine();
};

TEST_F(EngineAudio, OneShotStopsAfterItsDurationAndALoopGoesOn) {
    const std::string shot = clipWhere(false), loop = clipWhere(true);
    ASSERT_FALSE(shot.empty());
    ASSERT_FALSE(loop.empty());
    const float d = duration(shot);
    ASSERT_GT(d, 0.05f);
    AudioSource* once = source(shot);
    AudioSource* looping = source(loop, true);
    once->play();
    looping->play();
    EXPECT_TRUE(once->isPlaying());
    ASSERT_EQ(2u, e.audio().plays().size());
    EXPECT_EQ(shot, e.audio().plays()[0].clip);

    // The shot lasts 0.75 s, or 45 frames: it must still sound after 43 and be over after 46.
    h.step(int(d * 60) - 2);
    EXPECT_TRUE(once->isPlaying());
    h.step(3);
    EXPECT_FALSE(once->isPlaying());

    // 2 s * 60 * 2.5 = 300 frames, two and a half rounds of the loop. A play time below 2 s shows
    // that it wraps instead of growing.
    h.step(int(duration(loop) * 60 * 2.5f));
    EXPECT_TRUE(looping->isPlaying());
    EXPECT_LT(looping->playTime(), duration(loop));
    looping->stop();
    EXPECT_FALSE(looping->isPlaying());
    EXPECT_EQ(0, e.audio().playingCount());
}

TEST_F(EngineAudio, ThePlayLogKeepsOnlyTheLatestRequests) {
    AudioSource* s = source(clipWhere(false));
    // 44 requests more than the log holds, so those numbered 0 to 43 must drop out.
    const int n = int(cw::AudioSystem::kPlayRecordCapacity) + 44;
    for (int k = 0; k < n; ++k) {
        // The volume serves as a serial number: request k is logged with k / n, which tells the
        // test which requests were kept.
        s->setVolume(float(k) / float(n));
        s->play();
    }
    const auto& plays = e.audio().plays();
    ASSERT_EQ(plays.size(), cw::AudioSystem::kPlayRecordCapacity);
    EXPECT_FLOAT_EQ(plays.front().volume, 44.0f / float(n)) << "the oldest requests went first";
    EXPECT_FLOAT_EQ(plays.back().volume, float(n - 1) / float(n));
}

TEST_F(EngineAudio, PlaysOnRealTimeAndPausesInTheBackground) {
    AudioSource* s = source(clipWhere(true), true);
    s->play();
    h.setTimeScale(0.01f);
    // 30 frames are 0.5 s of real time but only 0.005 s of game time, so the check tells the two
    // clocks apart.
    h.step(30);
    EXPECT_NEAR(0.5f, s->playTime(), 1e-3f) << "an ad break does not slow sounds down";
    h.setInBackground(true);
    h.step(30);
    EXPECT_NEAR(0.5f, s->playTime(), 1e-3f);
    EXPECT_TRUE(e.audio().paused());
    h.setInBackground(false);
    EXPECT_FALSE(e.audio().paused());
}

TEST_F(EngineAudio, DisabledOrInactiveSourcesAreSilentAndUnknownClipsLogged) {
    AudioSource* s = source(clipWhere(false));
    s->setEnabled(false);
    // A request made while the source is disabled does not start it.
    s->play();
    EXPECT_FALSE(s->isPlaying());
    s->setEnabled(true);
    s->play();
    s->gameObject()->setActive(false);
    EXPECT_FALSE(s->isPlaying()) << "deactivation stops it";

    AudioSource* bad = source("no_such_clip");
    bad->play();
    EXPECT_FALSE(bad->isPlaying());
    EXPECT_TRUE(h.logContains("no_such_clip"));
}

TEST_F(EngineAudio, ListenerVolumeAndSourcesReachTheOutput) {
    FakeOutput out;
    e.audio().setOutput(&out);
    e.audio().setListenerVolume(0.25f);
    EXPECT_FLOAT_EQ(0.25f, e.audio().listenerVolume());
    EXPECT_FLOAT_EQ(0.25f, out.listener);
    e.audio().setListenerVolume(2);
    EXPECT_FLOAT_EQ(1, out.listener) << "clamped to 0..1";

    const std::string clip = clipWhere(true);
    AudioSource* s = source(clip, true);
    // There is no voice yet, so this sends nothing; the value goes out with play as 50. The change
    // to 0.75 finds voice 1 playing and is sent as a call of its own.
    s->setVolume(0.5f);
    s->play();
    s->setVolume(0.75f);
    h.setInBackground(true);
    h.setInBackground(false);
    s->stop();
    EXPECT_EQ(
        (std::vector<std::string>{"play " + clip + " 50 loop", "volume 1 75", "pause", "resume", "stop 1"}),
        out.calls);
    // The engine belongs to the fixture and outlives this local output, so it must let go of the
    // pointer first.
    e.audio().setOutput(nullptr);
}

TEST_F(EngineAudio, MusicStartedBeforeTheDeviceOpensIsHeardOnceItDoes) {
    const std::string clip = clipWhere(true);
    AudioSource* s = source(clip, true);
    s->setVolume(0.4f);
    s->play(); // e.g. the menu's music, started while the scene loads before the window exists
    FakeOutput out;
    // Attaching an output starts the sounds that are already playing, with their current volume
    // and loop flag.
    e.audio().setOutput(&out);
    EXPECT_EQ((std::vector<std::string>{"play " + clip + " 40 loop"}), out.calls);
    s->stop();
    EXPECT_EQ("stop 1", out.calls.back());
    e.audio().setOutput(nullptr);
}

TEST(EngineAudioTeardown, StopsTheVoicesOnTheOutput) {
    // Declared outside the block so that it is still there when the engine is destroyed and makes
    // its last calls.
    FakeOutput out;
    {
        cw::Harness local;
        useTestClips(local.engine());
        local.engine().audio().setOutput(&out);
        auto* s = local.engine().createObject("speaker")->addComponent<AudioSource>();
        s->clip = clipWhere(true);
        s->loop = true;
        s->play();
        local.step();
    }
    // Just the play and the stop from teardown; nothing in the block stops the source itself.
    ASSERT_EQ(2u, out.calls.size());
    EXPECT_EQ("stop 1", out.calls[1]);
}

} // namespace
