/*
 * Decides from frame to frame which of a parent's stamps can be drawn from one shared texture, and
 * which part of the parent's space that texture covers. Each frame starts with beginFrame() or
 * keepPrefix(), goes on with observe() for the members in order, and ends with update(). A member
 * is settled once its signature has held for settleFrames; only the unbroken settled run at the
 * front is cached. Nothing is drawn here: update() answers None, Append or Rebuild, and sets
 * m_drawFrom and m_cached to the range to draw.
 */
#include "platform/render/StampCache.h"

#include "platform/render/SpriteSheet.h"

#include <algorithm>
#include <cmath>

namespace cw {

Affine2 stampLocalMatrix(const StampSignature& s) {
    return Affine2::fromMat4(Mat4::trs(s.position, s.euler, s.scale));
}

// Corners in the parent's space. A flip mirrors about the pivot: with pivot 0.25 and width 4, x
// runs from -1 to 3, flipped from 1 to -3, so x0 may be the larger.
void stampCorners(const StampSignature& s, Vec2 out[4]) {
    const Vec2 pivot = s.frame ? s.frame->pivot : Vec2{0.5f, 0.5f};
    float x0 = -pivot.x * s.size.x, x1 = x0 + s.size.x;
    float y0 = -pivot.y * s.size.y, y1 = y0 + s.size.y;
    if (s.flags & 1) {
        x0 = -x0;
        x1 = -x1;
    }
    if (s.flags & 2) {
        y0 = -y0;
        y1 = -y1;
    }
    const Affine2 m = stampLocalMatrix(s);
    out[0] = m.apply({x0, y0});
    out[1] = m.apply({x1, y0});
    out[2] = m.apply({x1, y1});
    out[3] = m.apply({x0, y1});
}

void StampCache::beginFrame() {
    m_seen = 0;
    m_kept = 0;
}

// Takes the place of beginFrame() when the first members are replayed: they count as seen without
// observe(), whose next index is then count.
void StampCache::keepPrefix(size_t count) {
    count = std::min(count, m_members.size());
    m_seen = count;
    m_kept = count;
}

// Indices must rise without gaps, because a new member is appended at the end. If the id at place
// 2 of 5 differs, places 2 to 4 are dropped and start over.
void StampCache::observe(size_t i, uint64_t id, const StampSignature& sig) {
    if (i < m_members.size() && m_members[i].id == id) {
        Member& m = m_members[i];
        if (m.sig == sig) {
            if (m.stableFrames < (1 << 20)) ++m.stableFrames;
        } else {
            m.sig = sig;
            m.stableFrames = 0;
            // Only a change to a member already in the texture spoils it; one further back merely
            // starts its wait again.
            if (i < m_cached) m_invalid = true;
        }
    } else {
        // A different object at this place: the members from here on are new to us.
        if (i < m_members.size()) m_members.resize(i);
        if (i < m_cached) m_invalid = true;
        m_members.push_back({id, sig, 0});
    }
    m_seen = i + 1;
}

bool StampCache::insideRegion(size_t from, size_t to) const {
    const Vec2 lo = regionMin(), hi = regionMax();
    Vec2 c[4];
    for (size_t i = from; i < to; ++i) {
        stampCorners(m_members[i].sig, c);
        for (const Vec2& p : c)
            if (p.x < lo.x || p.y < lo.y || p.x > hi.x || p.y > hi.y) return false;
    }
    return true;
}

void StampCache::layout(const Affine2& parentToScreen, const StampCacheSettings& st, size_t count) {
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    Vec2 c[4];
    for (size_t i = 0; i < count; ++i) {
        stampCorners(m_members[i].sig, c);
        for (const Vec2& p : c) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    }
    const Vec2 size = hi - lo;
    // The small constant keeps the region from having zero size, which the divisions below depend
    // on.
    const float pad = std::max(size.x, size.y) * st.margin + 1e-3f;
    lo -= Vec2{pad, pad};
    hi += Vec2{pad, pad};
    const float w = hi.x - lo.x, h = hi.y - lo.y;
    // The root of the determinant is the mean scale: 2 across and 8 down give 4.
    const float onScreen = std::sqrt(std::fabs(parentToScreen.det()));
    float density = std::min({onScreen, float(st.maxTexture) / w, float(st.maxTexture) / h});
    if (!(density > 0)) density = 1.0f / std::max(w, h); // a collapsed parent: one pixel will do
    // When the texture maps 1:1 onto screen pixels, put its texel centres on the pixel centres: the
    // cached stamps then sample exactly as they would live.
    const Affine2& m = parentToScreen;
    if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 && std::fabs(m.a - density) <= density * 1e-4f &&
        std::fabs(m.d - density) <= density * 1e-4f) {
        const float sx = m.a * lo.x + m.tx, sy = m.d * lo.y + m.ty;
        // Moves the corner down to a whole pixel, for example from 10.3 to 10. The extra texel in
        // the size below is room for this shift of less than one pixel.
        lo.x -= (sx - std::floor(sx)) / m.a;
        lo.y -= (sy - std::floor(sy)) / m.d;
    }
    m_min = lo;
    m_density = density;
    m_width = std::clamp(int(std::ceil(w * density)) + 1, 1, st.maxTexture);
    m_height = std::clamp(int(std::ceil(h * density)) + 1, 1, st.maxTexture);
}

StampCache::Update StampCache::update(const Affine2& parentToScreen, const StampCacheSettings& st) {
    // Members not seen this frame have left the end of the list.
    if (m_seen < m_members.size()) {
        m_members.resize(m_seen);
        if (m_seen < m_cached) m_invalid = true;
    }
    if (m_invalid) {
        m_cached = 0;
        m_invalid = false;
    }
    // While the parent keeps moving or zooming this count stays at 0, which holds back redrawing
    // for a new density.
    if (parentToScreen == m_lastMapping) {
        if (m_mappingStable < (1 << 20)) ++m_mappingStable;
    } else {
        m_lastMapping = parentToScreen;
        m_mappingStable = 0;
    }
    // Kept members were settled and cached when the owner started keeping them.
    size_t settled = std::min(m_kept, m_members.size());
    while (settled < m_members.size() && m_members[settled].stableFrames >= st.settleFrames) ++settled;
    // An empty range unless a rebuild or an append below widens it.
    m_drawFrom = m_cached;

    const auto rebuild = [&] {
        layout(parentToScreen, st, settled);
        m_drawFrom = 0;
        m_cached = settled;
        return Update::Rebuild;
    };
    // A cache with kept members always holds them (their owner has no other way to draw them).
    if (m_cached == 0)
        return settled >= size_t(std::max(st.minMembers, 1)) || (m_kept > 0 && settled > 0) ? rebuild() : Update::None;

    if (m_mappingStable >= st.settleFrames) {
        const Vec2 region = regionMax() - regionMin();
        const float onScreen = std::sqrt(std::fabs(parentToScreen.det()));
        const float target =
            std::min({onScreen, float(st.maxTexture) / region.x, float(st.maxTexture) / region.y});
        // The wide band avoids redrawing at every small zoom: at density 1 the target must pass
        // 1.25 or fall under 0.5.
        if (target > m_density * 1.25f || target < m_density * 0.5f) return rebuild();
    }
    if (settled > m_cached) {
        // New members can join only inside the region already laid out; growing it would move the
        // stamps already in the texture.
        if (!insideRegion(m_cached, settled)) return rebuild();
        m_drawFrom = m_cached;
        m_cached = settled;
        return Update::Append;
    }
    return Update::None;
}

} // namespace cw
