#include "platform/backend/gl/Renderer.h"

#include "platform/Log.h"
#include "platform/backend/gl/AssetLoader.h"
#include "platform/backend/gl/GlRenderer.h"
#include "platform/backend/gl/SdfFont.h"

#include <algorithm>

namespace cw {

Renderer::Renderer() : m_font(std::make_unique<SdfFont>()) {}

Renderer::~Renderer() = default;

bool Renderer::init(const std::string& assetsDir, std::string* error) {
    m_gl = std::make_unique<GlRenderer>();
    if (!m_gl->init(error)) return false;

    m_assetsDir = findAssetsDir(assetsDir);
    if (m_assetsDir.empty()) {
        logWarning("renderer: no assets folder with atlas.json (set CW_ASSETS_DIR); drawing without the atlas");
    } else {
        std::string why;
        m_hasAtlas = loadAtlas(m_assetsDir, "atlas", m_sheet, &why);
        if (!m_hasAtlas) logWarning("renderer: atlas not loaded: " + why);
        std::vector<uint8_t> bytes;
        if (readFileBytes(m_assetsDir + "/font.ttc", bytes)) {
            m_hasFont = m_font->load(std::move(bytes), &why);
            if (!m_hasFont) logWarning("renderer: font.ttc not loaded: " + why);
        } else {
            logWarning("renderer: no font.ttc in " + m_assetsDir + "; texts will not draw");
        }
    }
    m_drawer = std::make_unique<SceneDrawer>(m_sheet, m_hasFont ? m_font.get() : nullptr);
    // A cache texture never exceeds what the GPU takes.
    m_drawer->options().cache.maxTexture = std::min(m_drawer->options().cache.maxTexture, m_gl->maxTextureSize());
    return true;
}

void Renderer::render(Engine& engine, unsigned framebuffer, int width, int height) {
    if (!m_gl || width <= 0 || height <= 0) return;
    const DrawList& list = m_drawer->build(engine, width, height);
    m_gl->draw(list, m_sheet, m_hasFont ? m_font.get() : nullptr, framebuffer);
}

} // namespace cw
