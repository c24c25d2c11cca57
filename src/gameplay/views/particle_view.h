// Named groups of particle effects laid over the whole scene; one group plays at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/element.h"
#include "platform/ui/particle_effect.h"

namespace lumen {

struct ParticleSystemGroup {
    std::string ParticleType;
    std::vector<std::shared_ptr<ParticleEffect>> ParticleSystems;

    void StartEffect();
    void StopEffect();
};

class ParticleView {
public:
    /// Makes one group per effect of the built-in library under `parent`, named after it.
    explicit ParticleView(Element& parent);

    std::vector<ParticleSystemGroup> _particleGroup;

    void SetParticles(const std::string& particleType);
    void StopParticles();
    /// The group playing now, or none.
    const ParticleSystemGroup* Playing() const;
};

}  // namespace lumen
