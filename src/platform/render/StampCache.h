#pragma once
// Stamp caches: settled stamps drawn once into a texture instead of every frame.
//
// The drag tools leave a stamp on every frame of contact, thousands per task, and never move or destroy
// one on its own. Redrawing them all every frame costs far more than the frame has, so the renderer keeps
// a texture per stamp group in the group's parent space and draws each settled stamp into it once.
//
// A group is
//   - sprite masks: every enabled SpriteMask with the same parent object, the same range settings
//     (custom range on/off, sorting layer, back and front order) and the same alpha cutoff. Masks are
//     a union, so order does not matter; the texture holds the maximum alpha of its members (MAX blend),
//     and the stencil pass thresholds it at the cutoff exactly as it thresholds each mask.
//   - sprite renderers: a run of sprites that are consecutive in draw order, share the parent, the
//     sorting layer and order, the mask interaction and the masks that affect them. The texture holds
//     their premultiplied composite in draw order, so only a prefix of the run can be cached; the rest
//     (the newest stamps, still growing) draws live on top of it.
// A member is settled when its local transform, sprite, size, colour (with the inherited group alpha)
// and flip flags have not changed for `settleFrames` frames. A change to a cached member, or a member
// removed or reordered, drops the cache; it is rebuilt once the group has settled again.
//
// The texture covers the bounding box of the cached members (with a margin for the stamps to come) at the
// screen's density of the parent's units, capped at `maxTexture` pixels a side. When the parent's mapping to
// the screen changes (the playfield zooms, the window resizes), the old texture keeps being drawn,
// stretched, and is rebuilt at the new density once the mapping has stayed still for `settleFrames`
// frames and differs enough to matter.
#include "platform/Math.h"
#include "platform/render/Geometry.h"

#include <cstdint>
#include <vector>

namespace cw {

struct SpriteFrame;

// What a stamp looks like in its parent's space; equal signatures draw identical pixels.
struct StampSignature {
    Vec3 position{}, euler{}, scale{};
    Vec2 size{};
    const SpriteFrame* frame = nullptr;
    uint32_t color = 0; // RGBA8 with the inherited alpha applied; masks: their alpha cutoff
    uint8_t flags = 0;  // flip x, flip y
    bool operator==(const StampSignature&) const = default;
};

// The local quad of a stamp (its sprite frame's pivot, size and flips) and its local matrix.
Affine2 stampLocalMatrix(const StampSignature& s);
void stampCorners(const StampSignature& s, Vec2 out[4]); // parent space, counter-clockwise from bottom-left

struct StampCacheSettings {
    int settleFrames = 3;
    int minMembers = 16;
    int maxTexture = 2048;
    float margin = 0.15f; // fraction of the box added on each side when a cache is (re)built
};

class StampCache {
public:
    struct Member {
        uint64_t id = 0; // object instance id
        StampSignature sig;
        int stableFrames = 0;
    };

    // What the owner must draw into the texture this frame.
    enum class Update { None, Rebuild, Append };

    // Feeds this frame's members in order. Call once per frame, then update().
    void beginFrame();
    void observe(size_t index, uint64_t id, const StampSignature& sig);
    // In place of observe() for the first `count` members: the owner knows that none of them changed (a
    // baked subtree, see SceneDrawer.h) and that all of them are cached; observe() the rest after them.
    // The cache then keeps at least those in its texture.
    void keepPrefix(size_t count);
    // Decides what changes. `parentToScreen` maps the parent's space to screen pixels.
    Update update(const Affine2& parentToScreen, const StampCacheSettings& settings);

    // Members [0, cachedCount) are in the texture (after the draw update() asked for).
    size_t cachedCount() const { return m_cached; }
    // Members whose draw the last update() asked for: [drawFrom, cachedCount).
    size_t drawFrom() const { return m_drawFrom; }
    const std::vector<Member>& members() const { return m_members; }
    bool hasTexture() const { return m_cached > 0; }

    // The texture: parent-space rect it covers and its size in pixels.
    Vec2 regionMin() const { return m_min; }
    Vec2 regionMax() const { return m_min + Vec2{float(m_width), float(m_height)} / m_density; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    float density() const { return m_density; } // texture pixels per parent unit
    // Parent space -> texture pixels.
    Affine2 parentToTexture() const { return {m_density, 0, 0, m_density, -m_min.x * m_density, -m_min.y * m_density}; }

    uint32_t textureId = 0;    // owner's id for the texture
    uint64_t lastUsedFrame = 0;

private:
    bool insideRegion(size_t from, size_t to) const;
    void layout(const Affine2& parentToScreen, const StampCacheSettings& settings, size_t count);

    std::vector<Member> m_members;
    size_t m_seen = 0;
    size_t m_kept = 0;
    size_t m_cached = 0;
    size_t m_drawFrom = 0;
    bool m_invalid = false;
    Vec2 m_min{};
    int m_width = 0, m_height = 0;
    float m_density = 1;
    Affine2 m_lastMapping{};
    int m_mappingStable = 0;
};

} // namespace cw
