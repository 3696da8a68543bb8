// 2D physics: the point query (topmost by hierarchy, enabled colliders of active objects only, shapes in
// their object's space, UI rects included) and free rigid bodies.
#include "EngineTesting.h"

#include "platform/Physics2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using cw::BoxCollider2D;
using cw::CircleCollider2D;
using cw::Collider2D;
using cw::GameObject;
using cw::PolygonCollider2D;
using cw::Rigidbody2D;
using cw::Vec2;

// Puts colliders and rigid bodies at known places and compares what the physics engine reports
// with values worked out by hand. The point query tests build shapes and ask which collider lies
// under a world point, mostly by object name. The rigid body tests extend the same fixture: they
// set a force, a velocity or a constraint, step whole frames at 60 a second and read back the
// motion. The polygon test calls the geometry function directly and needs no engine.
class EnginePhysics : public ::testing::Test {
protected:
    BoxCollider2D* box(const char* name, Vec2 at, Vec2 size = {1, 1}, GameObject* parent = nullptr) {
        GameObject* o = e.createObject(name, parent);
        o->setLocalPosition({at.x, at.y, 0});
        auto* c = o->addComponent<BoxCollider2D>();
        c->size = size;
        return c;
    }
    // A miss becomes the text "none", so the string comparisons never get a null pointer and a
    // failure prints a readable name.
    const char* hitName(Vec2 world) const {
        Collider2D* c = e.physics().overlapPoint(world);
        return c ? c->gameObject()->name().c_str() : "none";
    }

    cw::Harness h;
    cw::Engine& e = h.engine();
};

TEST_F(EnginePhysics, PointQueryReturnsTheTopmostInHierarchyOrder) {
    // Boxes are centred, so back reaches 2 units from the origin, backChild 1, and a and b 0.5.
    // That is why (0.8, 0.8) misses a and b, and (1.5, -1.5) hits back alone.
    GameObject* back = box("back", {0, 0}, {4, 4})->gameObject();
    box("backChild", {0, 0}, {2, 2}, back);
    // Has no collider of its own; it only places a and b under a root that comes after back.
    GameObject* front = e.createObject("front");
    GameObject* a = box("a", {0, 0}, {1, 1}, front)->gameObject();
    box("b", {0, 0}, {1, 1}, front);

    EXPECT_STREQ("b", hitName({0, 0})) << "the last sibling of the last root is drawn on top";
    EXPECT_STREQ("backChild", hitName({0.8f, 0.8f})) << "a child is drawn over its parent";
    EXPECT_STREQ("back", hitName({1.5f, -1.5f}));
    EXPECT_STREQ("none", hitName({3, 0}));
    // The new sibling order counts at once, with no step before the next query.
    a->setAsLastSibling();
    EXPECT_STREQ("a", hitName({0, 0}));

    // The list runs from the topmost down: a, b, backChild, back.
    const auto all = e.physics().overlapPointAll({0, 0});
    ASSERT_EQ(4u, all.size());
    EXPECT_EQ("a", all[0]->gameObject()->name());
    EXPECT_EQ("back", all[3]->gameObject()->name());
    // The filter rejects a, and the query goes on to the next collider below instead of reporting
    // a miss.
    EXPECT_STREQ("b",
                 e.physics()
                     .overlapPoint({0, 0}, [](const Collider2D& c) { return c.gameObject()->name() != "a"; })
                     ->gameObject()
                     ->name()
                     .c_str());
}

TEST_F(EnginePhysics, PointQueryIgnoresDisabledCollidersAndInactiveObjects) {
    box("under", {0, 0}, {2, 2});
    // Created after "under", so it would win the query if disabled colliders counted.
    BoxCollider2D* disabled = box("disabled", {0, 0});
    GameObject* holder = e.createObject("holder");
    box("inactive", {0, 0}, {1, 1}, holder);
    disabled->setEnabled(false);
    // The collider inside stays enabled; it drops out only because its parent is inactive.
    holder->setActive(false);
    EXPECT_STREQ("under", hitName({0, 0}));
    holder->setActive(true);
    EXPECT_STREQ("inactive", hitName({0, 0}));
    e.destroy(holder);
    // A whole frame passes before the next query, so the test does not depend on destroy() taking
    // effect at once.
    h.step();
    EXPECT_STREQ("under", hitName({0, 0}));
    disabled->setEnabled(true);
    EXPECT_STREQ("disabled", hitName({0, 0}));
}

TEST_F(EnginePhysics, ShapesLiveInTheirObjectsSpace) {
    GameObject* turned = e.createObject("turned");
    turned->setLocalPosition({5, 0, 0});
    turned->setLocalEulerAngles({0, 0, 90});
    turned->setLocalScale({2, 1, 1});
    auto* circle = turned->addComponent<CircleCollider2D>();
    circle->radius = 0.5f;
    circle->offset = {1, 0}; // local (1, 0): world (5, 2) after the scale and the quarter turn
    EXPECT_STREQ("turned", hitName({5, 2}));
    EXPECT_STREQ("turned", hitName({5, 2.9f})) << "x is stretched two-fold, and x now points up";
    // Across, the radius stays 0.5, so the shape ends at x = 5.5. Upwards it is doubled and covers
    // y = 1 to 3, which leaves out the object's own origin at (5, 0).
    EXPECT_STREQ("none", hitName({5.6f, 2}));
    EXPECT_STREQ("none", hitName({5, 0}));

    GameObject* tri = e.createObject("tri");
    auto* poly = tri->addComponent<PolygonCollider2D>();
    // The slanted edge is x + y = 2: the first point sums to 1 and is inside, the second to 3 and
    // is outside.
    poly->points = {{0, 0}, {2, 0}, {0, 2}};
    EXPECT_STREQ("tri", hitName({0.5f, 0.5f}));
    EXPECT_STREQ("none", hitName({1.5f, 1.5f})) << "outside the slanted edge, inside its bounds";
}

// The engine's one point-in-polygon test, used by the polygon collider and by the scene rigs.
TEST(PointInPolygon, EvenOddRuleInAnyWindingAndConcaveOutlines) {
    // A U: a 3 x 3 square with a 1-wide notch cut down from the top to y = 1.
    const std::vector<Vec2> u = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
    std::vector<Vec2> uReversed(u.rbegin(), u.rend());
    // Two squares' outlines drawn as one loop, overlapping in [1, 2] x [1, 2].
    const std::vector<Vec2> loops = {{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 1},
                                     {3, 1}, {3, 3}, {1, 3}, {1, 2}, {0, 2}};
    // One point with the expected answer for each of the two outlines.
    struct Case {
        Vec2 p;
        bool inU, inLoops;
        const char* what;
    };
    // Under the even-odd rule a point is inside if a ray from it crosses the outline an odd number
    // of times. From (1.5, 1.5) to the right, the two loops are crossed at x = 2 and x = 3, so
    // their overlap counts as outside.
    const Case cases[] = {
        {{0.5f, 2.5f}, true, false, "left arm of the U"},
        {{2.5f, 2.5f}, true, true, "right arm of the U"},
        {{1.5f, 0.5f}, true, true, "base of the U"},
        {{1.5f, 2.5f}, false, true, "the notch, inside the U's bounds; only the second loop"},
        {{1.5f, 1.5f}, false, false, "the notch; the overlap of the two loops"},
        {{0.5f, 1.5f}, true, true, "left arm; only the first loop"},
        {{4.0f, 1.5f}, false, false, "right of everything"},
        {{1.5f, -0.5f}, false, false, "below everything"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.inU, cw::pointInPolygon(u, c.p)) << c.what;
        EXPECT_EQ(c.inU, cw::pointInPolygon(uReversed, c.p)) << c.what << " (reversed winding)";
        EXPECT_EQ(c.inLoops, cw::pointInPolygon(loops, c.p)) << c.what << " (self-crossing loops)";
    }

    // Fewer than three points enclose nothing. The tested point equals the single point and lies
    // on the two-point segment, so touching the outline must not count as a hit here.
    const std::vector<Vec2> none, one = {{0, 0}}, two = {{-1, -1}, {1, 1}};
    for (const auto* degenerate : {&none, &one, &two})
        EXPECT_FALSE(cw::pointInPolygon(*degenerate, {0, 0})) << degenerate->size() << " points";
}

// A collider scaled to 0 has no inverse transform; it must not be hit as if it had none.
TEST_F(EnginePhysics, ColliderScaledToZeroIsNeverHit) {
    BoxCollider2D* flat = box("flat", {0, 0}, {2, 2});
    flat->gameObject()->setLocalScale({0, 1, 1});
    EXPECT_STREQ("none", hitName({0, 0}));
    EXPECT_FALSE(flat->containsWorld({0, 0}));
    // Both points lie inside the unscaled 2 x 2 box, so they would be hit if the missing inverse
    // were replaced by an identity transform.
    EXPECT_FALSE(flat->containsWorld({0.5f, 0.5f}));
}

TEST_F(EnginePhysics, PointQueryWorksThroughAScaledAndRotatedUiRect) {
    GameObject* canvas = cwtest::makeCanvas(e);
    GameObject* zoom = e.createRect("zoom", canvas);
    zoom->setLocalScale(2);
    zoom->setLocalEulerAngles({0, 0, 90});
    GameObject* item = e.createRect("item", zoom);
    item->setAnchoredPosition(Vec2{96, 0}); // 96 canvas units right of the zoom's centre, before the turn
    auto* c = item->addComponent<BoxCollider2D>();
    c->size = {40, 20};

    // 96 * 2 / 192 = 1 world unit, turned to point up; the box is 40 x 20 units scaled by 2 and turned.
    EXPECT_STREQ("item", hitName({0, 1}));
    // The width of 40 becomes 80 / 192 = 0.417 world units and now runs upwards, so the box ends
    // at y = 1.208, between the two points tested.
    EXPECT_STREQ("item", hitName({0, 1.19f}));
    EXPECT_STREQ("none", hitName({0, 1.22f}));
    // The height of 20 becomes 0.208 world units and now runs sideways, so the edge is at x =
    // 0.104.
    EXPECT_STREQ("item", hitName({0.1f, 1}));
    EXPECT_STREQ("none", hitName({0.11f, 1}));
    // Where the item would be if the parent's turn were ignored.
    EXPECT_STREQ("none", hitName({1, 0}));
}

class EngineRigidbody : public EnginePhysics {
protected:
    // Gravity is off unless asked for, so that only the force under test moves the body.
    Rigidbody2D* body(float gravityScale = 0) {
        GameObject* o = e.createObject("piece");
        auto* b = o->addComponent<Rigidbody2D>();
        b->gravityScale = gravityScale;
        return b;
    }
    void seconds(float s) { h.step(int(s * 60 + 0.5f)); }
};

TEST_F(EngineRigidbody, ImpulseSetsTheVelocityByMassAndTheBodyMoves) {
    Rigidbody2D* b = body();
    b->mass = 2;
    // An impulse changes the velocity at once by impulse / mass, 4 / 2 = 2, which the next line
    // reads before any step.
    b->addForce({4, 0}, cw::ForceMode2D::Impulse);
    EXPECT_FLOAT_EQ(2, b->velocity.x);
    seconds(1);
    EXPECT_NEAR(2, b->gameObject()->position().x, 1e-3f);
    EXPECT_NEAR(0, b->gameObject()->position().y, 1e-6f);
}

TEST_F(EngineRigidbody, ForceAppliesForOneStep) {
    Rigidbody2D* b = body();
    b->addForce({60, 0}); // one step of 1/60 s: a change of velocity of 1
    h.step();
    EXPECT_NEAR(1, b->velocity.x, 1e-4f);
    h.step();
    EXPECT_NEAR(1, b->velocity.x, 1e-4f) << "a force lasts one step";
}

TEST_F(EngineRigidbody, GravityAcceleratesScaledByTheBody) {
    Rigidbody2D* falling = body(1);
    Rigidbody2D* floating = body(0);
    Rigidbody2D* heavy = body(2);
    seconds(1);
    EXPECT_NEAR(-9.81f, falling->velocity.y, 1e-2f);
    EXPECT_NEAR(-19.62f, heavy->velocity.y, 2e-2f);
    // The exact fall is 9.81 / 2 = 4.905. Sixty steps give about 4.82 or 4.99, depending on
    // whether position or velocity is updated first; the margin accepts both.
    EXPECT_NEAR(-4.9f, falling->gameObject()->position().y, 0.1f);
    EXPECT_EQ(0, floating->velocity.y);
}

TEST_F(EngineRigidbody, LinearDragSlowsTheBodyExponentially) {
    Rigidbody2D* b = body();
    b->linearDrag = 1;
    b->velocity = {10, 0};
    seconds(1);
    // About 3.68. The margin leaves room for a per-step approximation: 10 * (1 - 1/60)^60 is about
    // 3.65.
    EXPECT_NEAR(10 * std::exp(-1.0f), b->velocity.x, 0.05f);
    seconds(1);
    EXPECT_NEAR(10 * std::exp(-2.0f), b->velocity.x, 0.05f);
}

TEST_F(EngineRigidbody, TorqueTurnsTheBodyAndConstraintsHoldIt) {
    Rigidbody2D* spinning = body();
    spinning->inertia = 1;
    // Without drag the spin keeps its speed for the whole second. With an inertia of 1 the impulse
    // in radians is the angular velocity, which the body reports in degrees.
    spinning->angularDrag = 0;
    spinning->addTorque(cw::kDegToRad * 90, cw::ForceMode2D::Impulse); // 90 degrees per second
    EXPECT_NEAR(90, spinning->angularVelocity, 1e-3f);
    seconds(1);
    // Takes the difference between angles, so a full turn more or less would not matter.
    EXPECT_NEAR(0, cw::deltaAngle(90, spinning->gameObject()->eulerAngles().z), 0.01f);

    // Gravity, the upward impulse and the torque all act on frozen axes. The checks ask for
    // exactly 0, so not even a small drift is accepted.
    Rigidbody2D* held = body(1);
    held->freezePositionY = true;
    held->freezeRotation = true;
    held->addForce({1, 5}, cw::ForceMode2D::Impulse);
    held->addTorque(10, cw::ForceMode2D::Impulse);
    seconds(1);
    EXPECT_NEAR(1, held->gameObject()->position().x, 1e-3f) << "x is free";
    EXPECT_EQ(0, held->gameObject()->position().y);
    EXPECT_EQ(0, held->gameObject()->eulerAngles().z);
}

TEST_F(EngineRigidbody, BodiesOfInactiveObjectsOrNotSimulatedStayPut) {
    // Both bodies have gravity, so either would fall about 4.9 units in the second if it were
    // simulated.
    Rigidbody2D* inactive = body(1);
    Rigidbody2D* off = body(1);
    inactive->gameObject()->setActive(false);
    off->simulated = false;
    seconds(1);
    EXPECT_EQ(0, inactive->gameObject()->position().y);
    EXPECT_EQ(0, off->gameObject()->position().y);
}

} // namespace
