/*
 * Builds an in-memory index of a WebM or Matroska source and answers seeks and walks from it.
 * EBMLHeader::Parse checks the file header and yields the segment's position,
 * Segment::CreateInstance confirms the segment id there, and Segment::Load runs the webm parser
 * over the source with SegmentIndexer as its callback. The index holds tracks, cues, clusters and
 * block entries; frames are kept as positions and lengths, and BlockFrame::Read fetches their
 * bytes later. Entries, clusters and tracks point at one another, so those links are made once the
 * parse has ended and the vectors no longer grow.
 */
#include "Modules/Video/WebM/MkvParser.h"

#include <webm/callback.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mkvparser
{
namespace
{
// Parser statuses of our own (positive codes belong to the caller).
constexpr int32_t kStopAtSegment = 1;
constexpr int32_t kReadFailed = 2;
// An element or frame runs past the source's end. Load still keeps what was indexed before it if
// there is a track and a cluster.
constexpr int32_t kPastTheSource = 3;
// Unlike the other failures, this one makes Load refuse the file even when clusters were already
// indexed.
constexpr int32_t kBadDimensions = 4;

// Timecode x scale, saturated: no file's numbers make a time wrap.
long long ScaledTime(long long timecode, unsigned long long scale)
{
    // A block may lie before its cluster's time: cluster 3 with block -5 sums to -2 and counts as
    // time 0.
    if (timecode <= 0)
        return 0;
    unsigned long long out = 0;
    // Two limits are tested: the unsigned product may overflow, or it may fit 64 bits and still be
    // too large for the signed result. Timecode 1500 at scale 1000000 gives 1500000000 ns, or 1.5
    // s.
    if (__builtin_mul_overflow(static_cast<unsigned long long>(timecode), scale, &out) || out > static_cast<unsigned long long>(INT64_MAX))
        return INT64_MAX;
    return static_cast<long long>(out);
}

// Gives -1 for a null reader, a failed query or an unknown total, so callers need a single test
// before they build a ReaderAdapter.
long long SourceLength(IMkvReader* reader)
{
    long long total = -1, available = -1;
    if (reader == nullptr || reader->Length(&total, &available) < 0 || total < 0)
        return -1;
    return total;
}

// The parser's byte source: the media's reader from a position, skipping
// without reading, never past the source's length.
class ReaderAdapter : public webm::Reader
{
public:
    // The length must not be negative, since it is cast to unsigned. The reader is borrowed and
    // has to outlive the adapter.
    ReaderAdapter(IMkvReader* reader, long long length) : m_Reader(reader), m_Length(static_cast<uint64_t>(length)) {}

    webm::Status Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* actual) override
    {
        *actual = 0;
        // This cannot wrap: both Read and Skip advance the position by at most what is left.
        const uint64_t left = m_Length - m_Position;
        if (left == 0)
            return webm::Status(webm::Status::kEndOfFile);
        // One call delivers at most 1 MiB, so the count also fits a 32-bit long. A request for 3
        // MiB gets the first 1 MiB and reports kOkPartial.
        const uint64_t n = std::min<uint64_t>(count, std::min<uint64_t>(left, 1u << 20));
        if (m_Reader->Read(static_cast<long long>(m_Position), static_cast<long>(n), buffer) != 0)
            return webm::Status(kReadFailed);
        // The position moves after the read has succeeded, so a failed read leaves it in place.
        m_Position += n;
        *actual = n;
        return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }

    // Moves the position without touching the media, which is what lets Load pass over frame data
    // cheaply. No 1 MiB cap is needed because nothing is copied.
    webm::Status Skip(std::uint64_t count, std::uint64_t* actual) override
    {
        *actual = 0;
        const uint64_t left = m_Length - m_Position;
        if (left == 0)
            return webm::Status(webm::Status::kEndOfFile);
        const uint64_t n = std::min(count, left);
        m_Position += n;
        *actual = n;
        return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }

    // Counts from the source's first byte, so the positions the parser reports can be compared
    // with the length and stored as read offsets.
    std::uint64_t Position() const override { return m_Position; }

private:
    IMkvReader* m_Reader;
    uint64_t m_Length;
    uint64_t m_Position = 0;
};

// Refuses any element whose stated size runs past the source before the
// parser reads (and allocates) its body.
// The segment and its clusters may run past a cut source: their children are
// checked one by one and the stream ends at the cut.
webm::Status CheckElementSize(const webm::ElementMetadata& metadata, uint64_t length)
{
    if (metadata.size == webm::kUnknownElementSize || metadata.id == webm::Id::kSegment || metadata.id == webm::Id::kCluster)
        return webm::Status(webm::Status::kOkCompleted);
    // Subtracting from the length, term by term, avoids a sum that a huge stated size could wrap.
    // With length 100, position 40 and header 2, a size of 58 passes and 59 is refused.
    if (metadata.position == webm::kUnknownElementPosition || metadata.position > length || metadata.header_size > length - metadata.position ||
        metadata.size > length - metadata.position - metadata.header_size)
        return webm::Status(kPastTheSource);
    return webm::Status(webm::Status::kOkCompleted);
}

// Collects the EBML header and stops the parse at the segment, so the segment's contents are not
// parsed here.
class HeaderReader : public webm::Callback
{
public:
    explicit HeaderReader(uint64_t length) : m_Length(length) {}

    webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        if (metadata.id == webm::Id::kSegment)
        {
            // Parse hands this position out, and CreateInstance expects the segment's id bytes
            // exactly there.
            m_SegmentPosition = static_cast<long long>(metadata.position);
            return webm::Status(kStopAtSegment);
        }
        return CheckElementSize(metadata, m_Length);
    }

    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml& ebml) override
    {
        m_Ebml = ebml;
        m_Seen = true;
        return webm::Status(webm::Status::kOkCompleted);
    }

    uint64_t m_Length;
    webm::Ebml m_Ebml;
    // Tells a header that was read from a default-built one when the segment comes first.
    bool m_Seen = false;
    long long m_SegmentPosition = -1;
};
}

int MemoryMkvReader::Read(long long position, long length, unsigned char* buffer)
{
    // The read is all or nothing: with 10 bytes, position 8 and length 2 succeeds, while length 3
    // returns -1 and copies nothing. Position 10 with length 0 is allowed. Comparing with the
    // remainder avoids overflow in position plus length.
    if (position < 0 || length < 0 || static_cast<unsigned long long>(position) > m_Size || static_cast<unsigned long long>(length) > m_Size - static_cast<size_t>(position))
        return -1;
    if (length > 0)
        std::memcpy(buffer, m_Data + position, static_cast<size_t>(length));
    return 0;
}

// Total and available are equal because the whole source is in memory; either pointer may be null.
int MemoryMkvReader::Length(long long* total, long long* available)
{
    if (total != nullptr)
        *total = static_cast<long long>(m_Size);
    if (available != nullptr)
        *available = static_cast<long long>(m_Size);
    return 0;
}

// Returns 0 with the segment's position, or -1 with position unchanged. The parse starts at byte 0
// whatever position held on entry.
long long EBMLHeader::Parse(IMkvReader* reader, long long& position)
{
    const long long length = SourceLength(reader);
    if (length <= 0)
        return -1;
    ReaderAdapter source(reader, length);
    HeaderReader header(static_cast<uint64_t>(length));
    webm::WebmParser parser;
    const webm::Status status = parser.Feed(&header, &source);
    // Stopping at the segment is the success case here. A source that ends earlier, or a segment
    // with no EBML header before it, is refused.
    if (status.code != kStopAtSegment || !header.m_Seen)
        return -1;
    const webm::Ebml& e = header.m_Ebml;
    // Elements absent from the file give the library's default values, so the limits below apply
    // to them too.
    m_version = static_cast<long long>(e.ebml_version.value());
    m_readVersion = static_cast<long long>(e.ebml_read_version.value());
    m_maxIdLength = static_cast<long long>(e.ebml_max_id_length.value());
    m_maxSizeLength = static_cast<long long>(e.ebml_max_size_length.value());
    m_docType = e.doc_type.value();
    m_docTypeVersion = static_cast<long long>(e.doc_type_version.value());
    m_docTypeReadVersion = static_cast<long long>(e.doc_type_read_version.value());
    if (m_readVersion > 1 || m_maxIdLength > 4 || m_maxSizeLength > 8 || (m_docType != "webm" && m_docType != "matroska"))
        return -1;
    position = header.m_SegmentPosition;
    return 0;
}

// The buffer must hold len bytes. An empty frame succeeds without calling the reader, and a reader
// failure of whatever code becomes -1.
long BlockFrame::Read(IMkvReader* reader, unsigned char* buffer) const
{
    if (reader == nullptr || buffer == nullptr || pos < 0 || len < 0)
        return -1;
    if (len == 0)
        return 0;
    return reader->Read(pos, len, buffer) == 0 ? 0 : -1;
}

long long Block::GetTime(const Cluster* cluster) const
{
    if (cluster == nullptr || cluster->EOS())
        return 0;
    // Block timecodes are relative to their cluster: cluster 5000 and block -20 give 4980, which
    // at scale 1000000 is 4.98 s in nanoseconds.
    return ScaledTime(cluster->GetTimeCode() + m_Timecode, cluster->GetSegment()->GetTimeCodeScale());
}

// Fills a Segment while the parser runs. Begin callbacks open an entry, OnFrame adds frames to it,
// and end callbacks close it; Finish must follow the parse to set the links and sort the cues.
class SegmentIndexer : public webm::Callback
{
public:
    SegmentIndexer(Segment& segment, uint64_t length) : m_Segment(segment), m_Length(length) {}

    webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        // The size check comes first, so an addition recorded below has already been checked
        // against the source's length.
        const webm::Status size = CheckElementSize(metadata, m_Length);
        if (!size.completed_ok())
            return size;
        if (metadata.id == webm::Id::kBlockAdditional && m_Entry != nullptr && m_Entry->m_Kind == BlockEntry::kBlockGroup)
        {
            // Alpha frames are read when they are decoded, like the frames.
            m_Additions.push_back({static_cast<long long>(metadata.position + metadata.header_size), static_cast<long>(metadata.size)});
            *action = webm::Action::kSkip;
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSegmentBegin(const webm::ElementMetadata& metadata, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        if (m_SegmentSeen)
        {
            // One segment only: what follows the first is not played.
            return webm::Status(kStopAtSegment);
        }
        m_SegmentSeen = true;
        // The first byte after the segment's header. Matroska cue positions count from here, while
        // cluster positions in this index count from the start of the source.
        m_Segment.m_DataStart = static_cast<long long>(metadata.position + metadata.header_size);
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override
    {
        const uint64_t scale = info.timecode_scale.value();
        // The scale is settled before the duration, which is given in its ticks: 2500 ticks at
        // 1000000 ns make 2.5 s. A zero scale falls back to one millisecond per tick.
        m_Segment.m_TimecodeScale = scale == 0 ? 1000000 : scale;
        if (info.duration.is_present())
        {
            const double ns = info.duration.value() * static_cast<double>(m_Segment.m_TimecodeScale);
            // A duration beyond about 290 years is no duration.
            m_Segment.m_Duration = std::isfinite(ns) && ns >= 0.0 && ns < 9.2e18 ? static_cast<long long>(ns) : -1;
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override
    {
        Track t;
        t.m_Segment = &m_Segment;
        t.m_Type = static_cast<long>(entry.track_type.value());
        t.m_Number = static_cast<long long>(entry.track_number.value());
        t.m_CodecId = entry.codec_id.value();
        t.m_CodecPrivate = entry.codec_private.value();
        t.m_DefaultDuration = entry.default_duration.value();
        t.m_Language = entry.language.is_present() ? entry.language.value() : std::string();
        if (entry.video.is_present())
        {
            const webm::Video& v = entry.video.value();
            // Either side over the limit ends the parse, and Load then refuses the whole file, not
            // just this track.
            if (v.pixel_width.value() > kMaxFrameDimension || v.pixel_height.value() > kMaxFrameDimension)
                return webm::Status(kBadDimensions);
            t.m_Width = static_cast<long long>(v.pixel_width.value());
            t.m_Height = static_cast<long long>(v.pixel_height.value());
            // Display sizes only enter the aspect ratio: any 32-bit value will do.
            t.m_DisplayWidth = static_cast<long long>(std::min<uint64_t>(v.display_width.is_present() ? v.display_width.value() : v.pixel_width.value(), 0xffffffffu));
            t.m_DisplayHeight = static_cast<long long>(std::min<uint64_t>(v.display_height.is_present() ? v.display_height.value() : v.pixel_height.value(), 0xffffffffu));
            // A missing or non-finite rate is stored as 0.
            t.m_FrameRate = v.frame_rate.is_present() && std::isfinite(v.frame_rate.value()) ? v.frame_rate.value() : 0.0;
            t.m_AlphaMode = v.alpha_mode.value();
        }
        if (entry.audio.is_present())
        {
            const webm::Audio& a = entry.audio.value();
            t.m_Channels = static_cast<long long>(std::min<uint64_t>(a.channels.value(), 255));
            t.m_SamplingRate = std::isfinite(a.sampling_frequency.value()) ? a.sampling_frequency.value() : 0.0;
        }
        m_Segment.m_Tracks.m_Tracks.push_back(std::move(t));
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnCuePoint(const webm::ElementMetadata&, const webm::CuePoint& cue) override
    {
        CuePoint point;
        // Half the signed range is left free, so that adding an offset such as the segment's data
        // start to a capped value does not overflow.
        point.m_Timecode = static_cast<long long>(std::min<uint64_t>(cue.time.value(), INT64_MAX / 2));
        for (const auto& p : cue.cue_track_positions)
        {
            CuePoint::TrackPosition position;
            position.m_track = static_cast<long long>(p.value().track.value());
            position.m_pos = static_cast<long long>(std::min<uint64_t>(p.value().cluster_position.value(), INT64_MAX / 2));
            position.m_block = static_cast<long long>(std::min<uint64_t>(p.value().block_number.value(), INT64_MAX / 2));
            point.m_Positions.push_back(position);
        }
        m_Segment.m_Cues.m_Points.push_back(std::move(point));
        m_Segment.m_HasCues = true;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnClusterBegin(const webm::ElementMetadata& metadata, const webm::Cluster& cluster, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        Cluster c;
        c.m_Segment = &m_Segment;
        // Position of the cluster element itself, header included; FindClusterAt matches this
        // value.
        c.m_Position = static_cast<long long>(metadata.position);
        // The cap leaves room to add a block's relative timecode in Block::GetTime.
        c.m_Timecode = static_cast<long long>(std::min<uint64_t>(cluster.timecode.value(), INT64_MAX / 4));
        // This may move the earlier clusters in memory, which is why entries get their cluster
        // pointers in Finish and not here.
        m_Segment.m_Clusters.push_back(std::move(c));
        m_InCluster = true;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnClusterEnd(const webm::ElementMetadata&, const webm::Cluster&) override
    {
        m_InCluster = false;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        StartEntry(BlockEntry::kBlockSimple, block);
        // A simple block carries its own key flag; for a block group the flag is worked out when
        // the group ends.
        if (m_Entry != nullptr)
            m_Entry->m_Block.m_Key = block.is_key_frame;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockEnd(const webm::ElementMetadata&, const webm::SimpleBlock&) override
    {
        // Clearing the entry marks the block as complete. If the parse breaks off before this,
        // InBlock stays true and Finish drops the entry.
        m_Entry = nullptr;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockGroupBegin(const webm::ElementMetadata&, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        m_Additions.clear();
        // Set before the cluster test below, so the group counts as open even when it makes no
        // entry.
        m_GroupOpen = true;
        m_Entry = nullptr;
        if (!m_InCluster || m_Segment.m_Clusters.empty())
            return webm::Status(webm::Status::kOkCompleted);
        // The block's header arrives later; the entry exists from here so the
        // additions seen before it are kept.
        m_Segment.m_Clusters.back().m_Entries.emplace_back();
        m_Entry = &m_Segment.m_Clusters.back().m_Entries.back();
        m_Entry->m_Kind = BlockEntry::kBlockGroup;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block, webm::Action* action) override
    {
        *action = webm::Action::kRead;
        if (m_Entry != nullptr && m_Entry->m_Kind == BlockEntry::kBlockGroup)
        {
            m_Entry->m_Block.m_Track = static_cast<long long>(std::min<uint64_t>(block.track_number, INT64_MAX));
            m_Entry->m_Block.m_Timecode = block.timecode;
            // A second block in the same group replaces the first one's frames.
            m_Entry->m_Block.m_Frames.clear();
            // The stated count merely sizes the reservation and is held to 0..256, so a bad count
            // cannot ask for a huge or negative amount.
            m_Entry->m_Block.m_Frames.reserve(static_cast<size_t>(std::max(0, std::min(block.num_frames, 256))));
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockGroupEnd(const webm::ElementMetadata&, const webm::BlockGroup& group) override
    {
        if (m_Entry != nullptr && m_Entry->m_Kind == BlockEntry::kBlockGroup)
        {
            // A group that refers to no other block can be decoded by itself, so it counts as a
            // key frame.
            m_Entry->m_Block.m_Key = group.references.empty();
            if (group.additions.is_present())
            {
                // Additions were recorded in file order and pair with the parsed list by index.
                // The first non-empty one with id 1 is taken: with ids 4 and 1, the second
                // position is stored.
                const auto& mores = group.additions.value().block_mores;
                for (size_t i = 0; i < mores.size() && i < m_Additions.size(); ++i)
                    if (mores[i].value().id.value() == 1 && m_Additions[i].second > 0)
                    {
                        m_Entry->m_AdditionalPosition = m_Additions[i].first;
                        m_Entry->m_AdditionalLength = m_Additions[i].second;
                        break;
                    }
            }
            // A group without a block holds nothing to play.
            if (m_Entry->m_Block.m_Frames.empty())
                m_Segment.m_Clusters.back().m_Entries.pop_back();
        }
        // The entry may just have been removed above, so the pointer has to be dropped here.
        m_Entry = nullptr;
        m_GroupOpen = false;
        m_Additions.clear();
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader, std::uint64_t* remaining) override
    {
        // The parser checked the frame against its block; the block was
        // checked against the source.  Check again: nothing past the end.
        if (metadata.position > m_Length || metadata.size > m_Length - metadata.position || metadata.size > 0x7fffffff)
            return webm::Status(kPastTheSource);
        // A laced block adds one record for each of its frames. Frames of a block outside a
        // cluster have no entry and are passed over.
        if (m_Entry != nullptr)
            m_Entry->m_Block.m_Frames.push_back({static_cast<long long>(metadata.position), static_cast<long>(metadata.size)});
        // The base class skips the frame's bytes through ReaderAdapter::Skip, so no frame data is
        // loaded while indexing.
        return webm::Callback::OnFrame(metadata, reader, remaining);
    }

    // Ends the last entry when it was cut off mid-block.
    void Finish(bool stoppedInBlock)
    {
        if (stoppedInBlock && !m_Segment.m_Clusters.empty() && !m_Segment.m_Clusters.back().m_Entries.empty() &&
            (m_Entry != nullptr || m_GroupOpen))
            m_Segment.m_Clusters.back().m_Entries.pop_back();
        // The vectors have their final size now, so addresses into them stay valid. With 5 entries
        // the indexes run 0 to 4 and the end entry gets 5; Cluster::GetNext relies on this
        // numbering.
        for (Cluster& c : m_Segment.m_Clusters)
        {
            for (size_t i = 0; i < c.m_Entries.size(); ++i)
            {
                c.m_Entries[i].m_Cluster = &c;
                c.m_Entries[i].m_Index = static_cast<long>(i);
            }
            c.m_EOS.m_Kind = BlockEntry::kBlockEOS;
            c.m_EOS.m_Cluster = &c;
            c.m_EOS.m_Index = static_cast<long>(c.m_Entries.size());
        }
        // Empty clusters give no entries; they are kept so cue positions
        // still find their neighbours.
        std::stable_sort(m_Segment.m_Cues.m_Points.begin(), m_Segment.m_Cues.m_Points.end(),
            [](const CuePoint& a, const CuePoint& b) { return a.m_Timecode < b.m_Timecode; });
        // Cues::Find returns false while this pointer is null, and its early stop needs the time
        // order made by the sort above. Points with equal times keep their file order.
        m_Segment.m_Cues.m_Segment = &m_Segment;
    }

    bool HasTracks() const { return !m_Segment.m_Tracks.m_Tracks.empty(); }
    bool HasClusters() const { return !m_Segment.m_Clusters.empty(); }
    bool InBlock() const { return m_Entry != nullptr || m_GroupOpen; }

private:
    void StartEntry(BlockEntry::Kind kind, const webm::Block& block)
    {
        // Cleared first, so that a block outside a cluster does not add its frames to an older
        // entry.
        m_Entry = nullptr;
        if (!m_InCluster || m_Segment.m_Clusters.empty())
            return;
        m_Segment.m_Clusters.back().m_Entries.emplace_back();
        m_Entry = &m_Segment.m_Clusters.back().m_Entries.back();
        m_Entry->m_Kind = kind;
        m_Entry->m_Block.m_Track = static_cast<long long>(std::min<uint64_t>(block.track_number, INT64_MAX));
        m_Entry->m_Block.m_Timecode = block.timecode;
        m_Entry->m_Block.m_Frames.reserve(static_cast<size_t>(std::max(0, std::min(block.num_frames, 256))));
    }

    Segment& m_Segment;
    uint64_t m_Length;
    bool m_SegmentSeen = false;
    bool m_InCluster = false;
    bool m_GroupOpen = false;
    // Points into the last cluster's entry vector and is null between blocks; adding another entry
    // could leave it dangling.
    BlockEntry* m_Entry = nullptr;
    // Data position and size of the additions seen in the open block group.
    std::vector<std::pair<long long, long>> m_Additions;
};

long long Cluster::GetTime() const
{
    if (m_Segment == nullptr)
        return -1;
    return ScaledTime(m_Timecode, m_Segment->GetTimeCodeScale());
}

// An empty cluster gives a null entry and still returns 0, whereas GetNext ends with the end
// entry.
long Cluster::GetFirst(const BlockEntry*& entry) const
{
    entry = m_Entries.empty() ? nullptr : &m_Entries.front();
    return 0;
}

long Cluster::GetNext(const BlockEntry* current, const BlockEntry*& next) const
{
    // A null entry returns -1. The end entry, or one from another cluster, returns 0, and in these
    // cases next is the end entry.
    if (current == nullptr || current->m_Cluster != this || current->EOS())
    {
        next = &m_EOS;
        return current == nullptr ? -1 : 0;
    }
    const size_t index = static_cast<size_t>(current->m_Index) + 1;
    next = index < m_Entries.size() ? &m_Entries[index] : &m_EOS;
    return 0;
}

const BlockEntry* Cluster::GetEntry(long index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Entries.size())
        return nullptr;
    return &m_Entries[static_cast<size_t>(index)];
}

// The bytes stay owned by the track; without any, the result is null and size is 0.
const unsigned char* Track::GetCodecPrivate(size_t& size) const
{
    size = m_CodecPrivate.size();
    return m_CodecPrivate.empty() ? nullptr : m_CodecPrivate.data();
}

long Track::Seek(long long timeNs, const BlockEntry*& result) const
{
    // The end entry stands for "nothing found yet", so result can be tested with EOS() and is not
    // null.
    result = m_Segment->GetEOS()->GetEOS();
    const BlockEntry* firstOfTrack = nullptr;
    for (const Cluster* c = m_Segment->GetFirst(); c != nullptr && !c->EOS(); c = m_Segment->GetNext(c))
    {
        for (long i = 0; i < c->GetEntryCount(); ++i)
        {
            const BlockEntry* e = c->GetEntry(i);
            if (e->GetBlock()->GetTrackNumber() != m_Number)
                continue;
            if (firstOfTrack == nullptr)
                firstOfTrack = e;
            if (e->GetBlock()->GetTime(c) > timeNs)
            {
                // The first entry of the track later than the target ends the walk. For video with
                // key frames at 0 and 1000 ms and others at 1500 and 2000 ms, a seek to 1700 stops
                // at 2000 and gives 1000. A target before the track's start gives its first entry.
                result = result->EOS() ? firstOfTrack : result;
                return 0;
            }
            // Video can start decoding at key frames only; for other track types the latest block
            // will do.
            if (m_Type != kVideo || e->GetBlock()->IsKey())
                result = e;
        }
    }
    // The track ended before the target without a usable entry, so its first one is given. A track
    // with no blocks leaves the end entry.
    if (result->EOS() && firstOfTrack != nullptr)
        result = firstOfTrack;
    return 0;
}

// Looks up the number written in the file, not an index; if two tracks share a number, the first
// wins.
const Track* Tracks::GetTrackByNumber(long long number) const
{
    for (const Track& t : m_Tracks)
        if (t.GetNumber() == number)
            return &t;
    return nullptr;
}

// Cue times are absolute within the segment, so no cluster time is added. The segment must not be
// null.
long long CuePoint::GetTime(const Segment* segment) const
{
    return ScaledTime(m_Timecode, segment->GetTimeCodeScale());
}

const CuePoint::TrackPosition* CuePoint::Find(const Track* track) const
{
    if (track == nullptr)
        return nullptr;
    for (const TrackPosition& p : m_Positions)
        if (p.m_track == track->GetNumber())
            return &p;
    return nullptr;
}

// Reads nothing: Load has already indexed the points, and this lets Cues::Find see one more. Call
// it until it returns false to open up the whole list.
bool Cues::LoadCuePoint()
{
    if (m_Loaded >= m_Points.size())
        return false;
    ++m_Loaded;
    return true;
}

bool Cues::Find(long long timeNs, const Track* track, const CuePoint*& point, const CuePoint::TrackPosition*& position) const
{
    point = nullptr;
    position = nullptr;
    if (track == nullptr || m_Segment == nullptr)
        return false;
    for (size_t i = 0; i < m_Loaded; ++i)
    {
        const CuePoint& p = m_Points[i];
        // Gives the last loaded point at or before the time that has a position for the track.
        // With cues at 0, 5 and 10 s, a search for 7 s stops at 10 and keeps 5.
        if (p.GetTime(m_Segment) > timeNs && point != nullptr)
            break;
        const CuePoint::TrackPosition* tp = p.Find(track);
        if (tp == nullptr)
            continue;
        point = &p;
        position = tp;
        // No earlier point served this track, so the first later one is taken.
        if (p.GetTime(m_Segment) > timeNs)
            break;
    }
    return point != nullptr;
}

Segment::~Segment() = default;

long long Segment::CreateInstance(IMkvReader* reader, long long position, Segment*& segment)
{
    segment = nullptr;
    const long long length = SourceLength(reader);
    // For a source under 4 bytes the right side is negative, so any position is refused before the
    // read.
    if (position < 0 || length < 0 || position > length - 4)
        return -1;
    unsigned char id[4];
    if (reader->Read(position, 4, id) != 0)
        return -1;
    static const unsigned char kSegmentId[4] = {0x18, 0x53, 0x80, 0x67};
    if (std::memcmp(id, kSegmentId, 4) != 0)
        return -1;
    // The caller owns the new segment, which is still unindexed until Load runs. On failure the
    // pointer stays null.
    segment = new Segment(reader, position);
    return 0;
}

long Segment::Load()
{
    const long long length = SourceLength(m_Reader);
    if (length <= 0)
        return -1;
    // Results of an earlier Load are dropped first, so calling it again does not double the
    // tracks, cues or clusters. Entry and cluster pointers obtained before become invalid.
    m_Tracks = Tracks();
    m_Cues = Cues();
    m_Clusters.clear();
    m_HasCues = false;
    ReaderAdapter source(m_Reader, length);
    SegmentIndexer indexer(*this, static_cast<uint64_t>(length));
    webm::WebmParser parser;
    const webm::Status status = parser.Feed(&indexer, &source);
    // A second segment also counts as a whole parse, since the indexer stops there by choice.
    const bool whole = status.completed_ok() || status.code == kStopAtSegment;
    // A live file ends without closing its segment; a damaged one plays up
    // to the damage.  Either way the header must have been whole.
    const bool stoppedInBlock = !whole && indexer.InBlock();
    // A parse that broke off needs at least one track and one cluster to be kept; a whole one may
    // have no clusters. A cut inside the last block thus costs that block, and the earlier ones
    // still play.
    if (status.code == kBadDimensions || !indexer.HasTracks() || (!whole && !indexer.HasClusters()))
    {
        m_Clusters.clear();
        return -1;
    }
    indexer.Finish(stoppedInBlock);
    for (Track& t : m_Tracks.m_Tracks)
        t.m_Segment = this;
    m_EOS = Cluster();
    // Track::Seek returns this end entry, so it has to lead back to the segment's own end cluster.
    m_EOS.m_EOS.m_Cluster = &m_EOS;
    return 0;
}

const Cluster* Segment::GetNext(const Cluster* current) const
{
    if (current == nullptr || current->EOS() || m_Clusters.empty())
        return &m_EOS;
    // The index comes from pointer arithmetic, so current must be an element of this segment's
    // cluster vector. After the last one comes the end cluster, so loops test EOS() and not null.
    const size_t index = static_cast<size_t>(current - m_Clusters.data()) + 1;
    return index < m_Clusters.size() ? &m_Clusters[index] : &m_EOS;
}

const Cluster* Segment::FindClusterAt(long long position) const
{
    // The binary search needs ascending positions, which file order provides. Only an exact start
    // matches: with clusters at 500 and 9000, position 600 lands on 9000 and gives null.
    auto it = std::lower_bound(m_Clusters.begin(), m_Clusters.end(), position, [](const Cluster& c, long long p) { return c.GetPosition() < p; });
    if (it == m_Clusters.end() || it->GetPosition() != position)
        return nullptr;
    return &*it;
}
}
