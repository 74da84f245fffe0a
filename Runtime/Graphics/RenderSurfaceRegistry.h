// Render-side registries on the engine's open-addressing map: the render
// surface registry (device surface -> owning render texture), created and
// destroyed with the graphics device, and the per-camera lists of
// intermediate renderers that script and UI drawing fill.
//
// Thread rule: main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Utilities/open_hash_map.h"

struct RenderSurfaceBase;
class RenderTexture;

// Pointer keys hash by one multiplication.
struct RenderSurfacePointerHash
{
    uint32_t operator()(const RenderSurfaceBase* key) const { return uint32_t(reinterpret_cast<uintptr_t>(key) * 0x5497FDB5u); }
};

class RenderSurfaceRegistry
{
public:
    void Set(RenderSurfaceBase* surface, RenderTexture* texture);
    void Remove(RenderSurfaceBase* surface);
    RenderTexture* Find(const RenderSurfaceBase* surface) const;
    size_t size() const { return m_Map.size(); }
    uint32_t bucket_count() const { return m_Map.bucket_count(); }

private:
    open_hash_map<RenderSurfaceBase*, RenderTexture*, RenderSurfacePointerHash> m_Map{kMemRenderer};
};

// One intermediate renderer drawn by a single camera; the camera work
// supplies what it is and how it is let go.
struct IntermediateRendererEntry
{
    void* renderer = nullptr;
    void (*release)(void* renderer) = nullptr;
    float bounds[6] = {};
};

class IntermediateRendererList
{
public:
    ~IntermediateRendererList() { Resize(0); }
    // False once culling ran: the list refuses new entries.
    bool Add(const IntermediateRendererEntry& entry);
    // Shrinks to `count` entries, releasing those beyond it.
    void Resize(size_t count);
    size_t size() const { return m_Entries.size(); }
    const IntermediateRendererEntry& operator[](size_t i) const { return m_Entries[i]; }
    void SetCulled(bool culled) { m_Culled = culled; }

private:
    std::vector<IntermediateRendererEntry> m_Entries;
    bool m_Culled = false;
};

class PerCameraIntermediateRenderers
{
public:
    PerCameraIntermediateRenderers() = default;
    ~PerCameraIntermediateRenderers();
    PerCameraIntermediateRenderers(const PerCameraIntermediateRenderers&) = delete;
    PerCameraIntermediateRenderers& operator=(const PerCameraIntermediateRenderers&) = delete;

    IntermediateRendererList& GetOrCreate(int32_t cameraID);
    IntermediateRendererList* Find(int32_t cameraID);
    void Remove(int32_t cameraID);
    void Clear(int32_t cameraID, size_t first);
    void ClearAll();
    size_t size() const { return m_Map.size(); }
    uint32_t bucket_count() const { return m_Map.bucket_count(); }

private:
    open_hash_map<int32_t, IntermediateRendererList*> m_Map{kMemRenderer};
};

// Created at engine start-up by a static initialiser, destroyed at shut-down.
PerCameraIntermediateRenderers& GetPerCameraIntermediateRenderers();

class Object;
// Appends every live renderer of the scenes (objects of the class named
// "Renderer" and its subclasses, persistent ones left out), in the order the
// object registry finds them.
void CollectSceneRenderers(std::vector<Object*>& out);
