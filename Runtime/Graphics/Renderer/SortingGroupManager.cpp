/*
 * Keeps sorting groups in a dense array indexed by id, beside a linked list, threaded through the
 * entries, of groups awaiting a re-sort. MarkGroupDirty queues a group; Update drains that list
 * through Resort, then writes records for groups that no other encloses. Both structures hold
 * plain pointers, so an entry must be removed before it is destroyed.
 */
#include "Runtime/Graphics/Renderer/SortingGroupManager.h"

// Adding 32768 makes signed halves compare correctly as unsigned, with the low half deciding
// first. For 0x0001FFFF, lo is -1 and hi is 1, giving 0x7FFF8001, below the 0x80008000 of a zero
// input.
uint32_t SortingGroupKey(int32_t packedSortingValue)
{
    const int32_t lo = static_cast<int16_t>(static_cast<uint32_t>(packedSortingValue) & 0xFFFFu);
    const int32_t hi = static_cast<int16_t>(static_cast<uint32_t>(packedSortingValue) >> 16);
    return (static_cast<uint32_t>(lo + 32768) << 16) | static_cast<uint32_t>(hi + 32768);
}

void SortingGroupManager::AddGroup(SortingGroupEntry& group)
{
    group.id = static_cast<uint32_t>(m_Groups.size());
    m_Groups.push_back(&group);
}

void SortingGroupManager::RemoveGroup(SortingGroupEntry& group)
{
    Unqueue(group);
    if (group.id < m_Groups.size() && m_Groups[group.id] == &group)
    {
        // The last group takes the freed id.
        m_Groups[group.id] = m_Groups.back();
        // Ids must equal array positions: removing id 0 of three turns group 2 into group 0.
        m_Groups[group.id]->id = group.id;
        m_Groups.pop_back();
    }
    group.id = kNoSortingGroup;
}

void SortingGroupManager::Unqueue(SortingGroupEntry& group)
{
    if (!group.queued)
        return;
    if (group.dirtyPrev != nullptr)
        group.dirtyPrev->dirtyNext = group.dirtyNext;
    else
        m_DirtyHead = group.dirtyNext;
    if (group.dirtyNext != nullptr)
        group.dirtyNext->dirtyPrev = group.dirtyPrev;
    group.dirtyPrev = group.dirtyNext = nullptr;
    group.queued = false;
}

void SortingGroupManager::QueueAtFront(SortingGroupEntry& group)
{
    // Unlinking first lets a group already queued move to the front without being listed twice.
    Unqueue(group);
    group.dirtyNext = m_DirtyHead;
    if (m_DirtyHead != nullptr)
        m_DirtyHead->dirtyPrev = &group;
    m_DirtyHead = &group;
    group.queued = true;
}

void SortingGroupManager::MarkGroupDirty(uint32_t id)
{
    if (id == kNoSortingGroup || id >= m_Groups.size())
        return;
    SortingGroupEntry& g = *m_Groups[id];
    g.dirty = 1;
    if (g.id != kNoSortingGroup)
        QueueAtFront(g);
}

void SortingGroupManager::Update()
{
    if (m_Groups.empty())
        return;
    while (m_DirtyHead != nullptr)
    {
        SortingGroupEntry& g = *m_DirtyHead;
        // Unlinking advances m_DirtyHead, which is what lets the loop end.
        Unqueue(g);
        g.Resort();
        g.dirty = 0;
    }
    m_Records.resize(m_Groups.size());
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        const SortingGroupEntry& g = *m_Groups[i];
        if (g.enclosingID != kNoSortingGroup)
            continue;
        const Vector3f p = g.GetWorldPosition();
        m_Records[i] = SortingGroupRecord{{p.x, p.y, p.z}, {1, 1, 1}, SortingGroupKey(g.packedSortingValue)};
    }
}

void SortingGroupManager::UpdateRendererSortingGroup(BaseRenderer& renderer)
{
    const uint32_t id = renderer.GetSortingGroupID();
    if (id != kNoSortingGroup)
    {
        MarkGroupDirty(id);
        return;
    }
    // No sorting-group component is registered: nothing can enclose it.
    ClearRendererSortingGroup(renderer);
}

void SortingGroupManager::ClearRendererSortingGroup(BaseRenderer& renderer)
{
    for (int e = 0; e < renderer.GetSortingEntryCount(); ++e)
        renderer.SetSortingGroupID(kNoSortingGroup, e);
}

SortingGroupManager& GetSortingGroupManager()
{
    static SortingGroupManager s_Manager;
    return s_Manager;
}
