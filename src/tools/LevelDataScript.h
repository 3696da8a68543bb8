#pragma once
// LevelDataScript: the small record of flags and references that the two-dimensional wash level shares
// with its scene. The tyre variant reads which of its tools is working from here.
#include "platform/Animator.h"
#include "platform/Engine.h"

class LevelDataScript : public cw::Component {
public:
    // Scene: the level works the tyres with the 3D sponge and brush instead of washing the body with the
    // soap gun and the 2D water gun. (A flag rather than the scene's name: the tyre level has a scene name
    // of its own.)
    bool isTyresLevel = false;
    // The tyre variant's current tool.
    bool isSpongeProcess = false;
    bool isBrushProcess = false;
    cw::Ref<cw::GameObject> leftTyre_sponge, rightTyre_sponge, leftTyre_brush, rightTyre_brush, zevOzad_Soap;
    cw::Ref<cw::Animator> spongeToolAnim;
    cw::Ref<cw::Animator> brushToolAnim; // given to the 3D tool when the brush takes over
};
