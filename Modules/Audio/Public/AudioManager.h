// The project's audio settings and the owner of the audio kit's system, its
// fixed channel groups, the master DSP, the sound manager and the registries
// of live audio objects.  Manager slot 3.  Main thread only, apart from the
// kit's callbacks.
#pragma once
#include <cstdint>
#include <vector>

#include "Modules/Audio/Public/AudioEffectHost.h"
#include "Modules/Audio/Public/IntrusiveList.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Threads/Mutex.h"
#include "platform/audiokit/AudioKit.h"

class SoundManager;
class AudioSource;
class AudioClip;
class AudioMixer;
class IWWWStream;

// What the manager's per-frame walks call on a registered object; the
// objects (sources, listeners, zones, mixers, playable outputs) link and
// unlink their own node.
class AudioRegisteredObject
{
public:
    AudioRegisteredObject() : m_AudioNode(this) {}
    virtual ~AudioRegisteredObject() = default;
    virtual void AudioUpdate() {}
    virtual void AudioFixedUpdate() {}
    // Mixers: the update with the frame's delta; mode 0 follows game time.
    virtual void UpdateMixer(float deltaTime) { (void)deltaTime; }
    virtual int GetMixerUpdateMode() const { return 0; }
    // Called when the kit's system closes: drop every kit object.
    virtual void ReleaseAudioObjects() {}
    // Called after a restart: build them again on the new system.
    virtual void ReloadAudioObjects() {}
    // Sources answer themselves: the pause and start walks act on them only.
    virtual AudioSource* AsAudioSource() { return nullptr; }

    AudioListNode<AudioRegisteredObject> m_AudioNode;
};
typedef AudioList<AudioRegisteredObject> AudioRegistry;

struct AudioConfig
{
    int speakerMode = 2;
    int sampleRate = 0;
    int dspBufferSize = 0;
    int virtualVoiceCount = 512;
    int realVoiceCount = 32;
};

// Managed float arrays handed to script audio callbacks, each behind its
// mutex.  Made on the main thread before the first callback needs them, so
// a callback only adjusts an array's visible length and never allocates.
struct ScriptCallbackBuffers
{
    ScriptingArrayPtr readerArray = nullptr;
    int readerCount = 4096;
    ScriptingArrayPtr filterArray = nullptr;
    int filterCount = 0;
    Mutex filterMutex;
    Mutex readerMutex;

    ScriptCallbackBuffers() = default;
    ~ScriptCallbackBuffers();
    ScriptCallbackBuffers(const ScriptCallbackBuffers&) = delete;
    ScriptCallbackBuffers& operator=(const ScriptCallbackBuffers&) = delete;

    void Refresh(FMOD::System* system);
    // Sets the array's visible length, never past what it was made with.
    static void SetVisibleLength(ScriptingArrayPtr array, int capacity, int length);

private:
    ScriptingGCHandle m_ReaderHandle;
    ScriptingGCHandle m_FilterHandle;
};

class AudioManager : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(AudioManager)
    ZERUZ_DECLARE_TRANSFER(AudioManager)
public:
    explicit AudioManager(MemLabelId label);
    ~AudioManager() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;

    void FixedUpdate();
    // Game delta and real time since the previous frame.
    void Update(float deltaTime, float realDeltaTime);
    void DispatchConfigurationChanged();

    // Start-up and shutdown.
    bool InitFMOD(FMOD_OUTPUTTYPE outputType);
    bool InitOutput(bool forceDriverRate, FMOD_OUTPUTTYPE outputType);
    void CloseFMOD();
    void ReloadFMOD(FMOD_OUTPUTTYPE* previousOutput = nullptr);
    void RerouteReverbDSPs();
    bool SetOutputDevice(const FMOD_GUID* guid);
    int GetNumOutputDrivers();

    // Native effects.
    EffectDefinitionRef** GetEffectDefinitions(int& count);
    void GetEffectDefinitionsOfKind(std::vector<EffectDefinitionRef*>& out, uint64_t kind);
    EffectDefinitionRef* FindSpatializerDefinition();
    EffectDefinitionRef* FindAmbisonicDecoderDefinition(uint64_t kind);
    core::string GetSpatializerPluginName();
    core::string GetAmbisonicDecoderPluginName(uint64_t kind);

    ScriptCallbackBuffers& GetScriptCallbackBuffers();
    AudioRegisteredObject* GetActiveListener() const;
    // An unloading mixer takes every mixer routed into one of its groups with it.
    void UnloadMixersRoutedInto(AudioMixer& mixer);

    // The music clock: output samples mixed, less the time spent paused.
    double GetDSPTime() const;
    uint64_t GetDSPClock() const;
    int GetOutputSampleRate() const;
    // The clock of a DSP time (seconds with pauses left out), truncated to a
    // whole sample as the clock counts.
    uint64_t DSPTimeToClock(double time) const;
    unsigned GetDSPBufferSize() const;
    void SetPaused(bool paused);
    void SetApplicationPaused(bool paused);
    // Starts: the queue of sources waiting for their first audio update.
    void ScheduleSource(AudioSource* source, double time);
    void UnscheduleSource(AudioSource* source);
    void ProcessScheduledSources();
    void UpdateSourcePauseState(AudioSource& source);
    void AddAudioSource(AudioSource* source);
    void AddAudioListener(AudioRegisteredObject* listener);
    void RemoveAudioListener(AudioRegisteredObject* listener);
    // Audio playable outputs, whose channel groups go with the kit's system.
    void AddPlayableOutput(AudioRegisteredObject* output) { m_PlayableOutputs.PushBack(output->m_AudioNode); }
    // Listener 0 of the kit, and the active listener's world-to-local matrix.
    void UpdateListenerAttributes(const FMOD_VECTOR& position, const FMOD_VECTOR& velocity, const FMOD_VECTOR& forward, const FMOD_VECTOR& up);
    // The frame's inverse delta time, for velocities estimated from motion.
    float GetInvDeltaTime() const { return m_InvDeltaTime; }
    void SetInvDeltaTime(float inv) { m_InvDeltaTime = inv; }

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    FMOD::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }
    const AudioConfig& GetActiveConfig() const { return m_ActiveConfig; }

    // Serialized settings.
    float m_Volume;
    float m_RolloffScale;
    float m_DopplerFactor;
    int m_DefaultSpeakerMode;
    int m_SampleRate;
    int m_DSPBufferSize;
    int m_RequestedDSPBufferSize;
    int m_VirtualVoiceCount;
    int m_RealVoiceCount;
    core::string m_SpatializerPlugin;
    core::string m_AmbisonicDecoderPlugin;
    bool m_DisableAudio;
    bool m_VirtualizeEffects;

    bool m_IsPaused = false;
    bool m_IsApplicationPaused = false;
    AudioRegistry m_Sources;
    AudioRegistry m_Listeners;
    AudioRegistry m_ScheduledSources;
    AudioRegistry m_Mixers;
    AudioRegistry m_PlayableOutputs;
    AudioRegistry m_ReverbZones;

    int m_DriverSpeakerMode = 2;
    int m_AppliedRequestedDSPBufferSize = 0;
    core::string m_CachedSpatializerName;
    core::string m_CachedAmbisonicDecoderName;
    SpatializerData m_DefaultSpatializerData;
    AudioConfig m_ActiveConfig;
    uint64_t m_PausedDSPTicks = 0;
    uint64_t m_PauseStartDSPClock = 0;
    unsigned m_DefaultDSPBufferSize = 0;
    bool m_ConfigurationChanged = false;
    bool m_DeviceWasChanged = false;
    bool m_ResetRequested = false;
    int m_ConfigurationChangeDepth = 0;
    FMOD_GUID m_PreferredDeviceGUID;
    FMOD_GUID m_OutputDeviceGUID;
    bool m_IsEmulatedOutput = false;
    unsigned m_RecorderOutputHandle = 0;
    void* m_OutputRecorder = nullptr;
    float m_InvDeltaTime = 0.0f;

    // Sounds of clips fed by a download or a movie decoder; null when none
    // could be made.
    SoundHandle::Instance* CreateFMODSoundFromWWW(IWWWStream* stream, int type, int format, int frequency, int channels, bool stream_, bool compressed, AudioClip* clip);
    SoundHandle::Instance* CreateFMODSoundFromMovie(AudioClip* clip);
    core::string m_LastFMODErrorString;
    FMOD_RESULT m_LastFMODErrorResult = FMOD_OK;

private:
    void UpdatePauseBookkeeping();

    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    FMOD::DSP* m_MasterDSP = nullptr;
    SoundManager* m_SoundManager = nullptr;
    std::vector<EffectDefinitionRef*> m_EffectDefinitions;
    ScriptCallbackBuffers* m_ScriptCallbackBuffers = nullptr;
    bool m_EffectDefinitionsReserved = false;
};

AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();
FMOD::System* GetFMODSystem();
SoundManager* GetSoundManager();
void RegisterAudioManagerClass();

