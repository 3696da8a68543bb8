/*
 * Builds unit quaternions from an axis and angle, Euler angles or a matrix, and combines, blends
 * and compares them. Vectors are rotated through matrix(), whose formulas hold only for unit
 * length, so fromMatrix() and slerp() normalize their results. Matrices are stored by column:
 * element (col, row) is m[col * 4 + row].
 */
#include "platform/Quat.h"

namespace cw {

// A quaternion holds half the angle: 90 degrees about y gives (0, 0.707, 0, 0.707). The axis must
// have unit length, or the result will not.
Quat Quat::axisAngle(Vec3 a, float degrees) {
    const float h = degrees * kDegToRad * 0.5f, s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quat Quat::fromEuler(Vec3 d) {
    // In a product the right factor turns first, so this order gives z, then x, then y.
    return axisAngle({0, 1, 0}, d.y) * axisAngle({1, 0, 0}, d.x) * axisAngle({0, 0, 1}, d.z);
}

Quat Quat::fromMatrix(const Mat4& src) {
    const Vec3 s = src.lossyScale();
    // Reads an element with its column's scale divided out. A column of zero scale reads as the
    // identity's, which avoids dividing by zero.
    auto at = [&](int col, int row) {
        const float k = col == 0 ? s.x : col == 1 ? s.y : s.z;
        return k > 0 ? src.m[col * 4 + row] / k : (col == row ? 1.0f : 0.0f);
    };
    const float m00 = at(0, 0), m11 = at(1, 1), m22 = at(2, 2);
    const float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times a component known to be large, so r stays well away from
    // zero. A half turn about x has the diagonal 1, -1, -1 and trace -1; the second branch gets r
    // = 4, x = 1 and w = 0.
    if (trace > 0) {
        const float r = std::sqrt(1 + trace) * 2;
        q = {(at(1, 2) - at(2, 1)) / r, (at(2, 0) - at(0, 2)) / r, (at(0, 1) - at(1, 0)) / r, r / 4};
    } else if (m00 > m11 && m00 > m22) {
        const float r = std::sqrt(1 + m00 - m11 - m22) * 2;
        q = {r / 4, (at(1, 0) + at(0, 1)) / r, (at(2, 0) + at(0, 2)) / r, (at(1, 2) - at(2, 1)) / r};
    } else if (m11 > m22) {
        const float r = std::sqrt(1 + m11 - m00 - m22) * 2;
        q = {(at(1, 0) + at(0, 1)) / r, r / 4, (at(2, 1) + at(1, 2)) / r, (at(2, 0) - at(0, 2)) / r};
    } else {
        const float r = std::sqrt(1 + m22 - m00 - m11) * 2;
        q = {(at(2, 0) + at(0, 2)) / r, (at(2, 1) + at(1, 2)) / r, r / 4, (at(0, 1) - at(1, 0)) / r};
    }
    return q.normalized();
}

Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Quat Quat::normalized() const {
    const float n = std::sqrt(dot(*this));
    // A zero quaternion has no direction and becomes the identity.
    if (n <= 0) return {};
    return {x / n, y / n, z / n, w / n};
}

Vec3 Quat::rotate(Vec3 v) const {
    return matrix().transformVector(v);
}

Mat4 Quat::matrix() const {
    Mat4 r;
    const float xx = x * x, yy = y * y, zz = z * z, xy = x * y, xz = x * z, yz = y * z, wx = w * x,
                wy = w * y, wz = w * z;
    r.m[0] = 1 - 2 * (yy + zz);
    r.m[1] = 2 * (xy + wz);
    r.m[2] = 2 * (xz - wy);
    r.m[4] = 2 * (xy - wz);
    r.m[5] = 1 - 2 * (xx + zz);
    r.m[6] = 2 * (yz + wx);
    r.m[8] = 2 * (xz + wy);
    r.m[9] = 2 * (yz - wx);
    r.m[10] = 1 - 2 * (xx + yy);
    return r;
}

Quat slerp(const Quat& a, const Quat& bIn, float t) {
    t = clamp01(t);
    Quat b = bIn;
    float c = a.dot(b);
    // q and -q are the same rotation, so flipping one changes only the path.
    if (c < 0) { // the shorter way round
        b = {-b.x, -b.y, -b.z, -b.w};
        c = -c;
    }
    float ka = 1 - t, kb = t;
    // Close to 1, sin(theta) nears zero and the division loses precision; the plain linear weights
    // do there, as the result is normalized anyway.
    if (c < 0.9995f) {
        const float theta = std::acos(c), s = std::sin(theta);
        ka = std::sin((1 - t) * theta) / s;
        kb = std::sin(t * theta) / s;
    }
    return Quat{a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb}
        .normalized();
}

float angleBetween(const Quat& a, const Quat& b) {
    // fabs treats q and -q as equal, and min keeps rounding from pushing acos out of its domain. A
    // dot of 0.7071 gives 45 degrees, doubled to 90.
    const float c = std::min(1.0f, std::fabs(a.dot(b)));
    return 2 * std::acos(c) * kRadToDeg;
}

} // namespace cw
