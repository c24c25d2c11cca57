/*
 * Flies pooled coin pictures from an element to a counter, and fades a panel in and out, with both
 * effects run as coroutines on the scheduler. ApplyAnimation turns an amount into a coin count and
 * starts SpawnLogic, which takes coins from the pool at intervals and starts a CoinRoutine for
 * each. That routine grows, flies, bumps and shrinks its coin, then returns it. Handles of
 * spawners and coins share routines_, so stopping that list halts both kinds. A coin is in either
 * _pool or _activeCoins, and TakeCoin and ReturnCoin move it between them.
 */
#include "gameplay/views/coin_fly_animation.h"

#include <algorithm>
#include <cmath>

#include "platform/easing.h"
#include "platform/game_clock.h"
#include "platform/random.h"

namespace lumen {
namespace {

/// A gold disc with a darker rim, for screens that give no coin picture.
SpritePtr DrawnCoin() {
    // Built on the first call and shared by later ones, so the pixels are computed once.
    static const SpritePtr coin = [] {
        constexpr int kSize = 48;
        auto image = std::make_shared<Image>();
        image->width = kSize;
        image->height = kSize;
        image->pixels.assign(size_t(kSize * kSize * 4), 0);
        // 47 / 2 = 23.5 lies between the two middle pixels, which keeps the disc symmetrical; d is
        // then 0 at the centre and 1 at the edge.
        const float centre = (kSize - 1) / 2.0f;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const float d = std::hypot(float(x) - centre, float(y) - centre) / centre;
                if (d > 1.0f) continue;
                uint8_t* p = &image->pixels[size_t((y * kSize + x) * 4)];
                const bool rim = d > 0.78f;
                p[0] = rim ? 196 : 244;
                p[1] = rim ? 140 : 198;
                p[2] = rim ? 52 : 92;
                // Alpha drops only in the last 1/48 of the radius, which softens the edge: d = 0.5
                // clamps to 1 and gives 255, while d = 0.99 gives 0.48 * 255, cut to 122.
                p[3] = uint8_t(std::clamp((1.0f - d) * kSize, 0.0f, 1.0f) * 255);
            }
        }
        auto sprite = std::make_shared<Sprite>();
        sprite->image = image;
        sprite->width = kSize;
        sprite->height = kSize;
        return SpritePtr(sprite);
    }();
    return coin;
}

}  // namespace

// [SECTION] Coin flight

CoinFlyAnimation::CoinFlyAnimation(Element& spawnContainer, Element& destination, Scheduler& scheduler,
                                   const GameClock& clock)
    : _spawnContainer(spawnContainer), _destination(destination), scheduler_(scheduler), clock_(clock) {}

// The coroutines use this object's members, so none may resume after it is gone.
CoinFlyAnimation::~CoinFlyAnimation() {
    for (const RoutineHandle& routine : routines_) routine.Stop();
}

int32_t CoinFlyAnimation::ResolveSpawnCount(int32_t requested) {
    if (requested <= 0) return 0;
    if (requested <= 10) return requested;
    // Integer division rounds down to whole tens before the cap: 19 gives 10, 25 gives 20 and 500
    // gives 20.
    return std::min(requested / 10 * 10, 20);
}

void CoinFlyAnimation::ApplyAnimation(const Element& from, int32_t amount) {
    const int32_t count = ResolveSpawnCount(amount);
    if (count <= 0) return;
    ++flightsStarted;
    // Finished flights leave stale handles behind; drop them before adding one.
    std::erase_if(routines_, [](const RoutineHandle& r) { return !r.IsRunning(); });
    routines_.push_back(scheduler_.Start(SpawnLogic(ContainerPoint(from), count)));
}

Vec2 CoinFlyAnimation::ContainerPoint(const Element& element) const {
    // The element's centre, whatever its pivot, in the container's own space.
    const Rect bounds = element.WorldBounds();
    return _spawnContainer.WorldToLocal({bounds.x + bounds.width / 2, bounds.y + bounds.height / 2});
}

void CoinFlyAnimation::Disable() {
    for (const RoutineHandle& routine : routines_) routine.Stop();
    routines_.clear();
    // Loops over a copy because ReturnCoin erases from _activeCoins. The routines are stopped
    // first, or one could go on moving a coin that is back in the pool.
    for (ImageElement* coin : std::vector<ImageElement*>(_activeCoins)) ReturnCoin(coin);
}

ImageElement* CoinFlyAnimation::TakeCoin() {
    if (_pool.empty()) {
        const size_t made = _spawnContainer.Children().size();
        // Ten coins are made at once only while the container has no children; otherwise the pool
        // grows by one coin when it runs dry.
        const size_t batch = _activeCoins.empty() && made == 0 ? kPoolReady : 1;
        for (size_t i = 0; i < batch && _activeCoins.size() + _pool.size() < kPoolMax; ++i) {
            auto& coin = _spawnContainer.Add<ImageElement>(_coinPrefab ? _coinPrefab : DrawnCoin());
            coin.SetName("coin");
            coin.SetSize(_coinSize);
            coin.SetVisible(false);
            _pool.push_back(&coin);
        }
        // Still empty means active and pooled coins have reached kPoolMax; SpawnLogic then ends
        // its flight early.
        if (_pool.empty()) return nullptr;
    }
    ImageElement* coin = _pool.back();
    _pool.pop_back();
    coin->SetVisible(true);
    coin->SetAsLastSibling();
    _activeCoins.push_back(coin);
    return coin;
}

// The coin must be active: returning it twice would list it twice in the pool and hand it to two
// routines.
void CoinFlyAnimation::ReturnCoin(ImageElement* coin) {
    coin->SetVisible(false);
    std::erase(_activeCoins, coin);
    _pool.push_back(coin);
}

Routine CoinFlyAnimation::SpawnLogic(Vec2 from, int32_t count) {
    // The target is read once for the whole flight, so coins do not follow a counter that moves
    // later.
    const Vec2 end = ContainerPoint(_destination);
    for (int32_t i = 0; i < count; ++i) {
        // The first coin does not wait, so ten coins at the default 0.1 s delay are spread over
        // 0.9 s.
        if (i > 0) co_await WaitSeconds(_spawnDelay);
        // _spawnScatter is a lowest and highest offset, not an x and y pair: both axes draw from
        // the same range, cut to whole units.
        const Vec2 offset{float(Random::Range(int32_t(_spawnScatter.x), int32_t(_spawnScatter.y) + 1)),
                          float(Random::Range(int32_t(_spawnScatter.x), int32_t(_spawnScatter.y) + 1))};
        ImageElement* coin = TakeCoin();
        if (!coin) break;
        routines_.push_back(scheduler_.Start(CoinRoutine(coin, from + offset, end)));
    }
}

Routine CoinFlyAnimation::CoinRoutine(ImageElement* coin, Vec2 start, Vec2 end) {
    coin->SetLocalPosition(start);
    coin->SetScale(0.0f);
    co_await ScaleTo(coin, 0.0f, 1.0f, _spawnScaleDuration);
    if (_launchDelay > 0) co_await WaitSeconds(_launchDelay);
    for (double t = 0;;) {
        // t is the share of the flight done, not seconds: at 0.8 s and 0.02 s frames it grows by
        // 0.025 a frame. The lower bound on the divisor keeps a zero duration from dividing by
        // zero.
        t += clock_.deltaTime() / std::max(1e-6, double(_flightDuration));
        const float s = float(Easing::SmoothStep(std::min(t, 1.0)));
        coin->SetLocalPosition(start + (end - start) * s);
        if (t >= 1.0) break;
        co_await WaitNextFrame();
    }
    coin->SetLocalPosition(end);
    co_await ScaleTo(coin, 1.0f, _arriveScale, _arrivePunchDuration);
    co_await ScaleTo(coin, _arriveScale, 0.0f, _arriveShrinkDuration);
    // Counted after the shrink, so a coin stopped by Disable does not count as arrived.
    ++coinsArrived;
    ReturnCoin(coin);
}

Routine CoinFlyAnimation::ScaleTo(ImageElement* coin, float from, float to, float duration) {
    if (duration <= 0) {
        coin->SetScale(to);
        co_return;
    }
    for (double elapsed = 0; elapsed < duration; elapsed += clock_.deltaTime()) {
        coin->SetScale(float(from + (to - from) * Easing::SmoothStep(elapsed / duration)));
        co_await WaitNextFrame();
    }
    // The loop ends before it draws the full duration, so the exact end value is set here.
    coin->SetScale(to);
}

// [SECTION] Coins-received panel

CoinPanelAnimation::CoinPanelAnimation(Element& rootObject, Scheduler& scheduler, const GameClock& clock)
    : _rootObject(rootObject), scheduler_(scheduler), clock_(clock) {
    _rootObject.SetVisible(false);
}

void CoinPanelAnimation::ShowPanel() {
    if (running_.IsRunning()) return;
    running_ = scheduler_.Start(Show());
}

void CoinPanelAnimation::Disable() {
    running_.Stop();
    // A stopped fade leaves the alpha part-way, so it is restored here.
    _rootObject.SetGroupAlpha(1.0f);
    _rootObject.SetVisible(false);
}

Routine CoinPanelAnimation::Show() {
    // Made transparent before it becomes visible, so the panel cannot flash at full opacity.
    _rootObject.SetGroupAlpha(0.0f);
    _rootObject.SetVisible(true);
    co_await Fade(0.0f, 1.0f);
    co_await WaitSeconds(_durationOfShow);
    co_await Fade(1.0f, 0.0f);
    _rootObject.SetVisible(false);
    _rootObject.SetGroupAlpha(1.0f);
}

Routine CoinPanelAnimation::Fade(float from, float to) {
    if (_durationOfFade > 0) {
        for (double t = 0; t < _durationOfFade; t += clock_.deltaTime()) {
            _rootObject.SetGroupAlpha(float(Easing::Lerp(from, to, t / _durationOfFade)));
            co_await WaitNextFrame();
        }
    }
    _rootObject.SetGroupAlpha(to);
}

}  // namespace lumen
