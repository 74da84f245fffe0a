// The touch readers: one primary touch with its phase, gesture and
// positions, tracked from up to five fingers, and the two steering values
// that a dragged finger (or the mouse) gives.  Positions are whole screen
// pixels, origin bottom left.  Main thread only.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
using rt::Ref;

struct TouchRecord
{
    int32_t m_iFingerId;
    int32_t m_iPhase;    // 0 none, 1 began, 2 held, 3 ended
    int32_t m_iGesture;  // 0 undecided, 1 dragging, 2..5 swipe up/down/left/right, 6 swipe consumed
    ZeruzEngine::Vector2 m_vDragOrigin;
    ZeruzEngine::Vector2 m_vDownPosition;
    ZeruzEngine::Vector2 m_vPreviousPosition;
    ZeruzEngine::Vector2 m_vPosition;
    float m_fStartTime;

    void Clear();
    // The gesture of a held touch after its position moved.
    void AdvanceGesture(float dragRadius, float swipeDistance);
    ZERUZ_STRUCT(TouchRecord, "Game.dll", "Game", "TouchRecord", false)
    {
        b.Field("m_iFingerId", &TouchRecord::m_iFingerId)
            .Field("m_iPhase", &TouchRecord::m_iPhase)
            .Field("m_iGesture", &TouchRecord::m_iGesture)
            .Field("m_vDragOrigin", &TouchRecord::m_vDragOrigin)
            .Field("m_vDownPosition", &TouchRecord::m_vDownPosition)
            .Field("m_vPreviousPosition", &TouchRecord::m_vPreviousPosition)
            .Field("m_vPosition", &TouchRecord::m_vPosition)
            .Field("m_fStartTime", &TouchRecord::m_fStartTime);
    }
};
static_assert(sizeof(TouchRecord) == 48, "stored in arrays as 48 bytes");

// The touch tunables the readers use, with the record's defaults when the
// tuning service has none.
struct TouchValues
{
    float gain, glideLimit, glideDecay, analogBox, deadBox, swipeDistance, dragRadius;
    float cornerOffsetX, cornerOffsetY, cornerSizeX, cornerSizeY;
    static TouchValues Read();
};

struct TouchInput : System::Object
{
    static constexpr float kNever = 3.4028235e38f;

    ZeruzEngine::Vector2 m_vPromptPoint;
    TouchRecord m_Primary;
    float m_fQuietTime;
    float m_fIdleTime;
    float m_fStickX;
    float m_fStickY;
    float m_fLastAbsX;
    float m_fGlideX;
    float m_fLastAbsY;
    float m_fGlideY;
    bool m_bGliding;
    bool m_bForceGlide;
    Ref<rt::Array<float>> m_hSensitivity;

    virtual ~TouchInput() = default;
    void Ctor();
    virtual bool TryGetPrimaryTouch(TouchRecord& out);
    virtual void Update(float dt);
    virtual void Reset();
    virtual float GetStickX();
    virtual float GetStickY();
    virtual bool IsBegan(int32_t button);
    virtual int32_t GetFingerId(int32_t index);
    virtual int32_t GetTouchX(int32_t index);
    virtual int32_t GetTouchY(int32_t index);

    bool IsTouching();
    float GetIdleTime();
    float GetQuietTime();
    float GetCurrentX();
    float GetCurrentY();
    ZeruzEngine::Vector2 GetCurrentPosition();
    ZeruzEngine::Vector2 GetPreviousPosition();
    float GetFrameDeltaX();
    float GetFrameDeltaY();
    float GetDownOffsetX();
    float GetDownOffsetY();
    float GetTouchDuration();
    int32_t GetPhase();
    int32_t GetGesture();
    bool IsBegan() { return IsBegan(0); }
    bool IsEnded();
    bool IsSwipeUp() { return GestureIs(2); }
    bool IsSwipeDown() { return GestureIs(3); }
    bool IsSwipeLeft() { return GestureIs(4); }
    bool IsSwipeRight() { return GestureIs(5); }
    bool TryGetDragVector(ZeruzEngine::Vector2& out);
    bool IsReleasedIn(float x, float y, float w, float h);
    bool IsHeldIn(float x, float y, float w, float h);
    bool IsHeldForPrompt(bool expect);
    bool IsCornerTap();
    void SetForceGlide(bool on) { m_bForceGlide = on; }

    // Slow steering: the forced glide, a timed section or a slow ride mode.
    bool IsSlow();
    // The sensitivity multiplier of the setting (save value 6).
    float Sensitivity();

protected:
    bool Present() { return TryGetPrimaryTouch(m_Primary); }
    bool GestureIs(int32_t gesture) { return Present() && m_Primary.m_iGesture == gesture; }
    bool RectContains(float x, float y, float w, float h);
    // Steps 2 and 3 of the drag readers' update: the glides decay.
    void DecayGlides(float dt);
    // Steps 6 and 7: the glide keeps steering while it lasts.
    bool GlideSteer(bool slow);
    ZERUZ_CLASS(TouchInput, System::Object, "Game.dll", "Game", "TouchInput");
};

struct MultiTouchInput : TouchInput
{
    static inline int32_t MaxTouches = 5;

    int32_t m_iPrimaryIndex;
    Ref<rt::Array<TouchRecord>> m_hTouches;
    int32_t m_iTouchCount;

    void Ctor();
    bool TryGetPrimaryTouch(TouchRecord& out) override;
    void Update(float dt) override;
    void Reset() override;
    int32_t GetFingerId(int32_t) override { return -1; }
    int32_t GetTouchX(int32_t) override { return -1; }
    int32_t GetTouchY(int32_t) override { return -1; }
    // The number of screen touches this frame, from the touch source.
    virtual int32_t ReadTouchCount() { return 0; }
    bool IsAnyBegan(bool all);
    int32_t PickNewestTouch();
    bool IsFingerTracked(int32_t fingerId);
    int32_t FindFreeRecord();
    ZERUZ_CLASS(MultiTouchInput, TouchInput, "Game.dll", "Game", "MultiTouchInput");
};

// Touches from the engine's touch list.
struct ScreenTouchSource
{
    static int32_t Count();
    static int32_t FingerId(int32_t index);
    static int32_t X(int32_t index);
    static int32_t Y(int32_t index);
};

struct TouchDragInput : MultiTouchInput
{
    void Ctor();
    void Update(float dt) override;
    int32_t GetFingerId(int32_t index) override { return ScreenTouchSource::FingerId(index); }
    int32_t GetTouchX(int32_t index) override { return ScreenTouchSource::X(index); }
    int32_t GetTouchY(int32_t index) override { return ScreenTouchSource::Y(index); }
    int32_t ReadTouchCount() override { return ScreenTouchSource::Count(); }
    ZERUZ_CLASS(TouchDragInput, MultiTouchInput, "Game.dll", "Game", "TouchDragInput");
};

struct SmoothDragInput : MultiTouchInput
{
    // Past the base's whole size: the runtime lays a derived class's fields
    // after its base's rounded size, never in the base's tail padding.
    alignas(8) ZeruzEngine::Vector2 m_vSmoothedDelta;
    void Ctor();
    void Update(float dt) override;
    int32_t GetFingerId(int32_t index) override { return ScreenTouchSource::FingerId(index); }
    int32_t GetTouchX(int32_t index) override { return ScreenTouchSource::X(index); }
    int32_t GetTouchY(int32_t index) override { return ScreenTouchSource::Y(index); }
    int32_t ReadTouchCount() override { return ScreenTouchSource::Count(); }
    ZERUZ_CLASS(SmoothDragInput, MultiTouchInput, "Game.dll", "Game", "SmoothDragInput");
};

struct MouseTouchInput : TouchInput
{
    TouchRecord m_Mouse;
    void Ctor();
    void Update(float dt) override;
    void Reset() override;
    bool TryGetPrimaryTouch(TouchRecord& out) override;
    float GetStickX() override;
    float GetStickY() override;
    ZERUZ_CLASS(MouseTouchInput, TouchInput, "Game.dll", "Game", "MouseTouchInput");
};

struct IdleTouchInput : MultiTouchInput
{
    void Ctor() { MultiTouchInput::Ctor(); }
    void Update(float) override {}
    ZERUZ_CLASS(IdleTouchInput, MultiTouchInput, "Game.dll", "Game", "IdleTouchInput") {}
};
}  // namespace Game
