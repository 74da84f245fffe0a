#include "platform/video/AVFoundation.h"

#include "platform/app/Clock.h"
#include "platform/app/Foundation.h"
#include "platform/app/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>

const char* const AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
const char* const AVPlayerItemFailedToPlayToEndTimeNotification = "AVPlayerItemFailedToPlayToEndTimeNotification";
const char* const AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
const char* const AVLayerVideoGravityResize = "AVLayerVideoGravityResize";
const char* const AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";

namespace
{
constexpr int32_t kPlayerTimescale = 90000;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The path of a file URL with its %XX escapes decoded; false when an escape
// is malformed or decodes to a NUL.
bool DecodeFilePath(const std::string& encoded, std::string* path)
{
    path->clear();
    for (size_t i = 0; i < encoded.size(); ++i)
    {
        char c = encoded[i];
        if (c == '%')
        {
            const int hi = i + 1 < encoded.size() ? HexDigit(encoded[i + 1]) : -1;
            const int lo = i + 2 < encoded.size() ? HexDigit(encoded[i + 2]) : -1;
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
                return false;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        path->push_back(c);
    }
    return !path->empty() && (*path)[0] == '/';
}

// Runs a task on the main run loop's next turn, or now without one.
uint64_t PostToMain(std::function<void()> task)
{
    app::RunLoop* loop = app::GetMainRunLoop();
    if (loop == nullptr)
    {
        task();
        return 0;
    }
    return loop->Post(std::move(task));
}

std::atomic<bool> g_AudioSessionActive{false};
}

// ---- Key-value observation ----------------------------------------------

void KVObservable::addObserver(KVObserver* observer, const std::string& keyPath, unsigned options, void* context)
{
    if (observer == nullptr)
        return;
    m_Observers.push_back({observer, keyPath, context});
    if (options & NSKeyValueObservingOptionInitial)
        observer->observeValueForKeyPath(keyPath, this, currentValue(keyPath), context);
}

void KVObservable::removeObserver(KVObserver* observer, const std::string& keyPath)
{
    for (auto it = m_Observers.begin(); it != m_Observers.end(); ++it)
        if (it->observer == observer && it->keyPath == keyPath)
        {
            m_Observers.erase(it);
            return;
        }
}

void KVObservable::didChange(const std::string& keyPath)
{
    // Observers may remove themselves (or others) while being told; each is
    // told only while it is still registered.
    const std::vector<Entry> snapshot = m_Observers;
    const KVChange change = currentValue(keyPath);
    for (const Entry& e : snapshot)
    {
        if (e.keyPath != keyPath)
            continue;
        const bool registered = std::any_of(m_Observers.begin(), m_Observers.end(), [&](const Entry& o) {
            return o.observer == e.observer && o.keyPath == e.keyPath && o.context == e.context;
        });
        if (registered)
            e.observer->observeValueForKeyPath(keyPath, this, change, e.context);
    }
}

// ---- Assets -------------------------------------------------------------

struct AVURLAsset::State
{
    mutable std::mutex mutex;
    std::condition_variable done;
    bool loading = false;
    bool loaded = false;
    bool failed = false;
    bool playable = false;
    std::string error;
    video::MediaInfo info;
    std::shared_ptr<video::ByteSource> source;
    std::vector<std::function<void()>> waiting;
    // Set at creation, read-only afterwards.
    std::string url, path;
    bool isFile = false;

    void load()
    {
        std::shared_ptr<video::ByteSource> src;
        {
            std::lock_guard<std::mutex> lock(mutex);
            src = source;
        }
        std::string why;
        if (src == nullptr && isFile)
            src = video::OpenFileSource(path, &why);
        else if (src == nullptr)
            why = "network protocols are not available here: " + url;
        video::MediaInfo facts;
        bool canPlay = false;
        if (src != nullptr)
        {
            std::unique_ptr<video::MediaFile> file = video::MediaFile::Open(src, &why);
            if (file != nullptr)
            {
                facts = file->Info();
                const video::TrackInfo* v = facts.firstVideoTrack();
                if (v != nullptr)
                    canPlay = v->decodable;
                else
                    canPlay = std::any_of(facts.tracks.begin(), facts.tracks.end(),
                                          [](const video::TrackInfo& t) { return t.kind == video::TrackKind::Audio && t.decodable; });
            }
            else
                src = nullptr;
        }
        std::lock_guard<std::mutex> lock(mutex);
        failed = src == nullptr;
        error = failed ? why : std::string();
        info = facts;
        playable = canPlay;
        source = src;
        loaded = true;
        loading = false;
        done.notify_all();
    }
};

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(const std::string& url)
{
    if (url.empty())
        return nullptr;
    std::shared_ptr<AVURLAsset> asset(new AVURLAsset());
    asset->m_State = std::make_shared<State>();
    asset->m_URL = url;
    static const char kFile[] = "file://";
    if (url.compare(0, sizeof(kFile) - 1, kFile) == 0)
    {
        std::string rest = url.substr(sizeof(kFile) - 1);
        // "file://localhost/path" and "file:///path" both name /path.
        if (rest.compare(0, 9, "localhost") == 0)
            rest = rest.substr(9);
        if (!DecodeFilePath(rest, &asset->m_Path))
            return nullptr;
        asset->m_IsFile = true;
    }
    else if (url[0] == '/')
    {
        asset->m_Path = url;
        asset->m_IsFile = true;
    }
    asset->m_State->url = url;
    asset->m_State->path = asset->m_Path;
    asset->m_State->isFile = asset->m_IsFile;
    return asset;
}

std::shared_ptr<AVURLAsset> AVURLAsset::AssetWithByteSource(std::shared_ptr<video::ByteSource> source, const std::string& url)
{
    if (source == nullptr)
        return nullptr;
    std::shared_ptr<AVURLAsset> asset(new AVURLAsset());
    asset->m_State = std::make_shared<State>();
    asset->m_URL = url;
    asset->m_State->url = url;
    asset->m_State->source = std::move(source);
    return asset;
}

AVURLAsset::~AVURLAsset()
{
    if (!m_Loader.joinable())
        return;
    // The loader's completion may hold the last reference.
    if (m_Loader.get_id() == std::this_thread::get_id())
        m_Loader.detach();
    else
        m_Loader.join();
}

void AVURLAsset::loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> completion)
{
    (void)keys;  // every key comes from the one open of the movie
    std::unique_lock<std::mutex> lock(m_State->mutex);
    if (m_State->loaded)
    {
        lock.unlock();
        if (completion)
            completion();
        return;
    }
    if (completion)
        m_State->waiting.push_back(std::move(completion));
    if (m_State->loading)
        return;
    m_State->loading = true;
    lock.unlock();
    if (m_Loader.joinable())
        m_Loader.join();
    std::shared_ptr<State> state = m_State;
    m_Loader = std::thread([state] {
        state->load();
        std::vector<std::function<void()>> completions;
        {
            std::lock_guard<std::mutex> l(state->mutex);
            completions.swap(state->waiting);
        }
        for (auto& c : completions)
            c();
    });
}

void AVURLAsset::loadNow()
{
    std::unique_lock<std::mutex> lock(m_State->mutex);
    if (m_State->loaded)
        return;
    if (m_State->loading)
    {
        m_State->done.wait(lock, [this] { return m_State->loaded; });
        return;
    }
    m_State->loading = true;
    lock.unlock();
    m_State->load();
}

AVKeyValueStatus AVURLAsset::statusOfValueForKey(const std::string& key, std::string* error) const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    if (key != "tracks" && key != "playable" && key != "duration")
    {
        if (error != nullptr)
            *error = "unknown key \"" + key + "\"";
        return AVKeyValueStatusFailed;
    }
    if (!m_State->loaded)
        return m_State->loading ? AVKeyValueStatusLoading : AVKeyValueStatusUnknown;
    if (m_State->failed)
    {
        if (error != nullptr)
            *error = m_State->error;
        return AVKeyValueStatusFailed;
    }
    return AVKeyValueStatusLoaded;
}

bool AVURLAsset::isPlayable() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->loaded && m_State->playable;
}

std::vector<AVAssetTrack> AVURLAsset::tracksWithMediaType(AVMediaType type) const
{
    std::vector<AVAssetTrack> out;
    std::lock_guard<std::mutex> lock(m_State->mutex);
    for (const video::TrackInfo& t : m_State->info.tracks)
    {
        const bool wanted = type == AVMediaType::Video ? t.kind == video::TrackKind::Video : t.kind == video::TrackKind::Audio;
        if (!wanted)
            continue;
        AVAssetTrack track;
        track.trackID = t.trackID;
        track.mediaType = type;
        track.naturalWidth = t.width;
        track.naturalHeight = t.height;
        track.nominalFrameRate = t.frameRate;
        out.push_back(track);
    }
    return out;
}

CMTime AVURLAsset::duration() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    if (!m_State->loaded || m_State->failed)
        return kCMTimeInvalid;
    return CMTimeMakeWithSeconds(m_State->info.duration, kPlayerTimescale);
}

video::MediaInfo AVURLAsset::info() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->info;
}

std::shared_ptr<video::ByteSource> AVURLAsset::source() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->loaded ? m_State->source : nullptr;
}

// ---- Player items -------------------------------------------------------

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithAsset(std::shared_ptr<AVURLAsset> asset)
{
    if (asset == nullptr)
        return nullptr;
    std::shared_ptr<AVPlayerItem> item(new AVPlayerItem());
    item->m_Asset = std::move(asset);
    return item;
}

CMTime AVPlayerItem::duration() const
{
    if (m_Status != AVPlayerItemStatusReadyToPlay)
        return kCMTimeInvalid;
    return CMTimeMakeWithSeconds(m_Duration, kPlayerTimescale);
}

KVChange AVPlayerItem::currentValue(const std::string& keyPath) const
{
    KVChange c;
    if (keyPath == "status")
        c.newValue = m_Status;
    return c;
}

void AVPlayerItem::prepare()
{
    if (m_Status != AVPlayerItemStatusUnknown)
        return;
    // Observers may drop the last outside reference while being told.
    std::shared_ptr<AVPlayerItem> self = shared_from_this();
    m_Asset->loadNow();
    std::string why;
    if (m_Asset->statusOfValueForKey("tracks", &why) != AVKeyValueStatusLoaded)
    {
        m_Status = AVPlayerItemStatusFailed;
        m_Error = why;
    }
    else if (!m_Asset->isPlayable())
    {
        m_Status = AVPlayerItemStatusFailed;
        m_Error = "Cannot Open: no track of " + m_Asset->URL() + " can be decoded";
    }
    else
    {
        const video::MediaInfo info = m_Asset->info();
        m_Duration = info.duration;
        const video::TrackInfo* v = info.firstVideoTrack();
        m_FrameDuration = v != nullptr && v->frameRate > 0 ? 1.0 / v->frameRate : 0;
        m_Status = AVPlayerItemStatusReadyToPlay;
    }
    if (m_Player != nullptr)
        m_Player->scheduleEnd();
    didChange("status");
}

bool AVPlayerItem::stepByCount(int count)
{
    if (m_Status != AVPlayerItemStatusReadyToPlay || m_Player == nullptr || m_FrameDuration <= 0)
        return false;
    AVPlayer* player = m_Player;
    player->pause();
    const double index = std::floor(player->currentSeconds() / m_FrameDuration + 1e-6) + count;
    player->seekToTime(CMTimeMakeWithSeconds(std::max(0.0, index) * m_FrameDuration, kPlayerTimescale));
    return true;
}

void AVPlayerItem::addOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output)
{
    if (output == nullptr || std::find(m_Outputs.begin(), m_Outputs.end(), output) != m_Outputs.end())
        return;
    output->m_Item = weak_from_this();
    m_Outputs.push_back(output);
}

CMTime AVPlayerItem::currentTime() const { return m_Player != nullptr ? m_Player->currentTime() : kCMTimeZero; }

// ---- Player -------------------------------------------------------------

std::shared_ptr<AVPlayer> AVPlayer::playerWithPlayerItem(std::shared_ptr<AVPlayerItem> item)
{
    std::shared_ptr<AVPlayer> player(new AVPlayer());
    player->m_BaseClock = app::GetClock().Now();
    if (item != nullptr)
        player->attach(item);
    return player;
}

AVPlayer::~AVPlayer()
{
    cancelEnd();
    if (m_Item != nullptr && m_Item->m_Player == this)
        m_Item->m_Player = nullptr;
}

void AVPlayer::attach(const std::shared_ptr<AVPlayerItem>& item)
{
    if (item->m_Player != nullptr && item->m_Player != this)
        item->m_Player->replaceCurrentItemWithPlayerItem(nullptr);
    m_Item = item;
    item->m_Player = this;
    rebase(0);
    if (item->status() == AVPlayerItemStatusUnknown)
    {
        std::weak_ptr<AVPlayerItem> weak = item;
        PostToMain([weak] {
            if (std::shared_ptr<AVPlayerItem> i = weak.lock())
                i->prepare();
        });
    }
    else
        scheduleEnd();
}

void AVPlayer::replaceCurrentItemWithPlayerItem(std::shared_ptr<AVPlayerItem> item)
{
    if (item == m_Item)
        return;
    cancelEnd();
    if (m_Item != nullptr && m_Item->m_Player == this)
        m_Item->m_Player = nullptr;
    m_Item = nullptr;
    if (item != nullptr)
        attach(item);
    didChange("currentItem");
}

KVChange AVPlayer::currentValue(const std::string& keyPath) const
{
    KVChange c;
    if (keyPath == "currentItem")
        c.newObject = m_Item.get();
    else if (keyPath == "rate")
        c.newValue = static_cast<int64_t>(m_Rate);
    return c;
}

double AVPlayer::itemDuration() const
{
    return m_Item != nullptr && m_Item->status() == AVPlayerItemStatusReadyToPlay ? m_Item->m_Duration : 0;
}

double AVPlayer::currentSeconds() const
{
    double t = m_BaseSeconds;
    if (m_Rate > 0)
        t += (app::GetClock().Now() - m_BaseClock) * m_Rate;
    const double d = itemDuration();
    if (d > 0)
        t = std::min(t, d);
    return std::max(0.0, t);
}

CMTime AVPlayer::currentTime() const
{
    if (m_Item == nullptr)
        return kCMTimeZero;
    return CMTimeMakeWithSeconds(currentSeconds(), kPlayerTimescale);
}

void AVPlayer::rebase(double seconds)
{
    m_BaseSeconds = seconds;
    m_BaseClock = app::GetClock().Now();
}

void AVPlayer::setRate(float rate)
{
    // Reverse and fast-forward playback are not offered: only 0 and up.
    if (!(rate > 0))
        rate = 0;
    if (rate == m_Rate)
        return;
    rebase(currentSeconds());
    m_Rate = rate;
    cancelEnd();
    scheduleEnd();
    didChange("rate");
}

void AVPlayer::seekToTime(CMTime time)
{
    double s = CMTimeGetSeconds(time);
    if (!std::isfinite(s) || s < 0)
        s = 0;
    const double d = itemDuration();
    if (d > 0)
        s = std::min(s, d);
    rebase(s);
    cancelEnd();
    scheduleEnd();
}

void AVPlayer::setLooping(bool looping)
{
    m_Looping = looping;
    cancelEnd();
    scheduleEnd();
}

void AVPlayer::cancelEnd()
{
    ++m_Generation;
    if (m_EndTask != 0)
    {
        if (app::RunLoop* loop = app::GetMainRunLoop())
            loop->Cancel(m_EndTask);
        m_EndTask = 0;
    }
}

void AVPlayer::scheduleEnd()
{
    app::RunLoop* loop = app::GetMainRunLoop();
    const double d = itemDuration();
    if (loop == nullptr || m_Rate <= 0 || d <= 0 || m_EndTask != 0)
        return;
    const double remaining = std::max(0.0, d - m_BaseSeconds);
    const double deadline = m_BaseClock + remaining / m_Rate;
    const uint64_t generation = m_Generation;
    std::weak_ptr<AVPlayer> weak = weak_from_this();
    m_EndTask = loop->PostAt(
        [weak, generation] {
            if (std::shared_ptr<AVPlayer> p = weak.lock())
                p->reachedEnd(generation);
        },
        deadline);
}

void AVPlayer::reachedEnd(uint64_t generation)
{
    if (generation != m_Generation)
        return;
    std::shared_ptr<AVPlayer> self = shared_from_this();
    std::shared_ptr<AVPlayerItem> item = m_Item;
    m_EndTask = 0;
    const double d = itemDuration();
    const double endClock = m_BaseClock + std::max(0.0, d - m_BaseSeconds) / m_Rate;
    if (m_Looping)
    {
        // Go on from zero as if the clock had crossed the end exactly.
        m_BaseSeconds = 0;
        m_BaseClock = endClock;
        ++m_Generation;
        scheduleEnd();
    }
    else if (m_ActionAtItemEnd != AVPlayerActionAtItemEndNone)
    {
        m_BaseSeconds = d;
        m_BaseClock = app::GetClock().Now();
        m_Rate = 0;
        didChange("rate");
    }
    app::PostNotification(AVPlayerItemDidPlayToEndTimeNotification, item.get());
}

// ---- Item video output --------------------------------------------------

bool AVPlayerItemVideoOutput::ensureOpen()
{
    if (m_File != nullptr)
        return true;
    if (m_Failed)
        return false;
    std::shared_ptr<AVPlayerItem> item = m_Item.lock();
    if (item == nullptr || item->status() != AVPlayerItemStatusReadyToPlay)
        return false;
    std::string why;
    m_File = video::MediaFile::Open(item->asset()->source(), &why);
    m_Failed = m_File == nullptr || m_File->Info().firstVideoTrack() == nullptr;
    if (m_Failed)
        m_File.reset();
    return !m_Failed;
}

bool AVPlayerItemVideoOutput::hasNewPixelBufferForItemTime(CMTime time)
{
    if (!ensureOpen())
        return false;
    CMSampleBufferRef s = m_File->VideoFrameAt(CMTimeGetSeconds(time));
    const bool fresh = s != nullptr && CMTimeCompare(s->presentationTime(), m_LastTime) != 0;
    CFRelease(s);
    return fresh;
}

CVPixelBufferRef AVPlayerItemVideoOutput::copyPixelBufferForItemTime(CMTime time, CMTime* displayTime)
{
    if (displayTime != nullptr)
        *displayTime = kCMTimeInvalid;
    if (!ensureOpen())
        return nullptr;
    CMSampleBufferRef s = m_File->VideoFrameAt(CMTimeGetSeconds(time));
    if (s == nullptr)
    {
        if (m_File->Failed() && !m_Failed)
        {
            // The movie broke off while playing: told once, with the item.
            m_Failed = true;
            if (std::shared_ptr<AVPlayerItem> item = m_Item.lock())
                app::PostNotification(AVPlayerItemFailedToPlayToEndTimeNotification, item.get(), {{"error", m_File->Error()}});
        }
        return nullptr;
    }
    CVPixelBufferRef image = static_cast<CVPixelBufferRef>(const_cast<void*>(CFRetain(s->imageBuffer())));
    m_LastTime = s->presentationTime();
    if (displayTime != nullptr)
        *displayTime = m_LastTime;
    CFRelease(s);
    return image;
}

// ---- Asset reader -------------------------------------------------------

std::shared_ptr<AVAssetReaderTrackOutput> AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(const AVAssetTrack& track,
                                                                                                     uint32_t pixelFormat)
{
    std::shared_ptr<AVAssetReaderTrackOutput> out(new AVAssetReaderTrackOutput());
    out->m_Track = track;
    out->m_PixelFormat = pixelFormat;
    return out;
}

CMSampleBufferRef AVAssetReaderTrackOutput::copyNextSampleBuffer() { return m_Reader != nullptr ? m_Reader->next() : nullptr; }

std::shared_ptr<AVAssetReader> AVAssetReader::assetReaderWithAsset(const std::shared_ptr<AVURLAsset>& asset, std::string* error)
{
    if (asset == nullptr || asset->source() == nullptr)
    {
        if (error != nullptr)
            *error = asset == nullptr ? "no asset" : "the asset is not loaded or cannot be read";
        return nullptr;
    }
    std::shared_ptr<AVAssetReader> reader(new AVAssetReader());
    reader->m_Asset = asset;
    return reader;
}

AVAssetReader::~AVAssetReader()
{
    for (auto& o : m_Outputs)
        o->m_Reader = nullptr;
}

void AVAssetReader::setTimeRange(CMTime start, CMTime duration)
{
    const double s = CMTimeGetSeconds(start), d = CMTimeGetSeconds(duration);
    m_Start = std::isfinite(s) && s > 0 ? s : 0;
    m_Duration = std::isfinite(d) && d >= 0 ? d : -1;
}

bool AVAssetReader::canAddOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output) const
{
    if (output == nullptr || m_Status != AVAssetReaderStatusUnknown || output->m_Reader != nullptr || !m_Outputs.empty())
        return false;
    if (output->m_PixelFormat != kCVPixelFormatType_32BGRA || output->m_Track.mediaType != AVMediaType::Video)
        return false;
    const std::vector<AVAssetTrack> tracks = m_Asset->tracksWithMediaType(AVMediaType::Video);
    // Frames are decoded from the first video track only.
    return !tracks.empty() && tracks.front().trackID == output->m_Track.trackID;
}

void AVAssetReader::addOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output)
{
    if (!canAddOutput(output))
        return;
    output->m_Reader = this;
    m_Outputs.push_back(output);
}

bool AVAssetReader::startReading()
{
    if (m_Status != AVAssetReaderStatusUnknown)
        return false;
    auto fail = [this](const std::string& why) {
        m_Status = AVAssetReaderStatusFailed;
        m_Error = why;
        return false;
    };
    if (m_Outputs.empty())
        return fail("the reader has no output");
    std::string why;
    m_File = video::MediaFile::Open(m_Asset->source(), &why);
    if (m_File == nullptr)
        return fail(why);
    if (m_Start > 0 && !m_File->SeekVideo(m_Start))
        return fail(m_File->Error());
    m_Status = AVAssetReaderStatusReading;
    return true;
}

void AVAssetReader::cancelReading()
{
    if (m_Status == AVAssetReaderStatusReading || m_Status == AVAssetReaderStatusUnknown)
        m_Status = AVAssetReaderStatusCancelled;
    m_File.reset();
}

CMSampleBufferRef AVAssetReader::next()
{
    if (m_Status != AVAssetReaderStatusReading)
        return nullptr;
    CMSampleBufferRef s = m_File->NextVideoFrame();
    if (s == nullptr)
    {
        if (m_File->Failed())
        {
            m_Status = AVAssetReaderStatusFailed;
            m_Error = m_File->Error();
        }
        else
            m_Status = AVAssetReaderStatusCompleted;
        return nullptr;
    }
    if (m_Duration >= 0 && CMTimeGetSeconds(s->presentationTime()) >= m_Start + m_Duration - 1e-6)
    {
        CFRelease(s);
        m_Status = AVAssetReaderStatusCompleted;
        return nullptr;
    }
    return s;
}

// ---- Audio session ------------------------------------------------------

void AVAudioSessionSetActive(bool active) { g_AudioSessionActive.store(active); }
bool AVAudioSessionIsActive() { return g_AudioSessionActive.load(); }
void AVAudioSessionPostRouteChange()
{
    static int session = 0;
    app::PostNotification(AVAudioSessionRouteChangeNotification, &session);
}
