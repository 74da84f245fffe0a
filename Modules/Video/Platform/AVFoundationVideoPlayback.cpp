/*
 * Turns the platform player's pixel buffers into frames of a render target and answers the
 * playback interface from the loader. Creating a playback builds a PlayerPriv, which owns the
 * loader and the blitter, and then opens the source unless the status is already nonzero. After
 * that, Update flushes the loader's queue each frame, and FetchFrame asks the loader for a new
 * buffer at the current item time, which UpdateFrame passes to the blitter. Teardown goes the
 * other way: the loader is silenced and freed before the blitter's textures go. Most other methods
 * forward straight to the loader.
 */
#include "Modules/Video/Platform/AVFoundationVideoPlayback.h"

#include <cmath>
#include <limits>

#include "Modules/Video/Platform/AVFoundationMediaLoader.h"
#include "Modules/Video/Platform/VideoTextureCache.h"
#include "Modules/Video/Public/VideoDecode.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// Pass-table entries of the decode shader.
constexpr int kPassFlipRGBA = 3;
// Both values index the decode shader's pass table, so they have to change together with the order
// of the passes there.
constexpr int kPassFlipRGBASplit = 4;
constexpr int kRendererMetal = 16;
constexpr uint32_t kHideAndDontSaveFlags = 61;

// Answers -1 while no graphics device exists, which compares unequal to Metal, so callers need no
// device check of their own.
int CurrentRenderer() { return IsGfxDeviceCreated() ? GetGfxDevice().GetRenderer() : -1; }
}  // namespace

void PixelBufferBlitter::CreateCache() { cache = CreateTextureCache(CurrentRenderer()); }

bool PixelBufferBlitter::Blit(CVPixelBufferRef buffer, RenderTexture* target, bool split)
{
    // Blit owns the buffer from the moment it is called, so the early exits release it here;
    // otherwise each dropped frame would keep one buffer alive.
    if (cache == nullptr)
    {
        CFRelease(buffer);
        return false;
    }
    // A cache serves either Metal or the other renderers. If the current renderer no longer
    // matches, the frame texture goes along with the cache, as it wraps a native texture made by
    // the old one.
    if ((CurrentRenderer() == kRendererMetal) != cache->IsMetal())
    {
        DestroyResources();
        CreateCache();
        if (cache == nullptr)
        {
            CFRelease(buffer);
            return false;
        }
    }
    const uint32_t width = buffer->width(), height = buffer->height();
    void* native = cache->CreateTexture(buffer, width, height);
    if (native == nullptr)
        return false;
    // The engine texture is made once, around the first native texture; later frames keep it and
    // its ID and only swap what the ID points to.
    if (frameTexture == nullptr)
    {
        frameTexture = Texture2D::CreateFromCode(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemVideo);
        frameTexture->SetHideFlags(kHideAndDontSaveFlags);
        frameTexture->InitTexture(static_cast<int>(width), static_cast<int>(height), kTexFormatARGB32, kTexInitNative, 1, 1, native, 2);
        frameTexture->SetFilterMode(0);
        frameTexture->SetWrapMode(1);
    }
    GfxDevice& device = GetGfxDevice();
    // The ID still maps to the previous frame's native texture, so that mapping is dropped before
    // the new one is registered.
    device.UnregisterNativeTexture(frameTexture->GetTextureIDValue());
    device.RegisterNativeTexture(frameTexture->GetTextureIDValue(), native, 2);
    frameTexture->ApplySettings();
    const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
    BlitVideoDecodePass(split ? kPassFlipRGBASplit : kPassFlipRGBA, frameTexture, target, scale, offset);
    // The native texture goes back to the cache only after the blit that samples it has been
    // issued.
    cache->ReleaseLatestTexture(native);
    return true;
}

// Clears both pointers, so a second call does nothing and Blit refuses frames until CreateCache
// runs again. The device is checked because this can also run once it is gone.
void PixelBufferBlitter::DestroyResources()
{
    if (frameTexture != nullptr)
    {
        if (IsGfxDeviceCreated())
            GetGfxDevice().UnregisterNativeTexture(frameTexture->GetTextureIDValue());
        DestroySingleObject(frameTexture);
        frameTexture = nullptr;
    }
    if (cache != nullptr)
    {
        DeleteTextureCacheAfterGPU(cache);
        cache = nullptr;
    }
}

PlayerPriv::PlayerPriv(AVFoundationVideoPlayback* owner, bool split) : playback(owner), splitAlpha(split)
{
    blitter.CreateCache();
    loader.reset(new AVFoundationMediaLoader(this, split));
    // Frames reach the target only through the decode pass. Without it the nonzero status makes
    // the playback's constructor return before anything is opened.
    if (!IsVideoDecodeAvailable())
        loader->SetStatus(8);
}

PlayerPriv::~PlayerPriv()
{
    // Detaching comes first, so no queued block can reach this object while it is being torn down.
    // Audio outputs are released while the loader still exists, and the loader is gone before the
    // blitter's textures are.
    loader->StopOutput();
    playback->ReleaseAudioOutputs();
    loader.reset();
    blitter.DestroyResources();
}

// False means the target was not updated, either because there is no new buffer or because the
// blit failed; frameIndex is then left as it was. The index truncates: 1.51 s at 30 frames per
// second is 45.3, giving frame 45.
bool PlayerPriv::UpdateFrame(RenderTexture* target, CMTime time, int64_t* frameIndex)
{
    CVPixelBufferRef buffer = loader->copyPixelBufferForItemTime(time);
    if (buffer == nullptr)
        return false;
    // Both the request and the loader must say split; otherwise the picture is drawn with the
    // plain pass.
    const bool split = splitAlpha && loader->HasSplitAlpha();
    const bool ok = blitter.Blit(buffer, target, split);
    if (ok && frameIndex != nullptr)
        *frameIndex = static_cast<int64_t>(CMTimeGetSeconds(time) * loader->GetFrameRate());
    return ok;
}

AVFoundationVideoPlayback::AVFoundationVideoPlayback(const std::string& path, uint64_t offset, uint64_t size, bool splitAlpha, VideoErrorCallback error,
    void* readyJob, VideoLoopPointCallback reachedEnd, void* userData)
    : m_Priv(new PlayerPriv(this, splitAlpha))
{
    // The one-shot job is the ready callback; every caller passes none.
    (void)readyJob;
    AVFoundationMediaLoader& loader = *m_Priv->loader;
    // The callbacks are set before opening, so that an error raised during the open already has a
    // receiver.
    loader.SetErrorCallback(error, userData);
    loader.SetReadyCallback(nullptr, userData);
    loader.SetReachedEndCallback(reachedEnd, userData);
    if (loader.GetStatus() != 0)
        return;
    // A nonzero offset or size selects a byte range of a file; with both zero the path is opened
    // as a URL, and split alpha is turned off.
    if (offset != 0 || size != 0)
    {
        m_Priv->splitAlpha = splitAlpha;
        loader.OpenWithFile(path, offset, size);
    }
    else
    {
        m_Priv->splitAlpha = false;
        loader.OpenWithURL(path);
    }
}

// ~PlayerPriv calls back into this playback, so it runs while the object is still whole. m_Priv
// already reads null by then, so nothing called from there may use GetLoader.
AVFoundationVideoPlayback::~AVFoundationVideoPlayback() { m_Priv.reset(); }

bool AVFoundationVideoPlayback::IsPlaying() const { return GetLoader()->IsPlaying(); }

double AVFoundationVideoPlayback::GetTime() const
{
    const double duration = GetLoader()->GetDuration();
    // A zero duration, as before the asset has loaded, would make the fmod below return NaN.
    if (duration == 0)
        return 0;
    const double t = CMTimeGetSeconds(GetLoader()->GetCurrentTime());
    // A looping clip folds the time into one pass: 23.5 s in a 10 s clip reads 3.5 s.
    if (GetLoader()->GetLoop())
        return std::fmod(t, duration);
    // Just below the duration: from 2 s on, subtracting 2^-52 no longer
    // changes the double, so the next smaller one is taken there.
    const double below = duration - std::ldexp(1.0, -52);
    return std::min(t, below < duration ? below : std::nextafter(duration, 0.0));
}

bool AVFoundationVideoPlayback::CanStep() const { return GetLoader()->CanStep(); }
bool AVFoundationVideoPlayback::GetLoop() const { return GetLoader()->GetLoop(); }
void AVFoundationVideoPlayback::SetLoop(bool loop) { GetLoader()->SetLoop(loop); }
uint32_t AVFoundationVideoPlayback::GetWidth() const { return GetLoader()->GetWidth(); }
uint32_t AVFoundationVideoPlayback::GetHeight() const { return GetLoader()->GetHeight(); }
float AVFoundationVideoPlayback::GetFrameRate() const { return static_cast<float>(GetLoader()->GetFrameRate()); }
float AVFoundationVideoPlayback::GetDuration() const { return static_cast<float>(GetLoader()->GetDuration()); }
// The product is taken in float and truncated: 10 s at 29.97 frames per second gives 299.
uint64_t AVFoundationVideoPlayback::GetFrameCount() const { return static_cast<uint64_t>(GetDuration() * GetFrameRate()); }
int AVFoundationVideoPlayback::GetPixelFormat() const { return GetLoader()->GetPixelFormat(); }
int AVFoundationVideoPlayback::GetStatus() const { return GetLoader()->GetStatus(); }
bool AVFoundationVideoPlayback::IsReady() const { return GetLoader()->IsReady(); }
uint16_t AVFoundationVideoPlayback::GetAudioTrackCount() const { return GetLoader()->GetAudioTrackCount(); }

void AVFoundationVideoPlayback::GetAudioLanguageCode(uint16_t track, std::string& code) const
{
    // Cleared first, so the caller never keeps the code of an earlier track when there is no
    // loader to ask.
    code.clear();
    if (m_Priv != nullptr && m_Priv->loader != nullptr)
        GetLoader()->GetAudioLanguageCode(track, code);
}

uint16_t AVFoundationVideoPlayback::GetAudioChannelCount(uint16_t track) const { return GetLoader()->GetAudioChannelCount(track); }
uint32_t AVFoundationVideoPlayback::GetAudioSampleRate(uint16_t track) const { return GetLoader()->GetAudioSampleRate(track); }
float AVFoundationVideoPlayback::GetDirectAudioVolume(uint16_t track) const { return GetLoader()->GetDirectAudioVolume(track); }
// The loader takes the value first and the track second. Both convert implicitly, so swapped
// arguments would still compile.
void AVFoundationVideoPlayback::SetDirectAudioVolume(uint16_t track, float volume) { GetLoader()->SetDirectAudioVolume(volume, track); }
bool AVFoundationVideoPlayback::GetDirectAudioMute(uint16_t track) const { return GetLoader()->GetDirectAudioMute(track); }
void AVFoundationVideoPlayback::SetDirectAudioMute(uint16_t track, bool mute) { GetLoader()->SetDirectAudioMute(mute, track); }

void AVFoundationVideoPlayback::Update()
{
    VideoPlayback::Update();
    GetLoader()->UpdateQueueFlush();
}

void AVFoundationVideoPlayback::PlayImpl() { GetLoader()->Play(); }
void AVFoundationVideoPlayback::PauseImpl() { GetLoader()->Pause(); }
void AVFoundationVideoPlayback::StopImpl() { GetLoader()->Stop(); }

void AVFoundationVideoPlayback::SeekImpl(double time, SeekCompletedCallback done, void* userData)
{
    AVFoundationMediaLoader& loader = *GetLoader();
    // The time is expressed in the loader's time scale: 1.5 s at a scale of 600 becomes 900/600.
    // Zero tolerance on both sides asks for that exact time rather than a nearby one that is
    // cheaper to reach.
    loader.SeekTo(CMTimeMakeWithSeconds(time, loader.GetTimeScale()), true, done, userData, kCMTimeZero, kCMTimeZero);
}

void AVFoundationVideoPlayback::SeekToFrameImpl(int64_t frame, SeekCompletedCallback done, void* userData)
{
    const double rate = GetLoader()->GetFrameRate();
    // Frame 45 at 30 frames per second seeks to 1.5 s. With no known frame rate, any frame seeks
    // to the start, which avoids dividing by zero.
    SeekImpl(rate > 0 ? static_cast<double>(frame) / rate : 0.0, done, userData);
}

void AVFoundationVideoPlayback::StepForward() { GetLoader()->StepForward(); }
float AVFoundationVideoPlayback::GetPlaybackRate() const { return GetLoader()->GetPlaybackRate(); }
void AVFoundationVideoPlayback::SetPlaybackRate(float rate) { GetLoader()->SetPlaybackRate(rate); }

bool AVFoundationVideoPlayback::FetchFrame(RenderTexture* target, int64_t& frameIndex)
{
    // Until the player is ready, frameIndex stays untouched and the loader is not asked for a
    // buffer.
    if (!IsReady())
        return false;
    return m_Priv->UpdateFrame(target, GetLoader()->GetCurrentTime(), &frameIndex);
}

VideoPlayback* AVFoundationPlaybackFactory::Create(const std::string& path, uint64_t offset, uint64_t size, bool splitAlpha, VideoErrorCallback error,
    void* oneShotJob, VideoLoopPointCallback loopPoint, void* userData)
{
    // The caller owns the result. It is never null: a playback that could not start is still
    // returned and shows it through its status.
    return new AVFoundationVideoPlayback(path, offset, size, splitAlpha, error, oneShotJob, loopPoint, userData);
}
