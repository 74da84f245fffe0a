// The owner of every serialized file objects are read from, and of the map
// between instance IDs and places on disk (file slot, local path ID).  Files
// open on first use; objects are produced and read on whichever thread asks
// (the loading thread or the main thread), kept in a pending table, and
// integrated (registered and awoken in class order) on the main thread.
//
// Locks, always taken in this order and released the other way:
//   stream mutex (slots, tables, remapper, path maps)
//   < integration mutex (pending table)
//   < object registry lock (only briefly, inside).
// Every locking operation takes the flags of the locks its caller holds.
#pragma once
#include <cstdint>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Serialize/AwakeQueues.h"

class Object;
class SerializedFile;
class TypeTree;
struct RuntimeTypeRecord;

enum PersistentLockFlags : int
{
    kPersistentNoLocks = 0,
    kPersistentStreamLock = 1,
    kPersistentIntegrationLock = 2,
    kPersistentAllLocks = 3,
};

// Instance IDs of objects from files: positive even numbers upward from 2.
class InstanceIDRemapper
{
public:
    // When n more IDs do not fit, the overflow is fatal: every later object
    // would share an ID with another or get none.  False only when the fatal
    // hook returns (tests).
    bool ReserveInstanceIDs(int64_t n);
    // 0 for slot -1 (or after the fatal overflow, when its hook returns).
    int32_t GetOrCreateInstanceID(int slot, int64_t localID);
    bool InstanceIDToLocalIdentifier(int32_t id, int& slot, int64_t& localID) const;
    void RemoveInstanceID(int32_t id);
    // Reserves one contiguous range for local IDs 0..maxLocalID of one file:
    // ID = start + 2 x local ID.  False, reserving nothing, when the range
    // does not fit: the local IDs come from the file, so a file asking for
    // more than is left is refused rather than ending the process.
    bool BeginPreallocatedRange(int slot, int64_t maxLocalID);
    void EndPreallocatedRange();
    int32_t GetPreallocatedStart() const { return m_PreallocatedStart; }
    int32_t GetHighestInstanceID() const { return m_Highest; }
    // Tests only: where the counter stands.
    void SetHighestInstanceID(int32_t highest) { m_Highest = highest; }

private:
    bool InRange(int slot, int64_t localID) const;
    std::map<std::pair<int, int64_t>, int32_t> m_ByIdentifier;
    std::map<int32_t, std::pair<int, int64_t>> m_ByInstanceID;
    int32_t m_Highest = 0;
    int32_t m_PreallocatedStart = 0;
    int32_t m_PreallocatedEnd = 0;
    int64_t m_PreallocatedMaxLocalID = -1;
    int m_PreallocatedSlot = -1;
};

struct PendingObject
{
    int32_t instanceID = 0;
    const TypeTree* storedTypeTree = nullptr;
    Object* object = nullptr;
    bool typeTreeUsed = false;
    bool readComplete = false;
    bool requested = false;
};

// Progress of a loading operation: an optional output, a scale, counts and
// callbacks called with each object read.
struct LoadProgress
{
    float* output = nullptr;
    float scale = 1.0f;
    int total = 0;
    int done = 0;
    std::vector<std::pair<void (*)(void*, Object*), void*>> callbacks;
    void Advance(Object* object);
};

// LoadFileCompletely flags.
enum : int
{
    kLoadFileAllocateRange = 1,      // one fixed ID range; objects not persistent
    kLoadFilePreallocateReferences = 2,
};

class PersistentManager
{
public:
    PersistentManager();
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // Paths.
    int InsertPathName(const std::string& path, bool create);
    virtual std::string PathIDToPathName(int slot) const = 0;
    // The folder relative paths (and every path a file refers to) resolve in.
    void SetDataFolder(const std::string& folder);
    void SetPathRemap(const std::string& path, const std::string& target);
    std::string RemapToAbsolutePath(const std::string& path) const;
    void RetainPath(const std::string& path);
    bool IsPathRetained(const std::string& path) const;

    // Files.
    SerializedFile* GetSerializedFile(int slot, int lockFlags = 0);
    SerializedFile* GetSerializedFileAtPath(const std::string& path, int lockFlags = 0);
    void UnloadStream(const std::string& path, bool destroyDestroyedList);
    void UnloadNonDirtyStreams();

    // Identifiers.
    int32_t GetInstanceIDFromPathAndLocalID(const std::string& path, int64_t localID);
    bool InstanceIDToLocalIdentifier(int32_t id, int& slot, int64_t& localID);
    int32_t FileIDToInstanceID(int32_t fileID, int64_t pathID, int referringSlot = -1, int lockFlags = 0);
    void InstanceIDToFileID(int32_t id, int32_t& fileID, int64_t& pathID);
    void SetActiveWriteSlot(int slot) { m_ActiveWriteSlot = slot; }
    const RuntimeTypeRecord* GetStoredTypeForInstanceID(int32_t id);
    bool IsObjectAvailable(int32_t id);
    void GetLoadableObjectsAtPath(const std::string& path, std::vector<int64_t>& localIDs, std::vector<const RuntimeTypeRecord*>* classes);
    // Mode 1 also keeps the object from ever loading again.
    void MakeObjectUnpersistent(int32_t id, int mode);
    InstanceIDRemapper& GetRemapper() { return m_Remapper; }

    // Loading.
    Object* LoadObject(int32_t id);
    void LoadObjects(int32_t* ids, int count, LoadProgress* progress, bool sortByPlace, int lockFlags = 0);
    // True on error (the file cannot be opened).  count -1 loads every
    // loadable object; instanceIDs receives each object's ID when given.
    bool LoadFileCompletely(const std::string& path, const int64_t* localIDs, int32_t* instanceIDs, int count, int flags,
        LoadProgress* progress, int lockFlags = 0);
    // Reads all objects of the file and integrates them (main thread).
    bool LoadFileCompletely(const std::string& path);
    bool ReloadFromDisk(Object* object);
    Object* PreallocateObject(int32_t id, int lockFlags = 0);
    Object* FindReadCompleteObject(int32_t id);
    bool FindPendingObject(int32_t id, int lockFlags = 0);
    void LoadAndIntegrateAllPending(int lockFlags = 0);
    void IntegrateAllPending(int lockFlags = 0);

    // Hand-over from the loading thread to the main thread.
    bool TryLockIntegrationMutex();
    void CopyPendingObjectsToQueue(std::vector<int32_t>& target, int lockFlags = 0);
    // The caller holds the integration mutex (TryLockIntegrationMutex); it is
    // released here before the object is awoken.
    Object* IntegrateObjectAndUnlockIntegrationMutex(int32_t id);
    void ExtractPendingObjects(const int32_t* ids, int count, AwakeQueues& queues, int lockFlags = 0);

    // Called (on the reading thread) after an object without a script is
    // produced from a file; a managed object it answers becomes the
    // object's wrapper.  None unless a scripting host installs one.
    typedef void* (*ObjectCreatedCallback)(void* userData, Object* object);
    void SetObjectCreatedCallback(ObjectCreatedCallback callback, void* userData);

    void Lock(int lockFlags);
    void Unlock(int lockFlags);
    void SetAbortLoading(bool abort) { m_AbortLoading.store(abort, std::memory_order_relaxed); }
    size_t GetPendingCount();
    size_t GetSlotCount();

protected:
    virtual int InsertPathNameInternal(const std::string& path, bool create) = 0;

private:
    struct StreamSlot
    {
        SerializedFile* file = nullptr;
        std::vector<int64_t>* destroyedLocalIDs = nullptr;
    };
    friend class PathNamePersistentManager;
    class ScopedLock;

    void AddSlot();
    void CloseSlot(int slot, bool freeDestroyed);
    SerializedFile* GetSerializedFileIfObjectAvailable(int slot, int64_t localID);
    Object* ProduceObjectFromFile(SerializedFile& file, int slot, int64_t localID, int32_t id, int lockFlags);
    Object* LoadAndReadObject(int32_t id, int slot, int64_t localID, SerializedFile* file, bool persistent, int lockFlags);
    void LoadRemainingPendingObjects(int lockFlags);
    void AwakeObject(Object* object);

    std::vector<StreamSlot> m_Streams;
    std::vector<std::map<int, int>> m_GlobalToLocal;
    std::vector<std::map<int, int>> m_LocalToGlobal;
    InstanceIDRemapper m_Remapper;
    std::map<std::string, std::string> m_PathRemaps;
    std::string m_DataFolder;
    int m_ActiveReadSlot = -1;
    int m_ActiveWriteSlot = -1;
    std::set<std::string> m_RetainedPaths;
    std::unordered_map<int32_t, PendingObject> m_Pending;
    std::recursive_mutex m_StreamMutex;
    std::recursive_mutex m_IntegrationMutex;
    mutable std::recursive_mutex m_PathMutex;
    bool m_PreallocateReferences = false;
    ObjectCreatedCallback m_ObjectCreatedCallback = nullptr;
    void* m_CallbackUserData = nullptr;
    std::atomic<bool> m_AbortLoading{false};
};

class PathNamePersistentManager : public PersistentManager
{
public:
    std::string PathIDToPathName(int slot) const override;

protected:
    int InsertPathNameInternal(const std::string& path, bool create) override;

private:
    std::map<std::string, int> m_PathToSlot;
    std::vector<std::string> m_Paths;
};

// The one manager of the process (null before it is created).
PersistentManager* GetPersistentManagerPtr();
PersistentManager& GetPersistentManager();
// Creates the manager, fills the stored-value conversion table and installs
// the manager's hooks in the object model and the transfer kinds.
void CreatePersistentManager(const std::string& dataFolder);
void DestroyPersistentManager();

// Whether a path stored in a file stays inside the data folder: relative,
// and without ".." components.
bool IsContainedDataPath(const std::string& path);
