#include "scripting-api/ZeruzEngine.CoreModule/Rendering/CommandBuffer.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace ZeruzEngine
{
namespace Rendering
{
namespace
{
typedef void* InitBufferFn(void*);
typedef void SelfFn(void*);
typedef void SetNameFn(void*, System::String*);
typedef void ClearTargetFn(void*, int32_t, int32_t, Color*, float);
}  // namespace

void* CommandBuffer::InitBuffer(CommandBuffer* buffer)
{
    return ZERUZ_INTERNAL_CALL(InitBufferFn, "ZeruzEngine.Rendering.CommandBuffer::InitBuffer(ZeruzEngine.Rendering.CommandBuffer)")(buffer);
}

void CommandBuffer::ReleaseBuffer()
{
    ZERUZ_INTERNAL_CALL(SelfFn, "ZeruzEngine.Rendering.CommandBuffer::ReleaseBuffer()")(this);
}

void CommandBuffer::Release()
{
    if (m_Ptr == nullptr)
        return;
    ReleaseBuffer();
    m_Ptr = nullptr;
}

void CommandBuffer::set_name(Ref<System::String> value)
{
    ZERUZ_INTERNAL_CALL(SetNameFn, "ZeruzEngine.Rendering.CommandBuffer::set_name(System.String)")(this, value.Get());
}

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
{
    ZERUZ_INTERNAL_CALL(ClearTargetFn, "ZeruzEngine.Rendering.CommandBuffer::ClearRenderTarget_Injected(System.Boolean,System.Boolean,"
                                       "ZeruzEngine.Color&,System.Single)")(this, clearDepth ? 1 : 0, clearColor ? 1 : 0, &backgroundColor, depth);
}

CommandBuffer::~CommandBuffer()
{
    // A finaliser has no caller to raise to.
    try
    {
        Release();
    }
    catch (...)
    {
    }
}
}  // namespace Rendering

namespace
{
typedef void CameraCommandBufferFn(void*, int32_t, void*);
}  // namespace

void Camera::AddCommandBuffer(Rendering::CameraEvent event, Ref<Rendering::CommandBuffer> buffer)
{
    ZERUZ_INTERNAL_CALL(CameraCommandBufferFn, "ZeruzEngine.Camera::AddCommandBufferImpl(ZeruzEngine.Rendering.CameraEvent,"
                                               "ZeruzEngine.Rendering.CommandBuffer)")(this, static_cast<int32_t>(event), buffer.Get());
}

void Camera::RemoveCommandBuffer(Rendering::CameraEvent event, Ref<Rendering::CommandBuffer> buffer)
{
    ZERUZ_INTERNAL_CALL(CameraCommandBufferFn, "ZeruzEngine.Camera::RemoveCommandBufferImpl(ZeruzEngine.Rendering.CameraEvent,"
                                               "ZeruzEngine.Rendering.CommandBuffer)")(this, static_cast<int32_t>(event), buffer.Get());
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Rendering::CommandBuffer)
