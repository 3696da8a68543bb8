#pragma once
// DragAndRotate3DTool: the three-dimensional hand tool of the two-dimensional wash level (the soap gun;
// the sponge and brush of the tyre variant). It follows the pointer and turns its model about the
// vertical axis towards the half of the screen the pointer is in, foaming the car where its tip touches
// the body. The level controller (UI_ZevOzad2D) drives it only through its flags; when the controller
// marks a phase complete the tool plays that phase's end once (soap: the gun turns away, slides off and
// the 2D water gun takes over; washing: the tool goes and the completion image follows).
//
// DragAndRotateWithInputMouse: slides an object over a horizontal plane under the pointer.
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/Physics2D.h"
#include "platform/Quat.h"
#include "platform/Sprite.h"

#include <functional>
#include <vector>

class UI_ZevOzad2D;
class LevelDataScript;
class DraggingTool2D;

class DragAndRotate3DTool : public cw::Behaviour {
public:
    using ObjRef = cw::Ref<cw::GameObject>;

    DragAndRotate3DTool();

    cw::Ref<LevelDataScript> LevelDataScript_OBJ;
    float prefabSpawnScale = 72; // final uniform scale of a foam stamp
    ObjRef tool;                 // the model that turns
    cw::Vec3 offset{};           // tool position minus the pointer's world point at the press
    bool isDragging = false;
    float rotationSpeed = 200; // degrees of yaw at full deflection
    float dragSmoothness = 10;
    float rotationSmoothness = 10; // rate of the turn towards the target, per second
    float z_value = 0;
    ObjRef raycastPoint; // the tip: where the contact is asked and the drips hang
    cw::Ref<cw::Collider2D> hit_1;
    float rayCastLength = 10;
    cw::Ref<cw::ParticleSystem> soapParticles;
    cw::Ref<cw::ParticleSystem> toolParticles; // spray while pressed; the level's water after soaping
    cw::Prefab splashImage;                    // the foam stamp
    ObjRef instantiatedSoap;
    ObjRef soapClonesObj;  // parent of this phase's stamps
    ObjRef waterClonesObj; // parent of the washing phase's stamps
    cw::Vec3 tempScale{};
    cw::Ref<UI_ZevOzad2D> UI_ZevOzad2D_OBJ;                   // required
    std::vector<cw::Ref<cw::SpriteRenderer>> soapPngs;        // switched to show outside masks after soaping
    std::vector<cw::Ref<cw::SpriteRenderer>> soapPngs_actual; // the visible soap layer, faded in and out
    std::vector<ObjRef> dirtParts;                            // hidden after soaping
    cw::Ref<DraggingTool2D> draggingTool2D_OBJ;
    bool isTaskComplete = false; // this tool has played its phase end
    cw::Ref<cw::ParticleSystem> soapDrippingParticles;
    cw::Vec3 screenPoint{}; // the tool's screen point at the press; z is the drag depth (world z)
    cw::Vec3 vec{};
    float multiplayerFactor = 0;
    float screenHeight = 0, screenWidth = 0; // pointer position as fractions of the screen
    float rotationX = 0;                     // the last deflection the yaw used
    float rotationY = 0;
    cw::Quat targetRotation;
    cw::Ref<cw::AudioSource> toolSound; // the level's washing sound after soaping
    cw::Ref<cw::Animator> toolAnim;

    // The yaw (degrees) the model turns towards with the pointer at `widthFraction` of the screen
    // width; `deflection` receives the clamped distance from the nearer turning point.
    static float targetYaw(float widthFraction, float rotationSpeed, float* deflection = nullptr);
    // Where the tip would be, from this object's position, with the model turned to `yaw` degrees (world
    // units). A bot or a hint uses it to aim the tip.
    cw::Vec3 tipOffsetForYaw(float yaw) const;

protected:
    void onUpdate() override;

private:
    void handlePointer();
    void rotate();
    void contact();
    void makeStamp(cw::Vec2 at);
    void startFeedback();
    void endFeedback();
    void vibrationFun();
    void soapDoneFun();
    void comp_sub_fun();
    void WashingDoneFun();
    void washingDoneFun();
    void showLevelCompletedPanel();
};

class DragAndRotateWithInputMouse : public cw::Behaviour {
public:
    // Points p with dot(normal, p) + distance == 0.
    struct Plane {
        cw::Vec3 normal{0, 1, 0};
        float distance = 0;
    };
    using RayFn = std::function<cw::Camera::Ray(cw::Vec2 screen)>;

    cw::Ref<cw::GameObject> targetObject; // the plane passes through it; this object keeps its height
    float rotationSpeed = 5;
    bool isDragging = false;
    Plane dragPlane;
    cw::Vec3 offset{};
    // The ray through a screen point; by default the world camera's. The world camera looks straight
    // along +z, so its rays run parallel to a horizontal plane and never meet it: the drag needs a view
    // that looks down on the plane.
    RayFn rayThroughPointer;

protected:
    void onStart() override;
    void onUpdate() override;

private:
    bool hitPlane(cw::Vec2 screen, cw::Vec3& point) const;
};
