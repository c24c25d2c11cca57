/*
 * Builds and evaluates a curve from cubic Hermite pieces between neighbouring keys. The
 * constructor and AddKey keep keys_ ordered by time, which the binary searches rely on.
 */
#include "platform/keyframe_curve.h"

#include <algorithm>
#include <cmath>

namespace lumen {

KeyframeCurve::KeyframeCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

KeyframeCurve KeyframeCurve::Linear(double t0, double v0, double t1, double v1) {
    double slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return KeyframeCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

KeyframeCurve KeyframeCurve::EaseInOut(double t0, double v0, double t1, double v1) {
    return KeyframeCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

void KeyframeCurve::AddKey(CurveKey key) {
    // A key goes after those with the same time; between the curve's ends, the last key at a
    // shared time gives the value there.
    auto at =
        std::upper_bound(keys_.begin(), keys_.end(), key.time, [](double t, const CurveKey& k) { return t < k.time; });
    keys_.insert(at, key);
}

double KeyframeCurve::Evaluate(double time) const {
    if (keys_.empty()) return 0;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    auto right =
        std::upper_bound(keys_.begin(), keys_.end(), time, [](double t, const CurveKey& k) { return t < k.time; });
    // The early returns leave a time strictly between the first and last key, so right is neither
    // begin() nor end().
    const CurveKey& k1 = *right;
    const CurveKey& k0 = *(right - 1);
    const double span = k1.time - k0.time;
    if (span <= 0) return k1.value;
    // Must come before the blend, where an infinite tangent times a zero weight would give NaN.
    if (std::isinf(k0.outTangent) || std::isinf(k1.inTangent)) return k0.value;
    const double t = (time - k0.time) / span;
    const double t2 = t * t, t3 = t2 * t;
    const double h00 = 2 * t3 - 3 * t2 + 1;
    const double h10 = t3 - 2 * t2 + t;
    const double h01 = -2 * t3 + 3 * t2;
    const double h11 = t3 - t2;
    // span turns slopes per unit of time into slopes per segment: Linear(0, 0, 2, 4) at time 1
    // gives 0 + 0.5 + 2 - 0.5 = 2.
    return h00 * k0.value + h10 * span * k0.outTangent + h01 * k1.value + h11 * span * k1.inTangent;
}

}  // namespace lumen
