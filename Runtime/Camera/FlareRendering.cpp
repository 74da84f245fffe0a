/*
 * Draws one camera's lens flares in as few draws as their order allows. RenderFlares refreshes the
 * fades, turns every visible entry into a self-contained record, and splits the records into runs
 * of neighbours that share a texture. DrawFlareRun then writes a run's quads into the device's
 * dynamic vertex buffer and issues a single draw for them. Asset data comes through the installed
 * query, so until one is set every flare is skipped.
 */
#include <vector>

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
FlareAssetQuery s_FlareAssetQuery = nullptr;

struct FlareToDraw
{
    FlareDrawRecord record;
    int32_t texture;
};

MeshVertexFormat* FlareVertexFormat()
{
    ChannelInfo channels[kVertexChannelCount];
    // Offsets 0, 12 and 16 mirror FlareVertex: three floats, a packed colour, two floats. A change
    // to that struct has to be repeated here.
    channels[kVertexChannelPosition] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    channels[kVertexChannelColor] = ChannelInfo{0, 12, kVertexFormatUNorm8Color, 4};
    channels[kVertexChannelTexCoord0] = ChannelInfo{0, 16, kVertexFormatFloat, 2};
    return GetMeshVertexFormatManager().GetVertexFormat(channels);
}

// Draws flares [begin, end) with the texture of the first, so the caller must pass a range in
// which all textures are equal.
void DrawFlareRun(const std::vector<FlareToDraw>& flares, size_t begin, size_t end, Material& material)
{
    uint32_t elements = 0;
    for (size_t i = begin; i < end; ++i)
        elements += uint32_t(flares[i].record.elements.size());
    if (elements == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (!vbo.GetChunk(sizeof(FlareVertex), elements * 4, 2, elements * 6, 0, &vertexData, &indexData))
        return;
    FlareVertex* v = static_cast<FlareVertex*>(vertexData);
    uint16_t* ix = static_cast<uint16_t*>(indexData);
    uint32_t written = 0;
    for (size_t i = begin; i < end; ++i)
    {
        const FlareDrawRecord& r = flares[i].record;
        WriteFlareGeometry(r, v + written * 4, ix + written * 6);
        // Each flare's indices count from its own first vertex and are shifted to its place in the
        // chunk. After a flare of 3 elements, the next starts at vertex 12 and index 18, and its
        // index 0 becomes 12.
        for (size_t k = 0; k < r.elements.size() * 6; ++k)
            ix[written * 6 + k] = uint16_t(ix[written * 6 + k] + written * 4);
        written += uint32_t(r.elements.size());
    }
    vbo.ReleaseChunk(elements * 4, elements * 6);
    material.SetTexture(FastPropertyName("_FlareTexture"), flares[begin].texture);
    Shader* shader = material.GetShader();
    const int channels = material.SetPass(0, GetDefaultPassContext(), shader != nullptr ? int(shader->GetActiveSubShaderIndex()) : 0);
    if (channels != -1)
        if (MeshVertexFormat* format = FlareVertexFormat())
            vbo.DrawChunk(format->GetVertexDeclaration(device, uint32_t(channels)));
}
}  // namespace

void SetFlareAssetQuery(FlareAssetQuery query) { s_FlareAssetQuery = query; }

uint32_t RenderFlares(FlareManager& manager, Material* material, const FlareCameraView& view, const Matrix4x4f& viewMatrix, bool stereo,
                      float fogDensity, float nearClip)
{
    if (material == nullptr || manager.GetEntries().empty())
        return 0;
    // Must come before the fades are read, or this draw would use the values of an earlier update.
    manager.UpdateOcclusion(view);
    const std::vector<float>* fades = manager.GetFades(view.camera);
    if (fades == nullptr)
        return 0;
    Matrix4x4f inverse;
    Matrix4x4f::Invert3DAffine(viewMatrix, inverse);
    std::vector<FlareToDraw> flares;
    const bool linear = IsShaderColorSpaceLinear();
    for (size_t i = 0; i < manager.GetEntries().size(); ++i)
    {
        const FlareEntry& e = manager.GetEntries()[i];
        // The tests run in order, so the asset query is only asked about active entries with a
        // fade above zero. Written as a negated comparison, the fade test also rejects NaN.
        FlareAssetData asset;
        // Flares whose asset or texture cannot be had are skipped silently.
        if (e.active == 0 || !((*fades)[i] > 0.0f) || s_FlareAssetQuery == nullptr || !s_FlareAssetQuery(e.flareID, asset) ||
            asset.textureInstanceID == 0)
            continue;
        FlareToDraw f;
        f.texture = asset.textureInstanceID;
        FlareDrawRecord& r = f.record;
        r.view = viewMatrix;
        r.inverseView = inverse;
        r.brightness = e.brightness * (*fades)[i];
        r.color = e.color;
        r.textureLayout = asset.layout;
        r.useFog = asset.useFog && fogDensity > 0.0f ? 1 : 0;
        r.fogDensity = fogDensity;
        r.twiceNearClip = 2.0f * nearClip;
        r.directional = e.directional;
        r.position = e.position;
        r.stereo = stereo ? 1 : 0;
        r.linearColor = linear;
        r.halfTexelX = asset.halfTexelX;
        r.halfTexelY = asset.halfTexelY;
        r.elements = asset.elements;
        flares.push_back(std::move(f));
    }
    if (flares.empty())
        return 0;
    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState saved(device);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetWorldMatrix(identity);
    // The stereo flag in each record carries the same choice to WriteFlareGeometry, so the two
    // must stay in step.
    if (!stereo)
        device.SetViewMatrix(identity);
    uint32_t drawn = 0;
    size_t runStart = 0;
    // The loop runs one past the end to flush the last run. Textures A, A, B give [0,2) and [2,3);
    // A, B, A gives three runs, since the flares are not sorted.
    for (size_t i = 1; i <= flares.size(); ++i)
        if (i == flares.size() || flares[i].texture != flares[runStart].texture)
        {
            DrawFlareRun(flares, runStart, i, *material);
            runStart = i;
        }
    for (const FlareToDraw& f : flares)
        drawn += uint32_t(f.record.elements.size());
    return drawn;
}
