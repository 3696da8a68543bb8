// The "MainMenu" scene content. Layout in canvas units of the 1080 x 1920 reference canvas (origin at
// the centre, y up). The heads-up display sits in the top band (y > 768), where the tools ignore the
// pointer.
//
// Sections:
//   1. building helpers (rects, images, texts, buttons, animator clips)
//   2. panels: the shared frame (dimmer, body, pop or slide animator) and the close button
//   3. heads-up display
//   4. settings panel and its toggles
//   5. side panels: shop, low funds, bucks, no internet, rate, exit
//   6. completion panel and timeline
//   7. unlock screen
//   8. coin-fly overlay, the scene builder
#include "scenes/MainMenu.h"

#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Particles.h"
#include "platform/SceneManager.h"
#include "platform/ui/Ui.h"
#include "scenes/rigs/Rigs.h"
#include "shell/Appear.h"
#include "shell/PressedLook.h"
#include "shell/OverLayCalling.h"
#include "shell/PanelAppear.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"
#include "shell/levelCompletionPanel.h"
#include "shell/mainMenuScript_ZevOzad.h"
#include "shell/unlockingScreenScript.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>

using namespace cw;

namespace mainmenu {
namespace {

// --- 1. building helpers -----------------------------------------------------------------------

const Color kDimmer = Color(0.02f, 0.09f, 0.16f, 1);
const Color kTextOutline = Color::rgb(0x12344d);
// Timeline items before they are unlocked: a dark silhouette.
const Color kLockedTint = Color::rgb(0x35485a, 0.85f);

GameObject* rect(Engine& e, GameObject* parent, const std::string& name, Vec2 pos, Vec2 size,
                 Vec2 pivot = {0.5f, 0.5f}) {
    GameObject* o = e.createRect(name, parent);
    o->setPivot(pivot);
    o->setSizeDelta(size);
    o->setAnchoredPosition(pos);
    return o;
}

GameObject* fullScreen(Engine& e, GameObject* parent, const std::string& name) {
    GameObject* o = e.createRect(name, parent);
    o->stretchToParent();
    return o;
}

Image* image(Engine& e, GameObject* parent, const std::string& name, const std::string& sprite, Vec2 pos,
             Vec2 size, ImageType type = ImageType::Simple) {
    auto* img = rect(e, parent, name, pos, size)->addComponent<Image>();
    img->sprite = sprite;
    img->type = type;
    return img;
}

// Icons and decorations never take the pointer: the button under them does.
Image* picture(Engine& e, GameObject* parent, const std::string& name, const std::string& sprite, Vec2 pos,
               Vec2 size) {
    Image* img = image(e, parent, name, sprite, pos, size);
    img->raycastTarget = false;
    return img;
}

Text* text(Engine& e, GameObject* parent, const std::string& name, const std::string& s, Vec2 pos, Vec2 size,
           float fontSize) {
    auto* t = rect(e, parent, name, pos, size)->addComponent<Text>();
    t->text = s;
    t->fontSize = fontSize;
    t->bold = true;
    t->color = Color::white();
    t->outline = kTextOutline;
    return t;
}

Button* onClick(GameObject* o, std::function<void()> fn) {
    auto* b = o->addComponent<Button>();
    b->addListener(std::move(fn));
    return b;
}

using CanvasRef = Ref<dontDestroyCanvas>;
std::function<void()> call(CanvasRef c, void (dontDestroyCanvas::*m)()) {
    return [c, m] {
        if (c) (c.get()->*m)();
    };
}

Appear* pop(GameObject* o, float delay = 0, float pulse = 0, float duration = 0.4f) {
    auto* a = o->addComponent<Appear>();
    a->kind = Appear::Kind::Pop;
    a->delay = delay;
    a->pulse = pulse;
    a->duration = duration;
    return a;
}

Appear* slideIn(GameObject* o, Vec2 from, float delay = 0, float duration = 0.45f) {
    auto* a = o->addComponent<Appear>();
    a->kind = Appear::Kind::Slide;
    a->slideFrom = from;
    a->delay = delay;
    a->duration = duration;
    return a;
}

AnimTrack track(std::string path, AnimProperty property, Curve curve) {
    AnimTrack t;
    t.path = std::move(path);
    t.property = property;
    t.curve = std::move(curve);
    return t;
}

void addState(Animator* a, std::string name, float length, bool loop, std::vector<AnimTrack> tracks) {
    auto c = std::make_shared<AnimClip>();
    c->length = length;
    c->loop = loop;
    c->tracks = std::move(tracks);
    AnimState s;
    s.name = std::move(name);
    s.clip = std::move(c);
    a->addState(std::move(s));
}

// An emitter of one-off sparkle bursts (stopped until played).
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

// --- 2. panels ---------------------------------------------------------------------------------

enum class Motion { Pop, SlideUp };

struct Panel {
    GameObject* root = nullptr; // full screen, inactive, carries the animator
    GameObject* body = nullptr; // the chunky panel
    Animator* animator = nullptr;
};

constexpr float kDimmerAlpha = 0.62f;

// A side panel: a full-screen dimmer that takes the pointer, and the body. Opening (the entry state,
// replayed on each activation) pops the body in with an overshoot or slides it up; `closeState`
// shrinks or slides it away within the 0.9 s (shop: 1 s) before the object goes off.
// `openExtras` adds tracks to the opening, which then lasts `openLength` if that is longer.
Panel makePanel(Engine& e, GameObject* parent, const std::string& name, Vec2 bodySize, float bodyY,
                Motion motion, const std::string& closeState, std::vector<AnimTrack> openExtras = {},
                float openLength = 0) {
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
            track("dimmer", AnimProperty::Alpha, dimIn),
            track("body", AnimProperty::Scale,
                  Curve::smooth({{0, 0.2f}, {0.22f, 1.07f}, {0.33f, 0.98f}, {0.42f, 1}}))};
        for (auto& t : openExtras)
            open.push_back(std::move(t));
        addState(p.animator, "PanelAnim_open", std::max(0.42f, openLength), false, std::move(open));
        addState(p.animator, closeState, 0.45f, false,
                 {track("dimmer", AnimProperty::Alpha, Curve::linear({{0, kDimmerAlpha}, {0.45f, 0}})),
                  track("body", AnimProperty::Scale, Curve::smooth({{0, 1}, {0.1f, 1.06f}, {0.4f, 0}}))});
    } else {
        const float away = bodyY - 1960;
        addState(p.animator, "PanelAnim_open", 0.5f, false,
                 {track("dimmer", AnimProperty::Alpha, dimIn),
                  track("body", AnimProperty::AnchoredY,
                        Curve::smooth({{0, away}, {0.36f, bodyY + 36}, {0.5f, bodyY}}))});
        addState(p.animator, closeState, 0.6f, false,
                 {track("dimmer", AnimProperty::Alpha, Curve::linear({{0, kDimmerAlpha}, {0.6f, 0}})),
                  track("body", AnimProperty::AnchoredY,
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

// A panel's header icon straddling its top rim.
void header(Engine& e, GameObject* body, const std::string& sprite, float size) {
    picture(e, body, "header", sprite, {0, body->sizeDelta().y * 0.5f - 20}, {size, size});
}

// --- 3. heads-up display -----------------------------------------------------------------------

constexpr float kHudY = 880;

struct Hud {
    GameObject* bucksCoin = nullptr; // the coins fly here
};

Hud makeHud(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    CanvasRef cref(&c);
    Hud h;
    GameObject* hud = fullScreen(e, canvas, "HUD");

    // Bucks counter: coin on the left cap, the balance, and a plus that opens the bucks panel.
    Image* pill = image(e, hud, "bucksCounter", "pill_bucks", {-330, kHudY}, {300, 96}, ImageType::Sliced);
    h.bucksCoin = picture(e, pill->gameObject(), "bucksCoin", "icon_coin", {-104, 0}, {96, 96})->gameObject();
    c.bucksText = text(e, pill->gameObject(), "bucksText", "0", {12, 0}, {170, 80}, 54);
    Image* plus = image(e, pill->gameObject(), "moreBucksBtn", "btn_plus", {150, 0}, {70, 70});
    onClick(plus->gameObject(), call(cref, &dontDestroyCanvas::openBucksPanel));

    Image* box = image(e, hud, "levelBox", "pill_level", {0, kHudY}, {280, 96}, ImageType::Sliced);
    c.levelBox = box->gameObject();
    c.LevelBoxNumber = text(e, box->gameObject(), "LevelBoxNumber", "关卡 1", {0, 2}, {260, 80}, 50);
    pop(box->gameObject(), 0.05f);

    Image* store = image(e, hud, "storeBtn", "icon_store", {330, kHudY}, {120, 120});
    onClick(store->gameObject(), call(cref, &dontDestroyCanvas::shopBtnFun));
    c.storeBtn = store->gameObject();
    pop(store->gameObject(), 0.1f);

    Image* settings = image(e, hud, "settingsBtn", "icon_settings", {462, kHudY}, {110, 110});
    onClick(settings->gameObject(), call(cref, &dontDestroyCanvas::settingsBtnFun));
    return h;
}

// --- 4. settings panel -------------------------------------------------------------------------

struct ToggleRow {
    Image *enable, *disable;
    GameObject *label, *knob;
    Button* button;
};

// One row: the label (the setting's icon, pulsed on every toggle) and the switch: the off and on tracks
// stacked (the one at sibling index 1 is in front) under the knob, which sits at anchored x 56 for on
// and -56 for off.
ToggleRow toggleRow(Engine& e, GameObject* body, const std::string& name, const std::string& icon, float y,
                    std::function<void()> press) {
    ToggleRow r{};
    image(e, body, name + "Row", "task_row", {0, y}, {680, 150}, ImageType::Sliced)->raycastTarget = false;
    r.label = picture(e, body, name + "_text", icon, {-200, y}, {112, 112})->gameObject();
    GameObject* sw = rect(e, body, name + "_switch", {150, y}, {227, 115});
    r.disable = image(e, sw, name + "_disable", "toggle_track_off", {0, 0}, {227, 115});
    r.enable = image(e, sw, name + "_enable", "toggle_track_on", {0, 0}, {227, 115});
    r.disable->setAlpha(0);
    r.knob = picture(e, sw, name + "_toggle", "toggle_knob", {56, 0}, {103, 103})->gameObject();
    r.button = onClick(sw, std::move(press));
    r.button->pressedScale = 0.96f;
    return r;
}

void makeSettingsPanel(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    CanvasRef cref(&c);
    Panel p = makePanel(e, canvas, "settingsPanel", {820, 1000}, 0, Motion::Pop, "PanelAnim_close");
    c.settingsPanel = p.animator;
    header(e, p.body, "icon_settings", 170);

    ToggleRow s = toggleRow(e, p.body, "sound", "icon_sound_on", 250,
                            call(cref, &dontDestroyCanvas::soundToggleBtnFun));
    c.sound_enable = s.enable, c.sound_disable = s.disable, c.sound_text = s.label, c.sound_toggle = s.knob,
    c.sound_btn = s.button;
    ToggleRow m =
        toggleRow(e, p.body, "music", "icon_music_on", 80, call(cref, &dontDestroyCanvas::musicToggleBtnFun));
    c.music_enable = m.enable, c.music_disable = m.disable, c.music_text = m.label, c.music_toggle = m.knob,
    c.music_btn = m.button;
    ToggleRow h = toggleRow(e, p.body, "haptics", "icon_haptics_on", -90,
                            call(cref, &dontDestroyCanvas::hapticsToggleBtnFun));
    c.haptics_enable = h.enable, c.haptics_disable = h.disable, c.haptics_text = h.label,
    c.haptics_toggle = h.knob, c.haptics_btn = h.button;

    // Rating needs the store page: without a connection the player sees why nothing opens.
    Image* rate = image(e, p.body, "rateBtn", "btn_rate", {-120, -300}, {140, 140});
    onClick(rate->gameObject(), [cref] {
        if (!cref) return;
        cref->playClickSound();
        if (cref->engine().services().internetReachable())
            cref->openRateUspanelFun();
        else
            cref->openInternetPanel();
    });
    Image* privacy = image(e, p.body, "privacyBtn", "btn_privacy", {120, -300}, {140, 140});
    onClick(privacy->gameObject(), [cref] {
        if (!cref) return;
        cref->playClickSound();
        cref->privacyPolicyBtn();
    });

    c.crossBtn_Settings = closeButton(e, p.body, call(cref, &dontDestroyCanvas::closeSettingsBtnFun));
    pop(c.crossBtn_Settings.get());
    c.crossBtn_Settings->setActive(false);
}

// --- 5. side panels ----------------------------------------------------------------------------

struct ShopItem {
    const char* sprite;
    unsigned tint;
};

// Three tabs of eight cards. Nothing in the game spends bucks, so every price leads to the low-funds
// panel.
void makeShopPanel(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    CanvasRef cref(&c);
    Panel p = makePanel(e, canvas, "shopPanel", {980, 1560}, -60, Motion::SlideUp, "shopPanelAnim_close");
    c.shopPanel = p.animator;
    header(e, p.body, "icon_store", 170);
    closeButton(e, p.body, call(cref, &dontDestroyCanvas::close_shopBtnFun));

    const std::array<const char*, 3> tabIcons = {"item_rims", "item_spray", "item_siren"};
    const std::array<std::array<ShopItem, 8>, 3> items = {{
        {{{"item_rims", 0xffffff},
          {"item_rims", 0xff8a80},
          {"item_rims", 0x80d8ff},
          {"item_rims", 0xb9f6ca},
          {"item_rims", 0xea80fc},
          {"item_rims", 0xffd180},
          {"item_rims", 0xcfd8dc},
          {"item_rims", 0xff80ab}}},
        {{{"item_spray", 0xffffff},
          {"item_spray", 0xff8a80},
          {"item_spray", 0x80d8ff},
          {"item_spray", 0xb9f6ca},
          {"item_spray", 0xffd180},
          {"item_spray", 0xea80fc},
          {"item_spray", 0xcfd8dc},
          {"item_spray", 0xff80ab}}},
        {{{"item_siren", 0xffffff},
          {"item_sticker", 0xffffff},
          {"item_windscreen", 0xffffff},
          {"item_spoiler", 0xffffff},
          {"item_crown", 0xffffff},
          {"item_siren", 0x80d8ff},
          {"item_spoiler", 0x80d8ff},
          {"item_sticker", 0xffd180}}},
    }};
    const int prices[8] = {12000, 15000, 18000, 22000, 26000, 30000, 36000, 45000};

    for (int k = 0; k < 3; ++k) {
        Image* tab = image(e, p.body, "shopTab_" + std::to_string(k), "shop_tab",
                           {-310.0f + 310.0f * float(k), 590}, {280, 120});
        onClick(tab->gameObject(), [cref, k] {
            if (cref) cref->shopMenuBtn(k);
        });
        GameObject* selected =
            picture(e, tab->gameObject(), "selected", "shop_tab_selected", {0, 0}, {280, 120})->gameObject();
        picture(e, tab->gameObject(), "icon", tabIcons[size_t(k)], {0, 6}, {92, 92});
        c.un_select_shop_btns.push_back(tab->gameObject());
        c.select_shop_btns.push_back(selected);
        selected->setActive(k == 0);

        // The scroller: a masked view whose content (anchored at its top) holds two columns of cards.
        Image* view = image(e, p.body, "shopScroller_" + std::to_string(k), "white", {0, -110}, {900, 1160});
        view->color = Color::clear();
        view->gameObject()->addComponent<Mask>()->showMaskGraphic = false;
        auto* scroll = view->gameObject()->addComponent<ScrollView>();
        GameObject* content = rect(e, view->gameObject(), "content", {0, 0}, {900, 1380}, {0.5f, 1});
        content->setAnchors({0.5f, 1}, {0.5f, 1});
        content->setAnchoredPosition(Vec2{0, 0});
        scroll->content = content;
        for (int i = 0; i < 8; ++i) {
            const ShopItem& it = items[size_t(k)][size_t(i)];
            const Vec2 at{i % 2 == 0 ? -220.0f : 220.0f, -180.0f - 340.0f * float(i / 2)};
            Image* card = image(e, content, "card_" + std::to_string(i), "shop_card", at, {410, 320},
                                ImageType::Sliced);
            card->gameObject()->setAnchors({0.5f, 1}, {0.5f, 1}); // rows count down from the content's top
            card->gameObject()->setAnchoredPosition(at);
            onClick(card->gameObject(), [cref] {
                if (!cref) return;
                cref->playClickSound();
                cref->openLowFundsPanel();
            });
            picture(e, card->gameObject(), "item", it.sprite, {0, 40}, {190, 190})->color =
                Color::rgb(it.tint);
            Image* price =
                image(e, card->gameObject(), "price", "btn_price", {0, -108}, {250, 80}, ImageType::Sliced);
            price->raycastTarget = false;
            picture(e, price->gameObject(), "coin", "icon_coin", {-82, 4}, {58, 58});
            text(e, price->gameObject(), "amount", std::to_string(prices[i]), {22, 4}, {160, 60}, 40);
        }
        c.shopScrollers.push_back(view->gameObject());
        view->gameObject()->setActive(k == 0);
    }
}

void makeLowFundsPanel(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    CanvasRef cref(&c);
    Panel p = makePanel(e, canvas, "lowFundsPanel", {760, 820}, 0, Motion::Pop, "PanelAnim_close");
    c.lowFundsPanel = p.animator;
    pop(picture(e, p.body, "icon", "icon_low_funds", {0, 120}, {260, 260})->gameObject(), 0.15f, 0.03f);
    Image* get = image(e, p.body, "getBucksBtn", "btn_get", {0, -230}, {360, 130});
    onClick(get->gameObject(), [cref] {
        if (!cref) return;
        cref->playClickSound();
        cref->buyBucksBtnFun_lowFunds();
    });
    closeButton(e, p.body, call(cref, &dontDestroyCanvas::closeLowFundsPanelBtnFun));
}

void makeBucksPanel(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    CanvasRef cref(&c);
    Panel p = makePanel(e, canvas, "buyBucksPanel", {900, 1150}, -20, Motion::Pop, "PanelAnim_close");
    c.buyBucksPanel = p.animator;
    c.selectPack = "pack_select";
    c.unselectPack = "pack_unselect";
    header(e, p.body, "icon_coins_large", 230);

    struct Pack {
        int amount;
        const char* icon;
    };
    const Pack packs[3] = {
        {500, "icon_coins_small"}, {1500, "icon_coins_medium"}, {5000, "icon_coins_large"}};
    for (int i = 0; i < 3; ++i) {
        Image* card = image(e, p.body, "bucksPack_" + std::to_string(i), "pack_unselect",
                            {-285.0f + 285.0f * float(i), 170}, {250, 312});
        GameObject* cardObj = card->gameObject();
        picture(e, cardObj, "coins", packs[i].icon, {0, 42}, {160, 160});
        text(e, cardObj, "amount", std::to_string(packs[i].amount), {0, -110}, {220, 64}, 48);
        const int amount = packs[i].amount;
        Ref<GameObject> cardRef(cardObj);
        Button* b = onClick(cardObj, [cref, cardRef, amount] {
            if (!cref) return;
            cref->selectBtnAnim(cardRef.get());
            cref->bucksPackBtn(amount);
        });
        c.buksPack.push_back(card);
        if (i == 0) c.startingPackBtn = b;
    }
    Image* get = image(e, p.body, "buyBucksBtn", "btn_get", {0, -150}, {380, 136});
    onClick(get->gameObject(), [cref] {
        if (!cref) return;
        cref->playClickSound();
        cref->buyBucksBtn();
    });
    pop(get->gameObject(), 0.2f, 0.04f);
    Image* more = image(e, p.body, "moreBucksBtn", "btn_more_bucks", {0, -330}, {380, 136});
    onClick(more->gameObject(), [cref] {
        if (!cref) return;
        cref->playClickSound();
        cref->moreBucksBtnFun(100);
    });
    closeButton(e, p.body, call(cref, &dontDestroyCanvas::closeBucksPanelBtnFun));
}

void makeNoInternetPanel(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    CanvasRef cref(&c);
    Panel p = makePanel(e, canvas, "noInternetPanel", {760, 820}, 0, Motion::Pop, "PanelAnim_close");
    c.noInternetPanel = p.animator;
    pop(picture(e, p.body, "icon", "icon_no_internet", {0, 120}, {260, 260})->gameObject(), 0.15f, 0.03f);
    Image* retry = image(e, p.body, "tryAgainBtn", "btn_retry", {0, -230}, {320, 136});
    onClick(retry->gameObject(), [cref] {
        if (!cref) return;
        cref->playClickSound();
        cref->tryAgain_noInternet();
    });
    closeButton(e, p.body, call(cref, &dontDestroyCanvas::closeInternetPanelBtnFun));
}

void makeRatePanel(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    CanvasRef cref(&c);
    Panel p = makePanel(e, canvas, "rateUsPanel", {900, 820}, 0, Motion::Pop, "PanelAnim_close");
    c.rateUsPanel = p.animator;
    pop(picture(e, p.body, "icon", "icon_rate_heart", {0, 230}, {230, 230})->gameObject(), 0.1f, 0.04f);
    for (int i = 0; i < 5; ++i) {
        Image* star = image(e, p.body, "star_" + std::to_string(i), "star_empty",
                            {-300.0f + 150.0f * float(i), 0}, {140, 140});
        onClick(star->gameObject(), [cref, i] {
            if (cref) cref->showRateUsStarsFun(i);
        });
        GameObject* lit =
            picture(e, star->gameObject(), "lit", "star_full", {0, 0}, {140, 140})->gameObject();
        pop(lit, 0, 0, 0.3f);
        lit->setActive(false);
        c.rateUsStars.push_back(lit);
    }
    Image* go = image(e, p.body, "rateBtn", "btn_rate_store", {0, -240}, {360, 136});
    onClick(go->gameObject(), call(cref, &dontDestroyCanvas::rateMyApp));
    closeButton(e, p.body, call(cref, &dontDestroyCanvas::closeRateusPanel));
}

// The yes and no buttons sit in a canvas group that lets the pointer through for the first second;
// they brighten as they become pressable.
void makeExitPanel(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    CanvasRef cref(&c);
    Panel p = makePanel(e, canvas, "exitPanel", {760, 800}, 0, Motion::Pop, "PanelAnim_close",
                        {track("body/exitButtons", AnimProperty::Alpha,
                               Curve::linear({{0, 0.45f}, {0.95f, 0.45f}, {1.0f, 1}}))},
                        1.0f);
    c.exitPanel = p.animator;
    pop(picture(e, p.body, "icon", "icon_exit", {0, 130}, {260, 260})->gameObject(), 0.1f);
    GameObject* group = rect(e, p.body, "exitButtons", {0, -220}, {600, 140});
    auto* cg = group->addComponent<CanvasGroup>();
    cg->blocksRaycasts = false;
    c.exit_yes_no_btn_canvasGroup = cg;
    Image* yes = image(e, group, "yesBtn", "btn_yes", {-150, 0}, {250, 136});
    onClick(yes->gameObject(), call(cref, &dontDestroyCanvas::QuitTheApp));
    Image* no = image(e, group, "noBtn", "btn_no", {150, 0}, {250, 136});
    onClick(no->gameObject(), call(cref, &dontDestroyCanvas::closeExitPanel));
}

// --- 6. completion panel -----------------------------------------------------------------------

constexpr std::array<const char*, 7> kItems = {
    "item_rims", "item_siren", "item_sticker", "item_spray", "item_windscreen", "item_spoiler", "item_crown"};

void makeCompletionPanel(Engine& e, GameObject* canvas, dontDestroyCanvas& c, GameObject*& centerPoint) {
    GameObject* root = fullScreen(e, canvas, "levelCompletionPanel");
    auto* panel = root->addComponent<levelCompletionPanel>();
    auto* dim = image(e, root, "dimmer", "white", {0, 0}, {0, 0});
    dim->gameObject()->stretchToParent();
    dim->color = kDimmer;
    dim->setAlpha(0.55f);
    auto* anim = root->addComponent<Animator>();
    addState(anim, "show", 0.3f, false,
             {track("dimmer", AnimProperty::Alpha, Curve::linear({{0, 0}, {0.3f, 0.55f}}))});
    root->addComponent<PanelAppear>()->openState = "show";

    picture(e, root, "rays", "unlock_rays", {0, 400}, {900, 900})->setAlpha(0.7f);
    pop(picture(e, root, "badge", "badge_well_done", {0, 400}, {720, 440})->gameObject(), 0, 0.02f, 0.5f);

    Image* count = picture(e, root, "levelCountImage", "level_count_1", {0, 115}, {560, 150});
    pop(count->gameObject(), 0.25f);
    panel->levelCountImage = count;
    for (int i = 1; i <= 7; ++i)
        panel->levelCountSprites.push_back("level_count_" + std::to_string(i));

    // The reward: the coins burst from here.
    GameObject* reward = rect(e, root, "reward", {0, -50}, {300, 110});
    picture(e, reward, "coin", "icon_coin", {-60, 0}, {100, 100});
    text(e, reward, "amount", "+50", {50, 0}, {160, 90}, 70);
    pop(reward, 0.45f);
    centerPoint = rect(e, root, "CenterPoint", {-60, -50}, {10, 10});

    // Timeline: a grey track, the green lines (one leads to each slot), then the slots.
    GameObject* timeline = rect(e, root, "timeline_OBJ", {0, -300}, {1040, 220});
    slideIn(timeline, {0, -500});
    panel->timeline_OBJ = timeline;
    auto slotX = [](int i) { return -420.0f + 140.0f * float(i); };
    picture(e, timeline, "track", "white", {0, 0}, {1000, 20})->color = Color::rgb(0x1d4a6b, 0.9f);
    std::vector<levelCompletionPanel::timeline_data> slots(7);
    for (int i = 0; i < 7; ++i) {
        const float from = i == 0 ? -500.0f : slotX(i - 1);
        const float len = slotX(i) - from;
        Image* line = picture(e, timeline, "green_line_" + std::to_string(i), "white", {from + len * 0.5f, 0},
                              {len, 16});
        line->color = Color::rgb(0x4cc043);
        line->type = ImageType::Filled;
        line->fillMethod = FillMethod::Horizontal;
        line->fillAmount = 0;
        auto* draw = line->gameObject()->addComponent<Animator>();
        addState(draw, "draw", 0.6f, false,
                 {track("", AnimProperty::FillAmount, Curve::linear({{0, 0}, {0.6f, 1}}))});
        draw->setEnabled(false);
        slots[size_t(i)].green_line = line;
        slots[size_t(i)].green_line_anim = draw;
    }
    for (int i = 0; i < 7; ++i) {
        levelCompletionPanel::timeline_data& s = slots[size_t(i)];
        GameObject* slot = rect(e, timeline, "slot_" + std::to_string(i), {slotX(i), 0}, {130, 130});
        s.parentObj = slot;
        GameObject* outline =
            picture(e, slot, "item_outline", "item_outline", {0, 0}, {156, 156})->gameObject();
        pop(outline, 0, 0.04f, 0.35f);
        outline->setActive(false);
        s.item_outline = outline;
        picture(e, slot, "holder", "timeline_slot", {0, 0}, {120, 120});
        Image* item = picture(e, slot, "item", kItems[size_t(i)], {0, 2}, {92, 92});
        item->color = kLockedTint;
        s.item = item;
        GameObject* dot = picture(e, slot, "dot", "timeline_dot", {0, 72}, {44, 56})->gameObject();
        dot->setPivot({0.5f, 0.0667f});
        pop(dot, 0, 0.08f, 0.3f);
        dot->setActive(false);
        s.dot = dot;
        s.openParticles = sparkleBurst(e, slot, 26, 420);
    }
    panel->MyTimeline = std::move(slots);
    timeline->setActive(false);

    Image* next = image(e, root, "nextBtn", "btn_next", {0, -610}, {300, 130});
    Ref<levelCompletionPanel> pref(panel);
    onClick(next->gameObject(), [pref] {
        if (pref) pref->nextBtnFun();
    });
    next->gameObject()->addComponent<PressedLook>()->normalSprite = "btn_next";
    next->gameObject()->getComponent<PressedLook>()->pressedSprite = "btn_next_pressed";
    pop(next->gameObject(), 0, 0.04f);
    panel->nextBtn = next->gameObject();
    next->gameObject()->setActive(false);

    c.levelCompletionPanel_OBJ = root;
    root->setActive(false);
}

// --- 7. unlock screen --------------------------------------------------------------------------

void makeUnlockScreen(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    GameObject* root = fullScreen(e, canvas, "unlockingScreen");
    auto* screen = root->addComponent<unlockingScreenScript>();
    screen->dontDestroyCanvas_OBJ = &c;
    Ref<unlockingScreenScript> sref(screen);

    auto* dim = image(e, root, "dimmer", "white", {0, 0}, {0, 0});
    dim->gameObject()->stretchToParent();
    dim->color = kDimmer;
    dim->setAlpha(0.82f);

    GameObject* content = rect(e, root, "content", {0, 120}, {1000, 1000});
    Image* rays = picture(e, content, "rays", "unlock_rays", {0, 0}, {1000, 1000});
    auto* spin = rays->gameObject()->addComponent<Animator>();
    addState(spin, "spin", 16, true, {track("", AnimProperty::EulerZ, Curve::linear({{0, 0}, {16, -360}}))});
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
    anim->entryState = "unlock_open";
    addState(anim, "unlock_open", 0.5f, false,
             {track("dimmer", AnimProperty::Alpha, Curve::linear({{0, 0}, {0.25f, 0.82f}})),
              track("content", AnimProperty::Scale,
                    Curve::smooth({{0, 0.2f}, {0.3f, 1.06f}, {0.42f, 0.98f}, {0.5f, 1}}))});
    const Curve off = Curve::step({{0, 0}});
    addState(anim, "close_unlockingScreenAnim", 0.5f, false,
             {track("dimmer", AnimProperty::Alpha, Curve::linear({{0, 0.82f}, {0.5f, 0}})),
              track("content", AnimProperty::Scale, Curve::smooth({{0, 1}, {0.12f, 1.06f}, {0.45f, 0}})),
              track("tapToContinue", AnimProperty::Active, off), track("claimBtn", AnimProperty::Active, off),
              track("noThanksBtn", AnimProperty::Active, off)});
    root->addComponent<PanelAppear>()->openState = "unlock_open";
    screen->unlockingScreen = anim;

    c.unlockingScreenScript_OBJ = root;
    root->setActive(false);
}

// --- 8. coin-fly overlay and the scene builder -------------------------------------------------

void makeOverlay(Engine& e, GameObject* centerPoint, GameObject* bucksCoin) {
    GameObject* root = rigs::makeCanvasRoot(e, "OverLayCalling");
    root->getComponent<Canvas>()->sortingOrder = kOverlayOrder;
    auto* overlay = root->addComponent<OverLayCalling>();
    GameObject* fx = fullScreen(e, root, "CoinsExample");
    auto* coins = fx->addComponent<CoinBurst>();
    coins->target = bucksCoin;
    overlay->CoinsExample = coins;
    overlay->CenterPoint = centerPoint;
    overlay->CenterPointspinWheel = rect(e, root, "CenterPointspinWheel", {0, 0}, {10, 10});
}

} // namespace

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
