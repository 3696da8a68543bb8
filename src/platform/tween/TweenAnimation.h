#pragma once
// A scene-authored tween animation: a tween set up with the scene and reached by its id through
// TweenManager::play / restart / pause. It is built when the object wakes, stays alive after it
// completes (so it can be restarted), and plays at once when `autoPlay` is set.
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/tween/Tween.h"

#include <string>

namespace cw {

enum class TweenAnimKind { AnchoredPosition, LocalPosition, Scale, Rotation, Fade, ShakeAnchoredPosition, ShakeRotation, ShakeScale };

class TweenAnimation : public Component {
public:
    std::string id;
    TweenAnimKind kind = TweenAnimKind::AnchoredPosition;
    Vec3 endValue{};   // position/scale/rotation end, fade end in x, or shake strength per axis
    float duration = 1;
    float delay = 0;
    Ease ease = Ease::OutQuad;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    int vibrato = 10;
    bool autoPlay = false;
    bool unscaled = false; // real time: plays on through an ad break's time scale
    TweenHandle tween() const { return m_tween; }

protected:
    void onAwake() override;
    void onDestroy() override;

private:
    TweenHandle m_tween;
};

} // namespace cw
