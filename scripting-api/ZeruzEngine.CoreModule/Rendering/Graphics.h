// Drawing from scripts: a mesh drawn for one frame with a material, for
// every camera or for one camera only; blits; the active render target and
// its buffers.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderBuffer.h"

namespace ZeruzEngine
{
namespace Rendering
{
enum class ShadowCastingMode : int32_t { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };
enum class LightProbeUsage : int32_t { Off = 0, BlendProbes = 1, UseProxyVolume = 2, CustomProvided = 4 };
}  // namespace Rendering

struct Camera;
struct Material;
struct RenderTexture;
struct Texture;
struct MaterialPropertyBlock;
struct Transform;

// The engine's argument record of a texture draw.
struct GraphicsDrawTextureArguments
{
    float screenRect[4];
    float sourceRect[4];
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    float color[4];
    float borderWidths[4];
    float cornerRadiuses[4];
    int32_t pass;
    void* texture;
    void* material;
};

struct Graphics : System::Object
{
    // The most instances one instanced draw takes; the engine's value, set
    // by the class initialiser before any other static member runs.
    static int32_t kMaxDrawMeshInstanceCount;
    static int32_t get_kMaxDrawMeshInstanceCount();
    static int32_t Internal_GetMaxDrawMeshInstanceCount();
    // Back to the state before the class initialiser (which runs again
    // before the next static member); for tests.
    static void ResetClassState();

    static RenderBuffer GetActiveColorBuffer();
    static RenderBuffer get_activeColorBuffer() { return GetActiveColorBuffer(); }
    static RenderBuffer GetActiveDepthBuffer();
    static RenderBuffer get_activeDepthBuffer() { return GetActiveDepthBuffer(); }

    // A render texture that is null or destroyed makes the screen the target
    // again, without an error.
    static void SetRenderTarget(Ref<RenderTexture> rt) { SetRenderTarget(rt, 0, CubemapFace::Unknown, 0); }
    static void SetRenderTarget(Ref<RenderTexture> rt, int32_t mipLevel, CubemapFace face, int32_t depthSlice)
    {
        SetRenderTargetImpl(rt, mipLevel, face, depthSlice);
    }
    // Buffers the engine refuses raise ArgumentException.
    static void SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer)
    {
        SetRenderTarget(colorBuffer, depthBuffer, 0, CubemapFace::Unknown, 0);
    }
    static void SetRenderTarget(RenderBuffer colorBuffer, RenderBuffer depthBuffer, int32_t mipLevel, CubemapFace face, int32_t depthSlice)
    {
        SetRenderTargetImpl(colorBuffer, depthBuffer, mipLevel, face, depthSlice);
    }
    static void SetRenderTargetImpl(Ref<RenderTexture> rt, int32_t mipLevel, CubemapFace face, int32_t depthSlice);
    static void SetRenderTargetImpl(RenderBuffer colorBuffer, RenderBuffer depthBuffer, int32_t mipLevel, CubemapFace face, int32_t depthSlice);
    static void Internal_SetRTSimple(RenderBuffer color, RenderBuffer depth, int32_t mipLevel, CubemapFace face, int32_t depthSlice);
    static void Internal_SetNullRT();

    static void DrawMesh(Ref<Mesh> mesh, Matrix4x4 matrix, Ref<Material> material, int32_t layer, Ref<Camera> camera = nullptr,
        int32_t submeshIndex = 0, Ref<MaterialPropertyBlock> properties = nullptr,
        Rendering::ShadowCastingMode castShadows = Rendering::ShadowCastingMode::On, bool receiveShadows = true,
        Ref<Transform> probeAnchor = nullptr, Rendering::LightProbeUsage lightProbeUsage = Rendering::LightProbeUsage::BlendProbes);
    // The engine call; the matrix goes by reference.
    static void Internal_DrawMesh(Ref<Mesh> mesh, int32_t submeshIndex, Matrix4x4 matrix, Ref<Material> material, int32_t layer,
        Ref<Camera> camera, Ref<MaterialPropertyBlock> properties, Rendering::ShadowCastingMode castShadows, bool receiveShadows,
        Ref<Transform> probeAnchor, Rendering::LightProbeUsage lightProbeUsage, Ref<System::Object> lightProbeProxyVolume);

    // Draws the source into the destination (null: the screen) through the
    // built-in copy, or through each pass of the material (pass -1: all).
    static void Blit(Ref<Texture> source, Ref<RenderTexture> destination);
    static void Blit(Ref<Texture> source, Ref<RenderTexture> destination, Ref<Material> material, int32_t pass);
    static void Blit(Ref<Texture> source, Ref<RenderTexture> destination, Ref<Material> material) { Blit(source, destination, material, -1); }
    // A null or destroyed material raises ArgumentNullException "mat" before
    // anything is drawn.
    static void Internal_BlitMaterial(Ref<Texture> source, Ref<RenderTexture> destination, Ref<Material> material, int32_t pass,
        bool setRT);

    // Draws the texture into a rectangle of the screen in GUI pixels (top
    // left origin), untinted; a material of -1 passes draws each pass.
    static void DrawTexture(Rect screenRect, Ref<Texture> texture, Ref<Material> material = nullptr, int32_t pass = -1);
    // The same as a nine-slice grid: borders in pixels keep their texels one
    // to one, the middle stretches.
    static void DrawTexture(Rect screenRect, Ref<Texture> texture, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
        int32_t bottomBorder, Ref<Material> material = nullptr, int32_t pass = -1);
    // The engine's texture draw with every argument given (the GUI's).
    static void Internal_DrawTexture(const GraphicsDrawTextureArguments* arguments);

    ZERUZ_CLASS(Graphics, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Graphics")
    {
        b.Method<&Graphics::get_kMaxDrawMeshInstanceCount>("get_kMaxDrawMeshInstanceCount");
        b.Method<&Graphics::Internal_SetNullRT>("Internal_SetNullRT");
    }
};
}  // namespace ZeruzEngine
