// The "MainMenu" heads-up display (level box, bucks counter, store and settings buttons) and the
// settings panel with its three toggles.
#include "scenes/MainMenu_Parts.h"

using namespace cw;

namespace mainmenu {

// --- heads-up display --------------------------------------------------------------------------

constexpr float kHudY = 880;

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

// --- settings panel ----------------------------------------------------------------------------

namespace {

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

} // namespace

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

} // namespace mainmenu
