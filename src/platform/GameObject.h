#pragma once
// Scene objects: name, tag, active flag, parent and ordered children, components, and the transform
// (with the optional UI rect) in one hierarchy.
//
// Transform: local position, Euler rotation (degrees) and scale relative to the parent. A UI rect adds
// anchors, pivot, size and an anchored position in canvas units; for a rect the local position is derived:
//   local.xy = parentRectMin + parentSize * (anchorMin + (anchorMax - anchorMin) * pivot) + anchored.xy
// World positions are in world units through the parents' matrices (the canvas root scales canvas units).
#include "platform/Component.h"
#include "platform/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace cw {

struct RectData {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec3 anchoredPosition{};
    Vec2 sizeDelta{100, 100};
};

class GameObject final : public Object {
public:
    ~GameObject() override;

    Engine& engine() const override { return *m_engine; }
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }
    bool compareTag(std::string_view tag) const { return m_tag == tag; }

    // --- activity ---
    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void setActive(bool active);
    bool isDestroyRequested() const { return m_destroyRequested; }

    // --- hierarchy ---
    GameObject* parent() const { return m_parent; }
    // Re-parents; with keepWorld the world position, rotation and scale stay as they are.
    void setParent(GameObject* parent, bool keepWorld = true);
    int childCount() const { return int(m_children.size()); }
    GameObject* child(int index) const;
    const std::vector<GameObject*>& children() const { return m_children; }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();
    void setAsFirstSibling() { setSiblingIndex(0); }
    // Finds a descendant by a '/'-separated path of child names.
    GameObject* find(std::string_view path) const;
    GameObject* root();
    bool isChildOf(const GameObject* ancestor) const;

    // --- components ---
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (auto* t = getComponent<T>(); t && (includeInactive || m_activeInHierarchy)) return t;
        for (auto* ch : m_children)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !m_activeInHierarchy) return;
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed) out.push_back(t);
        for (auto* ch : m_children) ch->getComponentsInChildren(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

    // --- transform ---
    Vec3 localPosition() const;
    void setLocalPosition(Vec3 p);
    Vec3 localEulerAngles() const { return m_localEuler; }
    void setLocalEulerAngles(Vec3 degrees);
    Vec3 localScale() const { return m_localScale; }
    void setLocalScale(Vec3 s);
    void setLocalScale(float s) { setLocalScale({s, s, s}); }

    Vec3 position() const { return worldMatrix().translationPart(); }
    void setPosition(Vec3 world);
    Vec3 eulerAngles() const { return worldMatrix().eulerAngles(); }
    void setEulerAngles(Vec3 worldDegrees);
    Vec3 lossyScale() const { return worldMatrix().lossyScale(); }

    const Mat4& worldMatrix() const;
    Mat4 worldToLocalMatrix() const { return worldMatrix().inverseAffine(); }
    Vec3 transformPoint(Vec3 local) const { return worldMatrix().transformPoint(local); }
    Vec3 inverseTransformPoint(Vec3 world) const { return worldToLocalMatrix().transformPoint(world); }

    // --- UI rect ---
    bool isRect() const { return m_rect != nullptr; }
    // Makes this object a UI rect (keeps its local position as the anchored position).
    RectData& makeRect();
    const RectData& rect() const;
    Vec3 anchoredPosition() const { return rect().anchoredPosition; }
    void setAnchoredPosition(Vec3 p);
    void setAnchoredPosition(Vec2 p) { setAnchoredPosition(Vec3{p, rect().anchoredPosition.z}); }
    Vec2 sizeDelta() const { return rect().sizeDelta; }
    void setSizeDelta(Vec2 s);
    Vec2 pivot() const { return rect().pivot; }
    void setPivot(Vec2 p);
    void setAnchors(Vec2 min, Vec2 max);
    // Full-size stretch inside the parent rect.
    void stretchToParent();
    // Size of the rect in its own canvas units (anchors applied).
    Vec2 rectSize() const;
    // The rect's corners in local space: min (bottom-left) and max.
    Vec2 rectMin() const;
    Vec2 rectMax() const { return rectMin() + rectSize(); }

    // --- change notices ---
    // Counts changes to what is drawn strictly below this object: a descendant created, destroyed,
    // re-parented, re-ordered, activated or deactivated, moved, turned or scaled, a component added,
    // removed, enabled or disabled, or a graphic recoloured through a tween or the animator. Changes
    // to this object's own transform are not counted here (they count in its ancestors).
    uint32_t subtreeVersion() const { return m_subtreeVersion; }
    // Counts the changes on or under the children that are sealed (see seal()) and every re-ordering of
    // the children, so the sealed ones keep their places while it stays the same (new children come last).
    uint32_t sealedVersion() const { return m_sealedVersion; }
    // Marks this object as one whose draw someone keeps (the renderer's settled stamps); for good.
    void seal() { m_sealed = true; }
    // Tells the ancestors that something drawn on this object changed. The setters call it; code that
    // writes a component's public fields directly on a settled stamp should call it too.
    void markChanged() {
        const GameObject* below = this;
        for (GameObject* p = m_parent; p; below = p, p = p->m_parent) {
            ++p->m_subtreeVersion;
            if (below->m_sealed) ++p->m_sealedVersion;
        }
    }

    // Survives scene loads (root objects only; a child is detached to the root first).
    void markDontDestroyOnLoad();
    bool dontDestroyOnLoad() const { return m_dontDestroyOnLoad; }

private:
    friend class Engine;
    GameObject(Engine& engine, std::string name);
    // Marks this object's and its descendants' world matrices for recomputation.
    void markTransformDirty();
    void attach(std::unique_ptr<Component> c);
    void refreshActiveInHierarchy(std::vector<GameObject*>& changed);
    Vec2 parentRectSize() const;
    Vec2 parentRectMin() const;
    Vec2 anchorOffset() const;

    Engine* m_engine;
    std::string m_name;
    std::string m_tag = "Untagged";
    GameObject* m_parent = nullptr;
    std::vector<GameObject*> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
    Vec3 m_localPosition{};
    Vec3 m_localEuler{};
    Vec3 m_localScale{1, 1, 1};
    std::unique_ptr<RectData> m_rect;
    mutable Mat4 m_world;
    mutable bool m_worldDirty = true;
    uint64_t m_serial = 0; // creation order, shared with components
    uint32_t m_subtreeVersion = 0;
    uint32_t m_sealedVersion = 0;
    bool m_sealed = false;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    bool m_destroyRequested = false;
    bool m_dontDestroyOnLoad = false;
};

} // namespace cw
