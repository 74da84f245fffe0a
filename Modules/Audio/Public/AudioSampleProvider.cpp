/*
 * Carries interleaved float audio from one producer to one consumer through a lock-free ring and
 * plays it through an FMOD DSP. Providers are reference counted and found by id in a registry;
 * Acquire adds a reference that the caller must release. QueueSampleFrames fills the ring and
 * reports low space or overflow. ConsumeSampleFrames drains it through ReadWithSpeed and fades
 * where the stream stops or resumes, with m_FadedOut carrying that state between blocks. An
 * AudioSampleProviderChannel holds one reference and calls the consumer from FMOD's read callback.
 */
#include "Modules/Audio/Public/AudioSampleProvider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>

#include "Modules/Audio/AudioScriptingClasses.h"
#include "Modules/Audio/Public/AudioErrors.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Modules/Audio/Public/AudioManager.h"

namespace
{
constexpr size_t kProviderFadeFrames = 64;

// Id 0 is never handed out: the constructor and Create both step over it when the counter wraps.
std::atomic<uint32_t> g_ProviderNextId{1};

// Acquire shares the lock, while Create and Destroy take it exclusively. Create does not retain,
// so a new provider's initial reference stands for its entry in the map.
struct ProviderRegistry
{
    std::shared_mutex lock;
    std::map<uint32_t, AudioSampleProvider*> providers;
};
ProviderRegistry& Providers()
{
    static ProviderRegistry registry;
    return registry;
}

// 0.5 - 0.5 cos(pi i / 64), with t[64] = 1.
const float* ProviderFadeTable()
{
    // 65 points for 64 steps let ProviderFadeAt read the point after any index up to 63. Point 0
    // is 0 and point 32 is 0.5.
    static const auto table = [] {
        std::vector<float> t(65);
        for (int i = 0; i < 64; ++i)
            t[static_cast<size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * i / 64.0));
        t[64] = 1.0f;
        return t;
    }();
    return table.data();
}

float ProviderFadeAt(float position)
{
    const float* t = ProviderFadeTable();
    position = std::clamp(position, 0.0f, 64.0f);
    // Capped at 63 so that t[i + 1] exists: position 64 gives i = 63 and f = 1, which lands on
    // t[64].
    const int i = std::min(static_cast<int>(position), 63);
    const float f = position - static_cast<float>(i);
    return t[i] + (t[i + 1] - t[i]) * f;
}

// The set has no lock of its own, so Create, Destroy and ReleaseAll must not overlap.
std::set<AudioSampleProviderChannel*>& ProviderChannels()
{
    static std::set<AudioSampleProviderChannel*> channels;
    return channels;
}
}  // namespace

// --- lifetime and registry ----------------------------------------------------

AudioSampleProvider::AudioSampleProvider(uint16_t channels, uint32_t sampleRate)
    : m_Channels(channels), m_SampleRate(sampleRate), m_FadeChannels(channels)
{
    uint32_t id = g_ProviderNextId.fetch_add(1);
    while (id == 0)
        id = g_ProviderNextId.fetch_add(1);
    m_Id = id;
    // One second of audio: 48000 Hz stereo gives 96000 samples. The size is a multiple of the
    // channel count, so the ring holds whole frames.
    m_Ring.assign(static_cast<size_t>(sampleRate) * channels, 0.0f);
    // The history keeps at least one slot, because its index arithmetic takes remainders by the
    // slot count.
    m_History.resize(1);
}

AudioSampleProvider::~AudioSampleProvider()
{
    std::lock_guard<std::mutex> guard(m_ScriptingMutex);
    ScriptingGCHandleOps::Release(m_ScriptingObject);
}

void AudioSampleProvider::SetScriptingObject(ScriptingObjectPtr object)
{
    std::lock_guard<std::mutex> guard(m_ScriptingMutex);
    if (m_ScriptingObject.HasTarget())
    {
        ScriptingGCHandleOps::Release(m_ScriptingObject);
        m_ScriptingDomain = nullptr;
    }
    if (object)
    {
        // The handle is weak, so the provider does not keep the script object alive.
        ScriptingGCHandleOps::Acquire(m_ScriptingObject, object, kScriptingGCHandleWeak);
        m_ScriptingDomain = ScriptingGetDomain();
    }
}

void AudioSampleProvider::NotifyScriptingObject(ScriptingMethodPtr method, uint32_t frames)
{
    if (!method)
        return;
    ScriptingObjectPtr object = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_ScriptingMutex);
        if (!m_ScriptingObject.HasTarget() || !m_ScriptingDomain)
            return;
        // Only the lookup runs under the mutex. The invocation below runs without it, so the
        // script may call back into SetScriptingObject without a deadlock.
        object = ScriptingGCHandleOps::GetTarget(m_ScriptingObject);
    }
    // A collected object hears nothing.
    if (!object)
        return;
    ScriptingThreadAttachScope attach;
    ScriptingInvocation call(object, method);
    // A uint argument: the same four bytes as an int.
    call.AddInt(static_cast<int32_t>(frames));
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(call, &exception, false);
}

void AudioSampleProvider::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means the last reference. The
    // acquire-release order makes other threads' writes visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// Sets the id that the next provider tries. After 4294967295 has been used the counter is 0, which
// is skipped, and the search goes on from 1.
void AudioSampleProvider::SetNextId(uint32_t id) { g_ProviderNextId.store(id); }

uint32_t AudioSampleProvider::Create(uint16_t channels, uint32_t sampleRate)
{
    AudioSampleProvider* provider = new AudioSampleProvider(channels, sampleRate);
    ProviderRegistry& r = Providers();
    std::unique_lock<std::shared_mutex> guard(r.lock);
    // After the counter wraps, an id still in use is passed over rather
    // than replaced.
    while (r.providers.count(provider->m_Id) != 0)
    {
        uint32_t id = g_ProviderNextId.fetch_add(1);
        while (id == 0)
            id = g_ProviderNextId.fetch_add(1);
        provider->m_Id = id;
    }
    r.providers[provider->m_Id] = provider;
    return provider->m_Id;
}

bool AudioSampleProvider::Destroy(uint32_t id)
{
    AudioSampleProvider* provider = nullptr;
    {
        ProviderRegistry& r = Providers();
        std::unique_lock<std::shared_mutex> guard(r.lock);
        auto it = r.providers.find(id);
        if (it == r.providers.end())
            return false;
        provider = it->second;
        r.providers.erase(it);
    }
    // Runs after the lock is dropped, since it may run the destructor. Holders from Acquire keep
    // the provider alive although its id is gone.
    provider->Release();
    return true;
}

AudioSampleProvider* AudioSampleProvider::Acquire(uint32_t id)
{
    ProviderRegistry& r = Providers();
    std::shared_lock<std::shared_mutex> guard(r.lock);
    auto it = r.providers.find(id);
    if (it == r.providers.end())
        return nullptr;
    // Retaining under the shared lock is essential: Destroy must take the lock exclusively to
    // erase the entry before it releases, so a provider found here still has the registry's
    // reference.
    it->second->Retain();
    return it->second;
}

void AudioSampleProvider::SetHandlers(Handler available, void* availableData, Handler overflow, void* overflowData)
{
    m_AvailableHandler = available;
    m_AvailableData = availableData;
    m_OverflowHandler = overflow;
    m_OverflowData = overflowData;
}

void AudioSampleProvider::SetPadWithSilence(bool pad)
{
    // A change of mode counts as a break in the stream, so the next output resumes with a fade in.
    if (pad != m_PadWithSilence)
        m_FadedOut = true;
    m_PadWithSilence = pad;
}

// --- the ring -----------------------------------------------------------------

size_t AudioSampleProvider::Readable() const
{
    const size_t capacity = m_Ring.size();
    if (capacity == 0)
        return 0;
    // The indices keep growing and are reduced only to find an offset. With capacity 8, read 6 and
    // write 11, five samples wait but only two lie before the end of the ring, so the answer is 2.
    const int64_t read = m_ReadIndex.load(std::memory_order_relaxed);
    const size_t available = static_cast<size_t>(m_WriteIndex.load(std::memory_order_acquire) - read);
    return std::min(capacity - static_cast<size_t>(read % static_cast<int64_t>(capacity)), available);
}

// Copies up to the end of the ring, then goes on from its start. With capacity 8, write 6, read 2
// and five samples offered, two go to offset 6, two to offset 0, and the last finds no room, so
// the result is 4. Only the producer moves m_WriteIndex, hence the relaxed load.
size_t AudioSampleProvider::RingWrite(const float* in, size_t samples)
{
    const size_t capacity = m_Ring.size();
    size_t done = 0;
    while (done < samples && capacity > 0)
    {
        const int64_t write = m_WriteIndex.load(std::memory_order_relaxed);
        const size_t used = static_cast<size_t>(write - m_ReadIndex.load(std::memory_order_acquire));
        const size_t offset = static_cast<size_t>(write % static_cast<int64_t>(capacity));
        const size_t n = std::min({capacity - offset, capacity - used, samples - done});
        if (n == 0)
            break;
        std::memcpy(m_Ring.data() + offset, in + done, n * sizeof(float));
        // Release order publishes the copied samples, so the consumer's acquire load cannot show
        // the new index before the data.
        m_WriteIndex.fetch_add(static_cast<int64_t>(n), std::memory_order_release);
        done += n;
    }
    return done;
}

size_t AudioSampleProvider::RingRead(float* out, size_t samples)
{
    const size_t capacity = m_Ring.size();
    size_t done = 0;
    while (done < samples && capacity > 0)
    {
        const int64_t read = m_ReadIndex.load(std::memory_order_relaxed);
        const size_t offset = static_cast<size_t>(read % static_cast<int64_t>(capacity));
        const size_t n = std::min({capacity - offset, static_cast<size_t>(m_WriteIndex.load(std::memory_order_acquire) - read), samples - done});
        if (n == 0)
            break;
        // A null out discards samples, which is how RingSkip works.
        if (out)
            std::memcpy(out + done, m_Ring.data() + offset, n * sizeof(float));
        // Moves only after the copy, because the producer may overwrite the space once it sees the
        // new index.
        m_ReadIndex.fetch_add(static_cast<int64_t>(n), std::memory_order_release);
        done += n;
    }
    return done;
}

size_t AudioSampleProvider::RingSkip(size_t samples) { return RingRead(nullptr, samples); }

uint32_t AudioSampleProvider::GetAvailableSampleFrameCount() const
{
    // The division below needs a channel count other than zero.
    if (m_Channels == 0)
        return 0;
    return static_cast<uint32_t>((m_WriteIndex.load(std::memory_order_acquire) - m_ReadIndex.load(std::memory_order_acquire)) / m_Channels);
}

uint32_t AudioSampleProvider::GetFreeSampleFrameCount() const
{
    if (m_Channels == 0)
        return 0;
    const int64_t used = m_WriteIndex.load(std::memory_order_acquire) - m_ReadIndex.load(std::memory_order_acquire);
    return static_cast<uint32_t>((static_cast<int64_t>(m_Ring.size()) - used) / m_Channels);
}

// Drops nothing itself: it records how many frames the next ConsumeSampleFrames must skip. The
// count replaces a pending one, whose frames are still in the ring and so already included. A
// failed exchange counts the queue again.
void AudioSampleProvider::SkipAllQueued()
{
    int32_t expected = m_FramesToSkip.load();
    while (!m_FramesToSkip.compare_exchange_weak(expected, static_cast<int32_t>(GetAvailableSampleFrameCount())))
    {
    }
}

// --- producer -----------------------------------------------------------------

uint32_t AudioSampleProvider::QueueSampleFrames(const float* frames, uint32_t frameCount)
{
    if (!frames || !m_InputEnabled)
        return 0;
    const size_t total = static_cast<size_t>(frameCount) * m_Channels;
    if (total == 0)
        return 0;
    const uint32_t freeBefore = GetFreeSampleFrameCount();
    const size_t written = RingWrite(frames, total);
    const uint32_t framesWritten = static_cast<uint32_t>(written / m_Channels);
    // Derived from this write alone, so frames consumed meanwhile do not hide a crossing of the
    // threshold.
    const uint32_t freeAfter = freeBefore - framesWritten;
    const uint32_t threshold = m_FreeThreshold;
    // Fires once when free space falls to the threshold: with 1000, a write taking it from 1200 to
    // 900 notifies and the next, from 900 to 600, does not. Raising the threshold to 2000 allows
    // one more notice while space is already below it.
    if (freeAfter <= threshold && (freeBefore > threshold || threshold > m_LastNotifiedThreshold))
    {
        m_LastNotifiedThreshold = threshold;
        const int64_t available = GetAvailableSampleFrameCount();
        // Reports frames beyond those waiting to be skipped, less a fade's length while sound is
        // running: 5000 queued with 1000 to skip gives 3936.
        int64_t count = std::max<int64_t>(0, available - m_FramesToSkip.load());
        if (!m_FadedOut)
            count = std::max<int64_t>(0, count - static_cast<int64_t>(kProviderFadeFrames));
        if (m_AvailableHandler)
            m_AvailableHandler(m_AvailableData, m_Id, static_cast<uint32_t>(count));
        if (m_ManagedAvailableEvents)
            NotifyScriptingObject(GetAudioScriptingClasses().AudioSampleProvider_InvokeSampleFramesAvailable, static_cast<uint32_t>(count));
    }
    // The ring keeps what it holds and the tail of the new data is dropped. Unlike the
    // availability event, the script's overflow event does not depend on m_ManagedAvailableEvents.
    if (written < total)
    {
        const uint32_t dropped = static_cast<uint32_t>((total - written) / m_Channels);
        if (m_OverflowHandler)
            m_OverflowHandler(m_OverflowData, m_Id, dropped);
        NotifyScriptingObject(GetAudioScriptingClasses().AudioSampleProvider_InvokeSampleFramesOverflow, dropped);
        AudioWarning("AudioSampleProvider buffer overflow. %u sample frames discarded.", dropped);
    }
    return framesWritten;
}

// --- consumer -----------------------------------------------------------------

void AudioSampleProvider::FadeOut(float* samples, size_t frames)
{
    // With no frames to fade, m_FadedOut stays as it was.
    if (frames == 0)
        return;
    const float step = 64.0f / static_cast<float>(frames);
    // The curve is stretched over the frames given: 64 frames use positions 63 down to 0, while 16
    // frames use 63, 59 and so on down to 3.
    float position = 63.0f;
    for (size_t i = 0; i < frames; ++i, position -= step)
    {
        const float g = ProviderFadeAt(position);
        for (size_t c = 0; c < m_FadeChannels; ++c)
            samples[i * m_FadeChannels + c] *= g;
    }
    m_FadedOut = true;
}

// Mirrors FadeOut: 64 frames use positions 1 up to 64. m_FadedOut is left for the caller to clear.
void AudioSampleProvider::FadeIn(float* samples, size_t frames)
{
    if (frames == 0)
        return;
    const float step = 64.0f / static_cast<float>(frames);
    float position = 63.0f;
    for (size_t i = 0; i < frames; ++i, position -= step)
    {
        const float g = ProviderFadeAt(64.0f - position);
        for (size_t c = 0; c < m_FadeChannels; ++c)
            samples[i * m_FadeChannels + c] *= g;
    }
}

// Ends audible sound before dropping frames. At speed 1, with 1000 frames to skip and a 512-frame
// buffer, 64 are written out fading and 936 are discarded. start moves past the faded part, so the
// caller continues in the same block with what follows the skip.
void AudioSampleProvider::SkipWithFade(float*& start, float* end, int32_t frames)
{
    const size_t c = m_Channels;
    size_t faded = 0;
    if (!m_FadedOut)
    {
        const size_t want = std::min<size_t>({kProviderFadeFrames, static_cast<size_t>(frames), static_cast<size_t>(end - start) / c}) * c;
        const size_t got = ReadWithSpeed(start, want);
        FadeOut(start, got / c);
        start += got;
        faded = got / c;
    }
    const size_t rest = static_cast<size_t>(frames) > faded ? (static_cast<size_t>(frames) - faded) * c : 0;
    const size_t skipped = RingSkip(rest) / c;
    // Subtracts only what was used up, so a request larger than the queue carries over to later
    // blocks.
    m_FramesToSkip.fetch_sub(static_cast<int32_t>(skipped + faded));
}

uint32_t AudioSampleProvider::ConsumeSampleFrames(float* buffer, uint32_t sampleCount)
{
    const size_t c = m_Channels;
    // Rejects a buffer too small for one frame and protects the divisions by c.
    if (c == 0 || sampleCount < c)
        return 0;
    // m_FramesToSkip is left pending, and the padded silence counts as delivered frames.
    if (Readable() == 0)
    {
        if (m_PadWithSilence)
        {
            std::memset(buffer, 0, sampleCount * sizeof(float));
            return static_cast<uint32_t>(sampleCount / c);
        }
        return 0;
    }
    float* start = buffer;
    float* end = buffer + (sampleCount / c) * c;
    const int32_t skip = m_FramesToSkip.load();
    // A pending skip brings its own fade out. Otherwise a stream that resumes gets up to 64 frames
    // of silence before its fade in.
    if (skip != 0)
        SkipWithFade(start, end, skip);
    else if (m_OutputEnabled && m_FadedOut)
    {
        // Blocks shorter than the silence get only what fits.
        const size_t silence = std::min<size_t>(kProviderFadeFrames * c, static_cast<size_t>(end - start));
        std::memset(start, 0, silence * sizeof(float));
        start += silence;
    }
    size_t r = 0;
    bool drained = true;
    // With output off, the ring is not read beyond a pending skip, and the block becomes silence
    // or ends early.
    if (m_OutputEnabled)
    {
        r = ReadWithSpeed(start, static_cast<size_t>(end - start));
        drained = Readable() == 0;
    }
    if (r > 0 && m_FadedOut)
    {
        FadeIn(start, std::min(r / c, kProviderFadeFrames));
        m_FadedOut = false;
    }
    const size_t view = static_cast<size_t>(end - start);
    // A full block is faded too if it emptied the ring, because the next one may have nothing to
    // continue with.
    if (r < view || drained)
    {
        // A read of 40 frames fades over just those 40. If the stream also resumed in this block,
        // both fades multiply on the same frames.
        const size_t fade = std::min(r / c, kProviderFadeFrames);
        FadeOut(start + r - fade * c, fade);
        if (r < view)
        {
            if (m_PadWithSilence)
                std::memset(start + r, 0, (view - r) * sizeof(float));
            else
                end = start + r;
        }
    }
    return static_cast<uint32_t>(static_cast<size_t>(end - buffer) / c);
}

// --- speed ---------------------------------------------------------------------

uint64_t AudioSampleProvider::Draw()
{
    // The state is read as signed 32 bits, so the product fits in 64. The full result is returned
    // but only its low half is kept: state 0 yields 12345. Callers take a remainder to get a
    // range.
    const int64_t v = static_cast<int64_t>(static_cast<int32_t>(m_RandomState)) * 1103515245LL + 12345LL;
    m_RandomState = static_cast<uint32_t>(v);
    return static_cast<uint64_t>(v);
}

// The slots form a circle in which the one after m_HistoryNewest is the oldest. An empty slot
// there is reused; otherwise one is inserted, so no stored chunk is overwritten. From [A, B],
// popping A and pushing C gives [C, B] with slot 0 newest.
void AudioSampleProvider::HistoryPush(std::vector<float>&& chunk)
{
    const size_t next = (m_HistoryNewest + 1) % m_History.size();
    m_HistoryTotal += chunk.size();
    if (m_History[next].empty())
    {
        m_History[next] = std::move(chunk);
        m_HistoryNewest = next;
    }
    else
    {
        m_History.insert(m_History.begin() + static_cast<std::ptrdiff_t>(m_HistoryNewest + 1), std::move(chunk));
        m_HistoryNewest = m_HistoryNewest + 1;
    }
}

void AudioSampleProvider::HistoryPopOldest()
{
    const size_t first = (m_HistoryNewest + 1) % m_History.size();
    size_t at = first;
    while (m_History[at].empty() && at != m_HistoryNewest)
        at = (at + 1) % m_History.size();
    m_HistoryTotal -= m_History[at].size();
    std::vector<float>().swap(m_History[at]);
    // The slot after the newest was already empty, so it is removed to keep gaps from piling up.
    // The newest index shifts down if it lay behind that slot.
    if (at != first)
    {
        m_History.erase(m_History.begin() + static_cast<std::ptrdiff_t>(first));
        if (m_HistoryNewest > first)
            --m_HistoryNewest;
    }
}

size_t AudioSampleProvider::HistoryOldestSize() const
{
    size_t at = (m_HistoryNewest + 1) % m_History.size();
    while (m_History[at].empty() && at != m_HistoryNewest)
        at = (at + 1) % m_History.size();
    return m_History[at].size();
}

void AudioSampleProvider::HistoryClear()
{
    // Spares playback at normal speed from rebuilding the vector on each read.
    if (m_HistoryTotal == 0)
        return;
    m_History.clear();
    m_History.resize(1);
    m_HistoryNewest = 0;
    m_HistoryTotal = 0;
}

// The window [total - windowStart, total - windowStart + length) of the
// history, newest chunk last, into out; the first `crossfade` samples blend
// over what out holds.
void AudioSampleProvider::CopyFromHistory(float* out, size_t windowStart, size_t length, size_t crossfade)
{
    const size_t c = m_Channels;
    // windowStart must not exceed the total, since the subtraction is unsigned. With 1000 samples
    // held, a windowStart of 300 and length 200 select samples 700 to 899.
    const size_t begin = m_HistoryTotal - windowStart;
    size_t chunkEnd = m_HistoryTotal;
    const size_t fadeFrames = crossfade / c;
    const float step = fadeFrames ? 64.0f / static_cast<float>(fadeFrames) : 0.0f;
    for (size_t k = 0; k < m_History.size(); ++k)
    {
        const std::vector<float>& chunk = m_History[(m_HistoryNewest + m_History.size() - k) % m_History.size()];
        const size_t chunkBegin = chunkEnd - chunk.size();
        const size_t from = std::max(chunkBegin, begin), to = std::min(chunkEnd, begin + length);
        for (size_t i = from; i < to; ++i)
        {
            const size_t o = i - begin;
            const float incoming = chunk[i - chunkBegin];
            if (o < crossfade)
            {
                const float position = 63.0f - static_cast<float>(o / c) * step;
                // The curve is symmetric, so the two gains add up to 1 and blending equal signals
                // leaves their level unchanged.
                out[o] = ProviderFadeAt(position) * out[o] + ProviderFadeAt(64.0f - position) * incoming;
            }
            else
                out[o] = incoming;
        }
        chunkEnd = chunkBegin;
        if (chunkEnd <= begin)
            break;
    }
}

// Changes speed by cutting or repeating stretches of audio, joined by crossfades, rather than by
// resampling. Speed 0 reads nothing, and speed 1 drops all history so that a later change starts
// afresh. n must be a whole number of frames.
size_t AudioSampleProvider::ReadWithSpeed(float* out, size_t n)
{
    const float s = m_Speed;
    const size_t c = m_Channels;
    if (s == 0.0f)
        return 0;
    if (s == 1.0f)
    {
        HistoryClear();
        m_HistoryPosition = 0;
        m_RandomState = 0;
        return RingRead(out, n);
    }
    const size_t frames = n / c;
    // Samples to take from the ring for n of output: 512 mono frames need 768 at speed 1.5 and 256
    // at 0.5. Speeds close to 1 can round to n itself and are read directly.
    const size_t m = static_cast<size_t>(std::floor(s * static_cast<float>(frames))) * c;
    if (m == n)
        return RingRead(out, n);
    if (s > 1.0f)
    {
        HistoryClear();
        std::vector<float> chunk(m);
        chunk.resize(RingRead(chunk.data(), m));
        const size_t p = chunk.size();
        HistoryPush(std::move(chunk));
        const size_t n2 = std::min(n, p);
        const size_t x = std::min(n2, static_cast<size_t>(std::floor(64.0f * (s - 0.5f))) * c);
        const uint64_t draw = Draw();
        // Chooses where to cut. At speed 1.5 with 512 mono frames from 768, x is 64 and t lies in
        // 0 to 447. Output follows the chunk's head up to t + x, then its tail, jumping ahead 256
        // samples. It starts and ends with the chunk, so neighbouring blocks join without a gap.
        const size_t t = n2 > x && (n2 - x) / c > 0 ? static_cast<size_t>(draw % ((n2 - x) / c)) * c : 0;
        const std::vector<float>& h = m_History[m_HistoryNewest];
        std::copy(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(std::min(t + x, h.size())), out);
        CopyFromHistory(out + t, n2 - t, n2 - t, x);
        return n2;
    }
    const size_t g = static_cast<size_t>(std::floor(s * 128.0f)) * c;
    // The farthest window chosen below starts n + 2m + g - c samples back, so the oldest chunk
    // goes only if more than that remains.
    if (m_HistoryTotal - HistoryOldestSize() > n + 2 * m + g)
        HistoryPopOldest();
    std::vector<float> chunk(m);
    chunk.resize(RingRead(chunk.data(), m));
    // m_HistoryPosition is the distance from the newest sample back to the playing position, so
    // new samples increase it.
    m_HistoryPosition += static_cast<int64_t>(chunk.size());
    HistoryPush(std::move(chunk));
    size_t h = static_cast<size_t>(m_HistoryPosition);
    const size_t first = std::min(h, n);
    // Continues where the previous call stopped; the loop then fills the rest of the block from
    // earlier audio.
    CopyFromHistory(out, h, first, 0);
    h -= first;
    size_t produced = first;
    while (produced < n && m_HistoryTotal > c)
    {
        const uint64_t draw = Draw();
        const size_t candidate = static_cast<size_t>(draw % (frames + m / c)) * c + g + m;
        // The blend reaches back over output of this call only, hence the limit by produced. The
        // loop condition keeps m_HistoryTotal - c above zero.
        const size_t x = std::min({produced, g, m_HistoryTotal - c});
        h = std::min(m_HistoryTotal - x, candidate);
        const size_t count = std::min(h - x, n - produced);
        if (count == 0)
            break;
        CopyFromHistory(out + produced - x, h, count + x, x);
        produced += count;
        h -= count + x;
    }
    m_HistoryPosition = static_cast<int64_t>(h);
    return n;
}

// --- the channel --------------------------------------------------------------

AudioSampleProviderChannel* AudioSampleProviderChannel::Create(uint32_t providerId)
{
    auto* channel = new AudioSampleProviderChannel();
    channel->m_Provider = AudioSampleProvider::Acquire(providerId);
    ProviderChannels().insert(channel);
    // A missing provider also ends here, since Start refuses a null one. Destroy then undoes the
    // registration.
    if (!channel->Start())
    {
        Destroy(channel);
        return nullptr;
    }
    return channel;
}

// Destroy runs StopAndRelease first, so the DSP is gone before the provider that its callback
// reads.
AudioSampleProviderChannel::~AudioSampleProviderChannel()
{
    if (m_Provider)
        m_Provider->Release();
}

void AudioSampleProviderChannel::Destroy(AudioSampleProviderChannel* channel)
{
    if (!channel)
        return;
    channel->StopAndRelease();
    ProviderChannels().erase(channel);
    delete channel;
}

// Gives up the FMOD objects but keeps the channels allocated and listed, so their owners must
// still call Destroy.
void AudioSampleProviderChannel::ReleaseAll()
{
    for (AudioSampleProviderChannel* channel : ProviderChannels())
        channel->StopAndRelease();
}

bool AudioSampleProviderChannel::Start()
{
    if (!m_Provider)
        return false;
    FMOD::System* system = GetFMODSystem();
    if (!system)
        return false;
    // The DSP must fill whole blocks, so a provider that runs dry has to deliver silence rather
    // than a short count.
    m_Provider->SetPadWithSilence(true);
    FMOD_DSP_DESCRIPTION dspDesc;
    std::memset(&dspDesc, 0, sizeof(dspDesc));
    std::strncpy(dspDesc.name, "AudioSampleProviderChannel", sizeof(dspDesc.name) - 1);
    dspDesc.channels = m_Provider->GetChannelCount();
    dspDesc.read = &AudioSampleProviderChannel::ReadCallback;
    // ReadCallback finds the channel through this pointer, so the object must stay in place until
    // the DSP is released.
    dspDesc.userdata = this;
    FMOD::DSP* customDsp = nullptr;
    FMOD_CHECK(system->createDSP(&dspDesc, &customDsp));
    if (!customDsp)
        return false;
    m_Dsp = customDsp;
    FMOD::Channel* customChannel = nullptr;
    // Starts paused, so that mode and frequency are set before anything is heard; UpdatePauseState
    // is called once the wrapper is ready.
    FMOD_CHECK(system->playDSP(FMOD_CHANNEL_FREE, customDsp, true, &customChannel));
    if (!customChannel)
    {
        FMOD_CHECK(m_Dsp->release());
        m_Dsp = nullptr;
        return false;
    }
    const FMOD_MODE mode = 0x52;
    FMOD_CHECK(customChannel->setMode(mode));
    LogFMODResult(customChannel->setFrequency(static_cast<float>(m_Provider->GetSampleRate())), __FILE__, __LINE__,
                  "customChannel->setFrequency(m_SampleProvider->GetSampleRate())");
    m_Channel = SoundChannel::Create(SoundHandle(), false);
    SoundChannelInstance* instance = m_Channel.GetInstance();
    instance->SetFMODChannel(customChannel);
    instance->m_Paused = false;
    instance->UpdatePauseState();
    return true;
}

// Stops the channel before releasing the DSP it plays. Both members are cleared, so Destroy after
// ReleaseAll repeats nothing.
void AudioSampleProviderChannel::StopAndRelease()
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        instance->Stop();
        m_Channel = SoundChannel();
    }
    if (m_Dsp)
    {
        FMOD_CHECK(m_Dsp->release());
        m_Dsp = nullptr;
    }
}

// Has no effect when there is no channel instance, and the volume is not remembered for later.
void AudioSampleProviderChannel::SetVolume(float volume)
{
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        instance->m_Volume = std::clamp(volume, 0.0f, 1.0f);
        instance->UpdateVolume();
    }
}

FMOD_RESULT AudioSampleProviderChannel::ReadCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels, int outChannels)
{
    (void)in;
    (void)outChannels;
    void* userData = nullptr;
    const FMOD_RESULT r = LogFMODResult(state->instance->getUserData(&userData), __FILE__, __LINE__, "dsp->getUserData((void**)&channel)");
    if (r != FMOD_OK)
        return r;
    AudioSampleProviderChannel* channel = static_cast<AudioSampleProviderChannel*>(userData);
    if (!channel || !channel->m_Provider)
        return FMOD_ERR_INTERNAL;
    // length counts frames, so 1024 with two channels asks for 2048 samples. The result can be
    // ignored because padding completes the block.
    channel->m_Provider->ConsumeSampleFrames(out, length * static_cast<unsigned>(inChannels));
    return FMOD_OK;
}
