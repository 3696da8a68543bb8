// The persistent canvas's side panels (shop, bucks, low funds, no internet, exit, rate, privacy). Panels open
// at once (their animator's entry state pops them in) and close over 0.9 s with the state "PanelAnim_close"
// (the shop over 1 s with "shopPanelAnim_close").
#include "ads/AdsManager.h"
#include "platform/tween/Tweens.h"
#include "shell/GameFeedback.h"
#include "shell/OverLayCalling.h"
#include "shell/ToolLooks.h"
#include "shell/dontDestroyCanvas.h"

using namespace cw;

// --- shop --------------------------------------------------------------------------------------

void dontDestroyCanvas::shopBtnFun() {
    hapticStep();
    showShopCards();
    openPanel(shopPanel.get());
}

// No click here, unlike the other closes.
void dontDestroyCanvas::close_shopBtnFun() {
    hapticStep();
    setPanelOpen(shopPanel.get(), false);
    if (shopPanel) shopPanel->play("shopPanelAnim_close");
    invoke("setActiveFalse_shopPanel", 1);
}

void dontDestroyCanvas::setActiveFalse_shopPanel() {
    if (shopPanel) shopPanel->gameObject()->setActive(false);
}

void dontDestroyCanvas::shopMenuBtn(int shopIndex) {
    unselectAllShopBtns();
    setPanelOpen(shopPanel.get(), true);
    const size_t i = size_t(shopIndex);
    if (shopIndex < 0) return;
    if (i < select_shop_btns.size() && select_shop_btns[i]) select_shop_btns[i]->setActive(true);
    if (i < shopScrollers.size() && shopScrollers[i]) shopScrollers[i]->setActive(true);
}

void dontDestroyCanvas::shopCardBtn(int look) {
    const auto& looks = ToolLooks::catalogue();
    if (look < 0 || size_t(look) >= looks.size()) return;
    hapticStep();
    switch (ToolLooks::buy(engine().prefs(), looks[size_t(look)])) {
    case ToolLooks::Purchase::Bought:
        GameFeedback::playEffect(purchaseSound);
        if (bucksText) bucksText->text = std::to_string(getMyCurrentBucks());
        break;
    case ToolLooks::Purchase::AlreadyOwned:
        playClickSound();
        break;
    case ToolLooks::Purchase::LowFunds:
        playClickSound();
        openLowFundsPanel();
        return;
    }
    showShopCards();
}

void dontDestroyCanvas::showShopCards() {
    const auto& looks = ToolLooks::catalogue();
    const cw::Preferences& prefs = engine().prefs();
    for (const ShopCard& card : shopCards) {
        if (card.look < 0 || size_t(card.look) >= looks.size()) continue;
        const ToolLooks::Look& look = looks[size_t(card.look)];
        const bool owned = ToolLooks::owned(prefs, look);
        const bool inUse = owned && &ToolLooks::selected(prefs, look.tool) == &look;
        if (card.price) card.price->setActive(!owned);
        if (card.owned) card.owned->setActive(owned && !inUse);
        if (card.equipped) card.equipped->setActive(inUse);
        if (card.frame) card.frame->setActive(inUse);
    }
}

// Every tab's selected picture and scroller off; the unselected pictures stay visible underneath.
void dontDestroyCanvas::unselectAllShopBtns() {
    for (size_t k = 0; k < un_select_shop_btns.size(); ++k) {
        if (k < select_shop_btns.size() && select_shop_btns[k]) select_shop_btns[k]->setActive(false);
        if (k < shopScrollers.size() && shopScrollers[k]) shopScrollers[k]->setActive(false);
    }
}

// --- bucks panel -------------------------------------------------------------------------------

// The first pack is selected as if the player had pressed it.
void dontDestroyCanvas::openBucksPanel() {
    hapticStep();
    openPanel(buyBucksPanel.get());
    if (startingPackBtn) startingPackBtn->click();
}

void dontDestroyCanvas::closeBucksPanelBtnFun() {
    closePanel(buyBucksPanel.get());
}

void dontDestroyCanvas::selectBtnAnim(GameObject* btn) {
    hapticStep();
    deselectAllPacks();
    if (!btn) return;
    tween::kill(btn, true);
    tween::scale(btn, 1.05f, 0.15f).ease(Ease::Linear).loops(2, LoopType::Yoyo);
    if (auto* img = btn->getComponent<Image>()) img->sprite = selectPack;
}

void dontDestroyCanvas::deselectAllPacks() {
    for (auto& pack : buksPack)
        if (pack) pack->sprite = unselectPack;
}

void dontDestroyCanvas::bucksPackBtn(int totalBucks) {
    numberOfBucks = totalBucks;
}

// The grant: coins fly to the counter and the balance follows 1 s later, independent of their arrival.
// The amount is the one selected at the press: a pack tapped during the second before the balance
// moves changes the next grant, not this one.
void dontDestroyCanvas::buyBucksBtn() {
    grantBucks(numberOfBucks);
}

// Grants `moreBucks` and leaves the selected pack (and what "get" grants) as it is.
void dontDestroyCanvas::moreBucksBtnFun(int moreBucks) {
    grantBucks(moreBucks);
}

void dontDestroyCanvas::grantBucks(int bucks) {
    hapticStep();
    if (OverLayCalling::Instance) OverLayCalling::Instance->MoveBucks();
    m_pendingGrants.push_back(bucks);
    invoke("updateMyBucks", 1);
}

// --- low funds and no internet -----------------------------------------------------------------

void dontDestroyCanvas::openLowFundsPanel() {
    openPanel(lowFundsPanel.get());
}
void dontDestroyCanvas::closeLowFundsPanelBtnFun() {
    closePanel(lowFundsPanel.get());
}
// The low-funds panel stays open underneath.
void dontDestroyCanvas::buyBucksBtnFun_lowFunds() {
    openBucksPanel();
}

void dontDestroyCanvas::openInternetPanel() {
    openPanel(noInternetPanel.get());
}
void dontDestroyCanvas::closeInternetPanelBtnFun() {
    closePanel(noInternetPanel.get());
}

void dontDestroyCanvas::tryAgain_noInternet() {
    if (engine().services().internetReachable()) closeInternetPanelBtnFun();
}

// --- exit --------------------------------------------------------------------------------------

// The yes and no buttons take the pointer only after a second, so a held back key cannot quit at once.
void dontDestroyCanvas::openExitPanel() {
    if (AdsManager::Instance) AdsManager::Instance->ShowMREC("Top");
    setPanelOpen(exitPanel.get(), true);
    invoke("exit_yes_no_btn_canvasGroupFun", 1);
    if (exitPanel) exitPanel->gameObject()->setActive(true);
}

void dontDestroyCanvas::exit_yes_no_btn_canvasGroupFun() {
    if (exit_yes_no_btn_canvasGroup) exit_yes_no_btn_canvasGroup->blocksRaycasts = true;
}

void dontDestroyCanvas::closeExitPanel() {
    if (exit_yes_no_btn_canvasGroup) exit_yes_no_btn_canvasGroup->blocksRaycasts = false;
    closePanel(exitPanel.get());
    invoke("hide_MRec", 0.5f);
}

void dontDestroyCanvas::QuitTheApp() {
    engine().services().quit();
}

// --- rate and privacy --------------------------------------------------------------------------

void dontDestroyCanvas::openRateUspanelFun() {
    for (auto& star : rateUsStars)
        if (star) star->setActive(false);
    openPanel(rateUsPanel.get());
}

// Lights stars 0 .. starsCount (the tapped star's index); stars already lit stay lit.
void dontDestroyCanvas::showRateUsStarsFun(int starsCount) {
    for (int i = 0; i <= starsCount && i < int(rateUsStars.size()); ++i)
        if (rateUsStars[size_t(i)]) rateUsStars[size_t(i)]->setActive(true);
}

void dontDestroyCanvas::closeRateusPanel() {
    hapticStep();
    playClickSound();
    invoke("closeRateUsPanel", 0.3f);
}

void dontDestroyCanvas::closeRateUsPanel() {
    if (rateUsPanel) rateUsPanel->play("PanelAnim_close");
    setPanelOpen(rateUsPanel.get(), false);
    deactivateLater(rateUsPanel.get(), 0.9f);
}

void dontDestroyCanvas::rateMyApp() {
    engine().services().openUrl(rateUsLink);
    closeRateusPanel();
}

void dontDestroyCanvas::privacyPolicyBtn() {
    engine().services().openUrl(privacyPolicyLink);
}
