/*
 * Lets animation curves drive the blend-shape weights of skinned mesh renderers. GenerateBinding
 * reduces an attribute to the CRC-32 of its channel name, BindValue finds the channel with that
 * hash and keeps its index in the curve's address field, and reads and writes then reach the
 * renderer through that index. Two more methods translate between serialized weight paths and
 * attributes. One shared instance is registered for the renderer type, and registering comes
 * before binding can happen.
 */
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Animation/CustomBindingRegistration.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Strings/Format.h"

namespace
{
const char kBlendshapeAttributePrefix[] = "blendShape.";
const char kBlendshapeWeightPathPrefix[] = "m_BlendShapeWeights.Array.data[";

BlendshapePropertyBinding* g_BlendshapePropertyBinding = nullptr;

// The address field carries a channel index, not a pointer, and must not be dereferenced. The
// casts undo the ones made in BindValue.
int BlendshapeBoundIndex(const BoundCurve& bound) { return int(int32_t(uint32_t(reinterpret_cast<uintptr_t>(bound.targetAddress)))); }
}  // namespace

bool BlendshapePropertyBinding::GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& binding) const
{
    const size_t prefix = sizeof(kBlendshapeAttributePrefix) - 1;
    if (pptrCurve || std::strncmp(attribute.c_str(), kBlendshapeAttributePrefix, prefix) != 0)
        return false;
    // Only the part after the prefix is hashed: "blendShape.smile" hashes "smile". That is what
    // BindValue compares with the channels' name hashes.
    uint32_t state = Crc32Begin();
    const uint8_t* name = reinterpret_cast<const uint8_t*>(attribute.c_str()) + prefix;
    Crc32Update(&state, name, name + (attribute.size() - prefix));
    binding.attribute = Crc32End(state);
    return true;
}

const RuntimeTypeRecord* BlendshapePropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    SkinnedMeshRenderer* renderer = dynamic_cast<SkinnedMeshRenderer*>(&target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr)
        return nullptr;
    const std::vector<MeshBlendShapeChannel>& channels = mesh->GetBlendShapeData().channels;
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].nameHash == binding.attribute)
        {
            // The first channel with a matching hash wins. Channel 0 is stored as a null address,
            // so null here is a valid binding and failure shows only in the returned null type.
            bound.targetAddress = reinterpret_cast<void*>(uintptr_t(uint32_t(i)));
            return GetAnimationValueKind(kBindFloat);
        }
    return nullptr;
}

float BlendshapePropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    // Only skinned renderers bind, so the target's type is known here.
    const SkinnedMeshRenderer* renderer = static_cast<const SkinnedMeshRenderer*>(bound.targetObject);
    return renderer != nullptr ? renderer->GetBlendShapeWeight(BlendshapeBoundIndex(bound)) : 0.0f;
}

void BlendshapePropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    if (SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(bound.targetObject))
        renderer->SetBlendShapeWeight(BlendshapeBoundIndex(bound), value);
}

core::string BlendshapePropertyBinding::AttributeFromPropertyPath(Object& target, const core::string& path) const
{
    const size_t prefix = sizeof(kBlendshapeWeightPathPrefix) - 1;
    if (std::strncmp(path.c_str(), kBlendshapeWeightPathPrefix, prefix) != 0 || !target.Is<SkinnedMeshRenderer>())
        return core::string();
    const int32_t index = StringToInt(core::string_ref(path.c_str() + prefix));
    Mesh* mesh = static_cast<SkinnedMeshRenderer&>(target).GetMesh();
    if (mesh == nullptr)
        return core::string();
    const std::vector<MeshBlendShapeChannel>& channels = mesh->GetBlendShapeData().channels;
    if (index >= int32_t(channels.size()))
        return core::string();
    // The attribute uses the same prefix GenerateBinding strips, so the result can be fed back to
    // it.
    core::string attribute(kBlendshapeAttributePrefix);
    if (index >= 0)
        attribute += channels[size_t(index)].name;
    return attribute;
}

core::string BlendshapePropertyBinding::PropertyPathFromBinding(const BoundCurve& bound) const
{
    // Sixteen characters hold the longest 32-bit number, "-2147483648", with its terminator.
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", BlendshapeBoundIndex(bound));
    core::string path(kBlendshapeWeightPathPrefix);
    path += digits;
    path += "]";
    return path;
}

void RegisterBlendshapePropertyBinding()
{
    // A second call keeps the existing instance, so curves bound through it stay valid.
    if (g_BlendshapePropertyBinding != nullptr)
        return;
    g_BlendshapePropertyBinding = ZERUZ_NEW(BlendshapePropertyBinding, kMemAnimation);
    RegisterAnimationCustomBinding(TypeOf<SkinnedMeshRenderer>(), kBlendshapeCustomBindingType, g_BlendshapePropertyBinding);
}

void UnregisterBlendshapePropertyBinding()
{
    if (g_BlendshapePropertyBinding == nullptr)
        return;
    // The registration is replaced with null before the object is freed, so it does not keep
    // pointing at released memory.
    RegisterAnimationCustomBinding(TypeOf<SkinnedMeshRenderer>(), kBlendshapeCustomBindingType, nullptr);
    ZERUZ_DELETE(g_BlendshapePropertyBinding, kMemAnimation);
    g_BlendshapePropertyBinding = nullptr;
}
