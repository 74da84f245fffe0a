/*
 * Lets animation curves drive the fields of managed scripts. InstallAnimationScriptBindings gives
 * the binding cache a table of functions through which it finds a behaviour, lists its bindable
 * fields, and reads or writes object references. The listing generates a type tree from a live
 * instance, then walks it and turns each node's dotted path into a CRC paired with an offset and a
 * bind type. Those lists depend on the loaded script classes, so they are cleared through a
 * scripting class callback. The enabled flag takes a separate path, as a custom binding.
 */
#include "Runtime/Animation/AnimationScriptBindings.h"

#include <cstring>
#include <vector>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingClassProxy.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"

namespace
{
// Set in a node's byte offset when the value lives in the managed object. Entries keep the bit in
// the offset they store.
const uint32_t kScriptBindingManagedOffsetBit = 0x80000000u;

// A script asset only when it is already loaded: binding never loads.
MonoScript* ScriptBindingLiveScript(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // Held over both the lookup and the type test, and released on return.
    ObjectRegistryLock lock;
    Object* o = Object::IDToPointer(instanceID, true);
    return o != nullptr && o->Is<MonoScript>() ? static_cast<MonoScript*>(o) : nullptr;
}

ScriptingClassPtr ScriptBindingFieldClass(ScriptingFieldPtr field)
{
    // A null field gives a null class, so lookups can be nested without a check at each step.
    return field != nullptr ? ScriptingClassFromType(ScriptingFieldGetType(field)) : nullptr;
}

bool ScriptBindingIsEnumClass(ScriptingClassPtr klass)
{
    return klass != nullptr && ScriptingClassIsValueType(klass) && ScriptingClassIsEnum(klass);
}

// Needs only the script's class, not an instance. A type outside MonoBehaviour, a script that is
// not loaded or a class that is not resolved answers false.
bool ScriptBindingIsEnumField(int32_t scriptInstanceID, const RuntimeTypeRecord* type, const core::string& attribute)
{
    if (type == nullptr || !type->IsDerivedFrom(TypeOf<MonoBehaviour>()))
        return false;
    MonoScript* script = ScriptBindingLiveScript(scriptInstanceID);
    ScriptingClassPtr klass = script != nullptr ? script->GetClass() : nullptr;
    if (klass == nullptr)
        return false;
    return ScriptBindingIsEnumClass(ScriptBindingFieldClass(ScriptingClassGetField(klass, attribute.c_str())));
}

Zeruz::Component* ScriptBindingFindBehaviour(GameObject& go, int32_t scriptInstanceID, const void*& ownClass, void*& managedObject)
{
    // Cleared first, so a failed search leaves both outputs null. On success managedObject can
    // still be null, when the behaviour has no instance.
    ownClass = nullptr;
    managedObject = nullptr;
    MonoScript* script = ScriptBindingLiveScript(scriptInstanceID);
    ScriptingClassPtr wanted = script != nullptr ? script->GetClass() : nullptr;
    if (wanted == nullptr)
        return nullptr;
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Zeruz::Component* component = go.ComponentAt(i);
        if (component == nullptr || !component->Is<MonoBehaviour>())
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*component);
        ScriptingClassPtr klass = behaviour.GetScriptClass();
        // A subclass matches too, so a curve made for a base script binds to a derived one. The
        // first match in component order wins, and ownClass reports the behaviour's actual class,
        // not the wanted one.
        if (klass == nullptr || (klass != wanted && !ScriptingClassIsSubclassOf(klass, wanted)))
            continue;
        ownClass = klass;
        managedObject = behaviour.GetInstance();
        return component;
    }
    return nullptr;
}

// The managed field a node's dotted path names, walking from the script
// class through the field types; null when any step is missing.
ScriptingFieldPtr ScriptBindingFieldOfPath(ScriptingClassPtr klass, const std::vector<const char*>& path)
{
    // For the path "stats", "mode", the first name is looked up in the script class and the second
    // in the class of the "stats" field. An empty path returns null.
    ScriptingFieldPtr field = nullptr;
    for (const char* name : path)
    {
        if (klass == nullptr)
            return nullptr;
        field = ScriptingClassGetField(klass, name);
        if (field == nullptr)
            return nullptr;
        klass = ScriptBindingFieldClass(field);
    }
    return field;
}

// State carried through the recursion. The path mirrors the current depth: each node pushes its
// name before it is handled and pops it after its children, so it always names the node in hand.
struct ScriptBindingWalk
{
    ScriptingClassPtr klass;
    const RuntimeTypeRecord* rootObjectType;
    std::vector<const char*> path;
    std::vector<AnimationPropertyEntry>* entries;
};

// Same hashing as the native rule: each node continues its parent's CRC
// with "." and its name.
void ScriptBindingWalkNodes(ScriptBindingWalk& walk, const TypeTreeIterator& parent, uint32_t parentState, bool atRoot)
{
    for (TypeTreeIterator child = parent.FirstChild(); child; child = child.NextSibling())
    {
        // Each sibling starts again from the parent's state. A root node "pos" feeds "pos"; its
        // child "x" then feeds "." and "x", which gives the CRC of "pos.x".
        uint32_t state = parentState;
        if (!atRoot)
            state = Crc32Feed(state, ".", 1);
        const char* name = child.Name();
        state = Crc32Feed(state, name, std::strlen(name));
        walk.path.push_back(name);
        const uint32_t offset = uint32_t(child.ByteOffset());
        // An offset of -1 has every bit set once unsigned, so it would pass the bit test; it is
        // ruled out first.
        const bool managed = child.ByteOffset() != -1 && (offset & kScriptBindingManagedOffsetBit) != 0;
        int32_t bindType = GetAnimationNodeBindType(child);
        if (managed && (bindType == kBindFloat || bindType == kBindFloatToBool || bindType == kBindFloatToInt))
        {
            bool keep = true;
            // An enum field shows up in the tree as an integer node, so the managed field is
            // looked up to tell them apart. An integer node whose path leads to no field is
            // dropped; float and bool nodes need no lookup.
            if (bindType == kBindFloatToInt)
            {
                ScriptingFieldPtr field = ScriptBindingFieldOfPath(walk.klass, walk.path);
                keep = field != nullptr;
                if (keep && ScriptBindingIsEnumClass(ScriptBindingFieldClass(field)))
                    bindType = kBindFloatToEnum;
            }
            if (keep)
                walk.entries->push_back({Crc32End(state), offset, bindType, nullptr});
        }
        else if (managed && atRoot)
        {
            // Object references are listed only for fields directly on the script. The field's
            // class must be a reference type with a native counterpart other than MonoBehaviour or
            // the base Object type.
            ScriptingClassPtr fieldClass = ScriptBindingFieldClass(ScriptingClassGetField(walk.klass, name));
            const RuntimeTypeRecord* native =
                fieldClass != nullptr && !ScriptingClassIsValueType(fieldClass) ? GetNativeTypeForScriptingClass(fieldClass) : nullptr;
            if (native != nullptr && native != TypeOf<MonoBehaviour>() && native != walk.rootObjectType)
                walk.entries->push_back({Crc32End(state), offset, kBindScriptObjectReference, native});
        }
        // Runs for every node, including one that has just produced an entry or has no managed
        // offset, since its children may still qualify.
        ScriptBindingWalkNodes(walk, child, state, false);
        walk.path.pop_back();
    }
}

void ScriptBindingCollectEntries(Zeruz::Component& component, std::vector<AnimationPropertyEntry>& entries)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingClassPtr klass = behaviour.GetScriptClass();
    // Without a live instance or class the entries are left as they were.
    if (instance == nullptr || klass == nullptr)
        return;
    const RuntimeTypeRecord* type = behaviour.GetType();
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0, &behaviour, size_t(type->size > 0 ? type->size : 0));
    const int instanceSize = ScriptingClassGetInstanceSize(klass);
    // Must come before the transfer, which is what fills the tree, so that the generator knows the
    // managed instance by then. A negative size becomes 0 here because converting it to size_t
    // would give a huge value.
    generator.SetScriptInstance(instance, size_t(instanceSize > 0 ? instanceSize : 0));
    behaviour.VirtualRedirectTransfer(generator);
    // The tree is local to this call; entries hold hashes and offsets rather than node names, so
    // they can outlive it.
    ScriptBindingWalk walk{klass, TypeOf<Object>(), {}, &entries};
    ScriptBindingWalkNodes(walk, tree.Root(), Crc32Begin(), true);
}

int32_t ScriptBindingGetObjectValue(const BoundCurve& bound)
{
    // The target address is the managed field itself, holding a reference. A null reference reads
    // as ID 0.
    ScriptingObjectPtr value = *static_cast<ScriptingObjectPtr*>(bound.targetAddress);
    return value != nullptr ? GetInstanceIDFromScriptingWrapper(value) : 0;
}

bool ScriptBindingSetObjectValue(const BoundCurve& bound, int32_t instanceID)
{
    ScriptingObjectPtr& slot = *static_cast<ScriptingObjectPtr*>(bound.targetAddress);
    // ID 0 and an ID that yields no object both write null into the field.
    Object* object = instanceID != 0 ? InstanceIDToObject(&instanceID) : nullptr;
    ScriptingObjectPtr wrapper = object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
    // Compared before the slot is overwritten, so the caller learns whether the reference really
    // changed.
    const bool changed = slot != wrapper;
    slot = wrapper;
    return changed;
}

// A behaviour's enabled flag ("m_Enabled"), a property of the behaviour
// rather than a field of its script.
class BehaviourEnabledAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override
    {
        return m_Property.GetFloatValue(*static_cast<const Behaviour*>(static_cast<const Zeruz::Component*>(bound.targetObject)));
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        m_Property.SetFloatValue(*static_cast<Behaviour*>(static_cast<Zeruz::Component*>(bound.targetObject)), value);
    }
    // The flag is not an object reference, so object writes are ignored and reads give 0.
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding&) const override
    {
        return m_Property.AcceptsAttribute(attribute.c_str(), pptrCurve ? 1u : 0u);
    }
    const RuntimeTypeRecord* BindValue(Object& target, const GenericBinding&, BoundCurve&) const override
    {
        // Reports the flag as a bool driven by a float curve; null turns down a target that is not
        // a Behaviour.
        return target.Is<Behaviour>() ? GetAnimationValueKind(kBindFloatToBool) : nullptr;
    }

private:
    MonoBehaviourPropertyBinding m_Property;
};

void ScriptBindingDropScriptLists()
{
    GetGenericAnimationBindingCache().ClearScriptPropertyLists();
}

const AnimationScriptRoute& ScriptBindingRoute()
{
    // Built once, on the first call, and kept for the life of the program, because the cache is
    // handed its address.
    static AnimationScriptRoute s_Route = [] {
        AnimationScriptRoute route;
        route.behaviourType = TypeOf<MonoBehaviour>();
        route.isEnumField = &ScriptBindingIsEnumField;
        route.findBehaviour = &ScriptBindingFindBehaviour;
        route.collectEntries = &ScriptBindingCollectEntries;
        route.getObjectValue = &ScriptBindingGetObjectValue;
        route.setObjectValue = &ScriptBindingSetObjectValue;
        return route;
    }();
    return s_Route;
}
}  // namespace

void InstallAnimationScriptBindings()
{
    SetAnimationScriptRoute(&ScriptBindingRoute());
    RegisterScriptingClassCallbacks(nullptr, &ScriptBindingDropScriptLists);
    static BehaviourEnabledAnimationBinding s_Enabled;
    static bool s_Registered = false;
    // Keeps a repeated install from registering the custom binding twice. The binding object is
    // static because its address is what gets registered.
    if (!s_Registered)
    {
        s_Registered = true;
        GetGenericAnimationBindingCache().RegisterCustomBinding(TypeOf<MonoBehaviour>(), MonoBehaviourPropertyBinding::kBindingNumber, &s_Enabled);
    }
}
