/*
 * Registers the renderer classes and MeshFilter with the object system and hands over the
 * functions that set up and tear down each class. It also installs the query through which a new
 * collider gets the bounds of the renderer beside it. The class functions are only passed on as
 * pointers here, and field renames for older data are registered from within them.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/SafeBinaryReader.h"

namespace
{
// The bounds a collider added beside a renderer fits itself to: a mesh or
// skinned renderer's local bounds while it has a mesh.
bool RendererBoundsForCollider(GameObject& gameObject, ColliderRendererBounds& out)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    // On every false return the output is left as it was, so the caller may use it only after
    // true.
    if (renderer == nullptr)
        return false;
    const MeshRenderer* meshRenderer = dynamic_cast<MeshRenderer*>(renderer);
    const SkinnedMeshRenderer* skinned = dynamic_cast<SkinnedMeshRenderer*>(renderer);
    // Only mesh and skinned renderers can pass; any other kind leaves both casts null and gives no
    // bounds.
    const bool hasMesh = (meshRenderer != nullptr && meshRenderer->GetCachedMesh() != nullptr) ||
                         (skinned != nullptr && skinned->GetMesh() != nullptr);
    if (!hasMesh)
        return false;
    // This call brings the renderer up to date before returning its bounds, which is why the
    // renderer is not held as const.
    const AABB& local = renderer->GetLocalAABB();
    out.local.center = local.center;
    out.local.extent = local.extent;
    out.staticallyBatched = renderer->IsStaticallyBatched();
    return true;
}

void RendererClassInit()
{
    Renderer::InitializeClass();
}

void RendererClassCleanup()
{
    // The shared identity transform goes first, before the class's own cleanup.
    Renderer::DestroyIdentityTransform();
    Renderer::CleanupClass();
}

void MeshRendererClassInit()
{
    MeshRenderer::InitializeClass();
}

void MeshRendererClassCleanup()
{
    MeshRenderer::CleanupClass();
}

void SkinnedMeshRendererClassInit()
{
    // Old data named the mesh "m_LodMesh"; the "m_Animation" flag's field
    // is gone, so its value is dropped.
    RegisterSerializedFieldRename("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterSerializedFieldRename("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    SkinnedMeshRenderer::InitializeClass();
    // Registered last and unregistered first in the cleanup below, so the binding exists only
    // while the class is set up.
    RegisterBlendshapePropertyBinding();
}

void SkinnedMeshRendererClassCleanup()
{
    UnregisterBlendshapePropertyBinding();
    SkinnedMeshRenderer::CleanupClass();
}

void MeshFilterClassInit()
{
    MeshFilter::InitializeClass();
    // Renames are keyed by class name, so the entry made for SkinnedMeshRenderer does not cover
    // this class.
    RegisterSerializedFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
}
}

void RegisterRendererClasses()
{
    static uint32_t s_RegisteredIn = 0;
    // The static keeps its value between calls for this check; a false result leaves everything
    // below undone.
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterMeshClass();
    SetColliderRendererBoundsQuery(&RendererBoundsForCollider);
    // Renderer is abstract, so it gets a null factory where the classes below pass one. It is
    // registered ahead of the two classes that name it as their base.
    RegisterObjectClass(&Renderer::s_TypeRecord, {"Renderer", "", 25, TypeOf<Zeruz::Component>(), true, false}, nullptr, sizeof(Renderer), "Core",
        nullptr, &RendererClassInit, &RendererClassCleanup);
    RegisterObjectClass(&MeshRenderer::s_TypeRecord, {"MeshRenderer", "", 23, TypeOf<Renderer>(), false, false}, &ProduceObjectOfClass<MeshRenderer>,
        sizeof(MeshRenderer), "Core", nullptr, &MeshRendererClassInit, &MeshRendererClassCleanup);
    RegisterObjectClass(&SkinnedMeshRenderer::s_TypeRecord, {"SkinnedMeshRenderer", "", 137, TypeOf<Renderer>(), false, false},
        &ProduceObjectOfClass<SkinnedMeshRenderer>, sizeof(SkinnedMeshRenderer), "Core", nullptr, &SkinnedMeshRendererClassInit,
        &SkinnedMeshRendererClassCleanup);
    // MeshFilter derives from Component, not Renderer, and is registered without a cleanup
    // function.
    RegisterObjectClass(&MeshFilter::s_TypeRecord, {"MeshFilter", "", 33, TypeOf<Zeruz::Component>(), false, true}, &ProduceObjectOfClass<MeshFilter>,
        sizeof(MeshFilter), "Core", nullptr, &MeshFilterClassInit);
}
