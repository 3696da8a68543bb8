/*
 * Spawns coin pictures at a UI point, scatters them in a ring and sends them one after another to
 * a target, the flight being started by the completion callback of the scatter tween. The two
 * entry points of the overlay set the coin count on one shared burst component and start it from
 * their own origin. Nothing here waits for the coins; callers reach the overlay through a static
 * instance, claimed on awake and released on destroy.
 */
#include "shell/OverLayCalling.h"

#include "platform/tween/Tweens.h"

#include <cmath>

using namespace cw;

Ref<OverLayCalling> OverLayCalling::Instance;

// --- CoinBurst ---------------------------------------------------------------------------------

Vec2 CoinBurst::localPoint(const GameObject* o) const {
    return gameObject()->inverseTransformPoint(o->position()).xy();
}

void CoinBurst::burst(GameObject* origin) {
    if (!origin) return;
    GameObject* self = gameObject();
    Random& rng = engine().random();
    const Vec2 from = localPoint(origin);
    // Taken once per burst, so a later change of `target` does not redirect coins already out.
    Ref<GameObject> targetRef = target;
    for (int i = 0; i < itemCount; ++i) {
        GameObject* coin = engine().createRect("coin", self);
        coin->setSizeDelta(coinSize);
        coin->setAnchoredPosition(from);
        coin->setLocalScale(0.2f);
        auto* img = coin->addComponent<Image>();
        img->sprite = coinSprite;
        // Coins must not take pointer presses meant for the buttons beneath them.
        img->raycastTarget = false;

        // Scatter: an even spread of directions with a little jitter, popping to full size.
        const float angle =
            (float(i) + rng.range(-0.35f, 0.35f)) * 6.2831853f / float(std::max(1, itemCount));
        const float dist = rng.range(scatterMin, scatterMax);
        // With 17 coins the directions lie about 21 degrees apart and the jitter is at most 7.4
        // either way, so neighbours keep their order.
        const Vec2 spot = from + Vec2{std::cos(angle), std::sin(angle)} * dist;
        tween::scale(coin, 1, scatterSeconds).ease(Ease::OutBack);
        tween::localRotate(coin, Vec3{0, 0, rng.range(-40.0f, 40.0f)}, scatterSeconds);

        // Then, one after another, off to the counter.
        Ref<GameObject> coinRef(coin);
        // The callbacks run later, when the coin or this component may be gone, so they carry
        // references and test them first.
        Ref<CoinBurst> me(this);
        // Counted from the end of the scatter: with the default stagger coin 0 waits 0.1 s and
        // coin 16 waits 0.66 s.
        const float wait = 0.1f + stagger * float(i);
        const float fly = flySeconds;
        tween::anchorPos(coin, spot, scatterSeconds)
            .ease(Ease::OutCubic)
            .onComplete([coinRef, me, targetRef, wait, fly] {
                if (!coinRef || !me) return;
                GameObject* c = coinRef.get();
                // Read when the scatter ends, so a target that moved meanwhile is still hit.
                // Without one the coin shrinks where it is.
                const Vec2 to = targetRef ? me->localPoint(targetRef.get()) : c->anchoredPosition().xy();
                tween::scale(c, 0.6f, fly).ease(Ease::InQuad).delay(wait);
                tween::anchorPos(c, to, fly).ease(Ease::InBack).delay(wait).onComplete([coinRef, targetRef] {
                    if (targetRef) {
                        // Coins arrive closer together than a punch lasts, so the running punch is
                        // ended before the next starts.
                        tween::kill(targetRef.get(), true);
                        tween::punchScale(targetRef.get(), 0.25f, 0.25f);
                    }
                    if (coinRef) coinRef->engine().destroy(coinRef.get());
                });
            });
    }
}

int CoinBurst::liveCoins() const {
    int n = 0;
    // A coin whose destruction is requested can still be listed as a child, hence the extra test.
    for (GameObject* c : gameObject()->children())
        if (!c->isDestroyRequested() && c->name() == "coin") ++n;
    return n;
}

// --- OverLayCalling ----------------------------------------------------------------------------

void OverLayCalling::onAwake() {
    if (Instance && Instance.get() != this) {
        engine().destroy(gameObject());
        return;
    }
    Instance = this;
    gameObject()->markDontDestroyOnLoad();
}

void OverLayCalling::onDestroy() {
    // A duplicate destroyed by onAwake also comes through here and must not clear the real
    // instance.
    if (Instance.get() == this) Instance.reset();
}

void OverLayCalling::MoveBucks() {
    if (!CoinsExample) return;
    // Set on each call, because MoveBucksSpinWheel leaves its own count on the same component.
    CoinsExample->itemCount = 17;
    CoinsExample->burst(CenterPoint.get());
}

void OverLayCalling::MoveBucksSpinWheel(int MoveNoToSpown) {
    if (!CoinsExample) return;
    CoinsExample->itemCount = MoveNoToSpown;
    CoinsExample->burst(CenterPointspinWheel.get());
}
