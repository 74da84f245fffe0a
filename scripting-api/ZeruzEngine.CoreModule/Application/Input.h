// The input state of the current frame: keys, virtual axes and buttons,
// mouse buttons and position, touches, acceleration, orientation and the
// input method's composition state.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
enum class KeyCode : int32_t
{
    None = 0,
};
enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};
}  // namespace ZeruzEngine

ZERUZ_ENUM(ZeruzEngine::KeyCode, ZERUZ_CORE_MODULE, "ZeruzEngine", "KeyCode")
ZERUZ_ENUM(ZeruzEngine::IMECompositionMode, ZERUZ_CORE_MODULE, "ZeruzEngine", "IMECompositionMode")

namespace ZeruzEngine
{
// One touch, written by the engine as one 68-byte block.
struct Touch
{
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    int32_t m_Phase;
    int32_t m_Type;
    float m_Pressure;
    float m_maximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;

    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    int32_t get_tapCount() const { return m_TapCount; }
    int32_t get_phase() const { return m_Phase; }
    float get_pressure() const { return m_Pressure; }
    ZERUZ_STRUCT(Touch, ZERUZ_CORE_MODULE, "ZeruzEngine", "Touch", false)
    {
        b.Field("m_FingerId", &Touch::m_FingerId, rt::kFieldPrivate)
            .Field("m_Position", &Touch::m_Position, rt::kFieldPrivate)
            .Field("m_RawPosition", &Touch::m_RawPosition, rt::kFieldPrivate)
            .Field("m_PositionDelta", &Touch::m_PositionDelta, rt::kFieldPrivate)
            .Field("m_TimeDelta", &Touch::m_TimeDelta, rt::kFieldPrivate)
            .Field("m_TapCount", &Touch::m_TapCount, rt::kFieldPrivate)
            .Field("m_Phase", &Touch::m_Phase, rt::kFieldPrivate)
            .Field("m_Type", &Touch::m_Type, rt::kFieldPrivate)
            .Field("m_Pressure", &Touch::m_Pressure, rt::kFieldPrivate)
            .Field("m_maximumPossiblePressure", &Touch::m_maximumPossiblePressure, rt::kFieldPrivate)
            .Field("m_Radius", &Touch::m_Radius, rt::kFieldPrivate)
            .Field("m_RadiusVariance", &Touch::m_RadiusVariance, rt::kFieldPrivate)
            .Field("m_AltitudeAngle", &Touch::m_AltitudeAngle, rt::kFieldPrivate)
            .Field("m_AzimuthAngle", &Touch::m_AzimuthAngle, rt::kFieldPrivate);
    }
};
static_assert(sizeof(Touch) == 68, "the engine copies 68 bytes");

struct Input : System::Object
{
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static float GetAxis(Ref<System::String> axisName);
    static float GetAxisRaw(Ref<System::String> axisName);
    static bool GetButton(Ref<System::String> buttonName);
    static bool GetButtonDown(Ref<System::String> buttonName);
    static bool GetButtonUp(Ref<System::String> buttonName);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static Ref<rt::Array<Ref<System::String>>> GetJoystickNames();
    static Touch GetTouch(int32_t index);
    static Ref<rt::Array<Touch>> get_touches();
    static int32_t get_touchCount();
    static bool get_touchPressureSupported();
    static bool get_touchSupported();
    static bool get_mousePresent();
    static bool get_multiTouchEnabled();
    static void set_multiTouchEnabled(bool value);
    static int32_t get_deviceOrientation();
    static Vector3 get_acceleration();
    static bool get_simulateMouseWithTouches();
    static void set_simulateMouseWithTouches(bool value);
    static bool get_anyKey();
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static IMECompositionMode get_imeCompositionMode();
    static void set_imeCompositionMode(IMECompositionMode value);
    static Ref<System::String> get_compositionString();
    static Vector2 get_compositionCursorPos();
    static void set_compositionCursorPos(Vector2 value);
    ZERUZ_CLASS(Input, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Input")
    {
        b.Method<&Input::GetKey>("GetKey")
            .Method<&Input::GetKeyDown>("GetKeyDown")
            .Method<&Input::GetKeyUp>("GetKeyUp")
            .Method<&Input::GetMouseButton>("GetMouseButton")
            .Method<&Input::GetTouch>("GetTouch")
            .Method<&Input::get_touchCount>("get_touchCount");
    }
};
}  // namespace ZeruzEngine
