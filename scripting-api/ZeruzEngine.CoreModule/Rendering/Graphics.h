// Drawing from scripts: a mesh drawn for one frame with a material, for
// every camera or for one camera only.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"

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

struct Graphics : System::Object
{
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
    static void Blit(Ref<Texture> source, Ref<RenderTexture> destination, Ref<Material> material, int32_t pass = -1);

    // Draws the texture into a rectangle of the screen in GUI pixels (top
    // left origin), untinted; a material of -1 passes draws each pass.
    static void DrawTexture(Rect screenRect, Ref<Texture> texture, Ref<Material> material = nullptr, int32_t pass = -1);
    // The same as a nine-slice grid: borders in pixels keep their texels one
    // to one, the middle stretches.
    static void DrawTexture(Rect screenRect, Ref<Texture> texture, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
        int32_t bottomBorder, Ref<Material> material = nullptr, int32_t pass = -1);

    ZERUZ_CLASS(Graphics, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "Graphics") {}
};
}  // namespace ZeruzEngine
