/*
 * Turns a canvas's instruction list into sorted batches, draw calls and one filled vertex and
 * index buffer. ScheduleBatchBuild creates a CanvasBuildState that passes from step to step:
 * prepare filters instructions into elements, the sort gives each a depth and an order, the batch
 * step groups them into draw calls, and the geometry step writes the vertices and indices and
 * frees the state. The steps run inline, as one job, or as a chain of jobs. The build fence covers
 * the batches and the geometry fence covers the bytes; CompleteCanvasGeometry waits for both and
 * then uploads to the device buffers.
 */
#include "Runtime/UI/CanvasBatchBuild.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace UI
{
namespace
{
// Indices are 16-bit and relative to their draw call's first vertex, so a draw call of 65535
// vertices uses indices 0 to 65534.
enum : uint32_t { kCanvasMaxDrawCallVertices = 65535 };
// When the split made with this minimum comes back as a single range, the whole build runs as one
// job.
enum : int { kCanvasMinInstructionsPerJob = 1024 };

// Null means gamma space. ScheduleBatchBuild asks it once per build on the calling thread and
// keeps the answer in the state, so the jobs never call it.
bool (*s_CanvasLinearQuery)() = nullptr;

// What the depth sort and the batching compare, copied from the instruction;
// the rest of the instruction (matrix, colour, texel size, alpha texture) is
// read through the pointer, since the instructions stay as they are until the
// build fence is passed.
struct CanvasElement
{
    // An object id, resolved with IDToPointer while preparing; 0 for a nested canvas.
    int32_t material;
    int32_t texture;
    const CanvasInstruction* instruction;
    // Null for a nested canvas. Elements without holdsMesh borrow the reference taken by an
    // earlier element of the same prepare range.
    SharedMeshData* meshData;
    CanvasSubmesh submesh;
    // An element overlaps an earlier one when its rectHigh is greater than the other's rectLow in
    // all four lanes; equal values do not count as overlap.
    float rectLow[4];
    float rectHigh[4];
    MinMaxAABB canvasBounds;
    // x, y, width and height; CanvasFillSheet turns it into two corners. Compared only when
    // rectClipping is set.
    float clipRect[4];
    bool alpha8;
    bool rectClipping;
    // Marks the place of a nested canvas in the order: it has no geometry, and it ends the batch
    // before it.
    bool nestedCanvas;
    // Coplanar elements may share a depth when the cell grid allows it; every other element gets a
    // new depth above all earlier ones.
    bool coplanar;
    // Whether this element holds a reference on its mesh for the build.
    bool holdsMesh;
};

// Draw order (depth, material, texture, element) packed into two words that
// compare as unsigned numbers: depths and elements are never negative, and
// the material's sign bit is flipped so that its order holds.
struct CanvasSortRecord
{
    uint64_t high;  // depth, material
    uint64_t low;   // texture, element

    // For depth 2, material -5 becomes 0x7FFFFFFB and material 5 becomes 0x80000005, so -5 sorts
    // first. The element index in the lowest bits makes every record unique, so equal draw states
    // keep their instruction order and std::sort has only one possible result.
    static CanvasSortRecord Make(int32_t element, int32_t depth, int32_t material, uint32_t texture)
    {
        return CanvasSortRecord{(static_cast<uint64_t>(static_cast<uint32_t>(depth)) << 32) | (static_cast<uint32_t>(material) ^ 0x80000000u),
            (static_cast<uint64_t>(texture) << 32) | static_cast<uint32_t>(element)};
    }
    int32_t Element() const { return static_cast<int32_t>(static_cast<uint32_t>(low)); }
    bool operator<(const CanvasSortRecord& o) const { return high != o.high ? high < o.high : low < o.low; }
};

// A copy of all that the geometry step needs from an element, so that this step no longer reads
// the instructions once the build fence has passed.
struct CanvasGeometryRecord
{
    SharedMeshData* meshData;
    // firstIndexByte is a byte offset into the mesh's index buffer; the other three count vertices
    // or indices.
    uint32_t firstVertex, vertexCount, firstIndexByte, indexCount;
    Matrix4x4f matrix;
    float drawColor[4];
    // The first vertex of the draw call, not of this record; the written indices are relative to
    // it.
    int32_t baseVertex;
    // False for a nested canvas, which the geometry job skips.
    bool valid;
};

// What one prepare range found. Each job writes only its own slot, so no lock is needed, and
// CanvasPrepareCombine adds the slots up afterwards.
struct CanvasPartTotals
{
    int32_t elementCount = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    MinMaxAABB bounds;
};

struct CanvasCellEntry
{
    // Index into the state's elements, used to ask whether the two can batch.
    int32_t element;
    int32_t depth;  // relative to the grid's base depth
    int32_t next;   // the cell's previous entry, or -1
    float rectLow[4];  // the stored element's, kept here for the overlap test
};

// When the coplanar elements' cell range is small the cells live in a flat
// array: every element's cells are counted up front, so each cell's entries
// sit side by side and the overlap walk reads them in order (stamped, so
// clearing is free).  Otherwise cells hold singly linked entries in a hash map.
class CanvasCellGrid
{
public:
    // Empties the grid and lays it over the cell range.
    void Setup(int64_t minI, int64_t maxI, int64_t minJ, int64_t maxJ)
    {
        Clear();
        m_Dense = false;
        // With no coplanar elements the caller's limits are still inverted (largest minimum,
        // smallest maximum); leaving here keeps the subtraction below from overflowing.
        if (maxI < minI || maxJ < minJ)
            return;
        const int64_t w = maxI - minI + 1, h = maxJ - minJ + 1;
        // Each side is tested before the product, since two sides of up to about 2e15 would
        // overflow 64 bits. A range of 256 by 256 cells is still dense, 257 by 256 is not.
        if (w > kMaxDenseCells || h > kMaxDenseCells || w * h > kMaxDenseCells)
            return;
        m_Dense = true;
        m_MinI = minI;
        m_MinJ = minJ;
        m_Width = w;
        // One element longer than the cell count: Count adds to the slot after the cell's own, so
        // that the running sum in FinishCounts yields start offsets.
        m_Offsets.assign(static_cast<size_t>(w * h) + 1, 0);
        // Not cleared: a fill count means something only while the cell's stamp equals the
        // generation, and Add resets it on first use.
        m_Fill.resize(static_cast<size_t>(w * h));
        m_Stamps.assign(static_cast<size_t>(w * h), 0);
        // Differs from the zeroed stamps, so every cell starts out empty.
        m_Generation = 1;
    }
    bool IsDense() const { return m_Dense; }
    // Dense grids only: one more entry will go into the cell.
    void Count(int64_t i, int64_t j) { ++m_Offsets[DenseIndex(i, j) + 1]; }
    // Dense grids only: after every entry was counted.
    void FinishCounts()
    {
        // Counts of 2, 0 and 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5: cell 0 starts at
        // slot 0, cells 1 and 2 at slot 2, and the last value is the total number of slots.
        for (size_t c = 1; c < m_Offsets.size(); ++c)
            m_Offsets[c] += m_Offsets[c - 1];
        m_Slots.resize(static_cast<size_t>(m_Offsets.back()));
    }
    void Clear()
    {
        // Only the contents go. A dense grid keeps its range and offsets, so the sort can clear it
        // between runs; the counts cover all runs together and stay an upper limit for each.
        m_Entries.clear();
        m_Sparse.clear();
        ++m_Generation;
    }
    // Calls visit with every entry of the cell.
    template <class Visit>
    void ForEachEntry(int64_t i, int64_t j, Visit&& visit) const
    {
        if (m_Dense)
        {
            // There is no bounds check: on a dense grid the cell has to lie in the range given to
            // Setup.
            const size_t at = DenseIndex(i, j);
            if (m_Stamps[at] != m_Generation)
                return;
            const CanvasCellEntry* first = m_Slots.data() + m_Offsets[at];
            for (const CanvasCellEntry* e = first, *end = first + m_Fill[at]; e != end; ++e)
                visit(*e);
            return;
        }
        // The map holds the newest entry of each cell and next leads to older ones, so a sparse
        // cell is walked from newest to oldest, a dense one from oldest to newest. The visitor
        // therefore must not depend on the order.
        auto it = m_Sparse.find(SparseKey(i, j));
        for (int32_t at = it == m_Sparse.end() ? -1 : it->second; at >= 0;)
        {
            const CanvasCellEntry& e = m_Entries[static_cast<size_t>(at)];
            at = e.next;
            visit(e);
        }
    }
    void Add(int64_t i, int64_t j, int32_t element, int32_t depth, const float* rectLow)
    {
        if (m_Dense)
        {
            const size_t cell = DenseIndex(i, j);
            if (m_Stamps[cell] != m_Generation)
            {
                m_Fill[cell] = 0;
                m_Stamps[cell] = m_Generation;
            }
            // Relies on every Add having been matched by a Count before FinishCounts; one entry
            // too many would land in the next cell's slots.
            m_Slots[static_cast<size_t>(m_Offsets[cell] + m_Fill[cell]++)] =
                CanvasCellEntry{element, depth, -1, {rectLow[0], rectLow[1], rectLow[2], rectLow[3]}};
            return;
        }
        const int32_t at = static_cast<int32_t>(m_Entries.size());
        // emplace leaves an existing head alone and otherwise inserts -1, which becomes the new
        // entry's next and ends the list.
        int32_t* head = &m_Sparse.emplace(SparseKey(i, j), -1).first->second;
        CanvasCellEntry entry {element, depth, *head, {rectLow[0], rectLow[1], rectLow[2], rectLow[3]}};
        m_Entries.push_back(entry);
        *head = at;
    }

private:
    static constexpr int64_t kMaxDenseCells = 1 << 16;
    size_t DenseIndex(int64_t i, int64_t j) const { return static_cast<size_t>((j - m_MinJ) * m_Width + (i - m_MinI)); }
    // Cell (1, -1) gives 0x1FFFFFFFF. Only the low 32 bits of each coordinate count, so far-apart
    // cells can share a key; that costs extra tests only, since the overlap test compares the real
    // rects.
    static uint64_t SparseKey(int64_t i, int64_t j) { return (static_cast<uint64_t>(i) << 32) ^ static_cast<uint32_t>(j); }

    bool m_Dense = false;
    int64_t m_MinI = 0, m_MinJ = 0, m_Width = 0;
    uint32_t m_Generation = 1;
    // Dense: cell c's entries are m_Slots[m_Offsets[c]] on, m_Fill[c] of them.
    std::vector<int32_t> m_Offsets;
    std::vector<int32_t> m_Fill;
    // The generation in which the cell was last filled; any other value means the cell is empty.
    std::vector<uint32_t> m_Stamps;
    std::vector<CanvasCellEntry> m_Slots;
    // Sparse grids only: the entries of all cells in the order they were added, linked by index
    // because the vector may move as it grows.
    std::vector<CanvasCellEntry> m_Entries;
    std::unordered_map<uint64_t, int32_t> m_Sparse;
};

// The cells an element covers, with i1 and j1 exclusive. Indexed like the elements; elements that
// do not enter the grid keep an all-zero, empty span.
struct CanvasCellSpan
{
    int64_t i0, i1, j0, j1;
};

// Everything of an element that its depth and its place in the draw order
// are computed from.  Made from zeroed memory so that keys compare bytewise.
struct CanvasSortKey
{
    // Whatever the sort job reads from an element has to be in this key, or a change to it would
    // leave the old order in use. Values that are equal but differ in bits, such as 0 and -0,
    // merely cause another sort.
    float bounds[4];
    float rectLow[4];
    float rectHigh[4];
    float clipRect[4];
    int32_t material;
    int32_t texture;
    uint8_t coplanar, nestedCanvas, rectClipping, alpha8;

    static void Make(const CanvasElement& e, CanvasSortKey& k)
    {
        std::memset(&k, 0, sizeof(k));
        k.bounds[0] = e.canvasBounds.min.x;
        k.bounds[1] = e.canvasBounds.max.x;
        k.bounds[2] = e.canvasBounds.min.y;
        k.bounds[3] = e.canvasBounds.max.y;
        std::memcpy(k.rectLow, e.rectLow, sizeof(k.rectLow));
        std::memcpy(k.rectHigh, e.rectHigh, sizeof(k.rectHigh));
        std::memcpy(k.clipRect, e.clipRect, sizeof(k.clipRect));
        k.material = e.material;
        k.texture = e.texture;
        k.coplanar = e.coplanar;
        k.nestedCanvas = e.nestedCanvas;
        k.rectClipping = e.rectClipping;
        k.alpha8 = e.alpha8;
    }
};

// The state one build's jobs share; freed by the geometry job.
struct CanvasBuildState
{
    // The sort and batch steps write into it, so it has to stay in place until both fences have
    // passed.
    CanvasBatchData* data = nullptr;
    // Borrowed from the caller, not copied.
    const CanvasInstruction* instructions = nullptr;
    int instructionCount = 0;
    CanvasBatchSettings settings;
    BlockRange ranges[kMaxBlockRanges];
    int jobCount = 0;
    CanvasPartTotals parts[kMaxBlockRanges];
    // Sized for kMaxCanvasSubmeshes elements per instruction, so each prepare range has its own
    // region; the combine step then closes the gaps.
    dynamic_array<CanvasElement> elements {kMemTempJobAlloc};
    // The elements' draw order: indices into elements (which stay in place,
    // since copying them in order costs more than reading them through this).
    dynamic_array<int32_t> order {kMemTempJobAlloc};
    dynamic_array<CanvasGeometryRecord> geometry {kMemTempJobAlloc};
    // The depth sort's scratch.
    dynamic_array<CanvasSortRecord> records {kMemTempJobAlloc};
    dynamic_array<uint8_t> sortKeys {kMemTempJobAlloc};
    // The meshes the elements hold for the build, released after it.
    dynamic_array<SharedMeshData*> heldMeshes {kMemTempJobAlloc};
    std::vector<CanvasCellSpan> spans;
    CanvasCellGrid grid;
    int32_t elementCount = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    // The union of the drawable elements' bounds; its longer side decides the cell size of the
    // sort.
    MinMaxAABB bounds;
    bool linear = false;
    // Position (12 bytes), colour (4) and one uv set (8); extra channels add to it.
    uint32_t stride = 24;
    int32_t channelFlags = 0;
    // Points into the canvas's geometry buffers, which must not be replaced before the geometry
    // job has ended.
    uint8_t* vertexOut = nullptr;
    uint8_t* indexOut = nullptr;
    uint32_t vertexBytes = 0;
    uint32_t indexBytes = 0;
};

// Returns the channel's address in vertex 0; vertex v lies v * stride bytes further on. When the
// mesh lacks the channel or has no data the result is null and stride is left as it was.
const uint8_t* CanvasChannelPointer(const VertexData& vd, int channel, uint32_t& stride)
{
    const ChannelInfo& c = vd.GetChannel(channel);
    if (!vd.HasChannel(channel) || vd.GetDataPtr() == nullptr)
        return nullptr;
    const StreamInfo& s = vd.GetStream(c.stream);
    stride = s.stride;
    return vd.GetDataPtr() + s.offset + c.offset;
}

// Looks at every vertex of the mesh, not just one submesh. Without a colour channel the vertices
// count as white, so the mesh is not transparent.
bool CanvasMeshIsTransparent(const SharedMeshData& mesh)
{
    const VertexData& vd = mesh.vertexData;
    uint32_t stride = 0;
    const uint8_t* p = CanvasChannelPointer(vd, kVertexChannelColor, stride);
    if (p == nullptr)
        return false;
    const ChannelInfo& c = vd.GetChannel(kVertexChannelColor);
    const uint32_t n = vd.GetVertexCount();
    if (c.format == kVertexFormatFloat)
    {
        for (uint32_t v = 0; v < n; ++v)
        {
            float a;
            // Alpha is the fourth float, 12 bytes in. Values up to 0.001 count as transparent
            // here, while byte colours need an alpha of exactly 0.
            std::memcpy(&a, p + v * stride + 12, 4);
            if (a > 0.001f)
                return false;
        }
        return true;
    }
    if (c.format == kVertexFormatUNorm8Color || c.format == kVertexFormatUNorm8)
    {
        for (uint32_t v = 0; v < n; ++v)
            if (p[v * stride + 3] != 0)
                return false;
        return true;
    }
    // The alpha of other formats is not read, so the mesh is kept.
    return false;
}

bool CanvasSubmeshTooLarge(const CanvasSubmesh& s) { return s.vertexCount > kCanvasMaxDrawCallVertices; }

// The last few materials a prepare range looked up: a canvas's elements
// mostly share a few materials, and each look-up takes the object registry's
// lock.  Id 0 never reaches it.
struct CanvasMaterialLookup
{
    // Slots are replaced in turn, whatever their last use. The table lives for one prepare range,
    // so no two jobs share it.
    static constexpr int kSlots = 8;
    int32_t ids[kSlots] = {};
    bool alive[kSlots] = {};
    int next = 0;
    bool Alive(int32_t material)
    {
        // Unused slots hold id 0 with a false answer, which is why callers have to sort out id 0
        // first.
        for (int i = 0; i < kSlots; ++i)
            if (ids[i] == material)
                return alive[i];
        const int slot = next;
        next = (next + 1) % kSlots;
        ids[slot] = material;
        alive[slot] = Object::IDToPointer(material, true) != nullptr;
        return alive[slot];
    }
};

// One element from instruction I and submesh k; false when it is not drawable.
bool CanvasMakeElement(const CanvasInstruction& in, int k, const CanvasBatchSettings& settings, CanvasMaterialLookup& materials,
    const SharedMeshData*& lastMesh, CanvasElement& e)
{
    // Comes before the cull, alpha and mesh tests: a nested canvas needs no geometry and has to
    // keep its place in the order regardless of them.
    if (in.nestedCanvas)
    {
        // Element memory is uninitialized. This path resets the whole element, while the drawable
        // path below assigns field by field, so a new field has to be set there too.
        e = CanvasElement();
        e.instruction = &in;
        e.canvasBounds = MinMaxAABB();
        std::memcpy(e.rectLow, in.rectLow, sizeof(e.rectLow));
        std::memcpy(e.rectHigh, in.rectHigh, sizeof(e.rectHigh));
        e.nestedCanvas = true;
        return true;
    }
    // An instruction without submeshes is still tried once, with k = 0, and is turned away here.
    if (in.cull || in.meshData == nullptr || k >= in.usedSubmeshCount)
        return false;
    // Outside world mode a flat or empty element is dropped. The negated comparisons also drop
    // bounds that hold a NaN, for which a plain "max <= min" test would be false.
    if (settings.notWorld && (in.canvasBounds.IsEmpty() || !(in.canvasBounds.min.x < in.canvasBounds.max.x) || !(in.canvasBounds.min.y < in.canvasBounds.max.y)))
        return false;
    if (in.inheritedAlpha <= 0.0f || in.color[3] <= 0.0f)
        return false;
    const CanvasSubmesh& s = in.submeshes[k];
    // CanvasBatchRecords depends on this size test: a submesh above the limit would not fit even
    // an empty draw call, and its loop would never advance.
    if (s.vertexCount == 0 || s.indexCount == 0 || CanvasSubmeshTooLarge(s))
        return false;
    if (in.materials[k] == 0 || !materials.Alive(in.materials[k]))
        return false;
    // Last of the tests, because it may read every vertex. All rejections happen before AddRef, so
    // a rejected element leaves no reference behind.
    if (in.cullTransparentMesh && CanvasMeshIsTransparent(*in.meshData))
        return false;
    e.material = in.materials[k];
    e.texture = in.texture;
    e.instruction = &in;
    e.meshData = in.meshData;
    // Elements of one mesh mostly follow each other: the first of a run
    // keeps the mesh alive for the whole build, sparing an atomic pair on
    // every other one.
    e.holdsMesh = in.meshData != lastMesh;
    if (e.holdsMesh)
        e.meshData->AddRef();
    lastMesh = in.meshData;
    e.submesh = s;
    std::memcpy(e.rectLow, in.rectLow, sizeof(e.rectLow));
    std::memcpy(e.rectHigh, in.rectHigh, sizeof(e.rectHigh));
    e.canvasBounds = in.canvasBounds;
    std::memcpy(e.clipRect, in.clipRect, sizeof(e.clipRect));
    e.alpha8 = in.alpha8;
    e.rectClipping = in.rectClipping;
    e.nestedCanvas = false;
    e.coplanar = in.coplanar;
    return true;
}

void CanvasPrepareJob(void* userData, unsigned job)
{
    CanvasBuildState& st = *static_cast<CanvasBuildState*>(userData);
    const BlockRange& r = st.ranges[job];
    // Output starts at the range's first instruction times kMaxCanvasSubmeshes. Ranges thus write
    // to separate regions, provided that no instruction uses more submeshes than that.
    CanvasElement* out = st.elements.data() + r.startIndex * kMaxCanvasSubmeshes;
    CanvasPartTotals& part = st.parts[job];
    part = CanvasPartTotals();
    CanvasMaterialLookup materials;
    const SharedMeshData* lastMesh = nullptr;
    for (uint64_t i = r.startIndex; i < r.startIndex + r.rangeSize; ++i)
    {
        const CanvasInstruction& in = st.instructions[i];
        const int attempts = std::max(1, in.nestedCanvas ? 1 : in.usedSubmeshCount);
        for (int k = 0; k < attempts; ++k)
        {
            // Elements are built in place. A rejected one does not advance the count, so the next
            // attempt overwrites its slot.
            CanvasElement& e = out[part.elementCount];
            if (!CanvasMakeElement(in, k, st.settings, materials, lastMesh, e))
                continue;
            ++part.elementCount;
            if (!e.nestedCanvas)
            {
                part.vertexCount += e.submesh.vertexCount;
                part.indexCount += e.submesh.indexCount;
                part.bounds.Encapsulate(e.canvasBounds);
            }
        }
    }
}

// Packs the ranges' elements into one gapless array. Going through the ranges in order keeps the
// instruction order, on which the depths depend.
void CanvasPrepareCombine(void* userData)
{
    CanvasBuildState& st = *static_cast<CanvasBuildState*>(userData);
    int32_t count = 0;
    for (int j = 0; j < st.jobCount; ++j)
    {
        const CanvasPartTotals& part = st.parts[j];
        CanvasElement* from = st.elements.data() + st.ranges[j].startIndex * kMaxCanvasSubmeshes;
        // The target never lies beyond the source, so no range that is still to be moved is
        // overwritten; the two may overlap, hence memmove. If range 0 covers 1000 instructions and
        // left 1500 elements, range 1 moves from slot 1000 * kMaxCanvasSubmeshes down to slot
        // 1500. Mesh references move along with the bytes.
        if (from != st.elements.data() + count && part.elementCount > 0)
            std::memmove(static_cast<void*>(st.elements.data() + count), from, sizeof(CanvasElement) * part.elementCount);
        count += part.elementCount;
        st.vertexCount += part.vertexCount;
        st.indexCount += part.indexCount;
        if (part.vertexCount > 0)
            st.bounds.Encapsulate(part.bounds);
    }
    st.elementCount = count;
}

// True when two elements can share one draw call. Clip rects may differ by 1e-6 per component;
// since CanvasBatchRecords compares with the draw call's first element and not the previous one,
// such differences cannot add up.
bool CanvasCanBatch(const CanvasElement& a, const CanvasElement& b)
{
    if (a.material != b.material || a.rectClipping != b.rectClipping || a.texture != b.texture || a.alpha8 != b.alpha8)
        return false;
    if (a.rectClipping)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.clipRect[c] - b.clipRect[c]) > 1e-6f)
                return false;
    return true;
}

// Limits the value before the cast, because converting a double outside the range of int64_t is
// undefined. Differences of two limited coordinates still fit.
int64_t CanvasCellCoordinate(double v)
{
    const double lim = 1e15;
    return static_cast<int64_t>(std::clamp(v, -lim, lim));
}

void CanvasSortJob(void* userData)
{
    CanvasBuildState& st = *static_cast<CanvasBuildState*>(userData);
    const int32_t n = st.elementCount;
    // Used when there are no drawable bounds to derive a size from.
    int64_t cell = 120;
    if (n > 0 && !st.bounds.IsEmpty())
    {
        const float w = st.bounds.max.x - st.bounds.min.x, h = st.bounds.max.y - st.bounds.min.y;
        // The cell is a fraction of the longer side: bounds of 1920 by 1080 with a bucket size of
        // 0.1 give cells of 192. Larger cells mean fewer cells per element but more entries to
        // test in each.
        const double size = std::fabs(static_cast<double>(std::max(w, h))) * st.settings.bucketSize;
        // The cap keeps the conversion defined even for infinite bounds.
        cell = static_cast<int64_t>(std::min(size, 2147483520.0));
    }
    cell = std::max<int64_t>(cell, st.settings.minimumCellSize);
    // Guards the divisions by the cell size and keeps the size different from -1, the value that
    // marks a missing order.
    if (cell < 1)
        cell = 1;
    const double cellSize = static_cast<double>(cell);

    // The order is a function of the cell size and the elements' keys: when
    // neither changed since the last build, its order stands.
    CanvasBatchData& data = *st.data;
    dynamic_array<uint8_t>& keys = st.sortKeys;
    keys.resize_uninitialized(static_cast<size_t>(n) * sizeof(CanvasSortKey));
    for (int32_t i = 0; i < n; ++i)
    {
        CanvasSortKey k;
        CanvasSortKey::Make(st.elements[i], k);
        std::memcpy(keys.data() + static_cast<size_t>(i) * sizeof(CanvasSortKey), &k, sizeof(k));
    }
    // Matrix and colour are not part of the keys, so a build in which only those changed skips the
    // sort; its geometry is still written anew.
    if (data.sortCell == cell && data.sortKeys.size() == keys.size() && data.sortOrder.size() == static_cast<size_t>(n) &&
        (n == 0 || std::memcmp(data.sortKeys.data(), keys.data(), keys.size()) == 0))
    {
        st.order.assign(data.sortOrder.begin(), data.sortOrder.end());
        return;
    }

    dynamic_array<CanvasSortRecord>& records = st.records;
    records.resize_uninitialized(n);
    std::vector<CanvasCellSpan>& spans = st.spans;
    spans.resize(static_cast<size_t>(n));
    // Starts inverted, so that the first covered cell sets both limits; if no element covers a
    // cell, Setup sees the inversion.
    int64_t minI = std::numeric_limits<int64_t>::max(), maxI = std::numeric_limits<int64_t>::min();
    int64_t minJ = minI, maxJ = maxI;
    for (int32_t i = 0; i < n; ++i)
    {
        const CanvasElement& e = st.elements[i];
        if (!e.coplanar || e.nestedCanvas)
            continue;
        CanvasCellSpan& c = spans[static_cast<size_t>(i)];
        // With cells of 120, x from 100 to 250 gives floor(0.83) = 0 and ceil(2.08) = 3, so cells
        // 0, 1 and 2. A right edge at exactly 240 gives 2 and stays out of cell 2.
        c.i0 = CanvasCellCoordinate(std::floor(e.canvasBounds.min.x / cellSize));
        c.i1 = CanvasCellCoordinate(std::ceil(e.canvasBounds.max.x / cellSize));
        c.j0 = CanvasCellCoordinate(std::floor(e.canvasBounds.min.y / cellSize));
        c.j1 = CanvasCellCoordinate(std::ceil(e.canvasBounds.max.y / cellSize));
        // An element without extent that lies on a cell border has an empty span; it must not
        // widen the range, and it later gets the base depth.
        if (c.i0 < c.i1 && c.j0 < c.j1)
        {
            minI = std::min(minI, c.i0);
            maxI = std::max(maxI, c.i1 - 1);
            minJ = std::min(minJ, c.j0);
            maxJ = std::max(maxJ, c.j1 - 1);
        }
    }
    CanvasCellGrid& grid = st.grid;
    grid.Setup(minI, maxI, minJ, maxJ);
    if (grid.IsDense())
    {
        // Has to visit the same elements and cells as the Add loop below, since the dense slots
        // are laid out from these counts.
        for (int32_t i = 0; i < n; ++i)
        {
            const CanvasElement& e = st.elements[i];
            if (!e.coplanar || e.nestedCanvas)
                continue;
            const CanvasCellSpan& c = spans[static_cast<size_t>(i)];
            for (int64_t ci = c.i0; ci < c.i1; ++ci)
                for (int64_t cj = c.j0; cj < c.j1; ++cj)
                    grid.Count(ci, cj);
        }
        grid.FinishCounts();
    }
    // base is the depth at which the current group of coplanar elements starts, and greatest is
    // the highest depth given so far. inRun says that the previous element was not coplanar or was
    // a nested canvas, and lastRunDepth is the depth it got.
    int32_t base = 0;
    int32_t greatest = -1;
    bool inRun = false;
    int32_t lastRunDepth = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const CanvasElement& e = st.elements[i];
        int32_t depth;
        if (e.coplanar && !e.nestedCanvas)
        {
            // The first coplanar element after such a run starts a new group above it. Clearing
            // the grid keeps it from sinking to the depth of an element before the run, which
            // would draw it underneath.
            if (inRun)
            {
                grid.Clear();
                base = lastRunDepth + 1;
                inRun = false;
            }
            const CanvasCellSpan& c = spans[static_cast<size_t>(i)];
            const float high[4] = {e.rectHigh[0], e.rectHigh[1], e.rectHigh[2], e.rectHigh[3]};
            int32_t relative = 0;
            for (int64_t ci = c.i0; ci < c.i1; ++ci)
                for (int64_t cj = c.j0; cj < c.j1; ++cj)
                {
                    // -1 means that nothing in this cell overlaps the element.
                    int32_t d = -1;
                    bool incompatible = false;
                    grid.ForEachEntry(ci, cj, [&](const CanvasCellEntry& s) {
                        // Most entries of a cell do not overlap: the test is
                        // branch-free so that it costs no mispredictions, and
                        // entries below the deepest overlap change nothing.
                        const bool overlaps = (high[0] > s.rectLow[0]) & (high[1] > s.rectLow[1]) & (high[2] > s.rectLow[2]) &
                            (high[3] > s.rectLow[3]);
                        if (!overlaps || s.depth < d)
                            return;
                        // A deeper overlap replaces whatever shallower ones said, because only the
                        // topmost elements below decide the depth.
                        if (s.depth > d)
                        {
                            d = s.depth;
                            incompatible = false;
                        }
                        // At the deepest level one element that cannot batch is enough to push
                        // this one up, even if others there could.
                        if (s.depth == d && !incompatible && !CanvasCanBatch(e, st.elements[s.element]))
                            incompatible = true;
                    });
                    // Nothing below gives 0; a compatible element at depth 1 gives 1, so both can
                    // join one draw call; an incompatible one gives 2. The greatest value over all
                    // covered cells wins.
                    const int32_t cellDepth = d < 0 ? 0 : (incompatible ? d + 1 : d);
                    relative = std::max(relative, cellDepth);
                }
            depth = base + relative;
            // Added only after the search, so that the element does not meet itself. The grid
            // stores the depth without the base.
            for (int64_t ci = c.i0; ci < c.i1; ++ci)
                for (int64_t cj = c.j0; cj < c.j1; ++cj)
                    grid.Add(ci, cj, i, relative, e.rectLow);
        }
        else
        {
            // Each such element gets a depth of its own above everything before it, so sorting
            // cannot move it past any other element.
            depth = greatest + 1;
            inRun = true;
            lastRunDepth = depth;
        }
        greatest = std::max(greatest, depth);
        records[i] = CanvasSortRecord::Make(i, depth, e.material, static_cast<uint32_t>(e.texture));
    }
    // Grouping by material and texture within a depth does not change the picture: overlapping
    // elements that cannot batch never got the same depth.
    std::sort(records.begin(), records.end());
    st.order.resize_uninitialized(n);
    for (int32_t i = 0; i < n; ++i)
        st.order[i] = records[i].Element();
    // Kept for the comparison at the start of the next build's sort.
    data.sortKeys.assign(keys.begin(), keys.end());
    data.sortOrder.assign(st.order.begin(), st.order.end());
    data.sortCell = cell;
}

// The index is the position in kTexts, so the order of that list and the numbers used in
// CanvasFillSheet have to change together.
FastPropertyName& CanvasPropertyName(int which)
{
    static FastPropertyName s_Names[6];
    static const char* const kTexts[6] = {"_MainTex", "_MainTex_TexelSize", "_AlphaTex", "_TextureSampleAdd", "_UseClipRect", "_ClipRect"};
    // Initializing a function-local static happens once even when several workers arrive together,
    // so the names are ready before any is returned.
    static bool s_Initialized = [] {
        for (int i = 0; i < 6; ++i)
            s_Names[i].Init(kTexts[i]);
        return true;
    }();
    (void)s_Initialized;
    return s_Names[which];
}

void CanvasFillSheet(ShaderPropertySheet& sheet, const CanvasElement& f)
{
    // The sheet may come from an earlier build and still hold its values.
    sheet.Clear(true);
    sheet.Reserve(6);
    sheet.SetTextureIds(CanvasPropertyName(0), f.texture, 2, 1);
    const float* texelSize = f.instruction->texelSize;
    sheet.SetVector(CanvasPropertyName(1), ShaderVector4f{texelSize[0], texelSize[1], texelSize[2], texelSize[3]}, 0);
    sheet.SetTextureIds(CanvasPropertyName(2), f.instruction->alphaTexture, 2, 1);
    // An alpha8 element gets (1, 1, 1, 0) and every other one gets zeros, so alpha itself receives
    // no addition.
    const float add = f.alpha8 ? 1.0f : 0.0f;
    sheet.SetVector(CanvasPropertyName(3), ShaderVector4f{add, add, add, 0.0f}, 0);
    sheet.SetFloat(CanvasPropertyName(4), 0, f.rectClipping ? 1.0f : 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    // Turns origin and size into corners: (10, 20, 100, 50) becomes (10, 20, 110, 70). Without
    // clipping the rect is infinite and holds every point.
    const ShaderVector4f clip = f.rectClipping ? ShaderVector4f{f.clipRect[0], f.clipRect[1], f.clipRect[0] + f.clipRect[2], f.clipRect[1] + f.clipRect[3]}
                                               : ShaderVector4f{-inf, -inf, inf, inf};
    sheet.SetVector(CanvasPropertyName(5), clip, 0);
}

// f is the first element of the draw call and e the candidate.
bool CanvasSameDrawState(const CanvasElement& f, const CanvasElement& e)
{
    return !e.nestedCanvas && CanvasCanBatch(f, e);
}

// The channels of the mesh a run of records shares, looked up once for the run.
struct CanvasMeshView
{
    // The key of this lookup. Comparing addresses is enough because the build holds its meshes
    // until all records are written, so no other mesh can take over an address.
    const SharedMeshData* mesh = nullptr;
    // Strides of position, normal, tangent, colour and the uv sets; each is meaningful only when
    // its pointer below is not null.
    uint32_t sp = 0, sn = 0, st4 = 0, sc = 0, su[4] = {};
    const uint8_t* pos = nullptr;
    const uint8_t* nrm = nullptr;
    const uint8_t* tan = nullptr;
    const uint8_t* col = nullptr;
    const uint8_t* uv[4] = {};
    uint32_t meshVertices = 0;
    ChannelInfo colorInfo, positionInfo, uvInfo[4];
};

// Writes records one after another into the canvas's buffers.
class CanvasGeometryWriter
{
public:
    // Takes its pointers and capacities from the state at construction, so the output fields have
    // to be set by then. Capacity counts whole vertices: 2400 bytes at a stride of 24 hold 100.
    explicit CanvasGeometryWriter(const CanvasBuildState& st)
        : m_State(&st), m_Vertices(st.vertexOut), m_Indices(reinterpret_cast<uint16_t*>(st.indexOut)),
          m_MaxVertices(st.stride > 0 ? st.vertexBytes / st.stride : 0), m_MaxIndices(st.indexBytes / 2)
    {
    }
    // False when the record does not fit; then no later one does either.
    bool Write(const CanvasGeometryRecord& g);

private:
    const CanvasBuildState* m_State;
    uint8_t* m_Vertices;
    uint16_t* m_Indices;
    uint32_t m_MaxVertices, m_MaxIndices;
    // Counted from the start of the buffers in vertices and indices, not bytes.
    uint32_t m_VertexPosition = 0, m_IndexPosition = 0;
    CanvasMeshView m_View;
};

// Batches and draw calls in the sorted order; with a writer, each record's
// geometry is written as soon as it is made.
void CanvasBatchRecords(CanvasBuildState& st, CanvasGeometryWriter* writer)
{
    CanvasBatchData& data = *st.data;
    const int32_t n = static_cast<int32_t>(st.order.size());
    bool fits = true;
    // Left uninitialized: with a writer the slots of drawable elements stay unset and must not be
    // read.
    st.geometry.resize_uninitialized(n);
    uint32_t indexPos = 0, vertexPos = 0;
    int32_t i = 0;
    while (i < n)
    {
        const CanvasElement& first = st.elements[st.order[i]];
        if (first.nestedCanvas)
        {
            // A nested canvas becomes a batch with no draw calls. It also ends the current batch,
            // so elements on either side of it are not joined.
            data.batches.push_back(CanvasBatchRecord{1, 0, data.drawCallsUsed, 0});
            st.geometry[i] = CanvasGeometryRecord();
            st.geometry[i].valid = false;
            st.geometry[i].meshData = nullptr;
            ++i;
            continue;
        }
        CanvasBatchRecord batch{0, first.material, data.drawCallsUsed, 0};
        // A batch is a run of one material; a change of texture, clipping or size within it only
        // starts another draw call.
        while (i < n && !st.elements[st.order[i]].nestedCanvas && st.elements[st.order[i]].material == batch.material)
        {
            const CanvasElement& f = st.elements[st.order[i]];
            // Draw calls of earlier builds stay in the vector so that their sheets can be reused;
            // only the first drawCallsUsed belong to this build.
            if (data.drawCallsUsed == static_cast<int32_t>(data.drawCalls.size()))
                data.drawCalls.push_back(CanvasDrawCall());
            CanvasDrawCall& dc = data.drawCalls[data.drawCallsUsed++];
            // Another holder may still be reading the old values, so a shared sheet is given up
            // and replaced instead of overwritten.
            if (dc.sheet != nullptr && dc.sheet->GetRefCount() != 1)
            {
                dc.sheet->Release();
                dc.sheet = nullptr;
            }
            if (dc.sheet == nullptr)
                dc.sheet = ZERUZ_NEW(ShaderPropertySheet, kMemDefault, kMemDefault);
            CanvasFillSheet(*dc.sheet, f);
            dc.range = CanvasDrawRange();
            // Two bytes per index: a draw call that follows 6 written indices starts at byte 12.
            dc.range.firstIndexByte = static_cast<int32_t>(2 * indexPos);
            dc.range.baseVertex = static_cast<int32_t>(vertexPos);
            const uint32_t startIndex = indexPos, startVertex = vertexPos;
            // With 40000 vertices taken, an element of 30000 would make 70000 and goes into the
            // next draw call. The first element fits because larger submeshes were filtered out
            // while preparing.
            while (i < n && CanvasSameDrawState(f, st.elements[st.order[i]]) &&
                   (vertexPos - startVertex) + st.elements[st.order[i]].submesh.vertexCount <= kCanvasMaxDrawCallVertices)
            {
                const CanvasElement& e = st.elements[st.order[i]];
                // Passes the reference on to the state. Every drawable element comes through here
                // exactly once, so each reference is later released once.
                if (e.holdsMesh)
                    st.heldMeshes.push_back(e.meshData);
                CanvasGeometryRecord written;
                CanvasGeometryRecord& g = writer != nullptr ? written : st.geometry[i];
                g.meshData = e.meshData;
                g.firstVertex = e.submesh.firstVertex;
                g.vertexCount = e.submesh.vertexCount;
                g.firstIndexByte = e.submesh.firstByte;
                g.indexCount = e.submesh.indexCount;
                const CanvasInstruction& in = *e.instruction;
                g.matrix = in.matrix;
                // Only red, green and blue are converted to linear; alpha is a plain factor,
                // multiplied by the alpha inherited from above.
                for (int c = 0; c < 3; ++c)
                    g.drawColor[c] = st.linear ? CanvasGammaToLinear(in.color[c]) : in.color[c];
                g.drawColor[3] = in.color[3] * in.inheritedAlpha;
                g.baseVertex = static_cast<int32_t>(startVertex);
                g.valid = true;
                // After the first record that does not fit, nothing more is written, but the
                // batches and counts are still completed.
                if (writer != nullptr && fits)
                    fits = writer->Write(g);
                vertexPos += e.submesh.vertexCount;
                indexPos += e.submesh.indexCount;
                data.bounds.Encapsulate(e.canvasBounds);
                ++i;
            }
            dc.range.indexCount = static_cast<int32_t>(indexPos - startIndex);
            dc.range.vertexCount = static_cast<int32_t>(vertexPos - startVertex);
            ++batch.drawCallCount;
        }
        data.batches.push_back(batch);
    }
    data.vertexCount = vertexPos;
    data.indexCount = indexPos;
}

// The two-pass form: it only stores the records, so the build fence can pass before any vertex is
// written.
void CanvasBatchJob(void* userData) { CanvasBatchRecords(*static_cast<CanvasBuildState*>(userData), nullptr); }

// i / 255 for every byte i, as the vertex loops divide.
const float* CanvasByteFractions()
{
    static const struct Table
    {
        float v[256];
        Table()
        {
            for (int i = 0; i < 256; ++i)
                v[i] = static_cast<uint8_t>(i) / 255.0f;
        }
    } s_Table;
    return s_Table.v;
}

// Rounds to the nearest byte: 0.5 gives 128, 2.0 gives 255 and -1.0 gives 0.
uint8_t CanvasToByte(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Moves out past what it wrote, so the order of the calls in the vertex loop is the vertex layout.
void CanvasWriteFloats(uint8_t*& out, const float* v, int n)
{
    std::memcpy(out, v, sizeof(float) * n);
    out += sizeof(float) * n;
}

// Components the mesh lacks stay 0: a position with two dimensions reads as (x, y, 0). Formats
// other than float give zeros throughout.
void CanvasReadVector(const uint8_t* base, uint32_t stride, uint32_t v, const ChannelInfo& c, int want, float* out)
{
    for (int i = 0; i < want; ++i)
        out[i] = 0.0f;
    if (base == nullptr || c.format != kVertexFormatFloat)
        return;
    const int dims = std::min<int>(want, c.dimension & 15);
    std::memcpy(out, base + static_cast<size_t>(v) * stride, sizeof(float) * dims);
}

bool CanvasGeometryWriter::Write(const CanvasGeometryRecord& g)
{
    const CanvasBuildState* st = m_State;
    const int32_t flags = st->channelFlags;
    uint16_t* iout = m_Indices;
    const uint32_t vertexPosition = m_VertexPosition, indexPosition = m_IndexPosition;
    // Tested before anything is written, so a refused record leaves the buffers and positions
    // untouched.
    if (vertexPosition + g.vertexCount > m_MaxVertices || indexPosition + g.indexCount > m_MaxIndices)
        return false;
    uint8_t* vout = m_Vertices;
    CanvasMeshView& view = m_View;
    const SharedMeshData& mesh = *g.meshData;
    const VertexData& vd = mesh.vertexData;
    // Canvases draw many elements of one mesh: its channels are looked
    // up once for a run of records that share it.
    if (g.meshData != view.mesh)
    {
        view.mesh = g.meshData;
        view.pos = CanvasChannelPointer(vd, kVertexChannelPosition, view.sp);
        view.nrm = CanvasChannelPointer(vd, kVertexChannelNormal, view.sn);
        view.tan = CanvasChannelPointer(vd, kVertexChannelTangent, view.st4);
        view.col = CanvasChannelPointer(vd, kVertexChannelColor, view.sc);
        for (int u = 0; u < 4; ++u)
            view.uv[u] = CanvasChannelPointer(vd, kVertexChannelTexCoord0 + u, view.su[u]);
        view.meshVertices = vd.GetVertexCount();
        view.colorInfo = vd.GetChannel(kVertexChannelColor);
        view.positionInfo = vd.GetChannel(kVertexChannelPosition);
        for (int u = 0; u < 4; ++u)
            view.uvInfo[u] = vd.GetChannel(kVertexChannelTexCoord0 + u);
    }
    const uint32_t sp = view.sp, sn = view.sn, st4 = view.st4, sc = view.sc;
    const uint32_t* su = view.su;
    const uint8_t* pos = view.pos;
    const uint8_t* nrm = view.nrm;
    const uint8_t* tan = view.tan;
    const uint8_t* col = view.col;
    const uint8_t* const* uv = view.uv;
    const uint32_t meshVertices = view.meshVertices;
    const ChannelInfo& colorInfo = view.colorInfo;
    const ChannelInfo& positionInfo = view.positionInfo;
    const ChannelInfo* uvInfo = view.uvInfo;
    // The matrix is stored by columns: m[0] to m[2] is the x axis and m[12] to m[14] the
    // translation.
    const float* m = g.matrix.m_Data;
    const bool byteColor = colorInfo.format == kVertexFormatUNorm8Color || colorInfo.format == kVertexFormatUNorm8;
    // The last condition replaces the general loop's check per vertex, and a flags value of 0
    // fixes the stride at 24. Any change to the general loop's results has to be made in the short
    // loop as well.
    const bool common = flags == 0 && !st->linear && pos != nullptr && positionInfo.format == kVertexFormatFloat &&
        (positionInfo.dimension & 15) >= 3 && (uv[0] == nullptr || (uvInfo[0].format == kVertexFormatFloat && (uvInfo[0].dimension & 15) >= 2)) &&
        (col == nullptr || byteColor) && g.firstVertex + g.vertexCount <= meshVertices;
    // The common layout (position, byte colour, one uv set, gamma space)
    // gets a straight loop; it writes the same bytes as the general one.
    if (common)
    {
        // Without a colour channel every vertex of the record gets the
        // same bytes; with one, the byte's fraction comes from a table
        // holding the same quotients.
        uint8_t plain[4];
        // White times the draw colour, the same default that the general loop uses.
        for (int i = 0; i < 4; ++i)
            plain[i] = CanvasToByte(1.0f * g.drawColor[i]);
        const float* fraction = CanvasByteFractions();
        const float dc[4] = {g.drawColor[0], g.drawColor[1], g.drawColor[2], g.drawColor[3]};
        const float m0 = m[0], m1 = m[1], m2 = m[2], m4 = m[4], m5 = m[5], m6 = m[6], m8 = m[8], m9 = m[9], m10 = m[10], m12 = m[12],
                    m13 = m[13], m14 = m[14];
        const uint8_t* posAt = pos + static_cast<size_t>(g.firstVertex) * sp;
        const uint8_t* colAt = col != nullptr ? col + static_cast<size_t>(g.firstVertex) * sc : nullptr;
        const uint8_t* uvAt = uv[0] != nullptr ? uv[0] + static_cast<size_t>(g.firstVertex) * su[0] : nullptr;
        for (uint32_t k = 0; k < g.vertexCount; ++k)
        {
            float p[3];
            std::memcpy(p, posAt, sizeof(p));
            posAt += sp;
            const float wpos[3] = {m0 * p[0] + m4 * p[1] + m8 * p[2] + m12, m1 * p[0] + m5 * p[1] + m9 * p[2] + m13,
                m2 * p[0] + m6 * p[1] + m10 * p[2] + m14};
            std::memcpy(vout, wpos, 12);
            if (colAt != nullptr)
            {
                uint8_t bytes[4];
                for (int i = 0; i < 4; ++i)
                    bytes[i] = CanvasToByte(fraction[colAt[i]] * dc[i]);
                colAt += sc;
                std::memcpy(vout + 12, bytes, 4);
            }
            else
                std::memcpy(vout + 12, plain, 4);
            float t[2] = {0.0f, 0.0f};
            if (uvAt != nullptr)
            {
                std::memcpy(t, uvAt, sizeof(t));
                uvAt += su[0];
            }
            std::memcpy(vout + 16, t, 8);
            // 12 bytes of position, 4 of colour and 8 of uv.
            vout += 24;
        }
    }
    // Layout per vertex: position, normal, tangent, colour, uv sets. It has to agree with
    // GetCanvasVertexStride. Vertices past the mesh's end are written too, with default values, so
    // that the positions stay in step with the record's counts.
    for (uint32_t k = 0; !common && k < g.vertexCount; ++k)
    {
        const uint32_t v = g.firstVertex + k;
        const bool inMesh = v < meshVertices;
        float p[3];
        CanvasReadVector(inMesh ? pos : nullptr, sp, v, positionInfo, 3, p);
        const float wpos[3] = {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
        CanvasWriteFloats(vout, wpos, 3);
        if (flags & 0x8)
        {
            // Meshes without normals get this one as it is, not turned by the matrix.
            Vector3f n(0.0f, 0.0f, -1.0f);
            if (nrm != nullptr && inMesh)
            {
                float m[3];
                CanvasReadVector(nrm, sn, v, vd.GetChannel(kVertexChannelNormal), 3, m);
                n = g.matrix.MultiplyVector3(Vector3f(m[0], m[1], m[2]));
            }
            const float nn[3] = {n.x, n.y, n.z};
            CanvasWriteFloats(vout, nn, 3);
        }
        if (flags & 0x10)
        {
            float t[4] = {1.0f, 0.0f, 0.0f, -1.0f};
            if (tan != nullptr && inMesh)
            {
                CanvasReadVector(tan, st4, v, vd.GetChannel(kVertexChannelTangent), 4, t);
                // Only the direction is transformed; the fourth component passes through
                // unchanged.
                const Vector3f tt = g.matrix.MultiplyVector3(Vector3f(t[0], t[1], t[2]));
                t[0] = tt.x;
                t[1] = tt.y;
                t[2] = tt.z;
            }
            CanvasWriteFloats(vout, t, 4);
        }
        float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (col != nullptr && inMesh)
        {
            const uint8_t* src = col + static_cast<size_t>(v) * sc;
            if (colorInfo.format == kVertexFormatUNorm8Color || colorInfo.format == kVertexFormatUNorm8)
                for (int i = 0; i < 4; ++i)
                    c[i] = src[i] / 255.0f;
            else if (colorInfo.format == kVertexFormatFloat)
            {
                // Float colours go through a byte and back, so they get the same steps as byte
                // colours: 0.5 becomes 128 / 255.
                float f[4];
                std::memcpy(f, src, sizeof(f));
                for (int i = 0; i < 4; ++i)
                    c[i] = CanvasToByte(f[i]) / 255.0f;
            }
        }
        // The draw colour was already converted in CanvasBatchRecords, so the product below is
        // formed in linear space.
        if (st->linear)
            for (int i = 0; i < 3; ++i)
                c[i] = CanvasGammaToLinear(c[i]);
        const uint8_t bytes[4] = {CanvasToByte(c[0] * g.drawColor[0]), CanvasToByte(c[1] * g.drawColor[1]), CanvasToByte(c[2] * g.drawColor[2]),
            CanvasToByte(c[3] * g.drawColor[3])};
        std::memcpy(vout, bytes, 4);
        vout += 4;
        for (int u = 0; u < 4; ++u)
        {
            // Set 0 is always written; bits 0x1, 0x2 and 0x4 add sets 1, 2 and 3. Flags 0x5 thus
            // write sets 0, 1 and 3.
            if (u > 0 && !(flags & (1 << (u - 1))))
                continue;
            float t[2];
            CanvasReadVector(inMesh ? uv[u] : nullptr, su[u], v, uvInfo[u], 2, t);
            CanvasWriteFloats(vout, t, 2);
        }
    }
    const uint32_t indexSize = mesh.GetIndexSize();
    const uint8_t* idx = mesh.indexBuffer.data();
    const size_t indexBytes = mesh.indexBuffer.size();
    // Moves mesh indices to positions within the draw call. If the record is written at vertex
    // 104, its draw call starts at 100 and its submesh at mesh vertex 8, the shift is -4, and mesh
    // index 8 becomes 4.
    const int32_t shift = static_cast<int32_t>(vertexPosition) - g.baseVertex - static_cast<int32_t>(g.firstVertex);
    // Ranges inside the mesh's indices need no check per index.
    const bool shortIndicesInRange = indexSize == 2 && g.firstIndexByte + static_cast<size_t>(g.indexCount) * 2 <= indexBytes;
    if (shortIndicesInRange)
    {
        const uint8_t* from = idx + g.firstIndexByte;
        uint16_t* to = iout + indexPosition;
        for (uint32_t k = 0; k < g.indexCount; ++k)
        {
            uint16_t s;
            std::memcpy(&s, from + static_cast<size_t>(k) * 2, 2);
            to[k] = static_cast<uint16_t>(static_cast<int32_t>(s) + shift);
        }
    }
    // Handles 32-bit indices and ranges that reach past the index buffer. Entries beyond its end
    // count as mesh index 0, so exactly indexCount values are written either way.
    for (uint32_t k = 0; !shortIndicesInRange && k < g.indexCount; ++k)
    {
        const size_t at = g.firstIndexByte + static_cast<size_t>(k) * indexSize;
        uint32_t meshIndex = 0;
        if (at + indexSize <= indexBytes)
        {
            if (indexSize == 2)
            {
                uint16_t s;
                std::memcpy(&s, idx + at, 2);
                meshIndex = s;
            }
            else
                std::memcpy(&meshIndex, idx + at, 4);
        }
        iout[indexPosition + k] = static_cast<uint16_t>(static_cast<int32_t>(meshIndex) + shift);
    }
    // Stored only now that the record is complete; the next record continues from here.
    m_Vertices = vout;
    m_VertexPosition = vertexPosition + g.vertexCount;
    m_IndexPosition = indexPosition + g.indexCount;
    return true;
}

// After every record is written: the build lets go of its meshes and state.
void CanvasGeometryDone(CanvasBuildState* st)
{
    // Has to come before the delete, because the list is part of the state. After that st must not
    // be touched.
    for (SharedMeshData* mesh : st->heldMeshes)
        mesh->Release();
    ZERUZ_DELETE(st, kMemTempJobAlloc);
}

void CanvasGeometryJob(void* userData)
{
    CanvasBuildState* st = static_cast<CanvasBuildState*>(userData);
    CanvasGeometryWriter writer(*st);
    for (size_t r = 0; r < st->geometry.size(); ++r)
    {
        const CanvasGeometryRecord& g = st->geometry[r];
        // Stops at the first record that does not fit; the clean-up below still runs.
        if (g.valid && g.meshData != nullptr && !writer.Write(g))
            break;
    }
    CanvasGeometryDone(st);
}

void CanvasWholeBuildJob(void* userData)
{
    CanvasBuildState* st = static_cast<CanvasBuildState*>(userData);
    // Range 0 is the whole list, since this job is scheduled only when there is a single range.
    CanvasPrepareJob(userData, 0);
    CanvasPrepareCombine(userData);
    CanvasSortJob(userData);
    // Nothing reads the batches before the whole job ends, so each record
    // is written while it is at hand instead of in a second pass.
    CanvasGeometryWriter writer(*st);
    CanvasBatchRecords(*st, &writer);
    CanvasGeometryDone(st);
}
} // namespace

// The sRGB curve: linear up to 0.04045, a power above it, so 0.5 gives about 0.214. Exactly 1 is
// returned as it is, so that full white does not depend on the rounding of pow.
float CanvasGammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c == 1.0f)
        return 1.0f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Takes effect with the next scheduled build; null goes back to gamma space.
void SetCanvasLinearColorSpaceQuery(bool (*query)()) { s_CanvasLinearQuery = query; }

// Flags 0x9 (normal and uv set 1) give 24 + 12 + 8 = 44 bytes.
uint32_t GetCanvasVertexStride(int32_t flags)
{
    uint32_t stride = 24;
    if (flags & 0x8)
        stride += 12;
    if (flags & 0x10)
        stride += 16;
    for (int b = 0; b < 3; ++b)
        if (flags & (1 << b))
            stride += 8;
    return stride;
}

// The reverse of GetCanvasVertexChannelMask: it recovers the flags from the mask. Bits of the
// three basic channels are ignored, as the base stride already counts them.
uint32_t GetCanvasVertexStrideForMask(int32_t mask)
{
    int32_t flags = 0;
    if (mask & 0x2)
        flags |= 0x8;
    if (mask & 0x4)
        flags |= 0x10;
    for (int b = 0; b < 3; ++b)
        if (mask & (0x20 << b))
            flags |= 1 << b;
    return GetCanvasVertexStride(flags);
}

int32_t GetCanvasVertexChannelMask(int32_t flags)
{
    // The three channels that every canvas vertex has: position, colour and uv set 0. Flags 0x9
    // add 0x2 and 0x20 and give 0x3B.
    int32_t mask = 0x19;
    if (flags & 0x8)
        mask |= 0x2;
    if (flags & 0x10)
        mask |= 0x4;
    for (int b = 0; b < 3; ++b)
        if (flags & (1 << b))
            mask |= 0x20 << b;
    return mask;
}

void CanvasGeometryBuffers::Release()
{
    // The acquire-release order makes the writes of all other holders visible to the last one
    // before it destroys the buffers.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Without a device only the memory copies exist.
    if (device != nullptr)
    {
        if (vertexBuffer != nullptr)
            device->DeleteBuffer(vertexBuffer);
        if (indexBuffer != nullptr)
            device->DeleteBuffer(indexBuffer);
    }
    ZERUZ_DELETE(this, kMemDefault);
}

void EnsureGeometryBuffers(CanvasBatchData& data, uint32_t vertexCount, uint32_t indexCount, int32_t channelFlags)
{
    data.channelMask = GetCanvasVertexChannelMask(channelFlags);
    // Computed in 64 bits so that a large vertex count cannot wrap and pass for a small need.
    const uint64_t needed = static_cast<uint64_t>(GetCanvasVertexStride(channelFlags)) * vertexCount;
    CanvasGeometryBuffers* g = data.geometry;
    // Reuse needs sole ownership, as another holder may still be drawing the old contents. A
    // larger buffer is kept: one made for 100 vertices of 24 bytes also serves 60.
    if (g != nullptr && g->refCount.load(std::memory_order_acquire) == 1 && g->vertexBytes >= needed && g->indexBytes >= 2ull * indexCount)
        return;
    // Drops only this canvas's reference; the buffers live on until their other holders let go.
    if (g != nullptr)
        g->Release();
    data.geometry = nullptr;
    if (vertexCount == 0 && indexCount == 0)
        return;
    g = ZERUZ_NEW(CanvasGeometryBuffers, kMemDefault);
    // At least one byte, so that neither buffer is created with size zero when only one count is.
    g->vertexBytes = static_cast<uint32_t>(std::max<uint64_t>(needed, 1));
    g->indexBytes = std::max<uint32_t>(2 * indexCount, 1);
    g->vertexData.resize_initialized(g->vertexBytes, 0);
    g->indexData.resize_initialized(g->indexBytes, 0);
    if (IsGfxDeviceCreated())
    {
        GfxDevice* device = &GetGfxDevice();
        g->device = device;
        GfxBufferDesc vd;
        vd.size = g->vertexBytes;
        vd.target = kGfxBufferTargetVertex;
        vd.usage = kGfxBufferUsageDynamic;
        g->vertexBuffer = device->CreateBuffer(vd);
        GfxBufferDesc id;
        id.size = g->indexBytes;
        id.target = kGfxBufferTargetIndex;
        id.usage = kGfxBufferUsageDynamic;
        g->indexBuffer = device->CreateBuffer(id);
    }
    data.geometry = g;
}

// Afterwards the batches and draw calls may be read, while the vertex and index bytes may still be
// in the making.
void WaitForCanvasBuild(CanvasBatchData& data)
{
    if (!data.buildFence.IsNull())
        WaitForJobAndClear(data.buildFence);
}

void CompleteCanvasGeometry(CanvasBatchData& data)
{
    WaitForCanvasBuild(data);
    if (!data.geometryFence.IsNull())
        WaitForJobAndClear(data.geometryFence);
    // Set when a build was scheduled and cleared here, so each build is uploaded once however
    // often this is called.
    if (!data.geometryPending)
        return;
    data.geometryPending = false;
    CanvasGeometryBuffers* g = data.geometry;
    if (g == nullptr || g->device == nullptr)
        return;
    if (g->vertexBuffer != nullptr)
        g->device->UpdateBuffer(g->vertexBuffer, g->vertexData.data(), g->vertexData.size());
    if (g->indexBuffer != nullptr)
        g->device->UpdateBuffer(g->indexBuffer, g->indexData.data(), g->indexData.size());
}

void ScheduleBatchBuild(CanvasBatchData& data, int instructionCount, const CanvasInstruction* instructions, uint32_t vertexTotal,
    uint32_t indexTotal, const CanvasBatchSettings& settings)
{
    // Jobs of the previous build write to this data and its buffers, so they have to end before
    // either is reset.
    CompleteCanvasGeometry(data);
    data.batches.clear();
    data.drawCallsUsed = 0;
    data.bounds = MinMaxAABB();
    data.vertexCount = 0;
    data.indexCount = 0;
    // The totals should cover all elements that will be drawn; the writer stops at the first
    // record that exceeds the buffers. This also has to come before the output pointers are taken
    // below.
    EnsureGeometryBuffers(data, vertexTotal, indexTotal, settings.channelFlags);
    if (instructionCount == 0 || vertexTotal == 0 || indexTotal == 0 || data.geometry == nullptr)
        return;

    // Elements too large for 16-bit indices are left out; say so once per build.
    int tooLarge = 0;
    for (int i = 0; i < instructionCount; ++i)
        for (int k = 0; k < instructions[i].usedSubmeshCount && !instructions[i].nestedCanvas; ++k)
            if (CanvasSubmeshTooLarge(instructions[i].submeshes[k]))
                ++tooLarge;
    if (tooLarge > 0)
        WarningStringMsg("%d canvas element(s) have more than 65535 vertices and cannot be indexed with 16 bits; they are not drawn.", tooLarge);

    CanvasBuildState* st = ZERUZ_NEW(CanvasBuildState, kMemTempJobAlloc);
    st->data = &data;
    st->instructions = instructions;
    st->instructionCount = instructionCount;
    st->settings = settings;
    // The worst case of every submesh being drawable; left uninitialized because the prepare step
    // fills what it counts.
    st->elements.resize_uninitialized(static_cast<size_t>(instructionCount) * kMaxCanvasSubmeshes);
    st->linear = s_CanvasLinearQuery != nullptr && s_CanvasLinearQuery();
    st->channelFlags = settings.channelFlags;
    st->stride = GetCanvasVertexStride(settings.channelFlags);
    st->vertexOut = data.geometry->vertexData.data();
    st->indexOut = data.geometry->indexData.data();
    st->vertexBytes = data.geometry->vertexBytes;
    st->indexBytes = data.geometry->indexBytes;
    // Set even if no geometry turns out to be drawable; it tells CompleteCanvasGeometry that an
    // upload is due.
    data.geometryPending = true;

    // Without a job queue the same steps run right here in the same order, and both fences stay
    // null. The last step frees st.
    if (!JobQueueExists())
    {
        st->jobCount = FillBlockRanges(st->ranges, instructionCount, 1);
        for (int j = 0; j < st->jobCount; ++j)
            CanvasPrepareJob(st, j);
        CanvasPrepareCombine(st);
        CanvasSortJob(st);
        CanvasBatchJob(st);
        CanvasGeometryJob(st);
        return;
    }
    st->jobCount = SplitIntoBlockRanges(st->ranges, instructionCount, kCanvasMinInstructionsPerJob);
    if (st->jobCount == 1)
    {
        // Nothing to spread: one job runs the steps back to back, sparing the
        // hand-overs between workers.
        ScheduleJob(data.buildFence, &CanvasWholeBuildJob, st);
        // One job stands behind both fences, so waiting for either waits for the geometry too.
        data.geometryFence = data.buildFence;
        return;
    }
    JobWaitHandle prepare;
    // The combine step follows once all ranges are done, and the sort depends on the whole.
    ScheduleJobForEach(prepare, &CanvasPrepareJob, st, static_cast<unsigned>(st->jobCount), &CanvasPrepareCombine);
    JobWaitHandle sort;
    ScheduleJobDepends(sort, &CanvasSortJob, st, prepare);
    ScheduleJobDepends(data.buildFence, &CanvasBatchJob, st, sort);
    // Depends on the build fence because it reads the records of the batch step, and it frees the
    // state, so it has to be the last in the chain.
    ScheduleJobDepends(data.geometryFence, &CanvasGeometryJob, st, data.buildFence);
}

void ReleaseBatchData(CanvasBatchData& data)
{
    // The jobs have to be done before the sheets and buffers they write to are released.
    CompleteCanvasGeometry(data);
    // Covers all draw calls and not just drawCallsUsed, since those left from larger builds still
    // hold sheets.
    for (size_t i = 0; i < data.drawCalls.size(); ++i)
        if (data.drawCalls[i].sheet != nullptr)
            data.drawCalls[i].sheet->Release();
    data.drawCalls.clear();
    data.batches.clear();
    data.drawCallsUsed = 0;
    data.channelMask = 0;
    if (data.geometry != nullptr)
        data.geometry->Release();
    data.geometry = nullptr;
    data.sortKeys.clear();
    data.sortOrder.clear();
    // No cell size is below 1, so the next build cannot take the cleared order for its own.
    data.sortCell = -1;
}
} // namespace UI
