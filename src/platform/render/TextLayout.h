#pragma once
// Text layout for the renderer: UTF-8 decoding, line breaking inside a rect, alignment, and the glyph
// quads that result. Glyph shapes come from a GlyphSource (the back-end's signed-distance-field font);
// everything here is in em units or canvas units, never in pixels.
#include "platform/Math.h"
#include "platform/ui/Ui.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace cw {

// One glyph of the font, measured in em units (1 = the font size), y up from the baseline.
struct GlyphInfo {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the quad of its distance field, relative to the pen
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // texture coordinates of that quad (v0 at y1: rows from the top)
    float advance = 0;
    uint32_t page = 0;  // glyph texture page
    bool visible = false; // false for spaces and glyphs without an outline
};

class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // The glyph for a code point (the font's missing-glyph box when it has none); the reference stays valid.
    virtual const GlyphInfo& glyph(uint32_t codepoint) = 0;
    virtual float kerning(uint32_t left, uint32_t right) = 0; // em units
    virtual float ascent() const = 0;   // em units above the baseline
    virtual float descent() const = 0;  // em units below the baseline (positive)
    virtual float lineGap() const = 0;  // em units
    // Distance, in em units, that the field's full value range spans on each side of the outline.
    virtual float fieldRange() const = 0;
};

// Decodes one code point and advances `i`; malformed bytes read as U+FFFD.
uint32_t decodeUtf8(std::string_view s, size_t& i);

struct GlyphQuad {
    float x0, y0, x1, y1; // rect-local canvas units
    float u0, v0, u1, v1;
    uint32_t page;
};

struct TextBlock {
    std::vector<GlyphQuad> quads;
    Vec2 min{}, max{}; // ink bounds (rect-local), for tests and culling
};

// Lays `text` out in a rect of `rectMin` .. `rectMin + rectSize` (canvas units): lines break at '\n' and
// wrap at the rect's width (between words, or between any two CJK characters); the block is centred
// vertically; each line is aligned left, centred or right.
void layoutText(GlyphSource& font, std::string_view text, float fontSize, TextAlign align, Vec2 rectMin,
                Vec2 rectSize, TextBlock& out);

} // namespace cw
