/*
 * Simulates particles on the CPU and draws each as a tinted, textured quad. Tick moves time
 * through Advance, which emits new particles, integrates all of them and drops the expired ones;
 * Draw then derives colour, fade and size from each particle's age without changing any state. All
 * randomness comes from one generator state per effect, so the same seed, steps and element
 * rectangle replay the same particles. Textures are computed from shape formulas and shared
 * between effects through a locked cache.
 */
#include "platform/ui/particle_effect.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "platform/ui/draw_context.h"
#include "platform/ui/frame_time.h"

namespace lumen {
namespace {

constexpr int kTextureSize = 64;
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// 32-bit FNV-1a. Zero is replaced by 1 because the xorshift generator seeded from this would stay
// at zero forever.
uint32_t HashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h ? h : 1u;
}

// Smoothstep: 0 up to e0, 1 from e1 on, 0.5 halfway. The edges must differ, or the division breaks
// down. Callers use one minus this to fade a shape out.
float Smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

/// Alpha of a built-in shape at (x, y) in -1..1.
float ShapeAlpha(const std::string& name, float x, float y) {
    const float r = std::sqrt(x * x + y * y);
    if (name == "disc") return 1.0f - Smooth(0.85f, 1.0f, r);
    if (name == "flake") {
        // Six thin arms and a soft core.
        float arms = 0.0f;
        for (int k = 0; k < 6; ++k) {
            const float a = float(k) * std::numbers::pi_v<float> / 3.0f;
            // The point in the arm's own axes: distance along it and distance to its side. Only
            // positive distances count, so each of the six angles draws one arm, not a line
            // through the centre.
            const float along = x * std::cos(a) + y * std::sin(a);
            const float across = std::fabs(-x * std::sin(a) + y * std::cos(a));
            if (along > 0)
                arms = std::max(arms, (1.0f - Smooth(0.06f, 0.14f, across)) * (1.0f - Smooth(0.75f, 0.95f, along)));
        }
        const float core = 1.0f - Smooth(0.1f, 0.35f, r);
        return std::clamp(std::max(arms, core), 0.0f, 1.0f);
    }
    if (name == "streak") {
        const float across = 1.0f - Smooth(0.3f, 1.0f, std::fabs(x));
        const float along = 1.0f - Smooth(0.5f, 1.0f, std::fabs(y));
        return across * along * (0.55f + 0.45f * (1.0f - y) * 0.5f);
    }
    if (name == "spark") {
        const float core = std::exp(-r * r * 10.0f);
        const float cross = std::exp(-std::fabs(x) * 14.0f) * std::exp(-std::fabs(y) * 2.5f) +
                            std::exp(-std::fabs(y) * 14.0f) * std::exp(-std::fabs(x) * 2.5f);
        return std::clamp(core + 0.6f * cross, 0.0f, 1.0f) * (1.0f - Smooth(0.9f, 1.0f, r));
    }
    if (name == "petal") {
        // A drop shape: round at the bottom, pointed at the top.
        const float w = 0.62f * std::sqrt(std::max(0.0f, (1.0f - y) * 0.5f)) * (1.0f + y) * 0.9f;
        // The width reaches zero at both ends of the shape, and the next line divides by it.
        if (w <= 0.0f) return 0.0f;
        const float d = std::fabs(x) / w;
        return (1.0f - Smooth(0.85f, 1.0f, d)) * (1.0f - Smooth(0.92f, 1.0f, std::fabs(y)));
    }
    // "soft": a glow that fades out to the edge.
    const float a = std::exp(-r * r * 4.0f) * (1.0f - Smooth(0.8f, 1.0f, r));
    return std::clamp(a, 0.0f, 1.0f);
}

ImagePtr MakeTexture(const std::string& name) {
    auto img = std::make_shared<Image>();
    img->width = img->height = kTextureSize;
    img->pixels.resize(size_t(kTextureSize) * kTextureSize * 4);
    for (int py = 0; py < kTextureSize; ++py) {
        for (int px = 0; px < kTextureSize; ++px) {
            // Samples are taken at pixel centres, so column 0 gives x = -0.984. Rows run downwards
            // while y points up, so row 0 gives y = +0.984.
            const float x = (float(px) + 0.5f) / kTextureSize * 2.0f - 1.0f;
            const float y = 1.0f - (float(py) + 0.5f) / kTextureSize * 2.0f;
            uint8_t* p = img->pixels.data() + (size_t(py) * kTextureSize + size_t(px)) * 4;
            p[0] = p[1] = p[2] = 255;
            if (name == "petal") {
                // A little shading so petals read as curved.
                const uint8_t shade = uint8_t(255 - std::clamp(std::fabs(x) * 60.0f, 0.0f, 60.0f));
                p[1] = p[2] = shade;
                p[0] = 255;
            }
            p[3] = uint8_t(std::lround(ShapeAlpha(name, x, y) * 255.0f));
        }
    }
    return img;
}

Color ParseOr(const std::string& text, Color fallback) { return Color::Parse(text).value_or(fallback); }

}  // namespace

// The picture is made while the lock is held, so two threads asking for the same name share one
// image. An unknown name gets the soft glow under its own cache entry.
ImagePtr ParticleEffect::Texture(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, ImagePtr> cache;
    std::lock_guard lock(mutex);
    auto& slot = cache[name];
    if (!slot) slot = MakeTexture(name);
    return slot;
}

// The base class reads the name before the description is moved into desc_, so the body must use
// desc_ only. An end colour that does not parse falls back to the start colour.
ParticleEffect::ParticleEffect(ParticleEffectDescription description)
    : Element(description.name), desc_(std::move(description)) {
    texture_ = Texture(desc_.texture);
    start_ = ParseOr(desc_.startColor, Color::White());
    end_ = ParseOr(desc_.endColor, start_);
    desc_.maxParticles = std::clamp(desc_.maxParticles, 0, 10000);
    // The lower bound keeps the division by life in Draw finite, and the next line keeps the range
    // from being reversed.
    desc_.lifetimeMin = std::max(0.01f, desc_.lifetimeMin);
    desc_.lifetimeMax = std::max(desc_.lifetimeMin, desc_.lifetimeMax);
    rng_ = HashName(desc_.name);
    SetSizeDelta({0, 0});
    Play();
}

void ParticleEffect::SetSeed(uint32_t seed) { rng_ = seed ? seed : 1u; }

float ParticleEffect::RandomUnit() {
    // xorshift32: small, fast and the same on every machine.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result can be 0 but never reaches 1.
    return float(rng_ >> 8) / float(1u << 24);
}

// Resetting the elapsed time arms the burst again, and clearing the prewarm flag lets the next
// Tick run ahead once more. Particles already in the air are kept.
void ParticleEffect::Play() {
    emitting_ = true;
    elapsed_ = 0.0f;
    emitDebt_ = 0.0f;
    prewarmed_ = false;
}

void ParticleEffect::Stop(StopMode mode) {
    emitting_ = false;
    if (mode == StopMode::Clear) particles_.clear();
}

Vec2 ParticleEffect::EmitPosition() {
    const Rect r = LocalRect();
    const std::string& s = desc_.shape;
    if (s == "rect") return {RandomRange(r.XMin(), r.XMax()), RandomRange(r.YMin(), r.YMax())};
    const float m = desc_.margin;
    if (s == "top_edge") return {RandomRange(r.XMin() - m, r.XMax() + m), r.YMax()};
    if (s == "bottom_edge") return {RandomRange(r.XMin() - m, r.XMax() + m), r.YMin()};
    if (s == "left_edge") return {r.XMin(), RandomRange(r.YMin() - m, r.YMax() + m)};
    if (s == "right_edge") return {r.XMax(), RandomRange(r.YMin() - m, r.YMax() + m)};
    if (s == "circle") {
        const float a = RandomRange(0.0f, 2.0f * std::numbers::pi_v<float>);
        // The square root spreads particles evenly over the area: a random 0.25 gives half the
        // radius, and the disc inside that holds a quarter of the area.
        const float d = desc_.radius * std::sqrt(RandomUnit());
        return {std::cos(a) * d, std::sin(a) * d};
    }
    // The "point" shape and unknown names emit from the element's origin.
    return {};
}

void ParticleEffect::Emit() {
    if (int(particles_.size()) >= desc_.maxParticles) return;
    // The order of the random draws below is part of what a seed reproduces; adding or moving one
    // changes every later particle.
    Particle p;
    p.position = EmitPosition();
    const float angle = (desc_.direction + RandomRange(-0.5f, 0.5f) * desc_.spread) * kDegToRad;
    const float speed = RandomRange(desc_.speedMin, desc_.speedMax);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.life = RandomRange(desc_.lifetimeMin, desc_.lifetimeMax);
    p.size = RandomRange(desc_.sizeMin, desc_.sizeMax);
    p.rotation = RandomRange(desc_.rotationMin, desc_.rotationMax);
    p.spin = RandomRange(desc_.spinMin, desc_.spinMax);
    p.swayPhase = RandomRange(0.0f, 2.0f * std::numbers::pi_v<float>);
    particles_.push_back(p);
}

void ParticleEffect::Advance(float dt) {
    if (dt <= 0.0f) return;
    if (emitting_) {
        // Exactly zero only on the first step after Play, since each later step has added a
        // positive dt.
        if (elapsed_ == 0.0f) {
            for (int i = 0; i < desc_.burst; ++i) Emit();
        }
        elapsed_ += dt;
        // Carries fractions of a particle between steps: at 10 per second and 1/60 s steps, about
        // every sixth step emits one. The debt is paid even when the particle limit blocks Emit,
        // so no backlog bursts out later.
        emitDebt_ += desc_.emissionRate * dt;
        while (emitDebt_ >= 1.0f) {
            emitDebt_ -= 1.0f;
            Emit();
        }
        if (!desc_.looping && elapsed_ >= desc_.duration) emitting_ = false;
    }
    // Clamped at zero so that a long step with strong drag stops a particle instead of reversing
    // it.
    const float dragFactor = std::max(0.0f, 1.0f - desc_.drag * dt);
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.x += desc_.gravityX * dt;
        p.velocity.y += desc_.gravityY * dt;
        p.velocity *= dragFactor;
        Vec2 sway{};
        if (desc_.swayAmplitude != 0.0f) {
            sway.x = desc_.swayAmplitude *
                     std::sin(p.swayPhase + p.age * desc_.swayFrequency * 2.0f * std::numbers::pi_v<float>);
        }
        // Sway moves the position but is not stored in the velocity, so drag does not damp it and
        // the stretch in Draw ignores it.
        p.position += (p.velocity + sway) * dt;
        p.rotation += p.spin * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleEffect::Simulate(float seconds, float step) {
    // A zero or negative step would keep the loop from ever finishing.
    step = std::max(step, 1e-3f);
    while (seconds > 0.0f) {
        const float dt = std::min(step, seconds);
        Advance(dt);
        seconds -= dt;
    }
}

void ParticleEffect::Tick(const FrameTime& time) {
    // Prewarming waits for the first Tick, so a seed or size set after construction still counts.
    // One longest lifetime is enough to fill the air as in steady running.
    if (desc_.prewarm && emitting_ && !prewarmed_) {
        prewarmed_ = true;
        Simulate(desc_.lifetimeMax);
    }
    Advance(time.deltaTime);
    // Particles in the air (or an emitter between bursts) move the next frame too.
    if (IsAlive()) RequestFrame();
}

void ParticleEffect::Draw(DrawContext& ctx) const {
    if (particles_.empty()) return;
    const Color tint = GetColor();
    const BlendMode blend = desc_.additive ? BlendMode::Additive : BlendMode::Alpha;
    const Rect src{0, 0, float(kTextureSize), float(kTextureSize)};
    for (const Particle& p : particles_) {
        const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        float alpha = 1.0f;
        if (desc_.fadeIn > 0.0f && t < desc_.fadeIn) alpha = t / desc_.fadeIn;
        // The smaller of the two fades wins where they overlap. With fadeOut 0.3, a particle at t
        // = 0.85 has alpha 0.5.
        if (desc_.fadeOut > 0.0f && t > 1.0f - desc_.fadeOut) alpha = std::min(alpha, (1.0f - t) / desc_.fadeOut);
        Color c = Color::Lerp(start_, end_, t) * tint;
        c.a *= alpha;
        if (c.a <= 0.003f) continue;
        const float size = p.size * (1.0f + (desc_.endSize - 1.0f) * t);
        float w = size * desc_.aspect, h = size;
        float rotation = p.rotation;
        if (desc_.stretch > 0.0f) {
            const float speed = p.velocity.Length();
            // Speed lengthens the height, so the quad's y axis must point along the motion: moving
            // along +x gives a rotation of -90 degrees. Nearly still particles have no useful
            // direction and keep their own rotation.
            h += speed * desc_.stretch;
            // The streak's long side follows the motion.
            if (speed > 1e-3f) rotation = std::atan2(p.velocity.y, p.velocity.x) / kDegToRad - 90.0f;
        }
        const AffineTransform place = AffineTransform::Translate(p.position) * AffineTransform::Rotate(rotation);
        ctx.AddQuad(texture_, 0, src, {-w * 0.5f, -h * 0.5f, w, h}, c, blend, place);
    }
}

}  // namespace lumen
