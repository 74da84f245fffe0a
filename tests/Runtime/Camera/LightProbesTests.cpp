// The light probes asset over lattices the data builder's cell writer
// makes: the walk and its weights, the outer cells, realtime coefficients,
// the stored form, refusal of damaged assets and the probe-set lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/LightProbeContext.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryReader.h"
#include "Runtime/Serialize/StreamedBinaryWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tools/databuilder/LightProbeLattice.h"

namespace
{
// Checks the light probe asset on small lattices built in memory, with the object model started
// once around the whole run. MakeLattice yields the raw cells, and the walk tests hand them
// straight to FindTetrahedron, whose hint is both the starting cell and the result. MakeProbes
// wraps the same data in a LightProbes object for the asset tests, which pass it through
// WriteProbes and ReadProbes or through a LightProbeContext. The log capture and the event counter
// live in statics because their callbacks are plain functions, so one capture can be active at a
// time. A test that produces an object also destroys it.
class ProbeTestEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterLightmapSettingsClass();
        RegisterLightProbesClass();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The initializer runs before main, which registers the environment ahead of the test run.
// GoogleTest takes ownership of the pointer and deletes it, so nothing here may.
[[maybe_unused]] testing::Environment* const s_ProbeEnvironment = testing::AddGlobalTestEnvironment(new ProbeTestEnvironment);

// Collects log messages for as long as it is in scope. A second instance would take over s_Active,
// and the destructor of either one removes the callback for both, so captures must not overlap.
class ProbeLogCapture
{
public:
    // The pointer is set before the callback is installed and cleared after it is removed, so an
    // entry arriving in between still finds a live object.
    ProbeLogCapture() { s_Active = this, SetLogEntryCallback(&Capture); }
    ~ProbeLogCapture() { SetLogEntryCallback(nullptr), s_Active = nullptr; }
    std::vector<std::string> lines;

private:
    static bool Capture(const LogEntry& entry)
    {
        if (s_Active != nullptr)
            s_Active->lines.push_back(entry.message);
        return true;
    }
    static inline ProbeLogCapture* s_Active = nullptr;
};

// Counts calls of the lightProbesUpdated callback. It outlives a single test, so a test sets it to
// 0 before it starts counting.
int s_ProbeEvents = 0;
void CountProbeEvent()
{
    ++s_ProbeEvents;
}

// Counts are probes per axis, not cells: 2, 2, 2 gives 8 probes. The lattice starts at the origin
// and reaches (count - 1) * spacing on each axis.
LightProbeData MakeLattice(int nx, int ny, int nz, Vector3f spacing = Vector3f(1, 1, 1))
{
    LightProbeLatticeDesc desc;
    desc.spacing = spacing;
    desc.counts[0] = nx, desc.counts[1] = ny, desc.counts[2] = nz;
    LightProbeData data;
    // An ASSERT macro needs a function returning void, so a failed build is recorded here and the
    // data is still returned.
    EXPECT_TRUE(BuildLightProbeLattice(desc, data));
    return data;
}

// Sizes both baked arrays to the probe count, which the load check demands. Empty data gives a
// blank object to read into. The caller owns the result and ends it with DestroySingleObject.
LightProbes* MakeProbes(const LightProbeData& data)
{
    auto* probes = static_cast<LightProbes*>(Object::Produce(TypeOf<LightProbes>(), TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault));
    probes->SetName("Fixture probes");
    probes->m_Data = data;
    probes->m_BakedCoefficients.resize(data.m_Positions.size());
    probes->m_BakedLightOcclusion.resize(data.m_Positions.size());
    return probes;
}

float WeightSum(const TetrahedronWeights& w)
{
    return w.w[0] + w.w[1] + w.w[2] + w.w[3];
}

// The point the weights blend the cell's corners to (inner cells).
Vector3f Blend(const LightProbeData& data, int32_t cell, const TetrahedronWeights& w)
{
    Vector3f p(0, 0, 0);
    const Tetrahedron& t = data.m_Tetrahedralization.m_Tetrahedra[size_t(cell)];
    // An outer cell has a negative fourth index and so no fourth corner. Skipping it leaves the
    // blend of the three hull corners and avoids a huge index after the cast to size_t.
    for (int i = 0; i < 4; ++i)
        if (t.indices[i] >= 0)
            p += data.m_Positions[size_t(t.indices[i])] * w.w[i];
    return p;
}

// Serializes through the object's own transfer. The tests also compare two objects by comparing
// these bytes, which covers each transferred field without listing it.
std::vector<uint8_t> WriteProbes(LightProbes& probes)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().InitWrite(cache);
    probes.VirtualRedirectTransfer(writer);
    // The writer works through a cache, so writing has to be completed before the bytes are
    // returned.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Returns whether the reader stayed inside the bytes. It says nothing about the content: an asset
// refused for bad indices still gives true, and WasRefusedAtLoad has to be asked separately.
bool ReadProbes(LightProbes& probes, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamedBinaryReader reader(0);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    probes.VirtualRedirectTransfer(reader);
    // The bounds state is taken before End finishes the reader.
    const bool ok = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return ok;
}

TEST(LightProbeWalk, InnerPointsGetTheirCellsBarycentricWeights)
{
    const LightProbeData data = MakeLattice(4, 3, 5, Vector3f(1.0f, 2.0f, 0.5f));
    std::mt19937 rng(94);
    // The fractions stay off 0 and 1, which keeps the points strictly inside the hull, where a
    // tetrahedron must be found. The fixed seed repeats the same points on each run.
    std::uniform_real_distribution<float> u(0.001f, 0.999f);
    // The hint carries over from point to point, so each walk starts in the cell where the last
    // one ended, across the lattice as often as next door.
    int32_t hint = 0;
    for (int i = 0; i < 200; ++i)
    {
        // The factors are the lattice's extents: (4 - 1) * 1 = 3, (3 - 1) * 2 = 4 and (5 - 1) *
        // 0.5 = 2.
        const Vector3f p(u(rng) * 3.0f, u(rng) * 4.0f, u(rng) * 2.0f);
        TetrahedronWeights w;
        LightProbeData::FindTetrahedron(data, p, hint, w);
        const Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra[size_t(hint)];
        ASSERT_GE(cell.indices[3], 0) << "inside the hull the cell is a tetrahedron";
        for (float x : w.w)
            EXPECT_GE(x, -1e-5f);
        EXPECT_NEAR(WeightSum(w), 1.0f, 1e-5f);
        // A sum of one would also hold for weights given to the wrong corners. Blending the
        // corners back to the point rules that out.
        const Vector3f back = Blend(data, hint, w);
        EXPECT_NEAR(back.x, p.x, 1e-4f);
        EXPECT_NEAR(back.y, p.y, 1e-4f);
        EXPECT_NEAR(back.z, p.z, 1e-4f);
    }
}

TEST(LightProbeWalk, HintsOutOfRangeStartAtTheFirstCell)
{
    const LightProbeData data = MakeLattice(2, 2, 2);
    const int32_t count = data.GetCellCount();
    // A point inside cell 0 stays there whatever the bad hint was.
    const Tetrahedron& first = data.m_Tetrahedralization.m_Tetrahedra[0];
    Vector3f centre(0, 0, 0);
    // The mean of the four corners has the weight 0.25 for each, well away from the cell's faces,
    // so rounding cannot push the walk out of cell 0.
    for (int i = 0; i < 4; ++i)
        centre += data.m_Positions[size_t(first.indices[i])] * 0.25f;
    // Covers below the range, the first index past the end and one further on.
    for (int32_t bad : {-1, count, count + 7})
    {
        int32_t hint = bad;
        TetrahedronWeights w;
        LightProbeData::FindTetrahedron(data, centre, hint, w);
        EXPECT_EQ(hint, 0) << bad;
        EXPECT_NEAR(w.w[0], 0.25f, 1e-5f);
    }
    // Without cells there is nothing to walk: the hint becomes 0 and the weights are left alone,
    // which the 9 written beforehand shows.
    LightProbeData empty;
    int32_t hint = -1;
    TetrahedronWeights untouched;
    untouched.w[2] = 9.0f;
    LightProbeData::FindTetrahedron(empty, centre, hint, untouched);
    EXPECT_EQ(hint, 0);
    EXPECT_EQ(untouched.w[2], 9.0f);
}

TEST(LightProbeWalk, APointOnASharedFaceStaysInTheFirstCellTested)
{
    const LightProbeData data = MakeLattice(3, 3, 3);
    const std::vector<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    for (int32_t start : {0, 5, 17})
    {
        const Tetrahedron& cell = cells[size_t(start)];
        // The centre of the face opposite corner 0, shared with neighbour 0.
        Vector3f p(0, 0, 0);
        // On this face the weight of corner 0 is zero up to rounding. The walk must not take that
        // for outside, or the point could pass back and forth between the two cells sharing the
        // face.
        for (int i = 1; i < 4; ++i)
            p += data.m_Positions[size_t(cell.indices[i])] * (1.0f / 3.0f);
        // If the neighbour were an outer cell, the face would lie on the hull and the test would
        // not cover two tetrahedra sharing it.
        ASSERT_GE(cells[size_t(cell.neighbors[0])].indices[3], 0) << "an inner neighbour";
        int32_t hint = start;
        TetrahedronWeights w;
        LightProbeData::FindTetrahedron(data, p, hint, w);
        EXPECT_EQ(hint, start);
        EXPECT_NEAR(w.w[0], 0.0f, 1e-6f);
    }
}

TEST(LightProbeWalk, FarPointsEndInOuterCellsWithThreeWeights)
{
    const LightProbeData data = MakeLattice(3, 3, 3);
    const std::vector<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    const Vector3f points[] = {Vector3f(40, 1, 1), Vector3f(-30, -30, -30), Vector3f(1, 1, -25), Vector3f(2.5f, 7, 0.3f),
        Vector3f(-3, 1.2f, 9)};
    // The lattice spans 0 to 2 on each axis. Some points leave it on one axis and others on
    // several, so the walk ends beyond faces, edges and corners of the box.
    for (const Vector3f& p : points)
    {
        int32_t hint = 0;
        TetrahedronWeights w;
        LightProbeData::FindTetrahedron(data, p, hint, w);
        const Tetrahedron& cell = cells[size_t(hint)];
        EXPECT_LT(cell.indices[3], 0) << p.x << " " << p.y << " " << p.z;
        // An outer cell has three corners, so its fourth weight is exactly zero and the other
        // three must sum to one.
        EXPECT_EQ(w.w[3], 0.0f);
        EXPECT_NEAR(WeightSum(w), 1.0f, 1e-4f);
        for (int i = 0; i < 3; ++i)
            EXPECT_GE(w.w[i], -1e-4f);
    }
    // Straight out of the middle of a box face, where the rays are the
    // face's normal, the weights are those of the point's projection.
    const LightProbeData wide = MakeLattice(4, 4, 4);
    const std::vector<Tetrahedron>& wideCells = wide.m_Tetrahedralization.m_Tetrahedra;
    int32_t hint = 0;
    TetrahedronWeights w;
    // The box ends at x = 3, so this point lies 6 units out from that face and should blend to (3,
    // 1.25, 1.5).
    LightProbeData::FindTetrahedron(wide, Vector3f(9.0f, 1.25f, 1.5f), hint, w);
    Vector3f blended(0, 0, 0);
    for (int i = 0; i < 3; ++i)
        blended += wide.m_Positions[size_t(wideCells[size_t(hint)].indices[i])] * w.w[i];
    EXPECT_NEAR(blended.x, 3.0f, 1e-4f);
    EXPECT_NEAR(blended.y, 1.25f, 1e-4f);
    EXPECT_NEAR(blended.z, 1.5f, 1e-4f);
    // Walking back in from an outer cell crosses face 3.
    LightProbeData::FindTetrahedron(wide, Vector3f(1.1f, 1.2f, 0.7f), hint, w);
    EXPECT_GE(wideCells[size_t(hint)].indices[3], 0);
}

TEST(LightProbeWalk, NaNPositionsEndWithinTheStepCap)
{
    const LightProbeData data = MakeLattice(3, 3, 3);
    const float nan = std::nanf("");
    // Comparisons with NaN are false, so the weights cannot guide the walk to a cell. The test
    // asks just for an end and a valid index; the weights themselves are not checked.
    for (const Vector3f& p : {Vector3f(nan, 0, 0), Vector3f(nan, nan, nan), Vector3f(1, nan, 1)})
    {
        int32_t hint = 3;
        TetrahedronWeights w;
        LightProbeData::FindTetrahedron(data, p, hint, w);
        EXPECT_GE(hint, 0);
        EXPECT_LT(hint, data.GetCellCount());
    }
}

TEST(LightProbeWalk, OuterCellSolutions)
{
    // One hull face in the plane z = 0 facing +z, rays straight up.
    const Vector3f corners[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    // Equal rays move the triangle without changing its shape, so the expected weights can be read
    // off x and y.
    const std::vector<Vector3f> rays(3, Vector3f(0, 0, 1));
    Tetrahedron cell;
    cell.indices[0] = 0, cell.indices[1] = 1, cell.indices[2] = 2, cell.indices[3] = -2;
    TetrahedronWeights w;
    // Behind the face: no solution, face 3 is crossed.
    LightProbeData::GetOuterCellWeights(corners, rays, Vector3f(0.2f, 0.2f, -1.0f), cell, w);
    // A fourth weight of -1 is how the function reports a point behind the hull face, which sends
    // the walk back through face 3.
    EXPECT_EQ(w.w[3], -1.0f);
    // a = 0, b = -1, c = z: the linear root t = z.
    cell.matrix.Get(1, 3) = -1.0f;
    cell.matrix.Get(2, 2) = 1.0f;
    // With z = 3 the equation is -t + 3 = 0, so t = 3 and the face moves up to the point's height.
    // There corner 1 gets y = 0.5, corner 2 gets x = 0.25 and corner 0 the remaining 0.25.
    LightProbeData::GetOuterCellWeights(corners, rays, Vector3f(0.25f, 0.5f, 3.0f), cell, w);
    EXPECT_NEAR(w.w[1], 0.5f, 1e-6f);
    EXPECT_NEAR(w.w[2], 0.25f, 1e-6f);
    EXPECT_NEAR(w.w[0], 0.25f, 1e-6f);
    EXPECT_EQ(w.w[3], 0.0f);
    // b below the threshold too: t = 0, the face stays where it is.
    cell.matrix.Get(1, 3) = 1e-6f;
    LightProbeData::GetOuterCellWeights(corners, rays, Vector3f(0.25f, 0.5f, 3.0f), cell, w);
    // The rays are parallel to the normal, so the weights at t = 0 equal those at t = 3. What this
    // guards is the division by a coefficient close to zero.
    EXPECT_NEAR(w.w[1], 0.5f, 1e-6f);
}

TEST(LightProbesAsset, RealtimeCoefficientsOfTheWrongSizeChangeNothing)
{
    LightProbes* probes = MakeProbes(MakeLattice(2, 2, 2));
    GetEngineCallbackRegistry().lightProbesUpdated.Register(&CountProbeEvent);
    s_ProbeEvents = 0;
    // The lattice has 8 probes, so 8 coefficients fit and 7 do not.
    std::vector<SphericalHarmonicsL2> right(8), wrong(7);
    probes->SetRealtimeCoefficients(&right);
    // The asset keeps the caller's pointer, not a copy. The vector must therefore outlive its use,
    // and the null passed further down lets go of it.
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &right);
    EXPECT_EQ(s_ProbeEvents, 1);
    // A refused array leaves the earlier one in place and raises no event.
    probes->SetRealtimeCoefficients(&wrong);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &right);
    EXPECT_EQ(s_ProbeEvents, 1);
    probes->SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
    EXPECT_EQ(s_ProbeEvents, 2);
    // The registry is global, so a callback left in it would go on counting in later tests.
    GetEngineCallbackRegistry().lightProbesUpdated.Unregister(&CountProbeEvent);
    DestroySingleObject(probes);
}

TEST(LightProbesAsset, WriteThenReadIsBitForBit)
{
    LightProbeData data = MakeLattice(2, 3, 2);
    ProbeSetIndex set;
    // The probe set, the map entry and the occlusion fields below get values other than their
    // defaults, so a field dropped from the transfer shows up.
    set.m_Hash.bytes[3] = 7;
    set.m_Offset = 2;
    set.m_Size = 5;
    data.m_ProbeSets.push_back(set);
    Hash128 key;
    key.bytes[15] = 1;
    data.m_NonTetrahedralizedProbeSetIndexMap[key] = -4;
    LightProbes* source = MakeProbes(data);
    for (size_t i = 0; i < source->m_BakedCoefficients.size(); ++i)
        for (int c = 0; c < 27; ++c)
            source->m_BakedCoefficients[i].sh[c] = float(i) * 0.5f - float(c) / 7.0f;
    LightProbeOcclusion& o = source->m_BakedLightOcclusion[1];
    o.m_ProbeOcclusionLightIndex[2] = 11;
    o.m_Occlusion[0] = 0.375f;
    o.m_OcclusionMaskChannel[3] = 2;
    const std::vector<uint8_t> bytes = WriteProbes(*source);

    LightProbes* streamed = MakeProbes(LightProbeData());
    ASSERT_TRUE(ReadProbes(*streamed, bytes));
    EXPECT_FALSE(streamed->WasRefusedAtLoad());
    EXPECT_EQ(WriteProbes(*streamed), bytes);

    // The second path reads by a type tree instead of by fixed order. The tree is generated from
    // the same object that wrote the bytes, so the two layouts match and nothing should be
    // converted.
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0);
    source->VirtualRedirectTransfer(generator);
    LightProbes* safe = MakeProbes(LightProbeData());
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    safe->VirtualRedirectTransfer(reader);
    EXPECT_EQ(WriteProbes(*safe), bytes);

    // Negative cell indices and the matrix column order survive.
    const Tetrahedron& outer = streamed->m_Data.m_Tetrahedralization.m_Tetrahedra.back();
    const Tetrahedron& stored = data.m_Tetrahedralization.m_Tetrahedra.back();
    EXPECT_LT(outer.indices[3], 0);
    EXPECT_EQ(outer.indices[3], stored.indices[3]);
    EXPECT_EQ(std::memcmp(outer.matrix.m_Data, stored.matrix.m_Data, sizeof(stored.matrix.m_Data)), 0);
    EXPECT_EQ(streamed->m_BakedLightOcclusion[1].m_OcclusionMaskChannel[3], 2);
    EXPECT_EQ(streamed->m_Data.m_NonTetrahedralizedProbeSetIndexMap.at(key), -4);
    for (Object* o2 : std::initializer_list<Object*>{source, streamed, safe})
        DestroySingleObject(o2);
}

TEST(LightProbesAsset, HostileAssetsAreRefusedWithTheirName)
{
    struct Damage
    {
        const char* what;
        // Lambdas without captures convert to this plain function pointer.
        void (*apply)(LightProbes&);
    };
    // Each row breaks a single rule of a 2 by 2 by 3 lattice with 12 probes: an index outside its
    // array, or an array whose length no longer fits, such as 11 coefficients or 13 occlusions.
    const Damage damages[] = {
        {"corner past the probes", [](LightProbes& p) { p.m_Data.m_Tetrahedralization.m_Tetrahedra[3].indices[1] = 1000; }},
        {"negative corner", [](LightProbes& p) { p.m_Data.m_Tetrahedralization.m_Tetrahedra[0].indices[0] = -5; }},
        {"neighbour past the cells", [](LightProbes& p) { p.m_Data.m_Tetrahedralization.m_Tetrahedra[2].neighbors[2] = 1 << 20; }},
        {"negative neighbour", [](LightProbes& p) { p.m_Data.m_Tetrahedralization.m_Tetrahedra.back().neighbors[0] = -1; }},
        {"hull rays missing", [](LightProbes& p) { p.m_Data.m_Tetrahedralization.m_HullRays.resize(2); }},
        {"too few coefficients", [](LightProbes& p) { p.m_BakedCoefficients.pop_back(); }},
        {"too many occlusions", [](LightProbes& p) { p.m_BakedLightOcclusion.emplace_back(); }},
    };
    for (const Damage& damage : damages)
    {
        LightProbes* source = MakeProbes(MakeLattice(2, 2, 3));
        source->SetName("Hostile probes");
        damage.apply(*source);
        const std::vector<uint8_t> bytes = WriteProbes(*source);
        LightProbes* loaded = MakeProbes(LightProbeData());
        // The capture starts after the damaged source has been written, so the one expected line
        // comes from loading.
        ProbeLogCapture log;
        EXPECT_TRUE(ReadProbes(*loaded, bytes));
        EXPECT_TRUE(loaded->WasRefusedAtLoad()) << damage.what;
        // A refused asset is emptied, so later lookups find no cells instead of following bad
        // indices.
        EXPECT_EQ(loaded->m_Data.GetProbeCount(), 0) << damage.what;
        EXPECT_EQ(loaded->m_Data.GetCellCount(), 0) << damage.what;
        ASSERT_EQ(log.lines.size(), 1u) << damage.what;
        // The target began as 'Fixture probes', so the message must use the name read from the
        // stream.
        EXPECT_NE(log.lines[0].find("'Hostile probes'"), std::string::npos) << log.lines[0];
        DestroySingleObject(source);
        DestroySingleObject(loaded);
    }
}

TEST(LightProbesAsset, ProbeSetLookupByHash)
{
    ProbeSetIndexMap map;
    Hash128 a, b, c;
    a.bytes[9] = 1;  // a and b differ in their second eight bytes only
    b.bytes[9] = 2;
    c.bytes[0] = 3;
    EXPECT_EQ(ProbeSetIndexMap::FindOffset(map, a), -1);
    LightProbeData data;
    // The sets go in as c, b, a, so the lookup cannot lean on a convenient input order. A
    // comparison of just the first eight bytes would confuse a with b, and would also find the
    // absent hash.
    for (const auto& [hash, offset] : {std::pair<Hash128, int>{c, 30}, {b, 20}, {a, 10}})
    {
        ProbeSetIndex set;
        set.m_Hash = hash;
        set.m_Offset = offset;
        data.m_ProbeSets.push_back(set);
    }
    ProbeSetIndexMap::Build(data, map);
    EXPECT_EQ(ProbeSetIndexMap::FindOffset(map, a), 10);
    EXPECT_EQ(ProbeSetIndexMap::FindOffset(map, b), 20);
    EXPECT_EQ(ProbeSetIndexMap::FindOffset(map, c), 30);
    Hash128 absent;
    absent.bytes[9] = 3;
    EXPECT_EQ(ProbeSetIndexMap::FindOffset(map, absent), -1);
}

TEST(LightProbesAsset, TheContextBlendsBakedAndScaledRealtimeCoefficients)
{
    LightProbes* probes = MakeProbes(MakeLattice(2, 2, 2));
    auto* settings = static_cast<LightmapSettings*>(
        Object::Produce(TypeOf<LightmapSettings>(), TypeOf<LightmapSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->SetLightProbes(probes);
    // This value scales the realtime part: with realtime coefficients of 1 the combined result
    // lies 2 above the baked one.
    settings->GetSharedData()->m_GISettings.value5 = 2.0f;
    std::vector<SphericalHarmonicsL2> realtime(8);
    for (size_t i = 0; i < 8; ++i)
    {
        // Probe i sits at x + 2y + 4z = i. At the sampled point the blend is 0.5 + 0.5 + 3 = 4,
        // and the combined value is 6.
        probes->m_BakedCoefficients[i].sh[0] = float(i);
        realtime[i].sh[0] = 1.0f;
        // Slot 0 writes to channel 1 here, so channel 1 blends to 0.5 while channel 0, which no
        // slot names, stays at full light.
        probes->m_BakedLightOcclusion[i].m_OcclusionMaskChannel[0] = 1;
        probes->m_BakedLightOcclusion[i].m_Occlusion[0] = 0.5f;
    }
    probes->SetRealtimeCoefficients(&realtime);
    LightProbeContext context;
    context.Init(settings, SphericalHarmonicsL2());
    EXPECT_EQ(context.flags, 3);
    const Vector3f p(0.5f, 0.25f, 0.75f);
    int32_t hint = -1;
    LightProbeSampleResult result;
    ASSERT_TRUE(context.GetTetrahedronWeights(p, hint, result));
    float baked[27], combined[27], occlusion[4];
    context.InterpolateSH(result, kLightProbeBaked, baked);
    context.InterpolateSH(result, kLightProbeCombined, combined);
    // The baked value is the probe index, linear in x, y, z on the lattice.
    EXPECT_NEAR(baked[0], 0.5f + 2 * 0.25f + 4 * 0.75f, 1e-5f);
    EXPECT_NEAR(combined[0], baked[0] + 2.0f, 1e-5f);
    context.InterpolateOcclusion(result, occlusion);
    EXPECT_NEAR(occlusion[1], 0.5f, 1e-6f);
    EXPECT_EQ(occlusion[0], 1.0f);

    // Light 7 is stored by the probes at x = 0 (even indices) only, at 0.25:
    // the blend is linear in x on the lattice, 0.25 + 0.75 x; a light no
    // probe lists, and a negative index, reach fully.
    for (size_t i = 0; i < 8; i += 2)
    {
        probes->m_BakedLightOcclusion[i].m_ProbeOcclusionLightIndex[2] = 7;
        probes->m_BakedLightOcclusion[i].m_Occlusion[2] = 0.25f;
    }
    // A sample that is not valid has no cell weights and takes its occlusion from the one probe
    // named by singleProbe.
    LightProbeSampleResult single;
    single.valid = false;
    struct LightCase
    {
        const LightProbeSampleResult* sample;
        int32_t singleProbe;
        int32_t light;
        float expected;
    };
    // At x = 0.5 the first row gives 0.25 + 0.375 = 0.625. Probe 2 is even and lists light 7,
    // probe 3 is odd and does not, and 42 lies past the 8 probes, so the last two give full light.
    const LightCase lightCases[] = {
        {&result, -1, 7, 0.25f + 0.75f * p.x},
        {&result, -1, 3, 1.0f},
        {&result, -1, -1, 1.0f},
        {&single, 2, 7, 0.25f},
        {&single, 3, 7, 1.0f},
        {&single, 42, 7, 1.0f},
    };
    for (const LightCase& c : lightCases)
    {
        single.singleProbe = c.singleProbe;
        EXPECT_NEAR(context.InterpolateLightOcclusion(*c.sample, c.light), c.expected, 1e-5f) << "probe " << c.singleProbe << " light " << c.light;
    }

    settings->SetLightProbes(nullptr);
    // With no probes set, sampling fails and marks the result with cell -1, and even a
    // single-probe lookup falls back to full light.
    context.Init(settings, SphericalHarmonicsL2());
    EXPECT_FALSE(context.GetTetrahedronWeights(p, hint, result));
    EXPECT_EQ(result.cell, -1);
    single.singleProbe = 2;
    EXPECT_EQ(context.InterpolateLightOcclusion(single, 7), 1.0f);
    // The realtime vector is local to this test, so the asset lets go of it before both objects
    // are destroyed.
    probes->SetRealtimeCoefficients(nullptr);
    DestroySingleObject(settings);
    DestroySingleObject(probes);
}
} // namespace
