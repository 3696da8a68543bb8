#pragma once
// Replays a DrawList with OpenGL ES 3.0 (WebGL2-compatible calls only, but for program pipelines where the GL
// has them: ES 3.1).
//
// Implements: a shader program per shade mode (where the GL runs program pipelines, a fragment stage per
// mode beside one vertex stage), one streamed vertex and index buffer per frame, the
// sprite-sheet and glyph pages as textures (uploaded when their version moves), a sampler without mip
// levels for pages drawn near 1:1, the stamp-cache render textures, premultiplied and MAX blending
// (none for opaque sprites), stencil and scissor per batch; mesh batches with their own
// program (per-pixel directional light, ambient, rim and Blinn-Phong highlight) and buffers, depth tested
// (LEQUAL, depth writes on) against the target's depth buffer, which the first mesh batch clears.
// On Mesa's software rasteriser (llvmpipe), given a colour-only twin of the target, the screen pass's
// long runs of batches without depth or stencil go there, their quads 16 to a draw call: llvmpipe then
// bins and fills screen-aligned quads as rectangles (about a third off a frame of 10,000 sprites).
// Does not: create the context (the SDL and web back-ends do), read any GL state back, or draw anything
// not in the list.
//
// GL state: the renderer keeps its own copy of every state it sets and only issues calls that change
// something. At the end of draw() every state it touched is back at GL's initial value (program, pipeline, vertex
// array, buffers, texture and sampler binding, blend, stencil, scissor, colour mask, depth test and function, pixel
// unpack alignment), with the
// target framebuffer bound and the viewport covering it; it expects the same on entry.
#include "platform/render/DrawList.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace cw {

class SpriteSheet;
class SdfFont;
struct SpritePage;

class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer(); // needs the context current, like every call
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    bool init(std::string* error);
    // Links the sprite programs no frame has drawn with yet (they are otherwise linked when first
    // needed), then releases the shader compiler; leaves no program bound. Text's program and the mesh
    // program (few scenes draw them) are left to the first frame that draws with them, which releases
    // the compiler again.
    void linkAllPrograms();
    // Draws the list; the screen pass goes to `framebuffer` (0: the window's). `colorOnlyFramebuffer`,
    // when not 0, has the same colour buffer and no depth or stencil: on the software rasteriser the
    // batches that need neither go there (see draw()).
    void draw(const DrawList& list, SpriteSheet& sheet, const SdfFont* font, unsigned framebuffer,
              unsigned colorOnlyFramebuffer = 0);
    // Uploads every page of the sheet that is not up to date (waiting for pages still decoding), so
    // that no frame has to; leaves the texture binding at 0. With `wanted`, only the pages it marks.
    void uploadAllPages(SpriteSheet& sheet, const std::vector<uint8_t>& wanted = {});

    // A context that shares this one's objects, for a thread of ours: `makeCurrent` makes it current on
    // the calling thread (false when it cannot), `release` lets it go there.
    struct UploadContext {
        std::function<bool()> makeCurrent;
        std::function<void()> release;
    };
    // Starts upload threads, one per context, that stay until the renderer goes, and gives them the
    // pages `wanted` marks (as requestPages; empty: every page not up to date). Needs no current
    // context, may come before init(). A frame that draws from a page not there yet uploads it itself,
    // or waits for the thread that is on it; if no context can be made current, the next frame uploads
    // what is asked for.
    void streamPages(SpriteSheet& sheet, std::vector<UploadContext> contexts, const std::vector<uint8_t>& wanted = {});
    // More upload threads, one per context, for the list streamPages started (none when it was given no
    // context or was not called).
    void addUploadContexts(std::vector<UploadContext> contexts);
    // The upload threads leave the pages asked for below `priority` on the list until this is called
    // again with a lower one (0: none held); a frame that draws from one still uploads it.
    void holdPagesBelow(uint8_t priority);
    // Puts the pages `wanted` marks (a priority per sheet page, 0: not wanted; empty: all at 1) that are
    // not up to date on the upload threads' list, the higher priorities first.
    void requestPages(SpriteSheet& sheet, const std::vector<uint8_t>& wanted);
    // Frees the textures of the atlas pages `keep` does not mark and takes them off the upload list;
    // drawing or asking for one later loads it again.
    void releasePages(SpriteSheet& sheet, const std::vector<uint8_t>& keep);
    // The screen's pixels per canvas unit: the pages of screen sprites (SpritePage::screenPpu) go up
    // from the first level that still covers it (SpritePage::firstLevel). Pages already up at another
    // level go up again on the upload threads while the old texture draws (without threads, by the
    // next frame that draws them). Before the first upload, it sets the level they first go up at.
    void setScreenDensity(SpriteSheet& sheet, float pxPerUnit);
    // The world pages (not screen pages) that `wanted` marks as only a next scene's (priority 1) go up
    // from level 1, a quarter of their memory: a scene's first frames do not zoom in, and a page goes up
    // in full (as setScreenDensity's pages go up again) once it is wanted at any other priority.
    void previewPages(SpriteSheet& sheet, const std::vector<uint8_t>& wanted);
    // Whether upload threads were started (streamPages).
    bool streaming() const { return !m_streamers.empty(); }
    // Frees every GL object (also done by the destructor).
    void release();

    int maxTextureSize() const { return m_maxTexture; }

private:
    struct Cache {
        unsigned texture = 0, fbo = 0;
        int width = 0, height = 0;
    };
    struct PageTex {
        unsigned texture = 0;
        uint32_t version = 0;
    };

    void uploadPages(const DrawList& list, SpriteSheet& sheet, const SdfFont* font);
    void uploadPage(SpritePage& page, PageTex& tex);
    void adoptStreamed(SpriteSheet& sheet, bool all);
    void stopStreaming();

    // Pages on their way through streamPages(), guarded by m_jobsMutex.
    struct StreamJob {
        enum class State : uint8_t { Waiting, Uploading, Done } state = State::Waiting;
        size_t page = 0;
        int width = 0, height = 0;
        uint32_t version = 0;
        uint8_t priority = 1;
        bool cancelled = false; // released while a thread was on it
        std::function<void(SpritePage&)> load;
        std::function<bool(const std::function<void(int, int, int, const uint8_t*)>&, int)> readBands;
        int bandLevels = 0;
        std::function<bool(const std::function<void(int, int, int, const uint8_t*)>&, int)> readBlocks;
        int blockFormat = 0, blockLevels = 0;
        int firstLevel = 0;
        bool refresh = false; // a screen page going up again at another level while its old texture draws
        unsigned texture = 0;
        int levels = 0;
        // A job for page `page` of the sheet, with `p`'s size, version, ways to fill it and first level.
        static StreamJob of(const SpritePage& p, size_t page, uint8_t priority);
        SpritePage pageToMake() const; // an empty page of the size, with the ways to fill it
    };
    std::list<StreamJob> m_jobs; // the threads hold on to the one they are on
    std::mutex m_jobsMutex;
    std::condition_variable m_jobDone, m_jobWork;
    bool m_stopStreams = true; // no upload threads (yet)
    std::vector<std::thread> m_streamers;
    size_t m_streamerCount = 0, m_failedStreamers = 0;
    uint8_t m_heldBelow = 0;
    bool m_streamFailed = false; // no thread could make its context current
    void syncCaches(const DrawList& list);
    // Sets page `i` to go up from `level` (SpritePage::firstLevel); a page up or going up at another
    // level gets a job that puts it up again. True when that job is a new one. Holds m_jobsMutex.
    bool retarget(SpriteSheet& sheet, size_t i, int level);
    std::vector<uint8_t> m_previewed; // per page: up from level 1 for a next scene (previewPages)
    void drawBatch(const DrawList& list, const Batch& b, bool rects);
    unsigned textureFor(const TextureRef& ref) const;
    void apply(const BatchState& s);
    bool linkProgram(int mode, std::string* error);
    bool linkMeshProgram(std::string* error);
    void releaseCompiler();
    void initMeshBuffers();
    void useMeshProgram(const BatchState& s, const MeshLight& light);
    void bindFramebuffer(unsigned fbo);
    void setViewport(int w, int h);

    static constexpr int kModes = 6; // one program per ShadeMode
    // With program pipelines (m_spriteVsProgram set), m_programs hold the fragment stage alone and
    // m_pipelines put each with the one vertex stage; else each is a whole program.
    unsigned m_programs[kModes] = {};
    unsigned m_pipelines[kModes] = {};
    bool m_programTried[kModes] = {}, m_meshTried = false; // a program that failed is not tried again
    bool m_compilerReleased = false, m_linkedLate = false;   // linkAllPrograms() ran; a link came after it
    unsigned m_spriteVs = 0;        // the vertex shader the whole programs link with, until the compiler goes
    unsigned m_spriteVsProgram = 0; // the pipelines' vertex stage
    int m_spriteProjLoc = -1;
    uint64_t m_spriteProjPass = 0;
    int m_projLoc[kModes] = {-1, -1, -1, -1, -1, -1};
    unsigned m_bilinear = 0; // the sampler of Sampling::Bilinear (pages keep their levels for the rest)
    uint64_t m_projPass[kModes] = {};
    uint64_t m_passSerial = 0;
    float m_proj[4] = {1, 1, -1, -1};
    unsigned m_program = 0, m_vao = 0, m_vbo = 0, m_ibo = 0; // m_program: set once init succeeded
    int m_maxTexture = 2048;
    // Mesa's software rasteriser: quads drawn a few per call into a colour-only target (drawBatch).
    bool m_rectDraws = false;
    static constexpr uint32_t kColorOnlyRun = 6 * 32; // indices in a row worth a change of target
    std::vector<uint32_t> m_runAfter; // per batch of a pass: indices in the run of colour-only batches from it
    std::vector<PageTex> m_pages, m_glyphPages;
    std::unordered_map<uint32_t, Cache> m_caches;
    std::vector<uint8_t> m_pageUsed;
    std::vector<uint8_t> m_pageHeld; // per page: drawn this frame but still on its way up (whenShown)
    // Queues a whenShown page for the upload threads; false when there are none to take it.
    bool askForShown(const SpritePage& p, size_t page);

    // Meshes.
    unsigned m_meshProgram = 0, m_meshVao = 0, m_meshVbo = 0, m_meshIbo = 0;
    int m_meshProjLoc = -1, m_meshToLightLoc = -1, m_meshLightLoc = -1, m_meshAmbientLoc = -1,
        m_meshRimLoc = -1, m_meshMaterialLoc = -1;
    uint64_t m_meshProjPass = 0;
    float m_meshMaterial[2] = {-1, -1};

    // The GL state as we last set it (GL's initial values between frames).
    struct State {
        unsigned fbo = 0, texture = 0, program = 0, pipeline = 0, sampler = 0;
        int viewportW = -1, viewportH = -1;
        bool blend = false, stencilTest = false, scissorTest = false, colorWrite = true;
        bool depthTest = false, depthFuncSet = false, meshVao = false;
        BlendMode blendMode = BlendMode::PremultipliedOver;
        bool blendKnown = false; // the blend function and equation were set by us this frame
        StencilState stencil;
        ScissorRect scissor;
    } m_state;
};

} // namespace cw
