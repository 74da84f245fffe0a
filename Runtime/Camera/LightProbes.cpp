/*
 * Stores and loads the baked light probes, and answers lookups into them. On reading, the transfer
 * fills the tables, checks that cells, rays and per-probe arrays agree, and empties the asset if
 * they do not, so the cell walk can index by what the cells name. Listeners are told through one
 * callback, both after a transfer and after the realtime coefficients change. Those coefficients
 * are borrowed by pointer and swapped only after pending render jobs finish. Probe sets are found
 * by hash in a sorted array, which has to be built before it is searched.
 */
#include "Runtime/Camera/LightProbes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

RuntimeTypeRecord LightProbes::s_TypeRecord;

namespace
{
// Three fixed slots stored as a counted array of four.  A stored count
// below four fills only that many slots; elements past the fourth never
// reach the record.
template<class T, class TransferFunction>
void TransferProbeSlots(T (&slots)[4], const char* name, TransferFunction& transfer)
{
    std::vector<T> stored(slots, slots + 4);
    transfer.TransferWithTypeString(stored, name, "staticvector");
    if constexpr (TransferFunction::IsReading())
    {
        // With a stored count of 2, slots 2 and 3 keep what they held, such as the default -1 of a
        // fresh light index.
        const size_t count = std::min<size_t>(stored.size(), 4);
        for (size_t i = 0; i < count; ++i)
            slots[i] = stored[i];
    }
}

uint64_t ProbeHashWord(const Hash128& hash, int word)
{
    // Copying the bytes avoids alignment and aliasing trouble. The word has the machine's byte
    // order, so on a little-endian machine bytes 01 00 ... sort before 00 01 ..., as 1 is less
    // than 256.
    uint64_t value = 0;
    std::memcpy(&value, hash.bytes + word * 8, 8);
    return value;
}

// Answers the lightmap core's probe counts: 0 positions, 1 cells.
int CountLightProbesForLightmaps(Object* object, int which)
{
    // The caller passes a plain object, so null or an object of another class counts as having no
    // probes.
    if (object == nullptr || !object->Is<LightProbes>())
        return 0;
    const LightProbes& probes = *static_cast<LightProbes*>(object);
    return which == 0 ? probes.m_Data.GetProbeCount() : probes.m_Data.GetCellCount();
}
}

bool ProbeHashLess::operator()(const Hash128& a, const Hash128& b) const
{
    // The sort in Build, the search in FindOffset and the map in LightProbeData share this order;
    // changing it for one of them alone would make lookups miss.
    const uint64_t a0 = ProbeHashWord(a, 0), b0 = ProbeHashWord(b, 0);
    if (a0 != b0)
        return a0 < b0;
    return ProbeHashWord(a, 1) < ProbeHashWord(b, 1);
}

template<class TransferFunction>
void Tetrahedron::Transfer(TransferFunction& transfer)
{
    static const char* const kIndexNames[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
    static const char* const kNeighborNames[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
    // All indices come before all neighbours, and the matrix follows row by row. The order and
    // names of these calls describe the stored layout, so changing them changes the data format.
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(indices[i], kIndexNames[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(neighbors[i], kNeighborNames[i]);
    transfer.Transfer(matrix, "matrix");
}

template<class TransferFunction>
void ProbeSetTetrahedralization::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedra, "m_Tetrahedra");
    transfer.Align();
    transfer.Transfer(m_HullRays, "m_HullRays");
    transfer.Align();
}

template<class TransferFunction>
void ProbeSetIndex::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Hash, "m_Hash");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Size, "m_Size");
}

template<class TransferFunction>
void LightProbeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Tetrahedralization, "m_Tetrahedralization");
    transfer.Transfer(m_ProbeSets, "m_ProbeSets");
    transfer.Align();
    transfer.Transfer(m_Positions, "m_Positions");
    transfer.Align();
    transfer.Transfer(m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap");
}

template<class TransferFunction>
void LightProbeOcclusion::Transfer(TransferFunction& transfer)
{
    TransferProbeSlots(m_ProbeOcclusionLightIndex, "m_ProbeOcclusionLightIndex", transfer);
    TransferProbeSlots(m_Occlusion, "m_Occlusion", transfer);
    TransferProbeSlots(m_OcclusionMaskChannel, "m_OcclusionMaskChannel", transfer);
}

LightProbes::LightProbes(MemLabelId label) : NamedObject(label) {}

LightProbes::~LightProbes() = default;

void LightProbes::AwakeFromLoad(int awakeMode)
{
    // Loaded data is used as stored.
    NamedObject::AwakeFromLoad(awakeMode);
}

template<class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Data, "m_Data");
    transfer.Transfer(m_BakedCoefficients, "m_BakedCoefficients");
    transfer.Align();
    transfer.Transfer(m_BakedLightOcclusion, "m_BakedLightOcclusion");
    transfer.Align();
    // The check needs the cells, positions and both per-probe arrays, so it runs after all of them
    // are read. Writing skips it.
    if constexpr (TransferFunction::IsReading())
    {
        // Clearing the flag first lets a good read undo an earlier refusal of the same object.
        m_RefusedAtLoad = false;
        if (!ValidateLoadedData())
            RefuseLoadedData();
    }
    // Listeners are called after any refusal, so they see either the accepted tables or the
    // emptied ones.
    GetEngineCallbackRegistry().lightProbesUpdated.Invoke();
}
ZERUZ_IMPLEMENT_TRANSFER(LightProbes)

bool LightProbes::ValidateLoadedData() const
{
    const size_t probeCount = m_Data.m_Positions.size();
    const std::vector<Tetrahedron>& cells = m_Data.m_Tetrahedralization.m_Tetrahedra;
    const size_t hullRayCount = m_Data.m_Tetrahedralization.m_HullRays.size();
    const char* problem = nullptr;
    size_t where = 0;
    for (size_t c = 0; c < cells.size() && problem == nullptr; ++c)
    {
        const Tetrahedron& cell = cells[c];
        // Any negative fourth index marks an outer cell, whichever polynomial it uses; its other
        // three corners must still name probes.
        const bool outer = cell.indices[3] < 0;
        for (int i = 0; i < 4 && problem == nullptr; ++i)
        {
            if (i == 3 && outer)
                break;
            // Read as unsigned, a negative index is out of range too.
            if (uint32_t(cell.indices[i]) >= probeCount)
                problem = "a cell names a probe outside the probe table";
            else if (outer && uint32_t(cell.indices[i]) >= hullRayCount)
                problem = "an outer cell names a probe without a hull ray";
        }
        // All four neighbours must exist, for outer cells too: -1 read as unsigned lies past the
        // table and is refused. The walk may leave a cell through any face.
        for (int i = 0; i < 4 && problem == nullptr; ++i)
            if (uint32_t(cell.neighbors[i]) >= cells.size())
                problem = "a cell names a neighbour outside the cell table";
        where = c;
    }
    if (problem != nullptr)
    {
        ErrorStringMsg("Light probes '%s' were refused (%s, cell %i): the scene renders without light probes.", GetName(), problem,
            int(where));
        return false;
    }
    // The arrays run parallel to the positions: 4 probes with 4 coefficients but 3 occlusion
    // records are refused. An asset with everything empty passes.
    if (m_BakedCoefficients.size() != probeCount)
        problem = "the coefficient count differs from the probe count";
    else if (m_BakedLightOcclusion.size() != probeCount)
        problem = "the occlusion count differs from the probe count";
    if (problem == nullptr)
        return true;
    ErrorStringMsg("Light probes '%s' were refused (%s): the scene renders without light probes.", GetName(), problem);
    return false;
}

void LightProbes::RefuseLoadedData()
{
    m_Data = LightProbeData();
    // Swapping with an empty temporary releases the memory, which clear() need not do.
    std::vector<SphericalHarmonicsL2>().swap(m_BakedCoefficients);
    std::vector<LightProbeOcclusion>().swap(m_BakedLightOcclusion);
    m_RefusedAtLoad = true;
}

void LightProbes::SetRealtimeCoefficients(const std::vector<SphericalHarmonicsL2>* coefficients)
{
    // Null is accepted at any time and detaches the current array. The size is compared only here,
    // and only the pointer is kept, so the caller must keep the vector alive and its size
    // unchanged while it is set.
    if (coefficients != nullptr && coefficients->size() != m_Data.m_Positions.size())
        return;
    // Render jobs may be reading the array being replaced.
    if (GfxDevice* device = PeekGfxDevice())
        device->SyncPendingJobFences();
    // The pointer changes only after the wait above and before the callback, so listeners that ask
    // for the coefficients get the new ones.
    m_RealtimeCoefficients = coefficients;
    GetEngineCallbackRegistry().lightProbesUpdated.Invoke();
}

void ProbeSetIndexMap::Build(const LightProbeData& data, ProbeSetIndexMap& map)
{
    // The entries are copies, so a later change to m_ProbeSets shows only after another Build.
    // Sets with equal hashes end up side by side in no fixed order.
    map.m_Entries.clear();
    for (const ProbeSetIndex& set : data.m_ProbeSets)
        map.m_Entries.emplace_back(set.m_Hash, set);
    std::sort(map.m_Entries.begin(), map.m_Entries.end(),
        [](const std::pair<Hash128, ProbeSetIndex>& a, const std::pair<Hash128, ProbeSetIndex>& b) { return ProbeHashLess()(a.first, b.first); });
}

int32_t ProbeSetIndexMap::FindOffset(const ProbeSetIndexMap& map, const Hash128& hash)
{
    // The binary search relies on the order Build left. It stops at the first entry not less than
    // the hash, which for an absent hash is the next larger one or the end, hence the equality
    // test.
    auto it = std::lower_bound(map.m_Entries.begin(), map.m_Entries.end(), hash,
        [](const std::pair<Hash128, ProbeSetIndex>& entry, const Hash128& key) { return ProbeHashLess()(entry.first, key); });
    if (it != map.m_Entries.end() && it->first == hash)
        return it->second.m_Offset;
    return -1;
}

LightProbes* GetCurrentLightProbes()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    // The settings hand out a plain object, so its class is checked before the cast; another class
    // counts as no probes.
    Object* object = settings->GetLightProbes();
    return object != nullptr && object->Is<LightProbes>() ? static_cast<LightProbes*>(object) : nullptr;
}

void RegisterLightProbesClass()
{
    // The static remembers the registration this class was last entered in, so a repeated call can
    // return before registering again.
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&LightProbes::s_TypeRecord, {"LightProbes", "", 258, TypeOf<NamedObject>(), false, false},
        &ProduceObjectOfClass<LightProbes>, sizeof(LightProbes), "Core");
    // The lightmap core gets its counts through this function pointer and needs no knowledge of
    // the probe class.
    SetLightProbeCountQuery(&CountLightProbesForLightmaps);
}
