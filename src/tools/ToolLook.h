#pragma once
// Dresses a hand tool in the look the player selected in the shop (ToolLooks) and follows a new
// selection at once, also while the tool is in play. Only the body sprite changes: every look of a tool
// shares its shape, size and tip.
#include "platform/Engine.h"
#include "platform/Sprite.h"

#include <string>

class ToolLook : public cw::Behaviour {
public:
    std::string tool;                 // "water_gun", "soap_gun", "sponge"
    cw::Ref<cw::SpriteRenderer> body; // the sprite the look replaces

    // Puts the selected look on the body now.
    void apply();

protected:
    void onEnable() override { apply(); }
    void onUpdate() override;

private:
    unsigned m_seen = 0;
};
