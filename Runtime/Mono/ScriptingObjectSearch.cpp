/*
 * Finds components and objects by managed type or by name and returns their script wrappers. A
 * search first sorts the requested class into engine type, script class or interface, then walks
 * one object, its parents or its children and gathers native pointers. Wrappers are fetched or
 * made only after the walk, when the result goes out as a single object, a new array or the
 * caller's list. The working vectors are kept per thread and marked busy while in use, so a nested
 * search gets its own.
 */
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

// engineType may be filled in for the other kinds too, when the class maps to a type outside
// Object's hierarchy; only kKeyEngineType may rely on it.
struct SearchKey
{
    int kind;
    ScriptingClassPtr klass;
    const RuntimeTypeRecord* engineType;
};

// Searches test every component they walk, so the type is looked up by
// name only when the registry changed since the last look-up.
const RuntimeTypeRecord* MonoBehaviourType()
{
    // Kept per thread, so no lock is needed. A changed registry or type count causes a new
    // look-up, and so does a null type, which covers calls made before the type is registered.
    thread_local const RuntimeTypeRegistry* registry = nullptr;
    thread_local int count = -1;
    thread_local const RuntimeTypeRecord* type = nullptr;
    const RuntimeTypeRegistry* now = GetRuntimeTypeRegistry();
    const int n = now != nullptr ? static_cast<int>(now->GetRuntimeTypeCount()) : -1;
    if (now != registry || n != count || type == nullptr)
    {
        registry = now;
        count = n;
        type = FindTypeByName("MonoBehaviour");
    }
    return type;
}

bool IsScriptComponent(const Object* o)
{
    const RuntimeTypeRecord* mb = MonoBehaviourType();
    return o->IsScriptComponent() || (mb != nullptr && o->IsDerivedFromType(mb));
}

// A script component's class is its managed instance's.
ScriptingClassPtr ScriptClassOf(const Object* o)
{
    // A component whose managed instance does not exist yet has no class here, so searches by
    // script class or interface pass it over.
    ScriptingObjectPtr instance = o->GetCachedScriptingObject();
    return instance != nullptr ? ScriptingObjectGetClass(instance) : nullptr;
}

// Gives engine components a class as well, through their runtime type, so that an interface search
// can match them and not just scripts.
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
    // The engine type is tried first because it allows the cheap index test in MatchesPair. A
    // class without one stays a script key unless it is an interface.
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

// An engine class is decided by the list's cached class index, without
// reading the component itself.
bool MatchesPair(const SearchKey& key, const ComponentPair& pair)
{
    // A type and its descendants hold consecutive indices, so one unsigned comparison checks both
    // ends. With a base index of 40 and a count of 5, indices 40 to 44 match; 39 wraps round to a
    // huge number and fails. The count has to include the type itself, or index 40 with no
    // descendants would not match.
    if (key.kind == kKeyEngineType)
        return pair.typeIndex - key.engineType->runtimeTypeIndex < key.engineType->descendantCount;
    return Matches(key, pair.component);
}

Zeruz::Component* TransformOf(const GameObject* go)
{
    const TransformHierarchyInterface* h = GetTransformHierarchyInterface();
    return h != nullptr && h->transformType != nullptr ? go->QueryComponentByType(h->transformType) : nullptr;
}

// The search's working storage, kept per thread so that a search allocates
// nothing once it has seen a hierarchy as large.
struct SearchScratch
{
    std::vector<Zeruz::Component*> found;
    // The children of every node on the current path, each node's after its
    // parent's.
    std::vector<GameObject*> children;
    // True while a search on this thread uses the vectors; a search that starts meanwhile must not
    // clear them.
    bool busy = false;
};
thread_local SearchScratch t_SearchScratch;

// One walk over the hierarchy. The vectors belong to the caller; matches are appended in visiting
// order, and the bool results mean "go on", so a false travels up through all levels of the
// recursion.
struct Walk
{
    const SearchKey& key;
    bool single;
    std::vector<Zeruz::Component*>& found;
    std::vector<GameObject*>& children;
    // Set when a child has no game object yet. The walk then stops, and the caller must discard
    // what was found so far.
    bool loading = false;
    // Set when the searched type is the transform's own or one of its
    // kinds: an object holds one transform, so it is the only candidate and
    // the object's component list need not be read.
    bool transformsOnly = false;

    // False once the walk should stop.
    bool Visit(const GameObject* go)
    {
        // Gathers pointers only and makes no wrappers, so no managed object is created while the
        // component list is being iterated.
        for (const ComponentPair& pair : go->GetComponentList())
        {
            if (pair.component == nullptr || !MatchesPair(key, pair))
                continue;
            found.push_back(pair.component);
            if (single)
                return false;
        }
        return true;
    }

    bool VisitWithTransform(const GameObject* go, Zeruz::Component* transform)
    {
        if (!transformsOnly)
            return Visit(go);
        // The searched type may be a special kind of transform, so the object's own transform
        // still has to be tested. engineType is valid here because transformsOnly is set for
        // engine keys alone.
        if (transform == nullptr || !transform->IsDerivedFromType(key.engineType))
            return true;
        found.push_back(transform);
        return !single;
    }

    // The object, then its active (or every) child's hierarchy in child
    // order; the transform is the object's own, or null when it has none.
    bool Children(const GameObject* go, Zeruz::Component* transform, bool includeInactive)
    {
        // The starting object is searched even when it is inactive; the active test below applies
        // to children only.
        if (!VisitWithTransform(go, transform))
            return false;
        const TransformHierarchyInterface* h = GetTransformHierarchyInterface();
        if (h == nullptr || transform == nullptr)
            return true;
        if (h->getChildTransform != nullptr)
        {
            // This route asks for one child at a time until null comes back and needs no room in
            // the children vector.
            for (size_t i = 0; Zeruz::Component* child = h->getChildTransform(transform, i); ++i)
            {
                const GameObject* childObject = child->GetGameObjectPtr();
                if (childObject == nullptr)
                {
                    loading = true;
                    return false;
                }
                // The child's own flag is enough on the way down, since an inactive child cuts off
                // its whole subtree.
                if ((childObject->IsSelfActive() || includeInactive) && !Children(childObject, child, includeInactive))
                    return false;
            }
            return true;
        }
        if (h->getChildGameObjects == nullptr)
            return true;
        // The vector serves as a stack shared by all levels. If the root adds 3 children at 0 to 2
        // and the first of them adds 2 at 3 and 4, that level shrinks it back to 3 before the root
        // goes on to index 1. An early stop leaves entries behind, which the next search clears.
        const size_t first = children.size();
        h->getChildGameObjects(transform, children);
        const size_t end = children.size();
        // Indices, not references: deeper levels grow the vector.
        for (size_t i = first; i < end; ++i)
        {
            GameObject* child = children[i];
            if (child == nullptr)
            {
                loading = true;
                return false;
            }
            if ((child->IsSelfActive() || includeInactive) && !Children(child, TransformOf(child), includeInactive))
                return false;
        }
        children.resize(first);
        return true;
    }

    void Parents(const GameObject* go, bool includeInactive)
    {
        const TransformHierarchyInterface* h = GetTransformHierarchyInterface();
        while (go != nullptr)
        {
            // IsActive is used here, unlike in Children, and it applies to the starting object
            // too. An object that is skipped does not end the climb; its parents are still
            // visited.
            if ((includeInactive || go->IsActive()) && !Visit(go))
                return;
            Zeruz::Component* transform = TransformOf(go);
            go = h != nullptr && h->getParentGameObject != nullptr && transform != nullptr ? h->getParentGameObject(transform) : nullptr;
        }
    }
};

// Climbs from the class to its bases, so a class derived from a list type also yields the list's
// fields.
ScriptingFieldPtr ListField(ScriptingClassPtr listClass, const char* name)
{
    for (ScriptingClassPtr k = listClass; k != nullptr; k = ScriptingClassGetParent(k))
        if (ScriptingFieldPtr f = ScriptingClassGetField(k, name))
            return f;
    return nullptr;
}

// The wrappers already made are read under one registry lock rather than a
// lock each; the missing ones are then made one at a time.
void StoreWrappers(ScriptingArrayPtr array, const std::vector<Zeruz::Component*>& found)
{
    // The first pass writes every slot, nulls included. That clears old entries out of a reused
    // array and marks the slots the second pass has to fill.
    bool missing = false;
    {
        ObjectRegistryLock lock;
        for (size_t i = 0; i < found.size(); ++i)
        {
            ScriptingObjectPtr wrapper = found[i]->GetCachedScriptingObject();
            ScriptingArraySetElement(array, i, wrapper);
            missing |= wrapper == nullptr;
        }
    }
    // The registry lock has ended with its block, so the wrappers below are made without it being
    // held.
    if (!missing)
        return;
    for (size_t i = 0; i < found.size(); ++i)
        if (*static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(array, i, sizeof(void*))) == nullptr)
            ScriptingArraySetElement(array, i, GetOrCreateScriptingWrapper(found[i]));
}

ScriptingArrayPtr NewWrapperArray(ScriptingClassPtr element, const std::vector<Zeruz::Component*>& found)
{
    ScriptingArrayPtr array = ScriptingArrayNew(element, sizeof(void*), found.size());
    StoreWrappers(array, found);
    return array;
}
}  // namespace

ScriptingObjectPtr FindComponentsForScripting(const ScriptingComponentSearch& request, ScriptingExceptionPtr* exception)
{
    // Gives the code below a slot to write to even when the caller passed none.
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr& out = exception != nullptr ? *exception : local;
    out = nullptr;
    ScriptingClassPtr klass = request.type != nullptr ? ScriptingClassFromSystemType(request.type) : nullptr;
    if (klass == nullptr)
    {
        out = CreateArgumentException("Type cannot be null.");
        return nullptr;
    }
    // Comes after the type check, so an invalid type is reported even for a null game object; the
    // null object itself gives null without an exception.
    if (request.gameObject == nullptr)
        return nullptr;
    const SearchKey key = MakeKey(klass);
    // A search begun while another is handing out wrappers (a finalizer
    // run by the collector) takes storage of its own.
    SearchScratch own;
    SearchScratch& scratch = t_SearchScratch.busy ? own : t_SearchScratch;
    scratch.found.clear();
    scratch.children.clear();
    scratch.busy = true;
    // Clears the busy flag on every way out, including the error returns; a flag left set would
    // send all later searches on this thread to temporary storage.
    struct Release
    {
        SearchScratch& s;
        ~Release() { s.busy = false; }
    } release{scratch};
    Walk walk{key, request.single != 0, scratch.found, scratch.children};
    const TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
    // Holds only when the searched type is the transform type or derives from it. A search for the
    // general Component type must still read the full component lists.
    walk.transformsOnly = key.kind == kKeyEngineType && hierarchy != nullptr && hierarchy->transformType != nullptr &&
                          key.engineType->IsDerivedFrom(hierarchy->transformType);
    // Without the recursive flag the direction and the inactive flag play no part, and just the
    // one object is searched. Otherwise direction 1 climbs and any other value descends.
    if (request.recursive == 0)
        walk.Visit(request.gameObject);
    else if (request.direction == 1)
        walk.Parents(request.gameObject, request.includeInactive != 0);
    else
        walk.Children(request.gameObject, TransformOf(request.gameObject), request.includeInactive != 0);
    if (walk.loading)
    {
        out = CreateInvalidOperationException(
            "Accessing game object transform hiearchy before loading of scene has completed. This is not allowed.");
        return nullptr;
    }
    // A single result is returned directly; the list and the typed array setting are not looked
    // at.
    if (request.single)
        return walk.found.empty() ? nullptr : GetOrCreateScriptingWrapper(walk.found[0]);

    ScriptingClassPtr element = request.typedArray ? klass : GetCoreScriptingClasses().Component;
    if (request.resultList == nullptr)
        return NewWrapperArray(element, walk.found);

    // A caller fills the same list type frame after frame: its three fields
    // are found by name once per class.
    ScriptingClassPtr listClass = ScriptingObjectGetClass(request.resultList);
    thread_local ScriptingClassPtr lastList = nullptr;
    thread_local ScriptingFieldPtr items = nullptr, size = nullptr, version = nullptr;
    if (listClass != lastList)
    {
        items = ListField(listClass, "_items");
        size = ListField(listClass, "_size");
        version = ListField(listClass, "_version");
        // The class is remembered only if all three fields were found. After a failure the cached
        // fields belong to no usable list, so the next call has to look them up again.
        lastList = items != nullptr && size != nullptr && version != nullptr ? listClass : nullptr;
    }
    if (items == nullptr || size == nullptr || version == nullptr)
    {
        out = CreateArgumentException("The result list is not a list.");
        return nullptr;
    }
    char* list = static_cast<char*>(request.resultList);
    // A reference into the list object itself, so the assignment below replaces the list's own
    // storage.
    ScriptingArrayPtr& array = *reinterpret_cast<ScriptingArrayPtr*>(list + ScriptingFieldGetOffset(items));
    // Storage that is large enough is reused: with 16 slots and 5 results the array stays and the
    // size becomes 5.
    if (array == nullptr || ScriptingArrayLength(array) < walk.found.size())
        array = ScriptingArrayNew(element, sizeof(void*), walk.found.size());
    StoreWrappers(array, walk.found);
    *reinterpret_cast<int32_t*>(list + ScriptingFieldGetOffset(size)) = static_cast<int32_t>(walk.found.size());
    // The list's own methods raise the version on a change, which is how a running enumeration
    // notices it; writing the fields directly has to do the same.
    ++*reinterpret_cast<int32_t*>(list + ScriptingFieldGetOffset(version));
    // Null is the normal result here, as the components are in the list; only the exception slot
    // tells a failure apart.
    return nullptr;
}

ScriptingObjectPtr FindComponentsForScriptingOrRaise(const ScriptingComponentSearch& request)
{
    ScriptingExceptionPtr exception = nullptr;
    // The exception is raised only after the search has returned, when its storage has been
    // released.
    ScriptingObjectPtr result = FindComponentsForScripting(request, &exception);
    if (exception != nullptr)
        RaiseScriptingException(exception);
    return result;
}

ScriptingObjectPtr FindComponentByTypeFast(GameObject* gameObject, ScriptingObjectPtr type)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    MonoManager* m = GetMonoManagerPtr();
    // An engine type is answered by the object's own component query. Script classes, interfaces
    // and a null game object go through the general search, whose exception is dropped, so a bad
    // type simply gives null.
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
    // Engine type names come first, so a script class with the same name as an engine component is
    // not reached by this function.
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
    // The first script component in list order whose class is the found one or derives from it is
    // returned. Its instance exists already, so no wrapper has to be made.
    for (const ComponentPair& pair : gameObject->GetComponentList())
        if (pair.component != nullptr && IsScriptComponent(pair.component))
            if (ScriptingObjectPtr instance = pair.component->GetCachedScriptingObject())
                if (ScriptingClassIsSubclassOf(ScriptingObjectGetClass(instance), klass))
                    return instance;
    return nullptr;
}

// Mode 2 keeps objects that carry the hide flag, the other modes drop them. Mode 1 also drops
// persistent objects and those on inactive game objects. An invalid type gives null, whereas a
// valid type without matches gives an array of length 0.
ScriptingArrayPtr FindObjectsOfTypeForScripting(ScriptingObjectPtr type, int mode)
{
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    // The engine type only narrows the candidates. For a script class it is the type of the
    // nearest engine base, so unrelated scripts are gathered too; the class test on each wrapper
    // removes them.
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
                // A component without a game object counts as inactive.
                const bool active = go != nullptr && go->IsActive();
                if (IsScriptComponent(o))
                {
                    ScriptingClassPtr k = ScriptClassOf(o);
                    // Script objects have no game object and would all be dropped as inactive, so
                    // classes derived from ScriptableObject are exempt.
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
    // Allocated after filtering, so the length is the exact number of matches and no slot is left
    // unset.
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(void*), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        ScriptingArraySetElement(array, i, kept[i]);
    return array;
}
