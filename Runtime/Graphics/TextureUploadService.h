// The asynchronous upload of texture pixels kept in resource files: one
// instruction per request, drawn from a pool of 32 (more are made when all
// are in use), read from the file, given its post-read job and uploaded to
// the device in the next time-sliced update step; deletions deferred behind
// a pending upload come from a second pool.
//
// Thread rule: requests, updates and completion on the main thread; the
// upload steps of requests read through the upload manager run where the
// device runs them.
#pragma once
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Strings/String.h"

class CappedSemaphore;
class GfxDevice;
class Texture;

// Signalled by every texture's upload completion and by a failed read
// through the upload manager; a waiter checks its own request on each wake.
CappedSemaphore& TextureUploadSemaphore();

struct TextureUploadInstruction
{
    TextureID textureID;
    TextureID unscaledTextureID;
    core::string name;
    core::string path;
    uint64_t offset = 0;
    uint64_t dataSize = 0;
    uint64_t faceSize = 0;
    int32_t forcedFallbackFormat = 4;
    uint8_t flags = 0;  // bits 0-1 colour space, 2 main and unscaled images, 3 unscaled upload, 5 downscale fallback
    int32_t imageCount = 1;
    int32_t width = 0, height = 0;          // GPU size
    int32_t dataWidth = 0, dataHeight = 0;  // stored size
    TextureFormat format = kTexFormatNone;
    float mipBias = 0.0f;
    uint32_t settings = 0;  // packed sampler settings, mip count in bits 0-7
    int32_t mipsToSkip = 0;
    uint8_t callbackKind = 0;
    uint8_t jobKind = 0;  // 0 none, 1 image preparation, 2 decrunch, 3 cube repack
    bool hasMipMap = false;
    Texture* notify = nullptr;
    TextureImageDescription loaded;
    TextureImageDescription mainImage;
    TextureImageDescription unscaledImage;
    uint8_t* temporaryPixels = nullptr;
    // Bookkeeping of the service.
    uint32_t sequence = 0;
    bool complete = false;
    bool failed = false;
    void* poolEntry = nullptr;

    int MipCount() const { return int(settings & 0xFF); }
    int Dimension() const { return int((settings >> 14) & 0xF); }
    int UsageMode() const { return int((settings >> 18) & 0xF); }
};

// The post-read jobs; each touches only its instruction.
void PrepareUploadImagesJob(TextureUploadInstruction& instruction);
void DecrunchJob(TextureUploadInstruction& instruction);
void RepackCubemapMipsJob(TextureUploadInstruction& instruction);
// Runs the job inline when the job system has no worker, else schedules it.
void RunJobOrInline(void (*job)(void*), void* data);

class TextureUploadService
{
public:
    static constexpr int kPoolSize = 32;

    // Null when the pool is exhausted.
    TextureUploadInstruction* RequestUpload(Texture& texture, int mipsToSkip, bool notify);
    bool IsRequestComplete(const TextureUploadInstruction* request, uint32_t sequence) const;
    // Reads, prepares and uploads every queued request (the time-sliced
    // update step), or only the given one.
    void Update();
    void SyncUpload(TextureUploadInstruction* request);
    // Asks the device to run the request's pending upload step with the
    // settings (AsyncResourceUploadWithCallback, on the device's thread);
    // false when the upload manager does not hold the request's read.
    bool SyncUploadOnDevice(TextureUploadInstruction* request, GfxDevice& device, const AsyncUploadSettings& settings);
    // Processes the request here when its read through the upload manager
    // failed (no upload step runs for it); answers whether it did.
    bool ProcessFailedRead(TextureUploadInstruction* request);
    // The texture is going away: its device textures are deleted once the
    // request has run (a deletion record from the second pool).
    void QueueDeletion(TextureUploadInstruction* request, TextureID id, TextureID secondID);
    // Hands a completed request back to the pool.
    void Release(TextureUploadInstruction* request);
    int GetPendingCount() const;
};

TextureUploadService& GetTextureUploadService();
void CleanupTextureUploadService();
