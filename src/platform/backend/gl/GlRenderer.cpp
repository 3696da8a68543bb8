#include "platform/backend/gl/GlRenderer.h"

#include "platform/Log.h"
#include "platform/backend/gl/SdfFont.h"
#include "platform/render/SpriteSheet.h"

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <GLES3/gl31.h>
#endif

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cw {

namespace {

// S3TC block formats (EXT_texture_compression_s3tc): BC1 without alpha and BC3.
constexpr GLenum kBc1 = 0x83F0;
constexpr GLenum kBc3 = 0x83F3;

const char* kVertexShader = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_color2;
layout(location = 4) in vec4 a_params;
uniform vec4 u_proj; // 2 / width, 2 / height, -1, -1
out vec2 v_uv;
out vec4 v_color;
out vec4 v_color2;
out vec2 v_params;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_color2 = a_color2;
    v_params = a_params.yz;
    gl_Position = vec4(a_pos * u_proj.xy + u_proj.zw, 0.0, 1.0);
}
)";

// One fragment shader per shade mode (DrawList.h): a software rasteriser runs every branch of a shader
// for every fragment, so each mode gets only its own code. MODE is defined in front of this source.
const char* kFragmentShader = R"(
precision highp float;
uniform sampler2D u_tex;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_color2;
in vec2 v_params;
out vec4 o_color;
void main() {
    vec4 t = texture(u_tex, v_uv);
#if MODE == 0
    float a = t.a * v_color.a;
    o_color = vec4(t.rgb * v_color.rgb * a, a);
#elif MODE == 1
    o_color = t * vec4(v_color.rgb * v_color.a, v_color.a);
#elif MODE == 2
    // Distance in field ranges: 0 on the outline, 1 a full range inside.
    float d = (t.r - 0.5) * 2.0 + v_params.y;
    float w = max(fwidth(d), 1e-4);
    float fill = clamp(d / w + 0.5, 0.0, 1.0);
    float edge = clamp((d + v_params.x) / w + 0.5, 0.0, 1.0);
    vec4 f = vec4(v_color.rgb * v_color.a, v_color.a) * fill;
    vec4 o = vec4(v_color2.rgb * v_color2.a, v_color2.a) * edge;
    o_color = f + o * (1.0 - f.a);
#elif MODE == 3
    if (t.a < v_params.x) discard;
    o_color = vec4(t.a);
#elif MODE == 4
    o_color = vec4(t.rgb * t.a, t.a);
#else
    o_color = vec4(t.rgb, 1.0);
#endif
}
)";

// Meshes: positions arrive in target pixels with a depth of 0 (near) .. 1 (far); the light is shaded per
// pixel in world space (the camera looks along +z, so the viewer is towards -z). The same formula as
// shadeMesh() in Mesh.h.
const char* kMeshVertexShader = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
uniform vec4 u_proj;
out vec3 v_normal;
out vec4 v_color;
void main() {
    v_normal = a_normal;
    v_color = a_color;
    gl_Position = vec4(a_pos.xy * u_proj.xy + u_proj.zw, a_pos.z * 2.0 - 1.0, 1.0);
}
)";

const char* kMeshFragmentShader = R"(
precision highp float;
uniform vec3 u_toLight;
uniform vec3 u_light;
uniform vec3 u_ambient;
uniform float u_rim;
uniform vec2 u_material; // specular strength, shininess
in vec3 v_normal;
in vec4 v_color;
out vec4 o_color;
void main() {
    vec3 n = normalize(v_normal);
    vec3 toViewer = vec3(0.0, 0.0, -1.0);
    float diffuse = max(dot(n, u_toLight), 0.0);
    vec3 h = normalize(u_toLight + toViewer);
    float spec = diffuse > 0.0 ? u_material.x * pow(max(dot(n, h), 0.0), u_material.y) : 0.0;
    float rim = u_rim * pow(1.0 - max(dot(n, toViewer), 0.0), 3.0);
    vec3 c = min(v_color.rgb * (u_ambient + diffuse * u_light) + (spec + rim) * u_light, vec3(1.0));
    o_color = vec4(c * v_color.a, v_color.a);
}
)";

GLuint compile(GLenum type, const char* prefix, const char* src, std::string* error) {
    GLuint s = glCreateShader(type);
    const char* parts[2] = {prefix, src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Links the shaders (`vs` or `fs` may be 0) into a program, separable (a stage of a program pipeline)
// when asked; the shaders are detached again and left to the caller. 0 with the log on failure.
GLuint link(GLuint vs, GLuint fs, const char* what, std::string* error, bool separable = false) {
    GLuint program = glCreateProgram();
#if !defined(__EMSCRIPTEN__)
    if (separable) glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
#else
    (void)separable;
#endif
    if (vs) glAttachShader(program, vs);
    if (fs) glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    // A shader still attached lives on with the program, deleted or not.
    if (vs) glDetachShader(program, vs);
    if (fs) glDetachShader(program, fs);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        if (error) *error = std::string(what) + " link: " + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Whether the context runs program pipelines (GL ES 3.1; not WebGL 2), unless CW_GL_PIPELINES=0 asks
// for one whole program per mode as there.
bool hasPipelines() {
#if defined(__EMSCRIPTEN__)
    return false;
#else
    const char* setting = std::getenv("CW_GL_PIPELINES");
    if (setting && std::strcmp(setting, "0") == 0) return false;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "OpenGL ES %d.%d", &major, &minor) != 2) return false;
    return major > 3 || (major == 3 && minor >= 1);
#endif
}

// `maxLevel` > 0: trilinear over levels 0 .. maxLevel (kPageMipLevels for atlas pages).
void setSampling(int maxLevel) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, maxLevel > 0 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
}

} // namespace

GlRenderer::~GlRenderer() {
    release();
}

bool GlRenderer::linkProgram(int mode, std::string* error) {
    if (m_programs[mode]) return true;
    if (m_programTried[mode]) return false;
    m_programTried[mode] = true;
    const std::string prefix = "#version 300 es\n#define MODE " + std::to_string(mode) + "\n";
    if (m_compilerReleased) m_linkedLate = true;
    GLuint fs = compile(GL_FRAGMENT_SHADER, prefix.c_str(), kFragmentShader, error);
    if (!fs) return false;
#if !defined(__EMSCRIPTEN__)
    if (m_spriteVsProgram) {
        // The fragment stage alone, in a pipeline with the one vertex stage.
        GLuint program = link(0, fs, "shader", error, true);
        glDeleteShader(fs);
        if (!program) return false;
        glProgramUniform1i(program, glGetUniformLocation(program, "u_tex"), 0);
        GLuint pipeline = 0;
        glGenProgramPipelines(1, &pipeline);
        glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, m_spriteVsProgram);
        glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, program);
        m_programs[mode] = program;
        m_pipelines[mode] = pipeline;
        return true;
    }
#endif
    if (!m_spriteVs) m_spriteVs = compile(GL_VERTEX_SHADER, "#version 300 es\n", kVertexShader, error);
    GLuint program = m_spriteVs ? link(m_spriteVs, fs, "shader", error) : 0;
    glDeleteShader(fs);
    if (!program) return false;
    m_programs[mode] = program;
    m_projLoc[mode] = glGetUniformLocation(program, "u_proj");
    glUseProgram(program); // the caller binds what it draws with next, or 0
    glUniform1i(glGetUniformLocation(program, "u_tex"), 0);
    return true;
}

void GlRenderer::linkAllPrograms() {
    if (!m_program) return;
    // Text's program and the mesh program, which few scenes draw, wait for a frame that draws with
    // them: Mesa keeps about 1 MB for each linked program.
    std::string error;
    for (int mode = 0; mode < kModes; ++mode)
        if (mode != int(ShadeMode::SdfText) && !linkProgram(mode, &error) && !error.empty())
            logError("renderer: " + error);
    glUseProgram(0);
    releaseCompiler();
    m_compilerReleased = true;
}

void GlRenderer::releaseCompiler() {
    // The compiler can let go of what it keeps for the next shader: on Mesa, its library of built-in
    // functions, 7 MB (a later shader builds it again, about 15 ms on the software rasteriser).
    if (m_spriteVs) glDeleteShader(m_spriteVs);
    m_spriteVs = 0;
    glReleaseShaderCompiler();
    m_linkedLate = false;
}

bool GlRenderer::init(std::string* error) {
    // The programs are linked when a frame first draws with them (a software rasteriser compiles them
    // at a millisecond each, which the first frame need not wait for) or by linkAllPrograms(); the
    // first one now, so that a GL that cannot build them fails here.
    // Where the GL runs program pipelines, the sprite modes share one vertex stage: Mesa keeps each
    // stage of a linked program on its own (and its software rasteriser's vertex code for each), about
    // 200 KB a program, and a pipeline changes fragment stages without the vertex stage noticing.
    const bool pipelines = hasPipelines();
    m_spriteVs = compile(GL_VERTEX_SHADER, "#version 300 es\n", kVertexShader, error);
    if (!m_spriteVs) return false;
    if (pipelines) {
        m_spriteVsProgram = link(m_spriteVs, 0, "shader", error, true);
        if (!m_spriteVsProgram) return false;
        m_spriteProjLoc = glGetUniformLocation(m_spriteVsProgram, "u_proj");
        glDeleteShader(m_spriteVs);
        m_spriteVs = 0;
    }
    if (!linkProgram(0, error)) return false;
    glUseProgram(0);
    m_program = m_programs[0];

    glGenSamplers(1, &m_bilinear);
    glSamplerParameteri(m_bilinear, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(m_bilinear, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(m_bilinear, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(m_bilinear, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ibo);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, color2)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, mode)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    initMeshBuffers();

    GLint maxTex = 2048;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex); // once, at start-up
    m_maxTexture = maxTex;
    const char* device = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    m_rectDraws = device && std::strstr(device, "llvmpipe");
    m_state = State{};
    return true;
}

bool GlRenderer::linkMeshProgram(std::string* error) {
    if (m_meshProgram) return true;
    if (m_meshTried) return false;
    m_meshTried = true;
    if (m_compilerReleased) m_linkedLate = true;
    GLuint vs = compile(GL_VERTEX_SHADER, "#version 300 es\n", kMeshVertexShader, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, "#version 300 es\n", kMeshFragmentShader, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint program = link(vs, fs, "mesh shader", error);
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!program) return false;
    m_meshProgram = program;
    m_meshProjLoc = glGetUniformLocation(program, "u_proj");
    m_meshToLightLoc = glGetUniformLocation(program, "u_toLight");
    m_meshLightLoc = glGetUniformLocation(program, "u_light");
    m_meshAmbientLoc = glGetUniformLocation(program, "u_ambient");
    m_meshRimLoc = glGetUniformLocation(program, "u_rim");
    m_meshMaterialLoc = glGetUniformLocation(program, "u_material");
    return true;
}

void GlRenderer::initMeshBuffers() {
    glGenVertexArrays(1, &m_meshVao);
    glGenBuffers(1, &m_meshVbo);
    glGenBuffers(1, &m_meshIbo);
    glBindVertexArray(m_meshVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_meshVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_meshIbo);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(MeshVertex, color)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlRenderer::useMeshProgram(const BatchState& s, const MeshLight& light) {
    if (!m_meshProgram) {
        std::string error;
        if (!linkMeshProgram(&error) && !error.empty()) logError("renderer: " + error);
        m_state.program = m_meshProgram; // linking bound nothing; 0 draws nothing
        glUseProgram(m_meshProgram);
    }
    if (m_state.program != m_meshProgram) {
        glUseProgram(m_meshProgram);
        m_state.program = m_meshProgram;
    }
    if (m_meshProjPass != m_passSerial) {
        glUniform4f(m_meshProjLoc, m_proj[0], m_proj[1], m_proj[2], m_proj[3]);
        // The light is the same for the whole frame; setting it once per pass costs nothing.
        glUniform3fv(m_meshToLightLoc, 1, light.toLight);
        glUniform3fv(m_meshLightLoc, 1, light.light);
        glUniform3fv(m_meshAmbientLoc, 1, light.ambient);
        glUniform1f(m_meshRimLoc, light.rim);
        m_meshProjPass = m_passSerial;
    }
    if (m_meshMaterial[0] != s.specular || m_meshMaterial[1] != s.shininess) {
        glUniform2f(m_meshMaterialLoc, s.specular, s.shininess);
        m_meshMaterial[0] = s.specular;
        m_meshMaterial[1] = s.shininess;
    }
}

void GlRenderer::release() {
    stopStreaming();
    if (!m_program) return;
    for (PageTex& p : m_pages)
        if (p.texture) glDeleteTextures(1, &p.texture);
    for (PageTex& p : m_glyphPages)
        if (p.texture) glDeleteTextures(1, &p.texture);
    for (auto& [id, c] : m_caches) {
        glDeleteFramebuffers(1, &c.fbo);
        glDeleteTextures(1, &c.texture);
    }
    m_pages.clear();
    m_glyphPages.clear();
    m_caches.clear();
    glDeleteBuffers(1, &m_vbo);
    glDeleteBuffers(1, &m_ibo);
    glDeleteVertexArrays(1, &m_vao);
    for (unsigned& p : m_programs) {
        if (p) glDeleteProgram(p);
        p = 0;
    }
#if !defined(__EMSCRIPTEN__)
    for (unsigned& p : m_pipelines) {
        if (p) glDeleteProgramPipelines(1, &p);
        p = 0;
    }
#endif
    if (m_spriteVsProgram) glDeleteProgram(m_spriteVsProgram);
    m_spriteVsProgram = 0;
    if (m_bilinear) glDeleteSamplers(1, &m_bilinear);
    m_bilinear = 0;
    if (m_spriteVs) glDeleteShader(m_spriteVs);
    m_spriteVs = 0;
    for (bool& t : m_programTried)
        t = false;
    m_meshTried = false;
    m_compilerReleased = m_linkedLate = false;
    if (m_meshProgram) glDeleteProgram(m_meshProgram);
    glDeleteBuffers(1, &m_meshVbo);
    glDeleteBuffers(1, &m_meshIbo);
    glDeleteVertexArrays(1, &m_meshVao);
    m_meshProgram = m_meshVao = m_meshVbo = m_meshIbo = 0;
    m_program = m_vao = m_vbo = m_ibo = 0;
}

namespace {

// Puts a page's pixels (and its levels, if it brought them) into `texture` (made when 0), bound on
// the calling thread's context, and leaves the binding at 0. Returns the levels below level 0.
int pageToTexture(SpritePage& p, unsigned& texture, bool firstUpload) {
    // The levels below come with the pixels (made off this thread at start-up) or from the GL.
    int levels = 0;
    for (int w = p.width, h = p.height; levels < int(p.mips.size()) && levels < kPageMipLevels; ++levels) {
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        if (p.mips[size_t(levels)].size() != size_t(w) * size_t(h) * 4) break;
    }
    // A page with levels of its own gets storage for exactly those, allocated once; a page that
    // changes (run-time sprites) is specified anew.
    const bool fixed = levels > 0 && firstUpload && !p.keepPixels;
    if (!texture) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (fixed) {
        glTexStorage2D(GL_TEXTURE_2D, levels + 1, GL_RGBA8, p.width, p.height);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
        for (int l = 1, w = p.width, h = p.height; l <= levels; ++l) {
            w = std::max(w / 2, 1);
            h = std::max(h / 2, 1);
            glTexSubImage2D(GL_TEXTURE_2D, l, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                            p.mips[size_t(l - 1)].data());
        }
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     p.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        levels = kPageMipLevels;
    }
    setSampling(levels);
    glBindTexture(GL_TEXTURE_2D, 0);
    p.mips.clear();
    p.mips.shrink_to_fit();
    if (!p.keepPixels) {
        p.rgba.clear();
        p.rgba.shrink_to_fit();
    }
    return levels;
}

// Fills a new texture from a page's bands of rows (SpritePage::readBands), which never puts the whole
// page in memory; 0 when they cannot be read. The texture starts at the page's `firstLevel` (its level 0
// is that level of the page).
unsigned bandsToTexture(const SpritePage& p, int& levels) {
    const int first = std::clamp(p.firstLevel, 0, std::min(p.bandLevels, kPageMipLevels));
    levels = std::min(p.bandLevels, kPageMipLevels) - first;
    unsigned texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, levels + 1, GL_RGBA8, std::max(p.width >> first, 1), std::max(p.height >> first, 1));
    const bool read = p.readBands([&](int level, int y, int rows, const uint8_t* px) {
        if (level < first || level > first + levels) return;
        glTexSubImage2D(GL_TEXTURE_2D, level - first, 0, y, std::max(p.width >> level, 1), rows, GL_RGBA,
                        GL_UNSIGNED_BYTE, px);
    }, first);
    setSampling(levels);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (read) return texture;
    glDeleteTextures(1, &texture);
    return 0;
}

// The same from a block-compressed page's bands (SpritePage::readBlocks); 0 when they cannot be read
// or the GL turns them down (then the page's RGBA is the way).
unsigned blocksToTexture(const SpritePage& p, int& levels) {
    const int first = std::clamp(p.firstLevel, 0, std::min(p.blockLevels, kPageMipLevels));
    levels = std::min(p.blockLevels, kPageMipLevels) - first;
    const GLenum format = p.blockFormat == 1 ? kBc1 : kBc3;
    const int blockBytes = p.blockFormat == 1 ? 8 : 16;
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    } // errors left by earlier calls are not this page's
    unsigned texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, levels + 1, format, std::max(p.width >> first, 1), std::max(p.height >> first, 1));
    bool accepted = glGetError() == GL_NO_ERROR;
    const bool read = accepted && p.readBlocks([&](int level, int y, int rows, const uint8_t* blocks) {
        if (!accepted || level < first || level > first + levels) return;
        const int w = std::max(p.width >> level, 1);
        const GLsizei bytes = GLsizei(size_t((w + 3) / 4) * size_t((rows + 3) / 4) * size_t(blockBytes));
        glCompressedTexSubImage2D(GL_TEXTURE_2D, level - first, 0, y, w, rows, format, bytes, blocks);
        accepted = glGetError() == GL_NO_ERROR;
    }, first);
    setSampling(levels);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (read && accepted) return texture;
    glDeleteTextures(1, &texture);
    return 0;
}

// Whether the calling thread's GL samples S3TC blocks as they are, and CW_PAGE_BLOCKS=0 does not ask
// for RGBA8 pages instead (to compare). Asked per page: upload threads start before the renderer's init.
bool blocksSampled() {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const char* setting = std::getenv("CW_PAGE_BLOCKS");
    return extensions && std::strstr(extensions, "GL_EXT_texture_compression_s3tc") &&
           !(setting && std::strcmp(setting, "0") == 0);
}

// A new texture for a page that its blocks, its bands or its `load` fill (`p` holds no pixels before or
// after); 0 when there are none.
unsigned newPageTexture(SpritePage& p, int& levels) {
    levels = 0;
    if (p.readBlocks && blocksSampled())
        if (unsigned t = blocksToTexture(p, levels)) return t;
    if (p.readBands)
        if (unsigned t = bandsToTexture(p, levels)) return t;
    if (p.load) p.load(p);
    unsigned texture = 0;
    if (!p.rgba.empty()) levels = pageToTexture(p, texture, true);
    return texture;
}

} // namespace

void GlRenderer::uploadPage(SpritePage& p, PageTex& t) {
    // The page keeps its `load`: once its texture is released, a later draw loads it again.
    if (p.rgba.empty() && !t.texture && (p.readBands || p.readBlocks) && !p.keepPixels) {
        int levels = 0;
        if (unsigned texture = newPageTexture(p, levels)) {
            t.texture = texture;
            t.version = p.version;
            m_state.texture = 0;
            return;
        }
    }
    if (p.rgba.empty() && p.load) p.load(p);
    if (p.rgba.empty()) return;
    const bool first = t.texture == 0;
    pageToTexture(p, t.texture, first);
    m_state.texture = 0;
    t.version = p.version;
}

namespace {
// Pages that upload threads may take: made once by a `load` and never changed after.
bool streamable(const SpritePage& p) { return p.load && !p.keepPixels; }
} // namespace

void GlRenderer::streamPages(SpriteSheet& sheet, std::vector<UploadContext> contexts,
                             const std::vector<uint8_t>& wanted) {
    stopStreaming();
    if (m_pages.size() < sheet.pages().size()) m_pages.resize(sheet.pages().size());
    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        m_streamFailed = false;
        m_stopStreams = contexts.empty();
        m_failedStreamers = 0;
        m_streamerCount = 0;
    }
    requestPages(sheet, wanted);
    addUploadContexts(std::move(contexts));
}

void GlRenderer::addUploadContexts(std::vector<UploadContext> contexts) {
    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        if (m_stopStreams) return;
        m_streamerCount += contexts.size();
        m_streamFailed = false;
    }
    for (UploadContext& c : contexts)
        m_streamers.emplace_back([this, context = std::move(c)] {
            if (!context.makeCurrent || !context.makeCurrent()) {
                std::lock_guard<std::mutex> lock(m_jobsMutex);
                m_streamFailed = ++m_failedStreamers == m_streamerCount; // the frames take over what is left
                m_jobDone.notify_all();
                return;
            }
            std::unique_lock<std::mutex> lock(m_jobsMutex);
            for (;;) {
                // The most wanted page first, in page order among equals.
                StreamJob* job = nullptr;
                m_jobWork.wait(lock, [&] {
                    job = nullptr;
                    for (StreamJob& j : m_jobs)
                        if (j.state == StreamJob::State::Waiting && j.priority >= m_heldBelow &&
                            (!job || j.priority > job->priority))
                            job = &j;
                    return m_stopStreams || job;
                });
                if (m_stopStreams) break;
                job->state = StreamJob::State::Uploading;
                SpritePage page = job->pageToMake();
                lock.unlock();
                int levels = 0;
                const unsigned texture = newPageTexture(page, levels);
                if (texture) glFinish(); // the texture is whole before the drawing context sees it
                lock.lock();
                job->texture = texture;
                job->levels = levels;
                job->state = StreamJob::State::Done;
                m_jobDone.notify_all();
            }
            lock.unlock();
            if (context.release) context.release();
        });
}

void GlRenderer::holdPagesBelow(uint8_t priority) {
    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        m_heldBelow = priority;
    }
    m_jobWork.notify_all();
}

GlRenderer::StreamJob GlRenderer::StreamJob::of(const SpritePage& p, size_t page, uint8_t priority) {
    StreamJob job;
    job.page = page;
    job.width = p.width;
    job.height = p.height;
    job.version = p.version;
    job.priority = priority;
    job.load = p.load;
    job.readBands = p.readBands;
    job.bandLevels = p.bandLevels;
    job.readBlocks = p.readBlocks;
    job.blockFormat = p.blockFormat;
    job.blockLevels = p.blockLevels;
    job.firstLevel = p.firstLevel;
    return job;
}

SpritePage GlRenderer::StreamJob::pageToMake() const {
    SpritePage page;
    page.width = width;
    page.height = height;
    page.load = load;
    page.readBands = readBands;
    page.bandLevels = bandLevels;
    page.readBlocks = readBlocks;
    page.blockFormat = blockFormat;
    page.blockLevels = blockLevels;
    page.firstLevel = firstLevel;
    return page;
}

void GlRenderer::requestPages(SpriteSheet& sheet, const std::vector<uint8_t>& wanted) {
    std::vector<SpritePage>& pages = sheet.pages();
    if (m_pages.size() < pages.size()) m_pages.resize(pages.size());
    std::lock_guard<std::mutex> lock(m_jobsMutex);
    if (m_stopStreams) return; // no threads to take them: the frames load what they draw
    for (size_t i = 0; i < pages.size(); ++i) {
        const uint8_t priority = wanted.empty() ? 1 : i < wanted.size() ? wanted[i] : 0;
        const SpritePage& p = pages[i];
        if (!priority || !streamable(p) || m_pages[i].version == p.version) continue;
        bool queued = false;
        for (StreamJob& j : m_jobs)
            if (j.page == i && !j.cancelled) {
                queued = true;
                j.priority = std::max(j.priority, priority);
            }
        if (queued) continue;
        m_jobs.push_back(StreamJob::of(p, i, priority));
    }
    m_jobWork.notify_all();
}

bool GlRenderer::askForShown(const SpritePage& p, size_t i) {
    std::lock_guard<std::mutex> lock(m_jobsMutex);
    if (m_stopStreams || m_streamFailed || m_streamers.empty()) return false; // the frame puts it up itself
    for (const StreamJob& j : m_jobs)
        if (j.page == i && !j.cancelled) return true;
    StreamJob job = StreamJob::of(p, i, 3);
    job.refresh = true; // frames neither take nor wait for it: they draw without it until it is done
    m_jobs.push_back(std::move(job));
    m_jobWork.notify_all();
    logInfo("renderer: atlas page " + std::to_string(i) + " goes up for what is shown");
    return true;
}

void GlRenderer::releasePages(SpriteSheet& sheet, const std::vector<uint8_t>& keep) {
    std::vector<SpritePage>& pages = sheet.pages();
    size_t freed = 0;
    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            const bool kept = (it->page < keep.size() && keep[it->page]) ||
                          (it->page < pages.size() && pages[it->page].whenShown && it->page < m_pageUsed.size() &&
                           m_pageUsed[it->page]);
            if (kept || it->cancelled) {
                ++it;
            } else if (it->state == StreamJob::State::Uploading) {
                it->cancelled = true; // its thread is on it: the texture goes when it is done
                ++it;
            } else {
                if (it->texture) glDeleteTextures(1, &it->texture);
                it = m_jobs.erase(it);
            }
        }
    }
    for (size_t i = 0; i < pages.size() && i < m_pages.size(); ++i) {
        // Art shown now and then stays while the last frame drew it (a panel over the change of scene).
        const bool showing = pages[i].whenShown && i < m_pageUsed.size() && m_pageUsed[i];
        if ((i < keep.size() && keep[i]) || showing || !streamable(pages[i]) || !m_pages[i].texture) continue;
        glDeleteTextures(1, &m_pages[i].texture);
        m_pages[i] = PageTex{};
        ++freed;
    }
    if (freed) logInfo("renderer: " + std::to_string(freed) + " atlas pages released");
}

namespace {
// The first level of a screen page that still holds a page pixel per screen pixel for its sprites
// drawn at `headroom` times the canvas's scale, on a screen of `pxPerUnit` pixels per canvas unit.
// Only pages that come in bands (ready to upload) can start below level 0.
int firstLevelFor(const SpritePage& p, float pxPerUnit) {
    constexpr float kHeadroom = 1.25f; // pressed, popping and bouncing UI draws up to a quarter larger
    if (p.screenPpu <= 0 || !p.readBands || pxPerUnit <= 0) return 0;
    int level = 0;
    while (level < std::min(p.bandLevels, kPageMipLevels) &&
           p.screenPpu / float(2 << level) >= pxPerUnit * kHeadroom)
        ++level;
    return level;
}
} // namespace

bool GlRenderer::retarget(SpriteSheet& sheet, size_t i, int level) {
    SpritePage& p = sheet.pages()[i];
    if (level == p.firstLevel) return false;
    p.firstLevel = level;
    // Its jobs not begun take the new level; one under way or done makes its texture at the old
    // one, so it goes and another takes its place.
    bool waiting = false, superseded = false;
    for (StreamJob& j : m_jobs) {
        if (j.page != i || j.cancelled) continue;
        if (j.state == StreamJob::State::Waiting) {
            j.firstLevel = level;
            waiting = true;
        } else {
            j.cancelled = true;
            superseded = true;
        }
    }
    const bool drawn = m_pages[i].texture != 0;
    if (waiting || (!drawn && !superseded)) return false; // it goes up at the new level when asked for
    if (m_stopStreams) {
        // No threads: the next frame that draws it puts it up again.
        glDeleteTextures(1, &m_pages[i].texture);
        m_pages[i] = PageTex{};
        return false;
    }
    StreamJob job = StreamJob::of(p, i, 1); // at the level just set
    job.refresh = drawn;
    m_jobs.push_back(std::move(job));
    return true;
}

void GlRenderer::setScreenDensity(SpriteSheet& sheet, float pxPerUnit) {
    std::vector<SpritePage>& pages = sheet.pages();
    if (m_pages.size() < pages.size()) m_pages.resize(pages.size());
    size_t refreshed = 0;
    std::unique_lock<std::mutex> lock(m_jobsMutex);
    for (size_t i = 0; i < pages.size(); ++i) {
        const bool previewed = i < m_previewed.size() && m_previewed[i];
        if (!previewed && retarget(sheet, i, firstLevelFor(pages[i], pxPerUnit))) ++refreshed;
    }
    lock.unlock();
    m_jobWork.notify_all();
    if (refreshed) logInfo("renderer: " + std::to_string(refreshed) + " screen pages go up again for the new size");
}

void GlRenderer::previewPages(SpriteSheet& sheet, const std::vector<uint8_t>& wanted) {
    std::vector<SpritePage>& pages = sheet.pages();
    if (m_pages.size() < pages.size()) m_pages.resize(pages.size());
    size_t full = 0;
    m_previewed.resize(pages.size(), 0);
    std::unique_lock<std::mutex> lock(m_jobsMutex);
    for (size_t i = 0; i < pages.size(); ++i) {
        const SpritePage& p = pages[i];
        if (p.screenPpu > 0 || !streamable(p)) continue; // screen pages follow the screen's size
        const int levels = std::min(p.readBlocks ? p.blockLevels : p.readBands ? p.bandLevels : 0, kPageMipLevels);
        const bool onlyNext = i < wanted.size() && wanted[i] == 1;
        // A page already up in full stays so; one that is not goes up from level 1 while only a scene
        // that may come next draws from it, and in full once one that is on does.
        const int level = onlyNext && levels > 0 && (m_pages[i].texture == 0 || p.firstLevel > 0) ? 1 : 0;
        m_previewed[i] = level > 0;
        if (retarget(sheet, i, level)) ++full;
    }
    lock.unlock();
    m_jobWork.notify_all();
    if (full) logInfo("renderer: " + std::to_string(full) + " pages go up in full for the scene");
}

void GlRenderer::adoptStreamed(SpriteSheet& sheet, bool all) {
    if (m_pages.size() < sheet.pages().size()) m_pages.resize(sheet.pages().size());
    std::unique_lock<std::mutex> lock(m_jobsMutex);
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        StreamJob& job = *it;
        // A refresh has a texture drawing in its place meanwhile: frames neither take nor wait for it.
        const bool needed = !job.cancelled && (all || m_streamFailed ||
                                               (!job.refresh && job.page < m_pageUsed.size() && m_pageUsed[job.page]));
        if (job.state == StreamJob::State::Waiting && needed) {
            // Drawn now and not begun: this thread does it rather than wait in line.
            job.state = StreamJob::State::Uploading;
            SpritePage page = job.pageToMake();
            lock.unlock();
            int levels = 0;
            const unsigned texture = newPageTexture(page, levels);
            m_state.texture = 0;
            lock.lock();
            job.texture = texture;
            job.levels = levels;
            job.state = StreamJob::State::Done;
        } else if (job.state == StreamJob::State::Uploading && needed) {
            m_jobDone.wait(lock, [&] { return job.state == StreamJob::State::Done; });
        }
        if (job.state != StreamJob::State::Done) {
            ++it;
            continue;
        }
        if (job.cancelled) {
            if (job.texture) glDeleteTextures(1, &job.texture);
        } else if (job.page < m_pages.size()) {
            PageTex& t = m_pages[job.page];
            if (t.texture) glDeleteTextures(1, &t.texture);
            t.texture = job.texture;
            t.version = job.version;
        }
        it = m_jobs.erase(it);
        if (m_jobs.empty()) logInfo("renderer: the streamed atlas pages are up");
    }
}

void GlRenderer::stopStreaming() {
    {
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        m_stopStreams = true;
    }
    m_jobWork.notify_all();
    for (std::thread& t : m_streamers)
        t.join();
    m_streamers.clear();
    for (StreamJob& job : m_jobs)
        if (job.texture) glDeleteTextures(1, &job.texture);
    m_jobs.clear();
}

void GlRenderer::uploadAllPages(SpriteSheet& sheet, const std::vector<uint8_t>& wanted) {
    if (!m_program) return;
    if (!m_jobs.empty()) adoptStreamed(sheet, true);
    std::vector<SpritePage>& pages = sheet.pages();
    if (m_pages.size() < pages.size()) m_pages.resize(pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        if (m_pages[i].version != pages[i].version && (wanted.empty() || (i < wanted.size() && wanted[i])))
            uploadPage(pages[i], m_pages[i]);
    if (m_state.texture) glBindTexture(GL_TEXTURE_2D, 0);
    m_state.texture = 0;
}

void GlRenderer::uploadPages(const DrawList& list, SpriteSheet& sheet, const SdfFont* font) {
    std::vector<SpritePage>& pages = sheet.pages();
    if (m_pages.size() < pages.size()) m_pages.resize(pages.size());
    // Only pages this frame draws from: the rest may not even be decoded yet.
    m_pageUsed.assign(pages.size(), 0);
    for (const Pass& pass : list.passes)
        for (const Batch& b : pass.batches)
            if (b.state.texture.kind == TextureKind::Page && b.state.texture.index < pages.size())
                m_pageUsed[b.state.texture.index] = 1;
    if (!m_jobs.empty()) adoptStreamed(sheet, false);
    m_pageHeld.assign(pages.size(), 0);
    for (size_t i = 0; i < pages.size(); ++i) {
        SpritePage& p = pages[i];
        PageTex& t = m_pages[i];
        if (t.version == p.version || !m_pageUsed[i]) continue;
        // Art shown now and then goes up on an upload thread; until it is, this frame leaves it out.
        if (p.whenShown && streamable(p) && !t.texture && askForShown(p, i)) {
            m_pageHeld[i] = 1;
            continue;
        }
        // With upload threads at work, an atlas page drawn before anyone asked for it is a miss of the
        // art's grouping: it still draws, at the cost of this frame.
        if (streaming() && streamable(p))
            logWarning("renderer: atlas page " + std::to_string(i) + " loaded by the frame that draws it");
        uploadPage(p, t);
    }
    if (!font) return;
    const auto& glyphs = font->pages();
    if (m_glyphPages.size() < glyphs.size()) m_glyphPages.resize(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const SdfFont::Page& p = glyphs[i];
        PageTex& t = m_glyphPages[i];
        if (t.version == p.version) continue;
        if (!t.texture) glGenTextures(1, &t.texture);
        glBindTexture(GL_TEXTURE_2D, t.texture);
        m_state.texture = t.texture;
        // Rows of 1024 one-byte texels keep the default unpack alignment of 4.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, p.size, p.size, 0, GL_RED, GL_UNSIGNED_BYTE, p.pixels.data());
        setSampling(0);
        t.version = p.version;
    }
}

void GlRenderer::syncCaches(const DrawList& list) {
    for (uint32_t id : list.releasedCaches) {
        auto it = m_caches.find(id);
        if (it == m_caches.end()) continue;
        if (m_state.fbo == it->second.fbo) bindFramebuffer(0);
        glDeleteFramebuffers(1, &it->second.fbo);
        glDeleteTextures(1, &it->second.texture);
        m_caches.erase(it);
    }
    for (const CacheTexture& c : list.caches) {
        Cache& cache = m_caches[c.id];
        if (cache.texture && cache.width == c.width && cache.height == c.height) continue;
        if (!cache.texture) glGenTextures(1, &cache.texture);
        glBindTexture(GL_TEXTURE_2D, cache.texture);
        m_state.texture = cache.texture;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, c.width, c.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        setSampling(0);
        if (!cache.fbo) {
            glGenFramebuffers(1, &cache.fbo);
            bindFramebuffer(cache.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cache.texture, 0);
        }
        cache.width = c.width;
        cache.height = c.height;
    }
}

unsigned GlRenderer::textureFor(const TextureRef& ref) const {
    switch (ref.kind) {
    case TextureKind::Page:
        return ref.index < m_pages.size() ? m_pages[ref.index].texture : 0;
    case TextureKind::Glyphs:
        return ref.index < m_glyphPages.size() ? m_glyphPages[ref.index].texture : 0;
    case TextureKind::Cache: {
        auto it = m_caches.find(ref.index);
        return it == m_caches.end() ? 0 : it->second.texture;
    }
    default:
        return 0;
    }
}

void GlRenderer::bindFramebuffer(unsigned fbo) {
    if (m_state.fbo == fbo) return;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    m_state.fbo = fbo;
}

void GlRenderer::setViewport(int w, int h) {
    if (m_state.viewportW == w && m_state.viewportH == h) return;
    glViewport(0, 0, w, h);
    m_state.viewportW = w;
    m_state.viewportH = h;
}

void GlRenderer::apply(const BatchState& s) {
    State& g = m_state;
    if (!s.mesh) {
        const int mode = std::min(int(s.mode), kModes - 1);
        if (!m_programs[mode]) {
            std::string error;
            if (!linkProgram(mode, &error) && !error.empty()) logError("renderer: " + error);
            if (!m_spriteVsProgram) g.program = ~0u; // linking left another program bound
        }
        if (m_spriteVsProgram) {
#if !defined(__EMSCRIPTEN__)
            if (g.program) { // a bound program (the mesh's) hides the pipeline
                glUseProgram(0);
                g.program = 0;
            }
            if (g.pipeline != m_pipelines[mode]) {
                glBindProgramPipeline(m_pipelines[mode]);
                g.pipeline = m_pipelines[mode];
            }
            if (m_spriteProjPass != m_passSerial) {
                glProgramUniform4f(m_spriteVsProgram, m_spriteProjLoc, m_proj[0], m_proj[1], m_proj[2], m_proj[3]);
                m_spriteProjPass = m_passSerial;
            }
#endif
        } else {
            if (g.program != m_programs[mode]) {
                glUseProgram(m_programs[mode]);
                g.program = m_programs[mode];
            }
            if (m_projPass[mode] != m_passSerial) {
                glUniform4f(m_projLoc[mode], m_proj[0], m_proj[1], m_proj[2], m_proj[3]);
                m_projPass[mode] = m_passSerial;
            }
        }
    }
    if (g.depthTest != s.mesh) {
        if (s.mesh)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        g.depthTest = s.mesh;
    }
    if (s.mesh && !g.depthFuncSet) {
        glDepthFunc(GL_LEQUAL);
        g.depthFuncSet = true;
    }
    const bool blend = s.mode != ShadeMode::Opaque || s.mesh;
    if (g.blend != blend) {
        if (blend)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        g.blend = blend;
    }
    if (!g.blendKnown || g.blendMode != s.blend) {
        if (s.blend == BlendMode::Max) {
            glBlendEquation(GL_MAX);
        } else {
            glBlendEquation(GL_FUNC_ADD);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        }
        g.blendMode = s.blend;
        g.blendKnown = true;
    }
    if (g.colorWrite != s.colorWrite) {
        const GLboolean on = s.colorWrite ? GL_TRUE : GL_FALSE;
        glColorMask(on, on, on, on);
        g.colorWrite = s.colorWrite;
    }
    const bool stencil = s.stencil.enabled();
    if (g.stencilTest != stencil) {
        if (stencil)
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        g.stencilTest = stencil;
    }
    if (stencil) {
        const StencilState& want = s.stencil;
        StencilState& have = g.stencil;
        if (have.func != want.func || have.ref != want.ref || have.readMask != want.readMask) {
            const GLenum f = want.func == StencilFunc::Equal      ? GL_EQUAL
                             : want.func == StencilFunc::NotEqual ? GL_NOTEQUAL
                                                                  : GL_ALWAYS;
            glStencilFunc(f, want.ref, want.readMask);
            have.func = want.func;
            have.ref = want.ref;
            have.readMask = want.readMask;
        }
        if (have.op != want.op) {
            glStencilOp(GL_KEEP, GL_KEEP, want.op == StencilOp::Replace ? GL_REPLACE : GL_KEEP);
            have.op = want.op;
        }
        if (have.writeMask != want.writeMask) {
            glStencilMask(want.writeMask);
            have.writeMask = want.writeMask;
        }
    }
    if (g.scissorTest != s.scissor.enabled) {
        if (s.scissor.enabled)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        g.scissorTest = s.scissor.enabled;
    }
    if (s.scissor.enabled && !(g.scissor == s.scissor)) {
        glScissor(s.scissor.x, s.scissor.y, s.scissor.w, s.scissor.h);
        g.scissor = s.scissor;
    }
    const unsigned tex = textureFor(s.texture);
    if (g.texture != tex) {
        glBindTexture(GL_TEXTURE_2D, tex);
        g.texture = tex;
    }
    const unsigned sampler =
        s.texture.kind == TextureKind::Page && s.sampling == Sampling::Bilinear ? m_bilinear : 0;
    if (g.sampler != sampler) {
        glBindSampler(0, sampler);
        g.sampler = sampler;
    }
}

namespace {

// Whether the six indices at `i` are a quad as the drawer writes them: (b, b+1, b+2) and (b, b+2, b+3).
bool quadAt(const uint32_t* i) {
    const uint32_t b = i[0];
    return i[1] == b + 1 && i[2] == b + 2 && i[3] == b && i[4] == b + 2 && i[5] == b + 3;
}

// How many quads one draw may carry so that the software rasteriser still sees each as a rectangle:
// it takes the pairs of triangles of a draw as rectangles only while the draw's vertices, after the
// vertex shader, fit its vertex buffer of 4 KB (16 bytes for the position and each input of the
// fragment shader).
uint32_t rectQuadsPerDraw(ShadeMode mode) {
    return mode == ShadeMode::SdfText ? 8 : 16; // 5 inputs of 16 bytes, or at most 3
}

} // namespace

void GlRenderer::drawBatch(const DrawList& list, const Batch& b, bool rects) {
    const auto drawRange = [](uint32_t first, uint32_t count) {
        glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(first) * sizeof(uint32_t)));
    };
    if (!rects || b.state.mesh || b.indexCount < 12) {
        drawRange(b.firstIndex, b.indexCount);
        return;
    }
    // Runs of quads go in draws of a few each, the rest (hulls, rotated fans) as they come.
    const uint32_t* idx = list.indices.data();
    const uint32_t end = b.firstIndex + b.indexCount, perDraw = rectQuadsPerDraw(b.state.mode);
    uint32_t i = b.firstIndex;
    while (i < end) {
        const uint32_t from = i;
        if (i + 6 <= end && quadAt(idx + i)) {
            for (uint32_t q = 0; q < perDraw && i + 6 <= end && quadAt(idx + i); ++q) i += 6;
        } else {
            while (i < end && !(i + 6 <= end && quadAt(idx + i))) i += 3;
        }
        drawRange(from, i - from);
    }
}

void GlRenderer::draw(const DrawList& list, SpriteSheet& sheet, const SdfFont* font, unsigned framebuffer,
                      unsigned colorOnlyFramebuffer) {
    if (!m_program) return;
    // Between frames GL holds its initial values for everything we touch; the stencil write mask starts
    // all ones, which our copy models as a mask of 0xff.
    m_state = State{};
    m_state.stencil.writeMask = 0xff;
    m_state.fbo = framebuffer; // the caller's binding

    uploadPages(list, sheet, font);
    syncCaches(list);

    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.vertices.size() * sizeof(Vertex)), list.vertices.data(),
                 GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.indices.size() * sizeof(uint32_t)),
                 list.indices.data(), GL_STREAM_DRAW);
    if (!list.meshIndices.empty()) {
        glBindVertexArray(m_meshVao);
        glBindBuffer(GL_ARRAY_BUFFER, m_meshVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.meshVertices.size() * sizeof(MeshVertex)),
                     list.meshVertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.meshIndices.size() * sizeof(uint32_t)),
                     list.meshIndices.data(), GL_STREAM_DRAW);
        glBindVertexArray(m_vao);
    }
    m_meshMaterial[0] = m_meshMaterial[1] = -1;

    int screenW = 0, screenH = 0;
    bool clearColorSet = false;
    for (const Pass& pass : list.passes) {
        // On the software rasteriser, batches that need no depth or stencil draw into the target's
        // colour alone where there are enough of them in a row (each change of framebuffer ends its
        // scene): without a depth-stencil buffer it takes screen-aligned quads as rectangles, binned
        // and filled for far less than two triangles. A pass that opens with such a run clears its
        // colour there and its stencil when it first goes back to the whole target.
        const bool split = pass.target == Pass::Target::Screen && colorOnlyFramebuffer && m_rectDraws;
        bool stencilToClear = false;
        unsigned target = framebuffer;
        if (split) {
            m_runAfter.assign(pass.batches.size() + 1, 0);
            for (size_t k = pass.batches.size(); k-- > 0;) {
                const Batch& b = pass.batches[k];
                m_runAfter[k] = b.state.mesh || b.state.stencil.enabled() ? 0 : b.indexCount + m_runAfter[k + 1];
            }
            size_t first = 0;
            while (first < pass.batches.size() && !pass.batches[first].indexCount) ++first;
            if (first < pass.batches.size() && m_runAfter[first] >= kColorOnlyRun) {
                target = colorOnlyFramebuffer;
                stencilToClear = pass.clearStencil;
            }
        }
        if (pass.target == Pass::Target::Screen) {
            bindFramebuffer(target);
            screenW = pass.width;
            screenH = pass.height;
        } else {
            auto it = m_caches.find(pass.cacheId);
            if (it == m_caches.end()) continue;
            bindFramebuffer(it->second.fbo);
        }
        setViewport(pass.width, pass.height);
        // Each program takes the pass's projection when it first draws in the pass.
        m_proj[0] = 2.0f / float(pass.width);
        m_proj[1] = 2.0f / float(pass.height);
        m_proj[2] = m_proj[3] = -1.0f;
        ++m_passSerial;
        const auto clear = [&](bool color, bool stencil) {
            if (m_state.scissorTest) {
                glDisable(GL_SCISSOR_TEST);
                m_state.scissorTest = false;
            }
            GLbitfield bits = 0;
            if (color) {
                if (!m_state.colorWrite) {
                    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                    m_state.colorWrite = true;
                }
                glClearColor(pass.clear[0], pass.clear[1], pass.clear[2], pass.clear[3]);
                clearColorSet = true;
                bits |= GL_COLOR_BUFFER_BIT;
            }
            if (stencil) {
                if (m_state.stencil.writeMask != 0xff) {
                    glStencilMask(0xff);
                    m_state.stencil.writeMask = 0xff;
                }
                glClearStencil(0);
                bits |= GL_STENCIL_BUFFER_BIT;
            }
            glClear(bits);
        };
        if (pass.clearColor || (pass.clearStencil && !stencilToClear)) clear(pass.clearColor, pass.clearStencil && !stencilToClear);
        for (size_t k = 0; k < pass.batches.size(); ++k) {
            const Batch& b = pass.batches[k];
            if (!b.indexCount) continue;
            if (b.state.texture.kind == TextureKind::Page && b.state.texture.index < m_pageHeld.size() &&
                m_pageHeld[b.state.texture.index])
                continue; // its page is on its way up
            if (split) {
                if (!m_runAfter[k]) {
                    bindFramebuffer(framebuffer);
                    if (stencilToClear) clear(false, true);
                    stencilToClear = false;
                } else if (m_state.fbo != colorOnlyFramebuffer && m_runAfter[k] >= kColorOnlyRun) {
                    bindFramebuffer(colorOnlyFramebuffer);
                }
            }
            if (b.state.mesh != m_state.meshVao) {
                glBindVertexArray(b.state.mesh ? m_meshVao : m_vao);
                m_state.meshVao = b.state.mesh;
            }
            if (b.state.mesh && b.clearDepth) {
                if (m_state.scissorTest) {
                    glDisable(GL_SCISSOR_TEST);
                    m_state.scissorTest = false;
                }
                glClearDepthf(1.0f);
                glClear(GL_DEPTH_BUFFER_BIT);
            }
            apply(b.state);
            if (b.state.mesh) useMeshProgram(b.state, list.meshLight);
            drawBatch(list, b, split && m_state.fbo == colorOnlyFramebuffer);
        }
    }

    // A program this frame was the first to draw with came after the compiler was let go.
    if (m_linkedLate) releaseCompiler();

    // Back to GL's initial values for all we touched.
    if (clearColorSet) glClearColor(0, 0, 0, 0);
    if (m_state.program) glUseProgram(0);
#if !defined(__EMSCRIPTEN__)
    if (m_state.pipeline) glBindProgramPipeline(0);
#endif
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (m_state.texture) glBindTexture(GL_TEXTURE_2D, 0);
    if (m_state.sampler) glBindSampler(0, 0);
    if (m_state.blend) glDisable(GL_BLEND);
    if (m_state.blendKnown) {
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ZERO);
    }
    if (m_state.stencilTest) glDisable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    if (m_state.stencil.writeMask != 0xff) glStencilMask(0xff);
    if (m_state.scissorTest) glDisable(GL_SCISSOR_TEST);
    if (!m_state.colorWrite) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (m_state.depthTest) glDisable(GL_DEPTH_TEST);
    if (m_state.depthFuncSet) glDepthFunc(GL_LESS);
    bindFramebuffer(framebuffer);
    if (screenW > 0) {
        glScissor(0, 0, screenW, screenH);
        setViewport(screenW, screenH);
    }
    m_state = State{};
}

} // namespace cw
