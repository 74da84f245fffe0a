// The custom render pipeline's hooks: its default materials and the render
// context its script code is handed with the cameras of a frame.  Without a
// pipeline asset in the graphics settings every query answers null or 0.
//
// Thread rule: main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"

class Camera;
class Material;
class RenderingCommandBuffer;
class RenderTexture;

enum RenderPipelineDefaultMaterialKind
{
    kPipelineDefaultMaterial = 0,
    kPipelineDefaultParticleMaterial = 1,
    kPipelineDefaultLineMaterial = 2,
    kPipelineDefaultTerrainMaterial = 3,
    kPipelineDefaultUIMaterial = 4,
    kPipelineDefaultUIOverdrawMaterial = 5,
    kPipelineDefaultUIETC1SupportedMaterial = 6,
    kPipelineDefault2DMaterial = 7,
    kPipelineDefaultMaterialKindCount = 8,
};

// The script method asked for the kind; null outside 0..7.
const char* GetDefaultMaterialMethodName(int kind);
// Null outside 0..7 (no script code runs), else the asset's answer.
Material* GetDefaultMaterialFromPipeline(int kind);
// Calls the method, without arguments, on the pipeline asset's script
// object; null without an asset, without the method, on an exception or
// when the result is not a live material.
Material* GetRenderPipelineDefaultMaterial(const char* methodName);
bool IsScriptableRenderPipelineActive();
ScriptingObjectPtr GetRenderPipelineScriptObject();
// Lets the material code ask the pipeline for its default material.
void InstallRenderPipelineHooks();

// What the render manager draws one camera with, and the script side's
// entry to the pipeline: by default the script library's
// "DoRenderLoop_Internal", called by name; without the scripting runtime
// RenderCameras does nothing.
typedef void (*RenderCameraCallback)(Camera& camera, void* value);
class ScriptableRenderContext;
typedef void (*RenderPipelineLoopInvoker)(ScriptingObjectPtr pipeline, ScriptableRenderContext* context);
// Overrides the by-name call of the script library's pipeline manager
// (tests); null restores it.
void SetRenderPipelineLoopInvoker(RenderPipelineLoopInvoker invoker);
// Lets the render manager hand its frame's cameras to an active pipeline.
void InstallRenderManagerPipelineFrame();

class ScriptableRenderContext
{
public:
    ScriptableRenderContext();
    ~ScriptableRenderContext();
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    // Hands the cameras to the pipeline's script code; the camera list is
    // readable only while it runs.  Nothing happens without the scripting
    // runtime.  Afterwards each camera's scripted draws are dropped.
    void RenderCameras(const std::vector<Camera*>& cameras, RenderCameraCallback callback, void* value);
    // 0, with "Trying to access invalid active cameras pointer" once,
    // outside RenderCameras.
    int GetNumberOfCameras() const;
    // Null, with the out-of-bounds or invalid-pointer message once; null
    // too for a camera destroyed since the call began.
    Camera* GetCamera(int index) const;
    // The render manager's function for one camera, while RenderCameras runs.
    void RenderOneCamera(Camera& camera) const;

    // The copy-with-depth blit material every context shares, made when a
    // context is constructed (null, with the error, without its shader).
    static Material* GetCopyWithDepthMaterial();
    // Forgets the shared material (it is not destroyed).
    static void ForgetCopyWithDepthMaterial();

    // Keeps one reference until the context goes.
    void RetainCommandBuffer(RenderingCommandBuffer* buffer);
    // A temporary from the pool, returned when the context goes.
    void AdoptTemporaryTexture(RenderTexture* texture);

private:
    const std::vector<Camera*>* m_ActiveCameras = nullptr;
    // The active cameras' instance IDs, taken when the call began.
    std::vector<int32_t> m_ActiveCameraIDs;
    RenderCameraCallback m_Callback = nullptr;
    void* m_CallbackValue = nullptr;
    std::vector<RenderingCommandBuffer*> m_CommandBuffers;
    std::vector<RenderTexture*> m_TemporaryTextures;
};
