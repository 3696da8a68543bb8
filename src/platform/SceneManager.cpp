/*
 * Keeps scene builders by name and swaps scenes in two steps: loadScene() only records a name, and
 * processPendingLoad() later hands it to loadSceneNow(), which destroys the old scene's objects
 * and runs the builder.
 */
#include "platform/SceneManager.h"

#include "platform/Engine.h"
#include "platform/Log.h"

namespace cw {

void SceneManager::registerScene(std::string name, Builder builder) { m_builders[std::move(name)] = std::move(builder); }

bool SceneManager::hasScene(std::string_view name) const { return m_builders.find(name) != m_builders.end(); }

std::vector<std::string> SceneManager::sceneNames() const {
    std::vector<std::string> names;
    for (auto& [n, b] : m_builders) names.push_back(n);
    return names;
}

bool SceneManager::loadScene(std::string_view name) {
    if (!hasScene(name)) {
        logError("scene \"" + std::string(name) + "\" couldn't be loaded: it is not registered");
        return false;
    }
    m_pending = std::string(name);
    return true;
}

bool SceneManager::loadSceneNow(std::string_view name) {
    auto it = m_builders.find(name);
    if (it == m_builders.end()) {
        logError("scene \"" + std::string(name) + "\" couldn't be loaded: it is not registered");
        return false;
    }
    // Cleared before the builder runs, so a load that the builder itself requests stays pending
    // for the next processing.
    m_pending.clear();
    m_engine.destroySceneObjectsNow();
    m_active = it->first;
    m_nextCued = false;
    ++m_loads;
    logInfo("scene loaded: " + m_active);
    Builder builder = it->second; // the builder may register scenes
    Engine::Batch batch(m_engine);
    builder(m_engine);
    return true;
}

void SceneManager::processPendingLoad() {
    if (m_pending.empty()) return;
    // A copy, because loadSceneNow() takes a view and clears m_pending before it has finished.
    const std::string name = m_pending;
    loadSceneNow(name);
}

} // namespace cw
