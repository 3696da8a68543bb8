#pragma once
// Rotations as unit quaternions, for what Euler angles do badly: turning smoothly from one orientation
// to another. Euler angles here follow the transform's convention (degrees, z first, then x, then y:
// R = Ry * Rx * Rz), so fromEuler(o->eulerAngles()) is the object's world rotation.
#include "platform/Math.h"

namespace cw {

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static Quat identity() { return {}; }
    static Quat axisAngle(Vec3 unitAxis, float degrees);
    static Quat fromEuler(Vec3 degrees);
    // The rotation part of an affine matrix (scale removed).
    static Quat fromMatrix(const Mat4& m);

    Quat operator*(const Quat& o) const;
    float dot(const Quat& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    Quat normalized() const;
    Vec3 rotate(Vec3 v) const;
    Mat4 matrix() const;
    // Degrees in [0, 360), as GameObject::eulerAngles reads them.
    Vec3 eulerAngles() const { return matrix().eulerAngles(); }
};

// Spherical interpolation along the shorter arc; `t` is clamped to [0, 1].
Quat slerp(const Quat& a, const Quat& b, float t);
// The angle between two orientations, degrees in [0, 180].
float angleBetween(const Quat& a, const Quat& b);

} // namespace cw
