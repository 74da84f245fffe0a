/*
 * Draws renderers with their shaders' meta passes into a temporary render target and reads the
 * texels back to memory for the GI solver. RenderAlbedo and RenderEmissive share one path: check
 * the device, make a CPU image, let RenderMetaPassToImage draw and read back, then either dilate
 * and downsample into the destination or copy the texels as they are. RenderMetaPass does the
 * drawing and relies on its caller for the target and the view and projection matrices. Both
 * levels change device state and global shader properties, so the work belongs on the thread that
 * owns the graphics device.
 */
#include "Runtime/GI/Enlighten/GIAlbedoRendering.h"

#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GI/Enlighten/AlbedoPostProcess.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CommandBuffer/ProceduralDraws.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Strings/Format.h"

namespace
{
// Compared with ParsedPass::lightMode in FindMetaPass. If the two numbering schemes drift apart,
// no pass matches and surfaces are reported as not affecting GI.
constexpr int kMetaLightMode = 11;

struct MetaNames
{
    FastPropertyName vertexControl{ "zeruz_MetaVertexControl" };
    FastPropertyName fragmentControl{ "zeruz_MetaFragmentControl" };
    FastPropertyName oneOverBoost{ "zeruz_OneOverOutputBoost" };
    FastPropertyName maxOutput{ "zeruz_MaxOutputValue" };
    FastPropertyName linearSpace{ "zeruz_UseLinearSpace" };
};
// The names are built on the first call rather than during static initialisation, and are then
// reused by each meta pass.
const MetaNames& Names()
{
    static const MetaNames names;
    return names;
}

void SetGlobalVector(FastPropertyName name, float x, float y, float z, float w)
{
    ShaderVector4f v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    GetGlobalShaderProperties().SetVector(name, v, 0);
}

// Falls back to 0 for a material without a shader, so the result can be passed on without a
// separate check.
int ActiveSubShader(const Material& material)
{
    const Shader* shader = material.GetShader();
    return shader != nullptr ? int(shader->GetActiveSubShaderIndex()) : 0;
}

// Gives log messages a name a user can find: a component reports its game object's name, other
// objects their own. The cast of a null object yields null, so a stale ID ends at "N/A".
const char* NameOfObject(int32_t instanceID)
{
    const Object* object = InstanceIDToObject(instanceID);
    if (const Zeruz::Component* component = dynamic_cast<const Zeruz::Component*>(object))
        if (component->GetGameObjectPtr() != nullptr)
            return component->GetGameObject().GetName();
    return object != nullptr ? object->GetName() : "N/A";
}

// One draw of a renderer. The material may be null, in which case the default material stands in;
// subMesh is an index into the mesh, with the static batch offset already added.
struct MaterialSlot
{
    Material* material;
    int subMesh;
};

// Writes the two per-draw lightmap transforms the meta vertex program reads.
void SetLightmapTransforms(GfxDevice& device, const float st[4])
{
    // Looked up once and kept for later calls. A slot stays -1 when the lookup does not fill it
    // in, and the loop below then skips it.
    static const int slots[2] = { [] {
                                     int s = -1;
                                     FindBuiltinVector("zeruz_LightmapST", &s);
                                     return s;
                                 }(),
        [] {
            int s = -1;
            FindBuiltinVector("zeruz_DynamicLightmapST", &s);
            return s;
        }() };
    for (int slot : slots)
    {
        if (slot < 0)
            continue;
        // Both built-ins receive the same transform, so the entry's placement holds whichever of
        // the two the shader reads. The values are written in place, hence the changed mark that
        // follows.
        std::memcpy(&device.GetBuiltinValues().GetVector(slot), st, sizeof(float) * 4);
        device.GetBuiltinValues().changed = 1;
    }
}

// The result is always above zero: missing settings or a value of zero or less give 1, so the
// caller can divide by it.
float AlbedoBoost()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const SharedLightmapSettingsData* shared = settings != nullptr ? settings->GetSharedData() : nullptr;
    return shared != nullptr && shared->m_GISettings.value3 > 0.0f ? shared->m_GISettings.value3 : 1.0f;
}

// Returns false when no temporary target is available or the readback fails. Mode 0 draws albedo,
// any other mode emission; swizzle must be set only for images of four bytes a texel.
bool RenderMetaPassToImage(int mode, const std::vector<AlbedoRenderEntry>& entries, uint32_t flags, ImageReference& image, bool swizzle)
{
    GfxDevice& device = GetGfxDevice();
    const bool albedo = mode == 0;
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    RenderTexture* target = pool.GetTempBufferSized(image.GetWidth(), image.GetHeight(), 0, albedo ? 0 : 2, albedo ? 2 : 1, 0, 1, 0);
    if (target == nullptr)
        return false;
    // The call may come from inside or outside a frame. Only a frame begun here is ended here, so
    // a caller's open frame stays open.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    // Albedo is written with sRGB conversion and emission without it. The previous setting is put
    // back after the draws.
    const bool savedSRGB = device.GetSRGBWrite();
    device.SetSRGBWrite(albedo);
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    // Texels that no triangle touches keep the clear value: alpha 0 for albedo, alpha 1 for
    // emission.
    device.Clear(7, albedo ? GfxColor(0, 0, 0, 0) : GfxColor(0, 0, 0, 1), 1.0f, 0);
    bool result = false;
    {
        DeviceMVPMatricesState savedMatrices(device);
        Matrix4x4f ortho, identity;
        // Maps the unit square onto the whole target, so a lightmap position of (0.5, 0.5) lands
        // in the middle of the image.
        ortho.SetOrtho(0, 1, 0, 1, -1, 1);
        identity.SetIdentity();
        device.SetInvertProjectionMatrix(false);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        RenderMetaPass(flags, entries, mode);
        // Triangles too thin to cover a texel centre still mark the texels
        // they cross when drawn as lines.
        const bool wireframe = device.GetWireframe();
        device.SetWireframe(true);
        RenderMetaPass(flags, entries, mode);
        device.SetWireframe(wireframe);
        // The readback has to come before the target goes back to the pool, where another user
        // could take it and overwrite its contents.
        result = device.ReadbackImage(image, 0, 0, image.GetWidth(), image.GetHeight(), 0, 0);
    }
    device.SetSRGBWrite(savedSRGB);
    pool.ReleaseTempBuffer(target);
    if (beganFrame)
        device.EndFrame();
    // Turns A R G B bytes into R G B A in place. For example 255, 10, 20, 30 becomes 10, 20, 30,
    // 255; the first byte is saved because the shift overwrites it.
    if (swizzle)
        for (int y = 0; y < image.GetHeight(); ++y)
        {
            uint8_t* row = image.GetImageData() + size_t(y) * size_t(image.GetRowBytes());
            for (int x = 0; x < image.GetWidth(); ++x)
            {
                uint8_t* t = row + size_t(x) * 4;
                const uint8_t a = t[0];
                t[0] = t[1];
                t[1] = t[2];
                t[2] = t[3];
                t[3] = a;
            }
        }
    // The back buffer becomes active, not the target that was active on entry. A caller that was
    // drawing elsewhere must set its own target again.
    RenderTexture::SetBackBufferActive();
    return result;
}

// The created check comes first so that the device is not fetched before it exists. A null
// renderer counts as unusable because it draws nothing to read back.
bool HasUsableDevice()
{
    return IsGfxDeviceCreated() && GetGfxDevice().GetRenderer() != kGfxRendererNull;
}
}  // namespace

bool MetaPassDrawsEmission(uint32_t flags, uint32_t lightmapFlags)
{
    // Lightmap flags 1 pass for realtime emission, 2 for baked and 3 for either; with bit 4 added,
    // as in 5 or 6, both tests fail. Pass flags without an emission bit draw nothing.
    return ((flags & kMetaRealtimeEmission) != 0 && (lightmapFlags & 5u) == 1u) || ((flags & kMetaBakedEmission) != 0 && (lightmapFlags & 6u) == 2u);
}

int FindMetaPass(const Material& material)
{
    const Shader* shader = material.GetShader();
    const ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return -1;
    const size_t sub = shader->GetActiveSubShaderIndex();
    if (sub >= parsed->subShaders.size() || parsed->subShaders[sub] == nullptr)
        return -1;
    const std::vector<ParsedPass*>& passes = parsed->subShaders[sub]->passes;
    // Counts down with an unsigned index: three passes are tried as 2, 1, 0, and an empty list
    // skips the loop and gives -1.
    for (size_t i = passes.size(); i-- > 0;)
        if (passes[i] != nullptr && passes[i]->lightMode == kMetaLightMode)
            return int(i);
    return -1;
}

// Sets the global meta properties, then draws each entry's submeshes. The active target and the
// view and projection matrices must already be set. Entries that cannot be drawn are skipped, so
// one bad object does not stop the rest.
void RenderMetaPass(uint32_t flags, const std::vector<AlbedoRenderEntry>& entries, int mode)
{
    GfxDevice& device = GetGfxDevice();
    // The material of surfaces whose own has no meta pass, found when the
    // first such surface needs it.
    bool haveDefault = false;
    Material* defaultMaterial = nullptr;
    int defaultPass = -1, defaultSubShader = 0;
    // Tries the renderer default first, then the general default material. The flag is set before
    // the search, so a failed search is not repeated for each surface. The material can be
    // non-null while the pass is still -1, which is why both are tested before drawing.
    auto findDefault = [&] {
        if (haveDefault)
            return;
        haveDefault = true;
        defaultMaterial = Material::GetDefaultMaterialForRenderer();
        defaultPass = defaultMaterial != nullptr ? FindMetaPass(*defaultMaterial) : -1;
        if (defaultPass == -1)
        {
            defaultMaterial = Material::GetDefaultMaterial();
            defaultPass = defaultMaterial != nullptr ? FindMetaPass(*defaultMaterial) : -1;
        }
        defaultSubShader = defaultMaterial != nullptr ? ActiveSubShader(*defaultMaterial) : 0;
    };

    const MetaNames& names = Names();
    if ((flags & kMetaFirstVertexControl) != 0)
        SetGlobalVector(names.vertexControl, 1, 0, 0, 0);
    else
        SetGlobalVector(names.vertexControl, 0, 1, 0, 0);
    // The two components are independent: mode 0 switches albedo on even without its flag, and an
    // emission flag switches the second one on in either mode.
    const float x = ((flags & kMetaAlbedo) != 0 || mode == 0) ? 1.0f : 0.0f;
    const float y = (flags & (kMetaRealtimeEmission | kMetaBakedEmission)) != 0 ? 1.0f : 0.0f;
    SetGlobalVector(names.fragmentControl, x, y, 0, 0);
    // The shader gets the reciprocal: a boost of 2 is passed as 0.5.
    const float boost = 1.0f / AlbedoBoost();
    SetGlobalVector(names.oneOverBoost, boost, boost, boost, boost);
    SetGlobalVector(names.maxOutput, 0.97f, 0.97f, 0.97f, 0.97f);
    const float linear = GetActiveColorSpace() == 1 ? 1.0f : 0.0f;
    SetGlobalVector(names.linearSpace, linear, linear, linear, linear);

    for (const AlbedoRenderEntry& entry : entries)
    {
        Matrix4x4f world;
        world.SetIdentity();
        std::vector<MaterialSlot> slots;
        Mesh* mesh = nullptr;
        const ShaderPropertySheet* custom = nullptr;
        Object* object = InstanceIDToObject(entry.instanceID);
        // An exact type match, so a destroyed object or another kind of renderer leaves the
        // pointer null and the entry is skipped below.
        MeshRenderer* renderer = object != nullptr && object->GetType() == TypeOf<MeshRenderer>() ? static_cast<MeshRenderer*>(object) : nullptr;
        if (renderer != nullptr)
        {
            world = renderer->GetRenderingLocalToWorldMatrix();
            const int first = renderer->GetStaticBatchFirstSubMesh(), count = renderer->GetStaticBatchSubMeshCount();
            for (uint32_t i = 0; i < renderer->GetMaterialCount(); ++i)
            {
                // Materials beyond the batch's submesh count draw the last submesh again. With
                // first 5, count 2 and three materials, the submeshes are 5, 6 and 6. A count of 0
                // means no limit, and the material index is used directly.
                const int subset = (int(i) < count || count == 0) ? int(i) : count - 1;
                slots.push_back({ dynamic_cast<Material*>(InstanceIDToObject(renderer->GetMaterial(i))), first + subset });
            }
            mesh = renderer->GetCachedMesh();
            custom = renderer->GetCustomProperties();
        }
        if (mesh == nullptr || slots.empty())
            continue;
        SetLightmapTransforms(device, entry.lightmapST);
        for (const MaterialSlot& slot : slots)
        {
            Material* material = slot.material;
            // A null material or one without a shader yields -1 and takes the same fallback as a
            // shader that has no meta pass.
            int pass = material != nullptr && material->GetShader() != nullptr ? FindMetaPass(*material) : -1;
            int subShader = material != nullptr ? ActiveSubShader(*material) : 0;
            if (pass == -1)
            {
                findDefault();
                material = defaultMaterial;
                pass = defaultPass;
                subShader = defaultSubShader;
            }
            if (material == nullptr || pass == -1)
            {
                // Names the surface's own material, not the default that was tried in its place.
                PrintConsole("GI: material '%s' does not have Meta pass, and could not find default material. Object '%s' will not be affecting GI.\n",
                    slot.material != nullptr ? slot.material->GetName() : "N/A", NameOfObject(entry.instanceID));
                continue;
            }
            // After a fallback these are the default material's flags, not those of the surface's
            // own material. Albedo draws are not filtered.
            if (mode == 1 && !MetaPassDrawsEmission(flags, material->GetLightmapFlags()))
                continue;
            // Yields the vertex channels the draw needs, or -1 when the pass could not be set up;
            // that value must not reach the draw as a channel mask.
            const int channels = material->SetPass(pass, GetDefaultPassContext(), subShader);
            if (channels == -1)
            {
                DebugStringToFile(Format("GI: Setting up material '%s' failed. Does your shader have compilation errors? Object '%s' will not be affecting GI.",
                                      material->GetName(), NameOfObject(entry.instanceID))
                                      .c_str(),
                    0, __FILE__, __LINE__, kError, entry.instanceID);
                continue;
            }
            // The renderer's own property overrides go in after the pass is set and before the
            // draw.
            if (custom != nullptr)
                device.ApplyShaderPropertiesCopied(*custom);
            DrawMeshWithCurrentPass(uint32_t(channels), *mesh, slot.subMesh, world, ComputeCommandTransformType(world));
        }
    }
    // Global properties outlive this call, so both controls are zeroed to keep later draws from
    // seeing meta settings.
    SetGlobalVector(names.vertexControl, 0, 0, 0, 0);
    SetGlobalVector(names.fragmentControl, 0, 0, 0, 0);
}

// Logs an error when there is no usable device, unlike RenderEmissive. Without postProcess the
// downsample count, dilation passes and chart map are ignored, and the destination must hold the
// full width x height x 4 bytes.
bool RenderAlbedo(int width, int height, const std::vector<AlbedoRenderEntry>& entries, void* destination, int downsampleCount,
    int dilationPasses, uint32_t flags, bool postProcess, const int32_t* chartIndexMap)
{
    if (!HasUsableDevice())
    {
        ErrorString("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    const bool half = (flags & (kMetaRealtimeEmission | kMetaBakedEmission)) != 0;
    Image image(width, height, half ? kTexFormatRGBAHalf : kTexFormatARGB32, kMemTempAlloc);
    if (!RenderMetaPassToImage(0, entries, flags, image, true))
        return false;
    if (postProcess)
        DilateAndDownsampleRGBA8(image.GetImageData(), width, height, downsampleCount, dilationPasses, static_cast<uint8_t*>(destination),
            chartIndexMap);
    else
        std::memcpy(destination, image.GetImageData(), size_t(width) * size_t(height) * 4);
    return true;
}

// Fails silently without a device. The image is read back in R G B A order already, so no swizzle
// is asked for. Without postProcess the destination needs 8 bytes a texel: 128 bytes for a 4 x 4
// image.
bool RenderEmissive(int width, int height, const std::vector<AlbedoRenderEntry>& entries, void* destination, int downsampleCount,
    int dilationPasses, uint32_t flags, bool postProcess, const int32_t* chartIndexMap)
{
    if (!HasUsableDevice())
        return false;
    Image image(width, height, kTexFormatRGBAHalf, kMemTempAlloc);
    if (!RenderMetaPassToImage(1, entries, flags, image, false))
        return false;
    if (postProcess)
        DilateAndDownsampleRGBAHalf(reinterpret_cast<const uint16_t*>(image.GetImageData()), width, height, downsampleCount, dilationPasses,
            static_cast<uint16_t*>(destination), chartIndexMap);
    else
        std::memcpy(destination, image.GetImageData(), size_t(width) * size_t(height) * 8);
    return true;
}
