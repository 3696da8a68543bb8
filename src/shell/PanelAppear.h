#pragma once
// Replays a panel's opening each time its object becomes active. The animator keeps its state while the
// object is off, so a panel closed with its close state would otherwise come back in its closed pose.
#include "platform/Engine.h"

#include <string>

class PanelAppear : public cw::Behaviour {
public:
    std::string openState = "PanelAnim_open";

protected:
    void onEnable() override;
};
