#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "tests/Runtime/ParticleSystem/ParticleTestSupport.h"

namespace
{
using namespace serializetest;
using particletest::StreamRead;

// A module with one field of each shared kind.
class FixtureModule : public ParticleSystemModule
{
public:
    explicit FixtureModule(MemLabelId label) : speed(label), limit(label) { FixtureModule::Reset(); }
    void Reset() override
    {
        enabled = false;
        speed.Reset(kMinMaxCurveConstant, 5.0f);
        limit.Reset(kMinMaxCurveTwoConstants, 1.0f);
        dampen = 0.5f;
        octaves = 1;
        flag = false;
    }
    static const char* GetTypeString() { return "FixtureModule"; }
    template<class T>
    void Transfer(T& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferMinMaxCurveBounded(transfer, speed, "startSpeed");
        TransferMinMaxCurveNonNegative(transfer, limit, "x");
        TransferClamped(transfer, dampen, "dampen", 0.0f, 1.0f);
        TransferClamped(transfer, octaves, "octaves", 1, 4);
        TransferBool(transfer, flag, "flag");
        transfer.Align();
    }

    MinMaxCurve speed;
    MinMaxCurve limit;
    float dampen;
    int32_t octaves;
    bool flag;
};

// The same fields stored without the module code: what older or foreign data
// may hold.
struct StoredFixture
{
    bool enabled = true;
    float dampen = 0.25f;
    int32_t octaves = 2;
    bool withDampen = true;
    static const char* GetTypeString() { return "FixtureModule"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        if (withDampen)
            transfer.Transfer(dampen, "dampen");
        transfer.Transfer(octaves, "octaves");
    }
};

struct NoNodes
{
    static const char* GetTypeString() { return "ParticleSystemModules"; }
    template<class T>
    void Transfer(T&) {}
};
}

TEST(ParticleModuleFramework, EnabledIsOneByteAlignedToFour)
{
    StoredFixture stored;
    std::vector<uint8_t> bytes = WriteStruct(stored);
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
    FixtureModule m(kMemDefault);
    // Stream: enabled, padding, then the curve starts at byte 4.
    LightsModule base(kMemDefault);
    size_t end = 0;
    std::vector<uint8_t> flagOnly = {1, 0xee, 0xee, 0xee};
    ASSERT_TRUE(StreamRead(base, flagOnly, &end));
    EXPECT_TRUE(base.enabled);
    EXPECT_EQ(end, 4u);
    TypeTree tree;
    GenerateStructTree(m, tree, "FixtureModule");
    const std::vector<std::string> dump = DumpTree(tree);
    ASSERT_GE(dump.size(), 2u);
    EXPECT_EQ(dump[1], "1 enabled:bool 1 0x4000 v1");
}

TEST(ParticleModuleFramework, ClampedFieldsAfterEveryTransferKind)
{
    FixtureModule m(kMemDefault);
    m.speed.SetScalar(250000.0f);
    m.limit.SetScalar(-2.0f);
    m.limit.SetMinScalar(-3.0f);
    m.dampen = 3.0f;
    m.octaves = 9;
    // The writer writes the values as held and clamps the members after.
    const std::vector<uint8_t> bytes = WriteStruct(m);
    EXPECT_EQ(m.speed.GetScalar(), 100000.0f);
    EXPECT_EQ(m.limit.GetScalar(), 0.0f);
    EXPECT_EQ(m.limit.GetMinScalar(), 0.0f);
    EXPECT_EQ(m.dampen, 1.0f);
    EXPECT_EQ(m.octaves, 4);
    float storedSpeed;
    std::memcpy(&storedSpeed, bytes.data() + 8, 4);
    EXPECT_EQ(storedSpeed, 250000.0f);

    FixtureModule streamed(kMemDefault);
    ASSERT_TRUE(StreamRead(streamed, bytes));
    EXPECT_EQ(streamed.speed.GetScalar(), 100000.0f);
    EXPECT_EQ(streamed.limit.GetScalar(), 0.0f);
    EXPECT_EQ(streamed.octaves, 4);

    // The type-tree generator and the reference visitor clamp too.
    FixtureModule described(kMemDefault);
    described.speed.SetScalar(-250000.0f);
    described.octaves = 0;
    TypeTree tree;
    GenerateStructTree(described, tree, "FixtureModule");
    EXPECT_EQ(described.speed.GetScalar(), -100000.0f);
    EXPECT_EQ(described.octaves, 1);
    struct NoRemap : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id; }
    } functor;
    PPtrRemapper remapper(functor, 0, false);
    FixtureModule visited(kMemDefault);
    visited.dampen = -1.0f;
    visited.Transfer(remapper);
    EXPECT_EQ(visited.dampen, 0.0f);

    // A NaN takes the lower bound.
    FixtureModule nan(kMemDefault);
    nan.dampen = std::nanf("");
    nan.speed.SetScalar(std::nanf(""));
    FixtureModule fromNaN(kMemDefault);
    ASSERT_TRUE(StreamRead(fromNaN, WriteStruct(nan)));
    EXPECT_EQ(fromNaN.dampen, 0.0f);
    EXPECT_EQ(fromNaN.speed.GetScalar(), -100000.0f);
}

TEST(ParticleModuleFramework, SafeReadsKeepWhatIsNotStored)
{
    StoredFixture stored;
    stored.withDampen = false;
    stored.octaves = 0;
    TypeTree tree;
    GenerateStructTree(stored, tree, "FixtureModule");
    FixtureModule m(kMemDefault);
    m.dampen = 0.75f;
    ASSERT_TRUE(SafeReadStruct(m, tree, WriteStruct(stored), "FixtureModule"));
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.dampen, 0.75f);             // no node: kept
    EXPECT_EQ(m.octaves, 1);                // stored 0, clamped
    EXPECT_EQ(m.speed.GetScalar(), 5.0f);   // no node: kept

    // A module block read from data without module nodes keeps every module;
    // the initial module is enabled by any read.
    ParticleSystemModules modules(kMemDefault);
    modules.m_NoiseModule.enabled = true;
    modules.m_InitialModule.enabled = false;
    NoNodes empty;
    TypeTree emptyTree;
    GenerateStructTree(empty, emptyTree, "ParticleSystemModules");
    ASSERT_TRUE(SafeReadStruct(modules, emptyTree, WriteStruct(empty), "ParticleSystemModules"));
    EXPECT_TRUE(modules.m_NoiseModule.enabled);
    EXPECT_FALSE(modules.m_InitialModule.enabled);

    // Streamed, the modules follow back to back in transfer order.
    modules.m_TrailModule.enabled = true;
    const std::vector<uint8_t> bytes = WriteStruct(modules);
    // Each module's form starts where the forms before it in transfer order
    // end.
    size_t sizes[kParticleModuleCount] = {};
#define ZERUZ_TEST_MODULE_SIZE(Name, resetRank, chunkRank, postRank) sizes[kParticleModule##Name] = WriteStruct(modules.m_##Name).size();
    ZERUZ_PARTICLE_MODULES(ZERUZ_TEST_MODULE_SIZE)
#undef ZERUZ_TEST_MODULE_SIZE
    size_t at[kParticleModuleCount] = {};
    size_t total = 0;
    for (int i = 0; i < kParticleModuleCount; ++i)
    {
        at[kParticleModuleResetOrder[i]] = total;
        total += sizes[kParticleModuleResetOrder[i]];
    }
    ASSERT_EQ(bytes.size(), total);
    EXPECT_EQ(sizes[kParticleModuleLightsModule], 4u) << "a module of the base field only";
    EXPECT_GT(sizes[kParticleModuleNoiseModule], 4u) << "the noise settings follow its enabled field";
    EXPECT_EQ(bytes[at[kParticleModuleNoiseModule]], 1);   // 13th
    EXPECT_EQ(bytes[at[kParticleModuleTrailModule]], 1);   // 21st: after LightsModule
    EXPECT_GT(at[kParticleModuleTrailModule], at[kParticleModuleLightsModule]);
    ParticleSystemModules read(kMemDefault);
    ASSERT_TRUE(StreamRead(read, bytes));
    EXPECT_TRUE(read.m_TrailModule.enabled);
    EXPECT_TRUE(read.m_InitialModule.enabled);
    read.Reset();
    EXPECT_FALSE(read.m_TrailModule.enabled);

    TypeTree moduleTree;
    GenerateStructTree(modules, moduleTree, "ParticleSystemModules");
    const std::vector<std::string> dump = DumpTree(moduleTree);
    std::vector<std::string> names;
    for (const std::string& line : dump)
        if (line.rfind("1 ", 0) == 0)
            names.push_back(line.substr(2, line.find(':') - 2));
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names[0], "InitialModule");
    EXPECT_EQ(names[17], "TriggerModule");
    EXPECT_EQ(names[20], "TrailModule");
    EXPECT_EQ(names[21], "CustomDataModule");
}
