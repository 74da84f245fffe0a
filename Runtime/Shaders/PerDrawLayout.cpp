/*
 * Gathers the members of a subshader's per-draw constant buffers into one map of 16-byte rows and
 * checks that the built-in ones agree from program to program. The buffer size has to be set
 * before members are added, because a built-in member is tested against it. The first failure
 * stores a reason code, after which further members are ignored. At the end the filled rows are
 * turned into one start offset for each group, or the layout is refused.
 */
#include "Runtime/Shaders/PerDrawLayout.h"

#include <cstring>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"

namespace
{
struct PerDrawEntry
{
    const char* name;
    int rows;
};
struct PerDrawGroup
{
    PerDrawEntry entries[7];
    int count;
};
const PerDrawGroup kBuiltinPerDrawGroups[kPerDrawGroupCount] = {
    {{{"zeruz_ObjectToWorld", 4}, {"zeruz_WorldToObject", 4}, {"zeruz_LODFade", 1}, {"zeruz_WorldTransformParams", 1},
         {"zeruz_RenderingLayer", 1}},
        5},
    {{{"zeruz_LightmapST", 1}, {"zeruz_DynamicLightmapST", 1}}, 2},
    {{{"zeruz_SHAr", 1}, {"zeruz_SHAg", 1}, {"zeruz_SHAb", 1}, {"zeruz_SHBr", 1}, {"zeruz_SHBg", 1}, {"zeruz_SHBb", 1},
         {"zeruz_SHC", 1}},
        7},
    {{{"zeruz_ProbeVolumeParams", 1}, {"zeruz_ProbeVolumeWorldToObject", 4}, {"zeruz_ProbeVolumeSizeInv", 1},
         {"zeruz_ProbeVolumeMin", 1}},
        4},
    {{{"zeruz_ProbesOcclusion", 1}}, 1},
    {{{"zeruz_MatrixPreviousM", 4}, {"zeruz_MatrixPreviousMI", 4}, {"zeruz_MotionVectorsParams", 1}}, 3},
    {{{"zeruz_SpecCube0_HDR", 1}}, 1},
    {{{"zeruz_SpecCube1_HDR", 1}}, 1},
    {{{"zeruz_LightIndicesOffsetAndCount", 1}, {"zeruz_4LightIndices0", 1}, {"zeruz_4LightIndices1", 1}}, 3},
};

const char* MemberName(const ValueParam& member)
{
    FastPropertyName name;
    name.index = member.nameId;
    return name.GetName();
}

// Overwrites an earlier reason; AddMember stops once a reason is set, which keeps the first
// failing member's name.
void SetReason(PerDrawLayoutState& state, int reason, const char* name)
{
    state.reason = reason;
    state.reasonName = name != nullptr ? name : "";
}
}  // namespace

// Leaves reason as it is, so the caller sets that separately.
void ResetPerDrawLayoutResult(PerDrawLayoutResult& result)
{
    result.groupMask = 0;
    result.bufferSize = -1;
    for (int32_t& offset : result.groupOffsets)
        offset = -1;
}

void PerDrawLayoutState::Reset()
{
    // Entry -1 marks a free row; group 0 is a real group and could not serve as the mark.
    for (Slot& slot : slots)
        slot = {0, -1, -1};
    reason = 0;
    reasonName.clear();
    bufferSize = 0;
    groupMask = 0;
}

void PerDrawLayoutState::SetBufferSize(int32_t size)
{
    // Size 0 means none recorded yet; the first size becomes the one later programs must match.
    if (bufferSize == 0)
        bufferSize = size;
    else if (size != bufferSize)
        SetReason(*this, 7, "");
}

int FindBuiltinPerDrawEntry(PerDrawLayoutState& state, const ValueParam& member, int& entryIndex)
{
    const char* name = MemberName(member);
    for (int g = 0; g < kPerDrawGroupCount; ++g)
    {
        for (int e = 0; e < kBuiltinPerDrawGroups[g].count; ++e)
        {
            const PerDrawEntry& entry = kBuiltinPerDrawGroups[g].entries[e];
            if (std::strcmp(entry.name, name) != 0)
                continue;
            // The search goes on after a mismatch, but names occur once in the table, so the
            // result is -1 with the reason set.
            if (member.dataType != 0)
            {
                SetReason(state, 2, name);
                continue;
            }
            if ((member.columns == 3 || member.columns == 4) && member.rows == entry.rows)
            {
                entryIndex = e;
                return g;
            }
            SetReason(state, 3, name);
        }
    }
    return -1;
}

bool IsBuiltinPerDrawName(const char* name)
{
    if (name == nullptr)
        return false;
    for (const PerDrawGroup& group : kBuiltinPerDrawGroups)
        for (int e = 0; e < group.count; ++e)
            if (std::strcmp(group.entries[e].name, name) == 0)
                return true;
    return false;
}

void PerDrawLayoutState::AddMember(const ValueParam& member)
{
    if (reason != 0)
        return;
    // Comes before the name lookup, so a member of another type fails the layout even if it is not
    // built-in.
    if (member.dataType != 0 && member.dataType != 1 && member.dataType != 5)
    {
        SetReason(*this, 12, MemberName(member));
        return;
    }
    int entry = -1;
    const int group = FindBuiltinPerDrawEntry(*this, member, entry);
    if (group < 0)
        return;
    if (member.index % 16 != 0)
    {
        SetReason(*this, 4, MemberName(member));
        return;
    }
    const int rows = kBuiltinPerDrawGroups[group].entries[entry].rows;
    // Summed in 64 bits so a large index cannot overflow. Four rows at byte 64 need a buffer of at
    // least 128 bytes.
    if (int64_t(member.index) + 16 * int64_t(rows) > bufferSize)
    {
        SetReason(*this, 5, MemberName(member));
        return;
    }
    const int first = member.index / 16;
    const int end = first + rows;
    if (first < 0 || end > kPerDrawRowSlots || rows < 1)
        return;
    int rowsBefore = 0;
    for (int e = 0; e < entry; ++e)
        rowsBefore += kBuiltinPerDrawGroups[group].entries[e].rows;
    for (int i = first; i < end; ++i)
    {
        // The row's byte offset inside its group. zeruz_WorldToObject follows four rows, so at
        // byte 64 it fills slots 4 to 7 with offsets 64 to 112.
        const int expected = 16 * rowsBefore + 16 * (i - first);
        Slot& slot = slots[i];
        if (slot.entry == -1)
        {
            slot = {group, entry, expected};
            groupMask |= 1u << group;
        }
        else if (slot.group != group || slot.entry != entry || slot.rowOffset != expected)
            SetReason(*this, 6, MemberName(member));
    }
}

bool PerDrawLayoutState::ResolveGroupOffsets(int32_t offsets[kPerDrawGroupCount]) const
{
    for (int g = 0; g < kPerDrawGroupCount; ++g)
        offsets[g] = -1;
    for (int s = 0; s < kPerDrawRowSlots; ++s)
    {
        const Slot& slot = slots[s];
        if (slot.entry == -1)
            continue;
        // Slot 8 holding zeruz_LODFade (offset 128) puts the group at 0. A negative base means the
        // group would begin before the buffer.
        const int base = 16 * s - slot.rowOffset;
        if (base < 0)
            return false;
        // All members of a group must give the same base, or a group could not be written as one
        // block.
        if (offsets[slot.group] == -1)
            offsets[slot.group] = base;
        else if (offsets[slot.group] != base)
            return false;
    }
    return true;
}
