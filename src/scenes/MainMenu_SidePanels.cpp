// The "MainMenu" side panels: shop, low funds, bucks, no internet, rate and exit.
#include "scenes/MainMenu_Parts.h"

#include "shell/PanelAppear.h"
#include "shell/ToolLooks.h"

#include <algorithm>

using namespace cw;

namespace mainmenu {

// --- side panels -------------------------------------------------------------------------------

// Three tabs, one per hand tool, each with its looks (ToolLooks): the classic look, owned from the
// start, and three to buy. A card shows its price until the look is owned, then an owned badge, and
// the look in use has an amber frame and badge. Pressing a card buys the look when the balance covers
// the price, puts an owned look in use, or opens the low-funds panel.
void makeShopPanel(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    // The button actions run long after this function returns, so they capture this reference and
    // test it instead of holding `c`. A press on a tab passes the tab index `k`, a press on a card
    // the catalogue index `i`; the canvas does the rest.
    CanvasRef cref(&c);
    Panel p = makePanel(e, canvas, "shopPanel", {980, 1560}, -60, Motion::SlideUp, "shopPanelAnim_close");
    c.shopPanel = p.animator;
    header(e, p.body, "icon_store", 170);
    closeButton(e, p.body, call(cref, &dontDestroyCanvas::close_shopBtnFun));
    auto* chime = e.createObject("purchase", p.body)->addComponent<AudioSource>();
    chime->clip = "coins";
    c.purchaseSound = chime;

    // Paired by index with `ToolLooks::tools()`: keep the same order, and add an icon here for
    // every tool added there.
    const std::array<const char*, 3> tabIcons = {"icon_water_gun", "icon_soap", "icon_sponge"};
    const auto& looks = ToolLooks::catalogue();
    const auto& tools = ToolLooks::tools();
    for (int k = 0; k < int(tools.size()); ++k) {
        Image* tab = image(e, p.body, "shopTab_" + std::to_string(k), "shop_tab",
                           {-310.0f + 310.0f * float(k), 590}, {280, 120});
        onClick(tab->gameObject(), [cref, k] {
            if (cref) cref->shopMenuBtn(k);
        });
        GameObject* selected =
            picture(e, tab->gameObject(), "selected", "shop_tab_selected", {0, 0}, {280, 120})->gameObject();
        picture(e, tab->gameObject(), "icon", tabIcons[size_t(k)], {0, 6}, {92, 92});
        // The tab buttons, their highlights and the scrollers are pushed once per tool, so index
        // `k` means the same tool in all three lists.
        c.un_select_shop_btns.push_back(tab->gameObject());
        c.select_shop_btns.push_back(selected);
        // The first tab starts highlighted; this must agree with the scroller left active at the
        // end of the loop.
        selected->setActive(k == 0);

        // The scroller: a masked view whose content (anchored at its top) holds two columns of cards.
        Image* view = image(e, p.body, "shopScroller_" + std::to_string(k), "white", {0, -110}, {900, 1160});
        view->color = Color::clear();
        view->gameObject()->addComponent<Mask>()->showMaskGraphic = false;
        auto* scroll = view->gameObject()->addComponent<ScrollView>();
        // Pivot and anchors are both at the top centre, so position 0 puts the content's top edge
        // on the view's top edge. The position is set again after the anchors because it is
        // measured from them.
        GameObject* content = rect(e, view->gameObject(), "content", {0, 0}, {900, 1160}, {0.5f, 1});
        content->setAnchors({0.5f, 1}, {0.5f, 1});
        content->setAnchoredPosition(Vec2{0, 0});
        scroll->content = content;
        // Counts only this tool's cards, while `i` runs over the whole catalogue. The layout uses
        // `slot`; anything that identifies the look uses `i`.
        int slot = 0;
        for (int i = 0; i < int(looks.size()); ++i) {
            const ToolLooks::Look& look = looks[size_t(i)];
            if (tools[size_t(k)] != look.tool) continue;
            // Even slots go left, odd ones right, and the integer division gives the row: slot 3
            // is at (220, -835). A card is 510 high, so the first row starts 30 below the top and
            // the second ends at -1090, inside the content's 1160. A third row would need taller
            // content.
            const Vec2 at{slot % 2 == 0 ? -220.0f : 220.0f, -285.0f - 550.0f * float(slot / 2)};
            ++slot;
            Image* card = image(e, content, std::string("card_") + look.id, "shop_card", at, {410, 510},
                                ImageType::Sliced);
            GameObject* cardObj = card->gameObject();
            cardObj->setAnchors({0.5f, 1}, {0.5f, 1}); // rows count down from the content's top
            cardObj->setAnchoredPosition(at);
            onClick(cardObj, [cref, i] {
                if (cref) cref->shopCardBtn(i);
            });
            // The look itself, fitted into the card above its badge (the guns stand, the sponge lies).
            const SpriteCatalog::Entry* entry = e.sprites().find(look.sprite);
            // The sprite's own size keeps the proportions right; the fixed sizes stand in when the
            // catalogue has no entry for it.
            const Vec2 art = entry                                     ? entry->size
                             : std::string_view(look.tool) == "sponge" ? Vec2{300, 220}
                                                                       : Vec2{240, 440};
            // One factor for both axes, the smaller, so the art fits 260 x 320 undistorted. 240 x
            // 440 gives min(1.08, 0.73) and becomes about 175 x 320; 300 x 220 gives min(0.87,
            // 1.45) and becomes 260 x 191. Small art is enlarged too.
            const float fit = std::min(260.0f / art.x, 320.0f / art.y);
            picture(e, cardObj, "item", look.sprite, {0, 50}, art * fit);

            dontDestroyCanvas::ShopCard parts;
            parts.look = i;
            // The price and the two badges share one place on the card, so only one of them should
            // be visible at a time. None takes the pointer, which leaves the press to the card
            // below.
            Image* price = image(e, cardObj, "price", "btn_price", {0, -185}, {250, 80}, ImageType::Sliced);
            price->raycastTarget = false;
            picture(e, price->gameObject(), "coin", "icon_coin", {-82, 4}, {58, 58});
            text(e, price->gameObject(), "amount", std::to_string(look.price), {22, 4}, {160, 60}, 40);
            parts.price = price->gameObject();
            Image* owned =
                image(e, cardObj, "owned", "shop_badge_owned", {0, -185}, {250, 80}, ImageType::Sliced);
            owned->raycastTarget = false;
            parts.owned = owned->gameObject();
            Image* inUse =
                image(e, cardObj, "inUse", "shop_badge_equipped", {0, -185}, {250, 80}, ImageType::Sliced);
            inUse->raycastTarget = false;
            parts.equipped = inUse->gameObject();
            pop(parts.equipped.get(), 0, 0, 0.3f); // pops in on the card just bought or chosen
            // Reaches 8 units past the card on each side. It covers the whole card, so it must not
            // take the pointer either.
            Image* frame =
                image(e, cardObj, "frame", "shop_card_selected", {0, 0}, {426, 526}, ImageType::Sliced);
            frame->raycastTarget = false;
            parts.frame = frame->gameObject();
            c.shopCards.push_back(parts);
        }
        c.shopScrollers.push_back(view->gameObject());
        view->gameObject()->setActive(k == 0);
    }
    // Must come after the loops: until now every card has its price, both badges and its frame
    // switched on.
    c.showShopCards();
}

// The canvas keeps only the panel's animator. The close state has the same name in all the panels
// of this file except the shop, which has its own.
void makeLowFundsPanel(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    CanvasRef cref(&c);
    Panel p = makePanel(e, canvas, "lowFundsPanel", {760, 820}, 0, Motion::Pop, "PanelAnim_close");
    c.lowFundsPanel = p.animator;
    pop(picture(e, p.body, "icon", "icon_low_funds", {0, 120}, {260, 260})->gameObject(), 0.15f, 0.03f);
    Image* get = image(e, p.body, "getBucksBtn", "btn_get", {0, -230}, {360, 130});
    // Written out because `call` wraps a single method, and this press plays the click sound
    // before it acts.
    onClick(get->gameObject(), [cref] {
        if (!cref) return;
        cref->playClickSound();
        cref->buyBucksBtnFun_lowFunds();
    });
    closeButton(e, p.body, call(cref, &dontDestroyCanvas::closeLowFundsPanelBtnFun));
}

// Buying takes two steps: pressing a pack passes its amount to the canvas, and the get button then
// calls `buyBucksBtn` with no amount. The canvas therefore has to remember the chosen pack between
// the two presses.
void makeBucksPanel(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    CanvasRef cref(&c);
    Panel p = makePanel(e, canvas, "buyBucksPanel", {900, 1150}, -20, Motion::Pop, "PanelAnim_close");
    c.buyBucksPanel = p.animator;
    // Sprite names for the two card looks. The cards below are created with the unselected one, so
    // keep the names in step.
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
        // Copied out because `packs` and `i` are gone by the time the card is pressed.
        const int amount = packs[i].amount;
        Ref<GameObject> cardRef(cardObj);
        Button* b = onClick(cardObj, [cref, cardRef, amount] {
            if (!cref) return;
            cref->selectBtnAnim(cardRef.get());
            cref->bucksPackBtn(amount);
        });
        // Same order as `packs`; the button of the first one, 500, is also kept as the starting
        // pack.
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
    // Has the same object name as the plus button of the bucks counter, which opens this panel; a
    // search by name must start from the right parent.
    Image* more = image(e, p.body, "moreBucksBtn", "btn_more_bucks", {0, -330}, {380, 136});
    onClick(more->gameObject(), [cref] {
        if (!cref) return;
        cref->playClickSound();
        cref->moreBucksBtnFun(100);
    });
    closeButton(e, p.body, call(cref, &dontDestroyCanvas::closeBucksPanelBtnFun));
}

// The settings panel's rate button leads here when the internet is not reachable.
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

// Pressing a star passes its index, 0 to 4, to the canvas; opening the store page is left to the
// separate button below.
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
        // A full star of the same size laid over the empty one, so switching it on hides the empty
        // star. `rateUsStars` keeps the order of the indices passed by the presses.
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
    // The extra track holds the buttons at alpha 0.45 until 0.95 s and reaches 1 at 1.0 s; the
    // length 1.0 keeps the opening running to that last key. The path is resolved by name, as
    // "exitButtons" is only created further down, so a rename must be made in both places.
    Panel p = makePanel(e, canvas, "exitPanel", {760, 800}, 0, Motion::Pop, "PanelAnim_close",
                        {trackAlong("body/exitButtons", AnimProperty::Alpha,
                                    Curve::linear({{0, 0.45f}, {0.95f, 0.45f}, {1.0f, 1}}))},
                        1.0f);
    c.exitPanel = p.animator;
    pop(picture(e, p.body, "icon", "icon_exit", {0, 130}, {260, 260})->gameObject(), 0.1f);
    GameObject* group = rect(e, p.body, "exitButtons", {0, -220}, {600, 140});
    auto* cg = group->addComponent<CanvasGroup>();
    // The track above changes only the alpha. This flag is switched through the canvas's field, so
    // its timing has to match the brightening at one second.
    cg->blocksRaycasts = false;
    c.exit_yes_no_btn_canvasGroup = cg;
    Image* yes = image(e, group, "yesBtn", "btn_yes", {-150, 0}, {250, 136});
    onClick(yes->gameObject(), call(cref, &dontDestroyCanvas::QuitTheApp));
    // This panel has no corner close button, unlike the others in this file, so "no" is its only
    // control for staying in the game.
    Image* no = image(e, group, "noBtn", "btn_no", {150, 0}, {250, 136});
    onClick(no->gameObject(), call(cref, &dontDestroyCanvas::closeExitPanel));
}

} // namespace mainmenu
