// Sub-emitters: the list of other particle systems that the particles of
// this one make emit when they are born, collide, die or meet a trigger,
// with what each takes over from its parent particle and how likely it
// fires; and the query that turns the list into the live, distinct
// sub-emitter systems grouped by event.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystem;

extern const char kSubEmitterSystemTypeName[];

enum SubEmitterProperty : int32_t
{
    kSubEmitterInheritColor = 1,
    kSubEmitterInheritSize = 2,
    kSubEmitterInheritRotation = 4,
    kSubEmitterInheritLifetime = 8,
    kSubEmitterInheritDuration = 16,
};

struct SubEmitterData
{
    ParticleModuleReference<kSubEmitterSystemTypeName> emitter;
    int32_t type = 0;  // 0 birth, 1 collision, 2 death, 3 trigger, 4 manual
    int32_t properties = 0;
    float emitProbability = 1.0f;

    static const char* GetTypeString() { return "SubEmitterData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class SubModule : public ParticleSystemModule
{
public:
    static constexpr int kTypeCount = 5;

    explicit SubModule(MemLabelId) { SubModule::Reset(); }
    void Reset() override
    {
        enabled = false;
        subEmitters.clear();
    }
    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The distinct live sub-emitters (their systems resolve and their game
    // objects' own active flags are set), sorted by type and then instance
    // id, a system listed twice for one type written once; properties and
    // probabilities when asked.  counts gets the slots each type took.
    // Answers the slots written; a disabled module writes none.
    size_t GetSubEmitters(ParticleSystem** systems, int32_t* properties, float* probabilities, size_t counts[kTypeCount]) const;
    // At least what GetSubEmitters may write.
    size_t GetSubEmittersCount() const;

    std::vector<SubEmitterData> subEmitters;
};
