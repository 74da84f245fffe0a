/*
 * Plays and reads movies on top of video::MediaFile, with time taken from the clock and not from
 * decoded data. A player stores a pair of item seconds and clock seconds plus a rate; the current
 * time is computed from these, and so is the main-loop task that handles the end. Attaching an
 * item posts its prepare, which opens the asset and makes the item ready; only then do audio,
 * video outputs and the end task work. Player audio, video outputs and asset readers open their
 * own MediaFile over the asset's shared source, so their read positions are independent. Asset
 * state is locked because loading may run on its own thread, and audio tracks pass between the
 * calling thread and one render thread per player by a request counter.
 */
#include "platform/video/AVFoundation.h"
#include "platform/video/HttpSource.h"

#include "platform/app/Clock.h"
#include "platform/app/Foundation.h"
#include "platform/app/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>

const char* const AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
const char* const AVPlayerItemFailedToPlayToEndTimeNotification = "AVPlayerItemFailedToPlayToEndTimeNotification";
const char* const AVAudioTimePitchAlgorithmTimeDomain = "AVAudioTimePitchAlgorithmTimeDomain";
const char* const AVAudioTimePitchAlgorithmVarispeed = "AVAudioTimePitchAlgorithmVarispeed";
const char* const AVPlayerItemPlaybackStalledNotification = "AVPlayerItemPlaybackStalledNotification";
const char* const AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
const char* const AVLayerVideoGravityResize = "AVLayerVideoGravityResize";
const char* const AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";

namespace
{
// Ticks per second of the times built here: 0.5 s becomes 45000.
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
            // An escape cut off by the end of the text, such as a final "%4", yields -1 here and
            // is refused like a wrong digit.
            const int hi = i + 1 < encoded.size() ? HexDigit(encoded[i + 1]) : -1;
            const int lo = i + 2 < encoded.size() ? HexDigit(encoded[i + 2]) : -1;
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
                return false;
            // "%20" gives 2 * 16 + 0 = 32, a space. The index skips the two digits here and the
            // percent sign in the loop's own step.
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
    // Without a loop the task has already run when this returns, so a caller must have its own
    // state in order before posting.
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
    // Comes after the registration, and nothing here touches the list afterwards, so the observer
    // may remove itself during this first call.
    if (options & NSKeyValueObservingOptionInitial)
        observer->observeValueForKeyPath(keyPath, this, currentValue(keyPath), context);
}

// Takes out one entry per call, the first that matches, without comparing the context. An observer
// added twice for a key path must be removed twice.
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
    // Read once before the loop, so all observers are told the same value even when one of them
    // changes it.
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
    // Guards the fields below except url, path and isFile. The loader thread shares this State and
    // not the asset, so the asset may go away during a load.
    mutable std::mutex mutex;
    std::condition_variable done;
    // Claims the single open of the movie: whoever sets it under the mutex calls load(), others
    // wait or queue.
    bool loading = false;
    // Set when the open has ended, also after a failure, so a failed asset is not tried again.
    bool loaded = false;
    bool failed = false;
    bool playable = false;
    std::string error;
    video::MediaInfo info;
    // Given in advance by AssetWithByteSource or found by load(); null after a failure.
    std::shared_ptr<video::ByteSource> source;
    std::vector<std::function<void()>> waiting;
    // Set at creation, read-only afterwards.
    std::string url, path;
    bool isFile = false;

    // Opens without holding the mutex, since file and network access can take long and the getters
    // must stay responsive. The results are then published together under one lock, so no reader
    // sees half of them.
    void load()
    {
        std::shared_ptr<video::ByteSource> src;
        {
            std::lock_guard<std::mutex> lock(mutex);
            src = source;
        }
        std::string why;
        // A source given in advance wins; path and URL are used only without one.
        if (src == nullptr && isFile)
            src = video::OpenFileSource(path, &why);
        else if (src == nullptr && video::IsHttpURL(url))
            src = video::OpenHttpSource(url, &why);
        else if (src == nullptr)
            why = "no protocol for " + url;
        video::MediaInfo facts;
        bool canPlay = false;
        if (src != nullptr)
        {
            // This MediaFile only serves to learn the facts and is dropped at the end of the
            // block.
            std::unique_ptr<video::MediaFile> file = video::MediaFile::Open(src, &why);
            if (file != nullptr)
            {
                facts = file->Info();
                const video::TrackInfo* v = facts.firstVideoTrack();
                // When there is a video track, the first one alone decides: a movie with
                // undecodable video and good audio is not playable. Audio counts only in a movie
                // without video.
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
        // A null source covers both cases: nothing could be opened, or MediaFile refused what was
        // opened.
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

// Returns null for an empty URL or a file URL with a bad path. Other schemes are accepted here and
// fail only at load, with the reason in the asset's error.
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

// The URL serves as a name here, since load() uses the given source. Even so the asset counts as
// loaded only after load() has run.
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
        // Released before the call because the completion is likely to ask the asset for its
        // status, and those getters take the same non-recursive mutex.
        lock.unlock();
        if (completion)
            completion();
        return;
    }
    if (completion)
        m_State->waiting.push_back(std::move(completion));
    // Calls made during a load share it: their completion is queued and no second thread starts.
    if (m_State->loading)
        return;
    m_State->loading = true;
    lock.unlock();
    // Assigning to a std::thread that is still joinable would terminate the process.
    if (m_Loader.joinable())
        m_Loader.join();
    std::shared_ptr<State> state = m_State;
    m_Loader = std::thread([state] {
        // Completions run on this loader thread, not on the main one. They are moved out under the
        // lock and called without it, so they may use the asset freely.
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

// Blocks the caller until the movie has been opened or has failed, whether it does the work itself
// or waits for the loader thread.
void AVURLAsset::loadNow()
{
    std::unique_lock<std::mutex> lock(m_State->mutex);
    if (m_State->loaded)
        return;
    if (m_State->loading)
    {
        // The predicate covers spurious wake-ups.
        m_State->done.wait(lock, [this] { return m_State->loaded; });
        return;
    }
    m_State->loading = true;
    // load() takes the same mutex, so holding it here would deadlock.
    lock.unlock();
    m_State->load();
}

// An unknown key fails at once, even before a load. The error text is written only when the answer
// is failed and is otherwise left untouched.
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
    // The order of the movie is kept. The reader relies on it for the first video track, and
    // renderAudio uses the position in the audio list as the index for OpenAudio.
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

// Null until a load has succeeded, even for an asset built from a byte source. Compositions and
// readers use this as their test that the asset is loaded and readable.
std::shared_ptr<video::ByteSource> AVURLAsset::source() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->loaded ? m_State->source : nullptr;
}

// ---- Compositions -------------------------------------------------------

bool AVMutableComposition::insertTimeRangeOfAsset(CMTime start, CMTime duration, const std::shared_ptr<AVURLAsset>& asset, CMTime at)
{
    // Holds one segment that starts at zero in both the asset and the composition. The asset must
    // be loaded already, and a second insertion is refused.
    if (m_Asset != nullptr || asset == nullptr || asset->source() == nullptr || CMTimeGetSeconds(start) != 0 || CMTimeGetSeconds(at) != 0)
        return false;
    const double d = CMTimeGetSeconds(duration);
    if (!std::isfinite(d) || d <= 0)
        return false;
    m_Asset = asset;
    // Stays fixed, while m_Duration changes with scaling; their ratio is the speed.
    m_SourceDuration = d;
    m_Duration.store(d);
    return true;
}

bool AVMutableComposition::scaleTimeRange(CMTime start, CMTime duration, CMTime toDuration)
{
    const double d = CMTimeGetSeconds(duration), to = CMTimeGetSeconds(toDuration);
    // Only the whole range, to a length it can play in.
    if (m_Asset == nullptr || CMTimeGetSeconds(start) != 0 || std::fabs(d - m_Duration.load()) > 1e-6 || !std::isfinite(to) || to <= 0)
        return false;
    // A 10 s source scaled to 5 s plays at speed 10 / 5 = 2. A further scaling must name the
    // present 5 s as its range, and the speed is still counted from the 10 s source.
    m_Duration.store(to);
    return true;
}

CMTime AVMutableComposition::duration() const
{
    return m_Asset != nullptr ? CMTimeMakeWithSeconds(m_Duration.load(), kPlayerTimescale) : kCMTimeInvalid;
}

double AVMutableComposition::speed() const
{
    const double d = m_Duration.load();
    return m_Asset != nullptr && d > 0 ? m_SourceDuration / d : 1.0;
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

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithComposition(std::shared_ptr<AVMutableComposition> composition)
{
    if (composition == nullptr || composition->asset() == nullptr)
        return nullptr;
    std::shared_ptr<AVPlayerItem> item = playerItemWithAsset(composition->asset());
    item->m_Composition = std::move(composition);
    return item;
}

CMTime AVPlayerItem::duration() const
{
    if (m_Status != AVPlayerItemStatusReadyToPlay)
        return kCMTimeInvalid;
    return CMTimeMakeWithSeconds(itemSeconds(), kPlayerTimescale);
}

KVChange AVPlayerItem::currentValue(const std::string& keyPath) const
{
    KVChange c;
    if (keyPath == "status")
        c.newValue = m_Status;
    return c;
}

// Leaves the unknown status once, for ready or failed; later calls do nothing. It opens the movie
// on the calling thread, so loading the asset in advance keeps that thread from blocking here.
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
        // 25 frames per second give 0.04 s. Zero means there is no video or no known rate, and
        // stepByCount then refuses.
        m_FrameDuration = v != nullptr && v->frameRate > 0 ? 1.0 / v->frameRate : 0;
        m_Status = AVPlayerItemStatusReadyToPlay;
    }
    // A rate set before the item was ready could not plan the end, because the duration was still
    // unknown. It is planned now, before observers hear of the status.
    if (m_Player != nullptr)
        m_Player->scheduleEnd();
    didChange("status");
}

bool AVPlayerItem::stepByCount(int count)
{
    const double frame = frameDuration();
    if (m_Status != AVPlayerItemStatusReadyToPlay || m_Player == nullptr || !(frame > 0))
        return false;
    AVPlayer* player = m_Player;
    player->pause();
    // The small addend stops rounding from losing a frame: at 0.12 s with 0.04 s frames the
    // quotient may fall just below 3 and must still count as 3. One step forward then seeks to 4 *
    // 0.04 = 0.16 s.
    const double index = std::floor(player->currentSeconds() / frame + 1e-6) + count;
    player->seekToTime(CMTimeMakeWithSeconds(std::max(0.0, index) * frame, kPlayerTimescale));
    return true;
}

// Only disabled tracks are listed, so a track is enabled unless told otherwise, and no ID is
// listed twice.
void AVPlayerItem::setTrackEnabled(int trackID, bool enabled)
{
    auto it = std::find(m_DisabledTracks.begin(), m_DisabledTracks.end(), trackID);
    if (!enabled && it == m_DisabledTracks.end())
        m_DisabledTracks.push_back(trackID);
    else if (enabled && it != m_DisabledTracks.end())
        m_DisabledTracks.erase(it);
}

bool AVPlayerItem::trackEnabled(int trackID) const
{
    return std::find(m_DisabledTracks.begin(), m_DisabledTracks.end(), trackID) == m_DisabledTracks.end();
}

void AVPlayerItem::addOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output)
{
    if (output == nullptr || std::find(m_Outputs.begin(), m_Outputs.end(), output) != m_Outputs.end())
        return;
    // The item owns the output while the output refers back weakly, which avoids a reference
    // cycle.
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
    // Joins the audio thread before the rest of the player is taken apart.
    m_Audio.reset();
    cancelEnd();
    if (m_Item != nullptr && m_Item->m_Player == this)
        m_Item->m_Player = nullptr;
}

void AVPlayer::attach(const std::shared_ptr<AVPlayerItem>& item)
{
    // An item belongs to one player at a time. The former player gives it up through its normal
    // replace path, so its observers are told.
    if (item->m_Player != nullptr && item->m_Player != this)
        item->m_Player->replaceCurrentItemWithPlayerItem(nullptr);
    m_Item = item;
    item->m_Player = this;
    // The item starts at zero from this moment; the player's rate is kept, so a playing player
    // runs on with the new item.
    rebase(0);
    m_AudioStart = 0;
    if (item->status() == AVPlayerItemStatusUnknown)
    {
        // The weak reference lets an item be dropped before its turn comes. The links above are
        // set first because PostToMain may run the task at once.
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
    // Also covers replacing nothing with nothing; observers are not told then.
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

// Zero stands for a length not known yet, so callers clamp or plan only when it is above zero.
double AVPlayer::itemDuration() const
{
    return m_Item != nullptr && m_Item->status() == AVPlayerItemStatusReadyToPlay ? m_Item->itemSeconds() : 0;
}

double AVPlayer::currentSeconds() const
{
    double t = m_BaseSeconds;
    // From base 4 s at rate 1.5, two seconds of clock time give 4 + 2 * 1.5 = 7 s. The result is
    // then held between 0 and the item's length.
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
    const double now = currentSeconds();
    // Asking for the time is what drives the audio: each call renders up to the time it returns.
    // Code here that needs the time without that effect uses currentSeconds.
    renderAudio(now);
    return CMTimeMakeWithSeconds(now, kPlayerTimescale);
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
    // Must come before the new rate is stored. Otherwise clock time already played would count at
    // the new rate: 2 s played at 1 would turn into 4 s on a change to 2.
    rebase(currentSeconds());
    m_Rate = rate;
    // The planned deadline was computed from the old rate.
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
    // A seek to where the player is (what a rate change does) is no jump
    // in what it plays.
    const bool jump = std::fabs(s - currentSeconds()) > 1e-9;
    // The jump test has to come first, because currentSeconds already answers the new position
    // after this.
    rebase(s);
    if (jump)
        audioDiscontinuity(s);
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
    // A task that can no longer be cancelled carries the old number, and reachedEnd ignores it.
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
    // At most one end task is pending, so callers that change the timing cancel first. Without a
    // length or a positive rate there is no end to plan.
    if (loop == nullptr || m_Rate <= 0 || d <= 0 || m_EndTask != 0)
        return;
    const double remaining = std::max(0.0, d - m_BaseSeconds);
    // With base 4 s at clock 100, length 10 s and rate 2, the end falls at 100 + 6 / 2 = 103.
    const double deadline = m_BaseClock + remaining / m_Rate;
    const uint64_t generation = m_Generation;
    // Weak, so that a waiting task does not keep the player alive.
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
    // Observers told below may drop the player or replace its item, so both are held until the end
    // of this call.
    std::shared_ptr<AVPlayer> self = shared_from_this();
    std::shared_ptr<AVPlayerItem> item = m_Item;
    // This task has run. scheduleEnd refuses to plan another while the ID is set.
    m_EndTask = 0;
    const double d = itemDuration();
    // The composition under the item was lengthened since the end was
    // planned: the end is later.
    if (m_BaseSeconds + (app::GetClock().Now() - m_BaseClock) * m_Rate < d - 1e-6)
    {
        scheduleEnd();
        return;
    }
    // The moment the end was due, not the moment the task ran. If it was due at clock 110 and runs
    // at 110.02, a looping item stands at 0.02 s times the rate, so lateness does not add up over
    // the rounds.
    const double endClock = m_BaseClock + std::max(0.0, d - m_BaseSeconds) / m_Rate;
    if (m_Looping)
    {
        // Go on from zero as if the clock had crossed the end exactly.
        m_BaseSeconds = 0;
        m_BaseClock = endClock;
        audioDiscontinuity(0);
        ++m_Generation;
        scheduleEnd();
    }
    else if (m_ActionAtItemEnd != AVPlayerActionAtItemEndNone)
    {
        // Stops exactly at the end. With the action set to none the rate stays, currentSeconds
        // holds at the length, and no new end is planned here.
        m_BaseSeconds = d;
        m_BaseClock = app::GetClock().Now();
        m_Rate = 0;
        didChange("rate");
    }
    // Sent last, once the player's state is settled, and on every round of a loop.
    app::PostNotification(AVPlayerItemDidPlayToEndTimeNotification, item.get());
}

// ---- Player audio --------------------------------------------------------

namespace
{
// On a real clock audio is rendered this far ahead of the player's time,
// so an output that reads between two frames finds it queued.  A stepped
// host mixes after the frame's video update, so there the audio keeps to
// the time itself and nothing queued is lost when a clip stops.
constexpr double kAudioLead = 0.1;
// Also the size of each track's planes, so no single render pass may ask for more.
constexpr long kAudioChunkFrames = 1024;

struct DirectOutput
{
    // The captures are shared by all players, whose audio threads append while other threads take
    // or clear.
    std::mutex mutex;
    std::vector<std::pair<int, AVDirectAudioCapture>> tracks;
};
DirectOutput& GetDirectOutput()
{
    static DirectOutput output;
    return output;
}
// The most kept per track: a minute of 8 channels at 48 kHz.
constexpr size_t kDirectCaptureLimit = size_t(60) * 48000 * 8;

void PlayDirect(int trackID, int channels, int rate, const AudioBufferList& buffers, long frames, float volume)
{
    DirectOutput& out = GetDirectOutput();
    std::lock_guard<std::mutex> lock(out.mutex);
    auto it = std::find_if(out.tracks.begin(), out.tracks.end(), [&](const auto& t) { return t.first == trackID; });
    // The first chunk of a track fixes the channel count and rate of its capture until that is
    // taken or cleared.
    if (it == out.tracks.end())
        it = out.tracks.insert(out.tracks.end(), {trackID, AVDirectAudioCapture{channels, rate, {}}});
    std::vector<float>& dst = it->second.samples;
    // A chunk that would pass the limit is dropped whole and the older samples stay.
    if (dst.size() + static_cast<size_t>(frames * channels) > kDirectCaptureLimit)
        return;
    // Turns one plane per channel into interleaved samples: L0 L1 and R0 R1 become L0 R0 L1 R1.
    for (long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
        {
            const AudioBuffer& b = buffers.mBuffers[c];
            // A buffer a tap emptied plays silence.
            const bool has = c < static_cast<int>(buffers.mNumberBuffers) && b.mData != nullptr && static_cast<size_t>(f) < b.mDataByteSize / sizeof(float);
            dst.push_back(has ? static_cast<const float*>(b.mData)[f] * volume : 0.0f);
        }
}
}  // namespace

AVDirectAudioCapture AVDirectAudioOutputTake(int trackID)
{
    DirectOutput& out = GetDirectOutput();
    std::lock_guard<std::mutex> lock(out.mutex);
    for (auto it = out.tracks.begin(); it != out.tracks.end(); ++it)
        if (it->first == trackID)
        {
            // Moved out and erased, so each sample is handed over once and later audio of this
            // track starts a new capture.
            AVDirectAudioCapture c = std::move(it->second);
            out.tracks.erase(it);
            return c;
        }
    return {};
}

void AVDirectAudioOutputClear()
{
    DirectOutput& out = GetDirectOutput();
    std::lock_guard<std::mutex> lock(out.mutex);
    out.tracks.clear();
}

// One thread per player renders its item's audio tracks: through each
// track's tap when the item's mix gives one, then to the direct output.
// The main thread asks for a time and waits, so the thread only runs while
// the main thread does not touch the tracks.
struct AVPlayer::Audio
{
    struct Track
    {
        int trackID = 0;
        std::unique_ptr<video::MediaFile> file;
        // Holds a reference of its own, taken in renderAudio and given back here on destruction.
        MTAudioProcessingTapRef tap = nullptr;
        float volume = 1;
        bool enabled = true;
        // Source seconds up to which audio has been read; rendering goes on while it is below the
        // target.
        double position = 0;
        // Stops all reading until a discontinuity clears it.
        bool ended = false;
        // A jump to seekTo is pending; the audio thread carries it out on its next render of this
        // track.
        bool discontinuity = false;
        double seekTo = 0;
        std::vector<std::vector<float>> planes;
        ~Track() { CFRelease(tap); }
    };
    // This pointer and the next are only compared, to notice a change of item or mix; they are not
    // followed.
    const AVPlayerItem* item = nullptr;
    const AVAudioMix* mix = nullptr;
    std::vector<std::unique_ptr<Track>> tracks;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake, done;
    double target = 0;
    // Equal counters mean the thread is idle and the caller may touch the tracks. While they
    // differ, the tracks belong to the thread.
    uint64_t requested = 0, completed = 0;
    bool quit = false;

    // Started in the body, when all members exist. The mutex and conditions are declared after the
    // thread, so starting it in an initialiser would let Run use them too early.
    Audio() { thread = std::thread([this] { Run(); }); }
    ~Audio()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the mutex so the thread cannot miss it between testing its condition and
            // going to sleep.
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    // Feeds decoded audio to a tap, or directly to RenderTrack when there is none. Returning 0
    // during a pending jump leaves the range unset, which is how the tap learns of it.
    static long Source(void* data, long frames, AudioBufferList* buffers, CMTimeRange* range)
    {
        Track& t = *static_cast<Track*>(data);
        if (t.discontinuity || t.ended)
            return 0;
        std::vector<float*> planes;
        for (uint32_t c = 0; c < buffers->mNumberBuffers; ++c)
            planes.push_back(static_cast<float*>(buffers->mBuffers[c].mData));
        if (static_cast<int>(planes.size()) != t.file->AudioChannels())
            return 0;
        double start = 0;
        const int got = t.file->ReadAudio(planes.data(), static_cast<int>(frames), &start);
        // Cuts each buffer to what was read, 256 frames being 1024 bytes; PlayDirect fills
        // anything beyond that size with silence.
        for (uint32_t c = 0; c < buffers->mNumberBuffers; ++c)
            buffers->mBuffers[c].mDataByteSize = static_cast<uint32_t>(got * sizeof(float));
        if (got > 0)
        {
            const int rate = t.file->AudioSampleRate();
            range->start = CMTimeMake(std::llround(start * rate), rate);
            range->duration = CMTimeMake(got, rate);
            // Built on the start time the decoder reports and not on a running sum, so rounding
            // does not pile up.
            t.position = start + static_cast<double>(got) / rate;
        }
        else
            t.ended = true;
        return got;
    }

    void RenderTrack(Track& t, double until)
    {
        const int channels = t.file->AudioChannels(), rate = t.file->AudioSampleRate();
        AudioBufferList buffers;
        // Repeated before every pass, because Source shrinks the sizes and a tap may change the
        // buffers.
        auto reset = [&] {
            buffers.mNumberBuffers = static_cast<uint32_t>(channels);
            for (int c = 0; c < channels; ++c)
                buffers.mBuffers[c] = {1, static_cast<uint32_t>(kAudioChunkFrames * sizeof(float)), t.planes[c].data()};
        };
        if (t.tap != nullptr && !t.tap->Prepared())
        {
            AudioStreamBasicDescription format;
            format.mSampleRate = rate;
            format.mFormatID = kAudioFormatLinearPCM;
            format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsNonInterleaved;
            // Planes are separate, so a frame in one buffer is a single float whatever the channel
            // count.
            format.mBytesPerPacket = format.mBytesPerFrame = sizeof(float);
            format.mFramesPerPacket = 1;
            format.mChannelsPerFrame = static_cast<uint32_t>(channels);
            format.mBitsPerChannel = 32;
            t.tap->Prepare(kAudioChunkFrames, format);
        }
        if (t.discontinuity)
        {
            // The tap hears of the jump as a call without a time range.
            if (t.tap != nullptr)
            {
                reset();
                t.tap->Process(kAudioChunkFrames, &buffers, &Source, &t);
            }
            // Cleared only after the tap's call, since Source looks at this flag. The seek
            // follows, and a failed seek ends the track.
            t.discontinuity = false;
            t.ended = !t.file->SeekAudio(t.seekTo);
            t.position = t.seekTo;
        }
        while (!t.ended && t.position < until)
        {
            // 0.1 s at 48000 Hz is 4800 frames, rendered as four passes of 1024 and one of 704.
            // Rounding up with a minimum of 1 makes each pass ask for something.
            const long frames = std::clamp<long>(static_cast<long>(std::ceil((until - t.position) * rate)), 1, kAudioChunkFrames);
            reset();
            const double before = t.position;
            long out = 0;
            if (t.tap != nullptr)
                out = t.tap->Process(frames, &buffers, &Source, &t);
            else
            {
                CMTimeRange range;
                out = Source(&t, frames, &buffers, &range);
            }
            if (out > 0 && t.enabled)
                PlayDirect(t.trackID, channels, rate, buffers, out, t.volume);
            // A tap that pulls nothing would spin: the track stops here.
            if (t.position <= before && !t.ended)
                t.ended = true;
        }
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            wake.wait(lock, [this] { return quit || requested != completed; });
            if (quit)
                return;
            const double until = target;
            // Decoding runs without the lock, so a caller whose timed wait runs out can take it
            // again and go on.
            lock.unlock();
            for (auto& t : tracks)
                if (t->enabled && t->file != nullptr)
                    RenderTrack(*t, until);
            lock.lock();
            // No new request is made while one is open, so this is still the request just
            // rendered.
            completed = requested;
            done.notify_all();
        }
    }
};

void AVPlayer::renderAudio(double seconds) const
{
    // A movie without audio never starts a thread.
    if (m_Item == nullptr || m_Item->status() != AVPlayerItemStatusReadyToPlay || m_Item->asset()->info().audioTrackCount() == 0)
        return;
    if (m_Audio == nullptr)
        m_Audio = std::make_unique<Audio>();
    Audio& a = *m_Audio;
    std::unique_lock<std::mutex> lock(a.mutex);
    // Still busy after a timed-out wait: the tracks stay the thread's.
    if (a.completed != a.requested)
        return;
    if (a.item != m_Item.get())
    {
        a.tracks.clear();
        a.mix = nullptr;
        a.item = m_Item.get();
        const std::shared_ptr<video::ByteSource> source = m_Item->asset()->source();
        const std::vector<AVAssetTrack> tracks = m_Item->asset()->tracksWithMediaType(AVMediaType::Audio);
        for (size_t i = 0; i < tracks.size(); ++i)
        {
            auto t = std::make_unique<Audio::Track>();
            t->trackID = tracks[i].trackID;
            std::string why;
            // Each track reads through a file of its own, because tracks advance separately. One
            // that cannot be opened stays in the list with a null file and is skipped.
            t->file = video::MediaFile::Open(source, &why);
            if (t->file != nullptr && !t->file->OpenAudio(static_cast<int>(i), &why))
                t->file.reset();
            if (t->file != nullptr)
                t->planes.assign(static_cast<size_t>(t->file->AudioChannels()), std::vector<float>(kAudioChunkFrames));
            // Tracks start at zero, so a position reached before they existed needs a seek first.
            t->discontinuity = m_AudioStart > 0;
            t->seekTo = m_AudioStart;
            a.tracks.push_back(std::move(t));
        }
    }
    // The mix is read again whenever the item carries another one.
    const AVAudioMix* mix = m_Item->audioMix().get();
    for (auto& t : a.tracks)
    {
        t->enabled = m_Item->trackEnabled(t->trackID);
        if (mix == a.mix)
            continue;
        MTAudioProcessingTapRef tap = nullptr;
        float volume = 1;
        if (mix != nullptr)
            for (const AVAudioMixInputParameters& p : mix->inputParameters)
                if (p.trackID == t->trackID)
                {
                    tap = p.audioTapProcessor();
                    volume = p.volume;
                }
        // Retaining first matters when the old and new mix share a tap: releasing it first could
        // destroy it.
        CFRetain(tap);
        CFRelease(t->tap);
        t->tap = tap;
        t->volume = volume;
    }
    a.mix = mix;
    // The tracks play in source time: the item's time times its speed.
    const double lead = m_Rate > 0 && !app::GetClock().IsManual() ? kAudioLead * m_Rate : 0.0;
    // At 4 s with rate 1, a lead of 0.1 s and speed 2 the target is (4 + 0.1) * 2 = 8.2 s of
    // source.
    const double until = (seconds + lead) * m_Item->speed();
    // Spares the thread a wake-up when every usable track has reached the target or ended.
    const bool behind = std::any_of(a.tracks.begin(), a.tracks.end(), [&](const auto& t) {
        return t->enabled && t->file != nullptr && (t->discontinuity || (!t->ended && t->position < until));
    });
    if (!behind)
        return;
    a.target = until;
    ++a.requested;
    a.wake.notify_all();
    // Decoding a tenth of a second never takes this long; the bound keeps a
    // stuck decoder from freezing the main thread.
    a.done.wait_for(lock, std::chrono::seconds(5), [&a] { return a.completed == a.requested; });
}

void AVPlayer::audioDiscontinuity(double itemSeconds)
{
    const double seconds = itemSeconds * (m_Item != nullptr ? m_Item->speed() : 1.0);
    // Kept even without an audio thread: tracks built later start from here.
    m_AudioStart = seconds;
    if (m_Audio == nullptr)
        return;
    std::unique_lock<std::mutex> lock(m_Audio->mutex);
    // Track fields are not locked during a render, so they may be changed only once the thread is
    // idle.
    if (!m_Audio->done.wait_for(lock, std::chrono::seconds(5), [this] { return m_Audio->completed == m_Audio->requested; }))
        return;
    for (auto& t : m_Audio->tracks)
    {
        t->discontinuity = true;
        t->seekTo = seconds;
        // Lets a track that had run out play again after a seek back or a loop.
        t->ended = false;
    }
}

// ---- Item video output --------------------------------------------------

bool AVPlayerItemVideoOutput::ensureOpen()
{
    if (m_File != nullptr)
        return true;
    // A failed open is final, while an item that is not ready yet simply leads to another try at
    // the next call.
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

double AVPlayerItemVideoOutput::speed() const
{
    std::shared_ptr<AVPlayerItem> item = m_Item.lock();
    return item != nullptr ? item->speed() : 1.0;
}

bool AVPlayerItemVideoOutput::arrived(double seconds)
{
    const int64_t available = m_File->Source()->Available();
    // Either the whole source is here or enough of it for the frame at this time. The time is in
    // source seconds, so callers multiply by speed first.
    if (available >= m_File->Source()->Size() || available >= m_File->VideoBytesNeededAt(seconds))
    {
        // Re-arms the notice, so a later stall is told again.
        m_Stalled = false;
        return true;
    }
    // Playing past what has arrived: the platform tells of the stall once.
    std::shared_ptr<AVPlayerItem> item = m_Item.lock();
    // A paused player does not stall, so nothing is posted until its rate is above zero.
    if (!m_Stalled && item != nullptr && item->m_Player != nullptr && item->m_Player->rate() > 0)
    {
        m_Stalled = true;
        app::PostNotification(AVPlayerItemPlaybackStalledNotification, item.get());
    }
    return false;
}

bool AVPlayerItemVideoOutput::hasNewPixelBufferForItemTime(CMTime time)
{
    if (!ensureOpen() || !arrived(CMTimeGetSeconds(time) * speed()))
        return false;
    CMSampleBufferRef s = m_File->VideoFrameAt(CMTimeGetSeconds(time) * speed());
    if (s == nullptr)
        postBreakOff();
    // Compared with the last frame copied, and only copying moves that mark. Asking again without
    // copying gives the same answer for the same frame.
    const bool fresh = s != nullptr && CMTimeCompare(s->presentationTime(), m_LastTime) != 0;
    CFRelease(s);
    return fresh;
}

void AVPlayerItemVideoOutput::postBreakOff()
{
    // A missing frame alone is not an error; only a failed file is reported.
    if (!m_File->Failed() || m_Failed)
        return;
    // The movie broke off while playing: told once, with the item.
    m_Failed = true;
    if (std::shared_ptr<AVPlayerItem> item = m_Item.lock())
        app::PostNotification(AVPlayerItemFailedToPlayToEndTimeNotification, item.get(), {{"error", m_File->Error()}});
}

CVPixelBufferRef AVPlayerItemVideoOutput::copyPixelBufferForItemTime(CMTime time, CMTime* displayTime)
{
    if (displayTime != nullptr)
        *displayTime = kCMTimeInvalid;
    if (!ensureOpen() || !arrived(CMTimeGetSeconds(time) * speed()))
        return nullptr;
    CMSampleBufferRef s = m_File->VideoFrameAt(CMTimeGetSeconds(time) * speed());
    if (s == nullptr)
    {
        postBreakOff();
        return nullptr;
    }
    // The image gets its own reference before the sample buffer goes, and the caller has to
    // release it.
    CVPixelBufferRef image = static_cast<CVPixelBufferRef>(const_cast<void*>(CFRetain(s->imageBuffer())));
    m_LastTime = s->presentationTime();
    // Back from source to item time: a frame at 8 s played at speed 2 is shown at 4 s.
    if (displayTime != nullptr)
        *displayTime = CMTimeMakeWithSeconds(CMTimeGetSeconds(m_LastTime) / speed(), kPlayerTimescale);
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
    // Outputs may outlive the reader; with the link cut, their copyNextSampleBuffer returns null.
    for (auto& o : m_Outputs)
        o->m_Reader = nullptr;
}

void AVAssetReader::setTimeRange(CMTime start, CMTime duration)
{
    const double s = CMTimeGetSeconds(start), d = CMTimeGetSeconds(duration);
    m_Start = std::isfinite(s) && s > 0 ? s : 0;
    // -1 means read to the end of the movie. An invalid or infinite duration ends up there too,
    // and a bad or negative start becomes 0.
    m_Duration = std::isfinite(d) && d >= 0 ? d : -1;
}

bool AVAssetReader::canAddOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output) const
{
    // A reader takes one output, only before reading starts, and an output serves one reader.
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
    // Records the reason and returns false, so each failing step can return it directly. A failed
    // reader cannot be started again.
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
    // Completed and failed keep their status. Dropping the file is fine in every case because
    // next() checks for the reading status before it uses it.
    if (m_Status == AVAssetReaderStatusReading || m_Status == AVAssetReaderStatusUnknown)
        m_Status = AVAssetReaderStatusCancelled;
    m_File.reset();
}

CMSampleBufferRef AVAssetReader::next()
{
    if (m_Status != AVAssetReaderStatusReading)
        return nullptr;
    CMSampleBufferRef s = m_File->NextVideoFrame();
    // Null means either the end or an error, and the file tells which. The caller sees null both
    // times and has to look at the status.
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
    // The end is exclusive: with start 2 and duration 3 a frame at 5 s completes the reading. The
    // small tolerance keeps a rounded time just under 5 from slipping in.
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
    // Only its address matters: a stable, non-null object to send the notification with.
    static int session = 0;
    app::PostNotification(AVAudioSessionRouteChangeNotification, &session);
}
