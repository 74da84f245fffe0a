// The touch internal calls of the managed input class, over the shell's
// touch table.
#include <cstring>

#include "Classes/Input/TouchTracking.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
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

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_touchCount", get_touchCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetTouch_Injected", GetTouch_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_touchSupported", get_touchSupported)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_mousePresent", get_mousePresent)
