/*
 * Serializes the sub-emitter list and upgrades older data as it is read. Transferring the module
 * transfers the whole vector, and every entry in it runs its own transfer. The module and the
 * entries carry separate version numbers, so each upgrades by its own. The upgrade branches are
 * compiled for SafeBinaryReader alone.
 */
#include "Runtime/ParticleSystem/Modules/SubModule.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialize/TransferImplementation.h"

const char kSubEmitterSystemTypeName[] = "PPtr<ParticleSystem>";

template<class TransferFunction>
void SubEmitterData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(emitter, "emitter");
    // GetSubEmitters indexes its five counts with this value unchecked, so the range must stay
    // within kTypeCount.
    TransferClamped(transfer, type, "type", int32_t(0), int32_t(4));
    transfer.Transfer(properties, "properties");
    transfer.Transfer(emitProbability, "emitProbability");
    // A NaN stays: it fails every probability test, so it never emits.
    emitProbability = emitProbability < 0.0f ? 0.0f : (emitProbability > 1.0f ? 1.0f : emitProbability);
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // The lifetime and duration bits came later; older entries' bits
        // there meant nothing.
        if (transfer.IsVersionSmallerOrEqual(1))
            properties &= ~kSubEmitterInheritLifetime;
        // Version 1 data passes both tests: properties of 31 become 23, then 7. Version 2 data
        // loses only the duration bit, 31 becoming 15.
        if (transfer.IsVersionSmallerOrEqual(2))
            properties &= ~kSubEmitterInheritDuration;
    }
}

namespace
{
// The older form: two fixed slots per event, each a plain reference.
struct OldSubEmitterSlots
{
    const char* name;
    int32_t type;
};
const OldSubEmitterSlots kOldSlots[] = {{"subEmitterBirth", 0},     {"subEmitterBirth1", 0}, {"subEmitterCollision", 1},
                                        {"subEmitterCollision1", 1}, {"subEmitterDeath", 2},  {"subEmitterDeath1", 2}};
}

template<class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(subEmitters, "subEmitters");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // The list is rebuilt from the old slots alone, so anything it held before must go
            // first.
            subEmitters.clear();
            for (const OldSubEmitterSlots& slot : kOldSlots)
            {
                ParticleModuleReference<kSubEmitterSystemTypeName> reference;
                transfer.Transfer(reference, slot.name);
                if (reference.m_InstanceID == 0)
                    continue;
                // The old slots give only a reference and an event; inherited properties stay 0
                // and the probability stays 1.
                SubEmitterData entry;
                entry.emitter = reference;
                entry.type = slot.type;
                subEmitters.push_back(entry);
            }
            // The list is left with one null entry rather than none; GetSubEmittersCount counts a
            // lone unresolved entry as zero.
            if (subEmitters.empty())
                subEmitters.push_back(SubEmitterData());
        }
    }
}
ZERUZ_INSTANTIATE_TRANSFER(SubModule)
