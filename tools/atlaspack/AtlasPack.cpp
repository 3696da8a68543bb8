/*
 * Turns named RGBA sprites into atlas pages, a placement record for each sprite, a JSON
 * description and the byte layouts of the page files. packAtlas() checks and sorts its sprites,
 * tries many page shapes through layOut() and keeps the cheapest, then measures, recolours and
 * copies each sprite into its page. packAtlasGroups() sits on top: it sorts sprites into buckets
 * by group, screen use and opacity, runs packAtlas() once for each bucket that holds any and
 * renumbers the resulting pages into one Atlas. The two manifest parsers supply its group and
 * screen lists. The JSON, raw and block writers only read finished pages, so they come after
 * packing; everything passes through arguments and return values, with no shared state.
 */
#include "AtlasPack.h"

#include "BlockCompress.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace {

// stb's packer sorts with qsort, whose order for equal keys differs between C libraries. A stable
// insertion sort keeps the layout identical everywhere (a few hundred rectangles at most).
void stableSort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
    // The elements are opaque here and moved as raw bytes, so this works only for trivially
    // copyable types such as stb's plain structs.
    auto* bytes = static_cast<unsigned char*>(base);
    std::vector<unsigned char> held(size);
    for (size_t i = 1; i < count; ++i) {
        std::memcpy(held.data(), bytes + i * size, size);
        size_t j = i;
        // The strict comparison stops at an equal element, so equal keys keep their order; with >=
        // they would swap and the sort would no longer be stable.
        while (j > 0 && compare(bytes + (j - 1) * size, held.data()) > 0) {
            std::memcpy(bytes + j * size, bytes + (j - 1) * size, size);
            --j;
        }
        std::memcpy(bytes + j * size, held.data(), size);
    }
}

} // namespace

#define STBRP_STATIC
// Has to be defined before the include below, because the implementation picks up its sort
// function through this macro.
#define STBRP_SORT stableSort
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

namespace cw {

namespace {

// For values that are not negative: 1021 becomes 1024, and 1024 stays as it is.
int roundUp4(int v) { return (v + 3) & ~3; }

void copyPixel(AtlasImage& dst, int dx, int dy, const AtlasImage& src, int sx, int sy) {
    std::memcpy(dst.pixel(dx, dy), src.pixel(sx, sy), 4);
}

// Copies the sprite to (x, y) of the page and repeats its outermost pixels one pixel outwards, so that
// bilinear filtering at the sprite's edge never reads a neighbour.
void blitExtruded(AtlasImage& page, const AtlasImage& sprite, int x, int y, bool extrude) {
    for (int row = 0; row < sprite.height; ++row)
        std::memcpy(page.pixel(x, y + row), sprite.pixel(0, row), static_cast<size_t>(sprite.width) * 4);
    if (!extrude)
        return;
    const int w = sprite.width;
    const int h = sprite.height;
    for (int row = 0; row < h; ++row) {
        copyPixel(page, x - 1, y + row, sprite, 0, row);
        copyPixel(page, x + w, y + row, sprite, w - 1, row);
    }
    for (int col = 0; col < w; ++col) {
        copyPixel(page, x + col, y - 1, sprite, col, 0);
        copyPixel(page, x + col, y + h, sprite, col, h - 1);
    }
    // The loops above leave out the four diagonal pixels, which a bilinear sample at a corner of
    // the sprite also touches.
    copyPixel(page, x - 1, y - 1, sprite, 0, 0);
    copyPixel(page, x + w, y - 1, sprite, w - 1, 0);
    copyPixel(page, x - 1, y + h, sprite, 0, h - 1);
    copyPixel(page, x + w, y + h, sprite, w - 1, h - 1);
}

// Runs before any packing, and the later steps lean on it: unique names make the sort order total,
// sizes above 0 and full buffers keep pixel access in range, and the size limit guarantees that an
// empty square page can take any sprite.
void validate(const std::vector<AtlasSpriteInput>& sprites, const AtlasOptions& options) {
    if (options.maxSize <= 0 || options.padding < 0)
        throw AtlasError("max size must be positive and padding not negative");
    std::set<std::string> names;
    for (const auto& s : sprites) {
        if (s.name.empty())
            throw AtlasError("a sprite has no name");
        if (!names.insert(s.name).second)
            throw AtlasError("two sprites are named '" + s.name + "'");
        const auto& img = s.image;
        if (img.width <= 0 || img.height <= 0 || img.rgba.size() != static_cast<size_t>(img.width) * img.height * 4)
            throw AtlasError("sprite '" + s.name + "' has no valid image");
        // Padding goes on both sides, so a 2048 page with padding 2 takes sprites of up to 2044
        // pixels an edge.
        const int limit = options.maxSize - 2 * options.padding;
        if (img.width > limit || img.height > limit)
            throw AtlasError("sprite '" + s.name + "' (" + std::to_string(img.width) + "x" +
                             std::to_string(img.height) + ") does not fit a " + std::to_string(options.maxSize) +
                             " page with padding " + std::to_string(options.padding));
        // Opposite borders may meet but not overlap: left + right may equal the width, leaving a
        // centre of no width.
        const auto& b = s.border; // left, bottom, right, top
        if (b[0] < 0 || b[1] < 0 || b[2] < 0 || b[3] < 0 || b[0] + b[2] > img.width || b[1] + b[3] > img.height)
            throw AtlasError("sprite '" + s.name + "' has a border larger than itself");
    }
}

} // namespace

// Finds the extreme values of x, y, x + y and x - y over the visible pixels, widens them by the
// margin, and intersects neighbouring sides to get the corners.
std::vector<std::array<double, 2>> tightOctagon(const AtlasImage& image, double margin) {
    // Over the corners of every visible pixel: the extent across (x), down (y) and along both diagonals.
    double l = 1e30, r = -1e30, t = 1e30, b = -1e30, s1 = 1e30, s2 = -1e30, d1 = 1e30, d2 = -1e30;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (image.pixel(x, y)[3] == 0) continue;
            // A pixel covers the square from (x, y) to (x + 1, y + 1). So x + y is smallest at its
            // top-left corner and largest, by 2 more, at its bottom-right, while x - y runs from x
            // - y - 1 at the bottom-left to x + 1 - y at the top-right.
            const double x0 = x, y0 = y;
            l = std::min(l, x0);
            r = std::max(r, x0 + 1);
            t = std::min(t, y0);
            b = std::max(b, y0 + 1);
            s1 = std::min(s1, x0 + y0);
            s2 = std::max(s2, x0 + y0 + 2);
            d1 = std::min(d1, x0 - y0 - 1);
            d2 = std::max(d2, x0 + 1 - y0);
        }
    // With no visible pixel the starting values are untouched and l is still far above r.
    if (l > r) return {};
    // Moving a 45 degree side outwards by `margin` changes its x + y or x - y by margin times the
    // square root of 2.
    const double diag = margin * std::sqrt(2.0), w = image.width, h = image.height;
    l = std::max(l - margin, 0.0);
    t = std::max(t - margin, 0.0);
    r = std::min(r + margin, w);
    b = std::min(b + margin, h);
    // A diagonal that misses the box's corner leaves that corner whole.
    s1 = std::max(s1 - diag, l + t);
    s2 = std::min(s2 + diag, r + b);
    d1 = std::max(d1 - diag, l - b);
    d2 = std::min(d2 + diag, r - t);
    // Two corners for each straight side, from the left end of the top side clockwise. In a 10 x
    // 10 image where only pixel (0, 0) is transparent and the margin is 0, s1 is 1, so the first
    // corner is (1, 0) and the last (0, 1), and the diagonal between them cuts off that pixel's
    // upper left half.
    const std::array<std::array<double, 2>, 8> corners = {{{s1 - t, t},
                                                            {d2 + t, t},
                                                            {r, r - d2},
                                                            {r, s2 - r},
                                                            {s2 - b, b},
                                                            {d1 + b, b},
                                                            {l, l - d1},
                                                            {l, s1 - l}}};
    std::vector<std::array<double, 2>> out;
    // Where a diagonal was limited to the box's corner, its two ends coincide and one is dropped.
    // A fully visible 10 x 10 image with margin 0 gives each box corner twice and ends with four
    // points.
    for (const auto& c : corners)
        if (out.empty() || std::abs(c[0] - out.back()[0]) > 1e-9 || std::abs(c[1] - out.back()[1]) > 1e-9)
            out.push_back(c);
    // The first and last corners are the two ends of the top-left diagonal, so they can coincide
    // as well, and the loop above compares only consecutive ones.
    while (out.size() > 1 && std::abs(out.front()[0] - out.back()[0]) < 1e-9 &&
           std::abs(out.front()[1] - out.back()[1]) < 1e-9)
        out.pop_back();
    return out;
}

// Shoelace sum over the edges. The absolute value makes the winding irrelevant, and an empty
// polygon gives 0 because the loop, with its modulo by the size, never runs.
double polygonArea(const std::vector<std::array<double, 2>>& polygon) {
    double twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        twice += a[0] * b[1] - b[0] * a[1];
    }
    return std::abs(twice) * 0.5;
}

// Grows colour outwards from the visible pixels one ring at a time. Each ring averages the
// neighbours that had a colour when the ring began; transparent pixels further away than the last
// ring keep the colour they had.
void bleedTransparentColour(AtlasImage& image) {
    const int w = image.width;
    const int h = image.height;
    std::vector<std::uint8_t> coloured(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            coloured[static_cast<size_t>(y) * w + x] = image.pixel(x, y)[3] > 0 ? 1 : 0;

    // A handful of rings is all filtering can reach, even after mipmapping a few levels down.
    constexpr int kRings = 8;
    // New pixels are marked here and not in `coloured`, so a pixel filled in this ring cannot feed
    // its neighbours until the next one. Marking them directly would make the result depend on the
    // scan direction.
    std::vector<std::uint8_t> next = coloured;
    for (int ring = 0; ring < kRings; ++ring) {
        bool changed = false;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (coloured[static_cast<size_t>(y) * w + x])
                    continue;
                int sum[3] = {0, 0, 0};
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !coloured[static_cast<size_t>(ny) * w + nx])
                            continue;
                        const auto* p = image.pixel(nx, ny);
                        sum[0] += p[0];
                        sum[1] += p[1];
                        sum[2] += p[2];
                        ++n;
                    }
                }
                if (n == 0)
                    continue;
                auto* p = image.pixel(x, y);
                // Adding n / 2 rounds to nearest: neighbours of 10, 11 and 11 sum to 32, and (32 +
                // 1) / 3 gives 11. Alpha, the fourth byte, is left alone, and that is what lets
                // callers still tell the pixel is transparent.
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
                next[static_cast<size_t>(y) * w + x] = 1;
                changed = true;
            }
        }
        // Ends early once no transparent pixel is left in reach, and at once for an image that has
        // no visible pixel to start from.
        if (!changed)
            break;
        coloured = next;
    }
}

namespace {

// Where the packer puts each sprite with pages of at most `pageW` x `pageH` (a page is cropped to what
// it uses): per page, the indices into `sprites` with their padded boxes' top-left corners.
struct Layout {
    struct Spot {
        size_t sprite;
        int x, y;
    };
    std::vector<std::vector<Spot>> pages;
    // Width and height of each page after cropping, parallel to `pages`.
    std::vector<std::array<int, 2>> sizes;
    // Sum of the cropped page areas in pixels, the cost packAtlas() compares; -1 marks a shape
    // that cannot hold some sprite, in which case the other fields are incomplete.
    double area = 0;
};

// Fills one page after another: whatever the packer could not place on a page is offered again to
// the next empty one, until nothing is left.
Layout layOut(const std::vector<AtlasSpriteInput>& sprites, int pad, int pageW, int pageH) {
    Layout out;
    std::vector<size_t> remaining(sprites.size());
    for (size_t i = 0; i < remaining.size(); ++i)
        remaining[i] = i;
    // One node per pixel column lets the packer work at full horizontal resolution. The context
    // keeps a pointer to this storage, so it must outlive the packing; it is set up afresh for
    // each page.
    std::vector<stbrp_node> nodes(static_cast<size_t>(pageW));
    while (!remaining.empty()) {
        stbrp_context context;
        stbrp_init_target(&context, pageW, pageH, nodes.data(), pageW);
        std::vector<stbrp_rect> rects(remaining.size());
        for (size_t i = 0; i < remaining.size(); ++i) {
            const auto& img = sprites[remaining[i]].image;
            rects[i] = stbrp_rect{};
            // The id is a position in `remaining`, not in `sprites`; from the second page on the
            // two differ, so results go back through `remaining`.
            rects[i].id = static_cast<int>(i);
            // The padding is part of the box, so two neighbouring sprites end up at least 2 * pad
            // apart.
            rects[i].w = img.width + 2 * pad;
            rects[i].h = img.height + 2 * pad;
        }
        stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()));
        int usedW = 0;
        int usedH = 0;
        std::vector<size_t> left;
        std::vector<Layout::Spot> placed;
        for (const auto& r : rects) {
            if (!r.was_packed) {
                left.push_back(remaining[static_cast<size_t>(r.id)]);
                continue;
            }
            placed.push_back({remaining[static_cast<size_t>(r.id)], r.x, r.y});
            usedW = std::max(usedW, r.x + r.w);
            usedH = std::max(usedH, r.y + r.h);
        }
        // Without this exit the same sprites would be offered to an empty page forever.
        if (placed.empty()) { // a sprite too large for this shape: no layout
            out.area = -1;
            return out;
        }
        std::sort(left.begin(), left.end());
        // The limit matters when the page edge is no multiple of 4: with an edge of 1023, a used
        // width of 1022 rounds up to 1024 and is brought back to 1023.
        const int w = std::min(pageW, roundUp4(usedW)), h = std::min(pageH, roundUp4(usedH));
        out.pages.push_back(std::move(placed));
        out.sizes.push_back({w, h});
        out.area += double(w) * h;
        remaining = std::move(left);
    }
    return out;
}

} // namespace

Atlas packAtlas(std::vector<AtlasSpriteInput> sprites, const AtlasOptions& options) {
    validate(sprites, options);

    // Tallest first, then widest, then by name: the packer's own preferred order, made total.
    std::sort(sprites.begin(), sprites.end(), [](const AtlasSpriteInput& a, const AtlasSpriteInput& b) {
        if (a.image.height != b.image.height)
            return a.image.height > b.image.height;
        if (a.image.width != b.image.width)
            return a.image.width > b.image.width;
        return a.name < b.name;
    });

    const int pad = options.padding;
    const int size = options.maxSize;
    // The square page the packer fills best is not always the one that wastes least once cropped: the
    // pages may also be narrower or lower than the largest, in steps of a 32nd, down to the widest (or
    // tallest) sprite. The layout with the least page area in no more pages wins; among equals the
    // first tried (the square, then the wider).
    int widest = 0, tallest = 0;
    for (const auto& s : sprites) {
        widest = std::max(widest, s.image.width + 2 * pad);
        tallest = std::max(tallest, s.image.height + 2 * pad);
    }
    Layout best = layOut(sprites, pad, size, size);
    if (best.area < 0) // cannot happen after validate()
        throw AtlasError("the packer placed nothing on an empty page");
    std::vector<int> across;
    // For 2048 the step is 64, giving 1984, 1920 and so on down to 64. The floor of 4 keeps the
    // step from becoming 0 for sizes below 32, which would never end.
    for (int a = size - std::max(4, size / 32); a > 0; a -= std::max(4, size / 32))
        across.push_back(a);
    // The steps can jump over the tightest edge that still fits, so the largest padded sprite
    // edges are tried exactly, rounded up to 4.
    across.push_back(std::min(size, roundUp4(std::max(widest, tallest))));
    across.push_back(std::min(size, roundUp4(std::min(widest, tallest))));
    for (int a : across)
        for (const auto& [w, h] : {std::array<int, 2>{a, size}, std::array<int, 2>{size, a}}) {
            // Such a page could not take the widest or tallest sprite, so layOut() would only
            // report failure.
            if (w < widest || h < tallest) continue;
            Layout l = layOut(sprites, pad, w, h);
            // Failed layouts have a negative area and drop out first. The strict comparison is
            // what keeps the earlier shape when areas are equal.
            if (l.area > 0 && l.area < best.area && l.pages.size() <= best.pages.size()) best = std::move(l);
        }
    Atlas atlas;
    for (size_t pageIndex = 0; pageIndex < best.pages.size(); ++pageIndex) {
        // Starts with all bytes 0, so whatever no sprite covers stays transparent.
        AtlasImage page(best.sizes[pageIndex][0], best.sizes[pageIndex][1]);
        for (const Layout::Spot& r : best.pages[pageIndex]) {
            auto& s = sprites[r.sprite];
            bool opaque = true;
            // Looks at each fourth byte, the alpha, and stops at the first one that is not 255.
            for (size_t i = 3; i < s.image.rgba.size() && opaque; i += 4) opaque = s.image.rgba[i] == 255;
            std::vector<std::array<double, 2>> hull = opaque ? std::vector<std::array<double, 2>>{}
                                                             : tightOctagon(s.image, kHullMargin);
            // A hull has to leave out at least a fifth of the rect to stay: for a 100 x 50 sprite
            // its area may be at most 4000 of the 5000 pixels. Opaque and wholly transparent
            // sprites arrive here with no corners and stay without a hull.
            if (hull.size() < 3 || polygonArea(hull) > kHullMaxShare * double(s.image.width) * s.image.height)
                hull.clear();
            // Must come before the copy, so that both the sprite's pixels and the edge repeated
            // into the padding carry the filled-in colours.
            bleedTransparentColour(s.image);
            blitExtruded(page, s.image, r.x + pad, r.y + pad, pad > 0);
            AtlasPlacement p;
            p.name = s.name;
            p.page = static_cast<int>(pageIndex);
            // The spot is the corner of the padded box; the placement records where the sprite's
            // own pixels begin.
            p.x = r.x + pad;
            p.y = r.y + pad;
            p.w = s.image.width;
            p.h = s.image.height;
            p.pivot = s.pivot;
            p.border = s.border;
            p.ppu = s.ppu;
            p.anchors = s.anchors;
            p.outline = s.outline;
            p.opaque = opaque;
            p.hull = std::move(hull);
            atlas.sprites.push_back(std::move(p));
        }
        atlas.pages.push_back(std::move(page));
    }
    // Placements were added page by page; sorting by name makes their order independent of the
    // layout.
    std::sort(atlas.sprites.begin(), atlas.sprites.end(),
              [](const AtlasPlacement& a, const AtlasPlacement& b) { return a.name < b.name; });
    return atlas;
}

std::string atlasPageFileName(const std::string& name, int page) { return name + "_" + std::to_string(page) + ".png"; }

std::string atlasRawPageFileName(const std::string& name, int page) {
    return name + "_" + std::to_string(page) + ".rgba";
}

// Each level is made from the one before it, not from the page. The mean of two values rounds
// halves up whichever comes first: 10 and 13 give 12, and so do 13 and 10. A level of 1 x 1 is
// followed by more of the same, so a count of 0 or more yields exactly that many levels, as the
// header of atlasRawPage() says.
std::vector<AtlasImage> atlasMipLevels(const AtlasImage& page, int mipLevels) {
    // Halfway between two texels in 8-bit steps, rounded: along the row, then between the rows (the
    // renderer's halveRgba(), SpriteSheet.h, makes the same levels at run time).
    const auto mid = [](int p, int q) { return p + (((q - p) * 128 + 128) >> 8); };
    std::vector<AtlasImage> levels;
    const AtlasImage* above = &page;
    for (int level = 0; level < mipLevels; ++level) {
        // An odd edge loses its last row or column: a width of 5 becomes 2, made from columns 0 to
        // 3.
        const int w = std::max(above->width / 2, 1), h = std::max(above->height / 2, 1);
        AtlasImage below(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The limits take effect only where the level above is a single pixel wide or
                // high; both samples then read that same pixel.
                const int x0 = std::min(2 * x, above->width - 1), x1 = std::min(2 * x + 1, above->width - 1);
                const int y0 = std::min(2 * y, above->height - 1), y1 = std::min(2 * y + 1, above->height - 1);
                for (int c = 0; c < 4; ++c)
                    below.pixel(x, y)[c] =
                        static_cast<std::uint8_t>(mid(mid(above->pixel(x0, y0)[c], above->pixel(x1, y0)[c]),
                                                      mid(above->pixel(x0, y1)[c], above->pixel(x1, y1)[c])));
            }
        levels.push_back(std::move(below));
        // Has to be set again after each push_back(), which may move the stored levels and leave
        // the old pointer dangling.
        above = &levels.back();
    }
    return levels;
}

namespace {
// Shifts the bytes out lowest first, so the files are little-endian whatever machine runs the
// tool.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
} // namespace

// The header takes 20 bytes. A 4 x 4 page with 2 mip levels comes to 20 + 64 + 16 + 4 = 104 bytes.
std::vector<std::uint8_t> atlasRawPage(const AtlasImage& page, int mipLevels) {
    std::vector<std::uint8_t> out = {'C', 'W', 'R', 'G', 'B', 'A', 1, 0};
    putU32(out, static_cast<std::uint32_t>(page.width));
    putU32(out, static_cast<std::uint32_t>(page.height));
    putU32(out, static_cast<std::uint32_t>(mipLevels));
    out.insert(out.end(), page.rgba.begin(), page.rgba.end());
    for (const AtlasImage& level : atlasMipLevels(page, mipLevels))
        out.insert(out.end(), level.rgba.begin(), level.rgba.end());
    return out;
}

std::string atlasBlockPageFileName(const std::string& name, int page) {
    return name + "_" + std::to_string(page) + ".blocks";
}

// One format serves all levels and is chosen from the page alone. Averaging 255 with 255 gives
// 255, so levels that atlasMipLevels() made from an opaque page are opaque too; `levels` should
// therefore be made from this same page.
std::vector<std::uint8_t> atlasBlockPage(const AtlasImage& page, const std::vector<AtlasImage>& levels) {
    bool opaque = true;
    for (size_t i = 3; i < page.rgba.size() && opaque; i += 4) opaque = page.rgba[i] == 255;
    const BlockFormat format = opaque ? BlockFormat::bc1 : BlockFormat::bc3;
    std::vector<std::uint8_t> out = {'C', 'W', 'B', 'L', 'O', 'C', 'K', 1};
    putU32(out, static_cast<std::uint32_t>(page.width));
    putU32(out, static_cast<std::uint32_t>(page.height));
    putU32(out, static_cast<std::uint32_t>(levels.size()));
    putU32(out, static_cast<std::uint32_t>(format));
    const auto add = [&](const AtlasImage& image) {
        const std::vector<std::uint8_t> blocks = compressBlocks(image.rgba.data(), image.width, image.height, format);
        out.insert(out.end(), blocks.begin(), blocks.end());
    };
    add(page);
    for (const AtlasImage& level : levels) add(level);
    return out;
}

nlohmann::json atlasJson(const Atlas& atlas, const std::string& name) {
    // Created as an array, like `sizes`, and `sprites` as an object, so that an atlas without
    // pages is written with [] and {} instead of null.
    nlohmann::json pages = nlohmann::json::array();
    nlohmann::json sizes = nlohmann::json::array();
    for (size_t i = 0; i < atlas.pages.size(); ++i) {
        pages.push_back(atlasPageFileName(name, static_cast<int>(i)));
        sizes.push_back({atlas.pages[i].width, atlas.pages[i].height});
    }
    nlohmann::json sprites = nlohmann::json::object();
    for (const auto& s : atlas.sprites) {
        sprites[s.name] = {
            {"page", s.page},
            {"x", s.x},
            {"y", s.y},
            {"w", s.w},
            {"h", s.h},
            {"pivot", {s.pivot[0], s.pivot[1]}},
            {"border", {s.border[0], s.border[1], s.border[2], s.border[3]}},
            {"ppu", s.ppu},
        };
        // The optional keys are written only when they carry something, so a reader has to take a
        // missing key as null, false or empty.
        if (!s.anchors.is_null()) sprites[s.name]["anchors"] = s.anchors;
        if (!s.outline.is_null()) sprites[s.name]["outline"] = s.outline;
        if (s.opaque) sprites[s.name]["opaque"] = true;
        if (!s.hull.empty()) {
            nlohmann::json hull = nlohmann::json::array();
            for (const auto& c : s.hull) hull.push_back({c[0], c[1]});
            sprites[s.name]["hull"] = hull;
        }
    }
    nlohmann::json out = {{"pages", pages}, {"pageSizes", sizes}, {"sprites", sprites}};
    if (!atlas.groups.empty()) {
        nlohmann::json groups = nlohmann::json::object();
        for (const AtlasGroup& g : atlas.groups)
        {
            groups[g.name] = {{"scenes", g.scenes}, {"pages", g.pages}};
            if (g.shown) groups[g.name]["shown"] = true;
        }
        out["groups"] = groups;
    }
    // Neither packing function sets `follows` or `cues`; they appear only if the caller filled
    // them in on the finished Atlas.
    if (!atlas.follows.is_null()) out["follows"] = atlas.follows;
    if (!atlas.cues.is_null()) out["cues"] = atlas.cues;
    if (!atlas.screenPages.empty()) out["screenPages"] = atlas.screenPages;
    return out;
}

// Reads only the "groups" part of the manifest. A missing "sprites" list or a value of the wrong
// type makes the JSON library throw, and the handler turns that into an AtlasError; the
// AtlasErrors thrown inside the try are of another type and pass through it unchanged.
std::vector<AtlasGroupSpec> parseAtlasGroups(const nlohmann::json& manifest) {
    std::vector<AtlasGroupSpec> out;
    try {
        if (!manifest.is_object() || !manifest.contains("groups") || !manifest.at("groups").is_object())
            throw AtlasError("the groups manifest needs {\"groups\": {name: {...}}}");
        for (const auto& [name, g] : manifest.at("groups").items()) {
            AtlasGroupSpec spec;
            spec.name = name;
            spec.shown = g.value("shown", false);
            if (g.contains("scenes")) spec.scenes = g.at("scenes").get<std::vector<std::string>>();
            spec.sprites = g.at("sprites").get<std::vector<std::string>>();
            // A group without scenes is accepted only when it is "shown", as nothing else would
            // say when its pages are needed.
            if ((spec.scenes.empty() && !spec.shown) || spec.sprites.empty())
                throw AtlasError("group \"" + name + "\" needs scenes (or to be \"shown\") and sprites");
            out.push_back(std::move(spec));
        }
    } catch (const nlohmann::json::exception& e) {
        throw AtlasError(std::string("groups manifest: ") + e.what());
    }
    return out;
}

std::vector<std::string> parseAtlasScreenSprites(const nlohmann::json& manifest) {
    if (!manifest.is_object() || !manifest.contains("screen")) return {};
    try {
        return manifest.at("screen").get<std::vector<std::string>>();
    } catch (const nlohmann::json::exception& e) {
        throw AtlasError(std::string("groups manifest: \"screen\" is not a list of names: ") + e.what());
    }
}

// Assigns each sprite to one bucket, checks that every name and pattern was used, then packs the
// buckets in order and joins the results. The parts number their pages from 0, so page indices are
// shifted as they are joined.
Atlas packAtlasGroups(std::vector<AtlasSpriteInput> sprites, const std::vector<AtlasGroupSpec>& groups,
                      const AtlasOptions& options, const std::vector<std::string>& screen) {
    std::vector<AtlasGroupSpec> specs = groups;
    // The order of the groups fixes the order of the buckets and with it the page numbers, so it
    // must not depend on how the caller listed them.
    std::sort(specs.begin(), specs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    const auto matches = [](const std::string& pattern, const std::string& name) {
        // Compares the part before the '*': "ad_*" matches "ad_top" and "ad_" but not "ad", and a
        // lone '*' matches every name.
        if (!pattern.empty() && pattern.back() == '*')
            return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
        return name == pattern;
    };
    // Bucket 4 * i holds the shared sprites (i = 0) or those of specs[i - 1], bucket 4 * i + 2 the
    // screen sprites among them; one more of each (+ 1) the large opaque ones, whose pages are opaque
    // throughout and so take half the memory block-compressed (BC1).
    std::vector<std::vector<AtlasSpriteInput>> buckets(4 * (specs.size() + 1));
    // One flag for each name or pattern of each group, so that one matching no sprite can be
    // reported by name below.
    std::vector<std::vector<bool>> used(specs.size());
    for (size_t g = 0; g < specs.size(); ++g)
        used[g].assign(specs[g].sprites.size(), false);
    std::vector<bool> screenUsed(screen.size(), false);
    for (AtlasSpriteInput& s : sprites) {
        size_t bucket = 0;
        // Goes on after a match, both to mark every pattern that applies and to find a second
        // group claiming the sprite. Several patterns of the same group may match it without an
        // error.
        for (size_t g = 0; g < specs.size(); ++g)
            for (size_t p = 0; p < specs[g].sprites.size(); ++p) {
                if (!matches(specs[g].sprites[p], s.name)) continue;
                used[g][p] = true;
                if (bucket != 0 && bucket != g + 1)
                    throw AtlasError("sprite \"" + s.name + "\" is in groups \"" + specs[bucket - 1].name +
                                     "\" and \"" + specs[g].name + "\"");
                bucket = g + 1;
            }
        bool onScreen = false;
        for (size_t p = 0; p < screen.size(); ++p)
            if (matches(screen[p], s.name)) onScreen = screenUsed[p] = true;
        // Size is tested first, so small sprites skip the alpha scan. An image of 256 x 256 just
        // qualifies, while 255 x 257 is one pixel short. The product is taken as double because it
        // could overflow an int.
        bool opaque = double(s.image.width) * s.image.height >= kOpaquePageArea;
        for (size_t i = 3; i < s.image.rgba.size() && opaque; i += 4) opaque = s.image.rgba[i] == 255;
        // For example, a large opaque screen sprite of specs[1] has bucket 2 here and goes to 4 *
        // 2 + 2 + 1 = 11; the loop below gets the group back as 11 / 4 - 1 = 1.
        buckets[4 * bucket + (onScreen ? 2 : 0) + (opaque ? 1 : 0)].push_back(std::move(s));
    }
    for (size_t g = 0; g < specs.size(); ++g)
        for (size_t p = 0; p < specs[g].sprites.size(); ++p)
            if (!used[g][p])
                throw AtlasError("group \"" + specs[g].name + "\" names \"" + specs[g].sprites[p] +
                                 "\", which is no sprite");
    for (size_t p = 0; p < screen.size(); ++p)
        if (!screenUsed[p]) throw AtlasError("the screen sprites name \"" + screen[p] + "\", which is no sprite");
    Atlas out;
    for (size_t b = 0; b < buckets.size(); ++b) {
        if (buckets[b].empty()) continue;
        Atlas part = packAtlas(std::move(buckets[b]), options);
        // Read before this part's pages are appended: if two pages exist already, the part's page
        // 0 becomes page 2.
        const int first = static_cast<int>(out.pages.size());
        if (b % 2 == 1)
            for (AtlasImage& page : part.pages) {
                // The padding too lets nothing through, in the colour of the edge beside it: a block
                // that straddles an edge fits its colours to the sprite's.
                bleedTransparentColour(page);
                // Only after the colours are filled in, because bleedTransparentColour()
                // recognises the pixels to fill by their alpha of 0.
                for (size_t i = 3; i < page.rgba.size(); i += 4) page.rgba[i] = 255;
            }
        if (b >= 4) {
            const AtlasGroupSpec& spec = specs[b / 4 - 1];
            // A group's buckets follow one another, so comparing with the last entry is enough to
            // give its up to four parts a single AtlasGroup.
            if (out.groups.empty() || out.groups.back().name != spec.name)
                out.groups.push_back(AtlasGroup{spec.name, spec.scenes, {}, spec.shown});
            for (size_t i = 0; i < part.pages.size(); ++i)
                out.groups.back().pages.push_back(first + static_cast<int>(i));
        }
        // Remainders 2 and 3 are the two screen buckets of a group or of the shared sprites.
        for (size_t i = 0; b % 4 >= 2 && i < part.pages.size(); ++i)
            out.screenPages.push_back(first + static_cast<int>(i));
        for (AtlasImage& page : part.pages)
            out.pages.push_back(std::move(page));
        for (AtlasPlacement& p : part.sprites) {
            p.page += first;
            out.sprites.push_back(std::move(p));
        }
    }
    // Each part is sorted only within itself, so the joined list needs sorting again.
    std::sort(out.sprites.begin(), out.sprites.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

} // namespace cw
