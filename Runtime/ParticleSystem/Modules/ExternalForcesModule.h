// External forces: the particles of one system react to the wind zones and
// force fields around them.  The sources are chosen once per update on the
// main thread (GatherSources), each copied into a record that holds a
// reference on the field's shared settings; the update jobs then apply the
// records chunk by chunk, in list order, changing only velocities.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/ForceFieldSettingsBlock.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

class ParticleSystemParticles;

// What the external-force list holds of one force field: no force-field
// component exists in this system, so whoever owns a field fills this in and
// keeps it listed while the field lives.  The source owns one reference on
// settings.
struct ParticleForceFieldSource
{
    ParticleForceFieldSource() { localToWorld.SetIdentity(); }
    int32_t instanceID = 0;
    bool hasGameObject = true;
    uint32_t layer = 0;
    bool activeInHierarchy = true;
    bool enabled = true;
    Matrix4x4f localToWorld;
    ForceFieldSettingsBlock* settings = nullptr;
};

// A force field named by instance id, serialized in the reference form.
struct ForceFieldReference
{
    int32_t m_InstanceID = 0;
    static const char* GetTypeString() { return "PPtr<ParticleSystemForceField>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One unsigned 32-bit layer mask.
struct ForceFieldLayerMask
{
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Reads a volume texture's level 0 into samples (x fastest, then y, then z)
// with its three sizes; false (samples empty, sizes 0) when the id names no
// volume or the volume has no readable pixels.
typedef bool (*ForceFieldVolumeReader)(int32_t instanceID, dynamic_array<ForceFieldVector4>& samples, int32_t size[3]);

constexpr uint16_t kParticleExternalForceWindZone = 0xFFFFu;

// Drops each record's reference (a field's block is destroyed with its last
// one) and frees the list.
void ReleaseForceFieldRecords(dynamic_array<ParticleExternalForceEntry>& records);

class ExternalForcesModule : public ParticleSystemModule
{
public:
    enum InfluenceFilter
    {
        kFilterLayerMask = 0,
        kFilterList = 1,
        kFilterLayerMaskAndList = 2
    };

    explicit ExternalForcesModule(MemLabelId label);
    ~ExternalForcesModule() override;
    void Reset() override;
    static const char* GetTypeString() { return "ExternalForcesModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Fills records (emptied first, references released) with the sources
    // that affect this system: wind zones in effect on the mask's layers,
    // then fields on the mask's layers in list order, then the listed
    // fields once each.  A field whose volume changed is refreshed on an
    // unshared copy of its settings, so records of running updates keep
    // reading the old one.  Main thread only.
    void GatherSources(dynamic_array<ParticleExternalForceEntry>& records, float sceneTime, ForceFieldVolumeReader readVolume) const;
    // The pending records of the next update: gathered on the main thread,
    // taken by the update that runs next.
    void GatherPending(float sceneTime, ForceFieldVolumeReader readVolume) { GatherSources(m_Pending, sceneTime, readVolume); }
    void TakePending(dynamic_array<ParticleExternalForceEntry>& into);
    void ReleasePending() { ReleaseForceFieldRecords(m_Pending); }

    // velocity over [first, end) (whole groups of four) by every record in
    // order, skipping the sources whose sphere misses the box of the
    // chunk's positions.  Update1 is the one-lane twin.
    void Update(const ParticleModuleUpdateInput& in, const dynamic_array<ParticleExternalForceEntry>& records, ParticleSystemParticles& ps,
                size_t first, size_t end, const float dt[4]) const;
    void Update1(const ParticleModuleUpdateInput& in, const dynamic_array<ParticleExternalForceEntry>& records, ParticleSystemParticles& ps,
                 size_t first, size_t end, const float dt[4]) const;

    float multiplier = 1.0f;
    int32_t influenceFilter = kFilterLayerMask;
    ForceFieldLayerMask influenceMask;
    dynamic_array<ForceFieldReference> influenceList;

private:
    mutable dynamic_array<ParticleExternalForceEntry> m_Pending;  // not serialized
};


// Wind strength with its pulse at time t.
float ParticleWindStrength(float t, float windMain, float pulseMagnitude, float pulseFrequency);

// The field's kernels over [first, end) in groups of four, with one-lane
// twins (suffix 1) that give the same bits.  scale: per lane of a group.
void ApplyDirectionalWind(ParticleSystemParticles& ps, size_t first, size_t end, const Vector3f& direction, const float scale[4]);
void ApplyDirectionalWind1(ParticleSystemParticles& ps, size_t first, size_t end, const Vector3f& direction, const float scale[4]);
void ApplySphericalWind(ParticleSystemParticles& ps, size_t first, size_t end, const Vector3f& centre, const float scale[4], float radius);
void ApplySphericalWind1(ParticleSystemParticles& ps, size_t first, size_t end, const Vector3f& centre, const float scale[4], float radius);
// shape 0 sphere, 1 hemisphere, 2 cylinder (along the local y axis, length
// settings.length.y), 3 box; others nothing.
void ApplyForceField(int shape, ParticleSystemParticles& ps, size_t first, size_t end, const ParticleModuleMatrix& fieldFromSim,
                     const ParticleModuleMatrix& simFromField, const ForceFieldSettingsBlock& field, const float dt[4], float multiplier);
void ApplyForceField1(int shape, ParticleSystemParticles& ps, size_t first, size_t end, const ParticleModuleMatrix& fieldFromSim,
                      const ParticleModuleMatrix& simFromField, const ForceFieldSettingsBlock& field, const float dt[4], float multiplier);

// The polynomial sine and cosine of an angle in radians used for the tilt.
void ForceFieldSinCos(float angle, float& s, float& c);
