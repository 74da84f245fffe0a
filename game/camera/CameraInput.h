// What the level runner tells the game camera each frame: a rider's pose and
// drive values, the camera-path state and the level's camera tuning, plus the
// one-second history the camera follows the rider's lateral offset through.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct Character;

// One rider's pose on its track and the three drive values the camera turns
// into angles.  The runner keeps one per rider slot and refills it each frame.
struct RiderSnapshot : System::Object
{
    ZeruzEngine::Vector3 m_position;
    ZeruzEngine::Vector3 m_forward;
    ZeruzEngine::Vector3 m_right;
    ZeruzEngine::Vector3 m_up;
    ZeruzEngine::Vector3 m_lateralVector;
    ZeruzEngine::Vector3 m_heightVector;
    float m_fRollDrive;
    float m_fPitchDrive;
    float m_fYawDrive;
    float m_fLateral;
    float m_fHeight;

    void Ctor();
    // An extra rider's pose: its track position and frame, its lateral
    // offset alone.  The drive values stay 0 until the character keeps
    // them.
    void Capture(rt::Ref<Character> character);
    // The controlled player's: the lateral offset with its additional part.
    void CaptureLead(rt::Ref<Character> player);
    ZERUZ_CLASS(RiderSnapshot, System::Object, "Game.dll", "Game", "RiderSnapshot");
};

// The camera's per-frame record.  Inside it m_fLateral holds the normalised
// lateral offset and m_fHeight the raw one (the value the delay line takes);
// m_fHeightNorm holds the normalised height.
struct CameraInput : RiderSnapshot
{
    // Past the base record's padded size, where the runtime expects a
    // derived class's fields to start.
    alignas(8) float m_fHeightNorm;
    int32_t m_mode;
    bool m_external;
    bool m_ignoreTimedSection;
    int32_t m_pathFlag;
    int32_t m_currentNode;
    int32_t m_nextNode;
    float m_fNodeFraction;
    float m_fRunnerValue;
    ZeruzEngine::Vector3 m_cameraOffset;
    ZeruzEngine::Vector3 m_eulerOffset;
    ZeruzEngine::Vector3 m_lookOffset;
    float m_fAnchorBlend;
    ZeruzEngine::Vector3 m_anchorPosition;
    ZeruzEngine::Quaternion m_anchorRotation;
    float m_fNoiseIntensity;
    bool m_noiseLinear;
    ZeruzEngine::Vector3 m_noiseAmplitude;
    float m_fYawFromDrive;
    float m_fYawFromLateral;
    float m_fYawStiffness;
    float m_fPitchFromDrive;
    float m_fPitchFromHeight;
    float m_fPitchStiffness;
    float m_fRollFromDrive;
    float m_fRollFromLateral;
    float m_fRollStiffness;
    float m_fLateralFollow;
    float m_fHeightFollow;
    float m_fFollowStiffness;
    float m_fOrbitFromDrive;
    float m_fOrbitFromLateral;
    float m_fOrbitStiffness;
    float m_fRaise;
    float m_fRaiseStiffness;
    float m_fDistanceFromLateral;
    float m_fDistanceFromHeight;
    float m_fDistanceStiffness;

    void Ctor();
    ZERUZ_CLASS(CameraInput, RiderSnapshot, "Game.dll", "Game", "CameraInput");
};

// One second of one float at 60 frames per second, newest first: index i is
// the value of i frames ago.  Pushing shifts in place, so the per-frame
// follow allocates nothing.
struct CameraDelayLine : System::Object
{
    static constexpr int32_t kCount = 61;
    static constexpr float kFrame = 0.016666668f;

    int32_t m_count;
    rt::Ref<rt::Array<float>> m_hSamples;

    void Ctor();
    rt::Ref<CameraDelayLine> Fill(float value);
    rt::Ref<CameraDelayLine> Push(float value);
    // The value of that many seconds ago (clamped to 0..1 s), interpolated
    // between the two neighbouring frames.  Inline: the camera reads it
    // every frame.
    float Sample(float delay)
    {
        const float t = ZeruzEngine::Mathf::Clamp01(delay);
        // In float, t = 1 gives frame 59, so b + 1 stays within the 61
        // samples.
        const int32_t b = static_cast<int32_t>(t / kFrame);
        const float* s = m_hSamples.Get()->data();
        return ZeruzEngine::Mathf::Lerp(s[b], s[b + 1], (t - static_cast<float>(b) * kFrame) / kFrame);
    }
    ZERUZ_CLASS(CameraDelayLine, System::Object, "Game.dll", "Game", "CameraDelayLine");
};
}  // namespace Game
