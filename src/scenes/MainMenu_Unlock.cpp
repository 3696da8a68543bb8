// The "MainMenu" unlock screen: one presentation per timeline item, the rays, and the continue, claim
// and decline controls.
#include "scenes/MainMenu_Parts.h"

#include "platform/Audio.h"
#include "shell/PanelAppear.h"
#include "shell/unlockingScreenScript.h"

using namespace cw;

namespace mainmenu {

// --- unlock screen -----------------------------------------------------------------------------

void makeUnlockScreen(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    // The parts are created in drawing order: dimmer, content, the full-screen tap area, then the
    // claim and decline buttons. The two buttons must stay after the tap area, or it would lie
    // over them and take their presses.
    GameObject* root = fullScreen(e, canvas, "unlockingScreen");
    auto* screen = root->addComponent<unlockingScreenScript>();
    screen->dontDestroyCanvas_OBJ = &c;
    Ref<unlockingScreenScript> sref(screen);

    auto* dim = image(e, root, "dimmer", "white", {0, 0}, {0, 0});
    dim->gameObject()->stretchToParent();
    dim->color = kDimmer;
    // Matches the last alpha key of the opening and the first of the closing, so the dimmer does
    // not jump between states.
    dim->setAlpha(0.82f);

    // Rays, items, ribbon and glitter share this parent so that one scale track moves them
    // together; the controls stay outside it.
    GameObject* content = rect(e, root, "content", {0, 120}, {1000, 1000});
    Image* rays = picture(e, content, "rays", "unlock_rays", {0, 0}, {1000, 1000});
    auto* spin = rays->gameObject()->addComponent<Animator>();
    // One turn in 16 s, 22.5 degrees a second. -360 is the same angle as 0, so the loop has no
    // visible seam.
    addState(spin, "spin", 16, true, {trackAlong("", AnimProperty::EulerZ, Curve::linear({{0, 0}, {16, -360}}))});
    // One presentation per entry of `kItems`, in the same order, all switched off; the script gets
    // the list and picks by index.
    for (int i = 0; i < 7; ++i) {
        GameObject* present = rect(e, content, "unlock_" + std::to_string(i), {0, 40}, {460, 460});
        pop(picture(e, present, "item", kItems[size_t(i)], {0, 0}, {440, 440})->gameObject(), 0.2f, 0.03f,
            0.5f);
        present->setActive(false);
        screen->unlockingScreens.push_back(present);
    }
    picture(e, content, "ribbon", "unlock_ribbon", {0, -300}, {760, 170});
    auto* glitter = rect(e, content, "glitter", {0, 40}, {10, 10})->addComponent<ParticleSystem>();
    glitter->sprite = "particle_sparkle";
    // With lifetimes of 0.8 to 1.4 s, 7 a second keeps roughly 6 to 10 sparkles alive.
    glitter->rateOverTime = 7;
    glitter->shape = EmitShape::Circle;
    glitter->shapeRadius = 280;
    glitter->lifetimeMin = 0.8f, glitter->lifetimeMax = 1.4f;
    glitter->speedMin = 10, glitter->speedMax = 40;
    glitter->sizeMin = 26, glitter->sizeMax = 60;
    glitter->startColor = Color::rgb(0xfff3c4);

    // Tap anywhere to continue: a clear full-screen button with a tapping hand.
    Image* tap = image(e, root, "tapToContinue", "white", {0, 0}, {0, 0});
    tap->gameObject()->stretchToParent();
    tap->color = Color::clear();
    onClick(tap->gameObject(), [sref] {
        if (sref) sref->TapToContinueBtnFun();
    });
    // No shrinking on press: the button fills the screen, and its hand would shrink with it.
    tap->gameObject()->getComponent<Button>()->pressedScale = 1;
    pop(picture(e, tap->gameObject(), "hand", "hint_hand", {30, -640}, {150, 185})->gameObject(), 0.6f,
        0.08f);
    screen->tapToContineOBJ = tap->gameObject();

    Image* claim = image(e, root, "claimBtn", "btn_claim", {0, -560}, {400, 148});
    onClick(claim->gameObject(), [sref] {
        if (sref) sref->claimBtn_unlockingScreen();
    });
    pop(claim->gameObject(), 0.4f, 0.05f);
    screen->claimBtnOBJ = claim->gameObject();

    Image* noThanks = image(e, root, "noThanksBtn", "btn_no_thanks", {0, -740}, {250, 94});
    onClick(noThanks->gameObject(), [sref] {
        if (sref) sref->noThanks_unlockingScreen();
    });
    pop(noThanks->gameObject());
    noThanks->gameObject()->setActive(false);
    screen->noThanksBtn = noThanks->gameObject();

    auto* sound = root->addComponent<AudioSource>();
    sound->clip = "reward";
    screen->unlockingScreenSound = sound;

    // Opening pops the content in; closing shrinks it and takes the controls away at once, so an exit
    // is taken once.
    auto* anim = root->addComponent<Animator>();
    // The same state name is given to `PanelAppear` below; rename them together with the
    // `addState` call.
    anim->entryState = "unlock_open";
    addState(anim, "unlock_open", 0.5f, false,
             {trackAlong("dimmer", AnimProperty::Alpha, Curve::linear({{0, 0}, {0.25f, 0.82f}})),
              trackAlong("content", AnimProperty::Scale,
                    Curve::smooth({{0, 0.2f}, {0.3f, 1.06f}, {0.42f, 0.98f}, {0.5f, 1}}))});
    // A single key at time 0: the three controls go off as closing starts, not at its end.
    const Curve off = Curve::step({{0, 0}});
    // The content swells to 1.06, then reaches zero at 0.45 s, just before the dimmer has faded
    // out at 0.5 s.
    addState(anim, "close_unlockingScreenAnim", 0.5f, false,
             {trackAlong("dimmer", AnimProperty::Alpha, Curve::linear({{0, 0.82f}, {0.5f, 0}})),
              trackAlong("content", AnimProperty::Scale, Curve::smooth({{0, 1}, {0.12f, 1.06f}, {0.45f, 0}})),
              trackAlong("tapToContinue", AnimProperty::Active, off), trackAlong("claimBtn", AnimProperty::Active, off),
              trackAlong("noThanksBtn", AnimProperty::Active, off)});
    root->addComponent<PanelAppear>()->openState = "unlock_open";
    screen->unlockingScreen = anim;

    c.unlockingScreenScript_OBJ = root;
    // Switched off last, once everything is wired; the canvas holds the root to show it.
    root->setActive(false);
}

} // namespace mainmenu
