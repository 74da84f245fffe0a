// The internal calls of the managed input class that the shell answers: the
// touch table, the motion sensors, the device orientation and the game
// controllers.
#include <cstring>
#include <string>
#include <vector>

#include "Classes/Input/GameControllers.h"
#include "Classes/Input/MotionSensors.h"
#include "Classes/Input/TouchTracking.h"
#include "platform/foundation/Foundation.h"
#include "Runtime/Export/BindingFrame.h"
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

// The device's profile says whether it has a touch screen at all.
bool get_touchSupported() { return foundation::CurrentDeviceProfile().touchScreen; }
bool get_mousePresent() { return false; }
bool get_touchPressureSupported() { return IsTouchPressureSupported(); }
bool get_multiTouchEnabled() { return IsMultiTouchEnabled(); }
void set_multiTouchEnabled(bool value) { SetMultiTouchEnabled(value); }
int32_t get_deviceOrientation() { return GetDeviceOrientation(); }

struct Vector3Out
{
    float x, y, z;
};
void get_acceleration_Injected(Vector3Out* out)
{
    const SensorVector3 a = GetAcceleration();
    *out = {a.x, a.y, a.z};
}

// The connected controllers' names; the input manager keeps no joystick
// names of its own here.
ScriptingArrayPtr GetJoystickNamesBinding()
{
    std::vector<std::string> names;
    FillJoystickNames(names);
    std::vector<core::string> engine;
    engine.reserve(names.size());
    for (const std::string& name : names)
        engine.emplace_back(name.c_str());
    return EngineStringsToManaged(engine);
}
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_touchCount", get_touchCount)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetTouch_Injected", GetTouch_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_touchSupported", get_touchSupported)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_mousePresent", get_mousePresent)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_touchPressureSupported", get_touchPressureSupported)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_multiTouchEnabled", get_multiTouchEnabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::set_multiTouchEnabled", set_multiTouchEnabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_deviceOrientation", get_deviceOrientation)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::get_acceleration_Injected", get_acceleration_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Input::GetJoystickNames", GetJoystickNamesBinding)
