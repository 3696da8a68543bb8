#pragma once
// Scenes registered by name with a builder. A load replaces the active scene at the end of the frame,
// keeping the objects marked to survive loads; an unknown name is logged and changes nothing.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

class Engine;

class SceneManager {
public:
    using Builder = std::function<void(Engine&)>;
    explicit SceneManager(Engine& engine) : m_engine(engine) {}

    void registerScene(std::string name, Builder builder);
    bool hasScene(std::string_view name) const;
    std::vector<std::string> sceneNames() const;

    // Asks for a load at the end of this frame (the last request wins). False for an unknown name.
    bool loadScene(std::string_view name);
    // Builds a scene now, replacing the active one (start-up and tests).
    bool loadSceneNow(std::string_view name);
    const std::string& activeSceneName() const { return m_active; }
    bool loadPending() const { return !m_pending.empty(); }
    int loadCount() const { return m_loads; }
    // The active scene says its end is near (a level's completion panel is up): the art of the scenes
    // that may follow it can come in now. Cleared when a scene loads.
    void cueNextScene() { m_nextCued = true; }
    bool nextSceneCued() const { return m_nextCued; }

private:
    friend class Engine;
    // Runs the load asked for this frame (the engine calls it at the end of the frame).
    void processPendingLoad();

    Engine& m_engine;
    std::map<std::string, Builder, std::less<>> m_builders;
    std::string m_active;
    std::string m_pending;
    int m_loads = 0;
    bool m_nextCued = false;
};

} // namespace cw
