// The panel rig.
#include "scenes/rigs/PanelRig.h"

#include "director/rewardedVideoItem.h"
#include "platform/Audio.h"
#include "scenes/SceneKit.h"
#include "scenes/rigs/Layout.h"
#include "scenes/rigs/Presets.h"
#include "shell/Appear.h"
#include "shell/PressedLook.h"
#include "shell/dontDestroyCanvas.h"
#include "shell/GameFeedback.h"

#include <algorithm>

using namespace cw;
using kit::audio;
using kit::clip;
using kit::image;
using kit::rect;
using kit::sprite;
using kit::track;

namespace rigs {

// --- task list panel ---------------------------------------------------------------------------
TaskPanel makeTaskPanel(Engine& e, GameObject* canvas, const std::string& name,
                        const std::vector<std::string>& icons, float y) {
    // Builds the panel parked above the screen, then one row per icon in the order of `icons`, so
    // `rows[i]` belongs to `icons[i]`. The animator moves the whole panel; the rows stay fixed
    // inside it.
    TaskPanel t;
    constexpr float kAwayY = 1450; // above the top edge of the tallest screen (9:21 shows y up to 1260)
    const Vec2 panelSize{1040, 190};
    t.panel = rect(e, canvas, name, {0, kAwayY}, panelSize);
    auto* bg = t.panel->addComponent<Image>();
    bg->sprite = "ui_panel";
    bg->type = ImageType::Sliced;

    // An empty track path addresses the animator's own object, here the panel. With `y` = 700 the
    // opening runs from 1450 down to 676, back up to 708 and rests at 700.
    t.animator = t.panel->addComponent<Animator>();
    t.animator->addState({"openCleaningOptionAnim",
                          clip(0.6f, false,
                               {track("", AnimProperty::AnchoredY,
                                      {{0, kAwayY}, {0.36f, y - 24}, {0.48f, y + 8}, {0.6f, y}})}),
                          1, "", ""});
    // The first key must equal the last key of the opening clip, or the panel would jump when it
    // starts to leave. It dips 22 units before it rises to `kAwayY`.
    t.animator->addState(
        {"closeCleaningOptionAnim",
         clip(0.45f, false, {track("", AnimProperty::AnchoredY, {{0, y}, {0.12f, y - 22}, {0.45f, kAwayY}})}),
         1, "", ""});
    t.animator->entryState = "openCleaningOptionAnim";
    t.panel->setActive(false);

    const int n = int(icons.size());
    const float gap = 15;
    // The rows share the width left after 20 units of margin on each side and the gaps. Three
    // icons give (1000 - 30) / 3 = 323.3, capped to 320, with centres at -335, 0 and 335. `max(n,
    // 1)` keeps an empty list from dividing by zero.
    const float rowW = std::min(320.0f, (panelSize.x - 40 - gap * float(n - 1)) / float(std::max(n, 1)));
    for (int i = 0; i < n; ++i) {
        const float x = (float(i) - float(n - 1) / 2) * (rowW + gap);
        progessionItems row;
        Image* bgRow = image(e, t.panel, "taskRow_" + std::to_string(i), "task_row", {x, 0}, {rowW, 140},
                             {0.5f, 0.5f}, ImageType::Sliced);
        GameObject* r = bgRow->gameObject();
        row.progressionParent = r;
        image(e, r, "icon", icons[size_t(i)], {-rowW / 2 + 70, 0}, {110, 110});

        // The bar at its art size, scaled, so the nine-slice caps keep their shape.
        const Vec2 barPos{-rowW / 2 + 70 + 55 + 0.35f * 240 + 12, 0};
        // Measured from the row's left edge, the bar's centre is at 70 (icon centre) + 55 (half
        // the icon) + 84 (half the scaled bar) + 12 (gap) = 221. In a 320 wide row that is x = 61.
        GameObject* bar = rect(e, r, "progressionOBJ", barPos, {240, 48});
        bar->setLocalScale(0.7f);
        Image* barBg =
            image(e, bar, "progress_bg", "progress_bg", {0, 0}, {240, 48}, {0.5f, 0.5f}, ImageType::Sliced);
        barBg->gameObject()->stretchToParent();
        Image* fill = image(e, bar, "progress_fill", "progress_fill", {0, 0}, {240, 48});
        fill->gameObject()->stretchToParent();
        // The fill has the full size of the bar and shows its `fillAmount` share from one side, so
        // progress is set through that value and not by resizing.
        fill->type = ImageType::Filled;
        fill->fillMethod = FillMethod::Horizontal;
        fill->fillAmount = 0;
        bar->addComponent<Appear>()->duration = 0.35f;
        bar->setActive(false);
        row.progressionOBJ = bar;
        row.progressionFiller = fill;

        // The tick is centred on the bar but is a child of the row. Hiding the bar therefore
        // leaves the tick visible, and it does not take the bar's 0.7 scale.
        Image* tick = image(e, r, "taskCompletionTick", "icon_tick", {barPos.x, 0}, {84, 84});
        tick->gameObject()->addComponent<Appear>()->duration = 0.45f;
        tick->gameObject()->setActive(false);
        row.progressionTick = tick->gameObject();
        t.rows.push_back(row);
    }
    return t;
}

// --- choice panels ---------------------------------------------------------------------------
ChoicePanel makeChoicePanel(Engine& e, GameObject* canvas, const std::string& name,
                            const std::vector<std::string>& optionSprites, Vec2 pictureSize,
                            std::function<void(int)> onPick, std::function<void()> onDone) {
    // Builds a hidden panel of cards and a separate hidden done button. A press on card i plays
    // its click and runs `onPick(i)`. Nothing here switches the highlight frames, so the pick
    // handler has to do that through `highlights`.
    ChoicePanel c;
    const Vec2 size{1040, 300};
    Image* bg = image(e, canvas, name, "ui_panel", {0, 0}, size, {0.5f, 0.5f}, ImageType::Sliced);
    c.panel = bg->gameObject();
    // Anchored to the bottom edge: it rests just above it and leaves below it.
    c.panel->setAnchors({0.5f, 0}, {0.5f, 0});
    // The position is set again because the anchors have just moved to the bottom edge. With the
    // centre at 200 and a height of 300, 50 units stay free under the panel.
    c.panel->setAnchoredPosition(Vec2{0, 200});
    auto* rise = c.panel->addComponent<Appear>();
    rise->kind = Appear::Kind::Slide;
    // Starting 420 lower puts the panel's top at 200 - 420 + 150 = -70, wholly below the bottom
    // edge.
    rise->slideFrom = {0, -420};
    rise->duration = 0.45f;
    rise->sound = audio(c.panel, "panel_show");
    c.panel->addComponent<Animator>(); // the panel's own animator; the done handlers disable it

    const int n = int(optionSprites.size());
    const float card = 220, gap = 24;
    for (int i = 0; i < n; ++i) {
        // Cards keep a fixed size and are centred as a group, 244 units apart. Four sit at -366,
        // -122, 122 and 366 and take 952 of the panel's 1040 units; five would need 1196.
        const float x = (float(i) - float(n - 1) / 2) * (card + gap);
        Image* cardImg = image(e, c.panel, name + "_" + optionSprites[size_t(i)], "task_row", {x, 0}, {card, card},
                               {0.5f, 0.5f}, ImageType::Sliced);
        GameObject* o = cardImg->gameObject();
        Image* pic = kit::picture(e, o, "picture", optionSprites[size_t(i)], {0, 0}, pictureSize);
        pic->preserveAspect = true;
        Image* frame = kit::picture(e, o, "highlight", "item_outline", {0, 0}, {card + 20, card + 20});
        frame->gameObject()->setActive(false);
        c.highlights.emplace_back(frame->gameObject());
        AudioSource* click = audio(e.createObject("click", o), "ui_click");
        Ref<AudioSource> clickRef(click);
        // `i` and `onPick` are captured by value because the handler outlives this loop. `onPick`
        // must be copied and not moved, since the next card needs it too. An empty function is
        // allowed: the click still sounds.
        auto* b = kit::onClick(o, [i, onPick, clickRef] {
            GameFeedback::playEffect(clickRef);
            if (onPick) onPick(i);
        });
        c.buttons.emplace_back(b);
    }

    // The done button is a child of the canvas, not of the panel, so either can be shown or hidden
    // without the other.
    Image* done = image(e, canvas, name + "_done", "btn_next", {-180, -520}, {300, 130});
    c.doneButton = done->gameObject();
    c.doneButton->setAnchors({1, 0.5f}, {1, 0.5f});
    // Measured from the right edge, so the button follows the edge on wider screens: its centre is
    // 180 in and half its width is 150, which leaves 30 units free.
    c.doneButton->setAnchoredPosition(Vec2{-180, -520});
    auto* look = c.doneButton->addComponent<PressedLook>();
    look->normalSprite = "btn_next";
    look->pressedSprite = "btn_next_pressed";
    auto* pop = c.doneButton->addComponent<Appear>();
    pop->duration = 0.45f;
    pop->pulse = 0.04f;
    auto* button = c.doneButton->addComponent<Button>();
    Ref<Button> self(button);
    // Switching `interactable` off before the callback lets one press through and ignores repeats.
    // Nothing here turns it back on, so a caller that shows the button again must do so.
    button->addListener([self, onDone] {
        if (!self || !self->interactable) return;
        self->interactable = false;
        if (onDone) onDone();
    });
    c.doneButton->setActive(false);
    c.panel->setActive(false);
    return c;
}

// Puts a reward lock on an existing option; a null option is ignored. The badge offset comes from
// the option's size: on a 220 card its centre is at 76, 76, and its 84 unit square reaches 8 units
// past the corner.
void lockChoiceOption(Engine& e, GameObject* option) {
    if (!option) return;
    const Vec2 size = option->sizeDelta();
    Image* badge = kit::picture(e, option, "videoIcon", "badge_locked_video", {size.x / 2 - 34, size.y / 2 - 34}, {84, 84});
    option->setActive(false); // the lock reads its stored state when the option first becomes active
    // The lock's icon and particles must be set while the option is still inactive, so that they
    // are in place when the activation below wakes the lock. The option ends up active whatever
    // its state was before.
    auto* lock = option->addComponent<rewardedVideoItem>();
    lock->videoIcon = badge->gameObject();
    lock->unlockeParticles = kit::emitter(e, option, "unlockeParticles", {0, 0}, presets::kSirenGlow);
    option->setActive(true);
}

// --- intro screen ------------------------------------------------------------------------------
Intro makeIntroWithCharacter(Engine& e, GameObject* canvas, GameController* director, const CarLook& look,
                             const std::vector<std::string>& planIcons) {
    // Builds the whole intro under one root: the car, the worker, the speech bubble with the plan,
    // and the wash button. The reveal clip's last event asks for the wash button, and a press on
    // that button calls the director's `ACCEPT_BTN_FUN`.
    Intro in;
    in.root = e.createRect("lvlMainMenuOBJ_withChar", canvas);
    in.root->stretchToParent();

    // The intro car ends where the level car stands on the lowered ramp.
    in.car = rect(e, in.root, "carBody_mainMneu", {-1150, kCarPivot.y + kRampDownY}, look.bodySize);
    // `playOnAwake` lets the engine loop start with the intro car, with no call from the director.
    // The root is left inactive at the end, which holds the sound back until the intro is shown.
    audio(in.car, "engine", true, 0.65f)->playOnAwake = true;
    sprite(e, in.car, "car_shadow", look.shadow, {0, -197}, {920, 80}, order::kShadow);
    // The body layers hang on this inner object, while the shadow and wheels are children of the
    // car itself. Leaning the suspension therefore tilts the body and its dirt and leaves the
    // wheels and shadow level.
    in.carSuspension = rect(e, in.car, "carBodySuspension_mainMneu", {0, 0}, look.bodySize);
    sprite(e, in.carSuspension, "car_body", look.body, {0, 0}, look.bodySize, order::kBody);
    sprite(e, in.carSuspension, "car_glass", look.glass, {0, 0}, look.bodySize, order::kGlass);
    sprite(e, in.carSuspension, "car_dirt_mud", look.mud, {0, 0}, look.bodySize, order::kMud);
    sprite(e, in.carSuspension, "car_dirt_dust", look.dust, {0, 0}, look.bodySize, order::kDust);
    // Both wheels get the same spin and have `isCarMove` set from the start, so they are already
    // turning when the car first shows. `x` is the one placement that differs, mirrored about the
    // car's centre.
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
    auto* rise = in.character->addComponent<Appear>();
    rise->kind = Appear::Kind::Slide;
    // The pivot is at the picture's feet. On the 1920 high canvas the bottom edge is at -960, so
    // the feet rest 40 units below it; at the start of the slide the 520 high picture tops out at
    // -1040, out of sight.
    rise->slideFrom = {0, -560};
    rise->duration = 0.45f;

    // The bubble's pivot is its tail tip; it grows from there (the director pops it).
    Image* bubble = image(e, in.root, "sideCharacter_speechDialog", "speech_bubble", {-110, -600}, {560, 280},
                          {0.1f, 0.02f}, ImageType::Sliced);
    in.speechBubble = bubble->gameObject();
    // The bubble is hidden by a zero scale and stays active, so its children are active as well.
    // That is why the text animator further down has to be disabled separately.
    in.speechBubble->setLocalScale(Vec3{0, 0, 0});
    audio(in.speechBubble, "speech_blip");

    // The plan, told in icons, each wiped in from the left in turn; the wash button follows.
    GameObject* text = rect(e, in.speechBubble, "hiddenTextMaskAnim", {0, 18}, {440, 120});
    AudioSource* reveal = audio(text, "text_reveal");
    auto* events = text->addComponent<AnimationEventsScript>();
    events->gameController_OBJ = director;
    events->starsSound = reveal;
    std::vector<AnimTrack> tracks;
    const int n = int(planIcons.size());
    const float each = 0.45f;
    // Icon i starts at 0.15 + 0.45 * i seconds, so three icons start at 0.15, 0.6 and 1.05. Each
    // is finished 0.36 seconds after its start, before the next one begins. The tracks find an
    // icon by its object name, so both must use the same `name`.
    for (int i = 0; i < n; ++i) {
        const std::string name = "planIcon_" + std::to_string(i);
        const float x = (float(i) - float(n - 1) / 2) * 108;
        Image* icon = image(e, text, name, planIcons[size_t(i)], {x, 0}, {96, 96});
        icon->type = ImageType::Filled;
        icon->fillMethod = FillMethod::Horizontal;
        // Matches the first key of the fill track, so the icon is already invisible before the
        // animator runs.
        icon->fillAmount = 0;
        icon->raycastTarget = false;
        if (planIcons[size_t(i)] == "particle_sparkle") icon->color = Color::rgb(0xffc22e); // gold on white
        const float t0 = 0.15f + float(i) * each;
        tracks.push_back(track(name, AnimProperty::FillAmount, {{0, 0}, {t0, 0}, {t0 + 0.32f, 1}}));
        tracks.push_back(
            track(name, AnimProperty::Scale, {{0, 0.7f}, {t0, 0.7f}, {t0 + 0.22f, 1.15f}, {t0 + 0.36f, 1}}));
    }
    // Three icons give 1.75 seconds: the last settles at 1.41, which leaves a short pause before
    // the button. With no icons the clip still lasts 0.4 seconds and still sends its events, so
    // the button is not lost.
    const float length = 0.15f + float(n) * each + 0.25f;
    // "startVibrate" plays the reveal sound (and a pulse); "showWashItBtn" reaches the director.
    in.textReveal = text->addComponent<Animator>();
    // "showWashItBtn" sits on the clip's last moment, and the wash button starts hidden. If the
    // clip is cut short, that event does not ask for the button.
    in.textReveal->addState(
        {"reveal", clip(length, false, tracks, {{0, "startVibrate"}, {length, "showWashItBtn"}}), 1, "", ""});
    in.textReveal->entryState = "reveal";
    // Left enabled, the reveal would play as soon as the root is shown, while the bubble is still
    // at zero scale. It has to be enabled once the bubble is up.
    in.textReveal->setEnabled(false);

    Image* btn = image(e, in.root, "washItBtn", "btn_wash", {330, -800}, {260, 260});
    in.washButton = btn->gameObject();
    auto* pressed = in.washButton->addComponent<PressedLook>();
    pressed->normalSprite = "btn_wash";
    pressed->pressedSprite = "btn_wash_pressed";
    auto* pop = in.washButton->addComponent<Appear>();
    pop->duration = 0.45f;
    pop->pulse = 0.05f;
    pop->sound = audio(in.washButton, "panel_show");
    // The click gets its own child object, apart from the "panel_show" source that sits on the
    // button itself.
    GameObject* clickObj = e.createObject("click", in.washButton);
    AudioSource* click = audio(clickObj, "ui_click");
    auto* button = in.washButton->addComponent<Button>();
    Ref<GameController> gc(director);
    Ref<Button> self(button);
    Ref<AudioSource> clickRef(click);
    button->addListener([gc, self, clickRef] {
        if (!self || !self->interactable) return;
        self->interactable = false; // one accept per intro
        // With the canvas the director plays the canvas's click: one click, not two.
        if (!dontDestroyCanvas::get()) GameFeedback::playEffect(clickRef);
        if (gc) gc->ACCEPT_BTN_FUN();
    });
    in.washButton->setActive(false);

    in.root->setActive(false); // the director shows it on its first frame
    return in;
}

// --- overlays ----------------------------------------------------------------------------------

Image* makeScreenFade(Engine& e, GameObject* canvas) {
    // A white picture tinted black with alpha 0, so a fade changes the alpha alone. Stretching
    // makes it cover screens of other shapes than 1080 x 1920. It starts inactive, so the
    // full-screen image is out of the way until a fade needs it.
    Image* img = image(e, canvas, "screenFadeImage", "white", {0, 0}, {1080, 1920});
    img->gameObject()->stretchToParent();
    img->color = Color(0, 0, 0, 0);
    img->gameObject()->setActive(false);
    return img;
}

GameObject* makeDragHint(Engine& e, GameObject* canvas, Vec2 from, Vec2 to) {
    // The hand's pivot is its index fingertip.
    Image* hand = image(e, canvas, "draggingTutorial", "hint_hand", from, {170, 210}, {0.2824f, 0.9524f});
    // The hand lies over the spot the player should press, so it must let touches through to what
    // is below.
    hand->raycastTarget = false;
    GameObject* o = hand->gameObject();
    o->addComponent<Appear>()->duration = 0.35f;
    // A swipe: fade in at `from`, drag to `to`, fade out there, jump back unseen; again.
    auto* a = o->addComponent<Animator>();
    const float len = 2.0f;
    // X and Y use the same key times, so the hand moves in a straight line. Going from 100 to 500
    // it waits until 0.25, passes 300 at 0.75, and arrives at 1.25. The return between 1.6 and 1.7
    // falls where alpha is 0.
    auto path = [&](float a0, float a1) {
        return Curve::linear({{0, a0}, {0.25f, a0}, {1.25f, a1}, {1.6f, a1}, {1.7f, a0}, {len, a0}});
    };
    // Alpha is full at 0.2, just before the hand moves, and starts to drop at 1.3, just after it
    // stops. Position and alpha end the clip at their starting values, so the loop has no visible
    // jump.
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

// The fanfare is the caller's own source, handed to `Appear` as its sound; no source is created
// here. The badge is returned inactive and appears when the caller activates it.
GameObject* makeCompletionImage(Engine& e, GameObject* canvas, AudioSource* fanfare) {
    Image* badge = image(e, canvas, "levelCompletedImage", "badge_well_done", {0, 520}, {720, 440});
    GameObject* o = badge->gameObject();
    auto* pop = o->addComponent<Appear>();
    pop->duration = 0.55f;
    pop->sound = fanfare;
    // No bucks shown: a level played without the canvas pays nothing.
    o->setActive(false);
    return o;
}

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
    // This is the sole use of `onClick`, so it can be moved into the handler. The button is
    // switched off first, which makes a fast second press do nothing, and the click sounds before
    // the callback runs. To use the button again, `interactable` must be set back to true.
    button->addListener([self, clickRef, onClick = std::move(onClick)] {
        if (!self || !self->interactable) return;
        self->interactable = false;
        GameFeedback::playEffect(clickRef);
        if (onClick) onClick();
    });
    o->setActive(false);
    return o;
}

} // namespace rigs
