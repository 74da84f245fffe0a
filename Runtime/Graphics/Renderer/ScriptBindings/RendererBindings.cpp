// The renderer and mesh filter calls scripts make by name: enabled state,
// visibility, sorting, world bounds, the shared and instantiating material
// access and the property block of renderers; the shared and own meshes of
// mesh filters; the mesh and blend-shape weights of skinned mesh renderers.
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The other getters here follow the same shape. BindingCall hands the lambda an exception slot,
// and BindingSelf resolves the script object to its native renderer or reports through that slot.
// Without a renderer the lambda must still return something, so it falls back to 0.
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
        // Any non-zero value enables: 1 and 2 act alike, and only 0 disables. When self gives no
        // renderer, the call changes nothing.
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
        // A missing renderer answers 0, which is also an ordinary sorting order, so the number
        // alone doesn't tell a caller that the lookup failed.
        return r != nullptr ? r->GetSortingOrder() : 0;
    });
}

// Goes through the instantiating accessor for slot 0, so unlike Renderer_GetSharedMaterial this
// read can create a material and change what the slot holds. Use the shared call where a mere look
// must leave the renderer as it was.
ScriptingObjectPtr Renderer_GetMaterial(ScriptingObjectPtr self)
{
    // The return type has to be spelled out: one path returns a bare nullptr and another a
    // ScriptingObjectPtr, and a lambda can't deduce a single type from the two.
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        Renderer* r = BindingSelf<Renderer>(self, exception);
        if (r == nullptr)
            return nullptr;
        Object* material = Object::IDToPointer(r->GetInstantiatedMaterialAt(0));
        return material != nullptr ? BindingObjectResult(material) : nullptr;
    });
}

ScriptingObjectPtr Renderer_GetSharedMaterial(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        Renderer* r = BindingSelf<Renderer>(self, exception);
        // Slot 0 exists only in a non-empty list, so the count is tested before the slot is read.
        // A renderer without materials answers null, with no exception set by this test.
        if (r == nullptr || r->GetMaterialCount() == 0)
            return nullptr;
        // Read in full: a script works on the material at once, so an
        // object only produced for a later read would answer empty state
        // (no shader, no properties) until something else loads it.
        Object* material = Object::IDToPointer(r->GetMaterial(0));
        return material != nullptr ? BindingObjectResult(material) : nullptr;
    });
}

// Writes slot 0 only; further slots keep their materials. The renderer is given an instance ID,
// not a pointer, which is why a plain Object is enough here.
void Renderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Renderer* r = BindingSelf<Renderer>(self, exception);
        if (r == nullptr)
            return;
        Object* native = BindingOptionalObject<Object>(material);
        // Slot 0 must exist before it is written. With a count of 0 the list grows to 1; with a
        // count of 3 it stays at 3.
        if (r->GetMaterialCount() == 0)
            r->SetMaterialCount(1);
        // A null material stores ID 0 and leaves the slot in place, so clearing the material never
        // shortens the list.
        r->SetMaterialIDAt(0, native != nullptr ? native->GetInstanceID() : 0);
    });
}

// Works in two passes: the first instantiates every slot and notes the IDs, the second wraps the
// resulting objects in a script array. With three slots the script gets three elements, in slot
// order.
ScriptingArrayPtr Renderer_GetMaterialArray(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingArrayPtr {
        Renderer* r = BindingSelf<Renderer>(self, exception);
        if (r == nullptr)
            return nullptr;
        // Instantiating a slot never changes the count: every index is
        // inside the list.
        dynamic_array<int32_t> instances(kMemDynamicArray);
        const uint32_t count = r->GetMaterialCount();
        // The new elements hold no defined value until the loop below has written all of them, so
        // nothing may read the list before that loop ends.
        instances.resize_uninitialized(count);
        for (uint32_t i = 0; i < count; ++i)
            instances[i] = r->GetInstantiatedMaterialAt(i);
        ScriptingClassPtr materialClass = GetCoreModuleElementClass("Material");
        // Without the element class no typed array can be made, so the call sets the exception and
        // returns null. The slots were instantiated above by then, and that effect remains.
        if (materialClass == nullptr)
        {
            *exception = CreateArgumentException("Cannot unmarshal. No scripting class type for element!");
            return nullptr;
        }
        // Elements are object references, hence the pointer-sized element size; the array's length
        // equals the material count taken before instantiating.
        ScriptingArrayPtr array = ScriptingArrayNew(materialClass, sizeof(void*), count);
        for (uint32_t i = 0; i < count; ++i)
            ScriptingArraySetElement(array, i, BindingObjectResult(Object::IDToPointer(instances[i])));
        return array;
    });
}

void Renderer_Internal_SetPropertyBlock(ScriptingObjectPtr self, ScriptingObjectPtr properties)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Renderer* r = BindingSelf<Renderer>(self, exception);
        if (r == nullptr)
            return;
        // A null block, or one already disposed, drops the renderer's own.
        ShaderPropertySheet* block = static_cast<ShaderPropertySheet*>(GetFirstFieldPointer(properties));
        // Dropping the block has to return here, since the hash step below dereferences it.
        if (block == nullptr)
        {
            r->SetPropertyBlock(nullptr);
            return;
        }
        // The hash is computed at the moment of handing over, after the script's last edits, so
        // the renderer receives a block whose hash matches its current contents.
        block->ComputeHash();
        r->SetPropertyBlock(block);
    });
}

// Fills a block the script supplies instead of returning a new one. The destination is required:
// when it can't be resolved, the call ends with nothing copied.
void Renderer_Internal_GetPropertyBlock(ScriptingObjectPtr self, ScriptingObjectPtr dest)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        Renderer* r = BindingSelf<Renderer>(self, exception);
        if (r == nullptr)
            return;
        ShaderPropertySheet* block = BindingRequiredRecord<ShaderPropertySheet>(dest, "dest", exception);
        if (block == nullptr)
            return;
        // A renderer without its own properties clears the destination, so values left in a reused
        // block aren't mistaken for this renderer's.
        if (const ShaderPropertySheet* own = r->GetCustomProperties())
            block->CopyFrom(*own);
        else
            block->Clear(true);
    });
}

// The bounds travel through the out pointer because the call itself returns nothing. When self
// gives no renderer, the caller's box is left unwritten.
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
        // Read in full, as the shared material is.
        Object* mesh = Object::IDToPointer(f->GetSharedMeshID());
        return mesh != nullptr ? BindingObjectResult(mesh) : nullptr;
    });
}

// The filter keeps its shared mesh by instance ID, so the script object is resolved to a Mesh and
// reduced to its ID. A null value becomes ID 0, which leaves the filter without a shared mesh.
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

// Asks for the filter's own mesh through the instantiating accessor, so the read can create one. A
// null from either the filter or the accessor ends as a null script object.
ScriptingObjectPtr MeshFilter_get_mesh(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        MeshFilter* f = BindingSelf<MeshFilter>(self, exception);
        Mesh* mesh = f != nullptr ? f->GetInstantiatedMesh() : nullptr;
        return mesh != nullptr ? BindingObjectResult(mesh) : nullptr;
    });
}

// Unlike the shared setter, this passes the mesh pointer itself, and a null script value reaches
// SetInstantiatedMesh as a null pointer.
void MeshFilter_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (MeshFilter* f = BindingSelf<MeshFilter>(self, exception))
            f->SetInstantiatedMesh(BindingOptionalObject<Mesh>(value));
    });
}

ScriptingObjectPtr SkinnedMeshRenderer_get_sharedMesh(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        SkinnedMeshRenderer* r = BindingSelf<SkinnedMeshRenderer>(self, exception);
        // The renderer hands out a Mesh pointer directly, so no ID lookup is needed here as it is
        // for the mesh filter.
        Mesh* mesh = r != nullptr ? r->GetMesh() : nullptr;
        return mesh != nullptr ? BindingObjectResult(mesh) : nullptr;
    });
}

void SkinnedMeshRenderer_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (SkinnedMeshRenderer* r = BindingSelf<SkinnedMeshRenderer>(self, exception))
            r->SetMesh(BindingOptionalObject<Mesh>(value));
    });
}

// The index goes on exactly as the script gave it; this layer adds no range test. A missing
// renderer answers a weight of 0.
float SkinnedMeshRenderer_GetBlendShapeWeight(ScriptingObjectPtr self, int32_t index)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> float {
        SkinnedMeshRenderer* r = BindingSelf<SkinnedMeshRenderer>(self, exception);
        return r != nullptr ? r->GetBlendShapeWeight(index) : 0.0f;
    });
}

// Index and weight are both forwarded unchanged, with no clamping at this level.
void SkinnedMeshRenderer_SetBlendShapeWeight(ScriptingObjectPtr self, int32_t index, float value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (SkinnedMeshRenderer* r = BindingSelf<SkinnedMeshRenderer>(self, exception))
            r->SetBlendShapeWeight(index, value);
    });
}
} // namespace

// Each entry ties the name a script calls to one function above. The functions have internal
// linkage, so they must be registered in this source file. The compiler can't check the text
// against the script side: a renamed script method needs its string changed too.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::get_enabled", Renderer_get_enabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::set_enabled", Renderer_set_enabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::get_isVisible", Renderer_get_isVisible)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::get_sortingLayerID", Renderer_get_sortingLayerID)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::get_sortingOrder", Renderer_get_sortingOrder)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::GetMaterial", Renderer_GetMaterial)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::GetSharedMaterial", Renderer_GetSharedMaterial)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::SetMaterial", Renderer_SetMaterial)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::GetMaterialArray", Renderer_GetMaterialArray)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::Internal_SetPropertyBlock", Renderer_Internal_SetPropertyBlock)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::Internal_GetPropertyBlock", Renderer_Internal_GetPropertyBlock)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Renderer::get_bounds_Injected", Renderer_get_bounds_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MeshFilter::get_sharedMesh", MeshFilter_get_sharedMesh)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MeshFilter::set_sharedMesh", MeshFilter_set_sharedMesh)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MeshFilter::get_mesh", MeshFilter_get_mesh)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MeshFilter::set_mesh", MeshFilter_set_mesh)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SkinnedMeshRenderer::get_sharedMesh", SkinnedMeshRenderer_get_sharedMesh)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SkinnedMeshRenderer::set_sharedMesh", SkinnedMeshRenderer_set_sharedMesh)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SkinnedMeshRenderer::GetBlendShapeWeight", SkinnedMeshRenderer_GetBlendShapeWeight)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SkinnedMeshRenderer::SetBlendShapeWeight", SkinnedMeshRenderer_SetBlendShapeWeight)
