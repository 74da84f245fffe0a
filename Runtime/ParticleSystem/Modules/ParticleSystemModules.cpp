/*
 * Gives the module block access by index, reset and serialization, each expanded from the one
 * module table, and evaluates the colour module. Reset and Transfer walk the same order array, so
 * stored order and reset order cannot drift apart. Colours are computed either for whole arrays,
 * by a kernel picked from the gradient's kind, or for one script record at a time.
 */
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"

#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/TransferImplementation.h"

namespace
{
constexpr bool EveryModuleHasOneResetPlace()
{
    // The order array starts filled with -1, so two modules sharing a rank leave another place
    // empty: with rank 5 used twice and 6 missing, place 6 stays -1 and the build stops.
    for (int i = 0; i < kParticleModuleCount; ++i)
        if (kParticleModuleResetOrder[i] < 0)
            return false;
    return true;
}
static_assert(EveryModuleHasOneResetPlace(), "reset ranks are a permutation of the modules");
static_assert(kParticleModuleChunkOrder[0] == kParticleModuleInitialModule, "the chunk pass starts with the initial module");
static_assert(kParticleModuleResetOrder[17] == kParticleModuleTriggerModule && kParticleModuleResetOrder[20] == kParticleModuleTrailModule,
              "lights before trail in reset and transfer order, unlike the member order");
}

const char* const kParticleModuleNames[kParticleModuleCount] = {
#define ZERUZ_PARTICLE_MODULE_NAME(Name, resetRank, chunkRank, postRank) #Name,
    ZERUZ_PARTICLE_MODULES(ZERUZ_PARTICLE_MODULE_NAME)
#undef ZERUZ_PARTICLE_MODULE_NAME
};

ParticleSystemModule& ParticleSystemModules::Get(int index)
{
    switch (index)
    {
#define ZERUZ_PARTICLE_MODULE_CASE(Name, resetRank, chunkRank, postRank) \
    case kParticleModule##Name:                                         \
        return m_##Name;
        ZERUZ_PARTICLE_MODULES(ZERUZ_PARTICLE_MODULE_CASE)
#undef ZERUZ_PARTICLE_MODULE_CASE
    default:
        // An index outside the table yields the initial module, since the reference must name some
        // module.
        return m_InitialModule;
    }
}

void ParticleSystemModules::Reset()
{
    for (int i = 0; i < kParticleModuleCount; ++i)
        Get(kParticleModuleResetOrder[i]).Reset();
}

template<class TransferFunction>
void ParticleSystemModules::Transfer(TransferFunction& transfer)
{
    for (int i = 0; i < kParticleModuleCount; ++i)
    {
        // Get cannot serve here: a template method is not virtual, so each module must be passed
        // as its own class for its own fields to be transferred.
        switch (kParticleModuleResetOrder[i])
        {
#define ZERUZ_PARTICLE_MODULE_TRANSFER(Name, resetRank, chunkRank, postRank) \
    case kParticleModule##Name:                                             \
        transfer.Transfer(m_##Name, #Name);                                 \
        break;
            ZERUZ_PARTICLE_MODULES(ZERUZ_PARTICLE_MODULE_TRANSFER)
#undef ZERUZ_PARTICLE_MODULE_TRANSFER
        default:
            break;
        }
    }
}

ZERUZ_INSTANTIATE_TRANSFER(ParticleSystemModules)

void ColorModule::Update(const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t count) const
{
    OptimizedGradient tables[2];
    gradient.BuildOptimized(tables);
    const ParticleColorInput input{ps.agePercent.data(), ps.randomSeed.data(), count};
    UpdateKernel(GetColorKernelKind(gradient), gradient, tables, input, colors);
}

ColorRGBA32 ColorModule::UpdateParticle(const ParticleScriptRecord& p, ColorRGBA32& color) const
{
    // Age as a fraction of life: lifetime 5 with 2 remaining gives 0.6. A zero lifetime reads the
    // gradient at 0 instead of dividing by zero.
    const float t = p.startLifetime != 0.0f ? (p.startLifetime - p.remainingLifetime) / p.startLifetime : 0.0f;
    const ColorRGBA32 m = EvaluateMinMaxGradientAt(gradient, t, ParticleRandom01(p.randomSeed, ParticleStream::kColorOverLifetime));
    // The added 1 makes 255 keep a channel exactly (200 * 256 >> 8 = 200), while 127 halves it to
    // 100 and 0 clears it.
    color.r = uint8_t((uint32_t(color.r) * (uint32_t(m.r) + 1)) >> 8);
    color.g = uint8_t((uint32_t(color.g) * (uint32_t(m.g) + 1)) >> 8);
    color.b = uint8_t((uint32_t(color.b) * (uint32_t(m.b) + 1)) >> 8);
    color.a = uint8_t((uint32_t(color.a) * (uint32_t(m.a) + 1)) >> 8);
    return m;
}

void ColorModule::UpdateKernel(ColorKernelKind kind, const MinMaxGradient& gradient, const OptimizedGradient tables[2], const ParticleColorInput& particles,
                               ColorRGBA32* colors)
{
    RunColorUpdateKernel4(kind, gradient, tables, particles, colors);
}

void ColorModule::UpdateKernel1(ColorKernelKind kind, const MinMaxGradient& gradient, const OptimizedGradient tables[2], const ParticleColorInput& particles,
                                ColorRGBA32* colors)
{
    RunColorUpdateKernel1(kind, gradient, tables, particles, colors);
}
