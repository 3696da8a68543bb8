#include "platform/backend/gl/AssetLoader.h"

#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

// stb_image with internal linkage: this file is its only user.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace cw {

namespace {

bool fileExists(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return f.good();
}

bool holdsAtlas(const std::string& dir) { return !dir.empty() && fileExists(dir + "/atlas.json"); }

} // namespace

std::string findAssetsDir(const std::string& preferred) {
    if (holdsAtlas(preferred)) return preferred;
    if (const char* env = std::getenv("CW_ASSETS_DIR"); env && holdsAtlas(env)) return env;
#ifdef CW_GL_ASSETS_DIR
    if (holdsAtlas(CW_GL_ASSETS_DIR)) return CW_GL_ASSETS_DIR;
#endif
    if (const char* build = std::getenv("CW_BUILD_DIR"); build && holdsAtlas(std::string(build) + "/assets"))
        return std::string(build) + "/assets";
    return {};
}

bool readFileBytes(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) return false;
    const std::streamoff size = f.tellg();
    if (size < 0) return false;
    out.resize(size_t(size));
    f.seekg(0);
    return size == 0 || bool(f.read(reinterpret_cast<char*>(out.data()), size));
}

bool parseAtlasJson(const std::string& text, std::vector<std::string>& pages, std::vector<AtlasFrameRecord>& frames,
                    std::string* error) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("pages") || !j.contains("sprites")) {
        if (error) *error = "the atlas description is not {\"pages\": [...], \"sprites\": {...}}";
        return false;
    }
    try {
        for (const auto& p : j.at("pages")) pages.push_back(p.get<std::string>());
        for (const auto& [name, s] : j.at("sprites").items()) {
            AtlasFrameRecord r;
            r.name = name;
            r.page = s.at("page").get<int>();
            r.x = s.at("x").get<int>();
            r.y = s.at("y").get<int>();
            r.w = s.at("w").get<int>();
            r.h = s.at("h").get<int>();
            if (s.contains("pivot"))
                for (int i = 0; i < 2; ++i) r.pivot[i] = s.at("pivot").at(size_t(i)).get<float>();
            if (s.contains("border"))
                for (int i = 0; i < 4; ++i) r.border[i] = s.at("border").at(size_t(i)).get<float>();
            if (s.contains("ppu")) r.ppu = s.at("ppu").get<float>();
            if (r.page < 0 || size_t(r.page) >= pages.size() || r.w <= 0 || r.h <= 0 || r.ppu <= 0) {
                if (error) *error = "sprite \"" + name + "\" has a bad page, size or ppu";
                return false;
            }
            frames.push_back(std::move(r));
        }
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = std::string("atlas description: ") + e.what();
        return false;
    }
    return true;
}

bool loadAtlas(const std::string& dir, const std::string& name, SpriteSheet& sheet, std::string* error) {
    std::vector<uint8_t> bytes;
    const std::string jsonPath = dir + "/" + name + ".json";
    if (!readFileBytes(jsonPath, bytes)) {
        if (error) *error = "cannot read " + jsonPath;
        return false;
    }
    std::vector<std::string> pages;
    std::vector<AtlasFrameRecord> frames;
    if (!parseAtlasJson(std::string(bytes.begin(), bytes.end()), pages, frames, error)) return false;

    // Pages are measured now and decoded when a frame first draws from them.
    std::vector<uint32_t> pageIndex;
    std::vector<std::pair<int, int>> pageSize;
    for (const std::string& file : pages) {
        const std::string path = dir + "/" + file;
        if (!readFileBytes(path, bytes)) {
            if (error) *error = "cannot read " + path;
            return false;
        }
        int w = 0, h = 0, n = 0;
        if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n)) {
            if (error) *error = path + ": " + stbi_failure_reason();
            return false;
        }
        auto png = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
        bytes = {};
        auto decode = [png, path, w, h]() {
            int dw = 0, dh = 0, dn = 0;
            stbi_uc* px = stbi_load_from_memory(png->data(), int(png->size()), &dw, &dh, &dn, 4);
            std::vector<uint8_t> rgba;
            if (px && dw == w && dh == h) rgba.assign(px, px + size_t(w) * size_t(h) * 4);
            else logError("atlas page " + path + " does not decode: " + (px ? "size changed" : stbi_failure_reason()));
            if (px) stbi_image_free(px);
            png->clear();
            png->shrink_to_fit();
            return rgba;
        };
        pageIndex.push_back(sheet.addPage(w, h, {}, std::move(decode)));
        pageSize.push_back({w, h});
    }
    for (const AtlasFrameRecord& r : frames) {
        const auto [pw, ph] = pageSize[size_t(r.page)];
        SpriteFrame f;
        f.page = pageIndex[size_t(r.page)];
        f.u0 = float(r.x) / float(pw);
        f.u1 = float(r.x + r.w) / float(pw);
        f.vTop = float(r.y) / float(ph);
        f.vBottom = float(r.y + r.h) / float(ph);
        f.width = r.w;
        f.height = r.h;
        f.pivot = {r.pivot[0], r.pivot[1]};
        for (int i = 0; i < 4; ++i) f.border[i] = r.border[i];
        f.ppu = r.ppu;
        sheet.addFrame(r.name, f);
    }
    return true;
}

} // namespace cw
