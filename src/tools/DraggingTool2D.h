#pragma once
// DraggingTool2D: the plain two-dimensional water gun of the two-dimensional wash level's washing phase.
// While pressed it follows the pointer (no clamping), sprays, and asks 2D physics for the collider under
// its nozzle tip every frame: a progress piece is switched off and raises the controller's target by
// one step, the car body gets a water stamp. When the controller marks the washing phase complete it
// plays the phase end once: the gun goes, the car's soap goes, the completion image follows.
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/Physics2D.h"
#include "platform/Quat.h"

class UI_ZevOzad2D;
class DragAndRotate3DTool;

class DraggingTool2D : public cw::Behaviour {
public:
    using ObjRef = cw::Ref<cw::GameObject>;

    DraggingTool2D();

    bool isDragging = false;
    cw::Vec3 offset{}, for_start_pos{}, mousePosition{}, curScreenPoint{}, curPosition{}, targetVector{};
    cw::Ref<cw::ParticleSystem> toolParticles; // the spray
    ObjRef raycastPoint;                       // the nozzle tip
    ObjRef instantiatedSoap;                   // the last stamp
    cw::Ref<cw::Collider2D> hit_1;
    float rayCastLength = 10;
    cw::Ref<UI_ZevOzad2D> UI_ZevOzad2D_OBJ; // required
    cw::Prefab splashImage;                 // the water stamp
    float prefabSpawnScale = 72;            // final uniform scale of a stamp
    cw::Vec3 tempScale{};
    ObjRef soapClonesObj; // parent of the stamps
    float screenHeight = 0, screenWidth = 0, rotationX = 0, rotationY = 0;
    cw::Quat targetRotation;
    ObjRef tool; // the gun model
    float rotationSpeed = 200, dragSmoothness = 10, rotationSmoothness = 10;
    cw::Ref<cw::AudioSource> toolSound;
    cw::Ref<cw::ParticleSystem> waterDripping, soapDripping; // drips under the car
    bool isTaskComplete = false;                             // this tool has played its phase end
    cw::Ref<DragAndRotate3DTool> DragAndRotate3DTool_OBJ;

protected:
    void onUpdate() override;

private:
    void contact();
    void startFeedback();
    void stopFeedback();
    void vibrationFun();
    void washingPhaseEnd();
    void washingDoneFun();
    void showLevelCompletedPanel();
    void aimSpray();
};
