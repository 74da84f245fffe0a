// Clip curves on renderers: material slots swapped by object-reference
// curves, shader properties animated through the renderer's property block,
// and the receive-shadows flag and sorting order.
#pragma once
#include <cstdint>

#include "Runtime/Animation/GenericAnimationBindingCache.h"

class Renderer;

enum
{
    kRendererMaterialSlotBindingType = 21,
    kRendererMaterialPropertyBindingType = 22,
    kRendererFieldBindingType = 26,
};

// The material property value: name bits 0-27, component 28-29, kind 30-31.
enum RendererMaterialValueKind : uint32_t
{
    kRendererMaterialVector = 0,
    kRendererMaterialColor = 1,
    kRendererMaterialFloat = 2,
};
inline uint32_t RendererMaterialValueKindOf(uint32_t value) { return value >> 30; }
inline uint32_t RendererMaterialComponentOf(uint32_t value) { return (value >> 28) & 3u; }

class RendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& binding) const override;
    const RuntimeTypeRecord* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
};

class RendererMaterialAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& binding) const override;
    const RuntimeTypeRecord* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
};

// Up to kCapacity named properties, each read and written through a getter
// and a setter of the target.
template<unsigned long kCapacity>
class GenericPropertyBindingT final : public IAnimationBinding
{
public:
    typedef float (*Getter)(Object& target);
    typedef void (*Setter)(Object& target, float value);

    void Register(const char* name, const RuntimeTypeRecord* valueType, Getter getter, Setter setter, bool discrete);

    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& binding) const override;
    const RuntimeTypeRecord* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;

private:
    int Find(uint32_t hash) const;

    uint32_t m_Hashes[kCapacity] = {};
    Getter m_Getters[kCapacity] = {};
    Setter m_Setters[kCapacity] = {};
    const RuntimeTypeRecord* m_Types[kCapacity] = {};
    uint8_t m_Discrete[kCapacity] = {};
    uint32_t m_Count = 0;
};

// Creates the three bindings and registers them for Renderer with the
// animation module, when it is present; cleanup unregisters and frees them.
void RegisterRendererAnimationBindings();
void CleanupRendererAnimationBindings();
