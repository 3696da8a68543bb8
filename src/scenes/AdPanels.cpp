// The persistent canvas's ad panels: the loading buffer shown over the level during an ad break (a dim
// veil, a card with a turning spinner) and the placeholder ad panel.
#include "scenes/MainMenu.h"

#include "platform/ui/Ui.h"
#include "shell/dontDestroyCanvas.h"
#include "shell/loadingBufferScript.h"

using namespace cw;

namespace mainmenu {

void makeAdPanels(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    GameObject* buffer = e.createRect("inGameLoadingOBJ", canvas);
    buffer->stretchToParent();
    auto* veil = buffer->addComponent<Image>();
    veil->color = Color(0.02f, 0.09f, 0.16f, 0.78f); // takes every press while the level is frozen
    GameObject* card = e.createRect("card", buffer);
    card->setSizeDelta({420, 420});
    card->setAnchoredPosition(Vec2{0, -120});
    auto* cardImage = card->addComponent<Image>();
    cardImage->sprite = "ui_panel";
    cardImage->type = ImageType::Sliced;
    cardImage->raycastTarget = false;
    GameObject* spinner = e.createRect("spinner", card);
    spinner->setSizeDelta({220, 220});
    auto* ring = spinner->addComponent<Image>();
    ring->sprite = "ad_timer_ring";
    ring->type = ImageType::Filled;
    ring->fillMethod = FillMethod::Radial360;
    ring->fillAmount = 0.75f;
    ring->raycastTarget = false;

    GameObject* animation = e.createObject("loadingBuffer", buffer);
    auto* script = animation->addComponent<loadingBufferScript>();
    script->dontDestroyCanvas_OBJ = &c;
    script->spinner = spinner;
    buffer->setActive(false);
    c.inGameLoadingOBJ = buffer;

    GameObject* placeholder = e.createRect("dummyInterstitial", canvas);
    placeholder->stretchToParent();
    auto* dummy = placeholder->addComponent<dummyInterstitial>();
    dummy->forInter = e.createRect("forInter", placeholder);
    dummy->forRew = e.createRect("forRew", placeholder);
    dummy->forInter->setActive(false);
    dummy->forRew->setActive(false);
    placeholder->setActive(false);
    c.dummyInterstitial_OBJ = dummy;
}

} // namespace mainmenu
