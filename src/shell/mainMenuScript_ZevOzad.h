#pragma once
// The main-menu script: on its first frame the game runs at full speed with the screen awake. The
// "MainMenu" scene is loaded once per run and is left at once for the level the canvas loads.
#include "platform/Engine.h"

class mainMenuScript_ZevOzad : public cw::Behaviour {
public:
    // Read by the level director on its first frame; nothing in the game sets it to true.
    static bool isComeFromMainMenu;

protected:
    void onStart() override;
};
