// The audio module as the rest of the engine sees it: code that must run
// with or without audio asks GetAudioModuleInterface and skips its audio
// step when the answer is null.  Main thread only.
#pragma once
#include <cstdint>

class AudioClip;
class AudioCustomFilter;
class MonoBehaviour;
namespace FMOD
{
class DSP;
}
struct FMOD_GUID;

class IAudio
{
public:
    virtual ~IAudio() = default;
    virtual void SetPaused(bool paused) = 0;
    virtual void SetApplicationPaused(bool paused) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual uint64_t GetDSPClock() = 0;
    virtual int GetOutputSampleRate() = 0;
    virtual unsigned GetDSPBufferSize() = 0;
    virtual void NotifyVideoTexturesShutdown() = 0;
    virtual void UpdateVideoTextures() = 0;
    virtual void NotifyVideoTexturesSceneLoaded() = 0;
    virtual void VideoTexturesReserved0() = 0;
    virtual void VideoTexturesReserved1() = 0;
    virtual AudioClip* CreateAudioClipFromStream(void* stream, const char* url, bool playWhileDownloading, bool compressed, int audioType) = 0;
    virtual bool IsSupportedAudioFileType(const char* extension) = 0;
    virtual FMOD::DSP* GetOrCreateCustomFilterDSP(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateCustomFilter(MonoBehaviour* behaviour) = 0;
    virtual void DestroyCustomFilter(AudioCustomFilter* filter) = 0;
    virtual FMOD::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) = 0;
    virtual int SetDSPBypass(FMOD::DSP* dsp, bool bypass) = 0;
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual void AwakeFromLoadAudioManager(int mode) = 0;
    virtual bool SetOutputDevice(const FMOD_GUID* guid) = 0;
    virtual void SetPreferredOutputDevice(const FMOD_GUID* guid) = 0;
    virtual int GetNumOutputDrivers() = 0;
    virtual bool IsAudioDisabled() = 0;
};

IAudio* GetAudioModuleInterface();
// Null clears it.
void SetAudioModuleInterface(IAudio* audio);
