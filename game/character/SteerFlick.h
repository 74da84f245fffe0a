// The steering flick detector: a quick reversal of the steering input from
// beyond 0.75 on one side to beyond 0.75 on the other within 0.1 s, after
// 0.1 s of quiet, starts a swing that grows while the input is held and
// returns to zero afterwards.  Off until enabled.
#pragma once
#include "platform/managed/Corlib.h"

namespace Game
{
using rt::Ref;

struct SteerFlick : System::Object
{
    static constexpr float kStrongInput = 0.75f;
    static constexpr float kWindow = 0.1f;
    static constexpr float kHoldTime = 0.25f;
    static constexpr float kSwingRate = 2.0f;
    static constexpr float kSwingLimit = 1.3f;

    float m_fValue;
    float m_fSwing;
    float m_fLastStrongInput;
    float m_fQuietTime;
    float m_fActiveTime;
    float m_fSinceStrongInput;
    bool m_bEnabled;
    bool m_bActive;

    void Update(float deltaTime, float input);
    bool IsActive() { return m_bEnabled && m_bActive; }
    float GetSwing();
    float GetValue() { return m_fValue; }
    void SetEnabled(bool enabled);
    void Reset();
    // The output's amplitude, from the actor tunables.
    static float GetAmplitude();

    ZERUZ_CLASS(SteerFlick, System::Object, "Game.dll", "Game", "SteerFlick")
    {
        b.Field("m_fValue", &SteerFlick::m_fValue, rt::kFieldPrivate)
            .Field("m_fSwing", &SteerFlick::m_fSwing, rt::kFieldPrivate)
            .Field("m_fLastStrongInput", &SteerFlick::m_fLastStrongInput, rt::kFieldPrivate)
            .Field("m_fQuietTime", &SteerFlick::m_fQuietTime, rt::kFieldPrivate)
            .Field("m_fActiveTime", &SteerFlick::m_fActiveTime, rt::kFieldPrivate)
            .Field("m_fSinceStrongInput", &SteerFlick::m_fSinceStrongInput, rt::kFieldPrivate)
            .Field("m_bEnabled", &SteerFlick::m_bEnabled, rt::kFieldPrivate)
            .Field("m_bActive", &SteerFlick::m_bActive, rt::kFieldPrivate)
            .Method<&SteerFlick::Update>("Update")
            .Method<&SteerFlick::IsActive>("IsActive")
            .Method<&SteerFlick::GetSwing>("GetSwing")
            .Method<&SteerFlick::GetValue>("GetValue")
            .Method<&SteerFlick::SetEnabled>("SetEnabled")
            .Method<&SteerFlick::Reset>("Reset");
    }
};
}  // namespace Game
