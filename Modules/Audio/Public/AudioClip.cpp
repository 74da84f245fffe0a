/*
 * Loads, plays and releases audio clips through FMOD. A clip with a resource file can have its
 * sound made in AwakeFromLoadThreaded and handed to the sound manager in AwakeFromLoad, or loaded
 * on demand by LoadSound. A clip with m_LegacyData builds its sound in CreateSound instead, from a
 * download stream, a movie or script callbacks. Both kinds keep the result in m_Sound, which
 * CreateChannel plays from. FMOD's callbacks get back to their clip through the sound's user data
 * and the clip's instance ID.
 */
#include "Modules/Audio/Public/AudioClip.h"

#include <algorithm>
#include <cstring>

#include "Modules/Audio/AudioScriptingClasses.h"
#include "Modules/Audio/Public/AudioClipLegacy.h"
#include "Modules/Audio/Public/AudioErrors.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord SampleClip::s_TypeRecord;
RuntimeTypeRecord AudioClip::s_TypeRecord;

namespace
{
// A missing audio manager counts as disabled audio. Most entry points below ask this first and
// return early.
bool ClipAudioEnabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->m_DisableAudio;
}

// A resource path must name a file inside the bundle: neither absolute nor
// climbing out through "..".
bool ClipResourcePathIsInside(const core::string& path)
{
    // The empty test has to come first, since the other two read path[0].
    if (path.empty() || path[0] == '/' || path[0] == '\\')
        return false;
    size_t start = 0;
    // A path that ends in a separator gets one last, empty part. When no separator is left, end is
    // the size and start becomes size + 1, which ends the loop.
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == core::string::npos)
            end = path.size();
        // Just a part of exactly two dots is refused: "a/../b" has one at positions 2 to 4 and
        // fails, while "a..b" passes.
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
    // AudioClip::Transfer calls NamedObject::Transfer directly, so a field added here would not be
    // transferred for an AudioClip.
    NamedObject::Transfer(transfer);
}
ZERUZ_IMPLEMENT_TRANSFER(SampleClip)

FMOD_MODE SampleClip::GetSoundMode() const
{
    // Starts from a looping 3D sound; compression formats 4, 5 and 8 ask for hardware decoding and
    // the others for software.
    FMOD_MODE mode = (m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8)
        ? (FMOD_LOOP_NORMAL | FMOD_3D | FMOD_HARDWARE)
        : (FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE);
    if (m_IsTrackerFormat)
    {
        // Tracker clips don't get FMOD_NONBLOCKING even with m_LoadInBackground set: the flag is
        // in the other branch, and this one reports the blocking load.
        mode |= FMOD_ACCURATETIME;
        if (m_LoadInBackground)
            AudioErrorWithContext(GetInstanceID(), "At present background loading of tracked music files is not supported and will therefore block the system. Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized.");
    }
    else if (m_LoadInBackground)
        mode |= FMOD_NONBLOCKING;
    // Adjusted in a local copy, so the serialized m_LoadType stays as it was loaded.
    int loadType = m_LoadType;
    // With one or two channels, a streaming clip under half a second is kept compressed in memory:
    // 0.3 s changes, 0.5 s still streams. With three or more it goes the other way, and a
    // compressed-in-memory clip streams unless its compression format is 0.
    if (m_Channels < 3)
    {
        if (loadType == kLoadTypeStreaming && m_Length < 0.5f)
            loadType = kLoadTypeCompressedInMemory;
    }
    else if (loadType == kLoadTypeCompressedInMemory && m_CompressionFormat != 0)
        loadType = kLoadTypeStreaming;
    // At most one of the three creation flags is set, since they exclude each other in FMOD.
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
    // An FMOD stream can play only once at a time, so it can't be shared. The first test looks at
    // the adjusted mode, so a six-channel clip that GetSoundMode turned into a stream counts too;
    // the second looks at the serialized load type.
    return ((GetSoundMode() & FMOD_CREATESTREAM) != 0 || (m_IsTrackerFormat && m_LoadType == kLoadTypeCompressedInMemory)) ? 1u : 0u;
}

void SampleClip::LoadSound()
{
    // Leaves m_Sound untouched, so calling this on a clip without a resource file does nothing.
    if (!ClipAudioEnabled() || m_Resource.m_Source.empty())
        return;
    if (!ClipResourcePathIsInside(m_Resource.m_Source))
    {
        AudioErrorWithContext(GetInstanceID(), "Error: Cannot create FMOD::Sound instance for resource %s, (%s)", m_Resource.m_Source.c_str(), FMOD_ErrorString(FMOD_ERR_FILE_NOTFOUND));
        // Drops an earlier handle as well, so after a refused path CreateChannel finds no sound
        // and returns an empty channel.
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
    // The handle is tested before GetInstance is used, and an invalid one reads as not loaded.
    if (!ClipAudioEnabled() || !m_Sound.IsValid())
        return SoundHandle::kLoadStateNone;
    return m_Sound.GetInstance()->m_LoadState;
}

int AudioClip::GetScriptLoadState()
{
    // Legacy clips report only 0 or 2. The question can itself build the sound, because
    // IsReadyToPlay may call ReloadSound.
    if (m_LegacyData)
        return IsReadyToPlay() ? 2 : 0;
    // Both loading states fold into 1, loaded is 2, failed is 3, and everything else, including no
    // sound at all, is 0.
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
    // Still set only when AwakeFromLoad did not hand the instance to the sound manager; until then
    // the clip owns it.
    if (m_PreloadedSound)
        ZERUZ_DELETE(m_PreloadedSound, kMemAudio);
    // CleanupBeforeDestroy sets the stream to null after releasing it, so the reference is not
    // given back twice. Unregistering comes before Release, which may drop the last reference.
    if (m_LegacyData && m_LegacyData->stream)
    {
        UnregisterWWWStream(m_LegacyData->stream);
        m_LegacyData->stream->Release();
    }
    delete m_LegacyData;
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    // The order of these calls and the places of the Align calls make up the serialized layout.
    // Moving one would misread existing binary data from that point on.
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
    // Offset and length select this clip's bytes inside a resource file that can hold more than
    // one clip.
    FMOD_CREATESOUNDEXINFO exinfo = {};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = static_cast<unsigned>(m_Resource.m_Size);
    exinfo.fileoffset = static_cast<unsigned>(m_Resource.m_Offset);
    const FMOD_MODE mode = GetSoundMode();
    // Made before the sound, because exinfo.userdata must point at its m_UserData when createSound
    // runs.
    auto* instance = ZERUZ_NEW(SoundHandle::Instance, kMemAudio);
    instance->m_Mode = mode;
    // The callbacks look the clip up by this ID and handle a null result, which a stored pointer
    // could not offer once the clip is gone.
    instance->m_ClipInstanceID = GetInstanceID();
    exinfo.userdata = &instance->m_UserData;
    FMOD::Sound* sound = nullptr;
    // The range tests come first in the condition, so FMOD never gets a truncated value: an offset
    // of 0x100000010 would have been cast to 0x10 and read the wrong bytes.
    if (m_Resource.m_Size > 0xFFFFFFFFull || m_Resource.m_Offset > 0xFFFFFFFFull || system->createSound(m_Resource.m_Source.c_str(), mode, &exinfo, &sound) != FMOD_OK)
    {
        ZERUZ_DELETE(instance, kMemAudio);
        return;
    }
    instance->m_FSB = sound;
    // The clip owns the instance from here until AwakeFromLoad passes it on.
    m_PreloadedSound = instance;
}

void AudioClip::AwakeFromLoad(int awakeMode)
{
    SampleClip::AwakeFromLoad(awakeMode);
    if (!ClipAudioEnabled())
        return;
    // With this bit set, only a sound made by AwakeFromLoadThreaded is taken over. If there is
    // none, as for a streaming clip, nothing is loaded here and CreateChannel loads it at the
    // first play.
    if (awakeMode & 2)
    {
        if (m_PreloadedSound)
        {
            if (SoundManager* sounds = GetSoundManager())
            {
                m_Sound = sounds->IntegrateFMODSound(m_PreloadedSound, m_Resource, NeedsUniqueSound(), m_SubsoundIndex, SoundHandle::kLoadStateLoading);
                // Cleared so that the destructor doesn't delete an instance the manager now has.
                // Without a manager the pointer stays, and the destructor frees it.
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
    // A clip that is not preloaded has now left its serialized state, so it is registered as
    // modified. UnloadAudioData does the reverse and registers the preloaded ones.
    if (!m_PreloadAudioData)
        if (SoundManager* sounds = GetSoundManager())
            sounds->RegisterModifiedClip(this);
    // True does not mean that the sound is loaded; GetScriptLoadState tells that.
    return true;
}

bool AudioClip::UnloadAudioData()
{
    if (!ClipAudioEnabled())
        return true;
    // Read before the handle is cleared below. An unfinished load only causes the warning and is
    // unloaded all the same.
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
    // Loads on first use. CreateSound returns the handle of a legacy clip, while LoadSound stores
    // it in m_Sound itself.
    if (!m_Sound.IsValid())
    {
        if (m_LegacyData)
            m_Sound = CreateSound();
        else
            LoadSound();
    }
    if (!m_Sound.IsValid())
        return SoundChannel();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // A start time of 0 means no delay. FMOD takes the 64-bit DSP clock in two halves, so
    // 0x100000005 is passed as 1 and 5.
    if (channel.IsValid() && startTime != 0)
        LogFMODResult(channel.GetInstance()->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, static_cast<unsigned>(startTime >> 32), static_cast<unsigned>(startTime & 0xFFFFFFFFu)),
                      __FILE__, __LINE__, "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, Zeruz_HiWord(startTime), Zeruz_LoWord(startTime))");
    return channel;
}

float AudioClip::GetLength() const
{
    // Serialized clips know their length without a loaded sound; legacy clips ask the sound, which
    // answers in milliseconds, so 1500 gives 1.5. A movie reports 0.
    if (!m_LegacyData)
        return m_Length;
    if (m_LegacyData->movie)
        return 0.0f;
    return m_Sound->GetLengthMS() / 1000.0f;
}

unsigned AudioClip::GetSampleCount() const
{
    if (m_LegacyData)
        return m_LegacyData->movie ? 0u : m_Sound->GetLengthPCM();
    // The added half rounds to the nearest sample: a product of 22049.9 becomes 22050.4 and is cut
    // to 22050. The test for a positive value also keeps a negative or NaN result from being
    // converted to unsigned, which is undefined.
    const float count = m_Length * static_cast<float>(m_Frequency) + 0.5f;
    return count > 0.0f ? static_cast<unsigned>(count) : 0u;
}

unsigned AudioClip::GetFrequency() const
{
    // A legacy clip's real rate is known once its sound exists; until then the field is used.
    if (m_LegacyData && m_Sound.IsValid())
        return static_cast<unsigned>(m_Sound->GetFrequency());
    return static_cast<unsigned>(m_Frequency);
}

void AudioClip::ReleaseSound()
{
    if (!ClipAudioEnabled())
        return;
    m_Sound.Release();
    // Both script callbacks test the domain and call no managed code while it is null. CreateSound
    // sets it again for a script-fed clip.
    if (m_LegacyData)
        m_LegacyData->domain = nullptr;
    if (!m_Resource.m_Source.empty())
        if (SoundManager* sounds = GetSoundManager())
            sounds->UnloadClip(this);
}

SoundHandle AudioClip::CreateSound()
{
    // Clips with a resource file end here. For the legacy kinds the order of the tests matters: a
    // stream is used before a movie, and a movie before script callbacks.
    if (!m_LegacyData)
    {
        LoadSound();
        return m_Sound;
    }
    AudioClipLegacyData& legacy = *m_LegacyData;
    AudioManager* manager = GetAudioManagerPtr();
    SoundManager* sounds = GetSoundManager();
    if (legacy.hasStreamSource && legacy.stream)
    {
        // An empty handle stands for "not yet"; IsReadyToPlay can try again later.
        if (!legacy.playWhileDownloading && !legacy.stream->IsDone())
            return SoundHandle(); // not until the download is complete
        if (!manager || !sounds)
            return SoundHandle();
        SoundHandle::Instance* instance = manager->CreateFMODSoundFromWWW(legacy.stream, legacy.soundType, legacy.soundFormat, m_Frequency, m_Channels, legacy.playWhileDownloading,
                                                                         legacy.compressed, this);
        return sounds->GetHandleFromFMODSound(instance, 0, GetInstanceID());
    }
    if (legacy.hasStreamSource && legacy.movie)
    {
        if (!manager || !sounds)
            return SoundHandle();
        return sounds->GetHandleFromFMODSound(manager->CreateFMODSoundFromMovie(this), 0, GetInstanceID());
    }
    if (legacy.isScriptFed)
    {
        SoundManager* soundManager = GetSoundManager();
        if (!soundManager)
            return SoundHandle();
        // The callbacks need the reader array before the first read.
        if (manager)
            manager->GetScriptCallbackBuffers();
        FMOD_CREATESOUNDEXINFO exinfo;
        // Fields not set below must be zero, which FMOD takes as unspecified, and cbsize must hold
        // the structure's size.
        std::memset(&exinfo, 0, sizeof(exinfo));
        exinfo.cbsize = sizeof(exinfo);
        exinfo.suggestedsoundtype = static_cast<FMOD_SOUND_TYPE>(legacy.soundType);
        exinfo.format = static_cast<FMOD_SOUND_FORMAT>(legacy.soundFormat);
        exinfo.defaultfrequency = m_Frequency;
        exinfo.numchannels = m_Channels;
        // In bytes, at 4 per float: 2 channels of 44100 samples make 352800. CreateScriptFed has
        // already checked that the product fits in 32 bits.
        exinfo.length = static_cast<unsigned>(m_Channels) * 4u * static_cast<unsigned>(legacy.sampleCount);
        exinfo.pcmreadcallback = &AudioClip::ScriptPCMReadCallback;
        exinfo.pcmsetposcallback = &AudioClip::ScriptPCMSetPositionCallback;
        // A sample is read whole while it is made: the callbacks need the domain now.
        legacy.domain = ScriptingGetDomain();
        const FMOD_MODE mode = legacy.createStream ? 0x4D2 : 0x552;
        // A failure is logged and nothing more; callers go by whether the returned handle is
        // valid.
        if (FMOD_RESULT r = soundManager->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, GetInstanceID()); r != FMOD_OK)
            LogFMODFailure(r, __FILE__, __LINE__, "GetSoundManager()->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this)");
        return m_Sound;
    }
    return m_Sound;
}

void AudioClip::OnBeforeDomainUnload()
{
    if (!m_LegacyData)
        return;
    // Cleared first, so the callbacks stop calling into the domain that is about to go.
    m_LegacyData->domain = nullptr;
    if (!m_LegacyData->isScriptFed)
        return;
    ReleaseSound();
    // A script-fed clip can't outlive the domain its methods belong to. This has to stay the last
    // statement, since the clip must not be touched afterwards.
    DestroySingleObject(this);
}

bool AudioClip::CreateScriptFed(int sampleCount, int channels, int frequency, bool stream)
{
    // Rejected arguments return before any field changes. The product below is computed in 64
    // bits, where even two maximal ints times 4 still fit; for stereo the limit is 536870911
    // samples.
    if (sampleCount <= 0 || channels <= 0 || frequency <= 0)
        return false;
    // The sound's byte length must fit the kit's 32-bit length.
    if (static_cast<uint64_t>(sampleCount) * static_cast<uint64_t>(channels) * 4u > 0xFFFFFFFFull)
        return false;
    // Everything from here on is read by CreateSound, so it must be set before ReloadSound at the
    // end.
    CreateLegacyData();
    AudioClipLegacyData& legacy = *m_LegacyData;
    legacy.isScriptFed = true;
    legacy.sampleCount = sampleCount;
    legacy.createStream = stream;
    legacy.soundType = FMOD_SOUND_TYPE_USER;
    legacy.soundFormat = FMOD_SOUND_FORMAT_PCMFLOAT;
    m_Frequency = frequency;
    m_Channels = channels;
    m_BitsPerSample = 32;
    // The count is per channel: 88200 samples at 44100 Hz last 2 seconds, whatever the number of
    // channels.
    m_Length = static_cast<float>(sampleCount) / static_cast<float>(frequency);
    // Without a domain the method pointers are not fetched, and the callbacks return early on a
    // null method.
    if (ScriptingGetDomain())
    {
        legacy.readMethod = GetAudioScriptingClasses().AudioClip_InvokePCMReaderCallback_Internal;
        legacy.setPositionMethod = GetAudioScriptingClasses().AudioClip_InvokePCMSetPositionCallback_Internal;
    }
    return ReloadSound();
}

namespace
{
// The clip of a sound whose user data is a sound instance, or null; a clip
// without the legacy record is reported with the callback's signature.
AudioClip* LegacyClipOfSound(FMOD_SOUND* sound, const char* signature)
{
    void* userData = nullptr;
    if (!sound || sound->getUserData(&userData) != FMOD_OK || !userData)
        return nullptr;
    const auto* record = static_cast<const SoundUserData*>(userData);
    // The tag shows that the user data really is a sound instance's record before owner is cast to
    // one.
    if (record->tag != SoundInstanceUserDataTag() || !record->owner)
        return nullptr;
    const auto* instance = static_cast<const SoundHandle::Instance*>(record->owner);
    // Gives null both when the ID no longer leads to an object and when the object is not an
    // AudioClip.
    auto* clip = dynamic_cast<AudioClip*>(Object::IDToPointer(instance->m_ClipInstanceID, true));
    if (!clip)
        return nullptr;
    if (!clip->m_LegacyData)
    {
        AudioErrorWithContext(clip->GetInstanceID(), "Trying to call %s on non-legacy AudioClip!", signature);
        return nullptr;
    }
    return clip;
}
}  // namespace

FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int datalen)
{
    AudioClip* clip = LegacyClipOfSound(sound, "static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)");
    if (!clip)
        return FMOD_ERR_FILE_EOF;
    AudioManager* manager = GetAudioManagerPtr();
    ScriptingObjectPtr instance = clip->GetCachedScriptingObject();
    ScriptingMethodPtr method = static_cast<ScriptingMethodPtr>(clip->m_LegacyData->readMethod);
    // When something needed for the call is missing, FMOD_OK is returned with the buffer left as
    // FMOD passed it.
    if (!manager || !instance || !method || !clip->m_LegacyData->domain)
        return FMOD_OK;
    // FMOD may call from a thread of its own, which has to be attached before it runs managed
    // code.
    ScriptingThreadAttachScope attach;
    ScriptCallbackBuffers& buffers = manager->GetScriptCallbackBuffers();
    // The array belongs to the audio manager and is shared by the script-fed clips, so the lock
    // covers the script call and the copy together.
    Mutex::AutoLock lock(buffers.readerMutex);
    if (!buffers.readerArray)
        return FMOD_OK;
    // The kit may ask for more floats than the array holds: the script then
    // fills them in pieces of at most the array's length.
    auto* out = static_cast<char*>(data);
    unsigned floats = datalen / 4;
    const float* elements = static_cast<const float*>(ScriptingArrayElementPtr(buffers.readerArray, 0, sizeof(float)));
    while (floats > 0)
    {
        // With a 4096-element array, a request for 40000 bytes is 10000 floats and takes three
        // calls: 4096, 4096 and 1808.
        const unsigned n = std::min(floats, static_cast<unsigned>(buffers.readerCount));
        // The script sees an array of just n elements and can go by its length, so the last,
        // shorter piece is not overfilled. It is set again on each pass because n can change.
        ScriptCallbackBuffers::SetVisibleLength(buffers.readerArray, buffers.readerCount, static_cast<int>(n));
        ScriptingInvocation call(instance, method);
        call.AddArray(buffers.readerArray);
        call.contextInstanceID = clip->GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        InvokeScriptingMethod(call, &exception, false);
        // What earlier passes copied stays; the rest of the buffer is not written.
        if (exception)
            break;
        std::memcpy(out, elements, static_cast<size_t>(n) * 4);
        out += static_cast<size_t>(n) * 4;
        floats -= n;
    }
    return FMOD_OK;
}

FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int, unsigned int position, FMOD_TIMEUNIT)
{
    AudioClip* clip = LegacyClipOfSound(sound, "static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, FMOD_TIMEUNIT)");
    if (!clip)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    ScriptingObjectPtr instance = clip->GetCachedScriptingObject();
    ScriptingMethodPtr method = static_cast<ScriptingMethodPtr>(clip->m_LegacyData->setPositionMethod);
    // No manager and no lock are needed here, since the position goes over as a plain integer and
    // the shared array is not used.
    if (!instance || !method || !clip->m_LegacyData->domain)
        return FMOD_OK;
    ScriptingThreadAttachScope attach;
    ScriptingInvocation call(instance, method);
    call.AddInt(static_cast<int32_t>(position));
    call.contextInstanceID = clip->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(call, &exception, false);
    return FMOD_OK;
}

bool AudioClip::ReloadSound()
{
    // Released before the new sound is made. ReleaseSound also clears the legacy domain, which
    // CreateSound then sets afresh for script-fed clips.
    ReleaseSound();
    m_Sound = CreateSound();
    if (m_LegacyData && m_Sound.IsValid())
        m_LegacyData->readiness = 0;
    return m_Sound.IsValid();
}

void AudioClip::CreateLegacyData()
{
    // An existing record is kept, so callers can ask for one without losing the stream or the
    // queued data.
    if (!m_LegacyData)
        m_LegacyData = new AudioClipLegacyData();
}

bool AudioClip::InitWWWStream(IWWWStream* stream, const char* url, void* movie, bool playWhileDownloading, bool compressed, int audioType)
{
    CreateLegacyData();
    if (stream)
    {
        // A type given by the caller wins; the URL's extension is used only when it is 0.
        const int type = audioType != 0 ? audioType : GetAudioTypeFromExtension(AudioURLExtension(url).c_str());
        m_LegacyData->soundType = type;
        if (type == 0)
        {
            AudioErrorWithContext(GetInstanceID(), "Unable to determine the audio type from the URL (%s). Please specify the type.", url ? url : "");
            return false;
        }
        if (playWhileDownloading && (type == 10 || type == 12 || type == 17 || type == 21))
        {
            AudioErrorWithContext(GetInstanceID(), "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.");
            return false;
        }
        // Passing the same stream again takes no second reference. A new one is retained before
        // the old one is let go.
        if (m_LegacyData->stream != stream)
        {
            stream->Retain();
            RegisterWWWStream(stream);
            if (m_LegacyData->stream)
            {
                UnregisterWWWStream(m_LegacyData->stream);
                m_LegacyData->stream->Release();
            }
            m_LegacyData->stream = stream;
        }
        m_LegacyData->hasStreamSource = true;
        m_LegacyData->playWhileDownloading = playWhileDownloading;
        m_LegacyData->compressed = compressed;
        {
            // The queue is shared with the reading and queuing methods. The lock ends with this
            // block, before ReloadSound, because the mutex is not recursive and a read callback
            // run while a sound is made could need it.
            std::lock_guard<std::mutex> g(AudioClipQueueMutex());
            m_LegacyData->queue.reserve(65536);
        }
        // The result is not returned: a download that isn't finished has no sound yet, and that is
        // no error.
        ReloadSound();
    }
    // Also called with null, which clears an earlier movie. A movie given together with a stream
    // replaces the stream.
    SetMovie(movie);
    if (movie)
        ReloadSound();
    return true;
}

void AudioClip::SetMovie(void* movie)
{
    if (!ClipAudioEnabled())
        return;
    CreateLegacyData();
    m_LegacyData->movie = movie;
    if (!movie)
        return;
    m_LegacyData->hasStreamSource = true;
    // CreateSound looks at the stream before the movie, so a stream left here would be played
    // instead.
    if (m_LegacyData->stream)
    {
        UnregisterWWWStream(m_LegacyData->stream);
        m_LegacyData->stream->Release();
        m_LegacyData->stream = nullptr;
    }
    m_Frequency = 22050;
    m_Channels = 1;
    m_BitsPerSample = 16;
    m_LegacyData->soundFormat = 2;
    m_LegacyData->soundType = 16;
    // Anything but 0 makes IsReadyToPlay build the sound.
    m_LegacyData->readiness = 3;
}

bool AudioClip::IsReadyToPlay()
{
    if (!ClipAudioEnabled())
        return false;
    // For a clip without legacy data this only reads the load state and starts nothing.
    if (!m_LegacyData)
        return m_Sound.IsValid() && m_Sound.GetInstance()->m_LoadState == SoundHandle::kLoadStateLoaded;
    AudioClipLegacyData& legacy = *m_LegacyData;
    // Script-fed clips and those without a source have nothing to wait for. The others try to
    // build their sound on each call until one succeeds, so polling picks up a finished download.
    if ((!legacy.stream && !legacy.movie) || legacy.isScriptFed || legacy.readiness == 0)
        return true;
    if (ReloadSound())
        return true;
    legacy.readiness = 3;
    return false;
}

bool AudioClip::GetQueuedAudioData(void** buffer, unsigned byteCount)
{
    if (!ClipAudioEnabled())
        return false;
    if (!m_LegacyData)
    {
        AudioErrorWithContext(GetInstanceID(), "Trying to call %s on non-legacy AudioClip!", "bool AudioClip::GetQueuedAudioData(void **, unsigned int)");
        return false;
    }
    std::lock_guard<std::mutex> g(AudioClipQueueMutex());
    std::vector<uint8_t>& q = m_LegacyData->queue;
    // All or nothing: with 3000 bytes queued, a request for 4096 fails and the 3000 stay for the
    // next try.
    if (q.size() < byteCount)
        return false;
    // A null buffer drops the bytes without copying them.
    if (buffer && *buffer)
        std::memcpy(*buffer, q.data(), byteCount);
    // The oldest bytes leave from the front, and QueueAudioData appends at the back, which keeps
    // the audio in order.
    q.erase(q.begin(), q.begin() + byteCount);
    return true;
}

void AudioClip::QueueAudioData(const void* data, unsigned byteCount)
{
    // The record must exist before the queue inside it is used. The bytes are copied, so the
    // caller may reuse its buffer on return.
    CreateLegacyData();
    std::lock_guard<std::mutex> g(AudioClipQueueMutex());
    const auto* bytes = static_cast<const uint8_t*>(data);
    m_LegacyData->queue.insert(m_LegacyData->queue.end(), bytes, bytes + byteCount);
}

FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND* sound, void* data, unsigned int datalen)
{
    void* userData = nullptr;
    if (!sound || sound->getUserData(&userData) != FMOD_OK || !userData)
        return FMOD_ERR_FILE_NOTFOUND;
    const auto* record = static_cast<const SoundUserData*>(userData);
    // Checked before the cast, as other user data would not have an owner of this type.
    if (record->tag != SoundInstanceUserDataTag() || !record->owner)
        return FMOD_ERR_FILE_NOTFOUND;
    const auto* instance = static_cast<const SoundHandle::Instance*>(record->owner);
    auto* clip = dynamic_cast<AudioClip*>(Object::IDToPointer(instance->m_ClipInstanceID, true));
    if (!clip)
        return FMOD_ERR_FILE_NOTFOUND;
    if (!clip->m_LegacyData)
    {
        AudioErrorWithContext(clip->GetInstanceID(), "Trying to call %s on non-legacy AudioClip!", "static FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND *, void *, unsigned int)");
        return FMOD_ERR_FILE_NOTFOUND;
    }
    // With too little data queued the buffer stays unwritten and FMOD is told the sound is not
    // ready, so it never gets a partly filled block.
    return clip->GetQueuedAudioData(&data, datalen) ? FMOD_OK : FMOD_ERR_NOTREADY;
}

void AudioClip::CleanupBeforeDestroy()
{
    // The stream is let go here and not in ReleaseSound, which returns early while audio is
    // disabled and also runs on each reload, when the stream is still needed.
    if (m_LegacyData && m_LegacyData->stream)
    {
        UnregisterWWWStream(m_LegacyData->stream);
        m_LegacyData->stream->Release();
        m_LegacyData->stream = nullptr;
    }
    ReleaseSound();
    // Otherwise the list of modified clips would keep a node inside a destroyed object.
    m_ModifiedNode.RemoveFromList();
    SampleClip::CleanupBeforeDestroy();
}

void RegisterAudioClipClasses()
{
    static uint32_t s_RegisteredIn = 0;
    // Lets repeated calls return without registering the classes again.
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // SampleClip comes first because AudioClip's entry names it as its base.
    RegisterObjectClass(&SampleClip::s_TypeRecord, {"SampleClip", "", 271, TypeOf<NamedObject>(), false, false},
        &ProduceObjectOfClass<SampleClip>, sizeof(SampleClip), "Audio");
    RegisterObjectClass(&AudioClip::s_TypeRecord, {"AudioClip", "", 83, TypeOf<SampleClip>(), false, true},
        &ProduceObjectOfClass<AudioClip>, sizeof(AudioClip), "Audio");
}
