// Easing of view movements: every animation is a function of elapsed time over duration.
#pragma once

namespace lumen {

struct Easing {
    static double Clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
    /// s = 3t² − 2t³ on t clamped to 0..1.
    static double SmoothStep(double t) {
        t = Clamp01(t);
        return t * t * (3 - 2 * t);
    }
    /// t clamped to 0..1.
    static double Linear(double t) { return Clamp01(t); }
    /// a + (b − a)·t with t clamped to 0..1.
    static double Lerp(double a, double b, double t) { return a + (b - a) * Clamp01(t); }
    static double LerpUnclamped(double a, double b, double t) { return a + (b - a) * t; }
    /// Where v lies between a and b, clamped to 0..1; 0 when a equals b.
    static double InverseLerp(double a, double b, double v) { return a == b ? 0 : Clamp01((v - a) / (b - a)); }
};

}  // namespace lumen
