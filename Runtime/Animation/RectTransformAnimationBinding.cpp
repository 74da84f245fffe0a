/*
 * Lets animation curves read and write single floats of a rect transform, found by the hash of
 * their property name. A fixed table pairs each name with a getter and a setter. GenerateBinding
 * turns a name into a hash, BindValue turns the hash into a table index kept in the bound curve,
 * and the value calls use that index. One shared binding object is created and registered, then
 * unregistered before it is freed.
 */
#include "Runtime/Animation/RectTransformAnimationBinding.h"

#include <cstring>

#include "Runtime/Animation/CustomBindingRegistration.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
typedef float (*RectGetter)(UI::RectTransform& rect);
// True when the value changed.
typedef bool (*RectSetter)(UI::RectTransform& rect, float value);

// One row per animatable float. The name is the text that gets hashed, so changing it breaks the
// match with bindings that carry the old hash.
struct RectProperty
{
    const char* name;
    RectGetter get;
    RectSetter set;
};

// Hashes the table names and the curve attributes alike, which is what makes them comparable. The
// terminating zero is not part of the hash.
uint32_t RectBindingHash(const char* text, size_t length)
{
    uint32_t state = Crc32Begin();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    Crc32Update(&state, bytes, bytes + length);
    return Crc32End(state);
}

// The depth goes through the transform; the awake lays the rect out again.
float GetDepth(UI::RectTransform& rect) { return rect.GetLocalPosition().z; }
bool SetDepth(UI::RectTransform& rect, float value)
{
    const Vector3f local = rect.GetLocalPosition();
    // An unchanged depth returns early and spares the awake, which would otherwise run at each
    // sample of a constant curve.
    if (local.z == value)
        return false;
    rect.SetLocalPositionWithExtra(Vector3f(local.x, local.y, value), 0);
    rect.AwakeFromLoad(16);
    // False even after a change, so SetFloatValue sends no re-apply message for the depth.
    return false;
}

// One component of a layout field, the other kept.
#define ZERUZ_RECT_COMPONENT(Field, Axis)                                                                     \
    float Get##Field##Axis(UI::RectTransform& rect) { return rect.Get##Field().Axis; }                       \
    bool Set##Field##Axis(UI::RectTransform& rect, float value)                                              \
    {                                                                                                         \
        Vector2f v = rect.Get##Field();                                                                       \
        v.Axis = value;                                                                                       \
        return rect.Set##Field(v);                                                                            \
    }
// Each use makes one getter and one setter, here GetAnchoredPositionx and SetAnchoredPositionx,
// with the axis in lower case as the table spells it. The setter's result is the one the rect
// transform's own setter gives.
ZERUZ_RECT_COMPONENT(AnchoredPosition, x)
ZERUZ_RECT_COMPONENT(AnchoredPosition, y)
ZERUZ_RECT_COMPONENT(AnchorMin, x)
ZERUZ_RECT_COMPONENT(AnchorMin, y)
ZERUZ_RECT_COMPONENT(AnchorMax, x)
ZERUZ_RECT_COMPONENT(AnchorMax, y)
ZERUZ_RECT_COMPONENT(SizeDelta, x)
ZERUZ_RECT_COMPONENT(SizeDelta, y)
ZERUZ_RECT_COMPONENT(Pivot, x)
ZERUZ_RECT_COMPONENT(Pivot, y)
#undef ZERUZ_RECT_COMPONENT

const RectProperty kRectProperties[] = {
    {"m_LocalPosition.z", &GetDepth, &SetDepth},
    {"m_AnchoredPosition.x", &GetAnchoredPositionx, &SetAnchoredPositionx},
    {"m_AnchoredPosition.y", &GetAnchoredPositiony, &SetAnchoredPositiony},
    {"m_AnchorMin.x", &GetAnchorMinx, &SetAnchorMinx},
    {"m_AnchorMin.y", &GetAnchorMiny, &SetAnchorMiny},
    {"m_AnchorMax.x", &GetAnchorMaxx, &SetAnchorMaxx},
    {"m_AnchorMax.y", &GetAnchorMaxy, &SetAnchorMaxy},
    {"m_SizeDelta.x", &GetSizeDeltax, &SetSizeDeltax},
    {"m_SizeDelta.y", &GetSizeDeltay, &SetSizeDeltay},
    {"m_Pivot.x", &GetPivotx, &SetPivotx},
    {"m_Pivot.y", &GetPivoty, &SetPivoty},
};
// Taken from the table, so a new row also widens the hash array and the range checks.
constexpr uint32_t kRectPropertyCount = sizeof(kRectProperties) / sizeof(kRectProperties[0]);

// The bound curve keeps its property's index in its target address.
uint32_t BoundIndex(const BoundCurve& bound) { return uint32_t(reinterpret_cast<uintptr_t>(bound.targetAddress)); }

class RectTransformPropertyBinding final : public IAnimationBinding
{
public:
    RectTransformPropertyBinding()
    {
        // The names are hashed once here; later lookups compare numbers and no text.
        for (uint32_t i = 0; i < kRectPropertyCount; ++i)
            m_Hashes[i] = RectBindingHash(kRectProperties[i].name, std::strlen(kRectProperties[i].name));
    }

    float GetFloatValue(const BoundCurve& bound) const override
    {
        const uint32_t index = BoundIndex(bound);
        UI::RectTransform* rect = dynamic_cast<UI::RectTransform*>(bound.targetObject);
        // Index and object type are checked again at each read, and a failed check reads as 0.
        return index < kRectPropertyCount && rect != nullptr ? kRectProperties[index].get(*rect) : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        const uint32_t index = BoundIndex(bound);
        UI::RectTransform* rect = dynamic_cast<UI::RectTransform*>(bound.targetObject);
        // The order matters: the setter runs after both checks pass, and the message goes out just
        // when the setter reports a change.
        if (index < kRectPropertyCount && rect != nullptr && kRectProperties[index].set(*rect, value))
            rect->SendReapplyDrivenProperties();
    }
    // Object reference curves are refused when binding, so both reference calls have nothing to
    // do.
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& binding) const override
    {
        const uint32_t hash = RectBindingHash(attribute.c_str(), attribute.size());
        // For example "m_Pivot.x" is accepted and "m_Pivot.z" is not. A refusal leaves the binding
        // untouched.
        if (pptrCurve || Find(hash) < 0)
            return false;
        binding.attribute = hash;
        return true;
    }
    const RuntimeTypeRecord* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override
    {
        const int index = Find(binding.attribute);
        if (index < 0 || binding.isPPtrCurve != 0 || dynamic_cast<UI::RectTransform*>(&target) == nullptr)
            return nullptr;
        // The address is a plain number in pointer form and must not be dereferenced. Row 0, the
        // depth, gives a null address, so null here does not mean unbound.
        bound.targetAddress = reinterpret_cast<void*>(uintptr_t(index));
        return GetAnimationValueKind(kBindFloat);
    }

private:
    int Find(uint32_t hash) const
    {
        for (uint32_t i = 0; i < kRectPropertyCount; ++i)
            if (m_Hashes[i] == hash)
                return int(i);
        return -1;
    }
    // Entry i belongs to row i of kRectProperties, so an index found here is valid there too.
    uint32_t m_Hashes[kRectPropertyCount] = {};
};

RectTransformPropertyBinding* s_Binding = nullptr;
}  // namespace

void CreateRectTransformAnimationBinding()
{
    IAnimation* animation = GetAnimationInterface();
    // Without the animation module, or with a binding already made, the call changes nothing.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = ZERUZ_NEW(RectTransformPropertyBinding, kMemAnimation);
    animation->RegisterCustomBinding(TypeOf<UI::RectTransform>(), kRectTransformCustomBindingType, s_Binding);
}

void DestroyRectTransformAnimationBinding()
{
    if (s_Binding == nullptr)
        return;
    // The table must not keep a binding about to be freed.
    RegisterAnimationCustomBinding(TypeOf<UI::RectTransform>(), kRectTransformCustomBindingType, nullptr);
    // Freed under the label it was allocated with.
    ZERUZ_DELETE(s_Binding, kMemAnimation);
    // Null again, so a later create can build a new binding.
    s_Binding = nullptr;
}

void InstallRectTransformAnimationBinding()
{
    SetRectTransformAnimationBindingHooks(&CreateRectTransformAnimationBinding, &DestroyRectTransformAnimationBinding);
}
