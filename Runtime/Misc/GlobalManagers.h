// The global manager table as start-up, shutdown and the frame steps need it
// until the object model and the serialized-file layer exist: 24 slots, the
// first 20 for the project-wide managers, filled by the two loading stages
// of start-up and emptied in reverse order at shutdown.
#pragma once
#include <string>

enum GlobalManagerIndex
{
    kPlayerSettingsManager = 0,
    kInputManagerManager = 1,
    kMonoManagerManager = 5,
    kGraphicsSettingsManager = 6,
    kTimeManagerManager = 7,
    kDelayedCallManagerManager = 8,
    kPhysicsManagerManager = 9,
    kBuildSettingsManager = 10,
    kQualitySettingsManager = 11,
    kRuntimeInitializeOnLoadManagerManager = 16,
    kGlobalManagerCount = 24,
};

// Base of the project-wide managers held in the table.
class PlayerGlobalManager
{
public:
    virtual ~PlayerGlobalManager() = default;
    virtual const char* GetTypeName() const = 0;
    // Defaults of a fresh manager, range checks of loaded values, and the
    // set-up once the values are final.
    virtual void Reset() {}
    virtual void CheckConsistency() {}
    virtual void AwakeFromLoad() {}
};

// Null for an index outside 0-23 or an empty slot.
PlayerGlobalManager* GetGlobalManagerSlot(int index);
// Stores a manager (the table owns it from then on); a manager already in
// the slot is deleted first.
void SetGlobalManagerSlot(int index, PlayerGlobalManager* manager);

// Loads the managers of indices 0, 1, 10, 6, 11 and 16 from the file; empty
// on success, otherwise the loader's error text.  Until serialized files
// exist the file is only opened and read to its end: the managers keep the
// defaults the engine starts with.
std::string LoadFirstGlobalManagers(const char* path);
// Loads the other managers (the time manager among them) from the same file,
// then the preload data (local ID 1 of the assets file), its assets and the
// whole assets file; empty on success, else the loader's error text.
std::string LoadRemainingGlobalManagers(const char* path, const char* assetsPath, int index);
// Whether the first managers were loaded.
bool AreFirstGlobalManagersLoaded();
// Deletes the managers in slots 23 down to 1, then slot 0.
void DestroyGlobalManagers();

class LoadSceneOperation;
// Runs the preload manager's per-frame step; true when nothing is left
// loading or queued.
bool UpdatePreloadOperations();
// Scenes whose load finished since start-up.
int GetLoadedSceneCount();
// Counts a finished level load (single and first-scene loads).
void NoteLevelLoaded();
