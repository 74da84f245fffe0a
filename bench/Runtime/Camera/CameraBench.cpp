// The render path of 64 cameras through the null device (culling set-up,
// render set-up and clear), beside the same device calls made directly, and
// beside the part of a camera's own work that no empty scene can skip: its
// culling parameters from its transform and projection, its render matrices,
// its render set-up and its clear.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
constexpr int kCameras = 64;

struct CameraBenchScene
{
    CameraBenchScene()
    {
        // The allocators the player routes its labels to, as at its start.
        GetMemoryManager().InitializeMainThread();
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterRenderTextureClass();
        RegisterCameraClass();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        SetGfxDevice(CreateNullGfxDevice());
        target = RenderTexture::CreateFromCode(kMemBaseObject);
        target->AwakeFromLoad(4);
        target->SetWidth(1024);
        target->SetHeight(768);
        for (int i = 0; i < kCameras; ++i)
        {
            GameObject* go = CreateGameObjectWithHideFlags("Bench Camera", true, 0, {"Transform", "Camera"});
            Camera* camera = go->QueryComponent<Camera>();
            camera->SetClearFlags(Camera::kSolidColor);
            camera->SetDepth(float(i % 7));
            cameras.push_back(camera);
        }
    }
    RenderTexture* target = nullptr;
    std::vector<Camera*> cameras;
};

CameraBenchScene& Scene()
{
    static CameraBenchScene s_Scene;
    return s_Scene;
}

void BM_RenderManager64Cameras(benchmark::State& state)
{
    Scene();
    for (auto _ : state)
        GetRenderManager().RenderCameras(0);
    state.SetItemsProcessed(state.iterations() * kCameras);
}
BENCHMARK(BM_RenderManager64Cameras);

// The device calls one camera's render makes, with the values a camera
// would compute, made directly.
void BM_Direct64CameraDeviceCalls(benchmark::State& state)
{
    Scene();
    GfxDevice& device = GetGfxDevice();
    const char* vectors[] = {"_WorldSpaceCameraPos", "_ProjectionParams", "_ScreenParams", "_ZBufferParams", "zeruz_OrthoParams"};
    const char* matrices[] = {"zeruz_WorldToCamera", "zeruz_CameraToWorld", "zeruz_CameraProjection", "zeruz_CameraInvProjection"};
    // The slots looked up once, as the camera does.
    int vectorSlots[5], matrixSlots[4];
    for (int i = 0; i < 5; ++i)
        FindBuiltinVector(vectors[i], &vectorSlots[i]);
    for (int i = 0; i < 4; ++i)
        FindBuiltinMatrix(matrices[i], &matrixSlots[i]);
    for (auto _ : state)
    {
        for (int i = 0; i < kCameras; ++i)
        {
            Matrix4x4f view, projection, inverse;
            view.SetScale(Vector3f(1, 1, -1));
            projection.SetPerspective(60, 1334.0f / 750.0f, 0.3f, 1000);
            InvertMatrix4x4Full(projection, inverse);
            RenderTexture::SetActive(nullptr);
            device.SetViewport(RectInt{0, 0, 1334, 750});
            device.SetProjectionMatrix(projection);
            device.SetViewMatrix(view);
            for (int slot : vectorSlots)
                device.GetBuiltinValues().GetVector(slot) = ShaderVector4f{1, 2, 3, 4};
            for (int slot : matrixSlots)
                device.GetBuiltinValues().GetMatrix(slot) = inverse;
            SetCameraWorldClipPlanes(device);
            device.SetScissorRect(RectInt{0, 0, 1334, 750});
            device.Clear(7, GfxColor(0.2f, 0.4f, 0.6f, 1), 1.0f, 0);
            device.DisableScissor();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCameras);
}
BENCHMARK(BM_Direct64CameraDeviceCalls);

// The floor under the camera path: each camera's culling parameters, render
// matrices, render set-up and clear, without the scene's stages, the render
// loop or the culling results.
void BM_CameraSetUpAndClear64(benchmark::State& state)
{
    CameraBenchScene& s = Scene();
    GfxDevice& device = GetGfxDevice();
    for (auto _ : state)
    {
        for (Camera* camera : s.cameras)
        {
            CameraCullingParameters cameraParameters;
            CullingParameters parameters;
            if (CalculateCameraCullingParameters(*camera, false, cameraParameters))
                CullingParametersFromCamera(cameraParameters, parameters);
            benchmark::DoNotOptimize(&parameters);
            const CameraRenderMatrices matrices = camera->GetRenderMatrices();
            camera->SetupRender(matrices, Camera::kRenderFlagSetRenderTarget);
            device.Clear(7, GfxColor(0.2f, 0.4f, 0.6f, 1), 1.0f, 0);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCameras);
}
BENCHMARK(BM_CameraSetUpAndClear64);
} // namespace

BENCHMARK_MAIN();
