/*
 * Turns the script-facing drawing calls into engine calls, filling in defaults and unwrapping
 * references to raw pointers on the way. The shorter overloads funnel into a fuller one: a texture
 * target is split into its colour and depth buffers, and a plain texture draw becomes a bordered
 * one with zero borders. A flag and the cached instance limit are the only state kept here, and
 * the public paths run the class initialiser before their engine call.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace ZeruzEngine
{
namespace
{
// The order follows the engine call, not DrawMesh: the submesh index comes second, ahead of the
// matrix. Booleans and enums travel as 32-bit integers.
typedef void GraphicsDrawMeshFn(void* mesh, int32_t submeshIndex, Matrix4x4* matrix, void* material, int32_t layer, void* camera,
    void* properties, int32_t castShadows, int32_t receiveShadows, void* probeAnchor, int32_t lightProbeUsage, void* proxyVolume);
typedef void GraphicsBlitFn(void* source, void* destination);
typedef void GraphicsBlitMaterialFn(void* source, void* destination, void* material, int32_t pass, int32_t setRenderTarget);
typedef void GraphicsDrawTextureFn(const GraphicsDrawTextureArguments* arguments);
typedef int32_t GraphicsCountFn();
typedef void GraphicsVoidFn();
typedef void GraphicsBufferFn(RenderBuffer* buffer);
typedef void GraphicsTextureBufferFn(void* texture, RenderBuffer* buffer);
typedef void GraphicsSetTargetFn(RenderBuffer* color, RenderBuffer* depth, int32_t mipLevel, int32_t face, int32_t depthSlice);

bool g_GraphicsClassReady = false;

// The class initialiser: it runs before the first static member.
void GraphicsEnsureClassState()
{
    if (g_GraphicsClassReady)
        return;
    // Set before the query, so a nested entry during it returns at once instead of querying again.
    g_GraphicsClassReady = true;
    Graphics::kMaxDrawMeshInstanceCount = Graphics::Internal_GetMaxDrawMeshInstanceCount();
}
}  // namespace

// Reads 0 until the initialiser has run. Reading the field directly does not trigger it; the
// getter does.
int32_t Graphics::kMaxDrawMeshInstanceCount = 0;

// Both values are reset together: with the flag still set, the limit would stay 0 because the
// initialiser would return early.
void Graphics::ResetClassState()
{
    g_GraphicsClassReady = false;
    kMaxDrawMeshInstanceCount = 0;
}

int32_t Graphics::get_kMaxDrawMeshInstanceCount()
{
    GraphicsEnsureClassState();
    return kMaxDrawMeshInstanceCount;
}

int32_t Graphics::Internal_GetMaxDrawMeshInstanceCount()
{
    return ZERUZ_INTERNAL_CALL(GraphicsCountFn, "ZeruzEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount()")();
}

RenderBuffer Graphics::GetActiveColorBuffer()
{
    GraphicsEnsureClassState();
    // Filled in by the engine through the pointer, then returned by value.
    RenderBuffer result;
    ZERUZ_INTERNAL_CALL(GraphicsBufferFn, "ZeruzEngine.Graphics::GetActiveColorBuffer_Injected(ZeruzEngine.RenderBuffer&)")(&result);
    return result;
}

RenderBuffer Graphics::GetActiveDepthBuffer()
{
    GraphicsEnsureClassState();
    RenderBuffer result;
    ZERUZ_INTERNAL_CALL(GraphicsBufferFn, "ZeruzEngine.Graphics::GetActiveDepthBuffer_Injected(ZeruzEngine.RenderBuffer&)")(&result);
    return result;
}

void Graphics::SetRenderTargetImpl(Ref<RenderTexture> rt, int32_t mipLevel, CubemapFace face, int32_t depthSlice)
{
    // Needed in this overload because the buffer queries below reach the engine before any other
    // member that runs the initialiser.
    GraphicsEnsureClassState();
    if (!rt)
    {
        // Returns before the buffer queries, which need a texture to ask; mip level, face and
        // slice are ignored on this path.
        Internal_SetNullRT();
        return;
    }
    // The texture's own buffers, colour first.
    RenderBuffer color, depth;
    ZERUZ_INTERNAL_CALL(GraphicsTextureBufferFn, "ZeruzEngine.RenderTexture::GetColorBuffer_Injected(ZeruzEngine.RenderBuffer&)")(rt.Get(),
        &color);
    ZERUZ_INTERNAL_CALL(GraphicsTextureBufferFn, "ZeruzEngine.RenderTexture::GetDepthBuffer_Injected(ZeruzEngine.RenderBuffer&)")(rt.Get(),
        &depth);
    // The two buffer arguments select the other overload, so both kinds of target end in the same
    // engine call.
    SetRenderTargetImpl(color, depth, mipLevel, face, depthSlice);
}

void Graphics::SetRenderTargetImpl(RenderBuffer colorBuffer, RenderBuffer depthBuffer, int32_t mipLevel, CubemapFace face, int32_t depthSlice)
{
    // Runs no initialiser itself, as the callee does so first.
    Internal_SetRTSimple(colorBuffer, depthBuffer, mipLevel, face, depthSlice);
}

void Graphics::Internal_SetRTSimple(RenderBuffer color, RenderBuffer depth, int32_t mipLevel, CubemapFace face, int32_t depthSlice)
{
    GraphicsEnsureClassState();
    // The buffers are by-value parameters, so the engine gets the addresses of local copies that
    // last only for this call.
    ZERUZ_INTERNAL_CALL(GraphicsSetTargetFn, "ZeruzEngine.Graphics::Internal_SetRTSimple_Injected(ZeruzEngine.RenderBuffer&,"
        "ZeruzEngine.RenderBuffer&,System.Int32,ZeruzEngine.CubemapFace,System.Int32)")(&color, &depth, mipLevel, static_cast<int32_t>(face),
        depthSlice);
}

void Graphics::Internal_SetNullRT()
{
    GraphicsEnsureClassState();
    ZERUZ_INTERNAL_CALL(GraphicsVoidFn, "ZeruzEngine.Graphics::Internal_SetNullRT()")();
}

void Graphics::DrawMesh(Ref<Mesh> mesh, Matrix4x4 matrix, Ref<Material> material, int32_t layer, Ref<Camera> camera, int32_t submeshIndex,
    Ref<MaterialPropertyBlock> properties, Rendering::ShadowCastingMode castShadows, bool receiveShadows, Ref<Transform> probeAnchor,
    Rendering::LightProbeUsage lightProbeUsage)
{
    GraphicsEnsureClassState();
    // The submesh index moves from sixth place to second here. The last argument is the proxy
    // volume, which DrawMesh does not take, so it is passed as null.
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
    GraphicsEnsureClassState();
    ZERUZ_INTERNAL_CALL(GraphicsBlitFn, "ZeruzEngine.Graphics::Blit2(ZeruzEngine.Texture,ZeruzEngine.RenderTexture)")(source.Get(),
        destination.Get());
}

void Graphics::Blit(Ref<Texture> source, Ref<RenderTexture> destination, Ref<Material> material, int32_t pass)
{
    // The final true asks the engine to set the destination as render target as part of the blit.
    // The pass number goes through unchanged, including -1.
    Internal_BlitMaterial(source, destination, material, pass, true);
}

void Graphics::Internal_BlitMaterial(Ref<Texture> source, Ref<RenderTexture> destination, Ref<Material> material, int32_t pass, bool setRT)
{
    GraphicsEnsureClassState();
    ZERUZ_INTERNAL_CALL(GraphicsBlitMaterialFn, "ZeruzEngine.Graphics::Internal_BlitMaterial(ZeruzEngine.Texture,ZeruzEngine.RenderTexture,"
        "ZeruzEngine.Material,System.Int32,System.Boolean)")(source.Get(), destination.Get(), material.Get(), pass, setRT ? 1 : 0);
}

void Graphics::DrawTexture(Rect screenRect, Ref<Texture> texture, Ref<Material> material, int32_t pass)
{
    // Four zero borders leave no fixed edges, so the whole texture stretches over the rectangle.
    DrawTexture(screenRect, texture, 0, 0, 0, 0, material, pass);
}

void Graphics::DrawTexture(Rect screenRect, Ref<Texture> texture, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
    int32_t bottomBorder, Ref<Material> material, int32_t pass)
{
    GraphicsEnsureClassState();
    // Zero-filled first, so the fields not assigned below, border widths, corner radii and the
    // source origin, reach the engine as 0.
    GraphicsDrawTextureArguments a{};
    a.leftBorder = leftBorder;
    a.rightBorder = rightBorder;
    a.topBorder = topBorder;
    a.bottomBorder = bottomBorder;
    // Stored as origin and size, not as two corners: a rectangle at (10, 20) that is 100 wide and
    // 50 high gives {10, 20, 100, 50}.
    a.screenRect[0] = screenRect.m_XMin;
    a.screenRect[1] = screenRect.m_YMin;
    a.screenRect[2] = screenRect.m_Width;
    a.screenRect[3] = screenRect.m_Height;
    // With the zeroed origin this makes the source {0, 0, 1, 1}, the full texture in normalised
    // coordinates.
    a.sourceRect[2] = a.sourceRect[3] = 1.0f;
    a.color[0] = a.color[1] = a.color[2] = a.color[3] = 1.0f;
    a.pass = pass;
    // The record holds bare pointers; the reference parameters stay in scope until the draw call
    // below has returned.
    a.texture = texture.Get();
    a.material = material.Get();
    Internal_DrawTexture(&a);
}

void Graphics::Internal_DrawTexture(const GraphicsDrawTextureArguments* arguments)
{
    // The record is passed on as given, with no defaults added, so a direct caller must fill in
    // the source rectangle and colour itself.
    ZERUZ_INTERNAL_CALL(GraphicsDrawTextureFn, "ZeruzEngine.Graphics::Internal_DrawTexture(ZeruzEngine.Internal_DrawTextureArguments&)")(arguments);
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Graphics)
