// Lights that reference a flare asset keep one lens-flare entry: watched
// through the second hierarchy system, all layers but 1 and 2 occluding,
// with the render settings' flare strength and fade speed.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Transform/Transform.h"

namespace
{
void SetupLightFlare(Light& light, int32_t& handle)
{
    FlareManager* flares = GetFlareManager();
    GameObject* go = light.GetGameObjectPtr();
    const bool wanted = flares != nullptr && light.GetFlareInstanceID() != 0 && go != nullptr && light.IsAddedToManager();
    if (!wanted)
    {
        if (handle != -1 && flares != nullptr)
            flares->RemoveFlare(handle);
        handle = -1;
        return;
    }
    if (handle == -1)
        handle = flares->AddFlare(1);
    const RenderSettings* settings = GetRenderSettings();
    const SharedLightData& data = light.GetLightData();
    // Like the halo: the vertex lights' colour, kept gamma-encoded in a
    // linear project too; alpha is not a colour and stays as it is.
    const float* v = data.m_VertexLight.color;
    const bool linear = !LightsShadeInGammaSpace();
    float c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = linear ? LightLinearToGamma(v[k]) : v[k];
    flares->UpdateFlare(handle, light.GetFlareInstanceID(), go->QueryComponent<Transform>(), data.m_Type == kLightDirectional,
                        ColorRGBAf(c[0], c[1], c[2], v[3]),
                        6, settings != nullptr ? settings->m_FlareStrength : 1.0f, settings != nullptr ? settings->m_FlareFadeSpeed : 3.0f);
}

int LightFlareOf(GameObject& gameObject)
{
    const Light* light = gameObject.QueryComponent<Light>();
    return light != nullptr ? light->GetFlareHandle() : -1;
}

void RemoveLightFlare(int32_t handle)
{
    if (FlareManager* flares = GetFlareManager())
        flares->RemoveFlare(handle);
}
}  // namespace

void InstallLightFlares()
{
    CreateFlareManager();
    SetFlareOwnerLookup(&LightFlareOf);
    LightFlareHooks hooks;
    hooks.setup = &SetupLightFlare;
    hooks.remove = &RemoveLightFlare;
    SetLightFlareHooks(hooks);
}
