// The context handed to the pipeline's script code with a frame's cameras.
#include "Runtime/Graphics/CommandBuffer/RenderPipelineHooks.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferShading.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "Runtime/Strings/Format.h"

namespace
{
RenderPipelineLoopInvoker g_LoopInvoker = nullptr;
const int kLogOnceMode = 256;
const char kInvalidCameras[] = "Trying to access invalid active cameras pointer";
int32_t s_CopyWithDepthMaterialID = 0;

void MakeCopyWithDepthMaterial()
{
    if (CommandMaterialOf(s_CopyWithDepthMaterialID) != nullptr)
        return;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopyWithDepth") : nullptr;
    if (shader == nullptr)
    {
        ErrorString("Unable to use Blit. Shader is not yet initialized!");
        return;
    }
    s_CopyWithDepthMaterialID = BlitMaterialInstanceID(CreateBlitMaterialForShader(*shader));
}
}  // namespace

Material* ScriptableRenderContext::GetCopyWithDepthMaterial()
{
    return CommandMaterialOf(s_CopyWithDepthMaterialID);
}

void ScriptableRenderContext::ForgetCopyWithDepthMaterial()
{
    s_CopyWithDepthMaterialID = 0;
}

void SetRenderPipelineLoopInvoker(RenderPipelineLoopInvoker invoker)
{
    g_LoopInvoker = invoker;
}

ScriptableRenderContext::ScriptableRenderContext()
{
    MakeCopyWithDepthMaterial();
    m_CommandBuffers.reserve(16);
}

ScriptableRenderContext::~ScriptableRenderContext()
{
    for (RenderingCommandBuffer* buffer : m_CommandBuffers)
        buffer->Release();
    for (RenderTexture* texture : m_TemporaryTextures)
        GetRenderBufferManager().GetTextures().ReleaseTempBuffer(texture);
}

void ScriptableRenderContext::RenderCameras(const std::vector<Camera*>& cameras, RenderCameraCallback callback, void* value)
{
    if (g_LoopInvoker == nullptr)
        return;
    m_Callback = callback;
    m_CallbackValue = value;
    m_ActiveCameras = &cameras;
    g_LoopInvoker(GetRenderPipelineScriptObject(), this);
    m_ActiveCameras = nullptr;
}

int ScriptableRenderContext::GetNumberOfCameras() const
{
    if (m_ActiveCameras == nullptr)
    {
        LogMessageOnce(kInvalidCameras, kLogOnceMode, 0);
        return 0;
    }
    return static_cast<int>(m_ActiveCameras->size());
}

Camera* ScriptableRenderContext::GetCamera(int index) const
{
    if (m_ActiveCameras == nullptr)
    {
        LogMessageOnce(kInvalidCameras, kLogOnceMode, 0);
        return nullptr;
    }
    if (index < 0 || static_cast<size_t>(index) >= m_ActiveCameras->size())
    {
        LogMessageOnce(Format("Index %d is out of bounds", index).c_str(), kLogOnceMode, 0);
        return nullptr;
    }
    return (*m_ActiveCameras)[static_cast<size_t>(index)];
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
    buffer->AddReference();
    m_CommandBuffers.push_back(buffer);
}

void ScriptableRenderContext::AdoptTemporaryTexture(RenderTexture* texture)
{
    if (texture != nullptr)
        m_TemporaryTextures.push_back(texture);
}
