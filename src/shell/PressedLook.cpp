/*
 * Polls the button each frame and sets the sprite of the image on the same object; both components
 * must be present.
 */
#include "shell/PressedLook.h"

#include "platform/ui/Ui.h"

void PressedLook::onUpdate() {
    auto* b = gameObject()->getComponent<cw::Button>();
    auto* img = gameObject()->getComponent<cw::Image>();
    if (b && img) img->sprite = b->pressed() ? pressedSprite : normalSprite;
}
