#include "Runtime/Mono/ScriptingObjectOperations.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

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
        call.AddObject(argument);
        ScriptingInvocation::AdjustArgumentCount(call);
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
