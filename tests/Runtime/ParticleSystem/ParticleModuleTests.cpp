#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// A module of the base field alone.
struct BaseOnlyModule : ParticleSystemModule
{
    explicit BaseOnlyModule(MemLabelId) {}
    void Reset() override { enabled = false; }
    template<class T>
    void Transfer(T& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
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
    BaseOnlyModule base(kMemDefault);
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
    EXPECT_EQ(sizes[kParticleModuleLightsModule], 4u + 4u + 12u + 4u + WriteStruct(modules.m_LightsModule.rangeCurve).size() * 2 + 4u)
        << "the light settings follow its enabled field";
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

namespace
{
// An emission form whose stored burst count is patched to the given value
// (the count sits just before the list's own length, both 6 here).
std::vector<uint8_t> EmissionBytesWithCount(EmissionModule& m, int32_t count)
{
    m.bursts.clear();
    for (int i = 0; i < 6; ++i)
    {
        ParticleSystemEmissionBurst burst(kMemDefault);
        burst.time = 0.1f * static_cast<float>(i);
        burst.countCurve.Reset(kMinMaxCurveConstant, static_cast<float>(10 + i));
        m.bursts.push_back(burst);
    }
    std::vector<uint8_t> bytes = WriteStruct(m);
    const uint8_t pair[8] = {6, 0, 0, 0, 6, 0, 0, 0};
    size_t at = bytes.size();
    for (size_t i = 0; i + 8 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, pair, 8) == 0)
        {
            at = i;
            break;
        }
    EXPECT_LT(at, bytes.size()) << "no count before the list";
    if (at < bytes.size())
        std::memcpy(bytes.data() + at, &count, 4);
    return bytes;
}
}

// The emission form's limits: the stored burst count alone decides how many
// bursts are used (0 to 8; slots past the stored list never fire), rates
// are cut at ten million, and the consistency check keeps bursts inside the
// cycle and no faster than 100 a second.
TEST(ParticleEmissionModule, StoredBurstCountRateLimitAndConsistency)
{
    struct Case
    {
        int32_t storedCount;
        size_t used;
    };
    for (const Case c : {Case{2, 2}, Case{6, 6}, Case{12, 8}, Case{-3, 0}, Case{0, 0}})
    {
        EmissionModule written(kMemDefault);
        const std::vector<uint8_t> bytes = EmissionBytesWithCount(written, c.storedCount);
        EmissionModule read(kMemDefault);
        ASSERT_TRUE(StreamRead(read, bytes)) << c.storedCount;
        ASSERT_EQ(read.bursts.size(), c.used) << c.storedCount;
        for (size_t i = 0; i < std::min<size_t>(c.used, 6); ++i)
            EXPECT_EQ(read.bursts[i].countCurve.GetScalar(), static_cast<float>(10 + i)) << c.storedCount;
        for (size_t i = 6; i < c.used; ++i)
        {
            const ParticleSystemEmissionBurst& unused = read.bursts[i];
            EXPECT_EQ(unused.probability, 0.0f) << "a slot past the list never fires";
            EXPECT_EQ(unused.cycleCount, 0);
            EXPECT_EQ(unused.time, 0.0f);
            EXPECT_EQ(unused.countCurve.GetScalar(), 1.0f);
        }
    }

    EmissionModule fast(kMemDefault);
    fast.rateOverTime.Reset(kMinMaxCurveTwoConstants, 3.0e7f);
    fast.rateOverTime.SetMinScalar(-5.0f);
    fast.rateOverDistance.Reset(kMinMaxCurveConstant, 2.5e7f);
    EmissionModule read(kMemDefault);
    ASSERT_TRUE(StreamRead(read, WriteStruct(fast)));
    EXPECT_EQ(read.rateOverTime.GetScalar(), 1.0e7f);
    EXPECT_EQ(read.rateOverTime.GetMinScalar(), 0.0f);
    EXPECT_EQ(read.rateOverDistance.GetScalar(), 1.0e7f);
    EXPECT_EQ(fast.rateOverTime.GetScalar(), 1.0e7f) << "the writer clamps after writing";

    EmissionModule m(kMemDefault);
    for (const float time : {-1.0f, 0.5f, 7.0f, std::nanf("")})
    {
        ParticleSystemEmissionBurst burst(kMemDefault);
        burst.time = time;
        burst.repeatInterval = time == 0.5f ? 0.0001f : 2.0f;
        m.bursts.push_back(burst);
    }
    m.CheckConsistency(5.0f);
    EXPECT_EQ(m.bursts[0].time, 0.0f);
    EXPECT_EQ(m.bursts[1].time, 0.5f);
    EXPECT_EQ(m.bursts[1].repeatInterval, 0.01f);
    EXPECT_EQ(m.bursts[2].time, 5.0f);
    EXPECT_EQ(m.bursts[2].repeatInterval, 2.0f);
    EXPECT_EQ(m.bursts[3].time, 0.0f);
}

// The lights module's defaults and its form: enabled and its padding, the
// ratio, the template reference (file id, path id), four unaligned flags,
// the two curves and the light limit; the ratio kept in [0, 1], the limit
// and the curves at 0 or more after every kind but the writer's stored
// bytes; Reset keeps the reference.
TEST(ParticleLightsModule, SettingsAndTheirForm)
{
    LightsModule m(kMemDefault);
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.ratio, 0.0f);
    EXPECT_TRUE(m.randomDistribution && m.color && m.range && m.intensity);
    EXPECT_EQ(m.rangeCurve.GetState(), kMinMaxCurveConstant);
    EXPECT_EQ(m.rangeCurve.GetScalar(), 1.0f);
    EXPECT_EQ(m.intensityCurve.GetMinScalar(), 1.0f);
    EXPECT_EQ(m.maxLights, 20);

    TypeTree tree;
    GenerateStructTree(m, tree, "LightsModule");
    std::vector<std::string> fields;
    for (const std::string& line : DumpTree(tree))
        if (line.rfind("1 ", 0) == 0 || line.rfind("2 m_", 0) == 0)
            fields.push_back(line.substr(0, line.find(' ', line.find(':'))));
    const std::vector<std::string> expected = {"1 enabled:bool", "1 ratio:float", "1 light:PPtr<Light>", "2 m_FileID:int", "2 m_PathID:SInt64",
        "1 randomDistribution:bool", "1 color:bool", "1 range:bool", "1 intensity:bool", "1 rangeCurve:MinMaxCurve",
        "1 intensityCurve:MinMaxCurve", "1 maxLights:int"};
    EXPECT_EQ(fields, expected);

    m.enabled = true;
    m.ratio = 0.25f;
    m.color = false;
    m.intensity = false;
    m.rangeCurve.SetScalar(3.0f);
    m.maxLights = 7;
    const std::vector<uint8_t> bytes = WriteStruct(m);
    const size_t curve = WriteStruct(m.rangeCurve).size();
    ASSERT_EQ(bytes.size(), 4u + 4u + 12u + 4u + 2 * curve + 4u);
    EXPECT_EQ(bytes[0], 1);
    float ratio;
    std::memcpy(&ratio, bytes.data() + 4, 4);
    EXPECT_EQ(ratio, 0.25f);
    // The flags right after the 12 reference bytes, in field order.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 20, bytes.begin() + 24), (std::vector<uint8_t>{1, 0, 1, 0}));
    int32_t limit;
    std::memcpy(&limit, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(limit, 7);
    LightsModule read(kMemDefault);
    ASSERT_TRUE(StreamRead(read, bytes));
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.ratio, 0.25f);
    EXPECT_FALSE(read.color);
    EXPECT_TRUE(read.range);
    EXPECT_FALSE(read.intensity);
    EXPECT_EQ(read.rangeCurve.GetScalar(), 3.0f);
    EXPECT_EQ(read.maxLights, 7);
    EXPECT_EQ(WriteStruct(read), bytes) << "write, read, write: the same bytes";
    LightsModule safe(kMemDefault);
    ASSERT_TRUE(SafeReadStruct(safe, tree, bytes, "LightsModule"));
    EXPECT_EQ(WriteStruct(safe), bytes) << "the safe read equals the streamed read";

    // Out-of-range stored values come back clamped; NaN takes the lower bound.
    LightsModule wild(kMemDefault);
    wild.ratio = 2.0f;
    wild.maxLights = -3;
    wild.intensityCurve.SetScalar(-1.0f);
    wild.intensityCurve.SetMinScalar(-2.0f);
    std::vector<uint8_t> wildBytes = WriteStruct(wild);
    float storedRatio;
    std::memcpy(&storedRatio, wildBytes.data() + 4, 4);
    EXPECT_EQ(storedRatio, 2.0f) << "the writer writes the value as held";
    LightsModule clamped(kMemDefault);
    ASSERT_TRUE(StreamRead(clamped, wildBytes));
    EXPECT_EQ(clamped.ratio, 1.0f);
    EXPECT_EQ(clamped.maxLights, 0);
    EXPECT_EQ(clamped.intensityCurve.GetScalar(), 0.0f);
    EXPECT_EQ(clamped.intensityCurve.GetMinScalar(), 0.0f);
    const float nan = std::nanf("");
    std::memcpy(wildBytes.data() + 4, &nan, 4);
    ASSERT_TRUE(StreamRead(clamped, wildBytes));
    EXPECT_EQ(clamped.ratio, 0.0f);
    wild.ratio = -1.0f;
    ASSERT_TRUE(SafeReadStruct(clamped, tree, WriteStruct(wild), "LightsModule"));
    EXPECT_EQ(clamped.ratio, 0.0f);
    // Truncated data reads out of bounds rather than past its end.
    LightsModule cut(kMemDefault);
    EXPECT_FALSE(StreamRead(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 22)));

    // The reference visitor hands the template's id to the functor and
    // stores the answer only when it writes ids back.
    struct Shift : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, uint32_t) override { return id + 100; }
    } shift;
    LightsModule visited(kMemDefault);
    visited.light.m_InstanceID = 5;
    PPtrRemapper look(shift, 0, false);
    visited.Transfer(look);
    EXPECT_EQ(visited.light.m_InstanceID, 5);
    PPtrRemapper remap(shift, 0, true);
    visited.Transfer(remap);
    EXPECT_EQ(visited.light.m_InstanceID, 105);
    visited.ratio = 0.5f;
    visited.Reset();
    EXPECT_EQ(visited.light.m_InstanceID, 105) << "Reset keeps the template";
    EXPECT_EQ(visited.ratio, 0.0f);
}
