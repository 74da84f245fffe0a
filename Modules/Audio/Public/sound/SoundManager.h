// The single owner of the kit's sounds: handles to shared sound instances,
// their load states, and the channels that play them.  Main thread only.
#pragma once
#include <cstdint>

#include "Modules/Audio/Public/IntrusiveList.h"
#include "Modules/Audio/Public/sound/WeakPtr.h"
#include "Runtime/AsyncRead/StreamedResource.h"
#include "platform/audiokit/AudioKit.h"

class SoundChannel;
class SoundChannelInstance;
class SoundManager;
class SampleClip;

// The user data the kit's sounds and channels carry: a tag naming the owner's
// type, and the owner.
struct SoundUserData
{
    uint32_t tag;
    void* owner;
    const char* typeName;
};

enum : uint32_t
{
    kSoundFlagOnePerChannel = 1 << 0, // streams: every channel opens its own sound
};

class SoundHandle
{
public:
    enum LoadState
    {
        kLoadStateNone = 0,
        kLoadStateLoading = 1,
        kLoadStateLoadingSubSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };

    class Instance;

    // What clips and sources read of a sound; 0 for no sound.
    class API
    {
    public:
        explicit API(Instance* instance) : m_Instance(instance) {}
        LoadState GetLoadState() const;
        unsigned GetLengthPCM() const;
        float GetLengthMS() const;
        float GetFrequency() const;

    private:
        Instance* m_Instance;
    };

    class Instance
    {
    public:
        Instance();
        ~Instance();
        Instance(const Instance&) = delete;
        Instance& operator=(const Instance&) = delete;

        SoundChannel CreateChannel(SoundHandle& handle, bool paused);
        void UpdateLoadState();
        void Dispose();
        void ReleaseIfNotReferenced();

        AudioListNode<Instance> m_ListNode;
        SoundUserData m_UserData;
        int m_SubsoundIndex = -1;
        AudioList<SoundChannelInstance> m_PlayingChannels;
        FMOD::Sound* m_FSB = nullptr;
        FMOD::Sound* m_Sound = nullptr;
        LoadState m_LoadState = kLoadStateNone;
        FMOD_MODE m_Mode = 0;
        int m_ClipInstanceID = 0; // the clip that asked for it; context of its messages
        uint32_t m_Flags = 0;
        StreamedResource m_Resource;
        AudioList<SoundChannelInstance> m_PendingChannels;
        bool m_Disposed = false;
        WeakPtr<Instance>::SharedData* m_Shared;
    };

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other) : m_Ptr(other.m_Ptr) {}
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    void Release();
    bool IsValid() const { return m_Ptr.Get() != nullptr; }
    Instance* GetInstance() const { return m_Ptr.Get(); }
    SoundChannel CreateChannel(bool paused);
    // The sound's read-only view (answering 0 for no sound); checks the main thread.
    const API* operator->() const;

private:
    WeakPtr<Instance> m_Ptr;
    mutable API m_View{nullptr};
};

class SoundManager
{
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int subsoundIndex, FMOD_MODE mode, uint32_t flags, int clipInstanceID, bool forceNew);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int subsoundIndex, SoundHandle::LoadState state);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, int clipInstanceID);
    FMOD_RESULT CreateSoundInternal(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle& out, uint32_t flags, int clipInstanceID);
    void DisposeSound(SoundHandle::Instance* instance);
    void FlushDisposedSounds();
    void Update();
    void UpdateChannels();
    // Clips whose loaded state differs from their preload setting.
    void RegisterModifiedClip(SampleClip* clip);
    // Disposes every sound of the clip and returns once they are gone.
    void UnloadClip(SampleClip* clip);
    AudioList<SampleClip> m_ModifiedClips;

    AudioList<SoundChannelInstance> m_AllChannels;
    AudioList<SoundHandle::Instance> m_LoadingSounds;
    AudioList<SoundHandle::Instance> m_LoadedSounds;
    AudioList<SoundHandle::Instance> m_DisposedSounds;

    static void OnBeforeDomainUnloadStatic();

    // The creation step: opens the kit sound into a new instance.
    FMOD_RESULT OpenSound(SoundHandle::Instance*& out, const char* name, FMOD_MODE mode, int clipInstanceID, unsigned length, unsigned offset, FMOD_CREATESOUNDEXINFO* exinfo);

private:
    void DestroyInstance(SoundHandle::Instance* instance);
};

// The tag of the user data records, by owner type.
uint32_t SoundInstanceUserDataTag();
uint32_t SoundChannelUserDataTag();
