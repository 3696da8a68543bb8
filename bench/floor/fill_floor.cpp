/*
 * Times the drawing of many copies of one sprite through bare GL ES 3 calls into an offscreen
 * framebuffer. The constructor turns the cost bits into a shader variant, a sampling setup, a
 * target and a vertex layout, and frame() must be given the same bits, which it reads from the
 * object. Each frame rebuilds the vertices on the CPU, streams them, draws, and then blocks until
 * the rasteriser is done. The work needs its GL context current from construction to destruction,
 * and bindings are put back to zero after each use.
 */
#include "fill_floor.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>

namespace cwbench {

namespace {

// Positions arrive in pixels; u_proj carries the scale in xy and the offset in zw. TINT and WIDE
// are set to 0 or 1 by the prefix that the constructor puts in front, so both stages must be
// compiled with the same prefix for their varyings to match.
const char* kVertex = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
#if TINT || WIDE
layout(location = 2) in vec4 a_color;
out vec4 v_color;
#endif
#if WIDE
layout(location = 3) in vec4 a_color2;
layout(location = 4) in vec4 a_params;
out vec4 v_color2;
out vec2 v_params;
#endif
uniform vec4 u_proj;
out vec2 v_uv;
void main() {
    v_uv = a_uv;
#if TINT || WIDE
    v_color = a_color;
#endif
#if WIDE
    v_color2 = a_color2;
    v_params = a_params.yz;
#endif
    gl_Position = vec4(a_pos * u_proj.xy + u_proj.zw, 0.0, 1.0);
}
)";

// With TINT the colour leaves multiplied by its alpha: a texel alpha of 0.5 under a white vertex
// gives rgb * 0.5 and alpha 0.5. Without it the texel goes out unchanged.
const char* kFragment = R"(
precision highp float;
uniform sampler2D u_tex;
in vec2 v_uv;
#if TINT || WIDE
in vec4 v_color;
#endif
#if WIDE
in vec4 v_color2;
in vec2 v_params;
#endif
out vec4 o_color;
void main() {
    vec4 t = texture(u_tex, v_uv);
#if TINT
    float a = t.a * v_color.a;
    o_color = vec4(t.rgb * v_color.rgb * a, a);
#else
    o_color = t;
#endif
#if WIDE
    o_color += v_color2 * v_params.x * 0.0; // read, as a shader with several modes does
#endif
}
)";

// Returns 0 when the source does not compile, and the constructor then ends without a program. The
// prefix goes first of the two strings because #version has to open a GLSL ES 3 source.
unsigned compile(unsigned type, const std::string& prefix, const char* src) {
    const unsigned s = glCreateShader(type);
    const char* parts[2] = {prefix.c_str(), src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Bytes per vertex: two float pairs make 16, a tint colour adds 4, and the wide layout has three
// 4-byte attributes, 28 in all. The wide bit wins when both are set, as its layout already
// includes the colour.
size_t stride(unsigned costs) { return costs & kWideVertex ? 28 : (costs & kTint ? 20 : 16); }

} // namespace

FillFloor::FillFloor(int w, int h, const uint8_t* rgba, int size, unsigned costs)
    : m_w(w), m_h(h), m_size(size), m_costs(costs) {
    const std::string prefix = std::string("#version 300 es\n#define TINT ") + (costs & kTint ? "1" : "0") +
                               "\n#define WIDE " + (costs & kWideVertex ? "1" : "0") + "\n";
    const unsigned vs = compile(GL_VERTEX_SHADER, prefix, kVertex);
    const unsigned fs = compile(GL_FRAGMENT_SHADER, prefix, kFragment);
    if (vs && fs) {
        const unsigned p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        glLinkProgram(p);
        int ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (ok)
            m_program = p;
        else
            glDeleteProgram(p);
    }
    // The shaders can go as soon as the link is over: GL keeps an attached shader alive until its
    // program is deleted.
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    // Leaves every other GL name at 0, which ok() reports through m_program.
    if (!m_program) return;
    m_projLoc = glGetUniformLocation(m_program, "u_proj");
    glUseProgram(m_program);
    glUniform1i(glGetUniformLocation(m_program, "u_tex"), 0);
    glUseProgram(0);

    glGenTextures(1, &m_tex);
    glBindTexture(GL_TEXTURE_2D, m_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The mipmapping filters chosen below need the whole chain of levels; without it the texture
    // would be incomplete.
    if (costs & kMipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    const bool nearest = costs & kNearest;
    // Has to be set even for the plain case: GL's default minification filter uses mipmaps, and a
    // texture with level 0 alone would then be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    costs & kMipmaps ? (nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR)
                                     : (nearest ? GL_NEAREST : GL_LINEAR));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    // Keeps bilinear samples at the sprite's border from mixing in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenFramebuffers(1, &m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    if (costs & kRects) {
        constexpr GLenum kBgra = 0x80E1; // GL_BGRA_EXT (EXT_texture_format_BGRA8888)
        glGenTextures(1, &m_colorTexture);
        glBindTexture(GL_TEXTURE_2D, m_colorTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(kBgra), w, h, 0, kBgra, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colorTexture, 0);
    }
    // Also the way back when the BGRA texture makes no complete framebuffer: the renderbuffer
    // takes its place on the same attachment point, while the texture's name stays for the
    // destructor to free.
    if (!(costs & kRects) || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glGenRenderbuffers(1, &m_color);
        glBindRenderbuffer(GL_RENDERBUFFER, m_color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    }
    if (costs & kDepthStencil) {
        glGenRenderbuffers(1, &m_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ibo);
    // From here the vertex array records the attribute layout and the index buffer, so frame()
    // only has to bind m_vao to get both.
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    const auto at = [](size_t offset) { return reinterpret_cast<void*>(offset); };
    const GLsizei s = GLsizei(stride(costs));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, s, at(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, s, at(8));
    if (costs & (kTint | kWideVertex)) {
        glEnableVertexAttribArray(2);
        // Normalised bytes, so 255 reaches the shader as 1.0. Offset 16 holds the colour in the
        // 20-byte and the 28-byte layout alike.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, at(16));
    }
    if (costs & kWideVertex) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, at(20));
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, at(24));
    }
    // The vertex array is released first and its index buffer left bound, since unbinding that
    // buffer earlier would erase it from the recorded state.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Also works after a constructor that ended early, because GL ignores the deletion of name 0.
FillFloor::~FillFloor() {
    glDeleteProgram(m_program);
    glDeleteVertexArrays(1, &m_vao);
    glDeleteBuffers(1, &m_vbo);
    glDeleteBuffers(1, &m_ibo);
    glDeleteTextures(1, &m_tex);
    glDeleteFramebuffers(1, &m_fbo);
    if (m_color) glDeleteRenderbuffers(1, &m_color);
    if (m_colorTexture) glDeleteTextures(1, &m_colorTexture);
    if (m_depth) glDeleteRenderbuffers(1, &m_depth);
}

void FillFloor::frame(const std::vector<float>& centres) {
    const auto t0 = std::chrono::steady_clock::now();
    const size_t quads = centres.size() / 2, s = stride(m_costs);
    // The corners in units of the sprite, from its bottom-left: a square, or the octagon whose sides
    // touch the disc.
    const float k = 0.5f - 0.5f * 0.41421356f; // (1 - tan 22.5°) / 2
    static const float kSquare[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float octagon[8][2] = {{k, 0}, {1 - k, 0}, {1, k}, {1, 1 - k}, {1 - k, 1}, {k, 1}, {0, 1 - k}, {0, k}};
    const bool trim = m_costs & kTrim;
    const size_t corners = trim ? 8 : 4, tris = corners - 2;
    const float size = float(m_size);
    m_vertices.resize(quads * corners * s);
    uint8_t* out = m_vertices.data();
    for (size_t q = 0; q < quads; ++q) {
        const float x = centres[2 * q] - size * 0.5f, y = centres[2 * q + 1] - size * 0.5f;
        for (size_t c = 0; c < corners; ++c) {
            const float* u = trim ? octagon[c] : kSquare[c];
            // The texture's v runs against the corner's height: the bottom corner (0) samples v =
            // 1, the last row of the pixels, so an image stored top row first stands upright.
            const float v[4] = {x + u[0] * size, y + u[1] * size, u[0], 1 - u[1]};
            std::memcpy(out, v, 16);
            // Fills the colour attributes with 1.0, so the tint multiplies by white and costs time
            // without changing the texel's colour.
            if (s > 16) std::memset(out + 16, 0xff, s - 16);
            out += s;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, m_w, m_h);
    glClearColor(0.07f, 0.2f, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(m_program);
    // Maps pixels to clip space, 0 to -1 and the full width to 1: at a width of 540, x = 270 gives
    // 270 * 2 / 540 - 1 = 0.
    glUniform4f(m_projLoc, 2.0f / float(m_w), 2.0f / float(m_h), -1, -1);
    glBindTexture(GL_TEXTURE_2D, m_tex);
    glBindVertexArray(m_vao);
    // Must come after the vertex array is bound, as the index upload goes to the buffer recorded
    // there. A smaller count later draws from the front of the same indices.
    if (m_quads < quads) { // the indices stay as long as the count does not grow
        std::vector<uint32_t> idx;
        idx.reserve(quads * tris * 3);
        for (uint32_t q = 0; q < quads; ++q)
            for (uint32_t t = 0; t < tris; ++t) {
                // A fan round the shape's first corner: a square yields (0, 1, 2) and (0, 2, 3),
                // and the next one starts at 4.
                const uint32_t b = q * uint32_t(corners);
                idx.insert(idx.end(), {b, b + t + 1, b + t + 2});
            }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        m_quads = quads;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_vertices.size()), m_vertices.data(), GL_STREAM_DRAW);
    if (m_costs & kBlend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    // With kRects 40 quads go out as 16, 16 and 8, the second draw starting 16 * 2 * 3 * 4 = 384
    // bytes into the indices. No quads means no draw in either mode.
    const size_t perDraw = m_costs & kRects ? 16 : quads;
    for (size_t q = 0; q < quads; q += perDraw)
        glDrawElements(GL_TRIANGLES, GLsizei(std::min(perDraw, quads - q) * tris * 3), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(q * tris * 3 * sizeof(uint32_t)));
    if (m_costs & kBlend) {
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Read before glFinish, so the wait for the rasteriser stays out of this figure; a caller
    // timing the whole of frame() gets both.
    m_callsMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    glFinish();
}

} // namespace cwbench
