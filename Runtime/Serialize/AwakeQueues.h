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
    void AwakeAllSorted(int mode);
    void Clear();
    const std::vector<Item>& Queue(int index) const { return m_Queues[index]; }

private:
    std::vector<Item> m_Queues[kAwakeQueueCount];
};

// The awake queue of a scene load, as the scene events hand it on.
class AwakeFromLoadQueue : public AwakeQueues
{
};
