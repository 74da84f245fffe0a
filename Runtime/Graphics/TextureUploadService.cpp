#include "Runtime/Graphics/TextureUploadService.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "Runtime/AsyncRead/AsyncReadManager.h"
#include "Runtime/Graphics/Mesh/AsyncUploadManager.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHelpers.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CrunchUnpack.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3DCommon.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/Semaphore.h"

// ---- post-read jobs --------------------------------------------------------

void PrepareUploadImagesJob(TextureUploadInstruction& r)
{
    for (int i = 0; i < r.loaded.imageCount; ++i)
        for (int mip = 0; mip < r.mainImage.mipCount; ++mip)
        {
            if (r.UsageMode() != 6 && r.mainImage.pixels != nullptr)
                WriteTextureLevel(r.loaded, r.mainImage, i, mip, 2, false);
            if (r.unscaledImage.pixels != nullptr && mip < r.unscaledImage.mipCount)
                WriteTextureLevel(r.loaded, r.unscaledImage, i, mip, 0, true);
        }
}

void DecrunchJob(TextureUploadInstruction& r)
{
    const bool padded = (r.flags & 4u) != 0 && (r.UsageMode() == 6 || (r.flags & 8u) != 0) &&
                        (r.loaded.height < r.unscaledImage.height || r.loaded.width < r.unscaledImage.width);
    const int skip = ComputeMipSkip(r.mipsToSkip, r.MipCount(), r.width, r.height, padded);
    size_t size = size_t(r.dataSize);
    TextureFormat format = r.format;
    void* unpacked = CrunchUnpack(r.loaded.pixels, size, format, r.MipCount(), r.dataWidth, r.dataHeight, r.Dimension() == kTexDim2D ? 1 : 6,
                                  kMemTempJobAlloc, skip);
    if (unpacked == nullptr)
    {
        ErrorString("DoDeCruncherJob failed.");
        return;
    }
    r.temporaryPixels = static_cast<uint8_t*>(unpacked);
    r.dataSize = size;
    r.format = format;
    if (r.Dimension() == kTexDimCUBE)
        r.faceSize = size / 6;
    if (skip > 0)
    {
        r.width >>= skip;
        r.height >>= skip;
        r.dataWidth >>= skip;
        r.dataHeight >>= skip;
        r.settings = (r.settings & ~0xFFu) | uint32_t(r.MipCount() - skip);
    }
}

void RepackCubemapMipsJob(TextureUploadInstruction& r)
{
    const int64_t faceSize = int64_t(r.dataSize / 6);
    int w = r.width, h = r.height;
    int64_t offset = 0;
    int skipped = 0;
    SkipMipsForTexture(r.mipsToSkip, r.format, r.MipCount(), &offset, &w, &h, &skipped, false);
    const int64_t keep = CalculateImageMipMapsSize(w, h, r.format, r.MipCount() - skipped);
    // The kept levels are the tail of each face: a face shorter than its
    // size and mip count say cannot hold them (damaged or foreign data).
    if (keep <= 0 || keep > faceSize)
    {
        r.failed = true;
        return;
    }
    const uint8_t* source = r.temporaryPixels != nullptr ? r.temporaryPixels : r.loaded.pixels;
    RepackCubemapFaces(source, faceSize, keep, r.loaded.pixels + r.dataSize);
    r.loaded.pixels += r.dataSize;
    if (r.temporaryPixels != nullptr)
        ZERUZ_FREE(kMemTempJobAlloc, r.temporaryPixels);
    r.temporaryPixels = nullptr;
    r.width = w;
    r.height = h;
    r.settings = (r.settings & ~0xFFu) | uint32_t(r.MipCount() - skipped);
    r.dataSize = uint64_t(keep) * 6;
    r.faceSize = uint64_t(keep);
}

void RunJobOrInline(void (*job)(void*), void* data)
{
    if (GetJobQueueThreadCount() < 1)
    {
        job(data);
        return;
    }
    JobWaitHandle handle;
    ScheduleJob(handle, job, data, 0);
    WaitForJobAndClear(handle);
}

// ---- the service -----------------------------------------------------------

namespace
{
// Pool entries: the stack link and the record, allocated together under
// "GfxDevice", 16-byte aligned.
enum UploadReadState : int32_t
{
    kUploadReadNone = 0,      // read on the main thread when processed
    kUploadReadInFlight = 1,  // queued on the async upload manager
    kUploadReadDone = 2,
    kUploadReadFailed = 3,
};
struct UploadPoolEntry
{
    AtomicNode node;
    TextureUploadInstruction instruction;
    // The read of the request through the async upload manager: its
    // completion on the reader's thread points the buffer into the
    // manager's ring and publishes it with the release store of the state.
    // The bytes stay there until the manager's upload step of the request
    // has run, which processes the request.
    AsyncUploadHandle upload;
    // Set once the handle above is written (by the thread that queued it).
    std::atomic<bool> uploadQueued { true };
    std::atomic<int32_t> readState { kUploadReadNone };
    uint8_t* readBuffer = nullptr;
    // The request is being handed back: its upload step, on whichever
    // thread runs the manager, leaves it alone.
    std::atomic<bool> releasing { false };
};
struct TextureDeletionRequest
{
    TextureUploadInstruction* upload = nullptr;
    uint32_t sequence = 0;
    TextureID ids[2];
};
struct DeletionPoolEntry
{
    AtomicNode node;
    TextureDeletionRequest request;
};

struct UploadServiceState
{
    // Requests arrive from the loading thread; the lists are taken under it.
    std::mutex lock;
    AtomicStack* freeUploads = nullptr;
    AtomicStack* freeDeletions = nullptr;
    // Every entry made, for the shutdown (main thread only).
    std::vector<UploadPoolEntry*> uploadEntries;
    std::vector<DeletionPoolEntry*> deletionEntries;
    std::vector<TextureUploadInstruction*> queue;
    std::vector<DeletionPoolEntry*> deletions;
    uint32_t nextSequence = 1;
};

UploadServiceState* g_UploadState = nullptr;

// Called with the state's lock held.
UploadPoolEntry* NewUploadEntry(UploadServiceState& state)
{
    void* memory = ZERUZ_MALLOC_ALIGNED(kMemGfxDevice, sizeof(UploadPoolEntry), 16);
    UploadPoolEntry* entry = new (memory) UploadPoolEntry();
    entry->instruction.poolEntry = entry;
    entry->node.SetData(0, entry);
    state.uploadEntries.push_back(entry);
    return entry;
}

DeletionPoolEntry* NewDeletionEntry(UploadServiceState& state)
{
    void* memory = ZERUZ_MALLOC_ALIGNED(kMemGfxDevice, sizeof(DeletionPoolEntry), 16);
    DeletionPoolEntry* entry = new (memory) DeletionPoolEntry();
    entry->node.SetData(0, entry);
    state.deletionEntries.push_back(entry);
    return entry;
}

std::mutex g_UploadStateCreation;

UploadServiceState& UploadState()
{
    std::lock_guard<std::mutex> guard(g_UploadStateCreation);
    if (g_UploadState == nullptr)
    {
        g_UploadState = new UploadServiceState();
        g_UploadState->freeUploads = CreateAtomicStack();
        g_UploadState->freeDeletions = CreateAtomicStack();
        for (int i = 0; i < TextureUploadService::kPoolSize; ++i)
        {
            g_UploadState->freeUploads->Push(&NewUploadEntry(*g_UploadState)->node);
            g_UploadState->freeDeletions->Push(&NewDeletionEntry(*g_UploadState)->node);
        }
    }
    return *g_UploadState;
}

void DeleteDeviceTextures(const TextureID (&ids)[2])
{
    for (TextureID id : ids)
    {
        if (!id.IsValid())
            continue;
        if (IsGfxDeviceCreated())
            GetGfxDevice().DeleteTexture(id);
        if (GfxDevice* real = PeekRealGfxDevice())
            real->FreeTextureID(id);
        else
            ReleaseTextureID(id);
    }
}

void ResetInstruction(TextureUploadInstruction& r)
{
    const uint32_t sequence = r.sequence;
    void* entry = r.poolEntry;
    r = TextureUploadInstruction();
    r.sequence = sequence;
    r.poolEntry = entry;
}

uint8_t* AllocateImage(TextureImageDescription& d)
{
    const int64_t bytes = d.imageSize * d.imageCount;
    if (bytes <= 0)
        return nullptr;
    d.pixels = static_cast<uint8_t*>(ZERUZ_MALLOC(kMemTempJobAlloc, size_t(bytes) + 16));
    return d.pixels;
}

void FreeImage(TextureImageDescription& d)
{
    if (d.pixels != nullptr)
        ZERUZ_FREE(kMemTempJobAlloc, d.pixels);
    d.pixels = nullptr;
}

size_t ReadCapacity(const TextureUploadInstruction& r)
{
    // Room behind the data for the repacked faces of a cube map.
    return size_t(r.dataSize) * (r.Dimension() == kTexDimCUBE ? 2 : 1) + 16;
}

bool IsReadableSize(const TextureUploadInstruction& r) { return r.dataSize != 0 && r.dataSize <= (uint64_t(1) << 31); }

void OnTextureBytesRead(bool success, void* const buffers[2], void* userData)
{
    UploadPoolEntry* entry = static_cast<UploadPoolEntry*>(userData);
    entry->readBuffer = success ? static_cast<uint8_t*>(buffers[0]) : nullptr;
    entry->readState.store(success ? kUploadReadDone : kUploadReadFailed, std::memory_order_release);
    // A texture waiting for this request reports the failure itself.
    if (!success)
        TextureUploadSemaphore().Signal(1);
}

void ProcessRequest(TextureUploadInstruction& r, GfxDevice* device = nullptr);
bool TakeQueuedRequest(TextureUploadInstruction* request);

// The manager's upload step: the request is processed while its bytes are
// still in the ring, unless it is being released or ran already.
void OnTextureUploadStep(GfxDevice* device, void* userData)
{
    UploadPoolEntry* entry = static_cast<UploadPoolEntry*>(userData);
    if (!entry->releasing.load(std::memory_order_acquire) && TakeQueuedRequest(&entry->instruction))
        ProcessRequest(entry->instruction, device);
}

// Queues the request's bytes on the async upload manager, with room behind
// them for a cube map's repacked faces; false when there is no reader
// (the bytes are then read when the request is processed) or nothing to
// read (the request then fails when it is processed).
// Marks the entry's read as in flight before the request is queued (so an
// update on another thread leaves it alone); QueueTextureRead then queues it.
bool PrepareTextureRead(UploadPoolEntry& entry)
{
    TextureUploadInstruction& r = entry.instruction;
    entry.upload = AsyncUploadHandle();
    entry.releasing.store(false, std::memory_order_relaxed);
    entry.readBuffer = nullptr;
    if (GetAsyncReadManager() == nullptr || !IsReadableSize(r))
        return false;
    entry.uploadQueued.store(false, std::memory_order_relaxed);
    entry.readState.store(kUploadReadInFlight, std::memory_order_release);
    return true;
}

void QueueTextureRead(UploadPoolEntry& entry)
{
    TextureUploadInstruction& r = entry.instruction;
    AsyncUploadCallbacks callbacks;
    callbacks.readDone = &OnTextureBytesRead;
    callbacks.deviceStep = &OnTextureUploadStep;
    callbacks.userData = &entry;
    entry.upload = GetAsyncUploadManager().Queue(r.path, r.offset, r.dataSize, ReadCapacity(r) - r.dataSize, callbacks);
    entry.uploadQueued.store(true, std::memory_order_release);
}

bool IsUploadPublished(const UploadPoolEntry& entry) { return entry.uploadQueued.load(std::memory_order_acquire); }

bool IsUploadPending(const UploadPoolEntry& entry)
{
    // The queueing thread is about to write the handle.
    while (!IsUploadPublished(entry))
        std::this_thread::yield();
    return !GetAsyncUploadManager().IsRequestComplete(entry.upload);
}

// Runs the manager until the entry's request is over: its read has
// finished and its upload step has run (or it failed).
void CompleteTextureUpload(UploadPoolEntry& entry)
{
    if (IsUploadPending(entry))
        GetAsyncUploadManager().CompleteAsyncUpload(entry.upload, GetAsyncUploadSettings());
}

bool IsReadInFlight(const TextureUploadInstruction& r)
{
    const UploadPoolEntry* entry = static_cast<const UploadPoolEntry*>(r.poolEntry);
    return entry != nullptr && entry->readState.load(std::memory_order_acquire) == kUploadReadInFlight;
}

// Reads the instruction's bytes from its resource file; false when the
// file is missing or shorter than offset + size.
bool ReadTextureBytes(TextureUploadInstruction& r, uint8_t*& buffer)
{
    buffer = nullptr;
    if (!IsReadableSize(r))
        return false;
    FILE* file = std::fopen(r.path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file) : -1;
    ok = ok && length >= 0 && r.offset <= uint64_t(length) && r.dataSize <= uint64_t(length) - r.offset;
    const size_t capacity = ReadCapacity(r);
    if (ok)
    {
        buffer = static_cast<uint8_t*>(ZERUZ_MALLOC(kMemTempJobAlloc, capacity));
        ok = std::fseek(file, long(r.offset), SEEK_SET) == 0 && std::fread(buffer, 1, size_t(r.dataSize), file) == size_t(r.dataSize);
    }
    std::fclose(file);
    if (!ok && buffer != nullptr)
    {
        ZERUZ_FREE(kMemTempJobAlloc, buffer);
        buffer = nullptr;
    }
    return ok;
}

void PrepareImagesTrampoline(void* data) { PrepareUploadImagesJob(*static_cast<TextureUploadInstruction*>(data)); }
void DecrunchTrampoline(void* data) { DecrunchJob(*static_cast<TextureUploadInstruction*>(data)); }
void RepackTrampoline(void* data) { RepackCubemapMipsJob(*static_cast<TextureUploadInstruction*>(data)); }

void ApplyPackedSettings(GfxDevice& device, TextureID id, const TextureUploadInstruction& r, const TextureImageDescription& image)
{
    GLTextureSettings s;
    s.m_Aniso = int32_t((r.settings >> 8) & 0x3F);
    s.m_FilterMode = int32_t((r.settings >> 22) & 7);
    s.m_WrapU = int32_t((r.settings >> 25) & 3);
    s.m_WrapV = int32_t((r.settings >> 27) & 3);
    s.m_WrapW = int32_t((r.settings >> 29) & 3);
    s.m_MipBias = r.mipBias;
    const bool npot = (image.width & (image.width - 1)) != 0 || (image.height & (image.height - 1)) != 0;
    s.Apply(device, id, r.Dimension(), image.mipCount > 1, r.flags & 3, 2, npot);
}

// Cubes, volumes and arrays take the whole read block: their element size is
// the request's face or slice size and their element count its image count.
bool UploadLayeredImage(GfxDevice& device, TextureID id, const TextureUploadInstruction& r, const TextureImageDescription& image, uint32_t flags)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int format = LayeredTextureGraphicsFormat(image.format, (r.flags & 3) == 1);
    const size_t size = size_t(r.dataSize);
    const size_t element = size_t(r.faceSize);
    switch (r.Dimension())
    {
        case kTexDimCUBE:
            device.UploadTextureCube(id, image.pixels, size, int(element != 0 ? element : size / 6), image.width, format, image.mipCount, flags);
            return true;
        case kTexDim3D:
            if (caps.has3DTextures)
                device.UploadTexture3D(id, image.pixels, size, image.width, image.height, r.imageCount, format, image.mipCount, flags);
            return true;
        case kTexDim2DArray:
            if (caps.has3DAndArrayTextures)
                device.UploadTexture2DArray(id, image.pixels, element, image.width, image.height, r.imageCount, format, image.mipCount, flags);
            return true;
        case kTexDimCubeArray:
            if (caps.hasCubeArrayTextures)
                device.UploadTextureCubeArray(id, image.pixels, element, image.width, r.imageCount / 6, format, image.mipCount, flags);
            return true;
        default:
            return false;
    }
}

void UploadImage(GfxDevice& device, TextureID id, const TextureUploadInstruction& r, const TextureImageDescription& image, uint32_t flags)
{
    if (r.Dimension() != kTexDim2D && UploadLayeredImage(device, id, r, image, flags))
    {
        ApplyPackedSettings(device, id, r, image);
        return;
    }
    UploadTexture2DParams p;
    p.id = id;
    p.pixels = image.pixels;
    p.byteSize = image.imageSize;
    p.width = image.width;
    p.height = image.height;
    p.mipCount = image.mipCount;
    p.format = image.format;
    p.forcedFallbackFormat = r.forcedFallbackFormat;
    p.uploadFlags = flags;
    p.usageMode = r.UsageMode();
    p.colorSpace = r.flags & 3;
    p.device = &device;
    if (!UploadTexture2DData(p))
        ErrorString("AsyncResourceUpload failed.");
    ApplyPackedSettings(device, id, r, image);
}

// Takes the bytes the async upload manager delivered (its ring keeps
// them: owned is false), or reads them here.
bool TakeTextureBytes(TextureUploadInstruction& r, uint8_t*& buffer, bool& owned)
{
    UploadPoolEntry* entry = static_cast<UploadPoolEntry*>(r.poolEntry);
    owned = true;
    if (entry == nullptr || entry->readState.load(std::memory_order_acquire) == kUploadReadNone)
        return ReadTextureBytes(r, buffer);
    owned = false;
    const bool ok = entry->readState.load(std::memory_order_acquire) == kUploadReadDone;
    buffer = ok ? entry->readBuffer : nullptr;
    entry->readBuffer = nullptr;
    entry->readState.store(kUploadReadNone, std::memory_order_relaxed);
    return ok;
}

// With the device that runs the upload slice, or the main one.
void ProcessRequest(TextureUploadInstruction& r, GfxDevice* uploadDevice)
{
    uint8_t* buffer = nullptr;
    bool ownsBuffer = true;
    if (!TakeTextureBytes(r, buffer, ownsBuffer))
    {
        DebugStringToFileFormat(__FILE__, __LINE__, kError, "async texture load: failed to load %s from %s\n", r.name.c_str(), r.path.c_str());
        r.failed = true;
    }
    else
    {
        r.loaded.pixels = buffer;
        r.loaded.width = r.dataWidth;
        r.loaded.height = r.dataHeight;
        r.loaded.format = r.format;
        r.loaded.imageCount = r.imageCount;
        r.loaded.mipCount = r.MipCount();
        r.loaded.imageSize = r.imageCount > 0 ? int64_t(r.dataSize) / r.imageCount : 0;
        if (IsCrunchedTextureFormat(r.format))
        {
            r.jobKind = 2;
            RunJobOrInline(&DecrunchTrampoline, &r);
        }
        else if (r.Dimension() == kTexDimCUBE && r.mipsToSkip > 0)
        {
            r.jobKind = 3;
            RunJobOrInline(&RepackTrampoline, &r);
            if (r.failed)
                DebugStringToFileFormat(__FILE__, __LINE__, kError, "async texture load: the faces of %s are smaller than its size and mip count\n",
                                        r.name.c_str());
        }
        else if ((r.flags & 4u) != 0)
        {
            r.jobKind = 1;
            if (r.UsageMode() != 6)
                AllocateImage(r.mainImage);
            AllocateImage(r.unscaledImage);
            if (r.UsageMode() == 6 && r.unscaledImage.pixels != nullptr)
                std::swap(r.mainImage, r.unscaledImage);
            if (r.UsageMode() == 6)
            {
                // Only the padded image is built; it is the main one.
                TextureImageDescription padded = r.mainImage.pixels != nullptr ? r.mainImage : r.unscaledImage;
                for (int i = 0; i < r.loaded.imageCount; ++i)
                    for (int mip = 0; mip < padded.mipCount; ++mip)
                        WriteTextureLevel(r.loaded, padded, i, mip, 0, true);
            }
            else
                RunJobOrInline(&PrepareImagesTrampoline, &r);
        }
        if (!r.failed && IsGfxDeviceCreated())
        {
            GfxDevice& device = uploadDevice != nullptr ? *uploadDevice : GetGfxDevice();
            TextureImageDescription main = r.mainImage.pixels != nullptr ? r.mainImage : r.loaded;
            if (r.temporaryPixels != nullptr && r.mainImage.pixels == nullptr)
            {
                main.pixels = r.temporaryPixels;
                main.format = r.format;
                main.width = r.width;
                main.height = r.height;
                main.mipCount = r.MipCount();
                main.imageSize = int64_t(r.dataSize);
            }
            UploadImage(device, r.textureID, r, main, 1u);
            if ((r.flags & 8u) != 0 && r.unscaledImage.pixels != nullptr)
                UploadImage(device, r.unscaledTextureID, r, r.unscaledImage, 1u);
            if (!r.name.empty())
                device.SetTextureName(r.textureID, r.name.c_str());
        }
    }
    if (r.temporaryPixels != nullptr)
        ZERUZ_FREE(kMemTempJobAlloc, r.temporaryPixels);
    r.temporaryPixels = nullptr;
    if (buffer != nullptr && ownsBuffer)
        ZERUZ_FREE(kMemTempJobAlloc, buffer);
    r.loaded.pixels = nullptr;
    FreeImage(r.mainImage);
    FreeImage(r.unscaledImage);
    r.complete = true;
    if (r.notify != nullptr)
        r.notify->OnAsyncUploadComplete();
}

// Removes the request from the queue; false when it was not queued.
bool TakeQueuedRequest(TextureUploadInstruction* request)
{
    UploadServiceState& state = UploadState();
    std::lock_guard<std::mutex> guard(state.lock);
    for (size_t i = 0; i < state.queue.size(); ++i)
        if (state.queue[i] == request)
        {
            state.queue.erase(state.queue.begin() + long(i));
            return true;
        }
    return false;
}
} // namespace

TextureUploadInstruction* TextureUploadService::RequestUpload(Texture& texture, int mipsToSkip, bool notify)
{
    UploadServiceState& state = UploadState();
    // More records are made when every pooled one is in use.
    AtomicNode* node = static_cast<AtomicNode*>(state.freeUploads->Pop());
    UploadPoolEntry* entry = nullptr;
    if (node != nullptr)
        entry = static_cast<UploadPoolEntry*>(node->GetData(0));
    else
    {
        std::lock_guard<std::mutex> guard(state.lock);
        entry = NewUploadEntry(state);
    }
    TextureUploadInstruction* r = &entry->instruction;
    ResetInstruction(*r);
    texture.FillUploadInstructionCommon(*r, mipsToSkip, notify);
    // The request is in the queue before its read starts, so that the
    // manager's upload step finds it; until then updates leave it alone.
    const bool reads = PrepareTextureRead(*entry);
    {
        std::lock_guard<std::mutex> guard(state.lock);
        r->sequence = state.nextSequence++;
        state.queue.push_back(r);
    }
    if (reads)
        QueueTextureRead(*entry);
    return r;
}

bool TextureUploadService::IsRequestComplete(const TextureUploadInstruction* request, uint32_t sequence) const
{
    return request == nullptr || request->sequence != sequence || request->complete;
}

void TextureUploadService::Update()
{
    UploadServiceState& state = UploadState();
    std::vector<TextureUploadInstruction*> queue;
    std::vector<DeletionPoolEntry*> deletions;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        queue = state.queue;
        deletions.swap(state.deletions);
    }
    // Requests whose bytes are still being read wait in the queue for a
    // later step; a read that is over has its upload step run by the
    // manager now, which processes the request (a failed one is left to be
    // processed here).
    for (TextureUploadInstruction* r : queue)
    {
        UploadPoolEntry& entry = *static_cast<UploadPoolEntry*>(r->poolEntry);
        if (IsReadInFlight(*r) || !IsUploadPublished(entry))
            continue;
        CompleteTextureUpload(entry);
        if (TakeQueuedRequest(r))
            ProcessRequest(*r);
    }
    // Deferred deletions wait for their upload, then free both textures.
    std::vector<DeletionPoolEntry*> waiting;
    for (DeletionPoolEntry* d : deletions)
    {
        TextureDeletionRequest& q = d->request;
        if (!IsRequestComplete(q.upload, q.sequence))
        {
            waiting.push_back(d);
            continue;
        }
        DeleteDeviceTextures(q.ids);
        if (q.upload != nullptr && q.upload->sequence == q.sequence)
            Release(q.upload);
        q = TextureDeletionRequest();
        state.freeDeletions->Push(&d->node);
    }
    std::lock_guard<std::mutex> guard(state.lock);
    state.deletions.insert(state.deletions.end(), waiting.begin(), waiting.end());
}

void TextureUploadService::SyncUpload(TextureUploadInstruction* request)
{
    if (request == nullptr || request->poolEntry == nullptr)
        return;
    CompleteTextureUpload(*static_cast<UploadPoolEntry*>(request->poolEntry));
    if (TakeQueuedRequest(request))
        ProcessRequest(*request);
}

bool TextureUploadService::SyncUploadOnDevice(TextureUploadInstruction* request, GfxDevice& device, const AsyncUploadSettings& settings)
{
    if (request == nullptr || request->poolEntry == nullptr)
        return false;
    UploadPoolEntry& entry = *static_cast<UploadPoolEntry*>(request->poolEntry);
    // The queueing thread is about to write the handle.
    while (!IsUploadPublished(entry))
        std::this_thread::yield();
    if (!entry.upload.IsValid())
        return false;
    device.AsyncResourceUploadWithCallback(entry.upload, settings);
    return true;
}

bool TextureUploadService::ProcessFailedRead(TextureUploadInstruction* request)
{
    if (request == nullptr || request->poolEntry == nullptr)
        return false;
    const UploadPoolEntry& entry = *static_cast<const UploadPoolEntry*>(request->poolEntry);
    if (entry.readState.load(std::memory_order_acquire) != kUploadReadFailed || !TakeQueuedRequest(request))
        return false;
    ProcessRequest(*request);
    return true;
}

void TextureUploadService::QueueDeletion(TextureUploadInstruction* request, TextureID id, TextureID secondID)
{
    UploadServiceState& state = UploadState();
    AtomicNode* node = static_cast<AtomicNode*>(state.freeDeletions->Pop());
    std::lock_guard<std::mutex> guard(state.lock);
    DeletionPoolEntry* entry = node != nullptr ? static_cast<DeletionPoolEntry*>(node->GetData(0)) : NewDeletionEntry(state);
    entry->request.upload = request;
    entry->request.sequence = request != nullptr ? request->sequence : 0;
    entry->request.ids[0] = id;
    entry->request.ids[1] = secondID;
    if (request != nullptr)
        request->notify = nullptr;
    state.deletions.push_back(entry);
}

void TextureUploadService::Release(TextureUploadInstruction* request)
{
    if (request == nullptr || request->poolEntry == nullptr)
        return;
    UploadPoolEntry* entry = static_cast<UploadPoolEntry*>(request->poolEntry);
    // The manager must be done with the entry before it is reused.
    entry->releasing.store(true, std::memory_order_release);
    CompleteTextureUpload(*entry);
    TakeQueuedRequest(request);
    entry->readBuffer = nullptr;
    entry->readState.store(kUploadReadNone, std::memory_order_relaxed);
    ++request->sequence;
    request->complete = false;
    UploadState().freeUploads->Push(&static_cast<UploadPoolEntry*>(request->poolEntry)->node);
}

int TextureUploadService::GetPendingCount() const
{
    if (g_UploadState == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(g_UploadState->lock);
    return int(g_UploadState->queue.size());
}

TextureUploadService& GetTextureUploadService()
{
    static TextureUploadService service;
    return service;
}

void CleanupTextureUploadService()
{
    if (g_UploadState == nullptr)
        return;
    GetTextureUploadService().Update();
    // Requests still with the manager finish before their entries go away.
    for (UploadPoolEntry* e : g_UploadState->uploadEntries)
    {
        e->releasing.store(true, std::memory_order_release);
        CompleteTextureUpload(*e);
        e->readBuffer = nullptr;
    }
    while (g_UploadState->freeUploads->Pop() != nullptr)
    {
    }
    while (g_UploadState->freeDeletions->Pop() != nullptr)
    {
    }
    for (UploadPoolEntry* e : g_UploadState->uploadEntries)
    {
        e->~UploadPoolEntry();
        ZERUZ_FREE(kMemGfxDevice, e);
    }
    for (DeletionPoolEntry* e : g_UploadState->deletionEntries)
    {
        e->~DeletionPoolEntry();
        ZERUZ_FREE(kMemGfxDevice, e);
    }
    DestroyAtomicStack(g_UploadState->freeUploads);
    DestroyAtomicStack(g_UploadState->freeDeletions);
    delete g_UploadState;
    g_UploadState = nullptr;
}
