#pragma once
// Scene drawer internals shared by its units (SceneDrawer*.cpp): the per-frame records, the mask groups,
// the sprite runs, the text layouts and the stencil layout. Nothing outside the drawer includes this.
#include "platform/render/SceneDrawer.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cw {

namespace drawer {

// Stencil layout: bits 0..5 hold the sprite-mask sets, bits 6 and 7 the two shaped UI mask levels.
constexpr int kMaskSetBits = 6;
constexpr uint8_t kUiLevelBit[3] = {0, 0x40, 0x80};
inline uint8_t uiLevels(int depth) { return depth <= 0 ? 0 : (depth == 1 ? 0x40 : 0xc0); }
constexpr float kUiMaskCutoff = 0.1f;

inline uint8_t unitToByte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

inline const Vec2 kUnitUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

} // namespace drawer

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
    MeshRenderer* mesh = nullptr;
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
    size_t baked = 0; // members folded into the first item (a baked subtree's run), 0 for none
    Affine2 parentToScreen;
    StampCache cache;
    // The item of member `m` (a member past the folded ones).
    size_t itemOf(size_t m) const { return baked ? begin + 1 + (m - baked) : begin + m; }
};

// What the walk made of the first children of a stamp parent (see SceneDrawer.h), all of them settled
// stamps, kept while nothing changes on or under them; the children after them are walked as before.
struct SceneDrawer::Bake {
    const GameObject* root = nullptr;
    uint32_t sealedVersion = 0; // root->sealedVersion() when the record was made or grew
    uint32_t sheetVersion = 0;  // the atlas's version then
    size_t prefix = 0;          // children [0, prefix) are in the record (all sealed)
    const GameObject* last = nullptr; // the last of them
    uint32_t subtreeCount = 0;  // objects walked among them (the pre-order numbers they take)
    float alpha = 1;            // inherited alpha
    bool underCanvas = false;
    struct Run {
        SpriteRun* run = nullptr;
        Item proxy;              // the run's first item
        uint32_t seqOffset = 0;  // its pre-order number after the root's children start
        size_t members = 0;      // members in the record
    };
    std::vector<Run> runs; // in pre-order of their first members
    struct Group {
        MaskGroup* group = nullptr;
        size_t members = 0;
    };
    std::vector<Group> groups; // in the order the walk met them
    // Every stamp as it was, for the guard against unannounced changes.
    struct Stamp {
        const GameObject* obj = nullptr;
        const Component* comp = nullptr;
        StampSignature sig;
        int layer = 0, order = 0, front = 0; // sprite: layer, order; mask: layer, back, front
        float cutoff = 0;
        uint8_t mode = 0; // sprite: mask interaction; mask: custom range
        bool mask = false;
    };
    std::vector<Stamp> stamps;
    size_t verifyCursor = 0;
    uint64_t lastUsedFrame = 0;
};

// A stamp parent walked this frame (wholly, or after its record): what its walked children made.
struct SceneDrawer::BakeCandidate {
    GameObject* root = nullptr;
    Bake* bake = nullptr;     // the record it was taken from, if any
    size_t start = 0;         // the first child walked
    uint32_t seqBase = 0;     // the pre-order number of its first child
    float alpha = 1;
    bool underCanvas = false;
    std::vector<Item>* items = nullptr;
    size_t groupBegin = 0, groupEnd = 0; // the mask groups its walked children started, in m_activeGroups
    struct Child {
        GameObject* obj = nullptr;
        bool walked = false; // active: it took a pre-order number
        bool stamp = false;  // a leaf, not a rect, with one sprite, sprite mask or disabled component
        bool draws = false;  // with an enabled sprite or sprite mask: a member of a run or group
        bool mask = false;   // the member is a sprite mask
        bool cached = false; // that member is in its cache
    };
    std::vector<Child> children; // from `start` on
};

// The signature of a stamp as the walk observes it: a sprite with its inherited alpha, or a mask.
StampSignature spriteSignature(const GameObject* o, const SpriteRenderer* s, const SpriteFrame* f, float alpha);
StampSignature maskSignature(const GameObject* o, const SpriteMask* m, const SpriteFrame* f);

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

} // namespace cw
