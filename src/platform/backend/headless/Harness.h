#pragma once
// The headless test harness: an engine stepped at a fixed time step with scripted pointer input, the
// back key, control of the clocks, and the services' records (haptic pulses, opened URLs, log lines).
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/backend/headless/HeadlessServices.h"

#include <memory>
#include <string>
#include <vector>

namespace cw {

class Harness {
public:
    struct Options {
        float fixedStep = 1.0f / 60.0f;
        Vec2 screen{1080, 1920};
        uint64_t seed = 0x5eed;
        std::unique_ptr<Preferences> preferences; // default: an in-memory store
        std::string assetsDir; // the art description's folder; default: the build's assets folder
    };
    Harness();
    explicit Harness(Options options);
    ~Harness();

    Engine& engine() { return *m_engine; }
    Preferences& prefs() { return *m_prefs; }
    HeadlessServices& services() { return m_services; }

    // Frames at the fixed step.
    void step(int frames = 1);
    // Steps until at least `seconds` of game time have passed (at least one frame).
    void advance(float seconds);
    // Steps until `done` returns true or `maxSeconds` of game time pass; returns whether it became true.
    template <class F>
    bool runUntil(F done, float maxSeconds = 60) {
        const double end = m_engine->time().time + maxSeconds;
        while (!done()) {
            if (m_engine->time().time >= end) return false;
            step();
        }
        return true;
    }

    // Pointer at screen pixels (origin bottom-left). Events apply at the next step.
    void pointerDown(Vec2 screen);
    void pointerMove(Vec2 screen);
    void pointerUp(Vec2 screen);
    void pointerDownWorld(Vec2 world) { pointerDown(worldToScreen(world)); }
    void pointerMoveWorld(Vec2 world) { pointerMove(worldToScreen(world)); }
    void pointerUpWorld(Vec2 world) { pointerUp(worldToScreen(world)); }
    // Press and release over one frame each.
    void tap(Vec2 screen);
    // Presses, moves along the points one frame each, releases.
    void drag(const std::vector<Vec2>& screenPoints);
    void setBackKey(bool held);
    void pressBack(); // one frame held, then released
    void setInBackground(bool background) { m_engine->setInBackground(background); }
    void setTimeScale(float s) { m_engine->setTimeScale(s); }

    Vec2 worldToScreen(Vec2 world) const;
    Vec2 screenToWorld(Vec2 screen) const;
    // The screen point at the centre of a UI rect or object.
    Vec2 screenPointOf(const GameObject* o) const;
    // Taps the centre of an object (a button).
    void tapObject(const GameObject* o);

    struct LogLine {
        LogLevel level;
        std::string text;
    };
    const std::vector<LogLine>& logLines() const { return m_log; }
    bool logContains(std::string_view text) const;
    void clearLog() { m_log.clear(); }

private:
    Options m_opts;
    std::unique_ptr<Preferences> m_prefs;
    HeadlessServices m_services;
    std::unique_ptr<Engine> m_engine;
    std::vector<LogLine> m_log;
};

} // namespace cw
