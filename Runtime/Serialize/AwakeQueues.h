// The 21 queues in which loaded, activated or instantiated objects receive
// AwakeFromLoad: game managers first, then game objects, transforms,
// textures ... and script-backed behaviours last.  An object's queue follows
// from its class (see GetAwakeQueueIndex).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class Object;
struct RuntimeTypeRecord;

enum : int
{
    kAwakeQueueCount = 21,
};

// Fills the per-class table from the registered classes; classes this build
// does not have are skipped.  Called once the types are numbered.
void InitializeAwakeQueueTable();
int GetAwakeQueueIndex(const RuntimeTypeRecord* type);

// What the queues need of the scripting host: a behaviour's execution order
// (its script's, else its class default), and the calling thread's two
// scripting context pointers, which every AwakeFromLoad runs without.
// Without hooks every order is 0 and there is no context to clear.
struct AwakeScriptingHooks
{
    int32_t (*executionOrder)(int32_t instanceID, const RuntimeTypeRecord* type) = nullptr;
    void (*getContext)(void** first, void** second) = nullptr;
    void (*setContext)(void* first, void* second) = nullptr;
};
void SetAwakeScriptingHooks(const AwakeScriptingHooks* hooks);

// AwakeFromLoad(mode) with the thread's scripting context saved, cleared for
// the call and restored afterwards.
void AwakeFromLoadWithoutScriptingContext(Object& object, int mode);

class AwakeQueues
{
public:
    struct Item
    {
        Object* object;
        int32_t instanceID;
        const RuntimeTypeRecord* type;
    };

    void Reserve(size_t count);
    void Add(Object* object);
    // Gives each queued object its type index and registers it, under the
    // object registry lock.
    void RegisterAll();
    // Loaded objects only, before RegisterAll: see RepairLoadedObjectLinks.
    void RepairLoadedLinks(bool outsideMustBeLive);
    void AwakeAllSorted(int mode);
    // Instantiated copies: queue 20 by execution order (equal orders by
    // descending instance ID), every other queue in insertion order; no
    // guard flags and no active-state reset.
    void AwakeAllForInstantiation(int mode);
    // Every queued transform without a parent gets its hierarchy rebuilt.
    void RebuildRootTransformHierarchies();
    void Clear();
    const std::vector<Item>& Queue(int index) const { return m_Queues[index]; }

private:
    std::vector<Item> m_Queues[kAwakeQueueCount];
};

// The awake queue of a scene load, as the scene events hand it on.
class AwakeFromLoadQueue : public AwakeQueues
{
};
