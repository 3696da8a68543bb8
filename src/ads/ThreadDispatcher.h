#pragma once
// The ad package's main-thread dispatcher: SDK callbacks from any thread are queued here and run on the
// engine's thread at the start of a later frame (the engine's MainThreadDispatcher).
#include <functional>

namespace cw {
class MainThreadDispatcher;
}

class ThreadDispatcher {
public:
    // Main thread: binds to the running engine's dispatcher.
    static void Initialize();
    // Any thread. Dropped (with nothing run) when no dispatcher is bound.
    static void Enqueue(std::function<void()> action);
    static void Shutdown();
};
