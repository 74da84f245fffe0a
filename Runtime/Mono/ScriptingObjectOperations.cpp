#include "Runtime/Mono/ScriptingObjectOperations.h"

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// The argument goes only where it fits the parameter: a method without
// parameters ignores it; a reference parameter takes a compatible object; a
// value parameter takes the boxed value of exactly its class.  Anything else
// is not called (a mismatched value would be read as the wrong type).
bool AddMessageArgument(ScriptingInvocation& call, ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    const int params = ScriptingMethodGetParamCount(method);
    if (params == 0)
        return true;
    if (params > 1 || argument == nullptr)
        return false;
    ScriptingTypePtr type = ScriptingMethodGetParamType(method, 0);
    ScriptingClassPtr parameterClass = ScriptingTypeGetClassOrElementClass(type);
    ScriptingClassPtr argumentClass = ScriptingObjectGetClass(argument);
    switch (ScriptingTypeGetKind(type))
    {
        case rt::kTypeObject:
            call.AddObject(argument);
            return true;
        case rt::kTypeString:
        case rt::kTypeClass:
            if (argumentClass != parameterClass && !ScriptingClassIsSubclassOf(argumentClass, parameterClass))
                return false;
            call.AddObject(argument);
            return true;
        default:
            if (ScriptingTypeIsByRef(type) || argumentClass != parameterClass || !ScriptingClassIsValueType(parameterClass))
                return false;
            call.AddStruct(ScriptingObjectUnbox(argument));
            return true;
    }
}

// One delayed call by name; the name is freed with the entry.
struct DelayedInvoke
{
    std::string methodName;
};

int RunDelayedInvoke(Object* object, void* userData)
{
    const DelayedInvoke* entry = static_cast<const DelayedInvoke*>(userData);
    ScriptingObjectPtr instance = object->GetCachedScriptingObject();
    if (instance != nullptr)
    {
        ScriptingMethodPtr method =
            FindScriptingMethodInHierarchy(ScriptingObjectGetClass(instance), entry->methodName.c_str(), kSearchNoParameters);
        if (method != nullptr)
        {
            ScriptingInvocation call(instance, method);
            call.contextInstanceID = object->GetInstanceID();
            call.logException = true;
            ScriptingExceptionPtr exception = nullptr;
            InvokeScriptingMethod(call, &exception, false);
        }
    }
    return 1;
}

void FreeDelayedInvoke(void* userData)
{
    delete static_cast<DelayedInvoke*>(userData);
}

bool SameName(void* userData, void* name)
{
    return static_cast<const DelayedInvoke*>(userData)->methodName == static_cast<const char*>(name);
}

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
    const RuntimeTypeRecord* scriptType = FindTypeByName("MonoBehaviour");
    if (scriptType == nullptr)
        return false;
    const int32_t gameObjectID = gameObject.GetInstanceID();
    bool received = false;
    // Receivers may add or remove components: walk by index and re-read.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Zeruz::Component* component = gameObject.ComponentAt(i);
        if (component == nullptr || component->GetType() != scriptType)
            continue;
        ScriptingObjectPtr instance = component->GetCachedScriptingObject();
        if (instance == nullptr)
            continue;
        ScriptingMethodPtr method = FindMethodCached(ScriptingObjectGetClass(instance), methodName);
        if (method == nullptr)
            continue;
        ScriptingInvocation call(instance, method);
        if (!AddMessageArgument(call, method, argument))
            continue;
        call.contextInstanceID = component->GetInstanceID();
        call.logException = true;
        ScriptingExceptionPtr exception = nullptr;
        InvokeScriptingMethod(call, &exception, false);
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
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return;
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
    DelayedInvoke* entry = new DelayedInvoke{methodName};
    manager->Schedule(&RunDelayedInvoke, behaviour.GetInstanceID(), entry, &FreeDelayedInvoke, kRunFixedFrameRate | kRunDynamicFrameRate,
                      delay, repeatRate);
}

void CancelInvoke(Behaviour& behaviour, const char* methodName)
{
    if (DelayedCallManager* manager = DelayedCallManager::Instance())
        manager->Cancel(behaviour.GetInstanceID(), &RunDelayedInvoke, &SameName, const_cast<char*>(methodName ? methodName : ""));
}

void CancelAllInvokes(Behaviour& behaviour)
{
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
