// Stamp2D.h — the stamp the 2D level's hand tools leave where they touch the car.
#pragma once

#include "platform/Engine.h"
#include "platform/tween/Tweens.h"

namespace tools2d {

// A copy of `prefab` at `at` (z 0), turned by a whole number of degrees 0..358, growing from nothing to
// `finalScale` in 0.5 s, kept under `parent` when there is one. `prefabScale` receives the copy's scale
// before the growth. Returns the stamp, or null when there is no prefab or the copy failed.
inline cw::GameObject* growStamp(cw::Engine& e, const cw::Prefab& prefab, cw::GameObject* parent, cw::Vec2 at,
                                 float finalScale, cw::Vec3& prefabScale) {
    if (!prefab) return nullptr;
    cw::GameObject* stamp = e.instantiate(prefab, nullptr);
    if (!stamp) return nullptr;
    stamp->setPosition({at.x, at.y, 0});
    stamp->setActive(true);
    prefabScale = stamp->localScale();
    stamp->setEulerAngles({0, 0, float(e.random().range(0, 359))});
    // Re-parent before zeroing the scale: a zero-scale matrix has no rotation to keep.
    if (parent) stamp->setParent(parent, true);
    stamp->setLocalScale(cw::Vec3{0, 0, 0});
    cw::tween::scale(stamp, finalScale, 0.5f);
    return stamp;
}

} // namespace tools2d
