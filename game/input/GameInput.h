// The input service of the locator with its construction values (its
// per-frame work comes with the input issue), and the hint tracker.
#pragma once
#include <cstdint>

#include "game/services/InputRecords.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct CurveRGBA;

struct GameInput : System::Object
{
    // The prompt drawing's colour: (200/255, 0, 250/255, 0.2).
    static inline const ZeruzEngine::Color s_cPromptColor{200.0f / 255.0f, 0.0f, 250.0f / 255.0f, 0.2f};

    Ref<List<int32_t>> m_hHeldIds;
    int32_t m_iActiveTouch;
    float m_fTouchTime;
    float m_fSteerScale;
    float m_fLastTapTime;
    float m_fLastReleaseTime;
    ZeruzEngine::Vector2 m_vTouchStart;
    ZeruzEngine::Vector2 m_vTouchPosition;
    ZeruzEngine::Vector2 m_vTouchScale;
    ZeruzEngine::Vector2 m_vTouchDelta;
    ZeruzEngine::Vector3 m_vTilt;
    ZeruzEngine::Vector3 m_vUp;
    ZeruzEngine::Vector2 m_vSwipeStart;
    ZeruzEngine::Vector2 m_vSwipeEnd;
    ZeruzEngine::Vector2 m_vSwipeDelta;
    int32_t m_iSwipeTouch;
    int32_t m_iHoldTouch;
    int32_t m_iTapTouch;
    int32_t m_iPromptAction;
    float m_fPromptScale;
    bool m_bPromptVisible;
    float m_fPromptTime;
    float m_fPromptAlpha;
    Ref<CurveRGBA> m_hPromptColors;
    Ref<CurveRGBA> m_hPromptFade;
    int32_t m_iPromptKind;
    float m_fPromptStart;
    Ref<List<int32_t>> m_hQueuedIds;
    Ref<PooledList<TouchSlotRecord>> m_hTouchSlots;
    ZeruzEngine::Vector2 m_vStick;
    ZeruzEngine::Vector4 m_vStickBounds;
    ZeruzEngine::Vector2 m_vStickCentre;
    ZeruzEngine::Vector2 m_vStickDelta;
    ZeruzEngine::Vector2 m_vStickLast;
    ZeruzEngine::Vector2 m_vStickRaw;
    int32_t m_iStickTouch;
    int32_t m_iStickPhase;
    ZeruzEngine::Vector2 m_vStickScale;
    ZeruzEngine::Vector2 m_vButtonScale;
    Ref<CurveRGBA> m_hButtonColors;
    Ref<CurveRGBA> m_hButtonPress;
    Ref<CurveRGBA> m_hButtonRelease;
    int32_t m_iButtonA;
    int32_t m_iButtonB;
    int32_t m_iButtonC;
    int32_t m_iButtonD;
    bool m_bButtonsVisible;
    ZeruzEngine::Vector2 m_vButtonOffset;
    float m_fButtonAlpha;
    Ref<CurveRGBA> m_hMarkerColors;
    Ref<CurveRGBA> m_hMarkerFade;
    int32_t m_iMarkerTouch;
    Ref<rt::Array<Ref<System::Object>>> m_hPressed;
    Ref<rt::Array<Ref<System::Object>>> m_hReleased;
    int32_t m_iGestureA;
    int32_t m_iGestureB;
    int32_t m_iGestureC;
    int32_t m_iGestureD;
    float m_fGestureTime;
    bool m_bGesturesEnabled;
    Ref<List<Ref<InputEventRecord>>> m_hEvents;
    // Attached later, when the input kit's player exists.
    Ref<System::Object> m_hKitPlayer;
    Ref<InertDevice> m_hDevice;

    void Ctor();
    // Rumble requests: accepted and ignored on this platform.
    void Rumble(float, float, float) {}
    // The pointer's look and orbit deflection and their scales, which the
    // game camera reads: no look device is mapped yet, so the camera looks
    // straight ahead.
    float GetLookDeflectionX() { return 0.0f; }
    float GetLookDeflectionY() { return 0.0f; }
    ZeruzEngine::Vector2 GetLookScale() { return ZeruzEngine::Vector2(); }
    ZeruzEngine::Vector2 GetOrbitScale() { return ZeruzEngine::Vector2(); }
    ZERUZ_CLASS(GameInput, System::Object, "Game.dll", "Game", "GameInput");
};

struct HintTracker : System::Object
{
    ZERUZ_CLASS(HintTracker, System::Object, "Game.dll", "Game", "HintTracker") {}
};
}  // namespace Game
