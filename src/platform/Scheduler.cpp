/*
 * Keeps delayed calls in reusable slots, with a heap ordering them by due time and an index
 * listing each owner's slots. Cancelling only marks a slot; run() frees it when its heap item
 * comes up. Each scheduling takes a new sequence number, which breaks ties and ties a heap item to
 * its slot's current use.
 */
#include "platform/Scheduler.h"

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

#include <algorithm>

namespace cw {

void Scheduler::schedule(Behaviour* owner, std::string_view name, double due, float repeatEvery) {
    uint32_t index;
    if (!m_freeEntries.empty()) {
        index = m_freeEntries.back();
        m_freeEntries.pop_back();
    } else {
        index = uint32_t(m_entries.size());
        m_entries.emplace_back();
    }
    Entry& e = m_entries[index];
    e = Entry{};
    e.owner = owner;
    e.ownerId = owner->instanceId();
    e.name = std::string(name);
    e.due = due;
    e.every = repeatEvery;
    e.seq = ++m_seq;
    m_heap.push({e.due, e.seq, index});
    m_byOwner[e.ownerId].push_back(index);
    ++m_pending;
}

// Frees the slot and its place in the owner's list. run() calls it once the slot's heap item is
// popped.
void Scheduler::release(uint32_t index) {
    Entry& e = m_entries[index];
    auto it = m_byOwner.find(e.ownerId);
    if (it != m_byOwner.end()) {
        auto& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), index), v.end());
        if (v.empty()) m_byOwner.erase(it);
    }
    e.name.clear();
    e.owner.reset();
    m_freeEntries.push_back(index);
    --m_pending;
}

// The marked slot still counts in pendingCount() until its due time passes, though isPending()
// ignores it at once.
void Scheduler::cancel(const Behaviour* owner, std::string_view name) {
    auto it = m_byOwner.find(owner->instanceId());
    if (it == m_byOwner.end()) return;
    for (uint32_t index : it->second)
        if (m_entries[index].name == name) m_entries[index].cancelled = true;
}

void Scheduler::cancelAll(const Behaviour* owner) {
    auto it = m_byOwner.find(owner->instanceId());
    if (it == m_byOwner.end()) return;
    for (uint32_t index : it->second) m_entries[index].cancelled = true;
}

bool Scheduler::isPending(const Behaviour* owner, std::string_view name) const {
    auto it = m_byOwner.find(owner->instanceId());
    if (it == m_byOwner.end()) return false;
    for (uint32_t index : it->second)
        if (!m_entries[index].cancelled && m_entries[index].name == name) return true;
    return false;
}

void Scheduler::run(double now, uint64_t frame) {
    // A repeat fires at most once per frame, and a call asked for while calls run (even one already
    // due) waits for the next frame: a call that asks for itself with no delay would never end the loop.
    const uint64_t lastSeqBefore = m_seq;
    // Held outside the heap until the loop ends; pushed back at once, they would be popped again
    // endlessly.
    std::vector<HeapItem> deferred;
    while (!m_heap.empty() && m_heap.top().due <= now) {
        const HeapItem item = m_heap.top();
        m_heap.pop();
        Entry& e = m_entries[item.entry];
        if (e.seq != item.seq) continue; // stale item of a reused entry
        if (e.cancelled) {
            release(item.entry);
            continue;
        }
        Behaviour* owner = e.owner.get();
        if (!owner) {
            release(item.entry);
            continue;
        }
        if (e.lastFiredFrame == frame || e.seq > lastSeqBefore) {
            deferred.push_back(item);
            continue;
        }
        e.lastFiredFrame = frame;
        const std::string name = e.name; // the entry may be released by the call
        const bool repeating = e.every > 0;
        // Queued again before the call, so a call that cancels itself marks the slot and the next
        // pop frees it. The next time counts from the due time, not from now: due 1.0, every 0.5,
        // run at 2.2 fires once and leaves 1.5 for the next frame.
        if (repeating) {
            e.due += e.every;
            m_heap.push({e.due, e.seq, item.entry});
        }
        if (!owner->callByName(name))
            logError("delayed call \"" + name + "\" is not a method of " + owner->gameObject()->name());
        if (!repeating) {
            // Looked up afresh, because the call may have scheduled others and grown m_entries,
            // leaving `e` dangling.
            Entry& again = m_entries[item.entry];
            if (again.seq == item.seq) release(item.entry);
        }
    }
    for (const HeapItem& item : deferred) m_heap.push(item);
}

} // namespace cw
