// The shape module: its settings through every transfer kind and the older
// forms, placement on the primitive shapes (expected values from the shapes'
// maths), the texture sampler, the four-lane placement against its one-lane
// twin, and the emission bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "tests/Runtime/ParticleSystem/ParticleTestSupport.h"

using serializetest::GenerateStructTree;
using serializetest::SafeReadStruct;
using serializetest::WriteStruct;

namespace
{
constexpr float kPi = 3.14159265f;

// A store of n particles (padded to whole groups) at the origin, white,
// age 0.
struct ShapeStore
{
    // A padded of 0 rounds n up to the next multiple of four: 37 gives 40, 6 gives 8, and 4 stays
    // 4. A nonzero padded is used as it is, so a test can choose how many spare slots follow the
    // batch.
    explicit ShapeStore(size_t n, size_t padded = 0) : ps(kMemDefault), count(n)
    {
        const size_t size = padded != 0 ? padded : (n + 3) / 4 * 4;
        ps.Resize(size);
        // The loop covers the padding as well as the n particles, because placement writes whole
        // groups and some tests compare the slots past count.
        for (size_t i = 0; i < size; ++i)
        {
            for (int a = 0; a < 3; ++a)
                ps.position[a][i] = ps.velocity[a][i] = 0.0f;
            // The placement adds its turn to the stored rotation.
            ps.rotation[2][i] = 0.0f;
            ps.color[i] = ColorRGBA32(255, 255, 255, 255);
            ps.agePercent[i] = 0.0f;
        }
    }
    Vector3f Position(size_t i) const { return Vector3f(ps.position[0][i], ps.position[1][i], ps.position[2][i]); }
    // Placement leaves the emission direction in the velocity arrays with no speed applied, so the
    // tests can treat it as a unit vector.
    Vector3f Direction(size_t i) const { return Vector3f(ps.velocity[0][i], ps.velocity[1][i], ps.velocity[2][i]); }
    ParticleSystemParticles ps;
    // The number of particles asked for, which is what Place hands to the module. The store itself
    // may hold up to three more.
    size_t count;
};

Matrix4x4f Identity()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// A module of the type, seeded, the rest at its defaults.
ShapeModule MakeShape(int32_t type, uint32_t seed = 12345u)
{
    ShapeModule m(kMemDefault);
    m.type = type;
    // Modules made with the same type and seed draw the same random numbers, which lets a test
    // change one setting and put the whole difference in the result down to it.
    m.random.Seed(seed);
    return m;
}

void Place(ShapeModule& m, ShapeStore& store, bool allowAxis = true, float step = 0.0f, float offset = 0.0f)
{
    // A fresh playback state and an identity emitter matrix leave only the module's own settings
    // to shape the result. Tests that need an emitter scale or matrix call PlaceNewParticles
    // themselves.
    ParticleSystemPlayback state;
    m.PlaceNewParticles(state, store.ps, step, offset, Identity(), 0, allowAxis, store.count);
}

float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Folds the -180 to 180 range of atan2 into 0 to 360, so (0, -3) gives 270. The small margin keeps
// a point that rounding put just below the x axis near 0; without it a burst's first particle
// could read as almost 360 and miss its expected angle.
float DegreesOf(const Vector3f& p)
{
    float d = std::atan2(p.y, p.x) * 180.0f / kPi;
    return d < -0.01f ? d + 360.0f : d;
}
}

// --- settings ------------------------------------------------------------------------------

TEST(ShapeModuleSettings, ResetGivesTheDefaultsAndKeepsReferences)
{
    ShapeModule m(kMemDefault);
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.type, kShapeCone);
    EXPECT_EQ(m.radius.value, 1.0f);
    EXPECT_EQ(m.arc.value, 360.0f);
    EXPECT_EQ(m.angle, 25.0f);
    EXPECT_EQ(m.length, 5.0f);
    EXPECT_EQ(m.radiusThickness, 1.0f);
    EXPECT_EQ(m.donutRadius, 0.2f);
    EXPECT_EQ(m.m_Scale.x, 1.0f);
    EXPECT_EQ(m.m_TextureClipChannel, 3);
    EXPECT_TRUE(m.m_UseMeshColors);
    EXPECT_EQ(m.radius.speed.GetScalar(), 1.0f);
    // The two references and the type are changed before the second Reset. The type shows that
    // Reset did its work, the ids that it leaves the mesh and texture references alone.
    m.m_Mesh.m_InstanceID = 42;
    m.m_Texture.m_InstanceID = 7;
    m.type = kShapeBox;
    m.Reset();
    EXPECT_EQ(m.type, kShapeCone);
    EXPECT_EQ(m.m_Mesh.m_InstanceID, 42);
    EXPECT_EQ(m.m_Texture.m_InstanceID, 7);
}

// The writer sends the value held; every reader leaves it in range.
TEST(ShapeModuleSettings, StoredValuesAreClampedOnLoad)
{
    // One out-of-range setting and the value it must have after loading. The lambdas capture
    // nothing, so they convert to plain function pointers and the same pair can be applied to
    // several modules.
    struct Case
    {
        const char* what;
        void (*set)(ShapeModule&);
        bool (*check)(const ShapeModule&);
    };
    // Most rows go past one end of a range. The -5 row is the opposite: that offset has no lower
    // limit at 0 and must survive. The NaN row matters because each comparison with NaN is false,
    // so the order of the tests inside a clamp decides whether NaN gets through or becomes a
    // bound.
    const Case cases[] = {
        {"type 25 loads as 20", [](ShapeModule& m) { m.type = 25; }, [](const ShapeModule& m) { return m.type == 20; }},
        {"type -3 loads as 0", [](ShapeModule& m) { m.type = -3; }, [](const ShapeModule& m) { return m.type == 0; }},
        {"placementMode 7 loads as 2", [](ShapeModule& m) { m.placementMode = 7; }, [](const ShapeModule& m) { return m.placementMode == 2; }},
        {"m_TextureUVChannel 9 loads as 7", [](ShapeModule& m) { m.m_TextureUVChannel = 9; }, [](const ShapeModule& m) { return m.m_TextureUVChannel == 7; }},
        {"donutRadius 0 loads as 0.0001", [](ShapeModule& m) { m.donutRadius = 0.0f; }, [](const ShapeModule& m) { return m.donutRadius == 0.0001f; }},
        {"radius 0 loads as 0.0001", [](ShapeModule& m) { m.radius.value = 0.0f; }, [](const ShapeModule& m) { return m.radius.value == 0.0001f; }},
        {"arc 400 loads as 360", [](ShapeModule& m) { m.arc.value = 400.0f; }, [](const ShapeModule& m) { return m.arc.value == 360.0f; }},
        {"m_MeshNormalOffset keeps -5", [](ShapeModule& m) { m.m_MeshNormalOffset = -5.0f; }, [](const ShapeModule& m) { return m.m_MeshNormalOffset == -5.0f; }},
        {"angle 120 loads as 90", [](ShapeModule& m) { m.angle = 120.0f; }, [](const ShapeModule& m) { return m.angle == 90.0f; }},
        {"boxThickness clamps each axis", [](ShapeModule& m) { m.boxThickness = Vector3f(-1.0f, 0.5f, 3.0f); },
         [](const ShapeModule& m) { return m.boxThickness.x == 0.0f && m.boxThickness.y == 0.5f && m.boxThickness.z == 1.0f; }},
        {"arc mode 9 loads as 3, spread 2 as 1", [](ShapeModule& m) { m.arc.mode = 9, m.arc.spread = 2.0f; },
         [](const ShapeModule& m) { return m.arc.mode == 3 && m.arc.spread == 1.0f; }},
        {"a NaN thickness takes the lower bound", [](ShapeModule& m) { m.radiusThickness = NAN; }, [](const ShapeModule& m) { return m.radiusThickness == 0.0f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShapeModule written(kMemDefault);
        c.set(written);
        ShapeModule copy(kMemDefault);
        // The tree is generated from a second module with the same setting, so that written still
        // holds its raw value when WriteStruct runs, whatever the tree pass does to its argument.
        c.set(copy);
        TypeTree tree;
        GenerateStructTree(copy, tree, "ShapeModule");
        // The write has to come before the first check, since it is the write that brings the
        // module's own value into range.
        const std::vector<uint8_t> bytes = WriteStruct(written);
        EXPECT_TRUE(c.check(written)) << "the writer clamps after writing";
        // Each reader starts from a fresh module at its defaults, so a value at the bound can only
        // have come from the bytes. The stream read uses the bytes alone; the safe read also
        // follows the type tree.
        ShapeModule streamed(kMemDefault);
        ASSERT_TRUE(particletest::StreamRead(streamed, bytes));
        EXPECT_TRUE(c.check(streamed));
        ShapeModule safe(kMemDefault);
        ASSERT_TRUE(SafeReadStruct(safe, tree, bytes, "ShapeModule"));
        EXPECT_TRUE(c.check(safe));
    }
    // The stream carries the value held before the clamp: a type of 25
    // (after "enabled" and its padding).
    ShapeModule m(kMemDefault);
    m.type = 25;
    const std::vector<uint8_t> bytes = WriteStruct(m);
    int32_t stored = 0;
    // The bool takes one byte and the alignment three more, which puts the type at byte 4. Copying
    // the bytes out avoids reading an int through a pointer to uint8_t data.
    std::memcpy(&stored, bytes.data() + 4, 4);
    EXPECT_EQ(stored, 25);
}

TEST(ShapeModuleSettings, TypeTreeNamesTheFieldsInOrder)
{
    ShapeModule m(kMemDefault);
    TypeTree tree;
    GenerateStructTree(m, tree, "ShapeModule");
    std::vector<std::string> topLevel;
    std::vector<std::string> meshSpawn, radius;
    std::string vectorFlags;
    const std::vector<TypeTreeNode>& nodes = tree.Nodes();
    std::string parent;
    // The nodes form a flat list in depth-first order: the root at level 0, the module's fields at
    // level 1 and their members at level 2. Deeper nodes, such as the parts of a curve, match no
    // branch and are skipped.
    for (uint32_t i = 0; i < nodes.size(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (nodes[i].m_Level == 1)
        {
            // Remembers the latest level 1 field, which is the owner of the level 2 nodes that
            // follow until the next field starts. This holds only because children come directly
            // after their parent.
            parent = it.Name();
            topLevel.push_back(parent + ":" + it.TypeName());
            // The mask keeps the one flag under test, so other bits in the node's meta flags
            // cannot affect the comparison.
            if (parent == "m_Position")
                vectorFlags = std::to_string(nodes[i].m_MetaFlag & kTransferAsArrayEntryFlag);
        }
        else if (nodes[i].m_Level == 2 && parent == "m_MeshSpawn")
            meshSpawn.push_back(it.Name());
        else if (nodes[i].m_Level == 2 && parent == "radius")
            radius.push_back(it.Name());
    }
    EXPECT_EQ(nodes[0].m_Version, 6);
    // This has to be an ASSERT, because the checks below index up to element 33 and would read
    // past the end of a shorter list.
    ASSERT_EQ(topLevel.size(), 34u);
    EXPECT_EQ(topLevel[0], "enabled:bool");
    EXPECT_EQ(topLevel[1], "type:int");
    EXPECT_EQ(topLevel[13], "m_MeshSpawn:MultiModeParameter");
    EXPECT_EQ(topLevel[14], "m_Mesh:PPtr<Mesh>");
    EXPECT_EQ(topLevel[18], "m_SpriteRenderer:PPtr<SpriteRenderer>");
    EXPECT_EQ(topLevel[22], "m_Texture:PPtr<Texture2D>");
    EXPECT_EQ(topLevel[32], "radius:MultiModeParameter");
    EXPECT_EQ(topLevel[33], "arc:MultiModeParameter");
    EXPECT_EQ(vectorFlags, std::to_string(kTransferAsArrayEntryFlag));
    // The mesh spawn parameter carries no value member, unlike radius and arc, although the three
    // share one type name. A change to the shared transfer code must keep that difference.
    EXPECT_EQ(meshSpawn, (std::vector<std::string>{"mode", "spread", "speed"}));
    EXPECT_EQ(radius, (std::vector<std::string>{"value", "mode", "spread", "speed"}));
}

namespace
{
// The shape module's node as data of versions 2 to 4 wrote it: only the
// fields a case gives.
struct OldShapeData
{
    int version = 4;
    bool enabled = true;
    int32_t type = 0;
    // Each flag adds one optional field, so a case can describe data in which the field is absent
    // as well as data that has it.
    bool withBox = false, withMeshScale = false, withPlainRadius = false, withRandomDirection = false;
    float boxX = 2.0f, meshScale = 3.0f, radius = 2.0f, arc = 120.0f;
    bool randomDirection = true;
    static const char* GetTypeString() { return "ShapeModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Puts the case's version on the root node. The reader picks its conversions by that
        // number, not by which fields it finds.
        transfer.SetVersion(version);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(type, "type");
        if (withBox)
            transfer.Transfer(boxX, "boxX");
        if (withMeshScale)
            transfer.Transfer(meshScale, "m_MeshScale");
        if (withPlainRadius)
        {
            // Here radius and arc are single floats, while the present module has a structure with
            // value, mode, spread and speed under the same names. The reader has to tell the two
            // apart by type.
            transfer.Transfer(radius, "radius");
            transfer.Transfer(arc, "arc");
        }
        if (withRandomDirection)
        {
            transfer.Transfer(randomDirection, "randomDirection");
            transfer.Align();
        }
    }
};
}

TEST(ShapeModuleSettings, OlderDataIsConverted)
{
    struct Case
    {
        const char* what;
        OldShapeData data;
        bool (*check)(const ShapeModule&);
    };
    // Builds a row's data. A null edit leaves just the version, the enabled flag and the type,
    // which is how the rows with missing fields are made.
    auto make = [](int version, int32_t type, void (*edit)(OldShapeData&)) {
        OldShapeData d;
        d.version = version;
        d.type = type;
        if (edit != nullptr)
            edit(d);
        return d;
    };
    // Old shell types become the plain shape with a thickness of 0: 1 turns into the sphere, 9
    // into the cone volume, 11 into the circle. The first row stores an arc of 120 but expects
    // 360, since a sphere of that age ignores its arc, while the cone in the next row keeps 120.
    const Case cases[] = {
        {"version 3 sphere shell with a plain radius 2", make(3, 1, [](OldShapeData& d) { d.withPlainRadius = true; }),
         [](const ShapeModule& m) {
             return m.type == kShapeSphere && m.radiusThickness == 0.0f && m.radius.value == 2.0f && m.radius.mode == 0 && m.arc.value == 360.0f;
         }},
        {"version 3 cone with a plain arc 120", make(3, 4, [](OldShapeData& d) { d.withPlainRadius = true; }),
         [](const ShapeModule& m) { return m.type == kShapeCone && m.arc.value == 120.0f && m.radiusThickness == 1.0f; }},
        {"version 3 without the plain fields", make(3, 4, nullptr),
         [](const ShapeModule& m) { return m.radius.value == 1.0f && m.arc.value == 360.0f; }},
        {"version 4 box with boxX 2 only", make(4, 5, [](OldShapeData& d) { d.withBox = true; }),
         [](const ShapeModule& m) { return m.m_Scale.x == 2.0f && m.m_Scale.y == 1.0f && m.m_Scale.z == 1.0f; }},
        {"version 4 mesh with m_MeshScale 3", make(4, 6, [](OldShapeData& d) { d.withMeshScale = true; }),
         [](const ShapeModule& m) { return m.m_Scale.x == 3.0f && m.m_Scale.y == 3.0f && m.m_Scale.z == 3.0f; }},
        {"version 4 circle edge", make(4, 11, nullptr), [](const ShapeModule& m) { return m.type == kShapeCircle && m.radiusThickness == 0.0f; }},
        {"version 4 cone volume shell", make(4, 9, nullptr), [](const ShapeModule& m) { return m.type == kShapeConeVolume && m.radiusThickness == 0.0f; }},
        {"version 2 with randomDirection", make(2, 4, [](OldShapeData& d) { d.withRandomDirection = true; }),
         [](const ShapeModule& m) { return m.randomDirectionAmount == 1.0f; }},
        {"version 2 without randomDirection", make(2, 4, nullptr), [](const ShapeModule& m) { return m.randomDirectionAmount == 0.0f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OldShapeData data = c.data;
        TypeTree tree;
        GenerateStructTree(data, tree, "ShapeModule");
        ShapeModule m(kMemDefault);
        // These starting values differ from both the defaults and the stored data, so a field the
        // conversion forgets shows up. With boxX alone, y and z must come out as 1 and not 5;
        // without randomDirection the amount must be 0 and not 0.5.
        m.arc.value = 77.0f;
        m.randomDirectionAmount = 0.5f;
        m.m_Scale = Vector3f(5.0f, 5.0f, 5.0f);
        ASSERT_TRUE(SafeReadStruct(m, tree, WriteStruct(data), "ShapeModule"));
        EXPECT_TRUE(c.check(m));
    }

    // Version 5 spheres and hemispheres had no arc; version 6 keeps it.
    for (int32_t type : {kShapeHemisphere, kShapeSphere, kShapeCone})
        for (int version : {5, 6})
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " version " << version);
            ShapeModule written(kMemDefault);
            written.type = type;
            written.arc.value = 90.0f;
            // A mode other than 0 is needed here, or a reset that restored the arc's value but
            // left its mode behind would go unnoticed.
            written.arc.mode = kMultiModeLoop;
            TypeTree tree;
            GenerateStructTree(written, tree, "ShapeModule");
            // Only the version number in the tree changes. The bytes and the field layout are
            // those of the current form, so a difference between the two runs comes from the
            // version check alone.
            tree.Nodes()[0].m_Version = static_cast<uint16_t>(version);
            ShapeModule m(kMemDefault);
            ASSERT_TRUE(SafeReadStruct(m, tree, WriteStruct(written), "ShapeModule"));
            // The arc is dropped for the sphere and hemisphere at version 5. The cone already had
            // an arc then, so it must keep 90 degrees and the loop mode at both versions.
            const bool reset = version == 5 && type != kShapeCone;
            EXPECT_EQ(m.arc.value, reset ? 360.0f : 90.0f);
            EXPECT_EQ(m.arc.mode, reset ? 0 : int32_t(kMultiModeLoop));
        }
}

// --- placement -----------------------------------------------------------------------------

TEST(ShapePlacement, ArcModesGiveTheirAngles)
{
    struct Case
    {
        const char* what;
        float arc;
        int32_t mode;
        float spread;
        float phase;
        size_t count;
        std::vector<float> degrees;  // per particle; empty: see below
    };
    // A full circle divides by the count, 360 / 4 = 90, because a particle at 360 would sit on the
    // one at 0. A partial arc divides by count - 1, 180 / 3 = 60, so the last particle reaches the
    // end; a single particle stays at 0. The phase counts turns: 0.625 is 225 degrees, which on a
    // 180-degree arc loops to 45 and reflects to 360 - 225 = 135.
    const Case cases[] = {
        {"burst spread over a full circle", 360.0f, kMultiModeBurstSpread, 0.0f, 0.0f, 4, {0.0f, 90.0f, 180.0f, 270.0f}},
        {"burst spread over a half circle reaches its end", 180.0f, kMultiModeBurstSpread, 0.0f, 0.0f, 4, {0.0f, 60.0f, 120.0f, 180.0f}},
        {"burst spread of one", 180.0f, kMultiModeBurstSpread, 0.0f, 0.0f, 1, {0.0f}},
        {"a mode below the known ones spreads like a burst", 360.0f, -1, 0.0f, 0.0f, 4, {0.0f, 90.0f, 180.0f, 270.0f}},
        {"a mode above the known ones spreads like a burst", 360.0f, 7, 0.0f, 0.0f, 4, {0.0f, 90.0f, 180.0f, 270.0f}},
        {"loop with no emission spread: the current phase", 360.0f, kMultiModeLoop, 0.0f, 0.25f, 6, {90.0f, 90.0f, 90.0f, 90.0f, 90.0f, 90.0f}},
        {"loop wraps past the extent", 180.0f, kMultiModeLoop, 0.0f, 0.625f, 2, {45.0f, 45.0f}},
        {"ping-pong reflects at 1.25 extents", 180.0f, kMultiModePingPong, 0.0f, 0.625f, 2, {135.0f, 135.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShapeModule m = MakeShape(kShapeCircle);
        // Zero thickness puts the particles on the rim, so the distance from the centre must be
        // the radius itself and only the angle depends on the mode.
        m.radiusThickness = 0.0f;
        m.radius.value = 3.0f;
        m.arc.value = c.arc;
        m.arc.mode = c.mode;
        m.arc.spread = c.spread;
        // With equal phases there is no movement since the last step to share out over the batch,
        // so in loop and ping-pong mode every particle gets the same angle.
        m.arcPhase = m.arcPhasePrevious = c.phase;
        ShapeStore store(c.count);
        Place(m, store);
        for (size_t i = 0; i < c.count; ++i)
        {
            const Vector3f p = store.Position(i);
            EXPECT_NEAR(Length(p), 3.0f, 1e-4f);
            EXPECT_NEAR(DegreesOf(p), c.degrees[i], 2e-3f) << "particle " << i;
            // The circle aims outwards.
            const Vector3f d = store.Direction(i);
            // The direction is the unit vector from the centre through the particle, so three
            // times it gives back the position on a circle of radius 3.
            EXPECT_NEAR(d.x * 3.0f, p.x, 1e-4f);
            EXPECT_NEAR(d.y * 3.0f, p.y, 1e-4f);
        }
    }

    // A spread of a quarter: only quarter turns, every one of them.
    ShapeModule m = MakeShape(kShapeCircle, 99u);
    m.radiusThickness = 0.0f;
    // The spread snaps the angle to steps of a quarter of the arc, 0.25 x 360 = 90 degrees. The
    // arc's mode stays at its default here.
    m.arc.spread = 0.25f;
    ShapeStore store(400);
    Place(m, store);
    std::set<int> seen;
    for (size_t i = 0; i < store.count; ++i)
    {
        const float deg = DegreesOf(store.Position(i));
        const float quarter = std::round(deg / 90.0f);
        EXPECT_NEAR(deg, quarter * 90.0f, 2e-3f);
        // The remainder folds quarter 4 onto quarter 0, since 360 and 0 degrees are the same
        // point. Otherwise the set could hold five entries for four places.
        seen.insert(static_cast<int>(quarter) % 4);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST(ShapePlacement, EdgeModes)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        float radius;
        float phase;
        size_t count;
        std::vector<float> x;
        float tolerance;
    };
    // The large radius makes the ping-pong's small offset measurable: 1e-6 of the extent moves x
    // by 2 x 1000 x 1e-6 = 0.002, four times the tolerance of 5e-4. With a radius of 2 it would be
    // lost in rounding.
    const float a = 1000.0f;
    // The edge's phase is measured in units of the radius, so 1.5 extents is 1.5 x a, and x = 2 v
    // - a maps 0 to a onto -R to +R. Loop at 1.5 keeps half the extent and lands on 0. Ping-pong
    // at 1.5 lands on -0.002, and at 1.25 on 2000 x 0.749999 - 1000 = 499.998.
    const Case cases[] = {
        {"burst spread from -R to +R", kMultiModeBurstSpread, 2.0f, 0.0f, 3, {-2.0f, 0.0f, 2.0f}, 1e-6f},
        // v = a (0.5 - 1e-6): x = 2 v - a.
        // (the extent's reciprocal is an estimate: a step of x is 1e-7)
        {"ping-pong at 1.5 extents", kMultiModePingPong, a, 1.5f * a, 1, {2.0f * a * (0.5f - 1e-6f) - a}, 5e-4f},
        {"loop at 1.5 extents", kMultiModeLoop, a, 1.5f * a, 1, {0.0f}, 5e-4f},
        {"ping-pong at 1.25 extents", kMultiModePingPong, a, 1.25f * a, 1, {2.0f * a * (2.0f - 1.25f - 1e-6f) - a}, 5e-4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShapeModule m = MakeShape(kShapeEdge);
        m.radius.value = c.radius;
        m.radius.mode = c.mode;
        m.radiusPhase = m.radiusPhasePrevious = c.phase;
        ShapeStore store(c.count);
        Place(m, store);
        for (size_t i = 0; i < c.count; ++i)
        {
            EXPECT_NEAR(store.Position(i).x, c.x[i], c.tolerance);
            EXPECT_EQ(store.Position(i).y, 0.0f);
            particletest::ExpectWithinEstimate(store.Direction(i).y, 1.0f);
        }
    }
}

TEST(ShapePlacement, RadiusAndThickness)
{
    // Enough samples for the mean to settle: a value spread evenly over 0 to 1 has a deviation of
    // about 0.29, so the mean of 4000 strays by about 0.005, well inside the 0.03 allowed below.
    const size_t n = 4000;
    // Sphere on the surface and filling the ball: the fraction of the
    // volume inside radius r is (r / R)^3, so its mean is 1/2.
    for (float t : {0.0f, 1.0f})
    {
        SCOPED_TRACE(testing::Message() << "sphere thickness " << t);
        ShapeModule m = MakeShape(kShapeSphere, 7u);
        m.radius.value = 2.0f;
        m.radiusThickness = t;
        ShapeStore store(n);
        Place(m, store);
        double meanCube = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            // Dividing by the sphere's radius makes r a fraction of it, so both thicknesses are
            // checked against 1.
            const float r = Length(store.Position(i)) / 2.0f;
            if (t == 0.0f)
            {
                ASSERT_NEAR(r, 1.0f, 1e-4f);
            }
            else
            {
                ASSERT_LE(r, 1.0f + 1e-4f);
            }
            // On the surface each cube is 1 and so is the mean. A ball filled evenly by radius
            // instead of by volume would give a mean of 1/4 and fail.
            meanCube += double(r) * r * r;
        }
        EXPECT_NEAR(meanCube / n, t == 0.0f ? 1.0 : 0.5, 0.03);
    }
    // Hemisphere: only the +z half.
    {
        ShapeModule m = MakeShape(kShapeHemisphere, 8u);
        ShapeStore store(n);
        Place(m, store);
        for (size_t i = 0; i < n; ++i)
            ASSERT_GE(store.Position(i).z, -1e-6f);
    }
    // Cone of full thickness: the base radius never falls below sqrt(0.001).
    {
        ShapeModule m = MakeShape(kShapeCone, 9u);
        m.radiusThickness = 1.0f;
        ShapeStore store(n);
        Place(m, store);
        float least = 1.0f;
        for (size_t i = 0; i < n; ++i)
        {
            const float r = Length(store.Position(i));
            // The floor is about 0.0316 at the default radius of 1. It keeps base points off the
            // axis, where a point has no sideways direction for the cone to lean towards.
            ASSERT_GE(r, std::sqrt(0.001f) * (1.0f - 1e-4f));
            ASSERT_LE(r, 1.0f + 1e-4f);
            least = std::min(least, r);
        }
        // Shows that the full thickness really reaches inwards. On an evenly filled disc about one
        // point in a hundred lies within 0.1 of the centre, so roughly 40 of the 4000 should.
        EXPECT_LT(least, 0.1f);
    }
    // A cone of angle 0 sends everything along +z, random direction or not.
    for (float amount : {0.0f, 1.0f})
    {
        ShapeModule m = MakeShape(kShapeCone, 10u);
        m.angle = 0.0f;
        m.randomDirectionAmount = amount;
        ShapeStore store(64);
        Place(m, store);
        for (size_t i = 0; i < store.count; ++i)
        {
            const Vector3f d = store.Direction(i);
            // The sideways parts must be exactly zero, not just small, even with the random
            // direction at its full amount. Only z is allowed some rounding.
            ASSERT_EQ(d.x, 0.0f);
            ASSERT_EQ(d.y, 0.0f);
            ASSERT_NEAR(d.z, 1.0f, 1e-6f);
        }
    }
    // A 30-degree cone: every direction within 30 degrees of +z, leaning the
    // way of its base point.
    {
        ShapeModule m = MakeShape(kShapeCone, 11u);
        m.angle = 30.0f;
        ShapeStore store(n);
        Place(m, store);
        for (size_t i = 0; i < n; ++i)
        {
            const Vector3f d = store.Direction(i), p = store.Position(i);
            ASSERT_NEAR(Length(d), 1.0f, 1e-5f);
            // The direction has unit length, so its z is the cosine of its angle to the axis, and
            // 30 degrees or less means z of at least 0.866.
            ASSERT_GE(d.z, std::cos(30.0f * kPi / 180.0f) - 1e-5f);
            // The dot product in the base plane is negative only if the direction leans back
            // across the axis, away from the particle's own side.
            ASSERT_GE(d.x * p.x + d.y * p.y, -1e-5f);
        }
    }
}

TEST(ShapePlacement, BoxShells)
{
    const size_t n = 2000;
    struct Case
    {
        int32_t type;
        float thickness;
    };
    for (const Case& c : {Case{kShapeBoxShell, 0.0f}, Case{kShapeBoxShell, 1.0f}, Case{kShapeBoxEdge, 0.0f}})
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " thickness " << c.thickness);
        ShapeModule m = MakeShape(c.type, 21u);
        // The same thickness on the three axes, so the face checks below can treat the coordinates
        // alike.
        m.boxThickness = Vector3f(c.thickness, c.thickness, c.thickness);
        ShapeStore store(n);
        Place(m, store);
        size_t inside = 0, onPlusXFace = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const Vector3f p = store.Position(i);
            const float coords[3] = {p.x, p.y, p.z};
            // Counts the coordinates that lie at +0.5 or -0.5: one for a point on a face, two on
            // an edge and three in a corner. That is why the shell needs at least one and the edge
            // type at least two.
            int onFaces = 0;
            for (float v : coords)
            {
                ASSERT_GE(v, -0.5f);
                ASSERT_LE(v, 0.5f);
                onFaces += std::fabs(v) >= 0.5f - 1e-6f ? 1 : 0;
            }
            if (c.thickness == 0.0f)
            {
                ASSERT_GE(onFaces, c.type == kShapeBoxEdge ? 2 : 1) << p.x << " " << p.y << " " << p.z;
            }
            // With thickness 1 this counts the points that have left the surface. The other loops
            // of the test gather it too but do not use it.
            inside += onFaces == 0 ? 1 : 0;
            onPlusXFace += p.x >= 0.5f - 1e-6f ? 1 : 0;
        }
        if (c.thickness == 1.0f)
        {
            // The +0.5 faces spread over the whole depth; the -0.5 faces stay.
            EXPECT_GT(inside, n / 4);
            // Once the +x face is spread through the depth of the box, hardly a point still sits
            // exactly on it, so fewer than 20 of the 2000 are allowed.
            EXPECT_LT(onPlusXFace, n / 100);
        }
    }
}

TEST(ShapePlacement, FinishingStep)
{
    // randomPositionAmount 2 moves every particle by exactly 2 from where it
    // would be without (a burst-spread edge draws nothing of its own).
    {
        ShapeModule plain = MakeShape(kShapeEdge, 5u), moved = MakeShape(kShapeEdge, 5u);
        plain.radius.mode = moved.radius.mode = kMultiModeBurstSpread;
        moved.randomPositionAmount = 2.0f;
        // 37 is not a multiple of four, so the last group is only partly used and the check covers
        // its one real particle as well.
        ShapeStore a(37), b(37);
        Place(plain, a);
        Place(moved, b);
        for (size_t i = 0; i < a.count; ++i)
        {
            const Vector3f d = b.Position(i) - a.Position(i);
            ASSERT_NEAR(Length(d), 2.0f, 2e-5f);
            // The random offset moves the position only. The direction must stay that of the
            // module without the offset, bit for bit.
            ASSERT_EQ(a.Direction(i).y, b.Direction(i).y);
        }
    }
    // A direction along z with axes allowed: the axis comes from the offset,
    // (0, 1, 0) with none; the rectangle never writes one.
    struct Case
    {
        const char* what;
        int32_t type;
        float scale;
    };
    for (const Case& c : {Case{"box offset", kShapeBox, 1.0f}, Case{"no offset", kShapeBox, 0.0f}, Case{"rectangle", kShapeRectangle, 1.0f}})
    {
        SCOPED_TRACE(c.what);
        ShapeModule m = MakeShape(c.type, 6u);
        // A scale of 0 collapses the box to a point, so no particle has an offset in x or y to
        // derive an axis from and the fallback is used.
        m.m_Scale = Vector3f(c.scale, c.scale, c.scale);
        ShapeStore store(8);
        // The axis arrays have to be switched on before the loop below writes to them. The value 7
        // is one that placement would not produce, so finding it afterwards proves the axis was
        // left alone.
        store.ps.EnableAxisOfRotation();
        for (size_t i = 0; i < 8; ++i)
            store.ps.axisOfRotation[0][i] = 7.0f;
        Place(m, store);
        for (size_t i = 0; i < 8; ++i)
        {
            const Vector3f p = store.Position(i);
            const Vector3f axis(store.ps.axisOfRotation[0][i], store.ps.axisOfRotation[1][i], store.ps.axisOfRotation[2][i]);
            if (c.type == kShapeRectangle)
            {
                EXPECT_EQ(axis.x, 7.0f);
            }
            else if (c.scale == 0.0f)
            {
                EXPECT_TRUE(axis.x == 0.0f && axis.y == 1.0f && axis.z == 0.0f);
            }
            else
            {
                // The expected axis is the offset in the xy plane turned a quarter about z and
                // brought to unit length. For p = (0.3, 0.4) l is 0.5 and the axis is (-0.8, 0.6,
                // 0). Offsets up to 0.1 long, whose square is 0.01, are not checked.
                const float l = std::sqrt(p.x * p.x + p.y * p.y);
                if (l * l <= 0.01f)
                    continue;
                EXPECT_NEAR(axis.x, -p.y / l, 1e-5f);
                EXPECT_NEAR(axis.y, p.x / l, 1e-5f);
                EXPECT_EQ(axis.z, 0.0f);
            }
        }
    }
    // Aligned to the direction with 3D rotation: a direction along +x turns
    // by 90 degrees about y.
    {
        ShapeModule m = MakeShape(kShapeEdge, 3u);
        m.alignToDirection = true;
        m.m_Rotation = Vector3f(0.0f, 0.0f, -90.0f);  // the edge's +y becomes +x
        ShapeStore store(4);
        store.ps.Enable3DRotation();
        // The x and y turns exist only after Enable3DRotation, so the store's constructor did not
        // clear them. Placement adds to the stored rotation, and the angles checked below need it
        // to start from 0.
        for (size_t i = 0; i < 4; ++i)
            store.ps.rotation[0][i] = store.ps.rotation[1][i] = 0.0f;
        Place(m, store);
        // In shape space the direction is (0, 1, 0): alpha = atan2(-1, 0)
        // by the fallback, beta = atan2(-1, -0).
        EXPECT_NEAR(store.ps.rotation[0][0], -kPi / 2.0f, 1e-5f);
        EXPECT_NEAR(store.ps.rotation[1][0], -kPi / 2.0f, 1e-5f);
        // The velocity has already been turned by m_Rotation, while the two angles above are
        // worked out from the direction before that turn. Swapping the two steps would change the
        // angles.
        EXPECT_NEAR(store.Direction(0).x, 1.0f, 1e-5f);
    }
    // The legacy shell types place nothing.
    for (int32_t type : {1, 3, 7, 9, 11})
    {
        ShapeModule m = MakeShape(type);
        ShapeStore store(4);
        // A value placed by hand, so that an untouched position can be told from one that
        // placement set to the origin.
        store.ps.position[0][0] = 5.0f;
        Place(m, store);
        EXPECT_EQ(store.ps.position[0][0], 5.0f);
        EXPECT_EQ(store.ps.velocity[2][0], 0.0f);
    }
}

TEST(ShapePlacement, ShapeMatrixAndEmitterScale)
{
    // A box scaled by m_Scale (2, 4, 6), moved by m_Position, with the
    // emitter scale (3, 1, 1): x in 3 * ([-1, 1] + 1).
    ShapeModule m = MakeShape(kShapeBox, 4u);
    m.m_Scale = Vector3f(2.0f, 4.0f, 6.0f);
    // The move happens before the emitter's scale is applied: x covers -1 to 1, then 0 to 2, then
    // 0 to 6. Scaling first and moving after would give -2 to 4 and break the lower limit.
    m.m_Position = Vector3f(1.0f, 0.0f, 0.0f);
    ShapeStore store(200);
    ParticleSystemPlayback state;
    state.emitterScale = Vector3f(3.0f, 1.0f, 1.0f);
    m.PlaceNewParticles(state, store.ps, 0.0f, 0.0f, Identity(), 0, true, store.count);
    for (size_t i = 0; i < store.count; ++i)
    {
        const Vector3f p = store.Position(i);
        ASSERT_GE(p.x, 0.0f - 1e-5f);
        ASSERT_LE(p.x, 6.0f + 1e-5f);
        ASSERT_LE(std::fabs(p.y), 2.0f + 1e-5f);
        ASSERT_LE(std::fabs(p.z), 3.0f + 1e-5f);
    }
}

// A batch of 5 writes two whole groups inside the store; the texture kill
// touches only the five.
TEST(ShapePlacement, BatchOfFiveAndTheTextureKill)
{
    ShapeModule m = MakeShape(kShapeRectangle, 2u);
    const ColorRGBA32 transparent(255, 255, 255, 0);
    // One texel covers the whole rectangle, so each particle samples it wherever it lands. Its
    // alpha of 0 is below the 0.5 threshold on the default clip channel 3.
    m.SetTexturePixels(&transparent, 1, 1);
    m.m_TextureClipThreshold = 0.5f;
    ShapeStore store(5, 8);
    // Marks the spare slots with an age of their own. The batch fills the second group's lanes
    // with positions, but a kill applied to the whole group would overwrite the 33.
    for (size_t i = 5; i < 8; ++i)
        store.ps.agePercent[i] = 33.0f;
    Place(m, store);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(store.ps.agePercent[i], 100.00001f);
    for (size_t i = 5; i < 8; ++i)
        EXPECT_EQ(store.ps.agePercent[i], 33.0f) << "padding " << i;

    // With clipping on, a particle born transparent dies where the texel
    // passes; without clipping nothing dies.
    for (float threshold : {0.0f, 0.5f})
    {
        ShapeModule t = MakeShape(kShapeRectangle, 2u);
        const ColorRGBA32 opaque(200, 100, 50, 255);
        t.SetTexturePixels(&opaque, 1, 1);
        t.m_TextureClipThreshold = threshold;
        ShapeStore s(4);
        // Particle 1 is born with alpha 0 while its neighbours are opaque, so the check on
        // particle 0 shows that the kill is decided per particle and not per group.
        s.ps.color[1] = ColorRGBA32(255, 255, 255, 0);
        Place(t, s);
        EXPECT_EQ(s.ps.agePercent[1], threshold > 0.0f ? 100.00001f : 0.0f);
        EXPECT_EQ(s.ps.agePercent[0], 0.0f);
        // 255 x s / 255 rounds to s.
        EXPECT_EQ(s.ps.color[0], opaque);
    }
}

// --- texture sampler -----------------------------------------------------------------------

TEST(ShapeTextureSampling, EdgeCases)
{
    // Four columns of one row, red 0, 127, 128, 255.
    const ColorRGBA32 texels[4] = {ColorRGBA32(0, 10, 0, 255), ColorRGBA32(127, 20, 0, 200), ColorRGBA32(128, 30, 0, 100), ColorRGBA32(255, 40, 0, 50)};
    ShapeTextureSampler s;
    // The sampler keeps a plain pointer with the size beside it, so the texel array has to outlive
    // it.
    s.pixels = texels;
    s.pixelCount = 4;
    s.width = 4;
    s.height = 1;
    struct Case
    {
        const char* what;
        float u;
        bool bilinear;
        int32_t threshold;
        bool colorAffects, alphaAffects;
        ColorRGBA32 expected;
    };
    // Nearest sampling takes the whole part of u x 4: 0.3 gives 1.2 and column 1, 0.6 gives 2.4
    // and column 2, and 1.0 is held at column 3. The threshold is a byte, so 0.5 is 128 and red
    // 127 falls short. Clipping clears the alpha but keeps the colour. In the last row green is 20
    // + (1270 >> 8) = 24 and alpha 200 - 50 = 150, as the shift rounds -49.6 down.
    const Case cases[] = {
        {"u 1.0 is the last column", 1.0f, false, 0, true, true, texels[3]},
        {"u 2.5 is clamped like 1.0", 2.5f, false, 0, true, true, texels[3]},
        {"nearest at 0.3 is column 1", 0.3f, false, 0, true, true, texels[1]},
        {"red 128 passes at 0.5", 0.6f, false, 128, true, true, texels[2]},
        {"red 127 is clipped at 0.5", 0.3f, false, 128, true, true, ColorRGBA32(127, 20, 0, 0)},
        {"colour not affecting", 0.3f, false, 0, false, true, ColorRGBA32(255, 255, 255, 200)},
        {"alpha not affecting", 0.3f, false, 0, true, false, ColorRGBA32(127, 20, 0, 255)},
        {"bilinear at u 0 uses the first column", 0.0f, true, 0, true, true, texels[0]},
        // x = 0.5 x 4 - 0.5 = 1.5: halfway (weight 127) from column 1 to 2.
        {"bilinear halfway", 0.5f, true, 0, true, true,
         ColorRGBA32(127 + ((1 * 127) >> 8), 20 + ((10 * 127) >> 8), 0, uint8_t(200 + ((-100 * 127) >> 8)))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s.bilinear = c.bilinear;
        // Clipping looks at red here, so the alpha values of the texels stay free to show what
        // happens to the output alpha.
        s.clipChannel = 0;
        s.clipThreshold = c.threshold;
        s.colorAffects = c.colorAffects;
        s.alphaAffects = c.alphaAffects;
        const ColorRGBA32 one = s.Sample1(c.u, 0.5f);
        EXPECT_EQ(one, c.expected) << int(one.r) << " " << int(one.g) << " " << int(one.b) << " " << int(one.a);
        // The same coordinate goes into each lane, so a lane that is handled differently from the
        // others fails on its own.
        const float u[4] = {c.u, c.u, c.u, c.u}, v[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        ColorRGBA32 four[4];
        s.Sample4(u, v, four);
        for (const ColorRGBA32& f : four)
        {
            EXPECT_EQ(f, c.expected);
        }
    }
}

TEST(ShapeTextureSampling, FourLanesEqualTheTwin)
{
    const uint32_t seed = particletest::KernelTestSeed();
    // The seed goes into the failure message, so a failing run can be repeated with the same
    // numbers.
    SCOPED_TRACE(testing::Message() << "ZERUZ_TEST_SEED=" << seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    // The range runs past 0 and 1 on both sides, so some coordinates need clamping at either end.
    std::uniform_real_distribution<float> coord(-0.2f, 1.2f);
    // The sides differ and neither is a multiple of four, so mixing up width and height gives
    // other texels and the lanes do not line up with the rows.
    const int w = 7, h = 5;
    std::vector<ColorRGBA32> texels(w * h);
    for (ColorRGBA32& t : texels)
        t = ColorRGBA32(uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)));
    ShapeTextureSampler s;
    s.pixels = texels.data();
    s.pixelCount = texels.size();
    s.width = w;
    s.height = h;
    for (int round = 0; round < 2000; ++round)
    {
        // The low bits of the round number switch the three options, so eight rounds in a row run
        // through their eight combinations.
        s.bilinear = (round & 1) != 0;
        s.clipChannel = round % 4;
        s.clipThreshold = byte(rng) / 2;
        s.colorAffects = (round & 2) != 0;
        s.alphaAffects = (round & 4) != 0;
        float u[4], v[4];
        for (int k = 0; k < 4; ++k)
            u[k] = coord(rng), v[k] = coord(rng);
        // A NaN coordinate must end on the same valid texel in both versions. Minimum and maximum
        // instructions pick an operand by position when one is NaN, so their order in the
        // four-lane code has to match the one-lane comparisons.
        if (round % 50 == 0)
            u[0] = NAN;
        ColorRGBA32 four[4];
        s.Sample4(u, v, four);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(four[k], s.Sample1(u[k], v[k])) << "round " << round << " lane " << k;
    }
}

// --- twins ---------------------------------------------------------------------------------

TEST(ShapePlacement, FourLanesEqualTheOneLaneTwinBitForBit)
{
    const uint32_t seed = particletest::KernelTestSeed();
    SCOPED_TRACE(testing::Message() << "ZERUZ_TEST_SEED=" << seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const int32_t types[] = {kShapeSphere, kShapeHemisphere, kShapeCone, kShapeConeVolume, kShapeCircle, kShapeEdge, kShapeDonut,
                             kShapeBox, kShapeBoxShell, kShapeBoxEdge, kShapeRectangle};
    // Against the threshold of 0.3, about 77 of 255, the alphas 0 and 64 are clipped and 128 and
    // 255 pass, so one batch can hold both killed and living particles.
    const ColorRGBA32 texels[4] = {ColorRGBA32(10, 200, 30, 0), ColorRGBA32(250, 20, 130, 255), ColorRGBA32(90, 90, 90, 128),
                                   ColorRGBA32(255, 255, 0, 64)};
    for (int32_t type : types)
        for (int32_t mode = 0; mode < 4; ++mode)
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " mode " << mode);
            ShapeModule m = MakeShape(type, static_cast<uint32_t>(rng()));
            m.arc.mode = m.radius.mode = mode;
            // About half the runs use a full circle and half a partial arc, because burst spread
            // picks its step differently for the two.
            m.arc.value = unit(rng) < 0.5f ? 360.0f : 360.0f * unit(rng);
            m.arc.spread = unit(rng) < 0.5f ? 0.0f : unit(rng) * 0.5f;
            m.radius.spread = m.arc.spread;
            m.radius.value = 0.5f + 3.0f * unit(rng);
            m.radiusThickness = unit(rng);
            m.angle = 60.0f * unit(rng);
            m.boxThickness = Vector3f(unit(rng), unit(rng), unit(rng));
            m.m_Rotation = Vector3f(90.0f * unit(rng), 45.0f * unit(rng), 30.0f * unit(rng));
            m.m_Scale = Vector3f(1.0f + unit(rng), 1.0f, 2.0f);
            m.m_Position = Vector3f(unit(rng), 0.0f, -unit(rng));
            // The three amounts are zero about half the time, so the paths that skip a step, and
            // with it perhaps its random draws, are compared too.
            m.randomDirectionAmount = unit(rng) < 0.5f ? 0.0f : unit(rng);
            m.sphericalDirectionAmount = unit(rng) < 0.5f ? 0.0f : unit(rng);
            m.randomPositionAmount = unit(rng) < 0.5f ? 0.0f : unit(rng);
            m.alignToDirection = true;
            // The phases reach three turns and the previous one may be the larger, so wrapping and
            // movement in either direction are covered.
            m.arcPhase = 3.0f * unit(rng), m.arcPhasePrevious = 3.0f * unit(rng);
            m.radiusPhase = 9.0f * unit(rng), m.radiusPhasePrevious = 9.0f * unit(rng);
            m.m_TextureClipThreshold = 0.3f;
            m.m_TextureBilinearFiltering = (mode & 1) != 0;
            m.SetTexturePixels(texels, 2, 2);
            // The copy is taken after the last setting is made and before the first placement, so
            // both modules start with equal settings and the same generator state.
            ShapeModule twin = m;
            // Between 3 and 62 particles, so many batches end in a partly filled group.
            const size_t n = 3 + static_cast<size_t>(rng() % 60);
            ShapeStore a(n), b(n);
            for (ShapeStore* s : {&a, &b})
            {
                s->ps.Enable3DRotation();
                s->ps.EnableAxisOfRotation();
            }
            ParticleSystemPlayback state;
            state.emitterScale = Vector3f(1.0f, 2.0f, 0.5f);
            Matrix4x4f emitter;
            // The quaternion is a turn of 45 degrees about y, the sine and cosine of 22.5 degrees.
            // Together with the uneven scale it makes the matrix mix axes, so a swapped row or
            // column shows.
            emitter.SetTRS(Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f), Vector3f(1.0f, 1.5f, 1.0f));
            m.PlaceNewParticles(state, a.ps, 0.01f, 0.5f, emitter, 0, true, n);
            twin.PlaceNewParticles1(state, b.ps, 0.01f, 0.5f, emitter, 0, true, n);
            // The comparison includes the spare slots of the last group: the one-lane version has
            // to write the same values there as the four-lane one.
            const size_t padded = a.ps.GetParticleCount();
            for (size_t i = 0; i < padded; ++i)
            {
                for (int ax = 0; ax < 3; ++ax)
                {
                    // Comparing the bits is stricter than comparing the floats: it separates 0
                    // from -0, and it accepts two equal NaNs, which == would reject.
                    ASSERT_EQ(particletest::FloatBits(a.ps.position[ax][i]), particletest::FloatBits(b.ps.position[ax][i])) << i;
                    ASSERT_EQ(particletest::FloatBits(a.ps.velocity[ax][i]), particletest::FloatBits(b.ps.velocity[ax][i])) << i;
                    ASSERT_EQ(particletest::FloatBits(a.ps.rotation[ax][i]), particletest::FloatBits(b.ps.rotation[ax][i])) << i;
                    ASSERT_EQ(particletest::FloatBits(a.ps.axisOfRotation[ax][i]), particletest::FloatBits(b.ps.axisOfRotation[ax][i])) << i;
                }
                ASSERT_EQ(a.ps.color[i], b.ps.color[i]) << i;
                ASSERT_EQ(a.ps.agePercent[i], b.ps.agePercent[i]) << i;
            }
            // Both leave their generators at the same state.
            ShapeStore c(4), d(4);
            m.PlaceNewParticles(state, c.ps, 0.0f, 0.0f, emitter, 0, true, 4);
            // Both modules now use the four-lane call, so a difference here can only come from the
            // state the first batch left behind. A version that drew too many or too few numbers
            // would be caught even if its particles matched.
            twin.PlaceNewParticles(state, d.ps, 0.0f, 0.0f, emitter, 0, true, 4);
            ASSERT_EQ(particletest::FloatBits(c.ps.position[0][3]), particletest::FloatBits(d.ps.position[0][3]));
        }
}

TEST(ShapePlacement, FastApproximations)
{
    // Angles in turns: zero, an eighth, a negative one and one several turns out, so the reduction
    // to a single turn is tested in both directions.
    const float turns[4] = {0.0f, 0.125f, -0.3f, 7.9f};
    float s[4], c[4];
    ShapeSinCosTurns4(turns, s, c);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(s[k], std::sin(2.0 * 3.14159265358979 * turns[k]), 1e-5);
        EXPECT_NEAR(c[k], std::cos(2.0 * 3.14159265358979 * turns[k]), 1e-5);
    }
    // Cubes with simple roots (0.125 gives 0.5 and 27 gives 3) next to one without. The error
    // allowed is 0.6 percent of the root, so it grows with the value.
    const float v[4] = {1.0f, 0.125f, 0.5f, 27.0f};
    float r[4];
    ShapeCubeRoot4(v, r);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(r[k], std::cbrt(v[k]), 6e-3 * std::cbrt(v[k]));
    // At 1 the approximation has to be exact, or the outermost particles of a filled shape would
    // miss its radius.
    EXPECT_EQ(r[0], 1.0f);
}

// --- bounds --------------------------------------------------------------------------------

TEST(ShapeEmissionBounds, Cases)
{
    struct Case
    {
        const char* what;
        int32_t type;
        float angle;
        float randomDirection;
        float nearTravel, farTravel;
        Vector3f lo, hi;
    };
    // The sphere grows by the far distance on each side, 1 + 5 = 6. The rectangle takes its z
    // range from the signed distances, -2 to 3, but with a random direction travel counts by size,
    // so -3 widens the half box of 0.5 to 3.5. The edge travels along +y only and has a margin of
    // 0.1 in y and z: 1 + 0.1 = 1.1.
    const Case cases[] = {
        {"sphere of radius 1, far 5", kShapeSphere, 25.0f, 0.0f, 0.0f, 5.0f, Vector3f(-6, -6, -6), Vector3f(6, 6, 6)},
        {"cone of angle 0 grows along +z only", kShapeCone, 0.0f, 0.0f, 0.0f, 5.0f, Vector3f(-1, -1, 0), Vector3f(1, 1, 5)},
        {"rectangle with a negative near distance", kShapeRectangle, 25.0f, 0.0f, -2.0f, 3.0f, Vector3f(-0.5f, -0.5f, -2.0f), Vector3f(0.5f, 0.5f, 3.0f)},
        {"box with a random direction: absolute travel", kShapeBox, 25.0f, 0.5f, 0.0f, -3.0f, Vector3f(-3.5f, -3.5f, -3.5f), Vector3f(3.5f, 3.5f, 3.5f)},
        {"hemisphere", kShapeHemisphere, 25.0f, 0.0f, 0.0f, 1.0f, Vector3f(-2, -2, 0), Vector3f(2, 2, 2)},
        {"edge", kShapeEdge, 25.0f, 0.0f, 0.0f, 1.0f, Vector3f(-1, -0.1f, -0.1f), Vector3f(1, 1.1f, 0.1f)},
        {"legacy shell: the box as passed", kShapeSphereShell, 25.0f, 0.0f, 0.0f, 5.0f, Vector3f(-9, -9, -9), Vector3f(9, 9, 9)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShapeModule m = MakeShape(c.type);
        m.angle = c.angle;
        m.randomDirectionAmount = c.randomDirection;
        // The box starts larger than the result of each computed case, so a shape that failed to
        // write it would be noticed, and the legacy shell must hand it back unchanged.
        Vector3f lo(-9, -9, -9), hi(9, 9, 9);
        float nearTravel = c.nearTravel, farTravel = c.farTravel;
        m.ComputeEmissionBounds(lo, hi, Vector3f(1, 1, 1), nearTravel, farTravel);
        EXPECT_NEAR(lo.x, c.lo.x, 1e-5f);
        EXPECT_NEAR(lo.y, c.lo.y, 1e-5f);
        EXPECT_NEAR(lo.z, c.lo.z, 1e-5f);
        EXPECT_NEAR(hi.x, c.hi.x, 1e-5f);
        EXPECT_NEAR(hi.y, c.hi.y, 1e-5f);
        EXPECT_NEAR(hi.z, c.hi.z, 1e-5f);
    }
    // Scaled and rotated: a box of scale 2 turned 90 degrees about z with
    // the emitter scale 3 on x.
    ShapeModule m = MakeShape(kShapeBox);
    // The half sizes are 2, 1, 1. The quarter turn swaps x and y to 1, 2, 1, and the emitter scale
    // then makes x 3, which gives the -3, 2 and 1 below. With the emitter scale applied before the
    // turn, y would reach 6.
    m.m_Scale = Vector3f(4.0f, 2.0f, 2.0f);
    m.m_Rotation = Vector3f(0.0f, 0.0f, 90.0f);
    Vector3f lo, hi;
    float nearTravel = 0.0f, farTravel = 0.0f;
    m.ComputeEmissionBounds(lo, hi, Vector3f(3, 1, 1), nearTravel, farTravel);
    EXPECT_NEAR(lo.x, -3.0f, 1e-4f);
    EXPECT_NEAR(hi.y, 2.0f, 1e-4f);
    EXPECT_NEAR(hi.z, 1.0f, 1e-4f);
}
