#pragma once
// GameController: the level director. One per level scene; it knows its level, holds every tool, panel,
// effect and sound of the level, moves the current task's progress bar and detects each task's completion.
//
// Sections (one unit each):
//   GameController.cpp   data, first frame, task progress, frame update (bar smoothing, completion rows)
//   IntroOutro.cpp       intro screen, car into the level, wheel spin-up, car out and back, level completion
//   WashingStages.cpp    washing stages and the drive-off
//   AirPumpStage.cpp     the air pump of Levels 5 and 7
//   AutoWashStages.cpp   Level 5's hoses, rollers and dryer
//   TyreStages.cpp       sponge exit, tyre close-ups, Level 2's soap, the second screen, jet buttons
//   HammerStages.cpp     Level 4's repair backdrop and the hammer on the windscreen
//   Choices.cpp          customisation choices (rims, windscreen, siren) and the reward callbacks of locked
//                        options
//   PaintChoices.cpp     Level 7's paint colours: the colour panels, the colour guns and their swap
//   RepairStages.cpp     repair stages: heat gun, body filler, sanding, paint, polisher, sticker and scraper
//   StickerChoices.cpp   the sticker choice of Levels 4 and 6
//   RequiredReferences.cpp  the references each level's scene must provide
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/Physics2D.h"
#include "platform/Sprite.h"
#include "platform/tween/Curve.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Ui.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DragMyTool2D;
class LookAtController;
class RollersController;
class carTyresRotate;

using cw::Ref;
using ObjRef = cw::Ref<cw::GameObject>;
using EaseCurve = std::shared_ptr<const cw::Curve>;

struct progessionItems {
    ObjRef progressionParent;
    ObjRef progressionOBJ;
    Ref<cw::Image> progressionFiller;
    ObjRef progressionTick;
};

class GameController : public cw::Behaviour {
public:
    GameController();
    ~GameController() override;

    static Ref<GameController> instance;

    // --- level and flow flags ---
    bool Level_1 = false, Level_2 = false, Level_3 = false, Level_4 = false, Level_5 = false, Level_6 = false,
         Level_7 = false;
    bool isWashingOnStart = false;
    bool isRimsChanging = false;
    float deltaTime = 1; // reference divisor of the drag speed, not the frame time
    ObjRef bg_main_object;
    Ref<cw::Animator> cleaningOptions, cleaningOptions_2nd, cleaningOptions_3rd;
    std::vector<Ref<cw::Image>> tasksFillers;
    std::vector<progessionItems> myLevelProgression;
    std::vector<ObjRef> collidersForCompletion;

    // --- task progress record ---
    float diffValue = 0;
    float currentFillingAmount = 0;
    Ref<cw::Image> generalProgressFiller;
    float fillerSpeed = 1;
    float fillerSpeedWhenDiffNegative = 1;
    Ref<cw::ParticleSystem> taskCompletionParticles;

    // --- tools ---
    Ref<DragMyTool2D> soapTool, raigmarTool, paintingTool, polishingTool, washTool, washTool_initial, Hammer_Tool,
        blore_Tool, spunchTool, brushTool, HeatGunTool, bodyFillerTool;
    std::vector<Ref<DragMyTool2D>> waterTools;
    ObjRef AirPumpTool;
    Ref<LookAtController> bottomWaterHozes, BottomSoapHozes, TopSoapHozes;
    Ref<RollersController> rollersTool;
    Ref<LookAtController> TopWaterHozes, DryerAirHozes;
    std::vector<ObjRef> washingItems;
    std::vector<ObjRef> disbaleObjectsBeforeRimsChange;
    Ref<cw::ParticleSystem> levelCompletionParticles;
    ObjRef levelCompletedImage;
    ObjRef nextBtn;
    Ref<cw::Text> bucksText;
    Ref<carTyresRotate> tyre_1, tyre_2;
    Ref<cw::AudioSource> engineSound;
    ObjRef carObj;
    ObjRef carObj_parent;
    Ref<cw::AudioSource> breakSound;
    ObjRef carObj_forSuspension;
    EaseCurve suspensionEase, hydrolicEase_up, hydrolicEase_down;
    Ref<cw::AudioSource> hydrolicRampSound, hydrolicRamp_downSound;
    ObjRef CarRamp;
    Ref<cw::SpriteRenderer> spareWheel;
    ObjRef spareWheel_mask;
    ObjRef car_shadow;
    ObjRef airPumpPipe, pipeAttachBtn, pipeHandleBtn, pump_handle, pump_bone_1, pump_bone_2;
    Ref<cw::Button> pumpHandleBtn_temp;
    Ref<cw::Animator> carIdleAnim;
    bool isTaskComplete_forUpdate = true;
    bool restrict2DDragMovement = false;
    float dragging_speed = 0;
    bool isSoapCleaned_lvl5 = false;
    ObjRef waterClones_OBJ_afterRollers;
    cw::Prefab waterPrefab_OBJ_afterRollers;
    std::vector<ObjRef> water_mud_particles;
    float scrapperPosition_x_Value = 1.492f;
    cw::Vec3 scrapperRoation{0, 0, 63.61f};
    Ref<cw::Image> screenFadeImage;
    Ref<cw::Image> carRimsBG;
    bool isCarMoveNow = false;
    ObjRef rampOBJ;
    ObjRef rimsPanel, rimsPanelContent;
    cw::Vec3 zoomInPosition_1{761, -203, 0};
    cw::Vec3 zoomInPosition_1_Scale{3, 3, 3};
    cw::Vec3 zoomInPosition_2{-761, -203, 0};
    Ref<cw::PolygonCollider2D> carOBJ_polygonCollider, leftTyre_polygonCollider, rightTyre_polygonCollider;
    ObjRef draggingTutorial;
    ObjRef lvlMainMenuOBJ;
    ObjRef carBody_mainMneu, carBodySuspension_mainMneu;
    Ref<carTyresRotate> carTyre1_mainMneu, carTyre2_mainMneu;
    ObjRef tap_to_start_btn;
    ObjRef lvlMainMenuOBJ_withChar;
    ObjRef acceptBtn;
    ObjRef sideCharacter;
    ObjRef sideCharacter_speechDialog;
    Ref<cw::TweenAnimation> speechDialogText;
    ObjRef washItBtn;
    Ref<cw::Animator> hiddenTextMaskAnim;
    ObjRef wheelMask_main;
    Ref<cw::SpriteRenderer> sprirteRenWheel_main;
    ObjRef leftTyreImage, rightTyreImage;
    cw::Vec3 tempScale{};
    Ref<cw::Image> tempImage;
    Ref<cw::ParticleSystem> leftTyreparticle, rightTyreparticle;
    std::vector<Ref<cw::Button>> rimsBtns;
    std::vector<ObjRef> rimsBtnsSelection;
    Ref<cw::Animator> rimsChangingAnim;
    ObjRef rimsParent;
    Ref<cw::Image> rimsParent_image;
    ObjRef rimsProgressionOBJ;
    Ref<cw::Image> rimsFiller;
    ObjRef rimsDoneBtn;
    Ref<cw::Image> allItemsBtn;
    Ref<cw::ScrollView> rimsScrollRect;
    Ref<cw::AudioSource> tyreChaningSound;
    Ref<cw::AudioSource> taskCompletionSOund;
    Ref<cw::AudioSource> bucksSound;
    Ref<cw::ParticleSystem> soapDoneParticles;
    ObjRef carBody_for_starting;
    Ref<cw::AudioSource> carGoSound;
    Ref<cw::ParticleSystem> waterDropParticles, soapDropParticles;
    Ref<cw::ParticleSystem> car_smokeParticles;
    Ref<cw::ParticleSystem> windChangeParticles;
    Ref<cw::Image> changedWindScreen;
    std::vector<std::string> windScreenSprites;
    std::vector<ObjRef> sirens, sirens_highliters;
    Ref<cw::ParticleSystem> sirenChangingParticles;
    std::vector<Ref<cw::Button>> sirensBtns;
    ObjRef sirenParent;
    int sirenParent_index = 0;
    std::vector<Ref<cw::Button>> windScreenBtns;
    std::vector<ObjRef> windScreenBtns_highliters;
    ObjRef windScreenParent;
    int windScreenParent_index = 0;
    ObjRef sirenPanel;
    cw::Vec3 zoomPositionForStickerRemoval{-516.4f, -4, 0};
    cw::Vec3 zoomScaleForStickerRemoval{5, 5, 5};
    ObjRef canvasObj;
    ObjRef doneBtn_windowScreen, doneBtn_siren;
    ObjRef stickerToRemove;
    float stickerFall_y_value = -252.4f;
    ObjRef washing_bg, washing_ramp;
    Ref<cw::Mask> washing_ramp_mask;
    ObjRef stickerPanel, doneBtn_stickerPanel;
    std::vector<ObjRef> stickers, stickers_highliters;
    Ref<cw::ParticleSystem> stickerChangeParticles;
    std::vector<Ref<cw::Button>> stickerBtns;
    ObjRef stickerParent;
    int stickerParent_index = 0;
    ObjRef leavesOBJ, leavesOBJ_parent;
    Ref<cw::ParticleSystem> shiningParticles;
    bool isFirstHammerHitDone = false;
    ObjRef hammerFirstBreakPiece;
    Ref<cw::AudioSource> sirenSound;
    Ref<cw::Animator> dentCarAnim;
    Ref<cw::Animator> airPump_pimpIndi, airPump_handleIndi;
    Ref<cw::AudioSource> airPumpSound;
    Ref<cw::AudioSource> dentSound, dentSound_loop;
    Ref<cw::AudioSource> zoomSound;
    Ref<cw::AudioSource> windScreenChangeSound;
    ObjRef colorsPanelSelection, multiColorsPanelSelection, simpleRedColorSpray;
    std::vector<ObjRef> multiColorsGun;
    std::vector<Ref<cw::Button>> multiColorsGun_btns;
    std::vector<Ref<cw::ParticleSystem>> colorSprayParticles;
    Ref<cw::ParticleSystem> RedcolorSprayParticles;
    Ref<cw::Button> colorParent;
    int gunIndex = 0;
    Ref<cw::SpriteRenderer> color_layer;
    std::vector<std::string> multiColorSprites;
    std::vector<ObjRef> multiColorsSelectionOutline;
    Ref<cw::AudioSource> stickerSound;
    ObjRef water_gun_variations_panel;

    // --- task progress ---
    void UpdateMyProgressBar(float controllerSpeed);
    void playZoomSound();

    // --- intro and outro ---
    void mainMenu_moveCarIntoScene();
    void tapToStartBtn();
    void showAcceptBtn();
    void ACCEPT_BTN_FUN();
    void START_MY_LEVEL();
    void moveTheCarIntoScene();
    void start_my_level_invoke();
    void startMyLevel();
    void showWashItBtn();
    void bg_shake_effect_fun();
    void rotateTheTyres();
    void moveCarOutOfSceneAfterRepairing();
    void switchTheCarForWashing();
    void moveTheCarIntoScene_whenWashingAfter();
    void showLevelCompletedPanel();
    void moveBucks();
    void updatedMyBucks();
    void showNextBtn();
    void nextBtnFun_level1();
    void nextBtnFun_level2();
    void nextBtnFun_level3();
    void nextBtnFun_level4();
    void nextBtnFun_level5();
    void nextBtnFun_level6();
    void nextBtnFun_level7();

    // --- washing ---
    void startSoapFunctionality();
    void startSoapFunctionality_afterInitialWashing();
    void stopSoapToolFunctionality_startWashing();
    void stopWashingToolFunctionality_startRimsFunctionality();
    void washingDone_ramp_down_startRims();
    void enableWashingItems();
    void enableCollidersForWashing();
    void disbaleTheModParticles();
    void bloreFunctionalityEnd_WashingStartNow();

    // --- repair ---
    void zoomTheCarForStickerRemvoveFunctionality();
    void updatedProgressForHeatGun(const std::string& taskName, float moveTowardsValue, bool isFirstAttempt);
    void heatGunFuctionalityDone();
    void startBodyFillerFunctionality();
    void stopBodyFillerToolFunctionality_startRaigmarTool();
    void startRaigmarFunctionality();
    void stopRaigmarToolFunctionality_startpainting();
    void stopCarPainting_startPolishingNow();
    void letsPolishTheCarNow();
    void polishingToolCompleted_level3Completed();
    // Level 7, after the polisher: the sponge slides in on row 4 and is armed.
    void bringTheSpongeAfterPolishing();
    void removeTheSticker();
    void disableTheScrapperTool();

    // --- air pump (Levels 5 and 7) ---
    void zoomTheCarToFillAirIntoCar();
    void btn_rotateTheAirPumpPipeTowardsTire();
    void pipeHandleBtnFun(cw::Button* pumpHandleBtn);
    void checkAirPumpCompletion();
    void removeTheAirPumpTool();
    // The pump slides in to anchored X `x`; then its hose hint runs and the attach button shows.
    void bringInTheAirPump(float x);
    // The pump's task row: 0 in Level 5, 2 in Level 7.
    int airPumpRow() const;

    // --- Level 5's automatic wash: hoses, rollers, dryer ---
    void bottomWaterHozeDone_NowStartSoap();
    void soapHozesWorkDone_NowStartWashing();
    void showTheRollers();
    void nowTheAutoWashing();
    void stopSoapDripping_startWaterDripping();
    void bottomWaterHozeDone_NowStart_Dryer();

    // --- sponge, tyres, second screen, jet buttons ---
    void stopSpunchToolWorking();
    void zoomInCameraForLeftTyreCleaning();
    void stopBrushToolWorking();
    void zoomInCameraForRightTyreCleaning();
    void zoomOutTheCamera_afterBrushTool();
    void shwoTheAd_andStartSoapFunctionForLvl2();
    void START_SOAP_FUCTIONALITY_FOR_LEVEL_2();
    void transitionTheScreenFromWashingToRimsChange();
    void lvl2_rims_screen_done();
    void water_variation_1(ObjRef highlight);
    void water_variation_2(ObjRef highlight);
    void water_variation_3(ObjRef highlight);

    // --- choices ---
    void showRimsPanel();
    void AllItemsFun();
    void rimsChangingFun(Ref<cw::Image> rimeImg);
    void changeRightTyre();
    void disbaleObjectsBeforeRimsChange_FUN();
    void enableRimsBtns();
    void disbleRimsBtns();
    void disableAllRimsSelection();
    // Reward callbacks, run by the canvas's reward dispatch.
    void CallBackForRimsChanging();

    // --- repair: the hammer ---
    void transitionTheScreenFromWashingToHammerFunctionality();
    void zoomTheCarForHammerFunctionality();
    void HammerFunctionalityDone();

    // --- choices: windscreen and siren ---
    void windScreenChangingParticles(int screenIndex);
    void doneBtn_windowScreen_Fun();
    void CallBackWindScreenChanging();
    void sirenChangingFun(int index);
    void doneBtn_Siren_Fun();
    void CallBackForSirenChanging();
    void enableWindScreenBtns();
    void disableWindScreenBtns();
    void disableAllSirens();

    // --- choices: paint colours (Level 7) ---
    void paintColorsSelectionPanelFun(Ref<cw::Button> tempObj);
    void multiColorsBtnFun(int index);
    void fade_the_color_sprite(int index);
    void destroAllPaintingClones();
    void moveAllMultiGunsToRight();
    void sub_fun();
    // Reward callbacks of a locked colour option and a locked colour gun.
    void CallBackPaintingSpray();
    void callback_for_multiColorSpray();

    // --- choices: stickers (Levels 4 and 6, StickerChoices.cpp) ---
    void stickerBtnFun(int stickerIndex);
    void doneBtn_sticker_Fun();   // Level 4
    void DoneBtn_Stickers_Lvl6(); // Level 6
    void CallBackStickerBtn();
    void disableAllStickers();
    void disableAllStickersBtns();
    void enableAllStickersBtns();

    // Plays a task panel's close state, unless the panel is already closed or closing: a closed panel
    // stays where it is instead of jumping back on screen to slide out again.
    static void closeTaskPanel(const Ref<cw::Animator>& panel);

    // --- scene check ---
    // 1 .. 7 from the Level_<n> flags; 0 when none is set.
    int levelNumber() const;
    // The highest task row the level's chain selects (its `tasksFillers` must reach it).
    int highestTaskRow() const;
    // The required references the scene has not provided, by name; empty when the level can be played.
    std::vector<std::string> missingReferences() const;

protected:
    void onAwake() override;
    void onStart() override;
    void onUpdate() override;
    void onDestroy() override;

private:
    void commonCompletion(float barTo);
    void soapTaskStart();
    // Ramp down, then `whenDown` (the ramp-down of the drive-off and of the end of a wash).
    void rampDown(std::function<void()> whenDown);
    void rampUp(std::function<void()> then);
    // Drive-off steps after the ramp is down; `whenOut` runs when the car has left.
    void driveOff(std::function<void()> whenOut);
    void startEngineAndLeave(std::function<void()> whenOut);
    void fadeOutToBlack(std::function<void()> then);
    void fadeIn();
    cw::Routine spinUpTyres();
    void selectRow(int row);
    void registerRewardCallbacks();
    void registerPaintRewardCallbacks();
    cw::TweenHandle zoomPlayfield(cw::Vec3 scale, cw::Vec3 anchored);
    void rimFlourish(cw::GameObject* tyreImage, const std::string& sprite, std::function<void()> then);
    void armTheHammer();
    // A choice's option locked behind a rewarded ad: asks for the ad (key, locked-press event on
    // `screen`) and answers true; false when the option can be applied now.
    bool choiceWaitsForReward(cw::GameObject* option, const std::string& key, const std::string& screen);
    void unlockChoice(cw::GameObject* option);
    // The camera zooms: scale and anchored position of `bg_main_object` over 1 s, then `then`. A zoom in
    // pauses the car's idle animation, the zoom out brings it back.
    void carIdleFollowsZoom(float scale, cw::TweenHandle scaleTween);
    void zoomView(cw::Vec3 scale, cw::Vec3 position, std::function<void()> then);
    void zoomOutView(std::function<void()> then);
    // A tool's stage arming: its bar, target, step, drag hint and input.
    void armTool(DragMyTool2D& tool, bool frameUpdate, float step);
    // The stage that fills the bar through updatedProgressForHeatGun (heat gun, scraper) is live.
    bool barDrivenByAnimation() const;
    // The sticker choice's task row (7 in Level 4, 6 in Level 6), and the close shared by its done buttons.
    size_t stickerRow() const;
    void closeStickerChoice();
    bool toolLive(const Ref<DragMyTool2D>& tool) const;
};
