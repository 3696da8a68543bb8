// The "MainMenu" scene: the building helpers and the panel frame that every panel family shares, and
// the scene builder that puts the families together. The heads-up display sits in the top band
// (y > 768), where the tools ignore the pointer.
//
// Units:
//   MainMenu.cpp              building helpers (rects, images, texts, buttons, animator clips), the shared
//                             panel frame (dimmer, body, pop or slide animator) and close button, the
//                             scene builder
//   MainMenu_Hud.cpp          heads-up display; settings panel and its toggles
//   MainMenu_SidePanels.cpp   side panels: shop, low funds, bucks, no internet, rate, exit
//   MainMenu_Completion.cpp   completion panel and timeline
//   MainMenu_Unlock.cpp       unlock screen
//   MainMenu_Overlay.cpp      coin-fly overlay
#include "scenes/MainMenu.h"
#include "scenes/MainMenu_Parts.h"

#include "platform/Audio.h"
#include "platform/SceneManager.h"
#include "scenes/SaveNotice.h"
#include "shell/PanelAppear.h"
#include "shell/SavedState.h"
#include "shell/mainMenuScript_ZevOzad.h"

#include <algorithm>
#include <memory>

using namespace cw;

namespace mainmenu {

// --- building helpers (the shared ones are in scenes/SceneKit.h) ---------------------------------

std::function<void()> call(CanvasRef c, void (dontDestroyCanvas::*m)()) {
    return [c, m] {
        if (c) (c.get()->*m)();
    };
}

ParticleSystem* sparkleBurst(Engine& e, GameObject* parent, int count, float speed) {
    auto* p = rect(e, parent, "openParticles", {0, 0}, {10, 10})->addComponent<ParticleSystem>();
    p->sprite = "particle_sparkle";
    p->looping = false;
    p->playOnAwake = false;
    p->rateOverTime = 0;
    p->bursts = {{0, count}};
    p->duration = 1;
    p->lifetimeMin = 0.5f, p->lifetimeMax = 0.9f;
    p->speedMin = speed * 0.4f, p->speedMax = speed;
    p->sizeMin = 22, p->sizeMax = 48;
    p->shape = EmitShape::Circle;
    p->shapeRadius = 20;
    p->drag = 1.5f;
    p->startColor = Color::rgb(0xfff3c4);
    return p;
}

// --- panels ------------------------------------------------------------------------------------

Panel makePanel(Engine& e, GameObject* parent, const std::string& name, Vec2 bodySize, float bodyY,
                Motion motion, const std::string& closeState, std::vector<AnimTrack> openExtras,
                float openLength) {
    Panel p;
    p.root = fullScreen(e, parent, name);
    auto* dim = image(e, p.root, "dimmer", "white", {0, 0}, {0, 0});
    dim->gameObject()->stretchToParent();
    dim->color = kDimmer;
    dim->setAlpha(kDimmerAlpha);
    p.body = image(e, p.root, "body", "ui_panel", {0, bodyY}, bodySize, ImageType::Sliced)->gameObject();

    p.animator = p.root->addComponent<Animator>();
    p.animator->entryState = "PanelAnim_open";
    const Curve dimIn = Curve::linear({{0, 0}, {0.25f, kDimmerAlpha}});
    if (motion == Motion::Pop) {
        std::vector<AnimTrack> open = {
            trackAlong("dimmer", AnimProperty::Alpha, dimIn),
            trackAlong("body", AnimProperty::Scale,
                  Curve::smooth({{0, 0.2f}, {0.22f, 1.07f}, {0.33f, 0.98f}, {0.42f, 1}}))};
        for (auto& t : openExtras)
            open.push_back(std::move(t));
        addState(p.animator, "PanelAnim_open", std::max(0.42f, openLength), false, std::move(open));
        addState(p.animator, closeState, 0.45f, false,
                 {trackAlong("dimmer", AnimProperty::Alpha, Curve::linear({{0, kDimmerAlpha}, {0.45f, 0}})),
                  trackAlong("body", AnimProperty::Scale, Curve::smooth({{0, 1}, {0.1f, 1.06f}, {0.4f, 0}}))});
    } else {
        const float away = bodyY - 1960;
        addState(p.animator, "PanelAnim_open", 0.5f, false,
                 {trackAlong("dimmer", AnimProperty::Alpha, dimIn),
                  trackAlong("body", AnimProperty::AnchoredY,
                        Curve::smooth({{0, away}, {0.36f, bodyY + 36}, {0.5f, bodyY}}))});
        addState(p.animator, closeState, 0.6f, false,
                 {trackAlong("dimmer", AnimProperty::Alpha, Curve::linear({{0, kDimmerAlpha}, {0.6f, 0}})),
                  trackAlong("body", AnimProperty::AnchoredY,
                        Curve::smooth({{0, bodyY}, {0.12f, bodyY + 36}, {0.6f, away}}))});
    }
    p.root->addComponent<PanelAppear>();
    p.root->setActive(false);
    return p;
}

GameObject* closeButton(Engine& e, GameObject* body, std::function<void()> fn) {
    const Vec2 half = body->sizeDelta() * 0.5f;
    Image* img = image(e, body, "closeBtn", "btn_close", {half.x - 34, half.y - 34}, {110, 110});
    onClick(img->gameObject(), std::move(fn));
    return img->gameObject();
}

void header(Engine& e, GameObject* body, const std::string& sprite, float size) {
    picture(e, body, "header", sprite, {0, body->sizeDelta().y * 0.5f - 20}, {size, size});
}

// --- the scene builder -------------------------------------------------------------------------

void buildMainMenu(Engine& e) {
    // A backdrop for the one frame the menu is on screen (and for a run without level scenes).
    GameObject* back = rigs::makeCanvasRoot(e, "mainMenuBackdrop");
    picture(e, back, "bay", "bg_wash_bay", {0, 0}, {1080, 1920});

    GameObject* canvas = rigs::makeCanvasRoot(e, "dontDestroyCanvas");
    canvas->getComponent<Canvas>()->sortingOrder = kCanvasOrder;
    auto* c = canvas->addComponent<dontDestroyCanvas>();
    c->rateUsLink = kRateUsLink;
    c->privacyPolicyLink = kPrivacyPolicyLink;
    c->musicBgVolume = kMusicVolume;

    GameObject* audio = e.createObject("audio", canvas);
    auto* click = audio->addComponent<AudioSource>();
    click->clip = "ui_click";
    c->clickSound = click;
    auto* show = audio->addComponent<AudioSource>();
    show->clip = "panel_show";
    c->panelShowSound = show;
    auto* music = audio->addComponent<AudioSource>();
    music->clip = "music";
    music->loop = true;
    music->playOnAwake = true;
    music->setVolume(kMusicVolume);
    c->musicBG = music;

    // Back to front: completion panel, heads-up display (its counter stays in view for the coins),
    // unlock screen, side panels (those opened from another above it), the fade.
    GameObject* centerPoint = nullptr;
    makeCompletionPanel(e, canvas, *c, centerPoint);
    Hud hud = makeHud(e, canvas, *c);
    makeUnlockScreen(e, canvas, *c);
    makeShopPanel(e, canvas, *c);
    makeLowFundsPanel(e, canvas, *c);
    makeBucksPanel(e, canvas, *c);
    makeSettingsPanel(e, canvas, *c);
    makeNoInternetPanel(e, canvas, *c);
    makeRatePanel(e, canvas, *c);
    makeExitPanel(e, canvas, *c);
    makeAdPanels(e, canvas, *c);
    scenes::makeSaveNotice(e, canvas, *c);

    Image* fade = image(e, canvas, "transitionScreen", "white", {0, 0}, {0, 0});
    fade->gameObject()->stretchToParent();
    fade->color = Color(0, 0, 0, 0);
    fade->gameObject()->setActive(false);
    c->transitionScreen = fade;

    makeOverlay(e, centerPoint, hud.bucksCoin);

    e.createObject("mainMenuScript")->addComponent<mainMenuScript_ZevOzad>();
}

} // namespace mainmenu

void registerMainMenuScene(Engine& e) {
    e.scenes().registerScene(SavedState::kMainMenuScene, mainmenu::buildMainMenu);
}
