#pragma once
// Texture atlas packing for the build-time art pipeline. Pure in-memory work: the command-line tool
// (atlaspack.cpp) reads the PNGs and the sidecars and writes what this produces.
//
// Conventions shared with the engine's atlas loader:
// - Images are straight (non-premultiplied) RGBA, 8 bits per channel, rows from the top.
// - A sprite's x, y is its top-left pixel in its page, w, h its size in page pixels.
// - pivot is normalised, origin at the sprite's bottom-left, y up (the canvas convention).
// - border is the nine-slice border in page pixels, in the order left, bottom, right, top.
// - ppu is page pixels per canvas unit (the zoom the sprite was rasterised at).
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cw {

struct AtlasImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes

    AtlasImage() = default;
    AtlasImage(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

    std::uint8_t* pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const std::uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

struct AtlasSpriteInput {
    std::string name;
    AtlasImage image;
    std::array<double, 2> pivot{0.5, 0.5};
    std::array<int, 4> border{0, 0, 0, 0}; // page pixels: left, bottom, right, top
    double ppu = 1.0;
    // Named points and the outline from the SVG, canvas units from the pivot, y up; carried through to
    // the description as they are.
    nlohmann::json anchors; // {name: [x, y]} or null
    nlohmann::json outline; // [[x, y], ...] or null
};

struct AtlasPlacement {
    std::string name;
    int page = 0;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::array<double, 2> pivot{0.5, 0.5};
    std::array<int, 4> border{0, 0, 0, 0};
    double ppu = 1.0;
    nlohmann::json anchors;
    nlohmann::json outline;
    bool opaque = false; // every pixel has alpha 255: the renderer may draw it without blending
    // A convex polygon round the sprite's visible pixels (tightOctagon()), when it leaves out enough
    // of the rect to be worth its extra triangles; empty otherwise.
    std::vector<std::array<double, 2>> hull;
};

struct AtlasOptions {
    int maxSize = 2048; // largest page edge in pixels
    int padding = 2;    // pixels kept free around every sprite; the first of them repeats the edge
};

// Sprites that only some scenes draw, packed into pages of their own so that those pages need to be in
// memory only while one of the scenes is on (or about to be).
// A group that is "shown" belongs to no scene (its scenes may be none): its pages go up when something
// first draws from them (a panel, an ad) and stay until the scene changes.
struct AtlasGroupSpec {
    std::string name;
    std::vector<std::string> scenes;
    std::vector<std::string> sprites; // names; one ending in '*' stands for every sprite it starts
    bool shown = false;
};

struct AtlasGroup {
    std::string name;
    std::vector<std::string> scenes;
    std::vector<int> pages;
    bool shown = false;
};

struct Atlas {
    std::vector<AtlasImage> pages;
    std::vector<AtlasPlacement> sprites; // sorted by name
    std::vector<AtlasGroup> groups;      // the pages of the shared sprites are in none
    nlohmann::json follows;              // {scene: [scenes that may come next]} or null
    nlohmann::json cues;                 // [scenes whose next scenes' art waits for their cue] or null
    // Pages that hold only screen sprites (packAtlasGroups), in page order: a renderer may keep them at
    // no more pixels than the screen shows of the canvas.
    std::vector<int> screenPages;
};

// Thrown for input the atlas cannot hold: a sprite larger than a page, a duplicate name, a bad border.
struct AtlasError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Packs every sprite into as few pages as the packer manages (each at most maxSize square, cropped to
// what it uses, edges rounded up to a multiple of 4). The result depends only on the inputs, not on
// their order.
Atlas packAtlas(std::vector<AtlasSpriteInput> sprites, const AtlasOptions& options);

// The groups manifest: {"groups": {name: {"scenes": [...], "sprites": [...]}}, "follows": {...}}.
// Throws AtlasError when it is not one.
std::vector<AtlasGroupSpec> parseAtlasGroups(const nlohmann::json& manifest);

// The manifest's "screen" list: names (a trailing '*' as in groups) of the sprites that are only ever
// drawn at the canvas's scale or smaller, never under a camera's zoom (buttons, icons, panels). Empty
// when it has none; throws AtlasError when it is not a list of names.
std::vector<std::string> parseAtlasScreenSprites(const nlohmann::json& manifest);

// Packs the shared sprites (those no group names) first, then each group (in name order) into pages
// of its own; within each, the sprites `screen` names go on pages of their own after the others
// (Atlas::screenPages). Opaque sprites of at least kOpaquePageArea pixels (backgrounds) go on pages of
// their own after the others of their kind, opaque to the last pixel of padding: such a page
// block-compresses to BC1, half the memory of BC3. Throws AtlasError for a sprite two groups claim or a
// name (of a group or of `screen`) that matches no sprite.
constexpr double kOpaquePageArea = 256.0 * 256.0;
Atlas packAtlasGroups(std::vector<AtlasSpriteInput> sprites, const std::vector<AtlasGroupSpec>& groups,
                      const AtlasOptions& options, const std::vector<std::string>& screen = {});

// The octagon with sides across, along and at 45 degrees that holds every pixel of `image` with alpha
// above 0, grown by `margin` pixels (filtering and mip levels reach that far past them) and kept within
// the image: up to eight corners in page pixels from the image's top-left, clockwise on screen; none
// when no pixel is visible.
std::vector<std::array<double, 2>> tightOctagon(const AtlasImage& image, double margin);
// The area of a simple polygon.
double polygonArea(const std::vector<std::array<double, 2>>& polygon);
// Rounded pixels of margin the packer grows hulls by, and the largest share of its rect a hull may
// cover to be written.
constexpr double kHullMargin = 6.0;
constexpr double kHullMaxShare = 0.8;

// Gives fully transparent pixels the colour of their nearest visible neighbours (alpha stays 0), so
// that filtering at a sprite's soft edge blends towards its own colour instead of black.
void bleedTransparentColour(AtlasImage& image);

// The atlas description: {"pages":[...],"pageSizes":[[w,h],...],"sprites":{name:{page,x,y,w,h,pivot,border,
// ppu[,anchors][,outline][,opaque][,hull]}}[,"groups":{name:{"scenes":[...],"pages":[...][,"shown":true]}}]
// [,"follows":{scene:[...]}][,"cues":[scene,...]][,"screenPages":[page,...]]}; "opaque" (true) only where every pixel of the sprite is; "hull" [[x, y], ...]
// in page pixels from the sprite's top-left, a convex polygon holding all that the sprite shows, only where
// it leaves out more than a fifth of the rect.
// Page file names are "<name>_<index>.png".
nlohmann::json atlasJson(const Atlas& atlas, const std::string& name);

std::string atlasPageFileName(const std::string& name, int page);

// A page ready to upload as it is, beside its PNG (same stem, ".rgba"): the 8 bytes "CWRGBA\1\0", then
// little-endian uint32 width, height and the number of mip levels below level 0 that follow, then
// level 0 and each level below it, straight RGBA8 rows from the top. Each level is floor(w / 2) x
// floor(h / 2) (at least 1), every texel the mean of its 2x2 block in the level above, each pair
// averaged with rounding, first along the rows.
std::string atlasRawPageFileName(const std::string& name, int page);
std::vector<std::uint8_t> atlasRawPage(const AtlasImage& page, int mipLevels);

// The page's levels below level 0, made as atlasRawPage describes (`mipLevels` of them at most, none
// smaller than 1 x 1).
std::vector<AtlasImage> atlasMipLevels(const AtlasImage& page, int mipLevels);

// The same page and levels block-compressed (BlockCompress.h), for GPUs that sample the blocks as they
// are, beside its PNG (same stem, ".blocks"): the 8 bytes "CWBLOCK\1", then little-endian uint32 width,
// height, the number of levels below level 0 and the block format (1: BC1, every texel of the page
// opaque; 3: BC3), then level 0 and each level below it, blocks left to right, top to bottom.
std::string atlasBlockPageFileName(const std::string& name, int page);
std::vector<std::uint8_t> atlasBlockPage(const AtlasImage& page, const std::vector<AtlasImage>& levels);

} // namespace cw
