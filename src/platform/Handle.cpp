/*
 * Backs Ref with recycled table slots: constructing an Object takes a slot and copies its
 * generation, and destroying it advances that generation, so older Refs stop matching.
 */
#include "platform/Handle.h"

#include "platform/Log.h"

#include <string>

namespace cw {
namespace detail {

uint32_t SlotTable::acquire(Object* o) {
    uint32_t index;
    if (!freeList.empty()) {
        // The last freed slot is reused first; release has already advanced its generation.
        index = freeList.back();
        freeList.pop_back();
    } else {
        index = uint32_t(slots.size());
        slots.push_back({});
    }
    slots[index].object = o;
    return index;
}

void SlotTable::release(uint32_t index) {
    Slot& s = slots[index];
    s.object = nullptr;
    // When the counter wraps to 0 it restarts at 1, keeping 0 for default Refs.
    if (++s.generation == 0) s.generation = 1;
    freeList.push_back(index);
}

SlotTable& slotTable() {
    static SlotTable table;
    return table;
}

void nullRefAbort(const char* what) {
    logError(std::string("dereferenced an absent reference to ") + what);
    std::fprintf(stderr, "fatal: dereferenced an absent reference to %s\n", what);
    std::abort();
}

} // namespace detail

Object::Object() {
    auto& table = detail::slotTable();
    m_slot = table.acquire(this);
    m_generation = table.slots[m_slot].generation;
}

Object::~Object() { detail::slotTable().release(m_slot); }

} // namespace cw
