/*
 * Keeps one built-in kit unit per filter component and passes the component's settings to it. The
 * unit is made on demand, either when the component is enabled or when a chain asks through
 * GetOrCreateDSP, and disabling only bypasses it. ReleaseDSP drops it, after which CreateDSP can
 * make a new one. The low pass stores its cutoff as a curve of normalised levels, whose first key
 * serves as the plain cutoff frequency.
 */
#include "Modules/Audio/Public/AudioFilter.h"

#include <algorithm>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord AudioBehaviour::s_TypeRecord;
RuntimeTypeRecord AudioFilter::s_TypeRecord;
RuntimeTypeRecord AudioLowPassFilter::s_TypeRecord;

namespace
{
// About 0.2273, which LowPassCutoffFromLevel turns into roughly 5007.7 Hz.
constexpr float kDefaultLowPassLevel = 5000.0f / 22000.0f;

bool FilterAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    // A missing manager counts as disabled audio, so no unit is made without one.
    return manager == nullptr || manager->m_DisableAudio;
}
}

template<class TransferFunction>
void AudioFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
}
ZERUZ_IMPLEMENT_TRANSFER(AudioFilter)

void AudioFilter::CleanupBeforeDestroy()
{
    ReleaseDSP();
    Behaviour::CleanupBeforeDestroy();
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP)
        m_DSP->release();
    // CreateDSP makes a unit only while this is null, so clearing it is what allows a new one
    // later.
    m_DSP = nullptr;
}

void AudioFilter::AwakeFromLoad(int awakeMode)
{
    Behaviour::AwakeFromLoad(awakeMode);
    ApplyParameters();
}

void AudioFilter::AddToManager()
{
    if (FilterAudioDisabled())
        return;
    CreateDSP();
    // Parameters go in before the bypass is lifted, so the filter is not heard with the kit's
    // defaults first.
    ApplyParameters();
    if (m_DSP)
        m_DSP->setBypass(false);
}

void AudioFilter::RemoveFromManager()
{
    // The unit is kept, so enabling the component again finds it already made.
    if (m_DSP)
        m_DSP->setBypass(true);
}

void AudioFilter::CreateDSP()
{
    // An existing unit is left alone, which makes repeated calls harmless; a filter that set no
    // type gets no unit.
    if (FilterAudioDisabled() || m_DSP || m_DSPType == kNoBuiltinDSP)
        return;
    FMOD::System* system = GetFMODSystem();
    if (!system || system->createDSPByType(static_cast<FMOD_DSP_TYPE>(m_DSPType), &m_DSP) != FMOD_OK)
    {
        m_DSP = nullptr;
        return;
    }
    // A chain can ask for the unit of a disabled component, which must then start bypassed.
    m_DSP->setBypass(!GetEnabled());
}

FMOD::DSP* AudioFilter::GetOrCreateDSP()
{
    CreateDSP();
    return m_DSP;
}

AudioLowPassFilter::AudioLowPassFilter(MemLabelId label) : AudioFilter(label)
{
    m_DSPType = FMOD_DSP_TYPE_LOWPASS;
}

template<class TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(3);
    // Data of version 2 or older has curve times in distance units. The source's range is needed
    // to convert them, so the work is left to AwakeFromLoad.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(2))
        m_NeedsCurveRescale = true;
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}
ZERUZ_IMPLEMENT_TRANSFER(AudioLowPassFilter)

void AudioLowPassFilter::AwakeFromLoad(int awakeMode)
{
    AudioFilter::AwakeFromLoad(awakeMode);
    if (m_NeedsCurveRescale)
    {
        GameObject* go = GetGameObjectPtr();
        AudioSource* source = go ? go->QueryComponent<AudioSource>() : nullptr;
        if (source && source->m_MaxDistance > 0.0f)
        {
            // Brings times into the 0 to 1 range: with a maximum distance of 100, a key at 50
            // moves to 0.5. Without a source or a positive distance the flag stays set, and the
            // next call tries again.
            m_LowpassLevelCustomCurve.ScaleTime(1.0f / source->m_MaxDistance);
            m_NeedsCurveRescale = false;
        }
    }
}

void AudioLowPassFilter::CheckConsistency()
{
    AudioFilter::CheckConsistency();
    m_LowpassResonanceQ = std::clamp(m_LowpassResonanceQ, 1.0f, 10.0f);
    // Keeps at least one key in the curve, since the cutoff is read from the first.
    if (m_LowpassLevelCustomCurve.GetKeyCount() == 0)
        m_LowpassLevelCustomCurve.AddKey(Keyframe(0.0f, kDefaultLowPassLevel));
}

void AudioLowPassFilter::Reset()
{
    AudioFilter::Reset();
    m_LowpassResonanceQ = 1.0f;
    m_NeedsCurveRescale = false;
    m_LowpassLevelCustomCurve.m_Curve.clear();
    m_LowpassLevelCustomCurve.AddKey(Keyframe(0.0f, kDefaultLowPassLevel));
}

void AudioLowPassFilter::ApplyParameters()
{
    // Parameter 1 is the resonance; the cutoff is parameter 0, which the listener writes in its
    // UpdateAttributes.
    if (m_DSP)
        m_DSP->setParameter(1, m_LowpassResonanceQ);
}

float AudioLowPassFilter::GetCutoffFrequency() const
{
    const float v = m_LowpassLevelCustomCurve.GetKeyCount() > 0 ? m_LowpassLevelCustomCurve.GetKey(0).value : 0.0f;
    return LowPassCutoffFromLevel(v);
}

void AudioLowPassFilter::SetCutoffFrequency(float frequency)
{
    // The inverse of LowPassCutoffFromLevel: 5000 Hz gives 4990 / 21990, about 0.227. Frequencies
    // outside 10 to 22000 are clamped to the ends.
    const float v = std::clamp((frequency - 10.0f) / 21990.0f, 0.0f, 1.0f);
    const Keyframe key(0.0f, v);
    // Replaces the whole curve, so any distance-dependent shape is lost. The unit is not touched
    // here.
    m_LowpassLevelCustomCurve.Assign(&key, 1);
    m_LowpassLevelCustomCurve.InvalidateCache();
}

void RegisterAudioFilterClasses()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // The first two types pass no factory; only the low pass can be produced as an object.
    RegisterObjectClass(&AudioBehaviour::s_TypeRecord, {"AudioBehaviour", "", 180, TypeOf<Behaviour>(), true, false}, nullptr, sizeof(AudioBehaviour), "Audio");
    RegisterObjectClass(&AudioFilter::s_TypeRecord, {"AudioFilter", "", 181, TypeOf<Behaviour>(), true, false}, nullptr, sizeof(AudioFilter), "Audio");
    RegisterObjectClass(&AudioLowPassFilter::s_TypeRecord, {"AudioLowPassFilter", "", 169, TypeOf<AudioFilter>(), false, true},
        &ProduceObjectOfClass<AudioLowPassFilter>, sizeof(AudioLowPassFilter), "Audio");
}
