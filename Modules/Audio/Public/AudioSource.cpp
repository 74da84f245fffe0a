/*
 * Plays one clip, or a script filter used as a generator, through the kit, and keeps that voice
 * and added external channels in step with the game object. Play builds the groups, makes a
 * channel, applies the settings and hands the start to the manager's schedule. After that, Update
 * or FixedUpdate runs UpdateParameters, which works out distance, blend, doppler and volume once
 * in UpdateCache and then sends them to each live channel with ApplyCacheToChannel. That cache is
 * the shared state: it must be refreshed before it is applied. Sound runs through a dry group,
 * normally nested in a wet group that carries the filters.
 */
#include "Modules/Audio/Public/AudioSource.h"

#include "Modules/Audio/AudioScriptingClasses.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioClipLegacy.h"
#include "Modules/Audio/Public/AudioErrors.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

RuntimeTypeRecord AudioSource::s_TypeRecord;

namespace
{
// Null until a velocity source is installed. UpdateCache then falls back to the change in position
// between two calls.
AudioBodyVelocityFunction g_BodyVelocity = nullptr;

// A missing manager counts as disabled, so callers may use GetAudioManager() once this has
// returned false.
bool SourceAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->m_DisableAudio;
}

// Replaces all keys of a curve. The keys are written straight into the vector, so the curve's
// cache has to be invalidated by hand or evaluation could still use the old keys.
void ResetSourceCurve(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    curve.m_Curve.clear();
    for (const Keyframe& k : keys)
        curve.m_Curve.push_back(k);
    curve.InvalidateCache();
}

FMOD_VECTOR ToKitVector(const Vector3f& v) { return FMOD_VECTOR{v.x, v.y, v.z}; }

// The diagonal entries 0, 5, 10 and 15 are the same in row and column order, so the result is the
// identity for either layout.
void SetIdentity16(float* m)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// The rolloff curve that old data described by a volume, a rolloff factor
// and volume bounds, over absolute distances.
void BuildVersion1RolloffCurve(AnimationCurve& curve, float volume, float rolloff, float lo, float hi, float maxDistance)
{
    // Gain is 1 / (1 + (d - 1) * rolloff), times volume, held within lo and hi. With volume 1 and
    // rolloff 1, distance 3 gives 1/3. At distance 0 the divisor is 0, so the gain falls back to 1
    // instead of dividing by zero; with rolloff 0.5 it is 1 / 0.5 = 2, which hi then cuts.
    auto f = [&](float d) {
        const float k = (d - 1.0f) * rolloff + 1.0f;
        const float g = k > 0.0f ? 1.0f / k : 1.0f;
        return std::clamp(volume * g, lo, hi);
    };
    curve.m_Curve.clear();
    // The loop below doubles its distance and so can't start from 0; this key covers that end.
    curve.m_Curve.push_back(Keyframe(0.0f, f(0.0f)));
    // Bounded: a huge or non-finite distance must not loop for ever.
    for (float d = 0.1f; d < maxDistance && curve.m_Curve.size() < 64; d *= 2.0f)
    {
        Keyframe k(d, f(d));
        // The slopes are differences over a tenth of the key's distance, taken separately on each
        // side, so a key beside a clamped stretch can have a flat side and a steep side.
        const float h = d / 10.0f;
        k.inSlope = (f(d) - f(d - h)) / h;
        k.outSlope = (f(d + h) - f(d)) / h;
        curve.m_Curve.push_back(k);
    }
    // Closes the curve at its far end. For a maximum of 500 the loop stops after 409.6, so the
    // curve has the key at 0, thirteen doubled keys and this one. An infinite or NaN maximum gets
    // no end key.
    if (std::isfinite(maxDistance))
        curve.m_Curve.push_back(Keyframe(maxDistance, f(maxDistance)));
    curve.InvalidateCache();
}
}

// Installs the hook that UpdateCache asks for the velocity of objects with a rigid body; null
// takes it out again.
void SetAudioBodyVelocityFunction(AudioBodyVelocityFunction f) { g_BodyVelocity = f; }

// True when the object or one of its ancestors carries a rigid body, since a moving body carries
// its children along.
bool HasRigidbodyInHierarchy(const GameObject& gameObject)
{
    // The type is looked up by name, so nothing here needs the physics headers. If no such type is
    // registered, the answer is simply false.
    const RuntimeTypeRecord* body = FindTypeByName("Rigidbody");
    if (body == nullptr)
        return false;
    // Without a transform there is no parent chain to climb, so only the object itself is
    // examined.
    Transform* t = gameObject.QueryComponent<Transform>();
    if (t == nullptr)
        return gameObject.QueryComponentByType(body) != nullptr;
    for (; t != nullptr; t = t->GetParent())
        if (t->GetGameObjectPtr() && t->GetGameObjectPtr()->QueryComponentByType(body) != nullptr)
            return true;
    return false;
}

// Mode 0 means undecided, 1 means update in FixedUpdate and 2 means update in Update. A decided
// mode is left alone, so the hierarchy is searched once and a body added later doesn't change the
// result here.
void DecideAudioUpdateMode(const GameObject* gameObject, uint32_t& mode)
{
    if (mode == 0)
        mode = gameObject && HasRigidbodyInHierarchy(*gameObject) ? 1 : 2;
}

AudioSource::AudioSource(MemLabelId label)
    : AudioBehaviour(label), m_ScheduleNode(static_cast<AudioRegisteredObject*>(this))
{
    // The three curves below start with a single key, which CurveValue reads as a constant
    // whatever the distance.
    cache = Cache{};
    ResetSourceCurve(panLevelCustomCurve, {Keyframe(0.0f, 1.0f)});
    ResetSourceCurve(reverbZoneMixCustomCurve, {Keyframe(0.0f, 1.0f)});
    ResetSourceCurve(spreadCustomCurve, {Keyframe(0.0f, 0.0f)});
}

AudioSource::~AudioSource()
{
    ZERUZ_DELETE(m_AmbisonicData, kMemAudio);
    // Both nodes are unlinked so that no list is left pointing at a destroyed source.
    m_ScheduleNode.RemoveFromList();
    m_AudioNode.RemoveFromList();
}

// One template serves reading and writing, so the names, the order of the calls and the Align
// points are shared by both directions. The branches for SafeBinaryReader handle older data and
// are compiled only for that reader.
template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(4);
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // CheckConsistency reads this flag later, when the clip can be looked up, to correct the
        // blend of clips that were not 3D.
        if (!transfer.IsCurrentVersion())
            m_LoadedFromOldVersion = true;
        if (transfer.IsOldVersion(1))
        {
            // Version 1 described its rolloff with these three numbers. They have no members of
            // their own any more and live on only as a curve. The defaults stand in for fields
            // absent from the data.
            float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
            transfer.Transfer(m_AudioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(m_Loop, "Loop");
            // This must come after the volume has been read, as the volume is built into the
            // curve. The maximum distance isn't read on this path, so the member's present value
            // is used.
            BuildVersion1RolloffCurve(rolloffCustomCurve, m_Volume, rolloffFactor, minVolume, maxVolume, m_MaxDistance);
            rolloffMode = kRolloffCustom;
            // Leaves before the current layout is read; members not listed above keep the values
            // they had.
            return;
        }
    }
    transfer.TransferWithTypeString(m_OutputAudioMixerGroup, "OutputAudioMixerGroup", "PPtr<AudioMixerGroup>");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(rolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(spreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        if (transfer.IsOldVersion(2) && m_MaxDistance > 0.0f)
        {
            // Version 2 keyed its curves by absolute distance, while evaluation now uses distance
            // divided by the maximum. With a maximum of 500, a key at 250 moves to 0.5. A maximum
            // of zero is skipped above, as it would make the scale infinite.
            const float scale = 1.0f / m_MaxDistance;
            rolloffCustomCurve.ScaleTime(scale);
            panLevelCustomCurve.ScaleTime(scale);
            spreadCustomCurve.ScaleTime(scale);
        }
    }
}
ZERUZ_IMPLEMENT_TRANSFER(AudioSource)

void AudioSource::Reset()
{
    AudioBehaviour::Reset();
    m_Loop = false;
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    rolloffMode = kRolloffLogarithmic;
    m_Mute = m_Spatialize = m_SpatializePostEffects = m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_PlayOnAwake = true;
    ResetSourceCurve(rolloffCustomCurve, {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)});
    ResetSourceCurve(panLevelCustomCurve, {Keyframe(0.0f, 0.0f)});
    ResetSourceCurve(spreadCustomCurve, {Keyframe(0.0f, 0.0f)});
    ResetSourceCurve(reverbZoneMixCustomCurve, {Keyframe(0.0f, 1.0f)});
    // Forgets the old position too, so values worked out before the reset don't linger in the
    // cache.
    cache = Cache{};
    m_ExtensionProperties.clear();
}

// Brings loaded or edited values back into the ranges the setters enforce, and gives empty curves
// their defaults. It changes members only; a live channel sees the result when the cache is next
// applied.
void AudioSource::CheckConsistency()
{
    AudioBehaviour::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = std::clamp(m_Priority, 0, 256);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // The maximum is raised against the minimum that was just corrected, so the order of these two
    // lines matters.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance + 1e-6f);
    // An empty custom rolloff would evaluate as no attenuation at all, and CurveValue returns 0
    // for other empty curves, so each gets usable keys here.
    if (rolloffCustomCurve.GetKeyCount() == 0)
        ResetSourceCurve(rolloffCustomCurve, {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 0.0f)});
    if (panLevelCustomCurve.GetKeyCount() == 0)
        ResetSourceCurve(panLevelCustomCurve, {Keyframe(0.0f, 0.0f)});
    if (spreadCustomCurve.GetKeyCount() == 0)
        ResetSourceCurve(spreadCustomCurve, {Keyframe(0.0f, 0.0f)});
    if (reverbZoneMixCustomCurve.GetKeyCount() == 0)
        ResetSourceCurve(reverbZoneMixCustomCurve, {Keyframe(0.0f, 1.0f)});
    // A single key acts as a plain slider value, so it's clamped in place. Curves with more keys
    // are left as drawn, and their evaluated result is clamped in UpdateCache or
    // ComputeDistanceAttenuation.
    auto clampSingle = [](AnimationCurve& c, float hi) {
        if (c.GetKeyCount() == 1)
            c.GetKey(0).value = std::clamp(c.GetKey(0).value, 0.0f, hi);
    };
    clampSingle(rolloffCustomCurve, 1.0f);
    clampSingle(panLevelCustomCurve, 1.0f);
    clampSingle(spreadCustomCurve, 1.0f);
    clampSingle(reverbZoneMixCustomCurve, 1.1f);
    AudioClip* clip = GetClip();
    // In older data, 2D or 3D was a property of the clip. A clip not marked 3D therefore forces
    // the blend to 0, and the reverb mix with it, but only while the blend is still a single
    // constant.
    if (m_LoadedFromOldVersion && clip && panLevelCustomCurve.GetKeyCount() == 1 && !clip->m_Legacy3D)
    {
        panLevelCustomCurve.GetKey(0).value = 0.0f;
        if (reverbZoneMixCustomCurve.GetKeyCount() > 0)
            reverbZoneMixCustomCurve.GetKey(0).value = 0.0f;
    }
}

AudioClip* AudioSource::GetClip() const
{
    // The clip is held by instance id and looked up on each call. The result is null for id 0, for
    // an id that finds no object and for an object of another type, so callers test it.
    return m_AudioClip.m_InstanceID != 0 ? dynamic_cast<AudioClip*>(Object::IDToPointer(m_AudioClip.m_InstanceID)) : nullptr;
}

// --- groups, routing, filters.

void AudioSource::SetupGroups()
{
    // Can be called repeatedly: groups and the spatializer are made only when missing. It has to
    // run before a channel joins m_dryGroup, and it ends by putting the groups in their place.
    FMOD::System* system = GetFMODSystem();
    if (!system)
        return;
    // The audibility factor is set only when the group has just been made; later values come from
    // UpdateAudibility.
    if (!m_dryGroup && FMOD_CHECK(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcDryGroup", &m_dryGroup)) == FMOD_OK && m_dryGroup)
        FMOD_CHECK(m_dryGroup->setAudibilityFactor(1.0f));
    if (!m_wetGroup)
        FMOD_CHECK(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcWetGroup", &m_wetGroup));
    if (!m_Spatialize)
    {
        // The data pointer came from CreateEffectDSP along with the unit and isn't deleted here,
        // so it's dropped whenever the unit is released. UpdateCache and ApplyCacheToChannel take
        // a null pointer to mean there is no spatializer.
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP)
            m_SpatializerDSP->release();
        m_SpatializerDSP = nullptr;
    }
    else if (!m_SpatializerDSP && !GetAudioManager().GetSpatializerPluginName().empty())
    {
        // Two different failures get their own warning: the named plugin has no definition, or it
        // has one but its unit could not be created. In both cases the source carries on without a
        // spatializer.
        if (EffectDefinitionRef* ref = GetAudioManager().FindSpatializerDefinition(); ref == nullptr)
            AudioWarningWithContext(GetInstanceID(), "Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project settings, but the associated plugin was not found or initialized properly. Please make sure that the selected spatializer is compatible with the target.");
        else if ((m_SpatializerDSP = CreateEffectDSP(ref, system, nullptr, nullptr, nullptr, &m_SpatializerData)) != nullptr)
            ApplyFilters();
        else
            AudioWarningWithContext(GetInstanceID(), "Audio source failed to initialize audio spatializer. Please check that the project audio settings and make sure that the selected spatializer is compatible with the target.");
    }
    // The mixer behind the output group is woken before the source is routed into it.
    if (m_OutputAudioMixerGroup.m_InstanceID != 0)
        if (AudioMixerGroup* group = dynamic_cast<AudioMixerGroup*>(InstanceIDToObject(m_OutputAudioMixerGroup.m_InstanceID)))
            if (AudioMixer* mixer = group->GetAudioMixer())
                mixer->WakeOutputChain();
    ApplyRouting();
}

void AudioSource::ApplyRouting()
{
    // Normally the dry group sits inside the wet group, and the wet group inside the output. With
    // effects bypassed, the dry group goes straight to the output, so its sound never meets the
    // filters on the wet group.
    if (!m_dryGroup || !m_wetGroup)
        return;
    AudioManager& manager = GetAudioManager();
    // The output is the mixer group's channel group if there is one. Otherwise it's one of the
    // manager's two shared groups, picked by whether listener effects are bypassed.
    FMOD::ChannelGroup* newParentGroup = nullptr;
    if (AudioMixerGroup* group = dynamic_cast<AudioMixerGroup*>(InstanceIDToObject(m_OutputAudioMixerGroup.m_InstanceID)))
        if (AudioMixer* mixer = group->GetAudioMixer())
            newParentGroup = mixer->GetGroupChannelGroup(group->m_GroupID);
    if (!newParentGroup)
        newParentGroup = m_BypassListenerEffects ? manager.GetChannelGroup_NoFX_UseVolume() : manager.GetChannelGroup_FX_UseVolume();
    // With no output to join, the groups stay where they are.
    if (!newParentGroup)
        return;
    FMOD::ChannelGroup* parentGroup = nullptr;
    if (m_BypassEffects)
    {
        FMOD_CHECK(m_dryGroup->getParentGroup(&parentGroup));
        // A group is moved only if its parent differs, so repeated calls from ApplySettings don't
        // rebuild the connections.
        if (parentGroup != newParentGroup)
            FMOD_CHECK(newParentGroup->addGroup(m_dryGroup));
    }
    else
    {
        FMOD_CHECK(m_dryGroup->getParentGroup(&parentGroup));
        if (parentGroup != m_wetGroup)
            FMOD_CHECK(m_wetGroup->addGroup(m_dryGroup));
    }
    FMOD_CHECK(m_wetGroup->getParentGroup(&parentGroup));
    if (parentGroup != newParentGroup)
        FMOD_CHECK(newParentGroup->addGroup(m_wetGroup));
    // Which group the spatializer belongs in depends on the bypass flag too, so the units are
    // placed again after routing.
    ApplyFilters();
}

void AudioSource::CollectFilterDSPs(std::vector<FMOD::DSP*>& out, bool create)
{
    // Gathers units in component order, from built-in filters and script filters alike. With
    // create set, missing units are made on the way; without it, only existing ones are returned,
    // which suits callers that just want to remove them.
    GameObject* go = GetGameObjectPtr();
    if (!go)
        return;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        Zeruz::Component* component = go->ComponentAt(i);
        if (AudioFilter* filter = dynamic_cast<AudioFilter*>(component))
        {
            if (FMOD::DSP* dsp = create ? filter->GetOrCreateDSP() : filter->GetDSP())
                out.push_back(dsp);
        }
        else if (FMOD::DSP* dsp = ScriptFilterDSPOf(component, create))
            out.push_back(dsp);
    }
}

void AudioSource::ApplyFilters()
{
    // Before SetupGroups has run there is nothing to attach to. The filters aren't lost, because
    // SetupGroups reaches this method through ApplyRouting.
    if (!m_wetGroup)
        return;
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(dsps, true);
    // The script filter being played is the channel's own sound generator. Putting it in the wet
    // group as well would take it away from the channel, so it's left out.
    FMOD::DSP* played = m_PlayedCustomFilter ? m_PlayedCustomFilter->GetDSP() : nullptr;
    for (FMOD::DSP* dsp : dsps)
    {
        if (dsp == played)
            continue;
        // Each unit is removed before it's added again, so repeated calls don't stack it twice and
        // the chain follows the present component order.
        FMOD_CHECK(dsp->remove());
        FMOD_CHECK(m_wetGroup->addDSP(dsp, 0));
    }
    if (m_SpatializerDSP)
    {
        // The spatializer goes on the dry group, ahead of the filters, unless it's meant to act
        // after them. With effects bypassed it must be on the dry group in any case, since the dry
        // signal then no longer passes through the wet group.
        FMOD_CHECK(m_SpatializerDSP->remove());
        if (m_BypassEffects || !m_SpatializePostEffects)
            FMOD_CHECK(m_dryGroup->addDSP(m_SpatializerDSP, nullptr));
        else
            FMOD_CHECK(m_wetGroup->addDSP(m_SpatializerDSP, nullptr));
    }
    // Units that have just been created or moved take on the current state, so a source whose
    // voices are all virtual doesn't start processing again.
    SetEffectsActive(!m_EffectsVirtualized);
}

// The spatializer follows the argument alone, while the filters also stay off when effects are
// bypassed.
void AudioSource::SetEffectsActive(bool active)
{
    if (m_SpatializerDSP)
        FMOD_CHECK(m_SpatializerDSP->setActive(active));
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(dsps, true);
    for (FMOD::DSP* dsp : dsps)
        dsp->setActive(active && !m_BypassEffects);
}

void AudioSource::DetachFiltersWhenSilent(bool force)
{
    // The filters stay attached while the source's own channel is valid, or while external
    // channels use them. Force ignores the external channels, which is how MuteExternalChannels
    // detaches filters although muted channels remain.
    if (m_Channel.IsValid() || (!force && !m_ExternalChannels.empty()))
        return;
    std::vector<FMOD::DSP*> dsps;
    CollectFilterDSPs(dsps, false);
    for (FMOD::DSP* dsp : dsps)
        FMOD_CHECK(dsp->remove());
    m_ScheduleNode.RemoveFromList();
}

void AudioSource::ReleaseFMODResources()
{
    // Teardown goes from the inside out: first the voice, then the filter and spatializer units,
    // and last the groups they were attached to.
    Stop(true);
    if (GameObject* go = GetGameObjectPtr())
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            if (AudioFilter* filter = dynamic_cast<AudioFilter*>(go->ComponentAt(i)))
                filter->ReleaseDSP();
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP)
        m_SpatializerDSP->release();
    m_SpatializerDSP = nullptr;
    ZERUZ_DELETE(m_AmbisonicData, kMemAudio);
    m_AmbisonicData = nullptr;
    if (m_dryGroup)
        FMOD_CHECK(m_dryGroup->release());
    if (m_wetGroup)
        FMOD_CHECK(m_wetGroup->release());
    // Null pointers make the next SetupGroups build new groups, and until then ApplyRouting and
    // ApplyFilters do nothing.
    m_dryGroup = m_wetGroup = nullptr;
    m_LiveChannels.clear();
    MuteExternalChannels();
    m_ExternalChannels.clear();
}

// --- playback.

void AudioSource::Play(double startTime)
{
    // Resumes a paused voice, or stops a running one and starts afresh. The start time isn't
    // interpreted here but passed on to ScheduleSource, which receives 0 for an immediate start
    // and a negative value from PlayWithSampleDelay.
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || manager->m_DisableAudio)
        return;
    if (!IsAddedToManager())
    {
        AudioWarningWithContext(GetInstanceID(), "Can not play a disabled audio source");
        return;
    }
    AudioClip* clip = GetClip();
    if (clip && clip->m_Ambisonic && m_Spatialize)
        AudioWarningWithContext(GetInstanceID(), "Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, distance attenuation, and SetSpatializerFloat script calls may not work as expected.");
    // The groups must exist before any channel is made, as the channel is put into m_dryGroup
    // straight away.
    SetupGroups();
    // Starts loading only if none has begun yet; a clip already loading or loaded isn't asked
    // again.
    if (clip && clip->GetLoadState() == SoundHandle::kLoadStateNone)
        clip->LoadAudioData();
    if (SoundChannelInstance* live = m_Channel.GetInstance())
    {
        live->setChannelGroup(m_dryGroup);
        if (live->m_Paused)
        {
            // A resume: the channel keeps its place.
            ApplySettings();
            ApplyCacheToChannel(*live);
            UpdateSpatializerData();
            UpdateAmbisonicData();
            m_PausedByScript = false;
            // A channel still waiting in the start queue takes the new start
            // time there and stays silent until the queue starts it.
            if (m_ScheduleNode.IsInList())
            {
                manager->ScheduleSource(this, startTime);
                return;
            }
            // Clearing the script's pause flag doesn't by itself restart the channel. The manager
            // weighs the pause state and sets it.
            manager->UpdateSourcePauseState(*this);
            return;
        }
        // Playing a source that is already sounding restarts it instead of layering a second
        // voice.
        Stop(false);
    }
    // A clip takes precedence. Without one, the components are searched in order for the first
    // script filter that can act as the sound. A built-in filter met earlier ends the search with
    // a warning, since it only processes sound and can't produce any.
    if (clip)
        m_Channel = clip->CreateChannel(true, 0);
    else if (GameObject* go = GetGameObjectPtr())
    {
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
        {
            Zeruz::Component* component = go->ComponentAt(i);
            if (dynamic_cast<AudioFilter*>(component) != nullptr)
            {
                AudioWarningWithContext(GetInstanceID(), "Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (%s).", go->GetName());
                break;
            }
            AudioCustomFilter* custom = nullptr;
            FMOD::DSP* dsp = ScriptFilterDSPOf(component, true, &custom);
            if (!dsp || !custom)
                continue;
            if (!PlayCustomFilter(custom, dsp))
                return;
            break;
        }
    }
    SoundChannelInstance* channel = m_Channel.GetInstance();
    if (channel)
    {
        // The order counts: ApplySettings refreshes the cache that ApplyCacheToChannel sends, and
        // both come before ScheduleSource so the voice has its volume, pan and pitch before it is
        // scheduled.
        channel->setChannelGroup(m_dryGroup);
        if (clip && clip->m_Ambisonic)
            SetupAmbisonicDecoder();
        ApplyFilters();
        ApplySettings();
        ApplyCacheToChannel(*channel);
        UpdateSpatializerData();
        UpdateAmbisonicData();
        m_PausedByScript = false;
        // A new channel has sat through no pause.
        m_EndHeld = false;
        // A position set before playing takes effect here. It isn't cleared, so after
        // SetTimeSamples(44100) each new channel begins at that sample until another position is
        // stored.
        if (m_SamplePosition != 0)
            channel->SetPositionPCM(m_SamplePosition);
        manager->ScheduleSource(this, startTime);
    }
    // Scripts hear of every start, also one that made no channel; a source
    // no script has seen has no extensions to prepare.
    if (IsAudioScriptingClassesBuilt())
        if (ScriptingObjectPtr managed = GetCachedScriptingObject())
            AudioSettingsProxy::InvokeOnAudioSourcePlay(managed);
}

bool AudioSource::PlayCustomFilter(AudioCustomFilter* custom, FMOD::DSP* dsp)
{
    // Linked in both directions: ApplyFilters uses this pointer to leave the unit alone, and the
    // filter knows which source plays it. Stop undoes both links.
    m_PlayedCustomFilter = custom;
    custom->m_PlayingSource = this;
    // The unit may still sit in the wet group as an ordinary filter, so it's taken out before it
    // becomes a generator.
    FMOD_CHECK(dsp->remove());
    FMOD::System* system = GetAudioManager().GetFMODSystem();
    FMOD::Channel* fmodChannel = nullptr;
    // Started paused, so Play can apply the settings before anything is heard.
    const FMOD_RESULT r = system->playDSP(FMOD_CHANNEL_FREE, dsp, true, &fmodChannel);
    if (r == FMOD_ERR_CHANNEL_ALLOC)
    {
        AudioWarningWithContext(GetInstanceID(), "Ran out of virtual channels. Sound will not be played.");
        return false;
    }
    if (r != FMOD_OK || !fmodChannel)
    {
        AudioErrorWithContext(GetInstanceID(), "Sound could not be played. FMOD Error: %s", FMOD_ErrorString(r));
        return false;
    }
    const FMOD_MODE mode = 0x52;
    FMOD_CHECK(fmodChannel->setMode(mode));
    // A generator has no clip to give it a rate, so the channel runs at the mixer's own rate,
    // where one generated sample is one output sample at pitch 1.
    int samplerate = 0;
    LogFMODResult(system->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL), __FILE__, __LINE__,
                  "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
    LogFMODResult(fmodChannel->setFrequency(static_cast<float>(samplerate)), __FILE__, __LINE__, "fmodChannel->setFrequency(samplerate)");
    // The handle is empty because there is no clip behind this voice. The wrapper lets the rest of
    // the class treat it like any other channel.
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->SetFMODChannel(fmodChannel);
    return true;
}

void AudioSource::PlayWithSampleDelay(uint64_t delaySamples)
{
    if (delaySamples != 0)
        AudioWarningWithContext(GetInstanceID(), "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    // The delay travels as a negative number of seconds, which sets it apart from the times
    // PlayScheduled passes, as those are never below 0. The rate is fixed at 44100 whatever the
    // clip's own: 22050 samples become -0.5.
    Play(-(static_cast<double>(delaySamples) / 44100.0));
}

void AudioSource::PlayScheduled(double dspTime)
{
    // Negative times, and NaN, become 0, so they can't be mistaken for the negative delays of
    // PlayWithSampleDelay.
    Play(dspTime > 0.0 ? dspTime : 0.0);
}

// The argument has no name and no effect; both values stop the source in the same way. A start
// still waiting for a listener is cancelled too.
void AudioSource::Stop(bool)
{
    m_DeferredPlay = false;
    m_ScheduledStartSet = false;
    m_EndHeld = false;
    if (m_Channel.IsValid())
    {
        if (SoundChannelInstance* live = m_Channel.GetInstance())
            live->Stop();
        // The reference is dropped before DetachFiltersWhenSilent runs, because that method
        // returns early while the channel is valid.
        m_Channel = SoundChannel();
    }
    if (m_PlayedCustomFilter)
    {
        // The unit is freed from playback and both links are cleared, so the next ApplyFilters can
        // put it back in the wet group as a normal filter.
        if (FMOD::DSP* dsp = m_PlayedCustomFilter->GetDSP())
            FMOD_CHECK(dsp->remove());
        m_PlayedCustomFilter->m_PlayingSource = nullptr;
        m_PlayedCustomFilter = nullptr;
    }
    DetachFiltersWhenSilent(false);
}

void AudioSource::Pause()
{
    // Only the script's wish is recorded. The manager decides whether the channel is really
    // paused, so a pause with another cause isn't lifted by mistake in UnPause.
    m_PausedByScript = true;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UpdateSourcePauseState(*this);
}

void AudioSource::UnPause()
{
    m_PausedByScript = false;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UpdateSourcePauseState(*this);
}

bool AudioSource::IsPlaying() const
{
    // A start that is queued but not yet heard counts as playing, unless a script has paused it.
    // Without a channel, a start deferred for want of a listener counts as well.
    if (m_ScheduleNode.IsInList() && !m_PausedByScript)
        return true;
    SoundChannelInstance* channel = m_Channel.GetInstance();
    if (!channel)
        return m_DeferredPlay;
    if (channel->m_Paused)
        return false;
    bool playing = false;
    if (channel->isPlaying(&playing) == FMOD_OK && playing)
        return true;
    // The kit may report a channel as not playing while its pending node is still listed; such a
    // channel also counts as playing.
    return channel->m_PendingNode.IsInList();
}

float AudioSource::GetTime() const
{
    AudioClip* clip = GetClip();
    SoundChannelInstance* channel = m_Channel.GetInstance();
    // Without a live channel the result is 0, even if a position is stored; GetTimeSamples returns
    // the stored one instead. A clip frequency of 0 is ruled out because it is the divisor below.
    if (!clip || clip->GetFrequency() == 0 || !channel)
        return 0.0f;
    unsigned position = 0;
    if (channel->GetPositionPCM(&position) != FMOD_OK)
        position = m_SamplePosition;
    return static_cast<float>(position) / static_cast<float>(clip->GetFrequency());
}

void AudioSource::SetTime(float seconds)
{
    AudioClip* clip = GetClip();
    if (!clip)
    {
        m_SamplePosition = 0;
        return;
    }
    const float samples = static_cast<float>(clip->GetFrequency()) * seconds;
    // Negative, NaN and infinite products become 0. The cap is the largest float below 2^32, since
    // converting anything bigger to unsigned is undefined. At 48000 Hz, 1.5 seconds gives sample
    // 72000.
    SetTimeSamples(samples > 0.0f && std::isfinite(samples) ? static_cast<unsigned>(std::min(samples, 4294967040.0f)) : 0u);
}

unsigned AudioSource::GetTimeSamples() const
{
    // The stored position is only a fallback; a live channel that can report its place overrides
    // it.
    unsigned position = m_SamplePosition;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        unsigned live = 0;
        if (channel->GetPositionPCM(&live) == FMOD_OK)
            position = live;
    }
    return position;
}

void AudioSource::SetTimeSamples(unsigned samples)
{
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        channel->SetPositionPCM(samples);
    // Stored even when a channel took the seek, so that the next Play starts from here too.
    m_SamplePosition = samples;
}

namespace
{
// Moves a delay already set on the channel by delta clock ticks. The kit splits the 64-bit clock
// into two halves, so they are joined first to let a carry cross over: high 1, low 0xFFFFFFFF plus
// 1 becomes high 2, low 0.
void ShiftDelay(SoundChannelInstance& channel, FMOD_DELAYTYPE kind, uint64_t delta)
{
    unsigned hi = 0, lo = 0;
    channel.getDelay(kind, &hi, &lo);
    const uint64_t at = (static_cast<uint64_t>(hi) << 32) | lo;
    if (at == 0)
        return; // none set
    const uint64_t moved = at + delta;
    channel.setDelay(kind, static_cast<unsigned>(moved >> 32), static_cast<unsigned>(moved & 0xFFFFFFFFu));
}
}  // namespace

void AudioSource::ShiftScheduledStart(uint64_t delta)
{
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        if (m_ScheduledStartSet)
            ShiftDelay(*channel, FMOD_DELAYTYPE_DSPCLOCK_START, delta);
}

void AudioSource::ShiftScheduledEnd(uint64_t delta)
{
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        ShiftDelay(*channel, FMOD_DELAYTYPE_DSPCLOCK_END, delta);
}

void AudioSource::SetScheduledEndTime(double dspTime)
{
    SoundChannelInstance* channel = m_Channel.GetInstance();
    AudioManager* manager = GetAudioManagerPtr();
    if (!channel || !manager || !std::isfinite(dspTime))
        return;
    // A time of 0 or less gives clock 0, the value ShiftDelay reads as no end being set.
    const uint64_t end = dspTime > 0.0 ? manager->DSPTimeToClock(dspTime) : 0;
    // An end set while the channel is paused is moved only by the rest of
    // that pause.
    if (m_EndHeld)
        m_EndHoldClock = manager->GetDSPClock();
    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, static_cast<unsigned>(end >> 32), static_cast<unsigned>(end & 0xFFFFFFFFu));
}

// --- setters.

void AudioSource::SetClip(AudioClip* clip)
{
    const int32_t id = clip ? clip->GetInstanceID() : 0;
    // Setting the same clip again returns early and doesn't interrupt playback. A different clip
    // stops the voice, since a channel belongs to the clip that made it.
    if (id == m_AudioClip.m_InstanceID)
        return;
    Stop(false);
    m_AudioClip.m_InstanceID = id;
}

void AudioSource::SetPitch(float pitch)
{
    // Infinite and NaN values are refused rather than clamped, so the previous pitch stays in
    // force.
    if (std::isinf(pitch))
    {
        AudioWarningWithContext(GetInstanceID(), "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!");
        return;
    }
    if (std::isnan(pitch))
    {
        AudioWarningWithContext(GetInstanceID(), "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!");
        return;
    }
    if (AudioClip* clip = GetClip())
    {
        // Playing backwards needs the decoded samples at hand. A compressed clip that is not
        // decompressed on load can't supply them, so the call is ignored and the old pitch kept.
        if (pitch < 0.0f && clip->m_CompressionFormat != 0 && clip->m_LoadType != SampleClip::kLoadTypeDecompressOnLoad)
        {
            AudioWarningWithContext(GetInstanceID(), "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for AudioClips which are stored in an uncompressed format or will be decompressed at load time.");
            return;
        }
        // A movie's queue is fed as it plays: its voice only runs forwards,
        // and at most three times as fast.
        if (clip->m_LegacyData && clip->m_LegacyData->movie)
            pitch = std::clamp(pitch, 0.0f, 3.0f);
    }
    m_Pitch = pitch;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
    {
        // The channel keeps this value apart from its doppler pitch, which ApplyCacheToChannel
        // sets, so changing one doesn't overwrite the other.
        channel->m_Pitch = pitch;
        channel->UpdatePitch();
    }
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* channel = m_Channel.GetInstance())
        channel->SetLoop(loop);
}

// This setter and the next two only store a clamped value. A playing voice picks it up when
// UpdateCache and ApplyCacheToChannel next run.
void AudioSource::SetVolume(float volume) { m_Volume = std::clamp(volume, 0.0f, 1.0f); }
void AudioSource::SetPriority(int priority) { m_Priority = std::clamp(priority, 0, 256); }
void AudioSource::SetStereoPan(float pan) { m_Pan2D = std::clamp(pan, -1.0f, 1.0f); }

void AudioSource::SetSpatialize(bool spatialize)
{
    m_Spatialize = spatialize;
    // Groups are set up again only if the flag disagrees with whether a spatializer unit exists,
    // so the call from ApplySettings is cheap when nothing has changed.
    if (spatialize != (m_SpatializerDSP != nullptr) && !GetAudioManager().GetSpatializerPluginName().empty())
        SetupGroups();
}

void AudioSource::SetSpatialBlend(float blend)
{
    // Replaces the whole curve with one constant, so a blend drawn over distance is lost.
    ResetSourceCurve(panLevelCustomCurve, {Keyframe(0.0f, std::clamp(blend, 0.0f, 1.0f))});
}

void AudioSource::SetReverbZoneMix(float mix)
{
    ResetSourceCurve(reverbZoneMixCustomCurve, {Keyframe(0.0f, std::clamp(mix, 0.0f, 1.1f))});
}

void AudioSource::SetCustomCurve(CurveType type, const AnimationCurve& curve)
{
    // Unknown curve types give null and are ignored below, as are empty curves and ones equal to
    // the present curve.
    AnimationCurve* target = type == kCurveRolloff ? &rolloffCustomCurve
        : type == kCurveSpatialBlend ? &panLevelCustomCurve
        : type == kCurveReverbZoneMix ? &reverbZoneMixCustomCurve
        : type == kCurveSpread ? &spreadCustomCurve : nullptr;
    if (!target || curve.GetKeyCount() < 1 || *target == curve)
        return;
    target->m_Curve = curve.m_Curve;
    target->m_PreInfinity = curve.m_PreInfinity;
    target->m_PostInfinity = curve.m_PostInfinity;
    target->m_RotationOrder = curve.m_RotationOrder;
    // Curves are evaluated at distance divided by the maximum, so times are scaled to end at 1:
    // keys at 0, 50 and 200 become 0, 0.25 and 1. If the last key is at 0 or is not finite, the
    // times stay as given.
    const float last = target->GetKey(target->GetKeyCount() - 1).time;
    if (last > 0.0f && std::isfinite(last))
        target->ScaleTime(1.0f / last);
    target->InvalidateCache();
}

void AudioSource::SetDopplerLevel(float level) { m_DopplerLevel = std::clamp(level, 0.0f, 5.0f); }
// The maximum never goes below the current minimum, so a caller changing both has to mind the
// order.
void AudioSource::SetMaxDistance(float distance) { m_MaxDistance = std::max(distance, m_MinDistance); }

// Sends the members through their clamps and setters, then refreshes the cache. Pitch and loop
// reach the source's own channel here; the cached values reach a channel only when the caller goes
// on to ApplyCacheToChannel.
void AudioSource::ApplySettings()
{
    ApplyRouting();
    m_DopplerLevel = std::clamp(m_DopplerLevel, 0.0f, 5.0f);
    // Passing the member through its own setter applies the limits of the current clip, such as
    // the 0 to 3 range for movies, to a pitch that was loaded or set before this clip.
    SetPitch(m_Pitch);
    m_Priority = std::clamp(m_Priority, 0, 256);
    // Where the two conflict, the minimum gives way: with a minimum of 600 and a maximum of 500,
    // both end up at 500.
    m_MinDistance = m_MinDistance < 0.0f ? 0.0f : std::min(m_MinDistance, m_MaxDistance);
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    m_Pan2D = std::clamp(m_Pan2D, -1.0f, 1.0f);
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    SetLoop(m_Loop);
    SetSpatialize(m_Spatialize);
    UpdateCache();
}

// --- external channels.

void AudioSource::AddExternalChannel(const SoundChannel& channel)
{
    if (SourceAudioDisabled() || !channel.IsValid())
        return;
    SetupGroups();
    SoundChannelInstance* c = channel.GetInstance();
    // The channel enters the dry group like the source's own voice, so it gets the same filters,
    // routing and 3D settings.
    c->setChannelGroup(m_dryGroup);
    ApplyFilters();
    ApplySettings();
    ApplyCacheToChannel(*c);
    UpdateSpatializerData();
    UpdateAmbisonicData();
    GetAudioManager().AddAudioSource(this);
    m_ExternalChannels.push_back(channel);
}

void AudioSource::RemoveExternalChannel(const SoundChannel& channel)
{
    // Channels that have died in the meantime are cleared out along with the one asked for.
    m_ExternalChannels.erase(std::remove_if(m_ExternalChannels.begin(), m_ExternalChannels.end(),
                                            [&](const SoundChannel& c) { return !c.IsValid() || c.GetInstance() == channel.GetInstance(); }),
                             m_ExternalChannels.end());
    DetachFiltersWhenSilent(false);
}

void AudioSource::MuteExternalChannels()
{
    // These channels are muted, not stopped, and the ones still valid stay in the list.
    for (SoundChannel& c : m_ExternalChannels)
        if (SoundChannelInstance* live = c.GetInstance())
            live->setMute(true);
    m_ExternalChannels.erase(std::remove_if(m_ExternalChannels.begin(), m_ExternalChannels.end(), [](const SoundChannel& c) { return !c.IsValid(); }),
                             m_ExternalChannels.end());
    DetachFiltersWhenSilent(true);
}

void AudioSource::ClearExtensionProperties(int32_t extensionName)
{
    // Walks backwards and fills each gap with the last entry, which has already been checked by
    // then. Removing A from A, B, A first drops the last A, then moves B to the front, leaving B.
    // The order of the remaining entries isn't kept.
    for (int i = static_cast<int>(m_ExtensionProperties.size()) - 1; i >= 0; --i)
        if (m_ExtensionProperties[i].extensionName == extensionName)
        {
            m_ExtensionProperties[i] = m_ExtensionProperties.back();
            m_ExtensionProperties.pop_back();
        }
}

// --- 3D.

float AudioSource::CurveValue(AnimationCurve& curve)
{
    // Reads a curve at the cached distance, so the cache must hold the current one. A single key
    // is a constant, and with a maximum distance of 0 the first key is used rather than dividing
    // by it.
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    if (m_MaxDistance > 0.0f && curve.GetKeyCount() != 1)
        return EvaluateCurve(curve, cache.distance / m_MaxDistance);
    return curve.GetKey(0).value;
}

float AudioSource::ComputeDistanceAttenuation(float d)
{
    float result = 1.0f;
    switch (rolloffMode)
    {
        case kRolloffLogarithmic:
        {
            // Gain is the minimum distance over the distance. With a minimum of 1, distance 4
            // gives 0.25; a rolloff scale of 2 stretches the part beyond the minimum, so 4 becomes
            // 1 + 2 * 3 = 7 and the gain 1/7. Nearer than the minimum, the result exceeds 1 and is
            // clamped at the end.
            const float s = GetAudioManagerPtr() ? GetAudioManager().m_RolloffScale : 1.0f;
            if (s != 1.0f && m_MinDistance < d)
                d = m_MinDistance + s * (d - m_MinDistance);
            result = m_MinDistance / std::max(d, 1e-6f);
            break;
        }
        case kRolloffLinear:
            // Falls evenly from 1 at the minimum to 0 at the maximum: between 1 and 501, distance
            // 251 gives 0.5. If both are equal there is no slope to compute, so the gain is 1.
            result = m_MaxDistance - m_MinDistance > 0.0f ? (m_MaxDistance - d) / (m_MaxDistance - m_MinDistance) : 1.0f;
            break;
        case kRolloffCustom:
            result = m_MaxDistance > 0.0f && rolloffCustomCurve.GetKeyCount() > 0 ? EvaluateCurve(rolloffCustomCurve, d / m_MaxDistance) : 1.0f;
            break;
        default:
            break;
    }
    return std::clamp(result, 0.0f, 1.0f);
}

void AudioSource::UpdateCache()
{
    AudioManager* manager = GetAudioManagerPtr();
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go ? go->QueryComponent<Transform>() : nullptr;
    // Kept before the position is overwritten, because without a body's velocity the speed comes
    // from the difference. Two calls in one frame therefore measure only the movement between
    // them.
    const Vector3f previous = cache.position;
    if (transform)
        cache.position = transform->GetPosition();
    Vector3f bodyVelocity;
    if (go && g_BodyVelocity && HasRigidbodyInHierarchy(*go) && g_BodyVelocity(*go, bodyVelocity))
        cache.velocity = bodyVelocity;
    else
        cache.velocity = (cache.position - previous) * (manager ? manager->GetInvDeltaTime() : 0.0f);
    AudioListener* listener = manager ? dynamic_cast<AudioListener*>(manager->GetActiveListener()) : nullptr;
    if (listener)
    {
        cache.relativePosition = cache.position - listener->m_Position;
        cache.distance = Magnitude(cache.relativePosition);
        cache.relativeVelocity = cache.velocity - listener->m_Velocity;
    }
    else
    {
        // With no listener, the source is treated as being right at it. The relative position
        // still gets a length of 1, so it has a direction.
        cache.distance = 0.0f;
        cache.relativeVelocity = Vector3f(0, 0, 0);
        cache.relativePosition = Vector3f(0, 0, 1);
    }
    // The curves are read through CurveValue, which uses cache.distance, so this must follow the
    // listener block above.
    cache.spatialBlendLevel = std::clamp(CurveValue(panLevelCustomCurve), 0.0f, 1.0f);
    // The curve holds a fraction of a full circle; 0.25 becomes a spread of 90 degrees.
    cache.spread = std::clamp(CurveValue(spreadCustomCurve), 0.0f, 1.0f) * 360.0f;
    cache.stereoPan = std::clamp(m_Pan2D, -1.0f, 1.0f);
    cache.minDistance = m_MinDistance;
    cache.maxDistance = m_MaxDistance;
    cache.reverbZoneMix = m_BypassReverbZones ? 0.0f : std::clamp(CurveValue(reverbZoneMixCustomCurve), 0.0f, 1.1f);
    const float mix = cache.reverbZoneMix;
    // Converts the linear mix to hundredths of a decibel. A mix of 1 gives 0, 0.5 gives about -602
    // and 0 gives -10000. The stretch above 1 is linear, so the top value of 1.1 gives about 1000.
    const float level = mix > 1.0f ? (mix - 1.0f) * 10000.0f : (mix > 0.0f ? std::log10(mix) * 2000.0f : -10000.0f);
    cache.reverbLevel = static_cast<int32_t>(level);
    cache.dopplerLevel = m_DopplerLevel;
    if (m_DopplerLevel <= 0.0f || cache.spatialBlendLevel <= 0.0f)
        cache.dopplerPitch = 1.0f;
    else
    {
        const float r = Magnitude(cache.relativePosition);
        // The speed along the line between listener and source, positive when they move apart. At
        // the same spot there is no such line, so it's 0.
        const float v = r > 0.0f ? Dot(cache.relativeVelocity, cache.relativePosition) / r : 0.0f;
        const float factor = manager ? manager->m_DopplerFactor : 1.0f;
        // Uses 340 units per second as the speed of sound. Moving apart at 34 with both factors at
        // 1 gives 306 / 340 = 0.9, and a blend of 0.5 softens that to 0.95. The floor below keeps
        // the pitch above zero when the speed reaches that of sound.
        const float f = (340.0f - factor * cache.dopplerLevel * v) / 340.0f;
        const float blend = cache.spatialBlendLevel;
        cache.dopplerPitch = (1.0f - blend) + blend * std::max(f, 1e-6f);
    }
    if (transform)
        std::memcpy(cache.sourceMatrix, transform->GetLocalToWorldMatrix().m_Data, sizeof(cache.sourceMatrix));
    else
        SetIdentity16(cache.sourceMatrix);
    if (listener)
        std::memcpy(cache.listenerMatrix, listener->m_Matrix, sizeof(cache.listenerMatrix));
    else
        std::memcpy(cache.listenerMatrix, cache.sourceMatrix, sizeof(cache.listenerMatrix));
    static const int kSpeakerChannels[] = {1, 2, 4, 5, 6, 8};
    const int mode = manager ? manager->GetActiveConfig().speakerMode : 0;
    // Speaker modes 1 to 6 index the table, so mode 6 gives 8 channels. Any other mode, or no
    // running system, counts as stereo.
    cache.speakerChannelCount = manager && manager->GetFMODSystem() && mode >= 1 && mode <= 6 ? kSpeakerChannels[mode - 1] : 2;
    cache.distanceAttenuation = ComputeDistanceAttenuation(cache.distance);
    EffectState* spatializer = nullptr;
    if (m_SpatializerDSP && m_SpatializerData)
        if (void* userData = nullptr; m_SpatializerDSP->getUserData(&userData) == FMOD_OK)
            spatializer = static_cast<EffectState*>(userData);
    if (spatializer && m_SpatializerData->distanceattenuationcallback)
    {
        // The plugin may replace the built-in attenuation, but its answer is taken only when the
        // callback returns 0.
        float out = cache.distanceAttenuation;
        if (m_SpatializerData->distanceattenuationcallback(spatializer, cache.distance, cache.distanceAttenuation, &out) == 0)
            cache.distanceAttenuation = out;
    }
    // Comes after the attenuation is final, since it works from that value and fills in
    // cache.volume.
    UpdateAudibility(spatializer);
    cache.mute = m_Mute;
    cache.priority = m_Priority;
}

// Where a spatializer's distance attenuation goes: into the plugin's input,
// the group's audibility or the voice's volume.
void AudioSource::UpdateAudibility(EffectState* spatializer)
{
    float volume = m_Volume, audibility = 1.0f;
    if (m_SpatializerData && m_SpatializerDSP)
    {
        // Fades the attenuation in with the blend: at blend 0 the result is 1, whatever the
        // distance. An attenuation of 0.2 at blend 0.5 gives 0.6.
        const float a = (cache.distanceAttenuation - 1.0f) * m_SpatializerData->spatialblend + 1.0f;
        const uint64_t flags = spatializer && spatializer->wrapper ? spatializer->wrapper->definition.flags : 0;
        // The attenuation must be applied just once. A plugin that does it itself only needs the
        // audibility changed, one placed after the effects gets it on its input, and otherwise it
        // goes into the voice's volume.
        float gain = 1.0f;
        if (flags & kEffectFlagAppliesDistanceAttenuation)
            audibility = a;
        else if (m_SpatializePostEffects && !m_BypassEffects)
            gain = audibility = a;
        else
            volume *= a;
        FMOD::DSPConnection* connection = nullptr;
        // The mix is written in all three cases, so a gain left over from another setting goes
        // back to 1. The unit may have no input connected yet, hence the test for null.
        if (FMOD_CHECK(m_SpatializerDSP->getInput(0, nullptr, &connection)) == FMOD_OK && connection)
            FMOD_CHECK(connection->setMix(gain));
    }
    // Without a spatializer this writes 1, which clears a factor left by an earlier one.
    if (m_dryGroup)
        FMOD_CHECK(m_dryGroup->setAudibilityFactor(audibility));
    cache.volume = volume;
}

// Sends the cached values to one channel and returns whether its voice is virtual. UpdateCache
// must have run first, as nothing is worked out from the transform here.
bool AudioSource::ApplyCacheToChannel(SoundChannelInstance& channel)
{
    // Settings the bound kit channel already holds are not sent again.
    const bool all = !channel.m_SourceSettingsSent || !channel.GetFMODChannel();
    const SoundChannelInstance::ParameterBuffer& held = channel.m_Buffer;
    // A decoder does its own distance and panning work on the channel's signal.
    AmbisonicData* ambisonic = channel.m_PluginDSP ? m_AmbisonicData : nullptr;
    const bool spatialized = m_SpatializerDSP && m_SpatializerData;
    // Where a plugin handles distance, the channel itself stays at full level, or the attenuation
    // would count twice. Otherwise it's blended: an attenuation of 0.2 at blend 0.5 gives 0.6, and
    // a fully 2D source stays at 1.
    channel.m_DistanceAttenuation = spatialized || ambisonic ? 1.0f : cache.distanceAttenuation * cache.spatialBlendLevel + (1.0f - cache.spatialBlendLevel);
    channel.UpdateVolume();
    if (ambisonic)
    {
        float attenuation = cache.distanceAttenuation;
        void* userData = nullptr;
        if (ambisonic->distanceattenuationcallback && channel.m_PluginDSP->getUserData(&userData) == FMOD_OK && userData)
        {
            float out = attenuation;
            if (ambisonic->distanceattenuationcallback(static_cast<EffectState*>(userData), cache.distance, attenuation, &out) == 0)
                attenuation = out;
        }
        channel.m_DecoderAttenuation = (attenuation - 1.0f) * ambisonic->spatialblend + 1.0f;
    }
    const FMOD_VECTOR pos = ToKitVector(cache.position), vel = ToKitVector(cache.velocity);
    FMOD_CHECK(channel.set3DAttributes(&pos, &vel));
    if (m_SpatializerDSP || channel.m_PluginDSP)
    {
        // The plugin places the sound itself, so the kit's own 3D blend and pan are held neutral.
        if (all || held.panlevel != 0.0f)
            FMOD_CHECK(channel.set3DPanLevel(0.0f));
        if (all || held.pan != 0.0f)
            FMOD_CHECK(channel.setPan(0.0f));
    }
    else
    {
        if (all || held.panlevel != cache.spatialBlendLevel)
            FMOD_CHECK(channel.set3DPanLevel(cache.spatialBlendLevel));
        if (all || held.spread != cache.spread)
            FMOD_CHECK(channel.set3DSpread(cache.spread));
        if (all || held.pan != cache.stereoPan)
            FMOD_CHECK(channel.setPan(cache.stereoPan));
    }
    if (m_SpatializerData)
    {
        // The plugin reads its settings from this block, so it's written on each call without
        // comparing it to what the channel holds.
        m_SpatializerData->spatialblend = cache.spatialBlendLevel;
        m_SpatializerData->spread = cache.spread;
        m_SpatializerData->stereopan = cache.stereoPan;
    }
    if (m_AmbisonicData)
    {
        m_AmbisonicData->spatialblend = cache.spatialBlendLevel;
        m_AmbisonicData->spread = cache.spread;
        m_AmbisonicData->stereopan = cache.stereoPan;
    }
    if (all || held.minDist != cache.minDistance || held.maxDist != cache.maxDistance)
        FMOD_CHECK(channel.set3DMinMaxDistance(cache.minDistance, cache.maxDistance));
    if (m_SpatializerData)
    {
        m_SpatializerData->mindistance = cache.minDistance;
        m_SpatializerData->maxdistance = cache.maxDistance;
    }
    // A plugin that reads the source's data sends its own reverb.
    const int room = m_SpatializerData || m_AmbisonicData ? -10000 : cache.reverbLevel;
    if (all || held.reverbproperties.Room != room)
    {
        // The present properties are read first so that only Room changes and the other fields go
        // back as they were.
        FMOD_REVERB_CHANNELPROPERTIES props = {};
        FMOD_CHECK(channel.getReverbProperties(&props));
        props.Room = room;
        FMOD_CHECK(channel.setReverbProperties(&props));
    }
    if (m_SpatializerData)
        m_SpatializerData->reverbzonemix = cache.reverbZoneMix;
    if (m_AmbisonicData)
        m_AmbisonicData->reverbzonemix = cache.reverbZoneMix;
    channel.m_DopplerPitch = cache.dopplerPitch;
    channel.UpdatePitch();
    // The decoder's attenuation is applied in the channel's volume. The decoder's data gets the
    // plain volume, or 0 when muted.
    channel.m_Volume = ambisonic ? cache.volume * channel.m_DecoderAttenuation : cache.volume;
    if (ambisonic)
        ambisonic->volume = cache.mute ? 0.0f : cache.volume;
    channel.UpdateVolume();
    if (all || held.mute != cache.mute)
        FMOD_CHECK(channel.setMute(cache.mute));
    if (all || held.priority != cache.priority)
        FMOD_CHECK(channel.setPriority(cache.priority));
    // Marked as sent only if a kit channel was bound. A wrapper without one gets the full set
    // again on a later call, rather than being compared with values that never arrived.
    channel.m_SourceSettingsSent = channel.GetFMODChannel() != nullptr;
    // Starts as true, so a voice whose state can't be read counts as virtual.
    bool isVirtual = true;
    LogFMODResult(channel.isVirtual(&isVirtual), __FILE__, __LINE__, "channel->isVirtual(&isVirtual)");
    return isVirtual;
}

void AudioSource::UpdateParameters()
{
    if (!IsAddedToManager())
        return;
    m_LiveChannels.clear();
    // A voice that ended in the mix is stopped; its end event releases it at
    // the next kit update.
    auto live = [](const SoundChannel& c) { return c.GetInstance() && !c.GetInstance()->HasEnded(); };
    if (live(m_Channel))
        m_LiveChannels.push_back(m_Channel);
    else
    {
        // With no live channel of its own the source has nothing left to start, so its place in
        // the start queue is given up.
        m_ScheduledStartSet = false;
        m_ScheduleNode.RemoveFromList();
    }
    for (const SoundChannel& c : m_ExternalChannels)
        if (live(c))
            m_LiveChannels.push_back(c);
    // A silent source stops here and costs no transform, curve or plugin work.
    if (m_LiveChannels.empty())
        return;
    UpdateCache();
    bool allVirtual = true;
    for (SoundChannel& c : m_LiveChannels)
        allVirtual = ApplyCacheToChannel(*c.GetInstance()) && allVirtual;
    // The list holds channel references only for this pass and lets them go again here.
    m_LiveChannels.clear();
    allVirtual = allVirtual && GetAudioManager().m_VirtualizeEffects;
    // The units are switched only when the state changes, because SetEffectsActive goes through
    // the components of the game object.
    if (allVirtual != m_EffectsVirtualized)
    {
        SetEffectsActive(!allVirtual);
        m_EffectsVirtualized = allVirtual;
    }
    UpdateSpatializerData();
    UpdateAmbisonicData();
    ApplyLowPassFilterCutoff();
}

void AudioSource::UpdateSpatializerData()
{
    // Only the matrices are copied here; the other fields are filled in by ApplyCacheToChannel.
    // The cache must already be current.
    if (!m_SpatializerData)
        return;
    std::memcpy(m_SpatializerData->listenermatrix, cache.listenerMatrix, sizeof(cache.listenerMatrix));
    std::memcpy(m_SpatializerData->sourcematrix, cache.sourceMatrix, sizeof(cache.sourceMatrix));
}

void AudioSource::UpdateAmbisonicData()
{
    if (!m_AmbisonicData)
        return;
    std::memcpy(m_AmbisonicData->listenermatrix, cache.listenerMatrix, sizeof(cache.listenerMatrix));
    std::memcpy(m_AmbisonicData->sourcematrix, cache.sourceMatrix, sizeof(cache.sourceMatrix));
    m_AmbisonicData->outputchannelcount = cache.speakerChannelCount;
}

void AudioSource::SetupAmbisonicDecoder()
{
    // The data block is kept from one play to the next, so parameter values stored in it carry
    // over to a new channel's decoder.
    if (!m_AmbisonicData)
    {
        m_AmbisonicData = ZERUZ_NEW(AmbisonicData, kMemAudio);
        InitAmbisonicData(*m_AmbisonicData);
    }
    std::vector<float>& parameters = m_AmbisonicData->parameters;
    AudioManager& manager = GetAudioManager();
    // Infinity marks a parameter nobody has set. The list is refilled only when the decoder's
    // parameter count differs from its size, so stored values survive a replay with the same
    // decoder.
    if (EffectDefinitionRef* ref = manager.FindAmbisonicDecoderDefinition(kEffectFlagIsAmbisonicDecoder))
        if (parameters.size() != ref->Definition().numparameters)
            parameters.assign(ref->Definition().numparameters, std::numeric_limits<float>::infinity());
    SoundChannelInstance* channel = m_Channel.GetInstance();
    if (channel && !channel->m_PluginDSP)
        channel->AttachPluginDSP(kEffectFlagIsAmbisonicDecoder, m_AmbisonicData);
    // Reached without a decoder, the clip still plays; only the decoding is missing, and the
    // stored parameters wait for a later attempt.
    if (!channel || !channel->m_PluginDSP)
    {
        AudioWarningWithContext(GetInstanceID(), "Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be created successfully. Make sure an ambisonic decoder is selected in the audio settings.");
        return;
    }
    // Values set before a decoder existed reach it; the rest read its defaults.
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (parameters[i] != std::numeric_limits<float>::infinity())
            FMOD_CHECK(channel->m_PluginDSP->setParameter(static_cast<int>(i), parameters[i]));
        else if (float value = 0.0f; channel->m_PluginDSP->getParameter(static_cast<int>(i), &value, nullptr, 0) == FMOD_OK)
            parameters[i] = value;
    }
}

void AudioSource::ApplyLowPassFilterCutoff()
{
    // Derives the cutoff from the filter's own curve at the source's distance, so it must run
    // after UpdateCache. GetDSP makes no unit, so a filter without one is skipped.
    GameObject* go = GetGameObjectPtr();
    AudioLowPassFilter* filter = go ? go->QueryComponent<AudioLowPassFilter>() : nullptr;
    if (!filter || !filter->GetDSP())
        return;
    filter->GetDSP()->setParameter(0, LowPassCutoffFromLevel(CurveValue(filter->m_LowpassLevelCustomCurve)));
}

// --- life cycle.

void AudioSource::AddToManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return;
    manager->AddAudioSource(this);
    if (m_PlayOnAwake && IsWorldPlaying())
    {
        // Without a listener the start is put off until the next Update. Loading the clip begins
        // now, so the wait isn't wasted.
        if (manager->GetActiveListener())
        {
            m_DeferredPlay = false;
            Play(0.0);
        }
        else
        {
            m_DeferredPlay = true;
            if (AudioClip* clip = GetClip())
                clip->LoadAudioData();
        }
    }
    if (!m_ExternalChannels.empty())
    {
        SetupGroups();
        // Dead channels are removed first because the loop below uses GetInstance() without a test
        // for null.
        m_ExternalChannels.erase(std::remove_if(m_ExternalChannels.begin(), m_ExternalChannels.end(), [](const SoundChannel& c) { return !c.IsValid(); }),
                                 m_ExternalChannels.end());
        for (SoundChannel& c : m_ExternalChannels)
        {
            c.GetInstance()->setChannelGroup(m_dryGroup);
            ApplyCacheToChannel(*c.GetInstance());
            c.GetInstance()->setMute(m_Mute);
        }
        ApplyFilters();
        ApplySettings();
        UpdateSpatializerData();
        UpdateAmbisonicData();
    }
}

void AudioSource::RemoveFromManager()
{
    // Playback and kit objects go first, and only then is the source taken off the manager's
    // lists. With no manager left, the source unlinks its own nodes.
    ReleaseFMODResources();
    MuteExternalChannels();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UnscheduleSource(this);
    else
    {
        m_ScheduleNode.RemoveFromList();
        m_AudioNode.RemoveFromList();
    }
}

void AudioSource::Update()
{
    if (m_DeferredPlay)
    {
        // The flag is cleared here because Play doesn't do it; left set, it would restart the
        // source on each Update.
        m_DeferredPlay = false;
        // Play refreshes the cache again through ApplySettings. Doing it once beforehand makes the
        // previous position equal the current one, so the jump from an outdated position isn't
        // taken for speed and heard as doppler.
        UpdateCache();
        Play(0.0);
    }
    DecideAudioUpdateMode(GetGameObjectPtr(), m_UpdateMode);
    // Just one of Update and FixedUpdate does the work, so parameters aren't applied twice and the
    // measured speed isn't split between the two.
    if (m_UpdateMode == 2)
        UpdateParameters();
}

void AudioSource::FixedUpdate()
{
    DecideAudioUpdateMode(GetGameObjectPtr(), m_UpdateMode);
    // Sources on a rigid body are updated here, in step with the fixed updates, so their positions
    // are compared over the steps in which the body moves.
    if (m_UpdateMode == 1)
        UpdateParameters();
}

void AudioSource::AwakeFromLoad(int awakeMode)
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go ? go->QueryComponent<Transform>() : nullptr;
    if (IsAddedToManager())
    {
        // For these modes the position is stored before ApplySettings refreshes the cache, so
        // placing the object doesn't register as movement.
        if ((awakeMode & (0x1 | 0x4 | 0x8)) && transform)
            cache.position = transform->GetPosition();
        ApplySettings();
    }
    else if (transform)
        UpdateCache();
    AudioBehaviour::AwakeFromLoad(awakeMode);
}

void AudioSource::CleanupBeforeDestroy()
{
    if (!m_ExternalChannels.empty())
    {
        // Here the external channels are stopped, not just muted, because the source whose groups
        // they play through is going away. The list is emptied before the filters are detached, as
        // a channel in it would prevent that.
        for (SoundChannel& c : m_ExternalChannels)
            if (SoundChannelInstance* live = c.GetInstance())
                live->Stop();
        m_ExternalChannels.clear();
        DetachFiltersWhenSilent(false);
    }
    AudioBehaviour::CleanupBeforeDestroy();
}

namespace
{
// A filter added to the source's game object joins the chain at once.
void SourceDidAddComponent(void* receiver, int, MessageData&)
{
    // If no groups exist yet this does nothing, and the new filter is picked up when SetupGroups
    // first runs.
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

void AudioSourceTypeInit()
{
    // Limited to messages that carry a component, and delivered to the AudioSource as the
    // receiver, which is why the cast in the callback holds.
    MessageHandler::Get().RegisterMessageCallback(TypeOf<AudioSource>(), kOnDidAddComponent, &SourceDidAddComponent, TypeOf<Zeruz::Component>());
}
}  // namespace

void RegisterAudioSourceClass()
{
    // Remembers where the class was last registered, so that a repeated call can be turned away by
    // BeginClassRegistration.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&AudioSource::s_TypeRecord, {"AudioSource", "", 82, TypeOf<AudioBehaviour>(), false, true},
        &ProduceObjectOfClass<AudioSource>, sizeof(AudioSource), "Audio", &AudioSourceTypeInit);
}
