#pragma once
// The renderer of the desktop and the browser: the scene drawer (render/SceneDrawer.h) over the GL ES 3
// replay (GlRenderer.h), with the atlas and the font of the art pipeline.
//
// Implements: loading the assets, building and drawing one frame of an engine's scene into a framebuffer.
// Does not: own the GL context or the window (the SDL and web back-ends do), step the engine, or present
// the frame.
#include "platform/backend/gl/AssetLoader.h"
#include "platform/backend/gl/GlRenderer.h"
#include "platform/render/SceneDrawer.h"

#include <memory>
#include <string>

namespace cw {

class Engine;
class SdfFont;

class Renderer {
public:
    Renderer();
    ~Renderer(); // needs the GL context current
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current GL ES 3 context. Loads atlas.json, its pages and font.ttc from the assets folder
    // (findAssetsDir(assetsDir)); without them it still draws run-time sprites, plain rects and no text,
    // and logs a warning. False only when GL itself fails.
    // With upload contexts (GlRenderer::streamPages), the pages go up on threads of their own from here
    // on and the first frames take what they draw first; without, all go up here.
    bool init(const std::string& assetsDir, std::string* error,
              std::vector<GlRenderer::UploadContext> uploads = {});
    // Once the first frame is on screen: the upload threads go on to the pages other than the first
    // scene's own (the rest of what it may draw, then what the scenes after it draw), the shader
    // programs that frame did not draw with are linked (but text's and the meshes', left to the first
    // frame that draws them) and the shader compiler is released.
    void firstFrameShown();
    // More upload threads after init() (one per context), when it was given some.
    void addUploadContexts(std::vector<GlRenderer::UploadContext> uploads) {
        if (m_gl) m_gl->addUploadContexts(std::move(uploads));
    }
    // The part of init() that needs no GL: finds the assets, reads the atlas description and the font
    // and starts decoding the pages. Called before the window and its context are made, the decoding
    // runs while they are; init() calls it when nobody did, and then uploads every page before the
    // first frame, so no frame waits on art.
    void prefetch(const std::string& assetsDir);
    // On: keeps in memory only the atlas pages the active scene draws from (the shared ones and its
    // groups) and, streamed in on the upload threads, those of the scenes that may follow it (for a
    // scene the atlas's "cues" name, once it has cued its end: SceneManager::cueNextScene); the
    // rest are released when the scene changes (a frame that draws from one loads it again). Turned
    // on before init(), `firstScene` is the one whose pages go up first. Off (the default, and always
    // without groups in the atlas): every page is kept.
    void manageResidency(bool on, std::string firstScene = {});
    // The size in pixels of what the frames will be drawn into: the pages of screen sprites go up
    // without the levels a screen of that size never samples (GlRenderer::setScreenDensity). Called
    // before init(), it sets the levels the pages first go up at; render() follows the size after.
    void setScreenSize(int width, int height);
    // Which scenes draw from which pages (from the atlas; more may be added).
    AtlasGroups& pageGroups() { return m_groups; }

    // Builds and draws one frame of the engine's scene into `framebuffer` (0: the window's) of
    // width x height pixels; `colorOnlyFramebuffer`: its colour buffer alone (GlRenderer::draw).
    void render(Engine& engine, unsigned framebuffer, int width, int height, unsigned colorOnlyFramebuffer = 0);

    SpriteSheet& sprites() { return m_sheet; }
    SceneDrawer& drawer() { return *m_drawer; }
    SceneDrawer::Options& options() { return m_drawer->options(); }
    const SceneDrawer::Stats& stats() const { return m_drawer->stats(); }
    // What the last render() spent building the draw list and replaying it through GL (ms).
    struct Timing {
        float build = 0, submit = 0;
    };
    const Timing& lastTiming() const { return m_timing; }
    bool hasAtlas() const { return m_hasAtlas; }
    bool hasFont() const { return m_hasFont; }
    const std::string& assetsDir() const { return m_assetsDir; }

private:
    SpriteSheet m_sheet;
    std::unique_ptr<SdfFont> m_font;
    std::unique_ptr<SceneDrawer> m_drawer;
    std::unique_ptr<GlRenderer> m_gl;
    std::string m_assetsDir;
    bool m_hasAtlas = false, m_hasFont = false, m_prefetched = false;
    AtlasGroups m_groups;
    bool m_residency = false;
    std::string m_scene; // the scene the resident pages are for
    int m_screenW = 0, m_screenH = 0;
    float m_pendingDensity = 0; // set before init()
    bool m_nextCued = false; // the scene had cued its end when the resident pages were chosen
    void applyResidency(const std::string& scene, bool nextCued);
    Timing m_timing;
};

} // namespace cw
