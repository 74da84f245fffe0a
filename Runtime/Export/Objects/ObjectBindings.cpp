// Engine objects seen from scripts: names, descriptions, hide flags,
// instance ids, cloning, destruction, the search by type, keeping objects
// across scene loads, and the creation of scriptable objects.
#include <atomic>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The byte offset of the instance id inside every native object; the
// managed side reads ids from there without a call.
int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return 8;
}

// True when the managed string holds the ASCII name; a name with other
// bytes never matches, so it is made afresh each time.
bool HoldsAsciiName(ScriptingStringPtr string, const char* name)
{
    const int length = ScriptingStringLength(string);
    const char16_t* chars = ScriptingStringChars(string);
    int i = 0;
    for (; i < length && name[i] != '\0'; ++i)
        if (static_cast<unsigned char>(name[i]) >= 0x80 || chars[i] != static_cast<char16_t>(name[i]))
            return false;
    return i == length && name[i] == '\0';
}

// Where a handle keeps the last name handed out: the offset of the field
// that the handle base class declares, found once per declaring class.
std::atomic<ScriptingClassPtr> s_NameCacheClass{nullptr};
std::atomic<int> s_NameCacheOffset{-1};

ScriptingStringPtr* NameCacheSlot(ScriptingObjectPtr self)
{
    // Every handle derives from the declaring class, so once that is known
    // the chain is walked by pointer alone and handles of different classes
    // share the one entry.
    // Searches read many handles of one class in a row: the last class
    // found to derive from the declaring one is remembered per thread.
    thread_local ScriptingClassPtr t_LastHandleClass = nullptr;
    const ScriptingClassPtr klass = ScriptingObjectGetClass(self);
    const ScriptingClassPtr declaring = s_NameCacheClass.load(std::memory_order_acquire);
    if (declaring != nullptr)
    {
        if (klass == t_LastHandleClass)
            return reinterpret_cast<ScriptingStringPtr*>(static_cast<char*>(self) + s_NameCacheOffset.load(std::memory_order_relaxed));
        for (ScriptingClassPtr k = klass; k != nullptr; k = ScriptingClassGetParent(k))
            if (k == declaring)
            {
                t_LastHandleClass = klass;
                return reinterpret_cast<ScriptingStringPtr*>(static_cast<char*>(self) + s_NameCacheOffset.load(std::memory_order_relaxed));
            }
    }
    ScriptingFieldPtr field = ScriptingClassGetField(ScriptingObjectGetClass(self), "m_CachedName");
    if (field == nullptr)
        return nullptr;
    const int offset = ScriptingFieldGetOffset(field);
    s_NameCacheOffset.store(offset, std::memory_order_relaxed);
    s_NameCacheClass.store(ScriptingFieldGetParent(field), std::memory_order_release);
    return reinterpret_cast<ScriptingStringPtr*>(static_cast<char*>(self) + offset);
}

ScriptingStringPtr Object_GetName(ScriptingObjectPtr self)
{
    Object& object = *BindingSelfOrRaise<Object>(self);
    const char* name = object.GetName();
    ScriptingStringPtr* cached = NameCacheSlot(self);
    if (cached != nullptr && *cached != nullptr && name != nullptr && HoldsAsciiName(*cached, name))
        return *cached;
    ScriptingStringPtr result = BindingStringResult(name);
    if (cached != nullptr)
        *cached = result;
    return result;
}

void Object_SetName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Object& object = *BindingSelfOrRaise<Object>(self);
    ScriptingStringArgument text(name);
    object.SetName(text.ToCoreString().c_str());
}

void Object_set_hideFlags(ScriptingObjectPtr self, int32_t flags)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Object* object = BindingSelf<Object>(self, exception))
            object->SetHideFlags(static_cast<uint32_t>(flags));
    });
}

ScriptingStringPtr Object_ToString(ScriptingObjectPtr self)
{
    Object* object = BindingOptionalObject<Object>(self);
    if (object == nullptr)
        return BindingStringResult("null");
    // A script object is described by its script's namespace-qualified
    // class, engine objects (and a script object without a class) by their
    // engine type.
    if (IManagedObjectHost* host = GetManagedObjectHost(object))
    {
        const std::string klass = host->GetManagedReference().GetScriptFullClassName();
        if (!klass.empty())
            return BindingStringResult((std::string(object->GetName()) + " (" + klass + ")").c_str());
    }
    return BindingStringResult(GetObjectDescription(object).c_str());
}

ScriptingObjectPtr Object_FindObjectFromInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return BindingObjectResult(InstanceIDToObject(&instanceID));
}

ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr source)
{
    Object& object = *BindingSelfOrRaise<Object>(source);
    return BindingObjectResult(InstantiateObject(object));
}

ScriptingObjectPtr Object_Internal_CloneSingleWithParent(ScriptingObjectPtr source, ScriptingObjectPtr parent, int32_t worldPositionStays)
{
    Object& object = *BindingSelfOrRaise<Object>(source);
    Transform& transform = *BindingSelfOrRaise<Transform>(parent);
    return BindingObjectResult(InstantiateObjectWithParent(object, transform, worldPositionStays != 0));
}

ScriptingObjectPtr Object_Internal_InstantiateSingle_Injected(ScriptingObjectPtr source, const Vector3f* position, const Quaternionf* rotation)
{
    Object& object = *BindingSelfOrRaise<Object>(source);
    return BindingObjectResult(InstantiateObjectAtPosition(object, *position, *rotation));
}

void Object_Destroy(ScriptingObjectPtr object, float delay)
{
    // A null or destroyed object has instance id 0: nothing happens.  An
    // object whose destruction is already queued keeps that one: a second
    // Destroy neither queues another nor disables anything.
    if (IsDestroyScheduled(BindingOptionalObject<Object>(object)))
        return;
    ScriptingDestroyDelayed(GetInstanceIDFromScriptingWrapper(object), delay);
}

void Object_DestroyImmediate(ScriptingObjectPtr object, int32_t /*allowDestroyingAssets: no assets to protect in the player*/)
{
    BindingCall([&](ScriptingExceptionPtr* exception) { ScriptingDestroyImmediate(BindingOptionalObject<Object>(object), exception); });
}

ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindObjectsOfTypeForScripting(type, 1);
}

void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    Object& object = *BindingSelfOrRaise<Object>(target);
    GetSceneManager().DontDestroyOnLoad(&object);
}

// --- scriptable objects ------------------------------------------------------------

// A native script-backed object for the class, without a game object.
MonoBehaviour* ProduceScriptableObject()
{
    MonoBehaviour* object = static_cast<MonoBehaviour*>(Object::Produce(nullptr, TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

void ScriptableObject_CreateScriptableObject(ScriptingObjectPtr self)
{
    if (self == nullptr || GetCachedPtrFromScriptingWrapper(self) != nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(self);
    const char* ns = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    ErrorStringMsg("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.", ns, ns[0] != '\0' ? "." : "",
                   name, name);
    // The instance made with new is kept: the native object adopts it.
    MonoBehaviour* object = ProduceScriptableObject();
    object->GetScriptReference().RebuildInstance(object, klass, self);
    object->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

ScriptingObjectPtr ScriptableObject_CreateScriptableObjectInstanceFromType(ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    if (klass == nullptr || !ScriptingClassIsSubclassOf(klass, GetCoreScriptingClasses().ScriptableObject) ||
        (klass->flags & rt::kClassAbstract) != 0 || klass->generic)
        return nullptr;
    MonoBehaviour* object = ProduceScriptableObject();
    object->SetScriptClass(klass);
    object->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return object->GetInstance();
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject", Object_GetOffsetOfInstanceIDInCPlusPlusObject)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Object::GetName", Object_GetName)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Object::SetName", Object_SetName)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Object::set_hideFlags", Object_set_hideFlags)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Object::ToString", Object_ToString)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Object::FindObjectFromInstanceID", Object_FindObjectFromInstanceID)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Object::Internal_CloneSingle", Object_Internal_CloneSingle)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Object::Internal_CloneSingleWithParent", Object_Internal_CloneSingleWithParent)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Object::Internal_InstantiateSingle_Injected", Object_Internal_InstantiateSingle_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Object::Destroy", Object_Destroy)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Object::DestroyImmediate", Object_DestroyImmediate)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Object::FindObjectsOfType", Object_FindObjectsOfType)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Object::DontDestroyOnLoad", Object_DontDestroyOnLoad)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ScriptableObject::CreateScriptableObject", ScriptableObject_CreateScriptableObject)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.ScriptableObject::CreateScriptableObjectInstanceFromType", ScriptableObject_CreateScriptableObjectInstanceFromType)
