// Scene drawer: construction, sprite lookups and build(), the frame from the walk to the draw list.
#include "platform/render/SceneDrawer.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/render/SceneDrawerInternal.h"

#include <algorithm>

namespace cw {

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
    m_bakes.clear();
    m_lastGroup = nullptr;
}

const DrawList& SceneDrawer::build(Engine& engine, int width, int height) {
    ++m_frame;
    std::vector<uint32_t> released = std::move(m_list.releasedCaches);
    m_list.clear();
    m_list.releasedCaches = std::move(released);
    m_stats = {};
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    // The engine's camera (its insets and bottom band) at the size drawn into; insets are pixels of the
    // camera's own screen, so they scale with the picture.
    Camera cam = engine.camera();
    {
        const Vec2 was = cam.screenSize();
        const float sx = was.x > 0 ? float(m_width) / was.x : 1, sy = was.y > 0 ? float(m_height) / was.y : 1;
        const ScreenInsets in = cam.safeInsets();
        cam.setSafeInsets({in.left * sx, in.right * sx, in.bottom * sy, in.top * sy});
        cam.setScreenSize({float(m_width), float(m_height)});
    }
    const Vec2 half = cam.halfExtents(), centre = cam.center();
    const float sx = float(m_width) / (2 * half.x), sy = float(m_height) / (2 * half.y);
    m_camera = {sx, 0, 0, sy, float(m_width) * 0.5f - centre.x * sx, float(m_height) * 0.5f - centre.y * sy};

    m_world.clear();
    m_worldParticles.clear();
    m_uiItems.clear();
    m_canvases.clear();
    m_presses.clear();
    m_activeGroups.clear();
    m_maskSets.clear();
    m_setMemo.clear();
    m_runs.clear();
    m_candidateCount = 0;
    m_seq = 0;
    m_lastGroup = nullptr;
    {
        const MeshLighting& l = m_options.lighting;
        const float n = std::max(l.toLight.length(), 1e-6f);
        m_list.meshLight = {{l.toLight.x / n, l.toLight.y / n, l.toLight.z / n},
                            {l.light.r, l.light.g, l.light.b},
                            {l.ambient.r, l.ambient.g, l.ambient.b},
                            l.rim};
    }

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
    makeBakes();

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

} // namespace cw
