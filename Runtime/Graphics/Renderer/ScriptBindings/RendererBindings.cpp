// The renderer and mesh filter calls scripts make by name: enabled state,
// visibility, sorting, world bounds and the instantiating material access
// of renderers; the shared and own meshes of mesh filters.
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
int32_t Renderer_get_enabled(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Renderer* r = BindingSelf<Renderer>(self, exception);
        return r != nullptr ? BindingBoolResult(r->GetEnabled()) : 0;
    });
}

void Renderer_set_enabled(ScriptingObjectPtr self, int32_t value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Renderer* r = BindingSelf<Renderer>(self, exception))
            r->SetEnabled(value != 0);
    });
}

int32_t Renderer_get_isVisible(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Renderer* r = BindingSelf<Renderer>(self, exception);
        return r != nullptr ? BindingBoolResult(r->GetIsVisibleForScripts()) : 0;
    });
}

int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Renderer* r = BindingSelf<Renderer>(self, exception);
        return r != nullptr ? r->GetSortingLayerID() : 0;
    });
}

int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Renderer* r = BindingSelf<Renderer>(self, exception);
        return r != nullptr ? r->GetSortingOrder() : 0;
    });
}

ScriptingObjectPtr Renderer_GetMaterial(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        Renderer* r = BindingSelf<Renderer>(self, exception);
        if (r == nullptr)
            return nullptr;
        Object* material = Object::IDToPointer(r->GetInstantiatedMaterialAt(0));
        return material != nullptr ? BindingObjectResult(material) : nullptr;
    });
}

void Renderer_get_bounds_Injected(ScriptingObjectPtr self, AABB* out)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Renderer* r = BindingSelf<Renderer>(self, exception);
        if (r != nullptr && out != nullptr)
            *out = r->GetWorldAABB();
    });
}

ScriptingObjectPtr MeshFilter_get_sharedMesh(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        MeshFilter* f = BindingSelf<MeshFilter>(self, exception);
        if (f == nullptr)
            return nullptr;
        Object* mesh = Object::IDToPointerOrLoad(f->GetSharedMeshID(), true);
        return mesh != nullptr ? BindingObjectResult(mesh) : nullptr;
    });
}

void MeshFilter_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (MeshFilter* f = BindingSelf<MeshFilter>(self, exception))
        {
            Mesh* mesh = BindingOptionalObject<Mesh>(value);
            f->SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
        }
    });
}

ScriptingObjectPtr MeshFilter_get_mesh(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        MeshFilter* f = BindingSelf<MeshFilter>(self, exception);
        Mesh* mesh = f != nullptr ? f->GetInstantiatedMesh() : nullptr;
        return mesh != nullptr ? BindingObjectResult(mesh) : nullptr;
    });
}

void MeshFilter_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (MeshFilter* f = BindingSelf<MeshFilter>(self, exception))
            f->SetInstantiatedMesh(BindingOptionalObject<Mesh>(value));
    });
}
} // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::get_enabled", Renderer_get_enabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::set_enabled", Renderer_set_enabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::get_isVisible", Renderer_get_isVisible)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::get_sortingLayerID", Renderer_get_sortingLayerID)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::get_sortingOrder", Renderer_get_sortingOrder)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::GetMaterial", Renderer_GetMaterial)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::get_bounds_Injected", Renderer_get_bounds_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MeshFilter::get_sharedMesh", MeshFilter_get_sharedMesh)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MeshFilter::set_sharedMesh", MeshFilter_set_sharedMesh)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MeshFilter::get_mesh", MeshFilter_get_mesh)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MeshFilter::set_mesh", MeshFilter_set_mesh)
