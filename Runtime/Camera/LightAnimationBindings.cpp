/*
 * Lets animation clips drive light properties through a table of names, each with a getter and a
 * setter. A clip's attribute name becomes a CRC-32, the hash is later resolved to a table entry,
 * and sampling calls that entry's functions. Setters go through the light's own change calls, so
 * its data block is unshared before the write. Bound curves keep pointers into the table, so it
 * must stay unmodified while they are in use.
 */
#include "Runtime/Camera/LightAnimationBindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/CustomBindingRegistration.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Misc/Crc32.h"

namespace
{
std::vector<LightAnimatedProperty>* s_LightAnimatedProperties = nullptr;

uint32_t LightAnimNameHash(const char* name) { return Crc32End(Crc32Feed(Crc32Begin(), name, std::strlen(name))); }

// Hashes the entries' names again on each call, a cost paid when a curve is bound and not when it
// is sampled. If two names shared a hash, the earlier entry would win.
const LightAnimatedProperty* LightAnimFindByHash(uint32_t hash)
{
    if (s_LightAnimatedProperties == nullptr)
        return nullptr;
    for (const LightAnimatedProperty& p : *s_LightAnimatedProperties)
        if (LightAnimNameHash(p.name) == hash)
            return &p;
    return nullptr;
}

// The kinds of value a bound light property takes.
RuntimeTypeRecord s_LightAnimFloatKind;
RuntimeTypeRecord s_LightAnimBoolKind;

// Clip curves on lights resolved by the CRC-32 of the property name; a bound
// curve keeps its table entry and reads and writes through it.
class LightPropertyAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override
    {
        const LightAnimatedProperty* p = static_cast<const LightAnimatedProperty*>(bound.targetAddress);
        Light* light = dynamic_cast<Light*>(bound.targetObject);
        // A dynamic_cast of null gives null, so an empty target, a target that is not a light and
        // a curve without an entry all read as 0.
        return p != nullptr && light != nullptr ? p->get(*light) : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bound, float value) const override
    {
        const LightAnimatedProperty* p = static_cast<const LightAnimatedProperty*>(bound.targetAddress);
        if (Light* light = dynamic_cast<Light*>(bound.targetObject); p != nullptr && light != nullptr)
            p->set(*light, value);
    }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& binding) const override
    {
        if (pptrCurve || FindLightAnimatedProperty(attribute.c_str()) == nullptr)
            return false;
        // Only the attribute hash is filled in here; the binding's other fields are left as the
        // caller set them.
        binding.attribute = LightAnimNameHash(attribute.c_str());
        return true;
    }
    const RuntimeTypeRecord* BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const override
    {
        const LightAnimatedProperty* p = LightAnimFindByHash(binding.attribute);
        if (p == nullptr || binding.isPPtrCurve != 0 || dynamic_cast<Light*>(&target) == nullptr)
            return nullptr;
        // The slot holds the table entry, not the address of a light field: a write must pass
        // through the setter to unshare the data and mark the light changed. The const is dropped
        // only to fit the slot, and both accessors cast it back.
        bound.targetAddress = const_cast<LightAnimatedProperty*>(p);
        return p->isBool ? &s_LightAnimBoolKind : &s_LightAnimFloatKind;
    }
};

LightPropertyAnimationBinding* s_LightAnimationBinding = nullptr;

// The bounds themselves count as false: 0.001 gives false, 0.5 and -1 give true.
bool LightAnimBoolFromFloat(float v) { return v < -0.001f || v > 0.001f; }

void LightAnimSetColorChannel(Light& light, int channel, float value)
{
    // Replaces one channel of the current colour and stores the whole, so curves on separate
    // channels do not undo one another. The indexing relies on r, g, b and a being consecutive
    // floats: channel 2 is b.
    ColorRGBAf c = light.GetColor();
    (&c.r)[channel] = value;
    light.SetColor(c);
}

// Stores through the change protocol and refreshes the derived values.
template<class Write>
void LightAnimWrite(Light& light, Write write)
{
    // Unsharing must come before the write, or frame work holding the old block would see the
    // value change under it.
    light.BeginChange();
    write(light.GetWritableLightData());
    light.EndChange();
}
} // namespace

static std::vector<LightAnimatedProperty>* MakeLightAnimatedProperties();

void RegisterLightAnimationBindings()
{
    // Table and binding are checked separately, so a repeated call changes nothing.
    if (s_LightAnimatedProperties == nullptr)
        s_LightAnimatedProperties = MakeLightAnimatedProperties();
    if (s_LightAnimationBinding == nullptr)
    {
        s_LightAnimationBinding = new LightPropertyAnimationBinding();
        RegisterAnimationCustomBinding(TypeOf<Light>(), kLightAnimationCustomBindingType, s_LightAnimationBinding);
    }
}

static std::vector<LightAnimatedProperty>* MakeLightAnimatedProperties()
{
    // The lambdas capture nothing, which is what lets them convert to the plain function pointers
    // of LightAnimatedProperty.
    return new std::vector<LightAnimatedProperty>{
        {"m_Color.r", false, [](const Light& l) { return l.GetColor().r; }, [](Light& l, float v) { LightAnimSetColorChannel(l, 0, v); }},
        {"m_Color.g", false, [](const Light& l) { return l.GetColor().g; }, [](Light& l, float v) { LightAnimSetColorChannel(l, 1, v); }},
        {"m_Color.b", false, [](const Light& l) { return l.GetColor().b; }, [](Light& l, float v) { LightAnimSetColorChannel(l, 2, v); }},
        {"m_Color.a", false, [](const Light& l) { return l.GetColor().a; }, [](Light& l, float v) { LightAnimSetColorChannel(l, 3, v); }},
        {"m_CookieSize", false, [](const Light& l) { return l.GetLightData().m_CookieSize; },
         [](Light& l, float v) { LightAnimWrite(l, [v](SharedLightData& d) { d.m_CookieSize = v; }); }},
        {"m_DrawHalo", true, [](const Light& l) { return l.GetLightData().m_DrawHalo ? 1.0f : 0.0f; },
         [](Light& l, float v) { LightAnimWrite(l, [v](SharedLightData& d) { d.m_DrawHalo = LightAnimBoolFromFloat(v); }); }},
        {"m_Intensity", false, [](const Light& l) { return l.GetIntensity(); }, [](Light& l, float v) { l.SetIntensity(v); }},
        {"m_Range", false,
         [](const Light& l) {
             const SharedLightData& d = l.GetLightData();
             // Area lights report m_AreaRange, the same choice FillVisibleLightEntry makes for an
             // entry's range.
             return (d.m_Type == kLightRectangle || d.m_Type == kLightDisc) ? d.m_AreaRange : d.m_Range;
         },
         [](Light& l, float v) { LightAnimWrite(l, [v](SharedLightData& d) { d.m_Range = v > 0.0f ? v : 0.0f; }); }},
        {"m_Shadows.m_Strength", false, [](const Light& l) { return l.GetLightData().m_Shadows.m_Strength; },
         // Held to [0, 1] as loading holds it: outside it the shadow would
         // brighten or invert the light.
         [](Light& l, float v) { LightAnimWrite(l, [v](SharedLightData& d) { d.m_Shadows.m_Strength = std::clamp(v, 0.0f, 1.0f); }); }},
        {"m_Shadows.m_Bias", false, [](const Light& l) { return l.GetLightData().m_Shadows.m_Bias; },
         [](Light& l, float v) { LightAnimWrite(l, [v](SharedLightData& d) { d.m_Shadows.m_Bias = v; }); }},
        {"m_Shadows.m_NormalBias", false, [](const Light& l) { return l.GetLightData().m_Shadows.m_NormalBias; },
         [](Light& l, float v) { LightAnimWrite(l, [v](SharedLightData& d) { d.m_Shadows.m_NormalBias = v; }); }},
        {"m_Shadows.m_NearPlane", false, [](const Light& l) { return l.GetLightData().m_Shadows.m_NearPlane; },
         [](Light& l, float v) { LightAnimWrite(l, [v](SharedLightData& d) { d.m_Shadows.m_NearPlane = v; }); }},
        {"m_SpotAngle", false, [](const Light& l) { return l.GetLightData().m_SpotAngle; },
         [](Light& l, float v) {
             // CheckConsistency runs on the private block after the angle is stored and before
             // EndChange, so the change is announced only once both are done.
             LightAnimWrite(l, [v](SharedLightData& d) {
                 d.m_SpotAngle = v;
                 d.CheckConsistency();
             });
         }},
        // Registered with the boolean kind: reads the temperature as set or
        // not, writes 1 or 0 into it.
        {"m_ColorTemperature", true, [](const Light& l) { return l.GetLightData().m_ColorTemperature != 0.0f ? 1.0f : 0.0f; },
         [](Light& l, float v) { LightAnimWrite(l, [v](SharedLightData& d) { d.m_ColorTemperature = LightAnimBoolFromFloat(v) ? 1.0f : 0.0f; }); }},
    };
}

void UnregisterLightAnimationBindings()
{
    if (s_LightAnimationBinding != nullptr)
    {
        // The table must not keep a binding about to be freed.
        RegisterAnimationCustomBinding(TypeOf<Light>(), kLightAnimationCustomBindingType, nullptr);
        delete s_LightAnimationBinding;
        s_LightAnimationBinding = nullptr;
    }
    // Frees the entries that bound curves point at, so no curve bound earlier may be sampled after
    // this. Nulling the pointer makes later lookups return null and lets registration build the
    // table afresh.
    delete s_LightAnimatedProperties;
    s_LightAnimatedProperties = nullptr;
}

const LightAnimatedProperty* FindLightAnimatedProperty(const char* name)
{
    if (s_LightAnimatedProperties == nullptr)
        return nullptr;
    for (const LightAnimatedProperty& p : *s_LightAnimatedProperties)
        if (std::strcmp(p.name, name) == 0)
            return &p;
    return nullptr;
}
