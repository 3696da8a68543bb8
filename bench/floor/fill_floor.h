#pragma once
// The floor our sprites are measured against: the bunnymark's quads straight through GL ES 3, no engine,
// no draw list. One texture (the bunny alone, bilinear, no mipmaps), a shader that returns the texel,
// no blending, the quads' four corners written per frame into one streamed buffer and one draw call
// (with kRects, a draw call per 16 quads).
//
// Each Cost switches on one thing a sprite renderer may pay for per pixel, so the bench can show what
// each costs on this machine's rasteriser beside the bare floor (the same quads, the same run).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cwbench {

enum FillCost : unsigned {
    kFloor = 0,
    kBlend = 1,     // premultiplied "over" blending
    kMipmaps = 2,   // trilinear between the texture's mip levels (the bunny is drawn 1:1)
    kTint = 4,      // a per-vertex colour, multiplied and premultiplied in the shader
    kWideVertex = 8, // the draw list's 28-byte vertex with every attribute fed to the shader
    kNearest = 16,   // nearest-texel sampling in place of bilinear (exact at 1:1 on whole pixels)
    kTrim = 32,      // an octagon round the bunny's disc (6 triangles) in place of the quad (2)
    kDepthStencil = 64, // a depth and stencil buffer attached (as the game's target has), tests off
    // Not a cost: the target BGRA8 (where GL has it) and the quads sent 16 to a draw call, which Mesa's
    // software rasteriser then takes as rectangles (as our renderer draws there).
    kRects = 128
};

class FillFloor {
public:
    // Needs a current GL ES 3 context; draws into a w x h RGBA8 framebuffer of its own.
    // `rgba` is the sprite, size x size straight RGBA8.
    FillFloor(int w, int h, const uint8_t* rgba, int size, unsigned costs);
    ~FillFloor();
    FillFloor(const FillFloor&) = delete;
    FillFloor& operator=(const FillFloor&) = delete;
    bool ok() const { return m_program != 0; }
    // Draws one quad (or octagon) of `size` pixels per centre (x, y pairs, pixels, origin bottom-left) and waits
    // for the rasteriser.
    void frame(const std::vector<float>& centres);
    // What the last frame spent writing its vertices and in GL calls before waiting for the
    // rasteriser (ms): on a software rasteriser, the vertex work and the binning of the triangles.
    double lastCallsMs() const { return m_callsMs; }

private:
    int m_w, m_h, m_size;
    unsigned m_costs;
    unsigned m_program = 0, m_vao = 0, m_vbo = 0, m_ibo = 0, m_tex = 0, m_fbo = 0, m_color = 0, m_depth = 0;
    unsigned m_colorTexture = 0;
    int m_projLoc = -1;
    size_t m_quads = 0; // the index buffer holds this many
    std::vector<uint8_t> m_vertices;
    double m_callsMs = 0;
};

} // namespace cwbench
