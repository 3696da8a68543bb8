// Transforms and UI rects: re-parenting with and without keeping the world pose, Euler angles in
// degrees, and the anchored-position maths (anchors, stretch, pivots, sizes) in canvas units.
#include "EngineTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using cw::GameObject;
using cw::Vec2;
using cw::Vec3;

// Pins down the transform arithmetic: local against world pose, re-parenting, angles in degrees
// and the placing of UI rects by anchors and pivot. Each test builds a small tree in a fresh
// headless engine, sets local values and reads back derived ones without stepping a frame, so
// results must be right as soon as they are asked for. Expected numbers are worked out by hand and
// compared within the tolerance below. Several tests read a position before changing an ancestor,
// so that a stale cached matrix would show.
constexpr float kTol = 1e-4f;

::testing::AssertionResult nearVec(Vec2 expected, Vec2 actual) {
    // Each axis is checked on its own. A NaN makes its comparison false, so it ends in the failure
    // branch.
    if (std::fabs(expected.x - actual.x) <= kTol && std::fabs(expected.y - actual.y) <= kTol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << "), got ("
                                         << actual.x << ", " << actual.y << ")";
}
// Write arguments as Vec2(x, y): the preprocessor splits a braced Vec2{x, y} at its comma.
#define EXPECT_VEC2_NEAR(expected, actual) EXPECT_TRUE(nearVec((expected), (actual)))

// Measures the difference round the circle, so -60 and 300 count as equal. A test that cares which
// of the two is returned needs its own range check.
#define EXPECT_ANGLE_NEAR(expectedDeg, actualDeg)                                                            \
    EXPECT_NEAR(0.0f, cw::deltaAngle((expectedDeg), (actualDeg)), 1e-3f)

class EngineTransform : public ::testing::Test {
protected:
    cw::Harness h;
    // Refers into h, so h has to be declared first.
    cw::Engine& e = h.engine();
};

TEST_F(EngineTransform, ReparentKeepsTheWorldPoseOrTheLocalOne) {
    GameObject* p = e.createObject("p");
    p->setLocalPosition({1, 2, 0});
    p->setLocalEulerAngles({0, 0, 90});
    p->setLocalScale(2);

    GameObject* kept = e.createObject("kept");
    kept->setLocalPosition({3, 4, 0});
    kept->setLocalEulerAngles({0, 0, 30});
    kept->setParent(p, true);
    EXPECT_VEC2_NEAR(Vec2(3, 4), kept->position().xy());
    EXPECT_VEC2_NEAR(Vec2(1, -1), kept->localPosition().xy()); // (3,4)-(1,2), turned back 90 degrees, halved
    // The parent's scale of 2 and turn of 90 degrees are cancelled in the local values: 1/2 for
    // the scale, 30 - 90 = -60 for the angle.
    EXPECT_NEAR(0.5f, kept->localScale().x, kTol);
    EXPECT_ANGLE_NEAR(-60.0f, kept->localEulerAngles().z);
    EXPECT_ANGLE_NEAR(30.0f, kept->eulerAngles().z);
    EXPECT_NEAR(1.0f, kept->lossyScale().x, kTol);

    GameObject* moved = e.createObject("moved");
    moved->setLocalPosition({3, 4, 0});
    // Without keeping the world pose the local numbers stay and are read in the parent's space, so
    // the object jumps.
    moved->setParent(p, false);
    EXPECT_VEC2_NEAR(Vec2(3, 4), moved->localPosition().xy());
    EXPECT_VEC2_NEAR(Vec2(-7, 8), moved->position().xy()); // (1,2) + rot90(2 * (3,4))

    kept->setParent(nullptr, true);
    EXPECT_VEC2_NEAR(Vec2(3, 4), kept->localPosition().xy());
    EXPECT_NEAR(1.0f, kept->localScale().x, kTol);
    // The third object, moved, is still a child of p and does not count.
    EXPECT_EQ(2u, e.roots().size()) << "p and kept are roots again";
}

TEST_F(EngineTransform, ReparentRefusesADescendantAndFollowsTheNewParentsActivity) {
    GameObject* a = e.createObject("a");
    GameObject* b = e.createObject("b", a);
    // Goes to the root and straight back, so the refusal below is tried on a link that was remade,
    // not just on the one made at creation.
    b->setParent(a->parent()); // to the root
    b->setParent(a);
    // Would close a loop in the tree. The call is refused with a log line and a stays a root.
    a->setParent(b);
    EXPECT_EQ(nullptr, a->parent());
    EXPECT_TRUE(h.logContains("own descendant"));

    GameObject* off = e.createObject("off");
    off->setActive(false);
    b->setParent(off);
    // b was never switched off itself; it is inactive because its new parent is.
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_EQ(0, a->childCount());
}

TEST_F(EngineTransform, ChildrenFollowTheirParentsLaterMoves) {
    GameObject* p = e.createObject("p");
    GameObject* c = e.createObject("c", p);
    c->setLocalPosition({1, 0, 0});
    EXPECT_VEC2_NEAR(Vec2(1, 0), c->position().xy()); // caches the child's matrix
    p->setLocalEulerAngles({0, 0, 90});
    // c itself is not touched: the parent's quarter turn carries its local (1, 0) to (0, 1), and
    // the move below adds 5 to y.
    EXPECT_VEC2_NEAR(Vec2(0, 1), c->position().xy());
    p->setLocalPosition({0, 5, 0});
    EXPECT_VEC2_NEAR(Vec2(0, 6), c->position().xy());
}

TEST_F(EngineTransform, EulerAnglesAreDegrees) {
    GameObject* p = e.createObject("p");
    p->setLocalEulerAngles({0, 0, 90});
    EXPECT_VEC2_NEAR(Vec2(0, 1), p->transformPoint({1, 0, 0}).xy());
    p->setLocalEulerAngles({0, 0, -30});
    EXPECT_ANGLE_NEAR(330.0f, p->eulerAngles().z);
    // The angle comparison above would accept -30 as well, so the range is checked separately.
    EXPECT_GE(p->eulerAngles().z, 0.0f) << "read back in [0, 360)";

    p->setLocalEulerAngles({0, 0, 30});
    GameObject* c = e.createObject("c", p);
    // Sets the world angle. Under a parent turned by 30 the local angle becomes 50 - 30 = 20.
    c->setEulerAngles({0, 0, 50});
    EXPECT_ANGLE_NEAR(20.0f, c->localEulerAngles().z);
    EXPECT_ANGLE_NEAR(50.0f, c->eulerAngles().z);
}

// Parent rect 400 x 200 with a centred pivot: its corners are (-200, -100) and (200, 100).
struct RectCase {
    const char* what;
    // Inputs, handed to the setters in this order.
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
    // Expected pivot position in the parent's space, and the resulting size.
    Vec2 local, size;
};

class EngineRectMaths : public EngineTransform, public ::testing::WithParamInterface<RectCase> {};

// Size is the parent's size times the anchor span, plus sizeDelta. The pivot sits at the matching
// point between the anchors, plus the anchored position. For stretchPivotBottomLeft the size is
// 400 - 20 by 200 - 40 = 380 x 160, and the pivot is (-200, -100) + (10, 20) = (-190, -80).
TEST_P(EngineRectMaths, AnchoredPositionPlacesThePivot) {
    const RectCase& k = GetParam();
    GameObject* parent = e.createRect("parent");
    parent->setSizeDelta({400, 200});
    GameObject* r = e.createRect("r", parent);
    r->setAnchors(k.anchorMin, k.anchorMax);
    r->setPivot(k.pivot);
    r->setSizeDelta(k.sizeDelta);
    r->setAnchoredPosition(k.anchored);
    EXPECT_VEC2_NEAR(k.local, r->localPosition().xy());
    EXPECT_VEC2_NEAR(k.size, r->rectSize());
    // rectMin is measured from the rect's own pivot: (-50, -25) for the centred 100 x 50 case, and
    // zero for a pivot at the bottom left.
    EXPECT_VEC2_NEAR(Vec2(-k.pivot.x * k.size.x, -k.pivot.y * k.size.y), r->rectMin());

    // Writing the local (or world) position back gives the same anchored position.
    r->setLocalPosition(Vec3{k.local, 0});
    EXPECT_VEC2_NEAR(k.anchored, r->anchoredPosition().xy());
    // The parent is neither turned nor scaled, so a world shift of (3, 4) is the same shift in
    // anchored units.
    r->setPosition(Vec3{r->position().xy() + Vec2(3, 4), 0});
    EXPECT_VEC2_NEAR(k.anchored + Vec2(3, 4), r->anchoredPosition().xy());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineRectMaths,
    ::testing::Values(
        RectCase{
            "centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {10, 20}, {10, 20}, {100, 50}},
        RectCase{"bottomLeft", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {5, 5}, {-195, -95}, {100, 50}},
        RectCase{"topRight", {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-5, -5}, {195, 95}, {100, 50}},
        RectCase{"stretchCentredPivot", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -40}, {0, 0}, {0, 0}, {380, 160}},
        RectCase{
            "stretchPivotBottomLeft", {0, 0}, {1, 1}, {0, 0}, {-20, -40}, {10, 20}, {-190, -80}, {380, 160}},
        RectCase{"stretchPivotTopRight", {0, 0}, {1, 1}, {1, 1}, {0, 0}, {0, 0}, {200, 100}, {400, 200}},
        RectCase{
            "stretchWidthOnly", {0, 0.5f}, {1, 0.5f}, {0.5f, 0}, {-100, 60}, {0, 30}, {0, 30}, {300, 60}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(EngineTransform, RectUnderAParentWithAnOffCentrePivot) {
    GameObject* parent = e.createRect("parent");
    parent->setSizeDelta({400, 200});
    parent->setPivot({0, 0}); // the parent's rect now spans (0,0)..(400,200) locally
    GameObject* r = e.createRect("r", parent);
    // A new rect is anchored to the middle of its parent, and the middle of (0, 0)..(400, 200) is
    // (200, 100).
    EXPECT_VEC2_NEAR(Vec2(200, 100), r->localPosition().xy());
    parent->setSizeDelta({800, 200});
    EXPECT_VEC2_NEAR(Vec2(400, 100), r->position().xy()) << "resizing the parent moves anchored children";
}

TEST_F(EngineTransform, CanvasUnitsMapToWorldUnits) {
    GameObject* canvas = cwtest::makeCanvas(e);
    GameObject* r = e.createRect("r", canvas);
    r->setAnchoredPosition(Vec2{540, -960});
    // 540 / 192 = 2.8125 and 960 / 192 = 5, so half the canvas size lands on its edge.
    EXPECT_VEC2_NEAR(Vec2(2.8125f, -5.0f), r->position().xy());
    GameObject* corner = e.createRect("corner", canvas);
    // Anchored to the top right corner with no offset, it reaches the same distances without an
    // anchored position.
    corner->setAnchors({1, 1}, {1, 1});
    EXPECT_VEC2_NEAR(Vec2(2.8125f, 5.0f), corner->position().xy());
}

TEST_F(EngineTransform, RectReparentKeepingWorldPosition) {
    GameObject* small = e.createRect("small");
    small->setSizeDelta({400, 200});
    GameObject* big = e.createRect("big");
    big->setSizeDelta({800, 600});
    big->setPivot({0, 0});
    big->setAnchoredPosition(Vec2{-400, -300}); // spans (-400,-300)..(400,300), centred like `small`

    GameObject* r = e.createRect("r", small);
    r->setAnchoredPosition(Vec2{50, 25});
    r->setParent(big, true);
    EXPECT_VEC2_NEAR(Vec2(50, 25), r->position().xy());
    // Both parents have their middle at the world origin although their pivots differ, so the same
    // world point gives the same anchored position.
    EXPECT_VEC2_NEAR(Vec2(50, 25), r->anchoredPosition().xy()) << "anchors at the centre of the new parent";

    // With keepWorld off it is the anchored position that is carried over, not the local one.
    r->setParent(small, false);
    EXPECT_VEC2_NEAR(Vec2(50, 25), r->anchoredPosition().xy());
    r->setParent(big, false);
    EXPECT_VEC2_NEAR(Vec2(50, 25), r->anchoredPosition().xy()) << "the anchored position is kept as it was";
}

// Re-parenting with keepWorld used to leave the children's cached world matrices stale.
TEST_F(EngineTransform, ReparentedStretchedRectNoLongerLeavesItsChildrenStale) {
    GameObject* small = e.createRect("small");
    small->setSizeDelta({400, 200});
    GameObject* big = e.createRect("big");
    big->setSizeDelta({800, 600});
    GameObject* panel = e.createRect("panel", small);
    panel->stretchToParent();
    GameObject* badge = e.createRect("badge", panel);
    badge->setAnchors({1, 1}, {1, 1});
    // This read also makes the engine work out the badge's world matrix before the parent changes,
    // so the later check can catch a stale one.
    EXPECT_VEC2_NEAR(Vec2(200, 100), badge->position().xy()); // top-right of the small parent
    panel->setParent(big, true);
    // The panel keeps its stretched anchors, so its size comes from the new parent even though the
    // world position was to be kept.
    EXPECT_VEC2_NEAR(Vec2(800, 600), panel->rectSize());
    EXPECT_VEC2_NEAR(Vec2(400, 300), badge->position().xy()) << "the badge follows the stretched corner";
}

// Reading the rotation of an object scaled to zero gave NaN, and a rotation tween started from it then
// wrote NaN into the object for good (a completion image that pops in from scale 0 never showed).
TEST_F(EngineTransform, ZeroScaleReadsAsUnrotatedNotNaN) {
    GameObject* o = e.createObject("popping");
    o->setLocalEulerAngles({0, 0, 30});
    o->setLocalScale(0.0f);
    const Vec3 a = o->eulerAngles();
    // A matrix scaled to zero no longer holds a direction, so the angles must still come back as
    // finite numbers.
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z));
    o->setLocalScale(1.0f);
    // The rotation that was set survives the time at scale zero.
    EXPECT_NEAR(o->eulerAngles().z, 30, 1e-3f);
}

} // namespace
