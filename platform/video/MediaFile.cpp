/*
 * Opens movies with FFmpeg from a ByteSource and delivers BGRA video frames and planar float
 * audio, both with their times. Open connects the demuxer to the source through IOState and lists
 * the tracks in m_Info; the decoders are opened later. Video runs from DecodeOne through m_Frame
 * to ConvertFrame, with m_Queue holding frames decoded ahead and m_Shown the frame VideoFrameAt
 * answers with. Audio needs OpenAudio first, after which DecodeAudioFrame fills the pending
 * samples that ReadAudio hands out. Both paths share the demuxer's read position, m_Packet and
 * m_AtEnd.
 */
#include "platform/video/MediaFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace video
{
namespace
{
// Times compare with this slack, so a frame whose start rounds a hair past a
// requested time still counts as shown at it.
constexpr double kEpsilon = 1e-6;
// A requested time further ahead of the shown frame than this seeks instead
// of decoding every frame in between.
constexpr double kDecodeAheadSeconds = 2.0;
// Sample times are rounded to 1/90000 second; a frame lasting 1/30 second is exactly 3000 steps.
constexpr int32_t kTimescale = 90000;
constexpr int kIOBufferSize = 32 * 1024;
// Converted-frame buffers a MediaFile keeps for reuse.
constexpr size_t kKeptImages = 3;

// Serves a window of a file, from m_Offset for m_Length bytes, and owns the descriptor. Offsets
// given to Read count from the start of the window, not of the file.
class FileSource final : public ByteSource
{
public:
    FileSource(int fd, std::string path, int64_t offset, int64_t length, bool whole)
        : m_Fd(fd), m_Path(std::move(path)), m_Offset(offset), m_Length(length), m_Whole(whole)
    {
    }
    ~FileSource() override { close(m_Fd); }
    int64_t Size() const override { return m_Length; }
    int64_t Read(int64_t offset, void* dst, int64_t size) const override
    {
        if (offset < 0 || size < 0)
            return -1;
        if (offset >= m_Length)
            return 0;
        // Cut to the window: in one of 100 bytes, a read of 20 at offset 90 becomes a read of 10.
        // Bytes of the file after the window are not reachable.
        size = std::min(size, m_Length - offset);
        int64_t done = 0;
        while (done < size)
        {
            // pread takes its own position and leaves the descriptor's alone, so reads do not
            // disturb each other. It may return fewer bytes than asked, hence the loop.
            const ssize_t n = pread(m_Fd, static_cast<uint8_t*>(dst) + done, static_cast<size_t>(size - done), m_Offset + offset + done);
            if (n < 0 && errno == EINTR)
                continue;
            // Bytes already read are returned ahead of the error; a caller that goes on from there
            // meets the error on its next read.
            if (n < 0)
                return done > 0 ? done : -1;
            if (n == 0)
                break;  // the file shrank under us
            done += n;
        }
        return done;
    }
    std::string Name() const override
    {
        if (m_Whole)
            return m_Path;
        return m_Path + " [" + std::to_string(m_Offset) + ", +" + std::to_string(m_Length) + "]";
    }
    bool IsWholeFile() const override { return m_Whole; }

private:
    int m_Fd;
    std::string m_Path;
    int64_t m_Offset, m_Length;
    bool m_Whole;
};

class MemorySource final : public ByteSource
{
public:
    MemorySource(std::vector<uint8_t> bytes, std::string name) : m_Bytes(std::move(bytes)), m_Name(std::move(name)) {}
    int64_t Size() const override { return static_cast<int64_t>(m_Bytes.size()); }
    int64_t Read(int64_t offset, void* dst, int64_t size) const override
    {
        if (offset < 0 || size < 0)
            return -1;
        if (offset >= Size())
            return 0;
        const int64_t n = std::min(size, Size() - offset);
        std::memcpy(dst, m_Bytes.data() + offset, static_cast<size_t>(n));
        return n;
    }
    std::string Name() const override { return m_Name; }

private:
    std::vector<uint8_t> m_Bytes;
    std::string m_Name;
};

std::shared_ptr<ByteSource> OpenFile(const std::string& path, bool whole, int64_t offset, int64_t length, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::shared_ptr<ByteSource> {
        if (error != nullptr)
            *error = why;
        return nullptr;
    };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail("cannot open " + path + ": " + std::strerror(errno));
    struct stat st;
    // Size comes from st_size and reads use absolute positions, which pipes and devices do not
    // offer.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        close(fd);
        return fail(path + " is not a regular file");
    }
    // The range test subtracts instead of adding offset and length, so large values cannot
    // overflow. In a file of 1000 bytes, offset 900 with length 100 passes and length 101 is
    // refused.
    if (whole)
    {
        offset = 0;
        length = st.st_size;
    }
    else if (offset < 0 || length < 0 || offset > st.st_size || length > st.st_size - offset)
    {
        close(fd);
        return fail("the byte range lies outside " + path);
    }
    // From here the FileSource owns the descriptor and closes it; the failing paths above close it
    // themselves.
    return std::make_shared<FileSource>(fd, path, offset, length, whole);
}

std::string AVErrorText(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof(buf));
    return buf;
}

// Applied to the size in the track header before the decoder is opened and again to each decoded
// frame, since the two can differ. The product is taken in 64 bits because two large int sides
// would overflow.
bool FrameSizeAcceptable(int w, int h, int64_t maxPixels)
{
    return w > 0 && h > 0 && static_cast<int64_t>(w) * h <= maxPixels && w <= int(kCVPixelBufferMaxSide) &&
           h <= int(kCVPixelBufferMaxSide) && av_image_check_size(static_cast<unsigned>(w), static_cast<unsigned>(h), 0, nullptr) == 0;
}

// Maps NaN, infinity, zero and negative values to 0, which the track and movie durations and the
// frame rate use for unknown.
double Finite(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

// Container formats that reference other resources open them through this
// hook; nothing outside the one source is ever read.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }
}

std::shared_ptr<ByteSource> OpenFileSource(const std::string& path, std::string* error) { return OpenFile(path, true, 0, 0, error); }

std::shared_ptr<ByteSource> OpenFileRangeSource(const std::string& path, int64_t offset, int64_t length, std::string* error)
{
    return OpenFile(path, false, offset, length, error);
}

std::shared_ptr<ByteSource> MakeMemorySource(std::vector<uint8_t> bytes, std::string name)
{
    return std::make_shared<MemorySource>(std::move(bytes), std::move(name));
}

int MediaInfo::videoTrackCount() const
{
    return static_cast<int>(std::count_if(tracks.begin(), tracks.end(), [](const TrackInfo& t) { return t.kind == TrackKind::Video; }));
}

int MediaInfo::audioTrackCount() const
{
    return static_cast<int>(std::count_if(tracks.begin(), tracks.end(), [](const TrackInfo& t) { return t.kind == TrackKind::Audio; }));
}

const TrackInfo* MediaInfo::firstVideoTrack() const
{
    for (const TrackInfo& t : tracks)
        if (t.kind == TrackKind::Video)
            return &t;
    return nullptr;
}

// The opaque object behind the AVIO callbacks. It adds a current position to the source, whose
// reads take absolute offsets. The AVIO context keeps a raw pointer to it, so it must outlive that
// context.
struct MediaFile::IOState
{
    std::shared_ptr<ByteSource> source;
    int64_t position = 0;

    static int Read(void* opaque, uint8_t* buf, int size)
    {
        IOState* s = static_cast<IOState*>(opaque);
        const int64_t n = s->source->Read(s->position, buf, size);
        if (n < 0)
            return AVERROR(EIO);
        // FFmpeg expects AVERROR_EOF at the end of the data; a return of 0 is not an end marker
        // for it.
        if (n == 0)
            return AVERROR_EOF;
        s->position += n;
        return static_cast<int>(n);
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence)
    {
        IOState* s = static_cast<IOState*>(opaque);
        const int64_t size = s->source->Size();
        // With AVSEEK_SIZE FFmpeg asks only for the total size, so the position must stay where it
        // is.
        if (whence & AVSEEK_SIZE)
            return size;
        whence &= ~AVSEEK_FORCE;
        int64_t base = 0;
        if (whence == SEEK_CUR)
            base = s->position;
        else if (whence == SEEK_END)
            base = size;
        else if (whence != SEEK_SET)
            return AVERROR(EINVAL);
        int64_t target = 0;
        // A target past the end is accepted, and the next Read then finds no bytes and reports the
        // end. Only a negative or overflowing target is refused.
        if (__builtin_add_overflow(base, offset, &target) || target < 0)
            return AVERROR(EINVAL);
        s->position = target;
        return target;
    }
};

// What audio decoding keeps between calls: the decoder, the converter and the samples waiting to
// be read. All channel vectors in pending have the same length, so pending[0] stands for them all.
struct MediaFile::AudioState
{
    int stream = -1;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVFrame* frame = nullptr;
    int channels = 0;
    int rate = 0;
    // Converted frames not yet handed out, one vector per channel.
    std::vector<std::vector<float>> pending;
    // Index of the first unread sample in each vector. Reading only moves it forward;
    // DecodeAudioFrame erases the used part when it appends.
    size_t pendingRead = 0;
    double pendingStart = 0;  // time of pending[k][pendingRead]
    double skipUntil = 0;     // samples before this (after a seek) are dropped
    bool drained = false;

    ~AudioState()
    {
        av_frame_free(&frame);
        swr_free(&swr);
        avcodec_free_context(&codec);
    }
    size_t PendingFrames() const { return pending.empty() ? 0 : pending[0].size() - pendingRead; }
};

MediaFile::~MediaFile()
{
    // The decoders go before the format context. The AVIO context goes last because the format
    // context reads through it, and AVFMT_FLAG_CUSTOM_IO leaves freeing it to us.
    m_Audio.reset();
    ClearQueue();
    ClearShown();
    av_frame_free(&m_Shown);
    av_frame_free(&m_Frame);
    av_packet_free(&m_Packet);
    sws_freeContext(m_Sws);
    av_freep(&m_Scratch[0]);
    // This drops only the pool's own references; an image inside a sample that a caller still
    // holds lives on.
    for (CVPixelBufferRef image : m_Images)
        CFRelease(image);
    avcodec_free_context(&m_Codec);
    avformat_close_input(&m_Format);
    if (m_AVIO != nullptr)
    {
        // FFmpeg may have replaced the buffer given at creation, so the current one is freed
        // through the context.
        av_freep(&m_AVIO->buffer);
        avio_context_free(&m_AVIO);
    }
}

std::unique_ptr<MediaFile> MediaFile::Open(std::shared_ptr<ByteSource> source, std::string* error, int64_t maxVideoPixels)
{
    std::string why;
    std::unique_ptr<MediaFile> file(new MediaFile());
    file->m_Source = std::move(source);
    // Callers can lower the pixel limit but not lift it above kMaxVideoPixels, and zero or
    // negative values become 1.
    file->m_MaxPixels = std::clamp<int64_t>(maxVideoPixels, 1, kMaxVideoPixels);
    if (file->m_Source == nullptr)
        why = "no source";
    else if (!file->OpenInternal(&why))
        file.reset();
    // When OpenInternal fails, file.reset() has already run the destructor, which frees whatever
    // had been set up by then. The reason was gathered in a local string, so it outlives the
    // object.
    if (file == nullptr && error != nullptr)
        *error = why;
    return file;
}

bool MediaFile::OpenInternal(std::string* error)
{
    av_log_set_level(AV_LOG_QUIET);
    m_IO = std::make_unique<IOState>();
    m_IO->source = m_Source;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
    if (buffer == nullptr)
    {
        *error = "out of memory";
        return false;
    }
    // The zero and the null write callback make the context read-only. On success the context
    // takes over the buffer; on failure it is still ours and is freed below.
    m_AVIO = avio_alloc_context(buffer, kIOBufferSize, 0, m_IO.get(), &IOState::Read, nullptr, &IOState::Seek);
    if (m_AVIO == nullptr)
    {
        av_free(buffer);
        *error = "out of memory";
        return false;
    }
    m_Format = avformat_alloc_context();
    if (m_Format == nullptr)
    {
        *error = "out of memory";
        return false;
    }
    m_Format->pb = m_AVIO;
    // Tells FFmpeg that pb belongs to the caller, so avformat_close_input leaves it for the
    // destructor.
    m_Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_Format->io_open = &RefuseNestedOpen;
    AVDictionary* options = nullptr;
    // Only files: no network protocol is ever reachable from a movie.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = avformat_open_input(&m_Format, "", nullptr, &options);
    av_dict_free(&options);
    if (r < 0)
    {
        // avformat_open_input freed the context on failure.
        *error = m_Source->Name() + " is not a readable movie (" + AVErrorText(r) + ")";
        return false;
    }
    r = avformat_find_stream_info(m_Format, nullptr);
    if (r < 0)
    {
        *error = "cannot read the tracks of " + m_Source->Name() + " (" + AVErrorText(r) + ")";
        return false;
    }
    double longest = 0;
    for (unsigned i = 0; i < m_Format->nb_streams; ++i)
    {
        const AVStream* st = m_Format->streams[i];
        const AVCodecParameters* par = st->codecpar;
        TrackInfo t;
        t.trackID = static_cast<int>(i) + 1;
        t.codec = avcodec_get_name(par->codec_id);
        t.decodable = avcodec_find_decoder(par->codec_id) != nullptr;
        // Stream durations count in time_base units: 900000 ticks of 1/90000 second make 10
        // seconds. An absent duration leaves the track's default.
        if (st->duration != AV_NOPTS_VALUE && st->time_base.den > 0)
            t.duration = Finite(static_cast<double>(st->duration) * av_q2d(st->time_base));
        if (par->codec_type == AVMEDIA_TYPE_VIDEO)
        {
            t.kind = TrackKind::Video;
            t.width = par->width;
            t.height = par->height;
            // The average rate is preferred; r_frame_rate, FFmpeg's guess at the base rate, steps
            // in when the average is unknown.
            AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
            if (rate.num > 0 && rate.den > 0)
                t.frameRate = Finite(av_q2d(rate));
            // The first video stream is the one that all video methods decode; later ones are only
            // listed.
            if (m_VideoStream < 0)
                m_VideoStream = static_cast<int>(i);
        }
        else if (par->codec_type == AVMEDIA_TYPE_AUDIO)
        {
            t.kind = TrackKind::Audio;
            t.sampleRate = par->sample_rate;
            t.channels = par->ch_layout.nb_channels;
            if (const AVDictionaryEntry* language = av_dict_get(st->metadata, "language", nullptr, 0))
                t.language = language->value;
        }
        longest = std::max(longest, t.duration);
        m_Info.tracks.push_back(t);
    }
    if (m_Info.tracks.empty())
    {
        *error = m_Source->Name() + " holds no tracks";
        return false;
    }
    // The container's duration is in microseconds, so 12500000 becomes 12.5 seconds. Without one,
    // the longest track decides; if that is unknown too the duration stays 0, and VideoFrameAt
    // then applies no end limit.
    m_Info.duration = m_Format->duration != AV_NOPTS_VALUE ? Finite(static_cast<double>(m_Format->duration) / AV_TIME_BASE) : 0;
    if (m_Info.duration <= 0)
        m_Info.duration = longest;
    return true;
}

// Runs at the first decode or seek rather than in Open, so a movie whose video cannot be decoded
// still opens and lists its tracks. It only reports the reason; the callers pass it to Fail.
bool MediaFile::OpenVideoDecoder(std::string* error)
{
    if (m_VideoStream < 0)
    {
        *error = "the movie has no video track";
        return false;
    }
    const AVStream* st = m_Format->streams[m_VideoStream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (codec == nullptr)
    {
        *error = std::string("no decoder for ") + avcodec_get_name(st->codecpar->codec_id);
        return false;
    }
    if (!FrameSizeAcceptable(st->codecpar->width, st->codecpar->height, m_MaxPixels))
    {
        *error = "unsupported video size " + std::to_string(st->codecpar->width) + " x " + std::to_string(st->codecpar->height);
        return false;
    }
    m_Codec = avcodec_alloc_context3(codec);
    m_Frame = av_frame_alloc();
    m_Shown = av_frame_alloc();
    m_Packet = av_packet_alloc();
    if (m_Codec == nullptr || m_Frame == nullptr || m_Shown == nullptr || m_Packet == nullptr)
    {
        *error = "out of memory";
        return false;
    }
    int r = avcodec_parameters_to_context(m_Codec, st->codecpar);
    if (r >= 0)
    {
        // The decoder needs the unit of the packet timestamps to work with them, and the copied
        // parameters do not carry it.
        m_Codec->pkt_timebase = st->time_base;
        // One thread: decoding stays on the caller's thread and in order.
        m_Codec->thread_count = 1;
        // The decoder refuses pictures larger than the stream's header said
        // before allocating them.  Its check counts padded working storage,
        // so it gets ample room; the exact limit is checked on each frame.
        m_Codec->max_pixels = std::max<int64_t>(m_MaxPixels * 4, int64_t(1) << 22);
        r = avcodec_open2(m_Codec, codec, nullptr);
    }
    if (r < 0)
    {
        *error = "cannot open the video decoder (" + AVErrorText(r) + ")";
        return false;
    }
    return true;
}

// Records the first error and ends decoding. Raising m_AtEnd as well stops DecodeOne and the loop
// in ReadAudio without a separate test for errors.
void MediaFile::Fail(const std::string& message)
{
    if (m_Error.empty())
        m_Error = message;
    m_AtEnd = true;
}

void MediaFile::ClearQueue()
{
    for (AVFrame*& f : m_Queue)
        av_frame_free(&f);
    m_Queue.clear();
}

// The shown frame and the sample made from it are dropped together. If the sample stayed,
// VideoFrameAt would go on answering with the picture of the previous frame.
void MediaFile::ClearShown()
{
    if (m_Shown != nullptr)
        av_frame_unref(m_Shown);
    m_HaveShown = false;
    CFRelease(m_ShownSample);
    m_ShownSample = nullptr;
}

// Gives a frame's start in seconds from the start of the track. With a start_time of 3600 and a
// time base of 1/90000, timestamp 93600 is (93600 - 3600) / 90000 = 1 second. A frame without a
// usable timestamp gets m_NextGuess.
double MediaFile::FrameStart(const AVFrame* frame) const
{
    const AVStream* st = m_Format->streams[m_VideoStream];
    int64_t ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    if (ts == AV_NOPTS_VALUE)
        return m_NextGuess;
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const double s = (static_cast<double>(ts) - static_cast<double>(start)) * av_q2d(st->time_base);
    return std::isfinite(s) ? s : m_NextGuess;
}

// Takes the packet's duration, else one frame at the track's rate, else 1/30 second. The result is
// therefore always positive and finite, which m_NextGuess and the sample durations build on.
double MediaFile::FrameDuration(const AVFrame* frame) const
{
    const AVStream* st = m_Format->streams[m_VideoStream];
    double d = frame->pkt_duration > 0 ? static_cast<double>(frame->pkt_duration) * av_q2d(st->time_base) : 0;
    if (!(std::isfinite(d) && d > 0))
    {
        const TrackInfo* t = m_Info.firstVideoTrack();
        d = t != nullptr && t->frameRate > 0 ? 1.0 / t->frameRate : 1.0 / 30;
    }
    return d;
}

// Puts the next frame in display order into m_Frame, replacing what was there. False means either
// the end or a failure, which callers tell apart with Failed().
bool MediaFile::DecodeOne()
{
    // The queue comes before the m_AtEnd test on purpose: a seek near the end may reach the end of
    // the movie while the frames it found still wait here.
    if (!m_Queue.empty())
    {
        av_frame_unref(m_Frame);
        av_frame_move_ref(m_Frame, m_Queue.front());
        av_frame_free(&m_Queue.front());
        m_Queue.erase(m_Queue.begin());
        return true;
    }
    if (m_AtEnd)
        return false;
    if (m_Codec == nullptr)
    {
        std::string why;
        if (!OpenVideoDecoder(&why))
        {
            Fail(why);
            return false;
        }
    }
    // Receives before sending, because one packet may yield several frames or none. Only when the
    // decoder answers EAGAIN is another packet read.
    for (;;)
    {
        av_frame_unref(m_Frame);
        int r = avcodec_receive_frame(m_Codec, m_Frame);
        if (r == 0)
        {
            if (!FrameSizeAcceptable(m_Frame->width, m_Frame->height, m_MaxPixels))
            {
                Fail("a video frame has an unsupported size");
                return false;
            }
            const double start = FrameStart(m_Frame);
            // The end of this frame is the expected start of the next one, for frames that carry
            // no timestamp.
            m_NextGuess = start + FrameDuration(m_Frame);
            return true;
        }
        if (r == AVERROR_EOF)
        {
            m_AtEnd = true;
            return false;
        }
        if (r != AVERROR(EAGAIN))
        {
            Fail("cannot decode the video (" + AVErrorText(r) + ")");
            return false;
        }
        if (m_DecoderDrained)
        {
            m_AtEnd = true;
            return false;
        }
        // The decoder wants input: feed it the next packet of the track.
        for (;;)
        {
            r = av_read_frame(m_Format, m_Packet);
            if (r == AVERROR_EOF)
            {
                // The container's index places frames past the bytes there
                // are: the file was cut, not played to its end.
                const AVStream* stream = m_Format->streams[m_VideoStream];
                const int entries = avformat_index_get_entries_count(stream);
                const AVIndexEntry* last = entries > 0 ? avformat_index_get_entry(const_cast<AVStream*>(stream), entries - 1) : nullptr;
                // If the last index entry starts at 9000 with 500 bytes but the source has only
                // 9200, data is missing and this is an error, not an end. Without an index the
                // check is skipped.
                if (last != nullptr && last->pos + last->size > m_Source->Size())
                {
                    Fail("the movie's data is cut short or damaged");
                    return false;
                }
                // A null packet starts draining: the decoder gives out the frames it held back for
                // reordering and then reports the end. m_DecoderDrained keeps this loop from
                // reading on after that.
                avcodec_send_packet(m_Codec, nullptr);
                m_DecoderDrained = true;
                break;
            }
            if (r < 0)
            {
                Fail("cannot read the movie (" + AVErrorText(r) + ")");
                return false;
            }
            // The demuxer returns packets of all tracks interleaved, so those of other tracks are
            // released and skipped.
            if (m_Packet->stream_index != m_VideoStream)
            {
                av_packet_unref(m_Packet);
                continue;
            }
            // A packet the demuxer could not read whole (a cut file) would
            // decode into a damaged picture.
            if (m_Packet->flags & AV_PKT_FLAG_CORRUPT)
            {
                av_packet_unref(m_Packet);
                Fail("the movie's data is cut short or damaged");
                return false;
            }
            r = avcodec_send_packet(m_Codec, m_Packet);
            // The decoder keeps its own reference to what it accepted, so the packet is released
            // whatever the result and can be used for the next read.
            av_packet_unref(m_Packet);
            if (r < 0 && r != AVERROR(EAGAIN))
            {
                Fail("cannot decode the video (" + AVErrorText(r) + ")");
                return false;
            }
            break;
        }
    }
}

// Returns a BGRA buffer with one reference for the caller while the pool in m_Images keeps
// another. Reuse spares an allocation for each frame.
CVPixelBufferRef MediaFile::TakeImage(int width, int height)
{
    // A kept buffer nobody else holds any more is free to overwrite: every
    // other reference has been released, and with it every read of it.
    for (CVPixelBufferRef& kept : m_Images)
    {
        // A count of one is the pool's own reference; a higher count means a sample or caller may
        // still read the pixels.
        if (kept->retainCount() != 1)
            continue;
        if (kept->width() != static_cast<uint32_t>(width) || kept->height() != static_cast<uint32_t>(height))
        {
            CFRelease(kept);
            kept = nullptr;
            if (CVPixelBufferCreate(static_cast<uint32_t>(width), static_cast<uint32_t>(height), kCVPixelFormatType_32BGRA, nullptr, &kept) != kCVReturnSuccess)
            {
                // The failed creation has set this entry to null, so the null is removed from the
                // pool. Erasing invalidates the loop's iterators, which is why the method returns
                // straight away.
                m_Images.erase(std::find(m_Images.begin(), m_Images.end(), nullptr));
                return nullptr;
            }
        }
        return static_cast<CVPixelBufferRef>(const_cast<void*>(CFRetain(kept)));
    }
    CVPixelBufferRef image = nullptr;
    if (CVPixelBufferCreate(static_cast<uint32_t>(width), static_cast<uint32_t>(height), kCVPixelFormatType_32BGRA, nullptr, &image) != kCVReturnSuccess)
        return nullptr;
    // A few buffers cover a frame the caller holds while the next decodes;
    // beyond that the oldest kept one is left to its other holders.
    if (m_Images.size() >= kKeptImages)
    {
        // Drops the pool's reference only: a picture still in use is freed later, by its last
        // holder.
        CFRelease(m_Images.front());
        m_Images.erase(m_Images.begin());
    }
    // The reference from creation goes to the caller and this extra one belongs to the pool, so
    // the count returns to one when the caller's side is done.
    m_Images.push_back(static_cast<CVPixelBufferRef>(const_cast<void*>(CFRetain(image))));
    return image;
}

// Turns a decoded frame into a BGRA sample with its start and duration, and gives the caller one
// reference. On failure it calls Fail and returns null, and the image taken from the pool is given
// back.
CMSampleBufferRef MediaFile::ConvertFrame(const AVFrame* frame)
{
    const int w = frame->width, h = frame->height;
    // The cached context is reused while size and pixel format stay the same and is rebuilt when
    // the video changes either.
    m_Sws = sws_getCachedContext(m_Sws, w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr,
                                 nullptr, nullptr);
    if (m_Sws == nullptr)
    {
        Fail("cannot convert the video's pixel format");
        return nullptr;
    }
    CVPixelBufferRef image = TakeImage(w, h);
    if (image == nullptr)
    {
        Fail("out of memory for a video frame");
        return nullptr;
    }
    // The converter's vector code may write whole blocks past the end of a
    // row, so it converts into an aligned image with room to spare, and the
    // rows are then copied into the pixel buffer.  The image is kept for the
    // next frame of the same size.
    const int paddedWidth = (w + 63) & ~63;
    // A video 1366 pixels wide gets a scratch image 1408 wide, the next multiple of 64, plus one
    // spare row. It is made anew only when the padded width or the height changes.
    if (m_Scratch[0] == nullptr || m_ScratchWidth != paddedWidth || m_ScratchHeight != h)
    {
        av_freep(&m_Scratch[0]);
        if (av_image_alloc(m_Scratch, m_ScratchStride, paddedWidth, h + 1, AV_PIX_FMT_BGRA, 64) < 0)
        {
            // Null makes the next call allocate again and leaves the destructor nothing to free.
            m_Scratch[0] = nullptr;
            CFRelease(image);
            Fail("out of memory for a video frame");
            return nullptr;
        }
        m_ScratchWidth = paddedWidth;
        m_ScratchHeight = h;
    }
    const bool converted = sws_scale(m_Sws, frame->data, frame->linesize, 0, h, m_Scratch, m_ScratchStride) == h;
    if (converted)
    {
        // The row lengths differ, so a single block copy would shear the picture: at width 1366 a
        // pixel buffer row has 5464 bytes, while a scratch row has at least 5632.
        const size_t rowBytes = std::min<size_t>(image->bytesPerRow(), static_cast<size_t>(w) * 4);
        for (int y = 0; y < h; ++y)
            std::memcpy(image->baseAddress() + static_cast<size_t>(y) * image->bytesPerRow(), m_Scratch[0] + static_cast<size_t>(y) * m_ScratchStride[0], rowBytes);
    }
    if (!converted)
    {
        CFRelease(image);
        Fail("cannot convert a video frame");
        return nullptr;
    }
    const double start = FrameStart(frame);
    CMSampleBufferRef sample =
        CMSampleBuffer::Create(image, CMTimeMakeWithSeconds(start, kTimescale), CMTimeMakeWithSeconds(FrameDuration(frame), kTimescale));
    // The sample has retained the image, so this gives up only the reference from TakeImage. Once
    // the sample is gone the pool can use the buffer again.
    CFRelease(image);
    return sample;
}

// Sequential reading: each call gives the next frame, starting after a seek with the one shown at
// the sought time. It leaves m_Shown alone and returns null at the end and on failure.
CMSampleBufferRef MediaFile::NextVideoFrame()
{
    if (!DecodeOne())
        return nullptr;
    return ConvertFrame(m_Frame);
}

// Positions the video so that the next DecodeOne yields the frame on show at the given time. A
// time at or past a known end still succeeds, but then nothing is queued and the next read finds
// the end.
bool MediaFile::SeekVideo(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    ClearQueue();
    ClearShown();
    if (Failed())
        return false;
    if (m_Codec == nullptr)
    {
        std::string why;
        if (!OpenVideoDecoder(&why))
        {
            Fail(why);
            return false;
        }
    }
    const AVStream* st = m_Format->streams[m_VideoStream];
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // Times past the movie's end only need to land after its last frame.
    const double target = std::min({seconds, std::max(m_Info.duration, 0.0) + 1.0, 1e12});
    int64_t ts = 0;
    // Seconds go through microseconds into stream ticks: 2.5 becomes 2500000 and then 225000 at a
    // time base of 1/90000, plus the track's first timestamp. On overflow the seek goes to the
    // start of the track.
    if (__builtin_add_overflow(start, av_rescale_q(static_cast<int64_t>(target * AV_TIME_BASE), AV_TIME_BASE_Q, st->time_base), &ts))
        ts = start;
    // BACKWARD lands on a key frame at or before the time, from which decoding can begin. If that
    // fails, the second try goes to the track's start and accepts any frame.
    int r = av_seek_frame(m_Format, m_VideoStream, ts, AVSEEK_FLAG_BACKWARD);
    if (r < 0)
        r = av_seek_frame(m_Format, m_VideoStream, start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    if (r < 0)
    {
        Fail("cannot seek in the movie (" + AVErrorText(r) + ")");
        return false;
    }
    // Discards frames and references from the old position, which would otherwise mix into the new
    // pictures. It also ends draining, so the decoder takes packets again.
    avcodec_flush_buffers(m_Codec);
    m_DecoderDrained = false;
    // Must be lowered before the loop below, as DecodeOne gives up at once while it is set.
    m_AtEnd = false;
    // Decode from the key frame up to the frame shown at `seconds`, and keep
    // that one and the one after it (already decoded) for the next reads.
    AVFrame* shown = av_frame_alloc();
    bool haveShown = false;
    // With frames every 0.1 second and a time of 0.25, the frames at 0, 0.1 and 0.2 replace each
    // other in shown; the one at 0.3 lies past the time, so 0.2 and 0.3 are queued in that order.
    while (DecodeOne())
    {
        if (FrameStart(m_Frame) <= seconds + kEpsilon || !haveShown)
        {
            const bool after = FrameStart(m_Frame) > seconds + kEpsilon;
            av_frame_unref(shown);
            av_frame_move_ref(shown, m_Frame);
            haveShown = true;
            if (after)
                break;  // the movie starts after the time: its first frame
            continue;
        }
        AVFrame* next = av_frame_alloc();
        av_frame_move_ref(next, m_Frame);
        m_Queue.push_back(shown);
        m_Queue.push_back(next);
        return true;
    }
    // DecodeOne also returns false on an error, and then the last good frame must not pass for the
    // end of the movie.
    if (Failed())
    {
        av_frame_free(&shown);
        return false;
    }
    // The last frame of the movie is shown until its end.
    if (haveShown && (m_Info.duration <= 0 || seconds < m_Info.duration))
    {
        m_Queue.push_back(shown);
        return true;
    }
    av_frame_free(&shown);
    // Nothing is shown at this time, so reading is marked as ended even if the decoder could still
    // give frames.
    m_AtEnd = true;
    return true;
}

// Tells how many bytes from the start of the source must be present to show the frame at the given
// time. Whenever the index cannot answer, the result is the whole size, which errs towards waiting
// longer.
int64_t MediaFile::VideoBytesNeededAt(double seconds)
{
    const int64_t size = m_IO != nullptr ? m_IO->source->Size() : 0;
    if (m_Format == nullptr || m_VideoStream < 0)
        return size;
    AVStream* st = m_Format->streams[m_VideoStream];
    const int count = avformat_index_get_entries_count(st);
    if (count <= 0 || !std::isfinite(seconds))
        return size;
    const int64_t ts = av_rescale_q(static_cast<int64_t>(std::max(0.0, seconds) * AV_TIME_BASE), AV_TIME_BASE_Q, st->time_base);
    const AVIndexEntry* at = avformat_index_get_entry_from_timestamp(st, ts, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    if (at == nullptr)
        return size;
    // Both pointers lie in the same index array, so their difference is the entry's number.
    const int index = static_cast<int>(at - avformat_index_get_entry(st, 0));
    // Entries are in decoding order; a few more cover the reordering.
    int64_t end = 0;
    // All entries from the first on are looked at, not just the last, because a later entry need
    // not lie further into the file. For entry 10 this covers entries 0 to 14.
    for (int i = 0; i < count && i <= index + 4; ++i)
    {
        const AVIndexEntry* e = avformat_index_get_entry(st, i);
        end = std::max(end, e->pos + e->size);
    }
    // Close to the last entry the whole source is asked for: with 100 entries that begins at entry
    // 95.
    return index + 4 >= count - 1 ? size : std::min(end, size);
}

// Returns the frame on show at a time, with a reference the caller must release, or null past a
// known end or after a failure. m_Shown lasts between calls, so times that advance in small steps
// decode only the frames they pass.
CMSampleBufferRef MediaFile::VideoFrameAt(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    if (Failed() || (m_Info.duration > 0 && seconds >= m_Info.duration))
        return nullptr;
    // The picture is converted at most once for each shown frame; repeated calls get the same
    // sample with one more reference. If the conversion fails the sample is null, and CFRetain
    // passes that on.
    auto answer = [this]() -> CMSampleBufferRef {
        if (m_ShownSample == nullptr)
            m_ShownSample = ConvertFrame(m_Shown);
        return static_cast<CMSampleBufferRef>(const_cast<void*>(CFRetain(m_ShownSample)));
    };
    // With the shown frame at 5.0, a time of 4.9 seeks back, 6.5 decodes forward and 7.5 seeks
    // ahead. Before a first frame is shown, times up to 2 seconds are reached by decoding.
    const bool seek = m_HaveShown ? (seconds + kEpsilon < FrameStart(m_Shown) || seconds > FrameStart(m_Shown) + kDecodeAheadSeconds)
                                  : seconds > kDecodeAheadSeconds;
    if (seek && !SeekVideo(seconds))
        return nullptr;
    for (;;)
    {
        // At the end of the data the last frame stays on show until the movie's duration is over,
        // which the test at the top enforces.
        if (!DecodeOne())
            return m_HaveShown && !Failed() ? answer() : nullptr;
        if (FrameStart(m_Frame) > seconds + kEpsilon && m_HaveShown)
        {
            // Not shown yet: keep it for a later time.
            AVFrame* next = av_frame_alloc();
            av_frame_move_ref(next, m_Frame);
            // Goes to the front, as frames already in the queue come after it in time.
            m_Queue.insert(m_Queue.begin(), next);
            return answer();
        }
        const bool first = !m_HaveShown;
        // av_frame_move_ref overwrites its target without releasing it, so m_Shown has to be
        // emptied first.
        ClearShown();
        av_frame_move_ref(m_Shown, m_Frame);
        m_HaveShown = true;
        // The movie's first picture may start after the requested time; it is shown early rather
        // than giving no picture.
        if (first && FrameStart(m_Shown) > seconds + kEpsilon)
            return answer();
    }
}
}

namespace video
{
bool MediaFile::OpenAudio(int audioOrdinal, std::string* error)
{
    std::string why;
    auto fail = [&](const std::string& message) {
        if (error != nullptr)
            *error = message;
        m_Audio.reset();
        return false;
    };
    if (m_Audio != nullptr)
        return fail("the audio is open already");
    int seen = 0, stream = -1;
    // The count goes up only for audio streams, because && stops before seen++ on the others. With
    // streams video, audio, audio, ordinal 1 selects stream 2.
    for (unsigned i = 0; i < m_Format->nb_streams; ++i)
        if (m_Format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && seen++ == audioOrdinal)
            stream = static_cast<int>(i);
    if (stream < 0)
        return fail("the movie has no audio track " + std::to_string(audioOrdinal));
    const AVStream* st = m_Format->streams[stream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (codec == nullptr)
        return fail(std::string("no decoder for ") + avcodec_get_name(st->codecpar->codec_id));
    const int channels = st->codecpar->ch_layout.nb_channels;
    const int rate = st->codecpar->sample_rate;
    // Beyond these no real track goes; the limits keep buffers bounded.
    if (channels <= 0 || channels > 8 || rate <= 0 || rate > 384000)
        return fail("unsupported audio format");
    m_Audio = std::make_unique<AudioState>();
    AudioState& a = *m_Audio;
    a.stream = stream;
    a.channels = channels;
    a.rate = rate;
    a.codec = avcodec_alloc_context3(codec);
    a.frame = av_frame_alloc();
    // The packet is shared with the video decoder, so one that exists already is kept.
    m_Packet = m_Packet != nullptr ? m_Packet : av_packet_alloc();
    if (a.codec == nullptr || a.frame == nullptr || m_Packet == nullptr)
        return fail("out of memory");
    int r = avcodec_parameters_to_context(a.codec, st->codecpar);
    if (r >= 0)
    {
        a.codec->pkt_timebase = st->time_base;
        a.codec->thread_count = 1;
        r = avcodec_open2(a.codec, codec, nullptr);
    }
    if (r < 0)
        return fail("cannot open the audio decoder (" + AVErrorText(r) + ")");
    // One vector per channel has to exist before the first read, since the decoding and reading
    // code indexes pending without a check.
    a.pending.resize(static_cast<size_t>(channels));
    return true;
}

int MediaFile::AudioChannels() const { return m_Audio != nullptr ? m_Audio->channels : 0; }
int MediaFile::AudioSampleRate() const { return m_Audio != nullptr ? m_Audio->rate : 0; }

// Decodes one audio frame and appends its samples to pending as float planes. True does not
// promise new samples, since all of them may lie before a seek's target; ReadAudio therefore loops
// on the amount pending.
bool MediaFile::DecodeAudioFrame()
{
    AudioState& a = *m_Audio;
    for (;;)
    {
        av_frame_unref(a.frame);
        int r = avcodec_receive_frame(a.codec, a.frame);
        if (r == 0)
            break;
        if (r == AVERROR_EOF)
        {
            m_AtEnd = true;
            return false;
        }
        if (r != AVERROR(EAGAIN))
        {
            Fail("audio decoding failed (" + AVErrorText(r) + ")");
            return false;
        }
        if (a.drained)
        {
            m_AtEnd = true;
            return false;
        }
        r = av_read_frame(m_Format, m_Packet);
        if (r == AVERROR_EOF)
        {
            a.drained = true;
            // As with video, the null packet makes the decoder give out what it still holds;
            // drained then turns the next request for input into the end.
            avcodec_send_packet(a.codec, nullptr);
            continue;
        }
        if (r < 0)
        {
            Fail("reading the movie failed (" + AVErrorText(r) + ")");
            return false;
        }
        if (m_Packet->stream_index == a.stream)
            r = avcodec_send_packet(a.codec, m_Packet);
        av_packet_unref(m_Packet);
        // A packet with invalid data is skipped and decoding goes on with the next one. For a
        // packet of another track r still holds the successful read, so nothing is reported.
        if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA)
        {
            Fail("audio decoding failed (" + AVErrorText(r) + ")");
            return false;
        }
    }
    AVFrame* f = a.frame;
    // Sample times and skip counts are computed with the rate from OpenAudio, so a frame at
    // another rate would give wrong times and is refused.
    if (f->sample_rate != a.rate || f->ch_layout.nb_channels <= 0 || f->nb_samples <= 0)
    {
        Fail("the audio format changed inside the track");
        return false;
    }
    // Created at the first frame, because the sample format and channel layout are taken from it.
    // The output is planar float at the same rate, so the converter changes layout and format but
    // not speed.
    if (a.swr == nullptr)
    {
        AVChannelLayout out;
        av_channel_layout_default(&out, a.channels);
        int r = swr_alloc_set_opts2(&a.swr, &out, AV_SAMPLE_FMT_FLTP, a.rate, &f->ch_layout, static_cast<AVSampleFormat>(f->format), f->sample_rate,
                                    0, nullptr);
        av_channel_layout_uninit(&out);
        if (r < 0 || swr_init(a.swr) < 0)
        {
            Fail("cannot convert the audio");
            return false;
        }
    }
    const AVStream* st = m_Format->streams[a.stream];
    int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    const int64_t origin = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // A frame without a timestamp is placed right after the samples still pending, as if the sound
    // went on without a gap.
    double start = ts != AV_NOPTS_VALUE ? (static_cast<double>(ts) - static_cast<double>(origin)) * av_q2d(st->time_base)
                                        : a.pendingStart + static_cast<double>(a.PendingFrames()) / a.rate;
    if (!std::isfinite(start))
        start = 0;
    // An upper bound that includes samples held inside the converter; swr_convert below returns
    // the number really written.
    const int room = swr_get_out_samples(a.swr, f->nb_samples);
    if (room <= 0)
        return true;
    std::vector<std::vector<float>> planes(static_cast<size_t>(a.channels), std::vector<float>(static_cast<size_t>(room)));
    std::vector<uint8_t*> outs;
    for (auto& p : planes)
        outs.push_back(reinterpret_cast<uint8_t*>(p.data()));
    const int got = swr_convert(a.swr, outs.data(), room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got < 0)
    {
        Fail("cannot convert the audio");
        return false;
    }
    // Samples before a seek's target are dropped.
    size_t skip = 0;
    // Seeks land on packet boundaries, so the exact target is reached by trimming. For a frame
    // starting at 9.98 with a target of 10.0 at 48000 Hz, 960 samples go; of 1024, 64 are kept.
    if (start < a.skipUntil)
        skip = std::min<size_t>(static_cast<size_t>(got), static_cast<size_t>(std::llround((a.skipUntil - start) * a.rate)));
    for (size_t k = 0; k < planes.size(); ++k)
    {
        std::vector<float>& dst = a.pending[k];
        // Removing the samples already read first keeps the vectors from growing without end.
        // pendingRead returns to 0 only after all channels are done, because each of them needs
        // the old value.
        dst.erase(dst.begin(), dst.begin() + static_cast<std::ptrdiff_t>(a.pendingRead));
        dst.insert(dst.end(), planes[k].begin() + static_cast<std::ptrdiff_t>(skip), planes[k].begin() + got);
    }
    // The frame's own time is taken over only when nothing was pending and nothing had been read
    // from the vectors, as after a seek. Otherwise pendingStart goes on from ReadAudio's count of
    // samples.
    if (a.pendingRead == 0 && a.pending[0].size() == static_cast<size_t>(got) - skip)
        a.pendingStart = start + static_cast<double>(skip) / a.rate;
    a.pendingRead = 0;
    return true;
}

// Copies up to maxFrames samples per channel and returns how many it gave. planes needs
// AudioChannels() pointers, each with room for maxFrames floats. Fewer than asked means the end or
// a failure; what was decoded before that is still delivered.
int MediaFile::ReadAudio(float* const* planes, int maxFrames, double* start)
{
    if (m_Audio == nullptr || maxFrames <= 0 || planes == nullptr)
        return 0;
    AudioState& a = *m_Audio;
    while (a.PendingFrames() < static_cast<size_t>(maxFrames) && !m_AtEnd)
        if (!DecodeAudioFrame())
            break;
    const size_t n = std::min(a.PendingFrames(), static_cast<size_t>(maxFrames));
    // Stored before the position moves on, so it is the time of the first sample returned by this
    // call.
    if (start != nullptr)
        *start = a.pendingStart;
    for (size_t k = 0; k < a.pending.size(); ++k)
        std::memcpy(planes[k], a.pending[k].data() + a.pendingRead, n * sizeof(float));
    a.pendingRead += n;
    // Reading 480 frames at 48000 Hz moves the time on by 0.01 second.
    a.pendingStart += static_cast<double>(n) / a.rate;
    return static_cast<int>(n);
}

// Moves the audio to a time so that the next ReadAudio starts there. The demuxer goes to a packet
// at or before it, and DecodeAudioFrame cuts the surplus by means of skipUntil.
bool MediaFile::SeekAudio(double seconds)
{
    if (m_Audio == nullptr)
        return false;
    AudioState& a = *m_Audio;
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    const AVStream* st = m_Format->streams[a.stream];
    const int64_t origin = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // Dividing by the time base turns seconds into ticks: 2 seconds at 1/48000 are 96000, counted
    // from the track's first timestamp.
    const int64_t ts = origin + static_cast<int64_t>(seconds / av_q2d(st->time_base));
    const int r = av_seek_frame(m_Format, a.stream, ts, AVSEEK_FLAG_BACKWARD);
    if (r < 0)
    {
        Fail("seeking the audio failed (" + AVErrorText(r) + ")");
        return false;
    }
    avcodec_flush_buffers(a.codec);
    // Samples from the old position must go, or they would be read ahead of the new ones under the
    // wrong time.
    for (auto& p : a.pending)
        p.clear();
    a.pendingRead = 0;
    // Stands as the reported time until the first frame after the seek brings its own.
    a.pendingStart = seconds;
    a.skipUntil = seconds;
    a.drained = false;
    m_AtEnd = false;
    // Initialising the converter again clears samples it still held from before the seek.
    if (a.swr != nullptr)
        swr_init(a.swr);
    return true;
}
}  // namespace video
