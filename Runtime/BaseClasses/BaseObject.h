// The root of every engine object: instance ids, the flag word, the global
// id map and per-type sets with the registry lock that guards them, creation
// by class, destruction, lookups, event callbacks and the managed-wrapper
// link.  NamedObject and EditorExtension, the bases below most classes, live
// here too.
//
// Threads: production, registration and destruction may run on any thread;
// the id map and per-type sets change only under the registry lock.  Event
// lists, callbacks and lookups without the lock are main-thread work.  No
// callback, destructor or wrapper release runs while this unit holds the
// registry lock.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Strings/String.h"

class Object;

// Declares the class's static type record and its GetType.
#define ZERUZ_OBJECT_TYPE(ClassName)                                        \
public:                                                                     \
    static RuntimeTypeRecord s_TypeRecord;                                  \
    static const RuntimeTypeRecord* GetTypeStatic() { return &s_TypeRecord; } \
    const RuntimeTypeRecord* GetType() const override { return &s_TypeRecord; }

template<class T>
inline const RuntimeTypeRecord* TypeOf()
{
    return &T::s_TypeRecord;
}

template<class T>
Object* ProduceObjectOfClass(MemLabelId label, ObjectCreationMode mode);

// Event kinds; 2 is sent while an object is being destroyed.
enum ObjectEventKind : int { kDidDestroyObjectEvent = 2 };
typedef void (*ObjectEventCallback)(void* userData, Object* sender, int eventKind);

struct ObjectEventNode
{
    void* userData;
    ObjectEventNode* next;
    ObjectEventCallback callback;
    std::atomic<int32_t> refCount;
};

enum ObjectCallbackGuard : uint32_t
{
    kGuardNoImmediateDestroy = 1u << 0,
    kGuardNoSendMessage = 1u << 2,
};

class Object
{
public:
    explicit Object(MemLabelId label);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in interface order.
    virtual ~Object();
    virtual void CleanupBeforeDestroy() {}
    virtual void AwakeFromLoad(int awakeMode) { (void)awakeMode; }
    virtual void AfterReadFromFile() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void AfterReset() {}
    // True for script components.
    virtual bool IsScriptComponent() const { return false; }
    virtual const RuntimeTypeRecord* GetType() const { return &s_TypeRecord; }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) { (void)name; }
    // True for objects whose references the asset collector does not follow
    // (textures, meshes, scripts, some managers).
    virtual bool IgnoredByReferenceCollection() const { return false; }
    virtual void SetHideFlags(uint32_t flags);
    virtual int64_t GetRuntimeMemorySize() const { return 0; }
    virtual void SetCachedScriptingObject(ScriptingObjectPtr wrapper);
    // True for objects with a managed serialized layout.
    virtual bool HasManagedLayout() const { return false; }
    // True when the serialized layout depends on the instance (script-backed
    // behaviours); copies then compare generated type trees.
    virtual bool HasInstanceDependentLayout() const { return false; }
    // The five transfer kinds (Runtime/Serialize); the root class transfers
    // nothing.
    virtual void VirtualRedirectTransfer(StreamedBinaryWriter& transfer);
    virtual void VirtualRedirectTransfer(StreamedBinaryReader& transfer);
    virtual void VirtualRedirectTransfer(PPtrRemapper& transfer);
    virtual void VirtualRedirectTransfer(TypeTreeGenerator& transfer);
    virtual void VirtualRedirectTransfer(SafeBinaryReader& transfer);
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}

    static RuntimeTypeRecord s_TypeRecord;
    static const RuntimeTypeRecord* GetTypeStatic() { return &s_TypeRecord; }

    int32_t GetInstanceID() const { return m_InstanceID; }
    uint32_t GetFlags() const { return m_Flags; }
    MemLabelId GetMemoryLabel() const { return MemLabelId{static_cast<int32_t>(m_Flags & 0xFFFu)}; }
    uint32_t GetHideFlags() const { return (m_Flags >> 13) & 0x7Fu; }
    bool IsPersistent() const { return (m_Flags & (1u << 20)) != 0; }
    uint32_t GetRuntimeTypeIndex() const { return m_Flags >> 21; }
    bool IsDerivedFromType(const RuntimeTypeRecord* base) const { return GetRuntimeTypeIndex() - base->runtimeTypeIndex < base->descendantCount; }
    template<class T>
    bool Is() const { return IsDerivedFromType(TypeOf<T>()); }
    const char* GetClassName() const { return GetType()->className; }
    const ScriptingGCHandle& GetScriptingHandle() const { return m_ScriptingHandle; }
    ScriptingObjectPtr GetCachedScriptingObject() const { return ScriptingGCHandleOps::GetTarget(m_ScriptingHandle); }
    bool HasEventCallbacks() const { return m_EventList != nullptr; }

    // Creation and registration.
    static Object* Produce(const RuntimeTypeRecord* requiredBase, const RuntimeTypeRecord* type, int32_t instanceID, MemLabelId label, ObjectCreationMode mode);
    static void AllocateAndAssignInstanceID(Object* object);
    static void AllocateAndAssignInstanceIDNoLock(Object* object);
    static int32_t AllocateFreeInstanceID();
    static void RegisterInstance(Object* object);
    static void RegisterInstanceLocked(Object* object);
    static void SetTypeIndexAndRegister(Object* object);
    // Removes the object from the id map and its per-type set; the caller
    // holds the registry lock.  Callbacks are not run here: see
    // NotifyDestroying and ReleaseAfterUnregister.
    static void UnregisterInstance(Object* object);
    // Runs the object's event list with kind 2 and releases it.
    static void NotifyDestroying(Object* object);
    // CleanupBeforeDestroy, then the id cleared, then the wrapper release of
    // an unregistered object.
    static void ReleaseAfterUnregister(Object* object);
    static void SetPersistent(Object* object, bool persistent);
    static bool HasHideFlag4(const Object* object) { return (object->GetHideFlags() & 4u) != 0; }
    void SetInstanceID(int32_t id) { m_InstanceID = id; }
    void SetRuntimeTypeIndex(uint32_t index) { m_Flags = (m_Flags & 0x001FFFFFu) | (index << 21); }

    // Lookups.
    static Object* IDToPointer(int32_t instanceID, bool threadSafe = false);
    static Object* IDToPointerOrLoad(int32_t instanceID, bool viaPersistentManager);
    static bool IsInstanceIDValid(int32_t instanceID);
    static void ClearIDsOfLiveObjects(int32_t* ids, size_t count);
    static void FindObjectsOfType(const RuntimeTypeRecord* type, std::vector<Object*>& out, bool sorted = false);
    static void FindInstanceIDsOfType(const RuntimeTypeRecord* type, std::vector<int32_t>& out, bool sorted = false);
    static size_t CountObjectsOfExactType(const RuntimeTypeRecord* type);

    // Event callbacks (main thread).
    static void AddEventCallback(Object* object, ObjectEventCallback callback, void* userData);
    static void RemoveEventCallback(Object* object, ObjectEventCallback callback, void* userData);
    static bool HasEventCallback(const Object* object, ObjectEventCallback callback, void* userData);
    static void InvokeEventCallbacks(Object* object, int eventKind);

protected:
    void SetHideFlagsBits(uint32_t flags) { m_Flags = (m_Flags & ~(0x7Fu << 13)) | ((flags & 0x7Fu) << 13); }
    // Wrapper release for this object: clears the wrapper's native pointer
    // and drops the handle.
    void ReleaseScriptingObject();

private:
    int32_t m_InstanceID;
    uint32_t m_Flags;
    ObjectEventNode* m_EventList;
    ScriptingGCHandle m_ScriptingHandle;

    friend void ConnectScriptingWrapperToObjectInternal(Object*, ScriptingObjectPtr, ScriptingObjectPtr*);
};

class EditorExtension : public Object
{
    ZERUZ_OBJECT_TYPE(EditorExtension)
public:
    explicit EditorExtension(MemLabelId label) : Object(label) {}
};

class NamedObject : public EditorExtension
{
    ZERUZ_OBJECT_TYPE(NamedObject)
    ZERUZ_DECLARE_TRANSFER(NamedObject)
public:
    explicit NamedObject(MemLabelId label) : EditorExtension(label), m_Name(label) {}
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;

protected:
    core::string m_Name;
};

// The registry lock (recursive).
void LockObjectRegistry();
void UnlockObjectRegistry();
struct ObjectRegistryLock
{
    ObjectRegistryLock() { LockObjectRegistry(); }
    ~ObjectRegistryLock() { UnlockObjectRegistry(); }
    ObjectRegistryLock(const ObjectRegistryLock&) = delete;
    ObjectRegistryLock& operator=(const ObjectRegistryLock&) = delete;
};

// Destruction.  Null does nothing.
void DestroySingleObject(Object* object);
void DestroySingleObjectNotPersistent(Object* object);
// The caller holds the registry lock; it must not call this for objects
// whose callbacks could reach the lock's other users.
void DestroySingleObjectLocked(Object* object);
void DeleteObjectUnregistered(Object* object);

// The object of an id: the id map, else loaded (ids > 0 only).
Object* InstanceIDToObject(int32_t instanceID);

// Links a wrapper with the object under the registry lock unless the object
// already has one; answers the wrapper now linked.
ScriptingObjectPtr ConnectScriptingWrapperToObject(Object* object, ScriptingObjectPtr wrapper);

uint32_t GetObjectCallbackGuardFlags();
uint32_t SetObjectCallbackGuardFlags(uint32_t flags);
bool IsWorldPlaying();
void SetIsWorldPlaying(bool playing);

// Hooks of the persistent manager, installed when it exists: detaching an
// object from its file, the read-but-not-integrated lookup, preallocation and
// the availability test.
struct PersistentObjectHooks
{
    void (*makeObjectUnpersistent)(Object* object) = nullptr;
    Object* (*findReadCompleteObject)(int32_t instanceID) = nullptr;
    Object* (*preallocateObject)(int32_t instanceID) = nullptr;
    bool (*isObjectAvailable)(int32_t instanceID) = nullptr;
};
void SetPersistentObjectHooks(const PersistentObjectHooks* hooks);

// Process-wide structures: made by the object unit's start-up record, or by
// hand in programs without the static-initialiser run.  Creating registers
// Object (and the plain message types are registered by the caller).
void CreateObjectModelStructures();
void DestroyObjectModelStructures();
bool AreObjectModelStructuresCreated();

// Registration of a class with the global registry.
struct ObjectClassInfo
{
    const char* className;
    const char* classNamespace;
    int32_t persistentTypeID;
    const RuntimeTypeRecord* base;
    bool isAbstract;
    bool isSealed;
};
void RegisterObjectClass(RuntimeTypeRecord* record, const ObjectClassInfo& info, ObjectFactoryFunction factory, int32_t size,
    const char* moduleName, TypeCallbackFunction init = nullptr, TypeCallbackFunction postInit = nullptr,
    TypeCallbackFunction cleanup = nullptr, const RuntimeTypeAttribute* attributes = nullptr, size_t attributeCount = 0);

template<class T>
Object* ProduceObjectOfClass(MemLabelId label, ObjectCreationMode mode)
{
    (void)mode;
    void* memory = NewWithLabel(sizeof(T), label, alignof(T), __FILE__, __LINE__);
    return new (memory) T(label);
}
