// The context handed to the pipeline's script code with a frame's cameras.
#include "Runtime/Graphics/CommandBuffer/RenderPipelineHooks.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "Runtime/Strings/Format.h"

namespace
{
RenderPipelineLoopInvoker g_LoopInvoker = nullptr;
const int kLogOnceMode = 256;
const char kInvalidCameras[] = "Trying to access invalid active cameras pointer";
}  // namespace

void SetRenderPipelineLoopInvoker(RenderPipelineLoopInvoker invoker)
{
    g_LoopInvoker = invoker;
}

ScriptableRenderContext::ScriptableRenderContext()
{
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
