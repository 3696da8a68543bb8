/*
 * Moves rigid bodies and answers which colliders lie under a world point. Components add
 * themselves to the lists in Physics2D when enabled and leave them when disabled. A query rejects
 * colliders by world bounds, tests the rest in local space through containsWorld() and
 * containsLocal(), and sorts the hits topmost first. step() works on the bodies alone: it turns
 * gathered forces into velocity and velocity into a new position, without testing for collisions.
 */
#include "platform/Physics2D.h"

#include "platform/Engine.h"

#include <algorithm>

namespace cw {

namespace {
// Fills the gap with the last element instead of shifting the rest, so the list order changes.
// Queries sort their hits and do not depend on it.
template <class T>
void eraseValue(std::vector<T*>& v, T* x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) {
        *it = v.back();
        v.pop_back();
    }
}
} // namespace

bool Collider2D::containsWorld(Vec2 world) const {
    // Flattened to a line or a point (a zero scale): nothing to touch, and no inverse to ask.
    if (!gameObject()->worldMatrix().invertible()) return false;
    // The object's own z puts the point in its plane before the inverse transform. Taking `offset`
    // away then lets each shape test around its own centre.
    const Vec3 local = gameObject()->inverseTransformPoint(Vec3{world, gameObject()->position().z});
    return containsLocal(local.xy() - offset);
}

void Collider2D::onEnable() { engine().physics().m_colliders.push_back(this); }
void Collider2D::onDisable() { eraseValue(engine().physics().m_colliders, static_cast<Collider2D*>(this)); }

bool BoxCollider2D::containsLocal(Vec2 p) const {
    return std::fabs(p.x) <= size.x * 0.5f && std::fabs(p.y) <= size.y * 0.5f;
}
// Bounds include `offset`, while containsLocal() receives a point with it already removed. A new
// shape must keep to both, or the quick reject in overlapPointAll() would discard real hits.
void BoxCollider2D::localBounds(Vec2& min, Vec2& max) const {
    min = offset - size * 0.5f;
    max = offset + size * 0.5f;
}

bool CircleCollider2D::containsLocal(Vec2 p) const { return p.x * p.x + p.y * p.y <= radius * radius; }
void CircleCollider2D::localBounds(Vec2& min, Vec2& max) const {
    min = offset - Vec2{radius, radius};
    max = offset + Vec2{radius, radius};
}

bool PolygonCollider2D::containsLocal(Vec2 p) const {
    return pointInPolygon(points, p);
}
void PolygonCollider2D::localBounds(Vec2& min, Vec2& max) const {
    // With no points there is no first one to start from, so the bounds shrink to a single spot.
    if (points.empty()) {
        min = max = offset;
        return;
    }
    min = max = points[0];
    for (Vec2 p : points) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
    min += offset;
    max += offset;
}

// An impulse changes the velocity at once: 10 on a mass of 2 adds 5. Other forces add up until the
// next step() uses and clears them. The floor on mass prevents a division by zero.
void Rigidbody2D::addForce(Vec2 force, ForceMode2D mode) {
    if (mode == ForceMode2D::Impulse) velocity += force / std::max(mass, 1e-6f);
    else m_force += force;
}

void Rigidbody2D::addTorque(float torque, ForceMode2D mode) {
    // Torque over inertia is in radians, but angularVelocity is kept in degrees: an impulse of 1
    // on inertia 1 adds about 57.3.
    if (mode == ForceMode2D::Impulse) angularVelocity += torque / std::max(inertia, 1e-6f) * kRadToDeg;
    else m_torque += torque;
}

void Rigidbody2D::onEnable() { engine().physics().m_bodies.push_back(this); }
void Rigidbody2D::onDisable() { eraseValue(engine().physics().m_bodies, static_cast<Rigidbody2D*>(this)); }

bool Physics2D::drawnBefore(const GameObject* a, const GameObject* b) {
    // An object never precedes itself, as std::sort requires of its comparison.
    if (a == b) return false;
    // Paths of sibling indices from the roots; an ancestor is drawn before its descendants.
    auto path = [](const GameObject* o) {
        std::vector<int> p;
        for (; o; o = o->parent()) p.push_back(o->siblingIndex());
        std::reverse(p.begin(), p.end());
        return p;
    };
    const auto pa = path(a), pb = path(b);
    // A path that is the start of another sorts first: [0, 2] comes before [0, 2, 1], and both
    // come before [0, 3].
    return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end());
}

std::vector<Collider2D*> Physics2D::overlapPointAll(Vec2 world) const {
    std::vector<Collider2D*> hits;
    for (Collider2D* c : m_colliders) {
        const Mat4& m = c->gameObject()->worldMatrix();
        Vec2 lo, hi;
        c->localBounds(lo, hi);
        // Quick reject on the world bounds of the local box.
        const Vec3 corners[4] = {m.transformPoint({lo.x, lo.y, 0}), m.transformPoint({hi.x, lo.y, 0}),
                                 m.transformPoint({lo.x, hi.y, 0}), m.transformPoint({hi.x, hi.y, 0})};
        // A rotated box is no longer aligned with the axes, so all four transformed corners are
        // needed to find its extent. The result may be larger than the shape, hence the exact test
        // after it.
        float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        for (const Vec3& k : corners) {
            x0 = std::min(x0, k.x); x1 = std::max(x1, k.x);
            y0 = std::min(y0, k.y); y1 = std::max(y1, k.y);
        }
        if (world.x < x0 || world.x > x1 || world.y < y0 || world.y > y1) continue;
        if (c->containsWorld(world)) hits.push_back(c);
    }
    // The arguments to drawnBefore() are swapped to put what is drawn last in front. Colliders on
    // one object tie there, so the one created later wins.
    std::sort(hits.begin(), hits.end(), [](const Collider2D* a, const Collider2D* b) {
        if (a->gameObject() == b->gameObject()) return a->creationSerial() > b->creationSerial();
        return drawnBefore(b->gameObject(), a->gameObject());
    });
    return hits;
}

// Hits arrive topmost first, so the first one accepted is the answer; an empty filter accepts any
// collider.
Collider2D* Physics2D::overlapPoint(Vec2 world, const std::function<bool(const Collider2D&)>& filter) const {
    for (Collider2D* c : overlapPointAll(world))
        if (!filter || filter(*c)) return c;
    return nullptr;
}

void Physics2D::step(float dt) {
    if (dt <= 0 || m_bodies.empty()) return;
    // Iterating over a copy keeps the loop valid if m_bodies changes while objects are being
    // moved.
    const std::vector<Rigidbody2D*> bodies = m_bodies;
    for (Rigidbody2D* b : bodies) {
        // A body that is not simulated keeps its gathered force and torque for when it is switched
        // on again.
        if (!b->simulated) continue;
        const float invMass = 1.0f / std::max(b->mass, 1e-6f);
        Vec2 acc = gravity * b->gravityScale + b->m_force * invMass;
        b->velocity += acc * dt;
        // Dividing by 1 + drag * dt slows the body without reversing it, however long the step, as
        // long as drag is not negative. Drag 1 over 0.5 s leaves two thirds of the speed.
        b->velocity = b->velocity * (1.0f / (1.0f + b->linearDrag * dt));
        b->angularVelocity += b->m_torque / std::max(b->inertia, 1e-6f) * kRadToDeg * dt;
        b->angularVelocity *= 1.0f / (1.0f + b->angularDrag * dt);
        // Cleared after use, so a continuous push has to be added again before each step.
        b->m_force = {};
        b->m_torque = 0;
        // Applied after the forces and before the move, so a frozen axis neither shifts nor stores
        // up speed.
        if (b->freezePositionX) b->velocity.x = 0;
        if (b->freezePositionY) b->velocity.y = 0;
        if (b->freezeRotation) b->angularVelocity = 0;
        GameObject* o = b->gameObject();
        const Vec3 p = o->position();
        o->setPosition({p.x + b->velocity.x * dt, p.y + b->velocity.y * dt, p.z});
        if (b->angularVelocity != 0) {
            Vec3 e = o->eulerAngles();
            e.z += b->angularVelocity * dt;
            o->setEulerAngles(e);
        }
    }
}

} // namespace cw
