// A small CPU particle emitter drawn as a child of the element tree. An effect is described by
// data (ParticleEffectDescription, read from resources/Particles/*.json) and runs in its
// element's own space: emission shapes use the element's rectangle, so an effect placed
// under an element takes that element's position, scale and rotation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/json_record.h"
#include "platform/ui/element.h"

namespace lumen {

struct ParticleEffectDescription {
    std::string name;
    bool looping = true;
    float duration = 5.0f;       // seconds of emission for a one-shot effect
    bool prewarm = false;        // starts as if it had been running for a whole lifetime
    float emissionRate = 10.0f;  // particles per second
    int32_t burst = 0;           // particles emitted at once when it starts
    int32_t maxParticles = 300;
    std::string shape = "point";  // point, circle, rect, top_edge, bottom_edge, left_edge, right_edge
    float radius = 0.0f;          // for point and circle
    float margin = 0.0f;          // edges reach this far past the rectangle's corners (slanted rain)
    float lifetimeMin = 2.0f, lifetimeMax = 3.0f;
    float speedMin = 50.0f, speedMax = 100.0f;  // units per second
    float direction = 90.0f;                    // degrees, counter-clockwise from +x
    float spread = 0.0f;                        // degrees around the direction
    float sizeMin = 10.0f, sizeMax = 20.0f;
    float endSize = 1.0f;  // size at the end of life, as a factor
    float aspect = 1.0f;   // width over height
    float rotationMin = 0.0f, rotationMax = 0.0f;
    float spinMin = 0.0f, spinMax = 0.0f;              // degrees per second
    float gravityX = 0.0f, gravityY = 0.0f;            // units per second squared
    float drag = 0.0f;                                 // fraction of speed lost per second
    float swayAmplitude = 0.0f, swayFrequency = 0.0f;  // side-to-side drift (units/s, Hz)
    std::string startColor = "#FFFFFF";
    std::string endColor = "#FFFFFF";
    float fadeIn = 0.1f, fadeOut = 0.3f;  // fractions of the lifetime
    std::string texture = "soft";         // soft, disc, flake, streak, spark, petal
    float stretch = 0.0f;                 // lengthens along the motion by speed x stretch
    bool additive = false;
};

LUMEN_RECORD(ParticleEffectDescription, name, looping, duration, prewarm, emissionRate, burst, maxParticles, shape,
             radius, margin, lifetimeMin, lifetimeMax, speedMin, speedMax, direction, spread, sizeMin, sizeMax, endSize,
             aspect, rotationMin, rotationMax, spinMin, spinMax, gravityX, gravityY, drag, swayAmplitude, swayFrequency,
             startColor, endColor, fadeIn, fadeOut, texture, stretch, additive)

class ParticleEffect : public Element {
public:
    explicit ParticleEffect(ParticleEffectDescription description);

    const ParticleEffectDescription& Description() const { return desc_; }
    /// The same seed gives the same particles (tests); by default it comes from the name.
    void SetSeed(uint32_t seed);

    /// Starts emitting (from the beginning of its duration); true once made.
    void Play();
    /// Stops emitting; particles in the air live on unless cleared.
    enum class StopMode { KeepParticles, Clear };
    void Stop(StopMode mode = StopMode::KeepParticles);
    void Clear() { particles_.clear(); }
    bool IsEmitting() const { return emitting_; }
    /// Emitting, or some particle still alive.
    bool IsAlive() const { return emitting_ || !particles_.empty(); }
    size_t ParticleCount() const { return particles_.size(); }

    /// Advances the effect by `seconds` in steps of at most `step` (prewarm, tests).
    void Simulate(float seconds, float step = 1.0f / 30.0f);

    void Tick(const FrameTime& time) override;
    void Draw(DrawContext& ctx) const override;

    /// The built-in particle pictures (64 x 64, white with alpha), made on first use.
    static ImagePtr Texture(const std::string& name);

private:
    struct Particle {
        Vec2 position, velocity;
        float age = 0, life = 1, size = 1, rotation = 0, spin = 0, swayPhase = 0;
    };
    float RandomUnit();
    float RandomRange(float a, float b) { return a + (b - a) * RandomUnit(); }
    void Emit();
    void Advance(float dt);
    Vec2 EmitPosition();

    ParticleEffectDescription desc_;
    ImagePtr texture_;
    Color start_, end_;
    std::vector<Particle> particles_;
    uint32_t rng_ = 1;
    bool emitting_ = true;
    bool prewarmed_ = false;
    float elapsed_ = 0.0f;
    float emitDebt_ = 0.0f;
};

}  // namespace lumen
