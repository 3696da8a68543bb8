/*
 * Implements a node of the scene tree: its components, its place among siblings, its active state
 * and its pose. The pose is stored locally, and the world matrix is a cache: setters mark it dirty
 * down the subtree, and worldMatrix() rebuilds it through the parents when next asked. A node with
 * a rect keeps its position relative to anchors in the parent's rect, so its local position is
 * derived rather than stored. Changes of effective activity are handed to the engine.
 */
#include "platform/GameObject.h"

#include "platform/Engine.h"
#include "platform/Log.h"

#include <algorithm>

namespace cw {

GameObject::GameObject(Engine& engine, std::string name) : m_engine(&engine), m_name(std::move(name)) {
    m_serial = engine.nextSerial();
}

GameObject::~GameObject() = default;

// Takes ownership of the component. Owner and serial are filled in before the engine is told, so
// its hook sees a component that already knows its object and its place in creation order.
void GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->m_owner = this;
    raw->m_serial = m_engine->nextSerial();
    m_components.push_back(std::move(c));
    markChanged();
    m_engine->onComponentAttached(raw);
}

void GameObject::setActive(bool active) {
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    markChanged();
    const bool parentActive = !m_parent || m_parent->m_activeInHierarchy;
    // Under an inactive parent the effective state stays false whichever way the own flag goes, so
    // there is nothing to report.
    if (parentActive) m_engine->onActivityChanged(this, active);
}

void GameObject::refreshActiveInHierarchy(std::vector<GameObject*>& changed) {
    const bool should = m_activeSelf && (!m_parent || m_parent->m_activeInHierarchy);
    if (should == m_activeInHierarchy) {
        // Children may still differ only if this node changed; nothing to do.
        return;
    }
    // Set before the recursion, because each child reads its parent's flag. The list therefore
    // gets parents ahead of their children, and a child switched off by its own flag ends the walk
    // for its branch.
    m_activeInHierarchy = should;
    changed.push_back(this);
    for (GameObject* c : m_children) c->refreshActiveInHierarchy(changed);
}

GameObject* GameObject::child(int index) const {
    if (index < 0 || index >= int(m_children.size())) return nullptr;
    return m_children[size_t(index)];
}

int GameObject::siblingIndex() const {
    const auto& list = m_parent ? m_parent->m_children : m_engine->roots();
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? 0 : int(it - list.begin());
}

void GameObject::setSiblingIndex(int index) {
    if (!m_parent) return; // roots keep creation order
    markChanged();
    // setAsLastSibling() passes through here too, so it also has no effect on roots.
    ++m_parent->m_sealedVersion; // the sealed children may move
    auto& list = m_parent->m_children;
    list.erase(std::find(list.begin(), list.end(), this));
    // The index counts positions after the node has been taken out: in A B C D, moving A to 2
    // gives B C A D. Clamping to the shortened list lets any large index mean last.
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, this);
}

void GameObject::setAsLastSibling() { setSiblingIndex(1 << 30); }

// Walks down one name per level, inactive children included, and takes the first match without
// backtracking: with two children A of which only the second holds B, "A/B" gives null. An empty
// path gives this node.
GameObject* GameObject::find(std::string_view path) const {
    const GameObject* node = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (GameObject* c : node->m_children)
            if (c->m_name == part) { next = c; break; }
        if (!next) return nullptr;
        node = next;
        // Needed because npos + 1 wraps to 0: the path would stay the same and the last name would
        // be searched for again, one level deeper.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<GameObject*>(node);
}

GameObject* GameObject::root() {
    GameObject* n = this;
    while (n->m_parent) n = n->m_parent;
    return n;
}

bool GameObject::isChildOf(const GameObject* ancestor) const {
    for (const GameObject* n = m_parent; n; n = n->m_parent)
        if (n == ancestor) return true;
    return false;
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    if (parent == m_parent) return;
    // isChildOf() does not count a node as its own descendant, hence the separate test. A cycle
    // would make the walks up the parents endless.
    if (parent == this || (parent && parent->isChildOf(this))) {
        logError("cannot parent " + m_name + " under its own descendant");
        return;
    }
    // Copied before relinking, since the matrix depends on the old parent and the cached one is
    // rebuilt later.
    const Mat4 world = worldMatrix();
    markChanged(); // the old parent's side
    if (m_parent) {
        auto& list = m_parent->m_children;
        list.erase(std::find(list.begin(), list.end(), this));
    } else {
        m_engine->removeRoot(this);
    }
    m_parent = parent;
    if (parent) {
        parent->m_children.push_back(this);
        // The mark to survive loads belongs to roots, so moving under a parent drops it.
        m_dontDestroyOnLoad = false;
    } else {
        m_engine->addRoot(this);
    }
    if (keepWorld) {
        // For unrotated, unscaled parents, world x 10 under a new parent at x 4 becomes local x 6.
        // Without keepWorld the local values stay and the world pose follows the new parent.
        const Mat4 local = parent ? parent->worldMatrix().inverseAffine() * world : world;
        m_localScale = local.lossyScale();
        m_localEuler = local.eulerAngles();
        const Vec3 p = local.translationPart();
        if (m_rect) setLocalPosition(p); // the anchored position against the new parent's rect
        else m_localPosition = p;
    }
    // Through markTransformDirty, so the children are marked too: a rect's size (and so its children's
    // anchor offsets) may follow the new parent even when its own world pose stays.
    markTransformDirty();
    markChanged(); // the new parent's side
    // Activity follows the new parent.
    const bool should = m_activeSelf && (!m_parent || m_parent->m_activeInHierarchy);
    if (should != m_activeInHierarchy) m_engine->onActivityChanged(this, should);
}

// --- transform ---------------------------------------------------------------------------------

Vec2 GameObject::parentRectSize() const {
    if (!m_parent || !m_parent->m_rect) return {0, 0};
    return m_parent->rectSize();
}

Vec2 GameObject::parentRectMin() const {
    if (!m_parent || !m_parent->m_rect) return {0, 0};
    return m_parent->rectMin();
}

// The point in the parent's space from which anchoredPosition is measured; needs m_rect to be set.
// With a parent 200 wide and pivot 0.5, the left edge is -100: both anchors at 1 give x 100, while
// anchors 0 to 1 with an own pivot of 0.5 give 0. Without a parent rect it is 0.
Vec2 GameObject::anchorOffset() const {
    const RectData& r = *m_rect;
    const Vec2 size = parentRectSize();
    const Vec2 pmin = parentRectMin();
    return {pmin.x + size.x * (r.anchorMin.x + (r.anchorMax.x - r.anchorMin.x) * r.pivot.x),
            pmin.y + size.y * (r.anchorMin.y + (r.anchorMax.y - r.anchorMin.y) * r.pivot.y)};
}

Vec3 GameObject::localPosition() const {
    if (!m_rect) return m_localPosition;
    const Vec2 off = anchorOffset();
    return {off.x + m_rect->anchoredPosition.x, off.y + m_rect->anchoredPosition.y, m_rect->anchoredPosition.z};
}

void GameObject::setLocalPosition(Vec3 p) {
    if (m_rect) {
        // The inverse of localPosition(): with an offset of 100, local x 130 is stored as 30. z
        // has no anchor and passes through.
        const Vec2 off = anchorOffset();
        m_rect->anchoredPosition = {p.x - off.x, p.y - off.y, p.z};
    } else {
        m_localPosition = p;
    }
    markTransformDirty();
    markChanged();
}

void GameObject::setLocalEulerAngles(Vec3 degrees) {
    m_localEuler = degrees;
    markTransformDirty();
    markChanged();
}

void GameObject::setLocalScale(Vec3 s) {
    m_localScale = s;
    markTransformDirty();
    markChanged();
}

void GameObject::setPosition(Vec3 world) {
    const Vec3 local = m_parent ? m_parent->worldToLocalMatrix().transformPoint(world) : world;
    setLocalPosition(local);
}

void GameObject::setEulerAngles(Vec3 worldDegrees) {
    if (!m_parent) {
        setLocalEulerAngles(worldDegrees);
        return;
    }
    // local rotation = inverse(parent rotation) * world rotation; scale removed from the parent first.
    Mat4 parentRot = m_parent->worldMatrix();
    const Vec3 s = parentRot.lossyScale();
    // Divides each axis column by its length to leave pure rotation. A zero scale is replaced by 1
    // to avoid dividing by zero.
    for (int i = 0; i < 3; ++i) {
        parentRot.m[0 + i] /= (s.x == 0 ? 1 : s.x);
        parentRot.m[4 + i] /= (s.y == 0 ? 1 : s.y);
        parentRot.m[8 + i] /= (s.z == 0 ? 1 : s.z);
    }
    parentRot.m[12] = parentRot.m[13] = parentRot.m[14] = 0;
    const Mat4 local = parentRot.inverseAffine() * Mat4::rotationEuler(worldDegrees);
    setLocalEulerAngles(local.eulerAngles());
}

// The recursion cleans the ancestors first. The reference points at the cache, so copy the matrix
// if it must outlast a later change of pose.
const Mat4& GameObject::worldMatrix() const {
    if (m_worldDirty) {
        const Mat4 local = Mat4::trs(localPosition(), m_localEuler, m_localScale);
        m_world = m_parent ? m_parent->worldMatrix() * local : local;
        m_worldDirty = false;
    }
    return m_world;
}

void GameObject::markTransformDirty() {
    // Invariant: a dirty node's descendants are dirty, so the walk stops at dirty nodes.
    if (m_worldDirty) {
        // The node itself may be dirty while children were recomputed earlier through it? No: a
        // child's matrix is computed through its parent, which cleans the parent first.
        return;
    }
    m_worldDirty = true;
    for (GameObject* c : m_children) c->markTransformDirty();
}

// --- UI rect -----------------------------------------------------------------------------------

RectData& GameObject::makeRect() {
    if (!m_rect) {
        m_rect = std::make_unique<RectData>();
        // The old position becomes the anchored one unchanged, so the object shifts by its anchor
        // offset if that is not 0. From here on localPosition() no longer reads m_localPosition.
        m_rect->anchoredPosition = m_localPosition;
        markTransformDirty();
        markChanged();
    }
    return *m_rect;
}

const RectData& GameObject::rect() const {
    static const RectData none{};
    return m_rect ? *m_rect : none;
}

void GameObject::setAnchoredPosition(Vec3 p) {
    // As in the other rect setters, makeRect() gives an object without a rect one on first use.
    makeRect().anchoredPosition = p;
    markTransformDirty();
    markChanged();
}

void GameObject::setSizeDelta(Vec2 s) {
    makeRect().sizeDelta = s;
    markTransformDirty();
    markChanged();
}

void GameObject::setPivot(Vec2 p) {
    makeRect().pivot = p;
    markTransformDirty();
    markChanged();
}

// Position and size delta are left as they are, so new anchors can both move and resize the rect.
void GameObject::setAnchors(Vec2 min, Vec2 max) {
    RectData& r = makeRect();
    r.anchorMin = min;
    r.anchorMax = max;
    markTransformDirty();
    markChanged();
}

void GameObject::stretchToParent() {
    RectData& r = makeRect();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
    r.anchoredPosition = {0, 0, r.anchoredPosition.z};
    markTransformDirty();
    markChanged();
}

// Computed on each call, up through the parent rects. With a parent 200 wide, anchors 0 to 1 and a
// delta of -20 give 180; equal anchors give the delta alone.
Vec2 GameObject::rectSize() const {
    if (!m_rect) return {0, 0};
    const Vec2 ps = parentRectSize();
    return {ps.x * (m_rect->anchorMax.x - m_rect->anchorMin.x) + m_rect->sizeDelta.x,
            ps.y * (m_rect->anchorMax.y - m_rect->anchorMin.y) + m_rect->sizeDelta.y};
}

Vec2 GameObject::rectMin() const {
    const Vec2 s = rectSize();
    const Vec2 p = rect().pivot;
    return {-p.x * s.x, -p.y * s.y};
}

void GameObject::markDontDestroyOnLoad() {
    // Detached with its world pose kept, since a parent that is destroyed takes its children
    // along.
    if (m_parent) setParent(nullptr, true);
    m_dontDestroyOnLoad = true;
}

} // namespace cw
