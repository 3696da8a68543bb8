/*
 * Records the resting pose once on awake, then replays the arrival towards it on each enable, with
 * the breathing chained to the arrival's completion.
 */
#include "shell/Appear.h"

#include "platform/tween/Tweens.h"
#include "shell/GameFeedback.h"

using namespace cw;

Appear::Appear() {
    expose("playAppearSound", &Appear::playAppearSound);
}

void Appear::onAwake() {
    GameObject* o = gameObject();
    m_restScale = o->localScale();
    if (o->isRect()) m_restAnchored = o->anchoredPosition();
}

void Appear::onEnable() {
    GameObject* o = gameObject();
    // An endless breathing left from the previous activation would compete with the new tween for
    // the scale.
    tween::kill(o);
    TweenHandle t;
    if (kind == Kind::Pop) {
        o->setLocalScale(Vec3{0, 0, 0});
        t = tween::scale(o, m_restScale, duration).ease(Ease::OutBack).delay(delay);
    } else {
        // A slide animates position only, so a scale left mid-breath has to be reset here.
        o->setLocalScale(m_restScale);
        o->setAnchoredPosition(m_restAnchored + Vec3{slideFrom, 0});
        t = tween::anchorPos(o, m_restAnchored, duration).ease(Ease::OutBack).delay(delay);
    }
    if (pulse > 0) {
        Ref<GameObject> self(o);
        const Vec3 big = m_restScale * (1 + pulse);
        t.onComplete([self, big] {
            if (self) tween::scale(self.get(), big, 0.7f).ease(Ease::InOutSine).loops(-1, LoopType::Yoyo);
        });
    }
    if (sound) invoke("playAppearSound", delay);
}

void Appear::playAppearSound() {
    GameFeedback::playEffect(sound);
}
