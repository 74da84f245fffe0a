#include "Modules/Audio/Public/AudioClip.h"

#include "Modules/Audio/Public/AudioErrors.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord SampleClip::s_TypeRecord;
RuntimeTypeRecord AudioClip::s_TypeRecord;

namespace
{
bool ClipAudioEnabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->m_DisableAudio;
}

// A resource path must name a file inside the bundle: neither absolute nor
// climbing out through "..".
bool ClipResourcePathIsInside(const core::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\')
        return false;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == core::string::npos)
            end = path.size();
        if (end - start == 2 && path[start] == '.' && path[start + 1] == '.')
            return false;
        start = end + 1;
    }
    return true;
}
}

SampleClip::SampleClip(MemLabelId label) : NamedObject(label), m_ModifiedNode(this) {}

SampleClip::~SampleClip() = default;

template<class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
}
ZERUZ_IMPLEMENT_TRANSFER(SampleClip)

FMOD_MODE SampleClip::GetSoundMode() const
{
    FMOD_MODE mode = (m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8)
        ? (FMOD_LOOP_NORMAL | FMOD_3D | FMOD_HARDWARE)
        : (FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE);
    if (m_IsTrackerFormat)
    {
        mode |= FMOD_ACCURATETIME;
        if (m_LoadInBackground)
            AudioErrorWithContext(GetInstanceID(), "At present background loading of tracked music files is not supported and will therefore block the system. Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized.");
    }
    else if (m_LoadInBackground)
        mode |= FMOD_NONBLOCKING;
    int loadType = m_LoadType;
    if (m_Channels < 3)
    {
        if (loadType == kLoadTypeStreaming && m_Length < 0.5f)
            loadType = kLoadTypeCompressedInMemory;
    }
    else if (loadType == kLoadTypeCompressedInMemory && m_CompressionFormat != 0)
        loadType = kLoadTypeStreaming;
    if (loadType == kLoadTypeStreaming)
        mode |= FMOD_CREATESTREAM;
    else if (loadType == kLoadTypeCompressedInMemory)
        mode |= FMOD_CREATECOMPRESSEDSAMPLE;
    else if (loadType == kLoadTypeDecompressOnLoad)
        mode |= FMOD_CREATESAMPLE;
    return mode;
}

uint32_t SampleClip::NeedsUniqueSound() const
{
    return ((GetSoundMode() & FMOD_CREATESTREAM) != 0 || (m_IsTrackerFormat && m_LoadType == kLoadTypeCompressedInMemory)) ? 1u : 0u;
}

void SampleClip::LoadSound()
{
    if (!ClipAudioEnabled() || m_Resource.m_Source.empty())
        return;
    if (!ClipResourcePathIsInside(m_Resource.m_Source))
    {
        AudioErrorWithContext(GetInstanceID(), "Error: Cannot create FMOD::Sound instance for resource %s, (%s)", m_Resource.m_Source.c_str(), FMOD_ErrorString(FMOD_ERR_FILE_NOTFOUND));
        m_Sound = SoundHandle();
        return;
    }
    SoundManager* sounds = GetSoundManager();
    if (!sounds)
        return;
    m_Sound = sounds->GetHandle(m_Resource, m_SubsoundIndex, GetSoundMode(), NeedsUniqueSound(), GetInstanceID(), false);
}

int SampleClip::GetLoadState() const
{
    if (!ClipAudioEnabled() || !m_Sound.IsValid())
        return SoundHandle::kLoadStateNone;
    return m_Sound.GetInstance()->m_LoadState;
}

int SampleClip::GetScriptLoadState() const
{
    switch (GetLoadState())
    {
        case SoundHandle::kLoadStateLoading:
        case SoundHandle::kLoadStateLoadingSubSound: return 1;
        case SoundHandle::kLoadStateLoaded: return 2;
        case SoundHandle::kLoadStateFailed: return 3;
        default: return 0;
    }
}

AudioClip::AudioClip(MemLabelId label) : SampleClip(label) {}

AudioClip::~AudioClip()
{
    if (m_PreloadedSound)
        ZERUZ_DELETE(m_PreloadedSound, kMemAudio);
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Transfer(m_Ambisonic, "m_Ambisonic");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}
ZERUZ_IMPLEMENT_TRANSFER(AudioClip)

void AudioClip::AwakeFromLoadThreaded()
{
    // Only when the file's window and path are acceptable; the main thread's
    // LoadSound reports the refusal.
    if (!ClipAudioEnabled() || !m_PreloadAudioData || m_LoadType == kLoadTypeStreaming || m_Resource.m_Source.empty()
        || !ClipResourcePathIsInside(m_Resource.m_Source) || m_PreloadedSound)
        return;
    FMOD::System* system = GetFMODSystem();
    if (!system)
        return;
    FMOD_CREATESOUNDEXINFO exinfo = {};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = static_cast<unsigned>(m_Resource.m_Size);
    exinfo.fileoffset = static_cast<unsigned>(m_Resource.m_Offset);
    const FMOD_MODE mode = GetSoundMode();
    auto* instance = ZERUZ_NEW(SoundHandle::Instance, kMemAudio);
    instance->m_Mode = mode;
    instance->m_ClipInstanceID = GetInstanceID();
    exinfo.userdata = &instance->m_UserData;
    FMOD::Sound* sound = nullptr;
    if (m_Resource.m_Size > 0xFFFFFFFFull || m_Resource.m_Offset > 0xFFFFFFFFull || system->createSound(m_Resource.m_Source.c_str(), mode, &exinfo, &sound) != FMOD_OK)
    {
        ZERUZ_DELETE(instance, kMemAudio);
        return;
    }
    instance->m_FSB = sound;
    m_PreloadedSound = instance;
}

void AudioClip::AwakeFromLoad(int awakeMode)
{
    SampleClip::AwakeFromLoad(awakeMode);
    if (!ClipAudioEnabled())
        return;
    if (awakeMode & 2)
    {
        if (m_PreloadedSound)
        {
            if (SoundManager* sounds = GetSoundManager())
            {
                m_Sound = sounds->IntegrateFMODSound(m_PreloadedSound, m_Resource, NeedsUniqueSound(), m_SubsoundIndex, SoundHandle::kLoadStateLoading);
                m_PreloadedSound = nullptr;
            }
        }
    }
    else if (m_PreloadAudioData && m_LoadType != kLoadTypeStreaming)
        ReloadSound();
}

bool AudioClip::LoadAudioData()
{
    if (!ClipAudioEnabled())
        return true;
    LoadSound();
    if (!m_PreloadAudioData)
        if (SoundManager* sounds = GetSoundManager())
            sounds->RegisterModifiedClip(this);
    return true;
}

bool AudioClip::UnloadAudioData()
{
    if (!ClipAudioEnabled())
        return true;
    const int state = m_Sound.IsValid() ? m_Sound.GetInstance()->m_LoadState : SoundHandle::kLoadStateNone;
    if (m_Sound.IsValid() && state != SoundHandle::kLoadStateLoaded && state != SoundHandle::kLoadStateFailed)
        AudioWarningWithContext(GetInstanceID(), "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts may be doing too many dynamic load/unload operations which will negatively affect performance.");
    if (SoundManager* sounds = GetSoundManager())
    {
        m_Sound = SoundHandle();
        sounds->UnloadClip(this);
        if (m_PreloadAudioData)
            sounds->RegisterModifiedClip(this);
    }
    return true;
}

SoundChannel AudioClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (!ClipAudioEnabled())
        return SoundChannel();
    if (!m_Sound.IsValid())
        LoadSound();
    if (!m_Sound.IsValid())
        return SoundChannel();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (channel.IsValid() && startTime != 0)
        LogFMODResult(channel.GetInstance()->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned>(startTime >> 32), static_cast<unsigned>(startTime & 0xFFFFFFFFu)),
                      __FILE__, __LINE__, "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, Zeruz_HiWord(startTime), Zeruz_LoWord(startTime))");
    return channel;
}

unsigned AudioClip::GetSampleCount() const
{
    const float count = m_Length * static_cast<float>(m_Frequency) + 0.5f;
    return count > 0.0f ? static_cast<unsigned>(count) : 0u;
}

void AudioClip::ReleaseSound()
{
    if (!ClipAudioEnabled())
        return;
    m_Sound.Release();
    if (!m_Resource.m_Source.empty())
        if (SoundManager* sounds = GetSoundManager())
            sounds->UnloadClip(this);
}

SoundHandle AudioClip::CreateSound()
{
    LoadSound();
    return m_Sound;
}

bool AudioClip::ReloadSound()
{
    ReleaseSound();
    m_Sound = CreateSound();
    return m_Sound.IsValid();
}

void AudioClip::CleanupBeforeDestroy()
{
    ReleaseSound();
    m_ModifiedNode.RemoveFromList();
    SampleClip::CleanupBeforeDestroy();
}

void RegisterAudioClipClasses()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterObjectClass(&SampleClip::s_TypeRecord, {"SampleClip", "", 271, TypeOf<NamedObject>(), false, false},
        &ProduceObjectOfClass<SampleClip>, sizeof(SampleClip), "Audio");
    RegisterObjectClass(&AudioClip::s_TypeRecord, {"AudioClip", "", 83, TypeOf<SampleClip>(), false, true},
        &ProduceObjectOfClass<AudioClip>, sizeof(AudioClip), "Audio");
}
