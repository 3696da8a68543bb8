// Scene drawer, sprite runs and stamp caches: runs drawn from cache textures, cache passes, release.
#include "platform/render/SceneDrawer.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Sprite.h"
#include "platform/render/SceneDrawerInternal.h"

#include <algorithm>

namespace cw {

using namespace drawer;

namespace {

// Gathers neighbouring sibling sprites with equal draw state into runs, keeps their stamps in
// cache textures, and draws a run as one textured quad plus the members not cached yet. findRuns
// splits on mask bits, so these must be resolved first; it hands each run to updateRun, which may
// record a texture pass through emitCachePass, and emitRun draws the result. makeBakes then
// records parents whose leading children are settled, verifyBake checks such a record against the
// live objects, and releaseIdle drops what has gone unused. Member indices are shared by items,
// caches and records, so member order must agree in all three.
uint32_t packTimesAlpha(const Color& c, float alpha) { return packColor(c.r, c.g, c.b, c.a * alpha); }

} // namespace

// Uses the local transform, so moving the parent leaves the signature alone. The inherited alpha
// is folded into the colour: 0.5 under an inherited 0.5 packs as 0.25, so a fading ancestor does
// change it.
StampSignature spriteSignature(const GameObject* o, const SpriteRenderer* s, const SpriteFrame* f, float alpha) {
    StampSignature sig;
    sig.position = o->localPosition();
    sig.euler = o->localEulerAngles();
    sig.scale = o->localScale();
    sig.size = s->size;
    sig.frame = f;
    sig.color = packTimesAlpha(s->color, alpha);
    sig.flags = uint8_t((s->flipX ? 1 : 0) | (s->flipY ? 2 : 0));
    return sig;
}

// Colour and flags stay at their defaults because masks are drawn white and unflipped. The cutoff
// is left out too: it is applied when the cached texture is drawn, and verifyBake compares it
// separately.
StampSignature maskSignature(const GameObject* o, const SpriteMask* m, const SpriteFrame* f) {
    StampSignature sig;
    sig.position = o->localPosition();
    sig.euler = o->localEulerAngles();
    sig.scale = o->localScale();
    sig.size = m->size;
    sig.frame = f;
    return sig;
}

// Multiplying one half keeps the hash from being symmetric; with a plain xor the pairs (3, 7) and
// (7, 3) would collide.
size_t SceneDrawer::RunKeyHash::operator()(const RunKey& k) const {
    return std::hash<uint64_t>{}(k.parent) ^ (std::hash<uint64_t>{}(k.first) * 0x9e3779b97f4a7c15ull);
}

void SceneDrawer::findRuns(std::vector<Item>& items) {
    if (!m_options.cacheStamps) return;
    // A run needs at least two members, whatever the option says.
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
            // An item that stands for a baked run can only start a run, because its folded members
            // must come first in the cache. Alpha is not compared, as it is part of each stamp's
            // signature.
            if (b.kind != ItemKind::Sprite || b.bakedRun || b.obj->parent() != parent || b.layer != a.layer || b.order != a.order ||
                b.interaction != a.interaction || b.maskBit != a.maskBit || b.press != a.press)
                break;
            ++j;
        }
        SpriteRun* made = a.bakedRun; // a baked subtree's run: its recorded members in the first item
        if (!made && j - i >= minRun) {
            // The key holds the first member's id, so a run that gains or loses sprites at its end
            // keeps its cache, while a new first sprite leads to another one.
            const RunKey key{parent ? parent->instanceId() : 0, a.obj->instanceId()};
            auto found = m_runCaches.find(key);
            if (found == m_runCaches.end()) {
                auto fresh = std::make_unique<SpriteRun>();
                fresh->key = key;
                found = m_runCaches.emplace(key, std::move(fresh)).first;
            }
            made = found->second.get();
            // The same run may have been folded in an earlier frame; now its members are all
            // separate items, so the old count must go.
            made->baked = 0;
        }
        if (made) {
            SpriteRun& run = *made;
            run.items = &items;
            run.begin = i;
            run.end = j;
            Affine2 p = parent ? m_camera * Affine2::fromMat4(parent->worldMatrix()) : m_camera;
            // The press transform is multiplied on the left, so it acts on the result of the
            // camera and parent transforms.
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
    // With begin 4 and 10 baked members, item 4 stands for members 0 to 9 and item 5 is member 10.
    // The folded members have no items to observe, so keepPrefix tells the cache to retain them.
    const size_t first = run.baked ? run.begin + 1 : run.begin;
    if (run.baked) run.cache.keepPrefix(run.baked);
    else run.cache.beginFrame();
    for (size_t k = first; k < run.end; ++k) {
        const Item& it = items[k];
        const auto* s = static_cast<const SpriteRenderer*>(it.comp);
        run.cache.observe(run.baked + (k - first), it.obj->instanceId(),
                          spriteSignature(it.obj, s, frame(s->sprite), it.alpha));
    }
    const StampCache::Update u = run.cache.update(run.parentToScreen, m_options.cache);
    if (u != StampCache::Update::None) emitCachePass(run.cache, false, u == StampCache::Update::Rebuild);
}

void SceneDrawer::emitCachePass(StampCache& cache, bool masks, bool rebuild) {
    // Id 0 means the cache has no texture yet; once given, the id stays with the cache through
    // later rebuilds and appends.
    if (!cache.textureId) cache.textureId = m_nextCacheId++;
    if (rebuild) ++m_stats.cacheRebuilds;
    else ++m_stats.cacheAppends;
    m_list.passes.emplace_back();
    Pass& pass = m_list.passes.back();
    pass.target = Pass::Target::Cache;
    pass.cacheId = cache.textureId;
    pass.width = cache.width();
    pass.height = cache.height();
    // Only a rebuild clears the target; an append draws over the stamps already there and would
    // lose them to a clear.
    pass.clearColor = rebuild;
    openPass(pass);
    const Affine2 toTexture = cache.parentToTexture();
    BatchState st;
    st.mode = masks ? ShadeMode::AlphaTest : ShadeMode::Sprite;
    // Max keeps the highest alpha where masks overlap, so testing the cached texture against a
    // cutoff gives the union of the shapes.
    st.blend = masks ? BlendMode::Max : BlendMode::PremultipliedOver;
    Vec2 c[4];
    for (size_t k = cache.drawFrom(); k < cache.cachedCount(); ++k) {
        const StampSignature& sig = cache.members()[k].sig;
        const SpriteFrame* f = sig.frame;
        // A stamp without a frame draws nothing but still holds its place in the member count.
        if (!f) continue;
        stampCorners(sig, c);
        for (Vec2& p : c) p = toTexture.apply(p);
        st.texture = {TextureKind::Page, f->page};
        setState(st);
        const Vec2 uv[4] = {{f->u0, f->vBottom}, {f->u1, f->vBottom}, {f->u1, f->vTop}, {f->u0, f->vTop}};
        // The cutoff is 0 here so that the masks' soft alpha reaches the texture; emitMaskSets
        // applies the group's own cutoff when it draws that texture.
        if (masks) quad(c, uv, 0xffffffffu, ShadeMode::AlphaTest, 0);
        else quad(c, uv, sig.color, ShadeMode::Sprite);
    }
}

void SceneDrawer::emitRun(SpriteRun& run, std::vector<Item>& items) {
    const Item& first = items[run.begin];
    // No mask group affects these sprites, so there is no inside for them to show in. Sprites
    // visible outside masks go on and are drawn.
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
    if (live < run.baked) {
        // Never so: a cache keeps the members it was told to keep.
        logError("renderer: a baked run lost its cached stamps");
        return;
    }
    // Starts at the first member that is not cached: with begin 4, 10 baked and 12 cached, itemOf
    // gives item 7.
    for (size_t k = run.itemOf(live); k < run.end; ++k) emitSprite(items[k]);
}

// --- baked subtrees ---

void SceneDrawer::makeBakes() {
    // Runs and groups must have been updated for this frame by now, since their cached counts
    // decide what is recorded. m_candidateCount, not the size of m_bakeCandidates, says how many
    // entries are in use.
    for (size_t ci = 0; ci < m_candidateCount; ++ci) {
        BakeCandidate& c = m_bakeCandidates[ci];
        m_childIndex.clear();
        for (size_t i = 0; i < c.children.size(); ++i)
            if (c.children[i].draws) m_childIndex[c.children[i].obj] = i;
        const auto markCached = [&](const GameObject* o) {
            const auto found = m_childIndex.find(o);
            if (found != m_childIndex.end()) c.children[found->second].cached = true;
        };
        // Which walked stamps are in their caches now: the members of this parent's runs and groups.
        std::vector<SpriteRun*> runs;
        for (SpriteRun* r : m_runs) {
            // A run belongs to this candidate if it lies in the same item list and its first item
            // is a child of the root; for a folded run that first item is the proxy.
            if (r->items != c.items || (*r->items)[r->begin].obj->parent() != c.root) continue;
            runs.push_back(r);
            const size_t first = r->baked ? r->begin + 1 : r->begin;
            for (size_t k = first; k < r->end && r->baked + (k - first) < r->cache.cachedCount(); ++k)
                markCached((*r->items)[k].obj);
        }
        std::vector<Bake::Group> groups; // the recorded ones, then the ones the walked children started
        if (c.bake) groups = c.bake->groups;
        for (size_t i = c.groupBegin; i < c.groupEnd; ++i) groups.push_back({m_activeGroups[i], 0});
        for (const Bake::Group& g : groups) {
            // A group not updated this frame has a cached count that may not match its current
            // members, so its masks stay unmarked and end the record there.
            if (g.group->updatedFrame != m_frame) continue;
            for (size_t k = g.members; k < g.group->members.size() && k < g.group->cache.cachedCount(); ++k)
                markCached(g.group->members[k].first);
        }
        // The record takes the walked children up to the first that is no stamp or not yet cached.
        size_t take = 0;
        while (take < c.children.size()) {
            const BakeCandidate::Child& ch = c.children[take];
            // A stamp that draws nothing needs no cache and passes. Given a cached sprite, a
            // disabled one and then an uncached one, take ends at 2.
            if (!ch.stamp || (ch.draws && !ch.cached)) break;
            ++take;
        }
        if (take == 0) continue;

        Bake* b = c.bake;
        if (!b) {
            auto made = std::make_unique<Bake>();
            b = made.get();
            b->root = c.root;
            b->alpha = c.alpha;
            b->underCanvas = c.underCanvas;
            m_bakes[c.root->instanceId()] = std::move(made);
        }
        // A record grows from where the walk resumed: start 8 with 3 more children gives a prefix
        // of 11.
        const size_t newPrefix = c.start + take;
        // The index is rebuilt with only the taken children, so the lookups below no longer match
        // those left out.
        m_childIndex.clear();
        for (size_t i = 0; i < take; ++i)
            if (c.children[i].draws) m_childIndex[c.children[i].obj] = i;
        const auto taken = [&](const GameObject* o) { return m_childIndex.count(o) != 0; };
        for (SpriteRun* r : runs) {
            size_t members = r->baked;
            const size_t first = r->baked ? r->begin + 1 : r->begin;
            // Counting stops at the first member not taken, so the record always covers an
            // unbroken prefix of the run.
            for (size_t k = first; k < r->end && taken((*r->items)[k].obj); ++k) ++members;
            if (members == 0) continue;
            auto rec = std::find_if(b->runs.begin(), b->runs.end(), [r](const Bake::Run& x) { return x.run == r; });
            if (rec == b->runs.end()) {
                Bake::Run br;
                br.run = r;
                br.proxy = (*r->items)[r->begin];
                // The run index, mask bit and baked link belong to this frame only, so the stored
                // copy is reset.
                br.proxy.run = ~0u;
                br.proxy.maskBit = -1;
                br.proxy.bakedRun = nullptr;
                // Stored relative to the first child, so objects added or removed earlier in the
                // hierarchy do not matter: seq 57 with base 50 gives 7.
                br.seqOffset = br.proxy.seq - c.seqBase;
                b->runs.push_back(br);
                rec = b->runs.end() - 1;
            }
            rec->members = members;
        }
        std::sort(b->runs.begin(), b->runs.end(),
                  [](const Bake::Run& x, const Bake::Run& y) { return x.seqOffset < y.seqOffset; });
        // The list can be rebuilt from scratch because groups began with a copy of the recorded
        // entries; a group with no taken member is left out.
        b->groups.clear();
        for (Bake::Group g : groups) {
            size_t k = g.members;
            while (k < g.group->members.size() && taken(g.group->members[k].first)) ++k;
            g.members = k;
            if (g.members > 0) b->groups.push_back(g);
        }
        for (size_t i = 0; i < take; ++i) {
            const BakeCandidate::Child& ch = c.children[i];
            ch.obj->seal();
            // Inactive children are part of the prefix but took no pre-order number, so they are
            // not counted.
            if (ch.walked) ++b->subtreeCount;
            if (!ch.draws) continue;
            Bake::Stamp st;
            st.obj = ch.obj;
            st.comp = ch.obj->components().front().get();
            if (ch.mask) {
                const auto* m = static_cast<const SpriteMask*>(st.comp);
                st.sig = maskSignature(ch.obj, m, frame(m->sprite));
                st.layer = m->sortingLayer;
                st.order = m->backOrder;
                st.front = m->frontOrder;
                st.cutoff = m->alphaCutoff;
                st.mode = m->customRange ? 1 : 0;
                st.mask = true;
            } else {
                const auto* s = static_cast<const SpriteRenderer*>(st.comp);
                st.sig = spriteSignature(ch.obj, s, frame(s->sprite), c.alpha);
                st.layer = s->sortingLayer;
                st.order = s->sortingOrder;
                st.mode = uint8_t(s->maskInteraction);
            }
            b->stamps.push_back(st);
        }
        b->prefix = newPrefix;
        b->last = c.children[take - 1].obj;
        b->sheetVersion = m_sheet.version();
        // Read after the seal() calls above, so any change they make to the version is already
        // included.
        b->sealedVersion = c.root->sealedVersion();
        b->lastUsedFrame = m_frame;
    }
    m_candidateCount = 0;
}

bool SceneDrawer::verifyBake(Bake& b) {
    const size_t n = b.stamps.size();
    // A negative option checks every stamp. Otherwise the check is spread over calls by the
    // cursor: with 10 stamps and 4 per call, the third call checks 8, 9, 0 and 1. An empty record
    // passes.
    const size_t count = m_options.verifyBakedStamps < 0 ? n : std::min(n, size_t(m_options.verifyBakedStamps));
    for (size_t i = 0; i < count; ++i) {
        if (b.verifyCursor >= n) b.verifyCursor = 0;
        const Bake::Stamp& st = b.stamps[b.verifyCursor++];
        const GameObject* o = st.obj;
        // The object must still be an active leaf whose only component is the recorded one. The
        // pointer is compared before st.comp is used, and the casts below depend on that match.
        bool same = o->activeSelf() && o->children().empty() && o->components().size() == 1 &&
                    o->components().front().get() == st.comp && st.comp->enabled();
        if (same && st.mask) {
            const auto* m = static_cast<const SpriteMask*>(st.comp);
            same = maskSignature(o, m, frame(m->sprite)) == st.sig && m->sortingLayer == st.layer &&
                   m->backOrder == st.order && m->frontOrder == st.front && m->alphaCutoff == st.cutoff &&
                   (m->customRange ? 1 : 0) == st.mode;
        } else if (same) {
            const auto* s = static_cast<const SpriteRenderer*>(st.comp);
            same = spriteSignature(o, s, frame(s->sprite), b.alpha) == st.sig && s->sortingLayer == st.layer &&
                   s->sortingOrder == st.order && uint8_t(s->maskInteraction) == st.mode;
        }
        if (!same) {
            // The warning appears once, but each later mismatch still returns false.
            if (!m_warnedStaleBake) {
                logWarning("renderer: a settled stamp changed without a change notice (GameObject::markChanged); "
                           "its subtree is walked again");
                m_warnedStaleBake = true;
            }
            return false;
        }
    }
    return true;
}

void SceneDrawer::releaseIdle() {
    const uint64_t idle = uint64_t(std::max(m_options.idleFramesBeforeRelease, 1));
    for (auto it = m_bakes.begin(); it != m_bakes.end();) {
        // With idle 60, a record last used in frame 100 survives frame 160 and goes in frame 161.
        if (it->second->lastUsedFrame + idle < m_frame) it = m_bakes.erase(it);
        else ++it;
    }
    bool released = false;
    for (auto it = m_maskGroups.begin(); it != m_maskGroups.end();) {
        MaskGroup& g = *it->second;
        // A group can have members without its cache being used, so the later of the two frames
        // counts.
        const uint64_t last = std::max(g.frame, g.cache.lastUsedFrame);
        if (last + idle < m_frame) {
            // The texture id must be queued before the erase, because it is stored in the cache
            // that the erase destroys.
            if (g.cache.textureId) m_list.releasedCaches.push_back(g.cache.textureId);
            it = m_maskGroups.erase(it);
            released = true;
        } else {
            ++it;
        }
    }
    for (auto it = m_runCaches.begin(); it != m_runCaches.end();) {
        if (it->second->cache.lastUsedFrame + idle < m_frame) {
            if (it->second->cache.textureId) m_list.releasedCaches.push_back(it->second->cache.textureId);
            it = m_runCaches.erase(it);
            released = true;
        } else {
            ++it;
        }
    }
    if (released) m_bakes.clear(); // a record may point at what went
    for (auto it = m_texts.begin(); it != m_texts.end();) {
        // Text layouts are kept five times as long as the caches.
        if (it->second->lastFrame + idle * 5 < m_frame) it = m_texts.erase(it);
        else ++it;
    }
}

} // namespace cw
