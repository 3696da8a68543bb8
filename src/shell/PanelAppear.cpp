/*
 * Restarts the animator at `openState` on every enable; an object without an animator is left
 * alone.
 */
#include "shell/PanelAppear.h"

#include "platform/Animator.h"

void PanelAppear::onEnable() {
    if (auto* a = gameObject()->getComponent<cw::Animator>()) a->play(openState);
}
