#pragma once
// RollersController: the automatic wash's pair of big spinning brushes. The director slides them in from
// the sides; the player then drags anywhere and the two close and open as mirror images following the
// pointer, spinning and spraying while pressed. While they move the soap on the car thins and the bar fills
// on time; when it is full the rollers leave and the director starts the automatic rinse.
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/Sprite.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Ui.h"

#include <string>
#include <vector>

class GameController;

class RollersController : public cw::Behaviour {
public:
    RollersController();

    std::string tool_name;
    cw::Ref<GameController> gameControllerOBJ;
    std::string defaultRollerSprite;                // the still picture, restored when the spinning stops
    std::vector<cw::Ref<cw::Animator>> rollersAnim; // 0 left roller, 1 right; their objects are the rollers
    std::vector<cw::Ref<cw::ParticleSystem>> rollersAnimParticles;
    cw::Vec3 mouse_position{};
    cw::Vec3 offset{};
    cw::Vec3 curScreenPoint{};
    bool isDragging = false;
    cw::Vec3 lastPosition{};
    float draggingSpeed = 0;
    cw::Ref<cw::SpriteRenderer> soapPNG_toFade;
    bool isRollerDone = false;
    float screenHeight = 0;
    cw::Ref<cw::GameObject> progressOBJ;
    cw::Ref<cw::Image> progress_filler;
    cw::Ref<cw::GameObject> progress_tick;
    cw::Ref<cw::TweenAnimation> rollerAnim; // holds the "rollersShakingEffect" shake
    cw::Ref<cw::AudioSource> toolSound;

    // Limits of the rollers' world x while dragged: the left one within +-1.7, its mirror within +-1.5.
    static constexpr float kLeftLimit = 1.7f;
    static constexpr float kRightLimit = 1.5f;

    void showProgression();
    void moveTheRollersInsideScreen();
    void moveTheRollersOutsideScreen();
    void StartRollers();
    void StopRollers();
    void hideProgression();

protected:
    void onEnable() override;
    void onUpdate() override;

private:
    void vibrationFun();
    cw::GameObject* roller(size_t i) const;
};
