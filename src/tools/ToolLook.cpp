/*
 * Copies the selected look's sprite onto the tool, again whenever the shared revision number
 * changes.
 */
#include "tools/ToolLook.h"

#include "shell/ToolLooks.h"

void ToolLook::apply() {
    m_seen = ToolLooks::revision();
    if (!body) return;
    body->sprite = ToolLooks::selected(engine().prefs(), tool).sprite;
    body->gameObject()->markChanged();
}

void ToolLook::onUpdate() {
    if (m_seen != ToolLooks::revision()) apply();
}
