#pragma once
// Generation-counted references to scene objects and components.
//
// Every engine object owns a slot in one process-wide table. A Ref<T> stores (slot, generation); once the
// object is destroyed (at the end of the frame of its destroy call) the slot's generation moves on and
// every Ref to it reads as absent. Testing a Ref for presence is one table lookup.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace cw {

class Engine;
class Object;

namespace detail {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct SlotTable {
    std::vector<Slot> slots{Slot{}}; // slot 0 is never used: a default Ref is absent
    std::vector<uint32_t> freeList;
    uint32_t acquire(Object* o);
    void release(uint32_t index);
    Object* lookup(uint32_t index, uint32_t generation) const {
        if (index >= slots.size()) return nullptr;
        const Slot& s = slots[index];
        return s.generation == generation ? s.object : nullptr;
    }
};
SlotTable& slotTable();
[[noreturn]] void nullRefAbort(const char* what);
} // namespace detail

// Base of everything with a handle: scene objects and components.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The engine this object lives in (what reaches the engine through a bare object, such as a tween
    // on its target, asks here).
    virtual Engine& engine() const = 0;

    uint32_t slotIndex() const { return m_slot; }
    uint32_t slotGeneration() const { return m_generation; }
    // A unique id for the object's lifetime (slot + generation).
    uint64_t instanceId() const { return (uint64_t(m_generation) << 32) | m_slot; }

private:
    uint32_t m_slot;
    uint32_t m_generation;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object) {
            m_slot = object->slotIndex();
            m_generation = object->slotGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    // The object, or nullptr once it has been destroyed (or was never set).
    T* get() const {
        if (m_slot == 0) return nullptr;
        return static_cast<T*>(detail::slotTable().lookup(m_slot, m_generation));
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const {
        T* p = get();
        if (!p) detail::nullRefAbort(typeid(T).name());
        return p;
    }
    T& operator*() const { return *operator->(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { m_slot = 0; m_generation = 0; }

private:
    uint32_t m_slot = 0;
    uint32_t m_generation = 0;
};

} // namespace cw
