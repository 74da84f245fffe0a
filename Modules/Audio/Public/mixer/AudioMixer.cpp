/*
 * Turns a mixer's serialized constant into a live FMOD graph and keeps it in step with snapshots
 * and exposed values. PrepareRuntime obtains and validates the constant, then BuildRuntime creates
 * groups, effects, faders and routing. The runtime points into the constant and lends its own
 * memory to the DSPs, which fixes the order of teardown. Each Update blends snapshot values, lays
 * overrides on top, pushes what changed to FMOD and decides whether the graph may sleep. Mixers
 * can output into each other's groups, so routing and waking follow those links.
 */
#include "Modules/Audio/Public/mixer/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "Modules/Audio/Public/AudioErrors.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord AudioMixer::s_TypeRecord;
RuntimeTypeRecord AudioMixerGroup::s_TypeRecord;
RuntimeTypeRecord AudioMixerSnapshot::s_TypeRecord;

namespace
{
// Marks an exposed parameter without an override, and fills previousValues so that the first
// Update sees finite values as changed. Storing negative infinity as an override is therefore the
// same as clearing it.
constexpr float kNoOverride = -std::numeric_limits<float>::infinity();
constexpr uint32_t kNone = EffectConstant::kNone;

const char* MixerKitErrorText(FMOD_RESULT r) { return static_cast<int>(r) > 95 ? "Unknown error." : FMOD_ErrorString(r); }

// The runtime's own convention: kit failures go to the console and the
// operation goes on.
FMOD_RESULT MixerKitCheck(FMOD_RESULT r, int line)
{
    if (r != FMOD_OK)
        PrintConsole("FMOD error in %s line %d: code=%s (%d)\n", "AudioMixerRuntime.cpp", line, MixerKitErrorText(r), static_cast<int>(r));
    return r;
}
#define MIXER_CHECK(expr) MixerKitCheck((expr), __LINE__)

// Callers of this test return quietly, whereas a PrepareRuntime that fails after it is reported
// through NotInitialized.
bool MixerAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->m_DisableAudio || manager->GetFMODSystem() == nullptr;
}

template<class T>
T* ResolveMixerPPtr(const PPtr<T>& p)
{
    // The dynamic_cast turns an object of another type into null, so callers need just the one
    // null test.
    return p.m_InstanceID != 0 ? dynamic_cast<T*>(InstanceIDToObject(p.m_InstanceID)) : nullptr;
}

void NotInitialized() { AudioError("Mixer is not initialized"); }

// With start 0, target -20 and t 0.5, type 0 gives -10, type 1 also -10 (0.75 - 0.25 = 0.5), type
// 2 -5, type 3 about -14.1, type 4 already -20 and type 5 still 0. An unknown type gives 0
// whatever the ends are.
float MixerTransitionValue(uint32_t type, float start, float target, float t)
{
    // Only type 1 uses the clamped value. A t above 1 would overshoot in types 0, 2 and 3, which
    // Update prevents by capping progress.
    const float u = std::clamp(t, 0.0f, 1.0f);
    switch (type)
    {
    case 0: return start + t * (target - start);
    case 1: return start + (3.0f * u * u - 2.0f * u * u * u) * (target - start);
    case 2: return start + t * t * (target - start);
    case 3: return start + std::sqrt(t) * (target - start);
    case 4: return t > 1e-9f ? target : start;
    case 5: return t >= 1.0f ? target : start;
    default: return 0.0f;
    }
}

// Decides which effects get a slice of the side-chain pool. Types -5 and -4 do. A type from 1000
// up is a plug-in named at position type - 1000 of the name buffer, so 1002 means the third name,
// and its definition's flag decides. Other types do not.
bool IsSideChainUser(const AudioMixerConstant& c, const EffectConstant& e)
{
    if (e.type == -5 || e.type == -4)
        return true;
    if (e.type < 1000)
        return false;
    const char* name = MixerNameAt(c.pluginEffectNameBuffer, static_cast<uint32_t>(e.type - 1000));
    if (!name)
        return false;
    int count = 0;
    AudioManager* manager = GetAudioManagerPtr();
    EffectDefinitionRef** refs = manager ? manager->GetEffectDefinitions(count) : nullptr;
    for (int i = 0; i < count; ++i)
        if (std::strncmp(refs[i]->Definition().name, name, 32) == 0)
            return (refs[i]->Definition().flags & kEffectFlagIsSideChainTarget) != 0;
    return false;
}

EffectDefinitionRef* FindPluginDefinition(const char* name)
{
    int count = 0;
    AudioManager* manager = GetAudioManagerPtr();
    EffectDefinitionRef** refs = manager ? manager->GetEffectDefinitions(count) : nullptr;
    for (int i = 0; i < count; ++i)
        if (refs[i]->builtinType == 0 && std::strncmp(refs[i]->Definition().name, name, 32) == 0)
            return refs[i];
    return nullptr;
}
}

// --- Names, hashes, checks -------------------------------------------------

const char* MixerNameAt(const std::vector<char>& buffer, uint32_t index)
{
    // Names lie end to end, each closed by a zero byte, and the index says how many to skip. With
    // Master and Music stored in 13 bytes, index 1 skips to offset 7 and returns Music; index 2
    // lands on 13, the buffer's size, and gives null.
    size_t at = 0;
    for (uint32_t i = 0; i < index; ++i)
    {
        const void* end = at < buffer.size() ? std::memchr(buffer.data() + at, 0, buffer.size() - at) : nullptr;
        if (!end)
            return nullptr;
        at = static_cast<size_t>(static_cast<const char*>(end) - buffer.data()) + 1;
    }
    if (at >= buffer.size() || !std::memchr(buffer.data() + at, 0, buffer.size() - at))
        return nullptr;
    return buffer.data() + at;
}

uint32_t MixerNameHash(const char* name) { return Crc32End(Crc32Feed(Crc32Begin(), name, std::strlen(name))); }

// Checks the counts and indices that BuildRuntime and Update later use without testing again. The
// first violation ends the check and fills reason; on success reason is left untouched.
bool ValidateMixerConstant(const AudioMixerConstant& c, std::string& reason)
{
    auto fail = [&](const std::string& why) { reason = why; return false; };
    const size_t groups = c.groups.size(), effects = c.effects.size();
    if (groups == 0)
        return fail("it has no groups");
    // These arrays are read with a shared index: the position FindGroupIndex finds in groupGUIDs
    // is used for the runtime's groups.
    if (c.groupGUIDs.size() != groups || c.effectGUIDs.size() != effects || c.snapshotGUIDs.size() != c.snapshots.size() ||
        c.exposedParameterNames.size() != c.exposedParameterIndices.size())
        return fail("parallel arrays differ in length");
    if (c.snapshots.empty())
        return fail("it has no snapshots");
    const uint32_t params = c.ParameterCount();
    for (size_t s = 0; s < c.snapshots.size(); ++s)
    {
        const SnapshotConstant& snap = c.snapshots[s];
        if (snap.values.size() != params)
            return fail("snapshot " + std::to_string(s) + " holds " + std::to_string(snap.values.size()) + " values for " + std::to_string(params) + " parameters");
        if (snap.transitionTypes.size() != snap.transitionIndices.size())
            return fail("snapshot " + std::to_string(s) + " has unequal transition arrays");
        for (uint32_t i : snap.transitionIndices)
            if (i >= params)
                return fail("snapshot " + std::to_string(s) + " names parameter " + std::to_string(i) + " past the parameter count");
    }
    for (size_t g = 0; g < groups; ++g)
    {
        const GroupConstant& gc = c.groups[g];
        const int32_t parent = gc.parentConstantIndex;
        // Group 0 alone has parent -1; any other group needs an in-range parent other than itself.
        // A parent may have a higher index than its child.
        if ((g == 0) != (parent == -1) || (parent != -1 && (parent < 0 || static_cast<size_t>(parent) >= groups || static_cast<size_t>(parent) == g)))
            return fail("group " + std::to_string(g) + " has an invalid parent index " + std::to_string(parent));
        if (gc.volumeIndex >= params || gc.pitchIndex >= params)
            return fail("group " + std::to_string(g) + " names a parameter past the parameter count");
        if (!MixerNameAt(c.groupNameBuffer, static_cast<uint32_t>(g)))
            return fail("the name of group " + std::to_string(g) + " lies past the name buffer");
    }
    // Every chain must reach the master within the group count.
    for (size_t g = 1; g < groups; ++g)
    {
        int32_t at = static_cast<int32_t>(g);
        // Parent indices are known to be in range by now, so the walk stays inside the array, and
        // the step count ends it if it circles. With three groups where 1 and 2 name each other as
        // parent, four steps pass without reaching 0 and the mixer is refused.
        size_t steps = 0;
        while (at != 0 && steps++ <= groups)
            at = c.groups[static_cast<size_t>(at)].parentConstantIndex;
        if (at != 0)
            return fail("group " + std::to_string(g) + " is part of a parent cycle");
    }
    uint32_t sideChainUsers = 0;
    for (size_t e = 0; e < effects; ++e)
    {
        const EffectConstant& ec = c.effects[e];
        const std::string which = "effect " + std::to_string(e);
        if (ec.groupConstantIndex >= groups)
            return fail(which + " belongs to no group");
        if ((ec.sendTargetEffectIndex != kNone && ec.sendTargetEffectIndex >= effects) || (ec.prevEffectIndex != kNone && ec.prevEffectIndex >= effects))
            return fail(which + " names an effect index out of range");
        if (ec.wetMixLevelIndex != kNone && ec.wetMixLevelIndex >= params)
            return fail(which + " names a parameter past the parameter count");
        for (uint32_t i : ec.parameterIndices)
            if (i >= params)
                return fail(which + " names a parameter past the parameter count");
        if (ec.type >= 1000 && !MixerNameAt(c.pluginEffectNameBuffer, static_cast<uint32_t>(ec.type - 1000)))
            return fail(which + " has a name past the plug-in name buffer");
        // Counts the types that can be told from the constant alone; whether a plug-in wants a
        // buffer depends on the definitions the manager holds.
        if (ec.type == -5 || ec.type == -4)
            ++sideChainUsers;
    }
    if (sideChainUsers > c.numSideChainBuffers)
        return fail("it needs more side-chain buffers than it declares");
    for (uint32_t i : c.exposedParameterIndices)
        if (i >= params)
            return fail("an exposed parameter lies past the parameter count");
    return true;
}

GUID GenerateRandomGUID()
{
    static std::random_device device;
    GUID g;
    for (uint32_t& w : g.data)
        w = device();
    return g;
}

// --- Serialized forms -------------------------------------------------------

template<class TransferFunction>
void GroupConstant::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the stored data, so moving or adding a field
    // changes the format. This holds for the other Transfer functions too.
    transfer.Transfer(parentConstantIndex, "parentConstantIndex");
    transfer.Transfer(volumeIndex, "volumeIndex");
    transfer.Transfer(pitchIndex, "pitchIndex");
    transfer.Transfer(mute, "mute");
    transfer.Transfer(solo, "solo");
    transfer.Transfer(bypassEffects, "bypassEffects");
    transfer.Align();
}
ZERUZ_INSTANTIATE_TRANSFER(GroupConstant)

template<class TransferFunction>
void EffectConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(type, "type");
    transfer.Transfer(groupConstantIndex, "groupConstantIndex");
    transfer.Transfer(sendTargetEffectIndex, "sendTargetEffectIndex");
    transfer.Transfer(wetMixLevelIndex, "wetMixLevelIndex");
    transfer.Transfer(prevEffectIndex, "prevEffectIndex");
    transfer.Transfer(bypass, "bypass");
    transfer.Align();
    transfer.Transfer(parameterIndices, "parameterIndices");
}
ZERUZ_INSTANTIATE_TRANSFER(EffectConstant)

template<class TransferFunction>
void SnapshotConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(nameHash, "nameHash");
    transfer.Transfer(values, "values");
    transfer.Transfer(transitionTypes, "transitionTypes");
    transfer.Transfer(transitionIndices, "transitionIndices");
}
ZERUZ_INSTANTIATE_TRANSFER(SnapshotConstant)

template<class TransferFunction>
void AudioMixerConstant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(groups, "groups");
    transfer.Transfer(groupGUIDs, "groupGUIDs");
    transfer.Transfer(effects, "effects");
    transfer.Transfer(effectGUIDs, "effectGUIDs");
    transfer.Transfer(numSideChainBuffers, "numSideChainBuffers");
    transfer.Transfer(snapshots, "snapshots");
    transfer.Transfer(snapshotGUIDs, "snapshotGUIDs");
    transfer.Transfer(groupNameBuffer, "groupNameBuffer");
    transfer.Align();
    transfer.Transfer(snapshotNameBuffer, "snapshotNameBuffer");
    transfer.Align();
    transfer.Transfer(pluginEffectNameBuffer, "pluginEffectNameBuffer");
    transfer.Align();
    transfer.Transfer(exposedParameterNames, "exposedParameterNames");
    transfer.Transfer(exposedParameterIndices, "exposedParameterIndices");
}
ZERUZ_INSTANTIATE_TRANSFER(AudioMixerConstant)

template<class TransferFunction>
void AudioMixer::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    transfer.Align();
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    transfer.Align();
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Align();
    // Reading clears the checked mark, so the next build validates the new data before using it.
    if (transfer.IsReading())
    {
        if (!m_Constant)
            m_Constant = std::make_unique<AudioMixerConstant>();
        m_ConstantChecked = false;
        transfer.Transfer(*m_Constant, "m_MixerConstant");
    }
    else if (m_Constant)
        transfer.Transfer(*m_Constant, "m_MixerConstant");
    else
    {
        // The generated constant is temporary and m_Constant stays empty. If none can be
        // generated, an empty one is written so that the field is still present; the error is
        // printed for StreamedBinaryWriter alone, not for other transfers.
        std::unique_ptr<AudioMixerConstant> generated(GenerateConstant());
        if (!generated)
        {
            if constexpr (std::is_same_v<TransferFunction, StreamedBinaryWriter>)
                AudioError("Unable to generate valid runtime data for serialization of AudioMixer: %s.", GetName());
            generated = std::make_unique<AudioMixerConstant>();
        }
        transfer.Transfer(*generated, "m_MixerConstant");
    }
}
ZERUZ_IMPLEMENT_TRANSFER(AudioMixer)

template<class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_GroupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
    transfer.Align();
}
ZERUZ_IMPLEMENT_TRANSFER(AudioMixerGroup)

template<class TransferFunction>
void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_SnapshotID, "m_SnapshotID");
}
ZERUZ_IMPLEMENT_TRANSFER(AudioMixerSnapshot)

// --- Objects ------------------------------------------------------------------

void AudioMixerGroup::AwakeFromLoad(int awakeMode)
{
    NamedObject::AwakeFromLoad(awakeMode);
    // The new id replaces the loaded one. Constants list groups by GUID, so FindGroupIndex cannot
    // find this group until a constant with the new id is in use.
    if (awakeMode & 4)
        m_GroupID = GenerateRandomGUID();
}

AudioMixer* AudioMixerGroup::GetAudioMixer() const { return ResolveMixerPPtr(m_AudioMixer); }

void AudioMixerSnapshot::AwakeFromLoad(int awakeMode)
{
    NamedObject::AwakeFromLoad(awakeMode);
    if (awakeMode & 4)
        m_SnapshotID = GenerateRandomGUID();
}

AudioMixer::~AudioMixer() { ReleaseRuntime(); }

void AudioMixer::CleanupBeforeDestroy()
{
    UnloadRuntime();
    m_AudioNode.RemoveFromList();
    NamedObject::CleanupBeforeDestroy();
}

void AudioMixer::AwakeFromLoad(int awakeMode)
{
    NamedObject::AwakeFromLoad(awakeMode);
    if (AudioManager* manager = GetAudioManagerPtr())
    {
        // A second awake moves the mixer to the end of the list and does not list it twice.
        m_AudioNode.RemoveFromList();
        manager->m_Mixers.PushBack(m_AudioNode);
    }
}

void AudioMixer::CheckConsistency()
{
    NamedObject::CheckConsistency();
    if (!ResolveMixerPPtr(m_StartSnapshot))
        m_StartSnapshot = m_Snapshots.empty() ? PPtr<AudioMixerSnapshot>() : m_Snapshots[0];
}

void AudioMixer::Reset()
{
    NamedObject::Reset();
    m_SuspendThreshold = -80.0f;
    m_EnableSuspend = true;
}

AudioMixerGroup* AudioMixer::GetOutputGroup() const { return ResolveMixerPPtr(m_OutputGroup); }

int AudioMixer::FindSnapshotIndex(const AudioMixerSnapshot* snapshot)
{
    // The lookup may itself generate the constant. A result of 0 is ambiguous: it is the first
    // snapshot's index, but also the answer for a null snapshot, a missing constant or, after an
    // error message, an unknown name.
    if (!m_Constant)
        m_Constant.reset(GenerateConstant());
    if (!m_Constant || !snapshot)
        return 0;
    const uint32_t hash = MixerNameHash(snapshot->GetName());
    for (size_t i = 0; i < m_Constant->snapshots.size(); ++i)
        if (m_Constant->snapshots[i].nameHash == hash)
            return static_cast<int>(i);
    AudioError("Snapshot name does not exist: %s", snapshot->GetName());
    return 0;
}

int AudioMixer::FindExposedParameterIndex(const char* name) const
{
    // Unlike FindSnapshotIndex, this generates no constant and reports a miss as -1. The index
    // fits overrides directly, but reaches a parameter value only through exposedParameterIndices.
    if (!m_Constant || !name)
        return -1;
    const uint32_t hash = MixerNameHash(name);
    for (size_t i = 0; i < m_Constant->exposedParameterNames.size(); ++i)
        if (m_Constant->exposedParameterNames[i] == hash)
            return static_cast<int>(i);
    return -1;
}

int AudioMixer::FindGroupIndex(const GUID& guid) const
{
    if (!m_Constant)
        return -1;
    for (size_t i = 0; i < m_Constant->groupGUIDs.size(); ++i)
        if (m_Constant->groupGUIDs[i] == guid)
            return static_cast<int>(i);
    return -1;
}

int AudioMixer::GetStartSnapshotIndex()
{
    AudioMixerSnapshot* start = ResolveMixerPPtr(m_StartSnapshot);
    return start ? FindSnapshotIndex(start) : 0;
}

// --- Runtime -----------------------------------------------------------------

bool AudioMixer::PrepareRuntime()
{
    // The audio test comes first, so even an existing runtime does not count as ready while audio
    // is off. After a failed validation the constant is gone, and the next call turns to
    // GenerateConstant again.
    if (MixerAudioDisabled())
        return false;
    if (m_Runtime)
        return true;
    if (!m_Constant)
        m_Constant.reset(GenerateConstant());
    if (!m_Constant)
        return false;
    if (!m_ConstantChecked)
    {
        // Stored data is checked once; a mixer that fails keeps no constant.
        std::string reason;
        if (!ValidateMixerConstant(*m_Constant, reason))
        {
            AudioError("The audio mixer %s holds invalid data (%s) and cannot be played.", GetName(), reason.c_str());
            m_Constant.reset();
            return false;
        }
        m_ConstantChecked = true;
    }
    return BuildRuntime();
}

bool AudioMixer::BuildRuntime()
{
    // The order of the steps matters: groups, side-chain buffers, effects, faders, dry paths, the
    // first Update, and routing last. A failed kit call is printed and the build goes on, so group
    // and DSP pointers may be null from here on.
    AudioManager& manager = GetAudioManager();
    FMOD::System* system = manager.GetFMODSystem();
    const AudioMixerConstant& c = *m_Constant;
    auto rt = std::make_unique<AudioMixerRuntime>();
    AudioMixerRuntime& r = *rt;
    r.constant = &c;
    r.parameterCount = c.ParameterCount();
    const size_t groups = c.groups.size(), effects = c.effects.size();
    const int start = std::clamp(GetStartSnapshotIndex(), 0, static_cast<int>(c.snapshots.size()) - 1);
    r.groups.assign(groups, nullptr);
    r.faderDSPs.assign(groups, nullptr);
    // Fixed arrays, because the addresses of their elements are handed to DSPs and must not move
    // while the graph lives.
    r.embeddedFaders.reset(new MixerFaderState[groups]);
    r.groupFaders.reset(new MixerFaderState[groups]);
    r.effects.reset(new MixerEffectInstance[effects]);
    r.muted.assign(groups, 0);

    MIXER_CHECK(system->createChannelGroup("MuteGroup", &r.muteGroup));
    if (r.muteGroup)
        MIXER_CHECK(r.muteGroup->setMute(true));
    int rate = 0, outChannels = 0;
    MIXER_CHECK(system->getSoftwareFormat(&rate, nullptr, &outChannels, nullptr, nullptr, nullptr));
    unsigned block = 0;
    MIXER_CHECK(system->getDSPBufferSize(&block, nullptr));
    r.sampleRate = rate > 0 ? rate : 48000;
    outChannels = outChannels > 0 ? outChannels : 8;

    // Each group starts out applying its own gain; an effect of type -2 can take that over below.
    for (size_t i = 0; i < groups; ++i)
    {
        if (i == 0)
        {
            InitFaderCoefficients(r.groupFaders[0], r.sampleRate);
            r.groupFaders[0].flags.fetch_or(kFaderMeter);
        }
        r.groupFaders[i].flags.fetch_or(kFaderApplyGain);
        MIXER_CHECK(system->createChannelGroup(MixerNameAt(c.groupNameBuffer, static_cast<uint32_t>(i)), &r.groups[i]));
    }
    // The master hangs under the muted group while the graph is incomplete; RouteOutput later
    // moves it to its real target.
    if (r.muteGroup && r.groups[0])
        MIXER_CHECK(r.muteGroup->addGroup(r.groups[0]));
    // A second pass, since a parent with a higher index than its child must exist before it can
    // take the child in.
    for (size_t i = 1; i < groups; ++i)
        if (r.groups[i] && r.groups[static_cast<size_t>(c.groups[i].parentConstantIndex)])
            MIXER_CHECK(r.groups[static_cast<size_t>(c.groups[i].parentConstantIndex)]->addGroup(r.groups[i]));

    // K is the number of floats in one buffer: 1024 frames of 2 channels make 2048, so the second
    // user starts at offset 2048. The effects keep raw pointers into the pool, which must not be
    // resized afterwards.
    const size_t K = static_cast<size_t>(block) * static_cast<size_t>(outChannels);
    r.sideChainPool.assign(static_cast<size_t>(c.numSideChainBuffers) * K, 0.0f);
    size_t nextBuffer = 0;
    // Buffers are handed out before any effect is made, so that a send finds its target's buffer
    // even when the target comes later in the array.
    for (size_t e = 0; e < effects; ++e)
        if (IsSideChainUser(c, c.effects[e]) && nextBuffer < c.numSideChainBuffers)
            r.effects[e].sideChain = r.sideChainPool.data() + K * nextBuffer++;

    for (size_t e = 0; e < effects; ++e)
    {
        const EffectConstant& ec = c.effects[e];
        MixerEffectInstance& inst = r.effects[e];
        FMOD::ChannelGroup* group = r.groups[ec.groupConstantIndex];
        // Built-in effects go in bypassed, so that they do not process sound while the graph is
        // half wired.
        auto addBuiltin = [&](const char* name, void* data, float* side) {
            inst.dsp = CreateEffectDSP(GetMixerEffectDefinition(name), system, data, side, nullptr, nullptr);
            if (inst.dsp)
            {
                MIXER_CHECK(inst.dsp->setBypass(true));
                if (group)
                    MIXER_CHECK(group->addDSP(inst.dsp, nullptr));
            }
        };
        int code = 0;
        switch (ec.type)
        {
        case -5: addBuiltin("Duck Volume", nullptr, inst.sideChain); code = -5; break;
        case -4: addBuiltin("Receive", nullptr, inst.sideChain); code = -4; break;
        case -3:
            // A send without a target, or to an effect that has no buffer, is left out without a
            // message: the continue goes on to the next effect, past the error after the switch.
            if (ec.sendTargetEffectIndex == kNone || !r.effects[ec.sendTargetEffectIndex].sideChain)
                continue;
            inst.sideChain = r.effects[ec.sendTargetEffectIndex].sideChain;
            addBuiltin("Send", &inst, nullptr);
            code = -3;
            break;
        case -2:
        {
            // The gain moves from the group's own fader to this one, which sits among the effects.
            // Clearing kFaderApplyGain there keeps the volume from being applied twice, and lets a
            // group other than the master go without a VUFader.
            MixerFaderState& embedded = r.embeddedFaders[ec.groupConstantIndex];
            InitFaderCoefficients(embedded, r.sampleRate);
            embedded.flags.fetch_or(kFaderApplyGain);
            r.groupFaders[ec.groupConstantIndex].flags.fetch_and(~static_cast<uint32_t>(kFaderApplyGain));
            addBuiltin("EmbeddedFader", &embedded, nullptr);
            code = -2;
            break;
        }
        default:
        {
            // Here 0 stands for a plug-in: type 7 stays 7, 1003 becomes 0 and looks up name index
            // 3, and a negative type not handled above becomes 1.
            code = ec.type < 0 ? 1 : (ec.type >= 1000 || ec.type == 0 ? 0 : ec.type);
            if (code != 0)
            {
                if (system->createDSPByType(static_cast<FMOD_DSP_TYPE>(code), &inst.dsp) != FMOD_OK)
                {
                    inst.dsp = nullptr;
                    AudioError("Could not initialise internal audio effect");
                }
                else if (group)
                    MIXER_CHECK(group->addDSP(inst.dsp, nullptr));
            }
            else
            {
                const char* name = ec.type >= 1000 ? MixerNameAt(c.pluginEffectNameBuffer, static_cast<uint32_t>(ec.type - 1000)) : "";
                EffectDefinitionRef* def = FindPluginDefinition(name ? name : "");
                if (!def)
                {
                    AudioError("Audio effect %s could not be found. Check that the project contains the correct native audio plugin libraries and that the importer settings are set up correctly.", name ? name : "");
                    continue;
                }
                inst.dsp = CreateEffectDSP(def, system, nullptr, inst.sideChain, nullptr, nullptr);
                if (!inst.dsp)
                {
                    AudioError("Audio effect %s could not be found. Check that the project contains the correct native audio plugin libraries and that the importer settings are set up correctly.", def->Definition().name);
                    continue;
                }
                if (group)
                    MIXER_CHECK(group->addDSP(inst.dsp, nullptr));
            }
        }
        }
        if (!inst.dsp)
            AudioError("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to support it.\n", code);
    }

    for (size_t i = 0; i < groups; ++i)
    {
        if (!(r.groupFaders[i].flags.load() & (kFaderApplyGain | kFaderMeter)))
            continue;
        r.faderDSPs[i] = CreateEffectDSP(GetMixerEffectDefinition("VUFader"), system, &r.groupFaders[i], nullptr, nullptr, nullptr);
        if (r.faderDSPs[i])
        {
            MIXER_CHECK(r.faderDSPs[i]->setBypass(true));
            if (r.groups[i])
                MIXER_CHECK(r.groups[i]->addDSP(r.faderDSPs[i], nullptr));
        }
    }

    // Gives an effect with a wet level a second path, from its input straight to the DSP after it.
    // This waits until effects and faders are in place, because inserting another could change
    // those neighbours. Both connections are kept so that ApplyChangedValues can set their mix.
    for (size_t e = 0; e < effects; ++e)
    {
        const EffectConstant& ec = c.effects[e];
        MixerEffectInstance& inst = r.effects[e];
        inst.level.store(inst.dsp ? 1.0f : 0.0f);
        if (!inst.dsp || ec.type == -5 || ec.type == -4 || ec.type == -3 || ec.wetMixLevelIndex == kNone)
            continue;
        FMOD::DSP* input = nullptr;
        FMOD::DSP* next = nullptr;
        MIXER_CHECK(inst.dsp->getInput(0, &input, nullptr));
        MIXER_CHECK(inst.dsp->getOutput(0, &next, &inst.output));
        if (input && next)
            MIXER_CHECK(next->addInput(input, &inst.dry));
    }

    // With progress at 1 the first Update lands on the start snapshot at once; the values of
    // snapshot 0 are only the other end of that blend.
    const std::vector<float>& startValues = c.snapshots[0].values;
    r.startValues = startValues;
    r.currentValues.assign(r.parameterCount, 0.0f);
    r.previousValues.assign(r.parameterCount, kNoOverride);
    r.changed.assign(r.parameterCount, 0);
    r.overrides.assign(c.exposedParameterIndices.size(), kNoOverride);
    r.progress = 1.0f;
    r.duration = 0.0f;
    r.targetSnapshot = start;
    // Clears the bypass of every effect whatever its settings; the ApplyBypass loop at the end
    // sets it again where it belongs.
    for (size_t e = 0; e < effects; ++e)
        if (r.effects[e].dsp)
            MIXER_CHECK(r.effects[e].dsp->setBypass(false));
    for (FMOD::DSP* fader : r.faderDSPs)
        if (fader)
            MIXER_CHECK(fader->setBypass(false));
    if (m_EnableSuspend)
        r.groupFaders[0].flags.fetch_or(kFaderMeasure);
    // Installed before the calls below, because GetGroupChannelGroup and the routing call
    // PrepareRuntime again. With m_Runtime set it returns at once; otherwise it would start
    // another build, and mixers that output into each other would recurse without end. The
    // reference r stays valid, as only the pointer moves.
    m_Runtime = std::move(rt);
    m_Runtime->Update(0.0f, 10000.0f);
    // The groups start at their start snapshot's levels.  A fader ramps from
    // its current gain, which is still 0 here: left so, the first block would
    // rise from silence and soften whatever a clip plays at time 0.
    for (size_t i = 0; i < groups; ++i)
        for (MixerFaderState* state : {&r.groupFaders[i], &r.embeddedFaders[i]})
            if (state->flags.load(std::memory_order_relaxed) & kFaderApplyGain)
                state->currentGain.store(state->targetGain.load(std::memory_order_relaxed), std::memory_order_relaxed);

    // Sinks: those without a buffer go; the rest get their tap.
    for (size_t i = 0; i < m_Sinks.size();)
    {
        AudioMixerSink* sink = m_Sinks[i].get();
        if (!sink->captureBuffer)
        {
            if (sink->m_DSP)
                FMOD_CHECK(sink->m_DSP->release());
            // The last sink fills the gap, and i stays put so that the moved one is looked at
            // next.
            m_Sinks[i] = std::move(m_Sinks.back());
            m_Sinks.pop_back();
            continue;
        }
        if (!sink->m_DSP)
        {
            sink->m_DSP = CreateEffectDSP(GetMixerEffectDefinition("Mixer"), system, sink, nullptr, nullptr, nullptr);
            AudioMixerGroup* group = ResolveMixerPPtr(PPtr<AudioMixerGroup>{sink->group.m_InstanceID});
            // ApplyMuteSolo has not run yet and muted is all 0, so the tap lands on the sink's
            // real group and not on the mute group.
            FMOD::ChannelGroup* outputGroup = group ? GetGroupChannelGroup(group->m_GroupID) : nullptr;
            if (sink->m_DSP && outputGroup)
                FMOD_CHECK(outputGroup->addDSP(sink->m_DSP, NULL));
        }
        ++i;
    }
    OnRuntimeCreated();
    ApplyMuteSolo();
    // The target mixer is prepared first and then routes its dependents, so its groups exist
    // before this mixer is attached to one.
    if (AudioMixerGroup* output = GetOutputGroup())
        if (AudioMixer* target = output->GetAudioMixer(); target && target != this)
            target->RouteMixerAndDependents();
    RouteMixerAndDependents();
    // ApplyChangedValues passes over effects without a wet level, so their bypass flags take
    // effect here.
    for (size_t e = 0; e < effects; ++e)
        if (m_Runtime->effects[e].dsp)
            m_Runtime->ApplyBypass(e, m_Runtime->effects[e].level.load());
    return true;
}

void AudioMixer::ApplyMuteSolo()
{
    AudioMixerRuntime& r = *m_Runtime;
    const AudioMixerConstant& c = *m_Constant;
    // One solo anywhere overrides all mutes, and a flag on a group covers its descendants. With 1
    // a soloed child of master 0, 2 a child of 1 and 3 another child of 0, muted becomes 1, 0, 0,
    // 1. Marking the master does not silence group 1: muting only redirects what asks
    // GetGroupChannelGroup, and group 1 still plays through group 0.
    bool soloActive = false;
    for (const GroupConstant& g : c.groups)
        soloActive = soloActive || g.solo;
    for (size_t j = 0; j < c.groups.size(); ++j)
    {
        bool flagged = false;
        for (int32_t at = static_cast<int32_t>(j); at != -1 && !flagged; at = c.groups[static_cast<size_t>(at)].parentConstantIndex)
            flagged = soloActive ? c.groups[static_cast<size_t>(at)].solo : c.groups[static_cast<size_t>(at)].mute;
        r.muted[j] = soloActive ? !flagged : flagged;
        for (size_t e = 0; e < c.effects.size(); ++e)
        {
            // Negative types are skipped, and effects without user data drop out at the null test;
            // for the rest, bit 4 of the state mirrors the mute.
            if (c.effects[e].groupConstantIndex != j || c.effects[e].type < 0 || !r.effects[e].dsp)
                continue;
            void* data = nullptr;
            if (r.effects[e].dsp->getUserData(&data) == FMOD_OK && data)
            {
                EffectState* state = static_cast<EffectState*>(data);
                state->flags = r.muted[j] ? (state->flags | 4u) : (state->flags & ~4u);
            }
        }
    }
}

FMOD::ChannelGroup* AudioMixer::GetGroupChannelGroup(const GUID& guid)
{
    if (MixerAudioDisabled())
        return nullptr;
    if (!PrepareRuntime())
    {
        NotInitialized();
        return nullptr;
    }
    const int index = FindGroupIndex(guid);
    if (index < 0)
        return nullptr;
    // A muted group is replaced by the mute group, so a caller has to ask again after the mutes
    // change.
    return m_Runtime->muted[static_cast<size_t>(index)] ? m_Runtime->muteGroup : m_Runtime->groups[static_cast<size_t>(index)];
}

void AudioMixer::RouteOutput()
{
    if (!m_Runtime || !m_Runtime->groups[0])
        return;
    // The manager's group is the fallback. It stays, with an error, when the output group has no
    // mixer, belongs to this mixer itself or yields no channel group. A muted output group yields
    // the other mixer's mute group, which silences this whole mixer.
    FMOD::ChannelGroup* target = GetAudioManager().GetChannelGroup_FX_UseVolume();
    if (AudioMixerGroup* output = GetOutputGroup())
    {
        AudioMixer* owner = output->GetAudioMixer();
        FMOD::ChannelGroup* group = owner && owner != this ? owner->GetGroupChannelGroup(output->m_GroupID) : nullptr;
        if (group)
            target = group;
        else
            AudioError("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", GetName());
    }
    if (target)
        MIXER_CHECK(target->addGroup(m_Runtime->groups[0]));
}

void AudioMixer::RouteMixerAndDependents()
{
    if (!PrepareRuntime())
    {
        NotInitialized();
        return;
    }
    RouteOutput();
    AudioManager& manager = GetAudioManager();
    manager.m_Sources.ForEach([&](AudioRegisteredObject* o) {
        AudioSource* source = o->AsAudioSource();
        AudioMixerGroup* group = source ? ResolveMixerPPtr(PPtr<AudioMixerGroup>{source->m_OutputAudioMixerGroup.m_InstanceID}) : nullptr;
        if (group && group->m_AudioMixer.m_InstanceID == GetInstanceID())
            source->ApplyRouting();
    });
    // Mixers without a runtime are left alone, as they route themselves when they are built.
    manager.m_Mixers.ForEach([&](AudioRegisteredObject* o) {
        AudioMixer* other = static_cast<AudioMixer*>(o);
        AudioMixerGroup* group = other != this ? other->GetOutputGroup() : nullptr;
        if (group && group->m_AudioMixer.m_InstanceID == GetInstanceID() && other->m_Runtime)
            other->RouteOutput();
    });
}

void AudioMixer::WakeOutputChain()
{
    // A sleeping mixer further along the outputs would keep this one from being heard, so each
    // graph on the way is woken. The walk stops at the first mixer that cannot be prepared.
    AudioMixer* mixer = this;
    // A chain longer than the mixer list can only be a cycle of outputs.
    size_t limit = 1;
    GetAudioManager().m_Mixers.ForEach([&](AudioRegisteredObject*) { ++limit; });
    for (size_t steps = 0; mixer && steps < limit; ++steps)
    {
        if (!mixer->PrepareRuntime())
        {
            NotInitialized();
            return;
        }
        mixer->m_Runtime->SetSuspended(false);
        AudioMixerGroup* output = mixer->GetOutputGroup();
        mixer = output ? output->GetAudioMixer() : nullptr;
    }
}

std::vector<int32_t> AudioMixer::FindMatchingGroups(const char* subPath)
{
    // The first pass builds paths such as /Master/Music from the constant and collects the GUIDs
    // of those containing subPath; a match takes in its descendants, whose paths begin with the
    // same text. The second walks the group objects from m_MasterGroup and returns their instance
    // IDs in that order. A group present on only one side is left out.
    std::vector<int32_t> result;
    if (!PrepareRuntime())
        return result;
    const AudioMixerConstant& c = *m_Constant;
    const std::string needle = subPath ? subPath : "";
    std::vector<GUID> matches;
    std::vector<std::string> paths(c.groups.size());
    // Parents come before children in the walk, so paths build on the way down.
    auto visit = [&](auto&& self, int32_t parent, const std::string& prefix) -> void {
        for (size_t i = 0; i < c.groups.size(); ++i)
        {
            if (c.groups[i].parentConstantIndex != parent)
                continue;
            const std::string path = prefix + "/" + MixerNameAt(c.groupNameBuffer, static_cast<uint32_t>(i));
            if (path.find(needle) != std::string::npos)
                matches.push_back(c.groupGUIDs[i]);
            self(self, static_cast<int32_t>(i), path);
        }
    };
    visit(visit, -1, "");
    std::vector<int32_t> seen;
    auto walk = [&](auto&& self, AudioMixerGroup* group) -> void {
        // Child references come from the objects and not from the checked constant, so seen stops
        // a group that is listed twice or contains itself.
        if (!group || std::find(seen.begin(), seen.end(), group->GetInstanceID()) != seen.end())
            return;
        seen.push_back(group->GetInstanceID());
        for (const GUID& g : matches)
            if (g == group->m_GroupID)
                result.push_back(group->GetInstanceID());
        for (const PPtr<AudioMixerGroup>& child : group->m_Children)
            self(self, ResolveMixerPPtr(child));
    };
    walk(walk, ResolveMixerPPtr(m_MasterGroup));
    return result;
}

void AudioMixer::ReleaseRuntime()
{
    // Taps are released even without a runtime. Nulling the pointer makes the next BuildRuntime
    // create a new tap for a sink that is kept.
    for (auto& sink : m_Sinks)
        if (sink->m_DSP)
        {
            FMOD_CHECK(sink->m_DSP->release());
            sink->m_DSP = nullptr;
        }
    if (!m_Runtime)
        return;
    AudioMixerRuntime& r = *m_Runtime;
    AudioManager* manager = GetAudioManagerPtr();
    // Without a system the kit objects are just dropped. Otherwise they are released before
    // m_Runtime.reset(), because the DSPs point at faders, effect instances and side-chain buffers
    // inside the runtime.
    if (manager && manager->GetFMODSystem())
    {
        const size_t effects = r.constant ? r.constant->effects.size() : 0;
        for (size_t e = 0; e < effects; ++e)
            if (r.effects[e].dsp)
                MIXER_CHECK(r.effects[e].dsp->release());
        for (size_t i = 0; i < r.groups.size(); ++i)
        {
            if (r.faderDSPs[i])
                MIXER_CHECK(r.faderDSPs[i]->release());
            if (r.groups[i])
                MIXER_CHECK(r.groups[i]->release());
        }
        if (r.muteGroup)
            MIXER_CHECK(r.muteGroup->release());
        MIXER_CHECK(manager->GetFMODSystem()->update());
    }
    m_Runtime.reset();
}

void AudioMixer::UnloadRuntime()
{
    // The runtime points into the constant, so it has to go before m_Constant is reset.
    ReleaseRuntime();
    m_Sinks.clear();
    m_Constant.reset();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->UnloadMixersRoutedInto(*this);
}

// --- Update, snapshots, exposed parameters ----------------------------------

void AudioMixerRuntime::StartTransition(int snapshot, float seconds)
{
    // A new target starts from the values as they are now, overrides included, so an interrupted
    // transition goes on without a jump. Naming the current target again keeps progress and
    // changes only the duration.
    if (snapshot != targetSnapshot)
    {
        startValues = currentValues;
        progress = 0.0f;
        targetSnapshot = snapshot;
    }
    duration = seconds;
}

void AudioMixerRuntime::ApplyBypass(size_t e, float level)
{
    const EffectConstant& ec = constant->effects[e];
    FMOD::DSP* dsp = effects[e].dsp;
    // Types from 0 up are bypassed at level 0, by their own flag or by their group's. A send (-3)
    // is bypassed only at level 0, and the other negative types never are: bypassing an embedded
    // fader would lose the group's volume.
    const bool flag = level == 0.0f || constant->groups[ec.groupConstantIndex].bypassEffects || ec.bypass;
    const bool bypassed = flag && (ec.type >= 0 || (level == 0.0f && ec.type == -3));
    bool current = false;
    MIXER_CHECK(dsp->getBypass(&current));
    if (current != bypassed)
        MIXER_CHECK(dsp->setBypass(bypassed));
}

void AudioMixerRuntime::ApplyChangedValues()
{
    const AudioMixerConstant& c = *constant;
    for (size_t j = 0; j < c.groups.size(); ++j)
    {
        const GroupConstant& g = c.groups[j];
        if (changed[g.volumeIndex])
        {
            const float gain = MixerDecibelsToGain(currentValues[g.volumeIndex]);
            // The volume goes to whichever fader carries kFaderApplyGain. Only the target is
            // stored, and the fader ramps towards it.
            for (MixerFaderState* state : {&groupFaders[j], &embeddedFaders[j]})
                if (state->flags.load(std::memory_order_relaxed) & kFaderApplyGain)
                {
                    state->targetGain.store(gain, std::memory_order_relaxed);
                    if (groups[j])
                        MIXER_CHECK(groups[j]->setAudibilityFactor(gain));
                }
        }
        if (changed[g.pitchIndex] && groups[j])
            groups[j]->setPitch(currentValues[g.pitchIndex]);
    }
    for (size_t e = 0; e < c.effects.size(); ++e)
    {
        const EffectConstant& ec = c.effects[e];
        MixerEffectInstance& inst = effects[e];
        if (ec.wetMixLevelIndex == kNone || !changed[ec.wetMixLevelIndex] || !inst.dsp)
            continue;
        const float level = MixerDecibelsToGain(currentValues[ec.wetMixLevelIndex]);
        inst.level.store(level, std::memory_order_relaxed);
        if (inst.output)
        {
            MIXER_CHECK(inst.output->setMix(level));
            if (inst.dry)
            {
                // Wet and dry add up to 1: level 0.25 gives 0.25 through the effect and 0.75
                // around it. If the previous effect has a dry path too, the dry part is scaled by
                // that effect's level, so 0.5 there makes it 0.375.
                float dry = 1.0f - level;
                if (ec.prevEffectIndex != kNone && effects[ec.prevEffectIndex].dry)
                    dry *= effects[ec.prevEffectIndex].level.load(std::memory_order_relaxed);
                MIXER_CHECK(inst.dry->setMix(dry));
            }
        }
        ApplyBypass(e, level);
    }
    for (size_t e = 0; e < c.effects.size(); ++e)
    {
        if (!effects[e].dsp)
            continue;
        // Position k is the DSP's own parameter number, and the entry there is an index into the
        // mixer's parameters: entries 12 and 5 send mixer parameter 12 to DSP parameter 0 and 5 to
        // 1.
        const std::vector<uint32_t>& indices = c.effects[e].parameterIndices;
        for (size_t k = 0; k < indices.size(); ++k)
            if (changed[indices[k]])
            {
                const FMOD_RESULT result = effects[e].dsp->setParameter(static_cast<int>(k), currentValues[indices[k]]);
                // A value the kit rejects as an invalid float is passed over without a message.
                if (result != FMOD_OK && result != FMOD_ERR_INVALID_FLOAT)
                    MIXER_CHECK(result);
            }
    }
    previousValues = currentValues;
}

void AudioMixerRuntime::Update(float delta, float suspendThreshold)
{
    const AudioMixerConstant& c = *constant;
    // With a duration of 2 seconds a delta of 0.5 adds 0.25, so four such calls complete the
    // transition. A duration of 0 completes it at once and avoids the division.
    if (duration <= 0.0f)
        progress = 1.0f;
    else
        progress += delta / duration;
    progress = std::min(progress, 1.0f);
    const SnapshotConstant& target = c.snapshots[static_cast<size_t>(targetSnapshot)];
    // Values and their change marks in one pass; the few values a transition
    // type or an override sets again are marked again after it.
    uint8_t anyChanged = 0;
    for (uint32_t i = 0; i < parameterCount; ++i)
    {
        // Equal ends skip the formula, so a parameter that both ends share keeps its exact value.
        const float v = startValues[i] == target.values[i] ? target.values[i] : MixerTransitionValue(0, startValues[i], target.values[i], progress);
        currentValues[i] = v;
        const uint8_t d = v != previousValues[i];
        changed[i] = d;
        anyChanged |= d;
    }
    // These parameters have a curve of their own and replace the linear blend from above. A mark
    // may fall back to 0 here while anyChanged stays set; ApplyChangedValues then runs with less,
    // or nothing, to do.
    for (size_t k = 0; k < target.transitionIndices.size(); ++k)
    {
        const uint32_t i = target.transitionIndices[k];
        currentValues[i] = startValues[i] == target.values[i] ? target.values[i] : MixerTransitionValue(target.transitionTypes[k], startValues[i], target.values[i], progress);
        changed[i] = currentValues[i] != previousValues[i];
        anyChanged |= changed[i];
    }
    // Overrides come last so that they win over the snapshots and their curves.
    for (size_t e = 0; e < overrides.size(); ++e)
        if (overrides[e] != kNoOverride)
        {
            const uint32_t i = c.exposedParameterIndices[e];
            currentValues[i] = overrides[e];
            changed[i] = currentValues[i] != previousValues[i];
            anyChanged |= changed[i];
        }
    // A graph at rest changed nothing: no group or effect has a value to take.
    if (anyChanged)
        ApplyChangedValues();

    MixerFaderState& master = groupFaders[0];
    // Without the suspension bit a graph that was never put to sleep has
    // nothing to wake or count down: the walk of the group tree, a kit call
    // per group and channel, would change nothing.
    if (!(master.flags.load(std::memory_order_relaxed) & kFaderMeasure) && !graphSuspended)
        return;
    // Sound anywhere in the tree wakes the graph and, while it is active, reloads the countdown.
    // Sleep needs the measuring flag, a level below the threshold and a countdown of exactly 0;
    // the -1 stored then keeps later updates from suspending it over and over.
    if (IsAnythingPlaying(groups[0]))
        SetSuspended(false);
    else if ((master.flags.load(std::memory_order_relaxed) & kFaderMeasure) && master.level.load(std::memory_order_relaxed) < suspendThreshold &&
             master.countdown.load(std::memory_order_relaxed) == 0)
    {
        master.countdown.store(-1, std::memory_order_relaxed);
        SetSuspended(true);
    }
}

void AudioMixerRuntime::SetSuspended(bool suspend)
{
    // Switching the master group's head DSP stops or runs the graph that feeds it. A wake call on
    // an active graph loads the countdown with one second of samples, 48000 at 48 kHz. If the head
    // cannot be reached, nothing changes, graphSuspended included.
    FMOD::DSP* head = nullptr;
    if (!groups[0] || groups[0]->getDSPHead(&head) != FMOD_OK || !head)
        return;
    bool active = false;
    MIXER_CHECK(head->getActive(&active));
    if (active && !suspend)
        groupFaders[0].countdown.store(sampleRate, std::memory_order_relaxed);
    MIXER_CHECK(head->setActive(!suspend));
    graphSuspended = suspend;
}

bool AudioMixerRuntime::IsAnythingPlaying(FMOD::ChannelGroup* group)
{
    // The subgroups include the masters of other mixers that RouteOutput has put below this one,
    // so their sound keeps this graph awake too. A failed kit call counts as not playing.
    if (!group)
        return false;
    int channels = 0;
    if (group->getNumChannels(&channels) == FMOD_OK)
        for (int i = 0; i < channels; ++i)
        {
            FMOD::Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(i, &channel) == FMOD_OK && channel && channel->isPlaying(&playing) == FMOD_OK && playing)
                return true;
        }
    int subgroups = 0;
    if (group->getNumGroups(&subgroups) != FMOD_OK)
        return false;
    for (int i = 0; i < subgroups; ++i)
    {
        FMOD::ChannelGroup* child = nullptr;
        if (group->getGroup(i, &child) == FMOD_OK && IsAnythingPlaying(child))
            return true;
    }
    return false;
}

void AudioMixer::UpdateMixer(float deltaTime)
{
    if (MixerAudioDisabled())
        return;
    if (!PrepareRuntime())
    {
        NotInitialized();
        return;
    }
    // Turns decibels into a power ratio through base 2: -80 becomes an exponent near -26.6 and a
    // level near 1e-8. The bound of -127 limits the exponent for very low settings. With
    // suspension off the threshold is 0, and a level that is not negative cannot fall below that.
    const float threshold = m_EnableSuspend ? MixerFastPow2(std::max(m_SuspendThreshold * 0.1f * 3.3229959f, -127.0f)) : 0.0f;
    m_Runtime->Update(deltaTime, threshold);
}

bool AudioMixer::SetFloat(const char* name, float value)
{
    if (MixerAudioDisabled())
        return false;
    if (!PrepareRuntime())
        return NotInitialized(), false;
    if (!AcceptsExposedValues())
        return false;
    const int index = FindExposedParameterIndex(name);
    if (index < 0)
    {
        AudioWarningWithContext(GetInstanceID(), "Exposed name does not exist: %s", name ? name : "");
        return false;
    }
    // Only stored here: the parameter takes the value at the next Update and keeps it through
    // snapshot changes until it is unset.
    m_Runtime->overrides[static_cast<size_t>(index)] = value;
    return true;
}

bool AudioMixer::UnsetFloat(const char* name)
{
    if (MixerAudioDisabled())
        return false;
    if (!PrepareRuntime())
        return NotInitialized(), false;
    const int index = FindExposedParameterIndex(name);
    if (index < 0)
    {
        AudioWarningWithContext(GetInstanceID(), "Exposed name does not exist: %s", name ? name : "");
        return false;
    }
    m_Runtime->overrides[static_cast<size_t>(index)] = kNoOverride;
    return true;
}

bool AudioMixer::GetFloat(const char* name, float* value)
{
    if (!value || MixerAudioDisabled())
        return false;
    if (!PrepareRuntime())
        return NotInitialized(), false;
    const int index = FindExposedParameterIndex(name);
    if (index < 0)
    {
        AudioWarningWithContext(GetInstanceID(), "Exposed name does not exist: %s", name ? name : "");
        return false;
    }
    // The override is read first, so a value just set is returned before an Update has applied it.
    // After an unset, the last applied value is returned until the next Update.
    float v = m_Runtime->overrides[static_cast<size_t>(index)];
    if (v == kNoOverride)
        v = m_Runtime->currentValues[m_Constant->exposedParameterIndices[static_cast<size_t>(index)]];
    if (v == kNoOverride)
        return false;
    *value = v;
    return true;
}

void AudioMixer::UnsetAllFloats()
{
    if (m_Runtime)
        std::fill(m_Runtime->overrides.begin(), m_Runtime->overrides.end(), kNoOverride);
}

void AudioMixer::JumpToSnapshot(AudioMixerSnapshot* snapshot)
{
    if (MixerAudioDisabled())
        return;
    if (!PrepareRuntime())
        return NotInitialized();
    // A null snapshot means index 0. The duration of 0 completes the jump at the next Update, and
    // also cuts short a transition already under way to this same snapshot.
    m_Runtime->StartTransition(snapshot ? FindSnapshotIndex(snapshot) : 0, 0.0f);
    OnSnapshotTransition(snapshot);
}

void AudioMixer::ResetToStartSnapshot()
{
    // The overrides are cleared because they would hide the snapshot's values; UpdateMixer then
    // applies the jump within this call.
    if (m_Runtime)
        UnsetAllFloats();
    JumpToSnapshot(ResolveMixerPPtr(m_StartSnapshot));
    UpdateMixer(0.0f);
}

void RegisterAudioMixerClasses()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // The aliases and attribute arrays are static because their addresses are handed to the
    // registration.
    static const int32_t kMixerAlias = 241, kGroupAlias = 243, kSnapshotAlias = 245;
    static const RuntimeTypeAttribute kMixerAttr[1] = {{GetClassIDAliasAttributeType(), &kMixerAlias}};
    static const RuntimeTypeAttribute kGroupAttr[1] = {{GetClassIDAliasAttributeType(), &kGroupAlias}};
    static const RuntimeTypeAttribute kSnapshotAttr[1] = {{GetClassIDAliasAttributeType(), &kSnapshotAlias}};
    RegisterObjectClass(&AudioMixer::s_TypeRecord, {"AudioMixer", "ZeruzEngine.Audio", 240, TypeOf<NamedObject>(), false, false}, &ProduceObjectOfClass<AudioMixer>,
        sizeof(AudioMixer), "Audio", nullptr, nullptr, nullptr, kMixerAttr, 1);
    RegisterObjectClass(&AudioMixerSnapshot::s_TypeRecord, {"AudioMixerSnapshot", "ZeruzEngine.Audio", 272, TypeOf<NamedObject>(), false, false},
        &ProduceObjectOfClass<AudioMixerSnapshot>, sizeof(AudioMixerSnapshot), "Audio", nullptr, nullptr, nullptr, kSnapshotAttr, 1);
    RegisterObjectClass(&AudioMixerGroup::s_TypeRecord, {"AudioMixerGroup", "ZeruzEngine.Audio", 273, TypeOf<NamedObject>(), false, false},
        &ProduceObjectOfClass<AudioMixerGroup>, sizeof(AudioMixerGroup), "Audio", nullptr, nullptr, nullptr, kGroupAttr, 1);
}
