// Resolving generic bindings (path, attribute, class, script) to the address
// and kind of an animated value, with per-class sorted property lists built
// once from each class's type tree, and the custom bindings of properties
// that are not plain fields.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Animation/kinema/curverecords.h"

class GameObject;
class Object;
class Transform;
namespace Zeruz
{
class Component;
}

enum AnimationBindType : uint32_t
{
    kUnbound = 0,
    kBindFloat = 5,
    kBindFloatToBool = 6,
    kBindGameObjectActive = 7,
    kBindScriptObjectReference = 9,
    kBindFloatToInt = 10,
    kBindFloatToEnum = 11,
};

const uint8_t kAnimatorCurveCustomType = 8;
const int kCustomBindingSlotCount = 40;

class IAnimationBinding;

struct BoundCurve
{
    void* targetAddress = nullptr;
    uint32_t bindType = kUnbound;
    IAnimationBinding* customBinding = nullptr;
    Object* targetObject = nullptr;
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const = 0;
    virtual int32_t GetPPtrValue(const BoundCurve& bound) const = 0;
    virtual bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& binding) const = 0;
    // Completes the preset bound curve; non-null on success.
    virtual const RuntimeTypeRecord* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const = 0;
};

struct AnimationPropertyEntry
{
    uint32_t attribute;
    uint32_t offset;  // bit 31: into the managed object
    int32_t bindType;
    const RuntimeTypeRecord* referencedClass;
};

// One block: this header, the entries' attributes (searched alone, right
// after the header), then the entries, both sorted by attribute.
struct AnimationPropertyList
{
    const void* scriptClass;
    const RuntimeTypeRecord* type;
    uint32_t count;

    const uint32_t* Keys() const { return reinterpret_cast<const uint32_t*>(this + 1); }
    const AnimationPropertyEntry* Entries() const
    {
        return reinterpret_cast<const AnimationPropertyEntry*>(reinterpret_cast<const uint8_t*>(this + 1) + KeyBytes(count));
    }
    // Sorts the entries and copies them into a new block.
    static AnimationPropertyList* Create(const void* scriptClass, const RuntimeTypeRecord* type, std::vector<AnimationPropertyEntry>& entries);
    static void Destroy(AnimationPropertyList* list);

private:
    static size_t KeyBytes(uint32_t n) { return (size_t(n) * sizeof(uint32_t) + alignof(AnimationPropertyEntry) - 1) & ~(alignof(AnimationPropertyEntry) - 1); }
};

// The record of the value kind a bind type writes (float, int or bool);
// null for the others.  Custom bindings answer with these too.
const RuntimeTypeRecord* GetAnimationValueKind(int32_t bindType);

class TypeTreeIterator;
// The bind type a type-tree node gives (5, 6, 10 or none), shared by the
// native and the script rules.
int32_t GetAnimationNodeBindType(const TypeTreeIterator& node);

// The half of the cache that needs the managed runtime: enum fields, script
// behaviours, their managed fields and object references.  The scripting
// layer's animation glue installs it; without it script bindings fail.
struct AnimationScriptRoute
{
    // MonoBehaviour: classes derived from it take the script route.
    const RuntimeTypeRecord* behaviourType = nullptr;
    // Whether the script asset's class has an enum field of that name.
    bool (*isEnumField)(int32_t scriptInstanceID, const RuntimeTypeRecord* type, const core::string& attribute) = nullptr;
    // The behaviour on the game object whose script class derives from the
    // live script asset's class, with its own class and managed object
    // (null when it has none); null when there is no such behaviour.
    Zeruz::Component* (*findBehaviour)(GameObject& gameObject, int32_t scriptInstanceID, const void*& ownClass, void*& managedObject) = nullptr;
    // The entries of the script rule from the behaviour's type tree, unsorted.
    void (*collectEntries)(Zeruz::Component& behaviour, std::vector<AnimationPropertyEntry>& entries) = nullptr;
    // Object-reference fields (bind type 9), as instance IDs.
    int32_t (*getObjectValue)(const BoundCurve& bound) = nullptr;
    bool (*setObjectValue)(const BoundCurve& bound, int32_t instanceID) = nullptr;
};
void SetAnimationScriptRoute(const AnimationScriptRoute* route);
const AnimationScriptRoute* GetAnimationScriptRoute();

class GenericAnimationBindingCache
{
public:
    GenericAnimationBindingCache();
    ~GenericAnimationBindingCache();

    void RegisterCustomBinding(const RuntimeTypeRecord* type, int index, IAnimationBinding* binding);

    GenericBinding MakeTransformBinding(const core::string& path, uint32_t attribute) const;
    GenericBinding MakeBinding(const core::string& path, const RuntimeTypeRecord* type, int32_t scriptInstanceID, const core::string& attribute,
        bool pptrCurve) const;
    // The value kind (the type record of what the curve writes) or null.
    const RuntimeTypeRecord* BindValue(const GenericBinding& binding, Transform& target, BoundCurve& bound);

    // The native class's list, built on first use from the component's type tree.
    const AnimationPropertyList& GetNativePropertyList(Zeruz::Component& component);
    // The script class's list, built on first use from the behaviour.
    const AnimationPropertyList& GetScriptPropertyList(Zeruz::Component& behaviour, const void* scriptClass);
    bool HasScriptPropertyList(const void* scriptClass) const;
    void ForgetLastType() { m_LastType = nullptr; }
    // Script classes go away with the scripting host's class caches.
    void ClearScriptPropertyLists();

private:
    const RuntimeTypeRecord* BindScriptValue(const GenericBinding& binding, GameObject& go, BoundCurve& bound);
    const RuntimeTypeRecord* BindNativeValue(const GenericBinding& binding, GameObject& go, const RuntimeTypeRecord& type, BoundCurve& bound);

    struct RegisteredClass
    {
        const RuntimeTypeRecord* type;
        int index;
    };
    std::vector<RegisteredClass> m_Classes;
    IAnimationBinding* m_Custom[kCustomBindingSlotCount] = {};
    std::vector<AnimationPropertyList*> m_Native;
    std::vector<AnimationPropertyList*> m_Script;  // searched by script class
    // Bindings come in runs of one class: the last class looked up.
    int32_t m_LastTypeID = -1;
    const RuntimeTypeRecord* m_LastType = nullptr;
    // Neither GameObject, Animator nor a script class: the plain route.
    bool m_LastTypeIsNative = false;
    uint32_t m_IsActiveHash;
};

GenericAnimationBindingCache& GetGenericAnimationBindingCache();
// The value kind a bind type writes (float, int or bool), for custom
// bindings to answer with; null for others.
const RuntimeTypeRecord* GetAnimationValueKind(int32_t bindType);

float GetBoundCurveFloatValue(const BoundCurve& bound);
bool SetBoundCurveFloatValueSlow(const BoundCurve& bound, float value);
// True when a plain field's stored value changed.  Float fields, by far the
// most common target, are stored inline.
inline bool SetBoundCurveFloatValue(const BoundCurve& bound, float value)
{
    if (bound.bindType == kBindFloat)
    {
        float& slot = *static_cast<float*>(bound.targetAddress);
        const bool changed = slot != value;
        slot = value;
        return changed;
    }
    return SetBoundCurveFloatValueSlow(bound, value);
}
// Object-reference values as instance IDs: script fields (bind type 9),
// else the custom binding.  Setting reports a change for script fields only.
int32_t GetBoundCurveObjectValue(const BoundCurve& bound);
bool SetBoundCurveObjectValue(const BoundCurve& bound, int32_t instanceID);
// Lets an object know animated values were written into it.
void NotifyAnimatedObject(Object& object);
bool IsAnimatorCurve(const GenericBinding& binding);
