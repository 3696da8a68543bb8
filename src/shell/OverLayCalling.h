#pragma once
// The coin-fly overlay: a canvas of its own above the persistent one that survives scene loads. A level
// reward bursts 17 coins from `CenterPoint`; they scatter, then fly to the bucks counter and vanish. The
// balance is not touched here: the caller updates it by its own delayed call.
#include "platform/Engine.h"
#include "platform/ui/Ui.h"

#include <string>

// The coin-fly effect's driver: bursts `itemCount` coin pictures from a UI point, scatters them briefly
// around it and flies them to `target`. Coins live under this object's rect (a full-canvas rect centred
// on its canvas, so anchored positions are canvas points) and are destroyed on arrival.
class CoinBurst : public cw::Behaviour {
public:
    std::string coinSprite = "icon_coin";
    cw::Vec2 coinSize{80, 80}; // canvas units
    int itemCount = 17;
    cw::Ref<cw::GameObject> target;          // the bucks counter's coin; punched on each arrival
    float scatterMin = 90, scatterMax = 260; // scatter distance from the origin, canvas units
    float scatterSeconds = 0.4f;
    float flySeconds = 0.6f;
    float stagger = 0.035f; // seconds between two coins leaving for the counter

    // Starts a burst of `itemCount` coins from `origin`'s pivot.
    void burst(cw::GameObject* origin);
    // Coins still on their way.
    int liveCoins() const;

private:
    cw::Vec2 localPoint(const cw::GameObject* o) const;
};

class OverLayCalling : public cw::Behaviour {
public:
    static cw::Ref<OverLayCalling> Instance;

    cw::Ref<CoinBurst> CoinsExample;
    cw::Ref<cw::GameObject> CenterPoint;          // origin of a level reward's coins
    cw::Ref<cw::GameObject> CenterPointspinWheel; // origin for MoveBucksSpinWheel

    void MoveBucks();
    void MoveBucksSpinWheel(int MoveNoToSpown);

protected:
    void onAwake() override;
    void onDestroy() override;
};
