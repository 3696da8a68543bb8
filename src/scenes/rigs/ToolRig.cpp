// The tool rig: stamps, tool definitions and the drag tools made from them.
#include "scenes/rigs/ToolRig.h"

#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/tween/Tweens.h"
#include "scenes/SceneKit.h"
#include "scenes/rigs/Presets.h"
#include "shell/ToolLooks.h"
#include "tools/ToolLook.h"

using namespace cw;
using kit::clip;
using kit::track;

namespace rigs {

// --- stamps ------------------------------------------------------------------------------------

Prefab waterStamp(int backOrder, int frontOrder, bool wetTrail) {
    // The lambda copies the orders and the flag, so the returned prefab stays valid after this
    // call and can be run for each new stamp. The caller picks the layers through backOrder and
    // frontOrder, which is how one water stamp can serve different stages.
    return [=](Engine& e, GameObject* parent) {
        GameObject* s = e.createObject("waterStamp", parent);
        auto* m = s->addComponent<SpriteMask>();
        m->sprite = "stamp_water";
        m->size = {0.56f, 0.56f}; // world units (about 108 canvas units, the jet's width)
        m->alphaCutoff = 0.25f;
        // The mask acts on a chosen span of sorting orders instead of on everything, so backOrder
        // and frontOrder decide which layers this stamp touches. Passing the same order twice
        // narrows it to a single layer.
        m->customRange = true;
        m->backOrder = backOrder;
        m->frontOrder = frontOrder;
        if (wetTrail) {
            // A wet sheen that dries within the second and then goes, so the trail never piles up.
            GameObject* wet = e.createObject("wet", s);
            auto* r = wet->addComponent<SpriteRenderer>();
            r->sprite = "stamp_water";
            r->size = {0.5f, 0.5f};
            r->sortingOrder = order::kSheen;
            r->maskInteraction = MaskInteraction::VisibleInside;
            r->color = Color(1, 1, 1, 0.55f);
            // The tween ends 0.9 seconds later, when the stage may already have removed the stamp,
            // so the callback holds a Ref and tests it before destroying. Only the sheen child
            // goes; the mask on the parent stays, so what it has changed on its layers remains.
            Ref<GameObject> ref(wet);
            tween::fade(r, 0, 0.9f).ease(Ease::InQuad).onComplete([ref] {
                if (ref) ref->engine().destroy(ref.get());
            });
        }
        return s;
    };
}

// Unlike the water and sponge stamps this one draws a sprite of its own and has no fade, so the
// foam builds up and stays until something else removes it.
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

// Two parts with different lifetimes: a lasting mask confined to the kDust layer, and a
// half-transparent suds sprite that fades over 1.2 seconds and is then destroyed. The suds are
// smaller than the mask (0.5 by 0.4 against 0.72 by 0.56), so they stay within the rubbed area.
Prefab spongeStamp() {
    return [](Engine& e, GameObject* parent) {
        GameObject* s = e.createObject("spongeStamp", parent);
        auto* m = s->addComponent<SpriteMask>();
        m->sprite = "stamp_water";
        m->size = {0.72f, 0.56f}; // world units: the sponge's face
        m->alphaCutoff = 0.2f;
        m->customRange = true;
        m->backOrder = order::kDust;
        m->frontOrder = order::kDust;
        GameObject* suds = e.createObject("suds", s);
        auto* r = suds->addComponent<SpriteRenderer>();
        r->sprite = "stamp_foam";
        r->size = {0.5f, 0.4f};
        r->sortingOrder = order::kSheen;
        r->maskInteraction = MaskInteraction::VisibleInside;
        r->color = Color(1, 1, 1, 0.5f);
        Ref<GameObject> ref(suds);
        tween::fade(r, 0, 1.2f).ease(Ease::InQuad).onComplete([ref] {
            if (ref) ref->engine().destroy(ref.get());
        });
        return s;
    };
}

// A bare mask confined to kWheelMud, with no trail, so brushing leaves the other layers alone.
Prefab brushStamp() {
    return [](Engine& e, GameObject* parent) {
        GameObject* s = e.createObject("brushStamp", parent);
        auto* m = s->addComponent<SpriteMask>();
        m->sprite = "stamp_water";
        m->size = {0.34f, 0.34f}; // world units at zoom 1: a third of a wheel's width
        m->alphaCutoff = 0.25f;
        m->customRange = true;
        m->backOrder = order::kWheelMud;
        m->frontOrder = order::kWheelMud;
        return s;
    };
}

Prefab maskStamp(const MaskStampDef& def) {
    // def arrives by reference but the capture copies the whole struct, trail name included. That
    // matters because the tools below pass temporaries that are gone before the first stamp is
    // made.
    return [=](Engine& e, GameObject* parent) {
        GameObject* s = e.createObject("maskStamp", parent);
        auto* m = s->addComponent<SpriteMask>();
        m->sprite = "stamp_water";
        m->size = {def.size, def.size};
        m->alphaCutoff = 0.25f;
        m->customRange = true;
        m->backOrder = def.backOrder;
        m->frontOrder = def.frontOrder;
        // An empty trail name means a plain mask, as for the sander and the paint spray. With a
        // name, a second sprite at 0.8 of the mask's size is laid on top and fades in
        // trailSeconds; the polisher's 0.62 mask gets a sparkle about 0.5 wide that lasts half a
        // second.
        if (!def.trail.empty()) {
            GameObject* t = e.createObject("trail", s);
            auto* r = t->addComponent<SpriteRenderer>();
            r->sprite = def.trail;
            r->size = {def.size * 0.8f, def.size * 0.8f};
            r->sortingOrder = def.trailOrder;
            r->color = def.trailColor;
            Ref<GameObject> ref(t);
            tween::fade(r, 0, def.trailSeconds).ease(Ease::InQuad).onComplete([ref] {
                if (ref) ref->engine().destroy(ref.get());
            });
        }
        return s;
    };
}

Prefab spriteStamp(const std::string& spriteName, float size, int sortingOrder, Color color, float fadeSeconds) {
    return [=](Engine& e, GameObject* parent) {
        GameObject* s = e.createObject("stamp", parent);
        auto* r = s->addComponent<SpriteRenderer>();
        r->sprite = spriteName;
        r->size = {size, size};
        r->sortingOrder = sortingOrder;
        r->color = color;
        // A zero or negative time leaves the mark for good. With a positive time the whole stamp
        // is destroyed, not just a child as in maskStamp, because the renderer sits on the root;
        // do not keep the returned pointer past the fade.
        if (fadeSeconds > 0) {
            Ref<GameObject> ref(s);
            tween::fade(r, 0, fadeSeconds).ease(Ease::InQuad).onComplete([ref] {
                if (ref) ref->engine().destroy(ref.get());
            });
        }
        return s;
    };
}

// --- tools -------------------------------------------------------------------------------------

namespace tools {

// The stamp comes from the caller because the layers it opens depend on the stage. No tip is set
// here, nor in soapGun, which leaves makeDragTool to look for the sprite's own "tip" anchor.
ToolDef waterGun(Prefab stamp) {
    ToolDef d;
    d.sprite = "tool_water_gun";
    d.look = "water_gun";
    d.soundClip = "water_jet";
    d.jet = presets::kWaterJet;
    d.splash = presets::kWaterSplash;
    d.puff = presets::kWaterPuff;
    d.stamp = std::move(stamp);
    return d;
}

ToolDef soapGun() {
    ToolDef d;
    d.sprite = "tool_soap_gun";
    d.look = "soap_gun";
    d.soundClip = "soap_foam";
    d.jet = presets::kFoamJet;
    d.splash = presets::kFoamSplash;
    d.puff = presets::kFoamPuff;
    d.stamp = foamStamp();
    return d;
}

ToolDef sponge() {
    ToolDef d;
    d.sprite = "tool_sponge";
    d.look = "sponge";
    d.spriteSize = {300, 220};
    // Tips are offsets from the tool's origin in canvas units, while startWorld is in world units;
    // here the contact point lies 40 units below the origin.
    d.tip = {0, -40};
    d.startWorld = {world::kToolAwayX, world::kToolWorkY};
    d.soundClip = "sponge_scrub";
    d.soundFadeLimit = 0.9f;
    d.jet = presets::kSpongeSuds;
    d.splash = presets::kFoamSplash;
    d.puff = presets::kFoamPuff;
    d.stamp = spongeStamp();
    return d;
}

ToolDef tyreBrush() {
    ToolDef d;
    d.sprite = "tool_brush";
    d.spriteSize = {260, 420};
    d.tip = {39, -119}; // the bristles' centre
    d.startWorld = {world::kToolAwayX, world::kToolWorkY};
    d.soundClip = "brush";
    d.soundFadeLimit = 0.9f;
    d.jet = presets::kBrushFlecks;
    d.splash = presets::kWaterSplash;
    d.puff = presets::kWaterPuff;
    d.stamp = brushStamp();
    return d;
}

// The jet preset blows at 350 degrees, right and slightly down, to suit a nozzle on the right at x
// 186. No puff is set, so that emitter is built from ToolDef's default. The stamp is a warm glow
// that fades within 0.9 seconds and leaves nothing behind.
ToolDef heatGun() {
    ToolDef d;
    d.sprite = "tool_heat_gun";
    d.spriteSize = {400, 260};
    d.tip = {186, -14};
    d.startWorld = {world::kToolAwayX, -2.2f};
    d.soundClip = "heat_gun";
    d.soundFadeLimit = 0.7f;
    d.jet = presets::kHeatShimmer;
    d.splash = presets::kHeatGlow;
    d.stamp = spriteStamp("particle_soft", 0.55f, order::kHaze, Color(1, 0.55f, 0.2f, 0.4f), 0.9f);
    return d;
}

ToolDef bodyFiller() {
    ToolDef d;
    d.sprite = "tool_body_filler";
    d.spriteSize = {300, 340};
    d.tip = {112, -148};
    d.startWorld = {3.69f, -2.1f};
    d.soundClip = "filler_squelch";
    d.splash = presets::kFillerCrumbs;
    d.stamp = spriteStamp("stamp_filler", 0.4f, order::kFiller);
    return d;
}

ToolDef sander() {
    ToolDef d;
    d.sprite = "tool_sander";
    d.spriteSize = {300, 300};
    d.tip = {0, -112};
    d.startWorld = {3.69f, -2.0f};
    d.soundClip = "sander";
    d.soundFadeLimit = 0.65f;
    d.splash = presets::kSandingDust;
    d.puff = presets::kSandingGrit;
    // Back and front are the same order, so the mask works on the sanded layer alone.
    d.stamp = maskStamp({.size = 0.5f, .backOrder = order::kSanded, .frontOrder = order::kSanded});
    return d;
}

ToolDef paintSpray(Color paint) {
    ToolDef d;
    d.sprite = "tool_paint_spray";
    d.spriteSize = {380, 380};
    d.tip = {175.5f, 6.8f};
    d.startWorld = {3.69f, -3.0f};
    d.soundClip = "spray_paint";
    d.soundFadeLimit = 0.7f;
    // Only the red, green and blue of the paint are used: the mist has a fixed alpha of 0.55, and
    // paintCloud sets its own 0.3. The stamp carries no colour either, as it is a mask on the
    // kPaint layer, so that layer must already have the matching colour.
    d.jet = presets::paintMist(Color(paint.r, paint.g, paint.b, 0.55f));
    d.splash = presets::paintCloud(paint);
    d.stamp = maskStamp({.size = 0.46f, .backOrder = order::kPaint, .frontOrder = order::kPaint});
    return d;
}

ToolDef polisher() {
    ToolDef d;
    d.sprite = "tool_polisher";
    d.spriteSize = {360, 300};
    d.tip = {-40, -112};
    d.startWorld = {3.15f, world::kToolWorkY};
    d.soundClip = "polisher";
    d.soundFadeLimit = 0.7f;
    d.splash = presets::kPolishSparkle;
    d.puff = presets::kPolishHaze;
    // The mask works on the haze layer while the sparkle trail is drawn at kGloss, a separate
    // order.
    d.stamp = maskStamp({.size = 0.62f,
                         .backOrder = order::kHaze,
                         .frontOrder = order::kHaze,
                         .trail = "particle_sparkle",
                         .trailColor = Color(1, 1, 0.9f, 0.9f),
                         .trailOrder = order::kGloss,
                         .trailSeconds = 0.5f});
    return d;
}

// Sets neither splash, puff nor stamp, so those keep ToolDef's defaults; the blower likewise sets
// no stamp.
ToolDef scraper() {
    ToolDef d;
    d.sprite = "tool_scraper";
    d.spriteSize = {200, 360};
    d.tip = {0, 170};
    d.startWorld = {3.3f, 0.2f};
    d.soundClip = "scraper";
    d.jet = presets::kScraperFlakes;
    return d;
}

ToolDef blower() {
    ToolDef d;
    d.sprite = "tool_blower";
    d.spriteSize = {260, 440};
    d.tip = {-44, 206};
    d.startWorld = {world::kToolX, world::kToolAwayY};
    d.soundClip = "blower";
    d.soundFadeLimit = 0.7f;
    d.jet = presets::kBlowerGust;
    d.splash = presets::kBlowerDust;
    d.puff = presets::kLeafBits;
    return d;
}

} // namespace tools

namespace {

// "press_anim" leans the gun into the work and swells it a little; "release_anim" settles it back.
Animator* toolAnimator(GameObject* tool) {
    // The tracks find their target by the child name "body", which makeDragTool gives the sprite;
    // rename one and the other must follow. Only the body moves, so the tip and its emitters do
    // not swing with the lean.
    auto* a = tool->addComponent<Animator>();
    a->addState({"idle", clip(0.1f, false, {track("body", AnimProperty::Scale, {{0, 1}})}), 1, "", ""});
    // Scale overshoots to 1.08 at 0.09 seconds and settles at 1.05 with a 4 degree turn.
    // release_anim starts from exactly those values, so change the end of one and the start of the
    // other together.
    a->addState({"press_anim",
                 clip(0.14f, false,
                      {track("body", AnimProperty::Scale, {{0, 1}, {0.09f, 1.08f}, {0.14f, 1.05f}}),
                       track("body", AnimProperty::EulerZ, {{0, 0}, {0.14f, 4}})}),
                 1, "", ""});
    a->addState({"release_anim",
                 clip(0.2f, false,
                      {track("body", AnimProperty::Scale, {{0, 1.05f}, {0.2f, 1}}),
                       track("body", AnimProperty::EulerZ, {{0, 4}, {0.2f, 0}})}),
                 1, "", ""});
    a->entryState = "idle";
    return a;
}

} // namespace

// Builds the tool object with its body, tip, emitters, sound and animator, then hands them to the
// DragMyTool2D component by pointer. The car's body must already exist, since the stamps' parent
// is created under it. The result is inactive, and the drag clamps are left at the component's own
// values.
DragMyTool2D* makeDragTool(Engine& e, GameObject* parent, GameController* director, const Car& car,
                           const std::string& objectName, const std::string& toolName, const ToolDef& def) {
    GameObject* o = e.createObject(objectName, parent);
    o->setPosition(Vec3{def.startWorld, 0});
    auto* tool = o->addComponent<DragMyTool2D>();
    tool->tool_name = toolName;
    tool->gameController_OBJ = director;

    // Under the canvas root the tool's local units are canvas units.
    SpriteRenderer* body = kit::sprite(e, o, "body", def.sprite, {0, 0}, def.spriteSize, order::kTool);
    if (!def.look.empty()) {
        // Dressed now (the tool waits inactive, and callbacks come only once it is active), and kept
        // dressed by its look component.
        body->sprite = ToolLooks::selected(e.prefs(), def.look).sprite;
        // Reached only by tools that name a look: the water gun, the soap gun and the sponge.
        auto* look = o->addComponent<ToolLook>();
        look->tool = def.look;
        look->body = body;
    }
    GameObject* tip = e.createObject("raycastPoint", o);
    // An explicit tip wins over the sprite's anchor. The anchor is read from def.sprite, not from
    // the look chosen above, so changing the look does not move the contact point.
    const std::optional<Vec2> tipAt = def.tip ? def.tip : e.sprites().anchor(def.sprite, "tip");
    // A missing anchor is logged but does not stop the build: the tip falls back to the tool's
    // origin, and the jet and splash come from there.
    if (!tipAt) logError("tool rig: \"" + def.sprite + "\" has no \"tip\" anchor (data-anchors in its SVG)");
    tip->setLocalPosition(Vec3{tipAt.value_or(Vec2{}), 0});
    tool->raycastPoint = tip;
    // The jet and both contact emitters hang from the tip, so they follow it as the tool is
    // dragged.
    tool->toolParticles = kit::emitter(e, tip, "toolParticles", {0, 0}, def.jet);
    ParticleSystem* splash = kit::emitter(e, tip, "hitParticles", {0, 0}, def.splash);
    ParticleSystem* puff = kit::emitter(e, tip, "hitPuff", {0, 0}, def.puff);
    // The splash waits for the first contact.
    splash->setEmission(false);
    // The contact presets start playing on awake, so without switching emission off they would
    // pour out as soon as the tool is shown, before it touches anything.
    puff->setEmission(false);
    tool->waterHitParticle = {splash, puff};

    GameObject* soundObj = e.createObject("toolSound", o);
    tool->toolSound = kit::audio(soundObj, def.soundClip, true, 0);
    tool->isSoundWithFadeEffect = true;
    tool->fadeEffect_limit = def.soundFadeLimit;

    tool->toolAnim = toolAnimator(o);
    tool->isPressReleaseAnim = true;

    // Stamps live on the car body, so they ride with it. The parent's world scale is 1: a stamp keeps
    // its template size in world units when the tool re-parents it.
    GameObject* clones = e.createObject(objectName + "_clones", car.body);
    // The car body works in canvas units and the stamps are sized in world units, so this scale
    // converts between them: a 0.56 stamp covers about 108 canvas units. Without it the stamps
    // would be a fraction of a canvas unit wide.
    clones->setLocalScale(kCanvasPerWorld);
    tool->clonesParentObj = clones;
    tool->prefabToInstantiate = def.stamp;
    tool->prefabScale = 1;

    o->setActive(false); // the tool's stage shows it
    return tool;
}

// Gives the leftmost and rightmost canvas x the tip can reach, as x and y of the result; tip.y is
// not used. The clamps limit the tool's origin in world units, so they are converted first and the
// tip's offset added after. At about 193 canvas units per world unit, clamps of -2 and 2 with a
// tip at 186 give roughly -200 and 572. Call it after the clamps are set.
Vec2 tipReachX(const DragMyTool2D& tool, Vec2 tip) {
    return {tool.min_clamp_x_value * kCanvasPerWorld + tip.x,
            tool.max_clamp_x_value * kCanvasPerWorld + tip.x};
}

} // namespace rigs
