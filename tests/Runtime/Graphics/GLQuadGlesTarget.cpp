// The render-texture side of the GL quad tests, apart from the material
// headers (both declare the texture dimension type).
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"

namespace glquadtest
{
struct RenderBufferRecord
{
    int32_t instanceID;
    RenderSurfaceBase* buffer;
};

void* MakeTarget(int size)
{
    CreateRenderSurfaceRegistry();
    RenderTexture* rt = RenderTexture::CreateFromCode(kMemBaseObject);
    rt->AwakeFromLoad(4);
    rt->SetWidth(size);
    rt->SetHeight(size);
    return rt->Create() ? rt : nullptr;
}

RenderSurfaceBase* TargetColour(void* target) { return static_cast<RenderTexture*>(target)->GetColorSurface(); }

// Sets the texture's colour and depth buffers as scripts do, by name.
bool SetTargetByName(void* target)
{
    RenderTexture* rt = static_cast<RenderTexture*>(target);
    RegisterAllInternalCalls();
    const RenderBufferRecord colour{rt->GetInstanceID(), rt->GetColorSurface()};
    const RenderBufferRecord depth{rt->GetInstanceID(), rt->GetDepthSurface()};
    ZERUZ_INTERNAL_CALL(void(const RenderBufferRecord*, const RenderBufferRecord*, int32_t, int32_t, int32_t),
                        "ZeruzEngine.Graphics::Internal_SetRTSimple_Injected")(&colour, &depth, 0, -1, 0);
    return RenderTexture::GetActive() == rt;
}

void ReleaseTarget(void* target)
{
    RenderTexture::SetActive(nullptr);
    if (target != nullptr)
        DestroySingleObject(static_cast<RenderTexture*>(target));
    DestroyRenderSurfaceRegistry();
}
} // namespace glquadtest
