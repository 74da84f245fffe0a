/*
 * Turns animated properties, named by path, type and attribute, into hashed bindings, resolves
 * those against a game object, and reads or writes the bound value as a float. MakeBinding and
 * BindValue must hash names the same way, since only hashes are compared. BindValue picks a
 * registered custom binding, the active flag of a game object, or a field address found in a
 * property list built from the component's type tree. The cache keeps those lists and the last
 * type lookup between calls. Custom bindings have to be registered before bindings that rely on
 * them are made or bound.
 */
#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/AnimationClipBuild.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Transform/Transform.h"

namespace
{
uint32_t BindingCacheHash(const char* text, size_t length)
{
    return Crc32End(Crc32Feed(Crc32Begin(), text, length));
}

const uint32_t kBindingCacheNoBindMetaBit = 1u << 23;
const uint32_t kBindingCacheUInt8MetaBit = 1u << 8;

// The no-bind flag is tested first and so overrides the type. A UInt8 field counts as a bool only
// when its own flag is set; types not named here stay unbound.
int32_t BindingCacheNativeBindType(const TypeTreeIterator& node)
{
    if ((node.GetNode()->m_MetaFlag & kBindingCacheNoBindMetaBit) != 0)
        return kUnbound;
    const char* type = node.TypeName();
    if (std::strcmp(type, "float") == 0)
        return kBindFloat;
    if (std::strcmp(type, "bool") == 0)
        return kBindFloatToBool;
    if (std::strcmp(type, "UInt8") == 0 && (node.GetNode()->m_MetaFlag & kBindingCacheUInt8MetaBit) != 0)
        return kBindFloatToBool;
    if (std::strcmp(type, "int") == 0)
        return kBindFloatToInt;
    return kUnbound;
}

// Depth first; each hash continues the parent's running CRC with "." and
// the name, so an entry's hash is the CRC of its dotted path.
void BindingCacheWalkNative(const TypeTreeIterator& parent, uint32_t parentState, bool atRoot, std::vector<AnimationPropertyEntry>& out)
{
    // The root's own name is left out and its children get no leading dot. A struct m_A holding a
    // float x yields the path "m_A.x".
    for (TypeTreeIterator child = parent.FirstChild(); child; child = child.NextSibling())
    {
        uint32_t state = parentState;
        if (!atRoot)
            state = Crc32Feed(state, ".", 1);
        const char* name = child.Name();
        state = Crc32Feed(state, name, std::strlen(name));
        const int32_t offset = child.ByteOffset();
        const int32_t bindType = BindingCacheNativeBindType(child);
        // Only the finished hash goes into the entry, while the running state is handed down so
        // that children can extend it. Children are visited even when their parent is not
        // bindable, which is how the fields of a struct are reached.
        if (offset >= 0 && bindType != kUnbound)
            out.push_back({Crc32End(state), uint32_t(offset), bindType, nullptr});
        BindingCacheWalkNative(child, state, false, out);
    }
}

const RuntimeTypeRecord* BindingCacheValueKind(int32_t bindType)
{
    // The value kinds are the plain message types' records.
    static RuntimeTypeRecord s_Float, s_Int, s_Bool;
    // Enums share the record of integers, and the active flag shares that of bools, so callers can
    // compare kinds by pointer without knowing the exact bind type.
    switch (bindType)
    {
        case kBindFloat: return &s_Float;
        case kBindFloatToInt:
        case kBindFloatToEnum: return &s_Int;
        case kBindFloatToBool:
        case kBindGameObjectActive: return &s_Bool;
        default: return nullptr;
    }
}
}  // namespace

const RuntimeTypeRecord* GetAnimationValueKind(int32_t bindType)
{
    return BindingCacheValueKind(bindType);
}

// The length must equal that of the literal, or the hash would no longer match the attribute that
// MakeBinding produces for the same name.
GenericAnimationBindingCache::GenericAnimationBindingCache() : m_IsActiveHash(BindingCacheHash("m_IsActive", 10)) {}

// Only the property lists are owned; registered custom bindings are not deleted here.
GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    for (AnimationPropertyList* list : m_Native)
        delete list;
}

GenericAnimationBindingCache& GetGenericAnimationBindingCache()
{
    static GenericAnimationBindingCache s_Cache;
    return s_Cache;
}

void GenericAnimationBindingCache::RegisterCustomBinding(const RuntimeTypeRecord* type, int index, IAnimationBinding* binding)
{
    // Slot 0 is refused because a custom type of 0 means "no custom binding" in BindValue.
    if (index <= 0 || index >= kCustomBindingSlotCount)
        return;
    // Several classes may share a slot. Registering a slot again replaces the binding for the
    // classes already listed under it.
    m_Classes.push_back({type, index});
    m_Custom[index] = binding;
}

GenericBinding GenericAnimationBindingCache::MakeTransformBinding(const core::string& path, uint32_t attribute) const
{
    GenericBinding binding;
    binding.path = BindingCacheHash(path.c_str(), path.size());
    // The attribute is stored as given, not hashed.
    binding.attribute = attribute;
    binding.typeID = TypeOf<Transform>()->persistentTypeID;
    return binding;
}

GenericBinding GenericAnimationBindingCache::MakeBinding(const core::string& path, const RuntimeTypeRecord* type, int32_t scriptInstanceID,
    const core::string& attribute, bool pptrCurve) const
{
    GenericBinding binding;
    binding.path = BindingCacheHash(path.c_str(), path.size());
    binding.attribute = BindingCacheHash(attribute.c_str(), attribute.size());
    // A missing type is recorded as -1.
    binding.typeID = type != nullptr ? type->persistentTypeID : -1;
    binding.isPPtrCurve = pptrCurve ? 1 : 0;
    if (!pptrCurve)
    {
        binding.script.m_InstanceID = scriptInstanceID;
        if (type != nullptr && type->persistentTypeID == kClipBuildAnimatorTypeID)
        {
            // For a float curve on the animator, an attribute that names a muscle has its hash
            // replaced by the muscle index, and the custom type marks that change of meaning.
            // Other attributes keep the hash and go on to the registered classes.
            const int32_t index = FindMuscleIndexByHash(binding.attribute);
            if (index >= 0)
            {
                binding.attribute = uint32_t(index);
                binding.customType = kAnimatorCurveCustomType;
                return binding;
            }
        }
        if (type == nullptr)
            return binding;
    }
    // Classes are tried in order of registration and the first to accept wins, so a base class
    // registered before a derived one gets the first chance.
    for (const RegisteredClass& c : m_Classes)
    {
        if (type == nullptr || !type->IsDerivedFrom(c.type) || m_Custom[c.index] == nullptr)
            continue;
        if (m_Custom[c.index]->GenerateBinding(attribute, pptrCurve, binding))
        {
            binding.customType = uint8_t(c.index);
            break;
        }
    }
    return binding;
}

// The list is built once per runtime type, from the first component seen, and reused for later
// ones. It lives on the heap, so the returned reference survives a resize of the table.
const AnimationPropertyList& GenericAnimationBindingCache::GetNativePropertyList(Zeruz::Component& component)
{
    const RuntimeTypeRecord* type = component.GetType();
    const uint32_t index = type->runtimeTypeIndex;
    if (index >= m_Native.size())
        m_Native.resize(size_t(index) + 1, nullptr);
    if (m_Native[index] == nullptr)
    {
        AnimationPropertyList* list = new AnimationPropertyList;
        list->type = type;
        TypeTree tree;
        TypeTreeGenerator generator(tree, 0, &component, size_t(type->size > 0 ? type->size : 0));
        component.VirtualRedirectTransfer(generator);
        BindingCacheWalkNative(tree.Root(), Crc32Begin(), true, list->entries);
        // BindValue searches by bisection and carries the position found in the keys over to the
        // entries, so the keys must be copied after the sort and both arrays kept in the same
        // order.
        std::sort(list->entries.begin(), list->entries.end(),
            [](const AnimationPropertyEntry& a, const AnimationPropertyEntry& b) { return a.attribute < b.attribute; });
        for (const AnimationPropertyEntry& e : list->entries)
            list->keys.push_back(e.attribute);
        m_Native[index] = list;
    }
    return *m_Native[index];
}

// Returns the kind of the bound value, or null when nothing could be bound. The target must
// already be the transform that the path leads to, as no path is resolved here.
const RuntimeTypeRecord* GenericAnimationBindingCache::BindValue(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    bound = BoundCurve();
    GameObject& go = target.GetGameObject();
    // Remembers the last type, since consecutive bindings often share it; a lookup that failed is
    // repeated on the next call.
    if (binding.typeID != m_LastTypeID || m_LastType == nullptr)
    {
        m_LastType = FindTypeByPersistentTypeID(binding.typeID);
        m_LastTypeID = binding.typeID;
    }
    const RuntimeTypeRecord* type = m_LastType;
    if (binding.customType != 0 && binding.customType != kAnimatorCurveCustomType)
    {
        IAnimationBinding* custom = binding.customType < kCustomBindingSlotCount ? m_Custom[binding.customType] : nullptr;
        Zeruz::Component* component = type != nullptr ? go.QueryComponentByType(type) : nullptr;
        if (custom == nullptr || component == nullptr)
            return nullptr;
        bound = {nullptr, binding.customType, custom, component};
        const RuntimeTypeRecord* kind = custom->BindValue(*component, binding, bound);
        // The custom binding may have filled in part of the result before refusing, so it is
        // cleared again.
        if (kind == nullptr)
            bound = BoundCurve();
        return kind;
    }
    if (type == nullptr)
        return nullptr;
    if (type == TypeOf<GameObject>())
    {
        if (binding.attribute != m_IsActiveHash || binding.path == 0)
            return nullptr;
        bound = {nullptr, kBindGameObjectActive, nullptr, &go};
        return BindingCacheValueKind(kBindGameObjectActive);
    }
    // An animator attribute reports the float kind but leaves the bound curve in its default
    // state, with no address to read or write.
    if (type->persistentTypeID == kClipBuildAnimatorTypeID)
        return BindingCacheValueKind(kBindFloat);
    Zeruz::Component* component = go.QueryComponentByType(type);
    if (component == nullptr)
        return nullptr;
    // The list is that of the component's own type, which can be more derived than the type named
    // in the binding.
    const AnimationPropertyList& list = GetNativePropertyList(*component);
    const auto key = std::lower_bound(list.keys.begin(), list.keys.end(), binding.attribute);
    if (key == list.keys.end() || *key != binding.attribute)
        return nullptr;
    const AnimationPropertyEntry* it = &list.entries[size_t(key - list.keys.begin())];
    const bool floatCurve = binding.isPPtrCurve == 0;
    const bool accepted = floatCurve ? (it->bindType == kBindFloat || it->bindType == kBindFloatToBool || it->bindType == kBindFloatToInt ||
                                           it->bindType == kBindFloatToEnum)
                                     : it->bindType == kBindScriptObjectReference;
    if (!accepted)
        return nullptr;
    // The address points straight into the component, so the bound curve must not be used after
    // the component is destroyed. Offsets from the walk are not negative, so the mask leaves them
    // unchanged.
    bound = {reinterpret_cast<uint8_t*>(component) + (it->offset & 0x7fffffffu), uint32_t(it->bindType), nullptr, component};
    return floatCurve ? BindingCacheValueKind(it->bindType) : it->referencedClass;
}

float GetBoundCurveFloatValue(const BoundCurve& bound)
{
    // Bools read as exactly 1 or 0, whatever nonzero byte is stored. A curve that matches no case
    // and has no custom binding reads as 0.
    switch (bound.bindType)
    {
        case kBindFloat: return *static_cast<const float*>(bound.targetAddress);
        case kBindFloatToBool: return *static_cast<const uint8_t*>(bound.targetAddress) != 0 ? 1.0f : 0.0f;
        case kBindGameObjectActive: return static_cast<GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
        case kBindFloatToInt:
        case kBindFloatToEnum: return float(*static_cast<const int32_t*>(bound.targetAddress));
        default: return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
    }
}

// The result tells whether a write into the component's memory changed the stored value, so that a
// caller can react to real changes only.
bool SetBoundCurveFloatValueSlow(const BoundCurve& bound, float value)
{
    switch (bound.bindType)
    {
        case kBindFloat:
        {
            float& slot = *static_cast<float*>(bound.targetAddress);
            const bool changed = slot != value;
            slot = value;
            return changed;
        }
        case kBindFloatToBool:
        {
            uint8_t& slot = *static_cast<uint8_t*>(bound.targetAddress);
            // Values within 0.001 of zero count as false, and negative ones beyond it as true:
            // 0.0005 stores 0, -0.5 stores 1. NaN fails both comparisons and stores 0.
            const uint8_t stored = (value < -0.001f || value > 0.001f) ? 1 : 0;
            const bool changed = slot != stored;
            slot = stored;
            return changed;
        }
        case kBindFloatToInt:
        case kBindFloatToEnum:
        {
            int32_t& slot = *static_cast<int32_t*>(bound.targetAddress);
            // Out-of-range values (and NaN) would be undefined to convert.
            const double rounded = std::floor(double(value) + 0.5);
            // Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2. A value of 3e9 is clamped
            // to 2147483647. NaN fails both range tests and is caught by the last one before the
            // cast.
            const int32_t stored = rounded >= 2147483647.0 ? 2147483647 : rounded <= -2147483648.0 ? int32_t(-2147483647 - 1)
                                   : std::isnan(rounded) ? 0 : int32_t(rounded);
            const bool changed = slot != stored;
            slot = stored;
            return changed;
        }
        case kBindGameObjectActive:
            // The object is switched through its setter, not by a memory write, and false is
            // returned even if its state changed. The custom bindings below do the same.
            static_cast<GameObject*>(bound.targetObject)->SetActive(value < -0.001f || value > 0.001f);
            return false;
        default:
            if (bound.customBinding != nullptr)
                bound.customBinding->SetFloatValue(bound, value);
            return false;
    }
}

bool IsAnimatorCurve(const GenericBinding& binding)
{
    // Both parts are needed: the type alone also covers animator attributes that are not muscles,
    // whose attribute is still a hash.
    return binding.typeID == kClipBuildAnimatorTypeID && binding.customType == kAnimatorCurveCustomType;
}
