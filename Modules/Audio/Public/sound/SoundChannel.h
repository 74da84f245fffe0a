// One playing voice: wraps a kit channel, buffers every parameter its owner
// sets until the channel exists, and composes volume and frequency.
#pragma once
#include "Modules/Audio/Public/sound/SoundManager.h"

class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(const WeakPtr<SoundChannelInstance>& p) : m_Ptr(p) {}
    static SoundChannel Create(SoundHandle sound, bool paused);
    // The instance, or null once the channel ended; checks the main thread.
    SoundChannelInstance* operator->() const;
    SoundChannelInstance* GetInstance() const { return m_Ptr.Get(); }
    bool IsValid() const { return m_Ptr.Get() != nullptr; }

private:
    WeakPtr<SoundChannelInstance> m_Ptr;
};

class SoundChannelInstance
{
public:
    struct ParameterBuffer
    {
        FMOD_VECTOR pos, vel;
        float minDist, maxDist;
        float panlevel;
        float spread;
        FMOD::ChannelGroup* group;
        unsigned int delayhi[FMOD_DELAYTYPE_MAX];
        unsigned int delaylo[FMOD_DELAYTYPE_MAX];
        float pan;
        unsigned int position_pcm;
        int priority;
        FMOD_REVERB_CHANNELPROPERTIES reverbproperties;
        bool mute;
        bool loop;

        bool posDirty, velDirty, minMaxDirty, panlevelDirty, spreadDirty, groupDirty;
        bool delayhiDirty[FMOD_DELAYTYPE_MAX];
        bool delayloDirty[FMOD_DELAYTYPE_MAX];
        bool panDirty, positionDirty, priorityDirty, reverbDirty, muteDirty, loopDirty;
        bool anyDirty;

        void Apply(FMOD::Channel* channel);
    };

    SoundChannelInstance(SoundHandle sound, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT set3DMinMaxDistance(float minDist, float maxDist);
    FMOD_RESULT set3DPanLevel(float panlevel);
    FMOD_RESULT set3DSpread(float spread);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT setReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties);
    FMOD_RESULT SetLoop(bool loop);
    FMOD_RESULT SetPositionPCM(unsigned int position);
    FMOD_RESULT GetPositionPCM(unsigned int* position);
    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT isVirtual(bool* isVirtual);
    // The bound kit voice has finished but its end event has not run yet:
    // the kit refuses every setting until then, so owners treat it as stopped.
    bool HasEnded() const;
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void Stop();
    void Update();
    void SetFMODChannel(FMOD::Channel* channel);
    void ApplyBufferedParameters();
    // Creates the settings' effect of that kind and attaches it; null when none.
    FMOD::DSP* AttachPluginDSP(uint64_t kind, void* params);
    static FMOD_RESULT FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1, void* data2);

    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    WeakPtr<SoundChannelInstance>::SharedData* GetShared() const { return m_Shared; }

    ParameterBuffer m_Buffer;
    SoundUserData m_UserData;
    FMOD::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Sound;
    AudioListNode<SoundChannelInstance> m_SoundNode;
    AudioListNode<SoundChannelInstance> m_PendingNode;
    AudioListNode<SoundChannelInstance> m_ManagerNode;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    float m_DistanceAttenuation = 1.0f;
    bool m_Paused;
    FMOD::DSP* m_PluginDSP = nullptr;
    float m_DecoderAttenuation = 1.0f;
    // Set once a source has sent all its settings to the bound kit channel;
    // cleared when another kit channel is bound.
    bool m_SourceSettingsSent = false;

private:
    // The bound kit voice while it can take settings; null before binding
    // and once it ended.
    FMOD::Channel* Voice() const;
    WeakPtr<SoundChannelInstance>::SharedData* m_Shared;
};
