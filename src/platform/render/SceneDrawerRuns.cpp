// Scene drawer, sprite runs and stamp caches: runs drawn from cache textures, cache passes, release.
#include "platform/render/SceneDrawer.h"

#include "platform/GameObject.h"
#include "platform/Sprite.h"
#include "platform/render/SceneDrawerInternal.h"

#include <algorithm>

namespace cw {

using namespace drawer;

namespace {

uint32_t packTimesAlpha(const Color& c, float alpha) { return packColor(c.r, c.g, c.b, c.a * alpha); }

} // namespace

size_t SceneDrawer::RunKeyHash::operator()(const RunKey& k) const {
    return std::hash<uint64_t>{}(k.parent) ^ (std::hash<uint64_t>{}(k.first) * 0x9e3779b97f4a7c15ull);
}

void SceneDrawer::findRuns(std::vector<Item>& items) {
    if (!m_options.cacheStamps) return;
    const size_t minRun = size_t(std::max(m_options.cache.minMembers, 2));
    const size_t n = items.size();
    size_t i = 0;
    while (i < n) {
        const Item& a = items[i];
        if (a.kind != ItemKind::Sprite) {
            ++i;
            continue;
        }
        const GameObject* parent = a.obj->parent();
        size_t j = i + 1;
        while (j < n) {
            const Item& b = items[j];
            if (b.kind != ItemKind::Sprite || b.obj->parent() != parent || b.layer != a.layer || b.order != a.order ||
                b.interaction != a.interaction || b.maskBit != a.maskBit || b.press != a.press)
                break;
            ++j;
        }
        if (j - i >= minRun) {
            const RunKey key{parent ? parent->instanceId() : 0, a.obj->instanceId()};
            auto found = m_runCaches.find(key);
            if (found == m_runCaches.end()) {
                auto made = std::make_unique<SpriteRun>();
                made->key = key;
                found = m_runCaches.emplace(key, std::move(made)).first;
            }
            SpriteRun& run = *found->second;
            run.items = &items;
            run.begin = i;
            run.end = j;
            Affine2 p = parent ? m_camera * Affine2::fromMat4(parent->worldMatrix()) : m_camera;
            if (a.press >= 0) p = m_presses[size_t(a.press)] * p;
            run.parentToScreen = p;
            const uint32_t index = uint32_t(m_runs.size());
            m_runs.push_back(&run);
            for (size_t k = i; k < j; ++k) items[k].run = index;
            updateRun(run, items);
        }
        i = j;
    }
}

void SceneDrawer::updateRun(SpriteRun& run, std::vector<Item>& items) {
    run.cache.lastUsedFrame = m_frame;
    run.cache.beginFrame();
    for (size_t k = run.begin; k < run.end; ++k) {
        const Item& it = items[k];
        const auto* s = static_cast<const SpriteRenderer*>(it.comp);
        StampSignature sig;
        sig.position = it.obj->localPosition();
        sig.euler = it.obj->localEulerAngles();
        sig.scale = it.obj->localScale();
        sig.size = s->size;
        sig.frame = frame(s->sprite);
        sig.color = packTimesAlpha(s->color, it.alpha);
        sig.flags = uint8_t((s->flipX ? 1 : 0) | (s->flipY ? 2 : 0));
        run.cache.observe(k - run.begin, it.obj->instanceId(), sig);
    }
    const StampCache::Update u = run.cache.update(run.parentToScreen, m_options.cache);
    if (u != StampCache::Update::None) emitCachePass(run.cache, false, u == StampCache::Update::Rebuild);
}

void SceneDrawer::emitCachePass(StampCache& cache, bool masks, bool rebuild) {
    if (!cache.textureId) cache.textureId = m_nextCacheId++;
    if (rebuild) ++m_stats.cacheRebuilds;
    else ++m_stats.cacheAppends;
    m_list.passes.emplace_back();
    Pass& pass = m_list.passes.back();
    pass.target = Pass::Target::Cache;
    pass.cacheId = cache.textureId;
    pass.width = cache.width();
    pass.height = cache.height();
    pass.clearColor = rebuild;
    openPass(pass);
    const Affine2 toTexture = cache.parentToTexture();
    BatchState st;
    st.mode = masks ? ShadeMode::AlphaTest : ShadeMode::Sprite;
    st.blend = masks ? BlendMode::Max : BlendMode::PremultipliedOver;
    Vec2 c[4];
    for (size_t k = cache.drawFrom(); k < cache.cachedCount(); ++k) {
        const StampSignature& sig = cache.members()[k].sig;
        const SpriteFrame* f = sig.frame;
        if (!f) continue;
        stampCorners(sig, c);
        for (Vec2& p : c) p = toTexture.apply(p);
        st.texture = {TextureKind::Page, f->page};
        setState(st);
        const Vec2 uv[4] = {{f->u0, f->vBottom}, {f->u1, f->vBottom}, {f->u1, f->vTop}, {f->u0, f->vTop}};
        if (masks) quad(c, uv, 0xffffffffu, ShadeMode::AlphaTest, 0);
        else quad(c, uv, sig.color, ShadeMode::Sprite);
    }
}

void SceneDrawer::emitRun(SpriteRun& run, std::vector<Item>& items) {
    const Item& first = items[run.begin];
    if (first.interaction == uint8_t(MaskInteraction::VisibleInside) && first.maskBit < 0) return;
    size_t live = 0;
    if (run.cache.hasTexture() && !m_clippedAway) {
        setState(drawState({TextureKind::Cache, run.cache.textureId}, &first, ShadeMode::Premultiplied));
        const Vec2 lo = run.cache.regionMin(), hi = run.cache.regionMax();
        const Affine2& m = run.parentToScreen;
        const Vec2 p[4] = {m.apply(lo), m.apply({hi.x, lo.y}), m.apply(hi), m.apply({lo.x, hi.y})};
        if (visible(p)) quad(p, kUnitUv, 0xffffffffu, ShadeMode::Premultiplied);
        live = run.cache.cachedCount();
        m_stats.cachedStamps += int(live);
    }
    for (size_t k = run.begin + live; k < run.end; ++k) emitSprite(items[k]);
}

void SceneDrawer::releaseIdle() {
    const uint64_t idle = uint64_t(std::max(m_options.idleFramesBeforeRelease, 1));
    for (auto it = m_maskGroups.begin(); it != m_maskGroups.end();) {
        MaskGroup& g = *it->second;
        const uint64_t last = std::max(g.frame, g.cache.lastUsedFrame);
        if (last + idle < m_frame) {
            if (g.cache.textureId) m_list.releasedCaches.push_back(g.cache.textureId);
            it = m_maskGroups.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_runCaches.begin(); it != m_runCaches.end();) {
        if (it->second->cache.lastUsedFrame + idle < m_frame) {
            if (it->second->cache.textureId) m_list.releasedCaches.push_back(it->second->cache.textureId);
            it = m_runCaches.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_texts.begin(); it != m_texts.end();) {
        if (it->second->lastFrame + idle * 5 < m_frame) it = m_texts.erase(it);
        else ++it;
    }
}

} // namespace cw
