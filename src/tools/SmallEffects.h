#pragma once
// Small scene effects: components the scenes attach to objects. None of them owns any flow; the level
// director, the drag tool and the scene's animation events drive them.
//
//   carTyresRotate          spinner of wheels and spinning tool parts
//   hammerBreakParticles    the burst of glass pieces left by a hammer blow; gone after 3 s
//   leafScript              a leaf the blower knocks off the car
//   AnimationEventsScript   receiver of the scene's animation events
//   BGSoundScript           single-instance marker of the background sound object
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Physics2D.h"

#include <vector>

class GameController;

class carTyresRotate : public cw::Behaviour {
public:
    // Scene content.
    bool isCarMove = false; // the spinner turns only while this is set
    // Written by its users at run time: the object turns by 1.5 x this many degrees per frame (not scaled
    // by the frame time), about its own z axis.
    float carTyreSpeed = 0;

protected:
    void onUpdate() override;
    // In the scene "ZevOzad_Level7" a disabled spinner snaps upright; elsewhere it keeps its angle.
    void onDisable() override;
};

class hammerBreakParticles : public cw::Behaviour {
public:
    hammerBreakParticles();

    // Scene content: the glass pieces of one burst.
    std::vector<cw::Ref<cw::Rigidbody2D>> pieces;

    // Destroys the burst's own object with all its pieces (delayed call "destrotTheObj", 3 s after the
    // burst).
    void destrotTheObj();

protected:
    // The burst: every time the object becomes active.
    void onEnable() override;
};

class leafScript : public cw::Behaviour {
public:
    leafScript();

    // Scene content.
    cw::Ref<GameController> gameController_OBJ;
    cw::Ref<cw::Rigidbody2D> RB;
    float minValue = 0, maxValue = 0;           // range of the spin torque
    int min_forceValue = 0, max_forceValue = 0; // range of the throw strength (top excluded)

    // The leaf is knocked off: called by the drag tool on every contact, right after it enables this
    // component. Each call gives a fresh drag, torque and impulse; the progress step comes from the enabling.
    void OnEnable_Fun();
    // From the scene's animation events.
    void destroyIt();

protected:
    // One progress step each time the component goes from disabled to enabled.
    void onEnable() override;
};

class AnimationEventsScript : public cw::Behaviour {
public:
    AnimationEventsScript();

    // Scene content; both may be unassigned.
    cw::Ref<GameController> gameController_OBJ;
    cw::Ref<cw::AudioSource> starsSound;

    void startVibrate();
    void showWashItBtn();
    void shakeTheScreen();
};

class BGSoundScript : public cw::Behaviour {
public:
    // The first one created; a later one does not replace it while it lives.
    static cw::Ref<BGSoundScript> instance;

protected:
    void onAwake() override;
};
