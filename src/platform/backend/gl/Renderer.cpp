#include "platform/backend/gl/Renderer.h"

#include "platform/Engine.h"
#include "platform/SceneManager.h"
#include "platform/Log.h"
#include "platform/backend/gl/AssetLoader.h"
#include "platform/backend/gl/GlRenderer.h"
#include "platform/backend/gl/SdfFont.h"
#include "platform/ui/Ui.h"

#include <algorithm>
#include <chrono>

namespace cw {

Renderer::Renderer() : m_font(std::make_unique<SdfFont>()) {}

Renderer::~Renderer() = default;

void Renderer::prefetch(const std::string& assetsDir) {
    if (m_prefetched) return;
    m_prefetched = true;
    m_assetsDir = findAssetsDir(assetsDir);
    if (m_assetsDir.empty()) {
        logWarning(
            "renderer: no assets folder with atlas.json (set CW_ASSETS_DIR); drawing without the atlas");
        return;
    }
    std::string why;
    m_hasAtlas = loadAtlas(m_assetsDir, "atlas", m_sheet, &why, &m_groups);
    if (!m_hasAtlas) logWarning("renderer: atlas not loaded: " + why);
    const uint8_t* fontData = nullptr;
    size_t fontSize = 0;
    if (auto font = mapFileBytes(m_assetsDir + "/font.ttc", fontData, fontSize)) {
        m_hasFont = m_font->load(std::move(font), fontData, fontSize, &why);
        if (!m_hasFont) logWarning("renderer: font.ttc not loaded: " + why);
    } else {
        logWarning("renderer: no font.ttc in " + m_assetsDir + "; texts will not draw");
    }
}

void Renderer::manageResidency(bool on, std::string firstScene) {
    m_residency = on;
    m_scene = std::move(firstScene);
}

void Renderer::applyResidency(const std::string& scene, bool nextCued) {
    m_scene = scene;
    m_nextCued = nextCued;
    if (!m_gl || m_groups.empty()) return;
    const std::vector<uint8_t> wanted = m_groups.wanted(m_sheet.pages().size(), scene, nextCued);
    m_gl->releasePages(m_sheet, wanted);
    m_gl->previewPages(m_sheet, wanted);
    m_gl->requestPages(m_sheet, wanted);
}

void Renderer::setScreenSize(int width, int height) {
    if (width == m_screenW && height == m_screenH) return;
    m_screenW = width;
    m_screenH = height;
    // The canvas scaler fits the reference canvas into the screen.
    const float pxPerUnit = std::min(float(width) / Canvas::kReferenceWidth, float(height) / Canvas::kReferenceHeight);
    if (m_gl) m_gl->setScreenDensity(m_sheet, pxPerUnit);
    else m_pendingDensity = pxPerUnit;
}

bool Renderer::init(const std::string& assetsDir, std::string* error,
                    std::vector<GlRenderer::UploadContext> uploads) {
    prefetch(assetsDir);
    m_gl = std::make_unique<GlRenderer>();
    if (m_pendingDensity > 0) m_gl->setScreenDensity(m_sheet, m_pendingDensity);
    // Only the first scene's pages when it is known (those it draws first), else every page.
    std::vector<uint8_t> wanted;
    if (m_residency && !m_groups.empty()) wanted = m_groups.wanted(m_sheet.pages().size(), m_scene);
    // The upload thread starts before the shaders are compiled, so both run at once.
    // Until the first frame is on screen, the threads put up only what that frame draws: the first
    // scene's own pages (its shared pages, when it draws from them, that frame uploads itself).
    if (kAtlasDecodesInBackground && !uploads.empty()) {
        if (m_residency && !m_groups.empty()) m_gl->holdPagesBelow(3);
        m_gl->streamPages(m_sheet, std::move(uploads), wanted);
    }
    if (!m_gl->init(error)) return false;
    // With the pages decoding in the background and no thread to upload them, the first scene's go up
    // now (the rest when first drawn); without threads, each is decoded and uploaded when first drawn.
    if (kAtlasDecodesInBackground && !m_gl->streaming()) {
        for (uint8_t& w : wanted)
            w = w >= 2;
        m_gl->uploadAllPages(m_sheet, wanted);
    }
    m_drawer = std::make_unique<SceneDrawer>(m_sheet, m_hasFont ? m_font.get() : nullptr);
    // A cache texture never exceeds what the GPU takes.
    m_drawer->options().cache.maxTexture =
        std::min(m_drawer->options().cache.maxTexture, m_gl->maxTextureSize());
    return true;
}

void Renderer::firstFrameShown() {
    if (!m_gl) return;
    m_gl->holdPagesBelow(0);
    m_gl->linkAllPrograms();
}

void Renderer::render(Engine& engine, unsigned framebuffer, int width, int height, unsigned colorOnlyFramebuffer) {
    if (!m_gl || width <= 0 || height <= 0) return;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<float, std::milli>(d).count(); };
    const auto t0 = Clock::now();
    setScreenSize(width, height);
    if (m_residency && (engine.scenes().activeSceneName() != m_scene || engine.scenes().nextSceneCued() != m_nextCued))
        applyResidency(engine.scenes().activeSceneName(), engine.scenes().nextSceneCued());
    const DrawList& list = m_drawer->build(engine, width, height);
    const auto t1 = Clock::now();
    m_gl->draw(list, m_sheet, m_hasFont ? m_font.get() : nullptr, framebuffer, colorOnlyFramebuffer);
    m_timing.build = ms(t1 - t0);
    m_timing.submit = ms(Clock::now() - t1);
}

} // namespace cw
