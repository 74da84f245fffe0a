// The media side of the engine's own clip playback: a source that decodes
// frames and audio for the playback's output, with the timing defaults
// derived from its attributes, and the moving averages in which the
// playback's jobs record how long decodes and seeks take.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class MediaAttributes;
class ImageReference;

class VideoMovingAverage
{
public:
    explicit VideoMovingAverage(float weight = 0.9f) { Initialise(weight); }
    void Initialise(float weight);
    void AddSeconds(float seconds);
    // Ticks of the engine's monotonic clock.
    void AddTicks(uint64_t ticks);
    float Get() const { return m_Average.load(std::memory_order_relaxed); }
    float GetWeight() const { return m_Weight; }

private:
    std::atomic<float> m_Average{0.0f};
    float m_Weight = 0.9f;
};

struct VideoFrameInfo
{
    int64_t frameIndex = 0;
    double time = 0.0;
};

class VideoMedia
{
public:
    virtual ~VideoMedia() = default;
    virtual MediaAttributes* GetAttributes() = 0;
    virtual void EnableAudioTrack(uint16_t track, bool enabled) = 0;
    virtual bool ReadAudioSamples(uint16_t track, std::vector<float>& buffer) = 0;
    virtual bool SeekToTime(double time, double lead) = 0;
    virtual bool SeekToFrameIndex(int64_t frame);
    virtual double GetDuration();
    virtual uint64_t GetFrameCount() = 0;
    virtual int64_t TimeToFrame(double time);
    virtual double FrameToTime(int64_t frame);
    virtual int GetStatus() { return 0; }
    virtual std::string GetPath() const = 0;
};

class VideoClipMedia : public VideoMedia
{
public:
    virtual bool IsNetworkSource(const std::string& path) const;
    virtual bool OpenPath(const char* path, uint64_t offset, uint64_t size, char mode, const MediaAttributes* requested) = 0;
    // The asset path is not needed by the media this system has.
    virtual bool Open(const char* path, const char* assetPath, uint64_t offset, uint64_t size, char mode, const MediaAttributes* requested);
    virtual bool CompleteOpen(const char*, uint64_t, uint64_t, const MediaAttributes*) { return true; }
    virtual bool DecodeNextFrameRGBA(const ImageReference* image, VideoFrameInfo* info) = 0;
    virtual bool DecodeNextFrameYUV(const ImageReference* luma, const ImageReference* u, const ImageReference* v, VideoFrameInfo* info) = 0;
    // The next frame into an RGBA image, without its frame information.
    virtual bool DecodeNextFrame(const ImageReference* image) { return DecodeNextFrameRGBA(image, nullptr); }
    // A seek, then the frame it landed on, decoded only when the seek succeeded.
    virtual bool SeekToFrameAndDecode(int64_t frame, const ImageReference* image) { return SeekToFrameIndex(frame) && DecodeNextFrame(image); }
    virtual bool SeekToTimeAndDecode(double time, const ImageReference* image) { return SeekToTime(time, 0.0) && DecodeNextFrame(image); }
    virtual bool SkipFrames(uint64_t count) = 0;
    virtual bool Rewind() = 0;
    virtual bool CloseFile() = 0;
    void Cancel() { m_Cancelled.store(true, std::memory_order_release); }
    bool IsCancelled() const { return m_Cancelled.load(std::memory_order_acquire); }
    virtual bool HasSeparateChromaPlanes() const { return true; }
    virtual bool SupportsTextureOutput() const { return false; }
    virtual bool Close() { return CloseFile(); }

    VideoMovingAverage& GetDecodeTimeAverage() { return m_DecodeTime; }
    VideoMovingAverage& GetSeekTimeAverage() { return m_SeekTime; }

private:
    VideoMovingAverage m_DecodeTime{0.9f};
    VideoMovingAverage m_SeekTime{0.9f};
    std::atomic<bool> m_Cancelled{false};
};
