// The manager's view of the engine's renderers and cameras: which textures a
// renderer samples and at what texel density, its bounds and activity, and
// the render manager's cameras.
#include <cmath>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/TextureStreaming/TextureStreamingManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// A renderer without a game object counts as inactive; the null test has to stay first because the
// next check dereferences the pointer.
bool RendererActive(Renderer* r)
{
    GameObject* go = r->GetGameObjectPtr();
    return go != nullptr && go->IsActive() && r->GetEnabled();
}

void RendererBounds(Renderer* r, float centre[3], float extents[3])
{
    const AABB& box = r->GetWorldAABB();
    centre[0] = box.center.x;
    centre[1] = box.center.y;
    centre[2] = box.center.z;
    extents[0] = box.extent.x;
    extents[1] = box.extent.y;
    extents[2] = box.extent.z;
}

// The mesh filter is asked first. When its mesh ID resolves to nothing or to another type, the
// search falls through to a skinned renderer on the same game object instead of giving up.
Mesh* RendererMesh(Renderer* r)
{
    GameObject* go = r->GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    if (MeshFilter* filter = go->QueryComponent<MeshFilter>())
    {
        Object* o = InstanceIDToObject(filter->GetSharedMeshID());
        if (o != nullptr && o->Is<Mesh>())
            return static_cast<Mesh*>(o);
    }
    if (SkinnedMeshRenderer* skinned = go->QueryComponent<SkinnedMeshRenderer>())
        return skinned->GetMesh();
    return nullptr;
}

// Takes rows 0 to 2 of the column, so for columns 0 to 2 it gives the scale along that local axis
// even when the matrix also rotates: (0, 3, 4) gives 5. Mirroring is lost, as the result is never
// negative.
float ColumnLength(const Matrix4x4f& m, int column)
{
    const float x = m.Get(0, column), y = m.Get(1, column), z = m.Get(2, column);
    return std::sqrt(x * x + y * y + z * z);
}

// Appends to `out` without clearing it. True can still mean that nothing was added, for example
// for a mesh with neither UV channel; false is kept for the missing mesh.
bool CollectTextures(Renderer* r, std::vector<StreamingTextureUse>& out)
{
    Mesh* mesh = RendererMesh(r);
    if (mesh == nullptr)
        return false;
    const Matrix4x4f m = r->GetRenderingLocalToWorldMatrix();
    const float scale = ColumnLength(m, 0) * ColumnLength(m, 1) * ColumnLength(m, 2);
    const uint32_t channels = mesh->GetChannelMask();
    const bool uv0 = (channels & (1u << kVertexChannelTexCoord0)) != 0;
    const bool uv1 = (channels & (1u << (kVertexChannelTexCoord0 + 1))) != 0;
    if (uv0)
    {
        const float metric = mesh->GetMeshMetric(0) * scale;
        for (uint32_t i = 0; i < r->GetMaterialCount(); ++i)
        {
            // A material slot whose ID no longer resolves is skipped alone; the remaining slots
            // still contribute.
            Object* o = InstanceIDToObject(r->GetMaterial(i));
            if (o == nullptr || !o->Is<Material>())
                continue;
            // Entries go out unfiltered, so a texture used by two materials appears twice, each
            // time with its own tiling.
            for (const auto& entry : static_cast<Material*>(o)->GetSavedProperties().m_TexEnvs)
                out.push_back({entry.second.m_Texture, entry.second.m_Scale.x, entry.second.m_Scale.y, metric});
        }
    }
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    // An index at or past the end of the list means the renderer has no lightmap, so this test
    // also guards the access below.
    if ((uv0 || uv1) && lightmaps != nullptr && r->GetLightmapIndex() < lightmaps->GetLightmaps().size())
    {
        const LightmapData& entry = lightmaps->GetLightmaps()[r->GetLightmapIndex()];
        const float* st = r->GetLightmapST();
        // Lightmaps are measured on the second UV channel when the mesh has one, otherwise on the
        // first.
        const float metric = mesh->GetMeshMetric(uv1 ? 1 : 0) * scale;
        for (int32_t id : {entry.m_Lightmap, entry.m_DirLightmap, entry.m_ShadowMask})
            out.push_back({id, st[0], st[1], metric});
    }
    return true;
}

int32_t RendererIndex(const Renderer* r) { return r->GetTextureStreamingIndex(); }
void SetRendererIndex(Renderer* r, int32_t index) { r->SetTextureStreamingIndex(index); }

// The type check comes before the cast, so an ID that now belongs to another kind of object gives
// null.
Renderer* RendererFromID(int32_t id)
{
    Object* o = InstanceIDToObject(id);
    return o != nullptr && o->Is<Renderer>() ? static_cast<Renderer*>(o) : nullptr;
}

void SceneRenderers(std::vector<Renderer*>& out)
{
    std::vector<Object*> all;
    Object::FindObjectsOfType(TypeOf<Renderer>(), all);
    // The search can also return renderers outside the scene; these are dropped here.
    for (Object* o : all)
        if (static_cast<Renderer*>(o)->IsInScene())
            out.push_back(static_cast<Renderer*>(o));
}

void AddCameras(const std::vector<int32_t>& ids, dynamic_array<StreamingCamera>& out)
{
    for (int32_t id : ids)
    {
        Object* o = InstanceIDToObject(id);
        if (o == nullptr || !o->Is<Camera>())
            continue;
        Camera* camera = static_cast<Camera*>(o);
        GameObject* go = camera->GetGameObjectPtr();
        Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
        // Without a transform there is no position to measure from, so the camera is left out.
        if (t == nullptr)
            continue;
        StreamingCamera c;
        const Vector3f p = t->GetPosition();
        c.position[0] = p.x;
        c.position[1] = p.y;
        c.position[2] = p.z;
        c.fieldOfView = camera->GetFieldOfView();
        float rect[4];
        camera->GetScreenViewportRect(rect);
        // The conversion cuts off the fraction: a height of 719.6 becomes 719.
        c.viewportHeight = int32_t(rect[3]);
        out.push_back(c);
    }
}

void SceneCameras(dynamic_array<StreamingCamera>& out)
{
    RenderManager& manager = GetRenderManager();
    AddCameras(manager.GetOnScreenCameras(), out);
    AddCameras(manager.GetOffScreenCameras(), out);
}

// Filled by position, so the order must follow the struct's fields.
const TextureStreamingSceneSource s_Source = {&RendererActive, &RendererBounds, &CollectTextures, &RendererIndex,
                                              &SetRendererIndex, &RendererFromID, &SceneRenderers, &SceneCameras};


// The manager is looked up on each call because it can be null before registration and after
// clean-up; the change is then ignored.
void MaterialTexturesChanged(int32_t owner)
{
    if (TextureStreamingManager* manager = GetTextureStreamingManager())
        manager->OnMaterialTexturesChanged(owner);
}
} // namespace

void InstallMaterialStreamingRefresh(bool install)
{
    SetMaterialStreamingRefresh(install ? &MaterialTexturesChanged : nullptr);
}

// The manager stores this as a reference, so the table must outlive it, which its static storage
// provides.
const TextureStreamingSceneSource& GetEngineStreamingSceneSource()
{
    return s_Source;
}
