/*
 * Turns calls on components and behaviours into requests to the engine, its scheduler and its
 * routines. A behaviour keeps its callable methods in a map from name to function; delayed calls
 * are checked against that map when they are requested and are scheduled by name.
 */
#include "platform/Component.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

namespace cw {

Component::~Component() = default;

Engine& Component::engine() const { return m_owner->engine(); }

void Component::setEnabled(bool enabled) {
    // Setting the same value again stops here, so the engine hears of real changes only.
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    m_owner->markChanged();
    m_owner->engine().onComponentEnabledChanged(this);
}

// A component without an owner reads as inactive.
bool Component::isActiveAndEnabled() const { return m_enabled && m_owner && m_owner->activeInHierarchy(); }

Behaviour::~Behaviour() = default;

void Behaviour::invoke(std::string_view name, float seconds) {
    if (!hasCall(name)) {
        logError("Invoke: \"" + std::string(name) + "\" is not a method of " + gameObject()->name());
        return;
    }
    Engine& e = engine();
    // The due time is absolute game time: 2 seconds asked for at time 10 gives 12. The final 0 is
    // the repeat interval of a single call, which is why invokeRepeating() refuses a rate of zero
    // or below.
    e.scheduler().schedule(this, name, e.time().time + double(seconds), 0);
}

void Behaviour::invokeRepeating(std::string_view name, float firstSeconds, float everySeconds) {
    if (!hasCall(name)) {
        logError("InvokeRepeating: \"" + std::string(name) + "\" is not a method of " + gameObject()->name());
        return;
    }
    if (everySeconds <= 0) {
        logError("InvokeRepeating: \"" + std::string(name) + "\" needs a positive rate");
        return;
    }
    Engine& e = engine();
    e.scheduler().schedule(this, name, e.time().time + double(firstSeconds), everySeconds);
}

void Behaviour::cancelInvoke(std::string_view name) { engine().scheduler().cancel(this, name); }
void Behaviour::cancelInvoke() { engine().scheduler().cancelAll(this); }
bool Behaviour::isInvoking(std::string_view name) const {
    return gameObject()->engine().scheduler().isPending(this, name);
}

bool Behaviour::callByName(std::string_view name) {
    auto it = m_calls.find(std::string(name));
    if (it == m_calls.end()) return false;
    auto fn = it->second; // the call may expose or remove names
    fn();
    return true;
}

void Behaviour::startRoutine(Routine routine) { engine().startRoutine(this, std::move(routine)); }
void Behaviour::stopAllRoutines() { engine().stopRoutines(this); }

} // namespace cw
