// The check that every program of a subshader lays out its per-draw
// constant buffer the same way, with the built-in per-object values in whole
// groups of a fixed table, each group at one offset.
#pragma once
#include <cstdint>

#include "Runtime/Strings/String.h"

struct ValueParam;

inline constexpr int kPerDrawGroupCount = 9;
inline constexpr int kPerDrawRowSlots = 64;

// What a subshader keeps: reason 1 not analysed yet, 0 compatible, else a
// reason code.
struct PerDrawLayoutResult
{
    uint32_t groupMask = 0;
    int32_t bufferSize = -1;
    int32_t groupOffsets[kPerDrawGroupCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t reason = 1;
};
void ResetPerDrawLayoutResult(PerDrawLayoutResult& result);

class PerDrawLayoutState
{
public:
    PerDrawLayoutState() { Reset(); }
    void Reset();
    void SetBufferSize(int32_t size);
    void AddMember(const ValueParam& member);
    bool ResolveGroupOffsets(int32_t offsets[kPerDrawGroupCount]) const;

    struct Slot
    {
        int32_t group, entry, rowOffset;
    };
    uint32_t groupMask;
    int32_t reason;
    core::string reasonName;
    int32_t bufferSize;
    Slot slots[kPerDrawRowSlots];
};

// The group of a built-in per-draw member (and its entry index), or -1.
int FindBuiltinPerDrawEntry(PerDrawLayoutState& state, const ValueParam& member, int& entryIndex);
bool IsBuiltinPerDrawName(const char* name);
