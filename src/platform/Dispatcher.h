#pragma once
// The main-thread dispatcher: work posted from any thread (HTTP completions, ad SDK callbacks) runs on the
// engine's thread at the start of a later frame, right after input is read. Game state is touched only
// there, so the game itself needs no locks.
//
// post() is safe from any thread. drain() belongs to the engine's frame; work posted while draining waits
// for the next frame, so a callback that posts again cannot spin a frame for ever.
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cw {

class MainThreadDispatcher {
public:
    MainThreadDispatcher() : m_owner(std::this_thread::get_id()) {}

    void post(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(work));
    }

    // Runs what was posted before this call, in posting order; returns how many ran.
    size_t drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            batch.swap(m_queue);
        }
        for (auto& work : batch)
            if (work) work();
        return batch.size();
    }

    size_t pending() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue.size();
    }

    // The thread that runs the frames (the one that made the engine, unless adopted later).
    bool onMainThread() const { return std::this_thread::get_id() == m_owner; }
    void adoptCurrentThread() { m_owner = std::this_thread::get_id(); }

private:
    mutable std::mutex m_mutex;
    std::vector<std::function<void()>> m_queue;
    std::thread::id m_owner;
};

} // namespace cw
