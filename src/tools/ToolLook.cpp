#include "tools/ToolLook.h"

#include "shell/ToolLooks.h"

void ToolLook::apply() {
    m_seen = ToolLooks::revision();
    if (body) body->sprite = ToolLooks::selected(engine().prefs(), tool).sprite;
}

void ToolLook::onUpdate() {
    if (m_seen != ToolLooks::revision()) apply();
}
