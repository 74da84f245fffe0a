/*
 * Keeps the process-wide tables of live objects, one map from instance id to object and one set
 * per class, and runs each object's life from its factory to the freeing of its memory. Production
 * gives an object its id and class index, then files it in both tables, except in the creation
 * modes that put registration off. Destruction goes in a fixed order: event callbacks, removal
 * from the tables, clean-up and wrapper release, destructor. The persistent manager and the
 * scripting side are reached through tables of hooks that may be absent.
 * CreateObjectModelStructures must run before the first registration, as the tables are used
 * without a null test.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectUnregisterCount.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/BlockPool.h"
#include "Runtime/Utilities/InstanceIDMap.h"

RuntimeTypeRecord Object::s_TypeRecord;
RuntimeTypeRecord EditorExtension::s_TypeRecord;
RuntimeTypeRecord NamedObject::s_TypeRecord;

namespace
{
// A hash map used as a set: the object pointer is the key, and the byte stored with it carries no
// information.
typedef open_hash_map<Object*, uint8_t> ObjectSet;

// Never destroyed: objects of other units' statics (the screen manager)
// look objects up from their destructors at process exit.
Mutex& RegistryLock()
{
    // Built at the first call, so static constructors of other units can take the lock whatever
    // order they run in.
    static Mutex* lock = new Mutex();
    return *lock;
}
std::atomic<int64_t> s_NextRuntimeInstanceID{-10};
std::atomic<uint32_t> s_CallbackGuardFlags{0};
std::atomic<bool> s_IsWorldPlaying{true};
// Null means that the structures do not exist; CreateObjectModelStructures and
// DestroyObjectModelStructures both go by this pointer.
InstanceIDToObjectMap* s_IDMap = nullptr;
ObjectSet* s_TypeSets = nullptr;  // kMaxRuntimeTypeIndexCount sets
// True only when the type registry was made here, so that clean-up leaves a registry set up by
// someone else alone.
bool s_OwnsRegistry = false;

// Event nodes come from one pool; destruction may run on another thread than
// the one that added callbacks, so the pool has a lock of its own.
std::mutex s_EventPoolLock;
// Made when the first event callback is added, and null until then.
BlockPool* s_EventPool = nullptr;

std::atomic<const ScriptingObjectHooks*> s_ScriptingHooks{nullptr};
std::atomic<const PersistentObjectHooks*> s_PersistentHooks{nullptr};

// All ones in the 11-bit class index, bits 21 to 31 of the flag word. The Object constructor
// stores it with 0xFFE00000, so a new object has no usable index until production or registration
// sets one.
enum : uint32_t { kTypeIndexBitsUnset = 0x7FFu };

// Clamps the index to what 11 bits can hold: 5 stays 5, while 3000 becomes 0x7FF. Without the
// clamp, the shift by 21 would drop the high bits and the object would pass for another class.
uint32_t FlagTypeIndex(const RuntimeTypeRecord* type)
{
    const uint32_t index = type->runtimeTypeIndex;
    return index < kTypeIndexBitsUnset ? index : kTypeIndexBitsUnset;
}

// Answers raw pool memory: no constructor runs, so the caller has to fill in every field.
ObjectEventNode* AllocateEventNode()
{
    std::lock_guard<std::mutex> guard(s_EventPoolLock);
    if (s_EventPool == nullptr)
        s_EventPool = ZERUZ_NEW(BlockPool, kMemBaseObject, kMemBaseObject, "EventManager", 32, 4096, 16);
    return static_cast<ObjectEventNode*>(s_EventPool->AllocateBlock());
}

// Drops one reference. fetch_sub answers the count before the subtraction, so 1 means that this
// was the last one and the node goes back to the pool. The pool lock is taken only for that last
// step.
void ReleaseEventNode(ObjectEventNode* node)
{
    if (node->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    node->~ObjectEventNode();
    std::lock_guard<std::mutex> guard(s_EventPoolLock);
    s_EventPool->Deallocate(node);
}

void InitializeObjectUnit(void*)
{
    CreateObjectModelStructures();
}

void CleanupObjectUnit(void*)
{
    DestroyObjectModelStructures();
}
}

ZERUZ_STATIC_INITIALIZER(s_ObjectUnit, InitializeObjectUnit, CleanupObjectUnit, 0, nullptr);

void CreateObjectModelStructures()
{
    // A second call does nothing, so a program may create the structures by hand as well as
    // through the start-up record.
    if (s_IDMap != nullptr)
        return;
    if (GetRuntimeTypeRegistry() == nullptr)
    {
        SetRuntimeTypeRegistry(ZERUZ_NEW(RuntimeTypeRegistry, kMemBaseObject, kMemBaseObject));
        s_OwnsRegistry = true;
    }
    s_IDMap = ZERUZ_NEW(InstanceIDToObjectMap, kMemBaseObject, kMemBaseObject);
    // One block holds all the sets. Each set is constructed in place, and so must be destroyed one
    // by one before the block is freed.
    s_TypeSets = static_cast<ObjectSet*>(ZERUZ_MALLOC(kMemBaseObject, sizeof(ObjectSet) * kMaxRuntimeTypeIndexCount));
    for (int i = 0; i < kMaxRuntimeTypeIndexCount; ++i)
        new (&s_TypeSets[i]) ObjectSet(kMemHashMap);
    // Makes the map known outside this unit; the same pointer is withdrawn before the map is
    // deleted.
    SetInstanceIDToObjectMap(s_IDMap);
    // Object is the root, so it has no base, and it is abstract without a factory: Produce answers
    // null for it.
    RegisterObjectClass(&Object::s_TypeRecord, {"Object", "", 0, nullptr, true, false}, nullptr, sizeof(Object), "Core");
}

// Frees the tables but not the objects still listed in them. Objects have to be unregistered
// before this runs, because UnregisterInstance uses the map without a null test.
void DestroyObjectModelStructures()
{
    if (s_IDMap == nullptr)
        return;
    SetInstanceIDToObjectMap(nullptr);
    ZERUZ_DELETE(s_IDMap, kMemBaseObject);
    s_IDMap = nullptr;
    for (int i = 0; i < kMaxRuntimeTypeIndexCount; ++i)
        s_TypeSets[i].~ObjectSet();
    ZERUZ_FREE(kMemBaseObject, s_TypeSets);
    s_TypeSets = nullptr;
    {
        std::lock_guard<std::mutex> guard(s_EventPoolLock);
        ZERUZ_DELETE(s_EventPool, kMemBaseObject);
        s_EventPool = nullptr;
    }
    if (s_OwnsRegistry)
    {
        RuntimeTypeRegistry* registry = GetRuntimeTypeRegistry();
        SetRuntimeTypeRegistry(nullptr);
        ZERUZ_DELETE(registry, kMemBaseObject);
        s_OwnsRegistry = false;
    }
}

bool AreObjectModelStructuresCreated()
{
    return s_IDMap != nullptr;
}

void RegisterObjectClass(RuntimeTypeRecord* record, const ObjectClassInfo& info, ObjectFactoryFunction factory, int32_t size,
    const char* moduleName, TypeCallbackFunction init, TypeCallbackFunction postInit, TypeCallbackFunction cleanup,
    const RuntimeTypeAttribute* attributes, size_t attributeCount)
{
    TypeRegistrationDescriptor d;
    d.init.base = info.base;
    // An abstract class loses any factory passed in, which is what makes Produce refuse it.
    d.init.factory = info.isAbstract ? nullptr : factory;
    d.init.className = info.className;
    d.init.classNamespace = info.classNamespace != nullptr ? info.classNamespace : "";
    d.init.moduleName = moduleName;
    d.init.persistentTypeID = info.persistentTypeID;
    d.init.size = size;
    d.init.isAbstract = info.isAbstract ? 1 : 0;
    d.init.isSealed = info.isSealed ? 1 : 0;
    d.init.attributes = attributes;
    d.init.attributeCount = attributeCount;
    d.type = record;
    d.initCallback = init;
    d.postInitCallback = postInit;
    d.cleanupCallback = cleanup;
    RegisterEngineType(d);
}

// ---------------------------------------------------------------------------

Object::Object(MemLabelId label)
    : m_InstanceID(0)
    , m_Flags((static_cast<uint32_t>(label.identifier) & 0xFFFu) | 0xFFE00000u)
    , m_EventList(nullptr)
{
}

Object::~Object() = default;

// Only the low 7 bits are kept, in bits 13 to 19 of the flag word: 0x85 is stored as 5. The other
// fields of the word are untouched.
void Object::SetHideFlags(uint32_t flags)
{
    SetHideFlagsBits(flags);
}

void Object::SetCachedScriptingObject(ScriptingObjectPtr wrapper)
{
    if (wrapper != nullptr)
    {
        ScriptingGCHandleOps::AcquireStrong(m_ScriptingHandle, wrapper);
        return;
    }
    ReleaseScriptingObject();
}

// Cuts the link from both ends. The wrapper's native pointer is cleared first, since the target
// can no longer be reached through the handle once that is released; a wrapper left with the old
// pointer would refer to a freed object.
void Object::ReleaseScriptingObject()
{
    if (!m_ScriptingHandle.HasTarget())
        return;
    ScriptingObjectPtr target = ScriptingGCHandleOps::GetTarget(m_ScriptingHandle);
    if (target != nullptr)
        ScriptingObjectSetCachedPtr(target, nullptr);
    ScriptingGCHandleOps::Release(m_ScriptingHandle);
}

// Makes an object through its class's factory and answers null when there is no factory, the
// factory fails, or the result is not of the required base. With id 0 the object gets a fresh id
// and is registered in any mode. With a given id, modes other than the two tested below leave it
// unregistered, to be filed later, for instance by SetTypeIndexAndRegister.
Object* Object::Produce(const RuntimeTypeRecord* requiredBase, const RuntimeTypeRecord* type, int32_t instanceID, MemLabelId label, ObjectCreationMode mode)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        object->SetRuntimeTypeIndex(FlagTypeIndex(object->GetType()));
        if (mode == kCreateObjectLockHeld)
            RegisterInstance(object);
        else if (mode == kCreateObjectDefault)
            RegisterInstanceLocked(object);
    }
    else if (mode == kCreateObjectLockHeld)
        AllocateAndAssignInstanceIDNoLock(object);
    else
        AllocateAndAssignInstanceID(object);

    // The test needs the class index set above. It is one unsigned range check: a base with index
    // 10 and descendantCount 4 accepts 10 to 13, and index 9 wraps to a huge number and fails.
    if (requiredBase != nullptr && !object->IsDerivedFromType(requiredBase))
    {
        object->Reset();
        DestroySingleObject(object);
        return nullptr;
    }
    return object;
}

// Ids made at run time are negative and even: the counter starts at -10, so the first is -12 and
// the next -14. Positive ids are the ones that can be loaded. The atomic step makes the ids
// distinct without the registry lock.
int32_t Object::AllocateFreeInstanceID()
{
    return static_cast<int32_t>(s_NextRuntimeInstanceID.fetch_add(-2, std::memory_order_seq_cst) - 2);
}

void Object::AllocateAndAssignInstanceID(Object* object)
{
    ObjectRegistryLock lock;
    AllocateAndAssignInstanceIDNoLock(object);
}

// The caller holds the registry lock. The id and the class index come first because
// RegisterInstance files the object by both.
void Object::AllocateAndAssignInstanceIDNoLock(Object* object)
{
    object->m_InstanceID = AllocateFreeInstanceID();
    object->SetRuntimeTypeIndex(FlagTypeIndex(object->GetType()));
    RegisterInstance(object);
}

// The caller holds the registry lock. An id already in the map is taken over by the new object,
// while the earlier object stays in its class set. An index outside the table, such as the unset
// one, leaves the object in the id map only.
void Object::RegisterInstance(Object* object)
{
    (*s_IDMap)[object->m_InstanceID] = object;
    const uint32_t index = object->GetRuntimeTypeIndex();
    if (index < kMaxRuntimeTypeIndexCount)
        s_TypeSets[index][object] = 1;
}

void Object::RegisterInstanceLocked(Object* object)
{
    ObjectRegistryLock lock;
    RegisterInstance(object);
}

// Registers an object that already has its id, without taking the lock itself.
void Object::SetTypeIndexAndRegister(Object* object)
{
    // An object read by the loading thread already carries its index, and
    // that thread may still be testing its class: the word is only written
    // when the index really changes.
    const uint32_t index = FlagTypeIndex(object->GetType());
    if (object->GetRuntimeTypeIndex() != index)
        object->SetRuntimeTypeIndex(index);
    RegisterInstance(object);
}

namespace
{
std::atomic<uint64_t> s_UnregisterCount{0};
}

uint64_t GetObjectUnregisterCount()
{
    // Relaxed order is enough for a plain count. It says that objects have left the tables, but
    // gives no ordering with the changes to the tables themselves.
    return s_UnregisterCount.load(std::memory_order_relaxed);
}

void Object::UnregisterInstance(Object* object)
{
    s_UnregisterCount.fetch_add(1, std::memory_order_relaxed);
    InstanceIDToObjectMap::iterator it = s_IDMap->find(object->m_InstanceID);
    // The entry is erased only if it still points to this object, so another object registered
    // since under the same id stays reachable.
    if (it != s_IDMap->end() && it->value() == object)
        s_IDMap->erase(it);
    const uint32_t index = object->GetRuntimeTypeIndex();
    if (index < kMaxRuntimeTypeIndexCount)
        s_TypeSets[index].erase(object);
}

void Object::NotifyDestroying(Object* object)
{
    if (object->m_EventList == nullptr)
        return;
    // The list is still linked while the callbacks run, so they may remove themselves or others. A
    // callback added during this run is released below without being called.
    InvokeEventCallbacks(object, kDidDestroyObjectEvent);
    ObjectEventNode* node = object->m_EventList;
    object->m_EventList = nullptr;
    while (node != nullptr)
    {
        // Read before the release, which may give the node back to the pool.
        ObjectEventNode* next = node->next;
        ReleaseEventNode(node);
        node = next;
    }
}

void Object::ReleaseAfterUnregister(Object* object)
{
    // The clean-up still sees the object's own ID (what it filed under that
    // ID, such as delayed calls, goes by it); no map resolves it any more.
    object->CleanupBeforeDestroy();
    object->m_InstanceID = 0;
    // This goes through a virtual method, so it has to happen before the destructor. Without
    // installed hooks the step is skipped.
    if (GetScriptingObjectHooks() != nullptr && object->m_ScriptingHandle.HasTarget())
        object->SetCachedScriptingObject(nullptr);
}

void Object::SetPersistent(Object* object, bool persistent)
{
    if (persistent)
        object->m_Flags |= 1u << 20;
    else
        object->m_Flags &= ~(1u << 20);
}

// The default path may load the object from disk. The thread-safe path looks in the map under the
// lock, lets the lock go, and then asks the persistent manager for an object that was read but is
// not registered yet.
Object* Object::IDToPointer(int32_t instanceID, bool threadSafe)
{
    if (!threadSafe)
        return InstanceIDToObject(instanceID);
    {
        ObjectRegistryLock lock;
        InstanceIDToObjectMap::iterator it = s_IDMap->find(instanceID);
        if (it != s_IDMap->end())
            return it->value();
    }
    const PersistentObjectHooks* hooks = s_PersistentHooks.load(std::memory_order_acquire);
    return hooks != nullptr && hooks->findReadCompleteObject != nullptr ? hooks->findReadCompleteObject(instanceID) : nullptr;
}

Object* Object::IDToPointerOrLoad(int32_t instanceID, bool viaPersistentManager)
{
    const PersistentObjectHooks* hooks = s_PersistentHooks.load(std::memory_order_acquire);
    // With the hook installed its answer is final, even when null: the ordinary lookup below is
    // not tried.
    if (viaPersistentManager && hooks != nullptr && hooks->preallocateObject != nullptr)
        return hooks->preallocateObject(instanceID);
    return InstanceIDToObject(instanceID);
}

// Also true for an object that is not in memory but that the persistent manager reports as
// available. The map is read without the lock, so this is for the main thread.
bool Object::IsInstanceIDValid(int32_t instanceID)
{
    if (instanceID == 0)
        return false;
    InstanceIDToObjectMap::iterator it = s_IDMap->find(instanceID);
    if (it != s_IDMap->end() && it->value() != nullptr)
        return true;
    const PersistentObjectHooks* hooks = s_PersistentHooks.load(std::memory_order_acquire);
    return hooks != nullptr && hooks->isObjectAvailable != nullptr && hooks->isObjectAvailable(instanceID);
}

// Works in place and keeps positions: with only -12 registered, {5, -12, 7} becomes {5, 0, 7}, and
// what remains are the ids without a live object.
void Object::ClearIDsOfLiveObjects(int32_t* ids, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (s_IDMap->contains(ids[i]))
            ids[i] = 0;
}

// Appends to what the vector already holds. Without sorting, the order within a class is that of
// the hash table and must not be relied on. The class sets are read without the lock.
void Object::FindObjectsOfType(const RuntimeTypeRecord* type, std::vector<Object*>& out, bool sorted)
{
    std::vector<const RuntimeTypeRecord*> types;
    CollectDerivedTypes(type, types, 0);
    const size_t first = out.size();
    for (const RuntimeTypeRecord* t : types)
    {
        if (t->runtimeTypeIndex >= kMaxRuntimeTypeIndexCount)
            continue;
        for (auto& entry : s_TypeSets[t->runtimeTypeIndex])
            out.push_back(entry.key());
    }
    // Sorts only the part appended by this call, by signed id: -14, -12, 3. Among run-time ids the
    // later ones therefore come first.
    if (sorted)
        std::sort(out.begin() + static_cast<ptrdiff_t>(first), out.end(), [](const Object* a, const Object* b) { return a->m_InstanceID < b->m_InstanceID; });
}

void Object::FindInstanceIDsOfType(const RuntimeTypeRecord* type, std::vector<int32_t>& out, bool sorted)
{
    std::vector<Object*> objects;
    FindObjectsOfType(type, objects, sorted);
    for (Object* o : objects)
        out.push_back(o->m_InstanceID);
}

// Derived classes are not counted, unlike in FindObjectsOfType, which includes them.
size_t Object::CountObjectsOfExactType(const RuntimeTypeRecord* type)
{
    if (type->runtimeTypeIndex >= kMaxRuntimeTypeIndexCount)
        return 0;
    return s_TypeSets[type->runtimeTypeIndex].size();
}

// Puts the node at the head, so the callback added last is called first. Duplicates are not looked
// for: a pair added twice is called twice and needs two removals.
void Object::AddEventCallback(Object* object, ObjectEventCallback callback, void* userData)
{
    ObjectEventNode* node = AllocateEventNode();
    node->userData = userData;
    node->callback = callback;
    // The memory is raw, so the atomic is constructed in place. The count of 1 is the list's own
    // reference.
    new (&node->refCount) std::atomic<int32_t>(1);
    node->next = object->m_EventList;
    object->m_EventList = node;
}

void Object::RemoveEventCallback(Object* object, ObjectEventCallback callback, void* userData)
{
    // Walks the links rather than the nodes, so that unlinking the head needs no special case.
    // Only the first match goes, which is the one added last.
    for (ObjectEventNode** link = &object->m_EventList; *link != nullptr; link = &(*link)->next)
    {
        ObjectEventNode* node = *link;
        if (node->callback == callback && node->userData == userData)
        {
            *link = node->next;
            ReleaseEventNode(node);
            return;
        }
    }
}

bool Object::HasEventCallback(const Object* object, ObjectEventCallback callback, void* userData)
{
    for (const ObjectEventNode* node = object->m_EventList; node != nullptr; node = node->next)
        if (node->callback == callback && node->userData == userData)
            return true;
    return false;
}

void Object::InvokeEventCallbacks(Object* object, int eventKind)
{
    // The nodes are pinned and remembered first: a callback may unlink any
    // node (its count falls back to 1 and it is skipped), and walking the
    // live links would then never release a node unlinked ahead of the walk.
    std::vector<ObjectEventNode*> pinned;
    for (ObjectEventNode* node = object->m_EventList; node != nullptr; node = node->next)
    {
        node->refCount.fetch_add(1, std::memory_order_acq_rel);
        pinned.push_back(node);
    }
    for (ObjectEventNode* node : pinned)
    {
        // A node still in the list has the list's reference and this pin, so 2. If an earlier
        // callback removed it, only the pin is left: it is not called, and the release below frees
        // it.
        if (node->refCount.load(std::memory_order_acquire) >= 2)
            node->callback(node->userData, object, eventKind);
        ReleaseEventNode(node);
    }
}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    // An unchanged name is not assigned again, so the string's storage stays as it is.
    if (std::strcmp(m_Name.c_str(), name) != 0)
        m_Name.assign(name, std::strlen(name));
}

// ---------------------------------------------------------------------------

void LockObjectRegistry()
{
    RegistryLock().Lock();
}

void UnlockObjectRegistry()
{
    RegistryLock().Unlock();
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        const PersistentObjectHooks* hooks = s_PersistentHooks.load(std::memory_order_acquire);
        if (hooks != nullptr && hooks->makeObjectUnpersistent != nullptr)
            hooks->makeObjectUnpersistent(object);
        // The flag is cleared after the hook, which thus still sees a persistent object, and it is
        // cleared even when no hook is installed.
        Object::SetPersistent(object, false);
    }
    DestroySingleObjectNotPersistent(object);
}

void DestroySingleObjectNotPersistent(Object* object)
{
    if (object == nullptr)
        return;
    // Only the map and set changes run under the lock; event callbacks, the
    // clean-up, the wrapper release and the destructor run outside it.
    Object::NotifyDestroying(object);
    {
        // The callbacks above could still find the object by its id. Once this block ends the id
        // map no longer leads to it, which is why clean-up and deletion can do without the lock.
        ObjectRegistryLock lock;
        Object::UnregisterInstance(object);
    }
    Object::ReleaseAfterUnregister(object);
    DeleteObjectUnregistered(object);
}

// Follows the same order as DestroySingleObjectNotPersistent, but callbacks, clean-up and
// destructor all run while the caller holds the lock.
void DestroySingleObjectLocked(Object* object)
{
    if (object == nullptr)
        return;
    Object::NotifyDestroying(object);
    Object::UnregisterInstance(object);
    Object::ReleaseAfterUnregister(object);
    DeleteObjectUnregistered(object);
}

// Does not touch the tables, so the object must be out of them already or they would keep a
// dangling pointer.
void DeleteObjectUnregistered(Object* object)
{
    if (object == nullptr)
        return;
    // The label is stored in the low 12 bits of the object's flag word, so it must be read before
    // the destructor ends the object.
    const MemLabelId label = object->GetMemoryLabel();
    object->~Object();
    DeleteWithLabel(object, label);
}

Object* InstanceIDToObject(int32_t instanceID)
{
    // The loading thread looks objects up while the main thread registers
    // more, which may regrow the table: the table is read under the registry
    // lock, which is let go before a load from disk, as that takes the
    // persistent manager's locks that come before it.
    if (instanceID == 0)
        return nullptr;
    {
        ObjectRegistryLock lock;
        if (Object* object = FindRegisteredInstanceID(instanceID))
            return object;
    }
    return LoadObjectForInstanceID(instanceID);
}

void ConnectScriptingWrapperToObjectInternal(Object* object, ScriptingObjectPtr wrapper, ScriptingObjectPtr* result)
{
    // The first wrapper wins: a later one is not linked, and the result is the target of the
    // existing handle. Callers must go on with the result, not with the wrapper they passed in.
    if (object->m_ScriptingHandle.HasTarget())
    {
        *result = ScriptingGCHandleOps::GetTarget(object->m_ScriptingHandle);
        return;
    }
    ScriptingGCHandleOps::AcquireStrong(object->m_ScriptingHandle, wrapper);
    ScriptingObjectSetCachedPtr(wrapper, object);
    *result = wrapper;
}

ScriptingObjectPtr ConnectScriptingWrapperToObject(Object* object, ScriptingObjectPtr wrapper)
{
    // Makes the test for a handle and the linking one step, so that two threads connecting the
    // same object cannot both link a wrapper.
    ObjectRegistryLock lock;
    ScriptingObjectPtr result = nullptr;
    ConnectScriptingWrapperToObjectInternal(object, wrapper, &result);
    return result;
}

uint32_t GetObjectCallbackGuardFlags()
{
    return s_CallbackGuardFlags.load(std::memory_order_relaxed);
}

// Answers the previous flags, so a caller can set a guard for a stretch of work and put the old
// value back afterwards.
uint32_t SetObjectCallbackGuardFlags(uint32_t flags)
{
    return s_CallbackGuardFlags.exchange(flags, std::memory_order_relaxed);
}

bool IsWorldPlaying()
{
    return s_IsWorldPlaying.load(std::memory_order_relaxed);
}

void SetIsWorldPlaying(bool playing)
{
    s_IsWorldPlaying.store(playing, std::memory_order_relaxed);
}

void SetPersistentObjectHooks(const PersistentObjectHooks* hooks)
{
    // Only the pointer is kept, so the table must outlive its use. The release store pairs with
    // the acquire loads, so a thread that sees the pointer also sees the filled-in table.
    s_PersistentHooks.store(hooks, std::memory_order_release);
}

// ---------------------------------------------------------------------------

void SetScriptingObjectHooks(const ScriptingObjectHooks* hooks)
{
    s_ScriptingHooks.store(hooks, std::memory_order_release);
}

const ScriptingObjectHooks* GetScriptingObjectHooks()
{
    return s_ScriptingHooks.load(std::memory_order_acquire);
}

namespace ScriptingGCHandleOps
{
// Without hooks, or with a null wrapper, the record is left as it was.
void Acquire(ScriptingGCHandle& record, ScriptingObjectPtr wrapper, ScriptingGCHandleWeakness weakness)
{
    const ScriptingObjectHooks* hooks = GetScriptingObjectHooks();
    if (hooks == nullptr || hooks->acquire == nullptr || wrapper == nullptr)
        return;
    record.handle = hooks->acquire(wrapper, weakness);
    // A handle of -1 means none, so a failed acquire gives a record without kind or target. The
    // target is kept beside strong handles only, because a weak handle does not hold its wrapper
    // alive.
    record.kind = record.handle != -1 ? weakness : kScriptingGCHandleNone;
    record.target = (record.handle != -1 && weakness == kScriptingGCHandleStrong) ? wrapper : nullptr;
}

ScriptingObjectPtr GetTarget(const ScriptingGCHandle& record)
{
    if (record.handle == -1)
        return nullptr;
    if (record.kind == kScriptingGCHandleStrong)
        return record.target;
    // A weak handle's target may have been collected, so the scripting side is asked each time.
    const ScriptingObjectHooks* hooks = GetScriptingObjectHooks();
    return hooks != nullptr && hooks->getTarget != nullptr ? hooks->getTarget(record.handle) : nullptr;
}

void Release(ScriptingGCHandle& record)
{
    const ScriptingObjectHooks* hooks = GetScriptingObjectHooks();
    if (record.handle != -1 && hooks != nullptr && hooks->release != nullptr)
        hooks->release(record.handle);
    // The record is reset even when no hook could release the handle.
    record = ScriptingGCHandle();
}
}

void* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    const ScriptingObjectHooks* hooks = GetScriptingObjectHooks();
    return wrapper != nullptr && hooks != nullptr && hooks->getCachedPtr != nullptr ? hooks->getCachedPtr(wrapper) : nullptr;
}

void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, void* native)
{
    const ScriptingObjectHooks* hooks = GetScriptingObjectHooks();
    if (wrapper != nullptr && hooks != nullptr && hooks->setCachedPtr != nullptr)
        hooks->setCachedPtr(wrapper, native);
}

// ---------------------------------------------------------------------------
// Transfers

void Object::VirtualRedirectTransfer(StreamedBinaryWriter& transfer) { Transfer(transfer); }
void Object::VirtualRedirectTransfer(StreamedBinaryReader& transfer) { Transfer(transfer); }
void Object::VirtualRedirectTransfer(PPtrRemapper& transfer) { Transfer(transfer); }
// The type tree generator and the safe reader go through TransferObjectRoot, while the other three
// kinds call Transfer directly.
void Object::VirtualRedirectTransfer(TypeTreeGenerator& transfer) { TransferObjectRoot(*this, transfer); }
void Object::VirtualRedirectTransfer(SafeBinaryReader& transfer) { TransferObjectRoot(*this, transfer); }

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    // The base part comes before the name, and this order is the stored layout: changing it would
    // make data already written unreadable to the plain binary reader.
    EditorExtension::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", 0x80001);
}
ZERUZ_IMPLEMENT_TRANSFER(NamedObject)
