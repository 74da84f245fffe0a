// The WebM demuxer the VP8 media reads through: EBML header, segment info,
// tracks, an index of clusters and their blocks (frames as byte ranges of
// the source, block additions for alpha) and cues, built over libwebm's
// callback parser.  Frame bytes are read on demand through the reader.
// Every size the file states is checked against the source's length before
// anything is allocated or read for it, so a malformed file fails to load
// or ends its stream early and never reads outside the source.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkvparser
{
class IMkvReader
{
public:
    // 0 when exactly `length` bytes at `position` were read, negative else.
    virtual int Read(long long position, long length, unsigned char* buffer) = 0;
    virtual int Length(long long* total, long long* available) = 0;

protected:
    virtual ~IMkvReader() = default;
};

// A reader over bytes the caller keeps alive.
class MemoryMkvReader : public IMkvReader
{
public:
    MemoryMkvReader(const unsigned char* data, size_t size) : m_Data(data), m_Size(size) {}
    int Read(long long position, long length, unsigned char* buffer) override;
    int Length(long long* total, long long* available) override;

private:
    const unsigned char* m_Data;
    size_t m_Size;
};

// Largest frame size the demuxer hands out (pixels a side).
constexpr uint64_t kMaxFrameDimension = 8192;

struct EBMLHeader
{
    long long m_version = 1;
    long long m_readVersion = 1;
    long long m_maxIdLength = 4;
    long long m_maxSizeLength = 8;
    std::string m_docType;
    long long m_docTypeVersion = 1;
    long long m_docTypeReadVersion = 1;

    // 0 on success with `position` at the element after the header.
    long long Parse(IMkvReader* reader, long long& position);
};

class Cluster;
class Segment;

struct BlockFrame
{
    long long pos = 0;
    long len = 0;
    long Read(IMkvReader* reader, unsigned char* buffer) const;
};

class Block
{
public:
    long long GetTrackNumber() const { return m_Track; }
    int GetFrameCount() const { return static_cast<int>(m_Frames.size()); }
    const BlockFrame& GetFrame(int index) const { return m_Frames[static_cast<size_t>(index)]; }
    // Nanoseconds, from the cluster's time, the block's offset and the scale.
    long long GetTime(const Cluster* cluster) const;
    bool IsKey() const { return m_Key; }

private:
    friend class SegmentIndexer;
    friend class Segment;
    long long m_Track = 0;
    int16_t m_Timecode = 0;
    bool m_Key = false;
    std::vector<BlockFrame> m_Frames;
};

class BlockEntry
{
public:
    enum Kind { kBlockEOS, kBlockSimple, kBlockGroup };
    Kind GetKind() const { return m_Kind; }
    bool EOS() const { return m_Kind == kBlockEOS; }
    const Block* GetBlock() const { return &m_Block; }
    const Cluster* GetCluster() const { return m_Cluster; }
    long GetIndex() const { return m_Index; }
    // The first block addition with id 1 (the alpha frame) of a block group.
    bool HasAdditional() const { return m_AdditionalLength > 0; }
    long long GetAdditionalPosition() const { return m_AdditionalPosition; }
    long GetAdditionalLength() const { return m_AdditionalLength; }

private:
    friend class SegmentIndexer;
    friend class Segment;
    friend class Cluster;
    Kind m_Kind = kBlockEOS;
    Block m_Block;
    const Cluster* m_Cluster = nullptr;
    long m_Index = 0;
    long long m_AdditionalPosition = 0;
    long m_AdditionalLength = 0;
};

class Cluster
{
public:
    // The end-of-stream cluster after the last one answers true.
    bool EOS() const { return m_Segment == nullptr; }
    long long GetTimeCode() const { return m_Timecode; }
    long long GetTime() const;
    long long GetPosition() const { return m_Position; }
    const Segment* GetSegment() const { return m_Segment; }
    long GetEntryCount() const { return static_cast<long>(m_Entries.size()); }
    // 0, with null when the cluster has no entries.
    long GetFirst(const BlockEntry*& entry) const;
    // 0, with the cluster's end-of-stream entry after the last block.
    long GetNext(const BlockEntry* current, const BlockEntry*& next) const;
    const BlockEntry* GetEntry(long index) const;
    const BlockEntry* GetEOS() const { return &m_EOS; }

private:
    friend class SegmentIndexer;
    friend class Segment;
    const Segment* m_Segment = nullptr;
    long long m_Position = -1;
    long long m_Timecode = 0;
    std::vector<BlockEntry> m_Entries;
    BlockEntry m_EOS;
};

class Track
{
public:
    enum Type { kVideo = 1, kAudio = 2 };
    long GetType() const { return m_Type; }
    long long GetNumber() const { return m_Number; }
    const char* GetCodecId() const { return m_CodecId.c_str(); }
    const unsigned char* GetCodecPrivate(size_t& size) const;
    unsigned long long GetDefaultDuration() const { return m_DefaultDuration; }
    const char* GetLanguage() const { return m_Language.c_str(); }
    // Video
    long long GetWidth() const { return m_Width; }
    long long GetHeight() const { return m_Height; }
    long long GetDisplayWidth() const { return m_DisplayWidth; }
    long long GetDisplayHeight() const { return m_DisplayHeight; }
    double GetFrameRate() const { return m_FrameRate; }
    unsigned long long GetAlphaMode() const { return m_AlphaMode; }
    // Audio
    long long GetChannels() const { return m_Channels; }
    double GetSamplingRate() const { return m_SamplingRate; }
    // The first block of this track at or after `timeNs` (its key frame when
    // it is a video track), searched from the segment's first cluster; the
    // segment's end-of-stream entry when there is none.
    long Seek(long long timeNs, const BlockEntry*& result) const;

private:
    friend class SegmentIndexer;
    friend class Segment;
    const Segment* m_Segment = nullptr;
    long m_Type = 0;
    long long m_Number = 0;
    std::string m_CodecId;
    std::vector<unsigned char> m_CodecPrivate;
    unsigned long long m_DefaultDuration = 0;
    std::string m_Language;
    long long m_Width = 0, m_Height = 0, m_DisplayWidth = 0, m_DisplayHeight = 0;
    double m_FrameRate = 0.0;
    unsigned long long m_AlphaMode = 0;
    long long m_Channels = 0;
    double m_SamplingRate = 0.0;
};

class Tracks
{
public:
    unsigned long GetTracksCount() const { return static_cast<unsigned long>(m_Tracks.size()); }
    const Track* GetTrackByIndex(unsigned long index) const { return index < m_Tracks.size() ? &m_Tracks[index] : nullptr; }
    const Track* GetTrackByNumber(long long number) const;

private:
    friend class SegmentIndexer;
    friend class Segment;
    std::vector<Track> m_Tracks;
};

class CuePoint
{
public:
    struct TrackPosition
    {
        long long m_track = 0;
        long long m_pos = 0;    // cluster position from the segment's data start
        long long m_block = 1;  // 1-based block number in the cluster
    };
    long long GetTimeCode() const { return m_Timecode; }
    long long GetTime(const Segment* segment) const;
    const TrackPosition* Find(const Track* track) const;

private:
    friend class SegmentIndexer;
    friend class Segment;
    long long m_Timecode = 0;
    std::vector<TrackPosition> m_Positions;
};

class Cues
{
public:
    bool DoneParsing() const { return m_Loaded >= m_Points.size(); }
    // Makes the next parsed cue point visible; false when none is left.
    bool LoadCuePoint();
    const CuePoint* GetLast() const { return m_Loaded == 0 ? nullptr : &m_Points[m_Loaded - 1]; }
    long GetCount() const { return static_cast<long>(m_Loaded); }
    // The last loaded cue point at or before `timeNs` with a position for
    // the track (the first one when `timeNs` is before all of them).
    bool Find(long long timeNs, const Track* track, const CuePoint*& point, const CuePoint::TrackPosition*& position) const;

private:
    friend class SegmentIndexer;
    friend class Segment;
    const Segment* m_Segment = nullptr;
    std::vector<CuePoint> m_Points;
    size_t m_Loaded = 0;
};

class Segment
{
public:
    ~Segment();
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;

    // 0 and a new segment when a segment element starts at `position`.
    static long long CreateInstance(IMkvReader* reader, long long position, Segment*& segment);
    // Parses the whole segment's structure; 0 on success.  Damage after the
    // first cluster ends the stream there rather than failing the load.
    long Load();
    // The clusters are all indexed by `Load`: nothing is left to load.
    long LoadCluster() { return 0; }

    IMkvReader* GetReader() const { return m_Reader; }
    const Tracks* GetTracks() const { return &m_Tracks; }
    const Cues* GetCues() const { return m_HasCues ? &m_Cues : nullptr; }
    Cues* GetCues() { return m_HasCues ? &m_Cues : nullptr; }
    // Nanoseconds, -1 when the file gives none.
    long long GetDuration() const { return m_Duration; }
    unsigned long long GetTimeCodeScale() const { return m_TimecodeScale; }
    long long GetDataStart() const { return m_DataStart; }

    // Null without clusters.
    const Cluster* GetFirst() const { return m_Clusters.empty() ? nullptr : &m_Clusters.front(); }
    // The end-of-stream cluster after the last one.
    const Cluster* GetNext(const Cluster* current) const;
    const Cluster* GetEOS() const { return &m_EOS; }
    const Cluster* FindClusterAt(long long position) const;
    long GetClusterCount() const { return static_cast<long>(m_Clusters.size()); }

private:
    friend class SegmentIndexer;
    Segment(IMkvReader* reader, long long position) : m_Reader(reader), m_Start(position) {}

    IMkvReader* m_Reader;
    long long m_Start;
    long long m_DataStart = 0;
    unsigned long long m_TimecodeScale = 1000000;
    long long m_Duration = -1;
    Tracks m_Tracks;
    Cues m_Cues;
    bool m_HasCues = false;
    std::vector<Cluster> m_Clusters;
    Cluster m_EOS;
};
}
