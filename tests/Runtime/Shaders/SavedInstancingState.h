// The process's instancing limits and flags, taken when made and put back
// when gone: cases that set their own capabilities leave the next ones the
// capabilities the capability step gave.
#pragma once
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/InstancingLayout.h"

struct SavedInstancingState
{
    SavedInstancingState() : caps(GetInstancingCaps()), flags(GetInstancingCapsFlags()) {}
    ~SavedInstancingState()
    {
        GetInstancingCaps() = caps;
        SetInstancingCapsFlags(flags);
    }
    SavedInstancingState(const SavedInstancingState&) = delete;
    SavedInstancingState& operator=(const SavedInstancingState&) = delete;

    InstancingCaps caps;
    int32_t flags;
};
