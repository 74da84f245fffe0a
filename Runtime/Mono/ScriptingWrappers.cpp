#include "Runtime/Mono/ScriptingWrappers.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingAPI.h"

void InstallScriptingObjectHooks()
{
    SetScriptingObjectHooks(GetRuntimeScriptingObjectHooks());
}

ScriptingObjectPtr GetOrCreateScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    {
        // The link is read under the registry lock: another thread may be
        // connecting a wrapper to this object at the same moment.
        ObjectRegistryLock lock;
        if (ScriptingObjectPtr existing = object->GetCachedScriptingObject())
            return existing;
    }
    if (object->IsScriptComponent())
        return nullptr;
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    for (const RuntimeTypeRecord* t = object->GetType(); t != nullptr && t != TypeOf<Object>(); t = t->base)
        if (ScriptingClassPtr klass = manager->TypeToClass(t))
            return NewScriptingWrapper(klass, object);
    return nullptr;
}

ScriptingObjectPtr NewScriptingWrapper(ScriptingClassPtr klass, Object* object)
{
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    if (wrapper == nullptr)
        return nullptr;
    return ConnectScriptingWrapperToObject(object, wrapper);
}

ScriptingObjectPtr NewScriptingWrapperWithConstructor(ScriptingClassPtr klass, Object* object, ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr wrapper = NewScriptingWrapper(klass, object);
    if (wrapper != nullptr)
    {
        ScriptingExceptionPtr local = nullptr;
        RuntimeObjectInit(ToRuntimeObject(wrapper), exception != nullptr ? exception : &local);
    }
    return wrapper;
}

void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    ScriptingObjectSetCachedPtr(wrapper, object);
}

int32_t GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    Object* object = static_cast<Object*>(GetCachedPtrFromScriptingWrapper(wrapper));
    return object != nullptr ? object->GetInstanceID() : 0;
}

Object* InstanceIDToObject(const int32_t* instanceID)
{
    return instanceID != nullptr ? InstanceIDToObject(*instanceID) : nullptr;
}

Behaviour* InstanceIDToBehaviour(const int32_t* instanceID)
{
    Object* o = InstanceIDToObject(instanceID);
    return o != nullptr && o->Is<Behaviour>() ? static_cast<Behaviour*>(o) : nullptr;
}

GameObject* InstanceIDToGameObject(const int32_t* instanceID)
{
    Object* o = InstanceIDToObject(instanceID);
    return o != nullptr && o->Is<GameObject>() ? static_cast<GameObject*>(o) : nullptr;
}

ScriptingObjectPtr InstanceIDToScriptingWrapper(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return GetOrCreateScriptingWrapper(InstanceIDToObject(instanceID));
}

ScriptingObjectPtr GetOrCreateTrackedReferenceWrapper(ScriptingGCHandle* record, ScriptingClassPtr klass)
{
    if (record == nullptr)
        return nullptr;
    if (record->handle != -1)
    {
        ScriptingObjectPtr target = record->kind == kScriptingGCHandleStrong ? record->target : ScriptingGCHandleGetTargetFromHandle(record->handle);
        if (target != nullptr)
            return target;
        ScriptingGCHandleRelease(*record);
    }
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    if (wrapper == nullptr)
        return nullptr;
    ScriptingGCHandleAcquireStrong(*record, wrapper);
    ScriptingObjectSetCachedPtr(wrapper, record);
    return wrapper;
}

const RuntimeTypeRecord* GetManagedObjectHostAttributeType()
{
    static RuntimeTypeRecord s_Attribute;  // a marker, never registered
    return &s_Attribute;
}

IManagedObjectHost* GetManagedObjectHost(Object* object)
{
    if (object == nullptr)
        return nullptr;
    const RuntimeTypeRecord* type = object->GetType();
    if (type == nullptr || type->attributes == nullptr)
        return nullptr;
    for (size_t i = 0; i < type->attributeCount; ++i)
    {
        const RuntimeTypeAttribute& a = type->attributes[i];
        if (a.attributeType != GetManagedObjectHostAttributeType())
            continue;
        ManagedObjectHostGetter getter = reinterpret_cast<ManagedObjectHostGetter>(const_cast<void*>(a.value));
        return getter != nullptr ? getter(object) : nullptr;
    }
    return nullptr;
}
