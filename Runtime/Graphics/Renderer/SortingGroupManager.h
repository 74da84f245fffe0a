// Keeps the list of sorting groups (each gathers the renderers below a game
// object so they sort as one unit), re-sorts the groups whose members
// changed, and makes one sorting record per top-level group each frame.
// No sorting-group component exists yet: the list stays empty until one
// adds itself, and renderers always end up without a group.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Math/Vector3.h"

class GameObject;

// What the manager reads of a group.
class SortingGroupEntry
{
public:
    virtual ~SortingGroupEntry() {}
    virtual bool IsActiveAndEnabled() const = 0;
    virtual void Resort() = 0;
    virtual Vector3f GetWorldPosition() const = 0;

    uint32_t id = kNoSortingGroup;
    uint32_t enclosingID = kNoSortingGroup;
    int32_t packedSortingValue = 0;  // low and high signed 16-bit halves
    uint8_t usable = 0;
    uint8_t dirty = 0;
    SortingGroupEntry* dirtyPrev = nullptr;
    SortingGroupEntry* dirtyNext = nullptr;
    bool queued = false;
};

struct SortingGroupRecord
{
    float position[3];
    float scale[3];
    uint32_t sortKey;
};
static_assert(sizeof(SortingGroupRecord) == 28, "render-queue sorting reads 28-byte records");

// The key of a packed sorting value: low half above, high half below.
uint32_t SortingGroupKey(int32_t packedSortingValue);

class SortingGroupManager
{
public:
    // The group takes the next id.
    void AddGroup(SortingGroupEntry& group);
    void RemoveGroup(SortingGroupEntry& group);
    size_t GetGroupCount() const { return m_Groups.size(); }

    void Update();
    void CopyRecords(std::vector<SortingGroupRecord>& out) const { out = m_Records; }
    void UpdateRendererSortingGroup(BaseRenderer& renderer);
    void ClearRendererSortingGroup(BaseRenderer& renderer);
    void MarkGroupDirty(uint32_t id);
    const SortingGroupEntry* GetFirstDirty() const { return m_DirtyHead; }

private:
    void Unqueue(SortingGroupEntry& group);
    void QueueAtFront(SortingGroupEntry& group);

    std::vector<SortingGroupEntry*> m_Groups;
    std::vector<SortingGroupRecord> m_Records;
    SortingGroupEntry* m_DirtyHead = nullptr;
};

SortingGroupManager& GetSortingGroupManager();
