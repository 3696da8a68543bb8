/*
 * Turns sprite frames and fill amounts into plain geometry: textured rects for nine-slices and
 * straight fills, fan points for radial ones. The functions keep no state and don't call one
 * another; each writes into storage the caller owns, so the arrays must have room for nine rects
 * or eight points.
 */
#include "platform/render/Geometry.h"

#include <algorithm>
#include <cmath>

namespace cw {

int nineSlice(const SpriteFrame& f, float x0, float y0, float x1, float y1, float unitsPerCanvasUnit,
              TexRect out[9]) {
    const float k = unitsPerCanvasUnit / f.ppu;
    float l = f.border[0] * k, b = f.border[1] * k, r = f.border[2] * k, t = f.border[3] * k;
    const float w = x1 - x0, h = y1 - y0;
    // Borders of 12 and 8 in a rect 10 wide scale by 0.5 to 6 and 4, leaving no middle column.
    if (l + r > w && l + r > 0) {
        const float s = w / (l + r);
        l *= s;
        r *= s;
    }
    if (b + t > h && b + t > 0) {
        const float s = h / (b + t);
        b *= s;
        t *= s;
    }
    const float du = f.width > 0 ? (f.u1 - f.u0) / float(f.width) : 0;
    const float dv = f.height > 0 ? (f.vBottom - f.vTop) / float(f.height) : 0;
    const float xs[4] = {x0, x0 + l, x1 - r, x1};
    // Texture cuts use the unshrunk border, so a shrunken corner still shows all its texels,
    // squeezed.
    const float us[4] = {f.u0, f.u0 + f.border[0] * du, f.u1 - f.border[2] * du, f.u1};
    const float ys[4] = {y0, y0 + b, y1 - t, y1};
    const float vs[4] = {f.vBottom, f.vBottom - f.border[1] * dv, f.vTop + f.border[3] * dv, f.vTop};
    int n = 0;
    for (int j = 0; j < 3; ++j) {
        // Empty rows and columns are skipped, so the count can be below nine.
        if (ys[j + 1] <= ys[j]) continue;
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i]) continue;
            out[n++] = {xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1]};
        }
    }
    return n;
}

bool linearFill(TexRect& r, FillMethod method, int origin, float amount) {
    amount = clamp01(amount);
    if (amount <= 0) return false;
    if (amount >= 1) return true;
    if (method == FillMethod::Horizontal) {
        // Position and texture move by the same fraction, so the image is cut, not squeezed: from
        // 0 to 100, amount 0.25 with origin 1 keeps 75 to 100.
        const float x = lerp(r.x0, r.x1, origin == 1 ? 1 - amount : amount);
        const float u = lerp(r.u0, r.u1, origin == 1 ? 1 - amount : amount);
        if (origin == 1) {
            r.x0 = x;
            r.u0 = u;
        } else {
            r.x1 = x;
            r.u1 = u;
        }
    } else {
        const float y = lerp(r.y0, r.y1, origin == 1 ? 1 - amount : amount);
        const float v = lerp(r.v0, r.v1, origin == 1 ? 1 - amount : amount);
        if (origin == 1) {
            r.y0 = y;
            r.v0 = v;
        } else {
            r.y1 = y;
            r.v1 = v;
        }
    }
    return true;
}

namespace {

// Where the ray from the centre at `degrees` leaves the square [-1, 1]^2.
Vec2 squareEdge(float degrees) {
    const float rad = degrees * kDegToRad;
    const float c = std::cos(rad), s = std::sin(rad);
    const float m = std::max(std::fabs(c), std::fabs(s));
    return {c / m, s / m};
}

} // namespace

int radialFillFan(float amount, int origin, bool clockwise, Vec2 out[8]) {
    amount = clamp01(amount);
    if (amount <= 0) return 0;
    static constexpr float kStart[4] = {-90, 0, 90, 180};
    const float start = kStart[std::clamp(origin, 0, 3)];
    const float dir = clockwise ? -1.0f : 1.0f;
    const float sweep = amount * 360.0f;
    // Degrees travelled from the start to each corner, in the direction of the fill.
    float corners[4];
    for (int k = 0; k < 4; ++k) {
        // fmod keeps the dividend's sign, so the result is shifted into (0, 360].
        float t = std::fmod(dir * (45.0f + 90.0f * float(k) - start), 360.0f);
        if (t <= 0) t += 360.0f;
        corners[k] = t;
    }
    std::sort(corners, corners + 4);
    int n = 0;
    out[n++] = {0, 0};
    out[n++] = squareEdge(start);
    // Strictly less, so a corner exactly at the sweep's end is not written twice. From the bottom,
    // half a turn passes the corners at 45 and 135, giving five points.
    for (float t : corners)
        if (t < sweep) out[n++] = squareEdge(start + dir * t);
    // At a full turn this lands back on the start direction and closes the fan, with seven points.
    out[n++] = squareEdge(start + dir * sweep);
    return n;
}

} // namespace cw
