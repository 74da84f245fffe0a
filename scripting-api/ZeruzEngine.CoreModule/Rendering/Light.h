// Lights as scripts see them: colour, intensity and culling mask.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"

namespace ZeruzEngine
{
// Declares no fields: reads and writes go to the engine, so two reads in a row may differ if the
// engine's light changed between them.
struct Light : Behaviour
{
    Color get_color();
    void set_color(Color value);
    float get_intensity();
    // Below 0 stores 0.
    void set_intensity(float value);
    // A signed 32-bit value used as bits; with all 32 set it reads as -1.
    int32_t get_cullingMask();
    void set_cullingMask(int32_t value);

    ZERUZ_CLASS(Light, Behaviour, ZERUZ_CORE_MODULE, "ZeruzEngine", "Light")
    {
        b.Method<&Light::get_color>("get_color");
        b.Method<&Light::set_color>("set_color");
        b.Method<&Light::get_intensity>("get_intensity");
        b.Method<&Light::set_intensity>("set_intensity");
        b.Method<&Light::get_cullingMask>("get_cullingMask");
        b.Method<&Light::set_cullingMask>("set_cullingMask");
    }
};
}  // namespace ZeruzEngine
