#pragma once
// Shows a button's pressed sprite while the pointer holds it.
#include "platform/Engine.h"

#include <string>

class PressedLook : public cw::Behaviour {
public:
    std::string normalSprite, pressedSprite;

protected:
    void onUpdate() override;
};
