/*
 * Resolves animated attribute names to particle module settings, and reads or writes those
 * settings on a live system. The constructor gathers the modules' entries into one table, sorted
 * once and afterwards only searched. GenerateBinding turns a name into its hash, BindValue stores
 * that hash in the bound curve, and the float accessors look it up again on each call. The free
 * functions at the end manage one shared instance, s_Binding.
 */
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"

#include <algorithm>

#include "Runtime/Animation/kinema/curverecords.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
ParticleSystemPropertyBinding* s_Binding = nullptr;

uint32_t NameHash(const core::string& name)
{
    uint32_t state = Crc32Begin();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(name.c_str());
    Crc32Update(&state, bytes, bytes + name.size());
    return Crc32End(state);
}

// The bound curve keeps its property's hash in its target address.
uint32_t BoundHash(const BoundCurve& bound)
{
    // BindValue widened the 32-bit hash to pointer size, so narrowing gives it back exactly. The
    // address is a lookup key and must not be dereferenced.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bound.targetAddress));
}
}  // namespace

ParticleSystemPropertyBinding::ParticleSystemPropertyBinding()
{
    const IParticleSystemModulePropertyBindings* const all[] = {&m_ClampVelocity, &m_Collision, &m_ColorBySpeed, &m_Color, &m_CustomData,
        &m_ExternalForces, &m_Emission, &m_Force, &m_InheritVelocity, &m_Initial, &m_Lights, &m_Noise, &m_RotationBySpeed, &m_Rotation, &m_Shape,
        &m_SizeBySpeed, &m_Size, &m_Trail, &m_Trigger, &m_UV, &m_Velocity};
    for (const IParticleSystemModulePropertyBindings* b : all)
        b->RegisterBindings(m_Entries);
    // The order is signed: 0xFFFFFFFF counts as -1 and sorts before 0x00000001. Find compares the
    // same way; changing one side alone would make its binary search miss entries.
    std::sort(m_Entries.begin(), m_Entries.end(), [](const ParticlePropertyBindingEntry& a, const ParticlePropertyBindingEntry& b) {
        return static_cast<int32_t>(a.hash) < static_cast<int32_t>(b.hash);
    });
}

const ParticlePropertyBindingEntry* ParticleSystemPropertyBinding::Find(uint32_t hash) const
{
    const auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), hash, [](const ParticlePropertyBindingEntry& e, uint32_t key) {
        return static_cast<int32_t>(e.hash) < static_cast<int32_t>(key);
    });
    // lower_bound stops at the first entry not below the key, which may be a larger hash or the
    // end, so both cases are ruled out.
    return it != m_Entries.end() && it->hash == hash ? &*it : nullptr;
}

// The hash is written to binding.attribute even when the result is false. The flag for
// object-reference curves is ignored here; BindValue turns such curves down.
bool ParticleSystemPropertyBinding::GenerateBinding(const core::string& attribute, bool, GenericBinding& binding) const
{
    binding.attribute = NameHash(attribute);
    return Find(binding.attribute) != nullptr;
}

const RuntimeTypeRecord* ParticleSystemPropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    // The search runs only for a float curve on a particle system. When null is returned, bound is
    // left unchanged.
    const ParticlePropertyBindingEntry* e = binding.isPPtrCurve == 0 && dynamic_cast<ParticleSystem*>(&target) != nullptr ? Find(binding.attribute) : nullptr;
    if (e == nullptr)
        return nullptr;
    bound.targetAddress = reinterpret_cast<void*>(uintptr_t(binding.attribute));
    return GetAnimationValueKind(e->isBool ? kBindFloatToBool : kBindFloat);
}

float ParticleSystemPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    const ParticlePropertyBindingEntry* e = Find(BoundHash(bound));
    // A null targetObject also casts to null, so the read falls back to 0.
    ParticleSystem* system = dynamic_cast<ParticleSystem*>(bound.targetObject);
    return e != nullptr && system != nullptr ? e->bindings->GetFloatValue(*system, e->index) : 0.0f;
}

void ParticleSystemPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    const ParticlePropertyBindingEntry* e = Find(BoundHash(bound));
    ParticleSystem* system = dynamic_cast<ParticleSystem*>(bound.targetObject);
    if (e != nullptr && system != nullptr)
        e->bindings->SetFloatValue(*system, e->index, value);
}

void CreateParticleSystemPropertyBinding()
{
    IAnimation* animation = GetAnimationInterface();
    // An existing instance ends the call before any registration.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = new ParticleSystemPropertyBinding();
    animation->RegisterCustomBinding(TypeOf<ParticleSystem>(), kParticleSystemCustomBindingType, s_Binding);
}

void RegisterParticleSystemPropertyBindingForClipBuild()
{
    if (s_Binding == nullptr)
        s_Binding = new ParticleSystemPropertyBinding();
    GetGenericAnimationBindingCache().RegisterCustomBinding(TypeOf<ParticleSystem>(), kParticleSystemCustomBindingType, s_Binding);
}

void DestroyParticleSystemPropertyBinding()
{
    if (s_Binding == nullptr)
        return;
    // The module's table must not keep a binding about to be freed.
    if (IAnimation* animation = GetAnimationInterface())
        animation->RegisterCustomBinding(TypeOf<ParticleSystem>(), kParticleSystemCustomBindingType, nullptr);
    delete s_Binding;
    // Clearing the pointer makes a repeated destroy return early and lets a later create build a
    // new instance.
    s_Binding = nullptr;
}

const ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding()
{
    return s_Binding;
}
