// Sound assets: where the encoded audio lies, how it loads, and the channels
// sources play it on.  Main thread, except AwakeFromLoadThreaded, which may
// run on the loading thread and touches only the clip's own fields.
#pragma once
#include <cstdint>

#include "Modules/Audio/Public/IntrusiveList.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/AsyncRead/StreamedResource.h"
#include "Runtime/BaseClasses/BaseObject.h"

struct AudioClipLegacyData;
class IWWWStream;

class SampleClip : public NamedObject
{
    ZERUZ_OBJECT_TYPE(SampleClip)
    ZERUZ_DECLARE_TRANSFER(SampleClip)
public:
    enum LoadType
    {
        kLoadTypeDecompressOnLoad = 0,
        kLoadTypeCompressedInMemory = 1,
        kLoadTypeStreaming = 2,
    };

    explicit SampleClip(MemLabelId label);
    ~SampleClip() override;

    FMOD_MODE GetSoundMode() const;
    uint32_t NeedsUniqueSound() const;
    void LoadSound();
    int GetLoadState() const;

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    bool m_Ambisonic = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = kLoadTypeDecompressOnLoad;
    SoundHandle m_Sound;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;
    AudioListNode<SampleClip> m_ModifiedNode;
};

class AudioClip : public SampleClip
{
    ZERUZ_OBJECT_TYPE(AudioClip)
    ZERUZ_DECLARE_TRANSFER(AudioClip)
public:
    explicit AudioClip(MemLabelId label);
    ~AudioClip() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    // The loader's hook right after the data was read: opens a preloaded,
    // non-streaming sound at once and keeps it for AwakeFromLoad.
    void AwakeFromLoadThreaded();
    // The loader's hook after reading, on whichever thread read the data.
    void AfterReadFromFile() override { AwakeFromLoadThreaded(); }

    bool LoadAudioData();
    bool UnloadAudioData();
    SoundChannel CreateChannel(bool paused, uint64_t startTime);
    float GetLength() const;
    unsigned GetSampleCount() const;
    unsigned GetFrequency() const;
    void ReleaseSound();
    SoundHandle CreateSound();
    bool ReloadSound();

    // Clips fed by a download or a movie decoder instead of a resource file.
    void CreateLegacyData();
    bool InitWWWStream(IWWWStream* stream, const char* url, void* movie, bool playWhileDownloading, bool compressed, int audioType);
    void SetMovie(void* movie);
    bool IsReadyToPlay();
    // What scripts see: 0 unloaded, 1 loading, 2 loaded, 3 failed. A clip
    // fed by a download or a movie is loaded once it is ready to play, which
    // also creates its sound when the download has just finished.
    int GetScriptLoadState();
    // Takes byteCount bytes from the front of the movie queue into *buffer;
    // false, taking nothing, when fewer are queued.
    bool GetQueuedAudioData(void** buffer, unsigned byteCount);
    // The movie decoder's side: bytes join the back of the queue.
    void QueueAudioData(const void* data, unsigned byteCount);
    static FMOD_RESULT moviepcmread(FMOD_SOUND* sound, void* data, unsigned int datalen);
    // A clip whose samples come from its managed reader and set-position
    // callbacks: 32-bit floats, streamed or read whole at creation.
    // Before the scripting domain unloads: callbacks lose their domain and a
    // script-fed clip is destroyed with its sound.
    void OnBeforeDomainUnload();
    bool CreateScriptFed(int sampleCount, int channels, int frequency, bool stream);
    static FMOD_RESULT ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int datalen);
    static FMOD_RESULT ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int subsound, unsigned int position, FMOD_TIMEUNIT postype);

    AudioClipLegacyData* m_LegacyData = nullptr;
    SoundHandle::Instance* m_PreloadedSound = nullptr;
};

void RegisterAudioClipClasses();
