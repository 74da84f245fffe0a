// The shader side of the deferred path's depth-normals combine: its
// material, found by the shader's name and given the camera's depth terms
// (the shaders are only seen from this file's side of the texture kinds).
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
int32_t s_CombineMaterialID = 0;
void ForgetCombineMaterial(void*)
{
    s_CombineMaterialID = 0;
}
} // namespace

ZERUZ_STATIC_INITIALIZER(s_CombineMaterialRecord, nullptr, ForgetCombineMaterial, 0, nullptr);

Material* PrepareCombineDepthNormalsMaterial(const Camera& camera)
{
    // Sought again each time: a shader that arrives later is found then.
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = s_CombineMaterialID != 0 ? dynamic_cast<Material*>(Object::IDToPointer(s_CombineMaterialID)) : nullptr;
    if (material == nullptr)
        material = Material::CreateMaterial(shader, 61);
    else if (material->GetShader() != shader)
        material->SetShader(shader);
    s_CombineMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    if (material == nullptr)
        return nullptr;
    // The distance ahead from a window depth, as the device projects it.
    Matrix4x4f projection = camera.GetProjectionMatrix();
    GfxDevice& device = GetGfxDevice();
    device.CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesOpenGLTextureCoords, false);
    const bool orthographic = projection.Get(3, 3) == 1.0f && projection.Get(3, 2) == 0.0f;
    material->SetVector(FastPropertyName("_CombineDepthParams"),
                        ShaderVector4f{projection.Get(2, 2), projection.Get(2, 3), camera.GetFar(), orthographic ? 1.0f : 0.0f});
    return material;
}

void CleanupCombineDepthNormals()
{
    Material* material = s_CombineMaterialID != 0 ? dynamic_cast<Material*>(Object::IDToPointer(s_CombineMaterialID)) : nullptr;
    if (material != nullptr)
        DestroySingleObject(material);
    s_CombineMaterialID = 0;
}
