// The particle effects a program has built in: every *.json description in a folder
// (resources/Particles by default), by name; Create makes a running copy of one.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/particle_effect.h"

namespace lumen {

class ParticleLibrary {
public:
    /// Reads every description in the folder; bad files are logged and skipped. A file's
    /// "name" names the effect, or its file name when it has none.
    static ParticleLibrary LoadFolder(const std::string& folder);
    /// resources/Particles, read once.
    static const ParticleLibrary& BuiltIn();

    void Add(ParticleEffectDescription description);
    const ParticleEffectDescription* Find(const std::string& name) const;
    std::vector<std::string> Names() const;
    size_t Size() const { return effects_.size(); }
    /// A new effect made from the named description; nullptr when there is none.
    std::shared_ptr<ParticleEffect> Create(const std::string& name) const;

private:
    std::map<std::string, ParticleEffectDescription> effects_;
};

}  // namespace lumen
