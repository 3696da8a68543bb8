#include "platform/render/TextLayout.h"

#include <algorithm>

namespace cw {

uint32_t decodeUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return uint32_t(uint8_t(s[k])); };
    const uint32_t c = byte(i);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xe0) == 0xc0) {
        extra = 1;
        cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
        extra = 2;
        cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xfffd;
    }
    if (i + size_t(extra) >= s.size()) { // truncated sequence
        i = s.size();
        return 0xfffd;
    }
    for (int k = 1; k <= extra; ++k) {
        const uint32_t b = byte(i + size_t(k));
        if ((b & 0xc0) != 0x80) {
            i += size_t(k);
            return 0xfffd;
        }
        cp = (cp << 6) | (b & 0x3f);
    }
    i += size_t(extra) + 1;
    return cp;
}

namespace {

// Characters between which a line may break without a space (CJK ideographs, kana, full-width forms).
bool breaksFreely(uint32_t cp) {
    return (cp >= 0x2e80 && cp <= 0x9fff) || (cp >= 0xac00 && cp <= 0xd7af) || (cp >= 0xf900 && cp <= 0xfaff) ||
           (cp >= 0xff00 && cp <= 0xffef) || (cp >= 0x20000 && cp <= 0x2fa1f);
}

struct Line {
    size_t begin = 0, end = 0; // code point indices
    float width = 0;           // em units, trailing spaces excluded
};

} // namespace

void layoutText(GlyphSource& font, std::string_view text, float fontSize, TextAlign align, Vec2 rectMin,
                Vec2 rectSize, TextBlock& out) {
    out.quads.clear();
    out.min = out.max = rectMin + rectSize * 0.5f;
    if (text.empty() || fontSize <= 0) return;

    std::vector<uint32_t> cps;
    cps.reserve(text.size());
    for (size_t i = 0; i < text.size();) cps.push_back(decodeUtf8(text, i));

    const float wrapWidth = rectSize.x / fontSize; // em units
    std::vector<Line> lines;
    Line cur;
    float pen = 0;
    size_t lastBreak = 0; // code point index a wrap may break before (0: none yet on this line)
    auto lineWidth = [&](size_t begin, size_t end) {
        float w = 0, ink = 0;
        for (size_t k = begin; k < end; ++k) {
            w += font.glyph(cps[k]).advance + (k + 1 < end ? font.kerning(cps[k], cps[k + 1]) : 0.0f);
            if (cps[k] != ' ') ink = w;
        }
        return ink;
    };
    for (size_t k = 0; k < cps.size(); ++k) {
        const uint32_t cp = cps[k];
        if (cp == '\n') {
            cur.end = k;
            cur.width = lineWidth(cur.begin, cur.end);
            lines.push_back(cur);
            cur = Line{k + 1, k + 1, 0};
            pen = 0;
            lastBreak = 0;
            continue;
        }
        const float adv = font.glyph(cp).advance;
        if (k > cur.begin && (cp == ' ' || breaksFreely(cp) || breaksFreely(cps[k - 1]))) {
            lastBreak = cp == ' ' ? k + 1 : k;
        }
        if (cp != ' ' && pen + adv > wrapWidth && k > cur.begin && wrapWidth > 0) {
            size_t breakAt = lastBreak > cur.begin ? lastBreak : k; // no opportunity: break inside the word
            if (breakAt > k) breakAt = k;
            cur.end = breakAt;
            // Spaces at the break belong to neither line.
            size_t trimmed = cur.end;
            while (trimmed > cur.begin && cps[trimmed - 1] == ' ') --trimmed;
            cur.width = lineWidth(cur.begin, trimmed);
            lines.push_back(cur);
            cur = Line{breakAt, breakAt, 0};
            pen = 0;
            for (size_t j = breakAt; j < k; ++j) pen += font.glyph(cps[j]).advance;
            lastBreak = 0;
        }
        pen += adv;
        if (k + 1 < cps.size()) pen += font.kerning(cp, cps[k + 1]);
    }
    cur.end = cps.size();
    cur.width = lineWidth(cur.begin, cur.end);
    lines.push_back(cur);

    const float lineHeight = (font.ascent() + font.descent() + font.lineGap()) * fontSize;
    const float blockHeight = float(lines.size()) * lineHeight - font.lineGap() * fontSize;
    const float top = rectMin.y + rectSize.y * 0.5f + blockHeight * 0.5f;
    float baseline = top - font.ascent() * fontSize;
    bool any = false;
    for (const Line& line : lines) {
        const float w = line.width * fontSize;
        float x = rectMin.x;
        if (align == TextAlign::Center) x += (rectSize.x - w) * 0.5f;
        else if (align == TextAlign::Right) x += rectSize.x - w;
        for (size_t k = line.begin; k < line.end; ++k) {
            const GlyphInfo& g = font.glyph(cps[k]);
            if (g.visible) {
                GlyphQuad q{x + g.x0 * fontSize, baseline + g.y0 * fontSize, x + g.x1 * fontSize,
                            baseline + g.y1 * fontSize, g.u0, g.v0, g.u1, g.v1, g.page};
                out.quads.push_back(q);
                if (!any) {
                    out.min = {q.x0, q.y0};
                    out.max = {q.x1, q.y1};
                    any = true;
                } else {
                    out.min = {std::min(out.min.x, q.x0), std::min(out.min.y, q.y0)};
                    out.max = {std::max(out.max.x, q.x1), std::max(out.max.y, q.y1)};
                }
            }
            x += g.advance * fontSize;
            if (k + 1 < line.end) x += font.kerning(cps[k], cps[k + 1]) * fontSize;
        }
        baseline -= lineHeight;
    }
}

} // namespace cw
