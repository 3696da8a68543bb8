#pragma once
// Tweens that read as sentences: target, property, end value, duration; then ease, delay, loops and
// completion on the returned handle. A tween runs in its target's engine; a null target is an error in
// the log and gives an inactive handle. Tweens of UI rects move their anchored position; `move*` moves the
// world position, `localMove*` the local one.
#include "platform/GameObject.h"
#include "platform/tween/Tween.h"

#include <functional>

namespace cw {
class Graphic;
class Image;
class CanvasGroup;
class AudioSource;
} // namespace cw

namespace cw::tween {

TweenHandle move(GameObject* o, Vec3 world, float duration);
TweenHandle moveX(GameObject* o, float x, float duration);
TweenHandle moveY(GameObject* o, float y, float duration);
TweenHandle localMove(GameObject* o, Vec3 local, float duration);
TweenHandle localMoveX(GameObject* o, float x, float duration);
TweenHandle localMoveY(GameObject* o, float y, float duration);
TweenHandle anchorPos(GameObject* o, Vec3 anchored, float duration);
TweenHandle anchorPos(GameObject* o, Vec2 anchored, float duration);
TweenHandle anchorPosX(GameObject* o, float x, float duration);
TweenHandle anchorPosY(GameObject* o, float y, float duration);
TweenHandle rotate(GameObject* o, Vec3 worldEuler, float duration);
TweenHandle localRotate(GameObject* o, Vec3 localEuler, float duration);
TweenHandle scale(GameObject* o, float uniform, float duration);
TweenHandle scale(GameObject* o, Vec3 s, float duration);
TweenHandle scaleX(GameObject* o, float x, float duration);
TweenHandle scaleY(GameObject* o, float y, float duration);
TweenHandle sizeDelta(GameObject* o, Vec2 size, float duration);
TweenHandle fade(Graphic* g, float alpha, float duration);
TweenHandle fade(CanvasGroup* g, float alpha, float duration);
TweenHandle color(Graphic* g, Color c, float duration);
TweenHandle fillAmount(Image* img, float amount, float duration);
TweenHandle volume(AudioSource* s, float volume, float duration);
// Any float: `target` decides the tween's engine, life and kill group.
TweenHandle value(Object* target, std::function<float()> get, std::function<void(float)> set, float to, float duration);
TweenHandle shakeAnchorPos(GameObject* o, float duration, Vec2 strength, int vibrato = 10);
TweenHandle shakeRotation(GameObject* o, float duration, Vec3 strength, int vibrato = 10);
TweenHandle shakeScale(GameObject* o, float duration, Vec3 strength, int vibrato = 10);
TweenHandle punchScale(GameObject* o, float amount, float duration);

// Kills the tweens of a target; with `complete`, they first jump to their final value and call back.
int kill(Object* target, bool complete = false);

} // namespace cw::tween
