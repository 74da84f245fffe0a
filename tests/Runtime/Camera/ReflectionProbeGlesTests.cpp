// Cube capture and realtime probes on the GLES device over Mesa's software
// rasteriser: a camera inside a six-coloured sky rendered into a cube render
// texture, a probe's full refresh, the cube blend and the mip filter, read
// back face by face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCubemap.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ObjectLightingState.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GlesRenderSurface.h"
#include "Runtime/GfxDevice/opengles/GlesSurfaceStorage.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gl/EAGLContext.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"

// Each sky face has its own flat colour, so one pixel read back from a cube tells which direction
// that face was rendered in. The environment registers classes and hooks once, while the fixture
// builds a GLES device, a shader mapper, packed shaders and a sky material for each test. Tests
// create cubes and cameras through fixture helpers that record them for TearDown, render through
// the camera, probe or filter code, then read pixels through a temporary framebuffer. Most colour
// checks allow a difference of 3 per channel for rounding. Teardown order matters, because
// materials, textures and cached buffers have to go before the device they were made on.
void RegisterTexture2DClass();
void InstallMaterialTextureQuery();
void DestroySkyTestBuiltinTextures();
Object* PackProbeTestShader(ScriptMapper& mapper, const char* file, const char* name, std::vector<Object*>& owned);
void SetProbeTestDefaultShader(Object* shader);
void PrepareProbeTestShaders();
bool DrawProbeTestMirror(Object* mirrorShader, const float normal[3], std::vector<Object*>& owned);
void ClearProbeTestVertexFormats();
int32_t MakeProbeTestSky(Object* skyShader, const uint8_t colours[6][3], std::vector<Object*>& owned);

namespace probegles
{
namespace
{
// The classes are registered before InitializeObjectModel, and the skybox and material hooks are
// installed after it. TearDown drops the render manager and the shared sky textures first, while
// the object model they belong to is still running.
class ProbeGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderLoopTestCameraTypes();
        RegisterTexture2DClass();
        RegisterLightClass();
        RegisterRenderSettingsClass();
        RegisterReflectionProbeClass();
        RegisterShaderRuntime();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        InstallSkyboxDrawing();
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
// Owned and deleted by GoogleTest once added; the variable only gives the registration a place to
// run before the tests start.
[[maybe_unused]] testing::Environment* const s_ProbeGlesEnvironment = testing::AddGlobalTestEnvironment(new ProbeGlesEnvironment);

// Global because the platform hook is a plain function pointer and cannot carry the fixture with
// it. The fixture sets it before creating the device and drops it after deleting the device.
std::shared_ptr<EAGLContext> g_ProbeContext;
std::shared_ptr<EAGLContext> ProbeGlesContext() { return g_ProbeContext; }
int ProbeGlesAPI() { return 3; }

// One solid colour per sky face, +z, -z, +x, -x, +y, -y.
const uint8_t kSkyColours[6][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}, {40, 200, 200}, {200, 40, 200}};
// The sky face each cube face (+x, -x, +y, -y, +z, -z) looks at.
const int kSkyFaceOfCubeFace[6] = {2, 3, 4, 5, 0, 1};

// A full mip chain at this size has five levels: 16, 8, 4, 2 and 1. The mip tests rely on level 2
// being 4 x 4 and level 3 being 2 x 2.
constexpr int kCubeSize = 16;

// Builds and tears down a complete rendering setup for each test, so no texture, material or
// device state carries over. Objects that a test creates belong in m_Owned, or in m_Objects if
// they are game objects; both are destroyed by TearDown.
class ReflectionProbesOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp and skips the test body, but GoogleTest still calls
        // TearDown, so members may still be null there.
        ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
        CreateJobQueue("Job", "Worker", 2);
        // The caps are a single global. The copy lets TearDown put back what was there before the
        // GLES device was created.
        m_SavedCaps = GetGraphicsCaps();
        g_ProbeContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(g_ProbeContext, nullptr);
        // Both sets of hooks are installed before the device is created, so that its creation can
        // already reach the context and the API choice.
        GlesPlatformHooks hooks;
        hooks.eaglContext = &ProbeGlesContext;
        SetGlesPlatformHooks(hooks);
        GfxDeviceShellHooks shell;
        shell.selectedRenderingAPI = &ProbeGlesAPI;
        SetGfxDeviceShellHooks(shell);
        // The same 11 that PackProbeTestShader reports as the renderer while it reads a packed
        // shader.
        m_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
        ASSERT_NE(m_Device, nullptr);
        // One object serves as both the real and the current device, so the tests may call GL
        // through it directly.
        SetRealGfxDevice(m_Device);
        SetGfxDevice(m_Device);
        InstallRenderLoopTestTargets();
        PrepareProbeTestShaders();
        // Has to exist before the first shader is packed, since PackProbeTestShader registers each
        // shader here by name. It is kept out of m_Owned because it is destroyed after those
        // shaders.
        m_Mapper = static_cast<ScriptMapper*>(
            Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kScriptMapper, m_Mapper);
        Object* error = PackProbeTestShader(*m_Mapper, "Internal-ErrorShader.shader", "Hidden/InternalErrorShader", m_Owned);
        ASSERT_NE(error, nullptr);
        // The error shader becomes the default before the sky material or any other material is
        // made.
        SetProbeTestDefaultShader(error);
        Object* sky = PackProbeTestShader(*m_Mapper, "Sky-SixFaces.shader", "Sky/Six Faces", m_Owned);
        ASSERT_NE(sky, nullptr);
        // Larger faces reach a cube render texture through the copy blit.
        ASSERT_NE(PackProbeTestShader(*m_Mapper, "BlitCopy.shader", "Hidden/BlitCopy", m_Owned), nullptr);
        // Each name gives both the file and the registered shader: CubeBlend is read from
        // Internal-CubeBlend.shader and registered as Hidden/CubeBlend.
        for (const char* name : {"CubeBlend", "CubeBlur", "CubeCopy"})
            ASSERT_NE(PackProbeTestShader(*m_Mapper, (std::string("Internal-") + name + ".shader").c_str(), (std::string("Hidden/") + name).c_str(),
                                          m_Owned),
                      nullptr);
        m_Settings = static_cast<RenderSettings*>(ProduceObjectOfClass<RenderSettings>(kMemBaseObject, kCreateObjectDefault));
        m_Settings->Reset();
        m_Owned.push_back(m_Settings);
        // The settings keep only the material's instance ID. The material and its six face
        // textures are held by m_Owned.
        m_Settings->m_SkyboxMaterial.m_InstanceID = MakeProbeTestSky(sky, kSkyColours, m_Owned);
        SetManagerPtrInContext(kRenderSettings, m_Settings);
    }
    void TearDown() override
    {
        // Cameras and probes go first, while the settings, the shaders and the device are all
        // still in place.
        for (GameObject* go : m_Objects)
            DestroyObject(go);
        m_Objects.clear();
        if (ReflectionProbes* probes = GetReflectionProbes())
        {
            probes->ReleaseFreeRenderContexts(true);
            // The probe manager's camera is not recorded in m_Objects, so its game object is
            // destroyed here.
            if (Camera* c = probes->GetProbeCamera())
                DestroyObject(&c->GetGameObject());
        }
        // These cached materials are dropped before the shaders packed for this test are destroyed
        // below.
        ReleaseCubeFilterMaterials();
        // No render texture may still be the active target when the owned ones are destroyed.
        RenderTexture::SetActive(nullptr);
        // Pooled temporaries belong to this test's device.
        GetRenderBufferManager().GetTextures().Cleanup();
        CleanupRenderManager();
        // The settings object sits in m_Owned, so the manager pointer is cleared before the loop
        // below destroys it.
        SetManagerPtrInContext(kRenderSettings, nullptr);
        ReleaseSkyboxBuffers();
        ClearProbeTestVertexFormats();
        // Null when SetUp stopped before creating the device.
        if (m_Device != nullptr)
        {
            m_Device->ReleasePerFrameGeometry();
            m_Device->ReleaseSharedGeometryBuffers();
        }
        // The default must not keep pointing at the error shader, which the next loop destroys.
        SetProbeTestDefaultShader(nullptr);
        // Runs backwards so that materials go before the shaders they were created from. Testing i
        // before the decrement keeps the unsigned index from wrapping: three objects are visited
        // as 2, 1, 0, and an empty list is skipped.
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        SetManagerPtrInContext(kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        ResetRenderLoopTestTargets();
        // Both global pointers are cleared before the device is deleted, so neither is left
        // dangling.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete m_Device;
        m_Device = nullptr;
        GetGraphicsCaps() = m_SavedCaps;
        SetGlesPlatformHooks(GlesPlatformHooks());
        SetGfxDeviceShellHooks(GfxDeviceShellHooks());
        // The context stops being current before the fixture gives up its reference to it.
        SetCurrentEAGLContext(nullptr);
        g_ProbeContext.reset();
        DestroyJobQueue();
    }

    // Makes a colour cube and hands it to m_Owned. Automatic mip generation stays off even with
    // mips on, so the lower levels hold only what a test draws into them; otherwise the mip filter
    // checks could pass on generated levels.
    RenderTexture* Cube(int size, bool mips)
    {
        RenderTexture* t = RenderTexture::CreateFromCode(kMemBaseObject);
        t->SetWidth(size);
        t->SetHeight(size);
        t->SetDimension(4);
        t->SetColorFormat(kRTFormatARGB32);
        t->SetMipMap(mips);
        t->SetAutoGenerateMips(false);
        EXPECT_TRUE(t->Create());
        m_Owned.push_back(t);
        return t;
    }
    // The background is opaque black, which is what a kSolidColor capture leaves in a face. With
    // kSkybox the sky covers it. The camera's game object belongs to m_Objects.
    Camera* CameraAt(const Vector3f& position, uint32_t clearFlags)
    {
        GameObject* go = CreateGameObjectWithHideFlags("capture", true, 0, {"Transform", "Camera"});
        m_Objects.push_back(go);
        go->QueryComponent<Transform>()->SetPosition(position);
        Camera* c = go->QueryComponent<Camera>();
        c->SetClearFlags(clearFlags);
        c->SetBackgroundColor(GfxColor(0, 0, 0, 1));
        return c;
    }
    // Reads one RGBA pixel of one face and level with raw GL calls. A missing texture record fails
    // the test and returns from this helper only, leaving out as the caller set it.
    void ReadFace(RenderTexture& cube, int face, int mip, int x, int y, uint8_t out[4])
    {
        // Rendering still queued in the device has to reach GL before the raw calls below read its
        // result.
        m_Device->FinishCommands();
        GlesTextureRecord* record = GetResource(TextureID(cube.GetTextureID(false)));
        ASSERT_NE(record, nullptr);
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        const GlesNamePair previous = GetBoundGlFramebuffer(gl, 1);
        uint32_t fbo = 0;
        gl.glGenFramebuffers(1, &fbo);
        GlesNamePair read;
        read.name = fbo;
        // Framebuffer names are not shared between contexts, so the new name is paired with the
        // context of the current binding.
        read.context = previous.context;
        BindGlFramebuffer(gl, 1, read);
        // GL numbers the six face targets consecutively in the order +x, -x, +y, -y, +z, -z, so
        // face 4 attaches +z.
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(face), record->name, mip);
        gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
        // Restored before the delete, because deleting a bound framebuffer would make GL fall back
        // to framebuffer 0 behind the device's back.
        BindGlFramebuffer(gl, 1, previous);
        gl.glDeleteFramebuffers(1, &fbo);
    }
    // The counterpart of ReadFace for a 2D texture, limited to level 0, with the same flush
    // beforehand and the same restoring of the read binding.
    void ReadFlat(RenderTexture& texture, int x, int y, uint8_t out[4])
    {
        m_Device->FinishCommands();
        GlesTextureRecord* record = GetResource(TextureID(texture.GetTextureID(false)));
        ASSERT_NE(record, nullptr);
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        const GlesNamePair previous = GetBoundGlFramebuffer(gl, 1);
        uint32_t fbo = 0;
        gl.glGenFramebuffers(1, &fbo);
        GlesNamePair read;
        read.name = fbo;
        read.context = previous.context;
        BindGlFramebuffer(gl, 1, read);
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, record->name, 0);
        gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
        BindGlFramebuffer(gl, 1, previous);
        gl.glDeleteFramebuffers(1, &fbo);
    }
    // Each face's centre shows the sky face it looks at, scaled.
    void ExpectSkyFaces(RenderTexture& cube, float scale, const char* what)
    {
        for (int face = 0; face < 6; ++face)
        {
            uint8_t p[4] = {};
            ReadFace(cube, face, 0, kCubeSize / 2, kCubeSize / 2, p);
            // Cube face 0 (+x) looks at sky face 2, {40, 40, 200}. At a scale of 0.75 the expected
            // pixel is 30, 30, 150; the added 0.5 rounds to the nearest integer.
            const uint8_t* want = kSkyColours[kSkyFaceOfCubeFace[face]];
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(p[c]), int(want[c] * scale + 0.5f), 3) << what << " face " << face << " channel " << c;
        }
    }

    GraphicsCaps m_SavedCaps;
    GfxDeviceGLES* m_Device = nullptr;
    // Destroyed separately by TearDown, after the shaders registered in it.
    ScriptMapper* m_Mapper = nullptr;
    RenderSettings* m_Settings = nullptr;
    // Destroyed last to first, so anything that uses another object must be added after it, as a
    // material is after its shader.
    std::vector<Object*> m_Owned;
    // Destroyed before m_Owned, so cameras and probes go while the textures they render into still
    // exist.
    std::vector<GameObject*> m_Objects;
};

TEST_F(ReflectionProbesOnGles, CameraRendersTheSkyIntoEachFace)
{
    RenderTexture* cube = Cube(kCubeSize, false);
    // Placed away from the origin because the sky must look the same from any position.
    Camera* camera = CameraAt(Vector3f(1, 2, 3), Camera::kSkybox);
    // Bit i of the mask selects cube face i, so 63 renders all six.
    ASSERT_TRUE(camera->RenderToCubemap(cube, 63));
    ExpectSkyFaces(*cube, 1.0f, "capture");

    // Only the first face again, from a camera clearing to black: the
    // other faces keep the sky.
    Camera* black = CameraAt(Vector3f(0, 0, 0), Camera::kSolidColor);
    // Mask 1 selects +x alone.
    ASSERT_TRUE(black->RenderToCubemap(cube, 1));
    uint8_t p[4] = {};
    ReadFace(*cube, 0, 0, 8, 8, p);
    EXPECT_LE(int(p[0]) + int(p[1]) + int(p[2]), 3);
    // Cube face 4 (+z) looks at sky face 0, whose red is 200; a face wrongly redrawn from the
    // black camera would read 0.
    ReadFace(*cube, 4, 0, 8, 8, p);
    EXPECT_NEAR(int(p[0]), kSkyColours[0][0], 3);
}

// A cube render texture receives each face copied, or rendered at twice the
// face size and drawn down into the face: the middle and the pixels next to
// the corners show the sky face it looks at.
TEST_F(ReflectionProbesOnGles, CubeRenderTextureReceivesEachFaceAtEverySizeMultiplier)
{
    Camera* camera = CameraAt(Vector3f(0, 0, 0), Camera::kSkybox);
    for (int multiplier : {1, 2})
    {
        // A new cube for each multiplier, so the second pass cannot succeed on pixels left by the
        // first.
        RenderTexture* cube = Cube(kCubeSize, false);
        ASSERT_TRUE(camera->RenderToCubemap(cube, 63, multiplier));
        // With 16-pixel faces these are (8, 8), (1, 1), (14, 1), (1, 14) and (14, 14). The outer
        // four reveal a face that was drawn only partly or shifted.
        const int spots[5][2] = {{kCubeSize / 2, kCubeSize / 2}, {1, 1}, {kCubeSize - 2, 1}, {1, kCubeSize - 2}, {kCubeSize - 2, kCubeSize - 2}};
        for (int face = 0; face < 6; ++face)
            for (const auto& spot : spots)
            {
                uint8_t p[4] = {};
                ReadFace(*cube, face, 0, spot[0], spot[1], p);
                const uint8_t* want = kSkyColours[kSkyFaceOfCubeFace[face]];
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(int(p[c]), int(want[c]), 3)
                        << "multiplier " << multiplier << " face " << face << " at " << spot[0] << ", " << spot[1] << " channel " << c;
            }
    }
}

// Globals, because the hooks are plain function pointers with no argument to carry a counter.
int g_ProbeTestBeforeRenderCalls[2] = {};
std::vector<Camera*> g_ProbeTestPerFrameCameras;
void CountProbeTestFirstHook() { ++g_ProbeTestBeforeRenderCalls[0]; }
void CountProbeTestSecondHook() { ++g_ProbeTestBeforeRenderCalls[1]; }
// Keeps the camera pointer rather than a count, so the test can also check which camera was
// reported.
void RecordProbeTestPerFrameCamera(Camera* camera) { g_ProbeTestPerFrameCameras.push_back(camera); }

// The player's before-render hooks and the per-frame camera callbacks run
// once before an on-demand render, not for the faces of a mono capture, and
// once after each face a stereo eye renders; a camera of type 4 runs them
// for neither.
TEST_F(ReflectionProbesOnGles, BeforeRenderHooksRunPerOnDemandRenderAndPerStereoFace)
{
    // These registrations are global and outlive the test body, so the last lines of the test
    // remove them.
    SetCameraBeforeRenderHooks(&CountProbeTestFirstHook, &CountProbeTestSecondHook);
    AddCameraPerFrameCallback(&RecordProbeTestPerFrameCamera);
    Camera* camera = CameraAt(Vector3f(0, 0, 0), Camera::kSkybox);
    RenderTexture* cube = Cube(kCubeSize, false);
    RenderTexture* flat = RenderTexture::CreateFromCode(kMemBaseObject);
    flat->SetWidth(kCubeSize);
    flat->SetHeight(kCubeSize);
    flat->SetColorFormat(kRTFormatARGB32);
    ASSERT_TRUE(flat->Create());
    m_Owned.push_back(flat);
    const auto reset = [] {
        g_ProbeTestBeforeRenderCalls[0] = g_ProbeTestBeforeRenderCalls[1] = 0;
        g_ProbeTestPerFrameCameras.clear();
    };
    struct Case
    {
        const char* what;
        // calls is the number of runs expected from each hook. An eye of 2 is a mono capture, 0
        // the left eye and 1 the right.
        int cameraType, faceMask, eye, calls;
    };
    // Mask 5 is binary 101, faces 0 and 2, hence two calls for the right eye. An empty mask still
    // counts as a successful capture.
    const Case cases[] = {{"mono capture", 1, 63, 2, 0},       {"left eye, all faces", 1, 63, 0, 6}, {"right eye, two faces", 1, 5, 1, 2},
                          {"no face", 1, 0, 0, 0},             {"type 4, left eye", 4, 63, 0, 0},    {"type 4, right eye", 4, 5, 1, 0}};
    for (const Case& c : cases)
    {
        // Each case counts from zero, otherwise the six calls of the left eye would spill into the
        // next one.
        reset();
        camera->SetCameraType(c.cameraType);
        ASSERT_TRUE(camera->RenderToCubemap(cube, c.faceMask, 1, c.eye)) << c.what;
        // The capture must leave the camera with the type it had before.
        EXPECT_EQ(camera->GetCameraType(), c.cameraType) << c.what;
        EXPECT_EQ(g_ProbeTestBeforeRenderCalls[0], c.calls) << c.what;
        EXPECT_EQ(g_ProbeTestBeforeRenderCalls[1], c.calls) << c.what;
        // Compares against a list of exactly calls copies of this camera, which checks number and
        // identity together; for 0 the list is empty.
        EXPECT_EQ(g_ProbeTestPerFrameCameras, std::vector<Camera*>(size_t(c.calls), camera)) << c.what;
    }
    for (int type : {1, 4})
    {
        reset();
        camera->SetCameraType(type);
        camera->SetTargetTexture(flat);
        camera->StandaloneRender(Camera::kRenderFlagStandalone | Camera::kRenderFlagSetRenderTarget);
        // Detached again so that the camera does not keep pointing at the flat texture between
        // renders.
        camera->SetTargetTexture(nullptr);
        const int calls = type == 4 ? 0 : 1;
        EXPECT_EQ(g_ProbeTestBeforeRenderCalls[0], calls) << "on-demand render, type " << type;
        EXPECT_EQ(g_ProbeTestBeforeRenderCalls[1], calls) << "on-demand render, type " << type;
        EXPECT_EQ(g_ProbeTestPerFrameCameras, std::vector<Camera*>(size_t(calls), camera)) << "on-demand render, type " << type;
    }
    camera->SetCameraType(1);
    SetCameraBeforeRenderHooks(nullptr, nullptr);
    RemoveCameraPerFrameCallback(&RecordProbeTestPerFrameCamera);
}

// The faces a stereo eye renders ask for the camera's world-position
// texture (here its shader is missing, which the camera reports once), mono
// faces do not; the keyword is off again after the capture.
TEST_F(ReflectionProbesOnGles, StereoFacesAskForTheWorldPositionTexture)
{
    InstallCameraDepthTextures();
    RenderTexture* cube = Cube(kCubeSize, false);
    // Mono runs first and stereo last, so the sky check after the loop looks at the stereo result.
    for (int eye : {2, 0})
    {
        // A new camera per pass, because a camera reports the missing shader only once. Six stereo
        // faces therefore give one message, not six.
        Camera* camera = CameraAt(Vector3f(0, 0, 0), Camera::kSkybox);
        camtest::CameraLog log;
        EXPECT_TRUE(camera->RenderToCubemap(cube, 63, 1, eye));
        EXPECT_FALSE(IsStereoCubemapKeywordEnabled());
        EXPECT_EQ(log.Count("Unable to find ODSWorldTexture shader"), eye == 2 ? 0u : 1u) << "eye " << eye;
        EXPECT_EQ(camera->GetODSWorldTexture(), nullptr) << "released after each face";
    }
    ExpectSkyFaces(*cube, 1.0f, "stereo capture");
    // The hook is global, so it is cleared before other tests render.
    Camera::SetDepthTexturesHook(nullptr);
}

// A readable cubemap receives each face read back, rendered at the face
// size or larger and drawn down.
TEST_F(ReflectionProbesOnGles, ReadableCubemapReceivesEachFaceAtEverySizeMultiplier)
{
    Camera* camera = CameraAt(Vector3f(0, 0, 0), Camera::kSkybox);
    for (int multiplier : {1, 2})
    {
        // Made anew for each multiplier, so old pixels cannot satisfy the second pass.
        Cubemap* target = Cubemap::CreateFromCode(0x20, kMemBaseObject);
        m_Owned.push_back(target);
        ASSERT_TRUE(target->InitTexture(kCubeSize, kCubeSize, kTexFormatRGBA32, 0));
        ASSERT_TRUE(camera->RenderToCubemap(target, 63, multiplier));
        // The middle and the pixels next to the corners.
        const int spots[5][2] = {{kCubeSize / 2, kCubeSize / 2}, {1, 1}, {kCubeSize - 2, 1}, {1, kCubeSize - 2}, {kCubeSize - 2, kCubeSize - 2}};
        for (int face = 0; face < 6; ++face)
            for (const auto& spot : spots)
            {
                ColorRGBA32 p;
                // Reads the cubemap's own pixel data instead of going through GL, which shows that
                // the faces were really copied back.
                ASSERT_TRUE(target->GetPixels32Rect(spot[0], spot[1], 1, 1, 0, &p, face));
                const uint8_t* want = kSkyColours[kSkyFaceOfCubeFace[face]];
                EXPECT_NEAR(int(p.r), int(want[0]), 3) << multiplier << " face " << face << " at " << spot[0] << ", " << spot[1];
                EXPECT_NEAR(int(p.g), int(want[1]), 3) << multiplier << " face " << face << " at " << spot[0] << ", " << spot[1];
                EXPECT_NEAR(int(p.b), int(want[2]), 3) << multiplier << " face " << face << " at " << spot[0] << ", " << spot[1];
            }
    }
}

TEST_F(ReflectionProbesOnGles, BlendOfTwoCubes)
{
    RenderTexture* sky = Cube(kCubeSize, false);
    RenderTexture* black = Cube(kCubeSize, false);
    ASSERT_TRUE(CameraAt(Vector3f(0, 0, 0), Camera::kSkybox)->RenderToCubemap(sky, 63));
    ASSERT_TRUE(CameraAt(Vector3f(0, 0, 0), Camera::kSolidColor)->RenderToCubemap(black, 63));
    RenderTexture* blended = Cube(kCubeSize, false);
    // The factor is the weight of the second cube. A quarter of black leaves 0.75 of the sky, so
    // 200 becomes 150 and 40 becomes 30.
    ASSERT_TRUE(CubemapBlend(*blended, sky, black, 0.25f));
    ExpectSkyFaces(*blended, 0.75f, "blend");
    // Factors outside 0..1 are clamped.
    ASSERT_TRUE(CubemapBlend(*blended, sky, black, -3.0f));
    ExpectSkyFaces(*blended, 1.0f, "clamped blend");
}

TEST_F(ReflectionProbesOnGles, MipFilterStepsAndTinyCubes)
{
    RenderTexture* chain = Cube(kCubeSize, true);
    RenderTexture* scratch = Cube(kCubeSize, true);
    ASSERT_TRUE(CameraAt(Vector3f(0, 0, 0), Camera::kSkybox)->RenderToCubemap(chain, 63));
    // The packed filter shaders are found; the first step stops before the
    // last level, the second finishes it.
    EXPECT_EQ(CubemapFilterMips(*chain, *scratch, 0, 63, 1, 1, false), 0);
    // The return value reports completion: 0 after the partial step, 1 once the rest of the chain
    // is done.
    EXPECT_EQ(CubemapFilterMips(*chain, *scratch, 0, 63, 2, -1, true), 1);
    // Filtering must leave the level it starts from untouched.
    ExpectSkyFaces(*chain, 1.0f, "filtered level 0");
    uint8_t p[4] = {};
    // Face 4 looks at the sky face {200, 40, 40}. Unblurred it would read 200 in red, so a value
    // below 200 but above 120 shows that some neighbouring colour was mixed in.
    ReadFace(*chain, 4, 3, 1, 1, p);
    // Level 3 (2 x 2) of +z is blurred towards its neighbours but stays red.
    EXPECT_GT(int(p[0]), 120);
    EXPECT_LT(int(p[0]), 200);
    EXPECT_GT(int(p[0]), int(p[1]));
    // The blur grows down the chain: level 2 (4 x 4) is redder than level 3.
    uint8_t sharper[4] = {};
    ReadFace(*chain, 4, 2, 2, 2, sharper);
    EXPECT_GT(int(sharper[0]), int(p[0]));
    // A 1x1 cube has nothing to filter.
    RenderTexture* tiny = Cube(1, false);
    RenderTexture* tinyScratch = Cube(1, false);
    // Returns 0, the same value as an unfinished step, so the result alone does not tell the two
    // apart.
    EXPECT_EQ(CubemapFilterMips(*tiny, *tinyScratch, 0, 63, 1, -1, true), 0);
}

// The finishing step redraws every level below the first of every face: no
// level keeps what it held before the filter ran, in either cube.
TEST_F(ReflectionProbesOnGles, FinishedMipChainLeavesNoLevelStale)
{
    RenderTexture* white = Cube(kCubeSize, false);
    Camera* solid = CameraAt(Vector3f(0, 0, 0), Camera::kSolidColor);
    // Replaces the black background that CameraAt sets.
    solid->SetBackgroundColor(GfxColor(1, 1, 1, 1));
    ASSERT_TRUE(solid->RenderToCubemap(white, 63));
    RenderTexture* chain = Cube(kCubeSize, true);
    RenderTexture* scratch = Cube(kCubeSize, true);
    // Every level of both cubes starts white, a colour the sky never shows.
    ASSERT_TRUE(CubemapBlend(*chain, white, white, 1.0f));
    // Blending white with itself gives white whatever the factor. The scratch cube is filled as
    // well, since old content there could be sampled into the chain.
    ASSERT_TRUE(CubemapBlend(*scratch, white, white, 1.0f));
    ASSERT_TRUE(CameraAt(Vector3f(0, 0, 0), Camera::kSkybox)->RenderToCubemap(chain, 63));
    ASSERT_EQ(CubemapFilterMips(*chain, *scratch, 0, 63, 1, 1, false), 0);
    ASSERT_EQ(CubemapFilterMips(*chain, *scratch, 0, 63, 2, -1, true), 1);
    const int mips = chain->GetMipmapCount();
    // Makes sure the loop below really has levels to check; 16-pixel faces give five.
    ASSERT_GT(mips, 2);
    for (int mip = 1; mip < mips; ++mip)
        for (int face = 0; face < 6; ++face)
        {
            // Levels 1 to 4 have sizes 8, 4, 2 and 1, so the pixel read is at 4, 2, 1 and 0 on
            // both axes.
            const int size = std::max(1, kCubeSize >> mip);
            uint8_t p[4] = {};
            ReadFace(*chain, face, mip, size / 2, size / 2, p);
            // Blurs of sky colours stay within the sky's 40..200.
            for (int c = 0; c < 3; ++c)
            {
                // The sky's range widened by the usual 3. A level that was never redrawn would
                // read 255 and fail.
                EXPECT_LE(int(p[c]), 203) << "mip " << mip << " face " << face << " channel " << c;
                EXPECT_GE(int(p[c]), 37) << "mip " << mip << " face " << face << " channel " << c;
            }
        }
}

TEST_F(ReflectionProbesOnGles, RealtimeProbeRefreshCapturesTheSky)
{
    // Created inactive so that the probe already has its mode, resolution and HDR setting when
    // SetActive enables it.
    GameObject* go = CreateGameObjectWithHideFlags("probe", false, 0, {"Transform", "ReflectionProbe"});
    m_Objects.push_back(go);
    ReflectionProbe* probe = go->QueryComponent<ReflectionProbe>();
    probe->m_Mode = ReflectionProbe::kModeRealtime;
    // With refreshes left to scripting, the capture comes from the explicit RenderProbe call
    // below.
    probe->m_RefreshMode = ReflectionProbe::kRefreshViaScripting;
    probe->m_Resolution = kCubeSize;
    // Keeps the capture in a format that ReadFace can read as unsigned bytes.
    probe->m_HDR = false;
    go->SetActive(true);
    ReflectionProbes& manager = *GetReflectionProbes();
    manager.RenderProbe(*probe, ReflectionProbe::kSliceNone, 0, false);
    // RenderProbe makes the request and Update carries it through. Without time slicing a single
    // Update is enough, as the assertions below require.
    manager.Update();
    ASSERT_TRUE(probe->m_RealtimeTextureValid);
    ASSERT_NE(probe->m_RealtimeTexture, nullptr);
    ExpectSkyFaces(*probe->m_RealtimeTexture, 1.0f, "probe");
    ASSERT_EQ(manager.GetProbeData().entries.size(), 1u);
    // The data handed to culling must name the texture just rendered, not a default one.
    EXPECT_EQ(uint32_t(manager.GetProbeData().entries[0].textureID), probe->m_RealtimeTexture->GetTextureID(false));
}

TEST_F(ReflectionProbesOnGles, MirrorShowsTheSkyFaceTheReflectedRayMeets)
{
    Object* mirror = PackProbeTestShader(*m_Mapper, "Reflective-Mirror.shader", "Reflective/Mirror", m_Owned);
    ASSERT_NE(mirror, nullptr);
    GameObject* go = CreateGameObjectWithHideFlags("probe", false, 0, {"Transform", "ReflectionProbe"});
    m_Objects.push_back(go);
    ReflectionProbe* probe = go->QueryComponent<ReflectionProbe>();
    probe->m_Mode = ReflectionProbe::kModeRealtime;
    probe->m_RefreshMode = ReflectionProbe::kRefreshViaScripting;
    probe->m_Resolution = kCubeSize;
    probe->m_HDR = false;
    go->SetActive(true);
    GetReflectionProbes()->RenderProbe(*probe, ReflectionProbe::kSliceNone, 0, false);
    GetReflectionProbes()->Update();
    ASSERT_TRUE(probe->m_RealtimeTextureValid);

    RenderTexture* target = RenderTexture::CreateFromCode(kMemBaseObject);
    m_Owned.push_back(target);
    target->SetWidth(8);
    target->SetHeight(8);
    target->SetColorFormat(kRTFormatARGB32);
    ASSERT_TRUE(target->Create());

    Matrix4x4f ortho, identity;
    identity.SetIdentity();
    // Maps the unit square that DrawProbeTestMirror draws onto the whole target, so the quad
    // covers all of its pixels.
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    m_Device->SetProjectionMatrix(ortho);
    m_Device->SetViewMatrix(identity);
    m_Device->SetWorldMatrix(identity);
    // What the forward loop hands a renderer inside the probe: probe 0 alone.
    ReflectionProbePair pair;
    const DecodeValues decode = probe->GetDecodeValues();
    std::copy(decode.v, decode.v + 4, pair.probe[0].hdr);
    // position[3] keeps its default for now, so these extents do not bend the ray until box
    // projection is switched on further down.
    pair.probe[0].boxExtents[0] = pair.probe[0].boxExtents[1] = pair.probe[0].boxExtents[2] = 5.0f;
    pair.blend = 1.0f;
    BuiltinValueStore& store = GetBuiltinValueStore();
    WriteReflectionProbePair(store, pair);
    int cube0 = -1, cameraPos = -1;
    ASSERT_TRUE(FindBuiltinTexture("zeruz_SpecCube0", &cube0));
    ASSERT_TRUE(FindBuiltinVector("_WorldSpaceCameraPos", &cameraPos));
    store.GetTexture(cube0).textureId = int32_t(probe->m_RealtimeTexture->GetTextureID(false));
    store.GetTexture(cube0).textureDimension = 4;
    // Ten units in front of the quad's centre, so the ray to the pixel read back runs almost
    // exactly along +z.
    store.GetVector(cameraPos) = ShaderVector4f{0.5f, 0.5f, -10.0f, 1.0f};
    // The texture and camera entries were written straight into the store, so the change is
    // flagged by hand.
    store.changed = 1;

    // Gives the slanted normals unit length, at 45 degrees to the view ray.
    const float h = std::sqrt(0.5f);
    // The view ray at the centre runs along +z; each mirror turns it
    // towards one sky face (+z, -z, +x, -x, +y, -y).
    struct Case
    {
        float normal[3];
        int skyFace;
    };
    // The reflected ray is d - 2(d.n)n. For d = (0, 0, 1) and n = (-h, 0, -h), d.n is -h and the
    // ray becomes (-1, 0, 0), which meets the -x sky face, number 3.
    const Case cases[] = {{{0, 0, -1}, 1}, {{-h, 0, -h}, 3}, {{h, 0, -h}, 2}, {{0, h, -h}, 4}, {{0, -h, -h}, 5}};
    for (const Case& c : cases)
    {
        RenderTexture::SetActive(target);
        // Wipes the previous mirror's colour, so a draw that produced nothing reads black.
        m_Device->Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
        ASSERT_TRUE(DrawProbeTestMirror(mirror, c.normal, m_Owned));
        uint8_t p[4] = {};
        ReadFlat(*target, 4, 4, p);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(int(p[ch]), int(kSkyColours[c.skyFace][ch]), 3) << "sky face " << c.skyFace << " channel " << ch;
    }

    // Box projection: the ray towards -x leaves the box at x = -0.6, a point
    // that lies towards +z from the probe's position behind the mirror.
    pair.probe[0].boxCentre[0] = 2.2f;
    // Centre 2.2 and half-size 2.8 put the box between x = -0.6 and x = 5. The hit point seen from
    // the probe at z = -3 is roughly (-0.6, 0.6, 3), where z dominates, so sky face 0 is expected
    // in place of face 3.
    pair.probe[0].boxExtents[0] = 2.8f;
    pair.probe[0].position[2] = -3.0f;
    // A 1 here turns box projection on, and the 0 set further down turns it off again.
    pair.probe[0].position[3] = 1.0f;
    // The pair is only a local copy; its new box and position reach the shader through this call.
    WriteReflectionProbePair(store, pair);
    const float towardsNegX[3] = {-h, 0, -h};
    uint8_t p[4] = {};
    RenderTexture::SetActive(target);
    ASSERT_TRUE(DrawProbeTestMirror(mirror, towardsNegX, m_Owned));
    ReadFlat(*target, 4, 4, p);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(int(p[ch]), int(kSkyColours[0][ch]), 3) << "box projected, channel " << ch;

    // A quarter of probe 0 over a black probe 1.
    RenderTexture* black = Cube(kCubeSize, false);
    ASSERT_TRUE(CameraAt(Vector3f(0, 0, 0), Camera::kSolidColor)->RenderToCubemap(black, 63));
    int cube1 = -1;
    ASSERT_TRUE(FindBuiltinTexture("zeruz_SpecCube1", &cube1));
    pair.probe[0].position[3] = 0.0f;
    // Probe 1 takes the same decode values and box, so only the cube texture differs between the
    // two.
    pair.probe[1] = pair.probe[0];
    pair.blend = 0.25f;
    // Rendering the black cube went through a camera, which sets its own matrices and camera
    // position, so the mirror's are set again here and below.
    m_Device->SetProjectionMatrix(ortho);
    m_Device->SetViewMatrix(identity);
    m_Device->SetWorldMatrix(identity);
    WriteReflectionProbePair(store, pair);
    store.GetTexture(cube1).textureId = int32_t(black->GetTextureID(false));
    store.GetTexture(cube1).textureDimension = 4;
    store.GetVector(cameraPos) = ShaderVector4f{0.5f, 0.5f, -10.0f, 1.0f};
    store.changed = 1;
    RenderTexture::SetActive(target);
    ASSERT_TRUE(DrawProbeTestMirror(mirror, towardsNegX, m_Owned));
    ReadFlat(*target, 4, 4, p);
    // With projection off the ray meets sky face 3, {200, 200, 40}. A quarter of it over black
    // gives 50, 50, 10.
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(int(p[ch]), int(kSkyColours[3][ch] * 0.25f + 0.5f), 3) << "blend, channel " << ch;
    RenderTexture::SetActive(nullptr);
}
} // namespace
} // namespace probegles
