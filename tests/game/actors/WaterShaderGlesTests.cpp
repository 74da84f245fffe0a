// The water shader's displacement on the GLES device over Mesa's software
// rasteriser: the height variant of the shader (the water's own vertex
// stage with a fragment stage writing the height) draws a grid whose
// vertices sit on the pixel centres of a camera looking straight down into
// a float target; read back through Texture2D.ReadPixels, each vertex's
// pixel holds the height the wave actor computes for the same point.
#include "tests/Runtime/Graphics/CommandBuffer/CommandBufferGlesFixture.h"

#include <algorithm>

#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Transform/Transform.h"
#include "tests/game/actors/WaterGlesTextures.h"
#include "tests/game/actors/WaterSurfaceProbe.h"

namespace watergles
{
using namespace cmdgles;

// The wave actor is a class of "Game.dll"; the relief needs the 2D
// texture class, whose start-up makes the built-in textures.
class WaterGlesEnvironment : public ScriptedGlesEnvironment
{
protected:
    void RegisterExtraClasses() override { RegisterWaterTextureClasses(); }
    void ReleaseExtraObjects() override { DestroyWaterBuiltinTextures(); }
};
[[maybe_unused]] testing::Environment* const s_WaterGlesEnvironment = testing::AddGlobalTestEnvironment(new WaterGlesEnvironment);

// One world unit per pixel: pixel (i, j)'s centre is world (i - 15.5, j - 15.5)
// on X and Z.
constexpr int kWaterTarget = 32;
constexpr int kReliefW = 8, kReliefH = 6;


class WaterShaderOnGles : public CommandBuffersOnGles
{
protected:
    Mesh* Grid()
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        std::vector<Vector3f> p;
        for (int j = 0; j < kWaterTarget; ++j)
            for (int i = 0; i < kWaterTarget; ++i)
                p.emplace_back(float(i) - 15.5f, 0.0f, float(j) - 15.5f);
        mesh->SetVertices(p.data(), p.size());
        std::vector<uint32_t> indices;
        for (int j = 0; j + 1 < kWaterTarget; ++j)
            for (int i = 0; i + 1 < kWaterTarget; ++i)
            {
                const uint32_t a = uint32_t(j * kWaterTarget + i), b = a + 1, c = a + kWaterTarget, d = c + 1;
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
        EXPECT_TRUE(mesh->SetIndices(indices.data(), indices.size(), 0, kPrimitiveTriangles, 0));
        m_Owned.push_back(mesh);
        return mesh;
    }
    static const char* Name(int entry) { return WaterPropertyName(entry); }
    static void SetValues(Material& m, const WaterValues& v)
    {
        auto f = [&m](int entry, float x) { m.SetFloat(FastPropertyName(Name(entry)), x); };
        auto vec = [&m](int entry, const float (&x)[3]) { m.SetVector(FastPropertyName(Name(entry)), ShaderVector4f{x[0], x[1], x[2], 0.0f}); };
        f(23, v.phase);
        f(24, v.ampA);
        f(25, v.ampB);
        f(26, v.radius);
        vec(27, v.centre);
        vec(28, v.centre);
        f(29, 0.0f);
        f(30, v.fax);
        f(31, v.faz);
        f(32, v.fbx);
        f(33, v.fbz);
        vec(34, v.zoneCentre);
        vec(35, v.zoneForward);
        vec(36, v.zoneRight);
        f(37, v.halfSize[0]);
        f(38, v.halfSize[1]);
        f(39, v.halfSize[2]);
    }
    // Draws the grid from above into a float target and reads it back into
    // a float texture.
    std::vector<float> DrawHeights(Material* material)
    {
        m_Camera = MakeRenderLoopTestCamera(kWaterTarget);
        MakeWaterTargetFloat(m_Camera.target);
        Transform* t = m_Camera.go->QueryComponent<Transform>();
        t->SetPosition(Vector3f(0, 100, 0));
        t->SetRotation(EulerToQuaternion(Vector3f(1.5707964f, 0, 0), kRotationOrderZXY));
        m_Camera.camera->SetOrthographic(true);
        m_Camera.camera->SetOrthographicSize(kWaterTarget * 0.5f);
        m_Camera.camera->SetNear(1.0f);
        m_Camera.camera->SetFar(300.0f);
        m_Camera.camera->SetBackgroundColor(GfxColor(-99.0f, 0, 0, 1));
        RenderingCommandBuffer* b = NewBuffer();
        Matrix4x4f identity;
        identity.SetIdentity();
        b->AddDrawMesh(Grid()->GetInstanceID(), identity, material->GetInstanceID(), 0, -1, nullptr);
        AddCameraCommandBuffer(m_Camera.camera->GetInstanceID(), 12, b);
        Render();
        RemoveCameraCommandBuffer(m_Camera.camera->GetInstanceID(), 12, b);
        return ReadWaterTarget(m_Camera.target, kWaterTarget, m_Owned);
    }
};

TEST_F(WaterShaderOnGles, DisplacedHeightMatchesTheActorsSurfaceAtEveryProbe)
{
    Shader* shader = Pack(Source("WaterHeight.shader"));
    ASSERT_NE(shader, nullptr);
    std::vector<uint8_t> alphas;
    for (int i = 0; i < kReliefW * kReliefH; ++i)
        alphas.push_back(uint8_t((i * 73 + 11) % 256));
    const int32_t relief = MakeWaterReliefTexture(kReliefW, kReliefH, alphas, m_Owned);
    ASSERT_NE(relief, 0);
    const WaterValues v;
    Material* material = MakeMaterial(shader);
    SetValues(*material, v);
    material->SetTexture(FastPropertyName("_ReliefTex"), relief);

    const WaterSurfaceProbe actor(v, kReliefW, kReliefH, alphas);

    const std::vector<float> heights = DrawHeights(material);
    const float tolerance = 1e-3f * (v.ampA + v.ampB);
    float low = 1e9f, high = -1e9f;
    // Every vertex off the border: near the centre the waves dominate, far
    // out only the relief is left, and the rectangle's edge clamps.
    for (int j = 1; j + 1 < kWaterTarget; j += 3)
        for (int i = 1; i + 1 < kWaterTarget; i += 2)
        {
            const Vector3f p(float(i) - 15.5f, 0.0f, float(j) - 15.5f);
            const Vector3f screen = m_Camera.camera->WorldToScreenPoint(p);
            const int px = int(std::floor(screen.x)), py = int(std::floor(screen.y));
            ASSERT_TRUE(px >= 0 && px < kWaterTarget && py >= 0 && py < kWaterTarget) << p.x << "," << p.z;
            const float want = actor.Height(p.x, p.y, p.z);
            EXPECT_NEAR(heights[size_t(py * kWaterTarget + px)], want, tolerance) << "at " << p.x << ", " << p.z;
            low = std::min(low, want);
            high = std::max(high, want);
        }
    // The probes span the surface's relief and waves, not one flat value.
    EXPECT_GT(high - low, 2.0f);
}
}  // namespace watergles
