// Game objects and components seen from scripts: creation, activity, layer,
// tag, messages, lookup by path, adding components and every component
// search, plus the backing array of a managed list and layer names.
#include <string>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Export/Objects/ObjectBindings.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingObjectSearch.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// One component search over the game object (a null game object was
// already refused by the caller).
ScriptingObjectPtr Search(GameObject* gameObject, ScriptingObjectPtr type, ScriptingObjectPtr list, bool recursive, bool single,
                          bool includeInactive, bool upward, bool typedArray, ScriptingExceptionPtr* exception)
{
    // The flags after list are positional in this signature and named here. GetComponent passes
    // false, true, true, false, true, which becomes recursive 0, single 1, includeInactive 1,
    // direction 0, typedArray 1. Check that order at each caller before adding or moving a
    // parameter.
    ScriptingComponentSearch request;
    request.gameObject = gameObject;
    request.type = type;
    request.resultList = list;
    request.recursive = recursive ? 1 : 0;
    request.single = single ? 1 : 0;
    request.includeInactive = includeInactive ? 1 : 0;
    request.direction = upward ? 1 : 0;
    request.typedArray = typedArray ? 1 : 0;
    return FindComponentsForScripting(request, exception);
}

// The wrapper of a game object's first component, its Transform.
ScriptingObjectPtr FirstComponentOf(const GameObject& gameObject)
{
    // Position 0 is taken as the Transform without a type check, so whatever builds a game object
    // must add the Transform first. The count test keeps a game object without components from
    // being read at index 0; it answers null.
    return gameObject.GetComponentCount() > 0 ? BindingObjectResult(gameObject.ComponentAt(0)) : nullptr;
}

// The result cell sits just before the address the caller passes.
void WriteResultCell(void* resultEnd, ScriptingObjectPtr value)
{
    // With 8-byte pointers a resultEnd of 0x1008 writes the cell at 0x1000. Nothing is written at
    // resultEnd itself, and a null address skips the write.
    if (resultEnd != nullptr)
        static_cast<ScriptingObjectPtr*>(resultEnd)[-1] = value;
}

// --- GameObject ------------------------------------------------------------------------

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        GameObject* go = BindingSelf<GameObject>(self, exception);
        // Looks at this game object alone for a single match, and accepts an inactive one. The
        // parent search below leaves inactive ones out.
        return go ? Search(go, type, nullptr, false, true, true, false, true, exception) : nullptr;
    });
}

// Hands its result back through the caller's cell instead of a return value, and goes to
// FindComponentByTypeFast directly rather than through a search request.
void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* resultEnd)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // The cell is cleared before self is resolved, so a failed call leaves null there and not
        // whatever the caller's memory held.
        WriteResultCell(resultEnd, nullptr);
        if (GameObject* go = BindingSelf<GameObject>(self, exception))
            WriteResultCell(resultEnd, FindComponentByTypeFast(go, type));
    });
}

ScriptingObjectPtr GameObject_GetComponentByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // Built outside the lambda so that the text lives for the whole call, including the lookup
    // that reads its characters.
    ScriptingStringArgument text(name);
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        GameObject* go = BindingSelf<GameObject>(self, exception);
        return go ? FindComponentByName(go, text.ToCoreString().c_str()) : nullptr;
    });
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type, int32_t includeInactive)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        GameObject* go = BindingSelf<GameObject>(self, exception);
        // Recursive with upward false walks down the hierarchy. The flag arrives as a 32-bit
        // integer, and a value other than 0 counts as true.
        return go ? Search(go, type, nullptr, true, true, includeInactive != 0, false, true, exception) : nullptr;
    });
}

ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        GameObject* go = BindingSelf<GameObject>(self, exception);
        // Recursive and upward together turn the walk towards the parents. Inactive objects are
        // left out by a fixed false, as this call has no parameter for them.
        return go ? Search(go, type, nullptr, true, true, false, true, true, exception) : nullptr;
    });
}

// One entry point for the searches with many results. Matches go either into the caller's list or
// into a returned array, and the choice depends only on whether list is null.
ScriptingArrayPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, int32_t typedArray, int32_t recursive,
                                                   int32_t includeInactive, int32_t upward, ScriptingObjectPtr list)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingArrayPtr {
        GameObject* go = BindingSelf<GameObject>(self, exception);
        if (go == nullptr)
            return nullptr;
        // The single flag is false here, so the search collects matches instead of stopping at
        // one.
        ScriptingObjectPtr found = Search(go, type, list, recursive != 0, false, includeInactive != 0, upward != 0, typedArray != 0, exception);
        // With a list the matches are already in it, so null is the normal answer and does not
        // mean that nothing was found. Without one, the object that Search returns is the result
        // array under a general type, hence the cast.
        return list != nullptr ? nullptr : reinterpret_cast<ScriptingArrayPtr>(ToRuntimeObject(found));
    });
}

ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        GameObject* go = BindingSelf<GameObject>(self, exception);
        // The exception slot is not passed on to AddComponentForScripting. A refused type
        // therefore shows up as a log entry and a null component, not as an exception set here.
        return go ? BindingObjectResult(AddComponentForScripting(*go, type)) : nullptr;
    });
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        GameObject* go = BindingSelf<GameObject>(self, exception);
        // No search by type is made: the Transform is read straight from the first component
        // position.
        return go ? FirstComponentOf(*go) : nullptr;
    });
}

int32_t GameObject_get_layer(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        GameObject* go = BindingSelf<GameObject>(self, exception);
        // The 0 for a missing game object only completes the lambda. It is also a valid layer
        // number, so it must not be read as a sign of failure.
        return go ? static_cast<int32_t>(go->GetLayer()) : 0;
    });
}

void GameObject_set_layer(ScriptingObjectPtr self, int32_t layer)
{
    // The value is handed on without a range check of its own; -1, for example, reaches SetLayer
    // as 4294967295.
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // A negative layer is out of range too (it becomes a huge unsigned one).
        if (GameObject* go = BindingSelf<GameObject>(self, exception))
            go->SetLayer(static_cast<uint32_t>(layer));
    });
}

void GameObject_SetActive(ScriptingObjectPtr self, int32_t active)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (GameObject* go = BindingSelf<GameObject>(self, exception))
            go->SetActive(active != 0);
    });
}

int32_t GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        GameObject* go = BindingSelf<GameObject>(self, exception);
        // The null test comes first and short-circuits, so IsSelfActive is not called without a
        // game object and the answer is then false.
        return BindingBoolResult(go != nullptr && go->IsSelfActive());
    });
}

int32_t GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        GameObject* go = BindingSelf<GameObject>(self, exception);
        // Asks IsActive where activeSelf asks IsSelfActive. The two properties are separate
        // questions and must not be merged into one call.
        return BindingBoolResult(go != nullptr && go->IsActive());
    });
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self)
{
    // Kept outside the lambda because the managed string is made from it only after BindingCall
    // has finished.
    core::string name;
    const bool known = BindingCall([&](ScriptingExceptionPtr* exception) -> bool {
        GameObject* go = BindingSelf<GameObject>(self, exception);
        if (go == nullptr)
            return false;
        TagManager* tags = GetTagManagerPtr();
        name = tags != nullptr ? tags->TagToString(go->GetTag()) : core::string();
        // A missing tag manager and a tag number without a name both end up here with an empty
        // name, and both give the same exception.
        if (name.empty())
            *exception = CreateZeruzException("GameObject has undefined tag!");
        // The flag says only that a game object was found, not that its tag had a name.
        return true;
    });
    return known ? BindingStringResult(name) : nullptr;
}

int32_t GameObject_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    ScriptingStringArgument text(tag);
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        GameObject* go = BindingSelf<GameObject>(self, exception);
        if (go == nullptr)
            return 0;
        const int number = StringToTagChecked(text.ToCoreString().c_str(), go);
        // The test for -1 has to stand beside the cast: as an unsigned value -1 becomes
        // 4294967295, and an unknown tag name would match a game object whose tag held that
        // number.
        return BindingBoolResult(number != -1 && static_cast<uint32_t>(number) == go->GetTag());
    });
}

// The layer the tag manager gives that name, -1 for none (or no name).
int32_t LayerMask_NameToLayer(ScriptingStringPtr layerName)
{
    ScriptingStringArgument text(layerName);
    TagManager* tags = GetTagManagerPtr();
    // A null name is refused before the lookup. An empty but non-null name still goes to the tag
    // manager, which decides the answer.
    if (text.IsNull() || tags == nullptr)
        return -1;
    return tags->StringToLayer(text.ToCoreString());
}

// The position of the sorting layer with that unique id among the tag
// manager's sorting layers relative to the default layer; 0 without one.
int32_t SortingLayer_GetLayerValueFromID(int32_t id)
{
    TagManager* tags = GetTagManagerPtr();
    // Unique ids are unsigned on the native side while scripts hold them as signed integers. The
    // cast keeps the bits, so an id that scripts see as -1 is looked up as 4294967295.
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(id)) : 0;
}

void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t /*options*/)
{
    // The pointer is dereferenced at once, which relies on BindingSelfOrRaise not returning when
    // self has no game object. The calls written with BindingSelf test for null instead.
    GameObject& go = *BindingSelfOrRaise<GameObject>(self);
    ScriptingStringArgument name(methodName);
    GameObjectSendMessage(go, name.ToCoreString(), value);
}

// Serves a managed object that already exists: the native game object is created first and then
// tied to that object, so no second wrapper is made for it.
void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ScriptingStringArgument text(name);
    // Only a null name gets the default; an empty string is kept as the name. Transform is the
    // sole component listed, which puts it at position 0, where FirstComponentOf expects it.
    GameObject* go = CreateGameObjectWithComponents(text.IsNull() ? "New Game Object" : text.ToCString(), {"Transform"});
    // Both sides must exist before they are connected. Without a managed self the native game
    // object is still created and simply stays unconnected here.
    if (go != nullptr && self != nullptr)
        ConnectScriptingWrapperToObject(go, self);
}

ScriptingObjectPtr GameObject_Find(ScriptingStringPtr path)
{
    ScriptingStringArgument text(path);
    // The text is used through this reference, so the argument object above must stay alive until
    // the search is done.
    const core::string& p = text.ToCoreString();
    // An empty path answers null here and never starts a search.
    if (p.empty())
        return nullptr;
    // The path is resolved among transforms, so the match has to be turned back into its game
    // object before it is returned.
    Transform* found = Transform::FindTransformWithAbsolutePath(p.c_str());
    return found != nullptr ? BindingObjectResult(found->GetGameObjectPtr()) : nullptr;
}

// --- Component -------------------------------------------------------------------------

ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        Zeruz::Component* component = BindingSelf<Zeruz::Component>(self, exception);
        if (component == nullptr)
            return nullptr;
        GameObject* go = component->GetGameObjectPtr();
        // A component can exist without a game object. This property reports that as an exception
        // with its own message, while Component_GetComponent below answers a plain null for the
        // same state.
        if (go == nullptr)
        {
            *exception = CreateZeruzException("The component is not attached to any game object!");
            return nullptr;
        }
        return FirstComponentOf(*go);
    });
}

ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        Zeruz::Component* component = BindingSelf<Zeruz::Component>(self, exception);
        // A detached component sets no exception here, unlike in get_transform.
        return component ? BindingObjectResult(component->GetGameObjectPtr()) : nullptr;
    });
}

void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* resultEnd)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // Cleared first for the same reason as in the game object version: each early way out
        // below must leave null in the cell.
        WriteResultCell(resultEnd, nullptr);
        Zeruz::Component* component = BindingSelf<Zeruz::Component>(self, exception);
        if (component == nullptr)
            return;
        // A detached component gives a null reference exception, and the cell keeps the null
        // written above.
        if (component->GetGameObjectPtr() == nullptr)
            *exception = CreateNullReferenceException();
        else
            WriteResultCell(resultEnd, FindComponentByTypeFast(component->GetGameObjectPtr(), type));
    });
}

ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    // Self is resolved outside any BindingCall, so from here on the component is known to exist
    // and only its game object can be missing.
    Zeruz::Component& component = *BindingSelfOrRaise<Zeruz::Component>(self);
    ScriptingStringArgument text(name);
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? FindComponentByName(go, text.ToCoreString().c_str()) : nullptr;
}

void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr list)
{
    // Self is settled before the lambda starts; the exception slot inside serves the search alone.
    Zeruz::Component& component = *BindingSelfOrRaise<Zeruz::Component>(self);
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // The flags ask for all matches on this game object only, inactive ones included. They go
        // into the list, so the return value is dropped. Without a game object the list is left as
        // it was.
        if (GameObject* go = component.GetGameObjectPtr())
            Search(go, type, list, false, false, true, false, false, exception);
    });
}

// --- NoAllocHelpers ----------------------------------------------------------------------

// A managed list keeps its item array in its first field.
ScriptingArrayPtr NoAllocHelpers_ExtractArrayFromList(ScriptingObjectPtr list)
{
    // This is the list's own array, not a copy, so writes to it show in the list. Its length is
    // the list's capacity: a list with 3 items may hand out an array of 4, and the caller has to
    // go by the list's count.
    return static_cast<ScriptingArrayPtr>(GetFirstFieldPointer(list));
}
}  // namespace

// The functions above have internal linkage, so these entries are how managed code reaches them.
// Each string names the managed class and method; renaming either side alone breaks the pairing.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::GetComponent", GameObject_GetComponent)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::GetComponentFastPath", GameObject_GetComponentFastPath)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::GetComponentByName", GameObject_GetComponentByName)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::GetComponentInChildren", GameObject_GetComponentInChildren)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::GetComponentInParent", GameObject_GetComponentInParent)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::GetComponentsInternal", GameObject_GetComponentsInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::Internal_AddComponentWithType", GameObject_Internal_AddComponentWithType)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::get_transform", GameObject_get_transform)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::get_layer", GameObject_get_layer)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::set_layer", GameObject_set_layer)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::SetActive", GameObject_SetActive)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::get_activeSelf", GameObject_get_activeSelf)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::get_activeInHierarchy", GameObject_get_activeInHierarchy)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::get_tag", GameObject_get_tag)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::CompareTag", GameObject_CompareTag)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::SendMessage", GameObject_SendMessage)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.LayerMask::NameToLayer", LayerMask_NameToLayer)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.SortingLayer::GetLayerValueFromID", SortingLayer_GetLayerValueFromID)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::Internal_CreateGameObject", GameObject_Internal_CreateGameObject)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GameObject::Find", GameObject_Find)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Component::get_transform", Component_get_transform)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Component::get_gameObject", Component_get_gameObject)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Component::GetComponentFastPath", Component_GetComponentFastPath)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Component::GetComponent", Component_GetComponent)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Component::GetComponentsForListInternal", Component_GetComponentsForListInternal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.NoAllocHelpers::ExtractArrayFromList", NoAllocHelpers_ExtractArrayFromList)
