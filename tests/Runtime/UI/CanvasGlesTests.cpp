// An overlay canvas drawn by the GLES device over Mesa's software rasteriser
// with the packed "UI/Default" shader: three textured quads, two of them
// overlapping with different textures, one clipped; pixels probed where the
// rectangles and the colour maths put them; the same quads on a world-space
// canvas drawn by a camera through the canvas's batch renderers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchBuild.h"
#include "Runtime/UI/CanvasBatchRenderer.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/Shaders/GpuPrograms/ProgramCreationSupport.h"
#include "tools/shaderpacker/ShaderPacker.h"

void RegisterTexture2DClass();
Object* MakeSkyTestTexture(const uint8_t rgb[3]);
void DestroySkyTestBuiltinTextures();
void SetCanvasTestTexture(UI::CanvasRenderer& renderer, Object* texture);

namespace canvasglestest
{
class CanvasGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderLoopTestCameraTypes();
        RegisterTexture2DClass();
        RegisterMeshClass();
        RegisterShaderRuntime();
        UI::RegisterUIClasses();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        InstallMaterialTextureQuery();
    }
    void TearDown() override
    {
        CleanupRenderManager();
        DestroySkyTestBuiltinTextures();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
[[maybe_unused]] testing::Environment* const s_CanvasGlesEnvironment = testing::AddGlobalTestEnvironment(new CanvasGlesEnvironment);

constexpr int kCanvasSize = 32;

class CanvasOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create({.jobWorkers = 2}));
        m_Device = m_Gles.Device();
        InstallRenderLoopTestTargets();
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();
        Shader* error = Pack("Internal-ErrorShader.shader");
        ASSERT_NE(error, nullptr);
        Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
        m_Camera = MakeRenderLoopTestCamera(kCanvasSize);
        UI::SetCanvasDisplaySizeQuery([](int, int& w, int& h) { w = h = kCanvasSize; });
        m_Quad = canvasbuildquad();
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObject(o);
        UI::SetCanvasDisplaySizeQuery(nullptr);
        DestroyRenderLoopTestCamera(m_Camera);
        ClearStaticVertexFormats();
        if (m_Device != nullptr)
        {
            m_Device->ReleasePerFrameGeometry();
            m_Device->ReleaseSharedGeometryBuffers();
        }
        Shader::SetDefaultRuntimeShader(nullptr);
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        RemoveTestScriptMapper(m_Mapper);
        ResetRenderLoopTestTargets();
        m_Gles.Destroy();
        m_Device = nullptr;
    }

    Shader* Pack(const char* name)
    {
        Shader* shader = PackGlesTestShader(DataShaderPath(name));
        if (shader != nullptr)
            m_Owned.push_back(shader);
        return shader;
    }
    // The unit quad (0, 0)-(1, 1) with texture coordinates.
    Mesh* canvasbuildquad()
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        const uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
        mesh->SetVertices(p, 4);
        mesh->SetUVs(0, uv, 2, 4);
        mesh->SetIndices(idx, 6, 0, kPrimitiveTriangles, 0);
        m_Owned.push_back(mesh);
        return mesh;
    }
    GameObject* Make(const char* name, GameObject* parent, const std::vector<const char*>& components)
    {
        std::vector<const char*> all{"RectTransform"};
        all.insert(all.end(), components.begin(), components.end());
        GameObject* go = CreateGameObjectWithHideFlags(name, true, 0, all);
        m_Objects.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>(), 0);
        return go;
    }
    // A quad of the texture at canvas position (x, y) of size s.
    UI::CanvasRenderer* Quad(GameObject* canvas, Material* material, Object* texture, float x, float y, float s)
    {
        GameObject* go = Make("quad", canvas, {"CanvasRenderer"});
        Transform* t = go->QueryComponent<Transform>();
        t->SetLocalPosition(Vector3f(x, y, 0));
        t->SetLocalScale(Vector3f(s, s, 1));
        UI::CanvasRenderer* r = go->QueryComponent<UI::CanvasRenderer>();
        r->SetMesh(m_Quad);
        r->SetMaterialCount(1);
        r->SetMaterial(material, 0);
        SetCanvasTestTexture(*r, texture);
        return r;
    }
    Object* SolidTexture(uint8_t r, uint8_t g, uint8_t b)
    {
        const uint8_t rgb[3] = {r, g, b};
        Object* t = MakeSkyTestTexture(rgb);
        m_Owned.push_back(t);
        return t;
    }
    void Pixel(int x, int y, uint8_t out[4]) { ReadRenderLoopTestPixel(*m_Device, m_Camera, x, y, out); }
    void ExpectPixel(int x, int y, int r, int g, int b, const char* what)
    {
        uint8_t px[4] = {};
        Pixel(x, y, px);
        EXPECT_NEAR(px[0], r, 2) << what;
        EXPECT_NEAR(px[1], g, 2) << what;
        EXPECT_NEAR(px[2], b, 2) << what;
    }
    // A point, in canvas units, of a world canvas at the origin scaled by a
    // quarter, read where the camera shows it.
    void ExpectWorldCanvasPixel(float x, float y, int r, int g, int b, const char* what)
    {
        const Vector3f screen = m_Camera.camera->WorldToScreenPoint(Vector3f(x * 0.25f, y * 0.25f, 0.0f));
        ExpectPixel(static_cast<int>(std::floor(screen.x)), static_cast<int>(std::floor(screen.y)), r, g, b, what);
    }
    // A material of the packed "UI/Default" shader, freed with the fixture.
    Material* UIDefaultMaterial()
    {
        Shader* ui = Pack("UI-Default.shader");
        if (ui == nullptr)
            return nullptr;
        Material* material = Material::CreateMaterial(ui, 0);
        m_Owned.push_back(material);
        return material;
    }

    MesaGfxDevice m_Gles;
    GfxDeviceGLES* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    RenderLoopTestCamera m_Camera;
    Mesh* m_Quad = nullptr;
    std::vector<Object*> m_Owned;
    std::vector<int32_t> m_Objects;
};

TEST_F(CanvasOnGles, OverlayQuadsDrawInHierarchyOrderAndClipRectsCut)
{
    Material* material = UIDefaultMaterial();
    ASSERT_NE(material, nullptr);
    GameObject* root = Make("overlay", nullptr, {"Canvas"});
    UI::Canvas* canvas = root->QueryComponent<UI::Canvas>();
    canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
    UI::Canvas::UpdateCanvasRectTransform(canvas, true);
    // The canvas's origin is the display's centre (16, 16).
    UI::CanvasRenderer* a = Quad(root, material, SolidTexture(200, 40, 40), -14, -14, 12);
    a->SetColor(ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f));
    Quad(root, material, SolidTexture(40, 200, 40), -8, -8, 12);
    UI::CanvasRenderer* c = Quad(root, material, SolidTexture(40, 40, 200), 4, 4, 10);
    Rectf clip;
    clip.x = 4;
    clip.y = 4;
    clip.width = 5;
    clip.height = 10;
    c->EnableRectClipping(clip);
    UI::GetCanvasManager().UpdateCanvases();

    BindRenderLoopTestTarget(m_Camera);
    m_Device->Clear(7, GfxColor(10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f, 1.0f), 1.0f, 0);
    UI::GetCanvasManager().RenderOverlays(0);

    struct Probe
    {
        const char* what;
        int x, y;
        int r, g, b;
    };
    // A's green is halved by its colour: 40 x 128 / 255.
    const Probe probes[] = {
        {"A alone", 4, 4, 200, 20, 40},
        {"B over A", 10, 10, 40, 200, 40},
        {"B alone", 18, 18, 40, 200, 40},
        {"C inside the clip", 22, 22, 40, 40, 200},
        {"C outside the clip", 27, 22, 10, 20, 30},
        {"nothing", 30, 2, 10, 20, 30},
    };
    for (const Probe& p : probes)
    {
        ExpectPixel(p.x, p.y, p.r, p.g, p.b, p.what);
    }
    EXPECT_FALSE(material->IsKeywordEnabled("ZERUZ_UI_CLIP_RECT")) << "the keyword is restored after the clipping batch";
}

// The same three quads on a world-space canvas in front of the camera, drawn
// through the batch renderers the canvas hands the camera.
TEST_F(CanvasOnGles, AWorldCanvasSeenByACameraDrawsThroughItsBatchRenderers)
{
    Material* material = UIDefaultMaterial();
    ASSERT_NE(material, nullptr);
    GameObject* root = Make("world", nullptr, {"Canvas"});
    UI::Canvas* canvas = root->QueryComponent<UI::Canvas>();
    ASSERT_EQ(canvas->GetRenderMode(), UI::kRenderModeWorld);
    Transform* rootTransform = root->QueryComponent<Transform>();
    rootTransform->SetPosition(Vector3f(0, 0, 0));
    rootTransform->SetLocalScale(Vector3f(0.25f, 0.25f, 1.0f));
    UI::CanvasRenderer* a = Quad(root, material, SolidTexture(200, 40, 40), -14, -14, 12);
    a->SetColor(ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f));
    Quad(root, material, SolidTexture(40, 200, 40), -8, -8, 12);
    UI::CanvasRenderer* c = Quad(root, material, SolidTexture(40, 40, 200), 4, 4, 10);
    Rectf clip;
    clip.x = 4;
    clip.y = 4;
    clip.width = 5;
    clip.height = 10;
    c->EnableRectClipping(clip);
    UI::GetCanvasManager().UpdateCanvases();

    m_Camera.camera->SetBackgroundColor(GfxColor(10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f, 1.0f));
    // The canvas hands its batches to the camera's own transient list, which
    // the camera culls with the scene and empties after its render.
    UI::GetCanvasManager().EmitForCamera(*m_Camera.camera);
    const IntermediateRenderers* own = FindCameraIntermediateRenderers(m_Camera.camera->GetInstanceID());
    ASSERT_NE(own, nullptr);
    ASSERT_GT(own->GetCount(), 0u);
    m_Camera.camera->StandaloneRender(Camera::kRenderFlagSetRenderTarget);
    EXPECT_EQ(own->GetCount(), 0u);
    EXPECT_TRUE(canvas->GetBatchRenderers().empty());

    struct Probe
    {
        const char* what;
        float x, y;  // canvas units
        int r, g, b;
    };
    const Probe probes[] = {
        {"A alone", -12, -12, 200, 20, 40},
        {"B over A", -5, -5, 40, 200, 40},
        {"B alone", 2, 2, 40, 200, 40},
        {"C inside the clip", 6.5f, 8, 40, 40, 200},
        {"C outside the clip", 11.5f, 8, 10, 20, 30},
        {"nothing", 16, -16, 10, 20, 30},
    };
    for (const Probe& p : probes)
        ExpectWorldCanvasPixel(p.x, p.y, p.r, p.g, p.b, p.what);
    EXPECT_FALSE(material->IsKeywordEnabled("ZERUZ_UI_CLIP_RECT"));
}

// A camera a script renders on demand shows the world canvases it sees: the
// canvas hooks emit them for it, with no frame step between.
TEST_F(CanvasOnGles, ACameraRenderedOnDemandDrawsTheWorldCanvasItSees)
{
    Material* material = UIDefaultMaterial();
    ASSERT_NE(material, nullptr);
    GameObject* root = Make("world", nullptr, {"Canvas"});
    ASSERT_EQ(root->QueryComponent<UI::Canvas>()->GetRenderMode(), UI::kRenderModeWorld);
    root->QueryComponent<Transform>()->SetLocalScale(Vector3f(0.25f, 0.25f, 1.0f));
    Quad(root, material, SolidTexture(40, 200, 40), -8, -8, 16);
    UI::GetCanvasManager().UpdateCanvases();
    m_Camera.camera->SetBackgroundColor(GfxColor(10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f, 1.0f));

    UI::InstallCanvasFrameHooks();
    m_Camera.camera->StandaloneRender(Camera::kRenderFlagSetRenderTarget);
    UI::RemoveCanvasFrameHooks();
    const struct
    {
        const char* what;
        float x, y;  // canvas units; the quad spans -8..8
        int r, g, b;
    } probes[] = {{"inside the quad", 2, 2, 40, 200, 40}, {"beside it", 12, 12, 10, 20, 30}};
    for (const auto& p : probes)
        ExpectWorldCanvasPixel(p.x, p.y, p.r, p.g, p.b, p.what);
}

// Between the frame's canvas step and a camera rendered on demand, the
// camera moves and a camera-plane canvas's quad changes texture: the player's
// before-render hooks place the canvas on the moved camera and rebuild it, so
// the render shows the new texture where the canvas now stands, as the next
// frame would.
TEST_F(CanvasOnGles, ACameraRenderedOnDemandSeesItsCanvasPlacedAndRebuiltFirst)
{
    Material* material = UIDefaultMaterial();
    ASSERT_NE(material, nullptr);
    GameObject* root = Make("plane", nullptr, {"Canvas"});
    UI::Canvas* canvas = root->QueryComponent<UI::Canvas>();
    canvas->m_Camera.m_InstanceID = m_Camera.camera->GetInstanceID();
    canvas->m_PlaneDistance = 5.0f;
    canvas->SetRenderMode(UI::kRenderModeCameraPlane);
    // Canvas units are the target's pixels, the origin at its centre (16, 16):
    // the quad covers pixels 12 to 20 on both axes.
    UI::CanvasRenderer* quad = Quad(root, material, SolidTexture(40, 200, 40), -4, -4, 8);
    UI::Canvas::UpdateCanvasRectTransform(canvas, true);
    UI::GetCanvasManager().UpdateCanvases();
    m_Camera.camera->SetBackgroundColor(GfxColor(10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f, 1.0f));

    // Far enough that the canvas where the frame left it is out of view.
    m_Camera.go->QueryComponent<Transform>()->SetPosition(Vector3f(50.0f, 0.0f, -10.0f));
    SetCanvasTestTexture(*quad, SolidTexture(200, 40, 40));
    UI::InstallCanvasFrameHooks();
    InstallPlayerCameraBeforeRenderHooks();
    m_Camera.camera->StandaloneRender(Camera::kRenderFlagSetRenderTarget);
    SetCameraBeforeRenderHooks(nullptr, nullptr);
    UI::RemoveCanvasFrameHooks();

    EXPECT_NEAR(root->QueryComponent<Transform>()->GetPosition().x, 50.0f, 1e-4f) << "placed on the moved camera";
    const struct
    {
        const char* what;
        int x, y;
        int r, g, b;
    } probes[] = {{"the quad, in its new texture", 16, 16, 200, 40, 40}, {"beside it", 4, 4, 10, 20, 30}};
    for (const auto& p : probes)
    {
        ExpectPixel(p.x, p.y, p.r, p.g, p.b, p.what);
    }
}

TEST_F(CanvasOnGles, SettingTheSameTextureAgainMarksNothing)
{
    Material* material = Material::CreateMaterial(nullptr, 0);
    m_Owned.push_back(material);
    GameObject* root = Make("overlay", nullptr, {"Canvas"});
    Object* red = SolidTexture(200, 40, 40);
    Object* green = SolidTexture(40, 200, 40);
    UI::CanvasRenderer* r = Quad(root, material, red, 0, 0, 4);
    UI::GetCanvasManager().UpdateCanvases();
    ASSERT_EQ(r->GetDirtyFlags(), 0);
    SetCanvasTestTexture(*r, red);
    EXPECT_EQ(r->GetDirtyFlags(), 0) << "the same texture again";
    SetCanvasTestTexture(*r, green);
    EXPECT_EQ(r->GetDirtyFlags(), UI::kRendererDirtyMaterials | UI::kRendererDirtyGeometry) << "another texture";
}
} // namespace canvasglestest
