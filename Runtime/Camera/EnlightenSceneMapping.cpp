/*
 * Maintains index-linked tables of renderers, systems, atlases, probe sets and terrain chunks, and
 * answers lookups over them. Rows refer to each other by position, so AppendScene shifts the
 * indices of the rows it adds and RemoveScene those of the rows behind the gap. Both finish by
 * rebuilding m_RendererLookup, which the instance id queries search. RemoveScene also returns a
 * packed remap for ApplyLightmapRemap. Pointers returned by the queries lead into the vectors, so
 * appending or removing a scene can invalidate them.
 */
#include "Runtime/Camera/EnlightenSceneMapping.h"

#include <algorithm>

namespace
{
// Indices come from scene files: a damaged one may sit at either end of the
// int range, so shifts wrap (as the stored 32-bit value would) instead of
// overflowing.
inline void Shift(int32_t& value, int64_t by)
{
    value = int32_t(uint32_t(value) + uint32_t(by));
}
}  // namespace

uint64_t MakeLightmapRemap(uint32_t threshold, int32_t delta)
{
    return uint64_t(threshold) | (uint64_t(uint32_t(delta)) << 32);
}

// Indices 0xFFFE and 0xFFFF pass through untouched. With threshold 4 and delta -2, index 5 becomes
// 3 and index 3 stays. kNoLightmapRemap holds a threshold no 16-bit index can reach, so it changes
// nothing.
uint16_t ApplyLightmapRemap(uint16_t index, uint64_t remap)
{
    const uint32_t threshold = uint32_t(remap);
    const int32_t delta = int32_t(uint32_t(remap >> 32));
    if (index < 0xFFFE && index >= threshold)
        return uint16_t(int32_t(index) + delta);
    return index;
}

// With both counts zero the output vector is left as it was, which is why ResetSceneRanges clears
// it first.
void EnlightenSceneMapping::CreateSceneRange(int sceneHandle, int systemCount, int probeSetCount, std::vector<SceneLightingRange>& ranges)
{
    if (systemCount == 0 && probeSetCount == 0)
        return;
    SceneLightingRange range;
    range.sceneHandle = sceneHandle;
    range.countA = systemCount;
    range.countB = probeSetCount;
    ranges.assign(1, range);
}

void EnlightenSceneMapping::ResetSceneRanges(int sceneHandle)
{
    m_SceneRanges.clear();
    CreateSceneRange(sceneHandle, int(m_Systems.size()), int(m_Probesets.size()), m_SceneRanges);
}

int EnlightenSceneMapping::FindSceneRange(int sceneHandle) const
{
    for (size_t i = 0; i < m_SceneRanges.size(); ++i)
        if (m_SceneRanges[i].sceneHandle == sceneHandle)
            return int(i);
    return -1;
}

// Source must be a different object from target, because its vectors are read while target's grow.
// Its own scene ranges are not copied: the whole table becomes one range, even when empty.
void EnlightenSceneMapping::AppendScene(EnlightenSceneMapping& target, int sceneHandle, const EnlightenSceneMapping& source)
{
    // These sizes have to be taken before the inserts: they are both the offsets for the new
    // indices and the positions where the new rows begin. With 3 systems and 10 renderers present,
    // source system 0 becomes system 3 and its rendererIndex 0 becomes 10.
    const uint32_t r = uint32_t(target.m_Renderers.size());
    const int32_t y = int32_t(target.m_Systems.size());
    const int32_t a = int32_t(target.m_SystemAtlases.size());
    const size_t c = target.m_TerrainChunks.size();
    SceneLightingRange range;
    range.sceneHandle = sceneHandle;
    range.firstA = y;
    range.countA = int32_t(source.m_Systems.size());
    range.firstB = int32_t(target.m_Probesets.size());
    range.countB = int32_t(source.m_Probesets.size());
    target.m_SceneRanges.push_back(range);

    target.m_Renderers.insert(target.m_Renderers.end(), source.m_Renderers.begin(), source.m_Renderers.end());
    target.m_Systems.insert(target.m_Systems.end(), source.m_Systems.begin(), source.m_Systems.end());
    target.m_SystemAtlases.insert(target.m_SystemAtlases.end(), source.m_SystemAtlases.begin(), source.m_SystemAtlases.end());
    target.m_TerrainChunks.insert(target.m_TerrainChunks.end(), source.m_TerrainChunks.begin(), source.m_TerrainChunks.end());
    target.m_Probesets.insert(target.m_Probesets.end(), source.m_Probesets.begin(), source.m_Probesets.end());

    for (size_t i = r; i < target.m_Renderers.size(); ++i)
        Shift(target.m_Renderers[i].systemId, y);
    for (size_t i = size_t(y); i < target.m_Systems.size(); ++i)
    {
        target.m_Systems[i].rendererIndex += r;
        Shift(target.m_Systems[i].atlasIndex, a);
    }
    for (size_t i = size_t(a); i < target.m_SystemAtlases.size(); ++i)
        Shift(target.m_SystemAtlases[i].firstSystemId, y);
    for (size_t i = c; i < target.m_TerrainChunks.size(); ++i)
        Shift(target.m_TerrainChunks[i].firstSystemId, y);
    target.RebuildRendererLookup();
}

// Erases one scene's rows and lowers the indices that pointed past them. It relies on a scene
// owning one contiguous run per table, in the order AppendScene lays them down. A rangeIndex past
// the end changes nothing.
uint64_t EnlightenSceneMapping::RemoveScene(size_t rangeIndex)
{
    if (rangeIndex >= m_SceneRanges.size())
        return kNoLightmapRemap;
    const SceneLightingRange range = m_SceneRanges[rangeIndex];
    m_SceneRanges.erase(m_SceneRanges.begin() + long(rangeIndex));
    const bool wasLast = rangeIndex == m_SceneRanges.size();
    // A damaged range never reaches past the tables.
    const size_t s = std::min(size_t(std::max(range.firstA, 0)), m_Systems.size());
    const size_t c = std::min(size_t(std::max(range.countA, 0)), m_Systems.size() - s);
    uint64_t remap = kNoLightmapRemap;
    if (c > 0)
    {
        // The renderer run goes from the first system's start to the last system's end. It is
        // measured while the systems still exist, and lastSystem must not be used after they are
        // erased below.
        const size_t r0 = std::min(size_t(m_Systems[s].rendererIndex), m_Renderers.size());
        const EnlightenSystemInformation& lastSystem = m_Systems[s + c - 1];
        const size_t end = std::clamp(size_t(lastSystem.rendererIndex) + lastSystem.rendererSize, r0, m_Renderers.size());
        const size_t v = end - r0;
        m_Renderers.erase(m_Renderers.begin() + long(r0), m_Renderers.begin() + long(end));

        // Only indices that name an atlas span the scene's atlases: a damaged
        // one (anywhere in the int range) would otherwise reach into other
        // scenes' atlases.
        const int64_t atlasCount = int64_t(m_SystemAtlases.size());
        // The span starts inverted, so if no index is valid lo stays at atlasCount and the erase
        // covers nothing. Atlases 2 and 3 give lo 2, hi 3 and two removed.
        int64_t lo = atlasCount, hi = 0;
        for (size_t i = s; i < s + c; ++i)
        {
            const int64_t atlas = m_Systems[i].atlasIndex;
            if (atlas < 0 || atlas >= atlasCount)
                continue;
            lo = std::min(lo, atlas);
            hi = std::max(hi, atlas);
        }
        m_Systems.erase(m_Systems.begin() + long(s), m_Systems.begin() + long(s + c));
        const size_t atlasFirst = std::min(size_t(std::max<int64_t>(lo, 0)), m_SystemAtlases.size());
        const size_t atlasEnd = std::clamp(size_t(std::max<int64_t>(hi + 1, 0)), atlasFirst, m_SystemAtlases.size());
        const int32_t removedAtlases = hi + 1 - lo > 0 ? int32_t(atlasEnd - atlasFirst) : 0;
        m_SystemAtlases.erase(m_SystemAtlases.begin() + long(atlasFirst), m_SystemAtlases.begin() + long(atlasEnd));

        for (size_t i = r0; i < m_Renderers.size(); ++i)
            Shift(m_Renderers[i].systemId, -int64_t(c));
        for (size_t i = s; i < m_Systems.size(); ++i)
        {
            m_Systems[i].rendererIndex -= uint32_t(v);
            Shift(m_Systems[i].atlasIndex, -int64_t(removedAtlases));
        }
        for (size_t i = atlasFirst; i < m_SystemAtlases.size(); ++i)
            Shift(m_SystemAtlases[i].firstSystemId, -int64_t(c));
        // A grid whose first system was removed goes with it; i stays put after an erase because
        // the next row has moved into its place.
        for (size_t i = 0; i < m_TerrainChunks.size();)
        {
            const int32_t first = m_TerrainChunks[i].firstSystemId;
            if (first >= int32_t(s) && first < int32_t(s + c))
            {
                m_TerrainChunks.erase(m_TerrainChunks.begin() + long(i));
                continue;
            }
            if (first >= int32_t(s + c))
                Shift(m_TerrainChunks[i].firstSystemId, -int64_t(c));
            ++i;
        }
        // The threshold uses the old numbering: removing atlases 2 and 3 yields threshold 4 and
        // delta -2, so old index 5 becomes 3. With no later scene there is nothing to renumber.
        if (!wasLast)
            remap = MakeLightmapRemap(uint32_t(hi + 1), -removedAtlases);
    }
    const size_t p = std::min(size_t(std::max(range.firstB, 0)), m_Probesets.size());
    const size_t e = std::min(size_t(std::max(range.countB, 0)), m_Probesets.size() - p);
    if (e > 0)
        m_Probesets.erase(m_Probesets.begin() + long(p), m_Probesets.begin() + long(p + e));
    // Later ranges have already moved down one place, so the first one to fix sits at rangeIndex.
    // An empty side keeps its start, which has no effect as a count of zero removes nothing.
    for (size_t i = rangeIndex; i < m_SceneRanges.size(); ++i)
    {
        if (m_SceneRanges[i].countA > 0)
            Shift(m_SceneRanges[i].firstA, -int64_t(c));
        if (m_SceneRanges[i].countB > 0)
            Shift(m_SceneRanges[i].firstB, -int64_t(e));
    }
    RebuildRendererLookup();
    return remap;
}

// Must run after any change to m_Renderers. Pairs are added in index order and the sort is stable,
// so unique keeps the lowest index of a repeated id: ids 7, 3, 7 give (3, 1) and (7, 0).
void EnlightenSceneMapping::RebuildRendererLookup()
{
    m_RendererLookup.clear();
    m_RendererLookup.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererLookup.emplace_back(m_Renderers[i].renderer, int32_t(i));
    std::stable_sort(m_RendererLookup.begin(), m_RendererLookup.end(),
        [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) { return a.first < b.first; });
    m_RendererLookup.erase(std::unique(m_RendererLookup.begin(), m_RendererLookup.end(),
                               [](const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) { return a.first == b.first; }),
        m_RendererLookup.end());
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetFirstRendererOfSystem(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return nullptr;
    const size_t first = m_Systems[size_t(systemIndex)].rendererIndex;
    return first < m_Renderers.size() ? &m_Renderers[first] : nullptr;
}

uint32_t EnlightenSceneMapping::GetSystemRendererCount(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return 0;
    return m_Systems[size_t(systemIndex)].rendererSize;
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetRendererInformation(int32_t instanceID) const
{
    auto it = std::lower_bound(m_RendererLookup.begin(), m_RendererLookup.end(), instanceID,
        [](const std::pair<int32_t, int32_t>& entry, int32_t id) { return entry.first < id; });
    // lower_bound gives the first id not below the wanted one, so equality still has to be tested.
    // The index check covers a lookup built from a longer table.
    if (it == m_RendererLookup.end() || it->first != instanceID || size_t(it->second) >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[size_t(it->second)];
}

Hash128 EnlightenSceneMapping::GetInputSystemHashOfRenderer(int32_t instanceID) const
{
    const EnlightenRendererInformation* record = GetRendererInformation(instanceID);
    if (record == nullptr || record->systemId < 0 || size_t(record->systemId) >= m_Systems.size())
        return Hash128();
    return m_Systems[size_t(record->systemId)].inputSystemHash;
}

void EnlightenSceneMapping::CollectRadiositySystemHashes(std::vector<Hash128>& out) const
{
    out.resize(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

int EnlightenSceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return int(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::GetSystem(const Hash128& inputSystemHash) const
{
    const int index = FindSystemIndex(inputSystemHash);
    return index < 0 ? nullptr : &m_Systems[size_t(index)];
}

// Accepts null so that GetSystemAtlasByHash can pass on a failed GetSystem unchecked.
const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[size_t(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlasByHash(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(GetSystem(inputSystemHash));
}

// Only the first system of a grid is compared, so the hash of another chunk's system does not
// match. On failure x and y stay as they were.
bool EnlightenSceneMapping::GetTerrainChunkCounts(const Hash128& inputSystemHash, int& x, int& y) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
        if (chunks.firstSystemId >= 0 && size_t(chunks.firstSystemId) < m_Systems.size() &&
            m_Systems[size_t(chunks.firstSystemId)].inputSystemHash == inputSystemHash)
        {
            x = chunks.numChunksInX;
            y = chunks.numChunksInY;
            return true;
        }
    return false;
}

// A terrain is recognised by the first renderer of its grid's first system, whose renderer field
// holds the terrain's instance id. Success therefore means firstSystem is a valid index.
bool EnlightenSceneMapping::FindTerrainChunks(int32_t terrainInstanceID, int& firstSystem, int& x, int& y) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetFirstRendererOfSystem(chunks.firstSystemId);
        if (first != nullptr && first->renderer == terrainInstanceID)
        {
            firstSystem = chunks.firstSystemId;
            x = chunks.numChunksInX;
            y = chunks.numChunksInY;
            return true;
        }
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkST(int32_t terrainInstanceID, const Hash128& inputSystemHash, float st[4]) const
{
    int first = 0, x = 0, y = 0;
    if (!FindTerrainChunks(terrainInstanceID, first, x, y) || x <= 0 || y <= 0)
        return false;
    // Chunks are numbered along x first. In a 4 by 2 grid, j = 6 is column 2 of row 1, giving
    // scale 0.25, 0.5 and offset 0.5, 0.5. Systems past the table's end are skipped.
    for (int j = 0; j < x * y; ++j)
    {
        const size_t system = size_t(first + j);
        if (system < m_Systems.size() && m_Systems[system].inputSystemHash == inputSystemHash)
        {
            st[0] = 1.0f / float(x);
            st[1] = 1.0f / float(y);
            st[2] = float(j % x) / float(x);
            st[3] = float(j / x) / float(y);
            return true;
        }
    }
    return false;
}

void EnlightenSceneMapping::GetRendererRealtimeLightmapST(const float* rendererST, const EnlightenRendererInformation& record, float out[4])
{
    const float* st = record.dynamicLightmapSTInSystem;
    if (rendererST == nullptr || rendererST[0] == 0.0f || rendererST[1] == 0.0f)
    {
        for (int i = 0; i < 4; ++i)
            out[i] = st[i];
        return;
    }
    const float sx = rendererST[0], sy = rendererST[1], ox = rendererST[2], oy = rendererST[3];
    out[0] = st[0] / sx;
    out[1] = st[1] / sy;
    out[2] = st[2] - (ox / sx) * st[0];
    out[3] = st[3] - (oy / sy) * st[1];
}
