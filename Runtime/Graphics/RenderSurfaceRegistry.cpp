/*
 * Keeps two lookups for the render side: from a device surface to the texture that owns it, and
 * from a camera ID to the renderers queued for that camera alone. Surface entries are plain
 * pointers, put in by RenderTexture::CreateInternal and taken out by
 * RenderTexture::ReleaseSurfaces before the surfaces are destroyed. The per-camera map owns its
 * lists, and a list lets its entries go through their release callbacks. Both singletons sit in
 * file-scope pointers, so the surface registry getter returns null outside its create and destroy
 * calls.
 */
#include "Runtime/Graphics/RenderSurfaceRegistry.h"

#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/StaticInitializer.h"

void RenderSurfaceRegistry::Set(RenderSurfaceBase* surface, RenderTexture* texture)
{
    if (surface == nullptr)
        return;
    m_Map[surface] = texture;
}

void RenderSurfaceRegistry::Remove(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        m_Map.erase(surface);
}

RenderTexture* RenderSurfaceRegistry::Find(const RenderSurfaceBase* surface) const
{
    if (surface == nullptr)
        return nullptr;
    auto it = m_Map.find(const_cast<RenderSurfaceBase*>(surface));
    return it != m_Map.end() ? it->value() : nullptr;
}

namespace
{
RenderSurfaceRegistry* s_SurfaceRegistry = nullptr;
PerCameraIntermediateRenderers* s_PerCameraRenderers = nullptr;
} // namespace

RenderSurfaceRegistry* GetRenderSurfaceRegistry() { return s_SurfaceRegistry; }

void CreateRenderSurfaceRegistry()
{
    if (s_SurfaceRegistry == nullptr)
        s_SurfaceRegistry = new RenderSurfaceRegistry();
}

void DestroyRenderSurfaceRegistry()
{
    delete s_SurfaceRegistry;
    s_SurfaceRegistry = nullptr;
}

bool IntermediateRendererList::Add(const IntermediateRendererEntry& entry)
{
    // A refused entry stays with the caller: its release callback is not run here.
    if (m_Culled)
        return false;
    m_Entries.push_back(entry);
    return true;
}

void IntermediateRendererList::Resize(size_t count)
{
    while (m_Entries.size() > count)
    {
        // Copied and popped before the callback runs, so the list no longer holds the entry while
        // it is being let go. Entries go newest first.
        const IntermediateRendererEntry e = m_Entries.back();
        m_Entries.pop_back();
        if (e.release != nullptr)
            e.release(e.renderer);
    }
    // Only emptying the list reopens it for Add; shrinking to a non-zero count leaves the culled
    // state as it was.
    if (count == 0)
        m_Culled = false;
}

PerCameraIntermediateRenderers::~PerCameraIntermediateRenderers()
{
    for (auto& bucket : m_Map)
        delete bucket.value();
    m_Map.clear();
}

IntermediateRendererList& PerCameraIntermediateRenderers::GetOrCreate(int32_t cameraID)
{
    // A new camera's slot starts out null and is filled through the reference. The map holds
    // pointers, so a returned list keeps its address until it is deleted.
    IntermediateRendererList*& list = m_Map[cameraID];
    if (list == nullptr)
        list = new IntermediateRendererList();
    return *list;
}

IntermediateRendererList* PerCameraIntermediateRenderers::Find(int32_t cameraID)
{
    auto it = m_Map.find(cameraID);
    return it != m_Map.end() ? it->value() : nullptr;
}

void PerCameraIntermediateRenderers::Remove(int32_t cameraID)
{
    auto it = m_Map.find(cameraID);
    if (it == m_Map.end())
        return;
    // The list's destructor runs Resize(0), which releases the entries still in it.
    delete it->value();
    m_Map.erase(it);
}

void PerCameraIntermediateRenderers::Clear(int32_t cameraID, size_t first)
{
    if (IntermediateRendererList* list = Find(cameraID))
        list->Resize(first);
}

void PerCameraIntermediateRenderers::ClearAll()
{
    for (auto& bucket : m_Map)
        bucket.value()->Resize(0);
}

PerCameraIntermediateRenderers& GetPerCameraIntermediateRenderers()
{
    // Made on first use when start-up has not run (tests, tools).
    if (s_PerCameraRenderers == nullptr)
        s_PerCameraRenderers = new PerCameraIntermediateRenderers();
    return *s_PerCameraRenderers;
}

void CollectSceneRenderers(std::vector<Object*>& out)
{
    const RuntimeTypeRecord* type = FindTypeByName("Renderer");
    if (type == nullptr)
        return;
    std::vector<Object*> found;
    Object::FindObjectsOfType(type, found);
    out.reserve(out.size() + found.size());
    for (Object* o : found)
        if (!o->IsPersistent())
            out.push_back(o);
}

namespace
{
void CreatePerCameraRenderers(void*) { GetPerCameraIntermediateRenderers(); }
void DestroyPerCameraRenderers(void*)
{
    delete s_PerCameraRenderers;
    s_PerCameraRenderers = nullptr;
}
} // namespace
ZERUZ_STATIC_INITIALIZER(s_PerCameraIntermediateRenderers, CreatePerCameraRenderers, DestroyPerCameraRenderers, 0, nullptr);
