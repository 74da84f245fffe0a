// The fixed-index table of manager objects: 24 slots, 0-19 project-wide and
// 20-23 per scene, each with the class it must hold.  Written on the main
// thread at start-up, on scene changes and on destruction; read without a
// lock.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Strings/String.h"

enum ManagerContextIndex : int
{
    kPlayerSettings = 0,
    kInputManager = 1,
    kTagManager = 2,
    kAudioManager = 3,
    kScriptMapper = 4,
    kMonoManager = 5,
    kGraphicsSettings = 6,
    kTimeManager = 7,
    kDelayedCallManager = 8,
    kPhysicsManager = 9,
    kBuildSettings = 10,
    kQualitySettings = 11,
    kResourceManager = 12,
    kNavMeshProjectSettings = 13,
    kPhysics2DSettings = 14,
    kClusterInputManager = 15,
    kRuntimeInitializeOnLoadManager = 16,
    kZeruzConnectSettings = 17,
    kStreamingManager = 18,
    kVFXManager = 19,
    kGlobalManagerSlotCount = 20,
    kOcclusionCullingSettings = 20,
    kRenderSettings = 21,
    kLightmapSettings = 22,
    kNavMeshSettings = 23,
    kManagerCount = 24,
};

struct ManagerContext
{
    Object* managers[kManagerCount];
    const RuntimeTypeRecord* classes[kManagerCount];
};

ManagerContext& GetManagerContext();
Object* GetManagerFromContext(int index);
Object* GetManagerPtrFromContext(int index);
bool IsManagerAvailable(int index);
void SetManagerPtrInContext(int index, Object* manager);
// The class name each slot must hold.
const char* GetManagerClassName(int index);
void FillManagerClassTable();

// The persistent manager's side of start-up loading, installed when it
// exists: the instance id of (file path, local id), bulk loading of ids, and
// loading a whole file (false on failure); the preload data's asset ids.
struct GlobalManagerLoadHooks
{
    int32_t (*getInstanceIDFromPathAndLocalID)(const char* path, int64_t localID) = nullptr;
    void (*loadObjects)(const int32_t* ids, size_t count) = nullptr;
    bool (*loadFileCompletely)(const char* path) = nullptr;
    const RuntimeTypeRecord* preloadDataType = nullptr;
    void (*getPreloadDataAssets)(Object* preloadData, std::vector<int32_t>& out) = nullptr;
};
void SetGlobalManagerLoadHooks(const GlobalManagerLoadHooks* hooks);

// Error texts; empty on success.
core::string LoadGlobalManagersNoGraphics(const char* path);
core::string LoadGlobalManagersAndPreloadData(const char* path, const char* preloadDataPath, int mask);
