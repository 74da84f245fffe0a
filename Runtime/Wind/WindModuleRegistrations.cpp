// Start-up registrations of the modules whose components this system does
// not have (grid, visual effects, tree rendering, terrain, cloud services):
// their shader property names, memory pools and static records are made at
// static initialisation and released at exit.  Of them only the tree-wind
// state works: its update runs each frame in the wind step.
#include <cmath>
#include <limits>
#include <new>
#include <random>

#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/BlockPool.h"
#include "Runtime/Wind/SpeedTreeWindManager.h"
#include "Runtime/Wind/WindManager.h"

namespace
{
const char* const kTreeWindNames[] = {"_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranch", "_ST_WindBranchTwitch", "_ST_WindBranchWhip",
    "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences", "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble",
    "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple", "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple", "_ST_WindAnimation",
    "_WindEnabled"};
const char* const kTreeNames[] = {"_Cutoff", "_MainTex", "_maxDistanceSqr", "_CameraPosition", "_WaveAndDistance", "_WavingTint", "_CameraRight",
    "_CameraUp"};
const char* const kTerrainNames[] = {"_TerrainTreeLightDirections", "_TerrainTreeLightColors", "_TreeBillboardCameraRight",
    "_TreeBillboardCameraUp", "_TreeBillboardCameraFront", "_TreeBillboardCameraPos", "_TreeBillboardDistances", "_TerrainPatchInstanceData",
    "_TerrainHeightmapRecipSize", "_TerrainHeightmapScale", "_TerrainNormalmapGenSize", "_TerrainTilesScaleOffsets", "_SpecColor", "_Shininess",
    "_TerrainHeightmapTexture", "_TerrainNormalmapTexture", "_Wind", "_WindQuality", "_GlobalWindTime", "_Control", "_DstBlend"};
const char* const kEffectNames[] = {"OnPlay", "OnStop"};

template<size_t N>
void InternNames(const char* const (&names)[N])
{
    for (const char* name : names)
        FastPropertyName interned(name);
}

BlockPool* g_LocalWindPool = nullptr;
BlockPool* g_QuadTreeNodePool = nullptr;
BlockPool* g_QuadTreeBatchedNodePool = nullptr;
BlockPool* g_SharedPool = nullptr;
SpeedTreeWindManager* g_TreeWinds = nullptr;
uint32_t g_FullLayoutHash = 0;
uint32_t g_ReducedLayoutHash = 0;

// The statistics record and generator of the cloud services, read by nothing.
struct CloudServiceStatistics
{
    float values[4];
    int32_t counters[4];
};
CloudServiceStatistics* g_CloudStatistics = nullptr;
std::minstd_rand* g_TerrainRandom = nullptr;
Mutex* g_TerrainMutex = nullptr;

uint32_t LayoutHash(const char* const* vectorNames, int vectorCount, int reserve)
{
    ShaderPropertySheet sheet(kMemTerrain);
    sheet.Reserve(reserve);
    sheet.AddProperty(FastPropertyName("_WindEnabled"), kShaderPropFloat, 1);
    for (int i = 0; i < vectorCount; ++i)
        sheet.AddProperty(FastPropertyName(vectorNames[i]), kShaderPropVector, 1);
    sheet.ComputeHash();
    return sheet.GetLayoutHash();
}

void UpdateTreeWinds()
{
    if (g_TreeWinds == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    g_TreeWinds->Update(time != nullptr ? time->GetCurTime() : 0.0f);
}

void InitModules(void*)
{
    // Grid and visual effects: names only.
    InternNames(kEffectNames);
    // The pool every one of these modules shares.
    g_SharedPool = new BlockPool(kMemPoolAlloc, "MemPoolAlloc", 64, 32768, 16);

    // Trees: names, the tree-wind state and its update.
    InternNames(kTreeNames);
    InternNames(kTreeWindNames);
    g_LocalWindPool = new BlockPool(kMemTerrain, "SpeedTreeLocalWind", static_cast<int>(sizeof(TreeLocalWind)), 32768, 16);
    g_TreeWinds = new SpeedTreeWindManager(&GetWindManager());
    const int wind = FindPlayerLoopSystem("PreUpdate/WindUpdate");
    if (wind >= 0)
        PlayerLoopSlot(wind) = &UpdateTreeWinds;
    // The full set: "_WindEnabled" and the 15 vectors "_ST_WindVector" to
    // "_ST_WindFrondRipple"; the reduced set: the first two and the
    // branch adherences.
    g_FullLayoutHash = LayoutHash(kTreeWindNames, 15, 16);
    const char* const reduced[] = {"_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranchAdherences"};
    g_ReducedLayoutHash = LayoutHash(reduced, 3, 4);

    // Terrain: pools, names and its small state.
    g_QuadTreeNodePool = new BlockPool(kMemTerrain, "QuadTreeNodeRenderer", 64, 32768, 16);
    g_QuadTreeBatchedNodePool = new BlockPool(kMemTerrain, "QuadTreeBatchedNodeRenderer", 64, 32768, 16);
    InternNames(kTerrainNames);
    g_TerrainMutex = new Mutex();
    g_TerrainRandom = new std::minstd_rand(1);

    // Cloud services.
    g_CloudStatistics = new CloudServiceStatistics;
    for (int i = 0; i < 4; ++i)
    {
        g_CloudStatistics->values[i] = std::numeric_limits<float>::quiet_NaN();
        g_CloudStatistics->counters[i] = i < 2 ? -1 : 0;
    }
}

void CleanupModules(void*)
{
    const int wind = FindPlayerLoopSystem("PreUpdate/WindUpdate");
    if (wind >= 0 && PlayerLoopSlot(wind) == &UpdateTreeWinds)
        PlayerLoopSlot(wind) = nullptr;
    delete g_TreeWinds;
    g_TreeWinds = nullptr;
    for (BlockPool** pool : {&g_LocalWindPool, &g_QuadTreeNodePool, &g_QuadTreeBatchedNodePool, &g_SharedPool})
    {
        delete *pool;
        *pool = nullptr;
    }
    delete g_TerrainMutex;
    g_TerrainMutex = nullptr;
    delete g_TerrainRandom;
    g_TerrainRandom = nullptr;
    delete g_CloudStatistics;
    g_CloudStatistics = nullptr;
}

// After the wind manager (order 0).
ZERUZ_STATIC_INITIALIZER(s_AbsentModules, &InitModules, &CleanupModules, 1, nullptr);
}  // namespace

SpeedTreeWindManager* GetSpeedTreeWindManager() { return g_TreeWinds; }
uint32_t GetTreeWindFullLayoutHash() { return g_FullLayoutHash; }
uint32_t GetTreeWindReducedLayoutHash() { return g_ReducedLayoutHash; }
