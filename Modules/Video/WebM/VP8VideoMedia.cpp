/*
 * Plays the VP8 picture and Vorbis sound of a WebM source. OpenReader hands a byte reader to the
 * demuxer, and OpenDemuxed parses the structure, picks the tracks, starts the decoders and fills
 * in the attributes. After that, each decode, skip or seek step pulls one compressed frame through
 * ReadNextVideoFrame, which also decodes the audio blocks it passes into per-track sample queues
 * that ReadAudioSamples drains. The demuxer's cluster, blockEntry and frameIndex form the one
 * shared read position, and lastTimestamp is the time from which m_MediaTime is derived.
 */
#include "Modules/Video/WebM/VP8VideoMedia.h"

#include "Modules/Video/Platform/VideoDataProvider.h"
#include "Modules/Video/Public/VideoYUVConversion.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Logging/LogAssert.h"

#include <vpx/vp8dx.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numeric>

namespace vpx_types
{
// The reader owns its provider: Open and SetProvider delete the one held before storing another,
// and the last one goes here.
ZeruzVP8Reader::~ZeruzVP8Reader()
{
    delete m_Provider;
}

// Success means the full length was delivered; a short read counts as a failure, as IMkvReader
// demands. The sign checks come before the casts, which would turn a negative position or length
// into a huge unsigned one.
int ZeruzVP8Reader::Read(long long position, long length, unsigned char* buffer)
{
    if (position < 0 || length < 0 || m_Provider == nullptr)
        return -1;
    if (length == 0)
        return 0;
    return m_Provider->ReadAt(static_cast<uint64_t>(position), static_cast<uint64_t>(length), buffer) == static_cast<uint64_t>(length) ? 0 : -1;
}

int ZeruzVP8Reader::Length(long long* total, long long* available)
{
    if (m_Provider == nullptr)
        return -1;
    // The provider's unsigned size is clamped so that it cannot turn negative as a long long.
    // Total and available get the same value, so the parser sees the whole source as present.
    const long long size = static_cast<long long>(std::min<uint64_t>(m_Provider->GetSize(), INT64_MAX));
    if (total != nullptr)
        *total = size;
    if (available != nullptr)
        *available = size;
    return 0;
}

int ZeruzVP8Reader::Open(const char* path, uint64_t offset, uint64_t size)
{
    if (path == nullptr)
        return -1;
    const std::string local = UrlToLocalPath(path);
    size_t letters = 0;
    while (letters < local.size() && std::isalpha(static_cast<unsigned char>(local[letters])))
        ++letters;
    const bool web = letters > 0 && local.compare(letters, 3, "://") == 0;
    delete m_Provider;
    m_Provider = web ? static_cast<VideoDataProvider*>(new VideoDataWebProvider()) : new VideoDataFileProvider();
    return m_Provider->Init(local.c_str(), offset, size) ? 0 : -1;
}

// Takes ownership of the provider. It must not be the one already held, because that one is
// deleted first.
void ZeruzVP8Reader::SetProvider(VideoDataProvider* provider)
{
    delete m_Provider;
    m_Provider = provider;
}
}

namespace
{
const uint32_t kVP80 = 0x30385056;  // 'VP80' as the stream's code

// The codec ID without its leading kind letter and underscore, when
// something follows them.
std::string ShortCodecName(const char* id)
{
    const std::string s = id != nullptr ? id : "";
    // "V_VP9" gives "VP9", while a bare "A_" is returned whole because nothing follows the
    // underscore.
    return s.size() > 2 && s[1] == '_' ? s.substr(2) : s;
}

bool InitDecoder(vpx_codec_ctx_t& context, uint32_t width, uint32_t height)
{
    vpx_codec_dec_cfg_t config{};
    config.threads = 1;
    config.w = width;
    config.h = height;
    // The ABI constant lets the library refuse a caller built against headers that do not match
    // it. On success the context must later go to vpx_codec_destroy, which CloseFile does under
    // the ready flags.
    return vpx_codec_dec_init_ver(&context, vpx_codec_vp8_dx(), &config, 0, VPX_DECODER_ABI_VERSION) == VPX_CODEC_OK;
}

// Decodes one compressed frame and takes its picture, flipped bottom-up.
vpx_image_t* DecodeOne(vpx_codec_ctx_t& context, const std::vector<unsigned char>& data, uint32_t width, uint32_t height)
{
    // libvpx takes an empty buffer as a flush rather than a frame, and its size parameter is an
    // unsigned int, so both cases are refused before the call.
    if (data.empty() || data.size() > 0xffffffffu)
        return nullptr;
    // A key frame carries its own size, and the decoder allocates and
    // decodes that whole picture before the size can be compared: a few
    // hundred bytes claiming 16 000 x 16 000 cost a gigabyte and seconds.
    // So a key frame of another size than the track's is refused unread.
    vpx_codec_stream_info_t stream{};
    // The library checks this field before it fills the structure. Left at zero, the peek would
    // fail and the size test below would be skipped without a sign.
    stream.sz = sizeof(stream);
    if (vpx_codec_peek_stream_info(vpx_codec_vp8_dx(), data.data(), static_cast<unsigned int>(data.size()), &stream) == VPX_CODEC_OK &&
        stream.is_kf && (stream.w != width || stream.h != height))
        return nullptr;
    if (vpx_codec_decode(&context, data.data(), static_cast<unsigned int>(data.size()), nullptr, 0) != VPX_CODEC_OK)
        return nullptr;
    // A null iterator starts the list of decoded pictures. The picture returned belongs to the
    // decoder and holds only until its next decode, so callers copy or convert it before reading
    // on.
    vpx_codec_iter_t iterator = nullptr;
    vpx_image_t* image = vpx_codec_get_frame(&context, &iterator);
    // The caller's images are sized from the track: a stream that changes
    // its size mid-way is not played past the change.
    if (image == nullptr || image->fmt != VPX_IMG_FMT_I420 || image->d_w != width || image->d_h != height)
        return nullptr;
    // Flipping moves no pixels: the plane pointers go to the last row and the strides turn
    // negative. Code that walks these planes has to use signed strides.
    vpx_img_flip(image);
    return image;
}

// Adds up bytes until one is below 255, which ends the number: 255, 255, 10 gives 520, and 255, 0
// gives 255. On success `at` is just past the number; false means the data ran out before an
// ending byte.
bool ReadXiphSize(const unsigned char* data, size_t size, size_t& at, size_t& out)
{
    out = 0;
    while (at < size)
    {
        const unsigned char b = data[at++];
        out += b;
        if (b != 255)
            return true;
    }
    return false;
}

void CopyPlane(const ImageReference& to, int column, const unsigned char* from, int stride, int width, int height)
{
    // The row offset is computed in signed 64 bits because a flipped picture has a negative
    // stride: with a stride of -640, row 2 is read 1280 bytes before `from`. `column` is a byte
    // offset into the destination row.
    for (int row = 0; row < height; ++row)
        std::memcpy(to.GetRowPtr(row) + column, from + static_cast<int64_t>(row) * stride, static_cast<size_t>(width));
}

// Guards CopyPlane, which checks nothing itself. The row bytes are tested as well as the width,
// since the copy writes `width` bytes a row.
bool FitsPlane(const ImageReference* image, int width, int height)
{
    return image != nullptr && image->GetImageData() != nullptr && image->GetWidth() >= width && image->GetHeight() >= height &&
           image->GetRowBytes() >= width;
}
}

VorbisAudioTrack::VorbisAudioTrack()
{
    // info and comment are initialised here so that the destructor can clear them whatever Create
    // managed to do. dsp and block are only zeroed; their ready flags tell whether they need
    // clearing.
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    std::memset(&dsp, 0, sizeof(dsp));
    std::memset(&block, 0, sizeof(block));
}

VorbisAudioTrack::~VorbisAudioTrack()
{
    // Torn down in the reverse of the order of setup: the block refers to the dsp state, and the
    // dsp state to info, so info goes last.
    if (m_BlockReady)
        vorbis_block_clear(&block);
    if (m_DspReady)
        vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
}

// Builds a decoder from the three Vorbis headers in the track's codec private data, or returns
// null. Until release() the unique_ptr owns the track, so an early return clears whatever was set
// up by then. The caller owns the result.
VorbisAudioTrack* VorbisAudioTrack::Create(const mkvparser::Track& track, int index, const std::string& path)
{
    if (std::strncmp(track.GetCodecId(), "A_VORBIS", 8) != 0)
    {
        ErrorStringMsg("Error: Unsupported codec '%s' found in audio track %i of %s", ShortCodecName(track.GetCodecId()).c_str(), index, path.c_str());
        return nullptr;
    }
    std::unique_ptr<VorbisAudioTrack> t(new VorbisAudioTrack());
    t->trackNumber = track.GetNumber();
    t->language = track.GetLanguage();
    size_t size = 0;
    const unsigned char* data = track.GetCodecPrivate(size);
    // The first byte is the number of packets less one, so 2 stands for three headers. Three bytes
    // are the least that can hold it and two sizes.
    if (data == nullptr || size < 3 || data[0] != 2)
        return nullptr;
    // Three headers, Xiph-laced: the first two sizes given, the third the rest.
    size_t at = 1, a = 0, b = 0;
    // The order matters: `at` never exceeds size, and a is checked against size - at before it is
    // subtracted, so no difference wraps round. With size 100 and the bytes 2, 30, 20, at is 3,
    // the headers start at 3, 33 and 53, and the third is 47 long.
    if (!ReadXiphSize(data, size, at, a) || !ReadXiphSize(data, size, at, b) || a > size - at || b > size - at - a)
        return nullptr;
    const size_t c = size - at - a - b;
    unsigned char* headers[3] = {const_cast<unsigned char*>(data + at), const_cast<unsigned char*>(data + at + a), const_cast<unsigned char*>(data + at + a + b)};
    const long sizes[3] = {static_cast<long>(a), static_cast<long>(b), static_cast<long>(c)};
    for (int i = 0; i < 3; ++i)
    {
        ogg_packet packet{};
        packet.packet = headers[i];
        packet.bytes = sizes[i];
        // libvorbis accepts the identification header only in a packet marked as the beginning of
        // the stream, so the first one carries the mark.
        packet.b_o_s = i == 0 ? 1 : 0;
        packet.granulepos = -1;
        // The numbering runs on into DecodeBlock, so audio packets follow the three headers in one
        // sequence.
        packet.packetno = t->packetCount++;
        if (i == 0 && vorbis_synthesis_idheader(&packet) != 1)
            return nullptr;
        if (vorbis_synthesis_headerin(&t->info, &t->comment, &packet) != 0)
            return nullptr;
    }
    if (vorbis_synthesis_init(&t->dsp, &t->info) != 0)
        return nullptr;
    t->m_DspReady = true;
    if (vorbis_block_init(&t->dsp, &t->block) != 0)
        return nullptr;
    t->m_BlockReady = true;
    t->ready = true;
    return t.release();
}

// Appends the block's sound to `samples` as interleaved floats. A failure drops the rest of the
// block but keeps what was already appended, and nothing is reported, so damaged audio does not
// stop the video.
void VorbisAudioTrack::DecodeBlock(const mkvparser::Block& b, mkvparser::IMkvReader* reader)
{
    if (!enabled || !ready)
        return;
    const int channels = info.channels;
    for (int f = 0; f < b.GetFrameCount(); ++f)
    {
        const mkvparser::BlockFrame& frame = b.GetFrame(f);
        if (frame.len <= 0 || frame.len > kMaxVP8FrameBytes)
            return;
        packetBuffer.resize(static_cast<size_t>(frame.len));
        if (frame.Read(reader, packetBuffer.data()) != 0)
            return;
        ogg_packet packet{};
        packet.packet = packetBuffer.data();
        packet.bytes = frame.len;
        packet.granulepos = -1;
        packet.packetno = packetCount++;
        if (vorbis_synthesis(&block, &packet) != 0 || vorbis_synthesis_blockin(&dsp, &block) != 0)
            return;
        float** pcm = nullptr;
        // n counts samples per channel. It is 0 for the first packet after a start or restart,
        // because Vorbis needs the overlap with a following packet before it can give output.
        const int n = vorbis_synthesis_pcmout(&dsp, &pcm);
        if (n < 0)
            return;
        const size_t old = samples.size();
        samples.resize(old + static_cast<size_t>(n) * static_cast<size_t>(channels));
        // pcm is indexed by channel and then by sample, and the queue is interleaved: in stereo,
        // sample 3 of channel 1 lands at old + 3 * 2 + 1 = old + 7.
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < channels; ++j)
                samples[old + static_cast<size_t>(k) * channels + j] = pcm[j][k];
        // Marks the n samples as consumed; without this the next pcmout would hand them out again.
        vorbis_synthesis_read(&dsp, n);
    }
}

// For use after a jump in the stream: drops the decoder's overlap with the old position along with
// the samples still queued from it. The headers stay valid, so decoding can go on at once.
void VorbisAudioTrack::Restart()
{
    if (m_DspReady)
        vorbis_synthesis_restart(&dsp);
    samples.clear();
}

void WebMDemuxer::Reset()
{
    audioTracks.clear();
    // The segment keeps a raw pointer to the reader and so goes first. cluster and blockEntry
    // point into the segment and are cleared with it.
    segment.reset();
    reader.reset();
    cluster = nullptr;
    blockEntry = nullptr;
    frameIndex = 0;
    videoTrack = 0;
    lastTimestamp = 0;
}

void WebMDemuxer::ToFirstCluster()
{
    cluster = segment != nullptr ? segment->GetFirst() : nullptr;
    // A segment without clusters starts at its end-of-stream cluster, so the next read reports the
    // end (1) rather than an error (-1).
    if (cluster == nullptr && segment != nullptr)
        cluster = segment->GetEOS();
    blockEntry = nullptr;
    frameIndex = 0;
    lastTimestamp = 0;
}

// Returns 0 with a frame, 1 at the end of the stream and -1 on failure. After taking a frame it
// walks on to the next video frame or the end, so that the audio blocks in between are decoded in
// the same call. For blocks V0 A1 A2 V3, the first call reads V0, decodes A1 and A2 and stops at
// V3, which the second call reads.
int WebMDemuxer::ReadNextVideoFrame(std::vector<unsigned char>& frame, std::vector<unsigned char>& alpha)
{
    frame.clear();
    alpha.clear();
    if (segment == nullptr || cluster == nullptr)
        return -1;
    bool read = false;
    for (;;)
    {
        if (blockEntry != nullptr && !blockEntry->EOS())
        {
            const mkvparser::Block* block = blockEntry->GetBlock();
            if (block->GetTrackNumber() == videoTrack)
            {
                if (frameIndex < block->GetFrameCount())
                {
                    // This is the next call's frame: frameIndex is not advanced, so the position
                    // stays on it.
                    if (read)
                        return 0;
                    const mkvparser::BlockFrame& f = block->GetFrame(frameIndex++);
                    if (f.len <= 0 || f.len > kMaxVP8FrameBytes)
                        return -1;
                    frame.resize(static_cast<size_t>(f.len));
                    if (f.Read(reader.get(), frame.data()) != 0)
                        return -1;
                    // Set only once the bytes are read, so after a failed read or at the end it
                    // still holds the last good frame's time. Frames laced into one block share
                    // the block's time.
                    lastTimestamp = static_cast<uint64_t>(block->GetTime(cluster));
                    if (blockEntry->GetKind() == mkvparser::BlockEntry::kBlockGroup && blockEntry->HasAdditional())
                    {
                        const long n = blockEntry->GetAdditionalLength();
                        if (n > kMaxVP8FrameBytes)
                            return -1;
                        alpha.resize(static_cast<size_t>(n));
                        if (reader->Read(blockEntry->GetAdditionalPosition(), n, alpha.data()) != 0)
                            return -1;
                    }
                    read = true;
                    continue;
                }
            }
            else
            {
                for (auto& track : audioTracks)
                    if (track != nullptr && track->trackNumber == block->GetTrackNumber())
                        track->DecodeBlock(*block, reader.get());
            }
        }
        // Moving on.
        frameIndex = 0;
        // Tested before the entry, as the end-of-stream cluster has no successor to move to. The
        // position stays here, so a frame already read is returned with 0 and the following call
        // returns 1.
        if (cluster->EOS())
            return read ? 0 : 1;
        if (blockEntry != nullptr && blockEntry->EOS())
        {
            cluster = segment->GetNext(cluster);
            blockEntry = nullptr;
            continue;
        }
        const mkvparser::BlockEntry* next = nullptr;
        const long status = blockEntry == nullptr ? cluster->GetFirst(next) : cluster->GetNext(blockEntry, next);
        if (status < 0)
            return -1;
        // An empty cluster gives a null entry. Putting its end-of-stream entry in place makes the
        // next pass step to the following cluster.
        blockEntry = next != nullptr ? next : cluster->GetEOS();
    }
}

VP8VideoMedia::VP8VideoMedia() = default;

VP8VideoMedia::~VP8VideoMedia()
{
    CloseFile();
}

// While a track is off, DecodeBlock skips its blocks and that sound is not queued; samples already
// queued stay. Tracks that could not be opened are null and are ignored.
void VP8VideoMedia::EnableAudioTrack(uint16_t track, bool enabled)
{
    if (track < m_Demuxer.audioTracks.size() && m_Demuxer.audioTracks[track] != nullptr)
        m_Demuxer.audioTracks[track]->enabled = enabled;
}

// The size of `buffer` is the request, counted in floats over all channels. With 1000 held, a
// buffer of 400 takes 400 and leaves 600, while an empty buffer or one of 2000 comes back with all
// 1000. Callers must look at the size afterwards.
bool VP8VideoMedia::ReadAudioSamples(uint16_t track, std::vector<float>& buffer)
{
    if (!m_Open || track >= m_Demuxer.audioTracks.size() || m_Demuxer.audioTracks[track] == nullptr)
        return false;
    std::vector<float>& held = m_Demuxer.audioTracks[track]->samples;
    if (!buffer.empty() && buffer.size() < held.size())
    {
        const size_t n = buffer.size();
        std::copy(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(n), buffer.begin());
        held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(n));
        return true;
    }
    // The swap hands over the queue without copying; the clear then discards the caller's old
    // contents, which have landed in the queue.
    buffer.swap(held);
    held.clear();
    return true;
}

bool VP8VideoMedia::OpenPath(const char* path, uint64_t offset, uint64_t size, char mode, const MediaAttributes* requested)
{
    if (mode != 'r')
        return false;
    auto reader = std::make_unique<vpx_types::ZeruzVP8Reader>();
    reader->Open(path, offset, size);
    return OpenReader(std::move(reader), path, mode, requested);
}

bool VP8VideoMedia::OpenReader(std::unique_ptr<vpx_types::ZeruzVP8Reader> reader, const char* path, char mode, const MediaAttributes* requested)
{
    if (mode != 'r')
        return false;
    if (m_Open)
        CloseFile();
    m_Path = path != nullptr ? path : "";
    // Has to come before the new reader is stored, since Reset also drops the reader.
    m_Demuxer.Reset();
    m_Demuxer.reader = std::move(reader);
    return OpenDemuxed(m_Path.c_str(), requested);
}

// Estimates the rate from timestamps, reading at most 50 frames or until one reaches one second.
// The read position must be at the start; it is put back there afterwards. With fewer than two
// usable frames `rate` is left as it was.
void VP8VideoMedia::MeasureFrameRate(double& rate)
{
    const std::vector<bool> flags = SaveAndClearAudioFlags();
    int counted = 0;
    uint64_t first = 0, last = 0;
    for (int i = 0; i < 50 && m_Demuxer.lastTimestamp < 1000000000ull; ++i)
    {
        if (m_Demuxer.ReadNextVideoFrame(m_FrameBuffer, m_AlphaBuffer) != 0)
            break;
        const uint64_t t = m_Demuxer.lastTimestamp;
        // Leading frames at time 0 are left out. Frames at 0, 40, 80 and 120 ms count as three,
        // with first 40 and last 120, so the rate is 2 / 0.08 s = 25.
        if (counted == 0 && t == 0)
            continue;
        if (counted == 0)
            first = t;
        last = t;
        ++counted;
    }
    if (counted > 1 && last > first)
        rate = (counted - 1) * 1e9 / static_cast<double>(last - first);
    m_Demuxer.ToFirstCluster();
    RestoreAudioFlags(flags);
}

bool VP8VideoMedia::OpenDemuxed(const char* path, const MediaAttributes* requested)
{
    long long position = 0;
    mkvparser::EBMLHeader header;
    if (header.Parse(m_Demuxer.reader.get(), position) < 0)
    {
        ErrorStringMsg("Error: Unable to read movie header for %s\n\nmkvparser::EBMLHeader::Parse() failed", path);
        m_Demuxer.Reset();
        return false;
    }
    mkvparser::Segment* segment = nullptr;
    if (mkvparser::Segment::CreateInstance(m_Demuxer.reader.get(), position, segment) != 0 || segment == nullptr)
    {
        ErrorStringMsg("Error: Unable to read movie header for %s\n\nmkvparser::Segment::CreateInstance() failed", path);
        m_Demuxer.Reset();
        return false;
    }
    m_Demuxer.segment.reset(segment);
    if (segment->Load() < 0)
    {
        ErrorStringMsg("Error: Unable to read movie header for %s\n\nmkvparser::Segment::Load() failed", path);
        m_Demuxer.Reset();
        return false;
    }

    const mkvparser::Tracks* tracks = segment->GetTracks();
    const mkvparser::Track* video = nullptr;
    std::vector<const mkvparser::Track*> audio;
    double rate = 0.0;
    for (unsigned long i = 0; i < tracks->GetTracksCount(); ++i)
    {
        const mkvparser::Track* t = tracks->GetTrackByIndex(i);
        if (t->GetType() == mkvparser::Track::kVideo && video == nullptr)
        {
            // The first video track wins and later ones are ignored. Without a stated rate, the
            // default duration in nanoseconds gives it: 40 000 000 becomes 25 frames a second.
            video = t;
            rate = t->GetFrameRate();
            if (rate == 0.0 && t->GetDefaultDuration() >= 1)
                rate = 1e9 / static_cast<double>(t->GetDefaultDuration());
        }
        else if (t->GetType() == mkvparser::Track::kAudio)
            audio.push_back(t);
    }
    if (video == nullptr)
    {
        ErrorStringMsg("Error: No video tracks were found in %s", path);
        m_Demuxer.Reset();
        return false;
    }
    if (std::strncmp(video->GetCodecId(), "V_VP8", 5) != 0)
    {
        ErrorStringMsg("Error: Unsupported video codec '%s' found in %s", ShortCodecName(video->GetCodecId()).c_str(), path);
        m_Demuxer.Reset();
        return false;
    }
    m_Demuxer.videoTrack = video->GetNumber();
    m_PixelWidth = static_cast<uint32_t>(video->GetWidth());
    m_PixelHeight = static_cast<uint32_t>(video->GetHeight());
    const uint64_t displayWidth = static_cast<uint64_t>(video->GetDisplayWidth());
    const uint64_t displayHeight = static_cast<uint64_t>(video->GetDisplayHeight());
    const bool trackAlpha = video->GetAlphaMode() != 0;
    const long long duration = segment->GetDuration();
    // A track that Create refuses still takes a slot, as null, so that track numbers seen by the
    // caller match the order of audio tracks in the file.
    for (size_t i = 0; i < audio.size(); ++i)
        m_Demuxer.audioTracks.emplace_back(VorbisAudioTrack::Create(*audio[i], static_cast<int>(i), m_Path));
    m_Demuxer.ToFirstCluster();

    // Written as a negation so that NaN is caught as well. A missing or implausible rate is
    // measured from the frames, which needs the position set by ToFirstCluster above.
    if (!(rate > 0.0 && rate <= 120.0))
    {
        rate = 0.0;
        MeasureFrameRate(rate);
    }
    m_FrameRate = rate;

    if (m_PixelWidth == 0 || m_PixelHeight == 0 || !InitDecoder(m_Decoder, m_PixelWidth, m_PixelHeight))
    {
        // CloseFile resets the demuxer only for an open file, so the flag is raised first.
        m_Open = true;
        CloseFile();
        return false;
    }
    m_DecoderReady = true;
    if (trackAlpha)
    {
        if (!InitDecoder(m_AlphaDecoder, m_PixelWidth, m_PixelHeight))
        {
            m_Open = true;
            CloseFile();
            return false;
        }
        m_AlphaDecoderReady = true;
    }

    const bool splitAlpha = requested != nullptr && (requested->GetAlphaMode() == 1 || requested->GetAlphaMode() == 3) && requested->GetSplitAlpha() == 1;
    m_OutputWidth = m_PixelWidth;
    m_OutputHeight = m_PixelHeight;
    // A split picture carries colour and alpha side by side, so a 1280 wide frame gives 640 wide
    // output. A track with its own alpha stream keeps its full width.
    if (splitAlpha && !trackAlpha)
        m_OutputWidth /= 2;

    // The duration rounded to whole frames, in 64 bits throughout.
    const double e = rate > 0.0 ? std::floor(500000000.0 / rate) : 0.0;
    const double frames = duration < 0 ? 0.0 : std::floor(rate * (static_cast<double>(duration) + e) / 1e9);
    // The bounds keep the cast in range and turn NaN into 0. With a count of 0, SeekToTime refuses
    // to move until ReadAndDecode has met the end of the stream and set the count.
    m_FrameCount = frames > 0.0 && frames < 9.2e18 ? static_cast<uint64_t>(frames) : 0;

    m_Attributes = VP8MediaAttributes();
    m_Attributes.SetSize(m_OutputWidth, m_OutputHeight);
    m_Attributes.SetCrop(0, 0, static_cast<int>(m_OutputWidth), static_cast<int>(m_OutputHeight));
    m_Attributes.SetFrameRate(static_cast<float>(rate));
    if (displayWidth == 0 || displayHeight == 0 || m_PixelWidth == 0 || m_PixelHeight == 0)
        m_Attributes.SetPixelAspectRatio(1, 1);
    else
    {
        // Pixel aspect is the display aspect divided by the stored aspect. For 720 x 576 shown at
        // 1024 x 576 it reduces to 64:45. None of the four sizes is zero here, so the divisor g is
        // not zero either.
        const uint64_t num = displayWidth * m_PixelHeight, den = displayHeight * m_PixelWidth;
        const uint64_t g = std::gcd(num, den);
        m_Attributes.SetPixelAspectRatio(static_cast<uint32_t>(num / g), static_cast<uint32_t>(den / g));
    }
    m_Attributes.SetFrameCount(m_FrameCount);
    if (splitAlpha)
        m_Attributes.SetAlphaMode(requested->GetAlphaMode());
    else
        m_Attributes.SetAlphaMode(trackAlpha ? 1 : 0);
    m_Attributes.SetAudioTrackCount(static_cast<uint16_t>(std::min<size_t>(m_Demuxer.audioTracks.size(), 0xffff)));
    for (uint16_t i = 0; i < m_Attributes.GetAudioTrackCount(); ++i)
    {
        const VorbisAudioTrack* t = m_Demuxer.audioTracks[i].get();
        m_Attributes.SetAudioTrackChannelCount(i, t != nullptr ? static_cast<uint16_t>(t->info.channels) : 0);
        m_Attributes.SetAudioTrackSampleRate(i, t != nullptr ? static_cast<uint32_t>(t->info.rate) : 0);
        m_Attributes.SetAudioTrackLanguage(i, t != nullptr ? t->language : std::string());
    }
    while (segment->LoadCluster() > 1)
    {
    }
    m_Mode = 'r';
    m_Open = true;
    m_MediaTime = 0.0;
    return true;
}

bool VP8VideoMedia::CloseFile()
{
    if (m_Open)
    {
        if (m_Mode == 'r')
        {
            if (m_DecoderReady)
                vpx_codec_destroy(&m_Decoder);
            if (m_AlphaDecoderReady)
                vpx_codec_destroy(&m_AlphaDecoder);
            m_DecoderReady = m_AlphaDecoderReady = false;
        }
        m_Demuxer.Reset();
    }
    else if (m_DecoderReady || m_AlphaDecoderReady)
    {
        if (m_DecoderReady)
            vpx_codec_destroy(&m_Decoder);
        if (m_AlphaDecoderReady)
            vpx_codec_destroy(&m_AlphaDecoder);
        m_DecoderReady = m_AlphaDecoderReady = false;
    }
    m_Attributes = VP8MediaAttributes();
    m_MediaTime = 0.0;
    m_FrameCount = ~uint64_t(0);
    m_Open = false;
    m_Mode = 0;
    return true;
}

// Returns 1 with a picture, 0 at the end of the stream and -1 on failure. The pictures belong to
// the decoders and are overwritten by the next call. m_MediaTime is left for the caller to set.
int VP8VideoMedia::ReadAndDecode(vpx_image_t*& image, vpx_image_t*& alpha, VideoFrameInfo* info)
{
    image = alpha = nullptr;
    const int status = m_Demuxer.ReadNextVideoFrame(m_FrameBuffer, m_AlphaBuffer);
    if (status == 1)
    {
        const int64_t f = TimeToFrame(static_cast<double>(m_Demuxer.lastTimestamp) / 1e9);
        // The last frame read fixes the true length, replacing the estimate made from the
        // duration: a last index of 49 makes the count 50.
        m_FrameCount = static_cast<uint64_t>(std::max<int64_t>(0, f + 1));
        m_Attributes.SetFrameCount(m_FrameCount);
        if (info != nullptr)
        {
            info->frameIndex = f;
            info->time = static_cast<double>(m_Demuxer.lastTimestamp) / 1e9;
        }
        return 0;
    }
    if (status != 0)
        return -1;
    image = DecodeOne(m_Decoder, m_FrameBuffer, m_PixelWidth, m_PixelHeight);
    if (image == nullptr)
        return -1;
    if (m_AlphaDecoderReady)
    {
        // Alpha is a second VP8 stream whose luma plane holds the values, with a decoder of its
        // own. Once that decoder exists, each frame needs alpha bytes: DecodeOne refuses an empty
        // buffer and the read fails.
        alpha = DecodeOne(m_AlphaDecoder, m_AlphaBuffer, m_PixelWidth, m_PixelHeight);
        if (alpha == nullptr)
            return -1;
    }
    return 1;
}

// Reports the frame's own time, then moves m_MediaTime on to where the next frame is due. At 25
// frames a second, a frame at 0.40 s is reported as 0.40 and leaves m_MediaTime at 0.44.
void VP8VideoMedia::FinishFrame(VideoFrameInfo* info)
{
    m_MediaTime = static_cast<double>(m_Demuxer.lastTimestamp) / 1e9;
    if (info != nullptr)
    {
        info->time = m_MediaTime;
        info->frameIndex = TimeToFrame(m_MediaTime);
    }
    m_MediaTime += 1.0 / m_FrameRate;
}

bool VP8VideoMedia::DecodeNextFrameRGBA(const ImageReference* image, VideoFrameInfo* info)
{
    if (!IsOpenForReading() || image == nullptr)
        return false;
    // The conversion walks the destination's size over the planes.
    if (image->GetImageData() == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0 ||
        static_cast<uint32_t>(image->GetWidth()) > m_OutputWidth || static_cast<uint32_t>(image->GetHeight()) > m_PixelHeight)
        return false;
    vpx_image_t* picture = nullptr;
    vpx_image_t* alpha = nullptr;
    if (ReadAndDecode(picture, alpha, info) != 1)
        return false;
    VideoYUVPlanes planes;
    planes.y = picture->planes[VPX_PLANE_Y];
    planes.u = picture->planes[VPX_PLANE_U];
    planes.v = picture->planes[VPX_PLANE_V];
    planes.yStride = picture->stride[VPX_PLANE_Y];
    planes.uStride = picture->stride[VPX_PLANE_U];
    planes.vStride = picture->stride[VPX_PLANE_V];
    const int mode = m_Attributes.GetAlphaMode();
    planes.splitAlpha = mode == 1 || mode == 3;
    if (alpha != nullptr)
    {
        planes.alpha = alpha->planes[VPX_PLANE_Y];
        planes.alphaStride = alpha->stride[VPX_PLANE_Y];
        planes.hasAlphaPlane = true;
    }
    ConvertYUV420ToRGBA(planes, *image);
    FinishFrame(info);
    return true;
}

bool VP8VideoMedia::DecodeNextFrameYUV(const ImageReference* luma, const ImageReference* u, const ImageReference* v, VideoFrameInfo* info)
{
    if (!IsOpenForReading())
        return false;
    vpx_image_t* picture = nullptr;
    vpx_image_t* alpha = nullptr;
    if (ReadAndDecode(picture, alpha, info) != 1)
        return false;
    // Without all three destinations the frame is still decoded and the time moves on, but nothing
    // is copied.
    if (luma != nullptr && u != nullptr && v != nullptr)
    {
        const int w = static_cast<int>(picture->d_w), h = static_cast<int>(picture->d_h);
        // Chroma is rounded up for odd sizes: a width of 5 has 3 chroma columns.
        const int cw = picture->x_chroma_shift != 0 ? (w + 1) / 2 : w;
        const int ch = picture->y_chroma_shift != 0 ? (h + 1) / 2 : h;
        // Alpha goes to the right of the luma in the same image, starting at column w, so that
        // image has to be twice as wide.
        const int lumaWidth = alpha != nullptr ? 2 * w : w;
        if (!FitsPlane(luma, lumaWidth, h) || !FitsPlane(u, cw, ch) || !FitsPlane(v, cw, ch))
            return false;
        CopyPlane(*luma, 0, picture->planes[VPX_PLANE_Y], picture->stride[VPX_PLANE_Y], w, h);
        CopyPlane(*u, 0, picture->planes[VPX_PLANE_U], picture->stride[VPX_PLANE_U], cw, ch);
        CopyPlane(*v, 0, picture->planes[VPX_PLANE_V], picture->stride[VPX_PLANE_V], cw, ch);
        if (alpha != nullptr)
            CopyPlane(*luma, w, alpha->planes[VPX_PLANE_Y], alpha->stride[VPX_PLANE_Y], w, h);
    }
    FinishFrame(info);
    return true;
}

// Turns audio off so that frames can be read without queueing the sound between them. The flags
// returned must go back through RestoreAudioFlags; null tracks are stored as false to keep the
// indexes in step.
std::vector<bool> VP8VideoMedia::SaveAndClearAudioFlags()
{
    std::vector<bool> flags;
    for (auto& t : m_Demuxer.audioTracks)
    {
        flags.push_back(t != nullptr && t->enabled);
        if (t != nullptr)
            t->enabled = false;
    }
    return flags;
}

void VP8VideoMedia::RestoreAudioFlags(const std::vector<bool>& flags)
{
    for (size_t i = 0; i < flags.size() && i < m_Demuxer.audioTracks.size(); ++i)
    {
        VorbisAudioTrack* t = m_Demuxer.audioTracks[i].get();
        if (t == nullptr)
            continue;
        t->enabled = flags[i];
        // The position has moved while the track was off, so its old overlap and samples no longer
        // join up with what comes next.
        if (t->enabled)
            t->Restart();
    }
}

// Moves to the cued key frame when that helps, then decodes up to `lead` seconds before `time`, so
// that the next decode carries on from there. It needs cues, and the target must lie within the
// frame count.
bool VP8VideoMedia::SeekToTime(double time, double lead)
{
    const int64_t target = TimeToFrame(time);
    if (!IsOpenForReading() || target < 0 || static_cast<uint64_t>(target) >= m_FrameCount)
        return false;
    const int64_t current = TimeToFrame(m_MediaTime);
    if (current == target)
        return true;
    mkvparser::Cues* cues = m_Demuxer.segment->GetCues();
    if (cues == nullptr)
        return false;
    const long long ns = static_cast<long long>(time * 1e9);
    // Find looks only at loaded cue points, so they are loaded until one reaches the target time
    // or none is left.
    while (!cues->DoneParsing() && (cues->GetLast() == nullptr || cues->GetLast()->GetTime(m_Demuxer.segment.get()) < ns))
        cues->LoadCuePoint();
    const mkvparser::Track* video = m_Demuxer.segment->GetTracks()->GetTrackByNumber(m_Demuxer.videoTrack);
    const mkvparser::CuePoint* point = nullptr;
    const mkvparser::CuePoint::TrackPosition* position = nullptr;
    if (!cues->Find(ns, video, point, position))
        return false;
    // Cue positions count from the segment's data start, while clusters are looked up by their
    // position in the source.
    const mkvparser::Cluster* cluster = m_Demuxer.segment->FindClusterAt(m_Demuxer.segment->GetDataStart() + position->m_pos);
    if (cluster == nullptr)
        return false;
    // Block numbers in cues start at 1, entries at 0. The clamp keeps the cast in range where long
    // has 32 bits. If the entry is missing or belongs to another track, the cluster's first video
    // key frame is used.
    const mkvparser::BlockEntry* entry = cluster->GetEntry(static_cast<long>(std::min<long long>(position->m_block - 1, 0x7fffffff)));
    if (entry == nullptr || entry->GetBlock()->GetTrackNumber() != m_Demuxer.videoTrack)
    {
        entry = nullptr;
        for (long i = 0; i < cluster->GetEntryCount() && entry == nullptr; ++i)
        {
            const mkvparser::BlockEntry* e = cluster->GetEntry(i);
            if (e->GetBlock()->GetTrackNumber() == m_Demuxer.videoTrack && e->GetBlock()->IsKey())
                entry = e;
        }
    }
    if (entry == nullptr || entry->EOS())
        return false;
    const long long k = entry->GetBlock()->GetTime(cluster);
    const int64_t K = TimeToFrame(static_cast<double>(k) / 1e9 + lead);
    const int64_t T = TimeToFrame(static_cast<double>(ns) / 1e9);
    const double wholeSeconds = std::floor(m_MediaTime);
    // Jumps when going back, when the key frame alone reaches the target, or when it lies past the
    // whole second now playing. At 3.4 s with a target of 10 s, a key frame at 8 s is worth the
    // jump (2 < 10 - 3); for one at 2 s (8 < 7 is false) it is cheaper to decode on from here.
    if (target < current || static_cast<double>(ns - k) < static_cast<double>(ns) - wholeSeconds * 1e9 || K >= T)
    {
        m_Demuxer.cluster = cluster;
        m_Demuxer.blockEntry = entry;
        m_Demuxer.frameIndex = 0;
        m_Demuxer.lastTimestamp = static_cast<uint64_t>(k);
    }
    const std::vector<bool> flags = SaveAndClearAudioFlags();
    if (K >= T)
        m_MediaTime = static_cast<double>(m_Demuxer.lastTimestamp) / 1e9;
    else
    {
        const double stop = time - lead;
        // VP8 frames build on earlier ones, so those in between are decoded and dropped. At 25
        // frames a second, with a target of 2.0 s and no lead, 1.92 goes on (2.00 against 2.02)
        // and 1.96 stops (2.04), leaving the 2.00 frame for the next decode.
        for (;;)
        {
            vpx_image_t* picture = nullptr;
            vpx_image_t* alpha = nullptr;
            if (ReadAndDecode(picture, alpha, nullptr) != 1)
                break;
            m_MediaTime = static_cast<double>(m_Demuxer.lastTimestamp) / 1e9;
            // Half a frame of slack: timestamps in whole milliseconds must
            // not stop the run a frame early.
            if (m_MediaTime + 2.0 / m_FrameRate > stop + 0.5 / m_FrameRate)
                break;
        }
    }
    RestoreAudioFlags(flags);
    return true;
}

// Skipped frames are decoded too, as later ones are predicted from them. Only a negative status
// fails the call: reaching the end is no error, and the time then stays one frame past the last
// one.
bool VP8VideoMedia::SkipFrames(uint64_t count)
{
    if (count == 0)
        return true;
    if (!IsOpenForReading())
        return false;
    const std::vector<bool> flags = SaveAndClearAudioFlags();
    bool ok = true;
    for (uint64_t i = 0; i < count; ++i)
    {
        vpx_image_t* picture = nullptr;
        vpx_image_t* alpha = nullptr;
        const int status = ReadAndDecode(picture, alpha, nullptr);
        if (status < 0)
        {
            ok = false;
            break;
        }
        m_MediaTime = static_cast<double>(m_Demuxer.lastTimestamp) / 1e9 + 1.0 / m_FrameRate;
    }
    RestoreAudioFlags(flags);
    return ok;
}

bool VP8VideoMedia::Rewind()
{
    if (!IsOpenForReading() || m_Demuxer.videoTrack == 0)
        return false;
    const mkvparser::Track* video = m_Demuxer.segment->GetTracks()->GetTrackByNumber(m_Demuxer.videoTrack);
    if (video == nullptr)
        return false;
    const mkvparser::BlockEntry* entry = nullptr;
    video->Seek(0, entry);
    // When the search finds no block, an entry without a cluster leads to the end-of-stream
    // cluster, so the next read reports the end.
    m_Demuxer.cluster = entry != nullptr && entry->GetCluster() != nullptr ? entry->GetCluster() : m_Demuxer.segment->GetEOS();
    m_Demuxer.blockEntry = entry;
    m_Demuxer.frameIndex = 0;
    m_Demuxer.lastTimestamp = 0;
    m_MediaTime = 0.0;
    // Tracks that are off are restarted as well, so none keeps samples from before the rewind.
    for (auto& t : m_Demuxer.audioTracks)
        if (t != nullptr)
            t->Restart();
    return true;
}
