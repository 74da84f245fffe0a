/*
 * Keeps a grid of blended light-probe samples for each registered volume and publishes one render
 * record per volume. Each Update refits a volume's box, derives its resolution, re-samples it if
 * needed and then builds its record, in that order because each step reads the one before.
 * Re-sampling flips to the other texture of a pair, fills it on job workers and uploads it once
 * they have finished. The manager borrows the volumes but destroys their textures, so a volume has
 * to be removed before it goes away. One global manager, made and destroyed through the render
 * settings' class steps, also receives the probe-change callback.
 */
#include "Runtime/Camera/LightProbeProxyVolume.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/LightProbeContext.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Interfaces/IRealtimeGI.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
// Bounds the work and memory of a volume: at most 32 x 32 x 32 = 32768 probes, 512 jobs and a
// texture 128 texels wide.
constexpr int kProxyVolumeMaxResolution = 32;
constexpr unsigned kProxyVolumeProbesPerJob = 64;
constexpr int kProxyVolumeSHFormat = 20;  // four 32-bit float channels
constexpr uint32_t kProxyVolumeHideFlags = 61;
LightProbeProxyVolumeManager* s_ProxyVolumeManager = nullptr;

bool ProxyVolumesSupportedByDefault()
{
    return IsLightProbeProxyVolumeSupported();
}
// The graphics tier in force decides; without graphics settings no tier
// enables the volumes.
bool ProxyVolumesTierDefault()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().activeGraphicsTier).enableLPPV;
}
bool ProxyVolumesRealtimeDefault()
{
    return IsRealtimeGIForProxyVolumes();
}

// The callback carries no context, so it reaches the manager through the global pointer.
void MarkProxyVolumesDirtyOnProbeChange()
{
    if (s_ProxyVolumeManager != nullptr)
        s_ProxyVolumeManager->MarkAllDirty();
}

bool SameProxyBox(const AABB& a, const AABB& b)
{
    return a.center == b.center && a.extent == b.extent;
}

// Starts inverted, so the first point sets both lo and hi. While any is false the bounds are still
// infinite and must not be used.
struct ProxyBoxBuilder
{
    Vector3f lo = Vector3f(INFINITY, INFINITY, INFINITY), hi = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    bool any = false;
    void Add(const Vector3f& p)
    {
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
        any = true;
    }
};

bool ProxyRendererCounts(const ProxyVolumeRenderer& r)
{
    return r.active && r.lightProbeUsage == 2 && SqrMagnitude(r.localAABB.extent) > 1.1920929e-7f;
}

// The renderers' boxes in the volume's local space (mode 0) or in world
// space (mode 1).
ProxyBoxBuilder CollectProxyRendererBounds(const LightProbeProxyVolume& volume, bool world)
{
    // A transform without an inverse, such as one with zero scale, falls back to identity, which
    // leaves the local bounds in world coordinates instead of undefined ones.
    Matrix4x4f worldToLocal;
    if (!InvertMatrix4x4Full(volume.localToWorld, worldToLocal))
        worldToLocal.SetIdentity();
    ProxyBoxBuilder builder;
    for (const ProxyVolumeRenderer& r : volume.renderers)
    {
        if (!ProxyRendererCounts(r))
            continue;
        // The bits of corner choose the signs: 5 (binary 101) gives +x, -y, +z. All eight are
        // transformed because after a rotation any of them can be the outermost on an axis.
        for (int corner = 0; corner < 8; ++corner)
        {
            const Vector3f sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
            const Vector3f local = r.localAABB.center +
                                   Vector3f(sign.x * r.localAABB.extent.x, sign.y * r.localAABB.extent.y, sign.z * r.localAABB.extent.z);
            const Vector3f w = r.localToWorld.MultiplyPoint3(local);
            builder.Add(world ? w : worldToLocal.MultiplyPoint3(w));
        }
    }
    return builder;
}

// One probe's four texels: the three packed SH vectors and the occlusion.
void WriteProxyProbeTexels(float* pixels, const int res[3], int i, int j, int k, const float sh[27], const float occlusion[4])
{
    SphericalHarmonicsL2 packed;
    std::memcpy(packed.sh, sh, sizeof(packed.sh));
    // GetShaderConstants fills seven vectors; the grid stores just the first three.
    float v[7][4];
    packed.GetShaderConstants(v);
    const size_t row = (size_t(k) * size_t(res[1]) + size_t(j)) * size_t(4 * res[0]);
    for (int part = 0; part < 4; ++part)
    {
        float* texel = pixels + (row + size_t(part * res[0] + i)) * 4;
        const float* value = part < 3 ? v[part] : occlusion;
        for (int c = 0; c < 4; ++c)
            texel[c] = value[c];
    }
}

// One instance is shared by all jobs of a fill and only read by them. It lives on Resample's
// stack, so Resample must wait for the jobs before returning.
struct ProxyFillJob
{
    const LightProbeContext* probes;
    float* combined;
    float* realtime;
    int res[3];
    Matrix4x4f toWorld;
    bool transform;
    Vector3f boxMin, boxSize;
    int32_t startHint;
    unsigned probeCount;
};

// Job j fills probes 64j up to 64j + 63, cut at probeCount: with 125 probes, job 1 covers 64 to
// 124. The ranges don't overlap and each probe has its own texels, so the workers write without
// locks.
void ProxyFillJobRun(void* userData, unsigned jobIndex)
{
    const ProxyFillJob& job = *static_cast<const ProxyFillJob*>(userData);
    // Each job walks from the volume's starting cell and carries its hint
    // from probe to probe.
    LightProbeContext probes = *job.probes;
    int32_t hint = job.startHint;
    const unsigned first = jobIndex * kProxyVolumeProbesPerJob;
    const unsigned end = std::min(first + kProxyVolumeProbesPerJob, job.probeCount);
    for (unsigned n = first; n < end; ++n)
    {
        // x runs fastest, then y, then z. In a 4 x 4 x 4 grid n = 27 gives i = 3, j = 2, k = 1.
        const int i = int(n % unsigned(job.res[0]));
        const int j = int((n / unsigned(job.res[0])) % unsigned(job.res[1]));
        const int k = int(n / unsigned(job.res[0] * job.res[1]));
        const int idx[3] = {i, j, k};
        Vector3f p;
        // Samples sit at the texel centres: 4 probes over a box from 0 to 8 land at 1, 3, 5 and 7.
        for (int a = 0; a < 3; ++a)
            p[a] = job.boxMin[a] + (float(idx[a]) + 0.5f) / float(job.res[a]) * job.boxSize[a];
        if (job.transform)
            p = job.toWorld.MultiplyPoint3(p);
        LightProbeSampleResult result;
        // The return value can be ignored: on failure result stays invalid with singleProbe -1, so
        // the probe gets zero SH and occlusion 1.
        probes.GetTetrahedronWeights(p, hint, result);
        float sh[27], occlusion[4];
        probes.InterpolateOcclusion(result, occlusion);
        probes.InterpolateSH(result, kLightProbeCombined, sh);
        WriteProxyProbeTexels(job.combined, job.res, i, j, k, sh, occlusion);
        if (job.realtime != nullptr)
        {
            // sh can be reused since InterpolateSH clears it first. The realtime texture gets the
            // same occlusion texels as the combined one.
            probes.InterpolateSH(result, kLightProbeRealtime, sh);
            WriteProxyProbeTexels(job.realtime, job.res, i, j, k, sh, occlusion);
        }
    }
}

// Nothing to finish here: the thread that scheduled the jobs waits for them and does the upload
// itself.
void ProxyFillJobsDone(void*) {}

bool ProxyTextureFits(const Texture3D* texture, const int res[3])
{
    return texture != nullptr && texture->GetDataWidth() == 4 * res[0] && texture->GetDataHeight() == res[1] && texture->GetDataDepth() == res[2];
}

// Returns null when the storage can't be set up, so the slot stays empty and later code has to
// test it. The width is 4 x res[0] for the four blocks of WriteProxyProbeTexels.
Texture3D* CreateProxyTexture(const int res[3], const char* name)
{
    Texture3D* texture = static_cast<Texture3D*>(ProduceObjectOfClass<Texture3D>(kMemBaseObject, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    if (!texture->InitTexture(4 * res[0], res[1], res[2], TextureFormat(kProxyVolumeSHFormat), false))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    texture->SetHideFlags(kProxyVolumeHideFlags);
    texture->SetFilterMode(1);
    texture->SetWrapMode(1);
    return texture;
}

// Takes the slot by reference and nulls it, so the volume can't keep a pointer to a destroyed
// texture.
void DestroyProxyTexture(Texture3D*& texture)
{
    if (texture != nullptr)
        DestroySingleObject(texture);
    texture = nullptr;
}

// Both of a pair, made anew when either is missing or of another size.
void EnsureProxyTexturePair(Texture3D** pair, const int res[3], const char* name)
{
    // Both must fit because the buffers alternate: a stale partner would be filled at the wrong
    // size on the next flip.
    if (ProxyTextureFits(pair[0], res) && ProxyTextureFits(pair[1], res))
        return;
    DestroyProxyTexture(pair[0]);
    DestroyProxyTexture(pair[1]);
    pair[0] = CreateProxyTexture(res, name);
    pair[1] = CreateProxyTexture(res, name);
}
}

// Size 10 at density 0.5 gives 5.5, so n = 5 lies between 4 and 8 and becomes 4. Size 12 gives n =
// 6, a tie, and becomes 8.
int ComputeProxyVolumeAutomaticResolution(float size, float density)
{
    const float d = std::clamp(density, 0.01f, 1.0f);
    const float scaled = size * d + 0.5f;
    // Written as a negated comparison so that NaN also ends here with 1.
    if (!(scaled >= 2.0f))
        return 1;
    // Limited before the cast, since converting a huge or infinite float to int is undefined; the
    // final min still brings the result down to 32.
    const int n = int(std::min(scaled, 1e6f));
    int lower = 1;
    while (lower * 2 <= n)
        lower *= 2;
    const int upper = lower == n ? n : lower * 2;
    const int chosen = (n - lower) < (upper - n) ? lower : upper;
    return std::min(chosen, kProxyVolumeMaxResolution);
}

int ClampProxyVolumeCustomResolution(int value)
{
    const uint32_t v = uint32_t(value);
    if (v <= 1)
        return 1;
    return int(std::min<uint32_t>(v, kProxyVolumeMaxResolution));
}

bool IsLightProbeProxyVolumeSupported()
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return false;
    static const int kRenderers[] = {2, 13, 14, 16, 17, 18, 21, 22, 23};
    const int renderer = device->GetRenderer();
    if (std::find(std::begin(kRenderers), std::end(kRenderers), renderer) == std::end(kRenderers))
        return false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.has3DTextures && caps.IsFormatSupported(52, kUsageSample);
}

bool IsRealtimeGIForProxyVolumes()
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    const IEnlighten* gi = GetIEnlighten();
    return settings != nullptr && settings->IsRealtimeGIEnabled() && gi != nullptr && gi->GetSystemCount() > 1;
}

// An empty environment installs the three default queries, so they can be called without a null
// test.
LightProbeProxyVolumeManager::LightProbeProxyVolumeManager()
{
    SetEnvironment(ProxyVolumeEnvironment());
}

// Replaces all three at once: a null member returns to the default even if an earlier call had
// overridden it.
void LightProbeProxyVolumeManager::SetEnvironment(const ProxyVolumeEnvironment& environment)
{
    m_Environment.isSupported = environment.isSupported != nullptr ? environment.isSupported : &ProxyVolumesSupportedByDefault;
    m_Environment.tierEnablesVolumes = environment.tierEnablesVolumes != nullptr ? environment.tierEnablesVolumes : &ProxyVolumesTierDefault;
    m_Environment.realtimeGIForVolumes =
        environment.realtimeGIForVolumes != nullptr ? environment.realtimeGIForVolumes : &ProxyVolumesRealtimeDefault;
}

// Reads every volume still registered, so those must be alive at this point. The volumes
// themselves are not deleted.
LightProbeProxyVolumeManager::~LightProbeProxyVolumeManager()
{
    for (LightProbeProxyVolume* volume : m_Volumes)
        for (Texture3D*& texture : volume->shTextures)
            DestroyProxyTexture(texture);
}

// Adding a volume twice has no effect; a second entry would update it twice a frame and give it
// two records.
void LightProbeProxyVolumeManager::AddVolume(LightProbeProxyVolume* volume)
{
    if (std::find(m_Volumes.begin(), m_Volumes.end(), volume) == m_Volumes.end())
        m_Volumes.push_back(volume);
}

// Destroys the volume's textures along with its entry. Later volumes move down one place, and
// their index follows at the next Update.
void LightProbeProxyVolumeManager::RemoveVolume(LightProbeProxyVolume* volume)
{
    auto it = std::find(m_Volumes.begin(), m_Volumes.end(), volume);
    if (it == m_Volumes.end())
        return;
    for (Texture3D*& texture : volume->shTextures)
        DestroyProxyTexture(texture);
    m_Volumes.erase(it);
}

// Volumes with another refresh mode are left as they are; a probe change alone doesn't re-sample
// them.
void LightProbeProxyVolumeManager::MarkAllDirty()
{
    for (LightProbeProxyVolume* volume : m_Volumes)
        if (volume->refreshMode == 0)
            volume->dirty = true;
}

// Record i belongs to m_Volumes[i], the same number UpdateVolume stores in volume.index, so one
// record is pushed for every volume, even an empty one.
void LightProbeProxyVolumeManager::Update()
{
    m_Records.clear();
    LightmapSettings* settings = GetLightmapSettingsPtr();
    m_Enabled = settings != nullptr && settings->HasLightProbesWithData() && m_Environment.isSupported() && m_Environment.tierEnablesVolumes();
    // One context serves all volumes of this update. The ambient argument is only a filler, as the
    // fill doesn't read ambientProbe.
    LightProbeContext probes;
    probes.Init(settings, SphericalHarmonicsL2());
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        UpdateVolume(*m_Volumes[i], int(i), probes);
        // Made after UpdateVolume because a re-sample flips currentBuffer, and the record must
        // name the newly filled texture.
        m_Records.push_back(MakeRecord(*m_Volumes[i]));
    }
}

void LightProbeProxyVolumeManager::UpdateVolume(LightProbeProxyVolume& volume, int index, const LightProbeContext& probes)
{
    volume.index = int16_t(index);
    const bool automaticRefresh = volume.refreshMode == 0;
    // A custom size infinite on all three axes means not set yet. It is fitted to the renderers
    // once and written back, so on later updates the finite size is kept even if they move.
    if (volume.boundingBoxMode == LightProbeProxyVolume::kCustom && std::isinf(volume.customBoxSize.x) && std::isinf(volume.customBoxSize.y) &&
        std::isinf(volume.customBoxSize.z))
    {
        const ProxyBoxBuilder local = CollectProxyRendererBounds(volume, false);
        if (local.any)
        {
            volume.customBoxSize = local.hi - local.lo;
            volume.customBoxOrigin = (local.hi + local.lo) * 0.5f;
        }
        else
        {
            volume.customBoxSize = Vector3f(1, 1, 1);
            volume.customBoxOrigin = Vector3f(0, 0, 0);
        }
    }
    // The custom box stays centred on zero; customBoxOrigin is added through the matrices in
    // Resample and MakeRecord instead.
    if (volume.boundingBoxMode == LightProbeProxyVolume::kCustom)
        volume.box = AABB{Vector3f(0, 0, 0), volume.customBoxSize * 0.5f};
    else if (volume.boundingBoxMode == LightProbeProxyVolume::kAutomaticWorld || volume.boundingBoxMode == LightProbeProxyVolume::kAutomaticLocal)
    {
        const bool world = volume.boundingBoxMode == LightProbeProxyVolume::kAutomaticWorld;
        const ProxyBoxBuilder b = CollectProxyRendererBounds(volume, world);
        // With no renderer that counts, the volume gets a box one unit wide, around its own
        // position in world mode or around the local origin otherwise.
        if (b.any)
            volume.box = AABB{(b.hi + b.lo) * 0.5f, (b.hi - b.lo) * 0.5f};
        else if (world)
            volume.box = AABB{volume.localToWorld.MultiplyPoint3(Vector3f(0, 0, 0)), Vector3f(0.5f, 0.5f, 0.5f)};
        else
            volume.box = AABB{Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)};
    }
    // previousBox follows in every refresh mode, so switching to automatic later doesn't see an
    // old change as a new one.
    if (!SameProxyBox(volume.box, volume.previousBox))
    {
        if (automaticRefresh)
            volume.dirty = true;
        volume.previousBox = volume.box;
    }

    int res[3];
    for (int a = 0; a < 3; ++a)
    {
        float size = 2.0f * volume.box.extent[a];
        // A world box is already in world units, while the others must be scaled for the density
        // to mean probes per world unit. fabs keeps a mirrored axis positive: extent 2 with scale
        // -3 gives 4 x 3 = 12.
        if (volume.boundingBoxMode != LightProbeProxyVolume::kAutomaticWorld)
            size *= std::fabs(volume.lossyScale[a]);
        res[a] = volume.resolutionMode != 0 ? ClampProxyVolumeCustomResolution(volume.customResolution[a])
                                            : ComputeProxyVolumeAutomaticResolution(size, volume.probeDensity);
    }
    if (!std::equal(res, res + 3, volume.resolution))
    {
        std::copy(res, res + 3, volume.resolution);
        if (automaticRefresh)
            volume.dirty = true;
    }
    // Leaves dirty set, so changes made while the volumes are disabled are re-sampled once they
    // are enabled again.
    if (!m_Enabled)
        return;
    const bool realtime = m_Environment.realtimeGIForVolumes();
    // A realtime texture must exist exactly when realtime GI is in use, so a mismatch either way
    // re-samples in any refresh mode. Since dirty starts as true, a new volume is also sampled
    // once whatever its mode.
    const bool hasRealtime = volume.shTextures[2 + volume.currentBuffer] != nullptr;
    if ((hasRealtime && !realtime) || (!hasRealtime && realtime) || volume.refreshMode == 1 || volume.dirty)
    {
        Resample(volume, probes, realtime);
        volume.dirty = false;
    }
}

// Prepares the textures, flips the buffer, fills it and uploads. It runs after the box and
// resolution are settled, since both are taken from the volume as they stand.
void LightProbeProxyVolumeManager::Resample(LightProbeProxyVolume& volume, const LightProbeContext& probes, bool realtime)
{
    EnsureProxyTexturePair(volume.shTextures, volume.resolution, "LPPV_CombinedSHCoefficients");
    if (realtime)
        EnsureProxyTexturePair(volume.shTextures + 2, volume.resolution, "LPPV_RealtimeSHCoefficients");
    else
    {
        DestroyProxyTexture(volume.shTextures[2]);
        DestroyProxyTexture(volume.shTextures[3]);
    }
    // The textures shown until now are left alone.
    volume.currentBuffer ^= 1;
    // Realtime slots lie two after the combined ones: buffer 1 uses slots 1 and 3.
    Texture3D* combined = volume.shTextures[volume.currentBuffer];
    Texture3D* realtimeTexture = volume.shTextures[2 + volume.currentBuffer];
    if (combined == nullptr || combined->GetPixelData() == nullptr)
        return;

    ProxyFillJob job;
    job.probes = &probes;
    job.combined = reinterpret_cast<float*>(combined->GetPixelData());
    job.realtime = realtimeTexture != nullptr ? reinterpret_cast<float*>(realtimeTexture->GetPixelData()) : nullptr;
    std::copy(volume.resolution, volume.resolution + 3, job.res);
    Vector3f extents = volume.box.extent;
    // Samples sit half a step inside the sampled box, so mode 0 widens it until the outer ones
    // meet the real faces. Extent 3 with 4 probes becomes 3 x 4/3 = 4, placing them at -3, -1, 1
    // and 3. A single probe stays in the centre, and skipping it avoids a division by zero.
    if (volume.probePositionMode == 0)
        for (int a = 0; a < 3; ++a)
            if (volume.resolution[a] > 1)
                extents[a] *= float(volume.resolution[a]) / float(volume.resolution[a] - 1);
    job.boxMin = volume.box.center - extents;
    job.boxSize = extents * 2.0f;
    // World boxes already give world positions; the others go through toWorld before the probe
    // lookup.
    job.transform = volume.boundingBoxMode != LightProbeProxyVolume::kAutomaticWorld;
    job.toWorld = volume.localToWorld;
    // The origin offset is applied before the volume's own transform, because it is given in local
    // space.
    if (volume.boundingBoxMode == LightProbeProxyVolume::kCustom)
    {
        Matrix4x4f origin;
        origin.SetIdentity();
        origin.Get(0, 3) = volume.customBoxOrigin.x;
        origin.Get(1, 3) = volume.customBoxOrigin.y;
        origin.Get(2, 3) = volume.customBoxOrigin.z;
        MultiplyMatrices3x4(volume.localToWorld, origin, job.toWorld);
    }
    // Starts the walk from the cell cached by the first active renderer of usage 2, whether or not
    // its box is large enough for the bounds. Without one, -1 stands for no known cell.
    job.startHint = -1;
    for (const ProxyVolumeRenderer& r : volume.renderers)
        if (r.active && r.lightProbeUsage == 2)
        {
            job.startHint = r.cachedTetrahedron;
            break;
        }
    job.probeCount = unsigned(job.res[0] * job.res[1] * job.res[2]);
    // Rounded up so a partly filled last job isn't lost: 125 probes give 188 / 64 = 2 jobs.
    const unsigned jobs = (job.probeCount + kProxyVolumeProbesPerJob - 1) / kProxyVolumeProbesPerJob;
    if (JobQueueExists())
    {
        JobWaitHandle handle;
        ScheduleJobForEach(handle, &ProxyFillJobRun, &job, jobs, &ProxyFillJobsDone);
        // Required before going on: the jobs read job from this stack frame, and the upload needs
        // finished pixels.
        WaitForJobAndClear(handle);
    }
    else
        for (unsigned i = 0; i < jobs; ++i)
            ProxyFillJobRun(&job, i);
    combined->UploadTexture();
    if (realtimeTexture != nullptr)
        realtimeTexture->UploadTexture();
    ++volume.resampleCount;
}

// A volume without a combined texture gets the default record. One sampled earlier keeps a full
// record while the manager is disabled, so IsEnabled has to be asked separately.
ProxyVolumeRecord LightProbeProxyVolumeManager::MakeRecord(const LightProbeProxyVolume& volume) const
{
    ProxyVolumeRecord record;
    const Texture3D* combined = volume.shTextures[volume.currentBuffer];
    if (combined == nullptr)
        return record;
    record.combinedTexture = combined->GetTextureIDValue();
    const Texture3D* realtime = volume.shTextures[2 + volume.currentBuffer];
    // A default texture takes the place of a missing realtime one, so the record still carries an
    // ID.
    record.realtimeTexture = realtime != nullptr ? realtime->GetTextureIDValue() : GetDefaultTextureID(3);
    // The width of one texel across all four blocks: 4 probes along x give 1 / 16 = 0.0625.
    record.texelSize = 1.0f / float(4 * volume.resolution[0]);
    record.boxCentre = volume.box.center;
    record.boxExtents = volume.box.extent;
    // Must stay the same widening as in Resample, or positions inside the volume would map to the
    // wrong texels.
    if (volume.probePositionMode == 0)
        for (int a = 0; a < 3; ++a)
            if (volume.resolution[a] > 1)
                record.boxExtents[a] *= float(volume.resolution[a]) / float(volume.resolution[a] - 1);
    Matrix4x4f worldToLocal;
    if (!InvertMatrix4x4Full(volume.localToWorld, worldToLocal))
        worldToLocal.SetIdentity();
    // The reverse of Resample's custom matrix: world to local first, then the origin is
    // subtracted.
    if (volume.boundingBoxMode == LightProbeProxyVolume::kCustom)
    {
        Matrix4x4f minusOrigin;
        minusOrigin.SetIdentity();
        minusOrigin.Get(0, 3) = -volume.customBoxOrigin.x;
        minusOrigin.Get(1, 3) = -volume.customBoxOrigin.y;
        minusOrigin.Get(2, 3) = -volume.customBoxOrigin.z;
        MultiplyMatrices3x4(minusOrigin, worldToLocal, record.worldToVolume);
    }
    else
        record.worldToVolume = worldToLocal;
    record.local = volume.boundingBoxMode == LightProbeProxyVolume::kAutomaticLocal || volume.boundingBoxMode == LightProbeProxyVolume::kCustom;
    record.quality = volume.qualityMode == 1;
    return record;
}

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager()
{
    return s_ProxyVolumeManager;
}

// A second call does nothing, which also keeps the callback from being registered twice.
void CreateLightProbeProxyVolumeManager()
{
    if (s_ProxyVolumeManager != nullptr)
        return;
    s_ProxyVolumeManager = new LightProbeProxyVolumeManager();
    GetEngineCallbackRegistry().lightProbesUpdated.Register(&MarkProxyVolumesDirtyOnProbeChange);
}

void DestroyLightProbeProxyVolumeManager()
{
    if (s_ProxyVolumeManager == nullptr)
        return;
    // Unregistered before the delete, so no probe change can reach a manager being destroyed.
    GetEngineCallbackRegistry().lightProbesUpdated.Unregister(&MarkProxyVolumesDirtyOnProbeChange);
    delete s_ProxyVolumeManager;
    s_ProxyVolumeManager = nullptr;
}

// Only hands over the two functions; the manager exists once the render settings' start-up has run
// the first.
void InstallLightProbeProxyVolumeManager()
{
    SetRenderSettingsClassSteps(&CreateLightProbeProxyVolumeManager, &DestroyLightProbeProxyVolumeManager);
}
