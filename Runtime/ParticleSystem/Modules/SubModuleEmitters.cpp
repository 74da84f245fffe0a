// The sub-emitter list's live systems: it reads the particle system
// components it names, so it sits with them rather than with the module data.
#include <algorithm>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

// An upper bound for sizing the arrays, not the live count: two entries that both fail to resolve
// still give 2, though GetSubEmitters writes nothing for them.
size_t SubModule::GetSubEmittersCount() const
{
    if (subEmitters.size() == 1 && Object::IDToPointer(subEmitters[0].emitter.m_InstanceID) == nullptr)
        return 0;
    return subEmitters.size();
}

size_t SubModule::GetSubEmitters(ParticleSystem** systems, int32_t* properties, float* probabilities, size_t counts[kTypeCount]) const
{
    // Cleared before the enabled test, so a disabled module still leaves the caller valid zero
    // counts.
    std::fill(counts, counts + kTypeCount, size_t(0));
    if (!enabled)
        return 0;
    struct Live
    {
        const SubEmitterData* entry;
        ParticleSystem* system;
    };
    std::vector<Live> live;
    live.reserve(subEmitters.size());
    for (const SubEmitterData& entry : subEmitters)
    {
        // The cast also drops an id that resolves to some other kind of object.
        ParticleSystem* system = dynamic_cast<ParticleSystem*>(Object::IDToPointer(entry.emitter.m_InstanceID));
        const GameObject* owner = system != nullptr ? system->GetGameObjectPtr() : nullptr;
        if (owner != nullptr && owner->IsSelfActive())
            live.push_back({&entry, system});
    }
    // The first listed of equal entries survives.
    std::stable_sort(live.begin(), live.end(), [](const Live& a, const Live& b) {
        return a.entry->type != b.entry->type ? a.entry->type < b.entry->type : a.system->GetInstanceID() < b.system->GetInstanceID();
    });
    size_t written = 0;
    for (size_t i = 0; i < live.size(); ++i)
    {
        // Sorting has put repeats side by side, so comparing with the previous entry is enough.
        // Collision on system 9, birth on system 7 and collision on 9 again sort to 7, 9, 9: two
        // slots are written and counts become 1, 1, 0, 0, 0.
        if (i > 0 && live[i].system == live[i - 1].system && live[i].entry->type == live[i - 1].entry->type)
            continue;
        systems[written] = live[i].system;
        if (properties != nullptr)
            properties[written] = live[i].entry->properties;
        if (probabilities != nullptr)
            probabilities[written] = live[i].entry->emitProbability;
        // A type's slots begin at the sum of the counts before it.
        ++counts[live[i].entry->type];
        ++written;
    }
    return written;
}
