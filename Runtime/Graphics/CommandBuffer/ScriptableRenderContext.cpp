// The context handed to the pipeline's script code with a frame's cameras.
#include "Runtime/Graphics/CommandBuffer/RenderPipelineHooks.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferShading.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "Runtime/Strings/Format.h"

namespace
{
// Hands a frame's cameras to the render pipeline's script code and keeps what that code uses alive
// until the frame is done. Once InstallRenderManagerPipelineFrame has set the hooks, a frame
// creates a context on the stack and calls RenderCameras, which publishes the camera list and
// callback, runs the loop through the installed invoker or the named script method, and then
// withdraws them. Camera queries and RenderOneCamera therefore work only during that call.
// Retained buffers and adopted textures are let go in the context's destructor. One copy material,
// held by instance ID, is shared by all contexts.
RenderPipelineLoopInvoker g_LoopInvoker = nullptr;
const int kLogOnceMode = 256;
const char kInvalidCameras[] = "Trying to access invalid active cameras pointer";
// Kept as an instance ID and looked up at each use, so no pointer to the material is held between
// frames. Zero means none has been made or it has been forgotten.
int32_t s_CopyWithDepthMaterialID = 0;

void MakeCopyWithDepthMaterial()
{
    // Each new context gets here, so an existing material is reused and creation happens only when
    // the lookup finds nothing.
    if (CommandMaterialOf(s_CopyWithDepthMaterialID) != nullptr)
        return;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopyWithDepth") : nullptr;
    if (shader == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        // The stored ID is left as it was, so the next context to be constructed tries again.
        return;
    }
    s_CopyWithDepthMaterialID = BlitMaterialInstanceID(CreateBlitMaterialForShader(*shader));
}

// The script library's pipeline manager, found by name in the core table.
void InvokeRenderLoopByName(ScriptingObjectPtr pipeline, ScriptableRenderContext* context)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().RenderPipelineManager_DoRenderLoop_Internal;
    if (method == nullptr)
        return;
    ScriptingInvocation call(method);
    call.AddObject(pipeline);
    // The script side receives the context as a raw pointer, after the pipeline object; the
    // argument order must match the script method's parameters.
    call.AddIntPtr(context);
    // Logged once, here.
    call.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    // A script exception is collected here instead of travelling further, so RenderCameras still
    // reaches its clean-up after a failing loop.
    ScriptingInvocation::InvokeChecked(call, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr, true);
}

// The render manager's frame when a pipeline asset is active: one context
// for the call, gone when it returns.
bool RenderFrameThroughPipeline(const std::vector<Camera*>& cameras, RenderCameraCallback callback, void* value)
{
    if (!IsScriptableRenderPipelineActive())
        return false;
    ScriptableRenderContext context;
    context.RenderCameras(cameras, callback, value);
    // True means the pipeline path was taken, not that anything was drawn: RenderCameras may have
    // returned early because scripting had not started.
    return true;
}
}  // namespace

Material* ScriptableRenderContext::GetCopyWithDepthMaterial()
{
    return CommandMaterialOf(s_CopyWithDepthMaterialID);
}

void ScriptableRenderContext::ForgetCopyWithDepthMaterial()
{
    // Only the ID is dropped; the material itself is not destroyed here.
    s_CopyWithDepthMaterialID = 0;
}

void SetRenderPipelineLoopInvoker(RenderPipelineLoopInvoker invoker)
{
    g_LoopInvoker = invoker;
}

ScriptableRenderContext::ScriptableRenderContext()
{
    // Done before script code can run, because GetCopyWithDepthMaterial only looks the material up
    // and never creates it.
    MakeCopyWithDepthMaterial();
    m_CommandBuffers.reserve(16);
}

ScriptableRenderContext::~ScriptableRenderContext()
{
    // Balances the reference RetainCommandBuffer took for each entry; a buffer retained twice is
    // listed twice and released twice.
    for (RenderingCommandBuffer* buffer : m_CommandBuffers)
        buffer->Release();
    for (RenderTexture* texture : m_TemporaryTextures)
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(texture);
}

void InstallRenderManagerPipelineFrame()
{
    SetRenderManagerPipelineHooks(&IsScriptableRenderPipelineActive, &RenderFrameThroughPipeline);
}

void ScriptableRenderContext::RenderCameras(const std::vector<Camera*>& cameras, RenderCameraCallback callback, void* value)
{
    // An installed invoker works without the scripting runtime; the by-name path needs it. On this
    // early return the callback is never called.
    if (g_LoopInvoker == nullptr && !IsScriptingRuntimeStarted())
        return;
    // By instance ID: the script code may destroy cameras of the list.
    m_ActiveCameraIDs.clear();
    for (Camera* camera : cameras)
        m_ActiveCameraIDs.push_back(camera != nullptr ? camera->GetInstanceID() : 0);
    m_Callback = callback;
    m_CallbackValue = value;
    // This points at the caller's vector and is no copy, so it is valid only until this method
    // returns.
    m_ActiveCameras = &cameras;
    if (g_LoopInvoker != nullptr)
        g_LoopInvoker(GetRenderPipelineScriptObject(), this);
    else
        InvokeRenderLoopByName(GetRenderPipelineScriptObject(), this);
    // From here on camera queries take their logged error path and RenderOneCamera does nothing.
    m_ActiveCameras = nullptr;
    m_Callback = nullptr;
    m_CallbackValue = nullptr;
    // What scripts drew for these cameras was for this call only.
    for (int32_t id : m_ActiveCameraIDs)
        if (id != 0)
            ClearCameraIntermediateRenderers(id);
    // The IDs must last until the loop above has used them, since the cameras themselves may be
    // gone by then.
    m_ActiveCameraIDs.clear();
}

int ScriptableRenderContext::GetNumberOfCameras() const
{
    if (m_ActiveCameras == nullptr)
    {
        LogMessageOnce(kInvalidCameras, kLogOnceMode, 0);
        return 0;
    }
    // Null entries and cameras destroyed meanwhile are still counted, so GetCamera can return null
    // for an index below this number.
    return static_cast<int>(m_ActiveCameras->size());
}

Camera* ScriptableRenderContext::GetCamera(int index) const
{
    if (m_ActiveCameras == nullptr)
    {
        LogMessageOnce(kInvalidCameras, kLogOnceMode, 0);
        return nullptr;
    }
    // With three cameras, indices 0 to 2 pass, while -1 and 3 are logged and give null.
    if (index < 0 || static_cast<size_t>(index) >= m_ActiveCameras->size())
    {
        LogMessageOnce(Format("Index %d is out of bounds", index).c_str(), kLogOnceMode, 0);
        return nullptr;
    }
    Camera* camera = (*m_ActiveCameras)[static_cast<size_t>(index)];
    // A camera the script code destroyed meanwhile is not handed out.
    const int32_t id = static_cast<size_t>(index) < m_ActiveCameraIDs.size() ? m_ActiveCameraIDs[static_cast<size_t>(index)] : 0;
    // The stored pointer is only compared, never dereferenced, because its camera may already be
    // destroyed. It is returned only if its recorded ID still leads to the same object.
    if (camera == nullptr || id == 0 || Object::IDToPointer(id) != camera)
        return nullptr;
    return camera;
}

void ScriptableRenderContext::RenderOneCamera(Camera& camera) const
{
    if (m_Callback != nullptr)
        m_Callback(camera, m_CallbackValue);
}

void ScriptableRenderContext::RetainCommandBuffer(RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // The extra reference keeps the buffer alive for this context even if the script releases its
    // own before the frame ends.
    buffer->AddReference();
    m_CommandBuffers.push_back(buffer);
}

void ScriptableRenderContext::AdoptTemporaryTexture(RenderTexture* texture)
{
    // No reference is taken, unlike for buffers: the caller hands the texture over, and the
    // destructor returns it to the temporary pool. There is no duplicate check, so each texture
    // must be handed over once.
    if (texture != nullptr)
        m_TemporaryTextures.push_back(texture);
}
