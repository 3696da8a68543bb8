// The "MainMenu" coin-fly overlay: its own canvas above the persistent one, where the coins fly from
// the completion panel to the bucks counter.
#include "scenes/MainMenu_Parts.h"

#include "scenes/MainMenu.h"
#include "shell/OverLayCalling.h"

using namespace cw;

namespace mainmenu {

// --- coin-fly overlay --------------------------------------------------------------------------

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

} // namespace mainmenu
