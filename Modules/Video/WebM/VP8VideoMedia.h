// The software media: WebM files (or byte ranges of them, or downloads)
// with VP8 video, an optional VP8 alpha channel in block additions, and
// Vorbis audio tracks, decoded frame by frame for the clip playback.
#pragma once
#include "Modules/Video/Clip/VideoMedia.h"
#include "Modules/Video/Public/MediaAttributes.h"
#include "Modules/Video/WebM/MkvParser.h"

#include <vorbis/codec.h>
#include <vpx/vpx_decoder.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VideoDataProvider;

namespace vpx_types
{
// The demuxer's reader over a data provider of the clip's bytes.
class ZeruzVP8Reader : public mkvparser::IMkvReader
{
public:
    ZeruzVP8Reader() = default;
    ZeruzVP8Reader(const ZeruzVP8Reader&) = delete;
    ZeruzVP8Reader& operator=(const ZeruzVP8Reader&) = delete;
    ~ZeruzVP8Reader() override;

    int Read(long long position, long length, unsigned char* buffer) override;
    int Length(long long* total, long long* available) override;
    // 0 when the provider opened.
    int Open(const char* path, uint64_t offset, uint64_t size);
    // Takes an open provider (tests give memory ones).
    void SetProvider(VideoDataProvider* provider);

private:
    VideoDataProvider* m_Provider = nullptr;
};
}

class VorbisAudioTrack
{
public:
    ~VorbisAudioTrack();
    VorbisAudioTrack(const VorbisAudioTrack&) = delete;
    VorbisAudioTrack& operator=(const VorbisAudioTrack&) = delete;

    // Null (after the message for another codec) when the track cannot be
    // decoded.
    static VorbisAudioTrack* Create(const mkvparser::Track& track, int index, const std::string& path);
    void DecodeBlock(const mkvparser::Block& block, mkvparser::IMkvReader* reader);
    // Drops decoded samples and restarts synthesis after a jump.
    void Restart();

    int64_t trackNumber = 0;
    std::string language;
    int64_t packetCount = 0;
    bool ready = false;
    bool enabled = true;
    std::vector<unsigned char> packetBuffer;
    std::vector<float> samples;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;

private:
    VorbisAudioTrack();
    bool m_DspReady = false;
    bool m_BlockReady = false;
};

struct WebMDemuxer
{
    std::unique_ptr<vpx_types::ZeruzVP8Reader> reader;
    std::vector<std::unique_ptr<VorbisAudioTrack>> audioTracks;
    std::unique_ptr<mkvparser::Segment> segment;
    const mkvparser::Cluster* cluster = nullptr;
    const mkvparser::BlockEntry* blockEntry = nullptr;
    int frameIndex = 0;
    long long videoTrack = 0;
    uint64_t lastTimestamp = 0;

    void Reset();
    // 0 a frame read, 1 end of stream, -1 read or parse error.
    int ReadNextVideoFrame(std::vector<unsigned char>& frame, std::vector<unsigned char>& alpha);
    void ToFirstCluster();
};

// Largest compressed frame the media reads (bytes).
constexpr long kMaxVP8FrameBytes = 64 << 20;

class VP8VideoMedia : public VideoClipMedia
{
public:
    VP8VideoMedia();
    ~VP8VideoMedia() override;

    MediaAttributes* GetAttributes() override { return &m_Attributes; }
    void EnableAudioTrack(uint16_t track, bool enabled) override;
    bool ReadAudioSamples(uint16_t track, std::vector<float>& buffer) override;
    bool SeekToTime(double time, double lead) override;
    uint64_t GetFrameCount() override { return m_FrameCount; }
    void GetFrameRange(uint64_t& first, uint64_t& last) { first = 0, last = m_FrameCount; }
    std::string GetPath() const override { return m_Path; }

    bool OpenFile(const char* path, char mode, const MediaAttributes* requested) { return OpenPath(path, 0, 0, mode, requested); }
    bool OpenPath(const char* path, uint64_t offset, uint64_t size, char mode, const MediaAttributes* requested) override;
    // As `OpenPath` over a reader made by the caller.
    bool OpenReader(std::unique_ptr<vpx_types::ZeruzVP8Reader> reader, const char* path, char mode, const MediaAttributes* requested);
    bool CloseFile() override;
    bool DecodeNextFrameRGBA(const ImageReference* image, VideoFrameInfo* info) override;
    bool DecodeNextFrameYUV(const ImageReference* luma, const ImageReference* u, const ImageReference* v, VideoFrameInfo* info) override;
    bool SkipFrames(uint64_t count) override;
    bool Rewind() override;

    double GetMediaTime() const { return m_MediaTime; }
    uint32_t GetOutputWidth() const { return m_OutputWidth; }
    uint32_t GetOutputHeight() const { return m_OutputHeight; }
    bool HasAlphaDecoder() const { return m_AlphaDecoderReady; }

private:
    bool IsOpenForReading() const { return m_Open && m_Mode == 'r'; }
    bool OpenDemuxed(const char* path, const MediaAttributes* requested);
    // Reads and decodes the next frame: 1 decoded, 0 end of stream, -1 failure.
    int ReadAndDecode(vpx_image_t*& image, vpx_image_t*& alpha, VideoFrameInfo* info);
    void FinishFrame(VideoFrameInfo* info);
    std::vector<bool> SaveAndClearAudioFlags();
    void RestoreAudioFlags(const std::vector<bool>& flags);
    void MeasureFrameRate(double& rate);

    double m_MediaTime = -1.0;
    // Grows as the decode jobs read frames past the container's stated
    // length, while the playback asks its duration on the main thread.
    std::atomic<uint64_t> m_FrameCount{~uint64_t(0)};
    uint32_t m_OutputWidth = 0, m_OutputHeight = 0;
    VP8MediaAttributes m_Attributes;
    char m_Mode = 0;
    bool m_Open = false;
    std::string m_Path;
    vpx_codec_ctx_t m_Decoder{};
    vpx_codec_ctx_t m_AlphaDecoder{};
    bool m_DecoderReady = false;
    bool m_AlphaDecoderReady = false;
    uint32_t m_PixelWidth = 0, m_PixelHeight = 0;
    double m_FrameRate = 0.0;
    WebMDemuxer m_Demuxer;
    std::vector<unsigned char> m_FrameBuffer;
    std::vector<unsigned char> m_AlphaBuffer;
};
