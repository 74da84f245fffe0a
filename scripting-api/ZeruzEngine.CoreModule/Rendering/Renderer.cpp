/*
 * Forwards script calls on renderers to the engine and keeps no renderer state of its own. Each
 * method names an engine function by its full managed signature, picks a matching function type,
 * and passes this as the first argument. Results come back as integers, floats, object pointers,
 * or a struct filled through a pointer, and are turned here into the types scripts use. The inline
 * property accessors in the header end in the methods below.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace ZeruzEngine
{
namespace
{
// The type is chosen separately from the signature string at each call, so the two must be kept in
// step by hand. Booleans cross as int32_t, hence the comparisons with 0 below.
typedef int32_t RendererGetIntFn(void*);
typedef void RendererSetIntFn(void*, int32_t);
typedef void RendererBoundsFn(void*, Bounds*);
typedef void* RendererGetObjectFn(void*);
typedef void RendererSetObjectFn(void*, void*);
typedef float SkinnedGetWeightFn(void*, int32_t);
typedef void SkinnedSetWeightFn(void*, int32_t, float);

// The pointer is read as a System::Object first and only then narrowed to Material, so the
// compiler can apply any base offset between the two. Null stays null through both casts.
Ref<Material> RendererApiMaterial(void* managed)
{
    return static_cast<Material*>(static_cast<System::Object*>(managed));
}
}  // namespace

bool Renderer::get_enabled()
{
    return ZERUZ_INTERNAL_CALL(RendererGetIntFn, "ZeruzEngine.Renderer::get_enabled()")(this) != 0;
}

void Renderer::set_enabled(bool value)
{
    ZERUZ_INTERNAL_CALL(RendererSetIntFn, "ZeruzEngine.Renderer::set_enabled(System.Boolean)")(this, value ? 1 : 0);
}

bool Renderer::get_isVisible()
{
    return ZERUZ_INTERNAL_CALL(RendererGetIntFn, "ZeruzEngine.Renderer::get_isVisible()")(this) != 0;
}

int32_t Renderer::get_sortingLayerID()
{
    return ZERUZ_INTERNAL_CALL(RendererGetIntFn, "ZeruzEngine.Renderer::get_sortingLayerID()")(this);
}

int32_t Renderer::get_sortingOrder()
{
    return ZERUZ_INTERNAL_CALL(RendererGetIntFn, "ZeruzEngine.Renderer::get_sortingOrder()")(this);
}

Bounds Renderer::get_bounds()
{
    Bounds bounds(Vector3(0, 0, 0), Vector3(0, 0, 0));
    // The struct is returned through a pointer to the local, which already holds a zero box before
    // the engine writes to it.
    ZERUZ_INTERNAL_CALL(RendererBoundsFn, "ZeruzEngine.Renderer::get_bounds_Injected(ZeruzEngine.Bounds&)")(this, &bounds);
    return bounds;
}

Ref<Material> Renderer::GetMaterial()
{
    return RendererApiMaterial(ZERUZ_INTERNAL_CALL(RendererGetObjectFn, "ZeruzEngine.Renderer::GetMaterial()")(this));
}

Ref<Material> Renderer::GetSharedMaterial()
{
    return RendererApiMaterial(ZERUZ_INTERNAL_CALL(RendererGetObjectFn, "ZeruzEngine.Renderer::GetSharedMaterial()")(this));
}

void Renderer::SetMaterial(Ref<Material> material)
{
    // Widened to System::Object before it becomes void*, the reverse of RendererApiMaterial. Both
    // set_material and set_sharedMaterial arrive here, so a change affects both properties.
    ZERUZ_INTERNAL_CALL(RendererSetObjectFn, "ZeruzEngine.Renderer::SetMaterial(ZeruzEngine.Material)")(
        this, static_cast<System::Object*>(material.Get()));
}

Ref<rt::Array<Ref<Material>>> Renderer::GetMaterialArray()
{
    void* array = ZERUZ_INTERNAL_CALL(RendererGetObjectFn, "ZeruzEngine.Renderer::GetMaterialArray()")(this);
    // The pointer is taken as the array itself, with no step through System::Object and no check
    // of the element type.
    return reinterpret_cast<rt::Array<Ref<Material>>*>(array);
}

void Renderer::Internal_SetPropertyBlock(Ref<MaterialPropertyBlock> properties)
{
    ZERUZ_INTERNAL_CALL(RendererSetObjectFn, "ZeruzEngine.Renderer::Internal_SetPropertyBlock(ZeruzEngine.MaterialPropertyBlock)")(
        this, static_cast<System::Object*>(properties.Get()));
}

void Renderer::Internal_GetPropertyBlock(Ref<MaterialPropertyBlock> dest)
{
    // This shares the setter's function type: dest goes in as an object to be filled, and nothing
    // is returned.
    ZERUZ_INTERNAL_CALL(RendererSetObjectFn, "ZeruzEngine.Renderer::Internal_GetPropertyBlock(ZeruzEngine.MaterialPropertyBlock)")(
        this, static_cast<System::Object*>(dest.Get()));
}

Ref<Mesh> SkinnedMeshRenderer::get_sharedMesh()
{
    void* mesh = ZERUZ_INTERNAL_CALL(RendererGetObjectFn, "ZeruzEngine.SkinnedMeshRenderer::get_sharedMesh()")(this);
    return static_cast<Mesh*>(static_cast<System::Object*>(mesh));
}

void SkinnedMeshRenderer::set_sharedMesh(Ref<Mesh> value)
{
    ZERUZ_INTERNAL_CALL(RendererSetObjectFn, "ZeruzEngine.SkinnedMeshRenderer::set_sharedMesh(ZeruzEngine.Mesh)")(
        this, static_cast<System::Object*>(value.Get()));
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int32_t index)
{
    // The index is passed on unchecked, so the range rule is the engine's.
    return ZERUZ_INTERNAL_CALL(SkinnedGetWeightFn, "ZeruzEngine.SkinnedMeshRenderer::GetBlendShapeWeight(System.Int32)")(this, index);
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int32_t index, float value)
{
    ZERUZ_INTERNAL_CALL(SkinnedSetWeightFn, "ZeruzEngine.SkinnedMeshRenderer::SetBlendShapeWeight(System.Int32,System.Single)")(
        this, index, value);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Renderer)
ZERUZ_REGISTER(ZeruzEngine::MeshRenderer)
ZERUZ_REGISTER(ZeruzEngine::SkinnedMeshRenderer)
