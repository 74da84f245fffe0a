// Clip curves on blend-shape weights of skinned mesh renderers: attributes
// "blendShape." followed by a channel name, matched by the name's CRC-32.
#pragma once
#include "Runtime/Animation/GenericAnimationBindingCache.h"

const int kBlendshapeCustomBindingType = 20;

class BlendshapePropertyBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& binding) const override;
    // The bound value is the channel index.
    const RuntimeTypeRecord* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
    // "m_BlendShapeWeights.Array.data[i]" to "blendShape." and the channel's
    // name; empty when the target has no such channel.
    core::string AttributeFromPropertyPath(Object& target, const core::string& path) const;
    // The serialized weight path of a bound curve's channel.
    core::string PropertyPathFromBinding(const BoundCurve& bound) const;
};

// Created and registered for SkinnedMeshRenderer when the animation module
// is present; unregistering frees it.
void RegisterBlendshapePropertyBinding();
void UnregisterBlendshapePropertyBinding();
