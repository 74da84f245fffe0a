/*
 * Draws debug views of GI data: a texture in a corner of the viewport with a renderer's UV layout
 * over it, and the wireframe of a bounding box. Each draw takes its material from a small cache
 * filled on first use, sets its properties, activates the pass and then issues geometry. SetPass
 * returning -1 means that nothing may be drawn, and the functions stop there. Built-in shader
 * values have to be written before the pass is set. ReleaseGIDebugMaterials empties the cache.
 */
#include "Runtime/GI/Enlighten/GIDebugDraw.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GITextureKinds.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/CommandBuffer/ProceduralDraws.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"

namespace
{
constexpr uint32_t kDebugMaterialHideFlags = 61;

enum DebugMaterial
{
    kTextureUVMaterial,
    kColorMaterial,
    kUVPositionsMaterial,
    kDebugMaterialCount,
};
// Indexed by DebugMaterial, so the order here must follow the enum.
const char* const kDebugShaderNames[kDebugMaterialCount] = { "Hidden/GIDebug/TextureUV", "Unlit/Color", "Hidden/GIDebug/UV1sAsPositions" };
Material* s_DebugMaterials[kDebugMaterialCount] = {};

// Returns null when the mapper or the shader is not available. That result is not cached, so a
// later call looks the shader up again.
Material* GetDebugMaterial(DebugMaterial which)
{
    if (s_DebugMaterials[which] == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapper();
        Shader* shader = mapper != nullptr ? mapper->FindShader(kDebugShaderNames[which]) : nullptr;
        if (shader == nullptr)
            return nullptr;
        s_DebugMaterials[which] = Material::CreateMaterial(shader, kDebugMaterialHideFlags);
    }
    return s_DebugMaterials[which];
}

// Maps 0 to 255 onto 0 to 1, so 51 becomes 0.2.
ColorRGBAf Colour8(int r, int g, int b, int a) { return ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }

// Passes on the result of SetPass and uses the same -1 for a material that could not be made, so
// callers need a single test.
int SetColorPass(const ColorRGBAf& colour)
{
    Material* material = GetDebugMaterial(kColorMaterial);
    if (material == nullptr)
        return -1;
    material->SetColor(FastPropertyName("_Color"), colour);
    return material->SetPass(0, GetDefaultPassContext(), 0);
}

// A name that is unknown or whose index lies outside the table is ignored, which keeps the write
// below within the store.
void SetBuiltinVector(GfxDevice& device, const char* name, const float v[4])
{
    int index = -1;
    if (!FindBuiltinVector(name, &index) || index < 0 || index >= kBuiltinVectorCount)
        return;
    BuiltinValueStore& store = device.GetBuiltinValues();
    store.GetVector(index) = ShaderVector4f{ v[0], v[1], v[2], v[3] };
    store.changed = 1;
}

// Viewport and matrices as they were when the scope began.
class DeviceStateScope
{
public:
    explicit DeviceStateScope(GfxDevice& device) : m_Device(device), m_Viewport(device.GetViewport()), m_Matrices(device) {}
    // Running this in a destructor lets DrawSystemTextureView return early at any step without
    // leaving its small viewport behind.
    ~DeviceStateScope() { m_Device.SetViewport(m_Viewport); }

private:
    GfxDevice& m_Device;
    RectInt m_Viewport;
    DeviceMVPMatricesState m_Matrices;
};

// Positions equal the texture coordinates, both from 0 to 1. The caller's projection has to map
// that unit square to the whole viewport, and then the viewport alone decides where the quad lands
// and how large it is.
void DrawUnitQuad(GfxDevice& device)
{
    static const float kCorners[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    device.ImmediateBegin(kImmediateQuads);
    for (const auto& c : kCorners)
    {
        device.ImmediateTexCoordAll(c[0], c[1], 0.0f);
        device.ImmediateVertex(c[0], c[1], 0.0f);
    }
    device.ImmediateEnd();
}

// The viewport is only the fallback without a screen manager, so this has to be called before the
// viewport is changed for the view.
void ScreenSize(GfxDevice& device, int& width, int& height)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        width = screen->GetWidth();
        height = screen->GetHeight();
        return;
    }
    const RectInt viewport = device.GetViewport();
    width = viewport.width;
    height = viewport.height;
}
}  // namespace

// Writes both the static and the dynamic transform, so the same scale and offset apply whichever
// UV set the shader reads.
void SetBuiltinLightmapST(const float st[4])
{
    GfxDevice& device = GetGfxDevice();
    SetBuiltinVector(device, "zeruz_LightmapST", st);
    SetBuiltinVector(device, "zeruz_DynamicLightmapST", st);
}

// Chooses shader inputs by texture kind and returns the result of SetPass, or -1 without a
// material. The decode argument counts only for baked lightmaps; the other kinds start from -1, 1,
// 0, 0. Irradiance and emissive textures use the dynamic UVs and are the only ones that may ask
// for conversion to linear space, which happens when the active colour space is 0.
int SetupTextureUVMaterial(Texture& texture, int kind, const float st[4], const float decode[4], float exposure)
{
    float decodeValues[4] = { -1, 1, 0, 0 };
    float convert = 0.0f, staticUV1 = IsStaticUVGITextureKind(kind) ? 1.0f : 0.0f;
    if (kind == kGITextureBaked)
    {
        for (int i = 0; i < 4; ++i)
            decodeValues[i] = decode[i];
        staticUV1 = 1.0f;
    }
    else if (kind == kGITextureIrradiance || kind == kGITextureEmissive)
    {
        // RGBM irradiance where the shared-exponent format is not sampled.
        if (kind == kGITextureIrradiance && !GetGraphicsCaps().IsFormatSupported(kGIGraphicsFormatRGB9e5, 0))
            decodeValues[0] = 5.0f;
        convert = GetActiveColorSpace() == 0 ? 1.0f : 0.0f;
        staticUV1 = 0.0f;
    }
    SetBuiltinLightmapST(st);
    Material* material = GetDebugMaterial(kTextureUVMaterial);
    if (material == nullptr)
        return -1;
    material->SetTexture(FastPropertyName("_MainTex"), texture.GetInstanceID());
    material->SetFloat(FastPropertyName("_StaticUV1"), staticUV1);
    material->SetVector(FastPropertyName("_Decode_HDR"), ShaderVector4f{ decodeValues[0], decodeValues[1], decodeValues[2], decodeValues[3] });
    material->SetFloat(FastPropertyName("_ConvertToLinearSpace"), convert);
    material->SetFloat(FastPropertyName("_Exposure"), exposure);
    return material->SetPass(0, GetDefaultPassContext(), 0);
}

void DrawBoundsWireframe(const AABB& box)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The corners are already world positions, so the current world matrix must not transform
    // them. The saved one is put back at the end even if no pass could be set.
    device.SetWorldMatrix(identity);
    if (SetColorPass(Colour8(51, 111, 244, 95)) != -1)
    {
        // Each half size grows by 1 percent, so an extent of 10 is drawn as 10.1 and the lines
        // stay clear of geometry that touches the bounds.
        const Vector3f mn = box.center - box.extent * 1.01f, mx = box.center + box.extent * 1.01f;
        // The x and z of the four corners in ring order. The ring is drawn at the lower and the
        // upper y, then four uprights join them: 4 + 4 + 4 lines make the 12 edges.
        const float corners[4][2] = { { mn.x, mn.z }, { mx.x, mn.z }, { mx.x, mx.z }, { mn.x, mx.z } };
        for (float y : { mn.y, mx.y })
        {
            device.ImmediateBegin(kImmediateLines);
            for (int i = 0; i < 4; ++i)
            {
                const float* a = corners[i];
                // The modulo closes the ring, joining corner 3 back to corner 0.
                const float* b = corners[(i + 1) % 4];
                device.ImmediateVertex(a[0], y, a[1]);
                device.ImmediateVertex(b[0], y, b[1]);
            }
            device.ImmediateEnd();
        }
        for (const auto& c : corners)
        {
            device.ImmediateBegin(kImmediateLines);
            device.ImmediateVertex(c[0], mn.y, c[1]);
            device.ImmediateVertex(c[0], mx.y, c[1]);
            device.ImmediateEnd();
        }
    }
    device.SetWorldMatrix(savedWorld);
}

// Draws the renderer's mesh as lines with the UV material, using the scale and offset that place
// it in the chosen texture. Renderers of another type, or without a mesh, are skipped.
void DrawRendererUVWireframe(int kind, Renderer& renderer)
{
    MeshRenderer* meshRenderer = dynamic_cast<MeshRenderer*>(&renderer);
    Mesh* mesh = meshRenderer != nullptr ? meshRenderer->GetCachedMesh() : nullptr;
    if (mesh == nullptr)
        return;
    const bool isStatic = IsStaticUVGITextureKind(kind);
    // Scale 1 and offset 0 remain in use when a dynamic renderer has no entry in the scene
    // mapping, and for renderers that are part of a static batch.
    float st[4] = { 1, 1, 0, 0 };
    if (!isStatic)
    {
        const LightmapSettings* settings = GetLightmapSettingsPtr();
        const EnlightenRendererInformation* info =
            settings != nullptr ? settings->GetEnlightenSceneMapping().GetRendererInformation(renderer.GetInstanceID()) : nullptr;
        if (info != nullptr)
            std::copy(info->dynamicLightmapSTInSystem, info->dynamicLightmapSTInSystem + 4, st);
    }
    else if (renderer.GetStaticBatchSubMeshCount() == 0)
        std::copy(renderer.GetLightmapST(), renderer.GetLightmapST() + 4, st);
    Material* material = GetDebugMaterial(kUVPositionsMaterial);
    if (material == nullptr)
        return;
    material->SetColor(FastPropertyName("_Color"), Colour8(250, 250, 0, 95));
    material->SetFloat(FastPropertyName("_StaticUV1"), isStatic ? 1.0f : 0.0f);
    SetBuiltinLightmapST(st);
    const int channels = material->SetPass(0, GetDefaultPassContext(), 0);
    if (channels == -1)
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = renderer.GetRenderingLocalToWorldMatrix();
    const int transformType = ComputeCommandTransformType(world);
    const int first = renderer.GetStaticBatchFirstSubMesh(), count = renderer.GetStaticBatchSubMeshCount();
    // No return lies between switching wireframe on and off, so later draws do not inherit it.
    device.SetWireframe(true);
    for (uint32_t i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        // For a batched renderer, materials beyond its sub-meshes reuse the last one: with 2
        // sub-meshes and 4 materials the subsets are 0, 1, 1, 1. A count of 0 means no batch, and
        // then the material index is used as it is.
        const int subset = (int(i) < count || count == 0) ? int(i) : count - 1;
        DrawMeshWithCurrentPass(uint32_t(channels), *mesh, first + subset, world, transformType);
    }
    device.SetWireframe(false);
}

// A fraction above zero fits the view to the screen and allows the UV overlay; otherwise the
// texture appears at its own size with a border of another colour and no overlay.
void DrawSystemTextureView(Texture* texture, float fraction, Renderer* renderer, int kind)
{
    if (texture == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceStateScope scope(device);
    const ColorRGBAf border = fraction > 0.0f ? Colour8(255, 255, 255, 255) : Colour8(242, 184, 68, 255);
    int w = texture->GetDataWidth(), h = texture->GetDataHeight();
    if (fraction > 0.0f)
    {
        int screenWidth = 0, screenHeight = 0;
        ScreenSize(device, screenWidth, screenHeight);
        FitSystemTextureView(texture->GetDataWidth(), texture->GetDataHeight(), screenWidth, screenHeight, fraction, w, h);
    }
    Matrix4x4f ortho, identity;
    // Maps the unit square to the full viewport, as DrawUnitQuad requires.
    ortho.SetOrtho(0, 1, 1, 0, -1, 1);
    identity.SetIdentity();
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    if (SetColorPass(border) == -1)
        return;
    // The border is a filled quad one pixel larger on each side, drawn first and then covered by
    // the texture. With a width of 256 it spans pixels 4 to 261 and the texture 5 to 260.
    device.SetViewport(RectInt{ 4, 4, w + 2, h + 2 });
    DrawUnitQuad(device);
    static const float kUnitST[4] = { 1, 1, 0, 0 };
    // A baked lightmap is shown decoded the way the scene's lightmaps are.
    float bakedDecode[4] = { -1, 1, 0, 0 };
    // Without lightmap settings the neutral values above stay in place.
    if (const LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->GetLightmapDecodeValues(bakedDecode);
    if (SetupTextureUVMaterial(*texture, kind, kUnitST, bakedDecode, 0.0f) == -1)
        return;
    device.SetViewport(RectInt{ 5, 5, w, h });
    DrawUnitQuad(device);
    // Drawn last and while the texture's viewport is still set, so that the lines lie on top of
    // the image.
    if (fraction > 0.0f && renderer != nullptr && dynamic_cast<MeshRenderer*>(renderer) != nullptr)
        DrawRendererUVWireframe(kind, *renderer);
}

void ReleaseGIDebugMaterials()
{
    for (Material*& material : s_DebugMaterials)
    {
        if (material != nullptr)
            DestroySingleObject(material);
        // Iterating by reference clears the cache slot itself, so the next GetDebugMaterial makes
        // a new material instead of returning a destroyed one.
        material = nullptr;
    }
}
