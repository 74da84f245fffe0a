#include "Runtime/Mono/ScriptingObjectSearch.h"

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
enum KeyKind
{
    kKeyEngineType = 0,
    kKeyScriptClass = 1,
    kKeyInterface = 2,
};

struct SearchKey
{
    int kind;
    ScriptingClassPtr klass;
    const RuntimeTypeRecord* engineType;
};

const RuntimeTypeRecord* MonoBehaviourType()
{
    return FindTypeByName("MonoBehaviour");
}

bool IsScriptComponent(const Object* o)
{
    const RuntimeTypeRecord* mb = MonoBehaviourType();
    return o->IsScriptComponent() || (mb != nullptr && o->IsDerivedFromType(mb));
}

// A script component's class is its managed instance's.
ScriptingClassPtr ScriptClassOf(const Object* o)
{
    ScriptingObjectPtr instance = o->GetCachedScriptingObject();
    return instance != nullptr ? ScriptingObjectGetClass(instance) : nullptr;
}

ScriptingClassPtr ManagedClassOf(const Object* o)
{
    if (IsScriptComponent(o))
        return ScriptClassOf(o);
    MonoManager* m = GetMonoManagerPtr();
    return m != nullptr ? m->TypeToClass(o->GetType()) : nullptr;
}

SearchKey MakeKey(ScriptingClassPtr klass)
{
    SearchKey key{kKeyScriptClass, klass, nullptr};
    MonoManager* m = GetMonoManagerPtr();
    if (m != nullptr && (key.engineType = m->ClassToType(klass)) != nullptr && key.engineType->IsDerivedFrom(TypeOf<Object>()))
        key.kind = kKeyEngineType;
    else if (ScriptingClassIsInterface(klass))
        key.kind = kKeyInterface;
    return key;
}

bool Matches(const SearchKey& key, const Zeruz::Component* c)
{
    switch (key.kind)
    {
    case kKeyEngineType:
        return c->IsDerivedFromType(key.engineType);
    case kKeyScriptClass:
    {
        ScriptingClassPtr k = IsScriptComponent(c) ? ScriptClassOf(c) : nullptr;
        return k != nullptr && ScriptingClassHasParent(k, key.klass);
    }
    default:
    {
        ScriptingClassPtr k = ManagedClassOf(c);
        return k != nullptr && ScriptingClassIsSubclassOf(k, key.klass);
    }
    }
}

Zeruz::Component* TransformOf(const GameObject* go)
{
    const TransformHierarchyInterface* h = GetTransformHierarchyInterface();
    return h != nullptr && h->transformType != nullptr ? go->QueryComponentByType(h->transformType) : nullptr;
}

struct Walk
{
    const SearchKey& key;
    bool single;
    std::vector<Zeruz::Component*> found;
    bool loading = false;

    // False once the walk should stop.
    bool Visit(const GameObject* go)
    {
        for (const ComponentPair& pair : go->GetComponentList())
        {
            if (pair.component == nullptr || !Matches(key, pair.component))
                continue;
            if (found.empty())
                found.reserve(10);
            found.push_back(pair.component);
            if (single)
                return false;
        }
        return true;
    }

    bool Children(const GameObject* go, bool includeInactive)
    {
        if (!Visit(go))
            return false;
        const TransformHierarchyInterface* h = GetTransformHierarchyInterface();
        Zeruz::Component* transform = TransformOf(go);
        if (h == nullptr || h->getChildGameObjects == nullptr || transform == nullptr)
            return true;
        std::vector<GameObject*> children;
        h->getChildGameObjects(transform, children);
        for (GameObject* child : children)
        {
            if (child == nullptr)
            {
                loading = true;
                return false;
            }
            if ((child->IsSelfActive() || includeInactive) && !Children(child, includeInactive))
                return false;
        }
        return true;
    }

    void Parents(const GameObject* go, bool includeInactive)
    {
        const TransformHierarchyInterface* h = GetTransformHierarchyInterface();
        while (go != nullptr)
        {
            if ((includeInactive || go->IsActive()) && !Visit(go))
                return;
            Zeruz::Component* transform = TransformOf(go);
            go = h != nullptr && h->getParentGameObject != nullptr && transform != nullptr ? h->getParentGameObject(transform) : nullptr;
        }
    }
};

ScriptingFieldPtr ListField(ScriptingClassPtr listClass, const char* name)
{
    for (ScriptingClassPtr k = listClass; k != nullptr; k = ScriptingClassGetParent(k))
        if (ScriptingFieldPtr f = ScriptingClassGetField(k, name))
            return f;
    return nullptr;
}

ScriptingArrayPtr NewWrapperArray(ScriptingClassPtr element, const std::vector<Zeruz::Component*>& found)
{
    ScriptingArrayPtr array = ScriptingArrayNew(element, sizeof(void*), found.size());
    for (size_t i = 0; i < found.size(); ++i)
        ScriptingArraySetElement(array, i, GetOrCreateScriptingWrapper(found[i]));
    return array;
}
}  // namespace

ScriptingObjectPtr FindComponentsForScripting(const ScriptingComponentSearch& request, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr& out = exception != nullptr ? *exception : local;
    out = nullptr;
    ScriptingClassPtr klass = request.type != nullptr ? ScriptingClassFromSystemType(request.type) : nullptr;
    if (klass == nullptr)
    {
        out = CreateArgumentException("Type cannot be null.");
        return nullptr;
    }
    if (request.gameObject == nullptr)
        return nullptr;
    const SearchKey key = MakeKey(klass);
    Walk walk{key, request.single != 0, {}};
    if (request.recursive == 0)
        walk.Visit(request.gameObject);
    else if (request.direction == 1)
        walk.Parents(request.gameObject, request.includeInactive != 0);
    else
        walk.Children(request.gameObject, request.includeInactive != 0);
    if (walk.loading)
    {
        out = CreateInvalidOperationException(
            "Accessing game object transform hiearchy before loading of scene has completed. This is not allowed.");
        return nullptr;
    }
    if (request.single)
        return walk.found.empty() ? nullptr : GetOrCreateScriptingWrapper(walk.found[0]);

    ScriptingClassPtr element = request.typedArray ? klass : GetCoreScriptingClasses().Component;
    if (request.resultList == nullptr)
        return NewWrapperArray(element, walk.found);

    ScriptingClassPtr listClass = ScriptingObjectGetClass(request.resultList);
    ScriptingFieldPtr items = ListField(listClass, "_items");
    ScriptingFieldPtr size = ListField(listClass, "_size");
    ScriptingFieldPtr version = ListField(listClass, "_version");
    if (items == nullptr || size == nullptr || version == nullptr)
    {
        out = CreateArgumentException("The result list is not a list.");
        return nullptr;
    }
    char* list = static_cast<char*>(request.resultList);
    ScriptingArrayPtr& array = *reinterpret_cast<ScriptingArrayPtr*>(list + ScriptingFieldGetOffset(items));
    if (array == nullptr || ScriptingArrayLength(array) < walk.found.size())
        array = ScriptingArrayNew(element, sizeof(void*), walk.found.size());
    for (size_t i = 0; i < walk.found.size(); ++i)
        ScriptingArraySetElement(array, i, GetOrCreateScriptingWrapper(walk.found[i]));
    *reinterpret_cast<int32_t*>(list + ScriptingFieldGetOffset(size)) = static_cast<int32_t>(walk.found.size());
    ++*reinterpret_cast<int32_t*>(list + ScriptingFieldGetOffset(version));
    return nullptr;
}

ScriptingObjectPtr FindComponentsForScriptingOrRaise(const ScriptingComponentSearch& request)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = FindComponentsForScripting(request, &exception);
    if (exception != nullptr)
        RaiseScriptingException(exception);
    return result;
}

ScriptingObjectPtr FindComponentByTypeFast(GameObject* gameObject, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    MonoManager* m = GetMonoManagerPtr();
    const RuntimeTypeRecord* engineType = klass != nullptr && m != nullptr ? m->ClassToType(klass) : nullptr;
    if (engineType != nullptr && gameObject != nullptr)
    {
        Zeruz::Component* c = gameObject->QueryComponentByType(engineType);
        return c != nullptr ? GetOrCreateScriptingWrapper(c) : nullptr;
    }
    ScriptingComponentSearch request{gameObject, type, nullptr, 0, 1, 0, 0, 0};
    return FindComponentsForScripting(request, nullptr);
}

ScriptingObjectPtr FindComponentByName(GameObject* gameObject, const char* name)
{
    if (gameObject == nullptr || name == nullptr)
        return nullptr;
    const RuntimeTypeRecord* type = FindTypeByName(name);
    if (type != nullptr && type->IsDerivedFrom(TypeOf<Zeruz::Component>()))
    {
        Zeruz::Component* c = gameObject->QueryComponentByType(type);
        return c != nullptr ? GetOrCreateScriptingWrapper(c) : nullptr;
    }
    // The class of the script asset of that name, else of the last script
    // component on the game object with that class name.
    ScriptingClassPtr klass = nullptr;
    if (MonoManager* m = GetMonoManagerPtr())
        if (MonoScript* script = FindMonoScriptByName(m->m_Scripts.data(), m->m_Scripts.size(), name))
            klass = script->GetClass();
    if (klass == nullptr && *name != '\0')
        for (const ComponentPair& pair : gameObject->GetComponentList())
            if (pair.component != nullptr && IsScriptComponent(pair.component))
                if (ScriptingClassPtr k = ScriptClassOf(pair.component); k != nullptr && std::strcmp(ScriptingClassGetName(k), name) == 0)
                    klass = k;
    if (klass == nullptr)
        return nullptr;
    for (const ComponentPair& pair : gameObject->GetComponentList())
        if (pair.component != nullptr && IsScriptComponent(pair.component))
            if (ScriptingObjectPtr instance = pair.component->GetCachedScriptingObject())
                if (ScriptingClassIsSubclassOf(ScriptingObjectGetClass(instance), klass))
                    return instance;
    return nullptr;
}

ScriptingArrayPtr FindObjectsOfTypeForScripting(ScriptingObjectPtr type, int mode)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    const RuntimeTypeRecord* engineType = GetNativeTypeForScriptingClass(klass);
    if (engineType == nullptr)
    {
        std::string text = std::string("FindAllObjectsOfType: The type has to be derived from ZeruzEngine.Object. Type is ") +
                           ScriptingClassGetName(klass) + ".";
        ErrorString(text.c_str());
        return nullptr;
    }
    std::vector<Object*> objects;
    Object::FindObjectsOfType(engineType, objects, true);
    std::vector<ScriptingObjectPtr> kept;
    ScriptingClassPtr scriptableObject = GetCoreScriptingClasses().ScriptableObject;
    for (Object* o : objects)
    {
        if (mode != 2 && Object::HasHideFlag4(o))
            continue;
        if (mode == 1)
        {
            if (o->IsPersistent())
                continue;
            if (o->Is<GameObject>())
            {
                if (!static_cast<GameObject*>(o)->IsActive())
                    continue;
            }
            else if (o->Is<Zeruz::Component>())
            {
                GameObject* go = static_cast<Zeruz::Component*>(o)->GetGameObjectPtr();
                const bool active = go != nullptr && go->IsActive();
                if (IsScriptComponent(o))
                {
                    ScriptingClassPtr k = ScriptClassOf(o);
                    const bool scriptable = k != nullptr && ScriptingClassHasParent(k, scriptableObject);
                    if (!active && !scriptable)
                        continue;
                }
                else if (!active)
                    continue;
            }
        }
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(o);
        if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            kept.push_back(wrapper);
    }
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(void*), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        ScriptingArraySetElement(array, i, kept[i]);
    return array;
}
