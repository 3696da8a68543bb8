/*
 * Runs an engine without a window, one fixed step at a time. The gesture helpers queue input and
 * then step, so the engine meets each press, move and release in a frame of its own, while log
 * lines collect in m_log.
 */
#include "platform/backend/headless/Harness.h"

#include "platform/backend/common/SpriteCatalogFile.h"

#include "platform/Camera.h"

namespace cw {

Harness::Harness() : Harness(Options{}) {}

Harness::Harness(Options options) : m_opts(std::move(options)) {
    m_prefs = m_opts.preferences ? std::move(m_opts.preferences) : makeMemoryPreferences();
    // Set before the engine is made, so that lines logged during its construction are kept.
    setLogSink([this](LogLevel level, std::string_view text) { m_log.push_back({level, std::string(text)}); });
    EngineConfig cfg;
    cfg.preferences = m_prefs.get();
    cfg.services = &m_services;
    cfg.seed = m_opts.seed;
    m_engine = std::make_unique<Engine>(cfg);
    m_engine->input().setScreenSize(m_opts.screen);
    m_engine->camera().setScreenSize(m_opts.screen);
    m_services.setClock(&m_engine->time().time);
    // The art's sizes, anchors and outlines, as the game has them (the build's assets folder).
    std::string dir = m_opts.assetsDir;
#ifdef CW_DEFAULT_ASSETS_DIR
    if (dir.empty()) dir = CW_DEFAULT_ASSETS_DIR;
#endif
    if (!dir.empty()) {
        std::string error;
        // A catalogue that fails to load leaves a warning in the log, and construction goes on.
        if (!loadSpriteCatalog(dir, m_engine->sprites(), &error)) m_log.push_back({LogLevel::Warning, error});
    }
}

Harness::~Harness() {
    // The engine goes first, while the sink still takes its last lines; the sink captures `this`,
    // so it must not outlive the harness.
    m_engine.reset();
    setLogSink(nullptr);
}

void Harness::step(int frames) {
    for (int i = 0; i < frames; ++i) m_engine->step(m_opts.fixedStep);
}

void Harness::advance(float seconds) {
    // The small slack keeps rounding in the summed steps from costing an extra frame.
    const double end = m_engine->time().time + seconds - 1e-6;
    do {
        // Stops when paused or in the background, where game time may stand still and the loop
        // might never end.
        step();
    } while (m_engine->time().time < end && m_engine->time().timeScale > 0 && !m_engine->time().inBackground);
}

void Harness::pointerDown(Vec2 s) { m_engine->input().queuePointer(PointerEvent::Kind::Down, s); }
void Harness::pointerMove(Vec2 s) { m_engine->input().queuePointer(PointerEvent::Kind::Move, s); }
void Harness::pointerUp(Vec2 s) { m_engine->input().queuePointer(PointerEvent::Kind::Up, s); }

void Harness::tap(Vec2 s) {
    pointerDown(s);
    step();
    pointerUp(s);
    step();
}

void Harness::drag(const std::vector<Vec2>& pts) {
    if (pts.empty()) return;
    pointerDown(pts.front());
    step();
    // Three points take four frames: the press, two moves and the release at the last point.
    for (size_t i = 1; i < pts.size(); ++i) {
        pointerMove(pts[i]);
        step();
    }
    pointerUp(pts.back());
    step();
}

void Harness::setBackKey(bool held) { m_engine->input().setBackKeyHeld(held); }

void Harness::pressBack() {
    setBackKey(true);
    step();
    setBackKey(false);
    step();
}

Vec2 Harness::worldToScreen(Vec2 w) const { return m_engine->camera().worldToScreen(w); }
Vec2 Harness::screenToWorld(Vec2 s) const { return m_engine->camera().screenToWorld(s); }

Vec2 Harness::screenPointOf(const GameObject* o) const {
    Vec3 centre = o->position();
    if (o->isRect()) {
        // The position need not be the rect's middle, so the local midpoint is transformed:
        // corners (0,0) and (200,80) give (100,40).
        const Vec2 mid = (o->rectMin() + o->rectMax()) * 0.5f;
        centre = o->transformPoint(Vec3{mid, 0});
    }
    return worldToScreen(centre.xy());
}

void Harness::tapObject(const GameObject* o) { tap(screenPointOf(o)); }

bool Harness::logContains(std::string_view text) const {
    for (auto& l : m_log)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

} // namespace cw
