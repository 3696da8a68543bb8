// Scene drawer, sprite masks: groups, the stencil bit of each set, group caches, the stencil fill.
#include "platform/render/SceneDrawer.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Sprite.h"
#include "platform/render/SceneDrawerInternal.h"

#include <algorithm>

namespace cw {

using namespace drawer;

namespace {

// Sorts a frame's sprite masks into groups, gives each distinct combination of groups that affects
// a masked sprite a stencil bit, and draws the mask shapes into that bit. addMask appends a group
// to m_activeGroups when it meets the group's first mask of the frame. That index is then the
// group's position in the 64-bit sets that resolveMaskBits builds and emitMaskSets reads back, so
// the list must not be reordered in between. updateMaskGroup has to run before emitMaskSets, which
// relies on its matrix and its cache; members past the cached ones are drawn one by one.
bool affects(bool customRange, int layer, int back, int front, int spriteLayer, int spriteOrder) {
    return !customRange || (spriteLayer == layer && spriteOrder >= back && spriteOrder <= front);
}

} // namespace

// Each field is mixed into the hash so far, so fields with equal values do not cancel out as they
// could under a plain xor.
size_t SceneDrawer::GroupKeyHash::operator()(const GroupKey& k) const {
    size_t h = std::hash<uint64_t>{}(k.parent);
    const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<int>{}(k.layer));
    mix(std::hash<int>{}(k.back));
    mix(std::hash<int>{}(k.front));
    mix(std::hash<float>{}(k.cutoff));
    mix(k.customRange ? 1 : 0);
    return h;
}

void SceneDrawer::addMask(const GameObject* o, const SpriteMask* m) {
    GroupKey key{};
    key.parent = o->parent() ? o->parent()->instanceId() : 0;
    key.customRange = m->customRange;
    // Without a custom range the three range fields keep their zero defaults, so masks that differ
    // only in unused range values share one group.
    if (m->customRange) {
        key.layer = m->sortingLayer;
        key.back = m->backOrder;
        key.front = m->frontOrder;
    }
    key.cutoff = m->alphaCutoff;
    // The previous mask's group is tried first, which saves a hash lookup while neighbouring masks
    // share a key.
    MaskGroup* g = m_lastGroup;
    if (!g || !(g->key == key)) {
        auto it = m_maskGroups.find(key);
        if (it == m_maskGroups.end()) {
            auto made = std::make_unique<MaskGroup>();
            made->key = key;
            it = m_maskGroups.emplace(key, std::move(made)).first;
        }
        g = it->second.get();
        m_lastGroup = g;
    }
    // The first mask of a group in this frame drops last frame's members and restarts the cache's
    // observation; later ones only append.
    if (g->frame != m_frame) {
        g->frame = m_frame;
        g->members.clear();
        g->parent = o->parent();
        g->cache.beginFrame();
        m_activeGroups.push_back(g);
    }
    if (m_options.cacheStamps) {
        // Observed here, while the object is warm in the cache; the group decides later, if it is used.
        g->cache.observe(g->members.size(), o->instanceId(), maskSignature(o, m, frame(m->sprite)));
    }
    // Appended after observe(), so that the size passed there was this mask's own index and member
    // k matches cached stamp k.
    g->members.emplace_back(o, m);
}

void SceneDrawer::resolveMaskBits(std::vector<Item>& items) {
    for (Item& it : items) {
        if (it.kind != ItemKind::Sprite || it.interaction == uint8_t(MaskInteraction::None)) continue;
        // The casts to 32 bits keep a negative order from spilling into the layer half: layer 2,
        // order -1 packs as 0x00000002ffffffff.
        const uint64_t packed = (uint64_t(uint32_t(it.layer)) << 32) | uint32_t(it.order);
        uint64_t groups = 0;
        auto memo = std::find_if(m_setMemo.begin(), m_setMemo.end(), [packed](const auto& e) { return e.first == packed; });
        if (memo != m_setMemo.end()) {
            groups = memo->second;
        } else {
            for (size_t i = 0; i < m_activeGroups.size() && i < 64; ++i) {
                const GroupKey& k = m_activeGroups[i]->key;
                if (affects(k.customRange, k.layer, k.back, k.front, it.layer, it.order)) groups |= uint64_t(1) << i;
            }
            m_setMemo.push_back({packed, groups});
        }
        if (!groups) {
            // With no group affecting it, a sprite gets -1; emitRun then skips a run that is
            // visible only inside masks.
            it.maskBit = -1;
            continue;
        }
        auto set = std::find_if(m_maskSets.begin(), m_maskSets.end(), [groups](const MaskSet& s) { return s.groups == groups; });
        if (set == m_maskSets.end()) {
            // Sets 0 to 5 get their own bits and each later one gets bit 5, which keeps clear of
            // the UI mask levels in bits 6 and 7.
            const int bit = std::min(int(m_maskSets.size()), kMaskSetBits - 1);
            if (int(m_maskSets.size()) == kMaskSetBits)
                logWarning("renderer: more than six distinct sprite-mask sets in one frame; the last ones share a stencil bit");
            m_maskSets.push_back({groups, bit});
            set = m_maskSets.end() - 1;
        }
        it.maskBit = int8_t(set->bit);
    }
}

void SceneDrawer::updateMaskGroup(MaskGroup& g) {
    // A second call in the same frame does nothing, so a group's cache pass is emitted at most
    // once per frame.
    if (g.updatedFrame == m_frame) return;
    g.updatedFrame = m_frame;
    g.parentToScreen = g.parent ? m_camera * Affine2::fromMat4(g.parent->worldMatrix()) : m_camera;
    g.cache.lastUsedFrame = m_frame;
    if (!m_options.cacheStamps) return;
    const StampCache::Update u = g.cache.update(g.parentToScreen, m_options.cache);
    if (u != StampCache::Update::None) emitCachePass(g.cache, true, u == StampCache::Update::Rebuild);
}

void SceneDrawer::emitMaskSets() {
    for (const MaskSet& s : m_maskSets) {
        const uint8_t bit = uint8_t(1u << s.bit);
        BatchState st;
        st.mode = ShadeMode::AlphaTest;
        st.colorWrite = false;
        st.stencil = {StencilFunc::Always, StencilOp::Replace, bit, 0xff, bit};
        for (size_t i = 0; i < m_activeGroups.size() && i < 64; ++i) {
            if (!((s.groups >> i) & 1)) continue;
            MaskGroup& g = *m_activeGroups[i];
            // The cutoff becomes a byte for the quad: 0.5 gives 128.
            const uint8_t cutoff = unitToByte(g.key.cutoff);
            size_t live = 0;
            if (m_options.cacheStamps && g.cache.hasTexture()) {
                st.texture = {TextureKind::Cache, g.cache.textureId};
                setState(st);
                const Vec2 lo = g.cache.regionMin(), hi = g.cache.regionMax();
                const Vec2 p[4] = {g.parentToScreen.apply(lo), g.parentToScreen.apply({hi.x, lo.y}),
                                   g.parentToScreen.apply(hi), g.parentToScreen.apply({lo.x, hi.y})};
                if (visible(p)) quad(p, kUnitUv, 0xffffffffu, ShadeMode::AlphaTest, cutoff);
                // The cached members are skipped below even when the quad is off screen, since the
                // quad covers the whole cached region.
                live = g.cache.cachedCount();
                m_stats.cachedStamps += int(live);
            }
            for (size_t k = live; k < g.members.size(); ++k) {
                const auto& [o, m] = g.members[k];
                const SpriteFrame* f = frame(m->sprite);
                if (!f) continue;
                const Affine2 xf = m_camera * Affine2::fromMat4(o->worldMatrix());
                // The pivot is a fraction of the size: pivot 0.5 with width 2 spans -1 to 1 in the
                // object's own space.
                const float x0 = -f->pivot.x * m->size.x, y0 = -f->pivot.y * m->size.y;
                const float x1 = x0 + m->size.x, y1 = y0 + m->size.y;
                const Vec2 p[4] = {xf.apply({x0, y0}), xf.apply({x1, y0}), xf.apply({x1, y1}), xf.apply({x0, y1})};
                if (!visible(p)) {
                    ++m_stats.culled;
                    continue;
                }
                st.texture = {TextureKind::Page, f->page};
                setState(st);
                const Vec2 uv[4] = {{f->u0, f->vBottom}, {f->u1, f->vBottom}, {f->u1, f->vTop}, {f->u0, f->vTop}};
                quad(p, uv, 0xffffffffu, ShadeMode::AlphaTest, cutoff);
                ++m_stats.liveMasks;
            }
        }
    }
}

} // namespace cw
