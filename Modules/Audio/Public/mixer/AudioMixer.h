// Mixer assets: the mixer, its groups and snapshots, the constant data the
// runtime graph is built from, and the runtime itself (one kit channel group
// per group, effects and faders as units, snapshot transitions, exposed
// parameters and suspension).  Main thread; the units run on the mixer thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "platform/audiokit/AudioKit.h"

// Ties stored mixer data to live FMOD objects: an AudioMixer owns one AudioMixerConstant and one
// AudioMixerRuntime, and the runtime keeps a bare pointer to the constant it works from. Entries
// inside a constant refer to one another by array index, while group assets carry a GUID that
// FindGroupIndex turns into such an index. The audio manager drives a mixer through its
// AudioRegisteredObject overrides. The process callbacks work on small state structs, whose atomic
// fields carry values between threads. A constant must outlive the runtime that points to it.
class AudioMixer;
class AudioMixerGroup;
class AudioMixerSnapshot;

struct GroupConstant
{
    int32_t parentConstantIndex = -1;
    // Both indices default to 0, which is also the first real slot, so unlike those in
    // EffectConstant they cannot mark an absent parameter.
    uint32_t volumeIndex = 0;
    uint32_t pitchIndex = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
    static const char* GetTypeString() { return "GroupConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EffectConstant
{
    // Zero is a valid index, so absence needs a value no real array reaches. Compare with kNone
    // before indexing; the signed parentConstantIndex above uses -1 instead.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    int32_t type = -1;
    uint32_t groupConstantIndex = kNone;
    uint32_t sendTargetEffectIndex = kNone;
    uint32_t wetMixLevelIndex = kNone;
    uint32_t prevEffectIndex = kNone;
    bool bypass = false;
    std::vector<uint32_t> parameterIndices;
    static const char* GetTypeString() { return "EffectConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct SnapshotConstant
{
    uint32_t nameHash = 0;
    std::vector<float> values;
    int32_t defaultTransition = 0; // not stored: always linear
    std::vector<uint32_t> transitionTypes;
    std::vector<uint32_t> transitionIndices;
    static const char* GetTypeString() { return "SnapshotConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct AudioMixerConstant
{
    std::vector<GroupConstant> groups;
    std::vector<GUID> groupGUIDs;
    std::vector<EffectConstant> effects;
    std::vector<GUID> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    std::vector<SnapshotConstant> snapshots;
    std::vector<GUID> snapshotGUIDs;
    std::vector<char> groupNameBuffer;
    std::vector<char> snapshotNameBuffer;
    std::vector<char> pluginEffectNameBuffer;
    std::vector<uint32_t> exposedParameterNames;
    std::vector<uint32_t> exposedParameterIndices;

    static const char* GetTypeString() { return "AudioMixerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Looks at the first snapshot alone: three snapshots of 12 values each give 12, not 36. An
    // index below this count is in range for the other snapshots only if their value arrays are at
    // least as long. Without snapshots the count is 0.
    uint32_t ParameterCount() const { return snapshots.empty() ? 0u : static_cast<uint32_t>(snapshots[0].values.size()); }
};

// String number `index` of a buffer of NUL-terminated names; null when the
// buffer holds fewer.
const char* MixerNameAt(const std::vector<char>& buffer, uint32_t index);
// The checks stored constants pass before a runtime is built from them;
// false with the reason when they fail.
bool ValidateMixerConstant(const AudioMixerConstant& constant, std::string& reason);
// The 32-bit result has the same type as nameHash and the exposed parameter names, so stored
// hashes depend on this function: changing how it hashes would stop existing data from matching.
uint32_t MixerNameHash(const char* name);
// Decibels to amplitude by the fast power of two; 0 at -80 dB and below.
float MixerDecibelsToGain(float decibels);
float MixerFastPow2(float y);
float MixerFastLog2(float x);

// Single bits meant to be combined: 1 | 2 = 3 asks for gain and metering without measuring. A new
// flag needs the next free bit, 8.
enum MixerFaderFlags : uint32_t { kFaderApplyGain = 1, kFaderMeter = 2, kFaderMeasure = 4 };

// Shared with the mixer thread one 32-bit word at a time.
struct MixerFaderState
{
    // Each atomic is consistent by itself, but the group is not: a reader may see a new targetGain
    // together with the old flags. Code on either thread must tolerate any such mix.
    std::atomic<float> targetGain{0.0f};
    std::atomic<float> currentGain{0.0f};
    // A plain float, unlike its neighbours, so it has to be set before the mixer thread can read
    // this state.
    float coefficient = 0.0f;
    std::atomic<float> level{0.0f};
    std::atomic<uint32_t> flags{0};
    std::atomic<int32_t> countdown{0};
};
void InitFaderCoefficients(MixerFaderState& state, int sampleRate);

struct MixerEffectInstance
{
    FMOD::DSP* dsp = nullptr;
    FMOD::DSPConnection* output = nullptr;
    FMOD::DSPConnection* dry = nullptr;
    std::atomic<float> level{0.0f};
    // Not atomic, so once the unit runs only one thread may touch it; level is the field that can
    // cross threads.
    float sendRampLevel = 0.0f;
    float* sideChain = nullptr;
};

struct AudioMixerSink
{
    PPtr<Object> group;
    float* captureBuffer = nullptr;
    uint32_t capacity = 0;
    std::atomic<uint32_t> writePosition{0};
    FMOD::DSP* m_DSP = nullptr;
    bool silenceOutput = false;
};

struct DuckVolumeState
{
    // There are no default initializers here, so a plainly declared instance holds indeterminate
    // values. Fill or zero every field before the first block is processed.
    float envelope, gain, gainStep;
    float params[7];
    int32_t countdown;
};
// Eleven 4-byte fields: 3 floats, 7 parameters and the countdown, 11 * 4 = 44. Adding or widening
// a field stops the build here until the size is revisited.
static_assert(sizeof(DuckVolumeState) == 44);

// The built-in units' process callbacks, over interleaved blocks.
void MixerFaderProcess(MixerFaderState& state, const float* in, float* out, unsigned frames, int channels);
void MixerDuckProcess(DuckVolumeState& state, const float* side, const float* in, float* out, unsigned frames, int channels, int sampleRate);
void MixerSendProcess(MixerEffectInstance& effect, float* side, const float* in, float* out, unsigned frames, int channels);
void MixerSinkProcess(AudioMixerSink& sink, const float* in, float* out, unsigned frames, int channels);

// The definitions of "VUFader", "EmbeddedFader", "Duck Volume", "Send",
// "Receive" and "Mixer", made once per process.
EffectDefinitionRef* GetMixerEffectDefinition(const char* name);

struct AudioMixerRuntime
{
    const AudioMixerConstant* constant = nullptr;
    // These are raw FMOD pointers and the struct has no destructor, so destroying it frees the
    // arrays but not the FMOD objects. Release those first, while the state their callbacks use
    // still exists.
    std::vector<FMOD::ChannelGroup*> groups;
    std::vector<FMOD::DSP*> faderDSPs;
    // The atomics make the element type neither copyable nor movable, so a growing vector could
    // not hold it. A fixed array also keeps element addresses stable for as long as it lives.
    std::unique_ptr<MixerFaderState[]> embeddedFaders;
    std::unique_ptr<MixerFaderState[]> groupFaders;
    std::unique_ptr<MixerEffectInstance[]> effects;
    uint32_t parameterCount = 0;
    std::vector<float> startValues, currentValues, previousValues;
    std::vector<uint8_t> changed;
    std::vector<float> overrides;
    float progress = 1.0f;
    float duration = 0.0f;
    int targetSnapshot = 0;
    std::vector<uint8_t> muted;
    FMOD::ChannelGroup* muteGroup = nullptr;
    // Resizing may move the storage, which would leave any effect's sideChain pointer into it
    // dangling. Its size has to be settled before such pointers are handed out.
    std::vector<float> sideChainPool;
    int sampleRate = 48000;

    void StartTransition(int snapshot, float seconds);
    void Update(float delta, float suspendThreshold);
    // Hands the values marked changed to the groups and effects.
    void ApplyChangedValues();
    void SetSuspended(bool suspend);
    static bool IsAnythingPlaying(FMOD::ChannelGroup* group);
    // Whether this runtime deactivated its graph (and has not woken it).
    bool graphSuspended = false;
    void ApplyBypass(size_t effect, float level);
};

class AudioMixerGroup : public NamedObject
{
    ZERUZ_OBJECT_TYPE(AudioMixerGroup)
    ZERUZ_DECLARE_TRANSFER(AudioMixerGroup)
public:
    explicit AudioMixerGroup(MemLabelId label) : NamedObject(label) {}
    void AwakeFromLoad(int awakeMode) override;
    AudioMixer* GetAudioMixer() const;

    std::vector<PPtr<AudioMixerGroup>> m_Children;
    PPtr<AudioMixer> m_AudioMixer;
    GUID m_GroupID;
};

class AudioMixerSnapshot : public NamedObject
{
    ZERUZ_OBJECT_TYPE(AudioMixerSnapshot)
    ZERUZ_DECLARE_TRANSFER(AudioMixerSnapshot)
public:
    explicit AudioMixerSnapshot(MemLabelId label) : NamedObject(label) {}
    void AwakeFromLoad(int awakeMode) override;

    PPtr<AudioMixer> m_AudioMixer;
    GUID m_SnapshotID;
};

class AudioMixer : public NamedObject, public AudioRegisteredObject
{
    ZERUZ_OBJECT_TYPE(AudioMixer)
    ZERUZ_DECLARE_TRANSFER(AudioMixer)
public:
    explicit AudioMixer(MemLabelId label) : NamedObject(label) {}
    ~AudioMixer() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;

    // The hooks below have neutral defaults: this one ignores the snapshot, AcceptsExposedValues
    // agrees, GetRuntimeMixer returns the mixer itself and GenerateConstant returns null, so
    // callers of the last must handle null.
    virtual void OnSnapshotTransition(AudioMixerSnapshot* snapshot) { (void)snapshot; }
    virtual bool SetFloat(const char* name, float value);
    virtual bool UnsetFloat(const char* name);
    virtual bool AcceptsExposedValues() const { return true; }
    virtual AudioMixer* GetRuntimeMixer() { return this; }
    virtual int GetStartSnapshotIndex();
    virtual void OnRuntimeCreated() {}
    virtual void ResetToStartSnapshot();
    virtual void UnsetAllFloats();
    virtual AudioMixerConstant* GenerateConstant() { return nullptr; }

    bool GetFloat(const char* name, float* value);
    void JumpToSnapshot(AudioMixerSnapshot* snapshot);
    int FindSnapshotIndex(const AudioMixerSnapshot* snapshot);
    int FindExposedParameterIndex(const char* name) const;
    int FindGroupIndex(const GUID& guid) const;

    bool PrepareRuntime();
    FMOD::ChannelGroup* GetGroupChannelGroup(const GUID& guid);
    void RouteOutput();
    void RouteMixerAndDependents();
    void WakeOutputChain();
    std::vector<int32_t> FindMatchingGroups(const char* subPath);
    void UnloadRuntime();
    AudioMixerGroup* GetOutputGroup() const;

    // Audio manager walks.
    void UpdateMixer(float deltaTime) override;
    int GetMixerUpdateMode() const override { return m_UpdateMode; }
    void ReleaseAudioObjects() override { ReleaseRuntime(); }

    // Takes ownership and destroys the constant held before, so pointers obtained from GetConstant
    // die here. A runtime still pointing to the old constant has to be released first.
    void SetConstant(std::unique_ptr<AudioMixerConstant> constant) { m_Constant = std::move(constant); }
    AudioMixerConstant* GetConstant() const { return m_Constant.get(); }
    // Null while no runtime exists. The mixer keeps ownership, so do not hold the pointer across a
    // release.
    AudioMixerRuntime* GetRuntime() const { return m_Runtime.get(); }

    PPtr<AudioMixerGroup> m_MasterGroup;
    std::vector<PPtr<AudioMixerSnapshot>> m_Snapshots;
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    PPtr<AudioMixerGroup> m_OutputGroup;
    float m_SuspendThreshold = -80.0f;
    bool m_EnableSuspend = true;
    int m_UpdateMode = 0;
    // Held by pointer because a sink contains an atomic and cannot be moved; its address also
    // stays the same when the vector grows.
    std::vector<std::unique_ptr<AudioMixerSink>> m_Sinks;

private:
    bool BuildRuntime();
    void ApplyMuteSolo();
    void ReleaseRuntime();
    bool m_ConstantChecked = false;
    // Declared before m_Runtime on purpose of lifetime: members are destroyed in reverse order, so
    // the runtime goes first and its constant pointer stays valid until then. Keep this order.
    std::unique_ptr<AudioMixerConstant> m_Constant;
    std::unique_ptr<AudioMixerRuntime> m_Runtime;
};

// A fresh GUID from the platform's random source.
GUID GenerateRandomGUID();
void RegisterAudioMixerClasses();
