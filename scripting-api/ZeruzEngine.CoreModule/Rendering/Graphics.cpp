#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace ZeruzEngine
{
namespace
{
typedef void GraphicsDrawMeshFn(void* mesh, int32_t submeshIndex, Matrix4x4* matrix, void* material, int32_t layer, void* camera,
    void* properties, int32_t castShadows, int32_t receiveShadows, void* probeAnchor, int32_t lightProbeUsage, void* proxyVolume);
typedef void GraphicsBlitFn(void* source, void* destination);
typedef void GraphicsBlitMaterialFn(void* source, void* destination, void* material, int32_t pass, int32_t setRenderTarget);
}  // namespace

void Graphics::DrawMesh(Ref<Mesh> mesh, Matrix4x4 matrix, Ref<Material> material, int32_t layer, Ref<Camera> camera, int32_t submeshIndex,
    Ref<MaterialPropertyBlock> properties, Rendering::ShadowCastingMode castShadows, bool receiveShadows, Ref<Transform> probeAnchor,
    Rendering::LightProbeUsage lightProbeUsage)
{
    Internal_DrawMesh(mesh, submeshIndex, matrix, material, layer, camera, properties, castShadows, receiveShadows, probeAnchor,
        lightProbeUsage, nullptr);
}

void Graphics::Internal_DrawMesh(Ref<Mesh> mesh, int32_t submeshIndex, Matrix4x4 matrix, Ref<Material> material, int32_t layer,
    Ref<Camera> camera, Ref<MaterialPropertyBlock> properties, Rendering::ShadowCastingMode castShadows, bool receiveShadows,
    Ref<Transform> probeAnchor, Rendering::LightProbeUsage lightProbeUsage, Ref<System::Object> lightProbeProxyVolume)
{
    ZERUZ_INTERNAL_CALL(GraphicsDrawMeshFn,
        "ZeruzEngine.Graphics::Internal_DrawMesh_Injected(ZeruzEngine.Mesh,System.Int32,ZeruzEngine.Matrix4x4&,ZeruzEngine.Material,"
        "System.Int32,ZeruzEngine.Camera,ZeruzEngine.MaterialPropertyBlock,ZeruzEngine.Rendering.ShadowCastingMode,System.Boolean,"
        "ZeruzEngine.Transform,ZeruzEngine.Rendering.LightProbeUsage,ZeruzEngine.LightProbeProxyVolume)")(mesh.Get(), submeshIndex,
        &matrix, material.Get(), layer, camera.Get(), properties.Get(), static_cast<int32_t>(castShadows),
        receiveShadows ? 1 : 0, probeAnchor.Get(), static_cast<int32_t>(lightProbeUsage), lightProbeProxyVolume.Get());
}

void Graphics::Blit(Ref<Texture> source, Ref<RenderTexture> destination)
{
    ZERUZ_INTERNAL_CALL(GraphicsBlitFn, "ZeruzEngine.Graphics::Blit2(ZeruzEngine.Texture,ZeruzEngine.RenderTexture)")(source.Get(),
        destination.Get());
}

void Graphics::Blit(Ref<Texture> source, Ref<RenderTexture> destination, Ref<Material> material, int32_t pass)
{
    ZERUZ_INTERNAL_CALL(GraphicsBlitMaterialFn, "ZeruzEngine.Graphics::Internal_BlitMaterial(ZeruzEngine.Texture,ZeruzEngine.RenderTexture,"
        "ZeruzEngine.Material,System.Int32,System.Boolean)")(source.Get(), destination.Get(), material.Get(), pass, 1);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Graphics)
