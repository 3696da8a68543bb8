/*
 * Turns wheels, throws glass pieces and leaves, passes animation events on to the director and
 * registers one background sound object. The components share no state; each reacts to its own
 * enabling, frame or outside call. Constructors expose methods under string names, and a delayed
 * call must use exactly that spelling. A leaf has two separate paths: enabling it counts progress,
 * while OnEnable_Fun throws it.
 */
#include "tools/SmallEffects.h"

#include "director/GameController.h"
#include "platform/SceneManager.h"
#include "shell/GameFeedback.h"

using namespace cw;

// --- carTyresRotate ----------------------------------------------------------------------------

void carTyresRotate::onUpdate() {
    if (!isCarMove) return;
    // Adding to the local z angle is a turn about the object's own z axis (z is applied first).
    GameObject* o = gameObject();
    Vec3 e = o->localEulerAngles();
    // At speed 4 the step is 6 degrees: 360 degrees a second at 60 frames, but 180 at 30.
    e.z += carTyreSpeed * 1.5f;
    o->setLocalEulerAngles(e);
}

void carTyresRotate::onDisable() {
    // Sets world angles, so a parent's tilt is cancelled too, whereas onUpdate works on local
    // ones.
    if (engine().scenes().activeSceneName() == "ZevOzad_Level7") gameObject()->setEulerAngles({0, 0, 0});
}

// --- hammerBreakParticles ----------------------------------------------------------------------

hammerBreakParticles::hammerBreakParticles() {
    expose("destrotTheObj", &hammerBreakParticles::destrotTheObj);
}

void hammerBreakParticles::onEnable() {
    invoke("destrotTheObj", 3);
    Random& rng = engine().random();
    for (auto& piece : pieces) {
        if (!piece) continue;
        const float x = rng.range(-0.6f, 0.6f);
        // Never negative, so the impulse throws no piece downwards.
        const float y = rng.range(0.0f, 1.0f);
        piece->addForce({x, y}, ForceMode2D::Impulse);
    }
}

void hammerBreakParticles::destrotTheObj() {
    engine().destroy(gameObject());
}

// --- leafScript --------------------------------------------------------------------------------

leafScript::leafScript() {
    expose("destroyIt", &leafScript::destroyIt);
}

void leafScript::onEnable() {
    if (gameController_OBJ) gameController_OBJ->UpdateMyProgressBar(1);
}

void leafScript::OnEnable_Fun() {
    if (!RB) return;
    Rigidbody2D& body = *RB;
    // The body is unfrozen before the torque and impulse below, because frozen axes would not
    // respond to them.
    body.freezePositionX = false;
    body.freezePositionY = false;
    body.freezeRotation = false;
    if (gameController_OBJ && gameController_OBJ->leavesOBJ_parent)
        body.gameObject()->setParent(gameController_OBJ->leavesOBJ_parent.get(), true);

    Random& rng = engine().random();
    // Whole numbers with the top excluded, so the drag is 20 to 29.
    body.linearDrag = float(rng.range(20, 30));
    body.addTorque(rng.range(minValue, maxValue), ForceMode2D::Force);
    // a is -5 to 4 and s scales both axes. With a = -3, r = 2 and s = 10 the impulse is (-30, 20);
    // a = 0 gives no sideways throw.
    const int a = rng.range(-5, 5);
    const float r = rng.range(-0.5f, 5.0f);
    const int s = rng.range(min_forceValue, max_forceValue);
    body.addForce({float(a * s), r * float(s)}, ForceMode2D::Impulse);
}

void leafScript::destroyIt() {
    engine().destroy(gameObject());
}

// --- AnimationEventsScript ---------------------------------------------------------------------

AnimationEventsScript::AnimationEventsScript() {
    expose("startVibrate", &AnimationEventsScript::startVibrate);
    expose("showWashItBtn", &AnimationEventsScript::showWashItBtn);
    expose("shakeTheScreen", &AnimationEventsScript::shakeTheScreen);
}

void AnimationEventsScript::startVibrate() {
    GameFeedback::pulse(engine());
    GameFeedback::playEffect(starsSound);
}

void AnimationEventsScript::showWashItBtn() {
    if (gameController_OBJ) gameController_OBJ->showWashItBtn();
}

void AnimationEventsScript::shakeTheScreen() {
    if (gameController_OBJ) gameController_OBJ->bg_shake_effect_fun();
}

// --- BGSoundScript -----------------------------------------------------------------------------

Ref<BGSoundScript> BGSoundScript::instance;

void BGSoundScript::onAwake() {
    // A later object is left alive and simply not registered.
    if (!instance) instance = this;
}
