#pragma once
// LookAtController: the overhead hoses (water, soap) and the dryer. Nozzles aim at a handle the player
// drags; the level director ends their task through the completion operations below.
// This unit holds the data and the task-end operations; the aiming and spraying come with the hose levels.
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/Physics2D.h"
#include "platform/Sprite.h"
#include "platform/ui/Ui.h"

#include <string>
#include <vector>

class GameController;

class LookAtController : public cw::Behaviour {
public:
    LookAtController();

    std::string tool_name;
    cw::Ref<GameController> gameControllerOBJ;
    cw::Ref<cw::GameObject> LookAtTransform;
    bool isDryer = false;
    cw::Ref<cw::Animator> dryerAnim;
    cw::Ref<cw::Animator> toolAnim;
    float clamp_min = -0.3f;
    float clamp_max = 0.5f;
    bool isDragging = false;
    cw::Ref<cw::GameObject> lookAtObjs_main;
    std::vector<cw::Ref<cw::GameObject>> other_lookAtObjs;
    std::vector<cw::Ref<cw::ParticleSystem>> lookAtObjs_particles;
    cw::Ref<cw::AudioSource> toolSound;
    cw::Ref<cw::GameObject> progressOBJ;
    cw::Ref<cw::Image> progress_filler;
    cw::Ref<cw::GameObject> progress_tick;
    cw::Ref<cw::PolygonCollider2D> polygonCollider_OBJ;
    std::vector<cw::Ref<cw::GameObject>> collidersOBJ;
    std::vector<cw::Ref<cw::GameObject>> setActiveTrue_After;
    std::vector<cw::Ref<cw::GameObject>> setActiveFalse_After;
    cw::Ref<cw::GameObject> clonesOBJ;
    cw::Ref<cw::GameObject> clonesParentObj;
    cw::Prefab prefabToInstantiate;
    std::vector<cw::Ref<cw::SpriteRenderer>> spritesToFadeAfterWorkDone;
    std::vector<cw::Ref<cw::SpriteRenderer>> spritesToFade_IN_AfterWorkDone;

    // Task end: handle out of view, row hidden, tick shown, "Complete" reported, colliders and clones gone.
    void hideProgression();
    // The nozzles stop spraying and swing back to rest.
    void stopTheToolsWorking();
    void spritesToFadeAfterWorkDone_FUN();
    void spritesToFade_IN_AfterWorkDone_FUN();
    void destroyInstantiatedClonesOBJ();

private:
    void vibrationFun();
};
