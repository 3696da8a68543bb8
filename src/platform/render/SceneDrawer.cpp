// Scene drawer. Sections:
//   1. roles and small helpers
//   2. build(): the frame from walk to draw list
//   3. walk: classification, canvases, groups, pressed look
//   4. sprite masks: sets, groups and their caches
//   5. sprite runs and their caches
//   6. emission: state, quads, sprites, images, texts, particles, UI clips
#include "platform/render/SceneDrawer.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Particles.h"
#include "platform/Sprite.h"
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

namespace cw {

// --- 1. roles and small helpers ------------------------------------------------------------------

namespace {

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
};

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
    return RoleNone;
}

// Stencil layout: bits 0..5 hold the sprite-mask sets, bits 6 and 7 the two shaped UI mask levels.
constexpr int kMaskSetBits = 6;
constexpr uint8_t kUiLevelBit[3] = {0, 0x40, 0x80};
uint8_t uiLevels(int depth) { return depth <= 0 ? 0 : (depth == 1 ? 0x40 : 0xc0); }
constexpr float kUiMaskCutoff = 0.1f;

uint8_t unitToByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

uint32_t packTimesAlpha(const Color& c, float alpha) { return packColor(c.r, c.g, c.b, c.a * alpha); }

bool affects(bool customRange, int layer, int back, int front, int spriteLayer, int spriteOrder) {
    return !customRange || (spriteLayer == layer && spriteOrder >= back && spriteOrder <= front);
}

const Vec2 kUnitUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

} // namespace

struct SceneDrawer::Parts {
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    Mask* mask = nullptr;
    Button* button = nullptr;
    Image* image = nullptr;
    Text* text = nullptr;
    SpriteRenderer* sprite = nullptr;
    SpriteMask* spriteMask = nullptr;
    ParticleSystem* particles = nullptr;
    bool active = false;
};

struct SceneDrawer::Walk {
    float alpha = 1;
    int16_t press = -1;
    bool underCanvas = false;
};

struct SceneDrawer::MaskGroup {
    GroupKey key{};
    const GameObject* parent = nullptr;
    std::vector<std::pair<const GameObject*, const SpriteMask*>> members; // this frame, hierarchy order
    uint64_t frame = 0;       // last frame it had members
    uint64_t updatedFrame = 0; // last frame its cache was brought up to date
    Affine2 parentToScreen;
    StampCache cache;
};

struct SceneDrawer::SpriteRun {
    RunKey key{};
    std::vector<Item>* items = nullptr;
    size_t begin = 0, end = 0;
    Affine2 parentToScreen;
    StampCache cache;
};

struct SceneDrawer::Clip {
    ScissorRect prevScissor;
    int prevDepth = 0;
    bool prevClippedAway = false;
    bool stencil = false;
    BatchState shapeState;
    uint32_t shapeFirst = 0, shapeCount = 0;
};

struct SceneDrawer::TextEntry {
    std::string text;
    float fontSize = 0;
    Vec2 rectMin{}, rectSize{};
    TextAlign align = TextAlign::Center;
    TextBlock block;
    uint64_t lastFrame = 0;
};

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

size_t SceneDrawer::RunKeyHash::operator()(const RunKey& k) const {
    return std::hash<uint64_t>{}(k.parent) ^ (std::hash<uint64_t>{}(k.first) * 0x9e3779b97f4a7c15ull);
}

SceneDrawer::SceneDrawer(SpriteSheet& sheet, GlyphSource* font) : m_sheet(sheet), m_font(font) {}
SceneDrawer::~SceneDrawer() = default;

const SpriteFrame* SceneDrawer::frame(const std::string& name, bool warn) {
    if (m_memoVersion == m_sheet.version() && name == m_memoName) return m_memoFrame;
    const SpriteFrame* f = m_sheet.find(name);
    m_memoName = name;
    m_memoFrame = f;
    m_memoVersion = m_sheet.version();
    if (!f && warn && !name.empty() && m_warned.insert(name).second)
        logWarning("renderer: no sprite \"" + name + "\" in the atlas");
    return f;
}

void SceneDrawer::dropCaches() {
    for (auto& [k, g] : m_maskGroups)
        if (g->cache.textureId) m_list.releasedCaches.push_back(g->cache.textureId);
    for (auto& [k, r] : m_runCaches)
        if (r->cache.textureId) m_list.releasedCaches.push_back(r->cache.textureId);
    m_maskGroups.clear();
    m_runCaches.clear();
    m_lastGroup = nullptr;
}

// --- 2. build ------------------------------------------------------------------------------------

const DrawList& SceneDrawer::build(Engine& engine, int width, int height) {
    ++m_frame;
    std::vector<uint32_t> released = std::move(m_list.releasedCaches);
    m_list.clear();
    m_list.releasedCaches = std::move(released);
    m_stats = {};
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    Camera cam;
    cam.setScreenSize({float(m_width), float(m_height)});
    const Vec2 half = cam.halfExtents();
    m_camera = {float(m_width) / (2 * half.x), 0, 0, float(m_height) / (2 * half.y), float(m_width) * 0.5f,
                float(m_height) * 0.5f};

    m_world.clear();
    m_worldParticles.clear();
    m_uiItems.clear();
    m_canvases.clear();
    m_presses.clear();
    m_activeGroups.clear();
    m_maskSets.clear();
    m_setMemo.clear();
    m_runs.clear();
    m_seq = 0;
    m_lastGroup = nullptr;

    // Walk.
    const std::vector<GameObject*> roots = engine.roots();
    for (GameObject* r : roots) {
        if (!r->activeInHierarchy()) continue;
        Parts p;
        classify(r, p);
        visit(r, p, Walk{});
    }

    // World order: (sorting layer, sorting order), ties in hierarchy order; the same inside each
    // stretch of consecutive sprites of a canvas.
    sortSprites(m_world, 0, m_world.size());
    for (const CanvasRec& c : m_canvases) sortCanvasSprites(c);
    std::stable_sort(m_canvases.begin(), m_canvases.end(),
                     [](const CanvasRec& a, const CanvasRec& b) { return a.order < b.order; });

    // Masks, runs and their caches (cache passes come first in the list).
    resolveMaskBits(m_world);
    resolveMaskBits(m_uiItems);
    findRuns(m_world);
    findRuns(m_uiItems);
    for (const MaskSet& s : m_maskSets)
        for (size_t i = 0; i < m_activeGroups.size() && i < 64; ++i)
            if ((s.groups >> i) & 1) updateMaskGroup(*m_activeGroups[i]);

    // The screen.
    m_list.passes.emplace_back();
    Pass& screen = m_list.passes.back();
    screen.target = Pass::Target::Screen;
    screen.width = m_width;
    screen.height = m_height;
    screen.clearColor = true;
    const Color& cc = m_options.clearColor;
    screen.clear[0] = cc.r;
    screen.clear[1] = cc.g;
    screen.clear[2] = cc.b;
    screen.clear[3] = 1;
    screen.clearStencil = true; // a window's buffers are undefined after a swap; masks need a clean stencil
    openPass(screen);
    m_scissor = {};
    m_stencilDepth = 0;
    m_clippedAway = false;
    m_clips.clear();
    emitMaskSets();
    emitItems(m_world, 0, m_world.size());
    emitItems(m_worldParticles, 0, m_worldParticles.size());
    for (const CanvasRec& c : m_canvases) emitItems(m_uiItems, c.begin, c.end);
    while (!m_clips.empty()) endClip(); // a canvas always closes its clips; this only guards the state

    releaseIdle();
    for (auto& [k, g] : m_maskGroups)
        if (g->cache.textureId) m_list.caches.push_back({g->cache.textureId, g->cache.width(), g->cache.height()});
    for (auto& [k, r] : m_runCaches)
        if (r->cache.textureId) m_list.caches.push_back({r->cache.textureId, r->cache.width(), r->cache.height()});

    m_stats.caches = int(m_list.caches.size());
    m_stats.passes = int(m_list.passes.size());
    for (const Pass& p : m_list.passes)
        for (const Batch& b : p.batches)
            if (b.indexCount) ++m_stats.batches;
    return m_list;
}

void SceneDrawer::sortSprites(std::vector<Item>& items, size_t begin, size_t end) {
    const auto less = [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.seq < b.seq;
    };
    const auto first = items.begin() + std::ptrdiff_t(begin), last = items.begin() + std::ptrdiff_t(end);
    if (end - begin < 2 || std::is_sorted(first, last, less)) return;
    // Few distinct keys, many sprites: a stable bucket pass beats a comparison sort.
    std::vector<std::pair<int64_t, size_t>>& keys = m_sortKeys;
    keys.clear();
    const auto keyOf = [](const Item& it) {
        return (int64_t(it.layer) << 32) | int64_t(uint32_t(it.order) ^ 0x80000000u);
    };
    for (auto it = first; it != last; ++it) {
        const int64_t k = keyOf(*it);
        auto found = std::find_if(keys.begin(), keys.end(), [k](const auto& e) { return e.first == k; });
        if (found != keys.end()) {
            ++found->second;
            continue;
        }
        if (keys.size() >= 64) {
            std::sort(first, last, less);
            return;
        }
        keys.push_back({k, 1});
    }
    std::sort(keys.begin(), keys.end());
    size_t offset = 0;
    for (auto& [k, count] : keys) {
        const size_t c = count;
        count = offset;
        offset += c;
    }
    m_sortScratch.resize(end - begin);
    for (auto it = first; it != last; ++it) {
        auto slot = std::lower_bound(keys.begin(), keys.end(), std::pair<int64_t, size_t>{keyOf(*it), 0},
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
        m_sortScratch[slot->second++] = *it;
    }
    std::copy(m_sortScratch.begin(), m_sortScratch.end(), first);
}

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

// --- 3. walk -------------------------------------------------------------------------------------

void SceneDrawer::classify(const GameObject* o, Parts& p) {
    p = Parts{};
    p.active = true;
    for (const auto& owned : o->components()) {
        Component* c = owned.get();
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
            if (role == 0xff) {
                role = learnRole(c);
                m_roles.push_back({&type, role});
            }
            m_lastType = &type;
            m_lastRole = role;
        }
        switch (role) {
        case RoleCanvas: if (!p.canvas) p.canvas = static_cast<Canvas*>(c); break;
        case RoleGroup: if (!p.group) p.group = static_cast<CanvasGroup*>(c); break;
        case RoleMask: if (!p.mask) p.mask = static_cast<Mask*>(c); break;
        case RoleButton: if (!p.button) p.button = static_cast<Button*>(c); break;
        case RoleImage: if (!p.image) p.image = static_cast<Image*>(c); break;
        case RoleText: if (!p.text) p.text = static_cast<Text*>(c); break;
        case RoleSprite: if (!p.sprite) p.sprite = static_cast<SpriteRenderer*>(c); break;
        case RoleSpriteMask: if (!p.spriteMask) p.spriteMask = static_cast<SpriteMask*>(c); break;
        case RoleParticles: if (!p.particles) p.particles = static_cast<ParticleSystem*>(c); break;
        default: break;
        }
    }
}

void SceneDrawer::visit(GameObject* o, const Parts& p, Walk w) {
    ++m_stats.objects;
    const uint32_t seq = m_seq++;
    size_t canvasIndex = ~size_t(0);
    if (p.canvas && !w.underCanvas) {
        w.underCanvas = true;
        canvasIndex = m_canvases.size();
        m_canvases.push_back({p.canvas->sortingOrder, seq, m_uiItems.size(), 0});
    }
    if (p.group) w.alpha *= std::max(0.0f, p.group->alpha);
    if (p.spriteMask) addMask(o, p.spriteMask);

    const bool drawable = w.alpha > 0 && (p.sprite || p.image || p.text || p.particles || p.button || p.mask);
    Affine2 toScreen;
    if (drawable) {
        toScreen = m_camera * Affine2::fromMat4(o->worldMatrix());
        if (w.press >= 0) toScreen = m_presses[size_t(w.press)] * toScreen;
    }
    if (p.button && p.button->pressed() && drawable && m_presses.size() < 0x7fff) {
        // The subtree shrinks about the button's pivot, on top of any press above it.
        const Affine2 shrink = Affine2::scaleAbout(toScreen.apply({0, 0}), p.button->pressedScale);
        m_presses.push_back(w.press >= 0 ? shrink * m_presses[size_t(w.press)] : shrink);
        w.press = int16_t(m_presses.size() - 1);
        toScreen = shrink * toScreen;
    }

    std::vector<Item>& out = w.underCanvas ? m_uiItems : m_world;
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
            if (p.image && (!p.mask || p.mask->showMaskGraphic)) out.push_back(item(ItemKind::Image, p.image));
            if (p.text && m_font) out.push_back(item(ItemKind::Text, p.text));
        }
        if (p.particles && !p.particles->particles().empty())
            (w.underCanvas ? m_uiItems : m_worldParticles).push_back(item(ItemKind::Particles, p.particles));
    }
    const bool clips = p.mask && w.underCanvas && o->isRect() && w.alpha > 0;
    if (clips) m_uiItems.push_back(item(ItemKind::ClipBegin, p.image));

    walkChildren(o, w);

    if (clips) m_uiItems.push_back(item(ItemKind::ClipEnd, nullptr));
    if (canvasIndex != ~size_t(0)) m_canvases[canvasIndex].end = m_uiItems.size();
}

void SceneDrawer::walkChildren(GameObject* o, const Walk& w) {
    const std::vector<GameObject*>& kids = o->children();
    const size_t n = kids.size();
    for (size_t i = 0; i < n; ++i) {
        // Thousands of stamps under one parent: fetch the objects a few ahead, the walk is bound by
        // memory, not by work.
#if defined(__GNUC__) || defined(__clang__)
        if (i + 8 < n) __builtin_prefetch(kids[i + 8]);
        if (i + 4 < n) {
            const auto& comps = kids[i + 4]->components();
            if (!comps.empty()) __builtin_prefetch(comps.front().get());
        }
#endif
        GameObject* child = kids[i];
        if (!child->activeInHierarchy()) continue;
        Parts p;
        classify(child, p);
        visit(child, p, w);
    }
}

// --- 4. sprite masks -------------------------------------------------------------------------------

void SceneDrawer::addMask(const GameObject* o, const SpriteMask* m) {
    GroupKey key{};
    key.parent = o->parent() ? o->parent()->instanceId() : 0;
    key.customRange = m->customRange;
    if (m->customRange) {
        key.layer = m->sortingLayer;
        key.back = m->backOrder;
        key.front = m->frontOrder;
    }
    key.cutoff = m->alphaCutoff;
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
    if (g->frame != m_frame) {
        g->frame = m_frame;
        g->members.clear();
        g->parent = o->parent();
        g->cache.beginFrame();
        m_activeGroups.push_back(g);
    }
    if (m_options.cacheStamps) {
        // Observed here, while the object is warm in the cache; the group decides later, if it is used.
        StampSignature sig;
        sig.position = o->localPosition();
        sig.euler = o->localEulerAngles();
        sig.scale = o->localScale();
        sig.size = m->size;
        sig.frame = frame(m->sprite);
        g->cache.observe(g->members.size(), o->instanceId(), sig);
    }
    g->members.emplace_back(o, m);
}

void SceneDrawer::resolveMaskBits(std::vector<Item>& items) {
    for (Item& it : items) {
        if (it.kind != ItemKind::Sprite || it.interaction == uint8_t(MaskInteraction::None)) continue;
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
            it.maskBit = -1;
            continue;
        }
        auto set = std::find_if(m_maskSets.begin(), m_maskSets.end(), [groups](const MaskSet& s) { return s.groups == groups; });
        if (set == m_maskSets.end()) {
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
            const uint8_t cutoff = unitToByte(g.key.cutoff);
            size_t live = 0;
            if (m_options.cacheStamps && g.cache.hasTexture()) {
                st.texture = {TextureKind::Cache, g.cache.textureId};
                setState(st);
                const Vec2 lo = g.cache.regionMin(), hi = g.cache.regionMax();
                const Vec2 p[4] = {g.parentToScreen.apply(lo), g.parentToScreen.apply({hi.x, lo.y}),
                                   g.parentToScreen.apply(hi), g.parentToScreen.apply({lo.x, hi.y})};
                if (visible(p)) quad(p, kUnitUv, 0xffffffffu, ShadeMode::AlphaTest, cutoff);
                live = g.cache.cachedCount();
                m_stats.cachedStamps += int(live);
            }
            for (size_t k = live; k < g.members.size(); ++k) {
                const auto& [o, m] = g.members[k];
                const SpriteFrame* f = frame(m->sprite);
                if (!f) continue;
                const Affine2 xf = m_camera * Affine2::fromMat4(o->worldMatrix());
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

// --- 5. sprite runs ------------------------------------------------------------------------------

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

// --- 6. emission ---------------------------------------------------------------------------------

void SceneDrawer::openPass(Pass& pass) {
    m_pass = &pass;
    m_batchOpen = false;
}

void SceneDrawer::setState(const BatchState& s) {
    if (m_batchOpen && s == m_state) return;
    if (m_batchOpen && !m_pass->batches.empty() && m_pass->batches.back().indexCount == 0) {
        m_pass->batches.back().state = s; // nothing was drawn with the previous state
    } else {
        m_pass->batches.push_back({s, uint32_t(m_list.indices.size()), 0});
    }
    m_state = s;
    m_batchOpen = true;
}

uint32_t SceneDrawer::vertex(Vec2 p, Vec2 uv, uint32_t color, ShadeMode mode, uint8_t p0, uint8_t p1, uint32_t color2) {
    m_list.vertices.push_back({p.x, p.y, uv.x, uv.y, color, color2, uint8_t(mode), p0, p1, 0});
    return uint32_t(m_list.vertices.size() - 1);
}

void SceneDrawer::quad(const Vec2 p[4], const Vec2 uv[4], uint32_t color, ShadeMode mode, uint8_t p0, uint8_t p1,
                       uint32_t color2) {
    const uint32_t base = uint32_t(m_list.vertices.size());
    for (int i = 0; i < 4; ++i) vertex(p[i], uv[i], color, mode, p0, p1, color2);
    const uint32_t idx[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
    m_list.indices.insert(m_list.indices.end(), idx, idx + 6);
    m_pass->batches.back().indexCount += 6;
    ++m_stats.quads;
}

bool SceneDrawer::visible(const Vec2 p[4]) const {
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    float lx = 0, ly = 0, hx = float(m_width), hy = float(m_height);
    if (m_pass && m_pass->target == Pass::Target::Screen && m_scissor.enabled) {
        lx = float(m_scissor.x);
        ly = float(m_scissor.y);
        hx = float(m_scissor.x + m_scissor.w);
        hy = float(m_scissor.y + m_scissor.h);
    }
    return x1 >= lx && x0 <= hx && y1 >= ly && y0 <= hy && (x1 > x0 || y1 > y0);
}

void SceneDrawer::texRect(const Affine2& m, const TexRect& r, uint32_t color, ShadeMode mode, uint8_t p0) {
    const Vec2 p[4] = {m.apply({r.x0, r.y0}), m.apply({r.x1, r.y0}), m.apply({r.x1, r.y1}), m.apply({r.x0, r.y1})};
    if (!visible(p)) {
        ++m_stats.culled;
        return;
    }
    const Vec2 uv[4] = {{r.u0, r.v0}, {r.u1, r.v0}, {r.u1, r.v1}, {r.u0, r.v1}};
    quad(p, uv, color, mode, p0);
}

BatchState SceneDrawer::drawState(TextureRef tex, const Item* masked, ShadeMode mode) const {
    BatchState s;
    s.mode = mode;
    s.texture = tex;
    s.scissor = m_scissor;
    const uint8_t ui = uiLevels(m_stencilDepth);
    uint8_t ref = ui, read = ui;
    if (masked && masked->interaction != uint8_t(MaskInteraction::None) && masked->maskBit >= 0) {
        const uint8_t bit = uint8_t(1u << masked->maskBit);
        read |= bit;
        if (masked->interaction == uint8_t(MaskInteraction::VisibleInside)) ref |= bit;
    }
    if (read) s.stencil = {StencilFunc::Equal, StencilOp::Keep, ref, read, 0};
    return s;
}

void SceneDrawer::emitItems(std::vector<Item>& items, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        Item& it = items[i];
        if (it.kind == ItemKind::ClipBegin) {
            beginClip(it);
            continue;
        }
        if (it.kind == ItemKind::ClipEnd) {
            endClip();
            continue;
        }
        if (m_clippedAway) continue;
        if (it.run != ~0u) {
            SpriteRun& run = *m_runs[it.run];
            if (i == run.begin && run.items == &items) emitRun(run, items);
            continue;
        }
        switch (it.kind) {
        case ItemKind::Sprite: emitSprite(it); break;
        case ItemKind::Image: emitImage(it); break;
        case ItemKind::Text: emitText(it); break;
        case ItemKind::Particles: emitParticles(it); break;
        default: break;
        }
    }
}

void SceneDrawer::emitSprite(const Item& it) {
    const auto* s = static_cast<const SpriteRenderer*>(it.comp);
    if (it.interaction == uint8_t(MaskInteraction::VisibleInside) && it.maskBit < 0) return;
    const float a = s->color.a * it.alpha;
    if (a <= 0) return;
    const SpriteFrame* f = frame(s->sprite);
    if (!f) return;
    float x0 = -f->pivot.x * s->size.x, x1 = x0 + s->size.x;
    float y0 = -f->pivot.y * s->size.y, y1 = y0 + s->size.y;
    if (s->flipX) {
        x0 = -x0;
        x1 = -x1;
    }
    if (s->flipY) {
        y0 = -y0;
        y1 = -y1;
    }
    const Affine2& m = it.toScreen;
    const Vec2 p[4] = {m.apply({x0, y0}), m.apply({x1, y0}), m.apply({x1, y1}), m.apply({x0, y1})};
    if (!visible(p)) {
        ++m_stats.culled;
        return;
    }
    setState(drawState({TextureKind::Page, f->page}, &it));
    const Vec2 uv[4] = {{f->u0, f->vBottom}, {f->u1, f->vBottom}, {f->u1, f->vTop}, {f->u0, f->vTop}};
    quad(p, uv, packColor(s->color.r, s->color.g, s->color.b, a), ShadeMode::Sprite);
    ++m_stats.sprites;
}

const SpriteFrame& SceneDrawer::imageFrame(const Image& img) {
    if (img.sprite.empty()) return m_sheet.white();
    const SpriteFrame* f = frame(img.sprite);
    return f ? *f : m_sheet.white();
}

void SceneDrawer::emitImageGeometry(const Item& it, const Image& img, const SpriteFrame& f, uint32_t color,
                                    ShadeMode mode, uint8_t p0) {
    const GameObject* o = it.obj;
    const Vec2 lo = o->rectMin(), size = o->rectSize();
    if (size.x <= 0 || size.y <= 0) return;
    float x0 = lo.x, y0 = lo.y, x1 = lo.x + size.x, y1 = lo.y + size.y;
    if (img.preserveAspect && !img.sprite.empty() && f.width > 0 && f.height > 0) {
        const float aspect = float(f.width) / float(f.height);
        if (size.x / size.y > aspect) {
            const float w = size.y * aspect, cx = (x0 + x1) * 0.5f;
            x0 = cx - w * 0.5f;
            x1 = cx + w * 0.5f;
        } else {
            const float h = size.x / aspect, cy = (y0 + y1) * 0.5f;
            y0 = cy - h * 0.5f;
            y1 = cy + h * 0.5f;
        }
    }
    const Affine2& m = it.toScreen;
    if (img.type == ImageType::Sliced && f.sliced()) {
        TexRect cells[9];
        const int n = nineSlice(f, x0, y0, x1, y1, 1, cells);
        for (int i = 0; i < n; ++i) texRect(m, cells[i], color, mode, p0);
        return;
    }
    TexRect r = frameRect(f, x0, y0, x1, y1);
    if (img.type != ImageType::Filled) {
        texRect(m, r, color, mode, p0);
        return;
    }
    if (img.fillMethod != FillMethod::Radial360) {
        if (linearFill(r, img.fillMethod, img.fillOrigin, img.fillAmount)) texRect(m, r, color, mode, p0);
        return;
    }
    Vec2 fan[8];
    const int n = radialFillFan(img.fillAmount, img.fillOrigin, img.fillClockwise, fan);
    if (n < 3) return;
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f, hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
    Vec2 pts[8], uvs[8];
    float bx0 = 1e30f, bx1 = -1e30f, by0 = 1e30f, by1 = -1e30f;
    for (int i = 0; i < n; ++i) {
        pts[i] = m.apply({cx + fan[i].x * hx, cy + fan[i].y * hy});
        uvs[i] = {lerp(r.u0, r.u1, fan[i].x * 0.5f + 0.5f), lerp(r.v0, r.v1, fan[i].y * 0.5f + 0.5f)};
        bx0 = std::min(bx0, pts[i].x);
        bx1 = std::max(bx1, pts[i].x);
        by0 = std::min(by0, pts[i].y);
        by1 = std::max(by1, pts[i].y);
    }
    const Vec2 box[4] = {{bx0, by0}, {bx1, by0}, {bx1, by1}, {bx0, by1}};
    if (!visible(box)) {
        ++m_stats.culled;
        return;
    }
    const uint32_t base = uint32_t(m_list.vertices.size());
    for (int i = 0; i < n; ++i) vertex(pts[i], uvs[i], color, mode, p0);
    for (int i = 1; i + 1 < n; ++i) {
        const uint32_t idx[3] = {base, base + uint32_t(i), base + uint32_t(i) + 1};
        m_list.indices.insert(m_list.indices.end(), idx, idx + 3);
        m_pass->batches.back().indexCount += 3;
    }
    ++m_stats.quads;
}

void SceneDrawer::emitImage(const Item& it) {
    const auto* img = static_cast<const Image*>(it.comp);
    const float a = img->color.a * it.alpha;
    if (a <= 0) return;
    const SpriteFrame& f = imageFrame(*img);
    setState(drawState({TextureKind::Page, f.page}, nullptr));
    emitImageGeometry(it, *img, f, packColor(img->color.r, img->color.g, img->color.b, a), ShadeMode::Sprite, 0);
    ++m_stats.sprites;
}

void SceneDrawer::emitText(const Item& it) {
    const auto* t = static_cast<const Text*>(it.comp);
    if (!m_font || t->text.empty()) return;
    const float fillAlpha = t->color.a * it.alpha, outlineAlpha = t->outline.a * it.alpha;
    if (fillAlpha <= 0 && outlineAlpha <= 0) return;
    std::unique_ptr<TextEntry>& slot = m_texts[t->instanceId()];
    if (!slot) slot = std::make_unique<TextEntry>();
    TextEntry& e = *slot;
    const Vec2 lo = it.obj->rectMin(), size = it.obj->rectSize();
    if (e.lastFrame == 0 || e.text != t->text || e.fontSize != t->fontSize || !(e.rectMin == lo) ||
        !(e.rectSize == size) || e.align != t->align) {
        e.text = t->text;
        e.fontSize = t->fontSize;
        e.rectMin = lo;
        e.rectSize = size;
        e.align = t->align;
        layoutText(*m_font, e.text, e.fontSize, e.align, lo, size, e.block);
    }
    e.lastFrame = m_frame;
    const float range = std::max(m_font->fieldRange(), 1e-4f);
    const uint32_t fill = packColor(t->color.r, t->color.g, t->color.b, fillAlpha);
    const uint32_t outline = outlineAlpha > 0 ? packColor(t->outline.r, t->outline.g, t->outline.b, outlineAlpha) : 0;
    const uint8_t ow = outlineAlpha > 0 ? unitToByte(m_options.textOutlineWidth / range) : 0;
    const uint8_t bold = t->bold ? unitToByte(m_options.textBoldWeight / range) : 0;
    const Affine2& m = it.toScreen;
    for (const GlyphQuad& q : e.block.quads) {
        const Vec2 p[4] = {m.apply({q.x0, q.y0}), m.apply({q.x1, q.y0}), m.apply({q.x1, q.y1}), m.apply({q.x0, q.y1})};
        if (!visible(p)) {
            ++m_stats.culled;
            continue;
        }
        setState(drawState({TextureKind::Glyphs, q.page}, nullptr, ShadeMode::SdfText));
        const Vec2 uv[4] = {{q.u0, q.v1}, {q.u1, q.v1}, {q.u1, q.v0}, {q.u0, q.v0}};
        quad(p, uv, fill, ShadeMode::SdfText, ow, bold, outline);
        ++m_stats.sprites;
    }
}

void SceneDrawer::emitParticles(const Item& it) {
    const auto* ps = static_cast<const ParticleSystem*>(it.comp);
    const SpriteFrame* f = frame(ps->sprite);
    if (!f) return;
    Affine2 m = it.toScreen;
    if (ps->worldSpace) m = it.press >= 0 ? m_presses[size_t(it.press)] * m_camera : m_camera;
    const float aspect = f->height > 0 ? float(f->width) / float(f->height) : 1.0f;
    const float ex = aspect >= 1 ? 0.5f : 0.5f * aspect, ey = aspect >= 1 ? 0.5f / aspect : 0.5f;
    const Vec2 uv[4] = {{f->u0, f->vBottom}, {f->u1, f->vBottom}, {f->u1, f->vTop}, {f->u0, f->vTop}};
    const bool sizeCurve = !ps->sizeOverLifetime.empty(), alphaCurve = !ps->alphaOverLifetime.empty();
    bool stateSet = false;
    for (const Particle& p : ps->particles()) {
        const float t = p.lifetime > 0 ? clamp01(p.age / p.lifetime) : 1.0f;
        const float fade = alphaCurve ? ps->alphaOverLifetime.evaluate(t) : (t < 0.7f ? 1.0f : (1.0f - t) / 0.3f);
        const float a = p.color.a * fade * it.alpha;
        if (a <= 0) continue;
        const float size = p.size * (sizeCurve ? ps->sizeOverLifetime.evaluate(t) : 1.0f);
        const float rad = p.rotation * kDegToRad;
        const float c = std::cos(rad), s = std::sin(rad);
        const Vec2 ax{c * ex * size, s * ex * size}, ay{-s * ey * size, c * ey * size};
        const Vec2 centre{p.position.x, p.position.y};
        const Vec2 pts[4] = {m.apply(centre - ax - ay), m.apply(centre + ax - ay), m.apply(centre + ax + ay),
                             m.apply(centre - ax + ay)};
        if (!visible(pts)) {
            ++m_stats.culled;
            continue;
        }
        if (!stateSet) {
            setState(drawState({TextureKind::Page, f->page}, nullptr));
            stateSet = true;
        }
        quad(pts, uv, packColor(p.color.r, p.color.g, p.color.b, a), ShadeMode::Sprite);
        ++m_stats.sprites;
    }
}

void SceneDrawer::beginClip(const Item& it) {
    Clip c;
    c.prevScissor = m_scissor;
    c.prevDepth = m_stencilDepth;
    c.prevClippedAway = m_clippedAway;
    const auto* img = static_cast<const Image*>(it.comp);
    const bool shaped = img && !img->sprite.empty() && img->sprite != "white";
    const GameObject* o = it.obj;
    const Vec2 lo = o->rectMin(), hi = o->rectMax();
    const Affine2& m = it.toScreen;
    const auto scissorToBox = [&] {
        const Vec2 p[4] = {m.apply(lo), m.apply({hi.x, lo.y}), m.apply(hi), m.apply({lo.x, hi.y})};
        float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Vec2& q : p) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        // A pixel belongs to the rect when its centre does.
        int ix0 = int(std::floor(x0 + 0.5f)), iy0 = int(std::floor(y0 + 0.5f));
        int ix1 = int(std::floor(x1 + 0.5f)), iy1 = int(std::floor(y1 + 0.5f));
        if (m_scissor.enabled) {
            ix0 = std::max(ix0, m_scissor.x);
            iy0 = std::max(iy0, m_scissor.y);
            ix1 = std::min(ix1, m_scissor.x + m_scissor.w);
            iy1 = std::min(iy1, m_scissor.y + m_scissor.h);
        }
        ix0 = std::max(ix0, 0);
        iy0 = std::max(iy0, 0);
        ix1 = std::min(ix1, m_width);
        iy1 = std::min(iy1, m_height);
        if (ix1 <= ix0 || iy1 <= iy0) m_clippedAway = true;
        m_scissor = {true, ix0, iy0, std::max(ix1 - ix0, 0), std::max(iy1 - iy0, 0)};
    };
    if (m_clippedAway) {
        // Nothing inside can show; keep the nesting balanced.
    } else if (!shaped && m.axisAligned()) {
        scissorToBox();
    } else if (m_stencilDepth < 2) {
        const int d = m_stencilDepth + 1;
        const SpriteFrame& f = img ? imageFrame(*img) : m_sheet.white();
        BatchState st;
        st.mode = ShadeMode::AlphaTest;
        st.texture = {TextureKind::Page, f.page};
        st.scissor = m_scissor;
        st.colorWrite = false;
        st.stencil = {d == 1 ? StencilFunc::Always : StencilFunc::Equal, StencilOp::Replace, uiLevels(d),
                      uiLevels(d - 1), kUiLevelBit[d]};
        setState(st);
        c.shapeFirst = uint32_t(m_list.indices.size());
        const uint8_t cutoff = unitToByte(kUiMaskCutoff);
        if (img) emitImageGeometry(it, *img, f, 0xffffffffu, ShadeMode::AlphaTest, cutoff);
        else texRect(m, frameRect(f, lo.x, lo.y, hi.x, hi.y), 0xffffffffu, ShadeMode::AlphaTest, cutoff);
        c.shapeCount = uint32_t(m_list.indices.size()) - c.shapeFirst;
        c.shapeState = st;
        c.stencil = true;
        m_stencilDepth = d;
    } else {
        static bool warned = false;
        if (!warned) {
            logWarning("renderer: UI masks nested deeper than two shaped levels clip to their bounding box");
            warned = true;
        }
        scissorToBox();
    }
    m_clips.push_back(c);
}

void SceneDrawer::endClip() {
    if (m_clips.empty()) return;
    const Clip c = m_clips.back();
    m_clips.pop_back();
    if (c.stencil && c.shapeCount) {
        // Clear this level's bit where the shape set it, so later siblings see the parent level only.
        BatchState st = c.shapeState;
        st.stencil = {StencilFunc::Always, StencilOp::Replace, 0, 0xff, st.stencil.writeMask};
        setState(st);
        const size_t from = c.shapeFirst;
        for (uint32_t k = 0; k < c.shapeCount; ++k) m_list.indices.push_back(m_list.indices[from + k]);
        m_pass->batches.back().indexCount += c.shapeCount;
    }
    m_scissor = c.prevScissor;
    m_stencilDepth = c.prevDepth;
    m_clippedAway = c.prevClippedAway;
}

} // namespace cw
