// The main session's small records: the overlay effect set of one intro
// mode (eight parallel arrays, one element per variant), the run's result,
// two default-only records and the indicator callback of the action judge.
#pragma once
#include <cstdint>

#include "game/scene/Curves.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
struct OverlayFxSet : System::Object
{
    Ref<rt::Array<float>> m_hDurations;
    Ref<rt::Array<Ref<ZeruzEngine::AnimationCurve>>> m_hCurvesA;
    Ref<rt::Array<Ref<ZeruzEngine::AnimationCurve>>> m_hCurvesB;
    Ref<rt::Array<Ref<ZeruzEngine::AnimationCurve>>> m_hCameraCurves;
    Ref<rt::Array<Ref<ZeruzEngine::Texture>>> m_hTextures;
    Ref<rt::Array<float>> m_hSizes;
    Ref<rt::Array<Ref<ZeruzEngine::AnimationCurve>>> m_hSizeCurves;
    Ref<rt::Array<Ref<CurveRGBA>>> m_hColourRamps;

    void Ctor() { Ctor(1); }
    void Ctor(int32_t n);
    int32_t GetCount() { return m_hDurations->get_Length(); }
    // Every index outside the arrays raises IndexOutOfRangeException.
    void SetDuration(int32_t i, float v) { (*m_hDurations)[i] = v; }
    void SetCurveA(int32_t i, Ref<ZeruzEngine::AnimationCurve> v) { (*m_hCurvesA)[i] = v; }
    void SetCurveB(int32_t i, Ref<ZeruzEngine::AnimationCurve> v) { (*m_hCurvesB)[i] = v; }
    void SetCameraCurve(int32_t i, Ref<ZeruzEngine::AnimationCurve> v) { (*m_hCameraCurves)[i] = v; }
    void SetTexture(int32_t i, Ref<ZeruzEngine::Texture> v) { (*m_hTextures)[i] = v; }
    void SetSize(int32_t i, float v) { (*m_hSizes)[i] = v; }
    void SetSizeCurve(int32_t i, Ref<ZeruzEngine::AnimationCurve> v) { (*m_hSizeCurves)[i] = v; }
    void SetColourRamp(int32_t i, Ref<CurveRGBA> v) { (*m_hColourRamps)[i] = v; }
    float GetDuration(int32_t i) { return (*m_hDurations)[i]; }
    Ref<ZeruzEngine::AnimationCurve> GetCurveA(int32_t i) { return (*m_hCurvesA)[i]; }
    Ref<ZeruzEngine::AnimationCurve> GetCurveB(int32_t i) { return (*m_hCurvesB)[i]; }
    Ref<ZeruzEngine::AnimationCurve> GetCameraCurve(int32_t i) { return (*m_hCameraCurves)[i]; }
    Ref<ZeruzEngine::Texture> GetTexture(int32_t i) { return (*m_hTextures)[i]; }
    float GetSize(int32_t i) { return (*m_hSizes)[i]; }
    Ref<ZeruzEngine::AnimationCurve> GetSizeCurve(int32_t i) { return (*m_hSizeCurves)[i]; }
    Ref<CurveRGBA> GetColourRamp(int32_t i) { return (*m_hColourRamps)[i]; }

    ZERUZ_CLASS(OverlayFxSet, System::Object, "Game.dll", "Game", "OverlayFxSet");
};

// What a finished run hands the front end: its score, a second counter and
// a set of flags (the front end counts the low eight).
struct RunResult : System::Object
{
    int32_t m_iScore;
    int32_t m_iSeconds;
    int32_t m_iFlags;
    ZERUZ_CLASS(RunResult, System::Object, "Game.dll", "Game", "RunResult");
};

// A target reference with its slot (-1 none) and an offset.
struct FlowTargetRecord : System::Object
{
    Ref<System::Object> m_hTarget;
    int32_t m_iSlot;
    ZeruzEngine::Vector3 m_vOffset;
    void Ctor() { m_iSlot = -1, m_vOffset = ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f); }
    void Touch() {}
    ZERUZ_CLASS(FlowTargetRecord, System::Object, "Game.dll", "Game", "FlowTargetRecord");
};

// The same with a count.
struct FlowAnchorRecord : System::Object
{
    Ref<System::Object> m_hTarget;
    int32_t m_iSlot;
    ZeruzEngine::Vector3 m_vOffset;
    int32_t m_iCount;
    void Ctor() { m_hTarget = nullptr, m_iSlot = -1, m_vOffset = ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f), m_iCount = 0; }
    ZERUZ_CLASS(FlowAnchorRecord, System::Object, "Game.dll", "Game", "FlowAnchorRecord");
};

// A pooled screen marker: its delay in seconds, score event kind and id,
// stored HUD position and the transform it follows (may be null).
struct ScreenMarker : System::Object
{
    float m_fDelay;
    int32_t m_iKind;
    int32_t m_iId;
    ZeruzEngine::Vector3 m_vPosition;
    Ref<ZeruzEngine::Transform> m_hTarget;
    ZERUZ_CLASS(ScreenMarker, System::Object, "Game.dll", "Game", "ScreenMarker");
};

// A button prompt as level content describes it: the window's last frame
// (60 per second), where it shows, the delay of the marker it leaves, what
// that marker follows (kind 0 player 0, 1 the player at index + 1, 2 the
// runner's first anchor, 3 the object; a bone of the player's model when
// named) and the curves and animator parameters its intensity drives.
struct ButtonPromptDef : System::Object
{
    int32_t m_iWindowFrame;
    int32_t m_iPixelX, m_iPixelY;
    bool m_bRelative;
    float m_fRelativeX, m_fRelativeY;
    int32_t m_iMarkerDelayFrames;
    int32_t m_iTargetKind;
    int32_t m_iPlayerIndex;
    Ref<ZeruzEngine::GameObject> m_hTarget;
    Ref<System::String> m_hBoneName;
    Ref<ZeruzEngine::AnimationCurve> m_hIntensityCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hPressCurve;
    Ref<List<int32_t>> m_hPlayerIndices;
    Ref<List<Ref<System::String>>> m_hAnimatorParameters;
    ZERUZ_CLASS(ButtonPromptDef, System::Object, "Game.dll", "Game", "ButtonPromptDef");
};

// The action judge's indicator, passed as screen effect 8's user data.
typedef System::ActionDelegate<int32_t, int32_t> IndicatorCallback;
}  // namespace Game
