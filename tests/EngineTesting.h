#pragma once
// Shared pieces of the engine contract tests: a call log, a behaviour that reports its lifecycle into
// it (with hooks to act from inside any callback), and a canvas root laid out like the game's.
#include "platform/Engine.h"
#include "platform/Routine.h"
#include "platform/backend/headless/Harness.h"
#include "platform/ui/Ui.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cwtest {

// Lines in the order they were written; joined() reads them as "a b c".
struct CallLog {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    void clear() { lines.clear(); }
    std::string joined() const {
        std::string s;
        for (const auto& l : lines)
            s += (s.empty() ? "" : " ") + l;
        return s;
    }
};

// Writes "<tag>.<callback>" for every lifecycle callback (updates only when `logUpdates`), then runs the
// matching hook, so a test can create, destroy or (de)activate things from inside any callback.
class Probe : public cw::Behaviour {
public:
    Probe(CallLog& log, std::string tag) : m_log(&log), m_tag(std::move(tag)) {}

    int value = 0; // a field builders set before onAwake
    bool logUpdates = true;
    int updates = 0;
    std::function<void(Probe&)> atAwake, atEnable, atStart, atUpdate, atDisable, atDestroy;

    void exposeCall(std::string name, std::function<void()> fn) { expose(std::move(name), std::move(fn)); }
    const std::string& tag() const { return m_tag; }

protected:
    void onAwake() override { note("awake", atAwake); }
    void onEnable() override { note("enable", atEnable); }
    void onStart() override { note("start", atStart); }
    void onUpdate() override {
        ++updates;
        if (logUpdates) m_log->add(m_tag + ".update");
        if (atUpdate) atUpdate(*this);
    }
    void onDisable() override { note("disable", atDisable); }
    void onDestroy() override { note("destroy", atDestroy); }

private:
    void note(const char* what, const std::function<void(Probe&)>& hook) {
        m_log->add(m_tag + "." + what);
        if (hook) hook(*this);
    }
    CallLog* m_log;
    std::string m_tag;
};

// The game's canvas root: a 1080 x 1920 rect at 1/192 world units per canvas unit, centred on the
// camera. With the harness's default 1080 x 1920 screen one screen pixel is one canvas unit.
inline cw::GameObject* makeCanvas(cw::Engine& e, int sortingOrder = 0) {
    cw::GameObject* c = e.createRect("Canvas");
    c->addComponent<cw::Canvas>()->sortingOrder = sortingOrder;
    c->setSizeDelta({cw::Canvas::kReferenceWidth, cw::Canvas::kReferenceHeight});
    c->setLocalScale(1.0f / cw::Canvas::kUnitsPerWorldUnit);
    return c;
}

// A counting routine: adds one per resume after waiting `wait` each time; runs until stopped.
inline cw::Routine countResumes(int* count, cw::RoutineWait wait) {
    for (;;) {
        co_await wait;
        ++*count;
    }
}

} // namespace cwtest
