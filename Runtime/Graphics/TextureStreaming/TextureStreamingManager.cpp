/*
 * Keeps the main-thread records of textures and renderers for mip streaming, and hands them to a
 * job that works out which mip each texture should have. The records sit in a reference-counted
 * block: while a job holds a reference, a change on the main thread goes to a fresh copy. Once per
 * frame, Update waits for the last job, takes over its results, issues mip requests, refreshes one
 * slice of the renderers and schedules the next job. The engine reaches the manager through hook
 * tables installed at registration, and the loading thread reads a published snapshot of the slots
 * instead of the live records.
 */
#include "Runtime/Graphics/TextureStreaming/TextureStreamingManager.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
TextureStreamingManager* s_Manager = nullptr;

// Null when there are no quality settings or their list is empty. The three readers below then
// fall back to fixed values: 1024 requests, a reduction of 2, and all cameras added.
const QualitySetting* CurrentLevel()
{
    QualitySettings* q = GetQualitySettingsPtr();
    return q != nullptr && !q->m_QualitySettings.empty() ? &q->GetCurrent() : nullptr;
}

int MaxFileIORequests()
{
    const QualitySetting* level = CurrentLevel();
    return level != nullptr ? level->streamingMipmapsMaxFileIORequests : 1024;
}

int MaxLevelReduction()
{
    const QualitySetting* level = CurrentLevel();
    return level != nullptr ? level->streamingMipmapsMaxLevelReduction : 2;
}

bool AddAllCameras()
{
    const QualitySetting* level = CurrentLevel();
    return level == nullptr || level->streamingMipmapsAddAllCameras;
}

// Maps four formats to the one whose level sizes stand in for theirs, so 64 is sized as 34. Any
// other format is sized as itself.
int BaseOfCrunched(int format)
{
    switch (format)
    {
    case 28: return 10;
    case 29: return 12;
    case 64: return 34;
    case 65: return 47;
    default: return format;
    }
}
} // namespace

TextureStreamingManager::TextureStreamingManager(const TextureStreamingSceneSource& source)
    : m_Source(source), m_Data(new TextureStreamingData()), m_Results(new TextureStreamingResults())
{
}

TextureStreamingManager::~TextureStreamingManager()
{
    // The job works on m_Results and m_JobInput, so it has to end before anything here is taken
    // apart.
    WaitForJob();
    while (!m_NonStreamingTextures.empty())
        RemoveTexture(m_NonStreamingTextures.back());
    // RemoveTexture empties a streaming entry in place and leaves the vector's length alone, so
    // this loop can run over it. The non-streaming list shrinks with each removal, which is why it
    // is drained from the back.
    for (Texture2D* t : m_StreamingTextures)
        if (t != nullptr)
            RemoveTexture(t);
    while (!m_Renderers.empty())
        RemoveRenderer(m_Renderers.back());
    m_Data->Release();
    delete m_Results;
}

// The answer decides which of the two lists AddTexture uses. CollectRendererTextures asks again,
// so a texture that no longer meets the conditions gets no reference.
bool TextureStreamingManager::TextureStreams(const Texture2D& t)
{
    return t.GetStreamingMipmaps() && t.GetMipmapCount() > 1 && !const_cast<Texture2D&>(t).GetStreamData().path.empty();
}

// Fills sizes with running totals from the smallest level up, so sizes[m] is the memory needed
// when mip m is the largest one loaded. If the last three levels take 64, 16 and 4 bytes, their
// entries are 84, 20 and 4. The sum is kept in 64 bits and each entry is capped at INT32_MAX.
void TextureStreamingManager::ComputeMipSizes(int width, int height, int format, int32_t sizes[kStreamingSizeLevels])
{
    const TextureFormat f = TextureFormat(BaseOfCrunched(format));
    int64_t suffix = 0;
    for (int m = kStreamingSizeLevels - 1; m >= 0; --m)
    {
        suffix += CalculateMipLevelSize(width, height, f, m);
        sizes[m] = int32_t(std::min<int64_t>(suffix, INT32_MAX));
    }
}

// After this returns, the results and the job input belong to the main thread again. With no job
// running it returns at once, so callers need not check first.
void TextureStreamingManager::WaitForJob()
{
    if (!m_JobRunning)
        return;
    WaitForJobAndClear(m_JobFence);
    m_JobRunning = false;
}

// Must come before any write to the records. A count of 1 means the manager is the sole holder and
// can write in place; otherwise a copy replaces m_Data and the other holder keeps the old block
// unchanged. References and pointers into the old block do not follow, so take them after this
// call.
void TextureStreamingManager::MakeDataPrivate()
{
    if (m_Data->refCount.load(std::memory_order_acquire) == 1)
        return;
    TextureStreamingData* copy = new TextureStreamingData(*m_Data);
    m_Data->Release();
    m_Data = copy;
}

// ---- Textures ----

void TextureStreamingManager::AddTexture(Texture2D* t)
{
    MakeDataPrivate();
    // A slot other than -1 means the texture is already registered, which makes a second add
    // harmless to the counts.
    if (t->GetStreamingSlot() != -1)
        return;
    if (TextureStreams(*t))
    {
        // While the first registration runs, m_Initialised is still false, so textures that
        // already exist are recorded as loaded at mip 0. Textures added later, with streaming
        // active, are recorded at the reduction limit.
        const int initial = m_Initialised && IsStreamingActive() ? GetMipReductionLimit() : 0;
        TextureStreamingData& d = *m_Data;
        int32_t slot;
        // Free slots form a linked list through sizes[0]. With the head at 5 and sizes[0] of slot
        // 5 holding 2, the new texture gets slot 5 and the head becomes 2. The link must be read
        // before ComputeMipSizes overwrites it.
        if (d.freeTextureHead >= 0)
        {
            slot = d.freeTextureHead;
            --d.freeSlots;
            d.freeTextureHead = d.textures[size_t(slot)].sizes[0];
            d.inUse[size_t(slot)] = 0;
        }
        else
        {
            slot = int32_t(d.textures.size());
            StreamingPooledReserve(d.textures, d.textures.size() + 1);
            StreamingPooledReserve(d.inUse, d.inUse.size() + 1);
            d.textures.push_back(StreamingTexture());
            d.inUse.push_back(0);
        }
        ++d.liveTextures;
        StreamingTexture& rec = d.textures[size_t(slot)];
        // The product is taken in 64 bits, since width times height could overflow an int for
        // large textures.
        rec.area = float(int64_t(t->GetDataWidth()) * int64_t(t->GetDataHeight()));
        rec.requestedMip = kStreamingNoRequest;
        rec.priority = int8_t(std::clamp(t->GetStreamingMipmapsPriority(), -128, 127));
        // Equal loading and loaded mips mean that no request is in flight. The mask keeps the mip
        // within seven bits.
        rec.loadingMip = rec.loadedMip = uint8_t(initial & 0x7F);
        ComputeMipSizes(t->GetDataWidth(), t->GetDataHeight(), t->GetStoredTextureFormat(), rec.sizes);
        ++m_StreamingTextureCount;
        // The in-use flag stays 0 until StartJob refreshes the flags, so the request and recount
        // loops pass over the new slot until then.
        m_InUseStale = true;
        t->SetStreamingSlot(slot);
        // Reused slots lie inside the vector and new ones land exactly at its end, which keeps
        // m_StreamingTextures parallel to the records.
        if (size_t(slot) >= m_StreamingTextures.size())
            m_StreamingTextures.push_back(t);
        else
            m_StreamingTextures[size_t(slot)] = t;
    }
    else
    {
        // For a texture that does not stream, the same slot field holds its index in the other
        // list.
        t->SetStreamingSlot(int32_t(m_NonStreamingTextures.size()));
        m_NonStreamingTextures.push_back(t);
        m_NonStreamingMemory += uint64_t(std::max<int64_t>(0, t->GetCompleteImageSize()));
    }
    m_Dirty = true;
}

void TextureStreamingManager::AddTextureIfInitialised(Texture2D* t)
{
    if (m_Initialised)
        AddTexture(t);
}

void TextureStreamingManager::RemoveTexture(Texture2D* t)
{
    MakeDataPrivate();
    const int32_t index = t->GetStreamingSlot();
    if (index < 0)
        return;
    // The slot number does not say which list it belongs to: a streaming and a non-streaming
    // texture can both hold 3. Comparing the stored pointer settles it, and the other lookups by
    // slot make the same test.
    if (size_t(index) < m_StreamingTextures.size() && m_StreamingTextures[size_t(index)] == t)
    {
        TextureStreamingData& d = *m_Data;
        StreamingTexture& rec = d.textures[size_t(index)];
        rec.area = -1.0f;
        // Pushes the slot onto the free list, giving up its total size for the link. The other
        // slots keep their numbers, because renderer references and job results address textures
        // by slot.
        rec.sizes[0] = d.freeTextureHead;
        d.freeTextureHead = index;
        --d.liveTextures;
        ++d.freeSlots;
        d.inUse[size_t(index)] = 0;
        m_StreamingTextures[size_t(index)] = nullptr;
        --m_StreamingTextureCount;
    }
    else if (size_t(index) < m_NonStreamingTextures.size() && m_NonStreamingTextures[size_t(index)] == t)
    {
        // The size is asked for again here and may differ from the one added, so the subtraction
        // is capped to keep the unsigned total from wrapping below zero.
        m_NonStreamingMemory -= std::min<uint64_t>(m_NonStreamingMemory, uint64_t(std::max<int64_t>(0, t->GetCompleteImageSize())));
        Texture2D* last = m_NonStreamingTextures.back();
        m_NonStreamingTextures[size_t(index)] = last;
        // Moves the last texture into the gap and tells it its new index. If t is itself the last
        // one, this writes its old index back, so the reset to -1 below has to come afterwards.
        last->SetStreamingSlot(index);
        m_NonStreamingTextures.pop_back();
    }
    t->SetStreamingSlot(-1);
    m_Dirty = true;
}

bool TextureStreamingManager::RemoveTextureIfRegistered(Texture2D* t)
{
    if (t->GetStreamingSlot() == -1)
        return false;
    RemoveTexture(t);
    return true;
}

// ---- Renderers ----

void TextureStreamingManager::AddRenderer(Renderer* r)
{
    // Compacting first means that the block made private next is already the smaller one.
    CompactData(0.2f);
    MakeDataPrivate();
    TextureStreamingData& d = *m_Data;
    int32_t index = m_Source.getIndex(r);
    // A negative index means not yet registered. The record and the pointer are appended together,
    // so one index serves both arrays. For a known renderer only the flags are refreshed.
    if (index < 0)
    {
        index = int32_t(d.renderers.size());
        StreamingPooledReserve(d.renderers, d.renderers.size() + 1);
        d.renderers.push_back(StreamingRenderer());
        m_Renderers.push_back(r);
        m_Source.setIndex(r, index);
    }
    UpdateRendererRecord(r, d.renderers[size_t(index)], false);
}

void TextureStreamingManager::AddRendererIfInitialised(Renderer* r)
{
    if (m_Initialised && IsStreamingActive())
        AddRenderer(r);
}

// Fills the gap with the last renderer, so indices stay dense but can change at any removal.
// Returns false, with nothing changed, if the index does not lead back to this renderer.
bool TextureStreamingManager::RemoveRenderer(Renderer* r)
{
    const int32_t index = m_Source.getIndex(r);
    if (index < 0 || size_t(index) >= m_Renderers.size() || m_Renderers[size_t(index)] != r)
        return false;
    MakeDataPrivate();
    TextureStreamingData& d = *m_Data;
    // The references must be given back before the record is overwritten, because the record holds
    // the only offset and length of the block.
    ReleaseBlock(d.renderers[size_t(index)]);
    const size_t last = d.renderers.size() - 1;
    d.renderers[size_t(index)] = d.renderers[last];
    d.renderers.resize_uninitialized(last);
    m_Renderers[size_t(index)] = m_Renderers[last];
    m_Renderers.pop_back();
    // If r was the last renderer, its index now equals the shortened size and there is no moved
    // renderer to inform.
    if (size_t(index) < m_Renderers.size())
        m_Source.setIndex(m_Renderers[size_t(index)], index);
    m_Source.setIndex(r, -1);
    return true;
}

// Asks for a new texture collection when a renderer turns active, or on force if it is active now.
// Turning inactive clears the active bit but keeps a collection that is still pending. The record
// must be in private data, since it may be written.
void TextureStreamingManager::UpdateRendererRecord(Renderer* r, StreamingRenderer& rec, bool force)
{
    uint32_t flags = rec.flags;
    if (m_Source.isActive(r))
    {
        if ((flags & kStreamingActiveBit) == 0 || force)
            flags |= uint32_t(kStreamingCollectBit);
        flags |= kStreamingActiveBit;
    }
    else
        flags &= ~kStreamingActiveBit;
    // Records the last job read stay shared with its thread's cache until
    // one really changes.
    if (flags != rec.flags)
        rec.flags = flags;
}

void TextureStreamingManager::OnMaterialTexturesChanged(int32_t ownerRendererID)
{
    if (!m_Initialised || ownerRendererID == 0)
        return;
    Renderer* r = m_Source.fromInstanceID(ownerRendererID);
    if (r == nullptr)
        return;
    const int32_t index = m_Source.getIndex(r);
    if (index < 0 || size_t(index) >= m_Renderers.size() || m_Renderers[size_t(index)] != r)
        return;
    MakeDataPrivate();
    StreamingRenderer& rec = m_Data->renderers[size_t(index)];
    // The old references are dropped at once, and the new ones are gathered when Update reaches
    // this renderer's slice. An inactive renderer loses its active bit here, so it is collected
    // when it next turns active.
    ReleaseBlock(rec);
    UpdateRendererRecord(r, rec, true);
}

void TextureStreamingManager::CollectRendererTextures(Renderer* r, int32_t index)
{
    std::vector<StreamingTextureUse> uses;
    // When the source has nothing to report, the record keeps the block it has.
    if (!m_Source.collect(r, uses))
        return;
    MakeDataPrivate();
    std::vector<StreamingTextureRef> refs;
    for (const StreamingTextureUse& u : uses)
    {
        Object* o = InstanceIDToObject(u.textureID);
        if (o == nullptr || !o->Is<Texture2D>())
            continue;
        Texture2D* t = static_cast<Texture2D*>(o);
        const int32_t slot = t->GetStreamingSlot();
        // Only textures that hold a streaming slot get a reference, since the reference stores the
        // slot number.
        if (!TextureStreams(*t) || slot < 0 || size_t(slot) >= m_StreamingTextures.size() || m_StreamingTextures[size_t(slot)] != t)
            continue;
        const float tiling = u.tilingX * u.tilingY;
        float metric = 1.0f;
        // Divides the UV metric by the tiling area: a metric of 8 with tiling 2 by 2 gives 2. A
        // tiling product that is zero, tiny or negative leaves the metric at 1. The negated
        // comparisons also catch NaN, which fails every ordered comparison and so ends up as 1
        // too.
        if (!(tiling <= 1e-6f))
        {
            metric = u.scaledUVMetric / tiling;
            if (!(metric >= 1e-6f))
                metric = 1.0f;
        }
        refs.push_back({slot, metric});
    }
    StreamingRenderer& rec = m_Data->renderers[size_t(index)];
    // Releasing before taking lets a new list of the same length reuse the block just freed.
    ReleaseBlock(rec);
    if (refs.empty())
        return;
    const int32_t first = TakeBlock(refs.data(), uint32_t(refs.size()));
    StreamingRenderer& after = m_Data->renderers[size_t(index)];
    after.firstReference = first;
    after.flags = (after.flags & ~uint32_t(kStreamingRefCountMask)) | (uint32_t(refs.size()) & uint32_t(kStreamingRefCountMask));
}

// Returns the renderer's references to the pool and leaves the record with none, so a second call
// does nothing. Blocks of up to 31 entries go on a free list for their exact length, linked
// through the slot field of their first entry. Longer blocks are just counted as free, and their
// space comes back when CompactData rebuilds the array.
void TextureStreamingManager::ReleaseBlock(StreamingRenderer& rec)
{
    const uint32_t n = rec.ReferenceCount();
    if (rec.firstReference >= 0 && n > 0)
    {
        TextureStreamingData& d = *m_Data;
        d.freeReferences += n;
        d.usedReferences -= n;
        if (n < 32)
        {
            d.references[size_t(rec.firstReference)].slot = d.freeBlockHeads[n];
            d.freeBlockHeads[n] = rec.firstReference;
        }
    }
    rec.firstReference = -1;
    rec.flags &= ~uint32_t(kStreamingRefCountMask);
}

// Copies n references into one contiguous run and returns its start. A freed block is reused only
// at exactly the same length: with the head for length 3 at 40 and entry 40 linking to 12, the
// call returns 40 and the head becomes 12. Otherwise the run is appended. The data must already be
// private.
int32_t TextureStreamingManager::TakeBlock(const StreamingTextureRef* refs, uint32_t n)
{
    TextureStreamingData& d = *m_Data;
    int32_t first;
    if (n <= 31 && d.freeBlockHeads[n] >= 0)
    {
        first = d.freeBlockHeads[n];
        d.freeBlockHeads[n] = d.references[size_t(first)].slot;
        d.freeReferences -= n;
    }
    else
    {
        first = int32_t(d.references.size());
        StreamingPooledReserve(d.references, d.references.size() + n);
        d.references.resize_uninitialized(d.references.size() + n);
    }
    std::copy(refs, refs + n, d.references.begin() + first);
    d.usedReferences += n;
    return first;
}

void TextureStreamingManager::CompactData(float threshold)
{
    const TextureStreamingData& old = *m_Data;
    // Compares the free share with the threshold: 25 free entries out of 100 give 0.25, enough for
    // the 0.2 used by AddRenderer. Leaving early on an empty array also avoids dividing by zero.
    if (old.references.empty() || float(double(old.freeReferences) / double(old.references.size())) <= threshold)
        return;
    // Builds a new block instead of moving entries in place, so a job that still holds the old one
    // reads it undisturbed. Texture slots and renderer indices stay the same; only the offsets
    // into the references change. The free block lists are not carried over, because their offsets
    // belong to the old layout.
    TextureStreamingData* d = new TextureStreamingData();
    d->textures = old.textures;
    d->renderers = old.renderers;
    d->inUse = old.inUse;
    d->freeTextureHead = old.freeTextureHead;
    d->liveTextures = old.liveTextures;
    d->freeSlots = old.freeSlots;
    d->references.reserve(size_t(old.usedReferences), true);
    for (StreamingRenderer& r : d->renderers)
    {
        const uint32_t n = r.ReferenceCount();
        if (r.firstReference < 0 || n == 0)
            continue;
        const int32_t first = int32_t(d->references.size());
        for (uint32_t k = 0; k < n; ++k)
            d->references.push_back(old.references[size_t(r.firstReference) + k]);
        r.firstReference = first;
    }
    d->usedReferences = d->references.size();
    m_Data->Release();
    m_Data = d;
}

namespace
{
// Rebuilds an array at exactly its length.
template <class T>
void ShrinkToLength(dynamic_array<T>& a)
{
    dynamic_array<T> copy(kMemTextureStreaming);
    copy.reserve(a.size(), true);
    copy.assign(a.begin(), a.end());
    a.swap(copy);
}
} // namespace

void TextureStreamingManager::CompactResults(float threshold)
{
    TextureStreamingResults& res = *m_Results;
    // Measures the unused share of the texture results: 80 entries in a capacity of 100 leave 0.2,
    // above the 0.1 that Update passes. The other arrays follow this one decision. No job may be
    // running, since the arrays it writes to are replaced.
    if (res.textures.capacity() == 0 || 1.0f - float(res.textures.size()) / float(res.textures.capacity()) <= threshold)
        return;
    ShrinkToLength(res.textures);
    ShrinkToLength(res.order);
    for (dynamic_array<StreamingBatchEntry>& b : res.batches)
        ShrinkToLength(b);
}

// ---- Settings ----

bool TextureStreamingManager::IsStreamingActive() const
{
    // A budget of zero counts as streaming switched off, just like the active flag.
    return GetGraphicsCaps().hasMipStreaming && m_Active && m_MemoryBudget != 0 && !m_Suspended;
}

int TextureStreamingManager::GetMipReductionLimit() const
{
    // The larger limit wins: an allowed reduction of 2 with a master limit of 3 gives 3.
    return std::max(MaxLevelReduction(), Texture::GetMasterTextureLimit());
}

int TextureStreamingManager::GetDesiredMip(const Texture2D* t) const
{
    const int32_t slot = t->GetStreamingSlot();
    if (slot < 0 || size_t(slot) >= m_StreamingTextures.size() || m_StreamingTextures[size_t(slot)] != t)
        return -1;
    // The last targets are stored in pairs, desired mip first and target mip second, so slot 4
    // uses entries 8 and 9. A slot added since the last copy has no pair yet and answers -1.
    if (!IsStreamingActive() || size_t(slot) * 2 + 1 >= m_LastTargets.size())
        return -1;
    return m_LastTargets[size_t(slot) * 2];
}

int TextureStreamingManager::GetLoadedMip(const Texture2D* t)
{
    const int32_t slot = t->GetStreamingSlot();
    if (slot < 0 || size_t(slot) >= m_StreamingTextures.size() || m_StreamingTextures[size_t(slot)] != t)
        return 0;
    // Detaches the data even for this read, so a call while a job shares it costs a copy of the
    // whole block. PublishLoaderView reads the same field without that.
    MakeDataPrivate();
    return m_Data->textures[size_t(slot)].LoadedMip();
}

int TextureStreamingManager::GetRequestedMip(const Texture2D* t)
{
    const int32_t slot = t->GetStreamingSlot();
    if (slot < 0 || size_t(slot) >= m_StreamingTextures.size() || m_StreamingTextures[size_t(slot)] != t)
        return -1;
    MakeDataPrivate();
    const uint8_t v = m_Data->textures[size_t(slot)].requestedMip;
    return v == kStreamingNoRequest ? -1 : int(v);
}

void TextureStreamingManager::SetActive(bool active)
{
    if (active == m_Active)
        return;
    // The flag must change before RefreshRegistration, which reads it to choose between
    // registering and shutting down.
    m_Active = active;
    RefreshRegistration();
    m_Figures[kFigureCurrent] = ~uint64_t(0);
    if (active)
        m_Initialised = true;
    else
    {
        // RefreshRegistration has just cut the results to zero slots, so if there are texture
        // records, this empties the last targets as well. The reset in Update then measures each
        // texture against its loading mip.
        ResetTargets();
        m_NeedsReset = true;
        m_Dirty = true;
    }
    PublishLoaderView();
}

void TextureStreamingManager::RefreshRegistration()
{
    if (GetGraphicsCaps().hasMipStreaming && m_Active)
    {
        // Textures are gathered only on the first activation, because from then on
        // AddTextureIfInitialised registers new ones even while streaming is off. Renderers are
        // not registered while it is off, so the scene's are gathered on each activation. Those
        // already known keep their index.
        if (!m_Initialised)
        {
            std::vector<Object*> textures;
            Object::FindObjectsOfType(TypeOf<Texture2D>(), textures);
            for (Object* o : textures)
                AddTexture(static_cast<Texture2D*>(o));
            m_Initialised = true;
        }
        std::vector<Renderer*> renderers;
        m_Source.sceneRenderers(renderers);
        for (Renderer* r : renderers)
            AddRenderer(r);
    }
    else
    {
        // The job writes to the results, so it must end before they are cut down.
        WaitForJob();
        ResizeResultsForSlots(0);
        m_Results->rendererCount = 0;
    }
}

// Points each held texture at the full resolution that the master limit allows and copies this to
// the last targets. The pairs left by the job are marked stale first, or CopyResults would take
// them instead of the values written here.
void TextureStreamingManager::ResetTargets()
{
    if (m_Data->textures.empty())
        return;
    WaitForJob();
    const int full = std::max(0, Texture::GetMasterTextureLimit());
    m_Results->targetPairsCurrent = false;
    for (size_t s = 0; s < m_Data->textures.size() && s < m_Results->textures.size(); ++s)
        if (m_Data->textures[s].HoldsTexture())
            m_Results->textures[s].desiredMip = m_Results->textures[s].targetMip = uint8_t(full);
    CopyResults();
}

void TextureStreamingManager::SetMemoryBudget(float megabytes)
{
    const uint64_t bytes = uint64_t(megabytes * 1024.0f * 1024.0f);
    // Both sides are compared as floats, so budgets that differ by less than float precision count
    // as unchanged. For scale, 512 megabytes become 536870912 bytes.
    if (float(bytes) == float(m_MemoryBudget))
        return;
    m_MemoryBudget = bytes;
    m_Dirty = true;
    if (bytes == 0)
    {
        ResetTargets();
        m_NeedsReset = true;
    }
    PublishLoaderView();
}

// Just notes the wish; ApplyRenderersPerFrame acts on it during Update, when no job is using the
// batches. While streaming is off the value is dropped.
void TextureStreamingManager::SetRenderersPerFrame(int32_t count)
{
    if (GetGraphicsCaps().hasMipStreaming && m_Active)
        m_RenderersPerFrame = count;
}

// ---- The frame update ----

void TextureStreamingManager::CopyResults()
{
    TextureStreamingResults& res = *m_Results;
    const size_t n = res.textures.size();
    m_LastLoadCount = res.loadListCount;
    if (res.targetPairsCurrent && res.targetPairs.size() == n * 2)
    {
        // The job's pairs are taken whole; it writes the next ones into the
        // array given back.
        m_LastTargets.swap(res.targetPairs);
        res.targetPairsCurrent = false;
        return;
    }
    m_LastTargets.resize_uninitialized(n * 2);
    // Plain pointers: byte stores through the arrays would otherwise make
    // the compiler read their pointers again at every slot.
    const StreamingTextureResult* from = res.textures.data();
    uint8_t* to = m_LastTargets.data();
    for (size_t i = 0; i < n; ++i)
    {
        to[i * 2] = from[i].desiredMip;
        to[i * 2 + 1] = from[i].targetMip;
    }
}

void TextureStreamingManager::ResizeBatches(int32_t count)
{
    TextureStreamingResults& res = *m_Results;
    const size_t slots = res.textures.size();
    // Surplus batches go from the end, so the remaining ones keep their index and contents. New
    // ones start with FLT_MAX and the reduction limit in each slot.
    while (int32_t(res.batches.size()) > count)
        res.batches.pop_back();
    while (int32_t(res.batches.size()) < count)
    {
        res.batches.emplace_back(kMemTextureStreaming);
        res.batches.back().resize_initialized(slots, {FLT_MAX, res.mipReductionLimit});
    }
}

void TextureStreamingManager::ApplyRenderersPerFrame()
{
    TextureStreamingResults& res = *m_Results;
    if (m_RenderersPerFrame == res.renderersPerFrame || m_RenderersPerFrame <= 0)
        return;
    res.renderersPerFrame = m_RenderersPerFrame;
    // Rounds up so that a partly filled last batch counts: 1000 renderers at 512 per frame give
    // (1000 + 511) / 512 = 2. With no renderers there is still one batch.
    res.batchCount = std::max(1, (res.rendererCount + res.renderersPerFrame - 1) / res.renderersPerFrame);
    ResizeBatches(res.batchCount);
}

// Finds the loads that have finished and counts the rest anew. A slot is in flight while its
// loading and loaded mips differ; once the upload is complete, the loaded mip catches up. The data
// is made private only at the first finished load, so a pass that finds none copies nothing.
void TextureStreamingManager::RecountPendingLoads()
{
    uint64_t pending = 0;
    TextureStreamingData& d = *m_Data;
    bool privateMade = false;
    for (size_t s = 0; s < d.textures.size(); ++s)
    {
        if (m_Data->inUse[s] == 0 || m_Data->textures[s].LoadingMip() == m_Data->textures[s].LoadedMip())
            continue;
        Texture2D* t = m_StreamingTextures[s];
        if (t != nullptr && t->IsAsyncUploadComplete())
        {
            if (!privateMade)
            {
                MakeDataPrivate();
                privateMade = true;
            }
            m_Data->textures[s].loadedMip = m_Data->textures[s].loadingMip;
        }
        else
            ++pending;
    }
    m_PendingLoads = pending;
}

// Returns true only if the texture accepted a new request. The loaded mip stays as it was until
// RecountPendingLoads sees the upload complete. It writes to the record, so callers must have made
// the data private.
bool TextureStreamingManager::RequestMip(int32_t slot, int mip)
{
    StreamingTexture& rec = m_Data->textures[size_t(slot)];
    if (mip == rec.LoadedMip() || mip == rec.LoadingMip())
        return false;
    Texture2D* t = m_StreamingTextures[size_t(slot)];
    if (t == nullptr || !t->RequestMipLevel(mip))
        return false;
    rec.loadingMip = uint8_t(mip & 0x7F);
    ++m_PendingLoads;
    return true;
}

void TextureStreamingManager::IssueMipRequests()
{
    // The allowance is what remains of the request limit, capped by the number of loads the job
    // listed. With a limit of 1024, 1000 pending and 50 listed, it is 24. If more are pending than
    // the limit allows, it is 0.
    const int64_t budget = std::clamp<int64_t>(int64_t(MaxFileIORequests()) - int64_t(m_PendingLoads), 0, m_LastLoadCount);
    if (budget == 0)
        return;
    MakeDataPrivate();
    const TextureStreamingResults& res = *m_Results;
    for (int64_t k = 0; k < budget && size_t(k) < res.loadList.size(); ++k)
    {
        const int32_t s = res.loadList[size_t(k)];
        // The list dates from the last job. Since then a slot may have been freed, or reused by a
        // texture whose flag is not yet refreshed, and such entries are passed over. They still
        // use up a place in the allowance.
        if (s < 0 || size_t(s) >= m_Data->textures.size() || m_Data->inUse[size_t(s)] == 0 || size_t(s) >= res.textures.size())
            continue;
        const StreamingTexture& rec = m_Data->textures[size_t(s)];
        const int target = res.textures[size_t(s)].targetMip;
        // A texture with a load in flight waits for it to finish before it can get another request
        // here.
        if (rec.LoadingMip() != rec.LoadedMip() || target == rec.LoadedMip())
            continue;
        if (RequestMip(s, target))
            ++m_MipRequests;
    }
}

void TextureStreamingManager::RequestFullResolution()
{
    MakeDataPrivate();
    int64_t n = std::max<int64_t>(0, int64_t(MaxFileIORequests()) - int64_t(m_PendingLoads));
    const TextureStreamingData& d = *m_Data;
    // The job's order is followed only when it covers the same number of slots as the data;
    // otherwise slots are visited by number.
    const bool ordered = m_Results->order.size() == d.textures.size();
    const int full = std::max(0, Texture::GetMasterTextureLimit());
    for (size_t k = 0; k < d.textures.size() && n > 0; ++k)
    {
        const int32_t s = ordered ? m_Results->order[k] : int32_t(k);
        if (!m_Data->textures[size_t(s)].HoldsTexture())
            continue;
        --n;
        if (RequestMip(s, full))
            ++m_MipRequests;
    }
}

void TextureStreamingManager::ResizeResultsForSlots(size_t slots)
{
    TextureStreamingResults& res = *m_Results;
    for (dynamic_array<StreamingBatchEntry>& b : res.batches)
        b.resize_initialized(slots, {FLT_MAX, res.mipReductionLimit});
    if (res.textures.size() != slots)
    {
        // The stored pairs fit the old slot count, so they must not be taken over as current.
        res.targetPairsCurrent = false;
        res.textures.resize_initialized(slots, {FLT_MAX, res.mipReductionLimit, res.mipReductionLimit, 0});
        res.order.resize_initialized(slots, 0);
    }
}

void TextureStreamingManager::StartJob()
{
    TextureStreamingData& d = *m_Data;
    // With no textures or no renderers no job is started, and the last results stay as they are.
    if (d.textures.empty() || d.renderers.empty())
        return;
    TextureStreamingResults& res = *m_Results;
    const int master = Texture::GetMasterTextureLimit();
    const int reduction = std::max(MaxLevelReduction(), master);
    // Set before the two resize calls, which use this limit to fill new entries.
    res.mipReductionLimit = uint8_t(reduction);
    res.masterTextureLimit = uint8_t(std::max(0, master));
    res.rendererCount = int32_t(d.renderers.size());
    res.batchCount = std::max(1, (res.rendererCount + res.renderersPerFrame - 1) / res.renderersPerFrame);
    ResizeBatches(res.batchCount);
    ResizeResultsForSlots(d.textures.size());
    res.loadList.resize_initialized(size_t(std::max(0, MaxFileIORequests())), 0);

    TextureStreamingJobInput& in = m_JobInput;
    // The batch count was just worked out from the present renderers and can be lower than the
    // counter expects, for instance after removals. The index then falls back to 0.
    in.batchIndex = m_BatchCounter < res.batchCount ? m_BatchCounter : 0;
    in.budget = m_MemoryBudget;
    in.nonStreamingMemory = m_NonStreamingMemory;
    in.masterTextureLimit = std::max(0, master);
    in.mipReductionLimit = reduction;
    in.discard = m_DiscardUnusedMips ? 1 : 0;
    in.cameras = m_ExtraCameras;
    if (m_UseAllCameras && AddAllCameras())
        m_Source.sceneCameras(in.cameras);
    // The in-use flags are the job's view of which slots hold textures; the
    // data is private here (the last job ended), so they can be refreshed.
    // Only a texture added since the last refresh can make a flag differ
    // from its slot: a removal clears the flag with the slot.
    MakeDataPrivate();
    if (m_InUseStale)
    {
        const StreamingTexture* textures = m_Data->textures.data();
        uint8_t* inUse = m_Data->inUse.data();
        for (size_t s = 0, n = m_Data->textures.size(); s < n; ++s)
            inUse[s] = textures[s].HoldsTexture() ? 1 : 0;
        m_InUseStale = false;
    }
    // Takes a reference on the job's behalf. While it is held, MakeDataPrivate sees a count above
    // 1 and copies instead of writing under the job.
    m_Data->Retain();
    in.data = m_Data;
    in.results = m_Results;
    // The job gets a pointer to m_JobInput itself, so that member must stay untouched until
    // WaitForJob has returned.
    ScheduleJob(m_JobFence, &TextureStreamingJobFunc, &in);
    m_JobRunning = true;
}

void TextureStreamingManager::Update()
{
    if (!m_Initialised)
        return;
    // Everything below reads or resizes what the job writes, so the wait comes first, even when
    // streaming has been switched off.
    WaitForJob();
    // Finished loads are counted off before IssueMipRequests, so that their places in the request
    // limit are free again this frame.
    if (m_PendingLoads != 0)
        RecountPendingLoads();
    if (IsStreamingActive())
    {
        CopyResults();
        ApplyRenderersPerFrame();
        // The figures come from the job that just ended and must be copied before StartJob hands
        // the same input to the next one.
        for (int f = 0; f < kFigureCount; ++f)
            m_Figures[f] = m_JobInput.figures[f];
        IssueMipRequests();
        CompactData(0.1f);
        CompactResults(0.1f);
        if (m_BatchCounter >= m_Results->batchCount)
            m_BatchCounter = 0;
        // Refreshes one slice of renderers per frame. With 512 per frame and 1000 renderers,
        // counter 0 covers 0 to 511 and counter 1 covers 512 to 999.
        const int32_t P = m_Results->renderersPerFrame;
        const int32_t first = m_BatchCounter * P;
        const int32_t last = std::min(int32_t(m_Renderers.size()), first + P);
        if (first < last)
            MakeDataPrivate();
        Renderer* const* renderers = m_Renderers.data();
        for (int32_t i = first; i < last; ++i)
        {
            Renderer* r = renderers[i];
            StreamingRenderer* rec = &m_Data->renderers[size_t(i)];
            UpdateRendererRecord(r, *rec, false);
            if ((rec->flags & uint32_t(kStreamingCollectBit)) != 0)
            {
                CollectRendererTextures(r, i);
                // Collecting can replace the data block, so the record is looked up again before
                // it is written.
                rec = &m_Data->renderers[size_t(i)];
                rec->flags &= ~uint32_t(kStreamingCollectBit);
            }
            float bounds[6];
            m_Source.getBounds(r, bounds, bounds + 3);
            // Compares raw bytes, so bounds holding NaN still count as unchanged and an unmoved
            // renderer's record is not written.
            if (std::memcmp(bounds, rec->centre, sizeof(rec->centre)) != 0 || std::memcmp(bounds + 3, rec->extents, sizeof(rec->extents)) != 0)
            {
                std::memcpy(rec->centre, bounds, sizeof(rec->centre));
                std::memcpy(rec->extents, bounds + 3, sizeof(rec->extents));
            }
        }
        StartJob();
        ++m_BatchCounter;
    }
    else
    {
        // Full resolution is asked for again on later frames, because the request limit can hold
        // back part of the textures. The reset ends once each slot in use has loaded its last
        // target, or its loading mip where no target is stored.
        if (m_NeedsReset)
        {
            RequestFullResolution();
            bool still = false;
            const TextureStreamingData& d = *m_Data;
            for (size_t s = 0; s < d.textures.size(); ++s)
            {
                if (d.inUse[s] == 0)
                    continue;
                const int want = s * 2 + 1 < m_LastTargets.size() ? int(m_LastTargets[s * 2 + 1]) : d.textures[s].LoadingMip();
                if (d.textures[s].LoadedMip() != want)
                    still = true;
            }
            m_NeedsReset = still;
        }
        if (m_Dirty)
        {
            // With streaming off, target, desired and full memory are the same sum: the
            // non-streaming total plus sizes[0], the size with all mips, of each held texture. The
            // sum is redone only after a change marked it dirty.
            uint64_t full = m_NonStreamingMemory;
            for (const StreamingTexture& t : m_Data->textures)
                if (t.HoldsTexture())
                    full += uint64_t(t.sizes[0]);
            m_Figures[kFigureNonStreaming] = m_NonStreamingMemory;
            m_Figures[kFigureBudget] = m_MemoryBudget;
            m_Figures[kFigureCurrent] = ~uint64_t(0);
            m_Figures[kFigureTarget] = m_Figures[kFigureDesired] = m_Figures[kFigureFull] = full;
            m_Dirty = false;
        }
    }
    // Extra cameras count for one update; StartJob has already copied them into its input.
    m_ExtraCameras.clear();
    PublishLoaderView();
}

void TextureStreamingManager::PublishLoaderView()
{
    // A new view is filled outside the lock, and only the pointer is exchanged under it. A reader
    // that already took the previous view keeps it alive and unchanged through its own shared
    // pointer.
    auto view = std::make_shared<LoaderView>();
    view->slots.resize(m_StreamingTextures.size());
    const TextureStreamingData& d = *m_Data;
    for (size_t s = 0; s < m_StreamingTextures.size(); ++s)
    {
        const Texture2D* t = m_StreamingTextures[s];
        LoaderView::Slot& slot = view->slots[s];
        slot.texture = t;
        // The queries' own answers, read without making the data private:
        // a running job only reads it too.
        const bool holds = t != nullptr && s < d.textures.size();
        slot.loaded = holds ? d.textures[s].LoadedMip() : 0;
        slot.desired = t != nullptr ? GetDesiredMip(t) : -1;
        slot.requested = holds && d.textures[s].requestedMip != kStreamingNoRequest ? int(d.textures[s].requestedMip) : -1;
    }
    std::lock_guard<std::mutex> lock(m_LoaderViewMutex);
    m_LoaderView = std::move(view);
}

std::shared_ptr<const TextureStreamingManager::LoaderView> TextureStreamingManager::GetLoaderView() const
{
    std::lock_guard<std::mutex> lock(m_LoaderViewMutex);
    return m_LoaderView;
}

// Returns null when the view's slot does not hold this very texture, as with a slot filled after
// the view was made or an index into the non-streaming list. The result points into the view and
// is valid only as long as that is.
const TextureStreamingManager::LoaderView::Slot* TextureStreamingManager::FindLoaderSlot(const LoaderView& view, const Texture2D* t)
{
    const int32_t slot = t->GetStreamingSlot();
    if (slot < 0 || size_t(slot) >= view.slots.size() || view.slots[size_t(slot)].texture != t)
        return nullptr;
    return &view.slots[size_t(slot)];
}

// ---- The process's manager ----

namespace
{
bool HookRemove(Texture2D* t) { return s_Manager != nullptr && s_Manager->RemoveTextureIfRegistered(t); }
void HookAdd(Texture2D* t)
{
    if (s_Manager != nullptr)
        s_Manager->AddTextureIfInitialised(t);
}
bool HookActive() { return s_Manager != nullptr && s_Manager->IsStreamingActive(); }
// The threaded awake asks these on the loading thread, also of a texture
// re-read while it holds a slot: they answer from the main thread's last view
// of the slots, never from the records the main thread changes.
// A texture without a slot in the view: loaded 0, no desired or requested mip.
TextureStreamingManager::LoaderView::Slot LoaderSlot(const Texture2D* t)
{
    const auto view = s_Manager->GetLoaderView();
    const TextureStreamingManager::LoaderView::Slot* slot = TextureStreamingManager::FindLoaderSlot(*view, t);
    // The slot is returned by value, because the local view may be the last owner of the data it
    // points into.
    return slot != nullptr ? *slot : TextureStreamingManager::LoaderView::Slot{t, 0, -1, -1};
}
// These three and HookReduction use s_Manager without a null test, so they need a registered
// manager. HookReduction reads the current limits rather than the view.
int HookLoaded(const Texture2D* t) { return LoaderSlot(t).loaded; }
int HookDesired(const Texture2D* t) { return LoaderSlot(t).desired; }
int HookRequested(const Texture2D* t) { return LoaderSlot(t).requested; }
int HookReduction() { return s_Manager->GetMipReductionLimit(); }
void HookUpdate()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}
void HookDestroy();
const Texture2DStreamingHooks s_TextureHooks = {&HookRemove, &HookAdd, &HookActive, &HookLoaded, &HookDesired,
                                                 &HookRequested, &HookReduction, &HookUpdate, &HookDestroy};

void HookRendererAdded(Renderer* r)
{
    if (s_Manager != nullptr)
        s_Manager->AddRendererIfInitialised(r);
}
void HookRendererRemoved(Renderer* r)
{
    if (s_Manager != nullptr)
        s_Manager->RemoveRenderer(r);
}
const RendererStreamingHooks s_RendererHooks = {&HookRendererAdded, &HookRendererRemoved};

void QualityActive(bool a)
{
    if (s_Manager != nullptr)
        s_Manager->SetActive(a);
}
void QualityBudget(float mb)
{
    if (s_Manager != nullptr)
        s_Manager->SetMemoryBudget(mb);
}
int QualityGetPerFrame() { return s_Manager != nullptr ? s_Manager->GetRenderersPerFrame() : 0; }
void QualitySetPerFrame(int n)
{
    if (s_Manager != nullptr)
        s_Manager->SetRenderersPerFrame(n);
}
const QualityStreamingTarget s_QualityHooks = {&QualityActive, &QualityBudget, &QualityGetPerFrame, &QualitySetPerFrame};

void HookDestroy()
{
    // The hooks are taken out before the delete, so that no call arrives through them while the
    // manager is being destroyed.
    SetTexture2DStreamingHooks(nullptr);
    SetRendererStreamingHooks(nullptr);
    SetQualityStreamingTarget(nullptr);
    InstallMaterialStreamingRefresh(false);
    delete s_Manager;
    s_Manager = nullptr;
}
} // namespace

TextureStreamingManager* GetTextureStreamingManager()
{
    return s_Manager;
}

void RegisterTextureStreamingManager()
{
    // A second registration changes nothing. The manager is created before the hooks go in,
    // because some of them use it without checking for null.
    if (s_Manager != nullptr)
        return;
    s_Manager = new TextureStreamingManager();
    SetTexture2DStreamingHooks(&s_TextureHooks);
    SetRendererStreamingHooks(&s_RendererHooks);
    SetQualityStreamingTarget(&s_QualityHooks);
    InstallMaterialStreamingRefresh(true);
}
