#include "Runtime/Camera/LightAnimationBindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Light.h"

namespace
{
std::vector<LightAnimatedProperty>* s_LightAnimatedProperties = nullptr;

bool LightAnimBoolFromFloat(float v) { return v < -0.001f || v > 0.001f; }

void LightAnimSetColorChannel(Light& light, int channel, float value)
{
    ColorRGBAf c = light.GetColor();
    (&c.r)[channel] = value;
    light.SetColor(c);
}

// Stores through the change protocol and refreshes the derived values.
template<class Write>
void LightAnimWrite(Light& light, Write write)
{
    light.BeginChange();
    write(light.GetWritableLightData());
    light.EndChange();
}
} // namespace

void RegisterLightAnimationBindings()
{
    if (s_LightAnimatedProperties != nullptr)
        return;
    s_LightAnimatedProperties = new std::vector<LightAnimatedProperty>{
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
             return (d.m_Type == kLightRectangle || d.m_Type == kLightDisc) ? d.m_AreaRange : d.m_Range;
         },
         [](Light& l, float v) { LightAnimWrite(l, [v](SharedLightData& d) { d.m_Range = v > 0.0f ? v : 0.0f; }); }},
        {"m_Shadows.m_Strength", false, [](const Light& l) { return l.GetLightData().m_Shadows.m_Strength; },
         [](Light& l, float v) { LightAnimWrite(l, [v](SharedLightData& d) { d.m_Shadows.m_Strength = v; }); }},
        {"m_Shadows.m_Bias", false, [](const Light& l) { return l.GetLightData().m_Shadows.m_Bias; },
         [](Light& l, float v) { LightAnimWrite(l, [v](SharedLightData& d) { d.m_Shadows.m_Bias = v; }); }},
        {"m_Shadows.m_NormalBias", false, [](const Light& l) { return l.GetLightData().m_Shadows.m_NormalBias; },
         [](Light& l, float v) { LightAnimWrite(l, [v](SharedLightData& d) { d.m_Shadows.m_NormalBias = v; }); }},
        {"m_Shadows.m_NearPlane", false, [](const Light& l) { return l.GetLightData().m_Shadows.m_NearPlane; },
         [](Light& l, float v) { LightAnimWrite(l, [v](SharedLightData& d) { d.m_Shadows.m_NearPlane = v; }); }},
        {"m_SpotAngle", false, [](const Light& l) { return l.GetLightData().m_SpotAngle; },
         [](Light& l, float v) {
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
