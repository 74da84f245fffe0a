// The external forces module on stores the tests fill: choosing the sources
// (mask, list, wind zones, duplicates, dangling entries), the shared settings
// copied on write, the wind and force-field kernels with their edge cases,
// and every kernel against its one-lane twin bit for bit.  Expected values
// come from the fields' maths.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/ParticleSystem/ForceFieldSettingsBlock.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Wind/WindManager.h"
#include "tests/Runtime/ParticleSystem/ParticleTestSupport.h"

namespace
{
using particletest::ExpectWithinEstimate;
using particletest::FloatBits;
using particletest::StreamRead;

// One second in each of the four lanes makes the change in velocity equal to the force, so a push
// of 3 shows up as 3.
const float kDt[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// A field of the given shape and range with every effect off.
ForceFieldSettingsBlock* MakeField(int shape, float rangeStart, float rangeEnd)
{
    // The block starts with one reference, which belongs to the caller. Every test that makes a
    // field must release it or hand it to an owner that does.
    ForceFieldSettingsBlock* field = ForceFieldSettingsBlock::Create(kMemDefault);
    // With the curves at zero, a test that sets one of them sees that effect by itself, and its
    // expected value needs no other terms.
    for (MinMaxCurve& c : field->curves)
        c.Reset(kMinMaxCurveConstant, 0.0f);
    field->settings.shape = shape;
    field->settings.startRange = rangeStart;
    field->settings.endRange = rangeEnd;
    field->settings.multiplyDragByParticleSize = false;
    field->settings.multiplyDragByParticleVelocity = false;
    return field;
}

// These are indices into the block's curve array. The order must match that array, or a test would
// set one effect and measure another.
enum FieldCurve
{
    kDirectionX,
    kDirectionY,
    kDirectionZ,
    kGravity,
    kRotationSpeed,
    kRotationAttraction,
    kDrag,
    kVectorFieldSpeed,
    kVectorFieldAttraction
};

// A world-space system with identity matrices, its records and store.
struct ForceWorld
{
    ParticleSystemReadOnlyState ro{kMemDefault};
    ParticleSystemState state{kMemDefault};
    ExternalForcesModule module{kMemDefault};
    // A field record owns one reference to its settings block. The destructor gives these back, so
    // a world can be dropped at any point of a test.
    dynamic_array<ParticleExternalForceEntry> records{kMemDefault};
    ParticleSystemParticles ps{kMemDefault};

    // Flag 1 means positions are already in world space. Tests of a local simulation set it to 0
    // and fill both matrices themselves.
    ForceWorld()
    {
        ro.moveWithTransform = 1;
        state.localToWorld.SetIdentity();
        state.worldToLocal.SetIdentity();
        module.enabled = true;
    }
    // Only the references taken by the records are dropped here. A test may therefore release its
    // own before or after the world dies, and the block goes with the last of them.
    ~ForceWorld() { ReleaseForceFieldRecords(records); }
    ParticleModuleUpdateInput Input() const { return ParticleModuleUpdateInput{ro, state, 0.0f}; }

    // The field at the origin (or by transform); the record takes its own
    // reference, the caller keeps its.
    void AddField(ForceFieldSettingsBlock* field, const Matrix4x4f* transform = nullptr)
    {
        ParticleExternalForceEntry e{};
        // The block is shared, not copied, so a curve changed after this call takes effect in the
        // next Run. The circulation test depends on that.
        e.sharedSettings = field;
        // The shape is copied into the record at this moment. Changing settings.shape later would
        // leave the record with the old shape.
        e.shape = static_cast<uint16_t>(field->settings.shape);
        if (transform != nullptr)
            e.transform = *transform;
        else
            e.transform.SetIdentity();
        field->AddRef();
        records.push_back(e);
    }
    // A wind zone has no settings block. Its strength and radius travel in the record, and the
    // shape value tells the update to treat the record as wind, which is why the null pointer is
    // allowed.
    void AddWind(int mode, const Matrix4x4f& transform, float strength, float radius)
    {
        ParticleExternalForceEntry e{};
        e.sharedSettings = nullptr;
        e.shape = kParticleExternalForceWindZone;
        e.windMode = static_cast<uint16_t>(mode);
        e.windStrength = strength;
        e.windRadius = radius;
        e.transform = transform;
        records.push_back(e);
    }
    // Particles at the given positions (padded to four with copies of the
    // last), velocities v, seeds fixed.
    void Place(const std::vector<Vector3f>& positions, const Vector3f& v = Vector3f(0.0f, 0.0f, 0.0f))
    {
        // The count is rounded up to a multiple of four so that each group of lanes is full: 1
        // gives 4, 4 stays 4, 5 gives 8. An empty list gives 0 particles and the loop does not
        // run.
        const size_t n = (positions.size() + 3) & ~size_t(3);
        ps.Resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            // Repeating the last position, rather than padding with zeros, leaves the box around
            // the particles as the test laid it out. A stray particle at the origin could bring a
            // field into reach.
            const Vector3f& p = positions[std::min(i, positions.size() - 1)];
            for (int a = 0; a < 3; ++a)
            {
                // This reads x, y and z as three floats in a row and relies on Vector3f storing
                // them that way.
                ps.position[a][i] = (&p.x)[a];
                ps.velocity[a][i] = (&v.x)[a];
                // Place overwrites velocity, module velocity and start size, so a test that wants
                // other values must set them after this call.
                ps.animatedVelocity[a][i] = 0.0f;
            }
            ps.startSize[0][i] = 1.0f;
            ps.agePercent[i] = 50.0f;
            ps.invStartLifetime[i] = 1.0f;
            // Seeds depend on the index alone. Two worlds placed with the same positions therefore
            // draw the same randoms, which the tilt test uses to compare two runs.
            ps.randomSeed[i] = static_cast<uint32_t>(i + 1) * 2654435761u;
        }
    }
    // Both paths get the same records and the whole store, so a test can switch between the
    // four-lane update and its one-lane twin with a flag. dt must point at four values.
    void Run(bool oneLane = false, const float* dt = kDt)
    {
        if (oneLane)
            module.Update1(Input(), records, ps, 0, ps.GetParticleCount(), dt);
        else
            module.Update(Input(), records, ps, 0, ps.GetParticleCount(), dt);
    }
    Vector3f Velocity(size_t i) const { return Vector3f(ps.velocity[0][i], ps.velocity[1][i], ps.velocity[2][i]); }
};

// The velocity of a particle at p, starting at v, after one step in the
// field alone.
Vector3f VelocityAfterStep(ForceFieldSettingsBlock* field, const Vector3f& p, const Vector3f& v = Vector3f(0.0f, 0.0f, 0.0f))
{
    ForceWorld w;
    // A single position becomes four identical particles, so the box around them shrinks to the
    // point p and a field that misses p can be skipped as a whole.
    w.Place({p}, v);
    w.AddField(field);
    w.Run();
    // The result is copied out before the world goes away and drops its reference. The caller's
    // reference is untouched, so the same field can be used again.
    return w.Velocity(0);
}

// The matrix is stored column by column: elements 12 to 14 are the translation, 0 to 2 the x axis
// and 8 to 10 the z axis. Tests that turn a field write those axis elements directly.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[12] = x, m.m_Data[13] = y, m.m_Data[14] = z;
    return m;
}

// --- gathering ------------------------------------------------------------------------------

// A stand-in volume reader: id 7 one texel (0, 0, 5), id 8 a volume of size
// 0 that claims success, anything else nothing.
bool ReadTestVolume(int32_t id, dynamic_array<ForceFieldVector4>& samples, int32_t size[3])
{
    // The outputs are emptied before the id is looked at, so a refused id leaves no samples or
    // sizes from an earlier read.
    samples.clear();
    size[0] = size[1] = size[2] = 0;
    if (id == 7)
    {
        samples.push_back(ForceFieldVector4{0.0f, 0.0f, 5.0f, 1.0f});
        size[0] = size[1] = size[2] = 1;
        return true;
    }
    // Id 8 reports success with no samples and size 0, while other unknown ids report failure.
    // Callers have to cope with both.
    return id == 8;
}

// Registers four fields and two wind zones with the global list and the wind manager, and takes
// them out again at the end. The registries hold plain pointers into this object, so it must stay
// where it is while registered.
struct GatherWorld
{
    ParticleForceFieldSource sources[4];
    WindZoneRecord zones[2];
    dynamic_array<ParticleExternalForceEntry> records{kMemDefault};
    // Remembers whether this object made the global list, so that a list which already existed is
    // not destroyed.
    bool ownsList = false;

    GatherWorld()
    {
        if (GetExternalForceComponentList() == nullptr)
        {
            CreateExternalForceComponentList();
            ownsList = true;
        }
        for (int i = 0; i < 4; ++i)
        {
            // Ids run from 100 to 103 and source i sits on layer i, so mask bit i selects source
            // i.
            sources[i].instanceID = 100 + i;
            sources[i].layer = static_cast<uint32_t>(i);
            sources[i].settings = MakeField(0, 0.0f, 1.0f);
            GetExternalForceComponentList()->push_back(&sources[i]);
        }
        // Zone 0 shares layer 0 with source 0, and zone 1 has layer 5 to itself. Mask bit 0 thus
        // brings in a field and a zone together.
        zones[0].layer = 0;
        zones[1].layer = 5;
        for (WindZoneRecord& z : zones)
            GetWindManager().AddZone(&z);
    }
    // The registries are emptied while the zones and sources still exist. Left registered, they
    // would be dangling pointers for the next test.
    ~GatherWorld()
    {
        ReleaseForceFieldRecords(records);
        for (WindZoneRecord& z : zones)
            GetWindManager().RemoveZone(&z);
        GetExternalForceComponentList()->clear();
        if (ownsList)
            DestroyExternalForceComponentList();
        // The release goes through the pointer the source holds now. Gathering may have replaced
        // the block given in the constructor, and the old one is then no longer the source's to
        // release.
        for (ParticleForceFieldSource& s : sources)
            s.settings->Release();
    }
    // The records as source indices, wind zones as 10 + zone index.
    std::vector<int> Gather(const ExternalForcesModule& m, float time = 0.0f)
    {
        // Gathering starts the records afresh: a second call on the same world does not append to
        // the first result, as the tests that gather twice expect.
        m.GatherSources(records, time, &ReadTestVolume);
        std::vector<int> out;
        // The outer loop runs over the records, so the output keeps their order. The expected
        // lists check the order as well as the choice.
        for (const ParticleExternalForceEntry& e : records)
            for (int i = 0; i < 4; ++i)
            {
                if (e.source == &sources[i])
                    out.push_back(i);
                // There are four sources but two zones, so the bound on i keeps the zone index
                // inside its array.
                if (i < 2 && e.source == &zones[i])
                    out.push_back(10 + i);
            }
        return out;
    }
};

TEST(ExternalForcesGather, FiltersMasksAndListsChooseTheSources)
{
    // Filter 0 uses the mask, 1 the list and 2 both. Wind zones follow the mask, so they are
    // absent under filter 1 even with all bits set. In the first row the zones come before the
    // fields.
    struct Case
    {
        const char* name;
        int filter;
        uint32_t mask;
        std::vector<int32_t> list;
        std::vector<int> expected;
    };
    // Source 2 is disabled, source 3 inactive; zone 1 sits on layer 5.
    const Case cases[] = {
        {"defaults: every usable field and zone", 0, 0xFFFFFFFFu, {}, {10, 11, 0, 1}},
        {"mask 0 gathers nothing", 0, 0u, {101}, {}},
        {"mask of layer 1 alone", 0, 1u << 1, {}, {1}},
        {"list ignores mask and zones", 1, 0xFFFFFFFFu, {101}, {1}},
        {"list twice gives one record", 1, 0u, {100, 100, 101}, {0, 1}},
        {"mask 0 under both: the list only", 2, 0u, {101}, {1}},
        {"listed and masked once", 2, 1u << 1, {101, 100}, {1, 0}},
        {"inactive, disabled, empty and dangling give nothing", 1, 0u, {102, 103, 0, 999}, {}},
    };
    for (const Case& c : cases)
    {
        // A new world for each row puts the reference counts back to one, which the count check
        // below needs.
        GatherWorld world;
        // Source 2 drops out through its own flag and source 3 through the hierarchy flag, so the
        // two reasons for leaving a field out are tested apart.
        world.sources[2].enabled = false;
        world.sources[3].activeInHierarchy = false;
        ExternalForcesModule m(kMemDefault);
        m.influenceFilter = c.filter;
        m.influenceMask.m_Bits = c.mask;
        for (int32_t id : c.list)
            m.influenceList.push_back(ForceFieldReference{id});
        EXPECT_EQ(world.Gather(m), c.expected) << c.name;
        // Each field record holds one reference besides the source's.
        for (const ParticleExternalForceEntry& e : world.records)
        {
            // Wind records have no settings block, so they must be passed over before the pointer
            // is followed.
            if (e.shape != kParticleExternalForceWindZone)
            {
                // One reference is the source's and one the record's. A duplicate record would
                // raise the count to 3 even if the index list were misread.
                EXPECT_EQ(e.sharedSettings->GetRefCount(), 2) << c.name;
            }
        }
    }
}

TEST(ExternalForcesGather, WindZonesCarryThePulseAtGatheringTime)
{
    GatherWorld world;
    world.zones[0].windMain = 2.0f;
    world.zones[0].windPulseMagnitude = 0.5f;
    world.zones[0].mode = kWindZoneSpherical;
    world.zones[0].radius = 7.0f;
    world.zones[1].windMain = 3.0f;
    world.zones[1].windPulseMagnitude = 0.0f;
    world.zones[1].inEffect = true;
    ExternalForcesModule m(kMemDefault);
    // Bit 0 admits source 0 and zone 0, bit 5 admits zone 1. Sources 1 to 3 sit on layers 1 to 3
    // and stay out.
    m.influenceMask.m_Bits = 1u << 0 | 1u << 5;
    ASSERT_EQ(world.Gather(m, 0.0f), (std::vector<int>{10, 11, 0}));
    // At time 0 the three cosines sum to 3: the pulse is 0.999 x magnitude.
    EXPECT_EQ(world.records[0].windStrength, (0.999f * 0.5f + 1.0f) * 2.0f);
    EXPECT_EQ(world.records[0].windMode, kWindZoneSpherical);
    EXPECT_EQ(world.records[0].windRadius, 7.0f);
    // With pulse magnitude 0 the factor is 1 at any time, so the strength is the main wind
    // unchanged.
    EXPECT_EQ(world.records[1].windStrength, 3.0f);
    // Later the pulse moves: phase pi x 0.01 x 50.
    const float t = 50.0f, phase = t * 3.1415927f * 0.01f;
    // At time 50 the phase is about 1.571, the cosines are about 0, 0.831 and 0.997, and the pulse
    // is about 0.609. The strength becomes about (0.304 + 1) * 2 = 2.61. The comparison below is
    // exact, so regrouping these float terms could fail it by a rounding.
    const float pulse = (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f;
    world.Gather(m, t);
    EXPECT_EQ(world.records[0].windStrength, (pulse * 0.5f + 1.0f) * 2.0f);
    // A zone out of effect is left out.
    world.zones[1].inEffect = false;
    // Only zone 1 has changed since the first gathering, so zone 0 and source 0 must still be
    // there, in the same order.
    EXPECT_EQ(world.Gather(m), (std::vector<int>{10, 0}));
}

TEST(ExternalForcesGather, ASharedBlockIsCopiedBeforeItsVolumeIsRead)
{
    GatherWorld world;
    ExternalForcesModule m(kMemDefault);
    m.influenceFilter = 1;
    m.influenceList.push_back(ForceFieldReference{100});
    // This keeps the address for comparison and takes no reference. It stays usable for as long as
    // the source or a record holds the block.
    ForceFieldSettingsBlock* old = world.sources[0].settings;
    ASSERT_EQ(world.Gather(m), std::vector<int>{0});
    // A running update holds the old block; the field now names volume 7.
    dynamic_array<ParticleExternalForceEntry> running(kMemDefault);
    // The swap moves the records and their reference out of the world without changing any count.
    // The block now has two holders, so writing a volume into it would change data the running
    // records still use.
    running.swap(world.records);
    old->settings.vectorFieldInstanceID = 7;
    // Gathering finds a new volume id on a shared block, so it gives the source a copy and reads
    // the volume into that copy.
    ASSERT_EQ(world.Gather(m), std::vector<int>{0});
    ForceFieldSettingsBlock* fresh = world.sources[0].settings;
    ASSERT_NE(fresh, old);
    EXPECT_EQ(world.records[0].sharedSettings, fresh);
    EXPECT_EQ(running[0].sharedSettings, old);
    // The old block got no samples, although its settings name the volume. The read went to the
    // copy alone.
    EXPECT_TRUE(old->vectorField.empty());
    ASSERT_EQ(fresh->vectorField.size(), 1u);
    EXPECT_EQ(fresh->vectorField[0].z, 5.0f);
    EXPECT_EQ(fresh->vectorFieldSize[0], 1);
    // The source has let go of the old block, and the running records hold the last reference.
    // Releasing them below frees it, so `old` must not be followed after that.
    EXPECT_EQ(old->GetRefCount(), 1);
    // The copy is held by the source and by the new record, just as a block is after an ordinary
    // gathering.
    EXPECT_EQ(fresh->GetRefCount(), 2);
    // The last holder of the old block frees it (ASan reports a leak else);
    // releasing the new records leaves the source's reference.
    ReleaseForceFieldRecords(running);
    ReleaseForceFieldRecords(world.records);
    EXPECT_EQ(fresh->GetRefCount(), 1);
    // Unchanged volume: no copy, no read.
    world.Gather(m);
    // The volume id is the one already read, so the block stays in place and its address is
    // unchanged.
    EXPECT_EQ(world.sources[0].settings, fresh);
}

TEST(ExternalForcesGather, AVolumeOfSizeZeroOrUnresolvedSwitchesTheFieldOff)
{
    // Id 8 claims success with size 0 and id 9 fails. Both must leave the field without a volume.
    for (int32_t id : {8, 9})
    {
        GatherWorld world;
        // Zone 0 shares layer 0 with the field and would pass the mask. Taking it out of effect
        // leaves the field as the one record.
        world.zones[0].inEffect = false;
        // The source is the sole holder at this point, so gathering works on this block in place
        // and the pointer can be used for the checks afterwards.
        ForceFieldSettingsBlock* field = world.sources[0].settings;
        field->settings.vectorFieldInstanceID = id;
        field->curves[kVectorFieldSpeed].Reset(kMinMaxCurveConstant, 1.0f);
        field->curves[kVectorFieldAttraction].Reset(kMinMaxCurveConstant, 1.0f);
        ExternalForcesModule m(kMemDefault);
        m.influenceMask.m_Bits = 1u;
        ASSERT_EQ(world.Gather(m), std::vector<int>{0}) << id;
        EXPECT_TRUE(field->vectorField.empty()) << id;
        EXPECT_EQ(field->vectorFieldSize[0] + field->vectorFieldSize[1] + field->vectorFieldSize[2], 0) << id;
        // Full attraction towards a missing volume could pull the velocity to zero. Getting (1, 2,
        // 3) back shows that the effect is skipped, not applied with a zero sample.
        EXPECT_EQ(VelocityAfterStep(field, Vector3f(0.5f, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 3.0f)), Vector3f(1.0f, 2.0f, 3.0f)) << id;
    }
    // Samples without sizes never read.
    ForceFieldSettingsBlock* field = MakeField(0, 0.0f, 1.0f);
    // One sample with all three sizes at 0: the sizes decide whether a volume exists, not the
    // number of samples. If it were read, the velocity would become 9.
    field->vectorField.push_back(ForceFieldVector4{9.0f, 9.0f, 9.0f, 9.0f});
    field->curves[kVectorFieldSpeed].Reset(kMinMaxCurveConstant, 1.0f);
    field->curves[kVectorFieldAttraction].Reset(kMinMaxCurveConstant, 1.0f);
    EXPECT_EQ(VelocityAfterStep(field, Vector3f(0.5f, 0.0f, 0.0f)), Vector3f(0.0f, 0.0f, 0.0f));
    field->Release();
}

TEST(ExternalForcesModule, DefaultsAndTheStoredFilterIsClamped)
{
    ExternalForcesModule m(kMemDefault);
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.multiplier, 1.0f);
    EXPECT_EQ(m.influenceFilter, 0);
    EXPECT_EQ(m.influenceMask.m_Bits, 0xFFFFFFFFu);
    EXPECT_TRUE(m.influenceList.empty());
    // Pairs of stored and loaded filter. The range is 0 to 2, so -1 becomes 0, 7 becomes 2 and 1
    // passes through.
    for (const auto& [stored, loaded] : {std::pair<int32_t, int32_t>{-1, 0}, {7, 2}, {1, 1}})
    {
        ExternalForcesModule out(kMemDefault);
        out.enabled = true;
        out.multiplier = 2.5f;
        out.influenceFilter = stored;
        out.influenceMask.m_Bits = 0x30u;
        out.influenceList.push_back(ForceFieldReference{0});
        std::vector<uint8_t> bytes = serializetest::WriteStruct(out);
        // enabled + 3 padding, multiplier, filter, mask, list size, one
        // reference (file id 4, path id 8).
        EXPECT_EQ(bytes.size(), 4u + 4u + 4u + 4u + 4u + 12u);
        // Writing changes the module itself: a filter of 7 is 2 in `out` afterwards, not just in
        // the copy that is read back.
        EXPECT_EQ(out.influenceFilter, loaded) << "the writer clamps after writing";
        ExternalForcesModule in(kMemDefault);
        ASSERT_TRUE(StreamRead(in, bytes));
        EXPECT_TRUE(in.enabled);
        EXPECT_EQ(in.multiplier, 2.5f);
        EXPECT_EQ(in.influenceFilter, loaded) << stored;
        EXPECT_EQ(in.influenceMask.m_Bits, 0x30u);
        EXPECT_EQ(in.influenceList.size(), 1u);
    }
}

// --- kernels ---------------------------------------------------------------------------------

TEST(ExternalForcesKernels, InsidenessOfTheFourShapesAtTheirRanges)
{
    // Shape 0 measures distance from the centre. Shape 1 does the same but needs y >= 0. Shape 2
    // measures distance from the y axis and needs |y| below half the length. Shape 3 takes the
    // largest absolute coordinate, so (2, 2, 2) is inside although it lies 3.46 from the centre.
    // Both ends of the range count as inside.
    struct Case
    {
        int shape;
        Vector3f at;
        bool inside;
    };
    // Range 1 to 2; the cylinder is 2 long.  A second particle at the
    // centre keeps the chunk's box on the field's sphere (a box corner lies
    // beyond it).
    const Case cases[] = {
        {0, Vector3f(1.0f, 0.0f, 0.0f), true},        {0, Vector3f(0.0f, 2.0f, 0.0f), true},     {0, Vector3f(0.5f, 0.0f, 0.0f), false},
        {0, Vector3f(0.0f, 0.0f, 2.01f), false},      {1, Vector3f(1.5f, 0.0f, 0.0f), true},     {1, Vector3f(0.0f, 1.5f, 0.0f), true},
        {1, Vector3f(1.5f, -1e-4f, 0.0f), false},     {2, Vector3f(0.0f, 0.999f, 1.5f), true},   {2, Vector3f(1.5f, 1.0f, 0.0f), false},
        {2, Vector3f(1.5f, -1.0f, 0.0f), false},      {2, Vector3f(0.5f, 0.0f, 0.0f), false},    {3, Vector3f(2.0f, 2.0f, 2.0f), true},
        {3, Vector3f(1.0f, 0.2f, -0.2f), true},       {3, Vector3f(1.5f, -1.5f, 1.5f), true},    {3, Vector3f(0.5f, 0.5f, 0.5f), false},
        {3, Vector3f(2.01f, 0.0f, 0.0f), false},
    };
    for (const Case& c : cases)
    {
        ForceFieldSettingsBlock* field = MakeField(c.shape, 1.0f, 2.0f);
        // Half the length is 1, so y = 0.999 is inside the cylinder and y = 1 or -1 is not. The
        // other shapes do not use the length here.
        field->settings.length = Vector3f(0.0f, 2.0f, 0.0f);
        // A push of 1 along x turns the x velocity into a yes or no: exactly 1 inside and exactly
        // 0 outside.
        field->curves[kDirectionX].Reset(kMinMaxCurveConstant, 1.0f);
        ForceWorld w;
        w.Place({c.at, Vector3f(0.0f, 0.0f, 0.0f)});
        w.AddField(field);
        w.Run();
        EXPECT_EQ(w.Velocity(0).x, c.inside ? 1.0f : 0.0f) << "shape " << c.shape << " at " << c.at.x << ", " << c.at.y << ", " << c.at.z;
        field->Release();
    }
    // Range from 0: the centre is inside.
    ForceFieldSettingsBlock* field = MakeField(0, 0.0f, 2.0f);
    field->curves[kDirectionY].Reset(kMinMaxCurveConstant, 3.0f);
    EXPECT_EQ(VelocityAfterStep(field, Vector3f(0.0f, 0.0f, 0.0f)), Vector3f(0.0f, 3.0f, 0.0f));
    field->Release();
}

TEST(ExternalForcesKernels, GravityGathersParticlesAtTheFocus)
{
    struct Case
    {
        // The focus is a fraction of the end range and names the distance particles are driven to.
        // With range 2, focus 0.5 means distance 1: a particle at 1.5 is pulled in and one at 0.5
        // pushed out. The strength is 2 at either place, so it does not grow with distance.
        float focus;
        Vector3f at;
        Vector3f expected;
    };
    // G = 2: focus 0 pulls in, focus 1 pushes out, the centre gets nothing.
    const Case cases[] = {
        {0.0f, Vector3f(1.0f, 0.0f, 0.0f), Vector3f(-2.0f, 0.0f, 0.0f)},
        {1.0f, Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, -2.0f)},
        {0.5f, Vector3f(0.0f, 1.5f, 0.0f), Vector3f(0.0f, -2.0f, 0.0f)},
        {0.5f, Vector3f(0.0f, 0.5f, 0.0f), Vector3f(0.0f, 2.0f, 0.0f)},
        {0.0f, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        ForceFieldSettingsBlock* field = MakeField(0, 0.0f, 2.0f);
        field->settings.gravityFocus = c.focus;
        field->curves[kGravity].Reset(kMinMaxCurveConstant, 2.0f);
        // The last row sits exactly at the centre, where there is no direction to normalise. The
        // result has to be zero rather than not-a-number.
        const Vector3f v = VelocityAfterStep(field, c.at);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
        field->Release();
    }
    // The cylinder pulls towards its axis: the y component is left out.
    ForceFieldSettingsBlock* field = MakeField(2, 0.0f, 2.0f);
    // With length 4 the cylinder reaches y = 2, so the particle at y = 1 is inside and feels the
    // pull.
    field->settings.length = Vector3f(0.0f, 4.0f, 0.0f);
    field->curves[kGravity].Reset(kMinMaxCurveConstant, 1.0f);
    const Vector3f v = VelocityAfterStep(field, Vector3f(0.0f, 1.0f, 1.0f));
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    EXPECT_NEAR(v.z, -1.0f, 1e-5f);
    field->Release();
}

TEST(ExternalForcesKernels, CirculationBlendsTowardsTheTangent)
{
    ForceFieldSettingsBlock* field = MakeField(0, 0.0f, 2.0f);
    field->curves[kRotationSpeed].Reset(kMinMaxCurveConstant, 3.0f);
    // Attraction 1 replaces the velocity completely, so nothing of the starting (5, 5, 5) may
    // remain.
    field->curves[kRotationAttraction].Reset(kMinMaxCurveConstant, 1.0f);
    ForceWorld w;
    // Tangent at (1, 0, 0) is (z, 0, -x) = (0, 0, -1).
    w.Place({Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)}, Vector3f(5.0f, 5.0f, 5.0f));
    w.AddField(field);
    w.Run();
    // The direction is only as exact as the normalisation behind it, so this check allows an
    // error, unlike the exact checks further down.
    ExpectWithinEstimate(w.Velocity(0), Vector3f(0.0f, 0.0f, -3.0f), 3.0f);
    // At (0, 0, 1) the tangent (z, 0, -x) is (1, 0, 0), and speed 3 stretches it to (3, 0, 0).
    ExpectWithinEstimate(w.Velocity(1), Vector3f(3.0f, 0.0f, 0.0f), 3.0f);
    // Half the attraction: half way there.
    field->curves[kRotationAttraction].Reset(kMinMaxCurveConstant, 0.5f);
    // Placing again restores the starting velocity. The record from before stays and sees the new
    // attraction through the shared block.
    w.Place({Vector3f(1.0f, 0.0f, 0.0f)}, Vector3f(5.0f, 5.0f, 5.0f));
    w.Run();
    // Half way from 5 to 0 is 2.5 for x and y. For z it is 5 + 0.5 * (-3 - 5) = 1.
    EXPECT_EQ(w.Velocity(0), Vector3f(2.5f, 2.5f, 1.0f));
    // Speed 0 switches it off.
    field->curves[kRotationSpeed].Reset(kMinMaxCurveConstant, 0.0f);
    w.Place({Vector3f(1.0f, 0.0f, 0.0f)}, Vector3f(5.0f, 5.0f, 5.0f));
    w.Run();
    // Attraction is still 0.5 here. Without the switch on speed, the blend would go towards a zero
    // vector and brake the particle to 2.5.
    EXPECT_EQ(w.Velocity(0), Vector3f(5.0f, 5.0f, 5.0f));
    field->Release();
}

TEST(ExternalForcesKernels, DragShortensTheTotalVelocityAndNeverReversesIt)
{
    struct Case
    {
        float drag;
        bool byVelocity;
        // The total velocity is the particle's own plus the one other modules add. Drag works on
        // the total but may write only v, so the added part is taken off again afterwards.
        Vector3f v, moduleVelocity;
        Vector3f expected;
    };
    // Total (3, 4, 0), speed 5.
    const Case cases[] = {
        {1.0f, false, Vector3f(3.0f, 4.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(2.4f, 3.2f, 0.0f)},
        {1.0f, false, Vector3f(2.0f, 4.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(1.4f, 3.2f, 0.0f)},
        {100.0f, true, Vector3f(3.0f, 4.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
        {1e6f, false, Vector3f(2.0f, 4.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f)},
        {1.0f, false, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)},
    };
    // Drag takes speed away as an amount: 5 - 1 = 4, a factor of 0.8. In row two the total (3, 4,
    // 0) becomes (2.4, 3.2, 0), and minus the module's (1, 0, 0) that leaves (1.4, 3.2, 0). In row
    // four the total stops at zero, so v ends as the negative of the module velocity. Row five has
    // no speed to divide by and must stay zero.
    for (const Case& c : cases)
    {
        ForceFieldSettingsBlock* field = MakeField(0, 0.0f, 2.0f);
        field->curves[kDrag].Reset(kMinMaxCurveConstant, c.drag);
        field->settings.multiplyDragByParticleVelocity = c.byVelocity;
        ForceWorld w;
        w.Place({Vector3f(0.5f, 0.0f, 0.0f)}, c.v);
        // This comes after Place, which sets the module velocity to zero. All four lanes are
        // filled because the padding particles are copies.
        for (int a = 0; a < 3; ++a)
            for (size_t i = 0; i < 4; ++i)
                w.ps.animatedVelocity[a][i] = (&c.moduleVelocity.x)[a];
        w.AddField(field);
        w.Run();
        const Vector3f v = w.Velocity(0);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << c.drag;
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f) << c.drag;
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f) << c.drag;
        field->Release();
    }
    // By size: a particle of size 2 has cross-section pi, so drag 1/pi over
    // one second takes one unit of speed.
    ForceFieldSettingsBlock* field = MakeField(0, 0.0f, 2.0f);
    field->curves[kDrag].Reset(kMinMaxCurveConstant, 1.0f / 3.1415927f);
    field->settings.multiplyDragByParticleSize = true;
    ForceWorld w;
    w.Place({Vector3f(0.5f, 0.0f, 0.0f)}, Vector3f(0.0f, 0.0f, 5.0f));
    // The size is set after Place, which writes 1. With size 2 the radius is 1, which gives the
    // cross-section of pi.
    for (size_t i = 0; i < 4; ++i)
        w.ps.startSize[0][i] = 2.0f;
    w.AddField(field);
    w.Run();
    EXPECT_NEAR(w.Velocity(0).z, 4.0f, 1e-5f);
    field->Release();
}

TEST(ExternalForcesKernels, TwoRecordsApplyInListOrderAndAMultiplierBelowZeroDoesNothing)
{
    ForceFieldSettingsBlock* swirl = MakeField(0, 0.0f, 2.0f);
    swirl->curves[kRotationSpeed].Reset(kMinMaxCurveConstant, 3.0f);
    swirl->curves[kRotationAttraction].Reset(kMinMaxCurveConstant, 1.0f);
    // The push uses a box and the swirl a sphere, so the two records also go through different
    // inside tests. The particle at (1, 0, 0) is within both.
    ForceFieldSettingsBlock* push = MakeField(3, 0.0f, 2.0f);
    push->curves[kDirectionX].Reset(kMinMaxCurveConstant, 1.0f);
    {
        ForceWorld w;
        w.Place({Vector3f(1.0f, 0.0f, 0.0f)}, Vector3f(5.0f, 5.0f, 5.0f));
        w.AddField(swirl);
        w.AddField(push);
        w.Run();
        // The swirl first replaces the velocity with (0, 0, -3), and the push then adds 1 along x.
        EXPECT_EQ(w.Velocity(0), Vector3f(1.0f, 0.0f, -3.0f));
    }
    {
        ForceWorld w;
        w.Place({Vector3f(1.0f, 0.0f, 0.0f)}, Vector3f(5.0f, 5.0f, 5.0f));
        w.AddField(push);
        w.AddField(swirl);
        w.Run();
        // The later blend sees the push and drops it.
        EXPECT_EQ(w.Velocity(0), Vector3f(0.0f, 0.0f, -3.0f));
    }
    for (float multiplier : {0.0f, -1.0f})
    {
        ForceWorld w;
        w.module.multiplier = multiplier;
        w.Place({Vector3f(1.0f, 0.0f, 0.0f)}, Vector3f(5.0f, 5.0f, 5.0f));
        w.AddField(push);
        // The wind stands next to the field so that one check covers both kinds of record under a
        // multiplier of 0 or below.
        w.AddWind(kWindZoneDirectional, Translation(0.0f, 0.0f, 0.0f), 1.0f, 1.0f);
        w.Run();
        EXPECT_EQ(w.Velocity(0), Vector3f(5.0f, 5.0f, 5.0f)) << multiplier;
    }
    // The multiplier scales the push.
    ForceWorld w;
    w.module.multiplier = 2.0f;
    w.Place({Vector3f(1.0f, 0.0f, 0.0f)});
    w.AddField(push);
    w.Run();
    EXPECT_EQ(w.Velocity(0), Vector3f(2.0f, 0.0f, 0.0f));
    swirl->Release();
    // The last world still has a record on this block, so only the test's reference goes here. The
    // block is freed when that world is destroyed at the end of the test.
    push->Release();
}

TEST(ExternalForcesKernels, FieldsAreTakenInTheirOwnSpace)
{
    // A field moved to (10, 0, 0) and turned a quarter about y: its local x
    // is world -z.  A particle 1 from its centre is inside, one at the
    // world origin is not (and the sphere test skips the record for it).
    Matrix4x4f t = Translation(10.0f, 0.0f, 0.0f);
    // Elements 0 to 2 become (0, 0, -1), the world direction of the field's x axis. Elements 8 to
    // 10 become (1, 0, 0), its z axis. The y axis stays as it was.
    t.m_Data[0] = 0.0f, t.m_Data[2] = -1.0f;
    t.m_Data[8] = 1.0f, t.m_Data[10] = 0.0f;
    ForceFieldSettingsBlock* field = MakeField(0, 0.0f, 2.0f);
    field->curves[kDirectionX].Reset(kMinMaxCurveConstant, 1.0f);
    ForceWorld w;
    w.Place({Vector3f(11.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)});
    w.AddField(field, &t);
    w.Run();
    // The push is along the field's own x, so it must arrive as world -z. Getting (1, 0, 0) would
    // mean it was not turned back to world space.
    EXPECT_EQ(w.Velocity(0), Vector3f(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(w.Velocity(1), Vector3f(0.0f, 0.0f, 0.0f));
    // A local simulation: positions in the system's space, the system at
    // (10, 0, 0) in the world, the field at the world origin.
    ForceWorld local;
    local.ro.moveWithTransform = 0;
    local.state.localToWorld = Translation(10.0f, 0.0f, 0.0f);
    // The two matrices are filled in by hand and must remain inverses of each other. One brings
    // positions to the world and the other brings results back.
    local.state.worldToLocal = Translation(-10.0f, 0.0f, 0.0f);
    local.Place({Vector3f(-9.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)});
    local.AddField(field);
    local.Run();
    // Local -9 is world 1, inside the range of 2, while local 0 is world 10 and outside. If the
    // system's matrix were ignored, the two results would swap.
    EXPECT_EQ(local.Velocity(0), Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(local.Velocity(1), Vector3f(0.0f, 0.0f, 0.0f));
    field->Release();
}

TEST(ExternalForcesKernels, WindZones)
{
    // Directional: the zone's z axis times strength and delta time, for
    // every particle wherever it is.
    Matrix4x4f up;
    up.SetIdentity();
    // The z axis now points along world y. It is the one axis directional wind uses, so it does
    // not matter that the y axis has the same direction.
    up.m_Data[8] = 0.0f, up.m_Data[9] = 1.0f, up.m_Data[10] = 0.0f;
    {
        ForceWorld w;
        w.Place({Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1000.0f, -50.0f, 3.0f)});
        // A radius of 0 would shut out every particle of a spherical zone, but directional wind
        // ignores it.
        w.AddWind(kWindZoneDirectional, up, 2.0f, 0.0f);
        const float dt[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        // 2 * 0.5 = 1 along y. The half-second step shows that wind is scaled by delta time, which
        // the usual one-second step would hide.
        w.Run(false, dt);
        EXPECT_EQ(w.Velocity(0), Vector3f(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(w.Velocity(1), Vector3f(0.0f, 1.0f, 0.0f));
    }
    // Spherical, radius 4, scale 2: 0 at the centre, 0.75 of the scale half
    // way, 0 at and beyond the radius.
    {
        ForceWorld w;
        // One particle per lane: centre, half way, on the radius and beyond it. The group takes
        // all four cases at once, so each lane must be masked by itself.
        w.Place({Vector3f(0.0f, 0.0f, 0.0f), Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, -4.0f, 0.0f), Vector3f(0.0f, 0.0f, 5.0f)});
        w.AddWind(kWindZoneSpherical, Translation(0.0f, 0.0f, 0.0f), 2.0f, 4.0f);
        // The unknown mode has the same place and strength as the real zone, so if it acted, the
        // 1.5 below would become 3.
        w.AddWind(7, Translation(0.0f, 0.0f, 0.0f), 2.0f, 4.0f);  // an unknown mode does nothing
        w.Run();
        EXPECT_EQ(w.Velocity(0), Vector3f(0.0f, 0.0f, 0.0f));
        // The push points away from the centre. At distance 2 of 4 the factor is 1 - 0.25 = 0.75,
        // times 2 gives 1.5.
        EXPECT_NEAR(w.Velocity(1).x, 1.5f, 1e-6f);
        ExpectWithinEstimate(w.Velocity(2), Vector3f(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(w.Velocity(3), Vector3f(0.0f, 0.0f, 0.0f));
    }
    // A sphere that misses the particles' box changes nothing.
    ForceWorld w;
    w.Place({Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)}, Vector3f(1.0f, 1.0f, 1.0f));
    // The sphere reaches from x = 6 to 14, and the particles end at x = 1.
    w.AddWind(kWindZoneSpherical, Translation(10.0f, 0.0f, 0.0f), 2.0f, 4.0f);
    w.Run();
    EXPECT_EQ(w.Velocity(0), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(w.Velocity(1), Vector3f(1.0f, 1.0f, 1.0f));
}

TEST(ExternalForcesKernels, TiltIsFixedPerParticleAndOffAtZero)
{
    float s, c;
    // The angles go past a quarter turn on both sides, where sine and cosine change direction or
    // sign. The sine comes back in s and the cosine in c.
    for (float a : {-3.0f, -1.0f, -0.25f, 0.0f, 0.5f, 1.5707964f, 3.1415927f})
    {
        ForceFieldSinCos(a, s, c);
        EXPECT_NEAR(s, std::sin(a), 2e-6f) << a;
        EXPECT_NEAR(c, std::cos(a), 2e-6f) << a;
    }
    // Gravity on a tilted sphere still points at the centre (up to
    // rounding); a directional push is tilted per particle, the same in
    // two steps.
    ForceFieldSettingsBlock* field = MakeField(0, 0.0f, 3.0f);
    field->curves[kDirectionX].Reset(kMinMaxCurveConstant, 1.0f);
    // Eight positions fill two groups of lanes. They lie off the centre and within 1.4 of it, well
    // inside the range of 3.
    std::vector<Vector3f> at;
    for (int i = 0; i < 8; ++i)
        at.push_back(Vector3f(0.1f * i, 1.0f, -0.5f));
    ForceWorld plain;
    plain.Place(at);
    plain.AddField(field);
    plain.Run();
    // A width below the threshold is no tilt.
    field->settings.rotationRandomnessX = 1e-7f;
    field->settings.rotationRandomnessY = 0.0f;
    ForceWorld zero;
    zero.Place(at);
    zero.AddField(field);
    zero.Run();
    // The comparison is exact on purpose: turning by a tiny angle could still change the last
    // bits, so equality shows that the tilt is skipped.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(zero.Velocity(i), plain.Velocity(i));
    // The directional force acts in the field's axes: untilted it is x;
    // tilted, the tilt changes where the particle sits, not the push.
    field->settings.rotationRandomnessX = 0.25f;
    field->settings.rotationRandomnessY = 0.1f;
    // The push is switched off so that gravity is the one force left to measure.
    field->curves[kDirectionX].Reset(kMinMaxCurveConstant, 0.0f);
    field->curves[kGravity].Reset(kMinMaxCurveConstant, 1.0f);
    ForceWorld tilted;
    tilted.Place(at);
    tilted.AddField(field);
    tilted.Run();
    for (size_t i = 0; i < 8; ++i)
    {
        const Vector3f v = tilted.Velocity(i), p = at[i];
        const float n = Magnitude(p);
        // Turning the position, taking the direction and turning it back must cancel out. What
        // remains is a unit pull along -p / |p|, whatever angle each particle drew.
        EXPECT_NEAR(v.x, -p.x / n, 1e-5f) << i;
        EXPECT_NEAR(v.y, -p.y / n, 1e-5f) << i;
        EXPECT_NEAR(v.z, -p.z / n, 1e-5f) << i;
    }
    field->curves[kGravity].Reset(kMinMaxCurveConstant, 0.0f);
    field->curves[kRotationSpeed].Reset(kMinMaxCurveConstant, 1.0f);
    field->curves[kRotationAttraction].Reset(kMinMaxCurveConstant, 1.0f);
    ForceWorld swirl[2];
    // Both worlds have the same seeds from Place, so the tilt must come out the same twice. If it
    // came from a running generator, the second world would differ.
    for (ForceWorld& s2 : swirl)
    {
        s2.Place(at);
        s2.AddField(field);
        s2.Run();
    }
    bool anyTurned = false;
    // One clearly turned particle is enough, since some may draw an angle close to zero. The
    // length check holds for each of them, because a rotation keeps the tangent at length 1.
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(swirl[0].Velocity(i), swirl[1].Velocity(i));
        // Untilted the tangent has no y; a tilt gives it one.
        anyTurned = anyTurned || std::fabs(swirl[0].Velocity(i).y) > 1e-3f;
        EXPECT_NEAR(Magnitude(swirl[0].Velocity(i)), 1.0f, 1e-5f);
    }
    EXPECT_TRUE(anyTurned);
    field->Release();
}

TEST(ExternalForcesKernels, AOneTexelVolumeIsReadByEveryParticleInside)
{
    ForceFieldSettingsBlock* field = MakeField(3, 0.0f, 2.0f);
    field->vectorField.push_back(ForceFieldVector4{1.0f, -2.0f, 3.0f, 0.0f});
    // The three sizes must multiply to the number of samples, here 1 * 1 * 1 for one sample.
    field->vectorFieldSize[0] = field->vectorFieldSize[1] = field->vectorFieldSize[2] = 1;
    field->curves[kVectorFieldSpeed].Reset(kMinMaxCurveConstant, 2.0f);
    field->curves[kVectorFieldAttraction].Reset(kMinMaxCurveConstant, 1.0f);
    ForceWorld w;
    // The first three are spread over the box, one of them close to a corner. The fourth is
    // outside at x = 5 and must keep its 7s, although it shares the group with the others.
    w.Place({Vector3f(0.0f, 0.0f, 0.0f), Vector3f(-1.9f, 1.9f, 0.3f), Vector3f(1.0f, 1.0f, -1.0f), Vector3f(5.0f, 0.0f, 0.0f)}, Vector3f(7.0f, 7.0f, 7.0f));
    w.AddField(field);
    w.Run();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(w.Velocity(i), Vector3f(2.0f, -4.0f, 6.0f)) << i;
    EXPECT_EQ(w.Velocity(3), Vector3f(7.0f, 7.0f, 7.0f));
    field->Release();
}

TEST(ExternalForcesKernels, CellsOfAVolumeAndNonFinitePositions)
{
    // 2 x 1 x 2 cells over the cube of half-size 2: x < 0 reads column 0,
    // z >= 0 reads slice 1.
    ForceFieldSettingsBlock* field = MakeField(3, 0.0f, 2.0f);
    // Sample i carries i in x, so the resulting x velocity tells which cell was read.
    for (int i = 0; i < 4; ++i)
        field->vectorField.push_back(ForceFieldVector4{static_cast<float>(i), 0.0f, 0.0f, 0.0f});
    field->vectorFieldSize[0] = 2, field->vectorFieldSize[1] = 1, field->vectorFieldSize[2] = 2;
    field->curves[kVectorFieldSpeed].Reset(kMinMaxCurveConstant, 1.0f);
    field->curves[kVectorFieldAttraction].Reset(kMinMaxCurveConstant, 1.0f);
    // Cells are ordered with x fastest: column + 2 * slice, so column 1 in slice 1 is sample 3.
    // The last position lies on the outer faces, where scaling gives column 2 of 2. It must be
    // held to the last cell instead of reading past the end.
    const std::vector<Vector3f> at = {Vector3f(-1.0f, 0.0f, -1.0f), Vector3f(1.0f, 0.0f, -1.0f), Vector3f(-1.0f, 0.0f, 1.0f), Vector3f(2.0f, 2.0f, 2.0f)};
    ForceWorld w;
    w.Place(at);
    w.AddField(field);
    w.Run();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(w.Velocity(i).x, static_cast<float>(i)) << i;
    // Not-a-number and infinite positions in lanes 1 and 2 read inside the
    // volume (ASan watches) and leave lanes 0 and 3 as they were.
    ForceWorld bad;
    // The bad values go in after Place, which would overwrite them. They share a group with two
    // good particles, so a lane that leaked into its neighbours would show.
    bad.Place(at);
    bad.ps.position[0][1] = NAN;
    bad.ps.position[2][2] = INFINITY;
    bad.ps.position[1][2] = -INFINITY;
    bad.AddField(field);
    bad.Run();
    EXPECT_EQ(bad.Velocity(0), w.Velocity(0));
    EXPECT_EQ(bad.Velocity(3), w.Velocity(3));
    ForceWorld bad1;
    bad1.Place(at);
    bad1.ps.position[0][1] = NAN;
    bad1.ps.position[2][2] = INFINITY;
    bad1.ps.position[1][2] = -INFINITY;
    bad1.AddField(field);
    // The one-lane loop gets the same bad positions. It has to treat them exactly as the four-lane
    // loop does.
    bad1.Run(true);
    // Bits are compared instead of floats because not-a-number is unequal even to itself.
    for (size_t i = 0; i < 4; ++i)
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(FloatBits(bad1.ps.velocity[a][i]), FloatBits(bad.ps.velocity[a][i])) << i;
    field->Release();
}

// --- twins -----------------------------------------------------------------------------------

void SetBump(MinMaxCurve& c, float scale, uint16_t mode)
{
    c.Reset(mode, scale);
    // The curve rises from 0.2 to 1 and falls to 0.25, so the two halves of a particle's life use
    // different segments.
    Keyframe keys[3] = {Keyframe(0.0f, 0.2f), Keyframe(0.5f, 1.0f), Keyframe(1.0f, 0.25f)};
    c.EditMaxCurve().Assign(keys, 3);
    // The lower curve starts below zero, so in two-curve mode the blend can give negative
    // strengths as well.
    Keyframe low[3] = {Keyframe(0.0f, -1.0f), Keyframe(0.5f, 0.0f), Keyframe(1.0f, 0.5f)};
    c.EditMinCurve().Assign(low, 3);
    // The curves are built after both sets of keys are in place, and the result of the build
    // decides whether the fast form is used.
    c.SetOptimized(c.BuildCurves());
}

TEST(ExternalForcesKernels, EveryKernelEqualsItsOneLaneTwin)
{
    const uint32_t seed = particletest::KernelTestSeed();
    // Any failure below prints the seed, so the same random data can be produced again.
    SCOPED_TRACE(testing::Message() << "ZERUZ_TEST_SEED=" << seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    const size_t n = 64;
    // Each call starts its own generator from s. Two worlds filled with the same s are equal,
    // whatever the outer generator has produced in between.
    auto fill = [&](ForceWorld& w, uint32_t s) {
        std::mt19937 r(s);
        std::uniform_real_distribution<float> p(-3.0f, 3.0f);
        w.ps.Resize(n);
        w.ps.EnableSize();
        // The size streams must be there before the loop writes to them by index.
        w.ps.Enable3DSize();
        for (size_t i = 0; i < n; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                w.ps.position[a][i] = p(r);
                w.ps.velocity[a][i] = p(r);
                w.ps.animatedVelocity[a][i] = 0.1f * p(r);
                // Sizes lie between 0.4 and 1.6 and stay positive, and they differ by axis.
                w.ps.size[a][i] = 1.0f + 0.2f * p(r);
            }
            w.ps.agePercent[i] = 50.0f;
            w.ps.invStartLifetime[i] = 1.0f;
            w.ps.randomSeed[i] = static_cast<uint32_t>(r());
        }
    };
    const uint16_t modes[] = {kMinMaxCurveConstant, kMinMaxCurveTwoConstants, kMinMaxCurveCurve, kMinMaxCurveTwoCurves};
    Matrix4x4f t = Translation(0.3f, -0.2f, 0.1f);
    // The axes get different lengths and one is slanted, so the field's matrix is not a plain
    // rotation. A shortcut that holds for rotations alone would give wrong positions here.
    t.m_Data[0] = 1.2f, t.m_Data[1] = 0.3f, t.m_Data[5] = 0.9f, t.m_Data[10] = 1.1f;
    for (int shape = 0; shape < 4; ++shape)
        for (uint16_t mode : modes)
        {
            ForceFieldSettingsBlock* field = MakeField(shape, 0.5f, 2.5f);
            // The cylinder reaches 1.5 up and down while particles spread to 3, so there are
            // particles on both sides of its ends.
            field->settings.length = Vector3f(0.0f, 3.0f, 0.0f);
            field->settings.gravityFocus = 0.4f;
            field->settings.rotationRandomnessX = 0.1f;
            field->settings.rotationRandomnessY = 0.3f;
            field->settings.multiplyDragByParticleSize = true;
            field->settings.multiplyDragByParticleVelocity = true;
            // The two attraction curves get a scale of 0.3, so they blend in part. At 1 they would
            // wipe out the effects applied before them and hide a difference there. The others
            // grow with the index: gravity, index 3, gets 0.5.
            for (int c = 0; c < ForceFieldSettingsBlock::kCurveCount; ++c)
                SetBump(field->curves[c], c == kRotationAttraction || c == kVectorFieldAttraction ? 0.3f : 0.2f + 0.1f * c, mode);
            if (mode == kMinMaxCurveTwoConstants)
                for (MinMaxCurve& c : field->curves)
                    c.SetMinScalar(0.05f);
            // 24 samples match the sizes 2 * 3 * 4 set below. A mismatch would let a cell index
            // run past the samples.
            for (int i = 0; i < 24; ++i)
                field->vectorField.push_back(ForceFieldVector4{u(random), u(random), u(random), 0.0f});
            field->vectorFieldSize[0] = 2, field->vectorFieldSize[1] = 3, field->vectorFieldSize[2] = 4;
            ForceWorld four, one;
            // The seed is drawn once and passed to both worlds. Drawing inside the loop would give
            // them different particles.
            const uint32_t storeSeed = static_cast<uint32_t>(random());
            for (ForceWorld* w : {&four, &one})
            {
                fill(*w, storeSeed);
                w->ro.moveWithTransform = 0;
                w->state.localToWorld = Translation(0.5f, 0.0f, 0.0f);
                w->state.worldToLocal = Translation(-0.5f, 0.0f, 0.0f);
                w->module.multiplier = 0.7f;
                // Both worlds add their records in the same order, which matters because a later
                // blend acts on what earlier records have done.
                w->AddField(field, &t);
                w->AddWind(kWindZoneSpherical, Translation(1.0f, 1.0f, 0.0f), 1.5f, 3.0f);
                w->AddWind(kWindZoneDirectional, t, 0.5f, 0.0f);
            }
            // Each lane has its own delta time, so a loop that used the first value for the whole
            // group, or a one-lane loop that picked the wrong entry, would not match.
            const float dt[4] = {0.02f, 0.03f, 0.01f, 0.05f};
            // A copy of the x velocities before the step, for the check that something moved.
            std::vector<float> before(four.ps.velocity[0].begin(), four.ps.velocity[0].end());
            four.Run(false, dt);
            one.Run(true, dt);
            size_t changed = 0;
            for (size_t i = 0; i < n; ++i)
                for (int a = 0; a < 3; ++a)
                {
                    // This stops at the first difference, since one wrong lane would otherwise
                    // report many more.
                    ASSERT_EQ(FloatBits(four.ps.velocity[a][i]), FloatBits(one.ps.velocity[a][i])) << "shape " << shape << " mode " << mode << " particle " << i;
                }
            for (size_t i = 0; i < n; ++i)
                changed += four.ps.velocity[0][i] != before[i] ? 1 : 0;
            // Two loops that both did nothing would also agree, so at least one x velocity must
            // have changed.
            EXPECT_GT(changed, 0u);
            // Both worlds are still alive and hold a record on the field. It is freed when they go
            // out of scope at the end of this pass.
            field->Release();
        }
}
}

namespace
{
// The serialized form's nodes, and the safe reader through them.
TEST(ExternalForcesModule, TypeTreeAndSafeReaderFollowTheFieldTable)
{
    ExternalForcesModule out(kMemDefault);
    out.multiplier = 0.5f;
    out.influenceFilter = 1;
    out.influenceMask.m_Bits = 0x81u;
    out.influenceList.push_back(ForceFieldReference{0});
    // Two list entries, yet the tree describes the element type once, so the number of nodes does
    // not depend on the list's length.
    out.influenceList.push_back(ForceFieldReference{0});
    TypeTree tree;
    serializetest::GenerateStructTree(out, tree, "ExternalForcesModule");
    std::vector<std::string> names;
    const std::vector<std::string> dump = serializetest::DumpTree(tree);
    // Each line is cut at its second space, which leaves the depth and the name:type pair.
    // Versions and flags are further along and are checked on their own.
    for (const std::string& line : dump)
        names.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
    // This has to stop the test on failure, because the next lines index into the dump.
    ASSERT_EQ(dump.size(), 12u);
    // Node 4 is the mask, which carries a version of its own. Node 5 is the m_Bits inside it.
    EXPECT_NE(dump[4].find(" v2"), std::string::npos) << dump[4];
    EXPECT_NE(dump[5].find("0x400001"), std::string::npos) << dump[5];
    const std::vector<std::string> expected = {
        "0 Base:ExternalForcesModule", "1 enabled:bool", "1 multiplier:float", "1 influenceFilter:int", "1 influenceMask:BitField",
        "2 m_Bits:unsigned", "1 influenceList:vector", "2 Array:Array", "3 size:int", "3 data:PPtr<ParticleSystemForceField>",
        "4 m_FileID:int", "4 m_PathID:SInt64"};
    EXPECT_EQ(names, expected);
    const std::vector<uint8_t> bytes = serializetest::WriteStruct(out);
    ExternalForcesModule in(kMemDefault);
    // The bytes are read by following the tree, not the module's own layout, so names and types in
    // the tree have to match what was written.
    ASSERT_TRUE(serializetest::SafeReadStruct(in, tree, bytes, "ExternalForcesModule"));
    EXPECT_EQ(in.multiplier, 0.5f);
    EXPECT_EQ(in.influenceFilter, 1);
    EXPECT_EQ(in.influenceMask.m_Bits, 0x81u);
    // The count is what shows that the list was read through the tree. Both entries refer to id 0
    // and have nothing further to compare.
    EXPECT_EQ(in.influenceList.size(), 2u);
}
}
