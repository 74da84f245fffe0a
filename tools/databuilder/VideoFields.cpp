/*
 * Fills video players and clips from text fields, and packs movie files into a resource file. The
 * two Apply functions match a key, parse its values and store them, returning false for what does
 * not fit. PackVideoClip loads the whole movie and chooses a reader by its first four bytes: WebM
 * goes through DescribeWebMClip, the rest through MediaFile. Either way the movie's bytes are
 * appended unchanged, and the clip records the source, offset and size along with what the reader
 * found out.
 */
#include "tools/databuilder/VideoFields.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Modules/Video/WebM/MkvParser.h"
#include "platform/video/MediaFile.h"
#include "tools/databuilder/AudioAssets.h"

using Zeruz::VideoPlayer;

namespace
{
// The empty test is needed because strtoll on "" stops at once on the terminator, which would look
// like a complete parse. A number too large for long long is clamped to its limit, so callers
// check their own ranges.
bool VideoFieldInt(const std::string& text, long long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0';
}

bool VideoFieldFloat(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0';
}

bool VideoFieldFlag(const std::string& text, bool& out)
{
    if (text != "0" && text != "1")
        return false;
    out = text == "1";
    return true;
}

// Puts back together a value that was split into words, with one space between them. No words give
// an empty string.
std::string JoinVideoValues(const std::vector<std::string>& values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? " " : "") + values[i];
    return out;
}

// Asks the resolver for an object of the field's own type. The ID is stored even when it is 0, so
// a failed lookup returns false and also clears any earlier reference.
template<class T>
bool SetReference(PPtr<T>& field, const std::string& reference, const VideoFieldResolver& resolve)
{
    const int32_t id = resolve(reference, TypeOf<T>());
    field.m_InstanceID = id;
    return id != 0;
}
}  // namespace

bool ApplyVideoPlayerField(VideoPlayer& p, const std::string& key, const std::vector<std::string>& values, const VideoFieldResolver& resolve)
{
    // Tested before any check on the number of values, because a URL with spaces arrives as
    // several words.
    if (key == "url")
        return p.m_Url = JoinVideoValues(values).c_str(), true;
    if (key == "property" && values.size() == 1)
        return p.m_TargetMaterialProperty.Init(values[0].c_str()), true;
    // Per-track entries: the arrays grow to the track.
    if ((key == "audiosource" || key == "volume" || key == "mute" || key == "track") && values.size() == 2)
    {
        long long track = 0;
        if (!VideoFieldInt(values[0], track) || track < 0 || track >= 64)
            return false;
        // The arrays are indexed by track below, so they must grow first: naming track 3 on a
        // player with one track raises the count to 4. A lower track leaves the count as it is.
        if (track >= p.m_ControlledAudioTrackCount)
        {
            p.m_ControlledAudioTrackCount = static_cast<uint16_t>(track + 1);
            p.ResizeAudioTrackArrays(p.m_ControlledAudioTrackCount);
        }
        double f = 0;
        bool flag = false;
        if (key == "audiosource")
            return SetReference(p.m_TargetAudioSources[track], values[1], resolve);
        // The assignment runs only if the text parsed, and the trailing true keeps a volume of 0
        // from being reported as a failure. The mute and track lines need the same for a flag of
        // 0.
        if (key == "volume")
            return VideoFieldFloat(values[1], f) && (p.m_DirectAudioVolumes[track] = static_cast<float>(f), true);
        if (key == "mute")
            return VideoFieldFlag(values[1], flag) && (p.m_DirectAudioMutes[track] = flag, true);
        return VideoFieldFlag(values[1], flag) && (p.m_EnabledAudioTracks[track] = flag, true);
    }
    // Everything below takes exactly one value.
    if (values.size() != 1)
        return false;
    const std::string& v = values[0];
    if (key == "clip")
        return SetReference(p.m_VideoClip, v, resolve);
    if (key == "camera")
        return SetReference(p.m_TargetCamera, v, resolve);
    if (key == "texture")
        return SetReference(p.m_TargetTexture, v, resolve);
    if (key == "renderer")
        return SetReference(p.m_TargetMaterialRenderer, v, resolve);
    bool flag = false;
    // A value of 0 or 1 does not have to belong to a flag. With "speed 1" none of these keys
    // match, and control carries on to the number keys below.
    if (VideoFieldFlag(v, flag))
    {
        if (key == "playonawake")
            return p.m_PlayOnAwake = flag, true;
        if (key == "loop")
            return p.m_Looping = flag, true;
        if (key == "waitforfirstframe")
            return p.m_WaitForFirstFrame = flag, true;
        if (key == "skipondrop")
            return p.m_SkipOnDrop = flag, true;
        if (key == "framereadyevents")
            return p.m_FrameReadyEventEnabled = flag, true;
        if (key == "enabled")
            return p.SetEnabledFlagFromData(flag), true;
    }
    // The fractional keys have to come before the whole-number test, which would turn away a value
    // such as 0.5.
    double f = 0;
    if (key == "alpha")
        return VideoFieldFloat(v, f) && (p.m_TargetCameraAlpha = static_cast<float>(f), true);
    if (key == "speed")
        return VideoFieldFloat(v, f) && (p.m_PlaybackSpeed = static_cast<float>(f), true);
    long long n = 0;
    // Checked while the number is still 64 bits wide, so the cast to int32_t below keeps the
    // value, and text clamped by strtoll is refused.
    if (!VideoFieldInt(v, n) || n < -0x7FFFFFFFll || n > 0x7FFFFFFFll)
        return false;
    const int32_t i = static_cast<int32_t>(n);
    if (key == "source")
        return p.m_DataSource = i, true;
    if (key == "rendermode")
        return p.m_RenderMode = i, true;
    if (key == "aspect")
        return p.m_AspectRatio = i, true;
    if (key == "layout")
        return p.m_TargetCamera3DLayout = i, true;
    if (key == "audiomode")
        return p.m_AudioOutputMode = i, true;
    if (key == "timereference")
        return p.m_TimeReference = i, true;
    // Unlike the per-track keys, this sets the count outright and can lower it: "tracks 2" after a
    // line for track 5 brings the count from 6 down to 2.
    if (key == "tracks" && n >= 0 && n <= 0xFFFF)
    {
        p.m_ControlledAudioTrackCount = static_cast<uint16_t>(n);
        p.ResizeAudioTrackArrays(p.m_ControlledAudioTrackCount);
        return true;
    }
    return false;
}

bool ApplyVideoClipField(VideoClip& c, const std::string& key, const std::vector<std::string>& values)
{
    if (key == "name")
        return c.SetName(JoinVideoValues(values).c_str()), true;
    if (key == "originalpath")
        return c.m_OriginalPath = JoinVideoValues(values).c_str(), true;
    // Slot i holds the number parsed from value i. For "resource" slot 0 stays unused, since the
    // first value is the source's name.
    long long n[3] = {0, 0, 0};
    if (key == "resource" && values.size() == 3)
    {
        if (!VideoFieldInt(values[1], n[1]) || !VideoFieldInt(values[2], n[2]) || n[1] < 0 || n[2] < 0)
            return false;
        c.m_ExternalResources.m_Source = values[0].c_str();
        c.m_ExternalResources.m_Offset = static_cast<uint64_t>(n[1]);
        c.m_ExternalResources.m_Size = static_cast<uint64_t>(n[2]);
        return true;
    }
    // Each line appends one track, so the order of the lines is the track order. The channel, rate
    // and language arrays are parallel and must grow together; a missing language is stored as an
    // empty string to keep them in step.
    if (key == "audiotrack" && (values.size() == 2 || values.size() == 3))
    {
        if (!VideoFieldInt(values[0], n[0]) || !VideoFieldInt(values[1], n[1]) || n[0] < 0 || n[0] > 0xFFFF || n[1] < 0 || n[1] > 0xFFFFFFFFll)
            return false;
        c.m_AudioChannelCount.push_back(static_cast<uint16_t>(n[0]));
        c.m_AudioSampleRate.push_back(static_cast<uint32_t>(n[1]));
        c.m_AudioLanguage.push_back(core::string(values.size() == 3 ? values[2].c_str() : ""));
        return true;
    }
    if (key == "framerate" && values.size() == 1)
    {
        // Requiring f >= 0 also refuses "nan", which strtod accepts but which fails every
        // comparison.
        double f = 0;
        return VideoFieldFloat(values[0], f) && f >= 0 && (c.m_FrameRate = f, true);
    }
    // The remaining keys take one or two whole numbers that fit in 32 unsigned bits. That is
    // checked once here, before the key is looked at, so the casts below cannot wrap.
    if (values.empty() || values.size() > 2)
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (!VideoFieldInt(values[i], n[i]) || n[i] < 0 || n[i] > 0xFFFFFFFFll)
            return false;
    if (key == "size" && values.size() == 2)
        return c.Width = static_cast<uint32_t>(n[0]), c.Height = static_cast<uint32_t>(n[1]), true;
    if (key == "proxy" && values.size() == 2)
        return c.m_ProxyWidth = static_cast<uint32_t>(n[0]), c.m_ProxyHeight = static_cast<uint32_t>(n[1]), true;
    if (key == "pixelaspect" && values.size() == 2)
        return c.m_PixelAspecRatioNum = static_cast<uint32_t>(n[0]), c.m_PixelAspecRatioDen = static_cast<uint32_t>(n[1]), true;
    if (values.size() != 1)
        return false;
    if (key == "framecount")
        return c.m_FrameCount = static_cast<uint64_t>(n[0]), true;
    // The field is signed, so the upper half of the unsigned range has to be kept out.
    if (key == "format" && n[0] <= 0x7FFFFFFF)
        return c.m_Format = static_cast<int32_t>(n[0]), true;
    if (key == "splitalpha" && n[0] <= 1)
        return c.m_HasSplitAlpha = n[0] == 1, true;
    return false;
}

namespace
{
// WebM clips play on the engine's own media: their description comes from
// the demuxer's view of the tracks.
bool DescribeWebMClip(VideoClip& c, const std::string& data, const std::string& moviePath, std::string& error)
{
    // The reader works from a pointer into data, so data has to outlive both the reader and the
    // segment. position is shared: the header parse moves it on, and the segment is looked for
    // from there.
    mkvparser::MemoryMkvReader reader(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    long long position = 0;
    mkvparser::EBMLHeader header;
    mkvparser::Segment* raw = nullptr;
    if (header.Parse(&reader, position) < 0 || mkvparser::Segment::CreateInstance(&reader, position, raw) != 0)
        return error = moviePath + ": not a WebM file", false;
    // CreateInstance hands over a raw pointer; taking ownership straight away frees the segment on
    // every return below.
    std::unique_ptr<mkvparser::Segment> segment(raw);
    if (segment->Load() < 0)
        return error = moviePath + ": the WebM segment cannot be read", false;
    const mkvparser::Track* video = nullptr;
    // Packing replaces the audio tracks the clip already had, so packing twice, or after
    // "audiotrack" lines, does not list them double.
    c.m_AudioChannelCount.clear();
    c.m_AudioSampleRate.clear();
    c.m_AudioLanguage.clear();
    for (unsigned long i = 0; i < segment->GetTracks()->GetTracksCount(); ++i)
    {
        const mkvparser::Track* t = segment->GetTracks()->GetTrackByIndex(i);
        // The first video track is the one described and later ones are passed over, while every
        // audio track is listed in file order.
        if (t->GetType() == mkvparser::Track::kVideo && video == nullptr)
            video = t;
        else if (t->GetType() == mkvparser::Track::kAudio)
        {
            c.m_AudioChannelCount.push_back(static_cast<uint16_t>(t->GetChannels()));
            c.m_AudioSampleRate.push_back(static_cast<uint32_t>(t->GetSamplingRate()));
            c.m_AudioLanguage.push_back(core::string(t->GetLanguage()));
        }
    }
    // The null test comes first because the codec is read through the same pointer. Only the first
    // five characters are compared, so V_VP9 is refused.
    if (video == nullptr || std::strncmp(video->GetCodecId(), "V_VP8", 5) != 0)
        return error = moviePath + ": no VP8 video track", false;
    c.m_Format = 4;
    c.Width = static_cast<uint32_t>(video->GetWidth());
    c.Height = static_cast<uint32_t>(video->GetHeight());
    double rate = video->GetFrameRate();
    // Without a stored rate, the time a frame lasts, in nanoseconds, gives one: 33333333 comes out
    // at about 30 frames a second.
    if (rate == 0.0 && video->GetDefaultDuration() >= 1)
        rate = 1e9 / static_cast<double>(video->GetDefaultDuration());
    c.m_FrameRate = rate;
    const long long duration = segment->GetDuration();
    // duration is in nanoseconds, and 5e8 / rate is half a frame, added so that the floor rounds
    // to the nearest frame. At 25 frames a second, 0.99 s becomes 1.01 s and 25.25, so 25 frames,
    // where 24.75 would have been cut to 24. An unknown duration or rate gives 0.
    c.m_FrameCount = duration > 0 && rate > 0.0 ? static_cast<uint64_t>(std::floor(rate * (static_cast<double>(duration) + std::floor(5e8 / rate)) / 1e9)) : 0;
    return true;
}
}

bool PackVideoClip(VideoClip& c, const std::string& resourceFile, const std::string& moviePath, std::string& error)
{
    std::ifstream in(moviePath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The stream is in a failed state if the file could not be opened. An empty file is not caught
    // here and goes on to the branch for other movies.
    if (!in)
        return error = "cannot read " + moviePath, false;
    const std::string data = bytes.str();
    // These four bytes open every EBML file, the container format beneath WebM. compare stops at
    // the end of shorter data, so a tiny file simply does not match.
    if (data.compare(0, 4, "\x1A\x45\xDF\xA3") == 0)
    {
        // The description comes before the append, so a movie that is refused adds nothing to the
        // resource file.
        if (!DescribeWebMClip(c, data, moviePath, error))
            return false;
        uint64_t offset = 0;
        if (!AppendResourceBytes(resourceFile, data, offset, error))
            return false;
        c.m_ExternalResources.m_Source = resourceFile.c_str();
        c.m_ExternalResources.m_Offset = offset;
        c.m_ExternalResources.m_Size = data.size();
        // A path the clip already has, for example from an "originalpath" line, is kept.
        if (c.m_OriginalPath.empty())
            c.m_OriginalPath = moviePath.c_str();
        return true;
    }
    std::string why;
    // MediaFile gets its own copy of the bytes, as data is still needed for the append below.
    std::unique_ptr<video::MediaFile> movie = video::MediaFile::Open(video::MakeMemorySource(std::vector<uint8_t>(data.begin(), data.end()), moviePath), &why);
    if (movie == nullptr)
        return error = moviePath + ": " + why, false;
    const video::TrackInfo* v = movie->Info().firstVideoTrack();
    if (v == nullptr)
        return error = moviePath + ": no video track", false;
    // As with WebM, the bytes are appended only once a video track has been found.
    uint64_t offset = 0;
    if (!AppendResourceBytes(resourceFile, data, offset, error))
        return false;
    c.m_ExternalResources.m_Source = resourceFile.c_str();
    c.m_ExternalResources.m_Offset = offset;
    c.m_ExternalResources.m_Size = data.size();
    // MP4 and QuickTime movies play on the platform player.
    c.m_Format = 0;
    c.Width = static_cast<uint32_t>(v->width);
    c.Height = static_cast<uint32_t>(v->height);
    c.m_FrameRate = v->frameRate;
    // The video track's own duration is preferred, as the movie's can include a longer audio
    // track; the movie's is used when the track gives none.
    const double duration = v->duration > 0 ? v->duration : movie->Info().duration;
    // Rounded, not cut: 10.01 s at 29.97 frames a second is 299.9997, which should count as 300
    // frames.
    c.m_FrameCount = static_cast<uint64_t>(std::llround(duration * v->frameRate));
    if (c.m_OriginalPath.empty())
        c.m_OriginalPath = moviePath.c_str();
    // Starts the three parallel arrays afresh. The loop then adds one entry to each for every
    // audio track, with an empty language, so one index still fits all three.
    c.m_AudioChannelCount.clear();
    c.m_AudioSampleRate.clear();
    c.m_AudioLanguage.clear();
    for (const video::TrackInfo& t : movie->Info().tracks)
        if (t.kind == video::TrackKind::Audio)
        {
            c.m_AudioChannelCount.push_back(static_cast<uint16_t>(t.channels));
            c.m_AudioSampleRate.push_back(static_cast<uint32_t>(t.sampleRate));
            c.m_AudioLanguage.push_back(core::string(""));
        }
    return true;
}
