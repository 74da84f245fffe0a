// The shape module's fixture meshes as the data builder writes them: a
// square with vertex colours whose submeshes are triangles, a strip and
// quads, and the same square without colours, read back from the file and
// turned into the shape's tables and placements; a square whose texture
// coordinates lie outside 0..1 samples the shape's texture.  The sprite
// sources read the builder's sprites: a quad, two uneven triangles, one
// whose index lies past its vertices, and one without geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/DataBuilder.h"

namespace
{
// Corners (0, 0), (1, 0), (1, 1), (0, 1): red, green, blue and a
// transparent white.
const char* const kFixtures = R"(
file shapes
object 1 Mesh
name Coloured Square
vertices 0 0 0 1 0 0 1 1 0 0 1 0
colors 1 0 0 1 0 1 0 1 0 0 1 1 1 1 1 0
submesh 0 triangles 0 1 2 0 2 3
submesh 1 strip 0 1 2 2 3
submesh 2 quads 0 1 2 3
object 2 Mesh
name Plain Square
vertices 0 0 0 1 0 0 1 1 0 0 1 0
submesh 0 triangles 0 1 2 0 2 3
object 3 Mesh
name Wrapped Square
vertices 0 0 0 1 0 0 1 1 0 0 1 0
uv 0 2 1 2.5 0 0 0.5 0.5 0.25 0.75
submesh 0 triangles 0 1 2 0 2 3
object 4 Sprite
name Square Sprite
rect 0 0 200 200
pixelsperunit 100
pivot 0.5 0.5
quad
object 5 Sprite
name Uneven Sprite
vertices 0 0 0 1 0 0 0 1 0 2 0 0 5 0 0 2 1 0
indices 0 1 2 3 4 5
object 6 Sprite
name Broken Sprite
vertices 0 0 0 1 0 0 0 1 0
indices 0 1 2 0 2 7
object 7 Sprite
name Empty Sprite
)";

class ShapeFixtures : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeDataBuilder();
        CreateFileSystem();
        std::string error;
        ASSERT_TRUE(BuildDataFromDescription(kFixtures, m_Dir.Path(), error)) << error;
        SerializedFile* file = new SerializedFile();
        ASSERT_EQ(file->InitializeRead(core::string(m_Dir.File("shapes").c_str())), kSerializedFileOK);
        for (int64_t id : {1, 2, 3})
        {
            Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
            EXPECT_TRUE(file->ReadObject(id, *mesh, kReadWriteFromSerializedFile)) << id;
            m_Meshes.push_back(mesh);
        }
        for (int64_t id : {4, 5, 6, 7})
        {
            Sprite* sprite = static_cast<Sprite*>(Object::Produce(TypeOf<Sprite>(), TypeOf<Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
            EXPECT_TRUE(file->ReadObject(id, *sprite, kReadWriteFromSerializedFile)) << id;
            m_Sprites.push_back(sprite);
        }
        file->Release();
    }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroySingleObject(mesh);
        for (Sprite* sprite : m_Sprites)
            DestroySingleObject(sprite);
        DestroyFileSystem();
    }
    // A vertex-placement module over the mesh's tables, its shared data
    // held as during a pass (released by the caller through the module).
    static bool Tables(ShapeModule& shape, Mesh& mesh)
    {
        SharedMeshData* data = mesh.AcquireSharedMeshData();
        const bool built = shape.BuildMeshSamplingTables(data);
        shape.meshData = data;
        return built;
    }
    // Four white particles at the origin placed by the module in one batch,
    // the pass's data released after.
    static void PlaceFour(ShapeModule& shape, ParticleSystemParticles& ps)
    {
        ps.Resize(4);
        for (size_t i = 0; i < 4; ++i)
        {
            for (int a = 0; a < 3; ++a)
                ps.position[a][i] = ps.velocity[a][i] = 0.0f;
            ps.rotation[2][i] = 0.0f;
            ps.color[i] = ColorRGBA32(255, 255, 255, 255);
            ps.agePercent[i] = 0.0f;
        }
        ParticleSystemPlayback state;
        Matrix4x4f identity;
        identity.SetIdentity();
        shape.PlaceNewParticles(state, ps, 0.0f, 0.0f, identity, 0, true, 4);
        shape.ReleaseEmissionData();
    }
    zeruz_test::TempDir m_Dir;
    std::vector<Mesh*> m_Meshes;
    std::vector<Sprite*> m_Sprites;
};

// Submesh by submesh: the triangles give two of area 0.5, the strip
// 0 1 2 2 3 only its first, and the quads fail; all three together fail
// as a whole.
TEST_F(ShapeFixtures, SubmeshTablesByTopology)
{
    struct Case
    {
        bool useIndex;
        int32_t index;
        bool built;
        size_t primitives;
        float totalSize;
    };
    const Case cases[] = {{true, 0, true, 2, 1.0f}, {true, 1, true, 1, 0.5f}, {true, 2, false, 0, 0.0f}, {false, 0, false, 0, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "submesh " << (c.useIndex ? c.index : -1));
        ShapeModule shape(kMemDefault);
        shape.type = kShapeMesh;
        shape.placementMode = kMeshTriangle;
        shape.m_UseMeshMaterialIndex = c.useIndex;
        shape.m_MeshMaterialIndex = c.index;
        EXPECT_EQ(Tables(shape, *m_Meshes[0]), c.built);
        EXPECT_EQ(shape.primitives.size(), c.primitives);
        EXPECT_FLOAT_EQ(shape.totalSize, c.totalSize);
        shape.ReleaseEmissionData();
    }
}

// Corners in turn take the vertex colours of the coloured square (its
// transparent fourth corner kills its particle); the plain square and a
// module that ignores mesh colours leave the particles white.
TEST_F(ShapeFixtures, SequentialCornersTakeTheVertexColours)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    struct Case
    {
        int mesh;
        bool useColors;
        ColorRGBA32 expected[4];
    };
    const Case cases[] = {
        {0, true, {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255), ColorRGBA32(255, 255, 255, 0)}},
        {0, false, {white, white, white, white}},
        {1, true, {white, white, white, white}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mesh " << c.mesh << " colours " << c.useColors);
        ShapeModule shape(kMemDefault);
        shape.type = kShapeMesh;
        shape.placementMode = kMeshVertex;
        shape.m_MeshSpawn.mode = kMultiModeLoop;
        shape.m_UseMeshMaterialIndex = true;
        shape.m_UseMeshColors = c.useColors;
        ASSERT_TRUE(Tables(shape, *m_Meshes[size_t(c.mesh)]));
        ParticleSystemParticles ps(kMemDefault);
        PlaceFour(shape, ps);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(ps.color[i], c.expected[i]) << i;
            EXPECT_FLOAT_EQ(ps.position[0][i], corners[i][0]) << i;
            EXPECT_FLOAT_EQ(ps.position[1][i], corners[i][1]) << i;
            EXPECT_EQ(ps.agePercent[i], c.expected[i].a == 0 ? 100.00001f : 0.0f) << i;
        }
    }
}

// The first corner's texture coordinates (1, 2.5) are sampled at
// frac(0.9999 x 1) = 0.9999 and frac(0.9999 x 2.5) = 0.49975: on a 4 x 4
// texture, nearest, column 3 and row 1 (not column 0 and row 2, where 1.0
// and 0.5 would fall).  Texel (x, y) is red 60 x, green 60 y.
TEST_F(ShapeFixtures, TextureCoordinatesWrapJustInside)
{
    std::vector<ColorRGBA32> texels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels.push_back(ColorRGBA32(uint8_t(60 * x), uint8_t(60 * y), 0, 255));
    ShapeModule shape(kMemDefault);
    shape.type = kShapeMesh;
    shape.placementMode = kMeshVertex;
    shape.m_MeshSpawn.mode = kMultiModeLoop;
    shape.SetTexturePixels(texels.data(), 4, 4);
    ASSERT_TRUE(Tables(shape, *m_Meshes[2]));
    ParticleSystemParticles ps(kMemDefault);
    PlaceFour(shape, ps);
    EXPECT_EQ(ps.color[0], ColorRGBA32(180, 60, 0, 255));
    // (0, 0), (0.5, 0.5) and (0.25, 0.75): texels (0, 0), (1, 1), (0, 2)
    // (0.9999 x 0.5 x 4 = 1.9998, 0.9999 x 0.75 x 4 = 2.9997).
    EXPECT_EQ(ps.color[1], ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(ps.color[2], ColorRGBA32(60, 60, 0, 255));
    EXPECT_EQ(ps.color[3], ColorRGBA32(0, 120, 0, 255));
}

// Through the component: a sprite source places particles on the
// triangles of its render geometry, by area (the 0.5 triangle of the uneven
// sprite takes a quarter of them, the 1.5 one the rest); a sprite whose
// index lies past its three vertices loses its geometry when it loads, and
// it, one without geometry and a sprite renderer source (which never
// resolves) place nothing.
TEST_F(ShapeFixtures, SpriteSourcesPlaceOnTheBuildersSprites)
{
    struct Case
    {
        const char* name;
        int32_t type;
        size_t sprite;
        size_t primitives;
        float totalSize;
        float xMin, xMax, yMin, yMax;
    };
    const Case cases[] = {{"square", kShapeSprite, 0, 2, 4.0f, -1.0f, 1.0f, -1.0f, 1.0f},
                          {"uneven", kShapeSprite, 1, 2, 2.0f, 0.0f, 5.0f, 0.0f, 1.0f},
                          {"broken", kShapeSprite, 2, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                          {"empty", kShapeSprite, 3, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                          {"sprite renderer", kShapeSpriteRenderer, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}};
    const size_t kCount = 400;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = CreateGameObjectWithHideFlags("Sprite Particles", true, 0, {"Transform"});
        ParticleSystem* system = static_cast<ParticleSystem*>(Object::Produce(nullptr, TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
        system->Reset();
        ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
        ro.playOnAwake = false;
        ro.autoRandomSeed = false;
        ro.randomSeed = 4242u;
        go->AppendComponent(system);
        ParticleSystemModules& m = system->GetModules();
        m.m_InitialModule.startSpeed.Reset(kMinMaxCurveConstant, 0.0f);
        m.m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 100.0f);
        m.m_InitialModule.maxNumParticles = int32_t(kCount);
        m.m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
        ShapeModule& shape = m.m_ShapeModule;
        shape.enabled = true;
        shape.type = c.type;
        shape.placementMode = kMeshTriangle;
        shape.m_Sprite.m_InstanceID = m_Sprites[c.sprite]->GetInstanceID();
        system->Emit(int(kCount));
        EXPECT_EQ(shape.primitives.size(), c.primitives);
        EXPECT_NEAR(shape.totalSize, c.totalSize, 1e-5f);
        ParticleSystemParticles& ps = system->GetParticles();
        ASSERT_EQ(ps.GetParticleCount(), kCount);
        float spread = 0.0f;
        size_t inFirst = 0;
        for (size_t i = 0; i < kCount; ++i)
        {
            const float x = ps.position[0][i], y = ps.position[1][i];
            EXPECT_GE(x, c.xMin - 1e-5f) << i;
            EXPECT_LE(x, c.xMax + 1e-5f) << i;
            EXPECT_GE(y, c.yMin - 1e-5f) << i;
            EXPECT_LE(y, c.yMax + 1e-5f) << i;
            EXPECT_EQ(ps.position[2][i], 0.0f) << i;
            spread = std::max(spread, std::fabs(x - c.xMin) + std::fabs(y - c.yMin));
            inFirst += x <= 1.0f ? 1 : 0;
        }
        if (c.primitives == 0)
            EXPECT_EQ(spread, 0.0f) << "nothing placed";
        else
            EXPECT_GT(spread, 0.5f);
        // Binomial with p = 1/4 over 400: 100 with a deviation near 8.7.
        if (c.sprite == 1 && c.type == kShapeSprite)
        {
            EXPECT_GT(inFirst, 60u);
            EXPECT_LT(inFirst, 140u);
        }
        DestroyObject(go);
    }
}
}  // namespace
