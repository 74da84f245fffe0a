#include "Runtime/Camera/FrameLighting.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"

void PrepareFrameLighting()
{
    // The volumes sample probes only; lights come first as the frame's
    // other readers expect them settled before anything culls.
    if (LightManager* lights = GetLightManager())
        lights->UpdateChangedLights();
    if (LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        volumes->Update();
}
