// Engine micro-benchmarks, headless at a fixed 1/60 s step:
//   FrameLoop      one frame of a world with 2,000 busy objects (an updating behaviour and a running
//                  tween each), alone or beside 18,000 idle or inactive objects: those must add nothing
//   PointQuery     5 point queries a frame among 1,000 colliders, static or under a moving parent
//   DelayedCalls   scheduling 10,000 delayed calls, and a frame with 10,000 pending and none due
// This file holds the main of carwash_bench.
#include "platform/Engine.h"
#include "platform/Physics2D.h"
#include "platform/Sprite.h"
#include "platform/backend/headless/Harness.h"
#include "platform/tween/Tweens.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kBusy = 2000;
constexpr int kOthers = 18000;
constexpr int kPerGroup = 1000; // objects under one root, as a scene lays them out

// Some work per frame that the optimiser cannot drop.
class Spinner : public cw::Behaviour {
public:
    float angle = 0;

protected:
    void onUpdate() override {
        angle += 90.0f * engine().time().deltaTime;
        benchmark::DoNotOptimize(angle);
    }
};

// A trivial delayed-call target.
class Ticker : public cw::Behaviour {
public:
    int ticks = 0;
    Ticker() {
        expose("tick", [this] { ++ticks; });
    }
};

std::unique_ptr<cw::Harness> makeHarness() {
    cw::Harness::Options opts;
    opts.fixedStep = kStep;
    return std::make_unique<cw::Harness>(std::move(opts));
}

cw::GameObject* group(cw::Engine& e, int index, int& inGroup, cw::GameObject*& current) {
    if (!current || inGroup == kPerGroup) {
        current = e.createObject("group" + std::to_string(index));
        inGroup = 0;
    }
    ++inGroup;
    return current;
}

enum class Others { None, Idle, Inactive };

// 2,000 busy objects, plus 18,000 others: idle (active, a sprite each and nothing to run) or inactive
// (each with a behaviour that would update if it were active).
void frameLoop(benchmark::State& state, Others others) {
    auto h = makeHarness();
    cw::Engine& e = h->engine();
    {
        cw::Engine::Batch batch(e);
        cw::GameObject* g = nullptr;
        int inGroup = 0, groups = 0;
        for (int i = 0; i < kBusy; ++i) {
            cw::GameObject* o = e.createObject("busy", group(e, groups++, inGroup, g));
            o->addComponent<Spinner>();
            cw::tween::localMoveX(o, 1, 0.5f).loops(-1, cw::LoopType::Yoyo);
        }
        if (others != Others::None) {
            g = nullptr;
            inGroup = 0;
            for (int i = 0; i < kOthers; ++i) {
                cw::GameObject* o = e.createObject("other", group(e, groups++, inGroup, g));
                if (others == Others::Idle) {
                    o->addComponent<cw::SpriteRenderer>();
                } else {
                    o->addComponent<Spinner>();
                    o->setActive(false);
                }
            }
        }
    }
    h->step(2); // past the first-frame callbacks
    for (auto _ : state)
        e.step(kStep);
    state.counters["objects"] = double(e.objectCount());
    state.counters["tweens"] = double(e.tweens().activeCount());
    state.SetItemsProcessed(state.iterations());
}

void BM_FrameLoop_2kBusy(benchmark::State& s) {
    frameLoop(s, Others::None);
}
void BM_FrameLoop_2kBusy_18kIdle(benchmark::State& s) {
    frameLoop(s, Others::Idle);
}
void BM_FrameLoop_2kBusy_18kInactive(benchmark::State& s) {
    frameLoop(s, Others::Inactive);
}
BENCHMARK(BM_FrameLoop_2kBusy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameLoop_2kBusy_18kIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameLoop_2kBusy_18kInactive)->Unit(benchmark::kMicrosecond);

// 1,000 boxes spread over the playfield in 10 groups; 5 queries a frame at fixed points. With
// `moving`, one group parent moves every frame, so its 100 colliders' world matrices are recomputed.
void BM_PointQuery_1kColliders(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    auto h = makeHarness();
    cw::Engine& e = h->engine();
    cw::Random& rng = e.random();
    std::vector<cw::GameObject*> parents;
    for (int p = 0; p < 10; ++p) {
        parents.push_back(e.createObject("colliders"));
        for (int i = 0; i < 100; ++i) {
            cw::GameObject* o = e.createObject("piece", parents.back());
            o->setLocalPosition({rng.range(-2.8f, 2.8f), rng.range(-5.0f, 5.0f), 0});
            o->setLocalEulerAngles({0, 0, rng.range(0.0f, 360.0f)});
            o->addComponent<cw::BoxCollider2D>()->size = {rng.range(0.1f, 0.6f), rng.range(0.1f, 0.6f)};
        }
    }
    const cw::Vec2 points[5] = {{0, 0}, {1.2f, -2}, {-2, 3}, {2.5f, 4.5f}, {-0.7f, -4}};
    float x = 0;
    size_t hits = 0;
    for (auto _ : state) {
        if (moving) {
            x = x > 0.1f ? 0 : x + 0.001f;
            parents[0]->setLocalPosition({x, 0, 0});
        }
        for (const cw::Vec2& p : points) {
            cw::Collider2D* c = e.physics().overlapPoint(p);
            hits += c != nullptr;
            benchmark::DoNotOptimize(c);
        }
    }
    state.counters["colliders"] = double(e.physics().colliderCount());
    state.counters["hitRate"] = double(hits) / double(5 * state.iterations());
    state.SetItemsProcessed(5 * state.iterations()); // queries
}
BENCHMARK(BM_PointQuery_1kColliders)->Arg(0)->Arg(1)->ArgName("moving")->Unit(benchmark::kMicrosecond);

constexpr int kCalls = 10000;

// Owners for the calls: 1,000 behaviours with 10 calls each.
std::vector<Ticker*> tickers(cw::Engine& e) {
    std::vector<Ticker*> v;
    for (int i = 0; i < kCalls / 10; ++i)
        v.push_back(e.createObject("ticker")->addComponent<Ticker>());
    return v;
}

void BM_DelayedCalls_Schedule10k(benchmark::State& state) {
    auto h = makeHarness();
    cw::Engine& e = h->engine();
    const std::vector<Ticker*> owners = tickers(e);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i)
            owners[size_t(i) % owners.size()]->invoke("tick", 0.001f * float(i % 10 + 1));
        state.PauseTiming();
        h->step(2); // all due: they run and free their entries
        state.ResumeTiming();
    }
    state.SetItemsProcessed(kCalls * state.iterations());
}
BENCHMARK(BM_DelayedCalls_Schedule10k)->Unit(benchmark::kMicrosecond);

void BM_DelayedCalls_FrameWith10kPendingNoneDue(benchmark::State& state) {
    auto h = makeHarness();
    cw::Engine& e = h->engine();
    const std::vector<Ticker*> owners = tickers(e);
    for (int i = 0; i < kCalls; ++i)
        owners[size_t(i) % owners.size()]->invoke("tick", 1e6f + float(i));
    h->step(2);
    for (auto _ : state)
        e.step(kStep);
    state.counters["pending"] = double(e.scheduler().pendingCount());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DelayedCalls_FrameWith10kPendingNoneDue)->Unit(benchmark::kMicrosecond);

// The same frame without any call pending, for comparison.
void BM_DelayedCalls_FrameWithNonePending(benchmark::State& state) {
    auto h = makeHarness();
    cw::Engine& e = h->engine();
    const std::vector<Ticker*> owners = tickers(e);
    h->step(2);
    for (auto _ : state)
        e.step(kStep);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DelayedCalls_FrameWithNonePending)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
