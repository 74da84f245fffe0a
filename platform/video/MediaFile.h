// Demuxing and decoding of one movie over FFmpeg's libraries: the bytes come
// from a file or a byte range of one (the engine's own source), never from a
// network protocol; nested opens that some container formats ask for are
// refused.  Movies are untrusted: anything malformed, too large or not
// decodable ends in a failure with a message, never in a read out of bounds.
//
// Thread rule: a MediaFile is used by one thread at a time; ByteSource reads
// are positioned, so several MediaFiles may share one source.
#pragma once
#include "platform/video/CoreMedia.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace video
{
// Bytes of a movie.  Read answers the count read (0 at the end, -1 on error).
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual int64_t Size() const = 0;
    virtual int64_t Read(int64_t offset, void* dst, int64_t size) const = 0;
    // A name for messages (the path, or a description of the range).
    virtual std::string Name() const = 0;
    // Whether the bytes are a whole file on disk (not a part of one).
    virtual bool IsWholeFile() const { return false; }
    // How many bytes from the start can be read now without waiting (a
    // download still arriving has fewer than its size).
    virtual int64_t Available() const { return Size(); }
};

// A whole file, or `length` bytes from `offset` of one.  Null with the
// reason in `error` when the file cannot be opened or the range does not lie
// inside it.
std::shared_ptr<ByteSource> OpenFileSource(const std::string& path, std::string* error);
std::shared_ptr<ByteSource> OpenFileRangeSource(const std::string& path, int64_t offset, int64_t length, std::string* error);
// Bytes held in memory (tests and fuzzing).
std::shared_ptr<ByteSource> MakeMemorySource(std::vector<uint8_t> bytes, std::string name = "memory");

enum class TrackKind
{
    Video,
    Audio,
    Other,
};

struct TrackInfo
{
    int trackID = 0;  // 1-based, in container order
    TrackKind kind = TrackKind::Other;
    std::string codec;
    double duration = 0;  // seconds; 0 when unknown
    int width = 0, height = 0;
    double frameRate = 0;
    int sampleRate = 0, channels = 0;
    std::string language;  // the container's code for the track; empty when it names none
    bool decodable = false;  // a decoder exists for it
};

struct MediaInfo
{
    double duration = 0;  // seconds
    std::vector<TrackInfo> tracks;
    int videoTrackCount() const;
    int audioTrackCount() const;
    const TrackInfo* firstVideoTrack() const;
};

// Largest video frame accepted (pixels); bigger streams are refused.
constexpr int64_t kMaxVideoPixels = int64_t(8192) * 8192;

class MediaFile
{
public:
    ~MediaFile();
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // Reads the container's header and track facts.  Null with the reason in
    // `error` when the bytes are not a movie this build can read.
    // Frames larger than `maxVideoPixels` are refused before they are
    // allocated.
    static std::unique_ptr<MediaFile> Open(std::shared_ptr<ByteSource> source, std::string* error,
                                           int64_t maxVideoPixels = kMaxVideoPixels);

    const MediaInfo& Info() const { return m_Info; }
    const std::shared_ptr<ByteSource>& Source() const { return m_Source; }

    // Frames of the first video track, in presentation order.  Next answers
    // null at the end of the track or on failure (then Failed() is true);
    // the caller owns the returned buffer.
    CMSampleBufferRef NextVideoFrame();
    // The next NextVideoFrame answers the frame shown at `seconds` (the last
    // frame that starts at or before it; the first frame for earlier times).
    bool SeekVideo(double seconds);
    // The frame shown at `seconds` (a new reference), decoding forward from
    // the last frame handed out or seeking when the time lies behind it or
    // far ahead.  Null past the end or on failure.
    CMSampleBufferRef VideoFrameAt(double seconds);
    // The bytes from the start that showing the frame at `seconds` reads:
    // to the end of the packet a few frames past it (the decoder's
    // reordering delay), by the container's index; the whole size when the
    // index does not tell.
    int64_t VideoBytesNeededAt(double seconds);
    // Audio of one track (0-based among the audio tracks), decoded and
    // resampled to float planes at the track's own rate and channel count.
    // A MediaFile reads either video or audio, not both.
    bool OpenAudio(int audioOrdinal, std::string* error);
    int AudioChannels() const;
    int AudioSampleRate() const;
    // Writes up to `maxFrames` frames, plane k to planes[k]; answers the
    // count (0 at the end or on failure) and the time of the first in
    // `start`.
    int ReadAudio(float* const* planes, int maxFrames, double* start);
    // The next ReadAudio starts at `seconds`.
    bool SeekAudio(double seconds);
    bool AtEnd() const { return m_AtEnd; }
    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }

private:
    MediaFile() = default;
    bool OpenInternal(std::string* error);
    bool OpenVideoDecoder(std::string* error);
    // Decodes the next frame into m_Frame; false at the end or on failure.
    bool DecodeOne();
    CMSampleBufferRef ConvertFrame(const AVFrame* frame);
    // A BGRA buffer of the size for the next converted frame (a new
    // reference): a kept one no caller holds any more, or a new one.
    CVPixelBufferRef TakeImage(int width, int height);
    void ClearQueue();
    void ClearShown();
    void Fail(const std::string& message);
    double FrameStart(const AVFrame* frame) const;
    double FrameDuration(const AVFrame* frame) const;

    struct AudioState;
    bool DecodeAudioFrame();
    std::unique_ptr<AudioState> m_Audio;
    std::shared_ptr<ByteSource> m_Source;
    MediaInfo m_Info;
    struct IOState;
    std::unique_ptr<IOState> m_IO;
    AVIOContext* m_AVIO = nullptr;
    AVFormatContext* m_Format = nullptr;
    AVCodecContext* m_Codec = nullptr;
    AVFrame* m_Frame = nullptr;
    AVPacket* m_Packet = nullptr;
    SwsContext* m_Sws = nullptr;
    // The converter's padded output, kept between frames of one size.
    uint8_t* m_Scratch[4] = {};
    int m_ScratchStride[4] = {};
    int m_ScratchWidth = 0, m_ScratchHeight = 0;
    // Converted frames' buffers, each with a reference of its own.
    std::vector<CVPixelBufferRef> m_Images;
    int m_VideoStream = -1;
    int64_t m_MaxPixels = kMaxVideoPixels;
    bool m_DecoderDrained = false;  // the end-of-stream flush was sent
    bool m_AtEnd = false;
    std::string m_Error;
    // Frames decoded ahead (by a seek) and not yet handed out.
    std::vector<AVFrame*> m_Queue;
    // The frame VideoFrameAt shows now, and its converted form once asked.
    AVFrame* m_Shown = nullptr;
    bool m_HaveShown = false;
    CMSampleBufferRef m_ShownSample = nullptr;
    double m_NextGuess = 0;  // start of a frame without a time stamp
};
}
