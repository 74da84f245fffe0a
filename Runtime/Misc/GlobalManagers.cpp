#include "Runtime/Misc/GlobalManagers.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
PlayerGlobalManager* g_Managers[kGlobalManagerCount];
bool g_FirstLoaded = false;
int g_LoadedScenes = 0;

std::string FailedToLoad(const char* path, int index)
{
    char text[2048];
    snprintf(text, sizeof(text),
             "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor "
             "and platform support versions.",
             path != nullptr ? path : "", index);
    return text;
}

// Found through the file system, so a copy in the player-data archive
// counts; a folder under the name does not.
bool ReadableFile(const char* path)
{
    return path != nullptr && FileExists(core::string(path));
}
}

PlayerGlobalManager* GetGlobalManagerSlot(int index)
{
    return index >= 0 && index < kGlobalManagerCount ? g_Managers[index] : nullptr;
}

void SetGlobalManagerSlot(int index, PlayerGlobalManager* manager)
{
    if (index < 0 || index >= kGlobalManagerCount)
    {
        delete manager;
        return;
    }
    if (g_Managers[index] != manager)
        delete g_Managers[index];
    g_Managers[index] = manager;
}

std::string LoadFirstGlobalManagers(const char* path)
{
    // Indices 0, 1, 10, 6, 11, 16 in this order, through the object model's
    // manager table; each must hold its slot's class.
    const core::string error = LoadGlobalManagersNoGraphics(path);
    if (!error.empty())
        return error.c_str();
    // Data of an engine older than this player reads is refused.
    const BuildSettings* build = GetBuildSettingsPtr();
    if (build != nullptr && build->IsIncompatible())
        return "Incompatible build settings.";
    g_FirstLoaded = true;
    return std::string();
}

std::string LoadRemainingGlobalManagers(const char* path, const char* assetsPath, int index)
{
    if (!ReadableFile(path))
        return FailedToLoad(path, kTimeManagerManager);
    // The other project-wide managers the file holds (local ID = slot + 1)
    // whose classes this build has, then the preload data and the assets of
    // the managers' companion file.
    const core::string error = LoadGlobalManagersAndPreloadData(path, assetsPath, index);
    if (!error.empty())
        return error.c_str();
    if (g_Managers[kTimeManagerManager] == nullptr)
    {
        TimeManager* time = new TimeManager();
        time->Reset();
        // The stored settings of slot 7, when the file has them.
        if (const TimeManagerSettings* stored = dynamic_cast<const TimeManagerSettings*>(GetManagerFromContext(kTimeManager)))
            time->SetStoredSettings(stored->m_FixedTimestep, stored->m_MaximumAllowedTimestep, stored->m_TimeScale, stored->m_MaximumParticleTimestep);
        time->CheckConsistency();
        time->AwakeFromLoad();
        SetGlobalManagerSlot(kTimeManagerManager, time);
    }
    return std::string();
}

bool AreFirstGlobalManagersLoaded()
{
    return g_FirstLoaded;
}

void DestroyGlobalManagers()
{
    for (int i = kGlobalManagerCount - 1; i >= 0; --i)
        SetGlobalManagerSlot(i, nullptr);
    // The loaded manager objects, slots 23 down to 1, then slot 0.
    for (int i = kManagerCount - 1; i >= 0; --i)
    {
        Object* manager = GetManagerFromContext(i);
        SetManagerPtrInContext(i, nullptr);
        if (manager != nullptr)
            DestroySingleObject(manager);
    }
    g_FirstLoaded = false;
}

bool UpdatePreloadOperations()
{
    PreloadManager& preload = GetPreloadManager();
    preload.UpdatePreloading();
    return !preload.IsLoadingOrQueued();
}

void NoteLevelLoaded()
{
    ++g_LoadedScenes;
}

int GetLoadedSceneCount()
{
    return g_LoadedScenes;
}
