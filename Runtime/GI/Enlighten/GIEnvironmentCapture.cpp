/*
 * Draws the render settings' sky into one small target, face by face, and turns each readback into
 * floats for the caller's array. CaptureSettingsSkybox and ComputeSettingsSkyboxEnvironmentHash
 * start from the same material, sun direction and ambient intensity, so the hash follows what the
 * capture draws. The drawing borrows the shared device: frame, render target, viewport, backface
 * mode and matrices are in play, and the order in which they are saved and put back matters. Each
 * face goes through clear, draw, readback, row flip and conversion before the next one reuses the
 * target.
 */
#include "Runtime/GI/Enlighten/GIEnvironmentCapture.h"

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GI/Enlighten/GIInputHashes.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Four 16-bit floats, and its use as a render target.
constexpr int kHalfColourGraphicsFormat = 48;
constexpr uint32_t kRenderUsage = 3;

// Right and up of each face (+X, -X, +Y, -Y, +Z, -Z); each looks along its
// own axis.
const float kFaceAxes[6][3][3] = {
    { { 0, 0, -1 }, { 0, -1, 0 }, { 1, 0, 0 } },  { { 0, 0, 1 }, { 0, -1, 0 }, { -1, 0, 0 } }, { { 1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 } },
    { { 1, 0, 0 }, { 0, 0, -1 }, { 0, -1, 0 } }, { { 1, 0, 0 }, { 0, -1, 0 }, { 0, 0, 1 } },  { { -1, 0, 0 }, { 0, -1, 0 }, { 0, 0, -1 } },
};
// The pass of a six-pass sky (front, back, left, right, up, down) that each
// cube face looks at.
const int kSkyPassOfFace[6] = { 2, 3, 4, 5, 0, 1 };

// The rows are right, up and negated forward, so what lies ahead gets a negative view z: for face
// 0 the point (5, 0, 0) ends at z = -5. The translation stays zero, which keeps the eye at the
// origin.
Matrix4x4f FaceView(int face)
{
    Matrix4x4f m;
    m.SetIdentity();
    const float(*axes)[3] = kFaceAxes[face];
    for (int c = 0; c < 3; ++c)
    {
        m.Get(0, c) = axes[0][c];
        m.Get(1, c) = axes[1][c];
        m.Get(2, c) = -axes[2][c];
    }
    return m;
}

// A name that is not a built-in vector is skipped silently. The changed mark goes with every write
// to the store.
void SetBuiltinVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    int index = -1;
    if (!FindBuiltinVectorName(name, &index) || index < 0 || index >= kBuiltinVectorCount)
        return;
    BuiltinValueStore& store = device.GetBuiltinValues();
    store.GetVector(index) = ShaderVector4f{ x, y, z, w };
    store.changed = 1;
}

// Swaps rows from the outside inwards through a one-row buffer; with 5 rows it swaps 0 with 4 and
// 1 with 3 and leaves row 2 alone.
void FlipRows(ImageReference& image)
{
    const size_t rowBytes = size_t(image.GetRowBytes());
    std::vector<uint8_t> row(rowBytes);
    uint8_t* data = image.GetImageData();
    for (int y = 0, z = image.GetHeight() - 1; y < z; ++y, --z)
    {
        std::memcpy(row.data(), data + size_t(y) * rowBytes, rowBytes);
        std::memcpy(data + size_t(y) * rowBytes, data + size_t(z) * rowBytes, rowBytes);
        std::memcpy(data + size_t(z) * rowBytes, row.data(), rowBytes);
    }
}

// Null also when the ID resolves to something other than a Material. A non-null result implies
// non-null settings, which both callers rely on before reading the settings.
Material* SettingsSkybox(RenderSettings* settings)
{
    if (settings == nullptr || settings->m_SkyboxMaterial.m_InstanceID == 0)
        return nullptr;
    return dynamic_cast<Material*>(Object::IDToPointer(settings->m_SkyboxMaterial.m_InstanceID));
}

// The callback ComputeMaterialHash uses through GIMaterialHashContext. On false nothing has been
// written to out, so the caller must not read it.
bool TextureSampling(int32_t reference, int32_t out[4], void*)
{
    const Texture* texture = reference != 0 ? dynamic_cast<Texture*>(Object::IDToPointer(reference)) : nullptr;
    if (texture == nullptr)
        return false;
    const GLTextureSettings& s = texture->GetSettings();
    out[0] = s.m_WrapU;
    out[1] = s.m_WrapV;
    out[2] = s.m_WrapW;
    out[3] = s.m_FilterMode;
    return true;
}

// The colour is computed only because the call returns both values. Hash and drawing both take the
// direction from here, so they agree on the sun.
Vector3f SunDirection(const RenderSettings& settings)
{
    ColorRGBAf colour;
    Vector3f direction;
    GetSkyLightValues(settings, ~uint64_t(0), colour, direction);
    return direction;
}
}  // namespace

void ConvertEnvironmentFace(float* destination, float scale, const ImageReference& image, int face, bool linearize)
{
    const int format = image.GetFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatARGBFloat)
        return;
    const int w = image.GetWidth(), h = image.GetHeight();
    // Faces lie one after another, four floats a texel: with 16 x 16 faces, face 2 starts at float
    // 2 * 16 * 16 * 4 = 2048. Nothing checks the size of destination.
    float* out = destination + size_t(face) * size_t(w) * size_t(h) * 4;
    for (int y = 0; y < h; ++y)
    {
        const uint8_t* row = image.GetImageData() + size_t(y) * size_t(image.GetRowBytes());
        for (int x = 0; x < w; ++x, out += 4)
        {
            // Alpha is the first channel of a texel, so colour starts one channel in: at byte 1
            // for 8-bit texels, at byte 4 for float ones.
            for (int c = 0; c < 3; ++c)
            {
                float v;
                if (format == kTexFormatARGB32)
                    v = float(row[size_t(x) * 4 + 1 + size_t(c)]) / 255.0f;
                else
                    std::memcpy(&v, row + size_t(x) * 16 + 4 * (1 + size_t(c)), sizeof(float));
                // Both forms scale the gamma value, not the linear one. A linear 1 at scale 0.5
                // becomes gamma 0.5, which is roughly 0.2 in linear under the sRGB curve.
                out[c] = linearize ? GammaToLinearSpace(scale * v) : GammaToLinearSpace(scale * LinearToGammaSpace(v));
            }
            out[3] = 1.0f;
        }
    }
}

bool RenderSkyIntoCubemap(Material& sky, int n, float scale, float* destination)
{
    if (destination == nullptr || n <= 0 || !IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    if (device.GetRenderer() == kGfxRendererNull)
        return false;
    // A frame is begun only when none is open, and each exit after this point ends it only in that
    // case.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    RenderBufferManager::Textures& pool = GetRenderBufferManager().GetTextures();
    // Half floats read back as floats where they can be rendered, else
    // 8-bit colour.
    RenderTexture* target = nullptr;
    TextureFormat imageFormat = kTexFormatARGB32;
    if (GetGraphicsCaps().IsFormatSupported(kHalfColourGraphicsFormat, kRenderUsage))
    {
        target = pool.GetTempBufferSized(n, n, 2, kRTFormatARGBHalf, 0, 0, 1, 0);
        imageFormat = kTexFormatARGBFloat;
    }
    // Reached both when half floats cannot be rendered and when that target could not be had. The
    // image format has to go back to 8-bit along with the target.
    if (target == nullptr)
    {
        target = pool.GetTempBufferSized(n, n, 2, kRTFormatARGB32, 0, 0, 1, 0);
        imageFormat = kTexFormatARGB32;
    }
    if (target == nullptr)
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }
    // Decides how ConvertEnvironmentFace reads the channels: as gamma values here, or as linear
    // ones when the target is not sRGB and the active colour space is 1.
    const bool linearize = (target->GetRenderTextureDesc().flags & kRTFlagSRGB) != 0 || GetActiveColorSpace() != 1;
    const bool savedBackface = device.GetUserBackfaceMode();
    // The capture may run while a texture is the target: it gets it back.
    RenderTexture* savedTarget = RenderTexture::GetActive(0);
    const RectInt savedViewport = device.GetViewport();
    bool result = true;
    {
        // Lives in its own block so that its destructor runs before the target and viewport are
        // put back below.
        DeviceMVPMatricesState savedMatrices(device);
        RenderTexture::SetActive(target, 0, -1, 0, 0);
        device.SetUserBackfaceMode(true);
        Matrix4x4f projection, identity;
        // At 90 degrees and aspect 1 a face is as wide as twice its distance, so six of them cover
        // every direction without gap or overlap.
        projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
        identity.SetIdentity();
        device.SetInvertProjectionMatrix(false);
        device.SetProjectionMatrix(projection);
        device.SetWorldMatrix(identity);
        RenderSettings* settings = GetRenderSettings();
        const Vector3f sun = settings != nullptr ? SunDirection(*settings) : Vector3f(0, 0, -1);
        SetBuiltinVector(device, "_WorldSpaceLightPos0", sun.x, sun.y, sun.z, 0.0f);
        // With a black light colour, a sky shader that multiplies its sun by it adds nothing for
        // it.
        SetBuiltinVector(device, "_LightColor0", 0, 0, 0, 0);
        const bool sixPasses = sky.GetPassCount() == 6;
        Image image(n, n, imageFormat, kMemTempAlloc);
        for (int face = 0; face < 6 && result; ++face)
        {
            device.SetViewMatrix(FaceView(face));
            // All faces share one target, so colour and depth of the previous face must go first.
            device.Clear(7, GfxColor(0, 0, 0, 0), 1.0f, 0);
            if (sixPasses)
                DrawSkyboxFace(sky, kSkyPassOfFace[face]);
            else
                DrawSkyboxSphere(sky);
            // On failure the faces before this one are already in destination, so after a false
            // result its contents are incomplete.
            if (!device.ReadbackImage(image, 0, 0, n, n, 0, 0))
            {
                result = false;
                break;
            }
            // The conversion copies rows in image order, so they have to run top first before it.
            if (!GetGraphicsCaps().readbackRowsTopFirst)
                FlipRows(image);
            ConvertEnvironmentFace(destination, scale, image, face, linearize);
        }
    }
    device.SetUserBackfaceMode(savedBackface);
    // The viewport follows the target because binding a target can set a viewport of its own. The
    // temporary buffer is released only once it is no longer active.
    RenderTexture::SetActive(savedTarget);
    device.SetViewport(savedViewport);
    pool.ReleaseTempBuffer(target);
    if (beganFrame)
        device.EndFrame();
    return result;
}

bool ComputeSettingsSkyboxEnvironmentHash(Hash128& out)
{
    RenderSettings* settings = GetRenderSettings();
    Material* sky = SettingsSkybox(settings);
    if (sky == nullptr)
        return false;
    const Vector3f sun = SunDirection(*settings);
    const float direction[3] = { sun.x, sun.y, sun.z };
    GIMaterialHashContext context;
    context.textureSampling = &TextureSampling;
    context.activeColorSpace = GetActiveColorSpace();
    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const SharedLightmapSettingsData* shared = lightmaps != nullptr ? lightmaps->GetSharedData() : nullptr;
    // Without shared lightmap settings, or with a value that is not above zero, the boost counts
    // as 1.
    context.albedoBoost = shared != nullptr && shared->m_GISettings.value3 > 0.0f ? shared->m_GISettings.value3 : 1.0f;
    // The face size is not hashed: captures at different n share one hash.
    out = ComputeSkyboxEnvironmentHash(ComputeSkyboxHash(sky, direction, context), settings->m_AmbientIntensity);
    return true;
}

bool CaptureSettingsSkybox(int n, float* destination)
{
    RenderSettings* settings = GetRenderSettings();
    Material* sky = SettingsSkybox(settings);
    // The null test comes first, since settings is only known to be valid once a sky was found.
    return sky != nullptr && RenderSkyIntoCubemap(*sky, n, settings->m_AmbientIntensity, destination);
}
