#include "platform/render/SpriteSheet.h"

#include <algorithm>
#include <cstring>

namespace cw {

namespace {

// Samples only the middle of a frame, so filtering never reaches its neighbours in the page.
SpriteFrame insetToCentre(const SpriteFrame& f) {
    SpriteFrame c = f;
    const float du = (f.u1 - f.u0) * 0.25f, dv = (f.vBottom - f.vTop) * 0.25f;
    c.u0 += du;
    c.u1 -= du;
    c.vTop += dv;
    c.vBottom -= dv;
    return c;
}

} // namespace

SpriteSheet::SpriteSheet() {
    // The plain white on a page of its own (8 x 8, its edge repeated round it): a run-time page, four
    // megabytes of pixels, is made only for the first run-time sprite.
    const uint32_t page = addPage(10, 10, std::vector<uint8_t>(10 * 10 * 4, 255));
    m_pages[page].keepPixels = true;
    SpriteFrame f;
    f.page = page;
    f.u0 = f.vTop = 0.1f;
    f.u1 = f.vBottom = 0.9f;
    f.width = f.height = 8;
    f.opaque = true;
    addFrame("__white", f);
    m_frames["__white_centre"] = std::make_unique<SpriteFrame>(insetToCentre(f));
    m_white = m_frames["__white_centre"].get();
}

std::vector<uint8_t> halveRgba(const std::vector<uint8_t>& src, int w, int h) {
    const int hw = std::max(w / 2, 1), hh = std::max(h / 2, 1);
    std::vector<uint8_t> out(size_t(hw) * size_t(hh) * 4);
    if (src.size() < size_t(w) * size_t(h) * 4) return out;
    // Halfway between two texels in 8-bit steps, rounded: along the row, then between the rows (the
    // order and rounding of Mesa's software rasteriser's own levels, which pictures were made with).
    const auto mid = [](int p, int q) { return p + (((q - p) * 128 + 128) >> 8); };
    const size_t row = size_t(w) * 4;
    for (int y = 0; y < hh; ++y) {
        const uint8_t* a = &src[size_t(std::min(2 * y, h - 1)) * row];
        const uint8_t* b = &src[size_t(std::min(2 * y + 1, h - 1)) * row];
        uint8_t* o = &out[size_t(y) * size_t(hw) * 4];
        for (int x = 0; x < hw; ++x) {
            const size_t l = size_t(std::min(2 * x, w - 1)) * 4, r = size_t(std::min(2 * x + 1, w - 1)) * 4;
            for (size_t c = 0; c < 4; ++c)
                o[size_t(x) * 4 + c] = uint8_t(mid(mid(a[l + c], a[r + c]), mid(b[l + c], b[r + c])));
        }
    }
    return out;
}

uint32_t SpriteSheet::addPage(int width, int height, std::vector<uint8_t> rgba,
                              std::function<void(SpritePage&)> load) {
    SpritePage p;
    p.width = width;
    p.height = height;
    p.rgba = std::move(rgba);
    p.load = std::move(load);
    m_pages.push_back(std::move(p));
    return uint32_t(m_pages.size() - 1);
}

void SpriteSheet::addFrame(std::string name, const SpriteFrame& frame) {
    ++m_version;
    if (name == "white") {
        // A plain rect then samples the atlas page it most likely shares with its neighbours.
        m_frames["__white_centre"] = std::make_unique<SpriteFrame>(insetToCentre(frame));
        m_white = m_frames["__white_centre"].get();
    }
    auto it = m_frames.find(name);
    if (it != m_frames.end()) {
        *it->second = frame; // in place: pointers held by caches stay valid
        return;
    }
    m_frames.emplace(std::move(name), std::make_unique<SpriteFrame>(frame));
}

const SpriteFrame* SpriteSheet::find(std::string_view name) const {
    auto it = m_frames.find(name);
    return it == m_frames.end() ? nullptr : it->second.get();
}

bool SpriteSheet::place(int w, int h, uint32_t& page, int& x, int& y) {
    if (w > kRuntimePageSize || h > kRuntimePageSize) return false;
    for (RuntimePage& rp : m_runtime) {
        for (Shelf& s : rp.shelves) {
            if (h <= s.height && s.x + w <= kRuntimePageSize) {
                page = rp.page;
                x = s.x;
                y = s.y;
                s.x += w;
                return true;
            }
        }
        if (rp.nextY + h <= kRuntimePageSize) {
            rp.shelves.push_back({rp.nextY, h, w});
            page = rp.page;
            x = 0;
            y = rp.nextY;
            rp.nextY += h;
            return true;
        }
    }
    RuntimePage rp;
    rp.page = addPage(kRuntimePageSize, kRuntimePageSize,
                      std::vector<uint8_t>(size_t(kRuntimePageSize) * kRuntimePageSize * 4, 0));
    m_pages[rp.page].keepPixels = true;
    m_runtime.push_back(rp);
    return place(w, h, page, x, y);
}

bool SpriteSheet::addSprite(std::string name, int width, int height, const uint8_t* rgba, Vec2 pivot,
                            const float borderPx[4], float ppu) {
    // One pixel of padding on each side repeats the edge, so bilinear filtering stays inside the sprite.
    const int pw = width + 2, ph = height + 2;
    uint32_t page = 0;
    int x = 0, y = 0;
    if (width <= 0 || height <= 0 || !place(pw, ph, page, x, y)) return false;
    SpritePage& p = m_pages[page];
    for (int row = -1; row <= height; ++row) {
        const int sy = std::clamp(row, 0, height - 1);
        uint8_t* dst = &p.rgba[(size_t(y + 1 + row) * size_t(p.width) + size_t(x)) * 4];
        const uint8_t* src = rgba + size_t(sy) * size_t(width) * 4;
        std::memcpy(dst, src, 4);
        std::memcpy(dst + 4, src, size_t(width) * 4);
        std::memcpy(dst + 4 + size_t(width) * 4, src + size_t(width - 1) * 4, 4);
    }
    ++p.version;
    SpriteFrame f;
    f.page = page;
    f.u0 = float(x + 1) / float(p.width);
    f.u1 = float(x + 1 + width) / float(p.width);
    f.vTop = float(y + 1) / float(p.height);
    f.vBottom = float(y + 1 + height) / float(p.height);
    f.width = width;
    f.height = height;
    f.pivot = pivot;
    if (borderPx)
        for (int i = 0; i < 4; ++i)
            f.border[i] = borderPx[i];
    f.ppu = ppu > 0 ? ppu : 1;
    f.opaque = true;
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n && f.opaque; ++i) f.opaque = rgba[i * 4 + 3] == 255;
    addFrame(std::move(name), f);
    return true;
}

} // namespace cw
