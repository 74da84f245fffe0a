/*
 * Keeps a particle system's playback clock and owns the temporary job memory of a single update.
 * The context only borrows the system, read-only state and state it is given, but owns its two
 * buffers and the force entries' references. Either allocation call may be repeated, which
 * invalidates the pointer it returned before.
 */
#include "Runtime/ParticleSystem/ParticleSystemState.h"

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/ParticleSystem/ForceFieldSettingsBlock.h"

ParticleSystemState::ParticleSystemState(MemLabelId label) : emissionBatches(label), coreArray(label)
{
    matrix.SetIdentity();
    localToWorld.SetIdentity();
    worldToLocal.SetIdentity();
    matrix3x3.SetIdentity();
}

void ParticleSystemState::AdvanceTime(float lengthInSec, bool looping, float timeStep)
{
    t += timeStep;
    if (looping)
    {
        // The comparison is strict, so t may rest exactly on the duration. With a length of 5, t =
        // 4.75 and a step of 0.5 give 5.25, which wraps to 0.25 and counts one loop.
        if (t > lengthInSec)
        {
            t -= lengthInSec;
            ++numLoops;
        }
    }
    else if (t > lengthInSec)
        t = lengthInSec;
}

ParticleSystemUpdateContext::ParticleSystemUpdateContext(ParticleSystem* aSystem, const ParticleSystemReadOnlyState* aReadOnlyState,
                                                         ParticleSystemState* aState, float aDeltaTime)
    : system(aSystem), readOnlyState(aReadOnlyState), state(aState), deltaTime(aDeltaTime), externalForces(kMemTempJobAlloc)
{
}

ParticleSystemUpdateContext::~ParticleSystemUpdateContext()
{
    if (subEmitters != nullptr)
        ZERUZ_FREE(kMemTempJobAlloc, subEmitters);
    subEmitters = nullptr;
    if (collisionScratch != nullptr)
        ZERUZ_FREE(kMemTempJobAlloc, collisionScratch);
    collisionScratch = nullptr;
    collisionScratchCount = 0;
    for (ParticleExternalForceEntry& e : externalForces)
        if (e.sharedSettings != nullptr)
        {
            // Each non-null entry gives back one reference here, so code adding an entry must have
            // taken one for it.
            e.sharedSettings->Release();
            e.sharedSettings = nullptr;
        }
    externalForces.clear();
    externalForces.shrink_to_fit();
}

SubEmitterEntry* ParticleSystemUpdateContext::AllocateSubEmitters(size_t count)
{
    if (subEmitters != nullptr)
        ZERUZ_FREE(kMemTempJobAlloc, subEmitters);
    subEmitters = count > 0 ? static_cast<SubEmitterEntry*>(ZERUZ_MALLOC_ALIGNED(kMemTempJobAlloc, count * sizeof(SubEmitterEntry), alignof(SubEmitterEntry)))
                            : nullptr;
    subEmitterCount = count;
    // The per-type views are cleared with every new buffer, so callers must fill them again; the
    // entries themselves start uninitialized.
    for (int i = 0; i < kSubEmitterTypeCount; ++i)
    {
        subEmittersByType[i] = nullptr;
        subEmitterCountByType[i] = 0;
    }
    return subEmitters;
}

void* ParticleSystemUpdateContext::AllocateCollisionScratch(size_t bytes)
{
    if (collisionScratch != nullptr)
        ZERUZ_FREE(kMemTempJobAlloc, collisionScratch);
    collisionScratch = bytes > 0 ? ZERUZ_MALLOC(kMemTempJobAlloc, bytes) : nullptr;
    // Despite its name, this count is in bytes, not elements.
    collisionScratchCount = bytes;
    return collisionScratch;
}
