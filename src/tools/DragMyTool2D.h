#pragma once
// DragMyTool2D: the hand tool of nearly every task (sponge, brush, soap, water guns, blower, body filler,
// sanding tool, paint spray, polisher, heat gun, hammer, scraper). One scene object, one component,
// configured by the scene's flags and references.
//
// While the pointer is held the tool follows it inside a world-space box and, every frame, asks 2D
// physics for the collider under its tip (`raycastPoint`): a "soapColliders" piece is switched off and
// raises the director's progress by one step, the car body ("carOBJ") gets a stamp. The tool also runs
// the feedback of a press (sounds gated by the sound setting, particles, press/release animation, 50 ms
// haptic pulses every 0.15 s gated by the haptics setting) and the helpers the director calls around a task.
//
// Modes, chosen per frame inside the working band: fixed-path (the scraper), tap (the hammer), drag.
//
// Sections, one unit each except where two share one:
//   1. DragMyTool2D.cpp            creation and the frame update (input band, forced release, mode choice)
//   2. DragMyTool2D_Drag.cpp       drag mode: move, clamp, drag speed, the tip query, contact and no-contact
//                                  steps (progress colliders, sticker and dent animations)
//   3. DragMyTool2D_Feedback.cpp   feedback of a press (sounds, particles, haptic pulses, press and release
//                                  look), stamps, the sound and haptics gates
//   4. DragMyTool2D.cpp            operations the director calls around a task; hand-offs not built yet;
//                                  helpers shared by the units (pointer to world, animator sampling)
//   5. DragMyTool2D_WaterGun.cpp   tool-switch slide and the water-gun variations (panel, jet choice, the
//                                  pick that waited for a rewarded ad)
//   6. DragMyTool2D_Tap.cpp        tap mode (hammer): taps, blows, cracks and breaks
//   7. DragMyTool2D_FixedPath.cpp  fixed-path mode (scraper), the sticker shake and the heat-gun dent closing
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/Physics2D.h"
#include "platform/Sprite.h"

#include <string>
#include <vector>

class GameController;
class carTyresRotate;

class DragMyTool2D : public cw::Behaviour {
public:
    using ObjRef = cw::Ref<cw::GameObject>;

    // A sampled animator state: which state and its normalised time (whole part = completed loops).
    struct AnimStateSample {
        std::string state;
        float normalizedTime = 0;
    };

    DragMyTool2D();

    std::string tool_name; // name used in analytics events
    // The drag tool most recently created (each tool of a level overwrites it).
    static cw::Ref<DragMyTool2D> instance;
    // The water gun whose locked jet is waiting for a rewarded ad (null when none is, or it is gone). The
    // canvas's reward dispatch finishes the pick on this gun, not on `instance`: the last tool created
    // need not be the gun that asked, and its `waterVariation` would be another gun's button or none.
    static DragMyTool2D* toolWaitingForReward() { return s_waitingForReward.get(); }

    // World-space box of free dragging (world units).
    float min_clamp_x_value = -2.2f;
    float max_clamp_x_value = 2.2f;
    float min_clamp_y_value = -3.3f;
    float max_clamp_y_value = 2.0f;
    bool IsToolWithVariations = false; // owns the water-gun variations panel
    bool is_hammer_tool = false;       // tap mode
    bool isSprayGun = false;           // stamps grow from zero instead of from half size
    bool isBuffTool = false;           // wipes away "paintingSpray" objects it touches
    cw::Ref<cw::Animator> scrapperAnim;
    // Lower edge of the working band, fraction of the screen height (0.2 while the variations panel is up).
    float minRestrictArea = 0;
    bool isSoundOnDrag = false;         // the drag sound plays only while the tool moves faster than 0.2
    bool isSoundWithFadeEffect = false; // toolSound fades in on press and out on release
    bool isRandonSound = false;         // the drag sound is taken at random from randomSounds
    float fadeEffect_limit = 1;         // volume the fade-in reaches
    cw::Ref<GameController> gameController_OBJ;         // required
    std::vector<cw::Ref<cw::AudioSource>> randomSounds; // drag sounds; the hammer's glass-break sounds
    ObjRef toolIndicator;
    cw::Ref<cw::AudioSource> toolSound;
    cw::Ref<cw::AudioSource> toolSound_switch;      // once when the pointer goes down
    cw::Ref<cw::AudioSource> toolSound_whenCollide; // while the tip is on the car body
    bool playParticlesOnCollider = false;           // toolParticles only on car-body contact
    cw::Ref<cw::ParticleSystem> toolParticles;
    bool isPressReleaseAnim = false; // toolAnim has "press_anim" and "release_anim"
    cw::Ref<cw::Animator> toolAnim;
    // Started at pointer down, never stopped here.
    cw::Ref<cw::ParticleSystem> particlesToMoveWithRaycastPoint;
    ObjRef raycastPoint; // the working tip; without it there is no contact
    // Tool's screen point at pointer down; z is the kept depth (the camera is orthographic: unused).
    cw::Vec3 mouse_position{};
    bool isDragging = false;
    cw::Vec3 offset{};             // tool position minus the pointer's world point at pointer down
    cw::Vec3 curScreenPoint{};     // scratch: pointer point, the tool's new position, the hammer's tap point
    cw::Ref<cw::Collider2D> hit_1; // result of the last contact query
    float rayCastLength = 10;
    cw::Prefab prefabToInstantiate; // the stamp template
    float prefabScale = 50;         // final uniform local scale of a stamp
    ObjRef instantiatedPrefab;      // the last stamp made
    ObjRef clonesParentObj;         // parent of the stamps; destroyed with them by removeThisToolData
    cw::Vec3 tempScale{};           // template scale of the last stamp
    std::vector<ObjRef> thisToolData;
    std::vector<cw::Ref<cw::SpriteRenderer>> workingObjects;
    std::vector<ObjRef> Objects_to_SetActiveFalse;
    std::vector<cw::Ref<cw::ParticleSystem>> Particles_to_Stop;
    std::vector<ObjRef> collidersOBJ; // progress colliders; the director's step is one over their count
    ObjRef CollidersParentForLeftTyre;
    ObjRef CollidersParentForRightTyre;
    float dividedFactorForDraggingSpeed = 1; // draggingSpeed / this = the director's dragging_speed
    std::vector<cw::Ref<cw::SpriteRenderer>> spritesToShowOnCompletion;
    std::vector<cw::Ref<cw::SpriteRenderer>> spritesToHideOnCompletion;
    cw::Ref<cw::Animator> stickerAnimator;
    bool isToolWorkingStart = false; // set by the director: drag mode takes input
    cw::Vec3 lastPosition{};
    float draggingSpeed = 0; // world units moved per 1/60 s of real time over the director's deltaTime
    int randSound = 0;
    AnimStateSample animState;
    float currentTime_animator = 0;
    cw::Ref<cw::AudioSource> soundHitOnIron;
    cw::Ref<cw::AudioSource> soundHitOnWall;
    cw::Vec3 tempPosVector{};
    float screenHeight = 0;        // pointer height over screen height, this frame
    bool isMouse_up_called = true; // a release is owed: the next forced release runs
    ObjRef peiceToBreak;
    cw::Ref<cw::Animator> tapToolAnim;
    cw::Prefab crackPrefab;
    bool isToolPress = false; // kept only when rotatingobjsForTool is set
    bool isLeftTyre = false;
    bool isRightTyre = false;
    ObjRef progressionObject;
    ObjRef taskCompletionTick;
    std::vector<ObjRef> objectToActiveTrue;
    ObjRef hole_bone_1, hole_bone_2, hole_bone_3, hole_bone_4;
    ObjRef bodyFillerBottle;
    cw::Ref<carTyresRotate> rotatingobjsForTool;
    float rotatingobj_press_speed = 0;   // per second, towards 60 while pressed
    float rotatingobj_release_speed = 0; // per second, towards 1 while released
    cw::Prefab prefab_hammerBreakParticles;
    cw::Ref<cw::Animator> indicator_textAnim;
    bool isRestrict_y_value = false; // free dragging moves along x only, unclamped
    bool isFixedPathMovement = false;
    float upto_X_value = 0;
    cw::Ref<cw::Animator> dentAnim;
    std::vector<cw::Ref<cw::ParticleSystem>> waterHitParticle; // may be empty
    bool isTapEnabled = false;
    std::vector<cw::Ref<cw::ParticleSystem>> waterGunVariations; // the three jets
    std::vector<ObjRef> variationhighliters;
    ObjRef waterVariation;
    ObjRef waterVariation_highliter;
    ObjRef VariationsPanel_WaterGun; // UI rect

    // --- called by the director around a task ---
    void showProgressionbar();
    void hideProgressionbar();
    void objectToActiveTrue_Fun();
    void SetActiveFalse_ObjsAfterTaskComplete();
    void Stop_ParticlesAfterTaskComplete();
    void enableMaskForWorkingObjects();
    void enableMaskForWorkingObjects_Fade();
    void enableMaskForWorkingObjects_FadeOut();
    void spritesToShowOnCompletion_Fun();
    void spritesToHideOnCompletion_Fun();
    void removeThisToolData();
    // Ends the feedback of a press (also the director's reset of the sanding tool).
    void stopInvokeVibration();
    void show_waterVariationsPanel();
    void hide_waterVariationsPanel();

    // --- special actions ---
    void tapToolController(ObjRef piece);
    void heatGunProcessDone();
    void CallBackFun_waterVariations();
    void WaterGunVariation_1(ObjRef highlight);
    void WaterGunVariation_2(ObjRef highlight);
    void WaterGunVariation_3(ObjRef highlight);

protected:
    void onAwake() override;
    void onUpdate() override;

private:
    // Forced release when the input gate closes; runs once per press (DragMyTool2D.cpp).
    void OnMouse_Up();

    // Drag mode (DragMyTool2D_Drag.cpp): spinner, gates, press, move and contact, release.
    void dragModeUpdate();
    void spinRotatingObj();
    void contactQuery();
    void contactSteps(cw::Collider2D& hit);
    void noContactSteps();
    void stickerContact(bool onSticker);
    void dentContact(bool onDent);

    // Feedback (DragMyTool2D_Feedback.cpp).
    void startInvokeVibration();
    void vibrationFun();
    void makeStamp(cw::Vec2 at);

    // Tool-switch slide and water-gun variations (DragMyTool2D_WaterGun.cpp).
    void switchingToolFun();
    void pickVariation(int row, ObjRef highlight);
    // A locked jet with the canvas present: asks for the rewarded ad and answers true (the pick waits).
    bool waitForAdIfVariationLocked(int row);
    void disableAllParticleVariations();

    // Tap mode, the hammer (DragMyTool2D_Tap.cpp).
    void tapModeUpdate();
    void breakTheSelectedPiece();
    void breakEffects();
    void playHammerParticles();
    void enableTapNow();

    // Fixed-path mode, the scraper (DragMyTool2D_FixedPath.cpp).
    void fixedPathModeUpdate();
    void shakeStickerToRemove();

    // Hand-offs to parts of the game that are not in the tree yet (DragMyTool2D.cpp): the director's
    // repair-stage operations. Each logs "not built yet" once and does nothing else.
    void directorRemoveTheSticker();
    void directorDisableTheScrapperTool(float afterSeconds);
    void directorUpdatedProgressForHeatGun(const std::string& taskName, float moveTowardsValue,
                                           bool isFirstAttempt);
    void notBuiltYet(unsigned bit, const char* what);

    // Helpers the units share (DragMyTool2D.cpp).
    cw::Vec3 pointerWorld(cw::Vec2 screen, float depth) const;
    float sampleFraction(cw::Animator& anim);

    static cw::Ref<DragMyTool2D> s_waitingForReward;
    bool m_restricted = false;     // the director's restriction was seen last frame (the press ended)
    unsigned m_notBuiltLogged = 0; // bits of notBuiltYet already logged
};
