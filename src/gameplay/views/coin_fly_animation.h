// The animation of every coin reward: coins that grow in around a button, wait, fly to the coin
// counter on an ease curve, bump and shrink away (CoinFlyAnimation), and a short panel that
// says coins were received (CoinPanelAnimation). Both run on the scene's scheduler and clock
// and stop with their scene; coins come from a pool that keeps ten ready.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/image.h"
#include "platform/routine.h"
#include "platform/scheduler.h"
#include "platform/ui/element.h"
#include "platform/ui/image_element.h"
#include "platform/ui/vec2.h"

namespace lumen {

class GameClock;

class CoinFlyAnimation {
public:
    /// Coins move inside `spawnContainer` (they are its children, drawn over its other children
    /// when the container is the top-most layer) and fly to `destination`. Both elements and
    /// the scheduler must outlive the object.
    CoinFlyAnimation(Element& spawnContainer, Element& destination, Scheduler& scheduler, const GameClock& clock);
    ~CoinFlyAnimation();
    CoinFlyAnimation(const CoinFlyAnimation&) = delete;
    CoinFlyAnimation& operator=(const CoinFlyAnimation&) = delete;

    /// The picture of one coin; a gold disc drawn here when none is given.
    SpritePtr _coinPrefab;
    Vec2 _spawnScatter{-60.0f, 60.0f};
    float _spawnScaleDuration = 0.1f;
    float _spawnDelay = 0.1f;
    float _launchDelay = 0.35f;
    float _flightDuration = 0.8f;
    float _arriveScale = 1.2f;
    float _arrivePunchDuration = 0.12f;
    float _arriveShrinkDuration = 0.15f;
    Vec2 _coinSize{56.0f, 56.0f};

    static constexpr size_t kPoolReady = 10;
    static constexpr size_t kPoolMax = 10000;

    /// Flies ResolveSpawnCount(amount) coins from `from`'s place; nothing for 0 or less.
    void ApplyAnimation(const Element& from, int32_t amount);
    static int32_t ResolveSpawnCount(int32_t requested);

    /// Stops every flight and puts every coin back in the pool (the object was disabled).
    void Disable();

    /// Coins in flight now; flights started so far (tests, the input script).
    const std::vector<ImageElement*>& ActiveCoins() const { return _activeCoins; }
    int32_t flightsStarted = 0;
    /// Coins that reached the counter so far.
    int32_t coinsArrived = 0;

private:
    Routine SpawnLogic(Vec2 from, int32_t count);
    Routine CoinRoutine(ImageElement* coin, Vec2 start, Vec2 end);
    Routine ScaleTo(ImageElement* coin, float from, float to, float duration);
    ImageElement* TakeCoin();
    void ReturnCoin(ImageElement* coin);
    Vec2 ContainerPoint(const Element& element) const;

    Element& _spawnContainer;
    Element& _destination;
    Scheduler& scheduler_;
    const GameClock& clock_;
    std::vector<ImageElement*> _pool;
    std::vector<ImageElement*> _activeCoins;
    std::vector<RoutineHandle> routines_;
};

/// "Coins received": the panel fades in, stays, fades out and hides.
class CoinPanelAnimation {
public:
    /// `rootObject` is hidden at once.
    CoinPanelAnimation(Element& rootObject, Scheduler& scheduler, const GameClock& clock);

    float _durationOfFade = 0.25f;
    float _durationOfShow = 1.5f;

    /// Starts the show unless one runs.
    void ShowPanel();
    /// The panel object was disabled: the show stops, the panel hides at full opacity.
    void Disable();
    bool Showing() const { return running_.IsRunning(); }
    Element& Root() const { return _rootObject; }

private:
    Routine Show();
    Routine Fade(float from, float to);

    Element& _rootObject;
    Scheduler& scheduler_;
    const GameClock& clock_;
    RoutineHandle running_;
};

}  // namespace lumen
