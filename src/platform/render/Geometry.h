#pragma once
// Geometry the scene drawer builds sprites and UI images from: 2D affine maps, axis-aligned textured
// rects in an object's local space, nine-slices and fills.
#include "platform/Math.h"
#include "platform/render/SpriteSheet.h"
#include "platform/ui/Ui.h"

namespace cw {

// x' = a x + c y + tx, y' = b x + d y + ty: the plane part of a world matrix, or world -> screen pixels.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // The xy plane of an affine 4x4 (z is dropped: the camera is orthographic along z).
    static Affine2 fromMat4(const Mat4& m) { return {m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13]}; }
    static Affine2 scaleAbout(Vec2 centre, float s) {
        return {s, 0, 0, s, centre.x * (1 - s), centre.y * (1 - s)};
    }
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx,
                b * o.tx + d * o.ty + ty};
    }
    float det() const { return a * d - b * c; }
    Affine2 inverse() const {
        const float k = det();
        if (k == 0) return {};
        const float ia = d / k, ib = -b / k, ic = -c / k, id = a / k;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // Axis-aligned: no rotation or shear, so a local rect stays a screen rect.
    bool axisAligned() const { return b == 0 && c == 0; }
    bool operator==(const Affine2&) const = default;
};

// An axis-aligned rect in local space with the texture rect it shows.
struct TexRect {
    float x0, y0, x1, y1; // local units
    float u0, v0, u1, v1; // v0 at y0 (bottom), v1 at y1 (top)
};

// The whole frame over a local rect.
inline TexRect frameRect(const SpriteFrame& f, float x0, float y0, float x1, float y1) {
    return {x0, y0, x1, y1, f.u0, f.vBottom, f.u1, f.vTop};
}

// Nine-slice of `frame` over the local rect (x0, y0) .. (x1, y1). The border keeps its size in canvas units
// (page pixels / ppu, times `unitsPerCanvasUnit` for rects not measured in canvas units); when the rect is
// smaller than two borders, both shrink in proportion. Returns the number of rects written (at most 9).
int nineSlice(const SpriteFrame& frame, float x0, float y0, float x1, float y1, float unitsPerCanvasUnit,
              TexRect out[9]);

// Horizontal or vertical fill: the part of `r` that `amount` (0..1) keeps, from the given origin
// (horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top). False when nothing is left.
bool linearFill(TexRect& r, FillMethod method, int origin, float amount);

// Radial 360 fill as a triangle fan in the unit square [-1, 1]^2: point 0 is the centre, the rest run
// along the square's edge from the start direction (origin 0 bottom, 1 right, 2 top, 3 left) through
// amount x 360 degrees, clockwise or not. Returns the number of points (0 when amount <= 0, at most 8).
int radialFillFan(float amount, int origin, bool clockwise, Vec2 out[8]);

} // namespace cw
