/*
 * Carries out what scripts ask of engine objects: sending messages, destroying, unloading, calling
 * by name after a delay, and creating script objects. Many of these steps run script code, which
 * may destroy the very object being worked on. The functions therefore note the instance ID first
 * and look the object up again after such a step, instead of trusting the old pointer. Delayed
 * calls live in the DelayedCallManager, keyed by instance ID and callback. Playable handles are
 * checked through a table of operations that is installed from outside.
 */
#include "Runtime/Mono/ScriptingObjectOperations.h"

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// One delayed call by name; the name is freed with the entry.
struct DelayedInvoke
{
    std::string methodName;
};

// The address of this function is also the key by which CancelInvoke, CancelAllInvokes and the
// IsInvoking queries pick out calls by name among an object's delayed calls.
int RunDelayedInvoke(Object* object, void* userData)
{
    const DelayedInvoke* entry = static_cast<const DelayedInvoke*>(userData);
    // InvokeDelayed accepts any Behaviour, so the type has to be tested before the cast. Without a
    // managed instance there is nothing to call, and the entry passes silently.
    if (object->Is<MonoBehaviour>() && object->GetCachedScriptingObject() != nullptr)
        static_cast<MonoBehaviour*>(object)->CallMethodByName(entry->methodName.c_str());
    return 1;
}

void FreeDelayedInvoke(void* userData)
{
    delete static_cast<DelayedInvoke*>(userData);
}

// Matcher for the delayed call manager: the first pointer is a stored entry, the second the name
// being looked for. The comparison is exact, including case.
bool SameName(void* userData, void* name)
{
    return static_cast<const DelayedInvoke*>(userData)->methodName == static_cast<const char*>(name);
}

// The component count is read again at each step, so the index stays in range if disabling a
// behaviour changes the list.
void DisableBehaviours(GameObject& gameObject)
{
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Zeruz::Component* c = gameObject.ComponentAt(i))
            if (c->Is<Behaviour>())
                static_cast<Behaviour*>(c)->SetEnabled(false);
}
}  // namespace

bool GameObjectSendMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActive() || methodName == nullptr)
        return false;
    // The guard only adds a warning; the message is still sent.
    if ((GetObjectCallbackGuardFlags() & kGuardNoSendMessage) != 0)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
    const RuntimeTypeRecord* scriptType = TypeOf<MonoBehaviour>();
    // Taken before any receiver runs, because afterwards the reference may point to a destroyed
    // object and could not be asked for its ID.
    const int32_t gameObjectID = gameObject.GetInstanceID();
    bool received = false;
    // Receivers may add or remove components: walk by index and re-read.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Zeruz::Component* component = gameObject.ComponentAt(i);
        // Compares for the exact type, not for derived ones, which also makes the cast below
        // valid.
        if (component == nullptr || component->GetType() != scriptType)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(component);
        ScriptingObjectPtr instance = behaviour->GetInstance();
        if (instance == nullptr)
            continue;
        ScriptingMethodPtr method = FindMethodCached(ScriptingObjectGetClass(instance), methodName);
        if (method == nullptr)
            continue;
        // Argument conversions, the by-name fallback and a coroutine start
        // for a method that returns an enumerator are the behaviour's.
        behaviour->CallMethodOrCoroutine(method, argument);
        // The ID no longer resolves once a receiver has destroyed the game object; neither it nor
        // its component list may be touched then. The result is true because that receiver did get
        // the message.
        if (InstanceIDToGameObject(&gameObjectID) == nullptr)
            return true;
        received = true;
    }
    return received;
}

bool GameObjectSendMessage(GameObject& gameObject, const core::string& methodName, ScriptingObjectPtr argument)
{
    return GameObjectSendMessage(gameObject, methodName.c_str(), argument);
}

void ScriptingDestroyImmediate(Object* object, ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr || !IsDestroyAllowedNow(*object))
        return;
    DestroyObjectChecked(object, false);
}

void ScriptingDestroyDelayed(int32_t instanceID, float delay)
{
    // Working from the ID makes a request for an object that is already gone do nothing.
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
    // Even without a delay the object is handed to ScheduleDestroy rather than destroyed here, so
    // its behaviours are switched off now. With a parent P, its child C and a grandchild G, those
    // of P and C are disabled and those of G are left alone.
    if (delay <= 0.0f)
    {
        if (object->Is<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->Is<GameObject>())
        {
            GameObject& go = static_cast<GameObject&>(*object);
            DisableBehaviours(go);
            // One level down only, through the transform; a child still
            // loading (no game object) is skipped.
            const TransformHierarchyInterface* h = GetTransformHierarchyInterface();
            Zeruz::Component* t = h && h->transformType ? go.QueryComponentByType(h->transformType) : nullptr;
            if (t != nullptr && h->getChildGameObjects != nullptr)
            {
                std::vector<GameObject*> children;
                h->getChildGameObjects(t, children);
                for (GameObject* child : children)
                    if (child != nullptr)
                        DisableBehaviours(*child);
            }
        }
    }
    if (!IsDestroyAllowedNow(*object))
        return;
    ScheduleDestroy(object, delay);
}

void InvokeDelayed(Behaviour& behaviour, const char* methodName, float delay, float repeatRate)
{
    DelayedCallManager* manager = DelayedCallManager::Instance();
    if (manager == nullptr || methodName == nullptr)
        return;
    // The entry holds its own copy of the name, so the caller's buffer may go away. It passes to
    // the manager together with FreeDelayedInvoke, which deletes it; the behaviour is known to the
    // manager only by its ID.
    DelayedInvoke* entry = new DelayedInvoke{methodName};
    manager->Schedule(&RunDelayedInvoke, behaviour.GetInstanceID(), entry, &FreeDelayedInvoke, kRunFixedFrameRate | kRunDynamicFrameRate,
                      delay, repeatRate);
}

void CancelInvoke(Behaviour& behaviour, const char* methodName)
{
    // A null name is matched as the empty name, so it does not cancel everything; CancelAllInvokes
    // is there for that. The const_cast only fits the untyped parameter, as SameName just reads
    // the text.
    if (DelayedCallManager* manager = DelayedCallManager::Instance())
        manager->Cancel(behaviour.GetInstanceID(), &RunDelayedInvoke, &SameName, const_cast<char*>(methodName ? methodName : ""));
}

void CancelAllInvokes(Behaviour& behaviour)
{
    // No matcher is given, so the ID and the callback alone select the calls, whatever their
    // names.
    if (DelayedCallManager* manager = DelayedCallManager::Instance())
        manager->Cancel(behaviour.GetInstanceID(), &RunDelayedInvoke, nullptr, nullptr);
}

bool IsInvokingAny(Behaviour& behaviour)
{
    DelayedCallManager* manager = DelayedCallManager::Instance();
    return manager != nullptr && manager->HasCall(behaviour.GetInstanceID(), &RunDelayedInvoke, nullptr, nullptr);
}

bool IsInvoking(Behaviour& behaviour, const char* methodName)
{
    DelayedCallManager* manager = DelayedCallManager::Instance();
    return manager != nullptr &&
           manager->HasCall(behaviour.GetInstanceID(), &RunDelayedInvoke, &SameName, const_cast<char*>(methodName ? methodName : ""));
}

void ScriptingUnloadAsset(Object* object)
{
    if (object == nullptr)
        return;
    const int32_t id = object->GetInstanceID();
    if (!object->IsPersistent())
    {
        DebugStringToFile("UnloadAsset can only be used on assets;", 0, __FILE__, __LINE__, kError, id);
        return;
    }
    // A MonoBehaviour is a component and fails this first test, yet one that backs a scriptable
    // object is a proper asset. The check below overrides the result for that case.
    bool unloadable = !object->Is<GameObject>() && !object->Is<Zeruz::Component>();
    if (object->Is<MonoBehaviour>())
        unloadable = static_cast<MonoBehaviour*>(object)->IsScriptableObjectType();
    if (!unloadable)
    {
        DebugStringToFile("UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components or AssetBundles",
                          0, __FILE__, __LINE__, kError, id);
        return;
    }
    // The script side says goodbye first (it may run OnDisable); the object
    // itself stays known to its file, so a later reference loads it again.
    if (object->Is<MonoBehaviour>())
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        behaviour->GetScriptReference().PrepareRelease(behaviour);
        // Script code run by PrepareRelease may have destroyed the object, so only the ID can tell
        // whether there is still something to unload.
        object = Object::IDToPointer(id);
        if (object == nullptr)
            return;
    }
    DestroySingleObjectNotPersistent(object);
}

namespace
{
// A behaviour without a game object that carries a script object, bound to
// the class's script asset (found or made for it).
MonoBehaviour* ProduceScriptObjectHost()
{
    return static_cast<MonoBehaviour*>(Object::Produce(nullptr, TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Reset comes first, then AfterReset, then the awake call. The ID look-up is compared with the
// address alone, so a behaviour destroyed during the reset is not read again. With runAwake false
// not even the reset happens.
void ResetAndAwake(MonoBehaviour& behaviour, bool runAwake)
{
    if (!runAwake)
        return;
    const int32_t id = behaviour.GetInstanceID();
    behaviour.Reset();
    behaviour.AfterReset();
    if (Object::IDToPointer(id) == &behaviour)
        behaviour.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}
}  // namespace

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr typeObject, bool runAwake)
{
    ScriptingClassPtr klass = typeObject != nullptr ? ScriptingClassFromSystemType(typeObject) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = ProduceScriptObjectHost();
    if (behaviour == nullptr)
        return nullptr;
    const int32_t id = behaviour->GetInstanceID();
    behaviour->SetScriptClass(klass);
    // The constructor may have destroyed it.
    behaviour = static_cast<MonoBehaviour*>(Object::IDToPointer(id));
    if (behaviour == nullptr)
        return nullptr;
    ResetAndAwake(*behaviour, runAwake);
    // Waking up runs script code too, so the object is looked up a second time; one that destroyed
    // itself yields null.
    behaviour = static_cast<MonoBehaviour*>(Object::IDToPointer(id));
    return behaviour != nullptr ? behaviour->GetInstance() : nullptr;
}

// Works the other way round from CreateScriptableObjectFromType: the managed object exists already
// and the engine object is made to fit it. A wrapper that already has a native pointer is left
// alone.
void BindScriptableObjectCreatedWithNew(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr || GetCachedPtrFromScriptingWrapper(wrapper) != nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(wrapper);
    const char* classNamespace = ScriptingClassGetNamespace(klass);
    const char* className = ScriptingClassGetName(klass);
    const bool hasNamespace = classNamespace != nullptr && classNamespace[0] != '\0';
    // For class Config in namespace Game the text starts with "Game.Config must be" and ends with
    // "instead of new Config."; without a namespace the dot is left out as well.
    WarningStringMsg("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                     hasNamespace ? classNamespace : "", hasNamespace ? "." : "", className, className);
    MonoBehaviour* behaviour = ProduceScriptObjectHost();
    if (behaviour == nullptr)
        return;
    const int32_t id = behaviour->GetInstanceID();
    // Adopts the existing instance instead of constructing another, so the object the script holds
    // is the one that gets bound.
    behaviour->AdoptScriptInstance(klass, wrapper);
    if (MonoBehaviour* live = static_cast<MonoBehaviour*>(Object::IDToPointer(id)))
        ResetAndAwake(*live, true);
}

namespace
{
// Only the pointer is kept, so the installed table must stay alive as long as handles may be
// checked.
std::atomic<const PlayableHandleOperations*> g_PlayableOperations{nullptr};
}

ScriptingObjectPtr PlayableHandleGetPlayableType(const PlayableHandle& handle, ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    ScriptingExceptionPtr failure = nullptr;
    ScriptingClassPtr klass = nullptr;
    const PlayableHandleOperations* ops = GetPlayableHandleOperations();
    // The order of the tests decides the exception: a null record is reported before a stale
    // version. With no table, or none of its isNullRecord, every handle counts as null. A missing
    // playableClass is no error and gives a null type.
    if (handle.record == nullptr || ops == nullptr || ops->isNullRecord == nullptr || ops->isNullRecord(handle.record))
        failure = CreateArgumentNullException("The Playable is null.");
    else if (ops->isValid == nullptr || !ops->isValid(handle))
        failure = CreateArgumentException("The Playable is invalid. It has either been Disposed or was never created.");
    else if (ops->playableClass != nullptr)
        klass = ops->playableClass(handle);
    if (failure != nullptr)
    {
        if (exception != nullptr)
            *exception = failure;
        return nullptr;
    }
    return klass != nullptr ? ScriptingClassGetTypeObject(klass) : nullptr;
}

void SetPlayableHandleOperations(const PlayableHandleOperations* operations)
{
    // Release here pairs with the acquire in the getter: a thread that sees the pointer also sees
    // the table's contents written before it was installed.
    g_PlayableOperations.store(operations, std::memory_order_release);
}

const PlayableHandleOperations* GetPlayableHandleOperations()
{
    return g_PlayableOperations.load(std::memory_order_acquire);
}
