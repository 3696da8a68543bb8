#include "platform/Math.h"

namespace cw {

bool pointInPolygon(std::span<const Vec2> poly, Vec2 p) {
    bool inside = false;
    const size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        // Edge a-b crosses the horizontal through p to the right of p (half-open in y, so a vertex on the
        // line is counted once).
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

Mat4 Mat4::rotationEuler(Vec3 deg) {
    const float cx = std::cos(deg.x * kDegToRad), sx = std::sin(deg.x * kDegToRad);
    const float cy = std::cos(deg.y * kDegToRad), sy = std::sin(deg.y * kDegToRad);
    const float cz = std::cos(deg.z * kDegToRad), sz = std::sin(deg.z * kDegToRad);
    // R = Ry * Rx * Rz
    Mat4 r;
    r.m[0] = cy * cz + sy * sx * sz;
    r.m[1] = cx * sz;
    r.m[2] = -sy * cz + cy * sx * sz;
    r.m[4] = -cy * sz + sy * sx * cz;
    r.m[5] = cx * cz;
    r.m[6] = sy * sz + cy * sx * cz;
    r.m[8] = sy * cx;
    r.m[9] = -sx;
    r.m[10] = cy * cx;
    return r;
}

Mat4 Mat4::trs(Vec3 t, Vec3 eulerDeg, Vec3 s) {
    Mat4 r = (eulerDeg.x == 0 && eulerDeg.y == 0 && eulerDeg.z == 0) ? Mat4{} : rotationEuler(eulerDeg);
    for (int i = 0; i < 3; ++i) {
        r.m[0 + i] *= s.x;
        r.m[4 + i] *= s.y;
        r.m[8 + i] *= s.z;
    }
    r.m[12] = t.x; r.m[13] = t.y; r.m[14] = t.z;
    return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float v = 0;
            for (int k = 0; k < 4; ++k) v += m[k * 4 + row] * o.m[c * 4 + k];
            r.m[c * 4 + row] = v;
        }
    return r;
}

namespace {
constexpr float kSingular = 1e-20f; // |det| of the 3x3 part below this: no inverse
float det3(const float* m) {
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}
} // namespace

bool Mat4::invertible() const { return std::fabs(det3(m)) >= kSingular; }

Mat4 Mat4::inverseAffine() const {
    // Invert the 3x3 part, then the translation.
    const float a = m[0], b = m[4], c = m[8];
    const float d = m[1], e = m[5], f = m[9];
    const float g = m[2], h = m[6], i = m[10];
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    if (std::fabs(det) < kSingular) return {};
    const float inv = 1.0f / det;
    Mat4 r;
    r.m[0] = A * inv;
    r.m[1] = B * inv;
    r.m[2] = C * inv;
    r.m[4] = -(b * i - c * h) * inv;
    r.m[5] = (a * i - c * g) * inv;
    r.m[6] = -(a * h - b * g) * inv;
    r.m[8] = (b * f - c * e) * inv;
    r.m[9] = -(a * f - c * d) * inv;
    r.m[10] = (a * e - b * d) * inv;
    const Vec3 t = translationPart();
    const Vec3 it = r.transformVector(t);
    r.m[12] = -it.x; r.m[13] = -it.y; r.m[14] = -it.z;
    return r;
}

Vec3 Mat4::lossyScale() const {
    return {Vec3{m[0], m[1], m[2]}.length(), Vec3{m[4], m[5], m[6]}.length(), Vec3{m[8], m[9], m[10]}.length()};
}

Vec3 Mat4::eulerAngles() const {
    const Vec3 s = lossyScale();
    // An axis scaled to nothing has no direction to read: it reads as unrotated, never as NaN.
    auto at = [&](int col, int row) {
        const float k = col == 0 ? s.x : col == 1 ? s.y : s.z;
        return k > 0 ? m[col * 4 + row] / k : (col == row ? 1.0f : 0.0f);
    };
    // From R = Ry*Rx*Rz: m[9] (col2,row1) = -sx; m[1] = cx*sz; m[5] = cx*cz; m[8] = sy*cx; m[10] = cy*cx.
    const float sx = std::clamp(-at(2, 1), -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(at(2, 0), at(2, 2));
        z = std::atan2(at(0, 1), at(1, 1));
    } else {
        y = std::atan2(-at(0, 2), at(0, 0));
        z = 0;
    }
    auto wrap = [](float deg) { return deg < 0 ? deg + 360.0f : deg; };
    return {wrap(x * kRadToDeg), wrap(y * kRadToDeg), wrap(z * kRadToDeg)};
}

} // namespace cw
