// The splash scene: the ad facade (it survives scene loads), the ad package's start-up component and the
// splash loader with its picture: the logo on the wash-bay backdrop, and the loading bar with the little
// car above it that takes its colour as the bar fills.
#include "ads/AdsManager.h"
#include "ads/SplashManager.h"
#include "platform/SceneManager.h"
#include "platform/ui/Ui.h"
#include "scenes/Scenes.h"
#include "scenes/rigs/CarRig.h"
#include "shell/SplashLoadingDummy.h"

using namespace cw;

namespace {

Image* picture(Engine& e, GameObject* parent, const char* name, const char* sprite, Vec2 pos, Vec2 size) {
    GameObject* o = e.createRect(name, parent);
    o->setSizeDelta(size);
    o->setAnchoredPosition(pos);
    auto* img = o->addComponent<Image>();
    img->sprite = sprite;
    img->raycastTarget = false;
    return img;
}

Image* filled(Engine& e, GameObject* parent, const char* name, const char* sprite, Vec2 pos, Vec2 size,
              int origin) {
    Image* img = picture(e, parent, name, sprite, pos, size);
    img->type = ImageType::Filled;
    img->fillMethod = FillMethod::Horizontal;
    img->fillOrigin = origin;
    return img;
}

} // namespace

namespace scenes {

void buildSplash(Engine& e) {
    e.createObject("AdsManager")->addComponent<AdsManager>();

    GameObject* canvas = rigs::makeCanvasRoot(e, "splashCanvas");
    GameObject* back = picture(e, canvas, "backdrop", "splash_bg", {0, 0}, {0, 0})->gameObject();
    back->stretchToParent();
    picture(e, canvas, "logo", "splash_logo", {0, 260}, {760, 620});

    picture(e, canvas, "loadingTrack", "splash_bar_track", {0, -560}, {760, 84});
    Image* bar = filled(e, canvas, "loadingBar", "splash_bar_fill", {0, -558}, {736, 52}, 0);
    bar->fillAmount = 0;
    picture(e, canvas, "car", "splash_car", {0, -430}, {200, 100});
    Image* shade = filled(e, canvas, "carShade", "splash_car_shade", {0, -430}, {200, 100}, 1);

    auto* loader = e.createObject("SplashLoadingDummy")->addComponent<SplashLoadingDummy>();
    loader->LoadingBar = bar;
    loader->CarFiller = shade;
    auto* splash = e.createObject("SplashManager")->addComponent<SplashManager>();
    splash->Callback = loader;
}

} // namespace scenes
