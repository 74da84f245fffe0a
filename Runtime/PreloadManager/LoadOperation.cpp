/*
 * Splits object loading between two threads. Perform has the persistent manager read the requested
 * IDs on the loading thread and pushes whatever stays pending into the object queue; time-sliced
 * steps on the main thread then integrate those IDs one by one. The unused-asset operation has the
 * same two halves, closing streams first and sweeping objects later through a replaceable
 * function.
 */
#include "Runtime/PreloadManager/LoadOperation.h"

#include <chrono>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GameCode/UnloadUnusedAssets.h"
#include "Runtime/PreloadManager/PreloadManager.h"

namespace
{
void DefaultSweep(bool unloadFlag, bool secondFlag)
{
    UnloadUnusedAssets(unloadFlag, secondFlag);
}
// Stays non-null, because the setter turns null into the default; the operation calls it without a
// check.
UnusedAssetSweep s_Sweep = &DefaultSweep;

double ElapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

void SetUnusedAssetSweep(UnusedAssetSweep sweep)
{
    s_Sweep = sweep != nullptr ? sweep : &DefaultSweep;
}

LoadOperation::LoadOperation(MemLabelId label) : PreloadManagerOperation(label)
{
    // The record keeps a raw pointer to this operation but is its member, so the callback goes
    // away with it.
    m_LoadProgress.callbacks.push_back({&LoadOperation::OnObjectLoaded, this});
}

LoadOperation::~LoadOperation() = default;

void LoadOperation::OnObjectLoaded(void* userData, Object*)
{
    // Loading thread: the progress record is this operation's own.
    LoadOperation* self = static_cast<LoadOperation*>(userData);
    const LoadProgress& p = self->m_LoadProgress;
    // With scale 0.9, 50 objects done of 200 give 0.225. A total of zero goes straight to the
    // scale and avoids dividing by zero.
    self->SetProgress(p.total == 0 ? p.scale : static_cast<float>(p.done) * p.scale / static_cast<float>(p.total));
}

void LoadOperation::ResetLoadProgress(float scale, int total)
{
    m_LoadProgress.output = nullptr;
    m_LoadProgress.scale = scale;
    m_LoadProgress.total = total;
    m_LoadProgress.done = 0;
}

void LoadOperation::QueuePendingObjects(int lockFlags)
{
    std::vector<int32_t> ids;
    GetPersistentManager().CopyPendingObjectsToQueue(ids, lockFlags);
    for (int32_t id : ids)
        m_ObjectQueue.Push(id);
}

void LoadOperation::Perform()
{
    PersistentManager& pm = GetPersistentManager();
    ResetLoadProgress(0.9f, static_cast<int>(m_InstanceIDs.size()));
    if (!m_InstanceIDs.empty())
        pm.LoadObjects(m_InstanceIDs.data(), static_cast<int>(m_InstanceIDs.size()), &m_LoadProgress, !m_KeepOrder);
    QueuePendingObjects(0);
    m_InstanceIDs.clear();
    SetProgress(1.0f);
}

bool LoadOperation::DrainObjectQueue(int budgetMs)
{
    PersistentManager& pm = GetPersistentManager();
    const auto start = std::chrono::steady_clock::now();
    // The time is checked before each object, so one slow object can overrun the budget, and a
    // budget of zero integrates nothing.
    while (ElapsedMs(start) < budgetMs)
    {
        int32_t id = 0;
        if (!m_ObjectQueue.Peek(id))
            break;
        // The loading thread holds the pending table: try again next step.
        if (!pm.TryLockIntegrationMutex())
            return false;
        pm.IntegrateObjectAndUnlockIntegrationMutex(id);
        // The ID is consumed after it was integrated; when the lock attempt fails it stays at the
        // head for the next step.
        m_ObjectQueue.Consume();
    }
    // Empty means that everything published so far was integrated. Perform may still push more,
    // which is why the manager also looks at the operation's state.
    return m_ObjectQueue.IsEmpty();
}

bool LoadOperation::IntegrateTimeSliced(int budgetMs)
{
    return DrainObjectQueue(budgetMs);
}

void LoadOperation::IntegrateMainThread()
{
    // Freeing needs a finished writer: the manager gets here after it has seen the performed
    // state.
    FreeQueues();
}

LoadResourceOperation::LoadResourceOperation() : LoadOperation(kMemFile)
{
    SetKeepOrder(false);
}

UnloadUnusedAssetsOperation::UnloadUnusedAssetsOperation(bool unloadFlag, bool secondFlag)
    : PreloadManagerOperation(kMemDefault), m_UnloadFlag(unloadFlag), m_SecondFlag(secondFlag)
{
}

UnloadUnusedAssetsOperation* UnloadUnusedAssetsOperation::Create(bool unloadFlag, bool secondFlag)
{
    return ZERUZ_NEW(UnloadUnusedAssetsOperation, kMemDefault, unloadFlag, secondFlag);
}

void UnloadUnusedAssetsOperation::Perform()
{
    if (PersistentManager* pm = GetPersistentManagerPtr())
        pm->UnloadNonDirtyStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    s_Sweep(m_UnloadFlag, m_SecondFlag);
    SetProgress(1.0f);
}

UnloadUnusedAssetsOperation* UnloadUnusedAssetsAsync(bool unloadFlag, bool secondFlag)
{
    UnloadUnusedAssetsOperation* operation = UnloadUnusedAssetsOperation::Create(unloadFlag, secondFlag);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}
