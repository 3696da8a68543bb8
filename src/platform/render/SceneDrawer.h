#pragma once
// The scene drawer: walks the engine's scene once per frame and builds the draw list a GPU back-end
// replays (DrawList.h). No GL here; the desktop and browser back-ends share it.
//
// What it draws, in this order:
//   1. world sprites (SpriteRenderers not under a Canvas), sorted by sorting layer, sorting order, then
//      hierarchy (pre-order) order; then world particle emitters in hierarchy order, over them;
//   2. canvases (objects with a Canvas not under another canvas; a nested Canvas is part of its
//      parent's) by their sortingOrder, ties in hierarchy order, each in hierarchy order.
// Under a canvas, everything draws in hierarchy order, except that each stretch of SpriteRenderers that
// follow one another in that order (not interrupted by an Image, a Text, a particle emitter or a UI mask)
// is sorted among itself by (sorting layer, sorting order), ties in hierarchy order. So the car's layers,
// its dirt and the stamps under it (a subtree made only of sprites) stack by their sorting orders wherever
// they sit in the subtree, while the UI around them keeps its hierarchy order. Every SpriteRenderer
// honours its mask interaction, under a canvas too.
//
// Images and texts are UI: they draw only under a canvas, on UI rects. SpriteRenderers and particle
// emitters draw anywhere.
// Colour is the graphic's colour times the texel, its alpha times every ancestor CanvasGroup's alpha.
// Inactive objects and disabled components draw nothing. A pressed Button draws its subtree scaled by
// its pressedScale about its pivot (sprite masks keep their place).
//
// Sprite masks (SpriteMask) are global, as the model says: before anything is drawn, the stencil
// receives, per distinct set of masks that some masked sprite uses, the union of those masks (one stencil
// bit per set, six sets at most; more share the last bit). UI masks (Mask) clip their children with the
// scissor when the rect stays a screen rect and has no shaped sprite, else with the stencil (two nested
// shaped levels; deeper ones clip to their bounding box).
//
// Meshes (MeshRenderer) take their place in that order as sprites do: sorted with the world sprites by
// (sorting layer, sorting order) outside a canvas, in hierarchy order under one (a mesh ends a stretch of
// sprites). They are lit per pixel by Options::lighting and hide one another by depth (Mesh.h).
//
// Stamps: see StampCache.h for the groups whose settled members are drawn once into a texture.
// Baked stamps: under a parent of many children, the first children that are all settled stamps (a
// leaf, not a UI rect, with one component, a SpriteRenderer or a SpriteMask, in a cache texture; or
// inactive, or with its one component disabled) go into a record of what the walk made of them: one
// item per cached sprite run, their members of the mask groups. The drawer seals them (GameObject::seal)
// and, while the parent's sealedVersion(), the alpha inherited from above and the atlas stay the same,
// takes the record in their place and walks only the children after them; the record grows as those
// settle (a tool held on the car adds a stamp a frame at the end). So a settled stamp costs nothing per
// frame; the parent's own transform (the car moving, the playfield zooming) is applied as before,
// through the cache quad. As a guard against a component field written directly (no change notice),
// some recorded stamps are compared with their objects every frame (Options::verifyBakedStamps).
// Costs per frame: one walk of the active hierarchy (a few tens of nanoseconds per object; nothing
// allocates once warm) minus the baked subtrees, vertices only for what is visible and not cached.
//
// Sections, one unit each (their records are in SceneDrawerInternal.h):
//   SceneDrawer.cpp       construction, sprite lookups, build(): the frame from the walk to the draw list
//   SceneDrawerWalk.cpp   walk and sort: world and canvas items, the sorting of sprites
//   SceneDrawerMasks.cpp  sprite masks: groups, sets and stencil bits, group caches, the stencil fill
//   SceneDrawerRuns.cpp   sprite runs and stamp caches: cached runs, cache passes, idle release
//   SceneDrawerEmit.cpp   emitting: batch state, quads, sprites, images, texts, particles, UI clips
#include "platform/Math.h"
#include "platform/Mesh.h"
#include "platform/render/DrawList.h"
#include "platform/render/Geometry.h"
#include "platform/render/SpriteSheet.h"
#include "platform/render/StampCache.h"
#include "platform/render/TextLayout.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cw {

class Engine;
class GameObject;
class Component;
class Canvas;
class CanvasGroup;
class Mask;
class Button;
class Image;
class Text;
class SpriteRenderer;
class SpriteMask;
class ParticleSystem;
class MeshRenderer;

class SceneDrawer {
public:
    struct Options {
        bool cacheStamps = true;
        StampCacheSettings cache;
        int idleFramesBeforeRelease = 60; // a cache unused this long gives its texture back
        bool bakeSubtrees = true;         // settled stamp subtrees are not walked (needs cacheStamps)
        // Baked stamps compared with their objects per subtree and frame, in turn (-1: all): a parent of up
        // to this many is compared whole every frame, a larger one over a few frames.
        int verifyBakedStamps = 256;
        Color clearColor = Color::rgb(0x12343f);
        float textOutlineWidth = 0.08f; // em units
        float textBoldWeight = 0.035f;  // em units added to the outline of bold text
        MeshLighting lighting;
        // A picture drawn with at most this many page pixels per screen pixel samples its page without
        // mip levels (bilinear): near 1:1 they cost a fifth of a sprite's fill on a software rasteriser
        // and change little; further minified, bilinear alone would alias.
        float bilinearUpTo = 1.15f;
        // A sprite whose frame has a hull draws that polygon in place of its quad when it covers at
        // least this many screen pixels: on a software rasteriser a triangle costs about as much as
        // a few hundred pixels, so small ones keep the two triangles of their quad.
        float trimFromPixels = 16384;
    };

    struct Stats {
        int passes = 0, batches = 0, quads = 0;
        int sprites = 0;        // sprites, images, glyphs and particles drawn live
        int trimmed = 0;        // sprites drawn as their frame's hull
        int liveMasks = 0;      // sprite masks drawn into the stencil one by one
        int cachedStamps = 0;   // stamps served from cache textures
        int cacheRebuilds = 0;  // caches redrawn from scratch this frame
        int cacheAppends = 0;   // caches that took new stamps this frame
        int caches = 0;         // cache textures alive
        int culled = 0;         // quads skipped off screen
        int bakedSubtrees = 0;  // settled stamp subtrees taken from their record instead of walked
        size_t bakedObjects = 0; // objects in them
        int meshes = 0, meshTriangles = 0;
        size_t objects = 0;     // objects walked
    };

    // `font` may be null: texts then draw nothing.
    SceneDrawer(SpriteSheet& sheet, GlyphSource* font);
    ~SceneDrawer();
    SceneDrawer(const SceneDrawer&) = delete;
    SceneDrawer& operator=(const SceneDrawer&) = delete;

    // Builds the frame for a target of width x height pixels seen through the engine's camera (the
    // camera's view is recomputed for this size). The list stays valid until the next build.
    const DrawList& build(Engine& engine, int width, int height);

    Options& options() { return m_options; }
    const Stats& stats() const { return m_stats; }
    // Drops every cache (their textures are listed as released by the next build).
    void dropCaches();

private:
    enum class ItemKind : uint8_t { Sprite, Image, Text, Particles, Mesh, ClipBegin, ClipEnd };
    struct SpriteRun;
    struct Item {
        ItemKind kind;
        int8_t maskBit = -1;     // stencil bit of the sprite-mask set (-1: the set is empty)
        uint8_t interaction = 0; // MaskInteraction of a sprite
        int16_t press = -1;      // index of the pressed-look transform, -1 for none
        const Component* comp = nullptr;
        const GameObject* obj = nullptr;
        Affine2 toScreen;
        float alpha = 1;
        int layer = 0, order = 0;
        uint32_t seq = 0;        // pre-order index
        uint32_t run = ~0u;      // index into m_runs when part of a cached sprite run
        SpriteRun* bakedRun = nullptr; // stands for the whole (cached) run of a baked subtree
    };
    struct Parts;
    struct Walk;
    struct MaskGroup;
    struct Clip;
    struct TextEntry;
    struct Bake;
    struct BakeCandidate;
    struct CanvasRec {
        int order = 0;
        uint32_t seq = 0;
        size_t begin = 0, end = 0; // range in m_uiItems
    };

    // --- walk and sort (SceneDrawerWalk.cpp) ---
    void classify(const GameObject* o, Parts& p);
    void visit(GameObject* o, const Parts& p, Walk w);
    void walkChildren(GameObject* o, const Walk& w);
    Bake* replayBake(GameObject* o, const Walk& w);
    void sortSprites(std::vector<Item>& items, size_t begin, size_t end);
    void sortCanvasSprites(const CanvasRec& c);

    // --- sprite masks (SceneDrawerMasks.cpp) ---
    void addMask(const GameObject* o, const SpriteMask* m);
    void resolveMaskBits(std::vector<Item>& items);
    void updateMaskGroup(MaskGroup& g);
    void emitMaskSets();

    // --- sprite runs and stamp caches (SceneDrawerRuns.cpp) ---
    void findRuns(std::vector<Item>& items);
    void updateRun(SpriteRun& run, std::vector<Item>& items);
    void emitCachePass(StampCache& cache, bool masks, bool rebuild);
    void emitRun(SpriteRun& run, std::vector<Item>& items);
    void releaseIdle();
    void makeBakes();
    bool verifyBake(Bake& b);

    // --- emitting (SceneDrawerEmit.cpp) ---
    void openPass(Pass& pass);
    void setState(const BatchState& s);
    uint32_t vertex(Vec2 p, Vec2 uv, uint32_t color, ShadeMode mode, uint8_t p0 = 0, uint8_t p1 = 0,
                    uint32_t color2 = 0);
    void quad(const Vec2 p[4], const Vec2 uv[4], uint32_t color, ShadeMode mode, uint8_t p0 = 0, uint8_t p1 = 0,
              uint32_t color2 = 0);
    bool visible(const Vec2 p[4]) const;
    // `whole`: the frame when `r` shows all of it, which may then draw as the frame's hull.
    void texRect(const Affine2& m, const TexRect& r, uint32_t color, ShadeMode mode, uint8_t p0 = 0,
                 const SpriteFrame* whole = nullptr);
    bool trims(const Vec2 p[4], const SpriteFrame& f) const;
    void hullFan(const Affine2& m, const TexRect& r, const SpriteFrame& f, uint32_t color, ShadeMode mode, uint8_t p0);
    BatchState drawState(TextureRef tex, const Item* masked, ShadeMode mode = ShadeMode::Sprite) const;
    // The sampling of a picture of frame `f` whose edges on screen are `across` and `up` (pixels).
    Sampling samplingFor(Vec2 across, Vec2 up, const SpriteFrame& f) const;
    // Warns, once per frame, when a picture of `f` draws with more screen pixels than the level its page
    // starts at holds (a screen sprite under a camera's zoom).
    void checkCover(const std::string& sprite, Vec2 across, Vec2 up, const SpriteFrame& f);
    void emitItems(std::vector<Item>& items, size_t begin, size_t end);
    void emitSprite(const Item& it);
    const SpriteFrame& imageFrame(const Image& img);
    void emitImageGeometry(const Item& it, const Image& img, const SpriteFrame& f, uint32_t color, ShadeMode mode,
                           uint8_t p0);
    void emitImage(const Item& it);
    void emitText(const Item& it);
    void emitParticles(const Item& it);
    void emitMesh(const Item& it); // SceneDrawerMesh.cpp
    void beginClip(const Item& it);
    void endClip();

    // --- construction, lookups, build (SceneDrawer.cpp) ---
    const SpriteFrame* frame(const std::string& name, bool warn = true);
    uint64_t frameNumber() const { return m_frame; }

    SpriteSheet& m_sheet;
    GlyphSource* m_font;
    Options m_options;
    Stats m_stats;
    DrawList m_list;
    uint64_t m_frame = 0;
    int m_width = 0, m_height = 0;
    Affine2 m_camera; // world -> screen pixels
    uint32_t m_seq = 0;

    // Per-frame collections (kept to reuse their memory).
    std::vector<Item> m_world;
    std::vector<Item> m_worldParticles;
    std::vector<Item> m_uiItems;
    std::vector<CanvasRec> m_canvases;
    std::vector<Affine2> m_presses;
    std::vector<uint32_t> m_order;
    std::vector<Item> m_sortScratch;
    std::vector<std::pair<int64_t, size_t>> m_sortKeys;
    std::unordered_set<const SpriteFrame*> m_coverWarned;

    // Sprite masks.
    struct GroupKey {
        uint64_t parent;
        int layer, back, front;
        float cutoff;
        bool customRange;
        bool operator==(const GroupKey&) const = default;
    };
    struct GroupKeyHash {
        size_t operator()(const GroupKey& k) const;
    };
    std::unordered_map<GroupKey, std::unique_ptr<MaskGroup>, GroupKeyHash> m_maskGroups;
    std::vector<MaskGroup*> m_activeGroups; // groups with members this frame
    MaskGroup* m_lastGroup = nullptr;
    struct MaskSet {
        uint64_t groups; // bit i: m_activeGroups[i]
        int bit;
    };
    std::vector<MaskSet> m_maskSets;
    std::vector<std::pair<uint64_t, uint64_t>> m_setMemo; // (layer, order) packed -> group bits

    // Sprite runs.
    struct RunKey {
        uint64_t parent, first;
        bool operator==(const RunKey&) const = default;
    };
    struct RunKeyHash {
        size_t operator()(const RunKey& k) const;
    };
    std::unordered_map<RunKey, std::unique_ptr<SpriteRun>, RunKeyHash> m_runCaches;
    std::vector<SpriteRun*> m_runs; // this frame's runs (items point at them by index)

    uint32_t m_nextCacheId = 1;

    // Baked subtrees by their root's instance id, and this frame's candidates.
    std::unordered_map<uint64_t, std::unique_ptr<Bake>> m_bakes;
    std::vector<BakeCandidate> m_bakeCandidates; // [0, m_candidateCount) this frame's (kept to reuse memory)
    size_t m_candidateCount = 0;
    std::unordered_map<const GameObject*, size_t> m_childIndex; // scratch of makeBakes()
    bool m_warnedStaleBake = false;

    // Text layouts by component instance.
    std::unordered_map<uint64_t, std::unique_ptr<TextEntry>> m_texts;

    // Emission state.
    Pass* m_pass = nullptr;
    BatchState m_state;
    bool m_batchOpen = false;
    std::vector<Clip> m_clips;
    ScissorRect m_scissor;
    int m_stencilDepth = 0;    // shaped UI mask levels in force
    bool m_clippedAway = false;

    // Sprite lookups.
    std::string m_memoName;
    const SpriteFrame* m_memoFrame = nullptr;
    uint32_t m_memoVersion = 0;
    std::unordered_set<std::string> m_warned;

    // Component type -> role, learnt once per dynamic type.
    std::vector<std::pair<const std::type_info*, uint8_t>> m_roles;
    const std::type_info* m_lastType = nullptr;
    uint8_t m_lastRole = 0;
};

} // namespace cw
