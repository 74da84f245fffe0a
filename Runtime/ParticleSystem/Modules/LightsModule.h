// Particle lights: the settings that give a share of the particles a copy
// of a template light each, the light's colour, range and intensity taken
// from the particle and from two curves over its life.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

extern const char kLightTemplateTypeName[];

struct ColorRGBA32;
struct LightCullingView;
class ParticleSystemParticles;
struct SharedLightData;
struct VisibleLights;

// The light records a module holds, one reference each: those placed by the
// last update (the only ones culling reads), those placed earlier that a
// visible-light list may still hold, and those held by the module alone.
// A copied module starts with none of its source's records.
struct ParticleLightPool
{
    ParticleLightPool() = default;
    ParticleLightPool(const ParticleLightPool&) {}
    ParticleLightPool& operator=(const ParticleLightPool&) { return *this; }
    ~ParticleLightPool() { ReleaseAll(); }
    // Drops the template and every record, in the order active, free,
    // pending.
    void ReleaseAll();
    void ReleaseTemplate();

    std::vector<SharedLightData*> activeLights;
    std::vector<SharedLightData*> freeLights;
    std::vector<SharedLightData*> pendingLights;
    SharedLightData* templateData = nullptr;
    int32_t templateID = 0;
};
// Drops one reference of a record (installed by the particle system, which
// links the lights; records exist only once it has).
void SetParticleLightRelease(void (*release)(SharedLightData*));
// The release the particle system installs.
void ReleaseParticleLightRecord(SharedLightData* record);

// What one update's placement reads besides the particles.
struct ParticleLightPlacement
{
    // Particles to world; null: the particles are in world space.
    const Matrix4x4f* space = nullptr;
    Vector3f emitterScale{1.0f, 1.0f, 1.0f};
    // Three-dimensional sizes of mesh particles scale the range by their
    // cube root (other modes by the root of x times y).
    bool meshSizes = false;
    // Each particle's colour after the colour modules.
    const ColorRGBA32* colors = nullptr;
};
class LightsModule : public ParticleSystemModule
{
public:
    explicit LightsModule(MemLabelId label);
    // Leaves the template reference as it is.
    void Reset() override;
    static const char* GetTypeString() { return "LightsModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ParticleModuleReference<kLightTemplateTypeName> light;
    // Share of new particles that carry a light, [0, 1].
    float ratio = 0.0f;
    // The share drawn per particle, or spread regularly.
    bool randomDistribution = true;
    // The particle's colour is the light's; its size multiplies the range;
    // its alpha multiplies the intensity.
    bool color = true;
    bool range = true;
    bool intensity = true;
    // Multipliers over the particle's normalized age.
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    // How many of the module's lights one camera examines; no upper bound.
    int32_t maxLights = 20;

    // The module's own draws (random distribution) and the share carried
    // between emissions (regular distribution).
    XorShiftRandom random;
    float ratioAccumulator = 0.0f;
    ParticleLightPool pool;

    void SeedRandom(uint32_t seed);
    // Decides which of the particles [first, count) an emission of emitted
    // particles has just made carry a light.
    void FlagNewParticles(ParticleSystemParticles& ps, size_t first, size_t emitted);
    // Main thread, before each update: takes a reference to the template's
    // settings; another template empties the pool.
    void Prepare();
    // Moves the last update's lights towards the free list.
    void RecycleLights();
    // Places one light on each flagged particle of [first, end).
    void Update(const ParticleSystemParticles& ps, const ParticleLightPlacement& in, size_t first, size_t end);
    // A camera's light culling: the first maxLights lights of the last
    // update, of the requested type, that reach the view.
    void AddVisibleLights(const LightCullingView& view, VisibleLights& out, uint64_t* added, int type);
    void Cleanup() { pool.ReleaseAll(); }
};
