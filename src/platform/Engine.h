#pragma once
// The engine: owns the scene graph, the clocks, the input model, the frame loop and every subsystem.
//
// One frame (step), in this order:
//   1. read input, then work posted to the main thread (dispatcher), then UI pointer events
//   2. first-frame callbacks (onStart) of behaviours that have not started, in creation order
//   3. 2D physics: rigid bodies advance
//   4. frame updates (onUpdate), in creation order
//   5. delayed calls that are due
//   6. routines
//   7. tweens and their completion callbacks
//   8. animators, particle emitters and audio sources advance
//   9. end-of-frame routines
//  10. deferred destroys
//  11. a pending scene load
//  12. render (the back-end draws after step returns)
// Any callback may create, destroy, activate or deactivate anything: each phase works on a snapshot and
// re-checks liveness, and destruction only happens in phase 10.
#include "platform/SpriteCatalog.h"
#include "platform/Dispatcher.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Routine.h"
#include "platform/Scheduler.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "platform/tween/Tween.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cw {

class Physics2D;
class AnimatorSystem;
class ParticleSystemRegistry;
class AudioSystem;
class SceneManager;
class UiSystem;
class Camera;
class HttpClient;

// A scene object template: builds a fresh object (with its children and components) under `parent`.
using Prefab = std::function<GameObject*(Engine&, GameObject* parent)>;

struct EngineConfig {
    Preferences* preferences = nullptr; // required; owned by the caller
    Services* services = nullptr;       // required; owned by the caller
    HttpClient* http = nullptr;         // optional; owned by the caller (none: every fetch fails)
    uint64_t seed = 0x5eed;
    bool audioOutput = false; // false: audio sources keep their state without producing samples
};

class Engine {
public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that runs (the last one made or stepped). For process-wide services that have no
    // object at hand; engine code reaches its engine through an object instead.
    static Engine& current();
    static bool hasCurrent();

    // --- objects ---
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    GameObject* createRect(std::string name, GameObject* parent = nullptr); // with a UI rect
    GameObject* instantiate(const Prefab& prefab, GameObject* parent = nullptr);
    // Destroys at the end of the frame (the object with its children, or one component).
    void destroy(GameObject* object);
    void destroy(Component* component);
    // Root objects in creation order.
    const std::vector<GameObject*>& roots() const { return m_roots; }
    GameObject* findObject(std::string_view name) const; // first active object with that name
    size_t objectCount() const { return m_objectCount; }

    // Construction batch: lifecycle callbacks of everything made inside run when the outermost batch
    // ends, in creation order, so builders can set fields before onAwake (scene loads use it).
    class Batch {
    public:
        explicit Batch(Engine& e) : m_e(e) { ++m_e.m_batchDepth; }
        ~Batch() { m_e.endBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Engine& m_e;
    };

    // --- frame ---
    // Runs one frame of `realSeconds` (clamped to 1/3 s).
    void step(float realSeconds);
    // The clocks, read-only: the engine advances them; the game sets only what has a setter here.
    const Time& time() const { return m_time; }
    void setTimeScale(float s) { m_time.timeScale = s < 0 ? 0 : s; }
    // Frames per second a back-end that paces itself aims for (0: as fast as it can).
    void setTargetFrameRate(int fps) { m_time.targetFrameRate = fps < 0 ? 0 : fps; }
    // Going to the background stops the game clock (and the music, through the audio system).
    void setInBackground(bool background);

    // --- subsystems ---
    Input& input() { return m_input; }
    Random& random() { return m_random; }
    Scheduler& scheduler() { return m_scheduler; }
    TweenManager& tweens() { return m_tweens; }
    Preferences& prefs() { return *m_prefs; }
    Services& services() { return *m_services; }
    // Work from other threads reaches the game through here (drained in phase 1 of every frame).
    MainThreadDispatcher& dispatcher() { return m_dispatcher; }
    HttpClient* http() { return m_http; }
    void setHttp(HttpClient* http) { m_http = http; }
    Physics2D& physics() { return *m_physics; }
    AnimatorSystem& animators() { return *m_animators; }
    ParticleSystemRegistry& particles() { return *m_particles; }
    AudioSystem& audio() { return *m_audio; }
    SceneManager& scenes() { return *m_scenes; }
    UiSystem& ui() { return *m_ui; }
    Camera& camera() { return *m_camera; }
    // The art's sizes, anchors and outlines (filled by the back-end before the first scene builds).
    SpriteCatalog& sprites() { return m_sprites; }
    const SpriteCatalog& sprites() const { return m_sprites; }

    // Routines are started and stopped through their owning behaviour.
    size_t routineCount() const { return m_routines.size(); }

    uint64_t frameCount() const { return m_time.frameCount; }

private:
    // The objects and the scene manager report to the engine through these.
    friend class GameObject;
    friend class Component;
    friend class Behaviour;
    friend class SceneManager;

    struct RoutineEntry {
        Ref<Behaviour> owner;
        Routine::Handle handle;
        WaitKind kind = WaitKind::NextFrame;
        double until = 0;
        uint64_t frame = 0; // frame in which it last waited: resumes in a later frame only
        bool dead = false;
    };

    void startRoutine(Behaviour* owner, Routine routine);
    void stopRoutines(const Behaviour* owner);
    void onActivityChanged(GameObject* root, bool nowActive);
    void onComponentEnabledChanged(Component* c);
    void onComponentAttached(Component* c);
    void addRoot(GameObject* o);
    void removeRoot(GameObject* o);
    uint64_t nextSerial() { return ++m_serial; } // objects and components share one creation count
    // Destroys everything now except objects marked to survive loads (scene loads).
    void destroySceneObjectsNow();

    void endBatch();
    void wake(Component* c);          // onAwake (once) + onEnable when live
    void setLive(Component* c, bool live);
    void runStarts();
    void runUpdates();
    void resumeRoutines(bool endOfFramePhase);
    void armWait(RoutineEntry& e);
    void flushDestroys();
    void destroyNow(GameObject* o);
    void destroyComponentNow(Component* c);
    void collectSubtree(GameObject* o, std::vector<GameObject*>& out);

    Time m_time;
    Input m_input;
    Random m_random;
    Scheduler m_scheduler;
    TweenManager m_tweens;
    Preferences* m_prefs;
    Services* m_services;
    HttpClient* m_http = nullptr;
    MainThreadDispatcher m_dispatcher;
    std::unique_ptr<Physics2D> m_physics;
    std::unique_ptr<AnimatorSystem> m_animators;
    std::unique_ptr<ParticleSystemRegistry> m_particles;
    std::unique_ptr<AudioSystem> m_audio;
    std::unique_ptr<SceneManager> m_scenes;
    std::unique_ptr<UiSystem> m_ui;
    std::unique_ptr<Camera> m_camera;
    SpriteCatalog m_sprites;

    std::vector<GameObject*> m_roots;
    size_t m_objectCount = 0;
    uint64_t m_serial = 0;
    int m_batchDepth = 0;
    std::vector<Ref<Component>> m_batchQueue;
    std::vector<Ref<Behaviour>> m_updateList; // live behaviours in creation order (may hold stale refs)
    bool m_updateListDirty = false;
    std::vector<Ref<Behaviour>> m_startQueue;
    std::vector<Ref<GameObject>> m_destroyObjects;
    std::vector<Ref<Component>> m_destroyComponents;
    std::vector<RoutineEntry> m_routines;
};

} // namespace cw
