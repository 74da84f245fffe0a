// The material side of a renderer's node: kept with the renderers, above
// the material runtime the device layer does not link.
#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Threads/Thread.h"

void BaseRenderer::FillRenderNodeMaterials(PageAllocatedList& pageList, RenderNode& node) const
{
    const uint32_t n = GetMaterialCount();
    node.materialCount = static_cast<int32_t>(n);
    if (node.materialCount < 1)
    {
        node.materials = nullptr;
        return;
    }
    node.materials = static_cast<RenderNodeMaterial*>(AllocateFromPageList(pageList, sizeof(RenderNodeMaterial) * n, alignof(RenderNodeMaterial)));
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t id = GetMaterialID(i);
        // The main thread loads a material not read from its file yet (a
        // prefab's material nothing dereferenced), as any reference to it
        // would; a worker only finds loaded ones and defers the rest.
        const bool mainThread = CurrentThreadIsMainThread();
        Material* material = id != 0 ? dynamic_cast<Material*>(Object::IDToPointer(id, !mainThread)) : nullptr;
        int32_t queue = -1;
        if (material != nullptr)
            queue = material->GetCustomRenderQueue();
        else if (mainThread)
            material = Material::GetDefaultMaterial();
        // A worker cannot create the default material: the slot stays empty
        // and drawing falls back to the default.
        SharedMaterialData* shared = nullptr;
        if (material != nullptr)
        {
            // Workers only take built data; building belongs to the main thread.
            shared = material->TryAcquireSharedMaterialData();
            if (shared == nullptr && mainThread)
                shared = material->AcquireSharedMaterialData();
        }
        node.materials[i].sharedMaterial = shared;
        node.materials[i].customRenderQueue = queue;
    }
}

bool BaseRenderer::AreAllMaterialsReady() const
{
    const uint32_t n = GetMaterialCount();
    for (uint32_t i = 0; i < n; ++i)
    {
        const int32_t id = GetMaterialID(i);
        if (id == 0)
            continue;
        const Material* material = dynamic_cast<const Material*>(Object::IDToPointer(id, true));
        if (material == nullptr || !material->IsSharedMaterialDataReady())
            return false;
    }
    return true;
}
