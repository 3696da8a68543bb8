// The "MainMenu" completion panel and its item timeline.
#include "scenes/MainMenu_Parts.h"

#include "shell/PanelAppear.h"
#include "shell/PressedLook.h"
#include "shell/levelCompletionPanel.h"

using namespace cw;

namespace mainmenu {

// --- completion panel --------------------------------------------------------------------------

// Timeline items before they are unlocked: a dark silhouette.
const Color kLockedTint = Color::rgb(0x35485a, 0.85f);

// Builds the whole panel switched off, fills the fields of `levelCompletionPanel` as the parts are
// made, and hands the root to the canvas. `centerPoint` is an output: `makeOverlay` takes the
// pointer by value, so this has to run first.
void makeCompletionPanel(Engine& e, GameObject* canvas, dontDestroyCanvas& c, GameObject*& centerPoint) {
    GameObject* root = fullScreen(e, canvas, "levelCompletionPanel");
    auto* panel = root->addComponent<levelCompletionPanel>();
    auto* dim = image(e, root, "dimmer", "white", {0, 0}, {0, 0});
    dim->gameObject()->stretchToParent();
    dim->color = kDimmer;
    // `kDimmer` has alpha 1, so the alpha must be set after the colour. 0.55 is also the last key
    // of the "show" track; change the two together or the dimmer jumps.
    dim->setAlpha(0.55f);
    auto* anim = root->addComponent<Animator>();
    addState(anim, "show", 0.3f, false,
             {trackAlong("dimmer", AnimProperty::Alpha, Curve::linear({{0, 0}, {0.3f, 0.55f}}))});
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
    // Lies exactly on the coin: reward centre (0, -50) plus the coin's offset (-60, 0). It hangs
    // from the root, so the reward's pop does not touch it.
    centerPoint = rect(e, root, "CenterPoint", {-60, -50}, {10, 10});

    // Timeline: a grey track, the green lines (one leads to each slot), then the slots.
    GameObject* timeline = rect(e, root, "timeline_OBJ", {0, -300}, {1040, 220});
    slideIn(timeline, {0, -500});
    panel->timeline_OBJ = timeline;
    // Seven slots, 140 apart and centred: slot 0 at -420, slot 3 at 0, slot 6 at 420.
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
                 {trackAlong("", AnimProperty::FillAmount, Curve::linear({{0, 0}, {0.6f, 1}}))});
        // Left disabled so that showing the timeline does not draw all the lines at once; the
        // panel gets each animator to start by itself.
        draw->setEnabled(false);
        slots[size_t(i)].green_line = line;
        slots[size_t(i)].green_line_anim = draw;
    }
    // A second loop, so that every slot is a later sibling than every line and covers the line
    // ends.
    for (int i = 0; i < 7; ++i) {
        levelCompletionPanel::timeline_data& s = slots[size_t(i)];
        GameObject* slot = rect(e, timeline, "slot_" + std::to_string(i), {slotX(i), 0}, {130, 130});
        s.parentObj = slot;
        // Made before the holder to lie behind it; at 156 against 120 it shows as a rim 18 wide.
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
        // 0.0667 of the height 56 is about 3.7 units, so the dot pops from near its lower tip.
        dot->setPivot({0.5f, 0.0667f});
        pop(dot, 0, 0.08f, 0.3f);
        dot->setActive(false);
        s.dot = dot;
        s.openParticles = sparkleBurst(e, slot, 26, 420);
    }
    // Moved only once both loops are done, since they fill `slots` in place.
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

} // namespace mainmenu
