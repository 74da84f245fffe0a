#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"

#include <cstring>

namespace ZeruzEngine
{
namespace
{
typedef bool KeyStateFn(int32_t);
typedef float AxisFn(System::String*);
typedef bool ButtonFn(System::String*);
typedef System::Array* ArrayFn();
typedef void TouchFn(int32_t, Touch*);
typedef int32_t IntFn();
typedef bool BoolFn();
typedef void SetBoolFn(bool);
typedef void SetIntFn(int32_t);
typedef void Vector3OutFn(Vector3*);
typedef void Vector2OutFn(Vector2*);
typedef void Vector2InFn(const Vector2*);
typedef System::String* StringFn();
}  // namespace

bool Input::GetKey(KeyCode key) { return ZERUZ_INTERNAL_CALL(KeyStateFn, "ZeruzEngine.Input::GetKeyInt(ZeruzEngine.KeyCode)")(static_cast<int32_t>(key)); }
bool Input::GetKeyDown(KeyCode key)
{
    return ZERUZ_INTERNAL_CALL(KeyStateFn, "ZeruzEngine.Input::GetKeyDownInt(ZeruzEngine.KeyCode)")(static_cast<int32_t>(key));
}
bool Input::GetKeyUp(KeyCode key) { return ZERUZ_INTERNAL_CALL(KeyStateFn, "ZeruzEngine.Input::GetKeyUpInt(ZeruzEngine.KeyCode)")(static_cast<int32_t>(key)); }
float Input::GetAxis(Ref<System::String> name) { return ZERUZ_INTERNAL_CALL(AxisFn, "ZeruzEngine.Input::GetAxis(System.String)")(name.Get()); }
float Input::GetAxisRaw(Ref<System::String> name) { return ZERUZ_INTERNAL_CALL(AxisFn, "ZeruzEngine.Input::GetAxisRaw(System.String)")(name.Get()); }
bool Input::GetButton(Ref<System::String> name) { return ZERUZ_INTERNAL_CALL(ButtonFn, "ZeruzEngine.Input::GetButton(System.String)")(name.Get()); }
bool Input::GetButtonDown(Ref<System::String> name)
{
    return ZERUZ_INTERNAL_CALL(ButtonFn, "ZeruzEngine.Input::GetButtonDown(System.String)")(name.Get());
}
bool Input::GetButtonUp(Ref<System::String> name) { return ZERUZ_INTERNAL_CALL(ButtonFn, "ZeruzEngine.Input::GetButtonUp(System.String)")(name.Get()); }
bool Input::GetMouseButton(int32_t button) { return ZERUZ_INTERNAL_CALL(KeyStateFn, "ZeruzEngine.Input::GetMouseButton(System.Int32)")(button); }
bool Input::GetMouseButtonDown(int32_t button) { return ZERUZ_INTERNAL_CALL(KeyStateFn, "ZeruzEngine.Input::GetMouseButtonDown(System.Int32)")(button); }
bool Input::GetMouseButtonUp(int32_t button) { return ZERUZ_INTERNAL_CALL(KeyStateFn, "ZeruzEngine.Input::GetMouseButtonUp(System.Int32)")(button); }
Ref<rt::Array<Ref<System::String>>> Input::GetJoystickNames()
{
    return reinterpret_cast<rt::Array<Ref<System::String>>*>(ZERUZ_INTERNAL_CALL(ArrayFn, "ZeruzEngine.Input::GetJoystickNames()")());
}

Touch Input::GetTouch(int32_t index)
{
    Touch t{};
    ZERUZ_INTERNAL_CALL(TouchFn, "ZeruzEngine.Input::GetTouch_Injected(System.Int32,ZeruzEngine.Touch&)")(index, &t);
    return t;
}

Ref<rt::Array<Touch>> Input::get_touches()
{
    const int32_t count = get_touchCount();
    rt::Array<Touch>* touches = rt::NewArray<Touch>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Touch t = GetTouch(i);
        std::memcpy(&touches->data()[i], &t, sizeof(Touch));
    }
    return touches;
}

int32_t Input::get_touchCount() { return ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.Input::get_touchCount()")(); }
bool Input::get_touchPressureSupported() { return ZERUZ_INTERNAL_CALL(BoolFn, "ZeruzEngine.Input::get_touchPressureSupported()")(); }
bool Input::get_touchSupported() { return ZERUZ_INTERNAL_CALL(BoolFn, "ZeruzEngine.Input::get_touchSupported()")(); }
bool Input::get_mousePresent() { return ZERUZ_INTERNAL_CALL(BoolFn, "ZeruzEngine.Input::get_mousePresent()")(); }
bool Input::get_multiTouchEnabled() { return ZERUZ_INTERNAL_CALL(BoolFn, "ZeruzEngine.Input::get_multiTouchEnabled()")(); }
void Input::set_multiTouchEnabled(bool value) { ZERUZ_INTERNAL_CALL(SetBoolFn, "ZeruzEngine.Input::set_multiTouchEnabled(System.Boolean)")(value); }
int32_t Input::get_deviceOrientation() { return ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.Input::get_deviceOrientation()")(); }
Vector3 Input::get_acceleration()
{
    Vector3 v;
    ZERUZ_INTERNAL_CALL(Vector3OutFn, "ZeruzEngine.Input::get_acceleration_Injected(ZeruzEngine.Vector3&)")(&v);
    return v;
}
bool Input::get_simulateMouseWithTouches() { return ZERUZ_INTERNAL_CALL(BoolFn, "ZeruzEngine.Input::get_simulateMouseWithTouches()")(); }
void Input::set_simulateMouseWithTouches(bool value)
{
    ZERUZ_INTERNAL_CALL(SetBoolFn, "ZeruzEngine.Input::set_simulateMouseWithTouches(System.Boolean)")(value);
}
bool Input::get_anyKey() { return ZERUZ_INTERNAL_CALL(BoolFn, "ZeruzEngine.Input::get_anyKey()")(); }
Vector3 Input::get_mousePosition()
{
    Vector3 v;
    ZERUZ_INTERNAL_CALL(Vector3OutFn, "ZeruzEngine.Input::get_mousePosition_Injected(ZeruzEngine.Vector3&)")(&v);
    return v;
}
Vector2 Input::get_mouseScrollDelta()
{
    Vector2 v;
    ZERUZ_INTERNAL_CALL(Vector2OutFn, "ZeruzEngine.Input::get_mouseScrollDelta_Injected(ZeruzEngine.Vector2&)")(&v);
    return v;
}
IMECompositionMode Input::get_imeCompositionMode()
{
    return static_cast<IMECompositionMode>(ZERUZ_INTERNAL_CALL(IntFn, "ZeruzEngine.Input::get_imeCompositionMode()")());
}
void Input::set_imeCompositionMode(IMECompositionMode value)
{
    ZERUZ_INTERNAL_CALL(SetIntFn, "ZeruzEngine.Input::set_imeCompositionMode(ZeruzEngine.IMECompositionMode)")(static_cast<int32_t>(value));
}
Ref<System::String> Input::get_compositionString() { return ZERUZ_INTERNAL_CALL(StringFn, "ZeruzEngine.Input::get_compositionString()")(); }
Vector2 Input::get_compositionCursorPos()
{
    Vector2 v;
    ZERUZ_INTERNAL_CALL(Vector2OutFn, "ZeruzEngine.Input::get_compositionCursorPos_Injected(ZeruzEngine.Vector2&)")(&v);
    return v;
}
void Input::set_compositionCursorPos(Vector2 value)
{
    Vector2 local = value;
    ZERUZ_INTERNAL_CALL(Vector2InFn, "ZeruzEngine.Input::set_compositionCursorPos_Injected(ZeruzEngine.Vector2&)")(&local);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::KeyCode)
ZERUZ_REGISTER(ZeruzEngine::IMECompositionMode)
ZERUZ_REGISTER(ZeruzEngine::Touch)
ZERUZ_REGISTER(ZeruzEngine::Input)
