/*
 * Forwards property-block calls to the engine and releases the native block held in m_Ptr.
 * Setters, getters and Clear pass the object itself, and only DestroyImpl takes the raw pointer.
 * Dispose and the destructor share one release path, so disposing by hand and finalising later
 * frees the block once.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"

namespace ZeruzEngine
{
namespace
{
typedef void* CreateBlockFn();
typedef void DestroyBlockFn(void*);
typedef void BlockClearFn(void*, int32_t);
typedef void BlockSetFloatFn(void*, int32_t, float);
typedef void BlockSetVectorFn(void*, int32_t, Vector4*);
typedef void BlockColorFn(void*, int32_t, Color*);
typedef void BlockSetTextureFn(void*, int32_t, void*);
typedef float BlockGetFloatFn(void*, int32_t);
}  // namespace

void* MaterialPropertyBlock::CreateImpl()
{
    return ZERUZ_INTERNAL_CALL(CreateBlockFn, "ZeruzEngine.MaterialPropertyBlock::CreateImpl()")();
}

void MaterialPropertyBlock::DestroyImpl(void* ptr)
{
    ZERUZ_INTERNAL_CALL(DestroyBlockFn, "ZeruzEngine.MaterialPropertyBlock::DestroyImpl(System.IntPtr)")(ptr);
}

void MaterialPropertyBlock::Dispose()
{
    // A null pointer means there is nothing left to release, so repeated calls skip DestroyImpl.
    if (m_Ptr != nullptr)
    {
        DestroyImpl(m_Ptr);
        // Cleared straight after the release; otherwise a second Dispose would destroy the same
        // block again.
        m_Ptr = nullptr;
    }
    rt::SuppressFinalize(this);
}

// Destructors are noexcept by default, so an exception leaving this one would end the process;
// hence the catch-all.
MaterialPropertyBlock::~MaterialPropertyBlock()
{
    // A finaliser has no caller to raise to.
    try
    {
        Dispose();
    }
    catch (...)
    {
    }
}

void MaterialPropertyBlock::Clear(bool keepMemory)
{
    // The flag crosses as 1 or 0 to fit the integer parameter.
    ZERUZ_INTERNAL_CALL(BlockClearFn, "ZeruzEngine.MaterialPropertyBlock::Clear(System.Boolean)")(this, keepMemory ? 1 : 0);
}

void MaterialPropertyBlock::SetFloatImpl(int32_t name, float value)
{
    ZERUZ_INTERNAL_CALL(BlockSetFloatFn, "ZeruzEngine.MaterialPropertyBlock::SetFloatImpl(System.Int32,System.Single)")(this, name, value);
}

void MaterialPropertyBlock::SetVectorImpl_Injected(int32_t name, Vector4* value)
{
    ZERUZ_INTERNAL_CALL(BlockSetVectorFn, "ZeruzEngine.MaterialPropertyBlock::SetVectorImpl_Injected(System.Int32,ZeruzEngine.Vector4&)")(
        this, name, value);
}

void MaterialPropertyBlock::SetColorImpl_Injected(int32_t name, Color* value)
{
    ZERUZ_INTERNAL_CALL(BlockColorFn, "ZeruzEngine.MaterialPropertyBlock::SetColorImpl_Injected(System.Int32,ZeruzEngine.Color&)")(
        this, name, value);
}

void MaterialPropertyBlock::SetTextureImpl(int32_t name, Ref<Texture> value)
{
    // The texture is converted to its System::Object base before it becomes a void*.
    ZERUZ_INTERNAL_CALL(BlockSetTextureFn, "ZeruzEngine.MaterialPropertyBlock::SetTextureImpl(System.Int32,ZeruzEngine.Texture)")(
        this, name, static_cast<System::Object*>(value.Get()));
}

float MaterialPropertyBlock::GetFloatImpl(int32_t name)
{
    return ZERUZ_INTERNAL_CALL(BlockGetFloatFn, "ZeruzEngine.MaterialPropertyBlock::GetFloatImpl(System.Int32)")(this, name);
}

void MaterialPropertyBlock::GetColorImpl_Injected(int32_t name, Color* result)
{
    // Uses the same function type as the colour setter, but here the engine fills in result.
    ZERUZ_INTERNAL_CALL(BlockColorFn, "ZeruzEngine.MaterialPropertyBlock::GetColorImpl_Injected(System.Int32,ZeruzEngine.Color&)")(
        this, name, result);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::MaterialPropertyBlock)
