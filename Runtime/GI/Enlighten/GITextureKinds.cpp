/*
 * Maps a texture kind to its format record, works out how large a system's diagnostic image is,
 * and fills buffers with its texels. Both fill functions follow one sequence: size the image, find
 * the system in the scene mapping, zero the buffer, then either call the caller's atlas reader at
 * the system's atlas offset or take data held by the runtime manager. The manager turns a system's
 * GUID into a hash first, and a zero hash counts as no data. The input point image also involves
 * the solver: it queues a copy and blocks until that copy is made.
 */
#include "Runtime/GI/Enlighten/GITextureKinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/Camera/EnlightenSceneMapping.h"
#include "Runtime/GI/Enlighten/SortedKeyArray.h"
#include "Runtime/Graphics/HalfFloat.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/Strings/Format.h"

bool GetGITextureKindInfo(int kind, bool sharedExponentSampling, GITextureKindInfo& out)
{
    // Reset first, so a reused out carries nothing over from an earlier kind and the default case
    // leaves the plain description behind.
    out = GITextureKindInfo();
    // Sets each field and returns true, so a case is one return statement and cannot leave a field
    // out.
    auto set = [&out](const char* suffix, int format, int lightmapFormat, int colorSpace, uint32_t flags, bool point) {
        out.suffix = suffix;
        out.format = format;
        out.lightmapFormat = lightmapFormat;
        out.colorSpace = colorSpace;
        out.creationFlags = flags;
        out.pointFilter = point;
        return true;
    };
    switch (kind)
    {
        case kGITextureCharting: return set(" Charting", 4, 0, 1, 0, true);
        case kGITextureAlbedo: return set(" Albedo", 4, 0, 1, 0, true);
        case kGITextureEmissive: return set(" Emissive fp16", 17, 0, 0, 0, true);
        case kGITextureIrradiance:
            // The two encodings differ in the lightmap format as well as the pixel format: RGBM
            // texels need decoding when sampled and carry 9, shared-exponent texels carry 0.
            // Change the two values together.
            return sharedExponentSampling ? set(" Irradiance RGB9e5", 22, 0, 0, 0, false) : set(" Irradiance RGBM", 4, 9, 0, 0, false);
        case kGITextureDirectionality: return set(" Realtime Directionality", 4, 0, 0, 0, false);
        case kGITextureBaked: return set(" Baked", 4, 2, 1, 0x20, false);
        case kGITextureBakedDirectionality: return set(" Baked Dir", 4, 0, 1, 0x20, false);
        case kGITextureInputWorkspace: return set(" Input Workspace", 4, 0, 1, 0, true);
        case kGITextureBakedAlbedo: return set(" Baked Albedo", 5, 0, 1, 0, true);
        case kGITextureBakedEmissive: return set(" Baked Emissive fp16", 17, 0, 0, 0, true);
        case kGITextureBakedCharting: return set(" Baked Charting", 4, 0, 1, 0, true);
        case kGITextureBakedTexelValidity: return set(" Baked Texel Validity", 4, 0, 1, 0, true);
        case kGITextureBakedUVOverlap: return set(" Baked UV Overlap", 4, 0, 1, 0, true);
        case kGITextureBakedLightmapCulling: return set(" Baked Lightmap Culling", 4, 0, 1, 0, true);
        default: return false;
    }
}

core::string GetGITextureName(int width, int height, const GITextureKindInfo& info)
{
    // The suffix brings its own leading space: a 64 by 32 albedo texture becomes "Zeruz GI (64x32)
    // Albedo".
    return Format("Zeruz GI (%dx%d)%s", width, height, info.suffix);
}

bool IsStaticUVGITextureKind(int kind)
{
    // Kind 7 is left out because its texels follow input point order, not lightmap UVs. The range
    // takes in 8, which has no enumerator.
    return kind == 5 || kind == 6 || (kind >= 8 && kind <= 14);
}

bool GetInputWorkspaceTextureSize(int32_t pointCount, int32_t& width, int32_t& height)
{
    if (pointCount <= 0)
        return false;
    // The root is cut to a whole number and the height makes up the rest. For 10 points the width
    // is 3 and the height int(3.33 + 1) = 4, so 12 texels hold them. A perfect square gets a spare
    // row: 9 points give 3 by 4.
    width = std::max(1, int32_t(std::sqrt(double(pointCount))));
    height = int32_t(float(pointCount) / float(width) + 1.0f);
    return true;
}

bool GetSystemTextureSize(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int kind, int32_t& width, int32_t& height)
{
    // This kind is handled first because its size comes from the number of input points in the
    // workspace; it needs no radiosity data, unlike the kinds below.
    if (kind == kGITextureInputWorkspace)
    {
        const Enlighten::InputWorkspace* workspace = nullptr;
        const Hash128 hash = manager.GetSystemHash(system);
        if (hash.IsZero() || !manager.FindInputWorkspace(hash, workspace) || workspace == nullptr)
            return false;
        return GetInputWorkspaceTextureSize(Enlighten::GetNumberOfPointsInInputWorkspace(workspace), width, height);
    }
    // The baked kinds stop here: they have no per-system size.
    if (kind != kGITextureCharting && kind != kGITextureAlbedo && kind != kGITextureEmissive && kind != kGITextureIrradiance &&
        kind != kGITextureDirectionality)
        return false;
    const Hash128 hash = manager.GetSystemHash(system);
    RadiosityData* data = hash.IsZero() ? nullptr : manager.GetDataStore().FindRadiosityData(hash);
    if (data == nullptr || data->systemCore == nullptr)
        return false;
    if (kind == kGITextureAlbedo || kind == kGITextureEmissive)
    {
        // Albedo and emission are optional parts of the radiosity data, so the buffer itself must
        // exist before a size is reported. They share size selector 1, while charting, irradiance
        // and directionality use selector 0.
        if ((kind == kGITextureAlbedo ? data->albedoTextureData : data->emissiveTextureData) == nullptr)
            return false;
        return Enlighten::GetTextureSize(data->systemCore, 1, width, height);
    }
    return Enlighten::GetTextureSize(data->systemCore, 0, width, height);
}

void FitSystemTextureView(int textureWidth, int textureHeight, int screenWidth, int screenHeight, float fraction, int& width, int& height)
{
    width = textureWidth;
    height = textureHeight;
    if (fraction <= 0.0f || textureWidth <= 0)
        return;
    // The height is fitted first and the width follows from it, which keeps the aspect when the
    // screen height is the limit. A 64 by 32 texture on a 1920 by 1080 screen at fraction 1 has
    // aspect 0.5: the fitted width 1910 gives height 955, under the limit of 1070, and the width
    // becomes 1910. A square texture hits that limit and becomes 1070 by 1070.
    const float aspect = float(textureHeight) / float(textureWidth);
    const int fittedWidth = int((float(screenWidth) - 10.0f + 0.5f) * fraction);
    const int fittedHeight = int((float(screenHeight) - 10.0f + 0.5f) * fraction);
    height = std::min(int(aspect * float(fittedWidth)), fittedHeight);
    width = int(float(height) / aspect);
}

namespace
{
bool CopyInputWorkspaceLighting(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, uint32_t* destination, size_t texelCount)
{
    HLRTManager* solver = manager.GetUpdateManager();
    const Hash128 hash = manager.GetSystemHash(system);
    const Enlighten::InputWorkspace* workspace = nullptr;
    if (solver == nullptr || hash.IsZero() || !manager.FindInputWorkspace(hash, workspace) || workspace == nullptr)
        return false;
    // The solver threads own the live buffer: read a copy made in queue
    // order, once everything before it ran.
    void* copy = nullptr;
    Enlighten::CopyInputLightingBufferInfo request;
    request.m_SystemId = system;
    // The command writes its result through this pointer into a local variable, so this function
    // must not return before the command has run.
    request.m_Result = &copy;
    solver->EnqueueCommand(Enlighten::WorkerFunctionParameterCommand<Enlighten::CopyInputLightingBufferInfo>(
        &Enlighten::UpdateManagerWorker::CopyInputLightingBuffer, request));
    solver->FlushAndWait();
    const int32_t points = Enlighten::GetNumberOfPointsInInputWorkspace(workspace);
    // Points whose lookup fails are skipped below, and texels past the last point are never
    // visited; both keep this zero.
    std::fill(destination, destination + texelCount, 0u);
    // Bounded by both counts: a destination smaller than the point count gets the first points
    // only.
    for (int32_t i = 0; i < points && size_t(i) < texelCount; ++i)
    {
        Enlighten::InputWorkspaceLitDebugPoint point {};
        if (!Enlighten::GetInputWorkspaceLitDebugPoint(workspace, &point, i, copy))
            continue;
        const ColorRGBA32 c = ColorRGBA32::FromColorRGBAf(ColorRGBAf(point.value[0], point.value[1], point.value[2], 1.0f));
        std::memcpy(destination + i, &c, sizeof(uint32_t));
    }
    // The copy belongs to this function once the command has run, and goes back to the kit's
    // allocator.
    if (copy != nullptr)
        Geo::GeoFree(copy, "inputBuffer");
    return true;
}

// Gives a pointer into the mapping's own array, valid only while that array is left unchanged.
// Null means the system is not in the mapping.
const EnlightenSystemInformation* FindMappedSystem(const EnlightenSceneMapping& mapping, const Geo::GeoGuid& system)
{
    for (const EnlightenSystemInformation& s : mapping.m_Systems)
        if (ToKey(s.inputSystemHash) == ToKey(system))
            return &s;
    return nullptr;
}
}  // namespace

bool CopySystemTextureData(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int kind, uint32_t* destination, size_t texelCount)
{
    if (kind == kGITextureInputWorkspace)
        return CopyInputWorkspaceLighting(manager, system, destination, texelCount);
    if (kind != kGITextureAlbedo && kind != kGITextureEmissive)
        return false;
    const Hash128 hash = manager.GetSystemHash(system);
    RadiosityData* data = hash.IsZero() ? nullptr : manager.GetDataStore().FindRadiosityData(hash);
    if (data == nullptr || data->systemCore == nullptr)
        return false;
    const void* texels = kind == kGITextureAlbedo ? data->albedoTextureData : data->emissiveTextureData;
    int32_t width = 0, height = 0;
    if (texels == nullptr || !Enlighten::GetTextureSize(data->systemCore, 1, width, height))
        return false;
    // The texel count comes from the system core, not from the caller, so it is checked against
    // the destination before the copy. A buffer that is too small gets nothing at all, not a
    // partial image.
    const size_t count = size_t(width) * size_t(height);
    if (count > texelCount)
        return false;
    std::memcpy(destination, texels, count * sizeof(uint32_t));
    return true;
}

int FillSystemTexture(EnlightenRuntimeManager& manager, const EnlightenSceneMapping& mapping, int kind, const Geo::GeoGuid& system,
    const GISourcePixels* source, std::vector<uint32_t>& texels, int32_t& width, int32_t& height)
{
    // The checks run from size to mapping to source, and the first failure decides the answer. A
    // system with no size answers kGIFillNoSize even if the mapping lacks it too.
    if (!GetSystemTextureSize(manager, system, kind, width, height))
        return kGIFillNoSize;
    const EnlightenSystemInformation* info = FindMappedSystem(mapping, system);
    if (info == nullptr)
        return kGIFillNotInMapping;
    texels.assign(size_t(width) * size_t(height), 0u);
    if (kind == kGITextureIrradiance || kind == kGITextureDirectionality)
    {
        if (source == nullptr || source->read == nullptr)
            return kGIFillNoSource;
        // The atlas is shared by many systems, so the rectangle starts at this system's offset in
        // it. A failed read gives the same answer as a missing source.
        if (!source->read(info->atlasOffsetX, info->atlasOffsetY, width, height, texels.data(), source->user))
            return kGIFillNoSource;
        return kGIFillDone;
    }
    // A charting request gets this far, since it has a size, but the copy refuses the kind and the
    // answer is kGIFillCopyFailed.
    if (!CopySystemTextureData(manager, system, kind, texels.data(), texels.size()))
        return kGIFillCopyFailed;
    return kGIFillDone;
}

int FillSystemTextureFloat(EnlightenRuntimeManager& manager, const EnlightenSceneMapping& mapping, int kind, const Geo::GeoGuid& system,
    const GISourceColours* source, std::vector<float>& colours, int32_t& width, int32_t& height)
{
    if (!GetSystemTextureSize(manager, system, kind, width, height))
        return kGIFillNoSize;
    const EnlightenSystemInformation* info = FindMappedSystem(mapping, system);
    if (info == nullptr)
        return kGIFillNotInMapping;
    colours.assign(size_t(width) * size_t(height) * 4, 0.0f);
    if (kind == kGITextureIrradiance)
    {
        if (source == nullptr || source->read == nullptr || !source->read(info->atlasOffsetX, info->atlasOffsetY, width, height, colours.data(), source->user))
            return kGIFillNoSource;
        return kGIFillDone;
    }
    if (kind != kGITextureEmissive)
        return kGIFillCopyFailed;
    const Hash128 hash = manager.GetSystemHash(system);
    RadiosityData* data = hash.IsZero() ? nullptr : manager.GetDataStore().FindRadiosityData(hash);
    int32_t w = 0, h = 0;
    if (data == nullptr || data->systemCore == nullptr || data->emissiveTextureData == nullptr || !Enlighten::GetTextureSize(data->systemCore, 1, w, h))
        return kGIFillCopyFailed;
    const uint16_t* halves = static_cast<const uint16_t*>(data->emissiveTextureData);
    // The smaller of the two texel counts bounds the loop, so neither buffer is overrun if the
    // sizes differ. Four halves make a texel: a 2 by 2 image converts 16 values.
    const size_t count = std::min(size_t(w) * size_t(h), size_t(width) * size_t(height));
    for (size_t i = 0; i < count * 4; ++i)
        colours[i] = HalfToFloat(halves[i]);
    return kGIFillDone;
}
