// One colour or depth buffer of a render target as scripts name it: the
// owning render texture's instance id (0 for the screen) and the engine's
// surface.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine
{
struct RenderBuffer
{
    int32_t m_RenderTextureInstanceID = 0;
    System::IntPtr m_BufferPtr{};

    ZERUZ_STRUCT(RenderBuffer, ZERUZ_CORE_MODULE, "ZeruzEngine", "RenderBuffer", false)
    {
        b.Field("m_RenderTextureInstanceID", &RenderBuffer::m_RenderTextureInstanceID, rt::kFieldPrivate)
            .Field("m_BufferPtr", &RenderBuffer::m_BufferPtr, rt::kFieldPrivate);
    }
};

// A cube map face; -1 stands for none in particular.
enum class CubemapFace : int32_t
{
    Unknown = -1,
    PositiveX = 0,
    NegativeX = 1,
    PositiveY = 2,
    NegativeY = 3,
    PositiveZ = 4,
    NegativeZ = 5,
};
}  // namespace ZeruzEngine
