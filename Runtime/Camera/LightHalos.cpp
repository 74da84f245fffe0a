// Lights with m_DrawHalo keep one halo entry each: its colour the vertex
// lights' colour, gamma-encoded, times the render settings' halo strength,
// its size the light's range times that strength, seen on the light's
// layer.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Shaders/BuiltinShaderMaterial.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

namespace
{
void SetupLightHalo(Light& light, int32_t& handle)
{
    HaloManager* halos = GetHaloManager();
    const SharedLightData& data = light.GetLightData();
    GameObject* go = light.GetGameObjectPtr();
    const bool wanted = halos != nullptr && data.m_DrawHalo && go != nullptr && light.IsAddedToManager();
    if (!wanted)
    {
        if (handle != 0 && halos != nullptr)
            halos->RemoveHalo(handle);
        handle = 0;
        return;
    }
    if (handle == 0)
        handle = halos->AddHalo(1);
    if (handle == 0)
        return;
    const RenderSettings* settings = GetRenderSettings();
    const float strength = settings != nullptr ? settings->m_HaloStrength : 0.5f;
    // The vertex lights' colour is in the project's colour space; the halo
    // keeps it gamma-encoded either way (drawing linearises it again in a
    // linear project).  The strength scales every channel, alpha included.
    const float* v = data.m_VertexLight.color;
    const bool linear = !LightsShadeInGammaSpace();
    const float scale = LightLinearToGamma(strength);
    float c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = (k < 3 && linear ? LightLinearToGamma(v[k]) : v[k]) * scale;
    const bool area = data.m_Type == 3 || data.m_Type == 4;
    const float reach = area ? std::max(data.m_AreaSize.x, data.m_AreaSize.y) : data.m_Range;
    halos->UpdateHalo(handle, go->QueryComponent<Transform>(), ColorRGBA32::FromColorRGBAf(ColorRGBAf(c[0], c[1], c[2], c[3])),
                      int32_t(1u << (go->GetLayer() & 31u)), 1, strength * reach);
}

// Held by id: the material goes with the objects that made it.
int32_t s_HaloMaterialID = 0;

// The halos of the scene, drawn once per camera by its render loop, after
// the sky, with the graphics settings' halo shader.
void RenderCameraHalos(Camera& camera)
{
    HaloManager* halos = GetHaloManager();
    GraphicsSettings* settings = GetGraphicsSettings();
    if (halos == nullptr || !halos->HasHalos() || settings == nullptr || camera.IsRenderingWithReplacement())
        return;
    Material* material = s_HaloMaterialID != 0 ? dynamic_cast<Material*>(Object::IDToPointer(s_HaloMaterialID)) : nullptr;
    SetupBuiltinShaderMaterial(settings->GetBuiltinShaderSettings(6), material, 1);
    s_HaloMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    const CameraRenderMatrices m = camera.GetRenderMatrices();
    halos->RenderHalos(material, m.worldToCamera, camera.GetCullingMask(), m.position, camera.IsStereoActive());
}

int32_t LightHaloOf(GameObject& gameObject)
{
    const Light* light = gameObject.QueryComponent<Light>();
    return light != nullptr ? light->GetHaloHandle() : 0;
}

void RemoveLightHalo(int32_t handle)
{
    if (HaloManager* halos = GetHaloManager())
        halos->RemoveHalo(handle);
}
}  // namespace

void InstallLightHalos()
{
    CreateHaloManager();
    SetHaloOwnerLookup(&LightHaloOf);
    LightHaloHooks hooks;
    hooks.setup = &SetupLightHalo;
    hooks.remove = &RemoveLightHalo;
    SetLightHaloHooks(hooks);
    SetRenderLoopHalos(&RenderCameraHalos);
}
