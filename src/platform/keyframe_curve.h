// A curve through key points with tangents (cubic Hermite segments), as designers draw easing
// and movement profiles: before the first key its value holds, after the last key likewise.
#pragma once

#include <vector>

namespace lumen {

struct CurveKey {
    double time = 0;
    double value = 0;
    /// Slopes (value per unit of time) arriving at and leaving the key. An infinite slope makes
    /// the segment a step: it holds the left key's value until the right key.
    double inTangent = 0;
    double outTangent = 0;
};

class KeyframeCurve {
public:
    KeyframeCurve() = default;
    /// Keys are sorted by time.
    explicit KeyframeCurve(std::vector<CurveKey> keys);

    /// Straight line from (0, 0) to (1, 1).
    static KeyframeCurve Linear(double timeStart = 0, double valueStart = 0, double timeEnd = 1, double valueEnd = 1);
    /// Flat tangents at both ends (an ease in and out).
    static KeyframeCurve EaseInOut(double timeStart = 0, double valueStart = 0, double timeEnd = 1,
                                   double valueEnd = 1);

    void AddKey(CurveKey key);
    const std::vector<CurveKey>& keys() const { return keys_; }

    /// 0 for a curve without keys.
    double Evaluate(double time) const;

private:
    std::vector<CurveKey> keys_;
};

}  // namespace lumen
