/*
 * Reads the three times, lets a non-negative argument (0 included) replace the current one, and
 * passes them to the store-taking overload.
 */
#include "Runtime/Shaders/ShaderTimeValues.h"

#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/PropertyValueLookup.h"

void SetShaderTimeValues(float time)
{
    float current = 0.0f, deltaTime = 0.0f, smoothDeltaTime = 0.0f;
    ReadShaderTimes(current, deltaTime, smoothDeltaTime);
    SetShaderTimeValues(GetBuiltinValueStore(), time < 0.0f ? current : time, deltaTime, smoothDeltaTime);
}
