// The lights' internal calls: each checks the managed light (a null or
// destroyed light raises an empty NullReferenceException) and goes through
// the light's own setters.
#include "Runtime/Camera/Light.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Scripting/ScriptingAPI.h"

namespace
{
struct ManagedLightColor
{
    float r, g, b, a;
};
} // namespace

// result is written only when BindingSelf returns a light. Otherwise the caller's struct keeps its
// old contents, and the raised exception is what reports the failure.
void Light_get_color_Injected(ScriptingObjectPtr self, ManagedLightColor* result)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Light* light = BindingSelf<Light>(self, exception))
        {
            const ColorRGBAf c = light->GetColor();
            *result = ManagedLightColor{c.r, c.g, c.b, c.a};
        }
    });
}

// value is read inside the null test, so a failing self changes nothing. The four channels go to
// the light as given, with no clamping here.
void Light_set_color_Injected(ScriptingObjectPtr self, const ManagedLightColor* value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Light* light = BindingSelf<Light>(self, exception))
            light->SetColor(ColorRGBAf(value->r, value->g, value->b, value->a));
    });
}

// The lambda must return a value on the failing path too, so 0 comes back together with the
// exception BindingSelf raised. A light may also have intensity 0, so the number alone does not
// show a failure.
float Light_get_intensity(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> float {
        Light* light = BindingSelf<Light>(self, exception);
        return light != nullptr ? light->GetIntensity() : 0.0f;
    });
}

void Light_set_intensity(ScriptingObjectPtr self, float value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Light* light = BindingSelf<Light>(self, exception))
            light->SetIntensity(value);
    });
}

// The mask is unsigned natively and signed in the call's signature. The cast keeps the bits, so a
// mask of 0xFFFFFFFF is returned as -1; 0 is returned with the exception.
int32_t Light_get_cullingMask(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        Light* light = BindingSelf<Light>(self, exception);
        return light != nullptr ? static_cast<int32_t>(light->GetCullingMask()) : 0;
    });
}

// The reverse cast of the getter: -1 becomes 0xFFFFFFFF, every layer bit set.
void Light_set_cullingMask(ScriptingObjectPtr self, int32_t value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (Light* light = BindingSelf<Light>(self, exception))
            light->SetCullingMask(static_cast<uint32_t>(value));
    });
}

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Light::get_color_Injected", Light_get_color_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Light::set_color_Injected", Light_set_color_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Light::get_intensity", Light_get_intensity)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Light::set_intensity", Light_set_intensity)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Light::get_cullingMask", Light_get_cullingMask)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Light::set_cullingMask", Light_set_cullingMask)
