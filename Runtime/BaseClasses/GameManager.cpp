/*
 * Holds the process-wide table of manager objects by slot index and fills it from data files
 * through installed hooks. FillManagerClassTable has to run before either load function, because
 * both read the expected class of a slot from the same context. LoadGlobalManagersNoGraphics
 * brings in a fixed set and insists on each one, while LoadGlobalManagersAndPreloadData takes a
 * mask and then loads the preload assets. Both report failure as text and success as an empty
 * string.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include <atomic>
#include <vector>

#include "Runtime/Strings/Format.h"

RuntimeTypeRecord GameManager::s_TypeRecord;
RuntimeTypeRecord GlobalGameManager::s_TypeRecord;
RuntimeTypeRecord LevelGameManager::s_TypeRecord;

namespace
{
ManagerContext s_Context;
std::atomic<const GlobalManagerLoadHooks*> s_LoadHooks{nullptr};

// Position is the slot index, so the order must match the slot constants: entry 8 is
// DelayedCallManager, the slot its Instance() reads.
const char* const kManagerClassNames[kManagerCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
    "GraphicsSettings", "TimeManager", "DelayedCallManager", "PhysicsManager", "BuildSettings", "QualitySettings",
    "ResourceManager", "NavMeshProjectSettings", "Physics2DSettings", "ClusterInputManager",
    "RuntimeInitializeOnLoadManager", "ZeruzConnectSettings", "StreamingManager", "VFXManager",
    "OcclusionCullingSettings", "RenderSettings", "LightmapSettings", "NavMeshSettings",
};

bool ValidIndex(int index)
{
    return index >= 0 && index < kManagerCount;
}

Object* LoadManager(const GlobalManagerLoadHooks* hooks, const char* path, int index)
{
    if (hooks == nullptr || hooks->getInstanceIDFromPathAndLocalID == nullptr)
        return nullptr;
    // Slot numbers start at 0 and local IDs at 1, so slot 8 is looked up under local ID 9.
    Object* object = InstanceIDToObject(hooks->getInstanceIDFromPathAndLocalID(path, index + 1));
    return object != nullptr && object->Is<Object>() ? object : nullptr;
}
}

ManagerContext& GetManagerContext()
{
    return s_Context;
}

Object* GetManagerFromContext(int index)
{
    return ValidIndex(index) ? s_Context.managers[index] : nullptr;
}

Object* GetManagerPtrFromContext(int index)
{
    return GetManagerFromContext(index);
}

bool IsManagerAvailable(int index)
{
    return GetManagerFromContext(index) != nullptr;
}

void SetManagerPtrInContext(int index, Object* manager)
{
    if (ValidIndex(index))
        s_Context.managers[index] = manager;
}

const char* GetManagerClassName(int index)
{
    return ValidIndex(index) ? kManagerClassNames[index] : "";
}

void FillManagerClassTable()
{
    for (int i = 0; i < kManagerCount; ++i)
        s_Context.classes[i] = FindTypeByName(kManagerClassNames[i], 0);
}

void GameManager::CleanupBeforeDestroy()
{
    EditorExtension::CleanupBeforeDestroy();
    // Scans the whole table, since nothing stops one manager from sitting in several slots, and a
    // slot left behind would dangle.
    for (int i = 0; i < kManagerCount; ++i)
        if (s_Context.managers[i] == this)
            s_Context.managers[i] = nullptr;
}

void SetGlobalManagerLoadHooks(const GlobalManagerLoadHooks* hooks)
{
    s_LoadHooks.store(hooks, std::memory_order_release);
}

core::string LoadGlobalManagersNoGraphics(const char* path)
{
    static const int kOrder[] = {kPlayerSettings, kInputManager, kBuildSettings, kGraphicsSettings, kQualitySettings, kRuntimeInitializeOnLoadManager};
    const GlobalManagerLoadHooks* hooks = s_LoadHooks.load(std::memory_order_acquire);
    for (int index : kOrder)
    {
        Object* manager = LoadManager(hooks, path, index);
        // Stored before the checks, so a failed load leaves this slot null or holding an object of
        // the wrong class, and the later slots untouched.
        s_Context.managers[index] = manager;
        const RuntimeTypeRecord* required = s_Context.classes[index];
        if (manager == nullptr || required == nullptr || !manager->IsDerivedFromType(required))
            return Format("Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform support versions.",
                kManagerClassNames[index], index);
    }
    return core::string();
}

core::string LoadGlobalManagersAndPreloadData(const char* path, const char* preloadDataPath, int mask)
{
    const GlobalManagerLoadHooks* hooks = s_LoadHooks.load(std::memory_order_acquire);
    // Bit i selects slot i: mask 0x180 loads slots 7 and 8. Slots that are not selected, or have
    // no class, keep their pointer; a selected slot whose load fails becomes null without an
    // error.
    for (int i = 0; i < kGlobalManagerSlotCount; ++i)
        if ((static_cast<uint32_t>(mask) & (1u << i)) != 0 && s_Context.classes[i] != nullptr)
            s_Context.managers[i] = LoadManager(hooks, path, i);

    Object* preload = LoadManager(hooks, preloadDataPath, 0);
    // Null hooks make LoadManager return null, so the first test ends the condition before hooks
    // is dereferenced, and the code below can rely on hooks being set.
    if (preload == nullptr || hooks->preloadDataType == nullptr || !preload->IsDerivedFromType(hooks->preloadDataType))
        return core::string("PreloadData is missing. It should always be there.");
    std::vector<int32_t> assets;
    if (hooks->getPreloadDataAssets != nullptr)
        hooks->getPreloadDataAssets(preload, assets);
    if (hooks->loadObjects != nullptr && !assets.empty())
        hooks->loadObjects(assets.data(), assets.size());
    if (hooks->loadFileCompletely == nullptr || !hooks->loadFileCompletely(preloadDataPath))
        return core::string("PlayerInitEngineGraphics: Loading game manager assets failed");
    return core::string();
}
