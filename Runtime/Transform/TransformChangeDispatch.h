// The two registries of systems that mirror transforms: change systems ask
// in a parallel sweep which transforms changed since they last asked;
// hierarchy systems receive structural changes at once through callbacks.
//
// Threads: registration, queueing and dispatch on the main thread; the
// sweep's per-range work and its batch callback run on job workers.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Transform/TransformHierarchy.h"

struct RuntimeTypeRecord;

enum TransformChangeKind : uint32_t
{
    kTransformChangePosition = 0,
    kTransformChangeRotation = 1,
    kTransformChangeScale = 2,
    kTransformChangeRendererMark = 3,
    kTransformChangeParent = 4,
    kTransformChangeSiblingOrder = 5,
    kTransformChangeAnimation = 6,
    kTransformChangeSelf = 7,
    kTransformChangeUnused = 8,
    kTransformChangeKindCount = 9,
};
inline uint32_t KindBit(TransformChangeKind k) { return 1u << k; }

enum HierarchyChangeKind : uint32_t
{
    kHierarchyChangeMovedHierarchy = 1,
    kHierarchyChangeChildren = 2,
    kHierarchyChangeParent = 4,
    kHierarchyChangeDestroyed = 8,
    kHierarchyChangeReplaced = 16,
    kHierarchyChangeReleased = 32,
};

typedef void (*TransformChangedCallback)(void* userData, unsigned jobIndex, const TransformAccess* accesses, const uint64_t* changedMasks, unsigned count);
typedef void (*TransformChangedFinished)(void* userData);
typedef void (*HierarchyChangedCallback)(const TransformAccess* accesses, unsigned count);

enum : unsigned { kTransformChangedBatchSize = 32 };

class TransformChangeDispatch
{
public:
    enum : int { kMaxSystems = 64 };
    TransformChangeDispatch();

    int RegisterSystem(const char* name, uint32_t kinds);
    int RegisterSystemForType(const char* name, const RuntimeTypeRecord* type, uint32_t kinds);
    void UnregisterSystem(int& index);
    void SetSystemInterested(TransformAccess access, int system, bool interested);
    bool IsSystemInterested(TransformAccess access, int system) const;
    uint64_t GetSystemsForKinds(uint32_t kinds) const;
    uint64_t GetKindMask(TransformChangeKind kind) const { return m_KindMasks[kind]; }
    const char* GetSystemName(int index) const { return m_Names[index].c_str(); }

    void QueueHierarchy(TransformHierarchy* h);
    void RemoveHierarchyFromQueue(TransformHierarchy* h);
    size_t GetQueueLength() const { return m_Queue.size(); }
    uint64_t GetPendingSystems() const { return m_PendingSystems; }

    void FindChangedTransforms(uint64_t systems, TransformChangedCallback callback, void* userData, TransformChangedFinished finished);
    size_t GetChangedTransforms(int system, std::vector<TransformAccess>& out);
    size_t GetChangedTransformsWithMasks(uint64_t systems, std::vector<TransformAccess>& out, std::vector<uint64_t>& masks);
    bool ConsumeAnyChanged(uint64_t systems);
    size_t GetChangedUpperBound(uint64_t systems);

    // Interest a class makes its transform or game object have.
    uint64_t GetTypeInterest(uint32_t runtimeTypeIndex) const;
    uint64_t GetTypeInterestSystems() const { return m_TypeInterestSystems; }
    uint64_t GetHasChangedSystemMask() const { return m_HasChangedSystemMask; }
    void SetHasChangedSystem(int index) { m_HasChangedSystemMask = index >= 0 ? (1ull << index) : 0; }
    // Copies the four kind masks a hierarchy caches.
    void CopyKindMasks(TransformHierarchy* h) const;

    // Sweep work on one queued hierarchy; answers whether it stays queued.
    // Public for the jobs of the sweep.
    bool SweepHierarchy(TransformHierarchy* h, uint64_t systems, TransformChangedCallback callback, void* userData, unsigned jobIndex,
        TransformAccess* batch, uint64_t* bits, unsigned& batchCount);

private:
    uint64_t m_PendingSystems = 0;
    std::vector<TransformHierarchy*> m_Queue;
    uint64_t m_KindMasks[kTransformChangeKindCount] = {};
    uint64_t m_RegisteredSystems = 0;
    std::string m_Names[kMaxSystems];
    uint64_t m_TypeInterestSystems = 0;
    std::unordered_map<uint32_t, uint64_t> m_TypeInterest;
    uint64_t m_HasChangedSystemMask = 0;
};

class TransformHierarchyChangeDispatch
{
public:
    enum : int { kMaxSystems = 31 };

    int RegisterSystem(const char* name, uint32_t interest, HierarchyChangedCallback callback);
    int RegisterSystemForType(const char* name, const RuntimeTypeRecord* type, uint32_t interest, HierarchyChangedCallback callback);
    void UnregisterSystem(int& index);
    void SetSystemInterested(TransformAccess access, int system, bool interested);
    bool IsSystemInterested(TransformAccess access, int system) const;

    void DispatchSelfAndChildren(TransformHierarchy* h, int32_t index, uint32_t kind);
    void DispatchSelfAndParents(TransformHierarchy* h, int32_t index, uint32_t kind);
    void DispatchSingle(TransformHierarchy* h, int32_t index, uint32_t kind);

    uint32_t GetTypeInterest(uint32_t runtimeTypeIndex) const;
    uint32_t GetTypeInterestSystems() const { return m_TypeInterestSystems; }

private:
    struct System
    {
        uint32_t interest = 0;
        HierarchyChangedCallback callback = nullptr;
        std::string name;
    };
    uint32_t m_RegisteredSystems = 0;
    System m_Systems[kMaxSystems];
    uint32_t m_TypeInterestSystems = 0;
    std::unordered_map<uint32_t, uint32_t> m_TypeInterest;
};

// The process-wide dispatchers (created at runtime initialisation; tests
// and tools may create them by hand).
void CreateTransformDispatchers();
void DestroyTransformDispatchers();
TransformChangeDispatch* GetTransformChangeDispatch();
TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch();
// Hierarchy systems named by formatting nameFormat with 0, 1, ... count-1,
// into systems (all -1 without the dispatcher); and their unregistration.
void RegisterNumberedHierarchySystems(const char* nameFormat, uint32_t interest, HierarchyChangedCallback callback, int* systems, int count);
void UnregisterHierarchySystems(int* systems, int count);
// The system behind GetHasChanged ("gHasChangedDeprecatedSystem").
int GetHasChangedDeprecatedSystem();
