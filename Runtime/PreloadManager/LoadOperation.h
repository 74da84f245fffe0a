// The operations the preload manager runs: object loads (resources and the
// base of scene loads) and the unused-asset sweep.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Misc/AsyncOperation/AsyncOperation.h"
#include "Runtime/PreloadManager/IntegrationQueue.h"
#include "Runtime/Serialize/PersistentManager.h"

class Object;

// Every operation the preload manager queues.
class PreloadManagerOperation : public AsyncOperation
{
public:
    explicit PreloadManagerOperation(MemLabelId label) : AsyncOperation(label) {}
};

// Loads instance IDs on the loading thread; the objects the loader leaves
// pending travel to the main thread through the object queue and are
// integrated there a few at a time.
class LoadOperation : public PreloadManagerOperation
{
public:
    explicit LoadOperation(MemLabelId label);
    ~LoadOperation() override;

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;
    std::string GetDebugName() const override { return m_DebugName; }

    // Main thread, before queueing.
    std::vector<int32_t>& GetInstanceIDs() { return m_InstanceIDs; }
    void SetKeepOrder(bool keep) { m_KeepOrder = keep; }
    void SetDebugName(const std::string& name) { m_DebugName = name; }

protected:
    // Progress climbs to scale as the loader reads objects.
    void ResetLoadProgress(float scale, int total);
    LoadProgress& GetLoadProgress() { return m_LoadProgress; }
    // The pending objects' IDs, in awake-queue order, into the object queue.
    void QueuePendingObjects(int lockFlags);
    bool DrainObjectQueue(int budgetMs);
    void FreeQueues() { m_ObjectQueue.Free(); }

private:
    static void OnObjectLoaded(void* userData, Object* object);

    std::vector<int32_t> m_InstanceIDs;
    bool m_KeepOrder = true;
    IntegrationQueue<int32_t> m_ObjectQueue;
    LoadProgress m_LoadProgress;
    std::string m_DebugName;
};

class LoadResourceOperation : public LoadOperation
{
public:
    LoadResourceOperation();
};

// Closes unused serialized files on the loading thread, then sweeps unused
// objects on the main thread; nothing else loads until it has been swept.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    UnloadUnusedAssetsOperation(bool unloadFlag, bool secondFlag);
    static UnloadUnusedAssetsOperation* Create(bool unloadFlag, bool secondFlag);

    void Perform() override;
    void IntegrateMainThread() override;
    bool AllowsLoadingAhead() const override { return false; }

private:
    bool m_UnloadFlag;
    bool m_SecondFlag;
};
// Queued on the preload manager; the caller owns the returned reference.
UnloadUnusedAssetsOperation* UnloadUnusedAssetsAsync(bool unloadFlag, bool secondFlag);

// The sweep itself, (unload flag, second flag); by default the engine's
// unused-asset collection.  Tests may replace it.
typedef void (*UnusedAssetSweep)(bool unloadFlag, bool secondFlag);
void SetUnusedAssetSweep(UnusedAssetSweep sweep);
