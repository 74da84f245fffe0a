// Fuzz target: any bytes as a WebM clip, demuxed the way the VP8 media reads
// it (header, segment, every block's frames and additions, cue look-ups),
// then opened as media and decoded, seeked and rewound.  Decoding runs only
// for small frame sizes, so a forged track size cannot make every run
// allocate hundreds of megabytes.
#include "Modules/Video/Platform/VideoDataProvider.h"
#include "Modules/Video/WebM/VP8VideoMedia.h"
#include "Runtime/Graphics/Image.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
class FuzzBytes : public VideoDataMemProvider
{
public:
    // assign copies the input into m_Data, so the provider reads its own bytes and not the
    // fuzzer's buffer.
    FuzzBytes(const uint8_t* data, size_t size) { m_Data.assign(data, data + size); }
};

// Returns whether the clip may be decoded: true when the first video track covers at most 65536
// pixels. A clip that fails to parse or has no video track gives false, and the caller then stops
// before it opens any media.
bool Demux(const uint8_t* data, size_t size)
{
    mkvparser::MemoryMkvReader reader(data, size);
    long long position = 0;
    mkvparser::EBMLHeader header;
    // Parse also moves position past the header, and CreateInstance below starts looking for the
    // segment there, so the two calls must keep this order.
    if (header.Parse(&reader, position) < 0)
        return false;
    mkvparser::Segment* raw = nullptr;
    if (mkvparser::Segment::CreateInstance(&reader, position, raw) != 0)
        return false;
    // CreateInstance hands back a raw pointer that the caller must delete; from here on every
    // return frees the segment.
    std::unique_ptr<mkvparser::Segment> segment(raw);
    if (segment->Load() < 0)
        return false;
    std::vector<unsigned char> buffer;
    for (const mkvparser::Cluster* c = segment->GetFirst(); c != nullptr && !c->EOS(); c = segment->GetNext(c))
    {
        const mkvparser::BlockEntry* e = nullptr;
        for (c->GetFirst(e); e != nullptr && !e->EOS(); c->GetNext(e, e))
        {
            const mkvparser::Block* b = e->GetBlock();
            for (int i = 0; i < b->GetFrameCount(); ++i)
            {
                buffer.resize(static_cast<size_t>(b->GetFrame(i).len));
                // The trap kills the process, which the fuzzer records as a crash together with
                // the input that caused it.
                if (b->GetFrame(i).Read(&reader, buffer.data()) != 0)
                    __builtin_trap();  // indexed frames lie inside the source
            }
            if (e->HasAdditional())
            {
                buffer.resize(static_cast<size_t>(e->GetAdditionalLength()));
                if (reader.Read(e->GetAdditionalPosition(), e->GetAdditionalLength(), buffer.data()) != 0)
                    __builtin_trap();
            }
            (void)b->GetTime(c);
        }
    }
    bool small = false;
    for (unsigned long i = 0; i < segment->GetTracks()->GetTracksCount(); ++i)
    {
        const mkvparser::Track* t = segment->GetTracks()->GetTrackByIndex(i);
        if (t->GetType() == mkvparser::Track::kVideo)
        {
            // The product decides, not the sides: a 16x4096 track passes just as a 256x256 one
            // does.
            small = t->GetWidth() * t->GetHeight() <= 256 * 256;
            const mkvparser::BlockEntry* entry = nullptr;
            // Times are in nanoseconds, so this seeks to 0.3 s. The result is ignored, as the call
            // only has to survive forged data.
            t->Seek(300000000, entry);
            if (mkvparser::Cues* cues = segment->GetCues())
            {
                // Each call parses one more cue point and returns false when none is left. Find
                // searches the points loaded so far, so they are all loaded first.
                while (cues->LoadCuePoint())
                {
                }
                const mkvparser::CuePoint* point = nullptr;
                const mkvparser::CuePoint::TrackPosition* where = nullptr;
                cues->Find(200000000, t, point, where);
            }
            break;
        }
    }
    return small;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Demux(data, size))
        return 0;
    auto reader = std::make_unique<vpx_types::ZeruzVP8Reader>();
    reader->SetProvider(new FuzzBytes(data, size));
    VP8VideoMedia media;
    if (!media.OpenReader(std::move(reader), "fuzz.webm", 'r', nullptr))
        return 0;
    const int width = static_cast<int>(media.GetOutputWidth()), height = static_cast<int>(media.GetOutputHeight());
    // The chroma planes are half the size rounded up: a width of 33 gives (33 + 1) / 2 = 17.
    Image y(2 * width, height, kTexFormatAlpha8), u((width + 1) / 2, (height + 1) / 2, kTexFormatAlpha8), v((width + 1) / 2, (height + 1) / 2, kTexFormatAlpha8);
    Image rgba(width, height, kTexFormatRGBA32);
    std::vector<float> samples;
    // Even rounds decode to YUV and odd ones to RGBA, so both outputs take turns on one decoder
    // state. The first frame that fails ends the loop.
    for (int i = 0; i < 12; ++i)
    {
        if (!(i % 2 ? media.DecodeNextFrameRGBA(&rgba, nullptr) : media.DecodeNextFrameYUV(&y, &u, &v, nullptr)))
            break;
        media.ReadAudioSamples(0, samples);
    }
    // These calls run even after the loop stopped early, so they also meet a media whose last
    // decode failed. Their results are ignored.
    media.SeekToTime(0.3, 0.0);
    media.DecodeNextFrameYUV(&y, &u, &v, nullptr);
    media.SkipFrames(2);
    media.Rewind();
    media.DecodeNextFrameRGBA(&rgba, nullptr);
    return 0;
}
