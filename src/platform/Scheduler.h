#pragma once
// Delayed calls by name, keyed by owner and name, in scaled game time.
// A call is due when the game clock reaches its time; due calls run in time order (ties: the order they
// were scheduled). A repeating call that fell behind fires once per frame, and never after it was
// cancelled; a call asked for by a delayed call runs in a later frame at the earliest. Calls die with
// their owner.
#include "platform/Handle.h"

#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cw {

class Behaviour;
class Engine;

class Scheduler {
public:
    void schedule(Behaviour* owner, std::string_view name, double due, float repeatEvery);
    void cancel(const Behaviour* owner, std::string_view name);
    void cancelAll(const Behaviour* owner);
    bool isPending(const Behaviour* owner, std::string_view name) const;
    size_t pendingCount() const { return m_pending; }

private:
    friend class Engine;
    // Runs the calls due at game time `now` (the engine calls it once per frame).
    void run(double now, uint64_t frame);

    struct Entry {
        Ref<Behaviour> owner;
        uint64_t ownerId = 0;
        std::string name;
        double due = 0;
        float every = 0; // > 0: repeating
        uint64_t seq = 0;
        uint64_t lastFiredFrame = ~0ull;
        bool cancelled = false;
    };
    struct HeapItem {
        double due;
        uint64_t seq;
        uint32_t entry;
        bool operator>(const HeapItem& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    void release(uint32_t entry);

    std::vector<Entry> m_entries;
    std::vector<uint32_t> m_freeEntries;
    std::priority_queue<HeapItem, std::vector<HeapItem>, std::greater<HeapItem>> m_heap;
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_byOwner;
    uint64_t m_seq = 0;
    size_t m_pending = 0;
};

} // namespace cw
