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

struct AnimationPropertyList
{
    const void* scriptClass = nullptr;
    const RuntimeTypeRecord* type = nullptr;
    std::vector<AnimationPropertyEntry> entries;  // sorted by attribute
    std::vector<uint32_t> keys;                   // the entries' attributes, searched alone
};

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

private:
    struct RegisteredClass
    {
        const RuntimeTypeRecord* type;
        int index;
    };
    std::vector<RegisteredClass> m_Classes;
    IAnimationBinding* m_Custom[kCustomBindingSlotCount] = {};
    std::vector<AnimationPropertyList*> m_Native;
    // Bindings come in runs of one class: the last class looked up.
    int32_t m_LastTypeID = -1;
    const RuntimeTypeRecord* m_LastType = nullptr;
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
bool IsAnimatorCurve(const GenericBinding& binding);
