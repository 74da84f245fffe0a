// The least renderer scene: the list of renderers that may render, one cull
// entry and one world box per renderer, indexed by the scene handle.  While
// culling holds the lock, additions wait and removals only mark the entry.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"

enum SceneCullEntryFlags : uint32_t
{
    kSceneEntryLODGroupMask = 0x0FFFFFFFu,
    kSceneEntryWillRenderObject = 1u << 28,
    kSceneEntryMarkedForRemoval = 1u << 29,
    kSceneEntryCastShadowsShift = 30,
};

struct SceneCullEntry
{
    BaseRenderer* renderer = nullptr;
    uint32_t layer = 0;
    uint64_t sceneMask = 0;
    uint32_t flags = 0;
    uint8_t lodMask = 0;
    uint8_t dynamicOccludee = 0;
    uint16_t lodManagerIndex = 0;
};

class RendererScene
{
public:
    // Answers the handle, or -1 while locked (the request is kept).
    int AddRenderer(BaseRenderer* renderer, uint32_t layer, uint64_t sceneMask);
    void RemoveRenderer(int handle);
    // Drops a request made while locked.
    void CancelPendingAdd(BaseRenderer* renderer);
    bool HasPendingAdd(const BaseRenderer* renderer) const;

    void Lock() { m_Locked = true; }
    // Compacts marked entries; pending renderers are left to register again.
    void Unlock();
    bool IsLocked() const { return m_Locked; }

    size_t GetEntryCount() const { return m_Entries.size(); }
    SceneCullEntry& GetEntry(int handle) { return m_Entries[static_cast<size_t>(handle)]; }
    const SceneCullEntry& GetEntry(int handle) const { return m_Entries[static_cast<size_t>(handle)]; }
    AABB& GetBounds(int handle) { return m_Bounds[static_cast<size_t>(handle)]; }
    const std::vector<BaseRenderer*>& GetPendingAdds() const { return m_Pending; }

    // Set by the renderer that owns a handle when entries move.
    typedef void (*HandleMovedCallback)(BaseRenderer* renderer, int newHandle);
    void SetHandleMovedCallback(HandleMovedCallback callback) { m_HandleMoved = callback; }

private:
    std::vector<SceneCullEntry> m_Entries;
    std::vector<AABB> m_Bounds;
    std::vector<BaseRenderer*> m_Pending;
    bool m_Locked = false;
    HandleMovedCallback m_HandleMoved = nullptr;
};

RendererScene& GetRendererScene();
