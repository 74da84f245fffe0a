/*
 * Carries the scripting calls on objects, components, game objects and behaviours over to the
 * engine and turns the answers back into typed handles. Nearly every method finds its engine entry
 * point by a signature string through ZERUZ_INTERNAL_CALL, with one of the function shapes below;
 * the compiler checks neither the string nor the shape against the engine, so the two must be
 * changed together. Logic on this side is mostly argument tests before a call and null, liveness
 * or class tests after it. The shared state is the handle's m_CachedPtr, read here to tell live
 * objects from destroyed ones, and the instance id offset, fetched once and kept.
 */
#include <cstring>
#include <type_traits>

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/CoroutineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"

namespace ZeruzEngine
{
namespace
{
// Entry-point shapes: engine objects and other references as void*, bools
// as int32_t (the binding side's convention), strings as System::String*.
typedef int32_t (*IntFn)();
// Serves both integer getters such as get_layer and yes-or-no questions; the latter compare the
// result with 0 to get a bool.
typedef int32_t (*ObjIntFn)(void*);
typedef void (*ObjFn)(void*);
// The first argument is not necessarily a handle to an engine object: CreateInstance passes a
// System.Type through this shape.
typedef void* (*ObjObjFn)(void*);
typedef void (*ObjIntArgFn)(void*, int32_t);
typedef System::String* (*ObjStringFn)(void*);
// Not limited to setters: cancelling an Invoke and stopping a coroutine by name have the same
// shape.
typedef void (*ObjSetStringFn)(void*, System::String*);
typedef void* (*ObjStringObjFn)(void*, System::String*);
typedef int32_t (*ObjStringBoolFn)(void*, System::String*);
typedef void* (*IntObjFn)(int32_t);
typedef void* (*CloneWithParentFn)(void*, void*, int32_t);
// The two structs travel by address, matching the & after their types in the signature string.
typedef void* (*InstantiatePoseFn)(void*, Vector3*, Quaternion*);
typedef void (*DestroyFn)(void*, float);
typedef void (*DestroyImmediateFn)(void*, int32_t);
typedef System::Array* (*TypeArrayFn)(void*);
typedef void (*CreateGameObjectFn)(void*, System::String*);
typedef void* (*ObjTypeObjFn)(void*, void*);  // also (self, reference)
typedef void (*ObjRefFn)(void*, void*);
typedef void* (*ObjTypeBoolObjFn)(void*, void*, int32_t);
// Object, System.Type, then the address just past the result slot; the answer comes back through
// that slot and not as a return value.
typedef void (*FastPathFn)(void*, void*, void*);
typedef void (*ForListFn)(void*, void*, void*);
// The four int32_t are, in order, useSearchTypeAsArrayReturnType, recursive, includeInactive and
// reverse. They share one type, so the compiler will not notice a swap.
typedef System::Array* (*ComponentsInternalFn)(void*, void*, int32_t, int32_t, int32_t, int32_t, void*);
typedef void (*SendMessageFn)(void*, System::String*, void*, int32_t);
typedef void* (*StringObjFn)(System::String*);
typedef System::Array* (*ListArrayFn)(void*);
// The two floats are the delay and the repeat rate, in that order.
typedef void (*InvokeDelayedFn)(void*, System::String*, float, float);
typedef void* (*StartByNameFn)(void*, System::String*, void*);

// A void* from the engine goes through System::Object* before any cast to a derived class: a
// static_cast straight from void* applies no base-to-derived adjustment, while one from
// System::Object* does.
System::Object* AsObject(void* p)
{
    return static_cast<System::Object*>(p);
}
}  // namespace

// Goes from class to runtime type to the System.Type object; the class itself is not what the
// engine's System.Type parameters take.
System::Type* TypeObjectOf(rt::RuntimeClass* klass)
{
    return static_cast<System::Type*>(RuntimeTypeGetObject(RuntimeClassGetType(klass)));
}

// Reads value->rt_class for the message, so value must not be null; CastResult and CastArrayResult
// both return early on null before they get here.
void RaiseInvalidCastTo(rt::RuntimeClass* target, System::Object* value)
{
    Api::RaiseInvalidCast("Unable to cast object of type '" + Api::ClassFullName(value->rt_class) + "' to type '" +
                          Api::ClassFullName(target) + "'.");
}

// Tests the array's class and not its contents, so the cost does not grow with the length and an
// empty array of the wrong type is refused too.
System::Array* CastArrayResult(System::Array* value, rt::RuntimeClass* element)
{
    if (value == nullptr)
        return nullptr;
    // An array whose element class derives from the wanted one passes: a Transform array is
    // accepted where Component elements are asked for.
    rt::RuntimeClass* have = value->rt_class->elementClass;
    if (have == nullptr || !RuntimeClassIsSubclassOf(have, element, true))
        RaiseInvalidCastTo(rt::ArrayClassOf(element, 1), value);
    // The same array comes back, not a copy, so writes through the result reach the array that was
    // passed in.
    return value;
}

// --- Object ---------------------------------------------------------------------

bool Object::IsNativeObjectAlive(const Object* o)
{
    // A null reference is an error here and not simply "not alive"; CompareBaseObjects therefore
    // sorts out its null cases before it calls this.
    if (o == nullptr)
        rt::RaiseNullReference();
    return o->m_CachedPtr != nullptr;
}

// Two real references are equal when they are the same handle; with one null side, the other
// side's liveness decides. For destroyed handles a and b, a == null and b == null hold, yet a == b
// is false, so equality does not carry over from one pair to the next.
bool Object::CompareBaseObjects(const Object* lhs, const Object* rhs)
{
    if (lhs == nullptr && rhs == nullptr)
        return true;
    // Compares handle addresses, not m_CachedPtr, so two destroyed objects do not become equal
    // just because both pointers are null.
    if (lhs != nullptr && rhs != nullptr)
        return lhs == rhs;
    // Exactly one side is null at this point, so the side picked is a real reference and
    // IsNativeObjectAlive cannot raise.
    return !IsNativeObjectAlive(lhs != nullptr ? lhs : rhs);
}

bool Object::Equals(const System::Object* other) const
{
    // Gives null both for a null argument and for an object of another kind; the next test tells
    // the two apart.
    const Object* rhs = dynamic_cast<const Object*>(other);
    // Without this, a destroyed handle would equal any string or list, because the failed cast
    // would look like a comparison with null.
    if (other != nullptr && rhs == nullptr)
        return false;
    // Equals(null) is thus true on a destroyed handle, the same answer as op_Equality gives.
    return CompareBaseObjects(this, rhs);
}

int32_t Object::GetInstanceID() const
{
    // Also keeps the read below away from a null address.
    if (m_CachedPtr == nullptr)
        return 0;
    // Relaxed order is enough because the number stands alone and no other data is published with
    // it. Two threads that both see -1 both ask the engine and store what it answers.
    int32_t offset = s_OffsetOfInstanceID.load(std::memory_order_relaxed);
    if (offset == -1)
    {
        // The typedefs are function pointers and the macro is given the function type, hence
        // remove_pointer_t here and in the other calls.
        offset = ZERUZ_INTERNAL_CALL(std::remove_pointer_t<IntFn>, "ZeruzEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()")();
        s_OffsetOfInstanceID.store(offset, std::memory_order_relaxed);
    }
    int32_t id;
    // The id is copied as bytes from inside the native object, which needs no declaration of its
    // layout. With an offset of 8, the four bytes from m_CachedPtr + 8 become the id.
    std::memcpy(&id, static_cast<const char*>(m_CachedPtr) + offset, sizeof id);
    return id;
}

// Calls the engine on each read without looking at m_CachedName or m_CachedPtr; what a destroyed
// object answers is decided there.
Ref<System::String> Object::get_name()
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjStringFn>, "ZeruzEngine.Object::GetName(ZeruzEngine.Object)")(this);
}

void Object::set_name(Ref<System::String> value)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjSetStringFn>, "ZeruzEngine.Object::SetName(ZeruzEngine.Object,System.String)")(this, value.Get());
}

// The flags are bits and travel as one number: DontSave is 4 + 16 + 32 = 52, and HideAndDontSave
// adds 1 and 8 to reach 61.
void Object::set_hideFlags(HideFlags value)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjIntArgFn>, "ZeruzEngine.Object::set_hideFlags(ZeruzEngine.HideFlags)")(this, static_cast<int32_t>(value));
}

Ref<System::String> Object::ToString()
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjStringFn>, "ZeruzEngine.Object::ToString(ZeruzEngine.Object)")(this);
}

Ref<Object> Object::FindObjectFromInstanceID(int32_t instanceID)
{
    // The downcast is unchecked, and a null answer stays null through both casts.
    return static_cast<Object*>(AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<IntObjFn>, "ZeruzEngine.Object::FindObjectFromInstanceID(System.Int32)")(instanceID)));
}

void Object::CheckSource(const Object* original)
{
    // The plain reference test: a destroyed source fails in the engine.
    if (original == nullptr)
        Api::RaiseArgument("The Object you want to instantiate is null.");
}

// Covers two outcomes: no clone at all, and a handle whose native object is already gone. It hands
// the clone back, so that the Instantiate forms can end with it.
Ref<Object> Object::CheckClone(Object* clone)
{
    if (clone == nullptr || clone->m_CachedPtr == nullptr)
        rt::RaiseObject(rt::New<ZeruzException>(Api::Str("Instantiate failed because the clone was destroyed during creation. "
                                                             "This can happen if DestroyImmediate is called in MonoBehaviour.Awake.")));
    return clone;
}

// Returns the uncast object so that each caller picks its own cast: the template form checks for
// T, the plain form takes any Object.
System::Object* Object::CloneSingle(Object* original)
{
    return AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjObjFn>, "ZeruzEngine.Object::Internal_CloneSingle(ZeruzEngine.Object)")(original));
}

Ref<Object> Object::Instantiate(Object* original)
{
    // Has to come before the clone call, so that a null source raises an argument error and does
    // not reach the engine.
    CheckSource(original);
    return CheckClone(static_cast<Object*>(CloneSingle(original)));
}

Ref<Object> Object::Instantiate(Object* original, Transform* parent, bool instantiateInWorldSpace)
{
    // A null or destroyed parent is no parent at all; the flag is not looked at.
    if (op_Equality(reinterpret_cast<Object*>(parent), nullptr))
        return Instantiate(original);
    // Needed on this path alone, since the branch without a parent leaves the test to the
    // Instantiate it calls.
    CheckSource(original);
    void* clone = ZERUZ_INTERNAL_CALL(std::remove_pointer_t<CloneWithParentFn>,
                              "ZeruzEngine.Object::Internal_CloneSingleWithParent(ZeruzEngine.Object,ZeruzEngine.Transform,System.Boolean)")(
        original, parent, instantiateInWorldSpace ? 1 : 0);
    return CheckClone(static_cast<Object*>(AsObject(clone)));
}

// Takes position and rotation by value, so the addresses passed on are those of local copies and
// the caller's const values stay out of the engine's reach.
Ref<Object> Object::Internal_InstantiateSingle(Object* original, Vector3 position, Quaternion rotation)
{
    return static_cast<Object*>(AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<InstantiatePoseFn>,
                                                     "ZeruzEngine.Object::Internal_InstantiateSingle_Injected(ZeruzEngine.Object,ZeruzEngine.Vector3&,ZeruzEngine.Quaternion&)")(
        original, &position, &rotation)));
}

Ref<Object> Object::Instantiate(Object* original, const Vector3& position, const Quaternion& rotation)
{
    CheckSource(original);
    // Refused before anything is cloned. The null source was dealt with just above, so a null gets
    // its own message and not this one.
    if (dynamic_cast<ScriptableObject*>(original) != nullptr)
        Api::RaiseArgument("Cannot instantiate a ScriptableObject with a position and rotation");
    return CheckClone(Internal_InstantiateSingle(original, position, rotation).Get());
}

// The delay t is passed on as given; the one-argument form sends 0. A null obj is not tested on
// this side.
void Object::Destroy(Object* obj, float t)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<DestroyFn>, "ZeruzEngine.Object::Destroy(ZeruzEngine.Object,System.Single)")(obj, t);
}

void Object::DestroyImmediate(Object* obj, bool allowDestroyingAssets)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<DestroyImmediateFn>, "ZeruzEngine.Object::DestroyImmediate(ZeruzEngine.Object,System.Boolean)")(obj, allowDestroyingAssets ? 1 : 0);
}

void Object::DontDestroyOnLoad(Object* target)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjFn>, "ZeruzEngine.Object::DontDestroyOnLoad(ZeruzEngine.Object)")(target);
}

Ref<rt::Array<Ref<Object>>> Object::FindObjectsOfType(System::Type* type)
{
    System::Array* found = ZERUZ_INTERNAL_CALL(std::remove_pointer_t<TypeArrayFn>, "ZeruzEngine.Object::FindObjectsOfType(System.Type)")(type);
    // Relabels the array without testing its elements; the template form casts them one by one
    // into a new array of T.
    return reinterpret_cast<rt::Array<Ref<Object>>*>(found);
}

// Runs the full search and keeps the first element, so it costs as much as FindObjectsOfType.
// Which object comes first is up to the engine's order.
Ref<Object> Object::FindObjectOfType(System::Type* type)
{
    Ref<rt::Array<Ref<Object>>> found = FindObjectsOfType(type);
    if (found.Get() != nullptr && found->get_Length() > 0)
        return (*found.Get())[0];
    return nullptr;
}

// --- Component ------------------------------------------------------------------

Ref<Transform> Component::get_transform()
{
    return reinterpret_cast<Transform*>(AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjObjFn>, "ZeruzEngine.Component::get_transform()")(this)));
}

Ref<GameObject> Component::get_gameObject()
{
    return static_cast<GameObject*>(AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjObjFn>, "ZeruzEngine.Component::get_gameObject()")(this)));
}

// Asks the engine on each call and keeps nothing. The test is on the reference alone: a handle
// that is there but has lost its native object is returned, not raised on.
GameObject* Component::OwnerOrRaise()
{
    GameObject* owner = get_gameObject().Get();
    if (owner == nullptr)
        rt::RaiseNullReference();
    return owner;
}

Ref<System::String> Component::get_tag()
{
    // The tag is read from the game object, so components on the same object report the same one.
    return OwnerOrRaise()->get_tag();
}

void Component::GetComponentFastPath(System::Type* type, void* resultEnd)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<FastPathFn>, "ZeruzEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)")(this, type, resultEnd);
}

Ref<Component> Component::GetComponent(System::Type* type)
{
    return OwnerOrRaise()->GetComponent(type);
}

Ref<Component> Component::GetComponent(System::String* name)
{
    // Calls the component's own entry point, so a missing game object is left to the engine and
    // does not raise here as in the overload that takes a type.
    return static_cast<Component*>(AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjStringObjFn>, "ZeruzEngine.Component::GetComponent(System.String)")(this, name)));
}

Ref<Component> Component::GetComponentInChildren(System::Type* type, bool includeInactive)
{
    return OwnerOrRaise()->GetComponentInChildren(type, includeInactive);
}

Ref<Component> Component::GetComponentInParent(System::Type* type)
{
    return OwnerOrRaise()->GetComponentInParent(type);
}

Ref<rt::Array<Ref<Component>>> Component::GetComponents(System::Type* type)
{
    return OwnerOrRaise()->GetComponents(type);
}

// Taking the list as a plain System::Object* lets a List of any element type through; the compiler
// does not check that its elements fit type.
void Component::GetComponents(System::Type* type, System::Object* results)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ForListFn>, "ZeruzEngine.Component::GetComponentsForListInternal(System.Type,System.Object)")(this, type, results);
}

// --- GameObject -----------------------------------------------------------------

void GameObject::Ctor(Ref<System::String> name)
{
    // This handle goes in as the first argument for the engine to bind: m_CachedPtr is written on
    // the engine's side, and until then the handle counts as null.
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<CreateGameObjectFn>, "ZeruzEngine.GameObject::Internal_CreateGameObject(ZeruzEngine.GameObject,System.String)")(this, name.Get());
}

void GameObject::Ctor(Ref<System::String> name, rt::Array<Ref<System::Type>>* components)
{
    // The object has to exist before components can be added to it. It also means that a null
    // array raises after the game object has been created.
    Ctor(name);
    if (components == nullptr)
        rt::RaiseNullReference();
    // Types are added in array order and a repeated type is asked for again: {A, B, A} makes three
    // AddComponent calls. The results are not looked at.
    for (int32_t i = 0; i < components->get_Length(); ++i)
        AddComponent((*components)[i].Get());
}

Ref<Transform> GameObject::get_transform()
{
    return reinterpret_cast<Transform*>(AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjObjFn>, "ZeruzEngine.GameObject::get_transform()")(this)));
}

int32_t GameObject::get_layer()
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjIntFn>, "ZeruzEngine.GameObject::get_layer()")(this);
}

void GameObject::set_layer(int32_t value)
{
    // The value goes on as given, with no range test here.
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjIntArgFn>, "ZeruzEngine.GameObject::set_layer(System.Int32)")(this, value);
}

void GameObject::SetActive(bool value)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjIntArgFn>, "ZeruzEngine.GameObject::SetActive(System.Boolean)")(this, value ? 1 : 0);
}

bool GameObject::get_activeSelf()
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjIntFn>, "ZeruzEngine.GameObject::get_activeSelf()")(this) != 0;
}

bool GameObject::get_activeInHierarchy()
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjIntFn>, "ZeruzEngine.GameObject::get_activeInHierarchy()")(this) != 0;
}

Ref<System::String> GameObject::get_tag()
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjStringFn>, "ZeruzEngine.GameObject::get_tag()")(this);
}

bool GameObject::CompareTag(System::String* tag)
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjStringBoolFn>, "ZeruzEngine.GameObject::CompareTag(System.String)")(this, tag) != 0;
}

// methodName and value are passed on untested; options arrives as 0 for RequireReceiver and 1 for
// DontRequireReceiver.
void GameObject::SendMessage(System::String* methodName, System::Object* value, SendMessageOptions options)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<SendMessageFn>, "ZeruzEngine.GameObject::SendMessage(System.String,System.Object,ZeruzEngine.SendMessageOptions)")(
        this, methodName, value, static_cast<int32_t>(options));
}

// A null from the engine comes back as null, so callers need to test the result before using it.
Ref<GameObject> GameObject::Find(System::String* name)
{
    return static_cast<GameObject*>(AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<StringObjFn>, "ZeruzEngine.GameObject::Find(System.String)")(name)));
}

Ref<Component> GameObject::AddComponent(System::Type* componentType)
{
    // The cast to Component is unchecked; the template form adds the class test for T.
    return static_cast<Component*>(
        AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjTypeObjFn>, "ZeruzEngine.GameObject::Internal_AddComponentWithType(System.Type)")(this, componentType)));
}

Ref<Component> GameObject::GetComponent(System::Type* type)
{
    return static_cast<Component*>(AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjTypeObjFn>, "ZeruzEngine.GameObject::GetComponent(System.Type)")(this, type)));
}

Ref<Component> GameObject::GetComponent(System::String* type)
{
    // The entry point is named GetComponentByName, unlike the Component one, so the two strings
    // cannot be swapped.
    return static_cast<Component*>(AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjStringObjFn>, "ZeruzEngine.GameObject::GetComponentByName(System.String)")(this, type)));
}

Ref<Component> GameObject::GetComponentInChildren(System::Type* type, bool includeInactive)
{
    return static_cast<Component*>(AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjTypeBoolObjFn>, "ZeruzEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)")(
        this, type, includeInactive ? 1 : 0)));
}

Ref<Component> GameObject::GetComponentInParent(System::Type* type)
{
    return static_cast<Component*>(AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjTypeObjFn>, "ZeruzEngine.GameObject::GetComponentInParent(System.Type)")(this, type)));
}

// The three shapes of search differ by flags: recursive false stays on this object, recursive true
// goes down to the children, and reverse on top of that goes up to the parents. With a null
// resultList the returned array is the answer; callers that pass a list ignore the return value.
System::Array* GameObject::GetComponentsInternal(System::Type* type, bool useSearchTypeAsArrayReturnType, bool recursive, bool includeInactive,
                                                 bool reverse, System::Object* resultList)
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ComponentsInternalFn>,
                       "ZeruzEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)")(
        this, type, useSearchTypeAsArrayReturnType ? 1 : 0, recursive ? 1 : 0, includeInactive ? 1 : 0, reverse ? 1 : 0, resultList);
}

void GameObject::GetComponentFastPath(System::Type* type, void* resultEnd)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<FastPathFn>, "ZeruzEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)")(this, type, resultEnd);
}

Ref<rt::Array<Ref<Component>>> GameObject::GetComponents(System::Type* type)
{
    // The first flag is false because this overload promises Component elements, not elements of
    // the searched type; CastArrayResult then confirms that before the array is relabelled.
    return reinterpret_cast<rt::Array<Ref<Component>>*>(
        CastArrayResult(GetComponentsInternal(type, false, false, true, false, nullptr), rt::ClassOf<Component>()));
}

void GameObject::GetComponents(System::Type* type, System::Object* results)
{
    GetComponentsInternal(type, false, false, true, false, results);
}

Ref<rt::Array<Ref<Component>>> GameObject::GetComponentsInChildren(System::Type* type, bool includeInactive)
{
    // Differs from GetComponents in two flags: recursive is true, and includeInactive is the
    // caller's choice instead of a fixed true.
    return reinterpret_cast<rt::Array<Ref<Component>>*>(
        CastArrayResult(GetComponentsInternal(type, false, true, includeInactive, false, nullptr), rt::ClassOf<Component>()));
}

System::Array* NoAllocHelpers::ExtractArrayFromList(System::Object* list)
{
    // Comes back as an untyped System::Array, so a caller has to know the list's element type
    // before casting it.
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ListArrayFn>, "ZeruzEngine.NoAllocHelpers::ExtractArrayFromList(System.Object)")(list);
}

// --- Behaviour, MonoBehaviour, ScriptableObject ---------------------------------

bool Behaviour::get_enabled()
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjIntFn>, "ZeruzEngine.Behaviour::get_enabled()")(this) != 0;
}

void Behaviour::set_enabled(bool value)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjIntArgFn>, "ZeruzEngine.Behaviour::set_enabled(System.Boolean)")(this, value ? 1 : 0);
}

bool Behaviour::get_isActiveAndEnabled()
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjIntFn>, "ZeruzEngine.Behaviour::get_isActiveAndEnabled()")(this) != 0;
}

// Asks about pending calls of any name on this behaviour; the overload with a method name asks
// about one.
bool MonoBehaviour::IsInvoking()
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjIntFn>, "ZeruzEngine.MonoBehaviour::Internal_IsInvokingAll(ZeruzEngine.MonoBehaviour)")(this) != 0;
}

void MonoBehaviour::CancelInvoke()
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjFn>, "ZeruzEngine.MonoBehaviour::Internal_CancelInvokeAll(ZeruzEngine.MonoBehaviour)")(this);
}

void MonoBehaviour::Invoke(System::String* methodName, float time)
{
    // The final 0.0f is the repeat rate, which makes this a single delayed call.
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<InvokeDelayedFn>, "ZeruzEngine.MonoBehaviour::InvokeDelayed(ZeruzEngine.MonoBehaviour,System.String,System.Single,System.Single)")(
        this, methodName, time, 0.0f);
}

void MonoBehaviour::InvokeRepeating(System::String* methodName, float time, float repeatRate)
{
    // Ordered comparisons: NaN fails both tests.
    if (!(repeatRate > 1e-5f || repeatRate == 0.0f))
        rt::RaiseObject(rt::New<ZeruzException>(Api::Str("Invoke repeat rate has to be larger than 0.00001F")));
    // A rate of 0 gives exactly the call that Invoke makes, so the method runs once. 0.5 passes as
    // a repeat, while 0.000005 and -1 have raised above. The first delay, time, is not tested.
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<InvokeDelayedFn>, "ZeruzEngine.MonoBehaviour::InvokeDelayed(ZeruzEngine.MonoBehaviour,System.String,System.Single,System.Single)")(
        this, methodName, time, repeatRate);
}

void MonoBehaviour::CancelInvoke(System::String* methodName)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjSetStringFn>, "ZeruzEngine.MonoBehaviour::CancelInvoke(ZeruzEngine.MonoBehaviour,System.String)")(this, methodName);
}

bool MonoBehaviour::IsInvoking(System::String* methodName)
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjStringBoolFn>, "ZeruzEngine.MonoBehaviour::IsInvoking(ZeruzEngine.MonoBehaviour,System.String)")(this, methodName) != 0;
}

// Guards the coroutine calls that need a real MonoBehaviour. It runs after the argument tests, so
// a null routine or name is reported first.
void MonoBehaviour::CheckIsScriptComponent()
{
    if (ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjIntFn>, "ZeruzEngine.MonoBehaviour::IsObjectMonoBehaviour(ZeruzEngine.Object)")(this) == 0)
        Api::RaiseArgument("Coroutines can only be started or stopped on a MonoBehaviour");
}

Ref<Coroutine> MonoBehaviour::StartCoroutine(System::String* methodName)
{
    return StartCoroutine(methodName, nullptr);
}

Ref<Coroutine> MonoBehaviour::StartCoroutine(System::String* methodName, System::Object* value)
{
    // An empty name raises the same NullReferenceException as a null one. The null test must come
    // first, since get_Length is called on the string.
    if (methodName == nullptr || methodName->get_Length() == 0)
        rt::RaiseObject(rt::New<System::NullReferenceException>(Api::Str("methodName is null or empty")));
    CheckIsScriptComponent();
    return static_cast<Coroutine*>(AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<StartByNameFn>, "ZeruzEngine.MonoBehaviour::StartCoroutineManaged(System.String,System.Object)")(
        this, methodName, value)));
}

namespace
{
// Shared by the start and stop methods that take an object; noreturn tells the compiler that the
// code after their null tests has a real routine.
[[noreturn]] void RaiseRoutineIsNull()
{
    rt::RaiseObject(rt::New<System::NullReferenceException>(Api::Str("routine is null")));
}
}  // namespace

Ref<Coroutine> MonoBehaviour::StartCoroutine(System::Collections::IEnumerator* routine)
{
    if (routine == nullptr)
        RaiseRoutineIsNull();
    CheckIsScriptComponent();
    // IEnumerator is an interface, so its pointer need not be the start of the object; ToObject
    // gets the object reference the engine expects before the type is lost in void*.
    return static_cast<Coroutine*>(AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjTypeObjFn>, "ZeruzEngine.MonoBehaviour::StartCoroutineManaged2(System.Collections.IEnumerator)")(
        this, rt::ToObject(routine))));
}

// The routine must be the very enumerator that was started: calling the iterator method again
// makes a new object, which is not the running one.
void MonoBehaviour::StopCoroutine(System::Collections::IEnumerator* routine)
{
    if (routine == nullptr)
        RaiseRoutineIsNull();
    CheckIsScriptComponent();
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjRefFn>, "ZeruzEngine.MonoBehaviour::StopCoroutineFromEnumeratorManaged(System.Collections.IEnumerator)")(this, rt::ToObject(routine));
}

void MonoBehaviour::StopCoroutine(Coroutine* routine)
{
    if (routine == nullptr)
        RaiseRoutineIsNull();
    CheckIsScriptComponent();
    // A Coroutine is a System::Object by class, not through an interface, so it goes in without
    // the ToObject step.
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjRefFn>, "ZeruzEngine.MonoBehaviour::StopCoroutineManaged(ZeruzEngine.Coroutine)")(this, routine);
}

// Unlike the two overloads above, this passes its argument straight on, with neither a null test
// nor CheckIsScriptComponent.
void MonoBehaviour::StopCoroutine(System::String* methodName)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjSetStringFn>, "ZeruzEngine.MonoBehaviour::StopCoroutine(System.String)")(this, methodName);
}

void MonoBehaviour::StopAllCoroutines()
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjFn>, "ZeruzEngine.MonoBehaviour::StopAllCoroutines()")(this);
}

bool MonoBehaviour::get_useGUILayout()
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjIntFn>, "ZeruzEngine.MonoBehaviour::get_useGUILayout()")(this) != 0;
}

void MonoBehaviour::set_useGUILayout(bool value)
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjIntArgFn>, "ZeruzEngine.MonoBehaviour::set_useGUILayout(System.Boolean)")(this, value ? 1 : 0);
}

Ref<System::String> MonoBehaviour::GetScriptClassName()
{
    return ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjStringFn>, "ZeruzEngine.MonoBehaviour::GetScriptClassName()")(this);
}

void MonoBehaviour::print(System::Object* message)
{
    Debug::Log(message);
}

// Passes this handle in for the engine to bind, as the GameObject constructor does; here the
// managed object already exists.
void ScriptableObject::Ctor()
{
    ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjFn>, "ZeruzEngine.ScriptableObject::CreateScriptableObject(ZeruzEngine.ScriptableObject)")(this);
}

// The reverse of the constructor's route: the engine is given just the type and returns the
// finished object. The cast is unchecked, so type has to be a ScriptableObject class.
Ref<ScriptableObject> ScriptableObject::CreateInstance(System::Type* type)
{
    return static_cast<ScriptableObject*>(
        AsObject(ZERUZ_INTERNAL_CALL(std::remove_pointer_t<ObjObjFn>, "ZeruzEngine.ScriptableObject::CreateScriptableObjectInstanceFromType(System.Type)")(type)));
}
}  // namespace ZeruzEngine
