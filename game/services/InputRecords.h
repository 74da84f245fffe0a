// The optional outside input device, which never reports itself active on
// this platform, and two plain records of the input service.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
using rt::Ref;

// Callers can drive this object like a live device: each query answers false or zero, and Start,
// Stop, Update and SetValue change nothing, as there are no fields to change. The arguments are
// ignored, so a button index of any value gets the same answer.
struct InertDevice : System::Object
{
    bool IsActive() { return false; }
    bool IsReady() { return false; }
    bool IsConnected() { return false; }
    bool IsButtonDown(int32_t) { return false; }
    bool IsButtonHeld(int32_t) { return false; }
    bool IsButtonUp(int32_t) { return false; }
    int32_t GetButtonCount() { return 0; }
    int32_t GetState(int32_t) { return 0; }
    float GetAxisX() { return 0.0f; }
    float GetAxisY() { return 0.0f; }
    void Start() {}
    void Stop() {}
    void Update(float) {}
    void SetValue(float) {}
    ZERUZ_CLASS(InertDevice, System::Object, "Game.dll", "Game", "InertDevice")
    {
        // Of the methods above, these two are described to the runtime by name.
        b.Method<&InertDevice::IsActive>("IsActive").Method<&InertDevice::IsReady>("IsReady");
    }
};

// There is no Ctor here, so whoever creates a record fills in the four fields itself.
struct TouchSlotRecord : System::Object
{
    ZeruzEngine::Vector2 m_vPosition;
    int32_t m_iFingerId;
    int32_t m_iPhase;
    float m_fTime;
    ZERUZ_CLASS(TouchSlotRecord, System::Object, "Game.dll", "Game", "TouchSlotRecord")
    {
        b.Field("m_vPosition", &TouchSlotRecord::m_vPosition)
            .Field("m_iFingerId", &TouchSlotRecord::m_iFingerId)
            .Field("m_iPhase", &TouchSlotRecord::m_iPhase)
            .Field("m_fTime", &TouchSlotRecord::m_fTime);
    }
};

// The three references are typed as plain System::Object, so a reader has to cast them to the type
// it expects.
struct InputEventRecord : System::Object
{
    int32_t kind;
    bool pressed;
    float x;
    float y;
    Ref<System::Object> first;
    Ref<System::Object> second;
    Ref<System::Object> third;

    // Fills every field but kind, which is not a parameter: a creator that needs it sets it
    // separately. The objects a, b and c keep their order as first, second and third.
    void Ctor(bool isPressed, float atX, float atY, Ref<System::Object> a, Ref<System::Object> b, Ref<System::Object> c)
    {
        pressed = isPressed;
        x = atX;
        y = atY;
        first = a;
        second = b;
        third = c;
    }
    ZERUZ_CLASS(InputEventRecord, System::Object, "Game.dll", "Game", "InputEventRecord")
    {
        b.Field("kind", &InputEventRecord::kind)
            .Field("pressed", &InputEventRecord::pressed)
            .Field("x", &InputEventRecord::x)
            .Field("y", &InputEventRecord::y)
            .Field("first", &InputEventRecord::first)
            .Field("second", &InputEventRecord::second)
            .Field("third", &InputEventRecord::third);
    }
};
}  // namespace Game
