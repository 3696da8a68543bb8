#pragma once
// The game's font as signed distance fields, rendered on demand with stb_truetype and packed into
// single-channel glyph pages. One field per glyph serves every text size, bold and the outline.
//
// Implements: GlyphSource (TextLayout.h) over a TrueType file or collection (the first face of a .ttc).
// Does not: hint, shape complex scripts, or substitute glyphs from another font (a missing glyph draws
// the font's own missing-glyph box). Uses only std and stb_truetype, so the browser back-end can build it.
#include "platform/render/TextLayout.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cw {

class SdfFont : public GlyphSource {
public:
    struct Page {
        int size = 0;                // square, pixels
        std::vector<uint8_t> pixels; // one byte per texel, rows from the top
        uint32_t version = 0;        // bumps when glyphs are added
    };

    SdfFont();
    ~SdfFont() override;
    SdfFont(const SdfFont&) = delete;
    SdfFont& operator=(const SdfFont&) = delete;

    // Takes the font file's bytes. False (with a reason) when they are not a font stb_truetype reads.
    bool load(std::vector<uint8_t> fileBytes, std::string* error);
    // The same over bytes that stay where they are while `owner` lives (a mapped file: only the parts
    // the glyphs drawn read are ever in memory).
    bool load(std::shared_ptr<const void> owner, const uint8_t* data, size_t size, std::string* error);
    bool loaded() const;

    const GlyphInfo& glyph(uint32_t codepoint) override;
    float kerning(uint32_t left, uint32_t right) override;
    float ascent() const override { return m_ascent; }
    float descent() const override { return m_descent; }
    float lineGap() const override { return m_lineGap; }
    float fieldRange() const override { return float(kPadding) / float(kEmPixels); }

    const std::vector<Page>& pages() const { return m_pages; }

    static constexpr int kEmPixels = 48;  // the field is rendered at this em size
    static constexpr int kPadding = 6;    // field pixels around the outline (the outline and bold live here)
    static constexpr int kPageSize = 1024;

private:
    struct Impl;
    bool place(int w, int h, uint32_t& page, int& x, int& y);

    std::unique_ptr<Impl> m_impl;
    std::vector<Page> m_pages;
    float m_ascent = 0.8f, m_descent = 0.2f, m_lineGap = 0;
};

} // namespace cw
