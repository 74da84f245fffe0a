#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/TextureStreaming/TextureStreamingData.h"

TextureStreamingData::TextureStreamingData()
    : textures(kMemTextureStreaming), renderers(kMemTextureStreaming), references(kMemTextureStreaming), inUse(kMemTextureStreaming)
{
    std::fill(freeBlockHeads, freeBlockHeads + 32, -1);
}

TextureStreamingData::TextureStreamingData(const TextureStreamingData& o)
    : textures(kMemTextureStreaming), renderers(kMemTextureStreaming), references(kMemTextureStreaming), inUse(kMemTextureStreaming)
{
    textures = o.textures;
    renderers = o.renderers;
    references = o.references;
    inUse = o.inUse;
    freeTextureHead = o.freeTextureHead;
    liveTextures = o.liveTextures;
    freeSlots = o.freeSlots;
    std::copy(o.freeBlockHeads, o.freeBlockHeads + 32, freeBlockHeads);
    usedReferences = o.usedReferences;
    freeReferences = o.freeReferences;
}

void TextureStreamingData::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

TextureStreamingResults::TextureStreamingResults()
    : order(kMemTextureStreaming), textures(kMemTextureStreaming), loadList(kMemTextureStreaming), sortValues(kMemTextureStreaming),
      sortScratch(kMemTextureStreaming), reduceByPriority(kMemTextureStreaming), reduceActive(kMemTextureStreaming),
      targetPairs(kMemTextureStreaming), loadMoves(kMemTextureStreaming)
{
}

namespace
{
// Squared distance from the camera to the renderer's box (0 inside it).
float Distance2(const StreamingCamera& c, const StreamingRenderer& r)
{
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const float lo = r.centre[k] - r.extents[k], hi = r.centre[k] + r.extents[k];
        const float p = c.position[k];
        const float d = p < lo ? lo - p : (p > hi ? p - hi : 0.0f);
        d2 += d * d;
    }
    return d2;
}

// K of a camera: the squared distance in pixels to its image plane.
float CameraK(const StreamingCamera& c)
{
    const float half = 0.5f * float(c.viewportHeight) / std::tan(c.fieldOfView * 3.14159265358979f / 360.0f);
    return half * half;
}

// The mip a camera asks of one reference: half the log2 of the texel area
// on screen relative to the metric, plus the camera's bias.
int CameraMip(const StreamingCamera& c, float k, float d2, float area, float metric, int limitR, int limitT)
{
    float t = 0.0f;
    int m;
    if (double(d2) >= 1e-6)
    {
        const float x = (d2 * area) / (k * metric);
        uint32_t bits;
        std::memcpy(&bits, &x, sizeof(bits));
        const uint32_t exponent = (bits >> 23) & 0xFFu;
        if (c.mipBias == 0.0f && (bits >> 31) == 0 && exponent != 0 && exponent != 0xFFu)
        {
            // Without a bias the level is floor(log2(x) / 2), and floor(log2(x))
            // of a positive normal float is its exponent: no log2 call.
            m = (int(exponent) - 127) >> 1;
            return std::max(std::min(m, limitR), limitT);
        }
        t = 0.5f * std::log2(x) + c.mipBias;
        // A camera of no height (K = 0) puts the texture infinitely far, a
        // texture of no area infinitely near; a level beyond every limit
        // stands for either, which the limits bring back in range.
        if (std::isnan(t))
            return std::max(limitR, limitT);
        t = std::clamp(t, -1024.0f, 1024.0f);
    }
    m = t >= 0.0f ? int(t) : int(t - 0.99999994f);
    m = std::min(m, limitR);
    m = std::max(m, limitT);
    return m;
}

// Sorts the packed (key << 32 | slot) values by key, eleven key bits a pass
// from the lowest.  Every pass is stable and the values start in slot order,
// so equal keys keep their slots in order: the order of one sort of the whole
// values, in three sequential passes.
void SortByKey(dynamic_array<uint64_t>& values, dynamic_array<uint64_t>& scratch)
{
    constexpr int kBits = 11, kBuckets = 1 << kBits, kPasses = 3;
    constexpr uint32_t kMask = kBuckets - 1;
    const size_t n = values.size();
    if (n < 2)
        return;
    scratch.resize_uninitialized(n);
    static thread_local uint32_t counts[kPasses][kBuckets];
    std::memset(counts, 0, sizeof(counts));
    const uint64_t* v = values.data();
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t key = uint32_t(v[i] >> 32);
        ++counts[0][key & kMask];
        ++counts[1][(key >> kBits) & kMask];
        ++counts[2][key >> (2 * kBits)];
    }
    uint64_t* from = values.data();
    uint64_t* to = scratch.data();
    for (int p = 0; p < kPasses; ++p)
    {
        const int shift = 32 + kBits * p;
        uint32_t* c = counts[p];
        // A digit that is the same in every key moves nothing.
        if (c[(from[0] >> shift) & kMask] == n)
            continue;
        uint32_t sum = 0;
        for (int d = 0; d < kBuckets; ++d)
        {
            const uint32_t here = c[d];
            c[d] = sum;
            sum += here;
        }
        for (size_t i = 0; i < n; ++i)
            to[c[(from[i] >> shift) & kMask]++] = from[i];
        std::swap(from, to);
    }
    if (from != values.data())
        std::copy(from, from + n, values.data());
}

uint8_t ResetMip(const StreamingTexture& s, int limitR, int limitT)
{
    int v = s.HoldsTexture() ? int(s.requestedMip) : 127;
    if (v < 0 || v == kStreamingNoRequest)
        v = 127;
    v = std::min(v, limitR);
    v = std::max(v, limitT);
    return uint8_t(v);
}
} // namespace

void RunTextureStreamingJob(TextureStreamingJobInput& in)
{
    const TextureStreamingData& data = *in.data;
    TextureStreamingResults& res = *in.results;
    const int R = in.mipReductionLimit, T = in.masterTextureLimit;
    const size_t slots = data.textures.size();
    const int64_t B = int64_t(in.budget), N = int64_t(in.nonStreamingMemory);

    // 1. Reset this batch.
    dynamic_array<StreamingBatchEntry>& batch = res.batches[size_t(in.batchIndex)];
    for (size_t s = 0; s < slots && s < batch.size(); ++s)
        batch[s] = {FLT_MAX, ResetMip(data.textures[s], R, T)};

    // 2. Evaluate this batch's renderers against every camera.
    const int P = res.renderersPerFrame;
    const int first = in.batchIndex * P;
    const int last = std::min(res.rendererCount, std::min(int(data.renderers.size()), (in.batchIndex + 1) * P));
    // The arrays' storage in locals: the byte stores below could alias the
    // arrays' own fields, so the compiler would reload them every reference.
    const StreamingRenderer* const renderers = data.renderers.data();
    const StreamingTextureRef* const references = data.references.data();
    const StreamingTexture* const textures = data.textures.data();
    const uint8_t* const inUse = data.inUse.data();
    StreamingBatchEntry* const batchEntries = batch.data();
    const size_t batchSize = batch.size();
    for (const StreamingCamera& c : in.cameras)
    {
        const float cameraK = CameraK(c);
        for (int ri = first; ri < last; ++ri)
        {
            const StreamingRenderer& r = renderers[size_t(ri)];
            const uint32_t n = r.ReferenceCount();
            const float d2 = n != 0 ? Distance2(c, r) : 0.0f;
            for (uint32_t k = 0; k < n; ++k)
            {
                const StreamingTextureRef& ref = references[size_t(r.firstReference) + k];
                const size_t s = size_t(ref.slot);
                if (s >= slots || s >= batchSize || inUse[s] == 0)
                    continue;
                const StreamingTexture& tex = textures[s];
                if (tex.requestedMip != kStreamingNoRequest)
                {
                    batchEntries[s] = {FLT_MAX, tex.requestedMip};
                    continue;
                }
                const int m = CameraMip(c, cameraK, d2, tex.area, ref.metric, R, T);
                batchEntries[s].mip = std::min(batchEntries[s].mip, uint8_t(m));
                batchEntries[s].distance = d2;
            }
        }
    }

    // 3. Merge every batch, 4. add up the totals and make the importance
    // keys of step 5, in one pass over the slots.
    int64_t full = N, desired = N, current = N;
    const StreamingTexture* const slotData = data.textures.data();
    StreamingTextureResult* const slotResults = res.textures.data();
    for (size_t s = 0; s < slots; ++s)
    {
        const StreamingTexture& tex = slotData[s];
        uint8_t mip = ResetMip(tex, R, T);
        float distance = FLT_MAX;
        for (const dynamic_array<StreamingBatchEntry>& b : res.batches)
            if (s < b.size())
            {
                mip = std::min(mip, b[s].mip);
                distance = std::min(distance, b[s].distance);
            }
        StreamingTextureResult& t = slotResults[s];
        t.desiredMip = t.targetMip = mip;
        t.distance = distance;
        // Higher priority first, then nearer first.
        t.sortKey = (uint32_t((127 - int(tex.priority)) & 0xFF) << 24) + uint32_t(std::min(distance, 16777215.0f));
        if (!tex.HoldsTexture())
            continue;
        full += tex.sizes[0];
        desired += tex.SizeAt(mip);
        current += tex.SizeAt(tex.LoadedMip());
    }
    in.figures[kFigureNonStreaming] = uint64_t(N);
    in.figures[kFigureBudget] = uint64_t(B);
    in.figures[kFigureCurrent] = uint64_t(current);
    in.figures[kFigureDesired] = uint64_t(desired);
    in.figures[kFigureFull] = uint64_t(full);

    // 5. Importance, by the keys made above.  They are sorted with their
    // slots beside them, which keeps the sort on one contiguous array.
    const size_t ordered = res.order.size();
    dynamic_array<uint64_t>& keyed = res.sortValues;
    keyed.resize_uninitialized(ordered);
    for (size_t i = 0; i < ordered; ++i)
        keyed[i] = (i < res.textures.size() ? uint64_t(res.textures[i].sortKey) << 32 : 0) | uint64_t(i);
    SortByKey(keyed, res.sortScratch);
    for (size_t i = 0; i < ordered; ++i)
        res.order[i] = int32_t(uint32_t(keyed[i]));

    // 6. Targets within the budget.
    int64_t total = desired;
    if (in.discard == 0 && total <= B)
    {
        // Keep what is resident while the budget allows, most important first.
        for (int32_t s : res.order)
        {
            const StreamingTexture& tex = data.textures[size_t(s)];
            if (!tex.HoldsTexture() || (tex.loadingMip & 0x7Fu) == 0x7Fu)
                continue;
            const int L = tex.LoadingMip();
            StreamingTextureResult& t = res.textures[size_t(s)];
            if (int(t.targetMip) <= L)
                continue;
            const int64_t next = total - tex.SizeAt(t.targetMip) + tex.SizeAt(L);
            if (next > B)
                break;
            t.targetMip = uint8_t(L);
            total = next;
        }
    }
    else
    {
        // Reduce the least important textures first, one level at a time,
        // letting higher priorities in only once the lower ones are spent.
        int Q = 256;
        for (size_t s = 0; s < slots; ++s)
            Q = std::min(Q, int(data.textures[s].priority));
        // The passes walk the textures least important first; a compact copy
        // in that order keeps them on one sequential array instead of two
        // scattered ones.
        struct ReduceEntry
        {
            const int32_t* sizes;
            int32_t slot;
            int8_t priority;
            uint8_t mip;
        };
        dynamic_array<ReduceEntry> reduce(kMemTextureStreaming);
        reduce.reserve(res.order.size());
        for (size_t j = res.order.size(); j-- > 0;)
        {
            const size_t s = size_t(res.order[j]);
            const StreamingTexture& tex = data.textures[s];
            const uint8_t m = res.textures[s].targetMip;
            if (m > 7 || !tex.HoldsTexture())
                continue;
            reduce.push_back({tex.sizes, int32_t(s), tex.priority, m});
        }
        // A pass lowers, in that order, every texture whose priority Q has
        // reached and whose level is below R.  Only those are walked: they
        // join the walk as Q reaches their priority (kept in their order
        // among the ones already in it) and leave it at R.
        const size_t n = reduce.size();
        dynamic_array<uint32_t>& byPriority = res.reduceByPriority;
        dynamic_array<uint32_t>& active = res.reduceActive;
        byPriority.resize_uninitialized(n);
        active.resize_uninitialized(0);
        {
            uint32_t starts[257] = {};
            for (const ReduceEntry& e : reduce)
                ++starts[int(e.priority) + 129];
            for (int p = 1; p < 257; ++p)
                starts[p] += starts[p - 1];
            for (size_t j = 0; j < n; ++j)
                byPriority[starts[int(reduce[j].priority) + 128]++] = uint32_t(j);
        }
        const int lowest = std::min(R, 8);
        size_t next = 0;
        auto admit = [&]() {
            const size_t before = active.size();
            while (next < n && int(reduce[byPriority[next]].priority) <= Q)
            {
                const uint32_t j = byPriority[next++];
                if (int(reduce[j].mip) < lowest)
                    active.push_back(j);
            }
            if (before > 0 && before < active.size() && active[before - 1] > active[before])
                std::inplace_merge(active.begin(), active.begin() + before, active.end());
        };
        admit();
        while (total > B)
        {
            int64_t running = total;
            bool within = false;
            size_t kept = 0;
            for (size_t k = 0; k < active.size(); ++k)
            {
                ReduceEntry& e = reduce[active[k]];
                const int m = e.mip;
                // m is below R and at most 7, so both levels lie in the size
                // table.
                running = running - e.sizes[m] + e.sizes[m + 1];
                e.mip = uint8_t(m + 1);
                if (m + 1 < lowest)
                    active[kept++] = active[k];
                if (running <= B)
                {
                    within = true;
                    break;
                }
            }
            if (within)
            {
                total = running;
                break;
            }
            active.resize_uninitialized(kept);
            // Textures still waiting for Q count as skipped.
            if (running != total || next < n)
                ++Q;
            else
                break;
            total = running;
            admit();
        }
        for (const ReduceEntry& e : reduce)
            res.textures[size_t(e.slot)].targetMip = e.mip;
    }
    in.figures[kFigureTarget] = uint64_t(total);
    // The (desired, target) pairs side by side, as the frame update copies
    // them.
    res.targetPairs.resize_uninitialized(res.textures.size() * 2);
    {
        const StreamingTextureResult* from = res.textures.data();
        uint8_t* to = res.targetPairs.data();
        for (size_t i = 0, n = res.textures.size(); i < n; ++i)
        {
            to[i * 2] = from[i].desiredMip;
            to[i * 2 + 1] = from[i].targetMip;
        }
    }
    res.targetPairsCurrent = true;

    // 7. Load list: grow the most important while memory allows, shrink the
    // least important to make room.
    // Which way each texture in importance order would move, found in one
    // pass: 1 grows, 2 shrinks; only one not loading already moves.
    const int count = int(res.order.size());
    dynamic_array<uint8_t>& moves = res.loadMoves;
    moves.resize_uninitialized(size_t(count));
    {
        // Locals again, for the byte stores.
        const int32_t* const order = res.order.data();
        const StreamingTextureResult* const results = res.textures.data();
        uint8_t* const out = moves.data();
        for (int j = 0; j < count; ++j)
        {
            const size_t s = size_t(order[size_t(j)]);
            const StreamingTexture& tex = textures[s];
            const int loaded = tex.LoadedMip(), target = results[s].targetMip;
            uint8_t move = 0;
            if (inUse[s] != 0 && tex.LoadingMip() == loaded)
                move = target < loaded ? 1 : (target > loaded ? 2 : 0);
            out[size_t(j)] = move;
        }
    }
    auto grows = [&](int j) { return moves[size_t(j)] == 1; };
    auto shrinks = [&](int j) { return moves[size_t(j)] == 2; };
    auto nextGrow = [&](int from) {
        for (int j = from; j < count; ++j)
            if (grows(j))
                return j;
        return -1;
    };
    auto previousShrink = [&](int from) {
        for (int j = from; j >= 0; --j)
            if (shrinks(j))
                return j;
        return -1;
    };
    auto cost = [&](int j) {
        const StreamingTexture& tex = data.textures[size_t(res.order[size_t(j)])];
        return tex.SizeAt(res.textures[size_t(res.order[size_t(j)])].targetMip) - tex.SizeAt(tex.LoadedMip());
    };
    int grow = nextGrow(0);
    int shrink = previousShrink(count - 1);
    int64_t freeBytes = B - current;
    for (size_t s = 0; s < slots; ++s)
    {
        const StreamingTexture& tex = data.textures[s];
        if (tex.HoldsTexture() && tex.LoadingMip() != tex.LoadedMip())
            freeBytes -= tex.SizeAt(tex.LoadingMip()) - tex.SizeAt(tex.LoadedMip());
    }
    int appended = 0;
    const int rounds = int(std::min(slots, res.loadList.size()));
    for (int k = 0; k < rounds; ++k)
    {
        if (grow >= 0 && (freeBytes >= cost(grow) || shrink < 0))
        {
            res.loadList[size_t(appended++)] = res.order[size_t(grow)];
            freeBytes -= cost(grow);
            grow = nextGrow(grow + 1);
        }
        else if (shrink >= 0)
        {
            res.loadList[size_t(appended++)] = res.order[size_t(shrink)];
            freeBytes -= cost(shrink);
            shrink = previousShrink(shrink - 1);
        }
        else
            break;
    }
    res.loadListCount = appended;

    // 8. The snapshot is no longer needed.
    in.data->Release();
    in.data = nullptr;
}

void TextureStreamingJobFunc(void* input)
{
    RunTextureStreamingJob(*static_cast<TextureStreamingJobInput*>(input));
}
