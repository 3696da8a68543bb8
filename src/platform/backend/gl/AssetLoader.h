#pragma once
// Loading what the art pipeline builds (cmake/Art.cmake): the texture atlas (`<name>.json` and its
// `<name>_<i>.png` pages) and the font (`font.ttc`), from one assets folder.
//
// Implements: atlas description parsing (nlohmann-json), PNG decoding (stb_image), the search for the
// assets folder. Does not: watch files, or load anything but the atlas and the font. Uses only std and
// header-only libraries.
#include "platform/render/SpriteSheet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cw {

// The first of these folders that holds atlas.json: `preferred`, $CW_ASSETS_DIR, the build's assets folder
// (compiled in), $CW_BUILD_DIR/assets. Empty when none does.
std::string findAssetsDir(const std::string& preferred = {});

bool readFileBytes(const std::string& path, std::vector<uint8_t>& out);

// Whether atlas pages decode on worker threads (all but a browser build without threads).
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kAtlasDecodesInBackground = true;
#else
constexpr bool kAtlasDecodesInBackground = false;
#endif

// Adds the atlas's pages and frames to `sheet`. False, with a reason, when the description or a page's
// header cannot be read; the sheet then holds whatever was added before the failure. The pages' pixels
// (and, with threads, their mip levels) are decoded on worker threads started here; a page's `load`
// waits for its own. Without threads `load` decodes.
bool loadAtlas(const std::string& dir, const std::string& name, SpriteSheet& sheet, std::string* error);

// Parses an atlas description (tools/atlaspack/AtlasPack.h) against the sizes of its pages.
struct AtlasFrameRecord {
    std::string name;
    int page = 0, x = 0, y = 0, w = 0, h = 0;
    float pivot[2] = {0.5f, 0.5f};
    float border[4] = {0, 0, 0, 0};
    float ppu = 1;
    bool opaque = false;
};
bool parseAtlasJson(const std::string& text, std::vector<std::string>& pages,
                    std::vector<AtlasFrameRecord>& frames, std::string* error);

} // namespace cw
