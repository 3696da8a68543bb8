/*
 * Builds a red banner with an icon and a caption as its children, so one switch on the banner
 * covers all three. It ends hidden, and its pointer is stored in the canvas component's
 * saveNotice, which is the handle for showing it later.
 */
#include "scenes/SaveNotice.h"

#include "platform/ui/Ui.h"
#include "shell/dontDestroyCanvas.h"

using namespace cw;

namespace scenes {

void makeSaveNotice(Engine& e, GameObject* canvas, dontDestroyCanvas& c) {
    GameObject* notice = e.createRect("saveNotice", canvas);
    notice->setAnchoredPosition(Vec2{0, 760});
    notice->setSizeDelta({620, 110});
    auto* bg = notice->addComponent<Image>();
    bg->sprite = "notice_save_failed";
    bg->type = ImageType::Sliced;
    bg->raycastTarget = false; // a notice, not a control: the pointer goes through

    GameObject* icon = e.createRect("icon", notice);
    icon->setAnchoredPosition(Vec2{-236, 4});
    icon->setSizeDelta({96, 96});
    auto* iconImage = icon->addComponent<Image>();
    iconImage->sprite = "icon_save_failed";
    // The flag belongs to each Image, so the icon has to clear its own.
    iconImage->raycastTarget = false;

    GameObject* label = e.createRect("text", notice);
    label->setAnchoredPosition(Vec2{40, 4});
    label->setSizeDelta({460, 80});
    auto* text = label->addComponent<Text>();
    text->text = "进度无法保存";
    text->fontSize = 48;
    text->bold = true;
    text->color = Color::white();
    text->outline = Color(0.5f, 0.07f, 0.07f, 1);

    notice->setActive(false);
    c.saveNotice = notice;
}

} // namespace scenes
