#pragma once
// LookAtController: the overhead hoses (water, soap) and the dryer. The nozzles aim at a handle the player
// drags; five contact points at the spray ends clean progress colliders and stamp the car body. In dryer
// mode nothing aims: while the handle is held the wet layer fades, the drips thin and the bar fills on time.
//
//   1. task start (on enable)            3. aim, contacts and stamps
//   2. frame update: press, hold, release 4. drying step, task end, the director's operations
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
    cw::Ref<cw::GameObject> LookAtTransform; // the handle the player drags
    bool isDryer = false;
    cw::Ref<cw::Animator> dryerAnim;
    cw::Ref<cw::Animator> toolAnim;
    float clamp_min = -0.3f; // world y range of the handle
    float clamp_max = 0.5f;
    cw::Vec3 mouse_position{};
    cw::Vec3 offset{};
    cw::Vec3 curScreenPoint{};
    bool isDragging = false;
    cw::Ref<cw::GameObject> lookAtObjs_main;
    std::vector<cw::Ref<cw::GameObject>> other_lookAtObjs;
    std::vector<cw::Ref<cw::ParticleSystem>> lookAtObjs_particles;
    float rayCastLength = 0; // zero-length queries: the point query ignores it
    cw::Ref<cw::Collider2D> hit_1, hit_2, hit_3, hit_4, hit_5;
    cw::Ref<cw::GameObject> instantiatedPrefab;
    cw::Prefab prefabToInstantiate;
    cw::Vec3 tempScale{};
    float prefabScale = 1;
    cw::Ref<cw::GameObject> clonesParentObj;
    cw::Ref<cw::GameObject> raycastPoint_1, raycastPoint_2, raycastPoint_3, raycastPoint_4, raycastPoint_5;
    float screenHeight = 0;
    cw::Vec3 lastPosition{};
    float draggingSpeed = 0;
    float diffValue = 0; // degrees added to the aiming angle (not the director's step)
    cw::Ref<cw::GameObject> progressOBJ;
    cw::Ref<cw::Image> progress_filler;
    cw::Ref<cw::GameObject> progress_tick;
    std::vector<cw::Ref<cw::GameObject>> collidersOBJ;
    cw::Ref<cw::PolygonCollider2D> polygonCollider_OBJ;
    std::vector<cw::Ref<cw::GameObject>> setActiveTrue_before;
    std::vector<cw::Ref<cw::GameObject>> setActiveTrue_After;
    std::vector<cw::Ref<cw::GameObject>> setActiveFalse_After;
    cw::Ref<cw::GameObject> clonesOBJ;
    std::vector<cw::Ref<cw::SpriteRenderer>> spritesToFadeAfterWorkDone;
    std::vector<cw::Ref<cw::SpriteRenderer>> spritesToFade_IN_AfterWorkDone;
    cw::Ref<cw::SpriteRenderer> layerToDry;
    cw::Ref<cw::GameObject> dryerHoze_left_top, dryerHoze_left_bottom, dryerHoze_right_top,
        dryerHoze_right_bottom;
    cw::Ref<cw::ParticleSystem> soapDropParticles;
    cw::Ref<cw::ParticleSystem> waterDropParticles;
    cw::Ref<cw::AudioSource> toolSound;

    // Task start: "Start" reported, the director on this hose's bar, colliders and body collider on.
    void showProgression();
    // Task end: handle out of view, row hidden, tick shown, "Complete" reported, colliders and clones gone.
    void hideProgression();
    // The nozzles stop spraying and swing back to rest.
    void stopTheToolsWorking();
    void spritesToFadeAfterWorkDone_FUN();
    void spritesToFade_IN_AfterWorkDone_FUN();
    // Removes every stamp this hose left (its clones parent).
    void destroyInstantiatedClonesOBJ();
    // The dryer's four nozzles slide in; when the last arrives the component is enabled (its task starts).
    void showDryerHozes();
    // The drips' colour keeps its hue and loses alpha, at most 0.1 per second.
    void dryWaterParticles();

protected:
    void onEnable() override;
    void onUpdate() override;

private:
    void vibrationFun();
    void pointerDownSteps();
    void releaseSteps();
    void lookAtTheObj();
    void contacts();
    void makeStamp(cw::Vec2 at);
    void progressForDry();
};
