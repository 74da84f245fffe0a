/*
 * Keeps the settings for particle lights, decides which new particles carry one, and gives back
 * the light records a pool holds. Records are released through a function installed at run time,
 * which the pool's destructor and Reset both reach through ReleaseAll. Flagging depends on the
 * random state or on a share carried between calls, so its result follows from the seed and the
 * order of emissions since.
 */
#include "Runtime/ParticleSystem/Modules/LightsModule.h"

#include <atomic>

#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/TransferImplementation.h"

const char kLightTemplateTypeName[] = "PPtr<Light>";

namespace
{
std::atomic<void (*)(SharedLightData*)> s_ReleaseLight{nullptr};

void ReleaseList(std::vector<SharedLightData*>& list)
{
    void (*release)(SharedLightData*) = s_ReleaseLight.load(std::memory_order_acquire);
    for (SharedLightData* d : list)
        if (release != nullptr)
            release(d);
    list.clear();
}
}

void SetParticleLightRelease(void (*release)(SharedLightData*))
{
    s_ReleaseLight.store(release, std::memory_order_release);
}

void ParticleLightPool::ReleaseTemplate()
{
    if (templateData != nullptr)
    {
        if (void (*release)(SharedLightData*) = s_ReleaseLight.load(std::memory_order_acquire))
            release(templateData);
        // Cleared so that a second ReleaseAll, such as the destructor's after Cleanup, does not
        // drop the same reference twice.
        templateData = nullptr;
    }
}

void ParticleLightPool::ReleaseAll()
{
    ReleaseTemplate();
    ReleaseList(activeLights);
    ReleaseList(freeLights);
    ReleaseList(pendingLights);
}

void LightsModule::SeedRandom(uint32_t seed)
{
    random.Seed(seed);
    ratioAccumulator = 0.0f;
}

void LightsModule::FlagNewParticles(ParticleSystemParticles& ps, size_t first, size_t emitted)
{
    const size_t count = ps.GetParticleCount();
    if (first >= count)
        return;
    if (!ps.usesLightFlags)
        ps.EnableLightFlags();
    // The bit set must cover each index up to count before Set writes to it below.
    if (ps.hasLight.BitCount() < count)
        ps.hasLight.Resize(count);
    size_t budget = emitted;
    for (size_t i = first; i < count; ++i)
    {
        bool lit = false;
        // A zero ratio is tested first, since a draw of exactly 0 would pass the comparison; it
        // also uses up no draw.
        if (randomDistribution)
            lit = ratio != 0.0f && random.NextFloat() <= ratio;
        else if (budget > 0)
        {
            // The share runs on across emissions: 0.25 lights every fourth.
            --budget;
            ratioAccumulator += ratio;
            if (ratioAccumulator >= 1.0f)
            {
                lit = true;
                // Subtracting 1 keeps the remainder. At a ratio of 0.75 the sums run 0.75, 1.5,
                // 1.25, 1.0, so the second, third and fourth particles are lit.
                ratioAccumulator -= 1.0f;
            }
        }
        // Unlit particles are written too, which clears a bit left by an earlier particle in the
        // same slot.
        ps.hasLight.Set(i, lit);
    }
}

LightsModule::LightsModule(MemLabelId label) : rangeCurve(label), intensityCurve(label)
{
    LightsModule::Reset();
}

void LightsModule::Reset()
{
    enabled = false;
    ratio = 0.0f;
    randomDistribution = true;
    color = true;
    range = true;
    intensity = true;
    rangeCurve.Reset(kMinMaxCurveConstant, 1.0f);
    intensityCurve.Reset(kMinMaxCurveConstant, 1.0f);
    maxLights = 20;
    ratioAccumulator = 0.0f;
    pool.ReleaseAll();
    // ReleaseAll drops the template's data but leaves its ID, so the ID is cleared here.
    pool.templateID = 0;
}

// The order of these calls is the serialized layout. The random state, the carried share and the
// pool are run-time state and are not transferred.
template<class TransferFunction>
void LightsModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    TransferClamped(transfer, ratio, "ratio", 0.0f, 1.0f);
    transfer.Transfer(light, "light");
    // The four flags are packed without alignment after them.
    TransferBool(transfer, randomDistribution, "randomDistribution");
    TransferBool(transfer, color, "color");
    TransferBool(transfer, range, "range");
    TransferBool(transfer, intensity, "intensity");
    TransferMinMaxCurveNonNegative(transfer, rangeCurve, "rangeCurve");
    TransferMinMaxCurveNonNegative(transfer, intensityCurve, "intensityCurve");
    TransferClamped(transfer, maxLights, "maxLights", int32_t(0), kNoUpperBoundInt);
}
ZERUZ_INSTANTIATE_TRANSFER(LightsModule)
