/*
 * Passes light properties to and from the engine, one internal call per accessor, with no copy
 * kept in C++. Plain numbers cross by value, while the colour crosses through a pointer that both
 * directions share.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Light.h"

namespace ZeruzEngine
{
namespace
{
typedef void LightColorFn(void*, Color*);
typedef float LightGetFloatFn(void*);
typedef void LightSetFloatFn(void*, float);
typedef int32_t LightGetIntFn(void*);
typedef void LightSetIntFn(void*, int32_t);
}  // namespace

Color Light::get_color()
{
    // Gives the engine a fully set local to write into; its address is only needed during the
    // call.
    Color result(0, 0, 0, 0);
    ZERUZ_INTERNAL_CALL(LightColorFn, "ZeruzEngine.Light::get_color_Injected(ZeruzEngine.Color&)")(this, &result);
    return result;
}

void Light::set_color(Color value)
{
    // value is this call's own copy, so the caller's colour is out of reach.
    ZERUZ_INTERNAL_CALL(LightColorFn, "ZeruzEngine.Light::set_color_Injected(ZeruzEngine.Color&)")(this, &value);
}

float Light::get_intensity()
{
    return ZERUZ_INTERNAL_CALL(LightGetFloatFn, "ZeruzEngine.Light::get_intensity()")(this);
}

void Light::set_intensity(float value)
{
    // The number is handed over as given, with no range test on this side.
    ZERUZ_INTERNAL_CALL(LightSetFloatFn, "ZeruzEngine.Light::set_intensity(System.Single)")(this, value);
}

int32_t Light::get_cullingMask()
{
    return ZERUZ_INTERNAL_CALL(LightGetIntFn, "ZeruzEngine.Light::get_cullingMask()")(this);
}

void Light::set_cullingMask(int32_t value)
{
    ZERUZ_INTERNAL_CALL(LightSetIntFn, "ZeruzEngine.Light::set_cullingMask(System.Int32)")(this, value);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Light)
