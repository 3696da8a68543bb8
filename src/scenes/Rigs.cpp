// Shared scene rigs. Layout numbers come from the art's anchor table (assets/art/README.md): the ramp
// deck top at (0, -184) with the ramp up, the pit wall's top edge at (0, -345), the car's body pivot at
// (0, +15), its wheels at (+-254, -105) from the body pivot.
//
// Sections:
//   1. helpers
//   2. Appear, PressedLook
//   3. canvas root, playfield, ramp
//   4. car outline, car, foam cover, progress grids
//   5. stamps, drag tools and their particles
//   6. task list panel
//   7. intro screen
//   8. car effects, sounds, fade, drag hint, completion image, next button, eases
#include "scenes/Rigs.h"

#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Physics2D.h"
#include "platform/tween/Tweens.h"
#include "shell/SavedState.h"

#include <algorithm>
#include <cmath>

using namespace cw;

namespace rigs {

// --- 1. helpers --------------------------------------------------------------------------------

namespace {

// `pos` places the pivot, not necessarily the centre. Callers pass another pivot when a certain
// point has to land there, such as a bubble's tail or a fingertip.
GameObject* rect(Engine& e, GameObject* parent, const std::string& name, Vec2 pos, Vec2 size,
                 Vec2 pivot = {0.5f, 0.5f}) {
    GameObject* o = e.createRect(name, parent);
    o->setPivot(pivot);
    o->setSizeDelta(size);
    o->setAnchoredPosition(Vec3{pos, 0});
    return o;
}

// A world sprite on its own object; `pos` is where the sprite's pivot goes, in the parent's units.
SpriteRenderer* sprite(Engine& e, GameObject* parent, const std::string& name, const std::string& spriteName,
                       Vec2 pos, Vec2 size, int sortingOrder) {
    GameObject* o = e.createObject(name, parent);
    o->setLocalPosition(Vec3{pos, 0});
    auto* r = o->addComponent<SpriteRenderer>();
    r->sprite = spriteName;
    r->size = size;
    r->sortingOrder = sortingOrder;
    return r;
}

// A UI image filling a new rect. The rect's pivot should match the sprite's where the anchor matters.
Image* image(Engine& e, GameObject* parent, const std::string& name, const std::string& spriteName, Vec2 pos,
             Vec2 size, Vec2 pivot = {0.5f, 0.5f}, ImageType type = ImageType::Simple) {
    GameObject* o = rect(e, parent, name, pos, size, pivot);
    auto* img = o->addComponent<Image>();
    img->sprite = spriteName;
    img->type = type;
    return img;
}

// Only attaches and configures a source. A caller that wants it to start by itself sets
// playOnAwake, as the intro car's engine does.
AudioSource* audio(GameObject* o, const std::string& clip, bool loop = false, float volume = 1) {
    auto* s = o->addComponent<AudioSource>();
    s->clip = clip;
    s->loop = loop;
    s->setVolume(volume);
    return s;
}

// Emitters start silent, so that an effect waits for whoever holds its pointer to play it.
// toolParticles turns playOnAwake back on for the two contact emitters.
ParticleSystem* emitter(Engine& e, GameObject* parent, const std::string& name, Vec2 pos) {
    GameObject* o = e.createObject(name, parent);
    o->setLocalPosition(Vec3{pos, 0});
    auto* p = o->addComponent<ParticleSystem>();
    p->playOnAwake = false;
    return p;
}

// Key and event times are in seconds on the same scale as `length`. The result is shared as const,
// so a clip can't be altered through the state that holds it.
std::shared_ptr<const AnimClip> clip(float length, bool loop, std::vector<AnimTrack> tracks,
                                     std::vector<AnimEvent> events = {}) {
    auto c = std::make_shared<AnimClip>();
    c->length = length;
    c->loop = loop;
    c->tracks = std::move(tracks);
    c->events = std::move(events);
    return c;
}

// `path` names a child of the animator's object, and an empty path means the object itself. It has
// to match the child's name exactly, as with "body" on the tools or "planIcon_0" in the intro.
AnimTrack track(std::string path, AnimProperty property, Curve::Points points) {
    return AnimTrack{std::move(path), property, Curve::smooth(std::move(points))};
}

// Fraction of a cell's area inside the outline, sampled on a 5 x 5 lattice.
float coverage(const std::vector<Vec2>& poly, Vec2 centre, Vec2 size) {
    // Samples lie at the centres of 25 equal sub-cells: in a cell 100 wide, at -40, -20, 0, 20 and
    // 40 from its centre. The result therefore moves in steps of 0.04.
    int in = 0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const Vec2 p{centre.x - size.x / 2 + size.x * (float(i) + 0.5f) / 5,
                         centre.y - size.y / 2 + size.y * (float(j) + 0.5f) / 5};
            if (insidePolygon(poly, p)) ++in;
        }
    return float(in) / 25.0f;
}

// An empty outline gives a zero-sized box at the origin, so callers needn't check for it first.
void bounds(const std::vector<Vec2>& poly, Vec2& lo, Vec2& hi) {
    lo = hi = poly.empty() ? Vec2{} : poly.front();
    for (Vec2 p : poly) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
}

// Reads the preference at each call, so a change in the settings counts from the next sound on.
bool soundOn(Engine& e) {
    return SavedState::soundOn(e.prefs());
}

} // namespace

// --- 2. Appear, PressedLook --------------------------------------------------------------------

Appear::Appear() {
    // Makes the method reachable by name for the delayed invoke in onEnable; the two strings must
    // stay equal.
    expose("playAppearSound", &Appear::playAppearSound);
}

// Remembers the resting pose once, before onEnable moves the object away from it. Read on each
// enable instead, a pop interrupted halfway would leave its half scale as the new resting scale.
// Scale and position must therefore be set before this runs.
void Appear::onAwake() {
    GameObject* o = gameObject();
    m_restScale = o->localScale();
    if (o->isRect()) m_restAnchored = o->anchoredPosition();
}

// Replays the entrance on each activation, which is why the builders below only add the component
// and leave the object inactive. The steps run in order: stop old tweens, jump to the start pose,
// then tween to the rest pose.
void Appear::onEnable() {
    GameObject* o = gameObject();
    // A pulse from an earlier activation loops without end and would otherwise fight the new
    // entrance over the same scale.
    tween::kill(o);
    TweenHandle t;
    if (kind == Kind::Pop) {
        o->setLocalScale(Vec3{0, 0, 0});
        t = tween::scale(o, m_restScale, duration).ease(Ease::OutBack).delay(delay);
    } else {
        // A slide doesn't animate the scale, so one left enlarged by a stopped pulse has to be put
        // back by hand.
        o->setLocalScale(m_restScale);
        o->setAnchoredPosition(m_restAnchored + Vec3{slideFrom, 0});
        t = tween::anchorPos(o, m_restAnchored, duration).ease(Ease::OutBack).delay(delay);
    }
    if (pulse > 0) {
        // The tween's callback may fire after the object is gone, so it holds a checked reference
        // instead of the raw pointer.
        Ref<GameObject> self(o);
        const Vec3 big = m_restScale * (1 + pulse);
        // The pulse waits for the entrance to finish, since both drive the scale of a popping
        // object. With pulse 0.05 and rest scale 1 it swings between 1 and 1.05, 0.7 seconds each
        // way.
        t.onComplete([self, big] {
            if (self) tween::scale(self.get(), big, 0.7f).ease(Ease::InOutSine).loops(-1, LoopType::Yoyo);
        });
    }
    // Uses the same delay as the tween, so the sound starts with the movement and not with the
    // activation.
    if (sound) invoke("playAppearSound", delay);
}

void Appear::playAppearSound() {
    // The setting is checked here and not when the call is scheduled, so muting during the delay
    // still silences it.
    if (sound && soundOn(engine())) sound->play();
}

// Polls the button each frame and picks the sprite from its state, so it overrides any other
// sprite set on the image. Both components must sit on this same object; without either, nothing
// happens.
void PressedLook::onUpdate() {
    auto* b = gameObject()->getComponent<Button>();
    auto* img = gameObject()->getComponent<Image>();
    if (b && img) img->sprite = b->pressed() ? pressedSprite : normalSprite;
}

// --- 3. canvas root, playfield, ramp -----------------------------------------------------------

GameObject* makeCanvasRoot(Engine& e, const std::string& name) {
    GameObject* root = e.createRect(name);
    root->setSizeDelta({Canvas::kReferenceWidth, Canvas::kReferenceHeight});
    // From here down, local positions and sizes are canvas units. Code that needs world units
    // below this root has to cancel the scale, as the stamp parent in makeDragTool does.
    root->setLocalScale(1.0f / kCanvasPerWorld);
    root->addComponent<Canvas>();
    return root;
}

// The playfield is a rect in the canvas, but its contents are world sprites layered by the order
// constants and not by their place in the tree.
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
    // Raising and lowering the ramp means moving this one rect in y; the deck is its child and
    // follows.
    r.CarRamp = rect(e, playfield, "CarRamp", {0, startDown ? kRampDownY : kRampUpY}, {1080, 400});
    r.deck = sprite(e, r.CarRamp, "ramp", "ramp", {0, -184}, {920, 200}, order::kRamp)->gameObject();
    // The pit wall stays put: it hides the pistons' lower ends in both ramp positions.
    r.base =
        sprite(e, playfield, "ramp_base", "ramp_base", {0, -345}, {960, 130}, order::kRampBase)->gameObject();
    return r;
}

// --- 4. car outline, car, foam cover, progress grids -------------------------------------------

bool insidePolygon(const std::vector<Vec2>& poly, Vec2 p) {
    // Even-odd test: counts the edges crossed by a ray from p towards +x, and an odd count means
    // inside. In a square from (0, 0) to (10, 10), the point (4, 5) meets only the right edge, so
    // `in` flips once and ends true.
    bool in = false;
    const size_t n = poly.size();
    // j trails i by one and starts at the last point, which closes the outline without repeating
    // its first point. For an empty outline n - 1 wraps around, but the loop doesn't run and the
    // answer is false.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        // Comparing both ends with the same strict test counts a corner shared by two edges once
        // when the outline passes through its height. It also skips horizontal edges, whose b.y -
        // a.y would be a zero divisor.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
}

// Built on the first call and kept for the whole run; callers share the one list by reference.
// Points are relative to the body pivot and run rear, roof, nose and back along the sill, and that
// order must hold or edges would cross.
const std::vector<Vec2>& sedanOutline() {
    // Traced from the body mask: rear bumper, trunk, rear pillar curve, roof, windscreen, hood, nose,
    // then the sill from the front back with both wheel wells (radius 106 about (+-254, -122)) cut out.
    static const std::vector<Vec2> outline = [] {
        std::vector<Vec2> p = {{-380, -122}, {-408, -92}, {-406, -10}, {-372, 30}, {-270, 42}};
        const Vec2 p0{-270, 42}, c1{-230, 80}, c2{-200, 130}, p3{-150, 138};
        // Rounds the rear pillar with eight points on a cubic Bezier curve. It starts at i = 1
        // because p0 is already the last point in the list. Halfway, at t = 0.5, the point is
        // (-213.75, 101.25).
        for (int i = 1; i <= 8; ++i) {
            const float t = float(i) / 8, u = 1 - t;
            p.push_back(p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p3 * (t * t * t));
        }
        for (Vec2 q :
             {Vec2{35, 140}, Vec2{60, 136}, Vec2{75, 125}, Vec2{155, 42}, Vec2{185, 32}, Vec2{220, 28},
              Vec2{350, 18}, Vec2{395, 2}, Vec2{406, -20}, Vec2{412, -80}, Vec2{405, -112}, Vec2{380, -122}})
            p.push_back(q);
        // Adds one wheel arch from its front end over the top to its rear end, in 15 degree steps.
        // For cx = 254 it runs from (360, -122) through (254, -16) to (148, -122).
        auto well = [&p](float cx) {
            p.push_back({cx + 106, -122});
            for (int i = 1; i < 12; ++i) {
                const float a = kPi * float(i) / 12;
                p.push_back({cx + 106 * std::cos(a), -122 + 106 * std::sin(a)});
            }
            p.push_back({cx - 106, -122});
        };
        // Front well first, since the outline is heading back from the nose at this point. After
        // the rear well, the closing edge joins (-360, -122) to the first point.
        well(254);
        well(-254);
        return p;
    }();
    return outline;
}

// Builds nested nodes so that motions can be combined: carObj carries the whole car, and the
// suspension node below it only the body. The shadow and wheels hang on carObj and stay level
// while the body leans. Masks, stamps, foam and progress cells go under `body` so that they follow
// its movement.
Car makeCar(Engine& e, GameObject* parent, const CarLook& look, float startX) {
    Car c;
    // A look without an outline of its own gets the sedan's. The collider, the foam cover and the
    // progress grid all read this copy.
    c.outline = look.outline.empty() ? sedanOutline() : look.outline;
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
    // Second handle to the same object, not a further node.
    c.body = c.carBody_for_starting;

    sprite(e, c.body, "car_body", look.body, {0, 0}, look.bodySize, order::kBody);
    sprite(e, c.body, "car_glass", look.glass, {0, 0}, look.bodySize, order::kGlass);
    c.mud = sprite(e, c.body, "car_dirt_mud", look.mud, {0, 0}, look.bodySize, order::kMud);
    // Mud and dust are drawn whole and vanish where a mask that covers their order lies; washing
    // adds masks and leaves these sprites untouched.
    c.mud->maskInteraction = MaskInteraction::VisibleOutside;
    c.dust = sprite(e, c.body, "car_dirt_dust", look.dust, {0, 0}, look.bodySize, order::kDust);
    c.dust->maskInteraction = MaskInteraction::VisibleOutside;

    c.bodyMask = e.createObject("carBodyMask", c.body);
    auto* mask = c.bodyMask->addComponent<SpriteMask>();
    mask->sprite = look.mask;
    mask->size = look.bodySize;
    mask->customRange = true;
    // Covers the orders from the wet sheen to the foam stamps, whose sprites show only inside a
    // mask, and so trims them to the car's silhouette. The mud and dust orders must stay out of
    // this range: those layers hide inside masks, and this one would blank them entirely.
    mask->backOrder = order::kSheen;
    mask->frontOrder = order::kFoamStamp;

    GameObject* col = e.createObject("carOBJ_polygonCollider", c.body);
    col->setTag("carOBJ");
    c.bodyCollider = col->addComponent<PolygonCollider2D>();
    // The outline is relative to the body pivot, and this object sits at the body's origin, so the
    // points need no conversion.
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
    // The wheels mirror each other: the offset's x is used with both signs and its y is shared, so
    // a look gives one offset for both.
    c.tyre_1 = wheel("tyre_1", -look.wheelOffset.x);
    c.tyre_2 = wheel("tyre_2", look.wheelOffset.x);
    return c;
}

// Returns the base first and then the blobs, all at alpha 0. The cover exists from the start but
// stays unseen until the caller raises the alpha of the returned sprites.
std::vector<Ref<SpriteRenderer>> makeFoamCover(Engine& e, const Car& car, const CarLook& look) {
    std::vector<Ref<SpriteRenderer>> out;
    GameObject* group = e.createObject("foamCover", car.body);
    // The mask picture doubles as a plain silhouette, tinted by the colour below, so foam fills
    // the car's shape even between the blobs.
    SpriteRenderer* base = sprite(e, group, "foamBase", look.mask, {0, 0}, look.bodySize, order::kFoamCover);
    // A touch darker than the blobs, so the blobs read as a bubbly surface on it.
    base->color = Color::rgb(0xd2e2f2, 0);
    out.emplace_back(base);
    // Soft blobs on a staggered lattice, each well inside the silhouette, for a bubbly surface.
    Vec2 lo, hi;
    bounds(car.outline, lo, hi);
    const float step = 62, r = 34;
    int n = 0;
    // Rows are 62 * 0.87, about 54 units apart, and odd rows shift by half a step. Neighbouring
    // blobs thus form nearly equal-sided triangles. Counting n per row, even for rows without a
    // blob, keeps the stagger regular.
    for (float y = lo.y + r; y <= hi.y - r; y += step * 0.87f, ++n) {
        const float shift = (n % 2) ? step / 2 : 0;
        for (float x = lo.x + r + shift; x <= hi.x - r; x += step) {
            const Vec2 p{x, y};
            bool ok = insidePolygon(car.outline, p);
            // The centre alone could lie close to the edge, so eight points 34 units around it, 45
            // degrees apart, must be inside too. The first failure ends the loop.
            for (int k = 0; ok && k < 8; ++k) {
                const float a = kPi * float(k) / 4;
                ok = insidePolygon(car.outline, p + Vec2{std::cos(a), std::sin(a)} * r);
            }
            if (!ok) continue;
            // Starts at 1 because the base is already in the list. It seeds a repeatable variety:
            // blob 3 is turned by 411 % 360 = 51 degrees and scaled by 0.9625, the same on each
            // run.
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

// Covers the outline with box cells that stand for the work to be done, keeping only those the
// tool tip can reach and the car fills well enough. `reachX` holds the lowest and highest tip x,
// as tipReachX returns them, in the same units as the outline.
ColliderGrid makeProgressGrid(Engine& e, const Car& car, const std::string& name, Vec2 reachX, Vec2 cellSize,
                              float minCoverage) {
    ColliderGrid g;
    g.group = e.createObject(name, car.body);
    // The cells start out of play; whoever begins the task activates the group.
    g.group->setActive(false);
    Vec2 lo, hi;
    bounds(car.outline, lo, hi);
    // Rounds down, so the grid stays within the bounds and is centred on them, with at least one
    // cell each way. The sedan is 820 wide: cells of 100 give 8 columns, centred from x = -348 to
    // 352, with 10 spare units at each end. Both cell sides must be above zero.
    const int cols = std::max(1, int((hi.x - lo.x) / cellSize.x));
    const int rows = std::max(1, int((hi.y - lo.y) / cellSize.y));
    const Vec2 mid = (lo + hi) * 0.5f;
    // A cell counts when the tip can get inside it: its box overlaps the reach by a margin.
    const float margin = 6;
    for (int j = rows - 1; j >= 0; --j)
        for (int i = 0; i < cols; ++i) {
            const Vec2 c{mid.x + (float(i) - float(cols - 1) / 2) * cellSize.x,
                         mid.y + (float(j) - float(rows - 1) / 2) * cellSize.y};
            // Tests the cell's near edge against the reach. A cell 100 wide centred on x = 352
            // begins at 302, so the tip has to get to at least 308 for it to count.
            if (c.x - cellSize.x / 2 > reachX.y - margin || c.x + cellSize.x / 2 < reachX.x + margin)
                continue;
            // Cells that are mostly air, at the corners or in the wheel wells, are dropped;
            // otherwise progress would ask for washing where there is no car.
            if (coverage(car.outline, c, cellSize) < minCoverage) continue;
            // Numbered by cells kept and not by grid position, so names run without gaps from the
            // top row down and match the indices in `cells`.
            GameObject* cell = e.createObject("soapCollider_" + std::to_string(g.cells.size()), g.group);
            cell->setTag("soapColliders");
            cell->setLocalPosition(Vec3{c, 0});
            cell->addComponent<BoxCollider2D>()->size = cellSize;
            g.cells.emplace_back(cell);
        }
    return g;
}

// --- 5. stamps, drag tools and their particles -------------------------------------------------

Prefab waterStamp(int backOrder, int frontOrder, bool wetTrail) {
    // The arguments are captured by value, so the prefab can be kept and called long after this
    // function returns. Each call builds a fresh stamp under the given parent.
    return [=](Engine& e, GameObject* parent) {
        GameObject* s = e.createObject("waterStamp", parent);
        auto* m = s->addComponent<SpriteMask>();
        m->sprite = "stamp_water";
        m->size = {0.56f, 0.56f}; // world units (about 108 canvas units, the jet's width)
        m->alphaCutoff = 0.25f;
        m->customRange = true;
        m->backOrder = backOrder;
        m->frontOrder = frontOrder;
        if (wetTrail) {
            // A wet sheen that dries within the second and then goes, so the trail never piles up.
            GameObject* wet = e.createObject("wet", s);
            // The sheen is a child with its own sprite, so it can go while the mask stays and the
            // dirt remains removed. It shows only inside a mask covering its order, which the
            // car's body mask provides.
            auto* r = wet->addComponent<SpriteRenderer>();
            r->sprite = "stamp_water";
            r->size = {0.5f, 0.5f};
            r->sortingOrder = order::kSheen;
            r->maskInteraction = MaskInteraction::VisibleInside;
            r->color = Color(1, 1, 1, 0.55f);
            Ref<GameObject> ref(wet);
            // Fades from 0.55 to 0 in 0.9 seconds. The checked reference covers the case where the
            // whole stamp is destroyed before the fade ends.
            tween::fade(r, 0, 0.9f).ease(Ease::InQuad).onComplete([ref] {
                if (ref) ref->engine().destroy(ref.get());
            });
        }
        return s;
    };
}

// Unlike the water stamp this is a visible sprite and not a mask. Its order is the front end of
// the body mask's range, so foam laid over the car's edge is cut off at the silhouette.
Prefab foamStamp() {
    return [](Engine& e, GameObject* parent) {
        GameObject* s = e.createObject("foamStamp", parent);
        auto* r = s->addComponent<SpriteRenderer>();
        r->sprite = "stamp_foam";
        r->size = {0.62f, 0.62f}; // world units
        r->sortingOrder = order::kFoamStamp;
        r->maskInteraction = MaskInteraction::VisibleInside;
        return s;
    };
}

namespace {

// Emitters at the tip: the jet leaving the nozzle, and the splash where it meets the car (switched on
// and off by the tool's contact). Local space, canvas units; the guns lean 12 degrees left.
void toolParticles(Engine& e, GameObject* tip, ToolFx fx, DragMyTool2D& tool) {
    // Straight up is 90, and the 12 degree lean to the left adds to it.
    constexpr float kAim = 102; // degrees
    ParticleSystem* jet = emitter(e, tip, "toolParticles", {0, 0});
    jet->shape = EmitShape::Cone;
    jet->direction = kAim;
    jet->looping = true;
    ParticleSystem* splash = emitter(e, tip, "hitParticles", {0, 0});
    splash->shape = EmitShape::Cone;
    splash->direction = 90;
    splash->coneAngle = 80;
    splash->looping = true;
    // The contact emitters run from the start and have only their emission switched, so a hit
    // needs no restart and drops already in the air live out their time when contact ends.
    splash->playOnAwake = true;
    ParticleSystem* puff = emitter(e, tip, "hitPuff", {0, 0});
    puff->sprite = "particle_soft";
    puff->shape = EmitShape::Circle;
    puff->shapeRadius = 18;
    puff->looping = true;
    puff->playOnAwake = true;
    puff->sizeOverLifetime = Curve::smooth({{0, 0.6f}, {1, 1.5f}});
    // Water is a fast, narrow jet: its drops cover between 62 (620 * 0.1) and 162 (900 * 0.18)
    // units before they vanish. The splash is thrown out hard and pulled down by strong gravity.
    if (fx == ToolFx::Water) {
        jet->sprite = "particle_droplet";
        jet->coneAngle = 5;
        jet->shapeRadius = 5;
        jet->rateOverTime = 90;
        jet->lifetimeMin = 0.1f, jet->lifetimeMax = 0.18f;
        jet->speedMin = 620, jet->speedMax = 900;
        jet->sizeMin = 16, jet->sizeMax = 28;
        jet->startColor = Color(0.86f, 0.95f, 1, 0.9f);
        splash->sprite = "particle_droplet";
        splash->rateOverTime = 70;
        splash->lifetimeMin = 0.3f, splash->lifetimeMax = 0.55f;
        splash->speedMin = 220, splash->speedMax = 560;
        splash->sizeMin = 12, splash->sizeMax = 26;
        splash->gravity = {0, -1700};
        splash->startColor = Color(0.8f, 0.92f, 1, 0.95f);
        puff->rateOverTime = 18;
        puff->lifetimeMin = 0.35f, puff->lifetimeMax = 0.6f;
        puff->speedMin = 20, puff->speedMax = 90;
        puff->sizeMin = 50, puff->sizeMax = 110;
        puff->startColor = Color(0.85f, 0.93f, 1, 0.35f);
    } else {
        // Foam leaves slower and in a wider cone. Its splash has upward gravity and drag, so the
        // bubbles slow down and float up instead of dropping.
        jet->sprite = "particle_bubble";
        jet->coneAngle = 14;
        jet->shapeRadius = 10;
        jet->rateOverTime = 40;
        jet->lifetimeMin = 0.18f, jet->lifetimeMax = 0.32f;
        jet->speedMin = 260, jet->speedMax = 480;
        jet->sizeMin = 16, jet->sizeMax = 34;
        jet->gravity = {0, -300};
        splash->sprite = "particle_bubble";
        splash->rateOverTime = 40;
        splash->lifetimeMin = 0.6f, splash->lifetimeMax = 1.1f;
        splash->speedMin = 60, splash->speedMax = 220;
        splash->sizeMin = 14, splash->sizeMax = 36;
        splash->gravity = {0, 140};
        splash->drag = 1.5f;
        puff->rateOverTime = 22;
        puff->lifetimeMin = 0.4f, puff->lifetimeMax = 0.7f;
        puff->speedMin = 20, puff->speedMax = 60;
        puff->sizeMin = 40, puff->sizeMax = 80;
        puff->startColor = Color(1, 1, 1, 0.6f);
    }
    // The splash waits for the first contact.
    splash->setEmission(false);
    puff->setEmission(false);
    // Hands the emitters to the tool, which needs the jet apart from the two that mark a hit.
    tool.toolParticles = jet;
    tool.waterHitParticle = {splash, puff};
}

// "press_anim" leans the gun into the work and swells it a little; "release_anim" settles it back.
Animator* toolAnimator(GameObject* tool) {
    // All tracks move the "body" child only. The raycast point is its sibling, so the contact
    // point and the emitters stay still while the picture leans and swells.
    auto* a = tool->addComponent<Animator>();
    a->addState({"idle", clip(0.1f, false, {track("body", AnimProperty::Scale, {{0, 1}})}), 1, "", ""});
    a->addState({"press_anim",
                 clip(0.14f, false,
                      {track("body", AnimProperty::Scale, {{0, 1}, {0.09f, 1.08f}, {0.14f, 1.05f}}),
                       track("body", AnimProperty::EulerZ, {{0, 0}, {0.14f, 4}})}),
                 1, "", ""});
    // Begins at scale 1.05 and 4 degrees, the pose where "press_anim" ends. Change one and the
    // other has to follow, or the gun jumps on release.
    a->addState({"release_anim",
                 clip(0.2f, false,
                      {track("body", AnimProperty::Scale, {{0, 1.05f}, {0.2f, 1}}),
                       track("body", AnimProperty::EulerZ, {{0, 4}, {0.2f, 0}})}),
                 1, "", ""});
    a->entryState = "idle";
    return a;
}

} // namespace

DragMyTool2D* makeDragTool(Engine& e, GameObject* parent, GameController* director, const Car& car,
                           const ToolSetup& setup) {
    GameObject* o = e.createObject(setup.objectName, parent);
    // Set in world space, while the tip and the sprite below are placed in local canvas units.
    o->setPosition(Vec3{setup.startWorld, 0});
    auto* tool = o->addComponent<DragMyTool2D>();
    tool->tool_name = setup.toolName;
    tool->gameController_OBJ = director;

    // Under the canvas root the tool's local units are canvas units.
    sprite(e, o, "body", setup.sprite, {0, 0}, {240, 440}, order::kTool);
    GameObject* tip = e.createObject("raycastPoint", o);
    tip->setLocalPosition(Vec3{setup.tip, 0});
    // The tip is both where the tool probes for the car and the parent of its emitters, so the
    // spray stays at the contact point.
    tool->raycastPoint = tip;
    toolParticles(e, tip, setup.fx, *tool);

    GameObject* soundObj = e.createObject("toolSound", o);
    // The loop is created at volume 0, so it is inaudible until something raises the volume.
    tool->toolSound = audio(soundObj, setup.soundClip, true, 0);
    tool->isSoundWithFadeEffect = true;
    tool->fadeEffect_limit = 0.8f;

    tool->toolAnim = toolAnimator(o);
    tool->isPressReleaseAnim = true;

    // Stamps live on the car body, so they ride with it. The parent's world scale is 1: a stamp keeps
    // its template size in world units when the tool re-parents it.
    GameObject* clones = e.createObject(setup.objectName + "_clones", car.body);
    // Cancels the canvas root's scale of 1 / kCanvasPerWorld. This holds only while the nodes in
    // between keep scale 1; a scaled car would resize its stamps as well.
    clones->setLocalScale(kCanvasPerWorld);
    tool->clonesParentObj = clones;
    tool->prefabToInstantiate = setup.stamp;
    tool->prefabScale = 1;

    o->setActive(false); // the tool's stage shows it
    return tool;
}

// Turns the tool's horizontal limits, held in world units, into the range its tip covers in canvas
// units; x is the lower end and y the upper. If a world unit were 192 canvas units, a lower limit
// of -2 with the tip at -50 would give -434.
Vec2 tipReachX(const DragMyTool2D& tool, Vec2 tip) {
    return {tool.min_clamp_x_value * kCanvasPerWorld + tip.x,
            tool.max_clamp_x_value * kCanvasPerWorld + tip.x};
}

// --- 6. task list panel ------------------------------------------------------------------------

TaskPanel makeTaskPanel(Engine& e, GameObject* canvas, const std::string& name,
                        const std::vector<std::string>& icons, float y) {
    TaskPanel t;
    constexpr float kAwayY = 1450; // above the top edge of the tallest screen (9:21 shows y up to 1260)
    const Vec2 panelSize{1040, 190};
    // Built at its off-screen height, which is also the first key of the opening clip, so nothing
    // flashes at the resting place on activation.
    t.panel = rect(e, canvas, name, {0, kAwayY}, panelSize);
    auto* bg = t.panel->addComponent<Image>();
    bg->sprite = "ui_panel";
    bg->type = ImageType::Sliced;

    t.animator = t.panel->addComponent<Animator>();
    // Drops in, overshoots 24 units below `y`, bounces 8 above it and settles at 0.6 seconds.
    t.animator->addState({"openCleaningOptionAnim",
                          clip(0.6f, false,
                               {track("", AnimProperty::AnchoredY,
                                      {{0, kAwayY}, {0.36f, y - 24}, {0.48f, y + 8}, {0.6f, y}})}),
                          1, "", ""});
    t.animator->addState(
        {"closeCleaningOptionAnim",
         clip(0.45f, false, {track("", AnimProperty::AnchoredY, {{0, y}, {0.12f, y - 22}, {0.45f, kAwayY}})}),
         1, "", ""});
    // As the entry state, the opening plays when the panel is activated; closing has to be asked
    // for by name.
    t.animator->entryState = "openCleaningOptionAnim";
    t.panel->setActive(false);

    const int n = int(icons.size());
    const float gap = 15;
    // Rows share the width left after the margins and gaps, up to 320 each. Three icons would get
    // 323 and are capped at 320; four get 238.75. An empty list divides by 1 and then skips the
    // loop.
    const float rowW = std::min(320.0f, (panelSize.x - 40 - gap * float(n - 1)) / float(std::max(n, 1)));
    for (int i = 0; i < n; ++i) {
        // Centres the set on the panel: four rows 253.75 apart start at about x = -381.
        const float x = (float(i) - float(n - 1) / 2) * (rowW + gap);
        progessionItems row;
        Image* bgRow = image(e, t.panel, "taskRow_" + std::to_string(i), "task_row", {x, 0}, {rowW, 140},
                             {0.5f, 0.5f}, ImageType::Sliced);
        GameObject* r = bgRow->gameObject();
        row.progressionParent = r;
        image(e, r, "icon", icons[size_t(i)], {-rowW / 2 + 70, 0}, {110, 110});

        // The bar at its art size, scaled, so the nine-slice caps keep their shape.
        const Vec2 barPos{-rowW / 2 + 70 + 55 + 0.35f * 240 + 12, 0};
        // Placed 12 units right of the icon, counting half the bar's scaled width (0.35 * 240 =
        // 84). In a row 320 wide its centre is at 61.
        GameObject* bar = rect(e, r, "progressionOBJ", barPos, {240, 48});
        // Comes before Appear is added, because that component takes the scale it finds as the one
        // to pop up to. Set later, the bar could end at the wrong size.
        bar->setLocalScale(0.7f);
        Image* barBg =
            image(e, bar, "progress_bg", "progress_bg", {0, 0}, {240, 48}, {0.5f, 0.5f}, ImageType::Sliced);
        barBg->gameObject()->stretchToParent();
        Image* fill = image(e, bar, "progress_fill", "progress_fill", {0, 0}, {240, 48});
        fill->gameObject()->stretchToParent();
        fill->type = ImageType::Filled;
        fill->fillMethod = FillMethod::Horizontal;
        // Starts empty; progress is shown by raising this value towards 1.
        fill->fillAmount = 0;
        bar->addComponent<Appear>()->duration = 0.35f;
        bar->setActive(false);
        row.progressionOBJ = bar;
        row.progressionFiller = fill;

        // Shares the bar's x, so the tick takes the bar's place when the task is done. Both start
        // inactive and pop in when activated.
        Image* tick = image(e, r, "taskCompletionTick", "icon_tick", {barPos.x, 0}, {84, 84});
        tick->gameObject()->addComponent<Appear>()->duration = 0.45f;
        tick->gameObject()->setActive(false);
        row.progressionTick = tick->gameObject();
        t.rows.push_back(row);
    }
    return t;
}

// --- 7. intro screen ---------------------------------------------------------------------------

Intro makeIntroWithCharacter(Engine& e, GameObject* canvas, GameController* director, const CarLook& look,
                             const std::vector<std::string>& planIcons) {
    Intro in;
    in.root = e.createRect("lvlMainMenuOBJ_withChar", canvas);
    in.root->stretchToParent();

    // The intro car ends where the level car stands on the lowered ramp.
    in.car = rect(e, in.root, "carBody_mainMneu", {-1150, kCarPivot.y + kRampDownY}, look.bodySize);
    // The engine loop belongs to the car object, so it starts when the inactive intro root is
    // first shown.
    audio(in.car, "engine", true, 0.65f)->playOnAwake = true;
    sprite(e, in.car, "car_shadow", look.shadow, {0, -197}, {920, 80}, order::kShadow);
    // Same split as in makeCar: only the body layers hang on this node, so the car can rock while
    // its wheels and shadow stay level.
    in.carSuspension = rect(e, in.car, "carBodySuspension_mainMneu", {0, 0}, look.bodySize);
    sprite(e, in.carSuspension, "car_body", look.body, {0, 0}, look.bodySize, order::kBody);
    sprite(e, in.carSuspension, "car_glass", look.glass, {0, 0}, look.bodySize, order::kGlass);
    sprite(e, in.carSuspension, "car_dirt_mud", look.mud, {0, 0}, look.bodySize, order::kMud);
    sprite(e, in.carSuspension, "car_dirt_dust", look.dust, {0, 0}, look.bodySize, order::kDust);
    auto wheel = [&](const char* name, float x) {
        SpriteRenderer* r = sprite(e, in.car, name, look.wheel, {x, look.wheelOffset.y},
                                   {look.wheelSize, look.wheelSize}, order::kWheel);
        auto* spin = r->gameObject()->addComponent<carTyresRotate>();
        spin->isCarMove = true;
        spin->carTyreSpeed = -3; // about a rolling wheel's turn at the intro car's speed
        return spin;
    };
    in.tyre1 = wheel("carTyre1_mainMneu", -look.wheelOffset.x);
    in.tyre2 = wheel("carTyre2_mainMneu", look.wheelOffset.x);

    // The worker rises from the bottom edge, waist cut below the screen.
    Image* who =
        image(e, in.root, "side_character", "side_character", {-300, -1000}, {420, 520}, {0.5f, 0.0f});
    in.character = who->gameObject();
    // The pivot is at the picture's bottom edge, so the slide runs from y = -1560 up to -1000.
    auto* rise = in.character->addComponent<Appear>();
    rise->kind = Appear::Kind::Slide;
    rise->slideFrom = {0, -560};
    rise->duration = 0.45f;

    // The bubble's pivot is its tail tip; it grows from there (the director pops it).
    Image* bubble = image(e, in.root, "sideCharacter_speechDialog", "speech_bubble", {-110, -600}, {560, 280},
                          {0.1f, 0.02f}, ImageType::Sliced);
    in.speechBubble = bubble->gameObject();
    // The bubble is active but invisible at scale 0, and so are the plan icons inside it, until
    // something scales it up.
    in.speechBubble->setLocalScale(Vec3{0, 0, 0});
    audio(in.speechBubble, "speech_blip");

    // The plan, told in icons, each wiped in from the left in turn; the wash button follows.
    GameObject* text = rect(e, in.speechBubble, "hiddenTextMaskAnim", {0, 18}, {440, 120});
    AudioSource* reveal = audio(text, "text_reveal");
    // Receives the clip's named events. It needs both the director and the reveal sound, as one
    // event goes to each.
    auto* events = text->addComponent<AnimationEventsScript>();
    events->gameController_OBJ = director;
    events->starsSound = reveal;
    std::vector<AnimTrack> tracks;
    const int n = int(planIcons.size());
    const float each = 0.45f;
    for (int i = 0; i < n; ++i) {
        const std::string name = "planIcon_" + std::to_string(i);
        // Centres the icons 108 apart: three of them stand at -108, 0 and 108.
        const float x = (float(i) - float(n - 1) / 2) * 108;
        Image* icon = image(e, text, name, planIcons[size_t(i)], {x, 0}, {96, 96});
        icon->type = ImageType::Filled;
        icon->fillMethod = FillMethod::Horizontal;
        icon->fillAmount = 0;
        icon->raycastTarget = false;
        if (planIcons[size_t(i)] == "particle_sparkle") icon->color = Color::rgb(0xffc22e); // gold on white
        // Icons take turns 0.45 seconds apart. The third starts at 1.05, is fully wiped in at 1.37
        // and settles at scale 1 at 1.41, overlapping no other icon's turn.
        const float t0 = 0.15f + float(i) * each;
        // The second key at t0 repeats the first value, which holds the icon hidden until its
        // turn.
        tracks.push_back(track(name, AnimProperty::FillAmount, {{0, 0}, {t0, 0}, {t0 + 0.32f, 1}}));
        tracks.push_back(
            track(name, AnimProperty::Scale, {{0, 0.7f}, {t0, 0.7f}, {t0 + 0.22f, 1.15f}, {t0 + 0.36f, 1}}));
    }
    // Leaves a pause of 0.34 seconds after the last icon settles. With three icons the clip lasts
    // 1.75 seconds, and the event for the wash button fires at that end.
    const float length = 0.15f + float(n) * each + 0.25f;
    // "startVibrate" plays the reveal sound (and a pulse); "showWashItBtn" reaches the director.
    in.textReveal = text->addComponent<Animator>();
    in.textReveal->addState(
        {"reveal", clip(length, false, tracks, {{0, "startVibrate"}, {length, "showWashItBtn"}}), 1, "", ""});
    in.textReveal->entryState = "reveal";
    // Held back because the clip would otherwise run as soon as the root is shown, while the
    // bubble is still at scale 0. Enabling it starts the reveal.
    in.textReveal->setEnabled(false);

    Image* btn = image(e, in.root, "washItBtn", "btn_wash", {330, -800}, {260, 260});
    in.washButton = btn->gameObject();
    auto* pressed = in.washButton->addComponent<PressedLook>();
    pressed->normalSprite = "btn_wash";
    pressed->pressedSprite = "btn_wash_pressed";
    auto* pop = in.washButton->addComponent<Appear>();
    pop->duration = 0.45f;
    // After popping in, the button keeps swelling by 5% to draw the eye.
    pop->pulse = 0.05f;
    pop->sound = audio(in.washButton, "panel_show");
    // The click has an object of its own, since the button object already carries the "panel_show"
    // source.
    GameObject* clickObj = e.createObject("click", in.washButton);
    AudioSource* click = audio(clickObj, "ui_click");
    auto* button = in.washButton->addComponent<Button>();
    // The listener lives on the button and may run late, so it holds checked references to all
    // three objects.
    Ref<GameController> gc(director);
    Ref<Button> self(button);
    Ref<AudioSource> clickRef(click);
    button->addListener([gc, self, clickRef] {
        if (!self || !self->interactable) return;
        // Cleared before the director is called, so a second tap finds the button spent even if
        // that call is still at work.
        self->interactable = false; // one accept per intro
        if (clickRef && soundOn(clickRef->engine())) clickRef->play();
        if (gc) gc->ACCEPT_BTN_FUN();
    });
    in.washButton->setActive(false);

    in.root->setActive(false); // the director shows it on its first frame
    return in;
}

// --- 8. car effects, sounds, fade, drag hint, completion image, next button, eases -------------

CarEffects makeCarEffects(Engine& e, const Car& car, const CarLook& look) {
    CarEffects fx;
    // Everything hangs on carObj, so effects travel with the car but don't shake with the body.
    // None plays by itself, as emitter() turns playOnAwake off.
    GameObject* host = car.carObj;

    fx.taskCompletion = emitter(e, host, "taskCompletionParticles", {0, 20});
    {
        ParticleSystem& p = *fx.taskCompletion;
        p.sprite = "particle_sparkle";
        p.looping = false;
        p.duration = 1;
        // No steady stream: the effect is two bursts, 40 sparkles at once and 20 more after 0.12
        // seconds, and then it ends.
        p.rateOverTime = 0;
        p.bursts = {{0, 40}, {0.12f, 20}};
        p.shape = EmitShape::Circle;
        p.shapeRadius = 120;
        p.lifetimeMin = 0.6f, p.lifetimeMax = 1.1f;
        p.speedMin = 250, p.speedMax = 650;
        p.sizeMin = 40, p.sizeMax = 84;
        p.angularVelocityMin = -180, p.angularVelocityMax = 180;
        p.gravity = {0, -500};
        p.drag = 1.2f;
        p.startColor = Color::rgb(0xfff0a0);
    }

    fx.shining = emitter(e, host, "shiningParticles", {0, 20});
    {
        ParticleSystem& p = *fx.shining;
        p.sprite = "particle_sparkle";
        p.shape = EmitShape::Box;
        p.shapeBox = {760, 240};
        p.rateOverTime = 7;
        p.lifetimeMin = 0.7f, p.lifetimeMax = 1.1f;
        p.speedMin = 0, p.speedMax = 12;
        p.sizeMin = 44, p.sizeMax = 96;
        p.angularVelocityMin = 60, p.angularVelocityMax = 140;
        // Each sparkle swells from nothing and shrinks away again. Alpha is held at 1 below, so
        // the twinkle comes from size alone.
        p.sizeOverLifetime = Curve::smooth({{0, 0}, {0.4f, 1}, {1, 0}});
        p.alphaOverLifetime = Curve::smooth({{0, 1}, {1, 1}});
    }

    // One recipe for water, mud and soap: a thin strip 660 wide near the sill, from which drops
    // fall straight down. Only sprite, tint and rate differ.
    auto drips = [&](const char* name, const char* spriteName, Color tint, float rate) {
        ParticleSystem* p = emitter(e, host, name, {0, -118});
        p->sprite = spriteName;
        p->shape = EmitShape::Box;
        p->shapeBox = {660, 6};
        p->direction = -90;
        p->rateOverTime = rate;
        p->lifetimeMin = 0.35f, p->lifetimeMax = 0.6f;
        p->speedMin = 10, p->speedMax = 60;
        p->sizeMin = 12, p->sizeMax = 20;
        p->gravity = {0, -1300};
        p->startColor = tint;
        return p;
    };
    fx.waterDrops = drips("waterDropParticles", "particle_droplet", Color(0.8f, 0.92f, 1, 0.85f), 16);
    fx.mudDrops = drips("water_mud_particles", "particle_droplet", Color::rgb(0x8a6a3c, 0.85f), 20);
    fx.soapDrops = drips("soapDropParticles", "particle_bubble", Color(1, 1, 1, 0.9f), 12);

    fx.soapDone = emitter(e, host, "soapDoneParticles", {0, 30});
    {
        ParticleSystem& p = *fx.soapDone;
        p.sprite = "particle_bubble";
        p.shape = EmitShape::Box;
        p.shapeBox = {760, 220};
        // A steady 22 bubbles a second on top of an opening burst of 30, drifting up under
        // positive gravity.
        p.rateOverTime = 22;
        p.bursts = {{0, 30}};
        p.direction = 90;
        p.lifetimeMin = 1, p.lifetimeMax = 1.8f;
        p.speedMin = 40, p.speedMax = 140;
        p.sizeMin = 18, p.sizeMax = 46;
        p.gravity = {0, 40};
    }

    fx.smoke = emitter(e, host, "car_smokeParticles", look.exhaust);
    {
        ParticleSystem& p = *fx.smoke;
        p.sprite = "particle_soft";
        p.shape = EmitShape::Cone;
        // 180 points to the left, so 190 blows backwards and slightly down; the upward gravity
        // then lifts the smoke while each puff grows to twice its size.
        p.direction = 190;
        p.coneAngle = 20;
        p.rateOverTime = 24;
        p.lifetimeMin = 0.8f, p.lifetimeMax = 1.4f;
        p.speedMin = 60, p.speedMax = 150;
        p.sizeMin = 40, p.sizeMax = 80;
        p.gravity = {0, 50};
        p.sizeOverLifetime = Curve::smooth({{0, 0.6f}, {1, 2}});
        p.startColor = Color(0.6f, 0.62f, 0.66f, 0.55f);
    }
    return fx;
}

Sounds makeSounds(Engine& e, GameObject* parent) {
    GameObject* root = e.createObject("Sounds", parent);
    // Gives each clip its own child object and source, so different sounds can overlap and be
    // stopped separately. The engine is the only one that loops.
    auto make = [&](const char* name, const char* clipName, bool loop = false) {
        return audio(e.createObject(name, root), clipName, loop);
    };
    Sounds s;
    s.brakes = make("breakSound", "brakes");
    s.engine = make("engineSound", "engine", true);
    s.rampUp = make("hydrolicRampSound", "ramp_up");
    s.rampDown = make("hydrolicRamp_downSound", "ramp_down");
    s.carGo = make("carGoSound", "car_go");
    s.coins = make("bucksSound", "coins");
    s.taskComplete = make("taskCompletionSOund", "task_complete");
    s.zoom = make("zoomSound", "zoom");
    s.levelComplete = make("levelCompleteSound", "level_complete");
    return s;
}

Image* makeScreenFade(Engine& e, GameObject* canvas) {
    Image* img = image(e, canvas, "screenFadeImage", "white", {0, 0}, {1080, 1920});
    img->gameObject()->stretchToParent();
    // Transparent black: a fade is made by raising the alpha, and the white sprite takes whatever
    // colour is set.
    img->color = Color(0, 0, 0, 0);
    // Kept inactive between fades so that a full-screen image doesn't lie over the buttons.
    img->gameObject()->setActive(false);
    return img;
}

// Loops a hand swiping between two canvas points. `from` and `to` are where the fingertip goes,
// not the centre of the picture.
GameObject* makeDragHint(Engine& e, GameObject* canvas, Vec2 from, Vec2 to) {
    // The hand's pivot is its index fingertip.
    Image* hand = image(e, canvas, "draggingTutorial", "hint_hand", from, {170, 210}, {0.2824f, 0.9524f});
    // The hand lies over the very thing it points at, so it must let touches through.
    hand->raycastTarget = false;
    GameObject* o = hand->gameObject();
    // The pop drives scale, while the clip below drives position and alpha, so the two can run
    // together.
    o->addComponent<Appear>()->duration = 0.35f;
    // A swipe: fade in at `from`, drag to `to`, fade out there, jump back unseen; again.
    auto* a = o->addComponent<Animator>();
    const float len = 2.0f;
    // Waits at the start until 0.25, moves for one second, rests until 1.6 and is back by 1.7.
    // Alpha reaches 0 at 1.6 and stays there to the end, which hides the way back and makes the
    // loop seamless.
    auto path = [&](float a0, float a1) {
        return Curve::linear({{0, a0}, {0.25f, a0}, {1.25f, a1}, {1.6f, a1}, {1.7f, a0}, {len, a0}});
    };
    a->addState({"drag_hint",
                 clip(len, true,
                      {AnimTrack{"", AnimProperty::AnchoredX, path(from.x, to.x)},
                       AnimTrack{"", AnimProperty::AnchoredY, path(from.y, to.y)},
                       AnimTrack{"", AnimProperty::Alpha,
                                 Curve::linear({{0, 0}, {0.2f, 1}, {1.3f, 1}, {1.6f, 0}, {len, 0}})}}),
                 1, "", ""});
    a->entryState = "drag_hint";
    o->setActive(false);
    return o;
}

// Activating the badge also activates the reward below it, so one call plays the whole sequence.
// The fanfare belongs to the caller and is played by the badge's Appear, which respects the sound
// setting.
GameObject* makeCompletionImage(Engine& e, GameObject* canvas, AudioSource* fanfare) {
    Image* badge = image(e, canvas, "levelCompletedImage", "badge_well_done", {0, 520}, {720, 440});
    GameObject* o = badge->gameObject();
    auto* pop = o->addComponent<Appear>();
    pop->duration = 0.55f;
    pop->sound = fanfare;

    // The level's pay, shown with the badge.
    Image* pill = image(e, o, "reward", "pill_bucks", {0, -250}, {300, 96}, {0.5f, 0.5f}, ImageType::Sliced);
    // Starts 0.45 seconds after activation, as the badge's own 0.55 second pop is about to finish.
    pill->gameObject()->addComponent<Appear>()->delay = 0.45f;
    image(e, pill->gameObject(), "coin", "icon_coin", {-102, 0}, {96, 96});
    GameObject* label = rect(e, pill->gameObject(), "amount", {36, 0}, {200, 80});
    auto* text = label->addComponent<Text>();
    text->text = "+50";
    text->fontSize = 56;
    text->bold = true;
    text->outline = Color::rgb(0x2a3a5a);
    o->setActive(false);
    return o;
}

ParticleSystem* makeLevelCompletionParticles(Engine& e, GameObject* canvas) {
    ParticleSystem* p = emitter(e, canvas, "levelCompletionParticles", {0, 536});
    p->sprite = "particle_sparkle";
    p->looping = false;
    p->duration = 1.5f;
    p->rateOverTime = 0;
    // Three waves within half a second, 140 sparkles in all and well below the cap of 400, so none
    // is lost to it.
    p->bursts = {{0, 70}, {0.25f, 40}, {0.5f, 30}};
    p->maxParticles = 400;
    p->shape = EmitShape::Circle;
    p->shapeRadius = 60;
    p->lifetimeMin = 1.1f, p->lifetimeMax = 1.9f;
    p->speedMin = 380, p->speedMax = 1050;
    p->sizeMin = 36, p->sizeMax = 84;
    p->angularVelocityMin = -220, p->angularVelocityMax = 220;
    p->gravity = {0, -900};
    p->drag = 0.9f;
    p->startColor = Color::rgb(0xffe680);
    return p;
}

// The same build as the intro's wash button, but the action comes from the caller. An empty
// function is allowed: the button then only clicks and disables itself.
GameObject* makeNextButton(Engine& e, GameObject* canvas, std::function<void()> onClick) {
    Image* img = image(e, canvas, "nextBtn", "btn_next", {0, -640}, {300, 130});
    GameObject* o = img->gameObject();
    auto* look = o->addComponent<PressedLook>();
    look->normalSprite = "btn_next";
    look->pressedSprite = "btn_next_pressed";
    auto* pop = o->addComponent<Appear>();
    pop->duration = 0.45f;
    pop->pulse = 0.04f;
    pop->sound = audio(o, "panel_show");
    AudioSource* click = audio(e.createObject("click", o), "ui_click");
    auto* button = o->addComponent<Button>();
    Ref<Button> self(button);
    Ref<AudioSource> clickRef(click);
    // The callback is moved into the listener, which owns it from here on, along with anything it
    // has captured.
    button->addListener([self, clickRef, onClick = std::move(onClick)] {
        if (!self || !self->interactable) return;
        // Makes the button good for one press, and does so before onClick, which may lead to a
        // scene change. Nothing here sets it back.
        self->interactable = false;
        if (clickRef && soundOn(clickRef->engine())) clickRef->play();
        if (onClick) onClick();
    });
    // Activation later triggers the pop, its sound and then the pulse.
    o->setActive(false);
    return o;
}

// Values are fractions of the tween's way, so they may pass 1. A lean of 10 degrees goes to 13,
// back to 9 and ends at 10.
EaseCurve suspensionEase() {
    // Springs past the lean and settles back: the body sinks on its springs when the car stops.
    return std::make_shared<Curve>(Curve::smooth({{0, 0}, {0.35f, 1.3f}, {0.7f, 0.9f}, {1, 1}}));
}

// The key at 0.92 passes the target by 1.5%: a lift of 200 units reaches 203 before it settles at
// 200. The last key must be 1 for the ramp to stop at its exact height.
EaseCurve hydrolicEaseUp() {
    // A slow start as the pump builds pressure, a steady climb and a soft settle on the stop.
    return std::make_shared<Curve>(
        Curve::smooth({{0, 0}, {0.2f, 0.07f}, {0.5f, 0.5f}, {0.82f, 0.95f}, {0.92f, 1.015f}, {1, 1}}));
}

// Differs from the way up in having no key above 1, so the ramp eases onto its lower stop without
// dipping past it and bouncing. It also gets going sooner, with 4% of the way done at 15% of the
// time.
EaseCurve hydrolicEaseDown() {
    return std::make_shared<Curve>(
        Curve::smooth({{0, 0}, {0.15f, 0.04f}, {0.5f, 0.5f}, {0.88f, 0.98f}, {1, 1}}));
}

} // namespace rigs
