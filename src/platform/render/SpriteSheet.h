#pragma once
// The sprites the renderer can draw: texture pages and named frames in them.
//
// Pages come from the build's atlas (`<name>_<i>.png` + `<name>.json`, see tools/atlaspack/AtlasPack.h)
// and from sprites made at run time (tests, generated textures), which are shelf-packed into pages of
// their own. Pixels are straight RGBA8, rows from the top; the back-end uploads a page when its version
// moves and may drop the pixels of pages that will not change again.
#include "platform/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cw {

struct SpriteFrame {
    uint32_t page = 0;
    float u0 = 0, u1 = 0;           // left and right texture coordinate
    float vTop = 0, vBottom = 0;    // texture v of the sprite's top and bottom rows
    int width = 0, height = 0;      // page pixels
    Vec2 pivot{0.5f, 0.5f};         // normalised, origin bottom-left
    float border[4] = {0, 0, 0, 0}; // nine-slice border in page pixels: left, bottom, right, top
    float ppu = 1;                  // page pixels per canvas unit
    bool opaque = false;            // every texel (and the edge repeated round it) has alpha 255
    // A convex polygon (normalised like the pivot) outside which the frame shows nothing, when it
    // leaves out enough of the rect to be worth drawing large pictures with; hullCount 0: none.
    static constexpr int kMaxHull = 8;
    uint8_t hullCount = 0;
    Vec2 hull[kMaxHull];
    bool sliced() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
    // Size in canvas units at the zoom it was rasterised at.
    Vec2 naturalSize() const { return {float(width) / ppu, float(height) / ppu}; }
};

// Mip levels below level 0 that atlas pages are sampled with: two cover a 1.5x atlas on a half-size
// window; deeper ones would bleed between neighbouring sprites of a page.
constexpr int kPageMipLevels = 2;

struct SpritePage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // may be empty once uploaded (see `keepPixels`), or until first use
    // Mip levels 1, 2, ... made with the pixels (each halveRgba() of the one above); empty: the
    // back-end makes its own.
    std::vector<std::vector<uint8_t>> mips;
    uint32_t version = 1;    // bumps when the pixels change
    bool keepPixels = false; // run-time pages keep theirs: later sprites are packed into them
    // Fills `rgba` (and maybe `mips`) before the page's first upload; atlas pages decode on worker
    // threads from start-up, and this waits for them.
    std::function<void(SpritePage&)> load;
    // Pages ready to upload as they are can hand their pixels over in bands of rows instead, level by
    // level (from `firstLevel` down, each from its top row), so that no whole copy of the page need be
    // in memory: `sink(level, firstRow, rows, pixels)`. False when the pixels cannot be read (then
    // `load` is the way). `bandLevels` is how many levels below level 0 it hands over.
    using BandSink = std::function<void(int level, int firstRow, int rows, const uint8_t* rgba)>;
    std::function<bool(const BandSink&, int firstLevel)> readBands;
    int bandLevels = 0;
    // Pages the build also block-compressed (tools/atlaspack/BlockCompress.h) hand over their blocks
    // the same way, for a GL that samples them as they are (a quarter of RGBA8's memory; an eighth for a
    // BC1 page): `blockFormat` 1 (BC1) or 3 (BC3), 0 for none. The sink gets texel rows (a multiple of 4
    // but where a band reaches the bottom of its level) and the bytes of their blocks.
    int blockFormat = 0;
    int blockLevels = 0;
    std::function<bool(const BandSink&, int firstLevel)> readBlocks;
    // A page of screen sprites only (never zoomed by a camera): the fewest page pixels per canvas unit
    // among them. 0: a page a camera may zoom, kept whole.
    float screenPpu = 0;
    // The level its texture starts at: the renderer leaves out the levels of a screen page that a small
    // screen never samples (GlRenderer::setScreenDensity), and level 0 of a world page only a scene that
    // may come next draws from, until that scene is on (GlRenderer::previewPages). Frames keep their
    // texture coordinates.
    int firstLevel = 0;
    // A page of art shown now and then (panels, ads: AtlasGroups::Group::shown): with upload threads,
    // a frame that draws from it before it is up asks for it and leaves out what it would draw from it.
    bool whenShown = false;
};

// The mip level below `src` (w x h straight RGBA8): floor(w / 2) x floor(h / 2), at least 1 x 1, each
// texel the mean of its 2x2 block, each pair averaged with rounding, first along the rows (an odd last
// row or column is dropped, as GL's own levels do). tools/atlaspack makes its raw pages' levels alike.
std::vector<uint8_t> halveRgba(const std::vector<uint8_t>& src, int w, int h);

class SpriteSheet {
public:
    SpriteSheet();

    // Adds an atlas page (pixels moved in, or made by `load` when first drawn) and returns its index.
    uint32_t addPage(int width, int height, std::vector<uint8_t> rgba,
                     std::function<void(SpritePage&)> load = {});
    // Names a frame of an existing page. A later frame of the same name replaces the earlier one.
    void addFrame(std::string name, const SpriteFrame& frame);

    // Packs a run-time sprite (straight RGBA8, rows from the top) into a run-time page. Replaces an atlas
    // sprite of the same name. False when it is larger than a page. The frame is marked opaque when
    // every pixel is.
    bool addSprite(std::string name, int width, int height, const uint8_t* rgba, Vec2 pivot = {0.5f, 0.5f},
                   const float borderPx[4] = nullptr, float ppu = 1);

    const SpriteFrame* find(std::string_view name) const;
    // A frame whose every texel is opaque white: plain coloured rects draw with it. Always present.
    const SpriteFrame& white() const { return *m_white; }

    std::vector<SpritePage>& pages() { return m_pages; }
    const std::vector<SpritePage>& pages() const { return m_pages; }
    size_t frameCount() const { return m_frames.size(); }
    // Bumps whenever a frame is added or replaced (lookup memos use it).
    uint32_t version() const { return m_version; }

    static constexpr int kRuntimePageSize = 1024;

private:
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    struct RuntimePage {
        uint32_t page = 0;
        std::vector<Shelf> shelves;
        int nextY = 0;
    };

    bool place(int w, int h, uint32_t& page, int& x, int& y);

    std::vector<SpritePage> m_pages;
    std::unordered_map<std::string, std::unique_ptr<SpriteFrame>, StringHash, std::equal_to<>> m_frames;
    std::vector<RuntimePage> m_runtime;
    const SpriteFrame* m_white = nullptr;
    uint32_t m_version = 1;
};

} // namespace cw
