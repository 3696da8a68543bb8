// The car rig. Layout numbers come from the art's anchor table (assets/art/README.md): the ramp deck top
// at (0, -184) with the ramp up, the pit wall's top edge at (0, -345), the car's body pivot at (0, +15),
// its wheels at (+-254, -105) from the body pivot.
#include "scenes/rigs/CarRig.h"

#include "platform/Log.h"
#include "scenes/SceneKit.h"

#include <algorithm>
#include <cmath>

using namespace cw;
using kit::rect;
using kit::sprite;

namespace rigs {

namespace {

// Fraction of a cell's area inside the outline, sampled on a 5 x 5 lattice.
float coverage(const std::vector<Vec2>& poly, Vec2 centre, Vec2 size) {
    // Lattice points sit at the centres of 25 equal sub-boxes, so the result moves in steps of
    // 0.04 and no sample falls on the cell's edge.
    int in = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            // For a cell 90 wide the five columns land at -36, -18, 0, 18 and 36 from its centre.
            const Vec2 p{centre.x - size.x / 2 + size.x * (float(i) + 0.5f) / 5,
                         centre.y - size.y / 2 + size.y * (float(j) + 0.5f) / 5};
            if (pointInPolygon(poly, p)) ++in;
        }
    return float(in) / 25.0f;
}

// An empty outline gives lo = hi = (0, 0), a box of no size, rather than reading a missing first
// point.
void bounds(const std::vector<Vec2>& poly, Vec2& lo, Vec2& hi) {
    lo = hi = poly.empty() ? Vec2{} : poly.front();
    for (Vec2 p : poly) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
}

} // namespace

GameObject* makeCanvasRoot(Engine& e, const std::string& name) {
    GameObject* root = e.createRect(name);
    root->setSizeDelta({Canvas::kReferenceWidth, Canvas::kReferenceHeight});
    // At 192 canvas units per world unit, the 1080 x 1920 rect spans 5.625 x 10 world units.
    root->setLocalScale(1.0f / kCanvasPerWorld);
    root->addComponent<Canvas>();
    return root;
}

Playfield makePlayfield(Engine& e, GameObject* canvas, const std::string& baySprite) {
    Playfield p;
    p.bg_main_object =
        rect(e, canvas, "bg_main_object", {0, 0}, {Canvas::kReferenceWidth, Canvas::kReferenceHeight});
    p.bay =
        sprite(e, p.bg_main_object, "washBay", baySprite, {0, 0}, {1080, 1920}, order::kBay)->gameObject();
    return p;
}

Ramp makeRamp(Engine& e, GameObject* playfield, bool startDown) {
    Ramp r;
    // `startDown` only picks the holder's height. The deck is its child and travels with it, as
    // does whatever else is parented here.
    r.CarRamp = rect(e, playfield, "CarRamp", {0, startDown ? kRampDownY : kRampUpY}, {1080, 400});
    r.deck = sprite(e, r.CarRamp, "ramp", "ramp", {0, -184}, {920, 200}, order::kRamp)->gameObject();
    // The pit wall stays put: it hides the pistons' lower ends in both ramp positions.
    r.base =
        sprite(e, playfield, "ramp_base", "ramp_base", {0, -345}, {960, 130}, order::kRampBase)->gameObject();
    return r;
}

// The nesting is carObj_parent, carObj, carObj_forSuspension, carBody_for_starting, so driving,
// wobble and engine shake each move their own node and add up without overwriting one another.
Car makeCar(Engine& e, GameObject* parent, const CarLook& look, float startX) {
    Car c;
    // The silhouette comes from the art: the mask sprite's outline, unless the level gives its own.
    c.outline = look.outline.empty() ? e.sprites().outline(look.mask) : look.outline;
    // This only reports: the rig is still built, and the collider, foam and progress grids then
    // work from the short outline.
    if (c.outline.size() < 3)
        logError("car rig: \"" + look.mask + "\" has no outline (data-outline in its SVG) and the look gives none");
    c.carObj_parent = rect(e, parent, "carObj_parent", {0, 0}, {1080, 400});
    c.carObj = rect(e, c.carObj_parent, "carObj", {startX, kCarPivot.y}, look.bodySize);
    // Tyre bottoms sit 199 below the body pivot; the shadow's centre 16 above them.
    c.car_shadow = rect(e, c.carObj, "car_shadow", {0, -197}, {920, 80});
    auto* shadow = c.car_shadow->addComponent<SpriteRenderer>();
    shadow->sprite = look.shadow;
    shadow->size = {920, 80};
    shadow->sortingOrder = order::kShadow;
    c.carObj_forSuspension = rect(e, c.carObj, "carObj_forSuspension", {0, 0}, look.bodySize);
    c.carBody_for_starting = rect(e, c.carObj_forSuspension, "carBody_for_starting", {0, 0}, look.bodySize);
    // An alias, not a further node: dirt, mask, collider, foam and grids parented to `body` follow
    // both the wobble and the shake.
    c.body = c.carBody_for_starting;

    sprite(e, c.body, "car_body", look.body, {0, 0}, look.bodySize, order::kBody);
    sprite(e, c.body, "car_glass", look.glass, {0, 0}, look.bodySize, order::kGlass);
    c.mud = sprite(e, c.body, "car_dirt_mud", look.mud, {0, 0}, look.bodySize, order::kMud);
    c.mud->maskInteraction = MaskInteraction::VisibleOutside;
    c.dust = sprite(e, c.body, "car_dirt_dust", look.dust, {0, 0}, look.bodySize, order::kDust);
    c.dust->maskInteraction = MaskInteraction::VisibleOutside;

    c.bodyMask = e.createObject("carBodyMask", c.body);
    auto* mask = c.bodyMask->addComponent<SpriteMask>();
    mask->sprite = look.mask;
    mask->size = look.bodySize;
    // The range limits this silhouette mask to the orders set below. Mud and dust draw only
    // outside masks, so a body-sized mask that reached their orders would hide them altogether.
    mask->customRange = true;
    mask->backOrder = order::kSheen;
    mask->frontOrder = order::kFoamStamp;

    GameObject* col = e.createObject("carOBJ_polygonCollider", c.body);
    col->setTag("carOBJ");
    c.bodyCollider = col->addComponent<PolygonCollider2D>();
    // The outline is body-local and this object stays at the body's origin, so the points need no
    // conversion.
    c.bodyCollider->points = c.outline;
    c.bodyCollider->setEnabled(false); // a task start enables it

    // Wheels stay on the car, not on the wobbling body.
    const float s = look.wheelSize;
    auto wheel = [&](const char* name, float x) {
        SpriteRenderer* r =
            sprite(e, c.carObj, name, look.wheel, {x, look.wheelOffset.y}, {s, s}, order::kWheel);
        auto* spin = r->gameObject()->addComponent<carTyresRotate>();
        spin->isCarMove = true;
        return spin;
    };
    c.tyre_1 = wheel("tyre_1", -look.wheelOffset.x);
    c.tyre_2 = wheel("tyre_2", look.wheelOffset.x);
    return c;
}

std::vector<Ref<SpriteRenderer>> makeFoamCover(Engine& e, const Car& car, const CarLook& look) {
    std::vector<Ref<SpriteRenderer>> out;
    GameObject* group = e.createObject("foamCover", car.body);
    SpriteRenderer* base = sprite(e, group, "foamBase", look.mask, {0, 0}, look.bodySize, order::kFoamCover);
    // A touch darker than the blobs, so the blobs read as a bubbly surface on it.
    base->color = Color::rgb(0xd2e2f2, 0);
    out.emplace_back(base);
    // Soft blobs on a staggered lattice, each well inside the silhouette, for a bubbly surface.
    Vec2 lo, hi;
    // Insetting the lattice by `r` keeps blob centres off the box's edges. With an empty outline
    // the row loop never runs and only the base is returned.
    bounds(car.outline, lo, hi);
    const float step = 62, r = 34;
    int n = 0;
    // Rows are 62 * 0.87 = 53.94 apart and odd ones shift by 31, which makes a nearly equilateral
    // lattice. A box from y -170 to 170 gets six rows, from -136 up to about 133.7.
    for (float y = lo.y + r; y <= hi.y - r; y += step * 0.87f, ++n) {
        const float shift = (n % 2) ? step / 2 : 0;
        for (float x = lo.x + r + shift; x <= hi.x - r; x += step) {
            const Vec2 p{x, y};
            bool ok = pointInPolygon(car.outline, p);
            // Eight points, 45 degrees apart on a circle of radius `r`, must all lie inside the
            // outline; the first miss ends the test and drops the blob.
            for (int k = 0; ok && k < 8; ++k) {
                const float a = kPi * float(k) / 4;
                ok = pointInPolygon(car.outline, p + Vec2{std::cos(a), std::sin(a)} * r);
            }
            if (!ok) continue;
            // The base already holds index 0, so blobs count from 1. Turn and size derive from the
            // index and repeat on every build: blob 1 gets 137 degrees and scale 1.025, blob 2
            // gets 274 degrees and 1.15.
            const int i = int(out.size());
            SpriteRenderer* blob =
                sprite(e, group, "foamBlob", "stamp_foam", p, {104, 104}, order::kFoamCover);
            blob->gameObject()->setLocalEulerAngles({0, 0, float((i * 137) % 360)});
            blob->gameObject()->setLocalScale(0.9f + 0.25f * float((i * 7) % 5) / 4);
            blob->color = Color(1, 1, 1, 0);
            out.emplace_back(blob);
        }
    }
    return out;
}

ColliderGrid makeProgressGrid(Engine& e, const Car& car, const std::string& name, Vec2 reachX, Vec2 cellSize,
                              float minCoverage) {
    ColliderGrid g;
    g.group = e.createObject(name, car.body);
    g.group->setActive(false);
    Vec2 lo, hi;
    bounds(car.outline, lo, hi);
    // Truncation keeps the grid within the outline's box, and the remainder is split evenly about
    // `mid`. An 840 x 340 box with 90 x 60 cells gives 9 x 5, leaving 15 at each side and 20 above
    // and below.
    const int cols = std::max(1, int((hi.x - lo.x) / cellSize.x));
    const int rows = std::max(1, int((hi.y - lo.y) / cellSize.y));
    const Vec2 mid = (lo + hi) * 0.5f;
    // A cell counts when the tip can get inside it: its box overlaps the reach by a margin.
    const float margin = 6;
    // Cells run from the top row down, left to right. Skipped ones use no number, so the names
    // stay consecutive.
    for (int j = rows - 1; j >= 0; --j)
        for (int i = 0; i < cols; ++i) {
            const Vec2 c{mid.x + (float(i) - float(cols - 1) / 2) * cellSize.x,
                         mid.y + (float(j) - float(rows - 1) / 2) * cellSize.y};
            // `reachX.x` is the left end and `reachX.y` the right. With a reach of -300 to 300, a
            // 90 wide cell at 360 starts at 315, past 294, and is skipped; one at 270 starts at
            // 225 and stays.
            if (c.x - cellSize.x / 2 > reachX.y - margin || c.x + cellSize.x / 2 < reachX.x + margin)
                continue;
            // At the default 0.5, 12 samples inside (0.48) drop the cell and 13 (0.52) keep it.
            if (coverage(car.outline, c, cellSize) < minCoverage) continue;
            GameObject* cell = e.createObject("soapCollider_" + std::to_string(g.cells.size()), g.group);
            cell->setTag("soapColliders");
            cell->setLocalPosition(Vec3{c, 0});
            cell->addComponent<BoxCollider2D>()->size = cellSize;
            g.cells.emplace_back(cell);
        }
    return g;
}

ColliderGrid makeSpotGrid(Engine& e, const Car& car, const std::string& name, Vec2 centre, Vec2 size,
                          Vec2 cellSize) {
    ColliderGrid g;
    g.group = e.createObject(name, car.body);
    g.group->setActive(false);
    // Rounding keeps the cell size fixed, so the grid may miss or pass the patch's edges a little:
    // a width of 100 with 60 wide cells gives two columns, 120 in all. The outline is not
    // consulted here.
    const int cols = std::max(1, int(std::round(size.x / cellSize.x)));
    const int rows = std::max(1, int(std::round(size.y / cellSize.y)));
    for (int j = rows - 1; j >= 0; --j)
        for (int i = 0; i < cols; ++i) {
            const Vec2 c{centre.x + (float(i) - float(cols - 1) / 2) * cellSize.x,
                         centre.y + (float(j) - float(rows - 1) / 2) * cellSize.y};
            // Numbering restarts in each group, so these names are unique only within their own
            // grid.
            GameObject* cell = e.createObject("soapCollider_" + std::to_string(g.cells.size()), g.group);
            cell->setTag("soapColliders");
            cell->setLocalPosition(Vec3{c, 0});
            cell->addComponent<BoxCollider2D>()->size = cellSize;
            g.cells.emplace_back(cell);
        }
    return g;
}

Animator* makeCarIdle(Engine& e, const Car& car) {
    (void)e;
    // The empty track path targets the body itself, so its children stretch with it while the
    // wheels, parented to carObj, keep still. The peak of 1.006 lifts the top of a 340 high body
    // by about 1 unit, and equal end keys let the loop close without a jump.
    auto* a = car.body->addComponent<Animator>();
    a->addState({"idle",
                 kit::clip(2.4f, true, {kit::track("", AnimProperty::ScaleY, {{0, 1}, {1.2f, 1.006f}, {2.4f, 1}})}),
                 1, "", ""});
    // Must match the state's name above.
    a->entryState = "idle";
    return a;
}

} // namespace rigs
