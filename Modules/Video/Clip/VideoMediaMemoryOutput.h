// The output a clip playback keeps decoded frames in when its media decodes
// into memory: a fixed pool of CPU frames in a queue, decode jobs that fill
// free frames ahead of the clock, the main-thread lookup of the frame for a
// time with its catch-up test, and the release of shown frames (through an
// "uploading" list for frames the graphics device still reads).
#pragma once
#include "Modules/Video/Clip/VideoMedia.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Jobs/JobTypes.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

class AudioSampleProvider;
class JobBatcher;
class RenderTexture;
class Texture2D;
class VideoPlayback;

class VideoMediaOutputFrame
{
public:
    virtual ~VideoMediaOutputFrame() = default;
};

class VideoClipImage : public VideoMediaOutputFrame
{
public:
    Image image{kMemImage};
    std::unique_ptr<Image> uPlane;
    std::unique_ptr<Image> vPlane;
    uint64_t frameIndex = 0;
    double time = 0.0;
    double loopOffset = 0.0;
    // Atomic: the render thread frees an uploaded frame.
    std::atomic<bool> ready{false};
    std::atomic<bool> inUse{false};
};

// What a playback offers the output for its catch-up seeks; the clip
// playback implements it.
class VideoCatchUpSeeker
{
public:
    virtual ~VideoCatchUpSeeker() = default;
    // No pending seek time and no seek requests.
    virtual bool CanRequestCatchUpSeek() const = 0;
    // Begins the clock's seek, seeks to `target` and marks it a catch-up seek.
    virtual void RequestCatchUpSeek(double target) = 0;
};

class VideoFrameQueue
{
public:
    std::list<VideoClipImage*> frames;     // decode order, front = oldest
    std::list<VideoClipImage*> uploading;  // handed to the device, not yet free
    uint64_t frameCount = 0;
    std::atomic<int32_t> decodesInFlight{0};
    std::recursive_mutex lock;
    std::atomic<float> loopOffset{0.0f};
    void AddLoopOffset(float seconds);
};

class VideoMediaOutput
{
public:
    virtual ~VideoMediaOutput() = default;
    virtual void ScheduleFlush(JobWaitHandle& out, JobBatcher& batch, const JobWaitHandle& dependsOn) = 0;
    virtual bool IsBuffered() = 0;
    virtual bool HasEnoughFrames() { return IsBuffered(); }
    virtual uint32_t GetReadyFrameCount() = 0;
    virtual int GetPixelFormat() = 0;
    virtual bool LoopsInternally() const = 0;
    virtual bool FindFrame(double time, VideoPlayback* playback, VideoMediaOutputFrame*& frame) = 0;
    virtual bool PresentFrame(RenderTexture* target, VideoMediaOutputFrame* frame, VideoPlayback* playback, bool rewindBusy, int64_t& frameIndex) = 0;
    virtual bool GetFirstReadyFrameTime(double& time) = 0;
    virtual void AddLoopOffset(double seconds) = 0;
    virtual void Step(double now, double next, VideoPlayback* playback) = 0;
    virtual void ScheduleDecode(JobWaitHandle& out, const std::vector<AudioSampleProvider*>& providers, VideoClipMedia* media, bool loop,
        std::atomic<int32_t>* generation, JobBatcher& batch, const JobWaitHandle& dependsOn, float speed) = 0;
    virtual int32_t GetFreeFrameCount() = 0;
    virtual int GetStatus() const { return m_Status; }
    virtual void CreateTextures() {}
    virtual void OnRelease() {}
    virtual void OnLoopDisabled() {}
    virtual VideoClipMedia* GetMedia() = 0;
    virtual double GetCatchUpWindow() { return 20.0; }

protected:
    int m_Status = 0;
};

class VideoMediaMemoryOutput : public VideoMediaOutput
{
public:
    VideoMediaMemoryOutput(VideoClipMedia* media, bool planarRequested, uint32_t poolSizeLimit);
    ~VideoMediaMemoryOutput() override;

    void ScheduleFlush(JobWaitHandle& out, JobBatcher& batch, const JobWaitHandle& dependsOn) override;
    bool IsBuffered() override;
    uint32_t GetReadyFrameCount() override;
    int GetPixelFormat() override;
    bool LoopsInternally() const override { return true; }
    bool FindFrame(double time, VideoPlayback* playback, VideoMediaOutputFrame*& frame) override;
    bool PresentFrame(RenderTexture* target, VideoMediaOutputFrame* frame, VideoPlayback* playback, bool rewindBusy, int64_t& frameIndex) override;
    void CreateTextures() override;
    bool GetFirstReadyFrameTime(double& time) override;
    void AddLoopOffset(double seconds) override { m_Queue.AddLoopOffset(static_cast<float>(seconds)); }
    void Step(double now, double next, VideoPlayback* playback) override;
    void ScheduleDecode(JobWaitHandle& out, const std::vector<AudioSampleProvider*>& providers, VideoClipMedia* media, bool loop,
        std::atomic<int32_t>* generation, JobBatcher& batch, const JobWaitHandle& dependsOn, float speed) override;
    int32_t GetFreeFrameCount() override;
    void OnLoopDisabled() override;
    VideoClipMedia* GetMedia() override { return m_Media; }
    double GetCatchUpWindow() override;

    // Takes the frames up to and including `frame` off the front; an
    // uploaded one waits in the uploading list until `FinishUpload`.
    void ReleaseUpTo(VideoClipImage* frame, bool uploaded);
    // The device has consumed the upload of `frame`.
    void FinishUpload(VideoClipImage* frame);
    void SkipAhead(VideoPlayback* playback, double target);

    uint64_t GetPoolSize() const { return m_Queue.frameCount; }
    bool IsPlanar() const { return m_Planar; }
    bool HasSplitAlpha() const { return m_SplitAlpha; }
    double GetCatchUpFactor() const { return m_CatchUpFactor; }
    VideoFrameQueue& GetQueue() { return m_Queue; }
    int32_t GetYTexture() const { return m_YTexture; }
    int32_t GetUTexture() const { return m_UTexture; }
    int32_t GetVTexture() const { return m_VTexture; }
    // The decode pass of the frames' layout.
    int GetConversionPass() const;

    // Decode jobs wait on this before decoding, when set (tests hold them).
    typedef void (*DecodeGate)(void* userData);
    static void SetDecodeGate(DecodeGate gate, void* userData);

private:
    struct DecodeRecord;
    static void DecodeJob(void* userData);
    static void FlushJob(void* userData);
    VideoClipImage* CandidateFor(double time, double* first, double* last);
    double SecondsOf(VideoPlayback* playback, double frames) const;

    VideoClipMedia* m_Media;
    VideoFrameQueue m_Queue;
    bool m_Planar = false;
    bool m_SplitAlpha = false;
    bool m_SeparateChroma = true;
    uint32_t m_Width = 0, m_Height = 0;
    int32_t m_YTexture = 0, m_UTexture = 0, m_VTexture = 0;
    std::vector<float> m_AudioScratch;
    double m_CatchUpFactor = 1.0;
    // A flush is chained ahead of the next decode (main thread only): that
    // decode may fill every frame the flush gives back, not only those free
    // before it ran.
    bool m_FlushAhead = false;
    std::vector<std::unique_ptr<VideoClipImage>> m_Pool;
};
