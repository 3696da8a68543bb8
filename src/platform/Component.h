#pragma once
// Components and behaviours: what scene objects carry.
//
// Lifecycle (called by the engine, never by overrides calling a base):
//   onAwake    once, when the owning object is first active in the hierarchy
//   onEnable   each time the component becomes enabled and active in the hierarchy (after onAwake)
//   onStart    behaviours only: once, just before the first onUpdate
//   onUpdate   behaviours only: every frame while enabled and active in the hierarchy
//   onDisable  each time it stops being enabled-and-active, and before onDestroy
//   onDestroy  once, when destroyed at the end of the frame (only if onAwake ran)
#include "platform/Handle.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cw {

class Engine;
class GameObject;

class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return m_owner; }
    Engine& engine() const final;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

protected:
    virtual void onAwake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

private:
    friend class GameObject;
    friend class Engine;
    friend class Physics2D;      // orders two colliders of one object by creation
    friend class ParticleSystem; // seeds each emitter by creation
    // Creation order among all objects and components.
    uint64_t creationSerial() const { return m_serial; }

    GameObject* m_owner = nullptr;
    uint64_t m_serial = 0;
    bool m_enabled = true;
    bool m_awakened = false;
    bool m_live = false;      // onEnable ran without a matching onDisable
    bool m_destroyed = false; // destroy requested
    bool m_destroyNotified = false; // onDestroy ran (or is running)
};

struct Routine;

// A scene script: a component with a frame update, delayed calls by name and routines.
class Behaviour : public Component {
public:
    ~Behaviour() override;

    // Delayed calls by name, in scaled game time. The name must have been exposed with expose().
    void invoke(std::string_view name, float seconds);
    void invokeRepeating(std::string_view name, float firstSeconds, float everySeconds);
    void cancelInvoke(std::string_view name);
    void cancelInvoke();
    bool isInvoking(std::string_view name) const;

    // Calls an exposed method by name now (animation events, buttons); false when the name is unknown.
    bool callByName(std::string_view name);
    bool hasCall(std::string_view name) const { return m_calls.count(std::string(name)) != 0; }

    // Routines run until they finish or until this object is deactivated or destroyed.
    void startRoutine(Routine routine);
    void stopAllRoutines();

protected:
    template <class T>
    void expose(std::string name, void (T::*method)()) {
        T* self = static_cast<T*>(this);
        m_calls[std::move(name)] = [self, method] { (self->*method)(); };
    }
    void expose(std::string name, std::function<void()> fn) { m_calls[std::move(name)] = std::move(fn); }

    virtual void onStart() {}
    virtual void onUpdate() {}

private:
    friend class Engine;
    std::unordered_map<std::string, std::function<void()>> m_calls;
    bool m_started = false;
    bool m_inUpdateList = false;
};

} // namespace cw
