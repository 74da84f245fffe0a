// ZeruzEngine.Component and ZeruzEngine.GameObject: the scene node, the
// things attached to it, and the component lookups in their plain,
// generic and caller-list forms.  The engine does every search; the managed
// side picks the search flags and casts.  NoAllocHelpers reads the backing
// array of a managed list.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"

namespace ZeruzEngine
{
// Declared ahead because Component names it in its signatures; the Component templates that call
// into it are defined below GameObject, where the type is complete.
struct GameObject;

// The values cross to the engine as plain int32_t in GameObject::SendMessage, so the numbers are
// part of the call and must stay as they are.
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};
}  // namespace ZeruzEngine

ZERUZ_ENUM(ZeruzEngine::SendMessageOptions, ZERUZ_CORE_MODULE, "ZeruzEngine", "SendMessageOptions")

namespace ZeruzEngine
{
template<class T>
using ListOf = System::Collections::Generic::List<T>;

// Lookups take two routes. Most fetch the game object through OwnerOrRaise and search there; the
// single GetComponent<T>, the by-name form and the caller-list GetComponents hand the component
// itself to the engine, without that owner test.
struct Component : Object
{
    rt::Ref<Transform> get_transform();
    rt::Ref<GameObject> get_gameObject();
    rt::Ref<System::String> get_tag();

    rt::Ref<Component> GetComponent(System::Type* type);
    rt::Ref<Component> GetComponent(System::String* name);
    rt::Ref<Component> GetComponentInChildren(System::Type* type, bool includeInactive);
    rt::Ref<Component> GetComponentInParent(System::Type* type);
    rt::Ref<rt::Array<rt::Ref<Component>>> GetComponents(System::Type* type);
    void GetComponents(System::Type* type, System::Object* results);

    template<class T>
    rt::Ref<T> GetComponent();
    template<class T>
    rt::Ref<T> GetComponentInChildren(bool includeInactive = false);
    template<class T>
    rt::Ref<T> GetComponentInParent();
    template<class T>
    rt::Ref<rt::Array<rt::Ref<T>>> GetComponents();
    template<class T>
    void GetComponents(ListOf<rt::Ref<T>>* results);
    template<class T>
    rt::Ref<rt::Array<rt::Ref<T>>> GetComponentsInChildren(bool includeInactive = false);
    // Leaves inactive objects out, in line with the default argument of the array form.
    template<class T>
    void GetComponentsInChildren(ListOf<rt::Ref<T>>* results) { GetComponentsInChildren<T>(false, results); }
    template<class T>
    void GetComponentsInChildren(bool includeInactive, ListOf<rt::Ref<T>>* results);
    template<class T>
    void GetComponentsInParent(bool includeInactive, ListOf<rt::Ref<T>>* results);

    ZERUZ_CLASS(Component, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Component") {}

protected:
    // The game object, or NullReferenceException when there is none.
    GameObject* OwnerOrRaise();
    // resultEnd is the address one pointer past the slot that receives the result, not the slot
    // itself: GetComponent<T> passes &cell[1] and reads cell[0].
    void GetComponentFastPath(System::Type* type, void* resultEnd);
};

// The templates pass TypeOf<T>() on to the non-generic methods and differ in how they treat the
// result: single lookups in children or parents and array results raise on a wrong type,
// AddComponent<T> gives null, and GetComponent<T> makes no check.
struct GameObject : Object
{
    void Ctor() { Ctor(nullptr); }
    void Ctor(rt::Ref<System::String> name);
    void Ctor(rt::Ref<System::String> name, rt::Array<rt::Ref<System::Type>>* components);

    // Returns the handle itself without asking the engine, so a destroyed object still answers;
    // the Component getter of the same name is an engine call.
    rt::Ref<GameObject> get_gameObject() { return this; }
    rt::Ref<Transform> get_transform();
    int32_t get_layer();
    void set_layer(int32_t value);
    void SetActive(bool value);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    rt::Ref<System::String> get_tag();
    bool CompareTag(System::String* tag);
    void SendMessage(System::String* methodName, System::Object* value, SendMessageOptions options);
    // Leaving out the options asks for a receiver; a message that may go unheard has to pass
    // DontRequireReceiver.
    void SendMessage(System::String* methodName, System::Object* value = nullptr) { SendMessage(methodName, value, SendMessageOptions::RequireReceiver); }
    static rt::Ref<GameObject> Find(System::String* name);

    rt::Ref<Component> AddComponent(System::Type* componentType);
    rt::Ref<Component> GetComponent(System::Type* type);
    rt::Ref<Component> GetComponent(System::String* type);
    rt::Ref<Component> GetComponentInChildren(System::Type* type, bool includeInactive);
    rt::Ref<Component> GetComponentInParent(System::Type* type);
    rt::Ref<rt::Array<rt::Ref<Component>>> GetComponents(System::Type* type);
    void GetComponents(System::Type* type, System::Object* results);
    rt::Ref<rt::Array<rt::Ref<Component>>> GetComponentsInChildren(System::Type* type, bool includeInactive);
    // Every multi-component lookup: a new array, or the caller's list filled.
    System::Array* GetComponentsInternal(System::Type* type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                         bool includeInactive, bool reverse, System::Object* resultList);
    void GetComponentFastPath(System::Type* type, void* resultEnd);

    template<class T>
    rt::Ref<T> AddComponent()
    {
        rt::Ref<Component> added = AddComponent(TypeOf<T>());
        System::Object* o = added.GetObject();
        // Nothing added and a component that is not a T both end as null here, where CastResult
        // would raise InvalidCastException for the second, so callers must test the result.
        return o != nullptr && RuntimeClassIsSubclassOf(o->rt_class, rt::ClassOf<T>(), true) ? rt::FromObject<T>(o) : nullptr;
    }
    template<class T>
    rt::Ref<T> GetComponent()
    {
        // Two slots, because the engine is given the end address of the first one. cell[0] starts
        // as null and still reads as null when nothing is written to it.
        System::Object* cell[2] = {nullptr, nullptr};
        GetComponentFastPath(TypeOf<T>(), &cell[1]);
        // Unlike CastResult this tests no class; it relies on the engine to deliver an object that
        // fits the type it was given.
        return rt::FromObject<T>(cell[0]);
    }
    template<class T>
    rt::Ref<T> GetComponentInChildren(bool includeInactive = false)
    {
        return CastResult<T>(GetComponentInChildren(TypeOf<T>(), includeInactive).GetObject());
    }
    template<class T>
    rt::Ref<T> GetComponentInParent()
    {
        return CastResult<T>(GetComponentInParent(TypeOf<T>()).GetObject());
    }
    template<class T>
    rt::Ref<rt::Array<rt::Ref<T>>> GetComponents()
    {
        // In order the flags say: array typed as T, this object only, inactive included, not
        // reversed. The null list makes the returned array the result.
        return Typed<T>(GetComponentsInternal(TypeOf<T>(), true, false, true, false, nullptr));
    }
    template<class T>
    void GetComponents(ListOf<rt::Ref<T>>* results)
    {
        // The list takes the components and the return value is dropped, so a caller can keep one
        // list and hand it in again for the next search.
        GetComponentsInternal(TypeOf<T>(), false, false, true, false, results);
    }
    template<class T>
    rt::Ref<rt::Array<rt::Ref<T>>> GetComponentsInChildren(bool includeInactive = false)
    {
        return Typed<T>(GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, nullptr));
    }
    template<class T>
    void GetComponentsInChildren(ListOf<rt::Ref<T>>* results)
    {
        GetComponentsInChildren<T>(false, results);
    }
    template<class T>
    void GetComponentsInChildren(bool includeInactive, ListOf<rt::Ref<T>>* results)
    {
        GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, false, results);
    }
    template<class T>
    void GetComponentsInParent(bool includeInactive, ListOf<rt::Ref<T>>* results)
    {
        // The same recursive search as in GetComponentsInChildren, with reverse set to true to
        // turn it from the children to the parents.
        GetComponentsInternal(TypeOf<T>(), true, true, includeInactive, true, results);
    }

    ZERUZ_CLASS(GameObject, Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "GameObject")
    {
        // Ctor is overloaded, so each cast picks one signature; a bare &GameObject::Ctor would be
        // ambiguous as a template argument.
        b.Ctor<static_cast<void (GameObject::*)()>(&GameObject::Ctor)>()
            .Ctor<static_cast<void (GameObject::*)(rt::Ref<System::String>)>(&GameObject::Ctor)>();
    }

private:
    // The element class is tested before the reinterpret_cast, which checks nothing itself. A null
    // array stays null, while an empty one is still tested by its class.
    template<class T>
    static rt::Ref<rt::Array<rt::Ref<T>>> Typed(System::Array* found)
    {
        return reinterpret_cast<rt::Array<rt::Ref<T>>*>(CastArrayResult(found, rt::ClassOf<T>()));
    }
};

template<class T>
rt::Ref<T> Component::GetComponent()
{
    // The slot layout of GameObject::GetComponent<T>, but the search starts from the component,
    // which saves the separate engine call for the owner.
    System::Object* cell[2] = {nullptr, nullptr};
    GetComponentFastPath(TypeOf<T>(), &cell[1]);
    return rt::FromObject<T>(cell[0]);
}
template<class T>
rt::Ref<T> Component::GetComponentInChildren(bool includeInactive)
{
    return CastResult<T>(GetComponentInChildren(TypeOf<T>(), includeInactive).GetObject());
}
template<class T>
rt::Ref<T> Component::GetComponentInParent()
{
    return CastResult<T>(GetComponentInParent(TypeOf<T>()).GetObject());
}
template<class T>
rt::Ref<rt::Array<rt::Ref<T>>> Component::GetComponents()
{
    return OwnerOrRaise()->template GetComponents<T>();
}
template<class T>
void Component::GetComponents(ListOf<rt::Ref<T>>* results)
{
    // Picks the overload that takes the list as a System::Object*, which calls the engine on this
    // component and does not go through OwnerOrRaise.
    GetComponents(TypeOf<T>(), results);
}
template<class T>
rt::Ref<rt::Array<rt::Ref<T>>> Component::GetComponentsInChildren(bool includeInactive)
{
    return OwnerOrRaise()->template GetComponentsInChildren<T>(includeInactive);
}
template<class T>
void Component::GetComponentsInChildren(bool includeInactive, ListOf<rt::Ref<T>>* results)
{
    OwnerOrRaise()->template GetComponentsInChildren<T>(includeInactive, results);
}
template<class T>
void Component::GetComponentsInParent(bool includeInactive, ListOf<rt::Ref<T>>* results)
{
    OwnerOrRaise()->template GetComponentsInParent<T>(includeInactive, results);
}

// The get-or-add of a component.
template<class T>
rt::Ref<T> EnsureComponent(GameObject* gameObject)
{
    if (gameObject == nullptr)
        rt::RaiseNullReference();
    rt::Ref<T> found = gameObject->GetComponent<T>();
    if (found)
        return found;
    // This can still give null, when the engine adds nothing or something that is not a T.
    return gameObject->AddComponent<T>();
}

struct NoAllocHelpers : System::Object
{
    // A null array counts as length 0, so a loop over it needs no null test of its own.
    static int32_t SafeLength(System::Array* values) { return values != nullptr ? values->get_Length() : 0; }
    template<class T>
    static int32_t SafeLength(ListOf<T>* values)
    {
        // Counts the elements in use, not the length of the backing array, which can be larger.
        return values != nullptr ? values->get_Count() : 0;
    }
    // Read no further into the result than SafeLength(list): with 3 elements in an array of 4, the
    // slot at index 3 is not part of the list.
    static System::Array* ExtractArrayFromList(System::Object* list);
    ZERUZ_CLASS(NoAllocHelpers, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "NoAllocHelpers") {}
};
}  // namespace ZeruzEngine
