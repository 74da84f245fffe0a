/*
 * Forwards the engine's audio interface to the AudioManager and hooks audio into the player loop.
 * The host struct supplies the loop's function slots, the frame times and the playing and rendered
 * tests, so it has to be set before CreateAudioModule fills the slots. Each frame step then
 * fetches the interface, checks that there is something to act on and calls through it to the
 * manager. Creation and destruction are guarded by one flag, and teardown undoes the set-up in
 * reverse order.
 */
#include "Modules/Audio/Public/AudioModule.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioClipLegacy.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// Held by value. Each callback and slot in it may be null and is tested before use.
AudioModuleHost g_AudioHost;
bool g_AudioModuleCreated = false;

class AudioModule final : public IAudio
{
public:
    // The manager is a global game manager: until the managers are loaded
    // (or after they are destroyed) the forwards have nothing to act on.
    void SetPaused(bool paused) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetPaused(paused);
    }
    void SetApplicationPaused(bool paused) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetApplicationPaused(paused);
    }
    // Takes the manager without a null test: AudioFixedUpdateStep has already made it, and any
    // other caller must do the same. Update relies on UpdateAudioStep in the same way.
    void FixedUpdate() override { GetAudioManager().FixedUpdate(); }
    void Update() override
    {
        AudioManager& manager = GetAudioManager();
        const float delta = g_AudioHost.deltaTime ? g_AudioHost.deltaTime() : 0.0f;
        // Without a real-time callback the game delta stands in, and without either both are 0.
        const float real = g_AudioHost.realDeltaTime ? g_AudioHost.realDeltaTime() : delta;
        // Set before the manager's update so that code reading it there gets this frame's value. A
        // delta of 0.02 gives 50; a zero delta gives 0 instead of a division by zero.
        manager.SetInvDeltaTime(delta > 0.0f ? 1.0f / delta : 0.0f);
        manager.Update(delta, real);
        if (SoundManager* sounds = manager.GetSoundManager())
            sounds->Update();
    }
    uint64_t GetDSPClock() override { return GetAudioManagerPtr() ? GetAudioManager().GetDSPClock() : 0; }
    int GetOutputSampleRate() override { return GetAudioManagerPtr() ? GetAudioManager().GetOutputSampleRate() : 0; }
    unsigned GetDSPBufferSize() override { return GetAudioManagerPtr() ? GetAudioManager().GetDSPBufferSize() : 0; }
    // No video texture kind exists here: the hooks have nothing to walk.
    void NotifyVideoTexturesShutdown() override {}
    void UpdateVideoTextures() override {}
    void NotifyVideoTexturesSceneLoaded() override {}
    void VideoTexturesReserved0() override {}
    void VideoTexturesReserved1() override {}
    AudioClip* CreateAudioClipFromStream(void* stream, const char* url, bool playWhileDownloading, bool compressed, int audioType) override
    {
        auto* clip = static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (!clip)
            return nullptr;
        clip->Reset();
        // The stream arrives as void*, and this cast adjusts nothing, so the caller must have
        // passed an IWWWStream pointer, not one to a derived class with another address.
        if (!clip->InitWWWStream(static_cast<IWWWStream*>(stream), url, nullptr, playWhileDownloading, compressed, audioType))
        {
            // A clip that fails to initialise is destroyed here, so the caller gets either a
            // working clip or null and has nothing to clean up.
            DestroySingleObject(clip);
            return nullptr;
        }
        return clip;
    }
    bool IsSupportedAudioFileType(const char* extension) override { return IsSupportedAudioExtension(extension); }
    FMOD::DSP* GetOrCreateCustomFilterDSP(AudioCustomFilter* filter) override { return filter ? filter->GetOrCreateDSP() : nullptr; }
    // The caller owns the filter and gives it back through DestroyCustomFilter, which also accepts
    // null.
    AudioCustomFilter* CreateCustomFilter(MonoBehaviour* behaviour) override { return new AudioCustomFilter(behaviour); }
    void DestroyCustomFilter(AudioCustomFilter* filter) override { delete filter; }
    FMOD::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) override { return filter ? filter->GetDSP() : nullptr; }
    int SetDSPBypass(FMOD::DSP* dsp, bool bypass) override { return dsp ? dsp->setBypass(bypass) : FMOD_ERR_INVALID_PARAM; }
    void Reserved0() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    void AwakeFromLoadAudioManager(int mode) override { GetAudioManager().AwakeFromLoad(mode); }
    bool SetOutputDevice(const FMOD_GUID* guid) override
    {
        AudioManager* manager = GetAudioManagerPtr();
        return manager != nullptr && manager->SetOutputDevice(guid);
    }
    void SetPreferredOutputDevice(const FMOD_GUID* guid) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
        {
            // Only the stored preference changes here; no manager method is called. Null
            // overwrites it with zero bytes.
            if (guid)
                manager->m_PreferredDeviceGUID = *guid;
            else
                std::memset(&manager->m_PreferredDeviceGUID, 0, sizeof(manager->m_PreferredDeviceGUID));
        }
    }
    int GetNumOutputDrivers() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        return manager ? manager->GetNumOutputDrivers() : 0;
    }
    bool IsAudioDisabled() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        // With no manager loaded, audio counts as disabled.
        return manager == nullptr || manager->m_DisableAudio;
    }
};

AudioModule* g_AudioModuleObject = nullptr;

// The player-loop steps: each asks for the module anew, so a destroyed
// module leaves them doing nothing.
void AudioFixedUpdateStep()
{
    // A host without this callback counts as always playing.
    if (g_AudioHost.isWorldPlaying && !g_AudioHost.isWorldPlaying())
        return;
    if (IAudio* audio = GetAudioModuleInterface())
        if (GetAudioManagerPtr())
            audio->FixedUpdate();
}

void UpdateAudioStep()
{
    if (IAudio* audio = GetAudioModuleInterface())
        if (GetAudioManagerPtr())
            audio->Update();
}

void UpdateVideoTexturesStep()
{
    // Skipped for frames that are not rendered. The manager isn't checked, since the hook doesn't
    // use it.
    if (g_AudioHost.isFrameRendered && !g_AudioHost.isFrameRendered())
        return;
    if (IAudio* audio = GetAudioModuleInterface())
        audio->UpdateVideoTextures();
}

// Fills or clears the host's slots; a slot the host left null is skipped.
void WriteAudioSlots(bool live)
{
    if (g_AudioHost.fixedUpdateSlot)
        *g_AudioHost.fixedUpdateSlot = live ? &AudioFixedUpdateStep : nullptr;
    if (g_AudioHost.updateSlot)
        *g_AudioHost.updateSlot = live ? &UpdateAudioStep : nullptr;
    if (g_AudioHost.videoTexturesSlot)
        *g_AudioHost.videoTexturesSlot = live ? &UpdateVideoTexturesStep : nullptr;
}
}

void SetAudioModuleHost(const AudioModuleHost& host) { g_AudioHost = host; }

void CreateAudioModule()
{
    if (g_AudioModuleCreated)
        return;
    g_AudioModuleCreated = true;
    // Raw aligned memory plus placement new, so plain delete must not be used on the module:
    // DestroyAudioModule runs the destructor and frees under the same label.
    void* memory = ZERUZ_MALLOC_ALIGNED(kMemAudio, sizeof(AudioModule), 16);
    g_AudioModuleObject = new (memory) AudioModule();
    SetAudioModuleInterface(g_AudioModuleObject);
    WriteAudioSlots(true);
}

void DestroyAudioModule()
{
    if (!g_AudioModuleCreated)
        return;
    g_AudioModuleCreated = false;
    // The slots and the interface are cleared before the object dies, so neither is left pointing
    // at freed memory.
    WriteAudioSlots(false);
    SetAudioModuleInterface(nullptr);
    g_AudioModuleObject->~AudioModule();
    ZERUZ_FREE(kMemAudio, g_AudioModuleObject);
    g_AudioModuleObject = nullptr;
}
