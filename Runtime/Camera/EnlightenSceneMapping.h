// The table tying a scene's renderers and terrains to the realtime GI data:
// renderers grouped into systems, systems placed in atlases, probe sets and
// terrain chunk grids, with per-scene ranges so that additively loaded
// scenes append their table and take it away again.  Main thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Serialize/SerializedTypes.h"

struct EnlightenRendererInformation
{
    int32_t renderer = 0;  // instance id of the renderer or terrain
    float dynamicLightmapSTInSystem[4] = {1, 1, 0, 0};
    int32_t systemId = 0;
    Hash128 instanceHash;
};

struct EnlightenSystemInformation
{
    uint32_t rendererIndex = 0;
    uint32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;
};

struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;
};

// One loaded scene's share: range A its systems, range B its probe sets
// (for lightmaps range A is the run of lightmaps and B stays zero).
struct SceneLightingRange
{
    uint8_t reserved[16] = {};
    int32_t sceneHandle = 0;
    int32_t firstA = 0;
    int32_t countA = 0;
    int32_t firstB = 0;
    int32_t countB = 0;
};

// Low 32 bits: the threshold; high 32 bits: the signed delta.  Indices
// below 0xFFFE and at or above the threshold move by the delta.
uint64_t MakeLightmapRemap(uint32_t threshold, int32_t delta);
uint16_t ApplyLightmapRemap(uint16_t index, uint64_t remap);
constexpr uint64_t kNoLightmapRemap = 0xFFFFFFFFull;

struct EnlightenSceneMapping
{
    std::vector<EnlightenRendererInformation> m_Renderers;
    std::vector<EnlightenSystemInformation> m_Systems;
    std::vector<Hash128> m_Probesets;
    std::vector<SceneLightingRange> m_SceneRanges;
    std::vector<EnlightenSystemAtlasInformation> m_SystemAtlases;
    std::vector<EnlightenTerrainChunksInformation> m_TerrainChunks;
    // (instance id, renderer index), sorted, the lowest index per id.
    std::vector<std::pair<int32_t, int32_t>> m_RendererLookup;

    static void AppendScene(EnlightenSceneMapping& target, int sceneHandle, const EnlightenSceneMapping& source);
    uint64_t RemoveScene(size_t rangeIndex);
    void ResetSceneRanges(int sceneHandle);
    static void CreateSceneRange(int sceneHandle, int systemCount, int probeSetCount, std::vector<SceneLightingRange>& ranges);
    void RebuildRendererLookup();
    // The first range of the scene, or -1.
    int FindSceneRange(int sceneHandle) const;

    const EnlightenRendererInformation* GetFirstRendererOfSystem(int systemIndex) const;
    uint32_t GetSystemRendererCount(int systemIndex) const;
    const EnlightenRendererInformation* GetRendererInformation(int32_t instanceID) const;
    Hash128 GetInputSystemHashOfRenderer(int32_t instanceID) const;
    void CollectRadiositySystemHashes(std::vector<Hash128>& out) const;
    void CollectProbeSetHashes(std::vector<Hash128>& out) const { out = m_Probesets; }
    int FindSystemIndex(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* GetSystem(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlasByHash(const Hash128& inputSystemHash) const;
    bool GetTerrainChunkCounts(const Hash128& inputSystemHash, int& x, int& y) const;
    bool FindTerrainChunks(int32_t terrainInstanceID, int& firstSystem, int& x, int& y) const;
    bool GetTerrainChunkST(int32_t terrainInstanceID, const Hash128& inputSystemHash, float st[4]) const;
    // The record's transform within its system, through the renderer's own
    // realtime lightmap transform when it reports one (null: none).
    static void GetRendererRealtimeLightmapST(const float* rendererST, const EnlightenRendererInformation& record, float out[4]);
};
