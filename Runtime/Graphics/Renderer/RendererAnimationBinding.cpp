/*
 * Turns clip curve names on renderers into compact bindings and plays them back through three
 * handlers: material slots, shader properties in the property block, and a small table of named
 * fields. Each handler works in the same order: GenerateBinding checks the attribute text and
 * packs it into a number, BindValue resolves that number against a target and stores a 32-bit
 * value in the bound curve, and the get and set calls decode that value on playback. The three
 * handler objects are globals, created by the register function and freed by the cleanup function.
 */
#include "Runtime/Graphics/Renderer/RendererAnimationBinding.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/CustomBindingRegistration.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Interfaces/IRealtimeGI.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Strings/Format.h"
#include "Runtime/Threads/Thread.h"

namespace
{
const char kRendererSlotPrefix[] = "m_Materials.Array.data[";
const char kRendererMaterialPrefix[] = "material.";
// Low 28 bits of a packed material value. They hold the name's hash in a GenericBinding and the
// name's id in a BoundCurve; the four bits above them, kind and component, are the same in both.
const uint32_t kRendererNameBits = 0x0FFFFFFFu;
// A dynamic lightmap index at or below this names a realtime lightmap.
const uint16_t kRendererLastRealtimeLightmap = 0xFFFD;

// One hash serves both sides: the names given to Register and the attribute texts of curves must
// pass through here, or Find would not match them. The length leaves out the terminating zero.
uint32_t RendererBindingCrc(const char* text, size_t length)
{
    uint32_t state = Crc32Begin();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    Crc32Update(&state, bytes, bytes + length);
    return Crc32End(state);
}

// The emission colour's id, looked up once.
FastPropertyName g_RendererEmissionColorName("_EmissionColor");

// The curve's address field carries a plain 32-bit number here, a slot, a packed property or a
// table index, so it must not be dereferenced.
uint32_t RendererBoundValue(const BoundCurve& bound) { return uint32_t(reinterpret_cast<uintptr_t>(bound.targetAddress)); }
void SetRendererBoundValue(BoundCurve& bound, uint32_t value) { bound.targetAddress = reinterpret_cast<void*>(uintptr_t(value)); }

// Drops the kind and component bits and keeps the id that BindValue stored. For example 0x60000005
// is kind 1, component 2 and id 5.
FastPropertyName RendererBoundName(uint32_t value)
{
    FastPropertyName name;
    name.index = int32_t(value & kRendererNameBits);
    return name;
}

// Binding accepts renderer targets only, so playback need not test the type
// again on every write.
Renderer* RendererOfBound(const BoundCurve& bound) { return static_cast<Renderer*>(bound.targetObject); }

// The component comes from a two-bit field, so it lies in 0 to 3 and the default case stands for
// 3.
float RendererVectorComponent(const ShaderVector4f& v, uint32_t component)
{
    switch (component)
    {
        case 0: return v.x;
        case 1: return v.y;
        case 2: return v.z;
        default: return v.w;
    }
}

// The three handlers are created and freed together, so this one being non-null also tells whether
// the other two exist.
RendererAnimationBinding* g_RendererSlotBinding = nullptr;
RendererMaterialAnimationBinding* g_RendererMaterialBinding = nullptr;
GenericPropertyBindingT<16ul>* g_RendererFieldBinding = nullptr;

float RendererGetReceiveShadows(Object& target) { return static_cast<Renderer&>(target).GetReceiveShadows() ? 1.0f : 0.0f; }
// Values within 0.001 of zero count as off, so 0.0005 gives false while 1 and -0.5 give true. NaN
// fails both comparisons and gives false.
void RendererSetReceiveShadows(Object& target, float value) { static_cast<Renderer&>(target).SetReceiveShadows(value < -0.001f || value > 0.001f); }
float RendererGetSortingOrder(Object& target) { return float(static_cast<Renderer&>(target).GetSortingOrder()); }
void RendererSetSortingOrder(Object& target, float value)
{
    // Rounds to the nearest whole number with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
    // A plain cast would cut towards zero instead.
    const float rounded = std::floor(value + 0.5f);
    // Out of the 32-bit range (and NaN) the conversion gives the integer
    // indefinite value, as the processor's own conversion does.
    const int32_t whole = rounded >= -2147483648.0f && rounded < 2147483648.0f ? int32_t(rounded) : INT32_MIN;
    // Only the low 16 bits are kept, so large values wrap instead of clamping: 40000 becomes
    // -25536. The INT32_MIN used for NaN and out-of-range values has zero low bits and so gives
    // order 0.
    static_cast<Renderer&>(target).SetSortingOrder(int16_t(uint16_t(uint32_t(whole) & 0xFFFFu)));
}
}  // namespace

// Material slots.

bool RendererAnimationBinding::GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& binding) const
{
    const char* text = attribute.c_str();
    const char* open = std::strchr(text, '[');
    // The size less one leaves the terminating zero out of the comparison. The prefix ends in its
    // only '[', so once it matches, the bracket found above is that one and the number starts
    // right after it.
    if (open == nullptr || std::strchr(text, ']') == nullptr || std::strncmp(text, kRendererSlotPrefix, sizeof(kRendererSlotPrefix) - 1) != 0)
        return false;
    const int32_t index = StringToInt(core::string_ref(open + 1));
    // Only object-reference curves can drive a slot. The index is not compared with a slot count
    // here, as no renderer is known yet; the get and set calls do that.
    if (index == -1 || !pptrCurve)
        return false;
    binding.attribute = uint32_t(index);
    return true;
}

const RuntimeTypeRecord* RendererAnimationBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    if (!target.Is<Renderer>())
        return nullptr;
    // The slot number is stored without looking at the renderer's material count, because the list
    // can change size between binding and playback.
    SetRendererBoundValue(bound, binding.attribute);
    return TypeOf<Material>();
}

void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const
{
    Renderer* renderer = RendererOfBound(bound);
    const int32_t index = int32_t(RendererBoundValue(bound));
    // A slot beyond the current list is ignored, so a curve never grows the material list. The
    // sign test comes first because a negative index cast to unsigned would be a huge number.
    if (renderer != nullptr && index >= 0 && uint32_t(index) < renderer->GetMaterialCount())
        renderer->SetMaterialIDAt(uint32_t(index), instanceID);
}

int32_t RendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    Renderer* renderer = RendererOfBound(bound);
    const int32_t index = int32_t(RendererBoundValue(bound));
    if (renderer != nullptr && index >= 0 && uint32_t(index) < renderer->GetMaterialCount())
        return renderer->GetMaterial(uint32_t(index));
    // Returned for a missing target or a slot out of range; it is the same value as a cleared
    // reference.
    return 0;
}

// Shader properties through the property block.

bool RendererMaterialAnimationBinding::GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& binding) const
{
    // Object-reference curves are refused, since the values here are floats.
    if (pptrCurve || std::strncmp(attribute.c_str(), kRendererMaterialPrefix, sizeof(kRendererMaterialPrefix) - 1) != 0)
        return false;
    const core::string rest(attribute.c_str() + sizeof(kRendererMaterialPrefix) - 1);
    const size_t dot = rest.find('.');
    uint32_t kind = kRendererMaterialFloat;
    uint32_t component = 0;
    core::string name = rest;
    if (dot != core::string::npos)
    {
        // Exactly one character may follow the first dot. "_Color.g" has its dot at 6 and size 8,
        // so it passes; "_Color.rgb", "_Color." and names with a second dot fail.
        if (rest.size() != dot + 2)
            return false;
        name = rest.substr(0, dot);
        // The letter picks both the component and the kind: r, g, b, a mean colour and x, y, z, w
        // mean vector. The kind matters on writing, where colour adds the gamma flag. A name with
        // no dot stays a float with component 0.
        switch (rest[dot + 1])
        {
            case 'r': kind = kRendererMaterialColor, component = 0; break;
            case 'g': kind = kRendererMaterialColor, component = 1; break;
            case 'b': kind = kRendererMaterialColor, component = 2; break;
            case 'a': kind = kRendererMaterialColor, component = 3; break;
            case 'x': kind = kRendererMaterialVector, component = 0; break;
            case 'y': kind = kRendererMaterialVector, component = 1; break;
            case 'z': kind = kRendererMaterialVector, component = 2; break;
            case 'w': kind = kRendererMaterialVector, component = 3; break;
            default: return false;
        }
    }
    // Interned now so that binding can find the name by its hash.
    FastPropertyName interned;
    interned.Init(name.c_str());
    // "material._Color.g" is kind 1 and component 1, so its top bits are 0x50000000, with the low
    // 28 bits of the hash of "_Color" below them. A plain float has 0x80000000 on top.
    binding.attribute = (kind << 30) | (component << 28) | (RendererBindingCrc(name.c_str(), name.size()) & kRendererNameBits);
    return true;
}

const RuntimeTypeRecord* RendererMaterialAnimationBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    if (!target.Is<Renderer>())
        return nullptr;
    const int32_t id = FindPropertyNameByHash(binding.attribute & kRendererNameBits);
    // Swaps the name's hash for its id and carries the top four bits over, so playback gets the
    // name without a hash search on each read or write.
    SetRendererBoundValue(bound, (uint32_t(id) & kRendererNameBits) | (binding.attribute & ~kRendererNameBits));
    return GetAnimationValueKind(kBindFloat);
}

float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    Renderer* renderer = RendererOfBound(bound);
    if (renderer == nullptr)
        return 0.0f;
    const uint32_t value = RendererBoundValue(bound);
    const uint32_t kind = RendererMaterialValueKindOf(value);
    const uint32_t component = RendererMaterialComponentOf(value);
    const FastPropertyName name = RendererBoundName(value);
    // The property block is asked first because SetFloatValue writes there, so an animated value
    // reads back as written. If the block lacks the property, the materials are tried next.
    if (const ShaderPropertySheet* sheet = renderer->GetCustomProperties())
    {
        if (kind == kRendererMaterialVector || kind == kRendererMaterialColor)
        {
            const int index = sheet->FindPropertyOfKind(name, kShaderPropVector);
            if (index >= 0)
                return RendererVectorComponent(sheet->GetVector(index), component);
        }
        else if (kind == kRendererMaterialFloat)
        {
            const int index = sheet->FindPropertyOfKind(name, kShaderPropFloat);
            if (index >= 0)
                return sheet->GetFloat(index);
        }
    }
    // The two kind bits can also hold 3, which no enumerator names; such a value reads as 0.
    if (kind > kRendererMaterialFloat)
        return 0.0f;
    // The main thread reads a material not loaded yet from its file, as any
    // reference would (else its values read 0); workers find loaded ones only.
    const bool mainThread = CurrentThreadIsMainThread();
    // The first slot whose material has the property supplies the value; empty slots and materials
    // without it are passed over.
    for (uint32_t slot = 0; slot < renderer->GetMaterialCount(); ++slot)
    {
        const int32_t id = renderer->GetMaterial(slot);
        Material* material = id != 0 ? dynamic_cast<Material*>(Object::IDToPointer(id, !mainThread)) : nullptr;
        if (material == nullptr || !material->HasProperty(name))
            continue;
        if (kind == kRendererMaterialFloat)
            return material->GetFloat(name);
        // Vector and colour kinds both read through GetColor, and the component picks r, g, b or a
        // by position, so z and b are both component 2.
        const ColorRGBAf color = material->GetColor(name);
        return (&color.r)[component];
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float v) const
{
    Renderer* renderer = RendererOfBound(bound);
    const uint32_t value = RendererBoundValue(bound);
    const uint32_t kind = RendererMaterialValueKindOf(value);
    if (renderer == nullptr || kind > kRendererMaterialFloat)
        return;
    const uint32_t component = RendererMaterialComponentOf(value);
    const FastPropertyName name = RendererBoundName(value);
    // A write goes to the renderer's own block, which is created if needed, and leaves the
    // materials and other renderers that share them untouched.
    ShaderPropertySheet* sheet = renderer->GetOrCreateCustomProperties();
    if (kind == kRendererMaterialFloat)
        sheet->SetFloat(name, 0, v);
    else
        sheet->SetVectorComponent(name, int(component), ShaderVector4f{0.0f, 0.0f, 0.0f, 0.0f},
            kind == kRendererMaterialColor ? kShaderPropFlagGammaColor : 0u, v);
    sheet->ComputeHash();

    // Only a write to component 2 gets here, so animating red, green and blue notifies the
    // lighting once rather than three times. Floats carry component 0 and never pass. A dynamic
    // lightmap index above 0xFFFD, such as 0xFFFE, skips the update.
    if (component == 2 && name == g_RendererEmissionColorName && renderer->GetLightmapIndexDynamic() <= kRendererLastRealtimeLightmap)
        if (IEnlighten* gi = GetIEnlighten())
        {
            // The whole vector is read back from the block, because this call wrote a single
            // component and the lighting needs all four.
            const int index = sheet->FindPropertyOfKind(name, kShaderPropVector);
            if (index >= 0)
            {
                const ShaderVector4f e = sheet->GetVector(index);
                gi->UpdateRendererEmissiveColor(*renderer, ColorRGBAf(e.x, e.y, e.z, e.w));
            }
        }
}

// Registered fields.

template<unsigned long kCapacity>
void GenericPropertyBindingT<kCapacity>::Register(const char* name, const RuntimeTypeRecord* valueType, Getter getter, Setter setter, bool discrete)
{
    // A full table ignores further names without an error. The capacity is 16 and two names are
    // registered below.
    if (m_Count >= kCapacity)
        return;
    // The arrays run in parallel: one index gives a name's hash, getter, setter, type and discrete
    // flag. The full 32-bit hash is kept here, unlike the 28 bits of material names.
    m_Hashes[m_Count] = RendererBindingCrc(name, std::strlen(name));
    m_Getters[m_Count] = getter;
    m_Setters[m_Count] = setter;
    m_Types[m_Count] = valueType;
    m_Discrete[m_Count] = discrete ? 1 : 0;
    ++m_Count;
}

// Searches from the start, so if two entries had the same hash the earlier one would win. -1 means
// no entry.
template<unsigned long kCapacity>
int GenericPropertyBindingT<kCapacity>::Find(uint32_t hash) const
{
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_Hashes[i] == hash)
            return int(i);
    return -1;
}

template<unsigned long kCapacity>
bool GenericPropertyBindingT<kCapacity>::GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& binding) const
{
    const uint32_t hash = RendererBindingCrc(attribute.c_str(), attribute.size());
    const int index = Find(hash);
    if (index < 0 || pptrCurve)
        return false;
    binding.attribute = hash;
    // Passes on the discrete flag given at registration: 1 for the sorting order and 0 for receive
    // shadows.
    binding.isEnum = m_Discrete[index];
    return true;
}

template<unsigned long kCapacity>
const RuntimeTypeRecord* GenericPropertyBindingT<kCapacity>::BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    const int index = Find(binding.attribute);
    // The getters and setters cast the target to Renderer unchecked, so a target of another type
    // must be refused here.
    if (index < 0 || binding.isPPtrCurve != 0 || !target.Is<Renderer>())
        return nullptr;
    // Stores the position in the table, not the hash, so playback needs no search. Positions stay
    // valid because entries are only ever appended.
    SetRendererBoundValue(bound, uint32_t(index));
    return m_Types[index];
}

template<unsigned long kCapacity>
float GenericPropertyBindingT<kCapacity>::GetFloatValue(const BoundCurve& bound) const
{
    const uint32_t index = RendererBoundValue(bound);
    // The index is tested before it is used on the getter table; a missing target or an unknown
    // index reads as 0.
    return index < m_Count && bound.targetObject != nullptr ? m_Getters[index](*bound.targetObject) : 0.0f;
}

template<unsigned long kCapacity>
void GenericPropertyBindingT<kCapacity>::SetFloatValue(const BoundCurve& bound, float value) const
{
    const uint32_t index = RendererBoundValue(bound);
    if (index < m_Count && bound.targetObject != nullptr)
        m_Setters[index](*bound.targetObject, value);
}

// The member bodies are in this source file, so another file that uses a different capacity needs
// a matching instantiation here to link.
template class GenericPropertyBindingT<16ul>;

void RegisterRendererAnimationBindings()
{
    // A second call does nothing, so handlers already registered are not replaced and leaked.
    if (g_RendererSlotBinding != nullptr)
        return;
    g_RendererSlotBinding = ZERUZ_NEW(RendererAnimationBinding, kMemAnimation);
    g_RendererMaterialBinding = ZERUZ_NEW(RendererMaterialAnimationBinding, kMemAnimation);
    g_RendererFieldBinding = ZERUZ_NEW(GenericPropertyBindingT<16ul>, kMemAnimation);
    // The table is filled before it is handed to the animation module, so the module never meets
    // it half built.
    g_RendererFieldBinding->Register("m_ReceiveShadows", GetAnimationValueKind(kBindFloatToBool), &RendererGetReceiveShadows, &RendererSetReceiveShadows, false);
    g_RendererFieldBinding->Register("m_SortingOrder", GetAnimationValueKind(kBindFloatToInt), &RendererGetSortingOrder, &RendererSetSortingOrder, true);
    RegisterAnimationCustomBinding(TypeOf<Renderer>(), kRendererMaterialSlotBindingType, g_RendererSlotBinding);
    RegisterAnimationCustomBinding(TypeOf<Renderer>(), kRendererMaterialPropertyBindingType, g_RendererMaterialBinding);
    RegisterAnimationCustomBinding(TypeOf<Renderer>(), kRendererFieldBindingType, g_RendererFieldBinding);
}

void CleanupRendererAnimationBindings()
{
    if (g_RendererSlotBinding == nullptr)
        return;
    // The table must not keep bindings about to be freed.
    RegisterAnimationCustomBinding(TypeOf<Renderer>(), kRendererMaterialSlotBindingType, nullptr);
    RegisterAnimationCustomBinding(TypeOf<Renderer>(), kRendererMaterialPropertyBindingType, nullptr);
    RegisterAnimationCustomBinding(TypeOf<Renderer>(), kRendererFieldBindingType, nullptr);
    ZERUZ_DELETE(g_RendererSlotBinding, kMemAnimation);
    ZERUZ_DELETE(g_RendererMaterialBinding, kMemAnimation);
    ZERUZ_DELETE(g_RendererFieldBinding, kMemAnimation);
    // Clearing the pointers makes a second cleanup harmless and lets the register function build
    // the handlers again.
    g_RendererSlotBinding = nullptr;
    g_RendererMaterialBinding = nullptr;
    g_RendererFieldBinding = nullptr;
}
