// Lights with m_DrawHalo keep one halo entry each: its colour from the
// light's final colour, its size the light's range, seen on the light's
// layer.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Shaders/BuiltinShaderMaterial.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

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
    const ColorRGBAf c = data.m_FinalColor;
    halos->UpdateHalo(handle, go->QueryComponent<Transform>(), ColorRGBA32::FromColorRGBAf(ColorRGBAf(c.r, c.g, c.b, 1.0f)),
                      int32_t(1u << (go->GetLayer() & 31u)), 1, data.m_Range);
}

// Held by id: the material goes with the objects that made it.
int32_t s_HaloMaterialID = 0;

// The halos of the scene, drawn once per camera after its scene with the
// graphics settings' halo shader.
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

void RemoveLightHalo(int32_t handle)
{
    if (HaloManager* halos = GetHaloManager())
        halos->RemoveHalo(handle);
}
}  // namespace

void InstallLightHalos()
{
    CreateHaloManager();
    LightHaloHooks hooks;
    hooks.setup = &SetupLightHalo;
    hooks.remove = &RemoveLightHalo;
    SetLightHaloHooks(hooks);
    AddCameraAfterSceneHook(&RenderCameraHalos);
}
