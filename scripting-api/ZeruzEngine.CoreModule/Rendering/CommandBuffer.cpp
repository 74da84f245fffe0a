/*
 * Gives scripts their handle on an engine command buffer and lets cameras attach or detach one.
 * InitBuffer returns the native handle, and m_Ptr being non-null marks a buffer still to be
 * released. Both Dispose and the destructor end in ReleaseBuffer. The camera methods are defined
 * here too, and check event and buffer before calling the engine.
 */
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

// Only returns the new handle; storing it in m_Ptr is left to the caller.
void* CommandBuffer::InitBuffer(CommandBuffer* buffer)
{
    return ZERUZ_INTERNAL_CALL(InitBufferFn, "ZeruzEngine.Rendering.CommandBuffer::InitBuffer(ZeruzEngine.Rendering.CommandBuffer)")(buffer);
}

void CommandBuffer::ReleaseBuffer()
{
    ZERUZ_INTERNAL_CALL(SelfFn, "ZeruzEngine.Rendering.CommandBuffer::ReleaseBuffer()")(this);
}

// The flag is ignored, so explicit disposal and finalization do the same work. The handle is
// cleared after the release, because the engine is given the object rather than the handle; the
// null then tells the destructor to do nothing.
void CommandBuffer::Dispose(bool)
{
    ReleaseBuffer();
    m_Ptr = nullptr;
}

void CommandBuffer::Dispose()
{
    Dispose(true);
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
    // Disposal suppresses finalization: a buffer already given back (its
    // handle zero) is left alone.  A finaliser has no caller to raise to.
    if (m_Ptr == nullptr)
        return;
    // Destructors are noexcept by default, so an exception escaping from the release would end the
    // process.
    try
    {
        Dispose(false);
    }
    catch (...)
    {
    }
}
}  // namespace Rendering

namespace
{
// Adding and removing share this shape; only the signature string tells them apart.
typedef void CameraCommandBufferFn(void*, int32_t, void*);

// The event is checked first, then the buffer; only then the engine.
void CameraCheckCommandBufferArguments(Rendering::CameraEvent event, Ref<Rendering::CommandBuffer> buffer)
{
    // Event 25 with a null buffer therefore raises ArgumentException, with the message Invalid
    // CameraEvent value "25".
    if (!Rendering::CameraEventUtils::IsValid(event))
    {
        System::ArgumentException* e = rt::New<System::ArgumentException>();
        e->_message = Api::Str("Invalid CameraEvent value \"" + std::to_string(static_cast<int32_t>(event)) + "\".");
        // Names the script-side parameter, which differs from the C++ name event.
        e->m_paramName = Api::Str("evt");
        rt::RaiseObject(e);
    }
    if (buffer.Get() == nullptr)
        rt::RaiseNamed("System", "NullReferenceException", "buffer is null");
}
}  // namespace

void Camera::AddCommandBuffer(Rendering::CameraEvent event, Ref<Rendering::CommandBuffer> buffer)
{
    CameraCheckCommandBufferArguments(event, buffer);
    ZERUZ_INTERNAL_CALL(CameraCommandBufferFn, "ZeruzEngine.Camera::AddCommandBufferImpl(ZeruzEngine.Rendering.CameraEvent,"
                                               "ZeruzEngine.Rendering.CommandBuffer)")(this, static_cast<int32_t>(event), buffer.Get());
}

// Applies the same checks as adding, so a bad event or null buffer raises here too instead of
// being ignored.
void Camera::RemoveCommandBuffer(Rendering::CameraEvent event, Ref<Rendering::CommandBuffer> buffer)
{
    CameraCheckCommandBufferArguments(event, buffer);
    ZERUZ_INTERNAL_CALL(CameraCommandBufferFn, "ZeruzEngine.Camera::RemoveCommandBufferImpl(ZeruzEngine.Rendering.CameraEvent,"
                                               "ZeruzEngine.Rendering.CommandBuffer)")(this, static_cast<int32_t>(event), buffer.Get());
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Rendering::CommandBuffer)
