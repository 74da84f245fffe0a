#include "Runtime/Animation/GenericAnimationBindingCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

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

const AnimationScriptRoute* g_AnimationScriptRoute = nullptr;
}  // namespace

AnimationPropertyList* AnimationPropertyList::Create(const void* scriptClass, const RuntimeTypeRecord* type, std::vector<AnimationPropertyEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const AnimationPropertyEntry& a, const AnimationPropertyEntry& b) { return a.attribute < b.attribute; });
    const uint32_t count = uint32_t(entries.size());
    static_assert(sizeof(AnimationPropertyList) % alignof(AnimationPropertyEntry) == 0, "entries follow the keys aligned");
    void* block = ::operator new(sizeof(AnimationPropertyList) + KeyBytes(count) + sizeof(AnimationPropertyEntry) * count);
    AnimationPropertyList* list = new (block) AnimationPropertyList{scriptClass, type, count};
    uint32_t* keys = const_cast<uint32_t*>(list->Keys());
    AnimationPropertyEntry* out = const_cast<AnimationPropertyEntry*>(list->Entries());
    for (uint32_t i = 0; i < count; ++i)
    {
        keys[i] = entries[i].attribute;
        new (&out[i]) AnimationPropertyEntry(entries[i]);
    }
    return list;
}

void AnimationPropertyList::Destroy(AnimationPropertyList* list)
{
    ::operator delete(static_cast<void*>(list));
}

int32_t GetAnimationNodeBindType(const TypeTreeIterator& node)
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

namespace
{
// Depth first; each hash continues the parent's running CRC with "." and
// the name, so an entry's hash is the CRC of its dotted path.
void BindingCacheWalkNative(const TypeTreeIterator& parent, uint32_t parentState, bool atRoot, std::vector<AnimationPropertyEntry>& out)
{
    for (TypeTreeIterator child = parent.FirstChild(); child; child = child.NextSibling())
    {
        uint32_t state = parentState;
        if (!atRoot)
            state = Crc32Feed(state, ".", 1);
        const char* name = child.Name();
        state = Crc32Feed(state, name, std::strlen(name));
        // Managed offsets (bit 31) read negative and are left to the script rule.
        const int32_t offset = child.ByteOffset();
        const int32_t bindType = GetAnimationNodeBindType(child);
        if (offset >= 0 && bindType != kUnbound)
            out.push_back({Crc32End(state), uint32_t(offset), bindType, nullptr});
        BindingCacheWalkNative(child, state, false, out);
    }
}

// The value kinds are the plain message types' records.  At namespace
// scope: every bind asks, and a function-local static costs a guard each time.
RuntimeTypeRecord g_BindingCacheFloatKind, g_BindingCacheIntKind, g_BindingCacheBoolKind;

const RuntimeTypeRecord* BindingCacheValueKind(int32_t bindType)
{
    switch (bindType)
    {
        case kBindFloat: return &g_BindingCacheFloatKind;
        case kBindFloatToInt:
        case kBindFloatToEnum: return &g_BindingCacheIntKind;
        case kBindFloatToBool:
        case kBindGameObjectActive: return &g_BindingCacheBoolKind;
        default: return nullptr;
    }
}
}  // namespace

const RuntimeTypeRecord* GetAnimationValueKind(int32_t bindType)
{
    return BindingCacheValueKind(bindType);
}

GenericAnimationBindingCache::GenericAnimationBindingCache() : m_IsActiveHash(BindingCacheHash("m_IsActive", 10)) {}

GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    for (AnimationPropertyList* list : m_Native)
        AnimationPropertyList::Destroy(list);
    ClearScriptPropertyLists();
}

void SetAnimationScriptRoute(const AnimationScriptRoute* route)
{
    g_AnimationScriptRoute = route;
    // The remembered class's route depends on the script half.
    GetGenericAnimationBindingCache().ForgetLastType();
}

const AnimationScriptRoute* GetAnimationScriptRoute()
{
    return g_AnimationScriptRoute;
}

bool GenericAnimationBindingCache::HasScriptPropertyList(const void* scriptClass) const
{
    for (const AnimationPropertyList* list : m_Script)
        if (list->scriptClass == scriptClass)
            return true;
    return false;
}

void GenericAnimationBindingCache::ClearScriptPropertyLists()
{
    for (AnimationPropertyList* list : m_Script)
        AnimationPropertyList::Destroy(list);
    m_Script.clear();
}

GenericAnimationBindingCache& GetGenericAnimationBindingCache()
{
    static GenericAnimationBindingCache s_Cache;
    return s_Cache;
}

void GenericAnimationBindingCache::RegisterCustomBinding(const RuntimeTypeRecord* type, int index, IAnimationBinding* binding)
{
    if (index <= 0 || index >= kCustomBindingSlotCount)
        return;
    m_Classes.push_back({type, index});
    m_Custom[index] = binding;
}

GenericBinding GenericAnimationBindingCache::MakeTransformBinding(const core::string& path, uint32_t attribute) const
{
    GenericBinding binding;
    binding.path = BindingCacheHash(path.c_str(), path.size());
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
    binding.typeID = type != nullptr ? type->persistentTypeID : -1;
    binding.isPPtrCurve = pptrCurve ? 1 : 0;
    // Object-reference curves keep the script too: without it the script
    // field they animate could not be found.
    binding.script.m_InstanceID = scriptInstanceID;
    if (!pptrCurve)
    {
        const AnimationScriptRoute* route = g_AnimationScriptRoute;
        if (route != nullptr && route->isEnumField != nullptr && scriptInstanceID != 0 && type != nullptr)
            binding.isEnum = route->isEnumField(scriptInstanceID, type, attribute) ? 1 : 0;
        if (type != nullptr && type->persistentTypeID == kClipBuildAnimatorTypeID)
        {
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

const AnimationPropertyList& GenericAnimationBindingCache::GetNativePropertyList(Zeruz::Component& component)
{
    const RuntimeTypeRecord* type = component.GetType();
    const uint32_t index = type->runtimeTypeIndex;
    if (index >= m_Native.size())
        m_Native.resize(size_t(index) + 1, nullptr);
    if (m_Native[index] == nullptr)
    {
        TypeTree tree;
        TypeTreeGenerator generator(tree, 0, &component, size_t(type->size > 0 ? type->size : 0));
        component.VirtualRedirectTransfer(generator);
        std::vector<AnimationPropertyEntry> entries;
        BindingCacheWalkNative(tree.Root(), Crc32Begin(), true, entries);
        m_Native[index] = AnimationPropertyList::Create(nullptr, type, entries);
    }
    return *m_Native[index];
}

const AnimationPropertyList& GenericAnimationBindingCache::GetScriptPropertyList(Zeruz::Component& behaviour, const void* scriptClass)
{
    for (const AnimationPropertyList* list : m_Script)
        if (list->scriptClass == scriptClass)
            return *list;
    std::vector<AnimationPropertyEntry> entries;
    if (g_AnimationScriptRoute != nullptr && g_AnimationScriptRoute->collectEntries != nullptr)
        g_AnimationScriptRoute->collectEntries(behaviour, entries);
    AnimationPropertyList* list = AnimationPropertyList::Create(scriptClass, behaviour.GetType(), entries);
    m_Script.push_back(list);
    return *list;
}

namespace
{
// The bound property is cleared by the caller before the lookup.
inline __attribute__((always_inline)) const RuntimeTypeRecord* BindingCacheLookup(const AnimationPropertyList& list, const GenericBinding& binding,
    uint8_t* base, Object* target, BoundCurve& bound)
{
    const uint32_t* keys = list.Keys();
    const uint32_t* key = std::lower_bound(keys, keys + list.count, binding.attribute);
    if (key == keys + list.count || *key != binding.attribute)
        return nullptr;
    const AnimationPropertyEntry* it = &list.Entries()[key - keys];
    const bool floatCurve = binding.isPPtrCurve == 0;
    const bool accepted = floatCurve ? (it->bindType == kBindFloat || it->bindType == kBindFloatToBool || it->bindType == kBindFloatToInt ||
                                           it->bindType == kBindFloatToEnum)
                                     : it->bindType == kBindScriptObjectReference;
    if (!accepted)
        return nullptr;
    bound = {base + (it->offset & 0x7fffffffu), uint32_t(it->bindType), nullptr, target};
    return floatCurve ? BindingCacheValueKind(it->bindType) : it->referencedClass;
}
}  // namespace

const RuntimeTypeRecord* GenericAnimationBindingCache::BindScriptValue(const GenericBinding& binding, GameObject& go, BoundCurve& bound)
{
    const AnimationScriptRoute* route = g_AnimationScriptRoute;
    if (route == nullptr || route->findBehaviour == nullptr)
        return nullptr;
    const void* scriptClass = nullptr;
    void* managed = nullptr;
    Zeruz::Component* behaviour = route->findBehaviour(go, binding.script.m_InstanceID, scriptClass, managed);
    if (behaviour == nullptr || managed == nullptr)
        return nullptr;
    const AnimationPropertyList& list = GetScriptPropertyList(*behaviour, scriptClass);
    return BindingCacheLookup(list, binding, static_cast<uint8_t*>(managed), behaviour, bound);
}

const RuntimeTypeRecord* GenericAnimationBindingCache::BindValue(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    bound = BoundCurve();
    GameObject& go = target.GetGameObject();
    if (binding.typeID != m_LastTypeID || m_LastType == nullptr)
    {
        m_LastType = FindTypeByPersistentTypeID(binding.typeID);
        m_LastTypeID = binding.typeID;
        const AnimationScriptRoute* route = g_AnimationScriptRoute;
        m_LastTypeIsNative = m_LastType != nullptr && m_LastType != TypeOf<GameObject>() && m_LastType->persistentTypeID != kClipBuildAnimatorTypeID &&
                             (route == nullptr || route->behaviourType == nullptr || !m_LastType->IsDerivedFrom(route->behaviourType));
    }
    const RuntimeTypeRecord* type = m_LastType;
    if (binding.customType == 0 && m_LastTypeIsNative)
        return BindNativeValue(binding, go, *type, bound);
    if (binding.customType != 0 && binding.customType != kAnimatorCurveCustomType)
    {
        IAnimationBinding* custom = binding.customType < kCustomBindingSlotCount ? m_Custom[binding.customType] : nullptr;
        const AnimationScriptRoute* route = g_AnimationScriptRoute;
        Zeruz::Component* component = nullptr;
        if (type != nullptr && route != nullptr && route->behaviourType != nullptr && route->findBehaviour != nullptr &&
            type->IsDerivedFrom(route->behaviourType))
        {
            const void* scriptClass = nullptr;
            void* managed = nullptr;
            component = route->findBehaviour(go, binding.script.m_InstanceID, scriptClass, managed);
        }
        else if (type != nullptr)
            component = go.QueryComponentByType(type);
        if (custom == nullptr || component == nullptr)
            return nullptr;
        bound = {nullptr, binding.customType, custom, component};
        const RuntimeTypeRecord* kind = custom->BindValue(*component, binding, bound);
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
    if (type->persistentTypeID == kClipBuildAnimatorTypeID)
        return BindingCacheValueKind(kBindFloat);
    const AnimationScriptRoute* route = g_AnimationScriptRoute;
    if (route != nullptr && route->behaviourType != nullptr && type->IsDerivedFrom(route->behaviourType))
        return BindScriptValue(binding, go, bound);
    return BindNativeValue(binding, go, *type, bound);
}

const RuntimeTypeRecord* GenericAnimationBindingCache::BindNativeValue(const GenericBinding& binding, GameObject& go, const RuntimeTypeRecord& type,
    BoundCurve& bound)
{
    // The component list's cached class index finds both the component and
    // its class's list slot, without asking the component for its type.
    const uint32_t first = type.runtimeTypeIndex, span = type.descendantCount;
    for (const ComponentPair& pair : go.GetComponentList())
    {
        if (pair.typeIndex - first >= span)
            continue;
        Zeruz::Component* component = pair.component;
        const AnimationPropertyList* list = pair.typeIndex < m_Native.size() ? m_Native[pair.typeIndex] : nullptr;
        if (list == nullptr)
            list = &GetNativePropertyList(*component);
        return BindingCacheLookup(*list, binding, reinterpret_cast<uint8_t*>(component), component, bound);
    }
    return nullptr;
}

float GetBoundCurveFloatValue(const BoundCurve& bound)
{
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
            const int32_t stored = rounded >= 2147483647.0 ? 2147483647 : rounded <= -2147483648.0 ? int32_t(-2147483647 - 1)
                                   : std::isnan(rounded) ? 0 : int32_t(rounded);
            const bool changed = slot != stored;
            slot = stored;
            return changed;
        }
        case kBindGameObjectActive:
            static_cast<GameObject*>(bound.targetObject)->SetActive(value < -0.001f || value > 0.001f);
            return false;
        default:
            if (bound.customBinding != nullptr)
                bound.customBinding->SetFloatValue(bound, value);
            return false;
    }
}

int32_t GetBoundCurveObjectValue(const BoundCurve& bound)
{
    if (bound.bindType == kBindScriptObjectReference)
    {
        const AnimationScriptRoute* route = g_AnimationScriptRoute;
        return route != nullptr && route->getObjectValue != nullptr ? route->getObjectValue(bound) : 0;
    }
    return bound.customBinding != nullptr ? bound.customBinding->GetPPtrValue(bound) : 0;
}

bool SetBoundCurveObjectValue(const BoundCurve& bound, int32_t instanceID)
{
    if (bound.bindType == kBindScriptObjectReference)
    {
        const AnimationScriptRoute* route = g_AnimationScriptRoute;
        return route != nullptr && route->setObjectValue != nullptr && route->setObjectValue(bound, instanceID);
    }
    if (bound.customBinding != nullptr)
        bound.customBinding->SetPPtrValue(bound, instanceID);
    return false;
}

void NotifyAnimatedObject(Object& object)
{
    // The awake mode of values written by animation.
    object.AwakeFromLoad(16);
}

bool IsAnimatorCurve(const GenericBinding& binding)
{
    return binding.typeID == kClipBuildAnimatorTypeID && binding.customType == kAnimatorCurveCustomType;
}
