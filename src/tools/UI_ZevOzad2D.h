#pragma once
// UI_ZevOzad2D: the controller of the two-dimensional wash level, simpler than the level director. One car,
// two phases: the 3D soap gun foams it (DragAndRotate3DTool), the 2D water gun rinses it (DraggingTool2D);
// then the level's own completion image and next button, which load "ZevOzad_Level1" again. The tyre
// variant works both tyres with the 3D sponge and brush instead.
//
// The level stays out of the level cycle: it touches neither the level counters nor the persistent canvas.
//
// Tyre variant, as this controller plays it: left tyre sponge -> half bar -> brush (2 s later) -> half
// bar -> the right tyre (sponge, then brush, each filling the second half of its bar) -> completion.
// Each tool brings the tyre's progress pieces back. While a tool is away or sliding in, the 3D tool takes
// no input (`isGameStarted` clear); the tyres are not a soap phase, so the 3D tool's soap-phase end never
// runs there.
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Mesh.h"
#include "platform/Particles.h"
#include "platform/tween/Curve.h"
#include "platform/ui/Ui.h"

#include <memory>
#include <vector>

class LevelDataScript;
class DragAndRotate3DTool;
class carTyresRotate;

class UI_ZevOzad2D : public cw::Behaviour {
public:
    using ObjRef = cw::Ref<cw::GameObject>;

    UI_ZevOzad2D();

    bool isDirectStartGame = false; // start on the first frame instead of waiting for the wash button
    bool isSoapProcessInProgress = false;
    bool isWashingProcessInProgress = false;
    // Set: a phase completes when its target passes 0.95. Clear: the tyres' half-bar rule (0.48).
    bool isCheckCompleteCompletion = true;
    cw::Ref<LevelDataScript> LevelDataScript_OBJ;
    ObjRef bg_main_object; // the playfield: scaled and moved to zoom
    ObjRef CarRamp;        // anchored Y 0 is up
    ObjRef carObj;         // drives in by its anchored X
    cw::Ref<carTyresRotate> tyre_1, tyre_2;
    ObjRef carObj_forSuspension;
    ObjRef soapGun;                    // slides in by its world X
    ObjRef cleaningOptionObj;          // task panel; its animator closes it with "closeCleaningOptionAnim"
    std::vector<ObjRef> soapColliders; // progress pieces (tag "soapColliders")
    float diffValue = 0;               // 1 / the number of pieces
    cw::Ref<cw::Image> soapFiller, washingFiller;
    cw::Ref<cw::Image> generalFiller; // the bar of the current phase
    cw::Ref<cw::MeshRenderer> waterGunMesh;
    std::vector<cw::Color> waterGunMaterials;
    cw::Ref<cw::ParticleSystem> waterParticles; // handed to the 3D tool after soaping
    ObjRef levelCompletedImage;
    ObjRef nextBtn;
    cw::Ref<cw::ParticleSystem> levelCompletionParticles;
    bool isGameStarted = false; // the 3D tool takes input
    cw::Ref<cw::Image> transitionLayer;
    ObjRef mainMenuOBJ; // start screen with the wash button
    ObjRef handTutorial;
    ObjRef waterGun2D;
    float tempValueDiff = 0; // target of the current bar
    std::shared_ptr<const cw::Curve> suspensionEase;
    float fillerSpeed = 1; // bar fill per second
    bool isTaskCompleted = false;
    cw::Ref<DragAndRotate3DTool> soapTool;
    cw::Ref<cw::ParticleSystem> taskCompletionParticles;
    cw::Ref<cw::AudioSource> soapingSound, washingSound;
    cw::Ref<cw::AudioSource> taskCompletionSOund, hydrolicRampSound, breakSound, engineSound;
    cw::Ref<cw::AudioSource> startingVoiceOver; // plays whatever the sound setting says
    cw::Ref<DragAndRotate3DTool> sponge_3D_model;
    ObjRef spongeModel, brushModel;
    cw::Ref<cw::Image> brushFiller;

    void startTheLevel();
    void washBtnFun();
    void showLevelCompletedPanel();
    // The soap gun's soap-phase end hands over to the 2D water gun.
    void changeGunMaterialsForWaterGun();
    // One cleaned piece: the target rises by one step.
    void updateSoapFiller();
    void moveScreenToNextTyre();
    void startBrushProcess();
    void nextBtnFun_level1();
    void nextBtnFun_level2();

    // Which tyre the variant works: 0 left, 1 right.
    int tyreIndex() const { return m_tyre; }

protected:
    void onStart() override;
    void onUpdate() override;

private:
    void carIn();
    void carStopped();
    void rampUp();
    void startSoapPhase();
    void startTyres();
    void tyreHalfDone();
    void finishTyres();
    void toolInPlace();
    void reactivateColliders();
    bool isTyresLevel() const;

    int m_tyre = 0;
    float m_barBase = 0; // the tyres: the second tyre fills the second half of each bar
};
