/*
 * Adds components to game objects and destroys components, whole hierarchies and single objects.
 * The checked add first plans the complete list of types, requirements before the types that need
 * them, and only then creates them one by one. The checked destroy passes CheckDestroyImmediate
 * and then takes the path for the object's kind; ScheduleDestroy leads to the same checked path
 * later. Callbacks can delete the component in hand, so AddComponentInternal and DestroyComponent
 * look its instance id up again before going on. Adding reports through an optional string,
 * immediate destruction through the log.
 */
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"

#include <algorithm>

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BatchDelete/BatchDelete.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Strings/Format.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformReplacement.h"

namespace
{
const char* const kDestroyedTwice =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kGameObjectBusy = "Cannot destroy GameObject while it is being activated or deactivated.";

// Replaces any earlier text; a null error means the caller does not want the reason.
void SetError(std::string* error, const core::string& text)
{
    if (error != nullptr)
        error->assign(text.c_str(), text.size());
}

bool DerivesFromAny(const RuntimeTypeRecord* type, const ComponentTypeList& bases)
{
    for (const RuntimeTypeRecord* base : bases)
        if (type->IsDerivedFrom(base))
            return true;
    return false;
}

bool AnyComponentDerivesFrom(const GameObject& gameObject, const RuntimeTypeRecord* base)
{
    return gameObject.QueryComponentByType(base) != nullptr;
}

// Plans one type and, by recursion, what it requires, without creating anything. pending receives
// a type as soon as its own checks pass, toCreate only after its requirements are in. If A
// requires B and B requires C, pending grows as A, B, C while toCreate becomes C, B, A. After a
// false return both lists may be partly filled and should be dropped.
bool CollectComponentsToAdd(const GameObject& gameObject, const RuntimeTypeRecord* type,
    std::vector<const RuntimeTypeRecord*>& toCreate, std::vector<const RuntimeTypeRecord*>& pending, std::string* error)
{
    const char* goName = gameObject.GetName();
    if ((gameObject.GetActivationState() & kBeingDestroyed) != 0)
    {
        SetError(error, "Can't add component to object that is being destroyed.");
        return false;
    }
    if (!type->IsDerivedFrom(TypeOf<Zeruz::Component>()))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", type->className));
        return false;
    }
    // Tested ahead of CanAddComponentOfType, which refuses conflicts too, so that the message can
    // name the conflicting component.
    if (Zeruz::Component* existing = FindConflictingComponent(gameObject, type))
    {
        SetError(error, Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                            type->className, goName, existing->GetType()->className));
        return false;
    }
    // Types planned earlier in this call are not on the game object yet, so
    // FindConflictingComponent cannot see them and they are compared here.
    const ComponentTypeList& conflicts = FindConflictingComponents(type);
    for (const RuntimeTypeRecord* p : pending)
        for (const RuntimeTypeRecord* c : conflicts)
            if (p->IsDerivedFrom(c))
            {
                SetError(error, Format("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                    type->className, goName, c->className));
                return false;
            }
    // Conflicts are already ruled out, so a refusal here means that a component of this type or a
    // derived one exists and the type does not allow several.
    if (!CanAddComponentOfType(gameObject, type))
    {
        SetError(error, Format("Can't add component '%s' to %s because such a component is already added to the game object!",
                            type->className, goName));
        return false;
    }
    if (type->isAbstract)
    {
        SetError(error, Format("Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.",
                            type->className, type->className));
        return false;
    }
    // Entered before the recursion so that types requiring each other end: with A pending, B's
    // requirement for A counts as met.
    pending.push_back(type);
    // Copied: the recursion may build further table entries.
    const ComponentTypeList required = FindRequiredComponents(type);
    for (const RuntimeTypeRecord* r : required)
    {
        // A component of a derived type satisfies a requirement for its base.
        if (AnyComponentDerivesFrom(gameObject, r))
            continue;
        bool satisfied = false;
        // Planned types count as well, so a requirement shared by two types is created once.
        for (const RuntimeTypeRecord* p : pending)
            satisfied = satisfied || p->IsDerivedFrom(r);
        if (satisfied)
            continue;
        // An abstract requirement has no single type to create, so the caller is told which
        // concrete ones would do.
        if (r->isAbstract)
        {
            if (error != nullptr)
                *error = AbstractRequirementError(gameObject, r);
            return false;
        }
        if (!CollectComponentsToAdd(gameObject, r, toCreate, pending, error))
            return false;
    }
    // Comes last, so everything this type requires is created before it.
    toCreate.push_back(type);
    return true;
}

bool IsTransformKind(const RuntimeTypeRecord* type)
{
    return type->IsDerivedFrom(TypeOf<Transform>());
}

// Looks the id up and only compares the pointer, never dereferencing it, so object may already be
// deleted. It is also false when the id now belongs to another object.
bool StillAlive(int32_t id, const Object* object)
{
    return Object::IDToPointer(id) == object;
}

// A component's removal, with the checks that keep callbacks safe.
bool CheckDestroyComponent(Zeruz::Component& component, bool skipDependencyCheck)
{
    GameObject* go = component.GetGameObjectPtr();
    // Without an owner there is no activation state and no dependent component to consult.
    if (go == nullptr)
        return true;
    if ((GetObjectCallbackGuardFlags() & kGuardNoImmediateDestroy) != 0)
    {
        ErrorString("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.");
        return false;
    }
    if ((go->GetActivationState() & kBeingDestroyed) != 0)
    {
        ErrorString(kDestroyedTwice);
        return false;
    }
    if ((go->GetActivationState() & kActivationBusyMask) != 0)
    {
        ErrorString("Cannot destroy Component while GameObject is being activated or deactivated.");
        return false;
    }
    // skipDependencyCheck drops only this test; the state tests above and the transform test below
    // still apply.
    if (!skipDependencyCheck)
    {
        std::string error;
        if (!CanRemoveComponent(component, &error))
        {
            // CanRemoveComponent may refuse without a text, when the component is not in its
            // owner's list; the refusal is then silent.
            if (!error.empty())
                ErrorString(error.c_str());
            return false;
        }
    }
    // CanRemoveComponent already refuses an exact Transform, so this catches derived kinds, and
    // Transform itself when the dependency check was skipped.
    if (IsTransformKind(component.GetType()))
    {
        const char* cls = component.GetClassName();
        ErrorString(Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the %s component is not allowed.",
                        cls, go->GetName(), cls).c_str());
        return false;
    }
    return true;
}

bool CheckDestroyGameObject(GameObject& go)
{
    if ((GetObjectCallbackGuardFlags() & kGuardNoImmediateDestroy) != 0)
    {
        ErrorString("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.");
        return false;
    }
    if ((go.GetActivationState() & kBeingDestroyed) != 0)
    {
        ErrorString(kDestroyedTwice);
        return false;
    }
    if ((go.GetActivationState() & kActivationBusyMask) != 0)
    {
        ErrorString(kGameObjectBusy);
        return false;
    }
    Transform* t = go.QueryComponent<Transform>();
    // Only the direct parent is examined, and only for the two walk states: destroying this object
    // takes it out of that parent's hierarchy.
    if (t != nullptr && t->GetParent() != nullptr)
    {
        GameObject* parent = t->GetParent()->GetGameObjectPtr();
        if (parent != nullptr && (parent->GetActivationState() & (kActivatingWalk | kDeactivatingWalk)) != 0)
        {
            ErrorString("Cannot destroy GameObject while it's parent is being activated or deactivated.");
            return false;
        }
    }
    return true;
}

// Deactivates, prepares, detaches and deletes, in that order, without asking whether it is
// permitted. The id is read first because component may be dead after any callback.
void DestroyComponent(Zeruz::Component* component)
{
    const int32_t id = component->GetInstanceID();
    GameObject* go = component->GetGameObjectPtr();
    if (go != nullptr)
    {
        if (go->IsActive())
        {
            component->Deactivate(1);
            // If a callback has already destroyed the component, nothing is left to do and the
            // pointer must not be used again.
            if (!StillAlive(id, component))
                return;
        }
        component->PrepareForDestroy();
        if (!StillAlive(id, component))
            return;
        // The owner may have changed in a callback; drop it from the one that holds it now.
        go = component->GetGameObjectPtr();
        // Removing the entry before deletion keeps the owner's list free of a pointer to a deleted
        // object. A missing entry is logged, and the component is still deleted below.
        const int index = go != nullptr ? go->FindComponentIndex(component) : -1;
        if (index < 0)
            ErrorString("Component Removing internal failure");
        else
            go->DropComponentEntry(static_cast<size_t>(index));
    }
    else
    {
        component->PrepareForDestroy();
        if (!StillAlive(id, component))
            return;
    }
    DestroySingleObject(component);
}

// Copies the children into a list, so the recursive callers do not iterate over the transform's
// own child list. Children without a game object are left out.
void ChildGameObjects(GameObject& go, std::vector<GameObject*>& out)
{
    Transform* t = go.QueryComponent<Transform>();
    if (t == nullptr)
        return;
    for (Transform* child : t->GetChildren())
        if (child->GetGameObjectPtr() != nullptr)
            out.push_back(child->GetGameObjectPtr());
}

// Parent first; busy game objects are neither counted nor marked.
void MarkHierarchy(GameObject& go, size_t& count)
{
    if ((go.GetActivationState() & kActivationBusyMask) != 0)
        ErrorString(kGameObjectBusy);
    else
    {
        go.MarkBeingDestroyed();
        // One for the game object plus its components: a parent with 3 components and a child with
        // 2 give 4 + 3 = 7. Children of a busy object are still visited.
        count += 1 + go.GetComponentCount();
    }
    std::vector<GameObject*> children;
    ChildGameObjects(go, children);
    for (GameObject* child : children)
        MarkHierarchy(*child, count);
}

// Children first: each game object's components in list order, then itself.
void CollectHierarchy(GameObject& go, std::vector<Object*>& out)
{
    std::vector<GameObject*> children;
    ChildGameObjects(go, children);
    for (GameObject* child : children)
        CollectHierarchy(*child, out);
    if ((go.GetActivationState() & kActivationBusyMask) != 0)
    {
        ErrorString(kGameObjectBusy);
        return;
    }
    // For A with child B the order is B's components, B, A's components, A, so an object always
    // follows its components and descendants.
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        out.push_back(go.ComponentAt(i));
    out.push_back(&go);
}

// Deactivates, marks, detaches, collects and then deletes the whole tree. Once marked, its objects
// are refused by CollectComponentsToAdd and by the destroy checks, which both test
// kBeingDestroyed.
void DestroyGameObjectHierarchy(GameObject* go)
{
    go->MakeInactive(2);
    size_t count = 0;
    MarkHierarchy(*go, count);
    // Called on the root alone; CollectHierarchy afterwards still has to reach the descendants
    // through the root's children.
    if (Transform* t = go->QueryComponent<Transform>())
        t->RemoveFromHierarchyOnDestroy();
    // Zero means that every game object in the tree was busy, so nothing is deleted.
    if (count == 0)
        return;
    std::vector<Object*> objects;
    objects.reserve(count);
    CollectHierarchy(*go, objects);
    PersistentManager* pm = GetPersistentManagerPtr();
    // Runs over the whole list before the first deletion, because it reads each object and passes
    // on its id.
    for (Object* o : objects)
        if (pm != nullptr && o->IsPersistent())
            pm->MakeObjectUnpersistent(o->GetInstanceID(), 0);
    if (!IsBatchDeleteThreadRunning())
    {
        // Without the deletion thread the objects go one by one, in the same order.
        for (Object* o : objects)
            DestroySingleObject(o);
        return;
    }
    BatchDelete batch;
    // Batches are capped: with a limit of 4 and 10 objects, the first holds 4, at i = 4 a second
    // of 4 is opened, and at i = 8 one of 2.
    CreateBatchDelete(batch, std::min<size_t>(objects.size(), kMaxBatchDeleteObjects));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // Tested before storing, so the write below stays inside the reserved slots.
        if (batch.objectCount == batch.reservedObjectCount)
        {
            CommitBatchDelete(batch);
            // Sized to what is left, so the last batch carries no empty slots.
            CreateBatchDelete(batch, std::min<size_t>(objects.size() - i, kMaxBatchDeleteObjects));
        }
        batch.objects[batch.objectCount++] = objects[i];
    }
    // The loop commits a full batch only when another object follows, so the last batch is always
    // committed here, full or not.
    CommitBatchDelete(batch);
}
}

// The result is reset but neither attached nor awakened; the caller does both. On failure it
// returns null and fills error when one is given.
Zeruz::Component* ProduceComponent(const RuntimeTypeRecord* type, std::string* error)
{
    Object* object = Object::Produce(TypeOf<Zeruz::Component>(), type, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
    {
        SetError(error, Format("Failure to create component of type '%s' (0x%08X)", type->className,
                            static_cast<unsigned>(type->persistentTypeID)));
        return nullptr;
    }
    object->Reset();
    return static_cast<Zeruz::Component*>(object);
}

// Joins the concrete types as alternatives, so A and B read "'A' or 'B'", and returns the text for
// the caller to report.
std::string AbstractRequirementError(const GameObject& gameObject, const RuntimeTypeRecord* required)
{
    std::vector<const RuntimeTypeRecord*> concrete;
    CollectDerivedTypes(required, concrete, 1);
    std::string list;
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        if (i != 0)
            list += " or ";
        list += "'";
        list += concrete[i]->className;
        list += "'";
    }
    const core::string text = Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
        list.c_str(), gameObject.GetName());
    return std::string(text.c_str(), text.size());
}

// Returns the first conflicting component in list order. The conflict list looked up is that of
// the type being added, not those of the existing components.
Zeruz::Component* FindConflictingComponent(const GameObject& gameObject, const RuntimeTypeRecord* type)
{
    const ComponentTypeList& conflicts = FindConflictingComponents(type);
    if (conflicts.empty())
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Zeruz::Component* c = gameObject.ComponentAt(i);
        if (c != nullptr && DerivesFromAny(c->GetType(), conflicts))
            return c;
    }
    return nullptr;
}

// Refuses when the type, or one derived from it, is present and the type does not allow several,
// or when a conflict exists. With B derived from A on the object, adding A is refused if A is
// limited to one. Abstract types and objects being destroyed are not tested here;
// CollectComponentsToAdd does that.
bool CanAddComponentOfType(const GameObject& gameObject, const RuntimeTypeRecord* type)
{
    if (type == nullptr)
        return false;
    if (AnyComponentDerivesFrom(gameObject, type) && !AllowsMultipleComponents(type))
        return false;
    return FindConflictingComponent(gameObject, type) == nullptr;
}

int CountComponentsDerivedFrom(const GameObject& gameObject, const RuntimeTypeRecord* type)
{
    int n = 0;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        n += gameObject.ComponentAt(i)->IsDerivedFromType(type) ? 1 : 0;
    return n;
}

// Creates, attaches, resets, announces and awakens one component, leaving requirement and conflict
// checks to the caller. Null means that creation failed or that the component died in a callback,
// in which case error stays unset.
Zeruz::Component* AddComponentInternal(GameObject& gameObject, const RuntimeTypeRecord* type, std::string* error)
{
    if (type == nullptr)
        return nullptr;
    // Only an exact Transform is refused; a derived kind goes on and replaces the existing
    // transform below.
    if (type == TypeOf<Transform>() && gameObject.FindComponentByExactType(type->runtimeTypeIndex) != nullptr)
    {
        SetError(error, Format("Can't add a %s component because one is already added.", "Transform"));
        return nullptr;
    }
    Zeruz::Component* component = ProduceComponent(type, error);
    if (component == nullptr)
        return nullptr;
    const int32_t id = component->GetInstanceID();
    if (IsTransformKind(type))
    {
        // A game object keeps a single transform, so a further kind is substituted for the present
        // one instead of being appended.
        if (gameObject.QueryComponent<Transform>() != nullptr)
        {
            Transform* t = static_cast<Transform*>(component);
            SubstituteTransform(gameObject, t);
            t->ResetClassFields();
        }
        else
        {
            // A first transform goes to the front of the list, ahead of components added earlier.
            gameObject.InsertComponentAtFront(component);
            component->Reset();
            component->AfterReset();
        }
    }
    else
    {
        gameObject.AppendComponent(component);
        component->Reset();
        component->AfterReset();
    }
    // Attaching and resetting can end in the component's deletion, so it is looked up before the
    // message carries its pointer.
    if (!StillAlive(id, component))
        return nullptr;
    MessageData data;
    data.SetData(component, TypeOf<Zeruz::Component>());
    // Sent before AwakeFromLoad: receivers see a component that is attached and reset but not yet
    // awakened. A receiver may destroy it, hence the second lookup.
    gameObject.SendMessageAny(kOnDidAddComponent, data);
    if (!StillAlive(id, component))
        return nullptr;
    component->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}

// Planning finishes before the first creation, so a rule violation leaves the object unchanged. If
// a creation fails later, the requirements already added stay. The result is the requested type,
// since toCreate ends with it.
Zeruz::Component* AddComponentChecked(GameObject& gameObject, const RuntimeTypeRecord* type, std::string* error)
{
    if (type == nullptr)
        return nullptr;
    std::vector<const RuntimeTypeRecord*> toCreate;
    std::vector<const RuntimeTypeRecord*> pending;
    if (!CollectComponentsToAdd(gameObject, type, toCreate, pending, error))
        return nullptr;
    Zeruz::Component* last = nullptr;
    for (const RuntimeTypeRecord* t : toCreate)
    {
        std::string entryError;
        // Each entry gets its own string because SetError replaces text; appending it keeps what
        // error already holds.
        last = AddComponentInternal(gameObject, t, &entryError);
        if (error != nullptr)
            *error += entryError;
        // Later entries may need this one: stop at the first failure.
        if (last == nullptr)
            return nullptr;
    }
    return last;
}

Zeruz::Component* AddComponentByName(GameObject& gameObject, const char* className, std::string* error)
{
    // A null pointer may not be used to construct a std::string, so it is turned into an empty
    // name.
    std::string name = className != nullptr ? className : "";
    const std::string prefix = "ZeruzEngine.";
    // Accepts both spellings: "ZeruzEngine.Light" becomes "Light", and a name shorter than the
    // prefix simply does not match.
    if (name.compare(0, prefix.size(), prefix) == 0)
        name.erase(0, prefix.size());
    const RuntimeTypeRecord* type = FindTypeByName(name.c_str(), 0);
    if (type != nullptr && type->IsDerivedFrom(TypeOf<Zeruz::Component>()))
        return AddComponentChecked(gameObject, type, error);
    if (type != nullptr)
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", name.c_str()));
    else
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", name.c_str()));
    return nullptr;
}

// Leaves out the conflict and requirement checks and the kOnDidAddComponent message, so the caller
// must already know that the type fits the object.
Zeruz::Component* AddComponentUnchecked(GameObject& gameObject, const RuntimeTypeRecord* type)
{
    Zeruz::Component* component = ProduceComponent(type, nullptr);
    if (component == nullptr)
        return nullptr;
    gameObject.AppendComponentNoAwake(component);
    component->Reset();
    component->AfterReset();
    component->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return component;
}

void AddComponentsByName(GameObject& gameObject, const std::vector<const char*>& classNames)
{
    for (const char* name : classNames)
    {
        std::string error;
        // A failed name is logged and the remaining names are still tried.
        if (AddComponentByName(gameObject, name, &error) == nullptr)
            ErrorString(error.c_str());
    }
}

GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags, const std::vector<const char*>& classNames)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (go == nullptr)
        return nullptr;
    go->SetHideFlags(hideFlags);
    go->Reset();
    go->SetName(name);
    go->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Activation comes before the components are added, so with activate set they join an object
    // already made active.
    if (activate)
        go->MakeActive();
    AddComponentsByName(*go, classNames);
    return go;
}

GameObject* CreateGameObjectWithComponents(const char* name, const std::vector<const char*>& classNames)
{
    return CreateGameObjectWithHideFlags(name, true, 0, classNames);
}

void ResetObjectAndAwake(Object& object)
{
    object.Reset();
    object.AfterReset();
    object.AwakeFromLoad(kDefaultAwakeFromLoad);
}

// Decides whether a component may leave its game object without stranding another that requires
// it. error is cleared first, so an empty text beside false means that the component is detached
// or missing from its owner's list.
bool CanRemoveComponent(Zeruz::Component& component, std::string* error)
{
    if (error != nullptr)
        error->clear();
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr || go->FindComponentIndex(&component) < 0)
        return false;
    const RuntimeTypeRecord* removed = component.GetType();
    if (removed == TypeOf<Transform>())
    {
        SetError(error, Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                            go->GetName()));
        return false;
    }
    const bool removedIsTransform = IsTransformKind(removed);
    std::string dependants;
    // Counts exact type matches, including the component being removed, so 2 means that another
    // one remains to meet the requirements.
    int sameKind = 0;
    for (size_t i = 0; i < go->GetComponentCount(); ++i)
    {
        Zeruz::Component* c = go->ComponentAt(i);
        if (c->GetType() == removed)
            ++sameKind;
        for (const RuntimeTypeRecord* r : FindRequiredComponents(c->GetType()))
        {
            // When a derived transform kind is removed, requirements that a plain Transform would
            // meet are not held against it.
            if (removedIsTransform && TypeOf<Transform>()->IsDerivedFrom(r))
                continue;
            if (removed->IsDerivedFrom(r))
            {
                if (!dependants.empty())
                    dependants += ", ";
                dependants += c->GetClassName();
                // One matching requirement is enough; stopping here lists each dependent component
                // once.
                break;
            }
        }
    }
    // With A requiring B, a single B is refused with "Can't remove B because A depends on it",
    // while one of two Bs may go.
    if (!dependants.empty() && sameKind < 2)
    {
        SetError(error, Format("Can't remove %s because %s depends on it", component.GetClassName(), dependants.c_str()));
        return false;
    }
    return true;
}

// Tests only the hide-flag bit of value 64. CheckDestroyImmediate does not consult it, so a caller
// who needs this answer must ask separately.
bool IsDestroyAllowedNow(Object& object)
{
    if ((object.GetHideFlags() & 64u) == 0)
        return true;
    ErrorString((std::string("Destroying object \"") + object.GetName() + "\" is not allowed at this time.").c_str());
    return false;
}

// Objects that are neither components nor game objects have no restrictions here.
bool CheckDestroyImmediate(Object& object, bool skipDependencyCheck)
{
    if (object.Is<Zeruz::Component>())
        return CheckDestroyComponent(static_cast<Zeruz::Component&>(object), skipDependencyCheck);
    if (object.Is<GameObject>())
        return CheckDestroyGameObject(static_cast<GameObject&>(object));
    return true;
}

// Chooses the path by kind and performs no permission checks; DestroyObjectChecked adds them.
void DestroyObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->Is<Zeruz::Component>())
        DestroyComponent(static_cast<Zeruz::Component*>(object));
    else if (object->Is<GameObject>())
        DestroyGameObjectHierarchy(static_cast<GameObject*>(object));
    else
        DestroySingleObject(object);
}

// After true the pointer must not be used again. After false nothing was destroyed, and a null
// object is refused without a message.
bool DestroyObjectChecked(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr || !CheckDestroyImmediate(*object, skipDependencyCheck))
        return false;
    DestroyObject(object);
    return true;
}

namespace
{
// The checks run when the call fires, not when it is scheduled, so the object's state at that
// later moment decides. The function's address also identifies the call in IsDestroyScheduled.
int DelayedDestroy(Object* object, void*)
{
    DestroyObjectChecked(object, false);
    return 0;
}
}

bool IsDestroyScheduled(const Object* object)
{
    const DelayedCallManager* manager = DelayedCallManager::Instance();
    // Must pass the same id, function and null arguments as ScheduleDestroy, or a pending call
    // would not be found.
    return object != nullptr && manager != nullptr && manager->HasCall(object->GetInstanceID(), &DelayedDestroy, nullptr, nullptr);
}

void ScheduleDestroy(Object* object, float delay)
{
    DelayedCallManager* manager = DelayedCallManager::Instance();
    if (manager == nullptr)
        return;
    // Registered by instance id and not by pointer, so the schedule itself holds no address that a
    // deletion could leave dangling. A null object is registered under id 0.
    manager->Schedule(&DelayedDestroy, object != nullptr ? object->GetInstanceID() : 0, nullptr, nullptr,
        kRunFixedFrameRate | kRunDynamicFrameRate | kRunOnClearAll, delay, 0.0f);
}
