#pragma once
// 2D physics: colliders in the local space of their object (canvas units on UI rects, so the playfield
// zoom scales them), the point query, and free rigid bodies (impulse, torque, drag, gravity,
// constraints; no contacts).
#include "platform/Component.h"
#include "platform/Math.h"

#include <functional>
#include <vector>

namespace cw {

class Engine;

class Collider2D : public Component {
public:
    Vec2 offset{};
    // Whether a point in the object's local space lies inside the shape.
    virtual bool containsLocal(Vec2 p) const = 0;
    // Local-space bounds of the shape.
    virtual void localBounds(Vec2& min, Vec2& max) const = 0;
    bool containsWorld(Vec2 world) const;

protected:
    void onEnable() override;
    void onDisable() override;
};

class BoxCollider2D : public Collider2D {
public:
    Vec2 size{1, 1};
    bool containsLocal(Vec2 p) const override;
    void localBounds(Vec2& min, Vec2& max) const override;
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;
    bool containsLocal(Vec2 p) const override;
    void localBounds(Vec2& min, Vec2& max) const override;
};

class PolygonCollider2D : public Collider2D {
public:
    std::vector<Vec2> points; // one closed outline, any winding
    bool containsLocal(Vec2 p) const override;
    void localBounds(Vec2& min, Vec2& max) const override;
};

enum class ForceMode2D { Force, Impulse };

class Rigidbody2D : public Component {
public:
    Vec2 velocity{};         // world units per second
    float angularVelocity = 0; // degrees per second
    float mass = 1;
    float inertia = 0.05f;
    float gravityScale = 1;
    float linearDrag = 0;
    float angularDrag = 0.05f;
    bool freezePositionX = false;
    bool freezePositionY = false;
    bool freezeRotation = false;
    bool simulated = true;

    void addForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
    void addTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class Physics2D;
    Vec2 m_force{};
    float m_torque = 0;
};

class Physics2D {
public:
    explicit Physics2D(Engine&) {}

    Vec2 gravity{0, -9.81f};

    // The topmost enabled collider of an active object that contains the world point (nullptr if
    // none). Topmost means drawn last: later in the hierarchy order. `filter` may reject candidates.
    Collider2D* overlapPoint(Vec2 world, const std::function<bool(const Collider2D&)>& filter = {}) const;
    // Every collider containing the point, topmost first.
    std::vector<Collider2D*> overlapPointAll(Vec2 world) const;

    void step(float dt);
    size_t colliderCount() const { return m_colliders.size(); }

    // Drawing order of two objects: true when a is drawn before b (pre-order of the hierarchy).
    static bool drawnBefore(const class GameObject* a, const class GameObject* b);

private:
    friend class Collider2D;
    friend class Rigidbody2D;
    std::vector<Collider2D*> m_colliders; // live colliders
    std::vector<Rigidbody2D*> m_bodies;   // live bodies
};

} // namespace cw
