/*
 * Opens the kit's sounds, shares them through counted handles and starts channels on them. An
 * opened instance sits in the loading, loaded or disposed list, and Update moves it on as the kit
 * reports progress, so Update has to keep being called. When its last handle goes or its clip is
 * unloaded, an instance is put on the disposed list, and Update's disposal pass deletes it once
 * the kit has finished opening it. Channels requested before the sound is loaded wait in its
 * pending list, and Update tries to start them in the pass that finds it loaded.
 */
#include "Modules/Audio/Public/sound/SoundManager.h"

#include <cstring>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioErrors.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
// The text itself is hashed into the tag, so changing one character changes the tag that records
// are recognised by.
const char kInstanceTypeName[] = "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
const char kChannelTypeName[] = "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";

uint32_t TagOf(const char* text) { return Crc32End(Crc32Feed(Crc32Begin(), text, std::strlen(text))); }

// The subsound at index of a container, or null.
FMOD::Sound* SelectSubSound(FMOD::Sound* sound, int index)
{
    int numSubSounds = 0;
    FMOD_CHECK(sound->getNumSubSounds(&numSubSounds));
    // Null for a plain sound tells the callers to play the opened sound itself instead of a part
    // of it. An index the kit rejects ends the same way below.
    if (numSubSounds <= 0)
        return nullptr;
    FMOD::Sound* sub = nullptr;
    return sound->getSubSound(index, &sub) == FMOD_OK ? sub : nullptr;
}

// Starts a pending channel; true when it got a kit channel.
bool StartPending(SoundHandle::Instance* instance, SoundChannelInstance* channel)
{
    FMOD::Channel* fmodChannel = nullptr;
    // Started paused, so nothing is heard before the kit channel is bound to its channel object.
    const FMOD_RESULT r = GetFMODSystem()->playSound(FMOD_CHANNEL_FREE, instance->m_Sound, true, &fmodChannel);
    if (r == FMOD_OK && fmodChannel)
    {
        channel->SetFMODChannel(fmodChannel);
        return true;
    }
    if (r == FMOD_ERR_CHANNEL_ALLOC)
        AudioWarningWithContext(instance->m_ClipInstanceID, "Ran out of virtual channels. Sound will not be played.");
    else if (r == FMOD_ERR_NOTREADY)
        AudioWarningWithContext(instance->m_ClipInstanceID, "Streaming system overload -- deferring playback. FMOD Error: %s", FMOD_ErrorString(r));
    else
        AudioErrorWithContext(instance->m_ClipInstanceID, "Sound could not be played. FMOD Error: %s", FMOD_ErrorString(r));
    return false;
}
}

uint32_t SoundInstanceUserDataTag()
{
    // Hashed on the first call and kept, so later calls only read it.
    static const uint32_t tag = TagOf(kInstanceTypeName);
    return tag;
}

uint32_t SoundChannelUserDataTag()
{
    static const uint32_t tag = TagOf(kChannelTypeName);
    return tag;
}

// ---------------------------------------------------------------------------
SoundHandle::Instance::Instance() : m_ListNode(this)
{
    // The kit is given the address of this record, not a copy, so the instance must stay where it
    // is for as long as the kit sound exists.
    m_UserData = {SoundInstanceUserDataTag(), this, kInstanceTypeName};
    // The block starts with a count of 1, the instance's own reference. ReleaseIfNotReferenced
    // relies on that: a count of 1 means no handle is left.
    m_Shared = WeakPtr<Instance>::CreateBlock(this, kMemAudio);
}

SoundHandle::Instance::~Instance()
{
    // A stopped channel leaves the list: at once when unbound, else through
    // the end callback the stop raises.
    while (!m_PlayingChannels.empty())
    {
        SoundChannelInstance* first = m_PlayingChannels.First()->GetOwner();
        first->Stop();
        // If the channel is still at the head after Stop, it is unlinked by hand, otherwise this
        // loop would never end. The pointer is only compared until the list shows that the channel
        // is still linked.
        if (!m_PlayingChannels.empty() && m_PlayingChannels.First()->GetOwner() == first)
            m_PlayingChannels.Remove(first->m_SoundNode);
    }
    m_PendingChannels.Clear();
    // From here on weak handles read null, so none can reach the instance while its kit sound is
    // released.
    WeakPtr<Instance>::ClearAndDrop(m_Shared);
    m_Shared = nullptr;
    // With a container open, m_Sound is one of its subsounds and goes with it, so only the
    // container is released. Without one, m_Sound is the opened sound itself and is released
    // directly.
    if (m_FSB)
        FMOD_CHECK(m_FSB->release());
    else if (m_Sound)
        FMOD_CHECK(m_Sound->release());
    m_ListNode.RemoveFromList();
}

// Polls a non-blocking open and moves the state by at most one step per call. A container goes
// from Loading to LoadingSubSound to Loaded, which takes at least two calls; a sound without
// subsounds goes straight from Loading to Loaded. If the kit cannot report its state, nothing
// changes.
void SoundHandle::Instance::UpdateLoadState()
{
    AUDIO_MAIN_THREAD_CHECK("void SoundHandle::Instance::UpdateLoadState()");
    FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
    unsigned percent = 0;
    bool starving = false, diskBusy = false;
    if (m_LoadState == kLoadStateLoading)
    {
        if (!m_FSB || m_FSB->getOpenState(&state, &percent, &starving, &diskBusy) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            if (FMOD::Sound* sub = SelectSubSound(m_FSB, m_SubsoundIndex))
            {
                // m_FSB is kept, because the subsound lives inside it and the destructor releases
                // the container.
                m_Sound = sub;
                m_LoadState = kLoadStateLoadingSubSound;
            }
            else
            {
                // Ownership moves to m_Sound, so the destructor releases the sound once. It
                // already carries the user data record, which OpenSound passed in at creation.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                m_LoadState = kLoadStateLoaded;
            }
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
    else if (m_LoadState == kLoadStateLoadingSubSound)
    {
        if (!m_Sound || m_Sound->getOpenState(&state, &percent, &starving, &diskBusy) != FMOD_OK)
            return;
        if (state == FMOD_OPENSTATE_READY)
        {
            // OpenSound gave the record to the container, so the chosen subsound needs it set
            // separately.
            FMOD_CHECK(m_Sound->setUserData(&m_UserData));
            m_LoadState = kLoadStateLoaded;
        }
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kLoadStateFailed;
    }
}

void SoundHandle::Instance::Dispose()
{
    AUDIO_MAIN_THREAD_CHECK("void SoundHandle::Instance::Dispose()");
    // The extra reference keeps the count above 1 while channels stop. A channel dropping its own
    // handle therefore cannot make ReleaseIfNotReferenced queue the sound in the middle of the
    // walk.
    SoundHandle keep(this);
    m_PlayingChannels.ForEach([](SoundChannelInstance* c) { c->Stop(); });
    // Cuts off the existing handles even though they are still held: they read null at once, and
    // with m_Shared null no new handle can be bound to this instance. The local handle also reads
    // null, so its destructor does nothing more here.
    WeakPtr<Instance>::ClearAndDrop(m_Shared);
    m_Shared = nullptr;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    // A count of 1 is the instance's own reference. After Dispose m_Shared is null and the sound
    // is already queued, so the call does nothing.
    if (m_Shared && m_Shared->count.load(std::memory_order_acquire) == 1)
        if (SoundManager* manager = GetSoundManager())
            manager->DisposeSound(this);
}

// Returns a channel that is playing, or one that waits in the pending list, or an empty one on
// failure. The caller's handle is passed by reference because a one-per-channel sound that is
// already in use may replace it with a newly opened sound.
SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    AUDIO_MAIN_THREAD_CHECK("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    if (m_LoadState == kLoadStateFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        AudioErrorWithContext(m_ClipInstanceID, "Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    // The first channel uses this instance. A further one forces a new open of the same resource,
    // with the same subsound, mode and flags.
    if ((m_Flags & kSoundFlagOnePerChannel) && !m_PlayingChannels.empty())
    {
        SoundHandle fresh = manager->GetHandle(m_Resource, m_SubsoundIndex, m_Mode, m_Flags, m_ClipInstanceID, true);
        Instance* other = fresh.GetInstance();
        if (!other)
            return SoundChannel();
        if (other->m_LoadState == kLoadStateFailed)
        {
            manager->DisposeSound(other);
            return SoundChannel();
        }
        // The caller's handle now refers to the new instance. This may queue the current one for
        // disposal, but queuing does not delete it, so the method can still run on.
        handle = fresh;
        // The new instance has no playing channels yet, so this call does not come back into the
        // one-per-channel branch.
        if (other->m_LoadState == kLoadStateLoaded)
            return other->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        other->m_PendingChannels.PushBack(channel.GetInstance()->m_PendingNode);
        // A waiting channel is listed as playing too. That marks a one-per-channel sound as taken
        // before it is heard, and lets Dispose and the destructor reach the channel and stop it.
        other->m_PlayingChannels.PushBack(channel.GetInstance()->m_SoundNode);
        return channel;
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    SoundChannelInstance* c = channel.GetInstance();
    if (m_LoadState == kLoadStateLoaded)
    {
        FMOD::Channel* fmodChannel = nullptr;
        const FMOD_RESULT r = GetFMODSystem()->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &fmodChannel);
        if (r == FMOD_OK && fmodChannel)
        {
            c->SetFMODChannel(fmodChannel);
            m_PlayingChannels.PushBack(c->m_SoundNode);
            return channel;
        }
        if (r == FMOD_ERR_NOTREADY)
        {
            AudioWarningWithContext(m_ClipInstanceID, "Streaming system overload -- deferring playback. FMOD Error: %s", FMOD_ErrorString(r));
            m_PendingChannels.PushBack(c->m_PendingNode);
            m_PlayingChannels.PushBack(c->m_SoundNode);
            return channel;
        }
        if (r == FMOD_ERR_CHANNEL_ALLOC)
            AudioWarningWithContext(m_ClipInstanceID, "Ran out of virtual channels. Sound will not be played.");
        else
            AudioErrorWithContext(m_ClipInstanceID, "Sound could not be played. FMOD Error: %s", FMOD_ErrorString(r));
        c->Stop(); // unbound: deletes itself
        return SoundChannel();
    }
    // The sound is still opening, so the channel waits for the Update that finds it loaded. Until
    // then it has no kit channel.
    m_PendingChannels.PushBack(c->m_PendingNode);
    m_PlayingChannels.PushBack(c->m_SoundNode);
    return channel;
}

// ---------------------------------------------------------------------------
SoundHandle::SoundHandle(Instance* instance)
{
    // An instance that has been through Dispose has no block any more, so a handle made from it
    // stays empty.
    if (instance && instance->m_Shared)
        m_Ptr = WeakPtr<Instance>::FromBlock(instance->m_Shared);
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    AUDIO_MAIN_THREAD_CHECK("void SoundHandle::operator=(const SoundHandle &)");
    // Blocks are compared rather than instances, which covers self-assignment and two handles to
    // the same sound.
    if (m_Ptr.Block() == other.m_Ptr.Block())
        return *this;
    Instance* previous = m_Ptr.Get();
    // The old reference has to be dropped before the check below. If this was the last handle, the
    // count goes from 2 to 1 and the old sound is queued for disposal; checked earlier, it would
    // still read 2 and the sound would be kept.
    m_Ptr = other.m_Ptr;
    if (previous)
        previous->ReleaseIfNotReferenced();
    return *this;
}

SoundHandle::~SoundHandle() { Release(); }

void SoundHandle::Release()
{
    // Read before the reset, since the handle cannot find its instance afterwards. The reset comes
    // before the check so that this handle is no longer counted.
    Instance* previous = m_Ptr.Get();
    m_Ptr.Reset();
    if (previous)
        previous->ReleaseIfNotReferenced();
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    Instance* instance = m_Ptr.Get();
    if (!instance || instance->m_LoadState == kLoadStateFailed)
        return SoundChannel();
    return instance->CreateChannel(*this, paused);
}

const SoundHandle::API* SoundHandle::operator->() const
{
    AUDIO_MAIN_THREAD_CHECK("SoundHandleAPI *SoundHandle::operator->() const");
    // The view is stored inside the handle and rebuilt on each use, so the returned pointer is
    // valid no longer than the handle and should not be kept.
    m_View = API(m_Ptr.Get());
    return &m_View;
}

SoundHandle::LoadState SoundHandle::API::GetLoadState() const { return m_Instance ? m_Instance->m_LoadState : kLoadStateNone; }

unsigned SoundHandle::API::GetLengthPCM() const
{
    unsigned length = 0;
    Instance* instance = m_Instance;
    // m_Sound may be null or still opening before the loaded state, so the kit is not asked until
    // then and the length reads 0. The two getters below follow the same rule.
    if (instance && instance->m_LoadState == kLoadStateLoaded)
        FMOD_CHECK(instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_PCM));
    return length;
}

float SoundHandle::API::GetLengthMS() const
{
    unsigned length = 0;
    Instance* instance = m_Instance;
    if (instance && instance->m_LoadState == kLoadStateLoaded)
        FMOD_CHECK(instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS));
    return static_cast<float>(length);
}

float SoundHandle::API::GetFrequency() const
{
    float frequency = 0;
    Instance* instance = m_Instance;
    if (instance && instance->m_LoadState == kLoadStateLoaded)
        FMOD_CHECK(instance->m_Sound->getDefaults(&frequency, NULL, NULL, NULL));
    return frequency;
}

// ---------------------------------------------------------------------------
SoundManager::SoundManager()
{
    GetEngineCallbackRegistry().beforeDomainUnload.Register(&SoundManager::OnBeforeDomainUnloadStatic);
}

SoundManager::~SoundManager()
{
    GetEngineCallbackRegistry().beforeDomainUnload.Unregister(&SoundManager::OnBeforeDomainUnloadStatic);
    FMOD::System* system = GetFMODSystem();
    // Opens in progress have to finish first. Update moves each of these sounds to the loaded or
    // disposed list, and the kit's own update is run in between to help them along.
    while (!m_LoadingSounds.empty())
    {
        Update();
        if (system)
            system->update();
    }
    // Queues the sounds without stopping their channels; the instance destructor does that when
    // the flush deletes them.
    m_LoadedSounds.ForEach([this](SoundHandle::Instance* i) { DisposeSound(i); });
    FlushDisposedSounds();
    m_AllChannels.Clear();
    m_ModifiedClips.Clear();
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    m_ModifiedClips.PushBack(clip->m_ModifiedNode);
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    AUDIO_MAIN_THREAD_CHECK("void SoundManager::UnloadClip(SampleClip *)");
    const int id = clip->GetInstanceID();
    // A sound opened without a clip has id 0 and is matched by its resource instead. Sounds
    // already disposed are skipped, as they are queued for the flush anyway.
    auto disposeOfClip = [&](SoundHandle::Instance* i) {
        if (!i->m_Disposed && (i->m_ClipInstanceID == id || (i->m_ClipInstanceID == 0 && i->m_Resource == clip->m_Resource)))
            i->Dispose();
    };
    m_LoadingSounds.ForEach(disposeOfClip);
    m_LoadedSounds.ForEach(disposeOfClip);
    // Blocks until the whole disposed list is empty, so sounds of other clips that are waiting
    // there are deleted as well.
    FlushDisposedSounds();
    m_ModifiedClips.Remove(clip->m_ModifiedNode);
}

void SoundManager::OnBeforeDomainUnloadStatic()
{
    SoundManager* manager = ::GetSoundManager();
    if (!manager)
        return;
    // The clips act after the walk: a script-fed clip takes its sound away.
    std::vector<int> clipIDs;
    // Ids are collected rather than pointers, so a clip that disappears during an earlier callback
    // is looked up as missing instead of being used. A clip with two loaded sounds is listed, and
    // called, twice.
    manager->m_LoadedSounds.ForEach([&clipIDs](SoundHandle::Instance* i) { clipIDs.push_back(i->m_ClipInstanceID); });
    for (int id : clipIDs)
        if (auto* clip = dynamic_cast<AudioClip*>(Object::IDToPointer(id, false)))
            clip->OnBeforeDomainUnload();
}

// On success the new instance is in no list yet and the opened sound is in m_FSB; the caller has
// to pass it to IntegrateFMODSound. Length and offset apply only when no exinfo is given. A given
// exinfo is written to: its user data is replaced, and its suggested type too if the first try
// fails on the format.
FMOD_RESULT SoundManager::OpenSound(SoundHandle::Instance*& out, const char* name, FMOD_MODE mode, int clipInstanceID, unsigned length, unsigned offset, FMOD_CREATESOUNDEXINFO* exinfo)
{
    FMOD_CREATESOUNDEXINFO local;
    if (!exinfo)
    {
        std::memset(&local, 0, sizeof(local));
        local.cbsize = sizeof(local);
        local.length = length;
        local.fileoffset = offset;
        // A blocking open tries the sound bank format first. If the kit refuses the format, the
        // second try below drops the hint and lets the kit detect the type.
        if (!(mode & FMOD_NONBLOCKING))
            local.suggestedsoundtype = FMOD_SOUND_TYPE_SOUNDBANK;
        exinfo = &local;
    }
    auto* instance = ZERUZ_NEW(SoundHandle::Instance, kMemAudio);
    instance->m_LoadState = (mode & FMOD_NONBLOCKING) ? SoundHandle::kLoadStateLoading : SoundHandle::kLoadStateLoadingSubSound;
    instance->m_Mode = mode;
    instance->m_ClipInstanceID = clipInstanceID;
    exinfo->userdata = &instance->m_UserData;
    FMOD::Sound* sound = nullptr;
    FMOD_RESULT r = GetFMODSystem()->createSound(name, mode, exinfo, &sound);
    if (r == FMOD_ERR_FORMAT)
    {
        exinfo->suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
        r = GetFMODSystem()->createSound(name, mode, exinfo, &sound);
    }
    if (r != FMOD_OK)
    {
        AudioError("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", name ? name : "", FMOD_ErrorString(r));
        // Nothing was opened and the instance is in no list, so it can be deleted directly instead
        // of going through the disposed list.
        ZERUZ_DELETE(instance, kMemAudio);
        out = nullptr;
        return r;
    }
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    out = instance;
    return FMOD_OK;
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int subsoundIndex, SoundHandle::LoadState state)
{
    AUDIO_MAIN_THREAD_CHECK("SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance *, const StreamedResource &, UInt32, int, SoundHandle::LoadState)");
    // A blocking open is complete when it returns, so the subsound is chosen here and the sound
    // goes straight to the loaded list. A non-blocking one keeps its loading state, and
    // UpdateLoadState makes the same choice later.
    if (state == SoundHandle::kLoadStateLoading && !(instance->m_Mode & FMOD_NONBLOCKING))
    {
        if (FMOD::Sound* sub = instance->m_FSB ? SelectSubSound(instance->m_FSB, subsoundIndex) : nullptr)
            instance->m_Sound = sub;
        else
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        state = SoundHandle::kLoadStateLoaded;
    }
    instance->m_Flags = flags;
    instance->m_SubsoundIndex = subsoundIndex;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    if (instance->m_Sound)
        FMOD_CHECK(instance->m_Sound->setUserData(&instance->m_UserData));
    if (state == SoundHandle::kLoadStateLoaded)
        m_LoadedSounds.PushBack(instance->m_ListNode);
    else
        m_LoadingSounds.PushBack(instance->m_ListNode);
    // This is the first handle. If the caller lets it go without a copy, the sound is queued for
    // disposal at once.
    return SoundHandle(instance);
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subsoundIndex, FMOD_MODE mode, uint32_t flags, int clipInstanceID, bool forceNew)
{
    AUDIO_MAIN_THREAD_CHECK("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, SampleClip *, bool)");
    if (!forceNew)
    {
        for (AudioListNode<SoundHandle::Instance>* n = m_LoadedSounds.First(); n; n = n->Next())
        {
            SoundHandle::Instance* i = n->GetOwner();
            // Sharing needs the same resource, subsound and mode, and a sound that is not
            // one-per-channel. The shared instance keeps the flags and clip id of its first
            // request. Only loaded sounds are searched, so a second request during loading opens
            // another instance.
            if (i->m_Resource == resource && i->m_SubsoundIndex == subsoundIndex && i->m_Mode == mode && !(i->m_Flags & kSoundFlagOnePerChannel))
                return SoundHandle(i);
        }
    }
    SoundHandle::Instance* instance = nullptr;
    if (OpenSound(instance, resource.m_Source.c_str(), mode, clipInstanceID, static_cast<unsigned>(resource.m_Size), static_cast<unsigned>(resource.m_Offset), nullptr) != FMOD_OK)
        return SoundHandle();
    return IntegrateFMODSound(instance, resource, flags, subsoundIndex, SoundHandle::kLoadStateLoading);
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, int)
{
    AUDIO_MAIN_THREAD_CHECK("SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance *, UInt32, SampleClip *)");
    if (!instance)
        return SoundHandle();
    FMOD::Sound* sound = instance->m_FSB ? instance->m_FSB : instance->m_Sound;
    if (!sound)
        return SoundHandle();
    // A kit sound that a loaded instance already plays is shared through that instance, so two
    // instances do not both own and release it.
    for (AudioListNode<SoundHandle::Instance>* n = m_LoadedSounds.First(); n; n = n->Next())
        if (n->GetOwner()->m_LoadState == SoundHandle::kLoadStateLoaded && n->GetOwner()->m_Sound == sound)
            return SoundHandle(n->GetOwner());
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    // Passed on as loading so that the subsound choice runs: at once for a blocking open, through
    // Update for a non-blocking one.
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoading);
}

FMOD_RESULT SoundManager::CreateSoundInternal(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle& out, uint32_t flags, int clipInstanceID)
{
    AUDIO_MAIN_THREAD_CHECK("FMOD_RESULT SoundManager::CreateSoundInternal(const char *, FMOD_MODE, FMOD_CREATESOUNDEXINFO *, SoundHandle &, UInt32, SampleClip *)");
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT r = OpenSound(instance, name, mode, clipInstanceID, 0, 0, exinfo);
    if (r != FMOD_OK)
    {
        out = SoundHandle();
        return r;
    }
    // The opened sound is used as a whole here. It moves to m_Sound, which then owns it, and the
    // loaded state makes IntegrateFMODSound skip the subsound choice.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    out = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoaded);
    return FMOD_OK;
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    AUDIO_MAIN_THREAD_CHECK("void SoundManager::DisposeSound(SoundHandle::Instance *)");
    if (!instance || instance->m_Disposed)
        return;
    // The instance has one list node, so joining this list has to take it out of the loading or
    // loaded list. Deletion is left to Update, which lets callers further up the stack finish with
    // the instance.
    m_DisposedSounds.PushBack(instance->m_ListNode);
    instance->m_Disposed = true;
}

void SoundManager::DestroyInstance(SoundHandle::Instance* instance) { ZERUZ_DELETE(instance, kMemAudio); }

void SoundManager::FlushDisposedSounds()
{
    AUDIO_MAIN_THREAD_CHECK("void SoundManager::FlushDisposedSounds()");
    if (m_DisposedSounds.empty())
        return;
    // One pass may not be enough, because a sound is not deleted while it is opening. A container
    // disposed in the Loading state needs at least three: to LoadingSubSound, to Loaded, then
    // deletion.
    for (;;)
    {
        Update();
        if (FMOD::System* system = GetFMODSystem())
            system->update();
        if (m_DisposedSounds.empty())
            return;
        Thread::Sleep(0.01);
    }
}

void SoundManager::UpdateChannels()
{
    AUDIO_MAIN_THREAD_CHECK("void SoundManager::UpdateChannels()");
    m_AllChannels.ForEach([](SoundChannelInstance* c) { c->Update(); });
}

void SoundManager::Update()
{
    AUDIO_MAIN_THREAD_CHECK("void SoundManager::Update()");
    UpdateChannels();
    // The callback moves the visited node to another list, so the walk depends on ForEach allowing
    // for that.
    m_LoadingSounds.ForEach([this](SoundHandle::Instance* instance) {
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded)
        {
            instance->m_PendingChannels.ForEach([instance](SoundChannelInstance* c) {
                if (StartPending(instance, c))
                    instance->m_PendingChannels.Remove(c->m_PendingNode);
            });
            m_LoadedSounds.PushBack(instance->m_ListNode);
        }
        else if (instance->m_LoadState == SoundHandle::kLoadStateFailed)
            DisposeSound(instance);
    });
    // Runs after the loading pass, so a sound that fails there is deleted in this same call. A
    // disposed sound that is still opening is polled here, since it has left the loading list.
    m_DisposedSounds.ForEach([this](SoundHandle::Instance* instance) {
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded || instance->m_LoadState == SoundHandle::kLoadStateFailed)
            DestroyInstance(instance);
        else
            instance->UpdateLoadState();
    });
}
