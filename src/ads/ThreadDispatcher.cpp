/*
 * Forwards actions to the dispatcher bound by Initialize(); the pointer is atomic because
 * Enqueue() may read it on a different thread from the one that sets it.
 */
#include "ads/ThreadDispatcher.h"

#include "platform/Engine.h"

#include <atomic>

namespace {
std::atomic<cw::MainThreadDispatcher*> g_dispatcher{nullptr};
}

void ThreadDispatcher::Initialize() {
    g_dispatcher = &cw::Engine::current().dispatcher();
}

void ThreadDispatcher::Enqueue(std::function<void()> action) {
    if (cw::MainThreadDispatcher* d = g_dispatcher.load()) d->post(std::move(action));
}

void ThreadDispatcher::Shutdown() {
    g_dispatcher = nullptr;
}
