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

} // namespace cw
