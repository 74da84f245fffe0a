#include "Classes/Input/ScriptBindings/TouchBindings.h"

#include <cstring>

#include "Classes/Input/TouchTracking.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
int32_t get_touchCount()
{
    return static_cast<int32_t>(GetTouchCount());
}

// The record is written to the out struct before an exception is raised.
void GetTouch_Injected(int32_t index, TouchPublicData* out)
{
    TouchPublicData record;
    std::memset(&record, 0, sizeof(record));
    const bool inRange = index >= 0 && static_cast<uint32_t>(index) < GetTouchCount();
    const bool copied = inRange && GetTouch(static_cast<uint32_t>(index), record);
    std::memcpy(out, &record, sizeof(record));
    if (!inRange)
        RaiseArgumentException("Index out of bounds.");
    if (!copied)
        RaiseArgumentException("Internal error.");
}

bool get_touchSupported() { return true; }
bool get_mousePresent() { return false; }
}  // namespace

void RegisterTouchBindings()
{
    RegisterInternalCall("ZeruzEngine.Input::get_touchCount", reinterpret_cast<const void*>(&get_touchCount));
    RegisterInternalCall("ZeruzEngine.Input::GetTouch_Injected", reinterpret_cast<const void*>(&GetTouch_Injected));
    RegisterInternalCall("ZeruzEngine.Input::get_touchSupported", reinterpret_cast<const void*>(&get_touchSupported));
    RegisterInternalCall("ZeruzEngine.Input::get_mousePresent", reinterpret_cast<const void*>(&get_mousePresent));
}
