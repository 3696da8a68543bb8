/*
 * Renders glyphs as distance fields the first time they are asked for and keeps them packed in
 * square pages. glyph() answers from a cache, or renders the field, gets a spot from place(),
 * copies the pixels in and records the quad and texture coordinates. Metrics leave here in em
 * units, so callers scale them by their text size. load() comes first: it resets the caches and
 * pages, which also ends the life of references glyph() returned earlier.
 */
#include "platform/backend/gl/SdfFont.h"

#include <cstring>
#include <unordered_map>

// stb_truetype with internal linkage: this file is its only user.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace cw {

struct SdfFont::Impl {
    std::shared_ptr<const void> owner; // holds the bytes at `data`
    const uint8_t* data = nullptr;
    stbtt_fontinfo info{};
    float scale = 1; // font units -> field pixels
    std::unordered_map<uint32_t, GlyphInfo> glyphs;
    std::unordered_map<uint64_t, float> kerns;
    struct Shelf {
        int y, height, x;
    };
    std::vector<std::vector<Shelf>> shelves; // per page
    std::vector<int> nextY;
    bool ok = false;
};

SdfFont::SdfFont() : m_impl(std::make_unique<Impl>()) {}
SdfFont::~SdfFont() = default;

bool SdfFont::loaded() const { return m_impl->ok; }

bool SdfFont::load(std::vector<uint8_t> fileBytes, std::string* error) {
    // The shared vector is both the owner and the storage, so the bytes live as long as the font
    // info that points into them.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::move(fileBytes));
    return load(bytes, bytes->data(), bytes->size(), error);
}

bool SdfFont::load(std::shared_ptr<const void> owner, const uint8_t* data, size_t size, std::string* error) {
    Impl& s = *m_impl;
    // Drops the previous font's glyphs, kerning and shelves. Clearing m_pages with it keeps
    // shelves, nextY and m_pages the same length, as place() indexes all three by page.
    s = Impl{};
    m_pages.clear();
    s.owner = std::move(owner);
    s.data = data;
    // Empty or null input becomes -1 and takes the failure path without being read.
    const int offset = size == 0 || !data ? -1 : stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&s.info, data, offset)) {
        if (error) *error = "not a TrueType font or collection";
        return false;
    }
    s.scale = stbtt_ScaleForMappingEmToPixels(&s.info, float(kEmPixels));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&s.info, &ascent, &descent, &gap);
    // Font units to em: with 2048 units per em, an ascent of 1638 becomes about 0.8.
    const float toEm = s.scale / float(kEmPixels);
    m_ascent = float(ascent) * toEm;
    // stb_truetype gives the descent as negative below the baseline; it is stored positive.
    m_descent = float(-descent) * toEm;
    m_lineGap = float(gap) * toEm;
    s.ok = true;
    return true;
}

bool SdfFont::place(int w, int h, uint32_t& page, int& x, int& y) {
    Impl& s = *m_impl;
    // Also what ends the recursion below: anything that passes fits on an empty page.
    if (w > kPageSize || h > kPageSize) return false;
    for (size_t p = 0; p < m_pages.size(); ++p) {
        for (Impl::Shelf& sh : s.shelves[p]) {
            // A glyph must fill at least three quarters of the shelf's height, to limit waste: a
            // shelf 40 high takes heights 30 to 40.
            if (h <= sh.height && h * 4 >= sh.height * 3 && sh.x + w <= kPageSize) {
                page = uint32_t(p);
                x = sh.x;
                y = sh.y;
                sh.x += w;
                return true;
            }
        }
        if (s.nextY[p] + h <= kPageSize) {
            s.shelves[p].push_back({s.nextY[p], h, w});
            page = uint32_t(p);
            x = 0;
            y = s.nextY[p];
            s.nextY[p] += h;
            return true;
        }
    }
    Page np;
    np.size = kPageSize;
    np.pixels.assign(size_t(kPageSize) * kPageSize, 0);
    m_pages.push_back(std::move(np));
    s.shelves.emplace_back();
    s.nextY.push_back(0);
    return place(w, h, page, x, y);
}

const GlyphInfo& SdfFont::glyph(uint32_t cp) {
    Impl& s = *m_impl;
    auto found = s.glyphs.find(cp);
    if (found != s.glyphs.end()) return found->second;
    GlyphInfo g;
    // The empty entry cached here goes away with the next load().
    if (!s.ok) return s.glyphs.emplace(cp, g).first->second;
    const int index = stbtt_FindGlyphIndex(&s.info, int(cp));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&s.info, index, &advance, &bearing);
    g.advance = float(advance) * s.scale / float(kEmPixels);
    // Blanks need only their advance, so they take no page space.
    if (cp != ' ' && cp != '\t' && cp != 0xa0 && cp != 0x3000) {
        int w = 0, h = 0, xoff = 0, yoff = 0;
        // Field value 128 on the outline, falling by 128 / kPadding per pixel outwards.
        unsigned char* field = stbtt_GetGlyphSDF(&s.info, s.scale, index, kPadding, 128, 128.0f / float(kPadding),
                                                 &w, &h, &xoff, &yoff);
        uint32_t page = 0;
        int px = 0, py = 0;
        // The extra column and row stay zero and keep neighbouring fields apart.
        if (field && place(w + 1, h + 1, page, px, py)) {
            Page& pg = m_pages[page];
            for (int row = 0; row < h; ++row)
                std::memcpy(&pg.pixels[size_t(py + row) * size_t(pg.size) + size_t(px)], field + size_t(row) * size_t(w),
                            size_t(w));
            ++pg.version;
            const float em = float(kEmPixels), ps = float(pg.size);
            g.x0 = float(xoff) / em;
            g.x1 = float(xoff + w) / em;
            // yoff counts downwards from the baseline, hence the sign change: yoff -40 and h 46
            // give y1 = 40/48 and y0 = -6/48.
            g.y1 = float(-yoff) / em;
            g.y0 = float(-(yoff + h)) / em;
            g.u0 = float(px) / ps;
            g.u1 = float(px + w) / ps;
            g.v0 = float(py) / ps;
            g.v1 = float(py + h) / ps;
            g.page = page;
            g.visible = true;
        }
        if (field) stbtt_FreeSDF(field, nullptr);
    }
    // A glyph that got no field or no place is cached too, with its advance, and is not tried
    // again.
    return s.glyphs.emplace(cp, g).first->second;
}

float SdfFont::kerning(uint32_t left, uint32_t right) {
    Impl& s = *m_impl;
    if (!s.ok) return 0;
    // The order of the pair matters: left fills the high 32 bits, right the low.
    const uint64_t key = (uint64_t(left) << 32) | right;
    auto found = s.kerns.find(key);
    if (found != s.kerns.end()) return found->second;
    const int k = stbtt_GetCodepointKernAdvance(&s.info, int(left), int(right));
    const float em = float(k) * s.scale / float(kEmPixels);
    s.kerns.emplace(key, em);
    return em;
}

} // namespace cw
