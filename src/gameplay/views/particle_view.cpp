/*
 * Builds one group per library effect, all stopped, and switches between them by name.
 * SetParticles looks the group up, stops every group and then starts the one found, so effects are
 * not layered by successive calls. No current name is stored: Playing asks the effects themselves.
 */
#include "gameplay/views/particle_view.h"

#include "platform/debug_log.h"
#include "platform/ui/particle_library.h"
#include "story/text_utils.h"

namespace lumen {

void ParticleSystemGroup::StartEffect() {
    for (auto& effect : ParticleSystems) {
        // StopEffect does not hide the element again, so visibility alone does not tell whether an
        // effect is playing.
        effect->SetVisible(true);
        effect->Play();
    }
}

void ParticleSystemGroup::StopEffect() {
    for (auto& effect : ParticleSystems) effect->Stop();
}

ParticleView::ParticleView(Element& parent) {
    const ParticleLibrary& library = ParticleLibrary::BuiltIn();
    for (const std::string& name : library.Names()) {
        std::shared_ptr<ParticleEffect> effect = library.Create(name);
        if (!effect) continue;
        effect->Stretch();
        effect->Stop(ParticleEffect::StopMode::Clear);
        parent.Adopt(effect);
        ParticleSystemGroup group;
        group.ParticleType = name;
        // The group shares ownership of the effect, which is also handed to the parent element.
        group.ParticleSystems.push_back(effect);
        _particleGroup.push_back(std::move(group));
    }
}

void ParticleView::SetParticles(const std::string& particleType) {
    const std::string wanted = ToLowerText(particleType);
    ParticleSystemGroup* found = nullptr;
    for (ParticleSystemGroup& group : _particleGroup) {
        // Case is ignored on both sides, and the first match wins if names differ only in case.
        if (!found && ToLowerText(group.ParticleType) == wanted) found = &group;
    }
    // Runs even when nothing was found, so an unknown name also ends the current effect.
    StopParticles();
    if (found) {
        found->StartEffect();
    } else {
        // "й" is written as и with a combining breve, as the message has always been logged.
        DebugLog::Warning("Эффект " + particleType + " не на\xD0\xB8\xCC\x86\xD0\xB4\xD0\xB5\xD0\xBD");
    }
}

void ParticleView::StopParticles() {
    for (ParticleSystemGroup& group : _particleGroup) group.StopEffect();
}

const ParticleSystemGroup* ParticleView::Playing() const {
    for (const ParticleSystemGroup& group : _particleGroup) {
        for (const auto& effect : group.ParticleSystems) {
            if (effect->IsEmitting()) return &group;
        }
    }
    return nullptr;
}

}  // namespace lumen
