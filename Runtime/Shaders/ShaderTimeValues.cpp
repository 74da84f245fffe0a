#include "Runtime/Shaders/ShaderTimeValues.h"

#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/PropertyValueLookup.h"

void SetShaderTimeValues(float time)
{
    const TimeManager* manager = GetTimeManagerPtr();
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    if (manager != nullptr)
    {
        if (time < 0.0f)
            time = manager->GetCurTime();
        deltaTime = manager->GetDeltaTime();
        smoothDeltaTime = manager->GetSmoothDeltaTime();
    }
    else if (time < 0.0f)
    {
        time = 0.0f;
    }
    SetShaderTimeValues(GetBuiltinValueStore(), time, deltaTime, smoothDeltaTime);
}
