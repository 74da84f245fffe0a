/*
 * Keeps the settings of one sound and carries them to an FMOD voice, which may be bound later than
 * the settings are made. Callers hold a SoundChannel, a weak handle to a SoundChannelInstance.
 * Most setters store their value in m_Buffer and either send it to a live voice or mark it dirty;
 * SetFMODChannel binds a voice and replays what is waiting. The instance belongs to no handle:
 * Stop deletes it directly while unbound, and otherwise FMOD's end callback does. Apart from a few
 * small members, the methods check that they run on the main thread.
 */
#include "Modules/Audio/Public/sound/SoundChannel.h"

#include <algorithm>
#include <cstring>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioErrors.h"
#include "Modules/Audio/Public/AudioManager.h"

// Evaluates the call once, logs its result with the place and text of the call, and yields the
// result, so it also works in a return or a comma expression.
#define CHANNEL_CHECK(call) LogFMODResult((call), __FILE__, __LINE__, #call)

// The returned handle is weak and does not keep the instance alive. Dropping it neither stops nor
// frees the sound; that takes Stop or the end of the voice.
SoundChannel SoundChannel::Create(SoundHandle sound, bool paused)
{
    AUDIO_MAIN_THREAD_CHECK("static SoundChannel SoundChannel::Create(SoundHandle, bool)");
    SoundChannelInstance* instance = ZERUZ_NEW(SoundChannelInstance, kMemAudio, sound, paused);
    return SoundChannel(WeakPtr<SoundChannelInstance>::FromBlock(instance->GetShared()));
}

// Looks the instance up anew on each use. Don't keep the raw pointer across a call that can delete
// the instance, such as Stop.
SoundChannelInstance* SoundChannel::operator->() const
{
    AUDIO_MAIN_THREAD_CHECK("SoundChannelInstance *SoundChannel::operator->() const");
    return m_Ptr.Get();
}

SoundChannelInstance::SoundChannelInstance(SoundHandle sound, bool paused)
    : m_Sound(sound), m_SoundNode(this), m_PendingNode(this), m_ManagerNode(this), m_Paused(paused)
{
    AUDIO_MAIN_THREAD_CHECK("SoundChannelInstance::SoundChannelInstance(SoundHandle, bool)");
    // Clears all dirty flags, so a voice bound before any setter ran is sent nothing from the
    // buffer. Getters answered from the buffer return zeros until then.
    std::memset(&m_Buffer, 0, sizeof(m_Buffer));
    // The tag and owner are what FMODChannelCallback uses to find its way back. FMOD is given the
    // address of this member, so the instance must stay where it is while a voice is bound.
    m_UserData = {SoundChannelUserDataTag(), this, "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]"};
    m_Shared = WeakPtr<SoundChannelInstance>::CreateBlock(this, kMemAudio);
    if (SoundManager* manager = GetSoundManager())
        manager->m_AllChannels.PushBack(m_ManagerNode);
}

// Runs for both ways an instance can end. The clip gives up its sound only if that is a stream
// with stored data and still the very one this voice played; a clip that has moved on to another
// sound keeps it.
SoundChannelInstance::~SoundChannelInstance()
{
    AUDIO_MAIN_THREAD_CHECK("virtual SoundChannelInstance::~SoundChannelInstance()");
    if (m_PluginDSP)
        m_PluginDSP->release();
    m_PluginDSP = nullptr;
    m_SoundNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    // A stream read from stored data is given back when the voice that played
    // it ends: its clip opens a fresh one at the next play instead of keeping
    // a decoder and its file open while nothing plays.
    if (SoundHandle::Instance* sound = m_Sound.GetInstance())
        if ((sound->m_Mode & FMOD_CREATESTREAM) && sound->m_Resource.m_Size != 0)
            if (auto* clip = dynamic_cast<SampleClip*>(Object::IDToPointer(sound->m_ClipInstanceID)))
                if (clip->m_Sound.GetInstance() == sound)
                    clip->m_Sound.Release();
    // Handles can outlive the instance, so the block they share is cleared rather than left
    // pointing at freed memory.
    WeakPtr<SoundChannelInstance>::ClearAndDrop(m_Shared);
    m_Shared = nullptr;
}

// True only when a voice is bound and FMOD itself reports that it no longer plays. An unbound
// channel has not ended, and a failed query counts as not ended, so errors on such a voice are
// still logged.
bool SoundChannelInstance::HasEnded() const
{
    bool playing = false;
    return m_FMODChannel && m_FMODChannel->isPlaying(&playing) == FMOD_OK && !playing;
}

// Null both before binding and after the end, which lets callers treat the two alike. Each call
// asks FMOD, so the answer holds only for the moment.
FMOD::Channel* SoundChannelInstance::Voice() const { return HasEnded() ? nullptr : m_FMODChannel; }

// Every setter: stored always; sent at once when bound, else marked dirty.
// The kit refuses every call on a voice that is not playing, so a call it
// took shows the voice live; only a refused call asks whether the voice
// ended (then the value waits in the buffer, as for an unbound channel).
#define BUFFER_OR_SEND(flag, call)                                 \
    if (m_FMODChannel != nullptr)                                  \
    {                                                              \
        const FMOD_RESULT sent = (call);                           \
        if (sent == FMOD_OK || !HasEnded())                        \
        {                                                          \
            m_Buffer.flag = false;                                 \
            return LogFMODResult(sent, __FILE__, __LINE__, #call); \
        }                                                          \
    }                                                              \
    m_Buffer.flag = true;                                          \
    m_Buffer.anyDirty = true;                                      \
    return FMOD_OK

// A call with nothing to buffer: dropped on an ended voice, logged when
// refused by a live one.
#define SEND_UNLESS_ENDED(call)                                   \
    do                                                            \
    {                                                             \
        if (m_FMODChannel == nullptr)                             \
            break;                                                \
        const FMOD_RESULT sent = (call);                          \
        if (sent != FMOD_OK && !HasEnded())                       \
            LogFMODResult(sent, __FILE__, __LINE__, #call);       \
    } while (0)

// Either pointer may be null, and that part then keeps its stored value. It does not use
// BUFFER_OR_SEND because it has two dirty flags to keep.
FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
    if (pos)
        m_Buffer.pos = *pos;
    if (vel)
        m_Buffer.vel = *vel;
    if (!Voice())
    {
        // Adds to the flags instead of assigning them: a position set earlier stays pending when a
        // later call brings only a velocity.
        m_Buffer.posDirty |= pos != nullptr;
        m_Buffer.velDirty |= vel != nullptr;
        m_Buffer.anyDirty = true;
        return FMOD_OK;
    }
    m_Buffer.posDirty = m_Buffer.velDirty = false;
    return CHANNEL_CHECK(m_FMODChannel->set3DAttributes(pos, vel));
}

// The buffer keeps the distances as given; only the copies sent to a live voice are corrected.
FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDist, float maxDist)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
    m_Buffer.minDist = minDist;
    m_Buffer.maxDist = maxDist;
    if (Voice())
    {
        // The minimum is fixed first because the maximum is then raised to it: 5 and 2 are sent as
        // 5 and 5, -1 and -5 as 0 and 0.
        minDist = minDist > 0.0f ? minDist : 0.0f;
        maxDist = std::max(maxDist, minDist);
    }
    BUFFER_OR_SEND(minMaxDirty, m_FMODChannel->set3DMinMaxDistance(minDist, maxDist));
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float panlevel)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
    m_Buffer.panlevel = panlevel;
    // Only the value sent is limited: 1.5 stays 1.5 in the buffer and goes out as 1.
    panlevel = std::clamp(panlevel, 0.0f, 1.0f);
    BUFFER_OR_SEND(panlevelDirty, m_FMODChannel->set3DPanLevel(panlevel));
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float spread)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    m_Buffer.spread = spread;
    spread = std::clamp(spread, 0.0f, 360.0f);
    BUFFER_OR_SEND(spreadDirty, m_FMODChannel->set3DSpread(spread));
}

// Only the pointer is stored, so a group set on an unbound channel must still exist when a voice
// is bound.
FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    m_Buffer.group = group;
    BUFFER_OR_SEND(groupDirty, m_FMODChannel->setChannelGroup(group));
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    // Checked before the type is used as an index into the delay arrays.
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    m_Buffer.delayhi[delaytype] = delayhi;
    m_Buffer.delaylo[delaytype] = delaylo;
    if (!Voice())
    {
        // Both halves of the value are marked together, and each delay type has its own slot, so a
        // start and an end can wait side by side.
        m_Buffer.delayhiDirty[delaytype] = m_Buffer.delayloDirty[delaytype] = true;
        m_Buffer.anyDirty = true;
        return FMOD_OK;
    }
    m_Buffer.delayhiDirty[delaytype] = m_Buffer.delayloDirty[delaytype] = false;
    return CHANNEL_CHECK(m_FMODChannel->setDelay(delaytype, delayhi, delaylo));
}

// Answers from the buffer even when a voice is bound, so it returns the last values given to
// setDelay, or zeros if there were none. Either output may be null.
FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned int *)");
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    if (delayhi)
        *delayhi = m_Buffer.delayhi[delaytype];
    if (delaylo)
        *delaylo = m_Buffer.delaylo[delaytype];
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::setMute(bool)");
    m_Buffer.mute = mute;
    // The macro returns on every path, so nothing placed after it would run.
    BUFFER_OR_SEND(muteDirty, m_FMODChannel->setMute(mute));
}

FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::setPan(float)");
    m_Buffer.pan = pan;
    BUFFER_OR_SEND(panDirty, m_FMODChannel->setPan(pan));
}

FMOD_RESULT SoundChannelInstance::setPriority(int priority)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::setPriority(int)");
    m_Buffer.priority = priority;
    BUFFER_OR_SEND(priorityDirty, m_FMODChannel->setPriority(priority));
}

// A null pointer leaves the stored properties alone, though a live voice still receives the null.
FMOD_RESULT SoundChannelInstance::setReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::setReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (reverbproperties)
        m_Buffer.reverbproperties = *reverbproperties;
    BUFFER_OR_SEND(reverbDirty, m_FMODChannel->setReverbProperties(reverbproperties));
}

// The stored copy is written first and is the whole answer when there is no live voice; otherwise
// FMOD's own values are asked for on top of it.
FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (!reverbproperties)
        return FMOD_ERR_INVALID_PARAM;
    *reverbproperties = m_Buffer.reverbproperties;
    if (!Voice())
        return FMOD_OK;
    return CHANNEL_CHECK(m_FMODChannel->getReverbProperties(reverbproperties));
}

FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
    m_Buffer.loop = loop;
    BUFFER_OR_SEND(loopDirty, m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF));
}

// Past the thread check it returns FMOD_OK in every case; a refusal other than not ready is only
// logged. Position is the one setting that is retried, since FMOD can answer that the sound is not
// ready to seek yet.
FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int position)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_Buffer.position_pcm = position;
    if (!Voice())
    {
        m_Buffer.positionDirty = m_Buffer.anyDirty = true;
        return FMOD_OK;
    }
    m_Buffer.positionDirty = false;
    const FMOD_RESULT result = m_FMODChannel->setPosition(position, FMOD_TIMEUNIT_PCM);
    if (result == FMOD_ERR_NOTREADY)
        m_Buffer.positionDirty = true; // retried by Update
    else
        CHANNEL_CHECK(result);
    return FMOD_OK;
}

// Has three cases: an unbound channel reports the position it will start from, an ended voice
// reports an error, and a live one is asked directly.
FMOD_RESULT SoundChannelInstance::GetPositionPCM(unsigned int* position_pcm)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::GetPositionPCM(unsigned int *)");
    if (!m_FMODChannel)
    {
        *position_pcm = m_Buffer.position_pcm;
        return FMOD_OK;
    }
    if (HasEnded())
        return FMOD_ERR_INVALID_HANDLE; // no place to read: callers fall back as for a stopped voice
    return CHANNEL_CHECK(m_FMODChannel->getPosition(position_pcm, FMOD_TIMEUNIT_PCM));
}

FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    if (!Voice())
    {
        *playing = false;
        return FMOD_OK;
    }
    return CHANNEL_CHECK(m_FMODChannel->isPlaying(playing));
}

// Without a live voice the channel counts as virtual, since nothing of it is being mixed.
FMOD_RESULT SoundChannelInstance::isVirtual(bool* isVirtual)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundChannelInstance::isVirtual(bool *)");
    if (!Voice())
    {
        *isVirtual = true;
        return FMOD_OK;
    }
    return CHANNEL_CHECK(m_FMODChannel->isVirtual(isVirtual));
}

// Multiplies the source's volume by the distance attenuation: 0.8 and 0.5 give 0.4. There is no
// dirty flag, because the factors stay in members and ApplyBufferedParameters calls this again
// when a voice is bound.
void SoundChannelInstance::UpdateVolume()
{
    AUDIO_MAIN_THREAD_CHECK("void SoundChannelInstance::UpdateVolume()");
    const float mixVolume = m_DistanceAttenuation * m_Volume;
    SEND_UNLESS_ENDED(m_FMODChannel->setVolume(mixVolume));
}

// Scales the frequency read from the voice at binding, so at a base of 44100 a pitch of 2 without
// Doppler shift plays at 88200. As with the volume, an unbound channel needs nothing stored beyond
// the members.
void SoundChannelInstance::UpdatePitch()
{
    AUDIO_MAIN_THREAD_CHECK("void SoundChannelInstance::UpdatePitch()");
    SEND_UNLESS_ENDED(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

// Does nothing without a live voice; m_Paused keeps the state until one is bound, which is how the
// flag given to Create reaches FMOD.
void SoundChannelInstance::UpdatePauseState()
{
    AUDIO_MAIN_THREAD_CHECK("void SoundChannelInstance::UpdatePauseState()");
    if (!Voice())
        return;
    const bool paused = m_Paused;
    CHANNEL_CHECK(m_FMODChannel->setPaused(paused));
}

// The instance may be gone when this returns, so neither the caller nor code added after the last
// call may touch its members.
void SoundChannelInstance::Stop()
{
    AUDIO_MAIN_THREAD_CHECK("void SoundChannelInstance::Stop()");
    if (m_PluginDSP)
        m_PluginDSP->release();
    // Nulled because the destructor releases the same pointer and would otherwise do so twice.
    m_PluginDSP = nullptr;
    // With no voice there is no end callback to wait for, so the instance deletes itself here.
    if (!m_FMODChannel)
    {
        ZERUZ_DELETE(this, kMemAudio);
        return;
    }
    // The end callback raised inside stop deletes this instance.
    CHANNEL_CHECK(m_FMODChannel->stop());
}

// Retries a seek that FMOD was not ready for. The flag is cleared only on success, so the attempt
// repeats at each update, and failures are not logged because they are expected while the sound
// gets ready.
void SoundChannelInstance::Update()
{
    AUDIO_MAIN_THREAD_CHECK("void SoundChannelInstance::Update()");
    if (m_FMODChannel && m_Buffer.positionDirty)
        if (m_FMODChannel->setPosition(m_Buffer.position_pcm, FMOD_TIMEUNIT_PCM) == FMOD_OK)
            m_Buffer.positionDirty = false;
}

// Binds a voice and brings it up to date, or, given null, just forgets the current one. The steps
// depend on each other: the user data has to be in place before the callback that reads it, and
// the base frequency before the pitch that is multiplied by it.
void SoundChannelInstance::SetFMODChannel(FMOD::Channel* fmodchannel)
{
    AUDIO_MAIN_THREAD_CHECK("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    m_FMODChannel = fmodchannel;
    m_SourceSettingsSent = false;
    if (!fmodchannel)
        return;
    // A DSP made by AttachPluginDSP before there was a voice joins the voice here.
    if (m_PluginDSP)
        fmodchannel->addDSP(m_PluginDSP, nullptr);
    CHANNEL_CHECK(fmodchannel->setUserData(&m_UserData));
    CHANNEL_CHECK(fmodchannel->setCallback(FMODChannelCallback));
    CHANNEL_CHECK(fmodchannel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    AUDIO_MAIN_THREAD_CHECK("void SoundChannelInstance::ApplyBufferedParameters()");
    if (!m_FMODChannel)
        return;
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    // Comes last, so a voice that was started paused is let go only after its other settings have
    // been sent.
    UpdatePauseState();
}

// Sends the settings that are marked dirty and clears their flags. Values at their FMOD defaults
// are never sent unless a setter was called. Volume, pitch and pause are not in this buffer and
// follow in ApplyBufferedParameters.
void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    AUDIO_MAIN_THREAD_CHECK("void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel *)");
    // A quick way out for a channel with nothing waiting. A setter that buffers a value must
    // therefore raise anyDirty along with its own flag, or the value is skipped here.
    if (!anyDirty)
        return;
    anyDirty = false;
    // The comma keeps the send and the clearing of the flag under one if. The flag goes down
    // whatever FMOD answers, so a refused setting is logged and not sent again.
    if (muteDirty)
        CHANNEL_CHECK(channel->setMute(mute)), muteDirty = false;
    if (loopDirty)
        channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF), loopDirty = false;
    if (positionDirty)
        CHANNEL_CHECK(channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)), positionDirty = false;
    if (groupDirty)
        CHANNEL_CHECK(channel->setChannelGroup(group)), groupDirty = false;
    if (priorityDirty)
        CHANNEL_CHECK(channel->setPriority(priority)), priorityDirty = false;
    if (reverbDirty)
        CHANNEL_CHECK(channel->setReverbProperties(&reverbproperties)), reverbDirty = false;
    // Testing the high half is enough, since setDelay always raises and clears both flags
    // together.
    if (delayhiDirty[FMOD_DELAYTYPE_DSPCLOCK_START])
    {
        CHANNEL_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], delaylo[FMOD_DELAYTYPE_DSPCLOCK_START]));
        delayhiDirty[FMOD_DELAYTYPE_DSPCLOCK_START] = delayloDirty[FMOD_DELAYTYPE_DSPCLOCK_START] = false;
    }
    if (delayhiDirty[FMOD_DELAYTYPE_DSPCLOCK_END])
    {
        CHANNEL_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], delaylo[FMOD_DELAYTYPE_DSPCLOCK_END]));
        delayhiDirty[FMOD_DELAYTYPE_DSPCLOCK_END] = delayloDirty[FMOD_DELAYTYPE_DSPCLOCK_END] = false;
    }
    if (delayhiDirty[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])
    {
        CHANNEL_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE]));
        delayhiDirty[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = delayloDirty[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = false;
    }
    if (panDirty)
        CHANNEL_CHECK(channel->setPan(pan)), panDirty = false;
    // Both vectors go out together; a velocity that was never set is the zero vector left by the
    // constructor.
    if (posDirty)
        CHANNEL_CHECK(channel->set3DAttributes(&pos, &vel)), posDirty = velDirty = false;
    if (minMaxDirty)
        CHANNEL_CHECK(channel->set3DMinMaxDistance(minDist, maxDist)), minMaxDirty = false;
    if (panlevelDirty)
        CHANNEL_CHECK(channel->set3DPanLevel(panlevel)), panlevelDirty = false;
    if (spreadDirty)
        CHANNEL_CHECK(channel->set3DSpread(spread)), spreadDirty = false;
}

// Returns the instance's decoder DSP, creating it on the first successful call, or null when there
// is no manager, no FMOD system or no decoder for this kind. The instance owns the DSP and
// releases it in Stop or in its destructor, so callers must not release it.
FMOD::DSP* SoundChannelInstance::AttachPluginDSP(uint64_t kind, void* params)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !manager->GetFMODSystem())
        return nullptr;
    // An existing DSP is reused, and kind and params of later calls are then ignored.
    if (!m_PluginDSP)
        if (EffectDefinitionRef* ref = manager->FindAmbisonicDecoderDefinition(kind))
            m_PluginDSP = CreateEffectDSP(ref, manager->GetFMODSystem(), nullptr, nullptr, params, nullptr);
    if (!m_PluginDSP)
        return nullptr;
    // Without a voice the DSP just waits in m_PluginDSP until SetFMODChannel adds it.
    if (m_FMODChannel)
        m_FMODChannel->addDSP(m_PluginDSP, nullptr);
    return m_PluginDSP;
}

// Deletes the instance when its voice ends, whether it played out or was stopped. Other callback
// types are ignored, and the tag confirms that the user data was set by this class before owner is
// cast.
FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL* fmodchannel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    AUDIO_MAIN_THREAD_CHECK("static FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *, FMOD_CHANNEL_CALLBACKTYPE, void *, void *)");
    SoundUserData* userData = nullptr;
    CHANNEL_CHECK(fmodchannel->getUserData((void**)&userData));
    if (userData && userData->tag == SoundChannelUserDataTag() && type == FMOD_CHANNEL_CALLBACKTYPE_END && userData->owner)
    {
        // Has to come before the delete: the user data lives inside the instance, and the voice
        // would be left pointing at freed memory.
        CHANNEL_CHECK(fmodchannel->setUserData(NULL));
        auto* owner = static_cast<SoundChannelInstance*>(userData->owner);
        ZERUZ_DELETE(owner, kMemAudio);
    }
    return FMOD_OK;
}
