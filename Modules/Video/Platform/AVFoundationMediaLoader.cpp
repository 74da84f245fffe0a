/*
 * Opens a clip from a file range or a URL, plays it through AVPlayer, hands out its video frames
 * and sends its audio tracks to engine sample providers or straight to the platform. Open starts
 * an asynchronous load that queues Prepare; Prepare builds the item and player, key-value
 * observation gathers the track data, and ConfigureOutput finishes once both are ready. These
 * steps travel as blocks on a locked queue, so a clip gets no further than loading until the host
 * calls UpdateQueueFlush. High rates are reached by shortening a composition, so seeks, frame
 * requests and clock reads convert between clip time and player time.
 */
#include "Modules/Video/Platform/AVFoundationMediaLoader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Video/Platform/AVFoundationVideoPlayback.h"
#include "Modules/Video/Platform/ReadBufferPool.h"
#include "Modules/Video/Platform/VideoDataProvider.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/app/Clock.h"
#include "platform/app/Foundation.h"

namespace
{
// Neither http nor https, so IsNetworkURL is false for clips opened from a file: Open then also
// loads their duration key, and the streaming check in copyPixelBufferForItemTime skips them.
const char* const kScheme = "rorodaruvi";

double Now() { return app::GetClock().Now(); }

// Formats in two passes, the first only measuring. The measuring pass uses up its va_list, so it
// gets a copy and the caller's list stays usable for the second. An empty result and a formatting
// error both give an empty string.
std::string FormatV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    // One byte more than the text, because vsnprintf also writes a terminator; the resize below
    // drops it again.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Escapes each byte outside the kept set as % and two hex digits, so "my clip.mp4" becomes
// "my%20clip.mp4". Slash and colon are kept because OpenWithFile passes scheme and path as one
// string. A % already in the path becomes %25.
std::string PercentEscape(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || std::strchr("-._~/:", c) != nullptr)
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The clip's bytes as the platform reads them: the loader's data requests
// over the file provider.
class ProviderByteSource : public video::ByteSource
{
public:
    // Shares ownership of the provider, its lock and the chunk size, so a read still under way on
    // the platform's side keeps them alive after the loader's Close has dropped its own provider
    // pointer.
    ProviderByteSource(std::shared_ptr<VideoDataFileProvider> provider, std::shared_ptr<std::mutex> lock, std::shared_ptr<std::atomic<uint64_t>> chunk,
                       std::string name)
        : m_Provider(std::move(provider)), m_Lock(std::move(lock)), m_Chunk(std::move(chunk)), m_Name(std::move(name))
    {
    }
    int64_t Size() const override
    {
        std::lock_guard<std::mutex> guard(*m_Lock);
        return static_cast<int64_t>(m_Provider->GetSize());
    }
    // Returns the number of bytes read, which may be fewer than asked for, or -1 for a negative
    // offset or size; the check must come before the casts to unsigned, which would turn -1 into a
    // huge offset.
    int64_t Read(int64_t offset, void* dst, int64_t size) const override
    {
        if (offset < 0 || size < 0)
            return -1;
        // The chunk size is loaded anew for each read: it is 0 until the tracks are known, which
        // selects the default sizes in ServeDataRequest, and reads made later pick up the tuned
        // value.
        return static_cast<int64_t>(AVFoundationMediaLoader::ServeDataRequest(*m_Provider, *m_Lock, m_Chunk->load(std::memory_order_relaxed),
            static_cast<uint64_t>(offset), static_cast<uint64_t>(size), dst));
    }
    std::string Name() const override { return m_Name; }

private:
    std::shared_ptr<VideoDataFileProvider> m_Provider;
    std::shared_ptr<std::mutex> m_Lock;
    std::shared_ptr<std::atomic<uint64_t>> m_Chunk;
    std::string m_Name;
};

// Only the addresses matter: they tell observeValueForKeyPath whether a change comes from the item
// or from the player.
int g_ItemContext, g_PlayerContext;
}  // namespace

// Held by shared_ptr and captured by the load's completion, so the lock and the flags outlive the
// loader if a load finishes after its destruction.
struct AVFoundationMediaLoader::Queue
{
    // Guards blocks and loadPending. It is not recursive, so no block may run while it is held.
    std::mutex lock;
    // Signalled when a load ends, with or without success; UpdateQueueFlush waits on it when the
    // host waits for loads.
    std::condition_variable loaded;
    std::vector<std::function<void()>> blocks;
    // One-way: once the destructor or StopOutput sets it, nothing here clears it and the queue
    // takes no more blocks.
    std::atomic<bool> terminated{false};
    // An asset load is running on the loader thread (guarded by the lock).
    bool loadPending = false;
};

namespace
{
// One switch for the whole process, read by each loader at the start of its flush.
std::atomic<bool> g_WaitsForLoads{false};
}

void AVFoundationMediaLoader::SetWaitsForLoads(bool waits) { g_WaitsForLoads.store(waits, std::memory_order_relaxed); }

AVFoundationMediaLoader::AVFoundationMediaLoader(PlayerPriv* owner, bool hasSplitAlpha)
    : m_HasSplitAlpha(hasSplitAlpha), m_UpdateQueue(std::make_shared<Queue>()), m_PlayerPriv(owner)
{
}

AVFoundationMediaLoader::~AVFoundationMediaLoader()
{
    // Set ahead of Close so that nothing raised during the teardown can queue a block that refers
    // to this loader.
    m_UpdateQueue->terminated = true;
    Close();
}

// Picks the power of two nearest to the bytes of one frame, clamped to 131072 to 16777216. For
// 8000000 bytes a second at 25 frames a second, a frame is 320000 bytes; it lies between 262144
// and 524288, is closer to the lower, and gives 262144.
uint64_t AVFoundationMediaLoader::ChunkSizeFor(double bytesPerSecond, double frameRate)
{
    // Bytes a frame, held below 2^25 before the conversion (every larger
    // rate gets the largest chunk anyway); no rate, or none that makes
    // sense, gives the least.
    const double perFrame = frameRate > 0 ? bytesPerSecond / frameRate : 0.0;
    const uint32_t n = perFrame >= 33554432.0 ? 33554432u : perFrame > 0 ? static_cast<uint32_t>(perFrame) : 0;
    uint64_t p = 1;
    // Ends on the smallest power of two not below n, so n lies between p / 2 and p. The cap on n
    // keeps the loop to 25 doublings.
    while (p < n)
        p <<= 1;
    // A tie goes to the larger power. For n = 0, p is 1 and the choice is 0, which the clamp below
    // lifts to the minimum.
    const uint64_t chosen = (n - p / 2 < p - n) ? p / 2 : p;
    return std::min<uint64_t>(std::max<uint64_t>(chosen, 131072), 16777216);
}

// Splits a rate x into a power-of-two time scale a for the composition and a remaining rate b for
// the player, with a * b = x. From c = 1, a rate of 3 gives a = 4 and b = 0.75, while 1.5 keeps a
// = 1 and b = 1.5. The sign of x stays in b.
void AVFoundationMediaLoader::RateSplit(float x, int32_t c, int32_t& a, float& b)
{
    const float ax = std::fabs(x);
    a = c;
    // The current multiplier c is kept while the rate is above c / 2 and at most 2 * c, which
    // avoids rescaling the composition for small changes: at c = 4 a rate of 2.5 stays with b =
    // 0.625, though from c = 1 it would choose 2.
    if ((c >= 2 && ax <= static_cast<float>(c / 2)) || ax > 2.0f * static_cast<float>(c))
        a = static_cast<int32_t>(std::exp2f(std::floor(std::max(std::log2f(ax), 0.0f) + 0.5f)));
    if (a < 1)
        a = 1;
    b = x / static_cast<float>(a);
}

// Turns clip time into player time for a composition shortened m times. An invalid time comes back
// as it is, and m = 0, the value Close leaves in the multiplier, gives an invalid time.
CMTime AVFoundationMediaLoader::DivideTime(CMTime t, int32_t m)
{
    if (m == 1 || (t.flags & kCMTimeFlags_Valid) == 0)
        return t;
    if (m != 0)
    {
        // Raising the timescale divides without rounding: 600/600 with m = 2 becomes 600/1200,
        // half a second. When the product does not fit a positive 32-bit timescale, the division
        // goes through seconds and may round.
        const int64_t scale = static_cast<int64_t>(t.timescale) * m;
        if (scale > 0 && scale <= INT32_MAX)
            return CMTimeMake(t.value, static_cast<int32_t>(scale));
        return CMTimeMakeWithSeconds(CMTimeGetSeconds(t) / m, t.timescale);
    }
    return kCMTimeInvalid;
}

// Copies up to length bytes into destination, which must have room for them, and returns how many
// arrived. One call stops after eight chunks, or after 8388608 bytes while the chunk size is still
// 0, so a long request is answered in parts.
uint64_t AVFoundationMediaLoader::ServeDataRequest(VideoDataProvider& provider, std::mutex& lock, uint64_t chunkSize, uint64_t offset, uint64_t length,
    void* destination)
{
    const uint64_t chunk = chunkSize != 0 ? chunkSize : 4194304;
    const uint64_t limit = chunkSize != 0 ? 8 * chunkSize : 8388608;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t served = 0;
    while (served < length && served < limit)
    {
        const uint64_t n = std::min(chunk, length - served);
        // Each chunk is read into a pooled buffer, which the platform gives
        // back once it has taken the bytes; a chunk no pool class holds is
        // read in place.
        void* buffer = n <= UINT32_MAX ? AcquireReadBuffer(static_cast<uint32_t>(n)) : nullptr;
        uint64_t got;
        {
            // The lock is held for one chunk only, so other readers of the same provider can get
            // in between chunks. ReadAt is given an absolute position and does not depend on where
            // the last read ended.
            std::lock_guard<std::mutex> guard(lock);
            got = provider.ReadAt(offset + served, n, buffer != nullptr ? buffer : out + served);
        }
        if (buffer != nullptr)
        {
            std::memcpy(out + served, buffer, static_cast<size_t>(got));
            // The buffer goes back with the size it was acquired for, n, and not with the bytes
            // received.
            ReleaseReadBuffer(buffer, static_cast<uint32_t>(n));
        }
        served += got;
        // The end of the range: the caller asks again past what it got.
        if (got < n)
            break;
    }
    return served;
}

bool AVFoundationMediaLoader::IsNetworkURL(const std::string& url)
{
    const size_t colon = url.find("://");
    if (colon == std::string::npos)
        return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https";
}

// Reads size bytes from offset of the file through a provider of its own. If a provider is already
// held, the call takes the failure path, which closes the clip that was open. An empty range
// counts as a failure too.
bool AVFoundationMediaLoader::OpenWithFile(const std::string& path, uint64_t offset, uint64_t size)
{
    if (m_DataProvider == nullptr && !path.empty())
    {
        auto provider = std::make_shared<VideoDataFileProvider>();
        if (provider->Init(path.c_str(), offset, size) && provider->GetSize() > 0)
        {
            // The provider and its lock must be in place before Open, which chooses between a byte
            // source and a plain URL by looking at m_DataProvider.
            m_DataProvider = provider;
            m_DataProviderLock = std::make_shared<std::mutex>();
            if (Open(PercentEscape(std::string(kScheme) + "://" + path)))
                return true;
        }
    }
    // Close does not touch m_Status, so the failure value set here outlasts it. Close does clear
    // the callbacks, so they have to be set again before another attempt.
    m_Status = 2;
    Close();
    return false;
}

// Network URLs are opened directly with backslashes turned into slashes; anything else is
// converted to a local path from the text as it was passed in. Fails, and closes the loader, when
// a clip is already open.
bool AVFoundationMediaLoader::OpenWithURL(const std::string& url)
{
    if (!url.empty())
    {
        std::string fixed = url;
        if (fixed.find('\\') != std::string::npos)
        {
            WarningStringMsg("URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were changed to '/'.\n%s\n", url.c_str());
            std::replace(fixed.begin(), fixed.end(), '\\', '/');
        }
        const std::string target = IsNetworkURL(fixed) ? fixed : UrlToLocalPath(url);
        if (Open(target))
            return true;
    }
    m_Status = 2;
    Close();
    return false;
}

// Creates the asset and starts loading its keys; a true result means only that the load has begun.
// Used for the first opening and again by Prepare for retries, where m_DataProvider is still set
// and so the file source is built anew.
bool AVFoundationMediaLoader::Open(const std::string& url)
{
    if (m_Asset != nullptr)
        return false;
    if (m_DataProvider != nullptr)
        m_Asset = AVURLAsset::AssetWithByteSource(std::make_shared<ProviderByteSource>(m_DataProvider, m_DataProviderLock, m_SharedChunkSize, url), url);
    else
        m_Asset = AVURLAsset::URLAssetWithURL(url);
    if (m_Asset == nullptr)
        return false;
    m_URL = url;
    m_PlayerReady = m_PlayerItemReady = m_AssetTracksReady = false;
    m_ReadChunkSize = 0;
    // Back to 0 so that reads use the default sizes until this clip's tracks have been measured.
    m_SharedChunkSize->store(0, std::memory_order_relaxed);
    m_TrackWidth = m_TrackHeight = 0;
    m_Duration = 0;
    m_FrameRate = 0;
    m_SourceHasAlpha = false;
    m_Initialized = true;
    std::vector<std::string> keys = {"tracks", "playable"};
    if (!IsNetworkURL(url))
        keys.push_back("duration");
    std::shared_ptr<Queue> queue = m_UpdateQueue;
    // The completion holds the asset weakly, so an asset released by Close or by a retry is not
    // kept alive by its own load, and its result is dropped.
    std::weak_ptr<AVURLAsset> weak = m_Asset;
    {
        std::lock_guard<std::mutex> lock(queue->lock);
        // Must be set before the load starts: a completion that ran first would clear the flag,
        // and setting it afterwards would leave a waiting flush to run into its timeout.
        queue->loadPending = true;
    }
    m_Asset->loadValuesAsynchronouslyForKeys(keys, [this, queue, weak, keys] {
        std::lock_guard<std::mutex> lock(queue->lock);
        queue->loadPending = false;
        // Only a block is queued here, so Prepare and the player objects it creates stay with the
        // thread that flushes.
        if (!queue->terminated)
            queue->blocks.push_back([this, weak, keys] {
                if (std::shared_ptr<AVURLAsset> asset = weak.lock())
                    Prepare(asset, keys);
            });
        queue->loaded.notify_all();
    });
    return true;
}

// Takes the result of a load, builds the item and player and subscribes to their events. It runs
// from the queue, possibly after the loader has moved on to another asset, hence the comparison
// with m_Asset.
void AVFoundationMediaLoader::Prepare(const std::shared_ptr<AVURLAsset>& asset, const std::vector<std::string>& keys)
{
    if (asset != m_Asset)
        return;
    for (const std::string& key : keys)
    {
        if (asset->statusOfValueForKey(key, nullptr) == AVKeyValueStatusLoaded)
            continue;
        // A failed "tracks" key reopens the same URL up to four times; the fifth failure in a row
        // is reported. Failure of another key is reported at once.
        if (key == "tracks" && ++m_FailedLoadTracksAttempts <= 4)
        {
            const std::string url = m_URL;
            // Open refuses to work while an asset is set, so the old one has to go first; the
            // asset parameter still refers to it meanwhile.
            m_Asset.reset();
            if (Open(url))
                return;
        }
        m_Status = 2;
        ReportError("Player failed to load \"%s\"", m_URL.c_str());
        return;
    }
    m_FailedLoadTracksAttempts = 0;
    if (!asset->isPlayable())
    {
        WarningString("Video unsupported by hardware: may not play smoothly or play at all.");
        m_Composition.reset();
        m_CompositionRateMultiplier = 1;
        m_PlayerItem = AVPlayerItem::playerItemWithAsset(asset);
    }
    else
    {
        // Rates past the player's own range play a time-scaled copy of the
        // asset; its length is set again once the tracks are read.
        m_Composition = AVMutableComposition::composition();
        const CMTime duration = asset->duration();
        m_Composition->insertTimeRangeOfAsset(kCMTimeZero, duration, asset, kCMTimeZero);
        m_Composition->scaleTimeRange(kCMTimeZero, m_Composition->duration(), DivideTime(duration, 2));
        m_PlayerItem = AVPlayerItem::playerItemWithComposition(m_Composition);
        if (m_PlayerItem != nullptr)
            m_PlayerItem->setAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmTimeDomain);
    }
    if (m_PlayerItem == nullptr)
    {
        ReportError("Player failed to create playback item for [%s]", m_URL.c_str());
        return;
    }
    // Kept as a bare address for comparison: notifications are matched by sender, so the end or
    // stall of another player's item is ignored.
    const void* item = m_PlayerItem.get();
    // The handlers do nothing but queue, since a notification can arrive on a platform thread. The
    // tokens are kept because Unsubscribe needs them to remove handlers that captured this loader.
    m_NotificationTokens.push_back(app::AddNotificationObserver(AVPlayerItemDidPlayToEndTimeNotification,
        [this, item](const std::string&, const void* object, const app::NotificationUserInfo&) {
            if (object == item)
                UpdateQueueAdd([this] { PlayerReachedEnd(); });
        }));
    m_NotificationTokens.push_back(app::AddNotificationObserver(AVPlayerItemFailedToPlayToEndTimeNotification,
        [this, item](const std::string&, const void* object, const app::NotificationUserInfo& info) {
            if (object != item)
                return;
            auto e = info.find("error");
            const std::string why = e != info.end() ? e->second : std::string();
            UpdateQueueAdd([this, why] { PlayerItemFailedToPlayToEndTime(why); });
        }));
    m_NotificationTokens.push_back(app::AddNotificationObserver(AVPlayerItemPlaybackStalledNotification,
        [this, item](const std::string&, const void* object, const app::NotificationUserInfo&) {
            if (object == item)
                UpdateQueueAdd([this] { HandleStallNotification(); });
        }));
    m_NotificationTokens.push_back(app::AddNotificationObserver(AVAudioSessionRouteChangeNotification,
        [this](const std::string&, const void*, const app::NotificationUserInfo&) { UpdateQueueAdd([this] { HandleAudioHardwareRouteChanged(); }); }));
    m_PlayerItem->addObserver(this, "status", NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew, &g_ItemContext);
    // The player starts without an item and gets it only after the observer is attached, so the
    // change to a non-null currentItem is seen and sets m_PlayerItemReady.
    m_Player = AVPlayer::playerWithPlayerItem(nullptr);
    if (m_Player == nullptr)
    {
        ReportError("Player failed to initialize with [%s]", m_URL.c_str());
        return;
    }
    m_Player->addObserver(this, "currentItem", NSKeyValueObservingOptionInitial | NSKeyValueObservingOptionNew, &g_PlayerContext);
    m_Player->replaceCurrentItemWithPlayerItem(m_PlayerItem);
}

// Collects two conditions that can arrive in either order: the player has its item, and the item
// is ready with its tracks read. The call that completes the pair queues ConfigureOutput; later
// changes find wereReady true and queue nothing.
void AVFoundationMediaLoader::observeValueForKeyPath(const std::string& keyPath, const void* object, const KVChange& change, void* context)
{
    const bool wereReady = m_PlayerItemReady && m_AssetTracksReady;
    if (context == &g_ItemContext && object == m_PlayerItem.get() && keyPath == "status")
    {
        if (change.newValue == AVPlayerItemStatusFailed)
            ReportError("Error decoding %s\n%s", m_URL.c_str(), m_PlayerItem->error().c_str());
        else if (change.newValue == AVPlayerItemStatusReadyToPlay && !m_AssetTracksReady)
        {
            const std::vector<AVAssetTrack> tracks = m_Asset->tracksWithMediaType(AVMediaType::Video);
            if (tracks.empty())
                ReportError("No video tracks found in %s", m_URL.c_str());
            else
            {
                const AVAssetTrack& t = tracks[0];
                m_TrackWidth = t.naturalWidth;
                m_TrackHeight = t.naturalHeight;
                m_TimeScale = 90000;
                const video::MediaInfo info = m_Asset->info();
                const video::TrackInfo* v = info.firstVideoTrack();
                // The video track's own length is preferred; the length of the whole file stands
                // in when the track gives none.
                m_Duration = v != nullptr && v->duration > 0 ? v->duration : info.duration;
                m_FrameRate = t.nominalFrameRate;
                m_SourceHasAlpha = false;
                // The stream's bytes per second are estimated from its size.
                const std::shared_ptr<video::ByteSource> source = m_Asset->source();
                const double bytes = source != nullptr ? static_cast<double>(source->Size()) : 0.0;
                // Without a byte source or a duration the rate is 0 and the smallest chunk size
                // results. Storing it in the shared value lets the byte source use it from its
                // next read.
                m_ReadChunkSize = ChunkSizeFor(m_Duration > 0 ? bytes / m_Duration : 0.0, m_FrameRate);
                m_SharedChunkSize->store(m_ReadChunkSize, std::memory_order_relaxed);
                m_AssetTracksReady = true;
                m_CompositionRateMultiplier = 1;
                // Undoes the halving done in Prepare: a divisor of 1 returns the asset's full
                // duration, matching the multiplier of 1 set above.
                if (m_Composition != nullptr)
                    m_Composition->scaleTimeRange(kCMTimeZero, m_Composition->duration(), DivideTime(m_Asset->duration(), 1));
                m_PlayerItem->setAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmVarispeed);
                m_PlayerItem->setAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmTimeDomain);
            }
        }
    }
    else if (context == &g_PlayerContext)
    {
        if (change.newObject != nullptr)
            m_PlayerItemReady = true;
    }
    if (m_PlayerItemReady && m_AssetTracksReady && !wereReady)
        UpdateQueueAdd([this] { ConfigureOutput(); });
}

// Last step of opening. It can run after a Close that came between queueing and flushing, so it
// checks again that there is an item, and does nothing if the outputs are already set up.
void AVFoundationMediaLoader::ConfigureOutput()
{
    if (m_PlayerReady || m_PlayerItem == nullptr)
        return;
    m_VideoOutput = AVPlayerItemVideoOutput::make();
    if (m_VideoOutput == nullptr)
    {
        ReportError("Player failed to create video output.");
        return;
    }
    m_PlayerItem->addOutput(m_VideoOutput);
    // Without routing the clip still plays, silently.
    ConfigureAudioOutput();
    // Set before the callback so that the owner already finds the loader ready when it is told.
    m_PlayerReady = true;
    if (m_ReadyCallback != nullptr)
        m_ReadyCallback(m_ReadyCallbackTarget);
    // State 0 records a Play made before the clip was ready. It is tested after the callback, so a
    // Pause or Close made inside the callback cancels the start.
    if (m_PlayState == 0)
        Play();
}

void AVFoundationMediaLoader::Unsubscribe()
{
    for (int token : m_NotificationTokens)
        app::RemoveNotificationObserver(token);
    m_NotificationTokens.clear();
}

// Returns the loader to its unopened state; each step checks its pointer, so it also serves after
// a failed or partial opening. Blocks already queued are not removed, which is why Prepare
// compares assets and ConfigureOutput looks at the item again.
void AVFoundationMediaLoader::Close()
{
    if (m_Player != nullptr)
        m_Player->pause();
    // Observers come off while the item and player still exist, and before the item is detached
    // below, so that change is not reported to this loader.
    if (m_PlayerItem != nullptr)
        m_PlayerItem->removeObserver(this, "status");
    if (m_Player != nullptr)
        m_Player->removeObserver(this, "currentItem");
    Unsubscribe();
    if (m_Player != nullptr)
        m_Player->replaceCurrentItemWithPlayerItem(nullptr);
    m_VideoOutput.reset();
    ReleaseAudioTaps();
    m_Asset.reset();
    m_PlayerItem.reset();
    m_Composition.reset();
    m_CompositionRateMultiplier = 0;
    m_PendingSeekTime = kCMTimeInvalid;
    m_ChangingCompositionRateMultiplier = false;
    m_Player.reset();
    m_DataProvider.reset();
    m_TrackWidth = m_TrackHeight = 0;
    m_Duration = 0;
    m_PlaybackRate = 1.0f;
    m_SourceHasAlpha = false;
    m_PlayerReady = m_PlayerItemReady = m_AssetTracksReady = false;
    m_FailedLoadTracksAttempts = 0;
    m_PlayState = 2;
    m_LastProducedPixelBufferTime = -1e300;
    m_HaveReportedConnectivityError = false;
    m_Looping = false;
    m_ErrorCallback = nullptr;
    m_ReadyCallback = m_ReachedEndCallback = m_SeekCompletedCallback = nullptr;
    m_ErrorCallbackTarget = m_ReadyCallbackTarget = m_ReachedEndCallbackTarget = m_SeekCompletedCallbackTarget = nullptr;
    m_Initialized = false;
}

// Cuts the loader off from its owner for good: the queue stays terminated, so no load result or
// notification is handled afterwards. The taps carry their own pointer to the owner, so clearing
// m_PlayerPriv does not reach them and they are stopped by flag.
void AVFoundationMediaLoader::StopOutput()
{
    StopAudioTaps();
    m_PlayerPriv = nullptr;
    std::lock_guard<std::mutex> lock(m_UpdateQueue->lock);
    m_UpdateQueue->terminated = true;
    m_UpdateQueue->blocks.clear();
}

void AVFoundationMediaLoader::UpdateQueueAdd(std::function<void()> block)
{
    std::lock_guard<std::mutex> lock(m_UpdateQueue->lock);
    if (!m_UpdateQueue->terminated && !IsTerminated())
        m_UpdateQueue->blocks.push_back(std::move(block));
}

void AVFoundationMediaLoader::UpdateQueueFlush()
{
    // A waiting host takes a running load's result in this frame, and what
    // that result queues, so a clip starts in the same frame however long
    // the loader thread took (bounded, so a stuck load cannot hang it).
    const bool wait = g_WaitsForLoads.load(std::memory_order_relaxed);
    for (int round = 0; round < (wait ? 8 : 1); ++round)
    {
        std::vector<std::function<void()>> blocks;
        {
            std::unique_lock<std::mutex> lock(m_UpdateQueue->lock);
            if (wait)
                m_UpdateQueue->loaded.wait_for(lock, std::chrono::seconds(10), [this] { return !m_UpdateQueue->loadPending; });
            // The blocks are taken out and run without the lock, because they queue more
            // themselves, as SeekTo does. Blocks added meanwhile wait for the next round, or for
            // the next flush when the host does not wait; Prepare in one round and ConfigureOutput
            // in the next is the usual case.
            blocks.swap(m_UpdateQueue->blocks);
        }
        if (blocks.empty())
            break;
        // Termination is tested before each block, since an earlier one may have called
        // StopOutput, which cannot clear this local list.
        for (std::function<void()>& block : blocks)
            if (!IsTerminated() && !m_UpdateQueue->terminated)
                block();
    }
}

void AVFoundationMediaLoader::ReportError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string message = FormatV(format, args);
    va_end(args);
    // Every caller runs on the main thread (platform threads only queue).
    if (m_ErrorCallback != nullptr)
        m_ErrorCallback(m_ErrorCallbackTarget, message);
}

// Before the clip is ready this only records the wish as state 0, which ConfigureOutput acts on.
// State 1 means playing and 2 paused, stopped or ended.
void AVFoundationMediaLoader::Play()
{
    if (IsReady())
    {
        SetEffectivePlayerRate(m_PlaybackRate);
        m_PlayState = 1;
        // Restarts the streaming timeout, so time spent paused does not count as time without
        // frames.
        m_LastProducedPixelBufferTime = Now();
    }
    else
        m_PlayState = 0;
}

void AVFoundationMediaLoader::Pause()
{
    if (m_Player != nullptr)
        m_Player->pause();
    m_PlayState = 2;
}

void AVFoundationMediaLoader::Stop()
{
    if (IsReady())
    {
        m_Player->pause();
        // Passing a null completion with callbacks on also clears the completion of an earlier
        // seek, so that one is no longer called.
        SeekTo(kCMTimeZero, true, nullptr, nullptr, kCMTimeZero, kCMTimeZero);
    }
    m_PlayState = 2;
}

// Takes clip time and converts it for the player: with a multiplier of 4, second 8 of the clip is
// second 2 of the composition. Without doCallbacks the stored completion is left alone, so
// internal seeks do not replace the owner's.
void AVFoundationMediaLoader::SeekTo(CMTime time, bool doCallbacks, TargetCallback completion, void* target, CMTime, CMTime)
{
    if (doCallbacks)
    {
        m_SeekCompletedCallback = completion;
        m_SeekCompletedCallbackTarget = target;
    }
    if (m_Player == nullptr)
        return;
    // Stays valid until the queued block runs. Meanwhile a rate change seeks back to this target
    // instead of the player's position, and the streaming check is held off.
    m_PendingSeekTime = time;
    m_Player->seekToTime(DivideTime(time, m_CompositionRateMultiplier));
    // The player's seeks finish at once; the completion still arrives on the
    // next flush, as it would from the platform.
    UpdateQueueAdd([this, doCallbacks] {
        m_PendingSeekTime = kCMTimeInvalid;
        m_LastProducedPixelBufferTime = Now();
        // Rate changes made during a rescale kept the old multiplier, so the rate is applied once
        // more with a free choice. If it has not changed, RateSplit returns the same pair and the
        // call ends early.
        if (m_ChangingCompositionRateMultiplier)
        {
            m_ChangingCompositionRateMultiplier = false;
            SetEffectivePlayerRate(m_PlaybackRate);
        }
        if (doCallbacks && m_SeekCompletedCallback != nullptr)
            m_SeekCompletedCallback(m_SeekCompletedCallbackTarget);
    });
}

bool AVFoundationMediaLoader::CanStep() const { return IsReady() && m_PlayerItem != nullptr && m_PlayerItem->frameDuration() > 0; }

void AVFoundationMediaLoader::StepForward()
{
    if (CanStep())
        m_PlayerItem->stepByCount(1);
}

// The rate is remembered in any state but reaches the player only while playing, since applying it
// would start a paused clip; Play uses the stored value.
void AVFoundationMediaLoader::SetPlaybackRate(float rate)
{
    m_PlaybackRate = rate;
    if (m_PlayState == 1)
        SetEffectivePlayerRate(rate);
}

// Applies a clip rate as composition multiplier times player rate. Going from 1 to 3 picks 4 and
// 0.75: a clip of 12 seconds becomes a composition of 3, which takes 4 seconds to play. Without a
// composition the rate goes to the player unchanged.
void AVFoundationMediaLoader::SetEffectivePlayerRate(float rate)
{
    if (m_Player == nullptr)
        return;
    if (m_Composition == nullptr || m_PlayerItem == nullptr)
    {
        m_Player->setRate(rate);
        return;
    }
    const int32_t c = m_CompositionRateMultiplier > 0 ? m_CompositionRateMultiplier : 1;
    int32_t a = c;
    float b = rate / static_cast<float>(c);
    // During a rescale the multiplier is held at c and only the player rate follows; the block
    // queued by SeekTo lifts this.
    if (!m_ChangingCompositionRateMultiplier)
        RateSplit(rate, c, a, b);
    if (a == c && m_Player->rate() == b)
        return;
    m_Player->pause();
    if ((m_PendingSeekTime.flags & kCMTimeFlags_Valid) == 0)
    {
        CMTime now = m_PlayerItem->currentTime();
        // Converts the position back to clip time with the old multiplier c, so it must happen
        // before the new one is stored. A seek target still pending is kept instead, or the rate
        // change would lose it.
        now.value *= c;
        m_PendingSeekTime = now;
    }
    if (a != c)
    {
        m_CompositionRateMultiplier = a;
        m_ChangingCompositionRateMultiplier = true;
        m_Composition->scaleTimeRange(kCMTimeZero, m_Composition->duration(), DivideTime(m_Asset->duration(), a));
        m_PlayerItem->setAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmVarispeed);
        m_PlayerItem->setAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmTimeDomain);
    }
    const CMTime tolerance = CMTimeMakeWithSeconds(std::fabs(rate) * 0.5 / a, GetTimeScale());
    // Has to follow the rescale, because SeekTo divides by the multiplier just stored: clip second
    // 6 lands on 1.5 in a composition shortened four times.
    SeekTo(m_PendingSeekTime, false, nullptr, nullptr, rate > 0 ? kCMTimeZero : tolerance, rate < 0 ? kCMTimeZero : tolerance);
    m_Player->play();
    m_Player->setRate(b);
}

// Has no effect until the clip is ready, and Close resets the flag, so looping has to be set again
// for each clip.
void AVFoundationMediaLoader::SetLoop(bool loop)
{
    if (!IsReady())
        return;
    m_Looping = loop;
    m_Player->setActionAtItemEnd(loop ? AVPlayerActionAtItemEndNone : AVPlayerActionAtItemEndPause);
    m_Player->setLooping(loop);
}

// With split alpha only half of the track's width is reported, so a track 3840 wide gives 1920.
uint32_t AVFoundationMediaLoader::GetWidth() const
{
    const uint32_t w = static_cast<uint32_t>(m_TrackWidth);
    return m_HasSplitAlpha ? w >> 1 : w;
}

int32_t AVFoundationMediaLoader::GetPixelFormat() const
{
    if (m_HasSplitAlpha)
        return 1;
    return m_AssetTracksReady && m_SourceHasAlpha ? 1 : 0;
}

// Gives clip time, the reverse of DivideTime: the value is multiplied and the timescale kept.
// During a rescale the pending target is returned, as the player's clock and the multiplier may
// not yet agree.
CMTime AVFoundationMediaLoader::GetCurrentTime() const
{
    if (!IsReady())
        return kCMTimeZero;
    if (m_ChangingCompositionRateMultiplier)
        return m_PendingSeekTime;
    CMTime t = m_Player->currentTime();
    t.value *= m_CompositionRateMultiplier > 0 ? m_CompositionRateMultiplier : 1;
    return t;
}

void AVFoundationMediaLoader::PlayerReachedEnd()
{
    // An end notice that arrives during a rescale is dropped, so it neither stops the clip nor
    // reaches the owner. Otherwise the callback runs at each end, looping or not.
    if (m_ChangingCompositionRateMultiplier)
        return;
    if (m_Looping)
        SeekTo(kCMTimeZero);
    else
        m_PlayState = 2;
    if (m_ReachedEndCallback != nullptr)
        m_ReachedEndCallback(m_ReachedEndCallbackTarget);
}

void AVFoundationMediaLoader::PlayerItemFailedToPlayToEndTime(const std::string& error)
{
    // Nothing more will come: the player must not wait on its last frame.
    m_Status = 2;
    ReportError("Player failed to play to end \"%s\"\n%s", m_URL.c_str(), error.c_str());
}

void AVFoundationMediaLoader::HandleStallNotification()
{
    const CMTime now = GetCurrentTime();
    WarningStringMsg("Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.", CMTimeGetSeconds(now));
    SeekTo(now);
}

void AVFoundationMediaLoader::HandleAudioHardwareRouteChanged()
{
    if (m_PlayState != 1 || m_Player == nullptr)
        return;
    LogString("Restarting video playback after audio device change");
    // Pausing brings the player's rate to 0, so SetEffectivePlayerRate does not take its early
    // return for an unchanged rate and really restarts playback.
    m_Player->pause();
    SetEffectivePlayerRate(m_PlaybackRate);
}

// Takes clip time and returns a new frame, or null when there is none yet. By the Core Foundation
// rule for copy functions, the caller owns the returned buffer and must release it.
CVPixelBufferRef AVFoundationMediaLoader::copyPixelBufferForItemTime(CMTime time)
{
    if (m_VideoOutput == nullptr)
        return nullptr;
    const CMTime t = DivideTime(time, m_CompositionRateMultiplier);
    if (m_VideoOutput->hasNewPixelBufferForItemTime(t))
    {
        if (CVPixelBufferRef buffer = m_VideoOutput->copyPixelBufferForItemTime(t, nullptr))
        {
            m_LastProducedPixelBufferTime = Now();
            m_HaveReportedConnectivityError = false;
            return buffer;
        }
    }
    // Missing frames count as a streaming problem only for a network clip that is playing with no
    // seek pending, and are reported once until a frame arrives again.
    if (!m_HaveReportedConnectivityError && m_PlayState == 1 && (m_PendingSeekTime.flags & kCMTimeFlags_Valid) == 0 && IsNetworkURL(m_URL))
    {
        const double rate = m_Player != nullptr ? std::fabs(m_Player->rate()) : 0.0;
        // Allows two frame intervals but at least 5 seconds: at 25 frames a second 0.08 is raised
        // to 5, while 0.2 frames a second at rate 1 allows 10. A rate of 0 avoids the division and
        // gives 5.
        const double limit = std::max(m_FrameRate * rate > 0 ? 2.0 / (m_FrameRate * rate) : 0.0, 5.0);
        if (Now() - m_LastProducedPixelBufferTime > limit)
        {
            m_HaveReportedConnectivityError = true;
            ReportError("Player having difficulty streaming video \"%s\"", m_URL.c_str());
        }
    }
    return nullptr;
}

// Stays 0 until ConfigureAudioOutput has run and falls back to 0 on Close. Disabled tracks and
// those played directly by the platform are counted too.
uint16_t AVFoundationMediaLoader::GetAudioTrackCount() const { return static_cast<uint16_t>(m_AudioTaps.size()); }

namespace
{
// Finds the audio track with the given position among audio tracks only: in a file with video,
// audio, audio, index 1 is the third track. The result points into info, so the caller must keep
// info alive while using it.
const video::TrackInfo* AudioTrack(const std::shared_ptr<AVURLAsset>& asset, uint16_t index, video::MediaInfo& info)
{
    if (asset == nullptr)
        return nullptr;
    info = asset->info();
    uint16_t n = 0;
    for (const video::TrackInfo& t : info.tracks)
        if (t.kind == video::TrackKind::Audio && n++ == index)
            return &t;
    return nullptr;
}

// One per tap; the tap's callbacks run on the platform's audio thread.
struct AudioTapStorage
{
    PlayerPriv* m_Owner = nullptr;
    std::vector<float> m_Samples;
    uint16_t m_TrackIndex = 0;
    // Set by StopAudioTaps while the audio thread may be in AudioTapProcess, hence atomic.
    std::atomic<bool> m_Stopped{false};
    // A reference taken in ConfigureAudioOutput and given back in AudioTapFinalize.
    AudioSampleProvider* m_Provider = nullptr;
};

// Called by the platform while the tap is being created, so ConfigureAudioOutput can fetch the
// storage right afterwards and fill in the track index and provider.
void AudioTapInit(MTAudioProcessingTapRef, void* clientInfo, void** tapStorageOut)
{
    AudioTapStorage* storage = new AudioTapStorage();
    storage->m_Owner = static_cast<PlayerPriv*>(clientInfo);
    *tapStorageOut = storage;
}

// Runs when the last reference to the tap goes, which may be later than ReleaseAudioTaps if the
// platform still holds one. The storage therefore belongs to the tap and not to the loader.
void AudioTapFinalize(MTAudioProcessingTapRef tap)
{
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap));
    if (storage == nullptr)
        return;
    if (storage->m_Provider != nullptr)
        storage->m_Provider->Release();
    delete storage;
}

void AudioTapPrepare(MTAudioProcessingTapRef tap, long maxFrames, const AudioStreamBasicDescription* format)
{
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap));
    // The sample buffer is sized here for the largest call, for example 4096 frames of 2 channels
    // as 8192 floats, so that AudioTapProcess need not allocate on the audio thread.
    if (storage != nullptr && format != nullptr && maxFrames > 0)
        storage->m_Samples.resize(static_cast<size_t>(maxFrames) * format->mChannelsPerFrame);
}

void AudioTapProcess(MTAudioProcessingTapRef tap, long numberFrames, MTAudioProcessingTapFlags, AudioBufferList* buffers, long* numberFramesOut,
                     MTAudioProcessingTapFlags* flagsOut)
{
    *numberFramesOut = 0;
    AudioTapStorage* storage = static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap));
    CMTimeRange range;
    long got = 0;
    if (storage == nullptr || MTAudioProcessingTapGetSourceAudio(tap, numberFrames, buffers, flagsOut, &range, &got) != noErr)
        return;
    // Each buffer is taken as one channel of floats, so the number of buffers is the number of
    // channels.
    const uint32_t c = buffers->mNumberBuffers;
    if (c == 0)
        return;
    // Limits the frames to what the prepared storage holds, which keeps the writes below in range;
    // before any prepare this is 0 and nothing is copied.
    const size_t n = std::min(static_cast<size_t>(numberFrames), storage->m_Samples.size() / c);
    for (uint32_t k = 0; k < c; ++k)
    {
        AudioBuffer& b = buffers->mBuffers[k];
        const float* in = static_cast<const float*>(b.mData);
        const size_t have = in != nullptr ? std::min(n, static_cast<size_t>(b.mDataByteSize / sizeof(float))) : 0;
        for (size_t f = 0; f < n; ++f)
            storage->m_Samples[f * c + k] = f < have ? in[f] : 0.0f;
        // The platform plays silence for a track routed into the engine.
        b.mDataByteSize = 0;
    }
    // Tested only after the buffers were emptied, so a stopped or disabled track is silent on the
    // platform's side as well.
    if (storage->m_Stopped.load(std::memory_order_relaxed) || storage->m_Owner == nullptr ||
        !storage->m_Owner->playback->IsAudioTrackEnabled(storage->m_TrackIndex))
        return;
    // A source range without valid times or with zero length is treated as a break in the audio:
    // the outputs are flushed and no samples are queued.
    const bool validRange = (range.start.flags & kCMTimeFlags_Valid) && (range.duration.flags & kCMTimeFlags_Valid) && range.duration.value != 0;
    if (validRange)
    {
        if (storage->m_Provider != nullptr)
            storage->m_Provider->QueueSampleFrames(storage->m_Samples.data(), static_cast<uint32_t>(std::min<long>(got, static_cast<long>(n))));
    }
    else
        storage->m_Owner->playback->FlushAudioOutputs();
}
}  // namespace

// Sorts each track into one of three cases: disabled, played directly by the platform, or routed
// to the engine through a tap. Returns true for a clip without audio. On false no new mix is
// attached, and taps already made stay listed until ReleaseAudioTaps.
bool AVFoundationMediaLoader::ConfigureAudioOutput()
{
    if (m_Asset == nullptr || m_PlayerItem == nullptr || m_PlayerPriv == nullptr)
        return false;
    const std::vector<AVAssetTrack> tracks = m_Asset->tracksWithMediaType(AVMediaType::Audio);
    if (tracks.empty())
        return true;
    ReleaseAudioTaps();
    // One entry per track, so indexes match track numbers; tracks without a tap keep a null entry.
    m_AudioTaps.assign(tracks.size(), nullptr);
    std::vector<AVAudioMixInputParameters> inputs;
    bool direct = false;
    VideoPlayback* playback = m_PlayerPriv->playback;
    for (uint16_t i = 0; i < tracks.size(); ++i)
    {
        const bool enabled = playback->IsAudioTrackEnabled(i);
        m_PlayerItem->setTrackEnabled(tracks[i].trackID, enabled);
        if (!enabled)
            continue;
        if (!playback->HasAudioTrackTarget(i))
        {
            direct = true;
            continue;
        }
        if (!playback->CreateAudioTrackOutput(i, GetAudioChannelCount(i), GetAudioSampleRate(i)))
            return false;
        MTAudioProcessingTapCallbacks callbacks;
        callbacks.version = 0;
        // Reaches AudioTapInit as clientInfo and becomes the tap's raw owner pointer, so
        // StopOutput has to run before the owner goes away.
        callbacks.clientInfo = m_PlayerPriv;
        callbacks.init = &AudioTapInit;
        callbacks.finalize = &AudioTapFinalize;
        callbacks.prepare = &AudioTapPrepare;
        callbacks.unprepare = nullptr;
        callbacks.process = &AudioTapProcess;
        MTAudioProcessingTapRef tap = nullptr;
        if (MTAudioProcessingTapCreate(nullptr, &callbacks, kMTAudioProcessingTapCreationFlag_PostEffects, &tap) != noErr || tap == nullptr)
            return false;
        m_AudioTaps[i] = tap;
        AudioTapStorage* storage = static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap));
        // Filled in before setAudioMix attaches the tap to the item, so processing starts with the
        // right track and provider.
        storage->m_TrackIndex = i;
        storage->m_Provider = AudioSampleProvider::Acquire(playback->GetAudioSampleProviderId(i));
        AVAudioMixInputParameters params;
        params.trackID = tracks[i].trackID;
        params.setAudioTapProcessor(tap);
        inputs.push_back(params);
    }
    // Sized for all tracks as soon as one plays directly. If none does, the list stays empty, the
    // direct volume and mute setters do nothing and the getters return 0 and false.
    if (direct)
        m_DirectAudioInfos.assign(tracks.size(), DirectAudioInfo{1.0f, 0.0f});
    auto mix = std::make_shared<AVAudioMix>();
    mix->inputParameters = std::move(inputs);
    m_PlayerItem->setAudioMix(mix);
    return true;
}

void AVFoundationMediaLoader::ReleaseAudioTaps()
{
    for (MTAudioProcessingTapRef tap : m_AudioTaps)
        CFRelease(tap);
    m_AudioTaps.clear();
    m_DirectAudioInfos.clear();
}

// Finds the taps through the item's current mix, so it has to run while the item is still set;
// after Close there is nothing left to reach.
void AVFoundationMediaLoader::StopAudioTaps()
{
    if (m_PlayerItem == nullptr || m_PlayerItem->audioMix() == nullptr)
        return;
    for (const AVAudioMixInputParameters& p : m_PlayerItem->audioMix()->inputParameters)
        if (AudioTapStorage* storage = static_cast<AudioTapStorage*>(MTAudioProcessingTapGetStorage(p.audioTapProcessor())))
            storage->m_Stopped = true;
}

void AVFoundationMediaLoader::GetAudioLanguageCode(uint16_t track, std::string& code) const
{
    video::MediaInfo info;
    const video::TrackInfo* t = AudioTrack(m_Asset, track, info);
    code = t != nullptr ? t->language : std::string();
}

uint16_t AVFoundationMediaLoader::GetAudioChannelCount(uint16_t track) const
{
    video::MediaInfo info;
    const video::TrackInfo* t = AudioTrack(m_Asset, track, info);
    return t != nullptr ? static_cast<uint16_t>(t->channels) : 0;
}

uint32_t AVFoundationMediaLoader::GetAudioSampleRate(uint16_t track) const
{
    video::MediaInfo info;
    const video::TrackInfo* t = AudioTrack(m_Asset, track, info);
    return t != nullptr ? static_cast<uint32_t>(t->sampleRate) : 0;
}

// Rebuilds the mix with this track's volume replaced. The track must be within m_DirectAudioInfos,
// which both callers check first.
void AVFoundationMediaLoader::ApplyDirectAudio(uint16_t track)
{
    if (m_Asset == nullptr || m_PlayerItem == nullptr)
        return;
    const std::vector<AVAssetTrack> tracks = m_Asset->tracksWithMediaType(AVMediaType::Audio);
    if (track >= tracks.size())
        return;
    const DirectAudioInfo& info = m_DirectAudioInfos[track];
    // The other tracks' parameters (their taps) stay: a mix of this track
    // alone would hand a routed track back to the platform's output.
    auto mix = std::make_shared<AVAudioMix>();
    if (m_PlayerItem->audioMix() != nullptr)
        for (const AVAudioMixInputParameters& p : m_PlayerItem->audioMix()->inputParameters)
            if (p.trackID != tracks[track].trackID)
                mix->inputParameters.push_back(p);
    AVAudioMixInputParameters params;
    params.trackID = tracks[track].trackID;
    // Mute is applied as volume 0 while the stored volume stays as it was, so unmuting brings it
    // back.
    params.volume = info.mute != 0.0f ? 0.0f : info.volume;
    params.time = kCMTimeZero;
    mix->inputParameters.push_back(params);
    m_PlayerItem->setAudioMix(mix);
}

void AVFoundationMediaLoader::SetDirectAudioVolume(float volume, uint16_t track)
{
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].volume == volume)
        return;
    m_DirectAudioInfos[track].volume = volume;
    // On a muted track the new volume is only stored: 0.5 set while muted is heard once
    // SetDirectAudioMute(false) applies it.
    if (m_DirectAudioInfos[track].mute == 0.0f)
        ApplyDirectAudio(track);
}

float AVFoundationMediaLoader::GetDirectAudioVolume(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() ? m_DirectAudioInfos[track].volume : 0.0f;
}

void AVFoundationMediaLoader::SetDirectAudioMute(bool mute, uint16_t track)
{
    const float value = mute ? 1.0f : 0.0f;
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].mute == value)
        return;
    m_DirectAudioInfos[track].mute = value;
    ApplyDirectAudio(track);
}

bool AVFoundationMediaLoader::GetDirectAudioMute(uint16_t track) const
{
    return track < m_DirectAudioInfos.size() && m_DirectAudioInfos[track].mute != 0.0f;
}
