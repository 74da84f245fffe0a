/*
 * Runs the game's sound through the FMOD kit: starts and stops its system, drives it once a frame
 * and keeps lists of the sources, listeners, mixers and reverb zones that use it. Start-up goes
 * from AwakeFromLoad through InitFMOD to InitOutput, which must configure the output before the
 * kit's init. A reload closes the system, starts it again and lets registered objects rebuild what
 * they held in it. Update moves queued sources into the playing list, updates the objects, then
 * lets the kit process the frame. Pauses, scheduled starts and script time share one sample clock,
 * corrected by the ticks spent paused.
 */
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Modules/Audio/AudioScriptingClasses.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioClipLegacy.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioErrors.h"
#include "Modules/Audio/Public/AudioFileCallbacks.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/EngineFile.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Misc/NativePlugins/NativePluginCallbacks.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

RuntimeTypeRecord AudioManager::s_TypeRecord;

namespace
{
const FMOD_DEBUGLEVEL kWantedDebugLevel = 0x9000000;

// --- kit memory: the engine's allocator, labelled by the kind of block.
MemLabelId LabelForMemoryType(FMOD_MEMORY_TYPE type)
{
    // The low 16 bits of the type pick the label and higher bits are dropped, so 0x10004 is
    // labelled like 4. Values with no case of their own, combinations such as 3 included, get the
    // general label.
    switch (type & 0xFFFF)
    {
        case 1:
        case 2: return kMemFMODStream;
        case 4: return kMemFMODSample;
        case 8: return kMemFMODExtraDSP;
        default: return kMemFMOD;
    }
}
// These three go to the kit together in InitFMOD. They derive the label from the type in the same
// way, so a block freed with the type it was allocated with returns to the same label. Blocks are
// aligned to 16 bytes.
void* KitAlloc(unsigned int size, FMOD_MEMORY_TYPE type) { return ZERUZ_MALLOC_ALIGNED(LabelForMemoryType(type), size, 16); }
void* KitRealloc(void* block, unsigned int size, FMOD_MEMORY_TYPE type) { return ZERUZ_REALLOC_ALIGNED(LabelForMemoryType(type), block, size, 16); }
void KitFree(void* block, FMOD_MEMORY_TYPE type) { ZERUZ_FREE(LabelForMemoryType(type), block); }

// --- the recorder output: registered and instantiated, never mixed into.
struct RecorderState
{
    // Values the kit handed to RecorderInit. The state pointer belongs to the kit and must not be
    // freed here.
    FMOD_OUTPUT_STATE* state = nullptr;
    int channels = 0;
    int rate = 0;
};
RecorderState g_Recorder;

FMOD_RESULT RecorderNumDrivers(FMOD_OUTPUT_STATE*, int* numdrivers)
{
    *numdrivers = 1;
    return FMOD_OK;
}
FMOD_RESULT RecorderDriverName(FMOD_OUTPUT_STATE*, int, char* name, int namelen)
{
    if (name && namelen > 0)
    {
        // strncpy writes no terminator when the text fills the space, so the last byte is set by
        // hand. With namelen 5 the result is "Zeru" and a zero.
        std::strncpy(name, "ZeruzAudioRenderer", static_cast<size_t>(namelen) - 1);
        name[namelen - 1] = '\0';
    }
    return FMOD_OK;
}
// Notes the kit's format and asks for float samples in return. A null rate pointer is recorded as
// rate 0, and a null format pointer leaves the kit's choice alone.
FMOD_RESULT RecorderInit(FMOD_OUTPUT_STATE* state, int, FMOD_INITFLAGS, int* outputrate, int outputchannels, FMOD_SOUND_FORMAT* outputformat, int, int, void*)
{
    g_Recorder.state = state;
    g_Recorder.channels = outputchannels;
    g_Recorder.rate = outputrate ? *outputrate : 0;
    if (outputformat)
        *outputformat = FMOD_SOUND_FORMAT_PCMFLOAT;
    return FMOD_OK;
}
FMOD_OUTPUT_DESCRIPTION g_RecorderDescription = {
    "ZeruzAudioRenderer", 0x10000, 0, RecorderNumDrivers, nullptr, RecorderDriverName, nullptr, RecorderInit,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// --- system events and rolloff.
FMOD_RESULT SystemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void*, void* commanddata2)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
    {
        int drivers = 0;
        const FMOD_RESULT r = system->getNumDrivers(&drivers);
        // With no drivers left there is nothing to switch to, so the current output stays as it
        // is.
        if (r != FMOD_OK || drivers == 0)
            return r;
        AudioManager* manager = GetAudioManagerPtr();
        if (!manager)
            return FMOD_OK;
        // Selects the stored device again, because its index may have moved in the new list. The
        // flags are raised here as well, since SetOutputDevice can return true without raising
        // them when the first driver is chosen or the wanted one is already current.
        if (manager->SetOutputDevice(&manager->m_OutputDeviceGUID))
        {
            manager->m_ConfigurationChanged = true;
            manager->m_DeviceWasChanged = true;
        }
        else
        {
            AudioWarning("Default audio device was changed, but the audio system failed to initialize it. Attempting to reset sound system.");
            // Asks for the reload instead of doing it here: closing the system inside its own
            // callback would pull it away from under the kit. AudioManager::Update picks the
            // request up after the kit's update call.
            manager->m_ResetRequested = true;
        }
        return FMOD_OK;
    }
    if (static_cast<int>(type) == 7)
        return commanddata2 ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
    return FMOD_OK;
}

// A constant gain of 1 takes distance attenuation out of the kit's hands: a 3D channel is as loud
// to the kit at 500 units as at 1.
float RolloffCallback(FMOD_CHANNEL*, float) { return 1.0f; }

// --- the master DSP: advances the host tick by each mixed block.
int MasterProcess(EffectState* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    auto* host = static_cast<HostTimingRecord*>(state->effectdata);
    // The counter moves in sample frames, not floats: a block of 1024 stereo frames adds 1024.
    // Relaxed order is enough because no other data is published through the counter.
    host->dspTick.fetch_add(length, std::memory_order_relaxed);
    // Passes the signal through unchanged. Samples are interleaved, so 1024 frames of 2 channels
    // copy 2048 floats, or 8192 bytes.
    if (in && out && inchannels > 0)
        std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(inchannels));
    return 0;
}

// Logs a failed kit call and turns its result into a bool, so that start-up steps can be chained
// and abandoned at the first failure.
bool CheckInitResult(FMOD_RESULT result, const char* message)
{
    if (result == FMOD_OK)
        return true;
    AudioError("%s: \"%s\" (%d)", message, FMOD_ErrorString(result), static_cast<int>(result));
    return false;
}

// The player's pause state as last announced (0 running, 2 paused).
int s_PlayerPauseState = 0;
// Counts the managers alive, so the pause callback is registered with the first and unregistered
// with the last. Registering per manager would add the same function more than once.
int s_LiveManagers = 0;
void OnPauseStateChanged(int state) { s_PlayerPauseState = state; }

bool IsZeroGUID(const FMOD_GUID& g)
{
    // Compares raw bytes with a zeroed GUID, which SetOutputDevice takes as a request for the
    // first driver.
    static const FMOD_GUID zero = {};
    return std::memcmp(&g, &zero, sizeof(g)) == 0;
}
}

namespace
{
// What the kit holds as a file handle. The engine file is read by absolute offset, so the current
// position that the kit expects is kept beside it.
struct KitFile
{
    EngineFile file;
    uint64_t position = 0;
};
}

// --- kit files: read through the engine's file system.

FMOD_RESULT AudioFileOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    // Uses an allocation that may return null, so that lack of memory reaches the kit as an error
    // code. The object is built in place, which is why its destructor is called by hand before the
    // block is freed.
    void* memory = ZERUZ_MALLOC_NULL(kMemAudio, sizeof(KitFile), alignof(KitFile));
    if (!memory)
        return FMOD_ERR_MEMORY;
    auto* f = new (memory) KitFile();
    // On failure the object is destroyed and freed here and *handle is left unset, so the kit has
    // nothing to close.
    if (!name || !f->file.Open(core::string(name), kFileOpenRead))
    {
        f->~KitFile();
        ZERUZ_FREE(kMemAudio, f);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    const uint64_t size = f->file.GetSize();
    // The kit's size is 32 bits wide. A file of 5 GB is reported as 0xFFFFFFFF bytes instead of
    // wrapping round to about 1 GB.
    if (filesize)
        *filesize = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned int>(size);
    *handle = f;
    return FMOD_OK;
}

FMOD_RESULT AudioFileClose(void* handle, void*)
{
    if (!handle)
        return FMOD_ERR_FILE_BAD;
    auto* f = static_cast<KitFile*>(handle);
    // The result is taken first, since the object is gone by the time it is returned. Memory is
    // released even when closing fails, so the handle must not be used again.
    const bool closed = f->file.Close();
    f->~KitFile();
    ZERUZ_FREE(kMemAudio, f);
    return closed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT AudioFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    if (!handle)
        return FMOD_ERR_INTERNAL;
    auto* f = static_cast<KitFile*>(handle);
    if (!buffer && sizebytes > 0)
        return FMOD_ERR_FILE_BAD;
    const uint64_t size = f->file.GetSize();
    uint64_t read = 0;
    // Asks for no more than is left and skips the read at or past the end. With 100 bytes in the
    // file and the position at 90, a request for 20 reads 10 and moves the position to 100.
    if (f->position < size)
        read = f->file.ReadAt(f->position, buffer, std::min<uint64_t>(sizebytes, size - f->position));
    f->position += read;
    if (bytesread)
        *bytesread = static_cast<unsigned int>(read);
    // A short read is reported as end of file together with the bytes that did arrive. A request
    // for 0 bytes at the end still succeeds, because 0 is not less than 0.
    return read < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioFileSeek(void* handle, unsigned int pos, void*)
{
    if (!handle)
        return FMOD_ERR_INTERNAL;
    auto* f = static_cast<KitFile*>(handle);
    // A seek to exactly the size is allowed and makes the next non-empty read report end of file.
    // One byte further is refused and leaves the position unchanged.
    if (pos > f->file.GetSize())
        return FMOD_ERR_FILE_BAD;
    f->position = pos;
    return FMOD_OK;
}

AudioManager::AudioManager(MemLabelId label)
    : GlobalGameManager(label)
    , m_Volume(1.0f)
    , m_RolloffScale(1.0f)
    , m_DopplerFactor(1.0f)
    , m_DefaultSpeakerMode(2)
    , m_SampleRate(0)
    , m_DSPBufferSize(0)
    , m_RequestedDSPBufferSize(0)
    , m_VirtualVoiceCount(512)
    , m_RealVoiceCount(32)
    , m_DisableAudio(false)
    , m_VirtualizeEffects(true)
{
    InitSpatializerData(m_DefaultSpatializerData);
    // The old count is tested before the increment, so the first manager sees 0 and registers.
    if (s_LiveManagers++ == 0)
        GetEngineCallbackRegistry().pauseStateChanged.Register(&OnPauseStateChanged);
    // A zeroed GUID stands for no chosen device, and SetOutputDevice then uses driver 0.
    std::memset(&m_PreferredDeviceGUID, 0, sizeof(m_PreferredDeviceGUID));
    std::memset(&m_OutputDeviceGUID, 0, sizeof(m_OutputDeviceGUID));
}

AudioManager::~AudioManager()
{
    // The new count is tested after the decrement, so the last manager to go removes the callback
    // that the first one added.
    if (--s_LiveManagers == 0)
        GetEngineCallbackRegistry().pauseStateChanged.Unregister(&OnPauseStateChanged);
}

template<class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // Version 2 is the layout with a separate requested block length. Raise the number when the
    // meaning of stored fields changes, and handle older data below.
    transfer.SetVersion(2);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    transfer.Transfer(m_AmbisonicDecoderPlugin, "m_AmbisonicDecoderPlugin");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    // The two bools before this leave the stream off a four-byte boundary. The integer after it is
    // read from the aligned position, so the call must stay between them when reading and when
    // writing.
    transfer.Align();
    transfer.Transfer(m_RequestedDSPBufferSize, "m_RequestedDSPBufferSize");
    // Older data kept one block length for both.
    if (transfer.IsVersionSmallerOrEqual(1))
        m_RequestedDSPBufferSize = m_DSPBufferSize;
}
ZERUZ_IMPLEMENT_TRANSFER(AudioManager)

void AudioManager::Reset()
{
    // Restores the same defaults as the constructor, so a changed default has to be changed in
    // both places. The running system is not touched: new values reach it through AwakeFromLoad.
    GlobalGameManager::Reset();
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_RequestedDSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin = "";
    m_AmbisonicDecoderPlugin = "";
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    std::memset(&m_OutputDeviceGUID, 0, sizeof(m_OutputDeviceGUID));
    std::memset(&m_PreferredDeviceGUID, 0, sizeof(m_PreferredDeviceGUID));
}

void AudioManager::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // Brings loaded or scripted values into range. InitOutput calls this as well, so the kit is
    // not configured with unclamped settings even if no one checked them earlier.
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = std::clamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = std::clamp(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = std::clamp(m_DefaultSpeakerMode, 1, 7);
    // Zero stays legal for the rate and both block lengths and means that no particular value is
    // wanted, so InitOutput uses the kit's own. A rate of 192000 becomes 96000.
    m_SampleRate = std::clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, 8192);
    m_RequestedDSPBufferSize = std::clamp(m_RequestedDSPBufferSize, 0, 8192);
    // At least one voice of each kind remains, because the two counts go straight into the kit's
    // init and software channel calls.
    m_VirtualVoiceCount = std::clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = std::clamp(m_RealVoiceCount, 1, 255);
}

void AudioManager::AwakeFromLoad(int awakeMode)
{
    GlobalGameManager::AwakeFromLoad(awakeMode);
    if (m_DisableAudio)
        return;
    // First load starts the system. InitFMOD may clear the pointer again when no output works at
    // all, hence the second test.
    if (!m_FMODSystem)
    {
        InitFMOD(FMOD_OUTPUTTYPE_AUTODETECT);
        m_IsPaused = false;
        if (!m_FMODSystem)
            return;
    }
    // Compares the settings with those the system was last started with. After a complete start
    // InitFMOD has just copied them, so this finds no difference and the system is not started
    // twice. The requested block length has a field of its own because m_DSPBufferSize holds the
    // length really in use.
    if (m_ActiveConfig.sampleRate != m_SampleRate || m_ActiveConfig.dspBufferSize != m_DSPBufferSize
        || m_ActiveConfig.speakerMode != m_DefaultSpeakerMode || m_ActiveConfig.virtualVoiceCount != m_VirtualVoiceCount
        || m_ActiveConfig.realVoiceCount != m_RealVoiceCount || m_RequestedDSPBufferSize != m_AppliedRequestedDSPBufferSize)
    {
        ReloadFMOD();
        // A reload can end without a system, so the pointer is tested again before it is used
        // below.
        if (!m_FMODSystem)
            return;
    }
    // A start-up that stopped part way leaves the system without its groups.
    if (m_ChannelGroup_FX_UseVolume)
        FMOD_CHECK(m_ChannelGroup_FX_UseVolume->setVolume(m_Volume));
    if (m_ChannelGroup_NoFX_UseVolume)
        FMOD_CHECK(m_ChannelGroup_NoFX_UseVolume->setVolume(m_Volume));
    // The first argument is the kit's doppler scale: 0 switches its own pitch shift off. The
    // second keeps one world unit equal to one metre.
    FMOD_CHECK(m_FMODSystem->set3DSettings(0.0f, 1.0f, m_RolloffScale));
}

void AudioManager::FixedUpdate()
{
    if (!m_FMODSystem)
        return;
    // Listeners move before sources, so a source that looks at the listener in this step sees its
    // new place.
    m_Listeners.ForEach([](AudioRegisteredObject* o) { o->AudioFixedUpdate(); });
    m_Sources.ForEach([](AudioRegisteredObject* o) { o->AudioFixedUpdate(); });
}

void AudioManager::Update(float deltaTime, float realDeltaTime)
{
    if (!m_FMODSystem)
        return;
    // Mixers in update mode 0 follow the game's scaled time; the others follow real time and go on
    // while the game clock is slowed or stopped.
    m_Mixers.ForEach([&](AudioRegisteredObject* o) { o->UpdateMixer(o->GetMixerUpdateMode() == 0 ? deltaTime : realDeltaTime); });
    // Runs before the source walk below, so a source queued since the last frame gets its first
    // update in this one.
    ProcessScheduledSources();
    m_Listeners.ForEach([](AudioRegisteredObject* o) { o->AudioUpdate(); });
    m_Sources.ForEach([](AudioRegisteredObject* o) { o->AudioUpdate(); });
    m_ReverbZones.ForEach([](AudioRegisteredObject* o) { o->AudioUpdate(); });

    HostTimingRecord& host = GetHostTimingRecord();
    int rate = 0;
    if (m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) == FMOD_OK)
        host.sampleRate.store(static_cast<uint32_t>(rate), std::memory_order_relaxed);
    // The flag word is built in a local and stored once, so a reader on another thread does not
    // see a half-made combination of running and paused.
    uint32_t flags = host.flags.load(std::memory_order_relaxed) | kEffectStateFlagRunning;
    if (s_PlayerPauseState != 0)
        flags |= kEffectStateFlagPaused;
    else
        flags &= ~static_cast<uint32_t>(kEffectStateFlagPaused);
    host.flags.store(flags, std::memory_order_relaxed);

    // Comes after the walks above so that positions, volumes and delays set in them reach the kit
    // in this same frame.
    FMOD_CHECK(m_FMODSystem->update());
    if (m_ResetRequested)
    {
        // Cleared before the reload, so a request raised while reloading is kept for the next
        // frame.
        m_ResetRequested = false;
        ReloadFMOD();
    }
    DispatchConfigurationChanged();
    if (IsAudioScriptingClassesBuilt())
        AudioSettingsProxy::InvokeOnAudioManagerUpdate();
}

void AudioManager::DispatchConfigurationChanged()
{
    if (!m_ConfigurationChanged)
        return;
    // Both flags are copied and cleared before the handlers run. A handler that changes the
    // configuration raises them anew, and that change is announced on its own instead of being
    // lost or repeated.
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_ConfigurationChanged = false;
    m_DeviceWasChanged = false;
    // depth is the value before the increment: 0 for a first announcement, 1 for one made inside a
    // handler, 2 for one inside that. The first two are delivered, while the third logs the error,
    // which ends a loop of handlers that keep reconfiguring.
    const int depth = m_ConfigurationChangeDepth++;
    if (depth <= 1)
    {
        GetEngineCallbackRegistry().audioConfigurationChanged.Invoke(deviceWasChanged);
        if (IsAudioScriptingClassesBuilt())
            AudioSettingsProxy::InvokeOnAudioConfigurationChanged(deviceWasChanged);
    }
    else
    {
        AudioError("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device changes.");
    }
    --m_ConfigurationChangeDepth;
}

void AudioManager::CleanupBeforeDestroy()
{
    if (m_FMODSystem)
    {
        // CloseFMOD walks the lists to make the objects let go of kit resources, so it has to run
        // before release and before the lists are cleared.
        CloseFMOD();
        FMOD_CHECK(m_FMODSystem->release());
        m_FMODSystem = nullptr;
    }
    m_ReverbZones.Clear();
    m_Sources.Clear();
    m_Listeners.Clear();
    m_ScheduledSources.Clear();
    m_Mixers.Clear();
    m_PlayableOutputs.Clear();
    // The destructor releases the handles that keep the script arrays alive. A null pointer is
    // fine here.
    delete m_ScriptCallbackBuffers;
    m_ScriptCallbackBuffers = nullptr;
    // Gives up the list's reference to each definition.
    for (EffectDefinitionRef* ref : m_EffectDefinitions)
        DestroyEffectDefinitionRef(ref);
    m_EffectDefinitions.clear();
    m_EffectDefinitions.shrink_to_fit();
    GlobalGameManager::CleanupBeforeDestroy();
}

bool AudioManager::InitFMOD(FMOD_OUTPUTTYPE outputType)
{
    // Stays out while audio is disabled, including after an earlier start in which even the silent
    // output failed.
    if (m_DisableAudio)
        return false;
    FMOD_DEBUGLEVEL level = 0;
    if (FMOD::Debug_GetLevel(&level) == FMOD_OK && level != kWantedDebugLevel)
        if (FMOD::Debug_SetLevel(kWantedDebugLevel) == FMOD_ERR_UNSUPPORTED)
            AudioError("This version of FMOD does not support debug output. Please rebuild Zeruz with the Debug (-D postfixed) version of the FMOD libraries, or turn off the FMOD logging switches.");

    if (!m_FMODSystem)
    {
        // The kit takes its memory functions before the first system is created and not while one
        // exists. A reload keeps the system object, so it skips this block.
        FMOD::Memory_Initialize(nullptr, 0, KitAlloc, KitRealloc, KitFree, FMOD_MEMORY_ALL);
        if (!CheckInitResult(FMOD::System_Create(&m_FMODSystem), "FMOD failed to create System object ... "))
        {
            m_FMODSystem = nullptr;
            return false;
        }
        // Sets the file callbacks once for the life of the system object, since CloseFMOD closes
        // the system without releasing it.
        FMOD_CHECK(m_FMODSystem->setFileSystem(AudioFileOpen, AudioFileClose, AudioFileRead, AudioFileSeek, nullptr, nullptr, -1));
    }
    unsigned version = 0;
    FMOD_CHECK(m_FMODSystem->getVersion(&version));

    if (!CheckInitResult(m_FMODSystem->registerOutput(&g_RecorderDescription, &m_RecorderOutputHandle), "FMOD failed to register internal output recorder ... "))
        return false;
    // The kit offers no separate output instances: the registration is the instance.
    m_OutputRecorder = &g_RecorderDescription;
    if (!CheckInitResult(m_FMODSystem->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES), "FMOD failed to set stream buffer size ... "))
        return false;
    if (!CheckInitResult(m_FMODSystem->setCallback(SystemCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!CheckInitResult(m_FMODSystem->set3DRolloffCallback(RolloffCallback), "FMOD failed to setup 3D rolloffs ... "))
        return false;

    // Tries the wanted output with the configured sample rate, then the same output at the
    // driver's own rate. The silent output is the last resort, so the rest of the engine still has
    // a working system and clock.
    if (!InitOutput(false, outputType) && !InitOutput(true, outputType))
    {
        if (!InitOutput(false, FMOD_OUTPUTTYPE_NOSOUND))
        {
            AudioError("Unable to initalize any audio device (even FMOD nosound device), please check your audio drivers and/or hardware for malfunction");
            CloseFMOD();
            m_FMODSystem->release();
            m_FMODSystem = nullptr;
            // Makes later calls of InitFMOD and AwakeFromLoad return at once instead of going
            // through the same failing devices again.
            m_DisableAudio = true;
            return false;
        }
        if (IsInteractiveRun())
        {
            PrintConsole("FMOD failed to initialize any audio devices, running on emulated software output with no sound. Please check your audio drivers and/or hardware for malfunction.\n");
            // Remembered so that SetApplicationPaused can look for a real device when the
            // application resumes.
            m_IsEmulatedOutput = true;
        }
        else
        {
            PrintConsole("FMOD initialized on nosound output\n");
        }
    }

    if (!CheckInitResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), "FMOD failed to setup master channel groups ... "))
        return false;

    HostTimingRecord& host = GetHostTimingRecord();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned blockLength = 0;
    m_FMODSystem->getDSPBufferSize(&blockLength, nullptr);
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    // The host record is filled before the master DSP is added, because MasterProcess counts on
    // from the tick stored here. The two clock halves join into one number: hi 1 and lo 5 give
    // 4294967301.
    host.sampleRate.store(static_cast<uint32_t>(rate), std::memory_order_relaxed);
    host.blockLength.store(blockLength, std::memory_order_relaxed);
    host.dspTick.store((static_cast<uint64_t>(hi) << 32) | lo, std::memory_order_relaxed);

    EffectDefinition master = {};
    master.structsize = sizeof(EffectDefinition);
    master.paramstructsize = sizeof(EffectParameterDefinition);
    // The structure starts zeroed and the copy stops one byte short, so the name keeps its
    // terminator.
    std::strncpy(master.name, "MasterDSP", sizeof(master.name) - 1);
    master.process = MasterProcess;
    EffectDefinitionRef* ref = CreateEffectDefinitionRef(master);
    m_MasterDSP = CreateEffectDSP(ref, m_FMODSystem, &host, nullptr, nullptr, nullptr);
    DestroyEffectDefinitionRef(ref); // the DSP's state keeps the definition alive
    // Placed on the master group, the DSP sees the final mix, so its tick advances once for each
    // block that is mixed.
    if (m_MasterDSP)
        FMOD_CHECK(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, nullptr));

    const char* kGroupsFailed = "FMOD failed to setup channel groups ... ";
    // Builds two branches under the master: FX_IgnoreVol holding FX_UseVol, and NoFX_IgnoreVol
    // holding NoFX_UseVol. The volume is set on the two inner groups, so sounds in the outer ones
    // escape it, while effects on FX_IgnoreVol still catch both groups of that branch. The first
    // failure stops the chain.
    if (!CheckInitResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), kGroupsFailed)
        || !CheckInitResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), kGroupsFailed)
        || !CheckInitResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume), kGroupsFailed)
        || !CheckInitResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), kGroupsFailed)
        || !CheckInitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), kGroupsFailed)
        || !CheckInitResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), kGroupsFailed)
        || !CheckInitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), kGroupsFailed)
        || !CheckInitResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), kGroupsFailed))
        return false;

    // Needs the group tree above, because it finds its target by following the master's inputs.
    RerouteReverbDSPs();

    // Stores the wanted settings over those InitOutput recorded, such as a speaker mode cut down
    // to the driver's. AwakeFromLoad compares against the wanted values and would otherwise reload
    // on each call. m_DSPBufferSize already holds the real block length here.
    m_ActiveConfig.sampleRate = m_SampleRate;
    m_ActiveConfig.dspBufferSize = m_DSPBufferSize;
    m_ActiveConfig.speakerMode = m_DefaultSpeakerMode;
    m_ActiveConfig.virtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveConfig.realVoiceCount = m_RealVoiceCount;

    // Created last. A start that stopped earlier leaves it null, which the sound-creating methods
    // below test for.
    m_SoundManager = ZERUZ_NEW(SoundManager, kMemAudio);
    return true;
}

// Configures one output and opens it. The kit accepts output type, speaker mode, block length and
// format only before init, so that call stays after them. False means this attempt failed; the
// caller may call again with other arguments. The device rate is used directly when
// forceDriverRate is set.
bool AudioManager::InitOutput(bool forceDriverRate, FMOD_OUTPUTTYPE outputType)
{
    CheckConsistency();
    const FMOD_RESULT selected = m_FMODSystem->setOutput(outputType);
    if (selected != FMOD_OK)
    {
        char message[128];
        snprintf(message, sizeof(message), "FMOD was unable to select requested output: %d", static_cast<int>(outputType));
        return CheckInitResult(selected, message);
    }
    int numDrivers = 0;
    if (!CheckInitResult(m_FMODSystem->getNumDrivers(&numDrivers), "FMOD failed to get number of drivers ... "))
        return false;
    if (numDrivers < 1)
        return false;
    int driver = 0;
    if (!CheckInitResult(m_FMODSystem->getDriver(&driver), "FMOD failed to get driver the current driver ... "))
        return false;
    int driverRate = 0;
    FMOD_SPEAKERMODE driverMode = FMOD_SPEAKERMODE_STEREO;
    if (!CheckInitResult(m_FMODSystem->getDriverCaps(driver, nullptr, &driverRate, &driverMode), "FMOD failed to get driver capabilities ... "))
        return false;
    m_DriverSpeakerMode = driverMode;

    m_ActiveConfig.sampleRate = m_SampleRate;
    // Starts from the request, not from the length of the last run, and is replaced by the real
    // length after init. The applied copy lets AwakeFromLoad notice a new request.
    m_DSPBufferSize = m_RequestedDSPBufferSize;
    m_AppliedRequestedDSPBufferSize = m_RequestedDSPBufferSize;
    m_ActiveConfig.dspBufferSize = m_RequestedDSPBufferSize;
    m_ActiveConfig.speakerMode = m_DefaultSpeakerMode;
    // Limits the layout to what the device reports. If 6 is wanted and the driver says 2, mode 2
    // is used; if 1 is wanted on the same driver, it stays 1. The matrix mode is exempt from this
    // limit.
    if (m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != FMOD_SPEAKERMODE_STEREO_MATRIX)
        m_ActiveConfig.speakerMode = m_DriverSpeakerMode;
    m_ActiveConfig.virtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveConfig.realVoiceCount = m_RealVoiceCount;

    // Audio category 1 (ambient), not forced to the speaker, mixing with others.
    struct DriverData
    {
        int32_t category;
        uint8_t forceSpeaker;
        uint8_t mixWithOthers;
        uint8_t pad[2];
    } driverData = {1, 0, 1, {0, 0}};

    if (m_FMODSystem->setSpeakerMode(static_cast<FMOD_SPEAKERMODE>(m_ActiveConfig.speakerMode)) != FMOD_OK)
    {
        AudioWarning("FMOD could not set speaker mode to the one specified in the project settings (%d). Falling back to stereo.", m_DefaultSpeakerMode);
        if (!CheckInitResult(m_FMODSystem->setSpeakerMode(FMOD_SPEAKERMODE_STEREO), "FMOD failed to set speaker mode ... "))
            return false;
    }
    unsigned length = 0;
    int count = 0;
    if (!CheckInitResult(m_FMODSystem->getDSPBufferSize(&length, &count), "FMOD failed to get number of DSP buffers"))
        return false;
    // Remembers the kit's own length from the first start. On later starts the query returns what
    // was last set, so after a run at 256 a request of 0 would stay at 256 without this copy.
    if (m_DefaultDSPBufferSize == 0)
        m_DefaultDSPBufferSize = length;
    // The buffer count just read is passed back unchanged; only the block length is chosen here.
    if (!CheckInitResult(m_FMODSystem->setDSPBufferSize(m_RequestedDSPBufferSize != 0 ? static_cast<unsigned>(m_RequestedDSPBufferSize) : m_DefaultDSPBufferSize, count),
            "FMOD failed to set DSP Buffer size ... "))
        return false;
    int currentRate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    FMOD_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    if (!CheckInitResult(m_FMODSystem->getSoftwareFormat(&currentRate, &format, nullptr, nullptr, &resampler, nullptr), "FMOD failed to get software format ... "))
        return false;

    bool rateSet = false;
    if (!forceDriverRate)
    {
        // Rates are tried from most to least wanted. With 96000 configured, 48000 current and a
        // 44100 device, the order is 96000, 48000, 44100. A configured rate of 0 skips the first
        // attempt.
        if (m_ActiveConfig.sampleRate != 0)
        {
            rateSet = m_FMODSystem->setSoftwareFormat(m_ActiveConfig.sampleRate, format, 0, 8, resampler) == FMOD_OK;
            if (!rateSet)
                AudioWarning("FMOD failed to set the software format to the custom sample rate %d, trying software fallback rate %d", m_ActiveConfig.sampleRate, currentRate);
        }
        if (!rateSet)
        {
            rateSet = m_FMODSystem->setSoftwareFormat(currentRate, format, 0, 8, resampler) == FMOD_OK;
            if (!rateSet)
                AudioWarning("FMOD failed to set the software format to the previously acquired software sample rate %d, trying device driver's system output rate %d", currentRate, driverRate);
        }
    }
    if (!rateSet)
    {
        // Reached when both software rates were refused or the caller forces the driver's rate. No
        // further rate is left, so failure here ends the attempt.
        AudioWarning("Forced to initialize FMOD to to the device driver's system output rate %d, this may impact performance and/or give inconsistent experiences compared to selected sample rate %d",
            driverRate, m_ActiveConfig.sampleRate != 0 ? m_ActiveConfig.sampleRate : currentRate);
        if (!CheckInitResult(m_FMODSystem->setSoftwareFormat(driverRate, format, 0, 8, resampler), "FMOD failed to set the software format to the device driver's system output rate"))
            return false;
    }
    // Real voices are the channels mixed at once; the larger virtual count goes to init below.
    // Sounds beyond the real count are tracked by the kit without being heard.
    if (!CheckInitResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;
    FMOD_ADVANCEDSETTINGS advanced;
    std::memset(&advanced, 0, sizeof(advanced));
    // The kit uses the size field to recognise the structure, so it must be set after the zeroing.
    // A refusal is just logged, because the kit can run with its default stack sizes.
    advanced.cbsize = sizeof(advanced);
    advanced.stackSizeStream = 0x20000;
    advanced.stackSizeMixer = 0x100000;
    if (m_FMODSystem->setAdvancedSettings(&advanced) != FMOD_OK)
        PrintConsole("Audio: Failed to set FMOD advanced settings.\n");
    if (!CheckInitResult(m_FMODSystem->init(m_VirtualVoiceCount, FMOD_INIT_NORMAL, &driverData), "FMOD failed to initialize the output device."))
        return false;
    unsigned used = 0;
    // The kit may settle on another length than the one asked for, so the real one is read back.
    // With a request of 0 and a block of 1024, m_DSPBufferSize ends at 1024 while the request
    // stays 0.
    if (m_FMODSystem->getDSPBufferSize(&used, nullptr) == FMOD_OK)
        m_DSPBufferSize = static_cast<int>(used);
    return true;
}

// Takes the kit's resources down from the users to the system: filters, registered objects and
// provider channels first, then groups, master DSP, sound manager and finally the system itself.
// The system object survives closed, for InitFMOD to configure again or CleanupBeforeDestroy to
// release.
void AudioManager::CloseFMOD()
{
    if (!m_FMODSystem)
        return;
    m_OutputRecorder = nullptr;
    AudioCustomFilter::SaveBypassAndReleaseAll();
    m_Sources.ForEach([](AudioRegisteredObject* o) { o->ReleaseAudioObjects(); });
    m_Listeners.ForEach([](AudioRegisteredObject* o) { o->ReleaseAudioObjects(); });
    m_ReverbZones.ForEach([](AudioRegisteredObject* o) { o->ReleaseAudioObjects(); });
    m_Mixers.ForEach([](AudioRegisteredObject* o) { o->ReleaseAudioObjects(); });
    m_PlayableOutputs.ForEach([](AudioRegisteredObject* o) { o->ReleaseAudioObjects(); });
    AudioSampleProviderChannel::ReleaseAll();
    FMOD::ChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume, &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
    // Pointers are cleared as the groups go, so code that tests them between a close and the next
    // start finds null.
    for (FMOD::ChannelGroup** g : groups)
    {
        if (*g)
            FMOD_CHECK((*g)->release());
        *g = nullptr;
    }
    if (m_MasterDSP)
        FMOD_CHECK(m_MasterDSP->release());
    m_MasterDSP = nullptr;
    // The master group belongs to the kit, so it is forgotten and not released.
    m_ChannelGroup_FMODMaster = nullptr;
    // Goes before the system is closed, because the sounds it manages belong to that system.
    if (m_SoundManager)
        ZERUZ_DELETE(m_SoundManager, kMemAudio);
    m_SoundManager = nullptr;
    FMOD_CHECK(m_FMODSystem->close());
}

// Restarts the kit with the current settings. Callers must test m_FMODSystem afterwards, because a
// failed start can leave it null. Channels, groups and DSPs from before the call are gone.
void AudioManager::ReloadFMOD(FMOD_OUTPUTTYPE* previousOutput)
{
    if (!m_FMODSystem)
        return;
    // The output type has to be asked for while the old system is still open.
    if (previousOutput)
        LogFMODResult(m_FMODSystem->getOutput(previousOutput), __FILE__, __LINE__, "m_FMODSystem->getOutput(previous)");
    CloseFMOD();
    InitFMOD(FMOD_OUTPUTTYPE_AUTODETECT);
    // The new system may have another block length or channel count, so the script arrays are
    // sized again before the filters that use them are recreated.
    if (m_ScriptCallbackBuffers)
        m_ScriptCallbackBuffers->Refresh(m_FMODSystem);
    AudioCustomFilter::RecreateAll();
    m_Sources.ForEach([](AudioRegisteredObject* o) { o->ReloadAudioObjects(); });
    m_Listeners.ForEach([](AudioRegisteredObject* o) { o->ReloadAudioObjects(); });
    m_ReverbZones.ForEach([](AudioRegisteredObject* o) { o->ReloadAudioObjects(); });
    // Announces the reload even when the settings came out equal. The device flag is left alone,
    // so handlers receive false unless a device change raised it.
    m_ConfigurationChanged = true;
    DispatchConfigurationChanged();
}

// Moves the kit's reverb units from beside the master to below it. Their output then passes the
// master head, and with it what is applied there, instead of going round it.
void AudioManager::RerouteReverbDSPs()
{
    if (!m_FMODSystem || !m_ChannelGroup_FMODMaster)
        return;
    // Lets the kit carry out pending connections, so that the walk below sees the groups that were
    // just added.
    FMOD_CHECK(m_FMODSystem->update());
    FMOD::DSP* dspMaster = nullptr;
    FMOD::DSP* dspMasterParent = nullptr;
    FMOD::DSP* dspTarget = nullptr;
    if (FMOD_CHECK(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster)) != FMOD_OK || !dspMaster)
        return;
    if (FMOD_CHECK(dspMaster->getOutput(0, &dspMasterParent, NULL)) != FMOD_OK || !dspMasterParent)
        return;
    // Two steps down from the master head, always along input 0, lead to the unit that will take
    // the reverb. If a link is missing, the graph is left as it was.
    if (FMOD_CHECK(dspMaster->getInput(0, &dspTarget, NULL)) != FMOD_OK || !dspTarget)
        return;
    if (FMOD_CHECK(dspTarget->getInput(0, &dspTarget, NULL)) != FMOD_OK || !dspTarget)
        return;
    int numInputs = 0;
    if (FMOD_CHECK(dspMasterParent->getNumInputs(&numInputs)) != FMOD_OK)
        return;
    for (int n = 0; n < numInputs; ++n)
    {
        FMOD::DSP* dspToBeRerouted = nullptr;
        if (FMOD_CHECK(dspMasterParent->getInput(n, &dspToBeRerouted, NULL)) != FMOD_OK || !dspToBeRerouted)
            continue;
        // One byte more than the 32 that the kit may write, zeroed, so the name can be compared as
        // a string even when it fills the space.
        char namebuf[33] = {};
        if (FMOD_CHECK(dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL)) != FMOD_OK)
            continue;
        if (std::strcmp(namebuf, "SFX Reverb") != 0)
            continue;
        // Cuts the outputs and keeps the inputs, so sounds already feeding the reverb stay
        // connected while its result is sent to the new place.
        FMOD_CHECK(dspToBeRerouted->disconnectAll(false, true));
        FMOD_CHECK(dspTarget->addInput(dspToBeRerouted, NULL));
    }
}

// Switches the kit to the driver with this GUID and returns whether that device is in use
// afterwards. Indexes change as devices come and go, so the GUID is searched for each time. An
// unknown GUID returns false and leaves the current driver alone.
bool AudioManager::SetOutputDevice(const FMOD_GUID* guid)
{
    if (!m_FMODSystem)
        return false;
    if (!guid || IsZeroGUID(*guid))
    {
        std::memset(&m_OutputDeviceGUID, 0, sizeof(m_OutputDeviceGUID));
        return m_FMODSystem->setDriver(0) == FMOD_OK;
    }
    int numDrivers = 0, current = 0;
    if (m_FMODSystem->getNumDrivers(&numDrivers) != FMOD_OK || m_FMODSystem->getDriver(&current) != FMOD_OK)
        return false;
    char name[64];
    FMOD_GUID currentGUID = {};
    // Already on the wanted device: returns without raising the change flags, so no announcement
    // follows from here.
    if (m_FMODSystem->getDriverInfo(current, name, sizeof(name), &currentGUID) == FMOD_OK && std::memcmp(&currentGUID, guid, sizeof(FMOD_GUID)) == 0)
        return true;
    // The caller may pass the address of m_OutputDeviceGUID itself, as SystemCallback does, so the
    // search works on a copy.
    const FMOD_GUID wanted = *guid;
    for (int i = 0; i < numDrivers; ++i)
    {
        FMOD_GUID g = {};
        if (m_FMODSystem->getDriverInfo(i, name, sizeof(name), &g) != FMOD_OK || std::memcmp(&g, &wanted, sizeof(g)) != 0)
            continue;
        const FMOD_RESULT r = m_FMODSystem->setDriver(i);
        if (r == FMOD_OK)
        {
            m_ConfigurationChanged = true;
            m_DeviceWasChanged = true;
            m_OutputDeviceGUID = wanted;
            return true;
        }
        // The device was found but would not open, so the kit goes back to the driver that was in
        // use. Other errors let the search go on.
        if (r == FMOD_ERR_OUTPUT_INIT)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    return false;
}

int AudioManager::GetNumOutputDrivers()
{
    if (!m_FMODSystem)
        return 0;
    int numDrivers = 0;
    FMOD_CHECK(m_FMODSystem->getNumDrivers(&numDrivers));
    return numDrivers;
}

// Brings the list up to date with the loaded plugins by marking and sweeping, and returns the
// manager's own array. The caller must not free it or keep it over another call, which may drop or
// reorder entries. Without entries or without a system the result is null and count 0.
EffectDefinitionRef** AudioManager::GetEffectDefinitions(int& count)
{
    count = 0;
    if (m_DisableAudio || !m_FMODSystem)
        return nullptr;
    if (!m_EffectDefinitionsReserved)
    {
        m_EffectDefinitions.reserve(1024);
        m_EffectDefinitionsReserved = true;
    }
    // Clears the marks from the last call. Built-in definitions come from no plugin library, so
    // they are kept here or the sweep would remove them.
    for (EffectDefinitionRef* ref : m_EffectDefinitions)
        ref->keep = ref->builtinType != 0;
    const size_t libraries = GetPluginCount();
    for (size_t i = 0; i < libraries; ++i)
    {
        EffectDefinition** definitions = nullptr;
        const int n = GetPluginAudioEffectDefinitions(i, &definitions);
        for (int d = 0; d < n && definitions; ++d)
        {
            const EffectDefinition* def = definitions[d];
            if (!def)
                continue;
            EffectDefinitionRef* found = nullptr;
            // Names identify a definition. If two libraries bring the same name, the first stays
            // and the second just marks it as still present. The bounded compare copes with a name
            // that fills its field.
            for (EffectDefinitionRef* ref : m_EffectDefinitions)
                if (std::strncmp(ref->Definition().name, def->name, sizeof(def->name)) == 0)
                {
                    found = ref;
                    break;
                }
            if (found)
                found->keep = true;
            else
            {
                EffectDefinitionRef* ref = CreateEffectDefinitionRef(*def);
                ref->keep = true;
                m_EffectDefinitions.push_back(ref);
            }
        }
    }
    for (size_t i = 0; i < m_EffectDefinitions.size();)
    {
        if (m_EffectDefinitions[i]->keep)
        {
            ++i;
            continue;
        }
        // Fills the gap with the last entry and does not advance, so the moved entry is checked
        // next. Dropping B from A, B, C gives A, C with C now at index 1. The order of the list is
        // therefore not stable.
        DestroyEffectDefinitionRef(m_EffectDefinitions[i]);
        m_EffectDefinitions[i] = m_EffectDefinitions.back();
        m_EffectDefinitions.pop_back();
    }
    count = static_cast<int>(m_EffectDefinitions.size());
    return m_EffectDefinitions.empty() ? nullptr : m_EffectDefinitions.data();
}

void AudioManager::GetEffectDefinitionsOfKind(std::vector<EffectDefinitionRef*>& out, uint64_t kind)
{
    int count = 0;
    EffectDefinitionRef** refs = GetEffectDefinitions(count);
    // A single shared bit is enough to match. Results are appended to out without clearing it, so
    // the caller supplies an empty vector or accepts earlier entries.
    for (int i = 0; i < count; ++i)
        if (refs[i]->Definition().flags & kind)
            out.push_back(refs[i]);
}

EffectDefinitionRef* AudioManager::FindSpatializerDefinition()
{
    if (m_SpatializerPlugin.empty())
        return nullptr;
    std::vector<EffectDefinitionRef*> refs;
    GetEffectDefinitionsOfKind(refs, kEffectFlagIsSpatializer);
    // The compare is limited to the size of the name field, since a name that fills it has no
    // terminator. A longer setting therefore matches on its leading part.
    for (EffectDefinitionRef* ref : refs)
        if (std::strncmp(ref->Definition().name, m_SpatializerPlugin.c_str(), sizeof(ref->Definition().name)) == 0)
            return ref;
    return nullptr;
}

EffectDefinitionRef* AudioManager::FindAmbisonicDecoderDefinition(uint64_t kind)
{
    if (m_AmbisonicDecoderPlugin.empty())
        return nullptr;
    std::vector<EffectDefinitionRef*> refs;
    // The caller's kind bits choose which definitions qualify, so the same plugin name can be
    // found for one kind and missing for another.
    GetEffectDefinitionsOfKind(refs, kind);
    for (EffectDefinitionRef* ref : refs)
        if (std::strncmp(ref->Definition().name, m_AmbisonicDecoderPlugin.c_str(), sizeof(ref->Definition().name)) == 0)
            return ref;
    return nullptr;
}

namespace
{
core::string DefinitionName(const EffectDefinitionRef* ref)
{
    // The spare zero byte ends a name that uses all 32 characters.
    char name[33] = {};
    std::memcpy(name, ref->Definition().name, 32);
    return core::string(name);
}
}

core::string AudioManager::GetSpatializerPluginName()
{
    // Once a name has been found, later calls skip the plugin scan. A changed setting no longer
    // equals the cached name and is looked up again, and a failed search is not cached, so a
    // plugin loaded later can still be found.
    if (!m_SpatializerPlugin.empty() && !m_CachedSpatializerName.empty() && m_SpatializerPlugin == m_CachedSpatializerName)
        return m_SpatializerPlugin;
    EffectDefinitionRef* ref = FindSpatializerDefinition();
    if (!ref)
        return core::string();
    m_CachedSpatializerName = m_SpatializerPlugin;
    return DefinitionName(ref);
}

core::string AudioManager::GetAmbisonicDecoderPluginName(uint64_t kind)
{
    // Works like the spatializer cache. The cache does not record the kind, so after a hit for one
    // kind the name is returned for another without a search.
    if (!m_AmbisonicDecoderPlugin.empty() && !m_CachedAmbisonicDecoderName.empty() && m_AmbisonicDecoderPlugin == m_CachedAmbisonicDecoderName)
        return m_AmbisonicDecoderPlugin;
    EffectDefinitionRef* ref = FindAmbisonicDecoderDefinition(kind);
    if (!ref)
        return core::string();
    m_CachedAmbisonicDecoderName = m_AmbisonicDecoderPlugin;
    return DefinitionName(ref);
}

ScriptCallbackBuffers::~ScriptCallbackBuffers()
{
    // Gives up the strong handles, after which the collector may reclaim both arrays.
    ScriptingGCHandleOps::Release(m_ReaderHandle);
    ScriptingGCHandleOps::Release(m_FilterHandle);
}

// Changes how many elements a script sees without allocating a new array. The capacity must be the
// count the array was allocated with, since a larger one would let scripts index past its memory.
// For 4096 elements, a length of 5000 becomes 4096 and -5 becomes 0.
void ScriptCallbackBuffers::SetVisibleLength(ScriptingArrayPtr array, int capacity, int length)
{
    if (!array)
        return;
    if (length < 0)
        length = 0;
    if (length > capacity)
        length = capacity;
    // The element count sits behind the class pointer and the bounds.
    *reinterpret_cast<uintptr_t*>(reinterpret_cast<char*>(array) + 24) = static_cast<uintptr_t>(length);
}

void ScriptCallbackBuffers::Refresh(FMOD::System* system)
{
    AudioManager* manager = GetAudioManagerPtr();
    if ((manager && manager->m_DisableAudio) || !system)
        return;
    // Without a scripting domain no script callback can run.
    if (!ScriptingGetDomain())
        return;
    ScriptingClassPtr single = RequireCorlibClass("System", "Single");
    if (!single)
        return;
    // Both locks are held while the arrays are replaced, so a callback holding one of them does
    // not lose its array halfway. Filter first, then reader: taking them the other way round
    // elsewhere could deadlock.
    Mutex::AutoLock filterLock(filterMutex);
    Mutex::AutoLock readerLock(readerMutex);
    unsigned blockLength = 0;
    system->getDSPBufferSize(&blockLength, nullptr);
    int outputs = 0, maxInputs = 0;
    system->getSoftwareFormat(nullptr, nullptr, &outputs, &maxInputs, nullptr, nullptr);
    readerCount = 4096;
    // Room for one block at the larger of the output and input channel counts. With 1024 frames, 2
    // outputs and 8 inputs that is 8192 floats.
    filterCount = static_cast<int>(blockLength) * std::max(outputs, maxInputs);
    ScriptingGCHandleOps::Release(m_ReaderHandle);
    ScriptingGCHandleOps::Release(m_FilterHandle);
    readerArray = ScriptingArrayNew(single, sizeof(float), static_cast<uintptr_t>(readerCount));
    filterArray = ScriptingArrayNew(single, sizeof(float), static_cast<uintptr_t>(filterCount));
    // Strong handles keep the arrays alive, because the collector does not look into native
    // members for references.
    ScriptingGCHandleOps::AcquireStrong(m_ReaderHandle, readerArray);
    ScriptingGCHandleOps::AcquireStrong(m_FilterHandle, filterArray);
}

ScriptCallbackBuffers& AudioManager::GetScriptCallbackBuffers()
{
    // Built on first use, so a game without script audio callbacks pays nothing. The reference
    // stays valid until CleanupBeforeDestroy deletes the object; a reload changes the arrays
    // inside it but not the object.
    if (!m_ScriptCallbackBuffers)
    {
        m_ScriptCallbackBuffers = new ScriptCallbackBuffers();
        if (!m_DisableAudio)
            m_ScriptCallbackBuffers->Refresh(m_FMODSystem);
    }
    return *m_ScriptCallbackBuffers;
}

// --- the DSP clock and scheduled starts.

uint64_t AudioManager::GetDSPClock() const
{
    if (!m_FMODSystem)
        return 0;
    unsigned hi = 0, lo = 0;
    if (m_FMODSystem->getDSPClock(&hi, &lo) != FMOD_OK)
        return 0;
    // Joins the kit's two 32-bit halves. The result counts sample frames since the system started,
    // and 0 also stands for no system or a failed query.
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

int AudioManager::GetOutputSampleRate() const
{
    int rate = 0;
    // A result of 0 means the rate is unknown. GetDSPTime tests for it before dividing.
    if (!m_FMODSystem || m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != FMOD_OK)
        return 0;
    return rate;
}

unsigned AudioManager::GetDSPBufferSize() const
{
    if (!m_FMODSystem)
        return 0;
    unsigned blockSize = 0;
    if (FMOD_CHECK(m_FMODSystem->getDSPBufferSize(&blockSize, NULL)) != FMOD_OK)
        return 0;
    return blockSize;
}

// Seconds of audio time without the paused spans. At 48000 Hz with the clock at 144000 and 48000
// paused ticks the result is 2.0. During a pause the clock value noted at its start is used, so
// the time stands still.
double AudioManager::GetDSPTime() const
{
    if (!m_FMODSystem)
        return 0.0;
    const int rate = GetOutputSampleRate();
    if (rate <= 0)
        return 0.0;
    // Unsigned arithmetic throughout: a restart resets the clock below the
    // recorded pause values, and the wrapped differences stay exact.
    const uint64_t ticks = (m_IsApplicationPaused || m_IsPaused) ? m_PauseStartDSPClock - m_PausedDSPTicks : GetDSPClock() - m_PausedDSPTicks;
    return static_cast<double>(ticks) / rate;
}

// This pause and the application's are separate flags, and sound runs again only when both are
// off. Setting the same value twice changes nothing, so a pause is not counted twice.
void AudioManager::SetPaused(bool paused)
{
    if (paused == m_IsPaused)
        return;
    m_IsPaused = paused;
    UpdatePauseBookkeeping();
}

void AudioManager::SetApplicationPaused(bool paused)
{
    if (paused == m_IsApplicationPaused)
        return;
    m_IsApplicationPaused = paused;
    // Resuming is the chance to leave the silent fallback output for a real device. It comes
    // before the bookkeeping, so the pause is closed against the clock of the new system.
    if (!paused && m_IsEmulatedOutput)
    {
        ReloadFMOD();
        m_IsEmulatedOutput = false;
    }
    UpdatePauseBookkeeping();
}

void AudioManager::UpdatePauseBookkeeping()
{
    if (!m_FMODSystem)
        return;
    const uint64_t now = GetDSPClock();
    if (m_IsApplicationPaused || m_IsPaused)
    {
        // Zero marks that no pause is running. When the second flag joins a pause already under
        // way, the earlier start is kept and the whole span counts once.
        if (m_PauseStartDSPClock == 0)
            m_PauseStartDSPClock = now;
    }
    else if (m_PauseStartDSPClock != 0)
    {
        // A pause from 96000 to 144000 adds 48000 ticks. If a reload reset the clock from 100000
        // to 500, the sum wraps to 500 minus 100000, and subtracting it from the clock again gives
        // 100000, so script time carries on where it stopped.
        m_PausedDSPTicks += now - m_PauseStartDSPClock;
        m_PauseStartDSPClock = 0;
    }
    m_Sources.ForEach([this](AudioRegisteredObject* o) {
        if (AudioSource* source = o->AsAudioSource())
            UpdateSourcePauseState(*source);
    });
}

// Applies the pause state to one source and shifts its scheduled start and end by the time it was
// held. It runs for each playing source when a pause changes, and once for a source that has just
// left the queue.
void AudioManager::UpdateSourcePauseState(AudioSource& source)
{
    const bool held = m_IsApplicationPaused || m_IsPaused;
    const uint64_t now = GetDSPClock();
    if (held)
    {
        if (source.m_PauseStartClock == 0)
            source.m_PauseStartClock = now;
    }
    else if (source.m_PauseStartClock != 0)
    {
        // The kit's clock runs on during a pause. A start due 24000 ticks after the pause began is
        // moved by the length of the pause, so it is still 24000 ticks away on resuming.
        source.ShiftScheduledStart(now - source.m_PauseStartClock);
        source.m_PauseStartClock = 0;
    }
    if (SoundChannelInstance* channel = source.m_Channel.GetInstance())
    {
        // A paused channel does not play towards its scheduled end, whoever
        // paused it: the end moves by the whole span it sat paused.
        const bool silent = held || source.m_PausedByScript;
        if (silent && !source.m_EndHeld)
        {
            source.m_EndHeld = true;
            source.m_EndHoldClock = now;
        }
        else if (!silent && source.m_EndHeld)
        {
            source.m_EndHeld = false;
            // The end has a marker of its own, because a script's pause holds the end but does not
            // move the start above.
            source.ShiftScheduledEnd(now - source.m_EndHoldClock);
        }
        // A source paused by script stays paused when the manager resumes.
        channel->m_Paused = held || source.m_PausedByScript;
        channel->UpdatePauseState();
    }
}

uint64_t AudioManager::DSPTimeToClock(double time) const
{
    // The inverse of GetDSPTime while nothing is paused: 2.0 seconds at 48000 Hz with 48000 paused
    // ticks gives clock 144000. The time must not be negative; a fraction of a tick is cut off.
    return static_cast<uint64_t>(time * GetOutputSampleRate()) + m_PausedDSPTicks;
}

// Queues a source for the next ProcessScheduledSources call. A positive time is an absolute audio
// time in seconds, a negative one is a delay from the moment the queue is processed, and 0 starts
// without a delay.
void AudioManager::ScheduleSource(AudioSource* source, double time)
{
    source->m_StartTime = time;
    m_ScheduledSources.PushBack(source->m_ScheduleNode);
}

void AudioManager::UnscheduleSource(AudioSource* source)
{
    // The source may still be waiting or already be playing, so it is taken out of both lists. It
    // has a node for each of them.
    m_ScheduledSources.Remove(source->m_ScheduleNode);
    m_Sources.Remove(source->m_AudioNode);
}

void AudioManager::AddAudioSource(AudioSource* source)
{
    m_Sources.PushBack(source->m_AudioNode);
}

void AudioManager::ProcessScheduledSources()
{
    if (!m_FMODSystem)
        return;
    // The clock is read once for the whole queue, so sources with the same relative delay get the
    // same start tick and stay in step.
    const uint64_t now = GetDSPClock();
    m_ScheduledSources.ForEach([&](AudioRegisteredObject* o) {
        AudioSource* queued = o->AsAudioSource();
        SoundChannelInstance* channel = queued ? queued->m_Channel.GetInstance() : nullptr;
        // An entry whose channel is gone is skipped here and leaves the queue with the clear at
        // the end.
        if (!channel)
            return;
        AudioSource& source = *queued;
        const double t = source.m_StartTime;
        if (t != 0.0)
        {
            // With t at -0.5 and 48000 Hz, the start is 24000 ticks after now. A positive t goes
            // through DSPTimeToClock, which puts the paused ticks back in.
            const uint64_t start = t > 0.0 ? DSPTimeToClock(t) : static_cast<uint64_t>(-t * GetOutputSampleRate()) + now;
            channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned>(start >> 32), static_cast<unsigned>(start & 0xFFFFFFFFu));
            source.m_ScheduledStartSet = true;
        }
        AddAudioSource(&source);
        // A source that starts during a pause is held at once, and its start begins to shift from
        // this moment. Without this call it would play through the pause.
        UpdateSourcePauseState(source);
    });
    // Cleared after the walk and not entry by entry, so the list does not change while it is being
    // walked.
    m_ScheduledSources.Clear();
}

void AudioManager::AddAudioListener(AudioRegisteredObject* listener)
{
    // Added at the end, because the last entry counts as the active listener.
    m_Listeners.PushBack(listener->m_AudioNode);
}

void AudioManager::RemoveAudioListener(AudioRegisteredObject* listener)
{
    // When the active listener leaves, the one enabled before it is last again and takes over.
    m_Listeners.Remove(listener->m_AudioNode);
}

void AudioManager::UpdateListenerAttributes(const FMOD_VECTOR& position, const FMOD_VECTOR& velocity, const FMOD_VECTOR& forward, const FMOD_VECTOR& up)
{
    if (!m_FMODSystem)
        return;
    m_FMODSystem->set3DListenerAttributes(0, &position, &velocity, &forward, &up);
    // The matrix comes from the last listener in the list, not from the arguments. The list stores
    // the shared base type, so the cast checks that the entry really is an AudioListener.
    if (AudioListNode<AudioRegisteredObject>* last = m_Listeners.Last())
        if (AudioListener* active = dynamic_cast<AudioListener*>(last->GetOwner()))
        {
            // Effects that need listener data and bring none read it here.
            std::memcpy(m_DefaultSpatializerData.listenermatrix, active->m_Matrix, sizeof(m_DefaultSpatializerData.listenermatrix));
        }
}

AudioRegisteredObject* AudioManager::GetActiveListener() const
{
    return m_Listeners.Last() ? m_Listeners.Last()->GetOwner() : nullptr;
}

void AudioManager::UnloadMixersRoutedInto(AudioMixer& mixer)
{
    // Collected first: unloading edits no list, but a dependent's own walk runs inside this one.
    std::vector<AudioMixer*> dependents;
    m_Mixers.ForEach([&](AudioRegisteredObject* o) {
        AudioMixer* other = static_cast<AudioMixer*>(o);
        // The mixer being unloaded is left out, so one routed into its own group does not unload
        // itself here.
        AudioMixerGroup* group = other != &mixer ? other->GetOutputGroup() : nullptr;
        // A mixer already unloaded is skipped, so a cycle of outputs ends.
        if (group && group->m_AudioMixer.m_InstanceID == mixer.GetInstanceID() && (other->GetConstant() || other->GetRuntime()))
            dependents.push_back(other);
    });
    for (AudioMixer* other : dependents)
        other->UnloadRuntime();
}

AudioManager* GetAudioManagerPtr() { return static_cast<AudioManager*>(GetManagerPtrFromContext(kAudioManager)); }
// For code that runs while the manager is registered: the pointer is not tested. Use
// GetAudioManagerPtr where the manager may be absent, as the functions below do.
AudioManager& GetAudioManager() { return *GetAudioManagerPtr(); }
FMOD::System* GetFMODSystem()
{
    AudioManager* m = GetAudioManagerPtr();
    return m ? m->GetFMODSystem() : nullptr;
}
SoundManager* GetSoundManager()
{
    // Null is possible even with a manager, since the sound manager exists only between a complete
    // start and the next close.
    AUDIO_MAIN_THREAD_CHECK("SoundManager *GetSoundManager()");
    AudioManager* m = GetAudioManagerPtr();
    return m ? m->GetSoundManager() : nullptr;
}

void RegisterAudioManagerClass()
{
    // Remembers the registration that this class was last part of, so repeated calls do nothing.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&AudioManager::s_TypeRecord, {"AudioManager", "", 11, TypeOf<GlobalGameManager>(), false, false},
        &ProduceObjectOfClass<AudioManager>, sizeof(AudioManager), "Audio");
}

// Opens a sound whose bytes come from a web stream through the user file callbacks. It returns
// null without a system, stream or sound manager, and also when the kit refuses the data; in that
// last case the error is kept in the manager for the caller to report.
SoundHandle::Instance* AudioManager::CreateFMODSoundFromWWW(IWWWStream* stream, int type, int format, int frequency, int channels, bool stream_, bool compressed, AudioClip* clip)
{
    if (!m_FMODSystem || !stream || !m_SoundManager)
        return nullptr;
    FMOD_CREATESOUNDEXINFO exinfo = {};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.format = static_cast<FMOD_SOUND_FORMAT>(format);
    // Counted in sample frames: 16384 frames at 44100 Hz are about 0.37 seconds of decoded sound.
    exinfo.decodebuffersize = 16384;
    exinfo.suggestedsoundtype = static_cast<FMOD_SOUND_TYPE>(type);
    exinfo.numchannels = channels;
    exinfo.defaultfrequency = frequency;
    exinfo.useropen = WWWStreamOpen;
    exinfo.userclose = WWWStreamClose;
    exinfo.userread = WWWStreamRead;
    exinfo.userseek = WWWStreamSeek;
    FMOD_MODE mode = type == 13 ? (FMOD_MPEGSEARCH | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF) : (FMOD_IGNORETAGS | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF);
    // Streaming wins when both flags are set, because compressed is looked at just for sounds
    // loaded whole.
    mode |= stream_ ? FMOD_CREATESTREAM : (compressed ? FMOD_CREATECOMPRESSEDSAMPLE : FMOD_CREATESAMPLE);
    if (type == 16)
        mode |= FMOD_OPENRAW;
    // The string is held in a local so that the pointer passed to OpenSound stays valid during the
    // call.
    const core::string name = stream->GetName();
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT r = m_SoundManager->OpenSound(instance, name.c_str(), mode, clip ? clip->GetInstanceID() : 0, 0, 0, &exinfo);
    if (r != FMOD_OK)
    {
        m_LastFMODErrorString = FMOD_ErrorString(r);
        m_LastFMODErrorResult = r;
        return nullptr;
    }
    return instance;
}

// Opens an endless user-fed stream: there is no file name, and the kit asks
// AudioClip::moviepcmread for samples as it plays.
SoundHandle::Instance* AudioManager::CreateFMODSoundFromMovie(AudioClip* clip)
{
    if (!m_FMODSystem || !m_SoundManager)
        return nullptr;
    FMOD_CREATESOUNDEXINFO exinfo = {};
    exinfo.cbsize = sizeof(exinfo);
    // The largest possible length, since the end is not known when the sound is opened.
    exinfo.length = 0xFFFFFFFFu;
    exinfo.numchannels = 1;
    // With FMOD_OPENUSER there is no file header to read, so channels, rate and sample format must
    // be given here.
    exinfo.defaultfrequency = 22050;
    exinfo.format = FMOD_SOUND_FORMAT_PCM16;
    // Each decode request covers 4096 frames, about 0.19 seconds at 22050 Hz.
    exinfo.decodebuffersize = 4096;
    exinfo.pcmreadcallback = AudioClip::moviepcmread;
    const FMOD_MODE mode = FMOD_IGNORETAGS | FMOD_OPENUSER | FMOD_CREATESTREAM | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF;
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT r = m_SoundManager->OpenSound(instance, nullptr, mode, clip ? clip->GetInstanceID() : 0, 0, 0, &exinfo);
    if (!CheckInitResult(r, "Failed to create FMOD sound from movie"))
        return nullptr;
    return instance;
}
