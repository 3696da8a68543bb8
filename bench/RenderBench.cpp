// Renderer benchmarks on this machine's GL (offscreen: SDL "offscreen" + EGL + Mesa llvmpipe).
//   StampFrame/N        one game frame (engine step + draw-list build + GL submission) with N stamps on
//                       the car: CPU time is the game thread's; real time includes waiting for the
//                       rasteriser (glFinish), i.e. the whole frame; step_ms and render_ms split the
//                       game thread's part.
//   StampFrameLive/N    the same with the stamp caches off (every stamp drawn every frame).
//   DrawListBuild/N     the draw-list build alone for that scene (CPU only, no GL).
//   CarHulls            that scene's car without stamps, its layers drawn as their hulls and as quads.
//   StampGoals          the stamp goals as ratios from one run, baked parents against walked ones.
//   Sprites*/N          bunnymark: N moving sprites, ours (scene objects through the engine) against
//                       SDL's own SDL_Renderer with batching on, on the same GL.
//                       SpritesOurs splits our frame: engine step, draw-list build, GL calls, rasteriser.
//   SpriteFillCost/N    the fill floor (bench/floor/fill_floor.h: the same quads, one texture, no blend),
//                       the floor with each per-pixel cost a sprite renderer may add, the floor in
//                       llvmpipe's rectangle path (+rects: BGRA8 target, 16 quads a draw, as ours draws
//                       there), SDL_Renderer and ours, interleaved in one run, each as a multiple of the
//                       floor.
//   SpritesAt60fps      how many moving sprites each of ours, SDL_Renderer and the floor draws within a
//                       60 fps frame, and the goals' ratios (ours / SDL_Renderer, floor / ours); also
//                       the floor in llvmpipe's rectangle path (BGRA8 target, 16 quads a draw), as ours
//                       draws there: rectFloor / ours.
//   WindowFrameRate/W   the RenderTest scene with 3000 stamps and a painter in a real W x 16/9 W window
//                       (needs a display, e.g. Xvfb :99); frames per second without vsync or frame cap.
#if defined(CW_HAVE_SDL)

#include "platform/Engine.h"
#include "platform/SceneManager.h"
#include "platform/Sprite.h"
#include "platform/backend/gl/AssetLoader.h"
#include "platform/backend/headless/Harness.h"
#include "platform/backend/sdl/SdlApp.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Ui.h"
#include "scenes/RenderTest.h"

#include "floor/fill_floor.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace cw;

constexpr int kW = 540, kH = 960; // the default window

// The bunny: a white disc of 32 px with a one-pixel soft edge, transparent in its corners.
std::vector<uint8_t> bunnyPixels() {
    std::vector<uint8_t> disc(32 * 32 * 4, 255);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
            disc[size_t(y * 32 + x) * 4 + 3] = uint8_t(std::clamp(16.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f) * 255);
        }
    return disc;
}

OffscreenRenderer* target() {
    static std::unique_ptr<OffscreenRenderer> t = [] {
        std::string error;
        auto r = OffscreenRenderer::create(kW, kH, &error);
        if (r) {
            const std::vector<uint8_t> disc = bunnyPixels();
            r->renderer().sprites().addSprite("bench_bunny", 32, 32, disc.data());
        }
        return r;
    }();
    return t.get();
}

// --- stamps ------------------------------------------------------------------------------------------

// Adds one growing water stamp per frame, as a drag tool held on the car does; every 120 stamps the
// task ends and its stamps go with their parent, so the number of live stamps stays near N.
class Painter : public Behaviour {
public:
    GameObject* car = nullptr;
    GameObject* into = nullptr; // paints under this parent for good (the big parent grows) when set
    int count = 0;

protected:
    void onUpdate() override {
        if (into) {
            m_clones = into;
        } else if (!m_clones || count % 120 == 0) {
            if (m_clones) engine().destroy(m_clones);
            m_clones = engine().createObject("paintClones", car);
        }
        GameObject* s = engine().createObject("waterStamp", m_clones);
        const float t = float(count++);
        s->setLocalPosition({-380 + std::fmod(t * 7.3f, 760.0f), -140 + std::fmod(t * 3.1f, 280.0f), 0});
        s->setLocalEulerAngles({0, 0, float(engine().random().range(0, 359))});
        s->setLocalScale(0.5f);
        auto* m = s->addComponent<SpriteMask>();
        m->sprite = "stamp_water";
        m->size = {108, 108};
        m->alphaCutoff = 0.25f;
        m->customRange = true;
        m->backOrder = m->frontOrder = 22;
        tween::scale(s, 1.0f, 0.3f).ease(Ease::Linear);
    }

private:
    GameObject* m_clones = nullptr;
};

// The car of a wash level: body, mud hidden by water stamps (masks), foam blobs shown inside the body
// silhouette; three quarters of the stamps are masks, a quarter foam.
// With `growing`, the painter adds its stamps to the water stamps' parent, as a tool held on the car
// does for the whole of a task.
void buildStampScene(Engine& e, int stamps, bool growing = false) {
    GameObject* canvas = e.createRect("canvas");
    canvas->setSizeDelta({Canvas::kReferenceWidth, Canvas::kReferenceHeight});
    canvas->setLocalScale(1.0f / Canvas::kUnitsPerWorldUnit);
    canvas->addComponent<Canvas>();
    GameObject* bg = e.createRect("bg", canvas);
    bg->stretchToParent();
    bg->addComponent<Image>()->sprite = "bg_wash_bay";
    GameObject* car = e.createRect("car", canvas);
    car->setAnchoredPosition(Vec2{0, 200});
    car->setSizeDelta({840, 340});
    const auto layer = [&](const char* name, const char* sprite, int order, MaskInteraction mi) {
        auto* s = e.createObject(name, car)->addComponent<SpriteRenderer>();
        s->sprite = sprite;
        s->size = {840, 340};
        s->sortingOrder = order;
        s->maskInteraction = mi;
    };
    layer("body", "car_body", 20, MaskInteraction::None);
    layer("mud", "car_dirt_mud", 22, MaskInteraction::VisibleOutside);
    auto* bodyMask = e.createObject("bodyMask", car)->addComponent<SpriteMask>();
    bodyMask->sprite = "mask_car_body";
    bodyMask->size = {840, 340};
    bodyMask->customRange = true;
    bodyMask->backOrder = bodyMask->frontOrder = 25;

    GameObject* water = e.createObject("waterClones", car);
    GameObject* foam = e.createObject("foamClones", car);
    for (int i = 0; i < stamps; ++i) {
        const float t = float(i);
        const Vec3 p{-380 + std::fmod(t * 7.3f, 760.0f), -140 + std::fmod(t * 3.1f, 280.0f), 0};
        if (i % 4 != 3) {
            GameObject* s = e.createObject("waterStamp", water);
            s->setLocalPosition(p);
            s->setLocalEulerAngles({0, 0, float((i * 137) % 359)});
            auto* m = s->addComponent<SpriteMask>();
            m->sprite = "stamp_water";
            m->size = {108, 108};
            m->alphaCutoff = 0.25f;
            m->customRange = true;
            m->backOrder = m->frontOrder = 22;
        } else {
            GameObject* s = e.createObject("foamStamp", foam);
            s->setLocalPosition(p);
            s->setLocalEulerAngles({0, 0, float((i * 137) % 359)});
            auto* r = s->addComponent<SpriteRenderer>();
            r->sprite = "stamp_foam";
            r->size = {119, 119};
            r->sortingOrder = 25;
            r->maskInteraction = MaskInteraction::VisibleInside;
        }
    }
    if (stamps > 0) {
        auto* painter = e.createObject("painter", car)->addComponent<Painter>();
        painter->car = car;
        if (growing) painter->into = water;
    }
}

void stampFrame(benchmark::State& state, bool caches) {
    OffscreenRenderer* r = target();
    if (!r) {
        state.SkipWithError("no offscreen GL ES 3 context");
        return;
    }
    Harness h({1.0f / 60.0f, {float(kW), float(kH)}});
    buildStampScene(h.engine(), int(state.range(0)));
    r->renderer().options().cacheStamps = caches;
    r->renderer().drawer().dropCaches();
    for (int i = 0; i < 10; ++i) { // settle: the caches fill
        h.step();
        r->render(h.engine());
    }
    r->finish();
    double batches = 0, cached = 0, live = 0, rebuilds = 0, appends = 0, stepMs = 0, renderMs = 0;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        h.step();
        const auto t1 = Clock::now();
        r->render(h.engine());
        const auto t2 = Clock::now();
        r->finish();
        stepMs += ms(t0, t1);
        renderMs += ms(t1, t2);
        const auto& st = r->renderer().stats();
        batches += st.batches;
        cached += st.cachedStamps;
        live += st.liveMasks;
        rebuilds += st.cacheRebuilds;
        appends += st.cacheAppends;
    }
    const double n = double(state.iterations());
    state.counters["stamps"] = double(state.range(0));
    state.counters["batches"] = batches / n;
    state.counters["cached"] = cached / n;
    state.counters["liveMasks"] = live / n;
    state.counters["rebuilds"] = rebuilds / n;
    state.counters["appends"] = appends / n;
    state.counters["step_ms"] = stepMs / n;     // engine frame
    state.counters["render_ms"] = renderMs / n; // draw-list build + GL submission
}

void BM_StampFrame(benchmark::State& state) { stampFrame(state, true); }
void BM_StampFrameLive(benchmark::State& state) { stampFrame(state, false); }
BENCHMARK(BM_StampFrame)->Arg(0)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampFrameLive)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The game thread's part alone: the draw list of the stamp scene, no GL at all (caches are laid out
// and their passes listed as in a real frame).
void BM_DrawListBuild(benchmark::State& state) {
    SpriteSheet sheet;
    std::string error;
    if (!loadAtlas(findAssetsDir(), "atlas", sheet, &error)) {
        state.SkipWithError(("no atlas: " + error).c_str());
        return;
    }
    SceneDrawer drawer(sheet, nullptr);
    Harness h({1.0f / 60.0f, {float(kW), float(kH)}});
    buildStampScene(h.engine(), int(state.range(0)));
    for (int i = 0; i < 10; ++i) {
        h.step();
        drawer.build(h.engine(), kW, kH);
    }
    for (auto _ : state) {
        state.PauseTiming();
        h.step();
        state.ResumeTiming();
        benchmark::DoNotOptimize(drawer.build(h.engine(), kW, kH).indices.size());
    }
    state.counters["objects"] = double(drawer.stats().objects);
}
BENCHMARK(BM_DrawListBuild)->Arg(0)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The stamp goals from one run: the draw-list build at 20,000 stamps and the whole frame (engine step,
// draw-list build, GL submission, wait for the rasteriser) at 20,000 stamps over the frame at 1,000,
// with settled stamp parents baked (as the game runs) and walked every frame (bakes off, as before); and
// the build while the painter adds a stamp a frame to the big parent itself.
// Each configuration keeps its own scene; the builds are interleaved frame by frame, the whole frames
// taken in rounds (a shared machine's load then falls on all alike); medians in ms.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_StampGoals(benchmark::State& state) {
    SpriteSheet sheet;
    std::string error;
    if (!loadAtlas(findAssetsDir(), "atlas", sheet, &error)) {
        state.SkipWithError(("no atlas: " + error).c_str());
        return;
    }
    OffscreenRenderer* r = target();
    struct Config {
        int stamps;
        bool bake;
        bool growing = false;
        std::unique_ptr<Harness> h;
        std::unique_ptr<SceneDrawer> drawer;
        std::vector<double> build, frame;
    };
    std::vector<Config> configs;
    for (int stamps : {1000, 20000, -20000})
        for (bool bake : {true, false}) {
            Config c{std::abs(stamps), bake, stamps < 0,
                     std::make_unique<Harness>(Harness::Options{1.0f / 60.0f, {float(kW), float(kH)}}),
                     std::make_unique<SceneDrawer>(sheet, nullptr), {}, {}};
            buildStampScene(c.h->engine(), c.stamps, c.growing);
            c.drawer->options().bakeSubtrees = bake;
            configs.push_back(std::move(c));
        }
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : state) {
        // The draw-list build alone.
        for (int i = 0; i < 10; ++i)
            for (Config& c : configs) {
                c.h->step();
                c.drawer->build(c.h->engine(), kW, kH);
            }
        for (int i = 0; i < 300; ++i)
            for (Config& c : configs) {
                c.h->step();
                const auto t0 = Clock::now();
                benchmark::DoNotOptimize(c.drawer->build(c.h->engine(), kW, kH).indices.size());
                c.build.push_back(ms(t0, Clock::now()));
            }
        // The whole frame on GL.
        if (!r) continue;
        for (int round = 0; round < 4; ++round)
            for (Config& c : configs) {
                if (c.growing) continue;
                r->renderer().options().cacheStamps = true;
                r->renderer().drawer().options().bakeSubtrees = c.bake;
                r->renderer().drawer().dropCaches();
                for (int i = 0; i < 10; ++i) { // the caches fill, the parents bake
                    c.h->step();
                    r->render(c.h->engine());
                }
                r->finish();
                for (int i = 0; i < 25; ++i) {
                    const auto t0 = Clock::now();
                    c.h->step();
                    r->render(c.h->engine());
                    r->finish();
                    c.frame.push_back(ms(t0, Clock::now()));
                }
            }
        r->renderer().drawer().options().bakeSubtrees = true;
    }
    const auto at = [&](int stamps, bool bake, bool growing = false) -> Config& {
        for (Config& c : configs)
            if (c.stamps == stamps && c.bake == bake && c.growing == growing) return c;
        return configs.front();
    };
    const double build20k = median(at(20000, true).build), build20kWalked = median(at(20000, false).build);
    state.counters["build20k_ms"] = build20k;                 // goal <= 0.1
    state.counters["build20k_walked_ms"] = build20kWalked;    // before
    state.counters["build1k_ms"] = median(at(1000, true).build);
    state.counters["build_walked_over_baked"] = build20k > 0 ? build20kWalked / build20k : 0;
    // The same while a stamp a frame joins the parent of 15,000 (no goal; the game's own pattern).
    state.counters["build20k_growing_ms"] = median(at(20000, true, true).build);
    state.counters["build20k_growing_walked_ms"] = median(at(20000, false, true).build);
    if (r) {
        const double f1 = median(at(1000, true).frame), f20 = median(at(20000, true).frame);
        const double w1 = median(at(1000, false).frame), w20 = median(at(20000, false).frame);
        state.counters["frame1k_ms"] = f1;
        state.counters["frame20k_ms"] = f20;
        state.counters["frame20k_over_1k"] = f1 > 0 ? f20 / f1 : 0;        // goal <= 1.3
        state.counters["frame20k_over_1k_walked"] = w1 > 0 ? w20 / w1 : 0; // before
    }
}
BENCHMARK(BM_StampGoals)->Iterations(1)->Unit(benchmark::kMillisecond);

// The car of the stamp scene with no stamps (background, body, mud, mask), its layers drawn as their
// hulls (the default) and as whole quads, one frame of each in turn; best frame of each in ms.
void BM_CarHulls(benchmark::State& state) {
    OffscreenRenderer* r = target();
    if (!r) {
        state.SkipWithError("no offscreen GL ES 3 context");
        return;
    }
    Harness h({1.0f / 60.0f, {float(kW), float(kH)}});
    buildStampScene(h.engine(), 0);
    SceneDrawer::Options& o = r->renderer().options();
    const float trim = o.trimFromPixels;
    double best[2] = {1e30, 1e30};
    int trimmed = 0;
    for (auto _ : state) {
        for (int round = 0; round < 40; ++round)
            for (int k = 0; k < 2; ++k) {
                o.trimFromPixels = k == 0 ? trim : 1e30f;
                h.step();
                const auto t0 = std::chrono::steady_clock::now();
                r->render(h.engine());
                r->finish();
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                if (k == 0) trimmed = r->renderer().stats().trimmed;
                if (round > 0) best[k] = std::min(best[k], ms);
            }
    }
    o.trimFromPixels = trim;
    state.counters["hulls_ms"] = best[0];
    state.counters["quads_ms"] = best[1];
    state.counters["trimmed"] = trimmed;
}
BENCHMARK(BM_CarHulls)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- bunnymark ---------------------------------------------------------------------------------------

struct Bunny {
    float x, y, vx, vy;
};

std::vector<Bunny> makeBunnies(int n) {
    std::vector<Bunny> b(static_cast<size_t>(n));
    uint32_t seed = 12345;
    const auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (Bunny& k : b) k = {rnd() * kW, rnd() * kH, (rnd() - 0.5f) * 400, (rnd() - 0.5f) * 400};
    return b;
}

void moveBunnies(std::vector<Bunny>& bunnies, float dt) {
    for (Bunny& k : bunnies) {
        k.vy -= 600 * dt;
        k.x += k.vx * dt;
        k.y += k.vy * dt;
        if (k.x < 0 || k.x > kW) k.vx = -k.vx;
        if (k.y < 0) {
            k.y = 0;
            k.vy = -k.vy * 0.85f;
        }
    }
}

// Our renderer: each bunny a scene object with a SpriteRenderer, moved through its transform.
struct OurBunnies {
    Harness h{{1.0f / 60.0f, {float(kW), float(kH)}}};
    std::vector<Bunny> bunnies;
    std::vector<GameObject*> objects;
    explicit OurBunnies(int n) : bunnies(makeBunnies(n)) {
        for (size_t i = 0; i < bunnies.size(); ++i) {
            GameObject* o = h.engine().createObject("bunny");
            auto* s = o->addComponent<SpriteRenderer>();
            s->sprite = "bench_bunny";
            s->size = {32.0f / 96.0f, 32.0f / 96.0f}; // 32 px on the 540 x 960 target (96 px per world unit)
            objects.push_back(o);
        }
    }
    // Where one frame's time went (ms): moving the sprites and the engine step, the draw-list build,
    // the GL calls, and waiting for the rasteriser.
    double stepMs = 0, buildMs = 0, submitMs = 0, rasterMs = 0;
    void frame(OffscreenRenderer& r) {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        moveBunnies(bunnies, 1.0f / 60.0f);
        for (size_t i = 0; i < bunnies.size(); ++i)
            objects[i]->setLocalPosition({bunnies[i].x / 96.0f - 2.8125f, bunnies[i].y / 96.0f - 5.0f, 0});
        h.step();
        const auto t1 = Clock::now();
        r.render(h.engine());
        const auto t2 = Clock::now();
        r.finish();
        const auto t3 = Clock::now();
        stepMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        buildMs += r.renderer().lastTiming().build;
        submitMs += r.renderer().lastTiming().submit;
        rasterMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
};

// SDL's renderer (GL ES 2 driver, batching on) in its own offscreen window.
struct SdlBunnies {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::vector<Bunny> bunnies;
    explicit SdlBunnies(int n) : bunnies(makeBunnies(n)) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        window = SDL_CreateWindow("sdl bunnies", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer) return;
        const std::vector<uint8_t> disc = bunnyPixels();
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 32, 32);
        SDL_UpdateTexture(texture, nullptr, disc.data(), 32 * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    ~SdlBunnies() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
    }
    bool ok() const { return texture != nullptr; }
    void frame() {
        moveBunnies(bunnies, 1.0f / 60.0f);
        SDL_SetRenderDrawColor(renderer, 18, 52, 63, 255);
        SDL_RenderClear(renderer);
        for (const Bunny& b : bunnies) {
            const SDL_FRect dst{b.x - 16, float(kH) - b.y - 16, 32, 32};
            SDL_RenderCopyF(renderer, texture, nullptr, &dst);
        }
        SDL_RenderFlush(renderer);
        glFinish(); // SDL's context is current: wait for the rasteriser as ours does
    }
};

void BM_SpritesOurs(benchmark::State& state) {
    OffscreenRenderer* r = target();
    if (!r) {
        state.SkipWithError("no offscreen GL ES 3 context");
        return;
    }
    OurBunnies b(int(state.range(0)));
    r->renderer().options().cacheStamps = true;
    b.frame(*r);
    b.stepMs = b.buildMs = b.submitMs = b.rasterMs = 0;
    for (auto _ : state) b.frame(*r);
    const double n = double(state.iterations());
    state.counters["batches"] = r->renderer().stats().batches;
    state.counters["step_ms"] = b.stepMs / n;
    state.counters["build_ms"] = b.buildMs / n;
    state.counters["submit_ms"] = b.submitMs / n;
    state.counters["raster_ms"] = b.rasterMs / n;
}

void BM_SpritesSdlRenderer(benchmark::State& state) {
    if (!target()) { // brings SDL video up on the offscreen driver
        state.SkipWithError("no offscreen GL context");
        return;
    }
    SdlBunnies b(int(state.range(0)));
    if (!b.ok()) {
        state.SkipWithError("no SDL_Renderer on GL ES 2");
        return;
    }
    b.frame();
    for (auto _ : state) b.frame();
}

BENCHMARK(BM_SpritesOurs)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SpritesSdlRenderer)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fill floor (bench/floor/fill_floor.h): the same quads through raw GL, with the costs asked for.
struct FloorBunnies {
    std::vector<Bunny> bunnies;
    std::vector<float> centres;
    std::unique_ptr<cwbench::FillFloor> floor;
    FloorBunnies(OffscreenRenderer& r, int n, unsigned costs) : bunnies(makeBunnies(n)), centres(bunnies.size() * 2) {
        r.makeCurrent();
        const std::vector<uint8_t> disc = bunnyPixels();
        floor = std::make_unique<cwbench::FillFloor>(kW, kH, disc.data(), 32, costs);
    }
    bool ok() const { return floor->ok(); }
    void frame(OffscreenRenderer& r) {
        moveBunnies(bunnies, 1.0f / 60.0f);
        for (size_t i = 0; i < bunnies.size(); ++i) {
            centres[2 * i] = bunnies[i].x;
            centres[2 * i + 1] = bunnies[i].y;
        }
        r.makeCurrent();
        floor->frame(centres);
    }
};

std::string costsLabel(unsigned costs) {
    std::string s = "floor";
    if (costs & cwbench::kNearest) s += "+nearest";
    if (costs & cwbench::kTrim) s += "+trim";
    if (costs & cwbench::kTint) s += "+tint";
    if (costs & cwbench::kWideVertex) s += "+wideVertex";
    if (costs & cwbench::kMipmaps) s += "+mipmaps";
    if (costs & cwbench::kBlend) s += "+blend";
    if (costs & cwbench::kDepthStencil) s += "+depthStencil";
    if (costs & cwbench::kRects) s += "+rects";
    return s;
}

// Where a sprite frame's time goes on this rasteriser, N sprites: the fill floor, the floor with each
// cost a sprite renderer may add (FillCost), SDL_Renderer and ours, one frame of each in turn for
// several rounds (a shared machine's load then falls on all alike), each the best of its frames in ms
// and as a multiple of the floor. Ours is split into the engine step, the draw-list build, the GL calls
// (in the software rasteriser the vertex work and binning) and the wait for the rasteriser's threads
// (the fragment shaders).
void BM_SpriteFillCost(benchmark::State& state) {
    OffscreenRenderer* r = target();
    if (!r) {
        state.SkipWithError("no offscreen GL ES 3 context");
        return;
    }
    const int n = int(state.range(0));
    using namespace cwbench;
    const unsigned sets[] = {kFloor, kNearest, kTint, kWideVertex, kMipmaps, kBlend, kTrim, kDepthStencil,
                             kNearest | kTint | kBlend, kBlend | kDepthStencil,
                             kTint | kWideVertex | kMipmaps | kBlend | kDepthStencil,
                             kRects, kRects | kBlend, kRects | kTint | kBlend, kRects | kNearest | kBlend};
    std::vector<std::unique_ptr<FloorBunnies>> floors;
    for (unsigned c : sets) floors.push_back(std::make_unique<FloorBunnies>(*r, n, c));
    SdlBunnies sdl(n);
    OurBunnies ours(n);
    const size_t configs = floors.size() + 2;
    std::vector<double> best(configs, 1e30), calls(configs, 1e30);
    double step = 1e30, build = 1e30, submit = 1e30, raster = 1e30;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        for (int round = 0; round < 16; ++round)
            for (size_t k = 0; k < configs; ++k) {
                const auto t0 = Clock::now();
                if (k < floors.size()) {
                    floors[k]->frame(*r);
                    if (round > 0) calls[k] = std::min(calls[k], floors[k]->floor->lastCallsMs());
                } else if (k == floors.size()) {
                    if (sdl.ok()) sdl.frame();
                } else {
                    ours.stepMs = ours.buildMs = ours.submitMs = ours.rasterMs = 0;
                    ours.frame(*r);
                    if (round > 0) {
                        calls[k] = std::min(calls[k], ours.stepMs + ours.buildMs + ours.submitMs);
                        step = std::min(step, ours.stepMs);
                        build = std::min(build, ours.buildMs);
                        submit = std::min(submit, ours.submitMs);
                        raster = std::min(raster, ours.rasterMs);
                    }
                }
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                if (round > 0) best[k] = std::min(best[k], ms); // the first round warms up
            }
    }
    const double floorMs = best[0];
    std::printf("sprite fill, %d sprites of 32 px: best frame of 15 (ms), x the floor, and of it the game thread's\n"
                "part before the wait for the rasteriser's threads (vertices, GL calls, binning; ms):\n", n);
    for (size_t k = 0; k < configs; ++k) {
        const std::string name = k < floors.size() ? costsLabel(sets[k]) : k == floors.size() ? "sdlRenderer" : "ours";
        if (calls[k] < 1e30)
            std::printf("  %-50s %7.2f  %5.2fx  %6.2f\n", name.c_str(), best[k], best[k] / floorMs, calls[k]);
        else
            std::printf("  %-50s %7.2f  %5.2fx\n", name.c_str(), best[k], best[k] / floorMs);
        state.counters[name] = best[k];
    }
    std::printf("  ours: step %.2f, draw-list build %.2f, GL calls %.2f, rasteriser wait %.2f\n", step, build,
                submit, raster);
    state.counters["ours_step"] = step;
    state.counters["ours_build"] = build;
    state.counters["ours_gl"] = submit;
    state.counters["ours_raster"] = raster;
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}
BENCHMARK(BM_SpriteFillCost)->Arg(100)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The largest N whose best of seven frames fits 1/60 s, by doubling then bisection (the best frame, not
// the median: a shared machine's other work should not decide it). The renderers' searches take their
// steps in turn, so that a change in the machine's load falls on all of them alike.
struct At60Search {
    std::function<std::function<void()>(int)> make; // the frame of N sprites
    int lo = 0, hi = 1000;
    bool doubling = true, done = false;

    bool fits(int n) const {
        std::function<void()> frame = make(n);
        frame();
        double best = 1e30;
        for (int i = 0; i < 7; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            frame();
            best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        return best <= 1000.0 / 60.0;
    }
    void step() {
        if (doubling) {
            if (hi < (1 << 17) && fits(hi)) {
                lo = hi;
                hi *= 2;
            } else {
                doubling = false;
            }
        } else {
            const int mid = (lo + hi) / 2;
            (fits(mid) ? lo : hi) = mid;
        }
        done = !doubling && hi - lo <= std::max(lo / 50, 100);
    }
};

void BM_SpritesAt60fps(benchmark::State& state) {
    OffscreenRenderer* r = target();
    if (!r) {
        state.SkipWithError("no offscreen GL ES 3 context");
        return;
    }
    std::vector<At60Search> searches(4);
    searches[0].make = [r](int n) {
        auto b = std::make_shared<OurBunnies>(n);
        return std::function<void()>([b, r] { b->frame(*r); });
    };
    searches[1].make = [](int n) {
        auto b = std::make_shared<SdlBunnies>(n);
        return std::function<void()>([b] { b->frame(); });
    };
    searches[2].make = [r](int n) {
        auto b = std::make_shared<FloorBunnies>(*r, n, cwbench::kFloor);
        return std::function<void()>([b, r] { b->frame(*r); });
    };
    searches[3].make = [r](int n) {
        auto b = std::make_shared<FloorBunnies>(*r, n, cwbench::kRects);
        return std::function<void()>([b, r] { b->frame(*r); });
    };
    for (auto _ : state) {
        for (bool left = true; left;) {
            left = false;
            for (At60Search& s : searches)
                if (!s.done) {
                    s.step();
                    left = left || !s.done;
                }
        }
    }
    const int ours = searches[0].lo, sdl = searches[1].lo, floor = searches[2].lo, rectFloor = searches[3].lo;
    state.counters["ours"] = ours;
    state.counters["sdlRenderer"] = sdl;
    state.counters["floor"] = floor;
    state.counters["rectFloor"] = rectFloor;
    // The goals: ours / SDL_Renderer >= 1.5, floor / ours <= 1.2. The floor in the software
    // rasteriser's rectangle path (kRects) is what the same quads can get at best there.
    state.counters["ours_per_sdl"] = sdl ? double(ours) / sdl : 0;
    state.counters["floor_per_ours"] = ours ? double(floor) / ours : 0;
    state.counters["rectFloor_per_ours"] = ours ? double(rectFloor) / ours : 0;
}
BENCHMARK(BM_SpritesAt60fps)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- window ------------------------------------------------------------------------------------------

void BM_WindowFrameRate(benchmark::State& state) {
    if (!displayAvailable()) {
        state.SkipWithError("no display (run under Xvfb: DISPLAY=:99)");
        return;
    }
    double fps = 0;
    for (auto _ : state) {
        Harness h;
        scenes::RenderTestOptions o;
        o.stamps = 3000;
        o.painting = true;
        scenes::registerRenderTestScene(h.engine(), o);
        h.engine().scenes().loadSceneNow(scenes::kRenderTest);
        h.engine().setTargetFrameRate(0); // measure, do not pace
        WindowOptions w;
        w.width = int(state.range(0));
        w.height = w.width * 16 / 9;
        w.vsync = false;
        int frames = 0;
        std::chrono::steady_clock::time_point start;
        runWindow(h.engine(), w, [&] {
            if (++frames == 30) start = std::chrono::steady_clock::now(); // after warm-up
            return frames < 330;
        });
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        fps = frames >= 330 ? 300.0 / s : 0;
    }
    state.counters["fps"] = fps;
}
BENCHMARK(BM_WindowFrameRate)->Arg(540)->Arg(1080)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

#endif // CW_HAVE_SDL
