// Whole runs: the autoplay bot plays Level 1 headless at the fixed 1/60 s step, from the intro to the
// scene's own next button, as fast as the machine allows.
#include "app/Autoplay.h"
#include "platform/SceneManager.h"
#include "platform/backend/headless/Harness.h"
#include "scenes/Scenes.h"

#include <benchmark/benchmark.h>

static void BM_Level1Autoplay(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        cw::Harness h;
        registerScenes(h.engine());
        h.engine().scenes().loadSceneNow(scenes::kLevel1);
        AutoplayBot bot(h.engine(), 1);
        frames = 0;
        while (bot.status() == AutoplayBot::Status::Running && frames < 60 * 600) {
            bot.beforeFrame();
            h.step();
            ++frames;
        }
        if (bot.status() != AutoplayBot::Status::Done) state.SkipWithError(bot.message().c_str());
    }
    state.counters["frames"] = frames;
    state.counters["game_seconds"] = frames / 60.0;
}
BENCHMARK(BM_Level1Autoplay)->Unit(benchmark::kMillisecond);
