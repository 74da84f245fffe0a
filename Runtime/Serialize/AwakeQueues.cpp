#include "Runtime/Serialize/AwakeQueues.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/InstanceIDMap.h"

namespace
{
// Classes with a queue of their own (exact class, not inherited).  Names the
// build does not register are skipped.
const struct
{
    const char* className;
    int queue;
} kExactQueues[] = {
    {"GameObject", 1}, {"Shader", 4}, {"Material", 5}, {"Canvas", 8}, {"Rigidbody", 11}, {"ParticleSystem", 15}, {"Animator", 17},
};

std::unordered_map<const RuntimeTypeRecord*, int> s_ExactQueue;
const RuntimeTypeRecord* s_Transform = nullptr;
const RuntimeTypeRecord* s_Collider = nullptr;
const RuntimeTypeRecord* s_Component = nullptr;
const RuntimeTypeRecord* s_GameManager = nullptr;
const RuntimeTypeRecord* s_Texture = nullptr;

const RuntimeTypeRecord* Numbered(const char* name)
{
    const RuntimeTypeRecord* type = FindTypeByName(name, 0);
    return type != nullptr && type->runtimeTypeIndex != kRuntimeTypeIndexUnset ? type : nullptr;
}

Object* RegisteredObject(int32_t id)
{
    ObjectRegistryLock lock;
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    InstanceIDToObjectMap::iterator it = map->find(id);
    return it != map->end() ? it->value() : nullptr;
}

std::atomic<const AwakeScriptingHooks*> s_ScriptingHooks{nullptr};

bool Derived(const RuntimeTypeRecord* type, const RuntimeTypeRecord* base)
{
    return base != nullptr && type->runtimeTypeIndex != kRuntimeTypeIndexUnset && type->IsDerivedFrom(base);
}
}

void SetAwakeScriptingHooks(const AwakeScriptingHooks* hooks)
{
    s_ScriptingHooks.store(hooks, std::memory_order_release);
}

void AwakeFromLoadWithoutScriptingContext(Object& object, int mode)
{
    const AwakeScriptingHooks* hooks = s_ScriptingHooks.load(std::memory_order_acquire);
    if (hooks == nullptr || hooks->getContext == nullptr || hooks->setContext == nullptr)
    {
        object.AwakeFromLoad(mode);
        return;
    }
    void* first = nullptr;
    void* second = nullptr;
    hooks->getContext(&first, &second);
    hooks->setContext(nullptr, nullptr);
    object.AwakeFromLoad(mode);
    hooks->setContext(first, second);
}

void InitializeAwakeQueueTable()
{
    s_ExactQueue.clear();
    for (const auto& entry : kExactQueues)
        if (const RuntimeTypeRecord* type = Numbered(entry.className))
            s_ExactQueue[type] = entry.queue;
    s_Transform = Numbered("Transform");
    s_Collider = Numbered("Collider");
    s_Component = Numbered("Component");
    s_GameManager = Numbered("GameManager");
    s_Texture = Numbered("Texture");
}

int GetAwakeQueueIndex(const RuntimeTypeRecord* type)
{
    if (type == nullptr)
        return 7;
    auto it = s_ExactQueue.find(type);
    if (it != s_ExactQueue.end())
        return it->second;
    if (Derived(type, s_Transform))
        return 2;
    if (HasManagedHostAttribute(type))
        return 20;
    if (Derived(type, s_Collider))
        return 13;
    if (Derived(type, s_Component))
        return 16;
    if (Derived(type, s_GameManager))
        return 0;
    if (Derived(type, s_Texture))
        return 3;
    return 7;
}

void AwakeQueues::Reserve(size_t count)
{
    for (int i = 1; i < kAwakeQueueCount; ++i)
        m_Queues[i].reserve(count);
}

void AwakeQueues::Add(Object* object)
{
    const RuntimeTypeRecord* type = object->GetType();
    m_Queues[GetAwakeQueueIndex(type)].push_back({object, object->GetInstanceID(), type});
}

void AwakeQueues::RegisterAll()
{
    ObjectRegistryLock lock;
    for (std::vector<Item>& queue : m_Queues)
        for (Item& item : queue)
            Object::SetTypeIndexAndRegister(item.object);
}

void AwakeQueues::RepairLoadedLinks(bool outsideMustBeLive)
{
    std::vector<Object*> objects;
    for (const std::vector<Item>& queue : m_Queues)
        for (const Item& item : queue)
            objects.push_back(item.object);
    RepairLoadedObjectLinks(objects, outsideMustBeLive);
}

void AwakeQueues::AwakeAllSorted(int mode)
{
    for (int q = 0; q < kAwakeQueueCount; ++q)
    {
        std::vector<Item>& queue = m_Queues[q];
        std::sort(queue.begin(), queue.end(), [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
        uint32_t savedGuard = 0;
        if (q == 1)
            savedGuard = SetObjectCallbackGuardFlags(4);
        for (const Item& item : queue)
        {
            // An earlier awake may have destroyed it.
            Object* object = RegisteredObject(item.instanceID);
            if (object == nullptr)
                continue;
            if (mode == 3 && q == 1)
                static_cast<GameObject*>(object)->ResetActiveCache();
            AwakeFromLoadWithoutScriptingContext(*object, mode);
        }
        if (q == 1)
            SetObjectCallbackGuardFlags(savedGuard);
    }
}

void AwakeQueues::AwakeAllForInstantiation(int mode)
{
    const AwakeScriptingHooks* hooks = s_ScriptingHooks.load(std::memory_order_acquire);
    std::vector<Item>& scripts = m_Queues[kAwakeQueueCount - 1];
    if (hooks != nullptr && hooks->executionOrder != nullptr)
    {
        // The orders are read once: a script's order cannot change mid-sort.
        std::vector<std::pair<int32_t, Item>> keyed;
        keyed.reserve(scripts.size());
        for (const Item& item : scripts)
            keyed.emplace_back(hooks->executionOrder(item.instanceID, item.type), item);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second.instanceID > b.second.instanceID;
        });
        for (size_t i = 0; i < keyed.size(); ++i)
            scripts[i] = keyed[i].second;
    }
    else
        std::stable_sort(scripts.begin(), scripts.end(), [](const Item& a, const Item& b) { return a.instanceID > b.instanceID; });
    for (std::vector<Item>& queue : m_Queues)
        for (const Item& item : queue)
            if (Object* object = RegisteredObject(item.instanceID))
                AwakeFromLoadWithoutScriptingContext(*object, mode);
}

void AwakeQueues::RebuildRootTransformHierarchies()
{
    const TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
    if (hierarchy == nullptr || hierarchy->isRootTransform == nullptr || hierarchy->rebuildHierarchy == nullptr)
        return;
    for (const Item& item : m_Queues[2])
        if (Object* object = RegisteredObject(item.instanceID))
        {
            Zeruz::Component* transform = static_cast<Zeruz::Component*>(object);
            if (hierarchy->isRootTransform(transform))
                hierarchy->rebuildHierarchy(transform);
        }
}

void AwakeQueues::Clear()
{
    for (std::vector<Item>& queue : m_Queues)
        queue.clear();
}
