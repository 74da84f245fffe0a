// Realtime GI on the GLES device over Mesa's software rasteriser: a
// six-coloured sky captured into the six small environment faces and read
// back as linear radiance at the render settings' ambient intensity, and
// the debug view drawing a system texture with its border.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GI/Enlighten/GIDebugDraw.h"
#include "Runtime/GI/Enlighten/GIEnvironmentCapture.h"
#include "Runtime/GI/Enlighten/GITextureKinds.h"
#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/GI/Enlighten/GIInputHashes.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "platform/gl/EAGLContext.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/RealtimeGIModule.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GI/Enlighten/GITestSupport.h"
#include "tests/support/TempDir.h"

// Runs the GI sky capture, the debug texture view and the realtime GI manager on a real GLES 3
// device and checks the pixels and textures they produce. A global test environment registers the
// classes once; the fixture then makes a job queue, context, device, shaders and render settings
// for each test and takes them down again. ModuleScene adds two small radiosity systems, loaded
// into the manager and listed in the lightmap settings' mapping. Managers, graphics caps, output
// format and view state are global, so what a test changes has to be put back.
void RegisterTexture2DClass();
void InstallMaterialTextureQuery();
void DestroySkyTestBuiltinTextures();
// Declared at global scope, before namespace gienvgles opens: inside it the same declarations
// would name other functions and not link.
Object* PackProbeTestShader(ScriptMapper& mapper, const char* file, const char* name, std::vector<Object*>& owned);
void SetProbeTestDefaultShader(Object* shader);
void PrepareProbeTestShaders();
void ClearProbeTestVertexFormats();
int32_t MakeProbeTestSky(Object* skyShader, const uint8_t colours[6][3], std::vector<Object*>& owned);

namespace gienvgles
{
namespace
{
// Set up once before the first test and taken down after the last, since class registration is for
// the whole process, unlike the device, which the fixture makes anew.
class EnvironmentGlesEnvironment : public testing::Environment
{
public:
    // The classes are registered between the static initialisers and InitializeObjectModel, so
    // that the object model starts with the full set of types; the drawing hooks are installed
    // last.
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderLoopTestCameraTypes();
        RegisterTexture2DClass();
        RegisterLightClass();
        RegisterRenderSettingsClass();
        RegisterShaderRuntime();
        RegisterRendererClasses();
        RegisterLightmapSettingsClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        InstallSkyboxDrawing();
        InstallMaterialTextureQuery();
    }
    // The render manager and the built-in textures go first, while the object model they belong to
    // is still running.
    void TearDown() override
    {
        CleanupRenderManager();
        DestroySkyTestBuiltinTextures();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The initialiser registers the environment before main runs and gtest takes ownership of the
// object; the variable itself is not read, hence the attribute.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EnvironmentGlesEnvironment);

// A global because the platform hook is a plain function that gets no fixture to ask; SetUp fills
// it and TearDown resets it.
std::shared_ptr<EAGLContext> g_Context;
std::shared_ptr<EAGLContext> EnvironmentContext() { return g_Context; }
int EnvironmentAPI() { return 3; }

// One solid colour per sky face, +z, -z, +x, -x, +y, -y.
const uint8_t kSkyColours[6][3] = { { 200, 40, 40 }, { 40, 200, 40 }, { 40, 40, 200 }, { 200, 200, 40 }, { 40, 200, 200 }, { 200, 40, 200 } };
// The sky face each environment face (+x, -x, +y, -y, +z, -z) looks at.
const int kSkyFaceOfFace[6] = { 2, 3, 4, 5, 0, 1 };

float GammaToLinear(float c) { return c <= 0.04045f ? c / 12.92f : c < 1.0f ? std::pow((c + 0.055f) / 1.055f, 2.4f) : c == 1.0f ? 1.0f : std::pow(c, 2.2f); }

// Gives each test its own device with the error shader, a six-coloured sky and render settings
// that use it. Objects pushed to m_Owned live until TearDown.
class EnvironmentOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        // An absent EGL platform fails the test rather than skipping it.
        ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
        CreateJobQueue("Job", "Worker", 2);
        // Copied before the device is created, so that TearDown can undo what device creation and
        // the tests change in the global caps.
        m_SavedCaps = GetGraphicsCaps();
        g_Context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(g_Context, nullptr);
        // The hooks are installed before the device is created because it gets its context and the
        // chosen API through them.
        GlesPlatformHooks hooks;
        hooks.eaglContext = &EnvironmentContext;
        SetGlesPlatformHooks(hooks);
        GfxDeviceShellHooks shell;
        shell.selectedRenderingAPI = &EnvironmentAPI;
        SetGfxDeviceShellHooks(shell);
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
        ASSERT_NE(m_Device, nullptr);
        SetRealGfxDevice(m_Device);
        SetGfxDevice(m_Device);
        // What the passes read the built-in values from, as device set-up does.
        SetActiveBuiltinValueStore(&m_Device->GetBuiltinValues());
        InstallRenderLoopTestTargets();
        PrepareProbeTestShaders();
        // The mapper comes before the shaders, which are packed into it. It is not put in m_Owned:
        // TearDown destroys it by itself, after them.
        m_Mapper = static_cast<ScriptMapper*>(
            Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kScriptMapper, m_Mapper);
        Object* error = PackProbeTestShader(*m_Mapper, "Internal-ErrorShader.shader", "Hidden/InternalErrorShader", m_Owned);
        ASSERT_NE(error, nullptr);
        // The error shader is made the default before the sky shader is packed.
        SetProbeTestDefaultShader(error);
        Object* sky = PackProbeTestShader(*m_Mapper, "Sky-SixFaces.shader", "Sky/Six Faces", m_Owned);
        ASSERT_NE(sky, nullptr);
        m_Settings = static_cast<RenderSettings*>(ProduceObjectOfClass<RenderSettings>(kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        // From here the list owns the settings; m_Settings is just a shortcut to them.
        m_Owned.push_back(m_Settings);
        // The sky is referred to by instance ID and looked up when needed, so setting the ID to 0
        // is enough to take the sky away.
        m_Settings->m_SkyboxMaterial.m_InstanceID = MakeProbeTestSky(sky, kSkyColours, m_Owned);
        SetManagerPtrInContext(kRenderSettings, m_Settings);
    }
    // Undoes SetUp roughly backwards. What holds GPU resources is released while device and
    // context still exist; gtest runs this even when SetUp stopped half-way.
    void TearDown() override
    {
        ReleaseGIDebugMaterials();
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().GetTextures().Cleanup();
        CleanupRenderManager();
        SetManagerPtrInContext(kRenderSettings, nullptr);
        ReleaseSkyboxBuffers();
        ClearProbeTestVertexFormats();
        // Null when SetUp failed before the device was created.
        if (m_Device != nullptr)
        {
            m_Device->ReleasePerFrameGeometry();
            m_Device->ReleaseSharedGeometryBuffers();
        }
        SetProbeTestDefaultShader(nullptr);
        // Last to first, because later objects refer to earlier ones: the sky material goes before
        // the shader it was made from.
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        SetManagerPtrInContext(kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        ResetRenderLoopTestTargets();
        SetActiveBuiltinValueStore(nullptr);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        // Deleted after both global device pointers are cleared, but before the context is
        // dropped, since its GL objects live in that context.
        delete m_Device;
        m_Device = nullptr;
        GetGraphicsCaps() = m_SavedCaps;
        SetGlesPlatformHooks(GlesPlatformHooks());
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
        SetCurrentEAGLContext(nullptr);
        // The hook that returns this pointer is gone by now, so dropping the fixture's reference
        // here cannot hand out a dead context.
        g_Context.reset();
        DestroyJobQueue();
    }

    // The texture view's two shaders packed, and a point-filtered RGBA32
    // texture of w x h the fixture owns (null when any step fails).
    Texture2D* MakeViewTexture(int w, int h)
    {
        // The || stops at the first shader that fails, so a null result may mean that the second
        // one was not tried.
        if (PackProbeTestShader(*m_Mapper, "Unlit-Color.shader", "Unlit/Color", m_Owned) == nullptr
            || PackProbeTestShader(*m_Mapper, "GIDebug-TextureUV.shader", "Hidden/GIDebug/TextureUV", m_Owned) == nullptr)
            return nullptr;
        Texture2D* texture = Texture2D::CreateFromCode(0, kMemBaseObject);
        if (texture == nullptr)
            return nullptr;
        // Handed to the list before InitTexture, so the texture is destroyed in TearDown even when
        // initialising it fails.
        m_Owned.push_back(texture);
        if (!texture->InitTexture(w, h, kTexFormatRGBA32, 0, 1, 1))
            return nullptr;
        // Point filtering keeps a pixel at exactly one texel's colour; blending at the texel edges
        // would upset the checks.
        texture->SetFilterMode(0);
        return texture;
    }

    GraphicsCaps m_SavedCaps;
    GfxDeviceGLES* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    RenderSettings* m_Settings = nullptr;
    // Destroyed in TearDown from the back, so an object has to be added after those it depends on.
    std::vector<Object*> m_Owned;
};

TEST_F(EnvironmentOnGles, EachFaceHoldsTheLinearisedSkyColourItLooksAtScaledByTheAmbientIntensity)
{
    constexpr int n = 8;
    // A target the frame had active before the capture is active after it,
    // with its viewport.
    m_Device->BeginFrame();
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    RenderTexture* previous = pool.GetTempBufferSized(16, 16, 0, kRTFormatARGB32, 0, 0, 1, 0);
    ASSERT_NE(previous, nullptr);
    ASSERT_TRUE(RenderTexture::SetActive(previous));
    // Neither at the origin nor the full 16 x 16, so a capture that merely reset the viewport to
    // the target's size would be noticed.
    m_Device->SetViewport(RectInt{ 1, 2, 5, 6 });
    for (float intensity : { 1.0f, 0.5f })
    {
        SCOPED_TRACE(testing::Message() << "intensity " << intensity);
        m_Settings->m_AmbientIntensity = intensity;
        // Six faces of n x n texels with four floats make n x n x 24. The -1 fill is no possible
        // colour, so a texel left unwritten fails.
        std::vector<float> values(size_t(n) * n * 24, -1.0f);
        ASSERT_TRUE(CaptureSettingsSkybox(n, values.data()));
        EXPECT_EQ(RenderTexture::GetActive(0), previous);
        const RectInt viewport = m_Device->GetViewport();
        EXPECT_EQ((std::vector<int>{ viewport.x, viewport.y, viewport.width, viewport.height }), (std::vector<int>{ 1, 2, 5, 6 }));
        for (int face = 0; face < 6; ++face)
        {
            // Environment faces and sky faces are ordered differently: environment face 0, +x,
            // looks at sky face 2, which is (40, 40, 200).
            const uint8_t* sky = kSkyColours[kSkyFaceOfFace[face]];
            for (int t = 0; t < n * n; ++t)
            {
                // Faces lie one after the other: face 2, texel 5 starts at (2 x 64 + 5) x 4 = 532.
                const float* texel = &values[(size_t(face) * n * n + size_t(t)) * 4];
                // The intensity scales the gamma value before it is made linear, so half intensity
                // is not half the radiance: 200 gives about 0.578 at 1 but 0.127 at 0.5.
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(texel[c], GammaToLinear(intensity * float(sky[c]) / 255.0f), 4e-3f) << "face " << face << " texel " << t << " channel " << c;
                ASSERT_EQ(texel[3], 1.0f) << "face " << face << " texel " << t;
            }
        }
    }
    // The temporary target is still the active one here; it has to be swapped out before it goes
    // back to the pool.
    RenderTexture::SetBackBufferActive();
    pool.ReleaseTempBuffer(previous);
    m_Device->EndFrame();
}

TEST_F(EnvironmentOnGles, TheSkyboxEnvironmentHashFollowsTheIntensityAndTheSkyMaterial)
{
    // Equal inputs must hash equally, and each single change must show, so the intensity is put
    // back to 1 before the tint is altered.
    Hash128 first, same, brighter, otherTint;
    m_Settings->m_AmbientIntensity = 1.0f;
    ASSERT_TRUE(ComputeSettingsSkyboxEnvironmentHash(first));
    ASSERT_TRUE(ComputeSettingsSkyboxEnvironmentHash(same));
    EXPECT_EQ(first, same);
    m_Settings->m_AmbientIntensity = 1.5f;
    ASSERT_TRUE(ComputeSettingsSkyboxEnvironmentHash(brighter));
    EXPECT_NE(first, brighter);
    m_Settings->m_AmbientIntensity = 1.0f;
    // The settings hold just an ID, so the material is looked up in order to change its tint in
    // place; the ID itself stays the same.
    Material* sky = dynamic_cast<Material*>(Object::IDToPointer(m_Settings->m_SkyboxMaterial.m_InstanceID));
    ASSERT_NE(sky, nullptr);
    sky->SetColor(FastPropertyName("_Tint"), ColorRGBAf{ 0.5f, 1, 1, 1 });
    ASSERT_TRUE(ComputeSettingsSkyboxEnvironmentHash(otherTint));
    EXPECT_NE(first, otherTint);
    // Without a sky material there is nothing to hash or capture.
    m_Settings->m_SkyboxMaterial.m_InstanceID = 0;
    Hash128 none;
    EXPECT_FALSE(ComputeSettingsSkyboxEnvironmentHash(none));
    std::vector<float> values(8 * 8 * 24);
    // Neither function logs its way round an absent sky: both return false, and the caller has to
    // check.
    EXPECT_FALSE(CaptureSettingsSkybox(8, values.data()));
}
TEST_F(EnvironmentOnGles, TheTextureViewDrawsTheTextureAtItsOwnSizeInsideItsOrangeBorder)
{
    // A 4 x 2 albedo image: one colour a texel.
    Texture2D* texture = MakeViewTexture(4, 2);
    ASSERT_NE(texture, nullptr);
    ImageReference image;
    ASSERT_TRUE(texture->GetWritableImageReference(image, 0, 0));
    // Red steps by 50 a column, green also by 100 a row, and blue is red plus 20, so a swapped
    // axis or channel shows. Texel (3, 1) has green 280, which wraps to 24 on both the writing and
    // the checking side.
    auto colourOf = [](int x, int y, int c) { return uint8_t(c == 3 ? 255 : 30 + 50 * x + (c == 1 ? 100 * y : 0) + (c == 2 ? 20 : 0)); };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                image.GetImageData()[size_t(y) * size_t(image.GetRowBytes()) + size_t(x) * 4 + size_t(c)] = colourOf(x, y, c);
    // The pixels were written straight into the texture's memory; this call passes them on to the
    // device, without which the view would not show them.
    texture->UpdateImageDataDontTouchMipmap();

    RenderLoopTestCamera target = MakeRenderLoopTestCamera(16);
    ASSERT_NE(target.target, nullptr);
    BindRenderLoopTestTarget(target);
    m_Device->Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
    const RectInt before = m_Device->GetViewport();
    // Fraction 0 asks for the texture's own size, a pixel for each texel; with no renderer there
    // is no wireframe.
    DrawSystemTextureView(texture, 0.0f, nullptr, kGITextureAlbedo);
    // The view is drawn through a viewport of its own and has to put the caller's back.
    EXPECT_EQ(m_Device->GetViewport(), before);
    // Rows counted from the bottom: the texture fills (5, 5) to (8, 6), its
    // first row at the top; the border the one-pixel ring round it; the
    // rest stays clear.
    for (int y = 3; y <= 8; ++y)
        for (int x = 3; x <= 10; ++x)
        {
            uint8_t p[4] = {};
            ReadRenderLoopTestPixel(*m_Device, target, x, y, p);
            // The 8 x 6 pixels looked at hold the 4 x 2 image, its one-pixel ring and a further
            // ring that must still show the clear colour, so a border drawn too wide is caught.
            const bool inside = x >= 5 && x <= 8 && y >= 5 && y <= 6;
            const bool border = !inside && x >= 4 && x <= 9 && y >= 4 && y <= 7;
            for (int c = 0; c < 3; ++c)
            {
                // Pixel rows count upwards and image rows downwards: y 6 reads image row 0 and y 5
                // reads row 1, hence 6 - y.
                const int want = inside ? colourOf(x - 5, 6 - y, c) : border ? (c == 0 ? 242 : c == 1 ? 184 : 68) : 0;
                EXPECT_NEAR(int(p[c]), want, 1) << "pixel " << x << ", " << y << " channel " << c;
            }
        }
    DestroyRenderLoopTestCamera(target);
}

TEST_F(EnvironmentOnGles, ABakedTextureViewIsDecodedAsTheScenesLightmapsAre)
{
    // One RGBM texel: colour (40, 20, 10), multiplier byte 128.
    Texture2D* texture = MakeViewTexture(1, 1);
    ASSERT_NE(texture, nullptr);
    ImageReference image;
    ASSERT_TRUE(texture->GetWritableImageReference(image, 0, 0));
    // The alpha byte is RGBM's multiplier rather than an opacity; 128/255 is about 0.502.
    const uint8_t texel[4] = { 40, 20, 10, 128 };
    std::copy(texel, texel + 4, image.GetImageData());
    texture->UpdateImageDataDontTouchMipmap();
    // The scene's first lightmap is RGBM encoded (lightmap format 2).
    Texture2D* lightmap = Texture2D::CreateFromCode(0, kMemBaseObject);
    ASSERT_NE(lightmap, nullptr);
    m_Owned.push_back(lightmap);
    ASSERT_TRUE(lightmap->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1));
    // The decode values depend on how the scene's lightmap is encoded, so the view must take them
    // from this lightmap and not from the texture it draws.
    lightmap->SetUsageMode(2);
    LightmapSettings* settings = static_cast<LightmapSettings*>(ProduceObjectOfClass<LightmapSettings>(kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(settings, nullptr);
    m_Owned.push_back(settings);
    LightmapData data;
    data.m_Lightmap = lightmap->GetInstanceID();
    settings->AppendLightmaps(1, { data });
    SetManagerPtrInContext(kLightmapSettings, settings);
    float decode[4] = {};
    settings->GetLightmapDecodeValues(decode);
    // Guards the comparison below: with a scale of 0 the expected colour would be black, and a
    // view that drew nothing would pass.
    ASSERT_GT(decode[0], 0.0f);

    RenderLoopTestCamera target = MakeRenderLoopTestCamera(16);
    ASSERT_NE(target.target, nullptr);
    BindRenderLoopTestTarget(target);
    // Clears first, so that the second drawing cannot pass on pixels left by the first. A 1 x 1
    // texture at its own size covers exactly pixel (5, 5).
    const auto drawAndRead = [&](int kind, uint8_t p[4]) {
        m_Device->Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
        DrawSystemTextureView(texture, 0.0f, nullptr, kind);
        ReadRenderLoopTestPixel(*m_Device, target, 5, 5, p);
    };
    // The baked kind: colour x decode[0] x alpha^decode[1]; another kind
    // shows the bytes as they are.
    const float scale = decode[0] * std::pow(128.0f / 255.0f, decode[1]);
    uint8_t baked[4] = {}, plain[4] = {};
    drawAndRead(kGITextureBaked, baked);
    drawAndRead(kGITextureAlbedo, plain);
    for (int c = 0; c < 3; ++c)
    {
        // The decoded colour may exceed what the target can hold, so the expected value is cut off
        // at 255 as the target does.
        EXPECT_NEAR(int(baked[c]), std::min(255, int(std::lround(texel[c] * scale))), 1) << "channel " << c;
        EXPECT_NEAR(int(plain[c]), int(texel[c]), 1) << "channel " << c;
    }
    // The settings themselves are destroyed with m_Owned in TearDown; the global pointer is
    // cleared first so that it does not outlive them.
    SetManagerPtrInContext(kLightmapSettings, nullptr);
    DestroyRenderLoopTestCamera(target);
}

TEST_F(EnvironmentOnGles, AFittedViewDrawsTheRenderersRealtimeLightmapUVsWhereItsSystemTransformPutsThem)
{
    ASSERT_NE(PackProbeTestShader(*m_Mapper, "GIDebug-UV1sAsPositions.shader", "Hidden/GIDebug/UV1sAsPositions", m_Owned), nullptr);
    // A black 4 x 2 albedo image under the wireframe.
    Texture2D* texture = MakeViewTexture(4, 2);
    ASSERT_NE(texture, nullptr);
    ImageReference image;
    ASSERT_TRUE(texture->GetWritableImageReference(image, 0, 0));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Rows are addressed by GetRowBytes and not by width x 4, as a row may be longer than
            // its texels.
            uint8_t* t = image.GetImageData() + size_t(y) * size_t(image.GetRowBytes()) + size_t(x) * 4;
            // Dark but not 0, which keeps the texture apart from the black the target is cleared
            // to.
            t[0] = t[1] = t[2] = 20;
            t[3] = 255;
        }
    texture->UpdateImageDataDontTouchMipmap();

    // A quad whose realtime UVs span the unit square (the positions play
    // no part), placed by its system transform at u 0.25..0.75, v 0.5..1.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(mesh, nullptr);
    m_Owned.push_back(mesh);
    // Far outside the 0..1 range: if the shader used the positions instead of the UVs, the quad
    // would miss the expected rectangle.
    const Vector3f positions[4] = { { 7, 7, 3 }, { 9, 7, 3 }, { 9, 9, 3 }, { 7, 9, 3 } };
    const float uvs[8] = { 0, 0, 1, 0, 1, 1, 0, 1 };
    mesh->SetVertices(positions, 4);
    // Channels 1 and 2 get the same UVs, so the difference between the realtime and the baked view
    // below comes from the transforms alone.
    mesh->SetUVs(1, uvs, 2, 4);
    mesh->SetUVs(2, uvs, 2, 4);
    const uint32_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0));
    GameObject* go = CreateGameObjectWithHideFlags("Charted", true, 0, { "Transform", "MeshRenderer" });
    ASSERT_NE(go, nullptr);
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    // The object has no mesh filter, so the mesh is given to the renderer directly.
    renderer->SetMeshFromFilter(mesh->GetInstanceID());
    renderer->SetMaterialCount(1);
    // The static transform would put it elsewhere: the realtime kinds do
    // not read it.
    const float bakedST[4] = { 0.25f, 0.25f, 0.0f, 0.0f };
    renderer->SetLightmapST(bakedST);

    LightmapSettings* settings = static_cast<LightmapSettings*>(ProduceObjectOfClass<LightmapSettings>(kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(settings, nullptr);
    m_Owned.push_back(settings);
    EnlightenRendererInformation entry;
    entry.renderer = renderer->GetInstanceID();
    // Scale (0.5, 0.5), then offset (0.25, 0.5): u 0..1 becomes 0.25..0.75 and v 0..1 becomes
    // 0.5..1.
    const float systemST[4] = { 0.5f, 0.5f, 0.25f, 0.5f };
    std::copy(systemST, systemST + 4, entry.dynamicLightmapSTInSystem);
    settings->GetEnlightenSceneMapping().m_Renderers.push_back(entry);
    // Renderers are found through a lookup built from m_Renderers, so it has to be rebuilt after
    // the list is changed by hand.
    settings->GetEnlightenSceneMapping().RebuildRendererLookup();
    SetManagerPtrInContext(kLightmapSettings, settings);

    RenderLoopTestCamera target = MakeRenderLoopTestCamera(64);
    ASSERT_NE(target.target, nullptr);
    BindRenderLoopTestTarget(target);
    // Screen 64 x 64 at fraction 1: 54 wide, 27 high from (5, 5).
    const auto drawAndRead = [&](Renderer* withRenderer, int kind, std::vector<uint8_t>& pixels) {
        m_Device->Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
        const RectInt before = m_Device->GetViewport();
        DrawSystemTextureView(texture, 1.0f, withRenderer, kind);
        EXPECT_EQ(m_Device->GetViewport(), before);
        // Wireframe is device state too; left on, it would turn whatever is drawn next into lines.
        EXPECT_FALSE(m_Device->GetWireframe());
        pixels.assign(64 * 64 * 4, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ReadRenderLoopTestPixel(*m_Device, target, x, y, &pixels[size_t(y * 64 + x) * 4]);
    };
    const auto at = [](const std::vector<uint8_t>& pixels, int x, int y) { return &pixels[size_t(y * 64 + x) * 4]; };
    const auto isYellow = [](const uint8_t* p) { return p[0] >= 248 && p[1] >= 248 && p[2] <= 2; };
    // Tests red and blue: the clear colour fails both with 0, and the yellow of the wireframe
    // fails on red.
    const auto isTexture = [](const uint8_t* p) { return std::abs(int(p[0]) - 20) <= 1 && std::abs(int(p[2]) - 20) <= 1; };

    std::vector<uint8_t> plain, drawn;
    // A baseline without a renderer: both halves show the plain texture, so yellow found later
    // comes from the chart.
    drawAndRead(nullptr, kGITextureAlbedo, plain);
    EXPECT_TRUE(isTexture(at(plain, 30, 10)));
    EXPECT_TRUE(isTexture(at(plain, 30, 25)));
    drawAndRead(renderer, kGITextureAlbedo, drawn);
    // Rows counted from the bottom: v 0 is the view's top edge (y 32), so
    // v 0.5..1 spans y 18.5 down to 5 and u 0.25..0.75 x 18.5 to 45.5: the
    // pixels whose centres lie inside are columns 18 to 44, rows 5 to 17.
    // Where the device has no line mode the wireframe is drawn filled: its
    // edges are yellow either way, and nothing outside it is.
    int yellowOutside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // The centre of column 18 is 18.5, exactly on the left edge, and that of 44 is 44.5,
            // below the right edge at 45.5; the row limits follow in the same way.
            const bool inside = x >= 18 && x <= 44 && y >= 5 && y <= 17;
            if (!inside && isYellow(at(drawn, x, y)))
                ++yellowOutside;
        }
    EXPECT_EQ(yellowOutside, 0);
    // Checks the first pixel on either side of an edge, so an offset of a single pixel fails. The
    // inner ones hold whether the quad is drawn as lines or filled.
    for (int y = 5; y <= 17; ++y)
    {
        EXPECT_TRUE(isYellow(at(drawn, 18, y))) << "left edge, row " << y;
        EXPECT_TRUE(isYellow(at(drawn, 44, y))) << "right edge, row " << y;
        EXPECT_TRUE(isTexture(at(drawn, 17, y))) << "left of the chart, row " << y;
        EXPECT_TRUE(isTexture(at(drawn, 45, y))) << "right of the chart, row " << y;
    }
    for (int x = 18; x <= 44; ++x)
    {
        EXPECT_TRUE(isYellow(at(drawn, x, 17))) << "top edge (v 0.5), column " << x;
        EXPECT_TRUE(isYellow(at(drawn, x, 5))) << "bottom edge (v 1), column " << x;
        EXPECT_TRUE(isTexture(at(drawn, x, 18))) << "above the chart, column " << x;
    }
    EXPECT_TRUE(isTexture(at(drawn, 30, 25))) << "upper half of the texture stays";
    EXPECT_TRUE(isTexture(at(drawn, 10, 10))) << "left of the chart stays";

    // A baked kind reads the renderer's static transform: u, v 0..0.25,
    // x 5 to 18.5 and y 32 down to 25.25: columns 5 to 17, rows 25 to 31.
    drawAndRead(renderer, kGITextureBakedAlbedo, drawn);
    // The static transform (0.25, 0.25, 0, 0) puts the same quad in the texture's top-left corner;
    // the corner pixels just inside are yellow.
    EXPECT_TRUE(isYellow(at(drawn, 5, 31)));
    EXPECT_TRUE(isYellow(at(drawn, 17, 25)));
    EXPECT_TRUE(isTexture(at(drawn, 18, 25)));
    EXPECT_TRUE(isTexture(at(drawn, 17, 24)));
    // Lies within the rectangle the realtime kinds used, and shows plain texture: the baked kind
    // does not read the system transform.
    EXPECT_TRUE(isTexture(at(drawn, 30, 10)));
    // The native-size view shows no wireframe.
    m_Device->Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
    DrawSystemTextureView(texture, 0.0f, renderer, kGITextureAlbedo);
    uint8_t p[4] = {};
    // At its own size the 4 x 2 texture covers columns 5 to 8 and rows 5 and 6, so (6, 5) is
    // inside it.
    ReadRenderLoopTestPixel(*m_Device, target, 6, 5, p);
    EXPECT_FALSE(isYellow(p));
    EXPECT_TRUE(isTexture(p));

    SetManagerPtrInContext(kLightmapSettings, nullptr);
    DestroyRenderLoopTestCamera(target);
    // Destroyed here because game objects are not put in m_Owned.
    DestroyObject(go);
}

TEST_F(EnvironmentOnGles, EachGITextureKindGetsItsOwnTextureAndAnUnhandledKindIsNamedAndPlain)
{
    struct Case
    {
        int kind;
        const char* name;
        int format;
        int colorSpace;
        int filter;
        // Whether the builder is expected to report the kind. Such kinds still get a usable
        // texture, with no kind in its name.
        bool unhandled;
        int lightmapFormat;
    };
    GraphicsCaps& caps = GetGraphicsCaps();
    for (bool sharedExponent : { false, true })
    {
        // The irradiance format follows this capability, so the table is built inside the loop:
        // kind 3 changes its name, format and usage mode with it, and the other rows stay the
        // same.
        caps.SetFormatSupported(73, 0, sharedExponent);
        const Case cases[] = {
            { 8, "Zeruz GI (64x32)", 4, 1, 1, true, 0 },
            { 15, "Zeruz GI (64x32)", 4, 1, 1, true, 0 },
            { -1, "Zeruz GI (64x32)", 4, 1, 1, true, 0 },
            { 3, sharedExponent ? "Zeruz GI (64x32) Irradiance RGB9e5" : "Zeruz GI (64x32) Irradiance RGBM", sharedExponent ? 22 : 4, 0, 1, false,
                sharedExponent ? 0 : 9 },
            { 1, "Zeruz GI (64x32) Albedo", 4, 1, 0, false, 0 },
            { 2, "Zeruz GI (64x32) Emissive fp16", 17, 0, 0, false, 0 },
            { 5, "Zeruz GI (64x32) Baked", 4, 1, 1, false, 2 },
            { 7, "Zeruz GI (64x32) Input Workspace", 4, 1, 0, false, 0 },
            { 9, "Zeruz GI (64x32) Baked Albedo", 5, 1, 0, false, 0 },
        };
        for (const Case& c : cases)
        {
            gitest::LogRecorder log;
            Texture2D* texture = BuildSystemTexture(64, 32, c.kind, nullptr);
            ASSERT_NE(texture, nullptr) << c.kind;
            // Compared in both directions: the message must appear for an unhandled kind and must
            // not for a handled one.
            EXPECT_EQ(log.Contains("Explicitly handle all the GI texture types in BuildSystemTexture."), c.unhandled) << c.kind;
            EXPECT_STREQ(texture->GetName(), c.name);
            EXPECT_EQ(int(texture->GetTextureFormat()), c.format) << c.kind;
            EXPECT_EQ(texture->GetColorSpace(), c.colorSpace) << c.kind;
            EXPECT_EQ(texture->GetUsageMode(), c.lightmapFormat) << c.kind;
            EXPECT_EQ(texture->GetSettings().m_FilterMode, c.filter) << c.kind;
            EXPECT_EQ(texture->GetSettings().m_WrapU, 1) << c.kind;
            EXPECT_EQ(texture->GetHideFlags(), 61u) << c.kind;
            EXPECT_EQ(texture->GetDataWidth(), 64);
            EXPECT_EQ(texture->GetDataHeight(), 32);
            // Every byte zero, whatever the format.
            ImageReference image;
            ASSERT_TRUE(texture->GetWritableImageReference(image, 0, 0));
            size_t nonZero = 0;
            // Counts bytes rather than colours, so one loop serves the 8-bit, half-float and
            // shared-exponent formats.
            for (int y = 0; y < image.GetHeight(); ++y)
                for (int x = 0; x < image.GetRowBytes(); ++x)
                    nonZero += image.GetImageData()[size_t(y) * size_t(image.GetRowBytes()) + size_t(x)] != 0;
            EXPECT_EQ(nonZero, 0u) << c.kind;
            DestroySingleObject(texture);
        }
    }
}

namespace
{
// Two fixture systems (output 8 x 4, two points each) side by side on a
// 16 x 16 atlas, with a renderer each and one renderer entry whose object
// is gone, in the lightmap settings' mapping and loaded into the module's
// manager.
struct ModuleScene
{
    // A constructor cannot use ASSERT, which returns from the function, so a null manager is
    // tolerated here and the tests assert on it afterwards.
    explicit ModuleScene(std::vector<Object*>& owned)
    {
        manager = GetEnlightenRuntimeManager();
        settings = static_cast<LightmapSettings*>(ProduceObjectOfClass<LightmapSettings>(kMemBaseObject, kCreateObjectDefault));
        owned.push_back(settings);
        EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        for (int i = 0; i < 2; ++i)
        {
            gibuilder::System s = gitest::FixtureSystem(uint8_t(1 + i));
            EXPECT_TRUE(gibuilder::WriteSystemFiles(dir.Path(), s));
            // Both systems go into atlas 0, the first at x 0 and the second at x 8; being 8 texels
            // wide, they touch without overlapping.
            gitest::AddToMapping(mapping, s, 0, 8 * i, 0);
            systems.push_back(s);
            renderers.push_back(CreateGameObjectWithHideFlags("Charted", true, 0, { "Transform", "MeshRenderer" }));
        }
        gitest::AddAtlas(mapping, 1, 16, 0);
        // The middle ID belongs to no object and stands for a renderer that has been destroyed
        // since the mapping was made.
        const int32_t ids[3] = { renderers[0]->QueryComponent<MeshRenderer>()->GetInstanceID(), 987654321,
            renderers[1]->QueryComponent<MeshRenderer>()->GetInstanceID() };
        const int32_t systemOf[3] = { 0, 0, 1 };
        for (int i = 0; i < 3; ++i)
        {
            EnlightenRendererInformation entry;
            entry.renderer = ids[i];
            entry.systemId = systemOf[i];
            mapping.m_Renderers.push_back(entry);
        }
        // A system names its renderers as a run in m_Renderers: entries 0 and 1 for the first
        // system, entry 2 for the second. The run has to agree with the systemId in the entries.
        mapping.m_Systems[0].rendererIndex = 0;
        mapping.m_Systems[0].rendererSize = 2;
        mapping.m_Systems[1].rendererIndex = 2;
        mapping.m_Systems[1].rendererSize = 1;
        mapping.RebuildRendererLookup();
        SetManagerPtrInContext(kLightmapSettings, settings);
        if (manager != nullptr)
        {
            // The data files are read in before the systems are synchronised, as the manager
            // builds its systems from that data.
            manager->LoadSceneGIData(1, core::string(dir.Path().c_str()), mapping);
            manager->SynchronizeSystems(1, core::string(), mapping);
        }
        // The view state is global, so a selection left by an earlier test is dropped before this
        // one starts.
        GetGISystemViewState() = GISystemViewState();
    }
    // Runs at the end of the test body, before the fixture's TearDown, so the device is still
    // there when the texture and the systems are released.
    ~ModuleScene()
    {
        GISystemViewState& view = GetGISystemViewState();
        if (view.texture != nullptr)
            DestroySingleObject(view.texture);
        view = GISystemViewState();
        if (manager != nullptr)
        {
            // Synchronising with an empty mapping removes the scene's systems; the clear that
            // follows drops what the manager still holds.
            manager->SynchronizeSystems(1, core::string(), EnlightenSceneMapping());
            manager->ClearSystemsAndProbeSets(true);
        }
        // The settings are in the owner's list and are destroyed later; here the global pointer is
        // merely withdrawn.
        SetManagerPtrInContext(kLightmapSettings, nullptr);
        for (GameObject* go : renderers)
            DestroyObject(go);
    }
    int32_t RendererID(int i) const { return renderers[size_t(i)]->QueryComponent<MeshRenderer>()->GetInstanceID(); }
    // The two halves of this key identify the system in the view state and in texture requests.
    GIKey Guid(int i) const { return ToKey(systems[size_t(i)].guid); }

    // The files are read from here during construction; as a member, the folder is removed after
    // the destructor body has cleared the manager.
    zeruz_test::TempDir dir;
    EnlightenRuntimeManager* manager = nullptr;
    LightmapSettings* settings = nullptr;
    std::vector<gibuilder::System> systems;
    std::vector<GameObject*> renderers;
};
}  // namespace

namespace
{
// The colour UpdateRendererEmission gives the second system's renderer.
const ColorRGBAf kGlow(1.0f, 0.5f, 0.25f, 1.0f);

// Input points of the second system: 2 points in a 1 x 3 image, each holding
// the emission it sends (kGlow made linear), the texel after the last point 0.
void ExpectSecondSystemSendsTheGlow(const GIKey& second, std::vector<Object*>& owned)
{
    Texture2D* points = RequestDebugViewTexture(second.first, second.second, kGITextureInputWorkspace);
    ASSERT_NE(points, nullptr);
    // The requested texture belongs to the caller, so it goes straight to the list, before a later
    // check can leave the function.
    owned.push_back(points);
    EXPECT_STREQ(points->GetName(), "Zeruz GI (1x3) Input Workspace");
    std::vector<ColorRGBA32> texels(3);
    ASSERT_TRUE(points->GetPixels32(0, texels.data(), 3));
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(texels[i].r, 255, 1) << "point " << i;
        // The glow is given in gamma and sent as linear light: green 0.5 becomes 0.214, about 55
        // of 255, and blue 0.25 becomes 0.051, about 13.
        EXPECT_NEAR(texels[i].g, GammaToLinear(kGlow.g) * 255.0f, 1.0f) << "point " << i;
        EXPECT_NEAR(texels[i].b, GammaToLinear(kGlow.b) * 255.0f, 1.0f) << "point " << i;
        EXPECT_EQ(texels[i].a, 255);
    }
    // The sum includes alpha, so a texel without a point is told apart from a black point, whose
    // alpha would be 255.
    EXPECT_EQ(texels[2].r + texels[2].g + texels[2].b + texels[2].a, 0);
}
}  // namespace

TEST_F(EnvironmentOnGles, TheSystemViewWalksTheMappingsRenderersSkippingOnesThatAreGone)
{
    ModuleScene scene(m_Owned);
    ASSERT_NE(scene.manager, nullptr);
    // A reference to the global state, so the changes AdvanceGISystemView makes show through it.
    GISystemViewState& view = GetGISystemViewState();
    auto selected = [&](int renderer, int system) {
        EXPECT_EQ(view.selectedObject, scene.RendererID(renderer));
        EXPECT_EQ(view.system[0], scene.Guid(system).first);
        EXPECT_EQ(view.system[1], scene.Guid(system).second);
    };
    // A step of 0 selects the entry at the current position, which is how a first selection is
    // made.
    AdvanceGISystemView(0);
    selected(0, 0);
    // Entry 1's renderer is gone: the list moves, the selection stays.
    AdvanceGISystemView(1);
    // The position moves on even though nothing can be selected; otherwise the next step would
    // meet the lost entry again and stay stuck.
    EXPECT_EQ(view.listPosition, 1);
    selected(0, 0);
    AdvanceGISystemView(1);
    EXPECT_EQ(view.listPosition, 2);
    selected(1, 1);
    // Steps wrap round the three entries either way.
    AdvanceGISystemView(4);
    // 2 + 4 = 6, which is 0 modulo the three entries.
    EXPECT_EQ(view.listPosition, 0);
    selected(0, 0);
    AdvanceGISystemView(-1);
    // Stepping back from 0 gives 2. The C++ remainder keeps the sign, -1 % 3 being -1, so the step
    // needs a correction for negative positions.
    EXPECT_EQ(view.listPosition, 2);
    selected(1, 1);
    AdvanceGISystemView(-5);
    // 2 - 5 = -3, a whole round backwards, comes out as 0 and not as 3.
    EXPECT_EQ(view.listPosition, 0);
    // An empty mapping changes nothing.
    const EnlightenSceneMapping saved = scene.settings->GetEnlightenSceneMapping();
    scene.settings->GetEnlightenSceneMapping() = EnlightenSceneMapping();
    AdvanceGISystemView(1);
    EXPECT_EQ(view.listPosition, 0);
    selected(0, 0);
    // Puts the mapping back, so the rest of the scene again agrees with the systems the manager
    // has loaded.
    scene.settings->GetEnlightenSceneMapping() = saved;
}

// A renderer's emission colour set before its system's first full albedo and
// emission render (or between renders, when the budget spreads them over
// frames) outlives that render: the rendered emission is black here.
TEST_F(EnvironmentOnGles, AFastEmissionColourOutlivesTheSystemsLaterFullRender)
{
    ModuleScene scene(m_Owned);
    ASSERT_NE(scene.manager, nullptr);
    // Both systems still wait for their first full render, so the colour set next comes before it.
    ASSERT_EQ(scene.manager->GetQueuedAlbedoSystemCount(), 2);
    ASSERT_TRUE(scene.manager->UpdateRendererEmission(scene.RendererID(1), kGlow));
    // Makes Update finish its work before it returns, so the outcome does not depend on when the
    // worker threads run.
    scene.manager->SetUpdateSynchronously(true);
    for (int frame = 0; frame < 30; ++frame)
        scene.manager->Update();
    // An empty queue proves that the full render did take place after the colour was set; without
    // it the last check would pass trivially.
    ASSERT_EQ(scene.manager->GetQueuedAlbedoSystemCount(), 0);
    ExpectSecondSystemSendsTheGlow(scene.Guid(1), m_Owned);
}

TEST_F(EnvironmentOnGles, TheTextureJobBuildsEachKindFromTheLiveSystemAndTheViewRebuildsItOnlyWhenItsKeyChanges)
{
    // The system view draws with these two shaders, so they are packed before the drawing at the
    // end of the test.
    ASSERT_NE(PackProbeTestShader(*m_Mapper, "Unlit-Color.shader", "Unlit/Color", m_Owned), nullptr);
    ASSERT_NE(PackProbeTestShader(*m_Mapper, "GIDebug-TextureUV.shader", "Hidden/GIDebug/TextureUV", m_Owned), nullptr);
    ModuleScene scene(m_Owned);
    ASSERT_NE(scene.manager, nullptr);
    ASSERT_EQ(scene.manager->GetSystemCount(), 2u);
    const GIKey second = scene.Guid(1);
    // Nothing for a system outside the mapping, or a kind without a size.
    EXPECT_EQ(RequestDebugViewTexture(second.first + 1, second.second, kGITextureIrradiance), nullptr);
    // The system exists, but a baked texture is not something it has a size for, so the request
    // gives null.
    EXPECT_EQ(RequestDebugViewTexture(second.first, second.second, kGITextureBaked), nullptr);
    EXPECT_EQ(RequestDebugViewTexture(second.first, second.second, kGITextureAlbedo), nullptr) << "no albedo image before the first update";

    scene.manager->SetUpdateSynchronously(true);
    // The first update comes before the emission here, the reverse of the test above, so the
    // colour reaches a system that has already been started.
    scene.manager->Update();
    // The renderers have no meshes, so their rendered albedo and emission
    // are black: the second system's renderer glows through the fast
    // emissive update instead.
    ASSERT_TRUE(scene.manager->UpdateRendererEmission(scene.RendererID(1), kGlow));
    // Repeated because light needs several solver passes to build up from the glowing points to
    // the output.
    for (int frame = 0; frame < 30; ++frame)
        scene.manager->Update();

    ExpectSecondSystemSendsTheGlow(second, m_Owned);

    // Irradiance: the system's 8 x 4 rectangle of the atlas at (8, 0).
    Texture2D* atlas = dynamic_cast<Texture2D*>(Object::IDToPointer(
        scene.manager->GetSystemOutputTexture(scene.settings->GetEnlightenSceneMapping().m_Systems[1].radiositySystemHash, 0)));
    ASSERT_NE(atlas, nullptr);
    Texture2D* irradiance = RequestDebugViewTexture(second.first, second.second, kGITextureIrradiance);
    ASSERT_NE(irradiance, nullptr);
    m_Owned.push_back(irradiance);
    EXPECT_EQ(irradiance->GetDataWidth(), 8);
    EXPECT_EQ(irradiance->GetDataHeight(), 4);
    std::vector<ColorRGBAf> want(32), got(32);
    // Reads the second system's rectangle, 8 x 4 texels from (8, 0), out of the shared atlas; the
    // single texture must hold the same texels from (0, 0).
    ASSERT_TRUE(atlas->GetPixels(8, 0, 8, 4, 0, want.data(), 0));
    ASSERT_TRUE(irradiance->GetPixels(0, 0, 8, 4, 0, got.data(), 0));
    float brightest = 0.0f;
    for (size_t i = 0; i < 32; ++i)
    {
        // The tolerance is mostly relative, 1/64 of the value, since the encodings keep few bits;
        // 1e-6 covers texels that are 0.
        EXPECT_NEAR(got[i].r, want[i].r, 1e-6f + want[i].r / 64.0f) << "texel " << i;
        EXPECT_NEAR(got[i].g, want[i].g, 1e-6f + want[i].g / 64.0f) << "texel " << i;
        brightest = std::max(brightest, want[i].r);
    }
    // Keeps the comparison from passing on two black images.
    EXPECT_GT(brightest, 0.1f);

    // Emission: its half floats as float colours, also where the
    // irradiance output is RGBM.
    RadiosityData* data = scene.manager->GetDataStore().FindRadiosityData(scene.systems[1].radiosityHash);
    ASSERT_NE(data, nullptr);
    // Points into the system's live emission image, so the values written below are what the next
    // request reads.
    uint16_t* halves = static_cast<uint16_t*>(GetEmissiveTextureData(*data));
    ASSERT_NE(halves, nullptr);
    const float emission[4] = { 2.5f, 0.125f, 0.75f, 1.0f };
    // Texel i/4 adds its own index to red, green and blue, and alpha stays 1: texel 3 is (5.5,
    // 3.125, 3.75, 1). These values fit a half float exactly, which allows the exact comparison
    // below.
    for (int i = 0; i < 8 * 4; ++i)
        halves[i] = FloatToHalf(emission[i % 4] + (i % 4 == 3 ? 0.0f : float(i / 4)));
    GraphicsCaps& caps = GetGraphicsCaps();
    for (bool sharedExponent : { true, false })
    {
        caps.SetFormatSupported(kGIGraphicsFormatRGB9e5, 0, sharedExponent);
        // The output format is chosen from the caps at this call, so it has to be made again after
        // the capability is switched.
        ChooseRealtimeGIOutputFormat();
        ASSERT_EQ(IsRealtimeGIOutputRGB9e5(), sharedExponent);
        Texture2D* emissive = RequestDebugViewTexture(second.first, second.second, kGITextureEmissive);
        ASSERT_NE(emissive, nullptr);
        m_Owned.push_back(emissive);
        EXPECT_STREQ(emissive->GetName(), "Zeruz GI (4x2) Emissive fp16");
        std::vector<ColorRGBAf> shown(8);
        ASSERT_TRUE(emissive->GetPixels(0, 0, 4, 2, 0, shown.data(), 0));
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_EQ(shown[size_t(i)].r, 2.5f + float(i)) << "texel " << i << (sharedExponent ? "" : " (RGBM output)");
            EXPECT_EQ(shown[size_t(i)].g, 0.125f + float(i)) << "texel " << i;
            EXPECT_EQ(shown[size_t(i)].b, 0.75f + float(i)) << "texel " << i;
            EXPECT_EQ(shown[size_t(i)].a, 1.0f) << "texel " << i;
        }
    }
    // Drops the format chosen in the loop, which is global and would otherwise carry over to the
    // view below and to later tests.
    ResetRealtimeGIOutputFormat();

    // The view: nothing selected builds nothing; a selection builds its
    // texture once and again only when the key of its kind moves.
    RenderLoopTestCamera target = MakeRenderLoopTestCamera(64);
    ASSERT_NE(target.target, nullptr);
    BindRenderLoopTestTarget(target);
    // Global as well; it is set back to false at the end of the test.
    SetIsWorldPlaying(true);
    GISystemViewState& view = GetGISystemViewState();
    view.kind = kGITextureAlbedo;
    DrawGISystemView(*target.camera);
    EXPECT_EQ(view.texture, nullptr);
    // Two steps from the start reach entry 2, the second system's renderer, passing over the entry
    // without an object.
    AdvanceGISystemView(2);
    ASSERT_EQ(view.selectedObject, scene.RendererID(1));
    DrawGISystemView(*target.camera);
    ASSERT_NE(view.texture, nullptr);
    EXPECT_STREQ(view.texture->GetName(), "Zeruz GI (4x2) Albedo");
    // IDs are compared rather than pointers, because the old texture is destroyed on a rebuild and
    // a new one could be given the same address.
    const int32_t first = view.texture->GetInstanceID();
    DrawGISystemView(*target.camera);
    // Nothing changed between the two drawings, so the same texture must be used again.
    EXPECT_EQ(view.texture->GetInstanceID(), first);
    view.kind = kGITextureIrradiance;
    DrawGISystemView(*target.camera);
    ASSERT_NE(view.texture, nullptr);
    EXPECT_NE(view.texture->GetInstanceID(), first);
    // The view owns its texture and has to destroy the old one when it builds another, or each
    // change of kind would leave one behind.
    EXPECT_EQ(Object::IDToPointer(first), nullptr) << "the replaced texture is destroyed";
    const int32_t irradianceView = view.texture->GetInstanceID();
    // A solver pass publishes new output: the irradiance view is rebuilt.
    scene.manager->Update();
    DrawGISystemView(*target.camera);
    // The kind and the selection are the same as before, so it is the new solver output alone that
    // moves the key.
    EXPECT_NE(view.texture->GetInstanceID(), irradianceView);
    SetIsWorldPlaying(false);
    DestroyRenderLoopTestCamera(target);
}
}  // namespace
}  // namespace gienvgles
