#pragma once
// The draw list: what one frame asks of a GPU back-end, with no GL in it. The scene drawer fills it; the
// desktop (GL ES 3) and browser (WebGL2) back-ends replay it.
//
// A frame is a list of passes. Cache passes render into stamp-cache textures (see StampCache.h); the last
// pass renders to the screen. Each pass holds batches: a fixed GPU state and a range of the shared index
// buffer. Vertex positions are in the pass target's pixels, origin bottom-left.
//
// Colours leave the shader premultiplied; every blend is either premultiplied "over" or MAX (mask caches),
// but for opaque sprites (ShadeMode::Opaque), which draw with blending off.
//
// Mesh batches (BatchState::mesh) draw lit triangles from their own vertex and index arrays
// (meshVertices, meshIndices) with a depth test; the first mesh batch of a pass clears the depth buffer.
#include <cstdint>
#include <vector>

namespace cw {

// What the fragment shader does with a vertex's texel.
enum class ShadeMode : uint8_t {
    Sprite = 0,      // straight-alpha texel x colour, premultiplied on output
    Premultiplied,   // premultiplied texel (a stamp cache) x colour
    SdfText,         // single-channel signed distance field: fill colour, optional outline colour
    AlphaTest,       // writes the texel's alpha as coverage, discards below the cutoff (stencil, mask caches)
    Untinted,        // straight-alpha texel premultiplied on output; the vertex colour is opaque white
    Opaque,          // the texel's colour at alpha 1, blending off: an opaque sprite in opaque white
};

// The cheapest of the sprite modes that draws a quad of straight texels in `color` (RGBA8) exactly as
// Sprite does: Opaque for an opaque frame in opaque white, Untinted for any frame in opaque white.
inline ShadeMode spriteMode(uint32_t color, bool opaqueFrame) {
    if (color != 0xffffffffu) return ShadeMode::Sprite;
    return opaqueFrame ? ShadeMode::Opaque : ShadeMode::Untinted;
}

// How a page is sampled: trilinear through its mip levels (minified sprites, so that they do not
// alias), or bilinear from level 0 alone (a sprite drawn at about 1:1 or magnified, where the levels
// below add nothing but their cost).
enum class Sampling : uint8_t { Mipmapped, Bilinear };

struct Vertex {
    float x, y;      // target pixels
    float u, v;      // texture coordinates; v = 0 is the first row uploaded
    uint32_t color;  // RGBA8 (r in the low byte), straight alpha
    uint32_t color2; // SdfText: outline colour; otherwise unused
    uint8_t mode;    // ShadeMode (the batch's mode; kept per vertex for back-ends with one shader)
    uint8_t p0;      // AlphaTest: cutoff x 255; SdfText: outline width in font pixels x 16
    uint8_t p1;      // SdfText: extra weight (bold) in font pixels x 16
    uint8_t p2;
};
static_assert(sizeof(Vertex) == 28, "the GPU vertex layout depends on this size");

// A lit mesh vertex: already in the pass target's pixels, with its depth and world normal (Mesh.h).
struct MeshVertex {
    float x, y;       // target pixels
    float depth;      // 0 near .. 1 far
    float nx, ny, nz; // world normal, unit length
    uint32_t color;   // RGBA8 (r in the low byte), straight alpha
};
static_assert(sizeof(MeshVertex) == 28, "the GPU mesh vertex layout depends on this size");

// The light of every mesh batch of a frame (world space; see MeshLighting in Mesh.h).
struct MeshLight {
    float toLight[3] = {0, 0, -1};
    float light[3] = {1, 1, 1};
    float ambient[3] = {0.4f, 0.4f, 0.4f};
    float rim = 0;
};

enum class TextureKind : uint8_t { None, Page, Glyphs, Cache };

struct TextureRef {
    TextureKind kind = TextureKind::None;
    uint32_t index = 0; // sprite-sheet page, glyph page, or cache id
    bool operator==(const TextureRef&) const = default;
};

enum class StencilFunc : uint8_t { Always, Equal, NotEqual };
enum class StencilOp : uint8_t { Keep, Replace };

// Test: (ref & readMask) FUNC (stencil & readMask). On pass, Replace writes ref under writeMask.
struct StencilState {
    StencilFunc func = StencilFunc::Always;
    StencilOp op = StencilOp::Keep;
    uint8_t ref = 0;
    uint8_t readMask = 0xff;
    uint8_t writeMask = 0;
    bool enabled() const { return func != StencilFunc::Always || (op != StencilOp::Keep && writeMask != 0); }
    bool operator==(const StencilState&) const = default;
};

struct ScissorRect {
    bool enabled = false;
    int x = 0, y = 0, w = 0, h = 0; // target pixels, origin bottom-left
    bool operator==(const ScissorRect&) const = default;
};

enum class BlendMode : uint8_t { PremultipliedOver, Max };

struct BatchState {
    ShadeMode mode = ShadeMode::Sprite; // every vertex of the batch carries this mode
    Sampling sampling = Sampling::Mipmapped; // for page textures; other textures have no levels
    TextureRef texture;
    StencilState stencil;
    ScissorRect scissor;
    BlendMode blend = BlendMode::PremultipliedOver;
    bool colorWrite = true;
    bool mesh = false;    // lit triangles from the mesh arrays, depth tested
    float specular = 0;   // mesh: highlight strength
    float shininess = 1;  // mesh: highlight exponent
    bool operator==(const BatchState&) const = default;
};

// A batch may take a quad that asks for a cheaper sprite state than its own (or the other way round):
// both then draw with the more general of the two, which draws each of them as it would alone (Sprite
// over Untinted over Opaque, Mipmapped over Bilinear), so choosing the cheap states never splits a
// batch. False when the two differ in anything else.
inline bool joinSpriteStates(BatchState& into, const BatchState& s) {
    const auto sprite = [](ShadeMode m) {
        return m == ShadeMode::Sprite || m == ShadeMode::Untinted || m == ShadeMode::Opaque;
    };
    if (!sprite(into.mode) || !sprite(s.mode)) return false;
    BatchState a = into, b = s;
    a.mode = b.mode = ShadeMode::Sprite;
    a.sampling = b.sampling = Sampling::Mipmapped;
    if (!(a == b)) return false;
    const auto generality = [](ShadeMode m) { return m == ShadeMode::Sprite ? 2 : m == ShadeMode::Untinted ? 1 : 0; };
    if (generality(s.mode) > generality(into.mode)) into.mode = s.mode;
    if (s.sampling == Sampling::Mipmapped) into.sampling = Sampling::Mipmapped;
    return true;
}

struct Batch {
    BatchState state;
    uint32_t firstIndex = 0; // into indices, or meshIndices for a mesh batch
    uint32_t indexCount = 0;
    bool clearDepth = false; // mesh: clear the depth buffer first
};

struct Pass {
    enum class Target : uint8_t { Screen, Cache };
    Target target = Target::Screen;
    uint32_t cacheId = 0; // Target::Cache
    int width = 0, height = 0;
    bool clearColor = false;
    float clear[4] = {0, 0, 0, 0}; // straight RGBA
    bool clearStencil = false;
    std::vector<Batch> batches;
};

// A stamp-cache texture the back-end keeps between frames (RGBA8, linear filtering, no mipmaps).
struct CacheTexture {
    uint32_t id = 0;
    int width = 0, height = 0;
};

struct DrawList {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Pass> passes;               // cache passes first, the screen pass last
    std::vector<CacheTexture> caches;       // every cache texture alive after this frame (create or resize)
    std::vector<uint32_t> releasedCaches;   // cache textures no longer needed
    std::vector<MeshVertex> meshVertices;
    std::vector<uint32_t> meshIndices;
    MeshLight meshLight;

    void clear() {
        vertices.clear();
        indices.clear();
        meshVertices.clear();
        meshIndices.clear();
        passes.clear();
        caches.clear();
        releasedCaches.clear();
    }
};

// RGBA8 packing shared by the drawer and the back-ends (r in the low byte).
inline uint32_t packColor(float r, float g, float b, float a) {
    auto c = [](float v) -> uint32_t {
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        return uint32_t(v * 255.0f + 0.5f);
    };
    return c(r) | (c(g) << 8) | (c(b) << 16) | (c(a) << 24);
}

} // namespace cw
