// A realtime probe's full refresh (six faces, convolution and the copy into
// its texture) on the GLES device over llvmpipe, beside six plain camera
// renders of the same faces into 2D render textures, in the same run.
// PROBE_BENCH_NOMIPS=1 runs the refresh without mips, so without the
// convolution, to show its share.  Each iteration is one device frame, as in
// the player: the GL buffer pool recycles what the GPU is done with only at
// frame ends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCubemap.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gl/EAGLContext.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"

// Sets up the object model, a GLES device, a realtime probe and a plain camera once, then times
// two ways of drawing the surroundings in six directions. Both benchmarks fetch the same fixture
// and skip with an error when its set-up stopped early. The order of the set-up matters: types are
// registered before the object model starts, the context and hooks exist before the device, and
// the shaders are packed before the sky that uses them. Each timed iteration opens a device frame,
// draws, finishes the commands and closes the frame.
void RegisterTexture2DClass();
void InstallMaterialTextureQuery();
// Shaders travel as plain Object pointers, so this file gets by without the material headers.
Object* PackProbeBenchShader(ScriptMapper& mapper, const char* file, const char* name, std::vector<Object*>& owned);
void SetProbeBenchDefaultShader(Object* shader);
int32_t MakeProbeBenchSky(Object* skyShader, std::vector<Object*>& owned);

namespace
{
constexpr int kRefreshBenchSize = 128;

// The hook function takes no arguments, so it finds the context through this global, which also
// keeps the context alive for the rest of the run.
std::shared_ptr<EAGLContext> g_RefreshContext;
std::shared_ptr<EAGLContext> RefreshBenchContext() { return g_RefreshContext; }
int RefreshBenchAPI() { return 3; }

struct RefreshBench
{
    GfxDeviceGLES* device = nullptr;
    ScriptMapper* mapper = nullptr;
    RenderSettings* settings = nullptr;
    std::vector<Object*> owned;
    ReflectionProbe* probe = nullptr;
    Camera* plain = nullptr;
    RenderTexture* faces[6] = {};
    // Stays false on every early return of the constructor and turns true as its last step. Test
    // it before using the pointers above, which may still be null.
    bool ready = false;

    RefreshBench()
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
        if (!IsEGLAvailable())
            return;
        CreateJobQueue("Job", "Worker", 2);
        g_RefreshContext = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        if (g_RefreshContext == nullptr)
            return;
        GlesPlatformHooks hooks;
        hooks.eaglContext = &RefreshBenchContext;
        SetGlesPlatformHooks(hooks);
        GfxDeviceShellHooks shell;
        shell.selectedRenderingAPI = &RefreshBenchAPI;
        SetGfxDeviceShellHooks(shell);
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(11));
        if (device == nullptr)
            return;
        SetRealGfxDevice(device);
        SetGfxDevice(device);
        InstallRenderLoopTestTargets();
        // The mapper has to exist before the packing below, which adds each shader to it by name.
        mapper = static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kScriptMapper, mapper);
        SetProbeBenchDefaultShader(PackProbeBenchShader(*mapper, "Internal-ErrorShader.shader", "Hidden/InternalErrorShader", owned));
        Object* sky = PackProbeBenchShader(*mapper, "Sky-SixFaces.shader", "Sky/Six Faces", owned);
        // Both names come from one stem: "CubeBlur" gives Internal-CubeBlur.shader and
        // Hidden/CubeBlur. One shader that can't be packed ends the set-up with ready still false.
        for (const char* name : {"CubeBlend", "CubeBlur", "CubeCopy"})
            if (PackProbeBenchShader(*mapper, (std::string("Internal-") + name + ".shader").c_str(), (std::string("Hidden/") + name).c_str(), owned) == nullptr)
                return;
        settings = static_cast<RenderSettings*>(ProduceObjectOfClass<RenderSettings>(kMemBaseObject, kCreateObjectDefault));
        settings->Reset();
        settings->m_SkyboxMaterial.m_InstanceID = MakeProbeBenchSky(sky, owned);
        SetManagerPtrInContext(kRenderSettings, settings);

        GameObject* go = CreateGameObjectWithHideFlags("probe", false, 0, {"Transform", "ReflectionProbe"});
        probe = go->QueryComponent<ReflectionProbe>();
        // The fields are set before SetActive(true), so the probe already has its mode, size and
        // format when it is activated.
        probe->m_Mode = ReflectionProbe::kModeRealtime;
        probe->m_RefreshMode = ReflectionProbe::kRefreshViaScripting;
        probe->m_Resolution = kRefreshBenchSize;
        probe->m_HDR = false;
        go->SetActive(true);

        GameObject* cam = CreateGameObjectWithHideFlags("plain", true, 0, {"Transform", "Camera"});
        plain = cam->QueryComponent<Camera>();
        plain->SetFieldOfView(90.0f);
        // The camera clears as the probe does, so the two benchmarks differ in the path taken and
        // not in the clear.
        plain->SetClearFlags(probe->m_ClearFlags);
        for (RenderTexture*& t : faces)
        {
            t = RenderTexture::CreateFromCode(kMemBaseObject);
            t->SetWidth(kRefreshBenchSize);
            t->SetHeight(kRefreshBenchSize);
            t->SetColorFormat(kRTFormatARGB32);
            t->SetDepthBufferFormat(2);
            t->Create();
        }
        // The variable's presence is what counts, whatever its value. The capability is global, so
        // it also holds while the plain camera benchmark runs.
        if (std::getenv("PROBE_BENCH_NOMIPS") != nullptr)
            GetGraphicsCaps().hasMipMaxLevel = false;
        ready = true;
    }
};

RefreshBench& Bench()
{
    // Built on the first call, which a benchmark makes ahead of its timed loop, so the set-up
    // isn't measured.
    static RefreshBench s_Bench;
    return s_Bench;
}

void BM_ProbeFullRefresh(benchmark::State& state)
{
    RefreshBench& b = Bench();
    if (!b.ready)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    ReflectionProbes& manager = *GetReflectionProbes();
    for (auto _ : state)
    {
        b.device->BeginFrame();
        manager.RenderProbe(*b.probe, ReflectionProbe::kSliceNone, 0, true);
        manager.ProcessRequests();
        b.device->FinishCommands();
        b.device->EndFrame();
    }
}
// llvmpipe rasterises on threads of its own, so wall time is used; the CPU time of this thread
// would miss that work.
BENCHMARK(BM_ProbeFullRefresh)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

// The same six views as plain renders of a 90-degree camera into 2D textures.
void BM_SixPlainCameraRenders(benchmark::State& state)
{
    RefreshBench& b = Bench();
    if (!b.ready)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    Transform* t = b.plain->GetGameObject().QueryComponent<Transform>();
    const Vector3f forward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The up vector must not be parallel to the view direction, so the two vertical faces use the
    // z axis: -z when looking up and +z when looking down.
    const Vector3f up[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
    Quaternionf rotations[6];
    // The rotations are worked out ahead of the loop, which then times just the camera changes and
    // the renders.
    for (int f = 0; f < 6; ++f)
        LookRotationToQuaternion(forward[f], up[f], &rotations[f]);
    for (auto _ : state)
    {
        b.device->BeginFrame();
        for (int f = 0; f < 6; ++f)
        {
            t->SetRotation(rotations[f]);
            b.plain->SetTargetTexture(b.faces[f]);
            // A square aspect with the 90-degree field of view covers exactly one cube face, so
            // the six views together cover every direction once.
            b.plain->SetAspect(1.0f);
            b.plain->StandaloneRender(Camera::kRenderFlagStandalone | Camera::kRenderFlagSetRenderTarget);
        }
        b.device->FinishCommands();
        b.device->EndFrame();
    }
}
BENCHMARK(BM_SixPlainCameraRenders)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
} // namespace

BENCHMARK_MAIN();
