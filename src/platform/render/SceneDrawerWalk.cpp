// Scene drawer, walk and sort: the scene into world and canvas items, sorted by layer and order.
#include "platform/render/SceneDrawer.h"

#include "platform/GameObject.h"
#include "platform/Particles.h"
#include "platform/Sprite.h"
#include "platform/render/SceneDrawerInternal.h"
#include "platform/ui/Ui.h"

#include <algorithm>

namespace cw {

namespace {

// A component's type reduced to one byte, so classify() can switch on it instead of casting.
// classify() uses 0xff for a type it has not found yet, so no role may take that value.
enum Role : uint8_t {
    RoleNone,
    RoleCanvas,
    RoleGroup,
    RoleMask,
    RoleButton,
    RoleImage,
    RoleText,
    RoleSprite,
    RoleSpriteMask,
    RoleParticles,
    RoleMesh,
};

// The first cast that succeeds decides, so the order of the tests matters for a type that would
// pass more than one. The chain of casts is slow; classify() runs it when a type is missing from
// m_roles and keeps the answer.
uint8_t learnRole(Component* c) {
    if (dynamic_cast<Canvas*>(c)) return RoleCanvas;
    if (dynamic_cast<CanvasGroup*>(c)) return RoleGroup;
    if (dynamic_cast<Mask*>(c)) return RoleMask;
    if (dynamic_cast<Button*>(c)) return RoleButton;
    if (dynamic_cast<Image*>(c)) return RoleImage;
    if (dynamic_cast<Text*>(c)) return RoleText;
    if (dynamic_cast<SpriteRenderer*>(c)) return RoleSprite;
    if (dynamic_cast<SpriteMask*>(c)) return RoleSpriteMask;
    if (dynamic_cast<ParticleSystem*>(c)) return RoleParticles;
    if (dynamic_cast<MeshRenderer*>(c)) return RoleMesh;
    return RoleNone;
}

} // namespace

// Sorts items[begin, end) by layer, then order, then seq. With up to 64 distinct layer and order
// pairs it counts the items of each pair and drops every item straight into its place; with more
// it falls back to std::sort.
void SceneDrawer::sortSprites(std::vector<Item>& items, size_t begin, size_t end) {
    const auto less = [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        // Equal layer and order fall back to walk order. The bucket pass never compares seq, it
        // leaves equal keys in the order they stand, so the range should come in with seq rising
        // among them.
        return a.seq < b.seq;
    };
    const auto first = items.begin() + std::ptrdiff_t(begin), last = items.begin() + std::ptrdiff_t(end);
    if (end - begin < 2 || std::is_sorted(first, last, less)) return;
    // Few distinct keys, many sprites: a stable bucket pass beats a comparison sort.
    std::vector<std::pair<int64_t, size_t>>& keys = m_sortKeys;
    keys.clear();
    const auto keyOf = [](const Item& it) {
        // Layer fills the high half and order the low half. Flipping the sign bit makes negative
        // orders compare lower as unsigned: -1 becomes 0x7fffffff and 0 becomes 0x80000000.
        return (int64_t(it.layer) << 32) | int64_t(uint32_t(it.order) ^ 0x80000000u);
    };
    for (auto it = first; it != last; ++it) {
        const int64_t k = keyOf(*it);
        auto found = std::find_if(keys.begin(), keys.end(), [k](const auto& e) { return e.first == k; });
        if (found != keys.end()) {
            ++found->second;
            continue;
        }
        // Each item searches the key list from its start, so a long list would cost more than it
        // saves. Nothing has been moved yet, so the range can still be sorted in place.
        if (keys.size() >= 64) {
            std::sort(first, last, less);
            return;
        }
        keys.push_back({k, 1});
    }
    std::sort(keys.begin(), keys.end());
    // Turns counts into start offsets: counts 3, 2, 4 become 0, 3, 5.
    size_t offset = 0;
    for (auto& [k, count] : keys) {
        const size_t c = count;
        count = offset;
        offset += c;
    }
    m_sortScratch.resize(end - begin);
    for (auto it = first; it != last; ++it) {
        // Every key was collected above, so the lower bound is an exact hit. The offset then steps
        // on to the bucket's next free place, which keeps equal keys in their order.
        auto slot = std::lower_bound(keys.begin(), keys.end(), std::pair<int64_t, size_t>{keyOf(*it), 0},
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
        m_sortScratch[slot->second++] = *it;
    }
    std::copy(m_sortScratch.begin(), m_sortScratch.end(), first);
}

// Sorts only within unbroken runs of sprites. Any other kind of item is a barrier that sprites do
// not cross, so they stay between their own clip marks and on their side of a text: orders 2, 1,
// text, 0 become 1, 2, text, 0.
void SceneDrawer::sortCanvasSprites(const CanvasRec& c) {
    size_t i = c.begin;
    while (i < c.end) {
        if (m_uiItems[i].kind != ItemKind::Sprite) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < c.end && m_uiItems[j].kind == ItemKind::Sprite) ++j;
        sortSprites(m_uiItems, i, j);
        i = j;
    }
}

// Fills p with the first enabled component of each role. It does not check whether the object is
// active; walkChildren() does that before calling.
void SceneDrawer::classify(const GameObject* o, Parts& p) {
    p = Parts{};
    p.active = true;
    for (const auto& owned : o->components()) {
        Component* c = owned.get();
        // Skipped before its role is looked at, so a disabled component does not hide a later
        // enabled one of the same role.
        if (!c->enabled()) continue;
        const std::type_info& type = typeid(*c);
        uint8_t role = 0xff;
        if (&type == m_lastType) {
            role = m_lastRole; // runs of stamps share one type
        } else {
            for (const auto& [t, r] : m_roles)
                if (t == &type) {
                    role = r;
                    break;
                }
            // RoleNone is a remembered answer too, so types that draw nothing are not cast again
            // for every object.
            if (role == 0xff) {
                role = learnRole(c);
                m_roles.push_back({&type, role});
            }
            m_lastType = &type;
            m_lastRole = role;
        }
        switch (role) {
        // The static casts rely on learnRole() having succeeded with a dynamic_cast to the same
        // class for this exact type.
        case RoleCanvas: if (!p.canvas) p.canvas = static_cast<Canvas*>(c); break;
        case RoleGroup: if (!p.group) p.group = static_cast<CanvasGroup*>(c); break;
        case RoleMask: if (!p.mask) p.mask = static_cast<Mask*>(c); break;
        case RoleButton: if (!p.button) p.button = static_cast<Button*>(c); break;
        case RoleImage: if (!p.image) p.image = static_cast<Image*>(c); break;
        case RoleText: if (!p.text) p.text = static_cast<Text*>(c); break;
        case RoleSprite: if (!p.sprite) p.sprite = static_cast<SpriteRenderer*>(c); break;
        case RoleSpriteMask: if (!p.spriteMask) p.spriteMask = static_cast<SpriteMask*>(c); break;
        case RoleParticles: if (!p.particles) p.particles = static_cast<ParticleSystem*>(c); break;
        case RoleMesh: if (!p.mesh) p.mesh = static_cast<MeshRenderer*>(c); break;
        default: break;
        }
    }
}

// Adds one object's items, then its subtree's. The walk state comes by value, so changes to alpha,
// press and canvas reach the descendants but not the siblings.
void SceneDrawer::visit(GameObject* o, const Parts& p, Walk w) {
    ++m_stats.objects;
    // Every visited object takes a number, even one that draws nothing. replayBake() relies on
    // this when it skips a whole subtree's worth of numbers.
    const uint32_t seq = m_seq++;
    size_t canvasIndex = ~size_t(0);
    // A canvas inside another opens no record of its own: its items join the outer canvas's range.
    // The end stays 0 until the subtree has been walked.
    if (p.canvas && !w.underCanvas) {
        w.underCanvas = true;
        canvasIndex = m_canvases.size();
        m_canvases.push_back({p.canvas->sortingOrder, seq, m_uiItems.size(), 0});
    }
    if (p.group) w.alpha *= std::max(0.0f, p.group->alpha);
    if (p.spriteMask) addMask(o, p.spriteMask);

    // The matrix is worked out only for objects with a part that needs it; plain grouping nodes
    // skip the cost.
    const bool drawable =
        w.alpha > 0 && (p.sprite || p.image || p.text || p.particles || p.button || p.mask || p.mesh);
    Affine2 toScreen;
    if (drawable) {
        toScreen = m_camera * Affine2::fromMat4(o->worldMatrix());
        if (w.press >= 0) toScreen = m_presses[size_t(w.press)] * toScreen;
    }
    // Walk and items hold the press as an int16_t index, hence the limit. Once the list is full, a
    // further pressed button is drawn without its shrink.
    if (p.button && p.button->pressed() && drawable && m_presses.size() < 0x7fff) {
        // The subtree shrinks about the button's pivot, on top of any press above it.
        const Affine2 shrink = Affine2::scaleAbout(toScreen.apply({0, 0}), p.button->pressedScale);
        // The entry already includes the presses above it, so a descendant applies one matrix
        // however deeply buttons are nested.
        m_presses.push_back(w.press >= 0 ? shrink * m_presses[size_t(w.press)] : shrink);
        w.press = int16_t(m_presses.size() - 1);
        toScreen = shrink * toScreen;
    }

    std::vector<Item>& out = w.underCanvas ? m_uiItems : m_world;
    // Reads toScreen and w by reference, so it may be called only after the button step above has
    // settled both.
    const auto item = [&](ItemKind kind, const Component* comp) {
        Item it;
        it.kind = kind;
        it.comp = comp;
        it.obj = o;
        it.toScreen = toScreen;
        it.alpha = w.alpha;
        it.seq = seq;
        it.press = w.press;
        return it;
    };
    if (w.alpha > 0) {
        if (p.sprite) {
            Item it = item(ItemKind::Sprite, p.sprite);
            it.layer = p.sprite->sortingLayer;
            it.order = p.sprite->sortingOrder;
            it.interaction = uint8_t(p.sprite->maskInteraction);
            out.push_back(it);
        }
        if (w.underCanvas && o->isRect()) {
            // With showMaskGraphic off the image itself is left out, but it still goes into the
            // ClipBegin item below.
            if (p.image && (!p.mask || p.mask->showMaskGraphic)) out.push_back(item(ItemKind::Image, p.image));
            if (p.text && m_font) out.push_back(item(ItemKind::Text, p.text));
        }
        if (p.mesh && p.mesh->mesh) {
            Item it = item(ItemKind::Mesh, p.mesh);
            it.layer = p.mesh->sortingLayer;
            it.order = p.mesh->sortingOrder;
            out.push_back(it);
        }
        if (p.particles && !p.particles->particles().empty())
            (w.underCanvas ? m_uiItems : m_worldParticles).push_back(item(ItemKind::Particles, p.particles));
    }
    // Decided once, so that every ClipBegin gets its ClipEnd after the children. Nothing between
    // the two changes the answer.
    const bool clips = p.mask && w.underCanvas && o->isRect() && w.alpha > 0;
    if (clips) m_uiItems.push_back(item(ItemKind::ClipBegin, p.image));

    // Runs even at zero alpha: sprite masks below are still added and sequence numbers still
    // taken.
    walkChildren(o, w);

    if (clips) m_uiItems.push_back(item(ItemKind::ClipEnd, nullptr));
    if (canvasIndex != ~size_t(0)) m_canvases[canvasIndex].end = m_uiItems.size();
}

// Walks the children in order, which gives them rising sequence numbers. For a parent of many
// stamps it first tries replayBake() and then notes each remaining child as material for a new or
// longer record.
void SceneDrawer::walkChildren(GameObject* o, const Walk& w) {
    const std::vector<GameObject*>& kids = o->children();
    const size_t n = kids.size();
    // A parent of many stamps: its first children taken from their record when nothing changed on them,
    // the rest walked; what the walk makes of them may go into the record after this frame's caches.
    const bool stampParent = m_options.cacheStamps && m_options.bakeSubtrees &&
                             n >= size_t(std::max(m_options.cache.minMembers, 2));
    Bake* bake = stampParent && !m_bakes.empty() ? replayBake(o, w) : nullptr;
    const size_t start = bake ? bake->prefix : 0;
    // By index: a stamp parent may sit under another one's child.
    size_t ci = ~size_t(0);
    if (stampParent && w.alpha > 0 && start < n) {
        ci = m_candidateCount++;
        // Slots are reused from frame to frame with their vectors' memory; m_candidateCount tells
        // how many are in use. The pointer below must not be kept past visit(), which may grow
        // this vector.
        if (ci == m_bakeCandidates.size()) m_bakeCandidates.emplace_back();
        BakeCandidate* cand = &m_bakeCandidates[ci];
        cand->root = o;
        cand->bake = bake;
        cand->start = start;
        // The number the first child got, even when a prefix was replayed: if m_seq was 10 and the
        // bake covers 500 objects, m_seq is now 510 and the base is 10 again.
        cand->seqBase = bake ? m_seq - bake->subtreeCount : m_seq;
        cand->alpha = w.alpha;
        cand->underCanvas = w.underCanvas;
        cand->items = w.underCanvas ? &m_uiItems : &m_world;
        cand->groupBegin = m_activeGroups.size();
        cand->children.clear();
    }
    for (size_t i = start; i < n; ++i) {
        // Thousands of stamps under one parent: fetch the objects a few ahead, the walk is bound by
        // memory, not by work.
#if defined(__GNUC__) || defined(__clang__)
        if (i + 8 < n) __builtin_prefetch(kids[i + 8]);
        // Reading the component list touches the object itself, which was prefetched four steps
        // earlier.
        if (i + 4 < n) {
            const auto& comps = kids[i + 4]->components();
            if (!comps.empty()) __builtin_prefetch(comps.front().get());
        }
#endif
        GameObject* child = kids[i];
        if (!child->activeInHierarchy()) {
            // An inactive child takes no sequence number and draws nothing, but it is still noted
            // so that the list matches the children one for one.
            if (ci != ~size_t(0)) m_bakeCandidates[ci].children.push_back({child, false, true, false, false, false});
            continue;
        }
        Parts p;
        classify(child, p);
        if (ci != ~size_t(0)) {
            // A stamp: a leaf with one sprite or sprite mask (or one disabled component: it draws nothing
            // until it is enabled, which its change notice tells).
            const bool stamp = child->children().empty() && !child->isRect() && child->components().size() == 1 &&
                               (p.sprite || p.spriteMask || !child->components().front()->enabled());
            m_bakeCandidates[ci].children.push_back(
                {child, true, stamp, stamp && (p.sprite || p.spriteMask), stamp && p.spriteMask, false});
        }
        visit(child, p, w);
    }
    if (ci != ~size_t(0)) m_bakeCandidates[ci].groupEnd = m_activeGroups.size();
}

// Puts a recorded prefix of children back without visiting them, or returns null so that the
// caller walks them all. All checks come before the first change to the frame's state, so a
// refused bake leaves nothing half done.
SceneDrawer::Bake* SceneDrawer::replayBake(GameObject* o, const Walk& w) {
    const auto found = m_bakes.find(o->instanceId());
    if (found == m_bakes.end()) return nullptr;
    Bake& b = *found->second;
    const std::vector<GameObject*>& kids = o->children();
    // Children added behind the prefix do not spoil it: with a prefix of 500 and 520 children, 20
    // are walked. The test for an empty prefix must precede the index, and verifyBake() runs only
    // when the cheaper tests pass.
    if (b.root != o || b.sealedVersion != o->sealedVersion() || b.sheetVersion != m_sheet.version() ||
        b.alpha != w.alpha || b.underCanvas != w.underCanvas || kids.size() < b.prefix || b.prefix == 0 ||
        kids[b.prefix - 1] != b.last || !verifyBake(b)) {
        m_bakes.erase(found);
        return nullptr;
    }
    // The replayed members are not observed again this frame, so the group must still hold them
    // and have them in its cache; otherwise the bake is dropped.
    for (const Bake::Group& g : b.groups)
        if (g.group->members.size() < g.members || g.group->cache.cachedCount() < g.members) {
            m_bakes.erase(found);
            return nullptr;
        }
    for (const Bake::Run& r : b.runs)
        if (r.run->cache.members().size() < r.members || r.run->cache.cachedCount() < r.members) {
            m_bakes.erase(found);
            return nullptr;
        }
    b.lastUsedFrame = m_frame;
    const uint32_t base = m_seq;
    for (const Bake::Group& bg : b.groups) {
        // Its recorded members stay; the walked children's masks join after them. A group of this
        // parent starts nowhere else.
        MaskGroup* g = bg.group;
        g->frame = m_frame;
        g->parent = o;
        g->members.resize(bg.members);
        g->cache.keepPrefix(bg.members);
        m_activeGroups.push_back(g);
    }
    std::vector<Item>& out = w.underCanvas ? m_uiItems : m_world;
    // One proxy item stands for a whole run. Its number is rebased on this frame's count, so it
    // sorts where the run stood among its neighbours.
    for (const Bake::Run& r : b.runs) {
        Item it = r.proxy;
        it.seq = base + r.seqOffset;
        it.alpha = w.alpha;
        it.press = w.press;
        it.bakedRun = r.run;
        r.run->baked = r.members;
        out.push_back(it);
    }
    // Moves on as if the subtree had been walked, so the objects after it get the numbers they
    // would have had.
    m_seq = base + b.subtreeCount;
    ++m_stats.bakedSubtrees;
    m_stats.bakedObjects += b.subtreeCount;
    return &b;
}

} // namespace cw
