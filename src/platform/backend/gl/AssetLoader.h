#pragma once
// Loading what the art pipeline builds (cmake/Art.cmake): the texture atlas (`<name>.json` and its
// `<name>_<i>.png` pages) and the font (`font.ttc`), from one assets folder.
//
// Implements: atlas description parsing (nlohmann-json), PNG decoding (stb_image), the search for the
// assets folder. Does not: watch files, or load anything but the atlas and the font. Uses only std and
// header-only libraries.
#include "platform/render/SpriteSheet.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cw {

// The first of these folders that holds atlas.json: `preferred`, $CW_ASSETS_DIR, the build's assets folder
// (compiled in), $CW_BUILD_DIR/assets. Empty when none does.
std::string findAssetsDir(const std::string& preferred = {});

bool readFileBytes(const std::string& path, std::vector<uint8_t>& out);
// The file's bytes at `data` (`size` of them) for as long as the returned owner lives: mapped where the
// system can (only what is read of it is ever in memory), else read. Null when it cannot be read.
std::shared_ptr<const void> mapFileBytes(const std::string& path, const uint8_t*& data, size_t& size);

// Whether atlas pages decode on worker threads (all but a browser build without threads).
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kAtlasDecodesInBackground = true;
#else
constexpr bool kAtlasDecodesInBackground = false;
#endif

// Which scenes draw from which pages (the description's "groups" and "follows"). A page in no group is
// shared: every scene may draw from it; so may every scene from a group whose scenes are "*" (shared
// sprites on pages of their own, small ones that a first frame waits for sooner).
struct AtlasGroups {
    struct Group {
        std::string name;
        std::vector<std::string> scenes;
        std::vector<uint32_t> pages; // sheet page indices
        // No scene keeps its pages: they go up when first drawn from, on the upload threads (what
        // draws from them shows once they are up), and go at the next change of scene that nothing
        // still draws them through ("shown": panels, ads).
        bool shown = false;
    };
    std::vector<Group> groups;
    std::map<std::string, std::vector<std::string>, std::less<>> follows; // scene -> the scenes that may come next
    // Scenes that cue their end (SceneManager::cueNextScene): the pages of the scenes that may follow
    // one are wanted only once it has ("cues").
    std::vector<std::string> cues;
    uint32_t firstPage = 0, pageCount = 0; // the atlas's pages in the sheet
    std::vector<uint32_t> screenPages;     // pages of screen sprites only ("screenPages")

    bool empty() const { return groups.empty(); }
    // Per sheet page (`sheetPages` of them), the order to load it in: 3 for the pages of the groups that
    // name `scene` (or every scene), which its first frames draw from; 2 for the shared pages (and
    // pages outside the atlas); 1 when only a scene that may follow it draws from it (for a scene of
    // `cues`, once it has cued its end: `nextCued`); 0 otherwise.
    std::vector<uint8_t> wanted(size_t sheetPages, std::string_view scene, bool nextCued = false) const;
};

// Adds the atlas's pages and frames to `sheet` (and, given `groups`, which scenes need which pages).
// False, with a reason, when the description or a page's header cannot be read; the sheet then holds
// whatever was added before the failure. A page's `load` fills its pixels (and, with threads, its mip
// levels) and may be called again after the pixels were dropped. A PNG page without a raw one beside it
// decodes on a worker thread started here (with threads), and its first `load` waits for it. A page file
// that is not there yet (the browser fetches some after the first frame) loads nothing until it is,
// when the description gives the page's size.
bool loadAtlas(const std::string& dir, const std::string& name, SpriteSheet& sheet, std::string* error,
               AtlasGroups* groups = nullptr);

// Parses an atlas description (tools/atlaspack/AtlasPack.h) against the sizes of its pages.
struct AtlasFrameRecord {
    std::string name;
    int page = 0, x = 0, y = 0, w = 0, h = 0;
    float pivot[2] = {0.5f, 0.5f};
    float border[4] = {0, 0, 0, 0};
    float ppu = 1;
    bool opaque = false;
    std::vector<std::array<float, 2>> hull; // page pixels from the sprite's top-left
};
// `pageSizes` gets the pages' sizes where the description gives them ("pageSizes"), else stays empty.
bool parseAtlasJson(const std::string& text, std::vector<std::string>& pages,
                    std::vector<AtlasFrameRecord>& frames, std::string* error, AtlasGroups* groups = nullptr,
                    std::vector<std::pair<int, int>>* pageSizes = nullptr);

} // namespace cw
