/*
 * Runs the frame and owns the lifecycle of objects, components and routines. Attaching, enabling
 * or activating leads to wake(), which runs onAwake once and then setLive(), and setLive() keeps
 * the update list and start queue that step() works through. Destruction is only requested during
 * a frame; step() carries it out near its end, with a pending scene load between two flushes. Game
 * callbacks can change almost any list here, so loops that call them work on copies, handles or
 * indices and check again afterwards.
 */
#include "platform/Engine.h"

#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/Particles.h"
#include "platform/Physics2D.h"
#include "platform/SceneManager.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>

namespace cw {

namespace {
Engine* g_current = nullptr;
// Slack in seconds for clocks summed from many small steps: a wait due at 1.0 still resumes when
// the clock reads 0.99999995.
constexpr double kTimeEpsilon = 1e-7;
} // namespace

Engine& Engine::current() {
    if (!g_current) detail::nullRefAbort("Engine (no engine is running)");
    return *g_current;
}
bool Engine::hasCurrent() { return g_current != nullptr; }

Engine::Engine(EngineConfig config)
    : m_random(config.seed), m_prefs(config.preferences), m_services(config.services), m_http(config.http) {
    if (!m_prefs || !m_services) detail::nullRefAbort("Engine configuration (preferences and services are required)");
    // Set before the subsystems are made, so current() already answers while they are being
    // constructed.
    g_current = this;
    m_physics = std::make_unique<Physics2D>(*this);
    m_animators = std::make_unique<AnimatorSystem>();
    m_particles = std::make_unique<ParticleSystemRegistry>();
    m_audio = std::make_unique<AudioSystem>(*this, config.audioOutput);
    m_scenes = std::make_unique<SceneManager>(*this);
    m_ui = std::make_unique<UiSystem>(*this);
    m_camera = std::make_unique<Camera>();
    m_tweens.setRandomSource([this] { return m_random.value(); });
}

Engine::~Engine() {
    g_current = this;
    // Tear down without callbacks into game code that may already be half gone.
    for (auto& r : m_routines)
        if (r.handle) r.handle.destroy();
    m_routines.clear();
    m_tweens.killAll(false);
    m_audio->stopAll();
    std::vector<GameObject*> roots = m_roots;
    for (GameObject* o : roots) {
        std::vector<GameObject*> all;
        collectSubtree(o, all);
        // No onDisable here: subsystems that listed a component are torn down below without reading it.
        for (GameObject* x : all)
            for (auto& c : x->m_components) c->m_live = false;
        for (auto it = all.rbegin(); it != all.rend(); ++it) delete *it;
    }
    m_roots.clear();
    m_ui.reset();
    m_scenes.reset();
    m_audio.reset();
    m_particles.reset();
    m_animators.reset();
    m_physics.reset();
    if (g_current == this) g_current = nullptr;
}

// --- objects -----------------------------------------------------------------------------------

GameObject* Engine::createObject(std::string name, GameObject* parent) {
    auto* o = new GameObject(*this, std::move(name));
    ++m_objectCount;
    if (parent) {
        o->m_parent = parent;
        parent->m_children.push_back(o);
        // A child made under an inactive parent starts inactive, so wake() passes over its
        // components until the parent is activated.
        o->m_activeInHierarchy = parent->m_activeInHierarchy;
        o->markChanged();
    } else {
        m_roots.push_back(o);
        o->m_activeInHierarchy = true;
    }
    return o;
}

GameObject* Engine::createRect(std::string name, GameObject* parent) {
    GameObject* o = createObject(std::move(name), parent);
    o->makeRect();
    return o;
}

GameObject* Engine::instantiate(const Prefab& prefab, GameObject* parent) {
    if (!prefab) {
        logError("instantiate: empty template");
        return nullptr;
    }
    // While the batch is open, new components queue instead of waking, so their callbacks run
    // after the prefab function has returned and find the whole tree built. Inside an outer batch
    // they wait for that one to end.
    Batch batch(*this);
    return prefab(*this, parent);
}

void Engine::addRoot(GameObject* o) { m_roots.push_back(o); }
void Engine::removeRoot(GameObject* o) { m_roots.erase(std::remove(m_roots.begin(), m_roots.end(), o), m_roots.end()); }

GameObject* Engine::findObject(std::string_view name) const {
    // Depth-first search with the first root on top of the stack. Children are pushed in reverse
    // too, so siblings are visited in their own order and the first match in that order is
    // returned.
    std::vector<GameObject*> stack(m_roots.rbegin(), m_roots.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // Skipping an inactive object also skips everything below it.
        if (!o->m_activeInHierarchy) continue;
        if (o->m_name == name) return o;
        for (auto it = o->m_children.rbegin(); it != o->m_children.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

void Engine::destroy(GameObject* object) {
    if (!object || object->m_destroyRequested) return;
    // The object stays usable until flushDestroys() runs; the flag makes a second request for it
    // do nothing.
    object->m_destroyRequested = true;
    m_destroyObjects.emplace_back(object);
}

void Engine::destroy(Component* component) {
    if (!component || component->m_destroyed) return;
    component->m_destroyed = true;
    m_destroyComponents.emplace_back(component);
}

// Lists each object before its descendants, which is why callers walk the result backwards to
// reach children before parents.
void Engine::collectSubtree(GameObject* o, std::vector<GameObject*>& out) {
    out.push_back(o);
    for (GameObject* c : o->m_children) collectSubtree(c, out);
}

// --- lifecycle ---------------------------------------------------------------------------------

void Engine::onComponentAttached(Component* c) {
    if (m_batchDepth > 0) {
        m_batchQueue.emplace_back(c);
        return;
    }
    wake(c);
}

void Engine::endBatch() {
    // Only the end of the outermost batch wakes the queue.
    if (--m_batchDepth > 0) return;
    // Everything made in the batch wakes in creation order; new batches opened by callbacks queue on.
    for (size_t i = 0; i < m_batchQueue.size(); ++i) {
        // The queue is read by index because a callback may append to it, or clear it by ending a
        // batch of its own.
        Component* c = m_batchQueue[i].get();
        if (c) wake(c);
    }
    m_batchQueue.clear();
}

// Takes a component from attached to awake to live. Each step is guarded by its flag, so a call
// that comes too early or a second time does no harm, and batches, enabling and activation can all
// end here.
void Engine::wake(Component* c) {
    GameObject* o = c->m_owner;
    if (!o->m_activeInHierarchy || c->m_destroyed) return;
    if (!c->m_awakened) {
        c->m_awakened = true;
        Ref<Component> ref(c);
        c->onAwake();
        if (!ref) return;
    }
    // The conditions are read after onAwake, which may have disabled the component, deactivated
    // its object or already made it live by toggling it.
    if (c->m_enabled && !c->m_live && o->m_activeInHierarchy) setLive(c, true);
}

void Engine::setLive(Component* c, bool live) {
    // The flag changes before any callback, so a change of state requested from inside onEnable or
    // onDisable is judged against the new state.
    c->m_live = live;
    auto* b = dynamic_cast<Behaviour*>(c);
    if (live) {
        if (b) {
            Ref<Behaviour> ref(b);
            // The update list stays sorted by creation serial, so a behaviour enabled late still
            // updates in creation order and not at the end.
            auto pos = std::lower_bound(m_updateList.begin(), m_updateList.end(), b->m_serial,
                                        [](const Ref<Behaviour>& r, uint64_t serial) {
                                            const Behaviour* x = r.get();
                                            return x && x->m_serial < serial;
                                        });
            if (m_updateListDirty) {
                // Stale refs break the ordering predicate: compact first.
                m_updateList.erase(std::remove_if(m_updateList.begin(), m_updateList.end(),
                                                  [](const Ref<Behaviour>& r) { return !r; }),
                                   m_updateList.end());
                m_updateListDirty = false;
                // The erase invalidated pos, so the place is searched again; with the absent
                // handles gone the null test can go too.
                pos = std::lower_bound(m_updateList.begin(), m_updateList.end(), b->m_serial,
                                       [](const Ref<Behaviour>& r, uint64_t serial) { return r->m_serial < serial; });
            }
            m_updateList.insert(pos, ref);
            b->m_inUpdateList = true;
            // onStart runs once in a lifetime, so a behaviour that is enabled again after its
            // start is not queued.
            if (!b->m_started) m_startQueue.push_back(ref);
        }
        c->onEnable();
    } else {
        if (b && b->m_inUpdateList) {
            b->m_inUpdateList = false;
            auto it = std::find_if(m_updateList.begin(), m_updateList.end(),
                                   [b](const Ref<Behaviour>& r) { return r.get() == b; });
            if (it != m_updateList.end()) m_updateList.erase(it);
        }
        c->onDisable();
    }
}

void Engine::onComponentEnabledChanged(Component* c) {
    if (c->m_enabled) {
        if (m_batchDepth > 0 && !c->m_awakened) return; // the batch will wake it
        wake(c);
    } else if (c->m_live) {
        setLive(c, false);
    }
}

void Engine::onActivityChanged(GameObject* root, bool nowActive) {
    std::vector<GameObject*> changed;
    root->refreshActiveInHierarchy(changed);
    if (changed.empty()) return;
    // Handles are gathered before the first callback, because a callback may attach or remove
    // components in the lists being read.
    std::vector<Ref<Component>> comps;
    for (GameObject* o : changed)
        for (auto& c : o->m_components) comps.emplace_back(c.get());
    if (nowActive) {
        for (auto& ref : comps) {
            Component* c = ref.get();
            if (!c) continue;
            if (m_batchDepth > 0 && !c->m_awakened) {
                m_batchQueue.push_back(ref);
                continue;
            }
            wake(c);
        }
    } else {
        for (auto& ref : comps) {
            Component* c = ref.get();
            if (!c) continue;
            if (c->m_live) setLive(c, false);
            // This stands outside the m_live test because routines keep running on a disabled
            // behaviour; it is the object's deactivation that ends them.
            if (auto* b = dynamic_cast<Behaviour*>(c)) stopRoutines(b);
        }
    }
}

// --- frame -------------------------------------------------------------------------------------

void Engine::setInBackground(bool background) {
    if (m_time.inBackground == background) return;
    m_time.inBackground = background;
    m_audio->setPaused(background);
}

void Engine::step(float realSeconds) {
    g_current = this;
    // A negative step counts as zero, and a long stall is cut to kMaxFrameTime so that the game
    // does not leap ahead.
    const float real = std::clamp(realSeconds, 0.0f, Time::kMaxFrameTime);
    m_time.unscaledDeltaTime = m_time.inBackground ? 0.0f : real;
    // With a time scale of 0.5, a real step of 0.02 s moves game time by 0.01 s and real time by
    // 0.02 s. In the background both steps are zero, though the frame still runs and is counted.
    m_time.deltaTime = m_time.unscaledDeltaTime * m_time.timeScale;
    ++m_time.frameCount;
    m_time.time += m_time.deltaTime;
    m_time.realTime += m_time.unscaledDeltaTime;
    const uint64_t frame = m_time.frameCount;
    m_tweens.beginFrame(frame);

    m_input.beginFrame();
    m_dispatcher.drain();
    m_ui->processPointer();
    runStarts();
    m_physics->step(m_time.deltaTime);
    runUpdates();
    m_scheduler.run(m_time.time + kTimeEpsilon, frame);
    // This pass serves waits for the next frame and for seconds; the pass after audio serves waits
    // for the end of the frame.
    resumeRoutines(false);
    m_tweens.update(m_time.deltaTime, m_time.unscaledDeltaTime, frame);
    m_animators->update(m_time.deltaTime, m_time.unscaledDeltaTime);
    m_particles->update(m_time.deltaTime);
    m_audio->update(m_time.unscaledDeltaTime);
    resumeRoutines(true);
    // What the frame asked to destroy is gone before a pending load begins. The second flush takes
    // whatever was queued during the load.
    flushDestroys();
    m_scenes->processPendingLoad();
    flushDestroys();
}

void Engine::runStarts() {
    if (m_startQueue.empty()) return;
    std::vector<Ref<Behaviour>> queue;
    // Swapping the queue out means a behaviour that goes live inside an onStart gets its own
    // onStart in the next frame.
    queue.swap(m_startQueue);
    std::sort(queue.begin(), queue.end(), [](const Ref<Behaviour>& a, const Ref<Behaviour>& b) {
        const Behaviour* x = a.get();
        const Behaviour* y = b.get();
        return (x ? x->m_serial : 0) < (y ? y->m_serial : 0);
    });
    for (auto& ref : queue) {
        Behaviour* b = ref.get();
        // A behaviour disabled before its start loses its place here and is queued again when it
        // next goes live. One toggled off and on is queued twice, and m_started lets only the
        // first entry through.
        if (!b || !b->m_live || b->m_started) continue;
        b->m_started = true;
        b->onStart();
    }
}

void Engine::runUpdates() {
    // onUpdate may insert into or erase from the update list, so the loop runs over a copy.
    const std::vector<Ref<Behaviour>> snapshot = m_updateList;
    for (const auto& ref : snapshot) {
        Behaviour* b = ref.get();
        if (!b) {
            m_updateListDirty = true;
            continue;
        }
        // Both flags are read now, not when the copy was made: an earlier update may have disabled
        // this behaviour, and one that went live after runStarts() must wait for its onStart.
        if (b->m_live && b->m_started) b->onUpdate();
    }
}

// --- routines ----------------------------------------------------------------------------------

void Engine::startRoutine(Behaviour* owner, Routine routine) {
    // release() hands the coroutine over to this method, so each early return below has to destroy
    // it.
    Routine::Handle h = routine.release();
    if (!h) return;
    if (!owner || !owner->gameObject()->activeInHierarchy()) {
        logWarning("a routine cannot start on an inactive object");
        h.destroy();
        return;
    }
    h.resume(); // runs up to its first wait
    // A routine that never waits is freed here and gets no entry in m_routines.
    if (h.done()) {
        h.destroy();
        return;
    }
    RoutineEntry e;
    e.owner = owner;
    e.handle = h;
    m_routines.push_back(e);
    armWait(m_routines.back());
}

// Turns the wait the routine has just asked for into an absolute deadline on the matching clock: 2
// game seconds asked for at time 10 give until = 12. The frame number is kept so that the wait
// cannot end in the frame that armed it.
void Engine::armWait(RoutineEntry& e) {
    auto& p = e.handle.promise();
    e.kind = p.waitKind;
    e.frame = m_time.frameCount;
    p.waitFresh = false;
    switch (e.kind) {
    case WaitKind::Seconds: e.until = m_time.time + double(p.waitSeconds); break;
    case WaitKind::RealSeconds: e.until = m_time.realTime + double(p.waitSeconds); break;
    default: e.until = 0; break;
    }
}

void Engine::stopRoutines(const Behaviour* owner) {
    for (auto& e : m_routines)
        if (!e.dead && e.owner.get() == owner) e.dead = true;
}

void Engine::resumeRoutines(bool endOfFramePhase) {
    // The count is fixed up front, so routines started during this pass are not visited by it.
    const size_t count = m_routines.size();
    const uint64_t frame = m_time.frameCount;
    for (size_t i = 0; i < count; ++i) {
        {
            RoutineEntry& e = m_routines[i];
            if (e.dead) continue;
            Behaviour* owner = e.owner.get();
            if (!owner || !owner->gameObject()->activeInHierarchy()) {
                e.dead = true;
                continue;
            }
            bool due = false;
            if (endOfFramePhase) {
                due = e.kind == WaitKind::EndOfFrame;
            } else if (e.kind != WaitKind::EndOfFrame && e.frame < frame) {
                due = e.kind == WaitKind::NextFrame ||
                      (e.kind == WaitKind::Seconds && m_time.time + kTimeEpsilon >= e.until) ||
                      (e.kind == WaitKind::RealSeconds && m_time.realTime + kTimeEpsilon >= e.until);
            }
            if (!due) continue;
        }
        // Resuming may start routines (growing the vector): no reference survives the call.
        Routine::Handle h = m_routines[i].handle;
        h.resume();
        // The entry is looked up again by index, as the vector may have moved during the resume.
        RoutineEntry& e = m_routines[i];
        if (h.done()) {
            e.dead = true;
        } else {
            // A routine that waits for the end of the frame again inside the end-of-frame phase resumes at
            // the end of the next frame: this loop visits each entry once.
            armWait(e);
        }
    }
    // Drop finished and stopped routines.
    size_t w = 0;
    // Survivors move down over the dead entries and keep their order: live, dead, live becomes two
    // entries, and resize() drops the tail.
    for (size_t i = 0; i < m_routines.size(); ++i) {
        if (m_routines[i].dead) {
            m_routines[i].handle.destroy();
        } else {
            m_routines[w++] = m_routines[i];
        }
    }
    m_routines.resize(w);
}

// --- destruction -------------------------------------------------------------------------------

void Engine::flushDestroys() {
    // The lists are swapped out before use because onDisable and onDestroy may request more
    // destruction; the loop repeats until both stay empty.
    while (!m_destroyObjects.empty() || !m_destroyComponents.empty()) {
        std::vector<Ref<Component>> comps;
        comps.swap(m_destroyComponents);
        for (auto& ref : comps)
            if (Component* c = ref.get()) destroyComponentNow(c);
        std::vector<Ref<GameObject>> objs;
        objs.swap(m_destroyObjects);
        for (auto& ref : objs)
            if (GameObject* o = ref.get()) destroyNow(o);
    }
}

void Engine::destroyComponentNow(Component* c) {
    // The handle is tested after each callback, so c is not touched if the callback led to its
    // removal.
    Ref<Component> ref(c);
    if (c->m_live) setLive(c, false);
    if (!ref) return;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        // Routines and delayed calls end before onDestroy, so none is left to run on a component
        // that is gone.
        stopRoutines(b);
        m_scheduler.cancelAll(b);
    }
    if (c->m_awakened && !c->m_destroyNotified) {
        c->m_destroyNotified = true;
        c->onDestroy();
    }
    if (!ref) return;
    GameObject* o = c->m_owner;
    o->markChanged();
    auto& list = o->m_components;
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

void Engine::destroyNow(GameObject* o) {
    std::vector<GameObject*> all;
    collectSubtree(o, all);
    // Handles, unlike the raw pointers in all, show which objects are still there after each
    // callback.
    std::vector<Ref<GameObject>> refs(all.begin(), all.end());
    // Disable everything first, then destroy callbacks, children before parents.
    for (auto& r : refs)
        if (GameObject* x = r.get())
            for (auto& c : x->m_components) {
                if (c->m_live) setLive(c.get(), false);
                if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                    stopRoutines(b);
                    m_scheduler.cancelAll(b);
                }
            }
    for (auto it = refs.rbegin(); it != refs.rend(); ++it)
        if (GameObject* x = it->get())
            for (size_t i = 0; i < x->m_components.size(); ++i) {
                Component* c = x->m_components[i].get();
                // Not m_destroyed: a sibling's callback may have asked to destroy this one meanwhile.
                c->m_destroyed = true;
                if (c->m_awakened && !c->m_destroyNotified) {
                    c->m_destroyNotified = true;
                    c->onDestroy();
                }
            }
    // The first handle is the object itself; if a callback has already brought about its removal,
    // nothing is left to unlink or free.
    if (!refs.front()) return;
    o->markChanged();
    if (o->m_parent) {
        auto& list = o->m_parent->m_children;
        list.erase(std::find(list.begin(), list.end(), o));
    } else {
        removeRoot(o);
    }
    // Free children before parents; every handle to them now reads absent.
    std::vector<GameObject*> order;
    // The subtree is collected afresh, since callbacks may have added or removed children after
    // the first listing.
    collectSubtree(o, order);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        (*it)->m_children.clear();
        delete *it;
        --m_objectCount;
    }
}

void Engine::destroySceneObjectsNow() {
    // Destroying one root can run callbacks that remove another, hence the handles. The keep flag
    // is read on roots only, so a flagged child still goes with its root.
    std::vector<Ref<GameObject>> roots(m_roots.begin(), m_roots.end());
    for (auto& r : roots)
        if (GameObject* o = r.get(); o && !o->m_dontDestroyOnLoad) destroyNow(o);
}

} // namespace cw
