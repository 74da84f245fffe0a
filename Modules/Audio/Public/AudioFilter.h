// Filter components: a built-in effect of the kit that a source or listener
// on the same game object inserts into its chain, bypassed while the
// component is disabled.  Main thread.
#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/AnimationCurveKeys.h"
#include "platform/audiokit/AudioKit.h"

// The base of sources and listeners; adds nothing to Behaviour.
class AudioBehaviour : public Behaviour
{
    ZERUZ_OBJECT_TYPE(AudioBehaviour)
public:
    explicit AudioBehaviour(MemLabelId label) : Behaviour(label) {}
};

class AudioFilter : public Behaviour
{
    ZERUZ_OBJECT_TYPE(AudioFilter)
    ZERUZ_DECLARE_TRANSFER(AudioFilter)
public:
    enum : int { kNoBuiltinDSP = 65536 };
    explicit AudioFilter(MemLabelId label) : Behaviour(label) {}

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    virtual void ApplyParameters() {}

    void CreateDSP();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // The kit closes: the unit is gone and made again when next needed.
    void ReleaseDSP();

protected:
    int m_DSPType = kNoBuiltinDSP;
    FMOD::DSP* m_DSP = nullptr;
};

class AudioLowPassFilter : public AudioFilter
{
    ZERUZ_OBJECT_TYPE(AudioLowPassFilter)
    ZERUZ_DECLARE_TRANSFER(AudioLowPassFilter)
public:
    explicit AudioLowPassFilter(MemLabelId label);

    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void ApplyParameters() override;

    float GetCutoffFrequency() const;
    void SetCutoffFrequency(float frequency);

    AnimationCurve m_LowpassLevelCustomCurve;
    float m_LowpassResonanceQ = 1.0f;
    bool m_NeedsCurveRescale = false;
};

// Normalised cutoff (0..1) to Hz: 10 below 0, else 10 to 22000.
inline float LowPassCutoffFromLevel(float v)
{
    return v < 0.0f ? 10.0f : (v < 1.0f ? v : 1.0f) * 21990.0f + 10.0f;
}

void RegisterAudioFilterClasses();
