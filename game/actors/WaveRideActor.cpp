/*
 * Models a moving water surface once for game code and once for the shader, from the same fields.
 * The height at a point is two waves that fade out around a centre, plus a relief read from a byte
 * grid laid over the active zone. BuildHeightGrid and CollectWaterRenderers prepare the grid and
 * the property block; after that PlaceReliefZone refreshes the zone fields, which both the height
 * queries and UploadSurface read. Queries agree with the uploaded values only if they get the same
 * phase and centre and run after the same zone update. UpdateFinishPull is separate and keeps a
 * smoothed sideways pull near finish points.
 */
#include "game/actors/WaveRideActor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Radians to degrees, 180 divided by pi, for the results of atan.
constexpr float kWaveRideDegrees = 57.29578f;

// Branch-free clamps: the height runs many times a frame.
inline float WaveRideClamp(float v, float lo, float hi)
{
    // The upper bound is applied last, so it wins if the bounds are ever crossed. A NaN passes
    // through both steps unchanged, which is why the divisors used by the callers must not be
    // zero.
    return std::min(std::max(v, lo), hi);
}

// The height formula in two parts, file-local so that both public queries
// inline them (they run many times a frame).  The relief's values are read
// after the waves' sine and cosine, not held across those calls.
inline float WaveRideWaves(const WaveRideActor& self, Z::Vector3 point, float phase, float amplitudeA, float amplitudeB, Z::Vector3 centre)
{
    // Only X and Z count: neither the point's height nor the centre's changes the distance.
    const float dx = centre.x - point.x;
    const float dz = centre.z - point.z;
    // Full strength at the centre, falling in a straight line to zero at m_fWaveRadius and staying
    // zero beyond. With a radius of 30, a point 15 units away gets 0.5. The radius must be above
    // zero.
    const float fall = 1.0f - WaveRideClamp(std::sqrt(dx * dx + dz * dz) / self.m_fWaveRadius, 0.0f, 1.0f);
    // Adding 1 and halving moves the sine from -1..1 to 0..1, so a wave only ever raises the
    // surface when its amplitude is positive. With the values from Ctor, phase 0 and both point
    // and centre at the origin, this gives 0.5 * 5 = 2.5 and the cosine below gives 1 * 6 = 6,
    // together 8.5.
    const float a = (std::sin(point.x * self.m_fFrequencyAX + phase + point.z * self.m_fFrequencyAZ) + 1.0f) * 0.5f * amplitudeA * fall;
    const float b = (std::cos(point.x * self.m_fFrequencyBX + phase + point.z * self.m_fFrequencyBZ) + 1.0f) * 0.5f * amplitudeB * fall;
    return a + b;
}

// Projects the point onto the zone's right and forward axes, turns the result into grid
// coordinates and blends the four neighbouring cells. Both half sizes are divisors and must not be
// zero.
inline float WaveRideRelief(const WaveRideActor& self, Z::Vector3 point, const Z::Vector3& zoneCentre, const Z::Vector3& zoneForward,
                            const Z::Vector3& zoneRight, float reliefScale, float halfLength, float halfWidth)
{
    rt::Array<uint8_t>* grid = self.m_hHeightGrid.Get();
    if (grid == nullptr)
        return 0.0f;
    // The point's own height is dropped: the relief is a map of X and Z.
    const float rx = point.x - zoneCentre.x, ry = -zoneCentre.y, rz = point.z - zoneCentre.z;
    // Outside the zone the coordinate sticks at -1 or 1, so the relief there repeats the border
    // cells instead of dropping to zero. Only a border of zero bytes makes the relief end at the
    // zone's edge.
    const float u = WaveRideClamp((zoneRight.x * rx + zoneRight.y * ry + zoneRight.z * rz) / halfWidth, -1.0f, 1.0f);
    const float v = WaveRideClamp((zoneForward.x * rx + zoneForward.y * ry + zoneForward.z * rz) / halfLength, -1.0f, 1.0f);
    const int32_t w = self.m_iGridWidth;
    const int32_t h = self.m_iGridHeight;
    const float pu = (u + 1.0f) * 0.5f * static_cast<float>(w);
    const float pv = (v + 1.0f) * 0.5f * static_cast<float>(h);
    // At u = 1 with a width of 4, pu is 4, one past the last column, so the clamp to w - 1 keeps
    // the read inside the grid. For u = 0.25, pu is 2.5: columns 2 and 3 are blended half and
    // half.
    const int32_t c0 = std::min(std::max(static_cast<int32_t>(pu), 0), w - 1);
    const int32_t r0 = std::min(std::max(static_cast<int32_t>(pv), 0), h - 1);
    // In the last column both neighbours are the same cell, so the blend returns that cell
    // whatever the fraction is.
    const int32_t c1 = std::min(c0 + 1, w - 1);
    const int32_t r1 = std::min(r0 + 1, h - 1);
    const float fu = WaveRideClamp(pu - static_cast<float>(c0), 0.0f, 1.0f);
    const float fv = WaveRideClamp(pv - static_cast<float>(r0), 0.0f, 1.0f);
    // The bytes straight from the grid.
    const uint8_t* bytes = grid->data();
    auto at = [bytes, w](int32_t c, int32_t r) { return static_cast<float>(bytes[c + r * w]) / 255.0f; };
    const float s00 = at(c0, r0), s10 = at(c1, r0), s01 = at(c0, r1), s11 = at(c1, r1);
    // Blend along the columns in both rows first, then between the rows. The bytes were scaled to
    // 0..1, so the result lies between 0 and reliefScale.
    const float top = s00 + (s10 - s00) * fu;
    const float bottom = s01 + (s11 - s01) * fu;
    return (top + (bottom - top) * fv) * reliefScale;
}
}

void WaveRideActor::Ctor()
{
    m_fWaveRadius = 30.0f;
    m_fAmplitudeA = 5.0f;
    m_fFrequencyAX = 0.2f;
    // With no Z part, wave A runs along X alone, one crest every 2 * pi / 0.2, about 31 units.
    // Wave B has equal X and Z parts and so runs diagonally.
    m_fFrequencyAZ = 0.0f;
    m_fAmplitudeB = 6.0f;
    m_fFrequencyBX = 0.1f;
    m_fFrequencyBZ = 0.1f;
    m_vZoneHalfSize = Z::Vector3(1.0f, 0.0f, 1.0f);
    m_vZoneForward = Z::Vector3(0.0f, 0.0f, 1.0f);
    m_vZoneRight = Z::Vector3(1.0f, 0.0f, 0.0f);
    // Matches the -1 in m_iActiveZone: PlaceReliefZone resets the centre only when a zone is lost,
    // so the state without a zone has to be set up here.
    m_vZoneCentre = Z::Vector3(kNoZone, 0.0f, kNoZone);
    m_iActiveZone = -1;
    m_iNearFinish = -1;
    m_fNearFinishDistance = FLT_MAX;
    m_hPhaseCurve = rt::New<Z::AnimationCurve>();
    m_fTiltSpeed = 2.0f;
    m_fSectionValue = 8.0f;
    m_iWaveEndFrame = 3700;
    m_iMountFrame = 5220;
    m_qBodyTilt = Z::Quaternion::get_identity();
    m_hFloatingDecorations = rt::New<List<Ref<FloatingDecoration>>>();
    m_hFloatingProps = rt::New<List<Ref<FloatingProp>>>();
    m_fLaunchRadius = 2.0f;
    m_fPullRadius = 12.0f;
    m_hLaunchTravelCurve = rt::New<Z::AnimationCurve>();
    m_hLaunchHeightCurve = rt::New<Z::AnimationCurve>();
    m_hCameraCurve = rt::New<Z::AnimationCurve>();
    m_hPlayerLiftCurve = rt::New<Z::AnimationCurve>();
    m_fCameraLiftScale = m_fCameraPushScale = 1.0f;
}

float WaveRideActor::GetSurfaceHeight(Z::Vector3 point, float phase, Z::Vector3 centre)
{
    const float waves = WaveRideWaves(*this, point, phase, m_fAmplitudeA, m_fAmplitudeB, centre);
    // The half size does double duty: x is the half width, z the half length and y the height of
    // the relief. UploadSurface sends the same three.
    return waves + WaveRideRelief(*this, point, m_vZoneCentre, m_vZoneForward, m_vZoneRight, m_vZoneHalfSize.y, m_vZoneHalfSize.z,
                                  m_vZoneHalfSize.x);
}

// Takes the amplitudes and the zone as arguments, so a caller can hold or blend its own values.
// The wave radius, the frequencies and the grid still come from the fields.
float WaveRideActor::ComputeSurfaceHeight(Z::Vector3 point, float phase, float amplitudeA, float amplitudeB, Z::Vector3 centre,
                                          Z::Vector3 zoneCentre, Z::Vector3 zoneForward, Z::Vector3 zoneRight, float reliefScale,
                                          float halfLength, float halfWidth)
{
    const float waves = WaveRideWaves(*this, point, phase, amplitudeA, amplitudeB, centre);
    return waves + WaveRideRelief(*this, point, zoneCentre, zoneForward, zoneRight, reliefScale, halfLength, halfWidth);
}

// Measures the slope from four height samples around the point. Forward and right should be
// horizontal unit vectors: the height ignores Y, so a tilted or scaled vector changes the real
// sample distance and with it the angles.
Z::Vector3 WaveRideActor::GetSurfaceTiltAngles(Z::Vector3 point, Z::Vector3 forward, Z::Vector3 right, float phase, Z::Vector3 centre)
{
    const float f1 = GetSurfaceHeight(point + forward, phase, centre);
    const float f2 = GetSurfaceHeight(point - forward, phase, centre);
    const float r1 = GetSurfaceHeight(point + right, phase, centre);
    const float r2 = GetSurfaceHeight(point - right, phase, centre);
    // The sample pairs are two units apart, hence the half.
    float pitch = std::atan(std::fabs(f1 - f2) * 0.5f) * kWaveRideDegrees;
    // The angle is computed without a sign, which is then set here: pitch is positive when the
    // surface is lower ahead than behind. With 1 ahead and 3 behind, atan(2 * 0.5) gives 45
    // degrees, kept positive.
    if (!(f1 < f2))
        pitch = -pitch;
    float roll = std::atan(std::fabs(r1 - r2) * 0.5f) * kWaveRideDegrees;
    // Roll is positive when the right side is the higher one, the reverse of the pitch test.
    if (!(r1 > r2))
        roll = -roll;
    return Z::Vector3(pitch, 0.0f, roll);
}

Z::Quaternion WaveRideActor::GetSurfaceTilt(Z::Vector3 point, Z::Vector3 forward, Z::Vector3 right, float phase, Z::Vector3 centre)
{
    return Z::Quaternion::Euler(GetSurfaceTiltAngles(point, forward, right, phase, centre));
}

float WaveRideActor::GetSurfaceSlope(Z::Vector3 point, Z::Vector3 offset, float phase, Z::Vector3 centre)
{
    // A signed height difference across twice the offset, not divided by the distance, so a longer
    // offset usually gives other values for the same slope. It is positive when the surface is
    // higher on the offset's side.
    return GetSurfaceHeight(point + offset, phase, centre) - GetSurfaceHeight(point - offset, phase, centre);
}

void WaveRideActor::BuildHeightGrid()
{
    // An existing grid is kept, so repeated calls cost nothing, but a changed texture has no
    // effect until m_hHeightGrid is null again.
    if (m_hHeightTexture == nullptr || m_hHeightGrid != nullptr)
        return;
    const int32_t w = m_hHeightTexture->get_width();
    const int32_t h = m_hHeightTexture->get_height();
    Ref<rt::Array<Z::Color>> pixels = m_hHeightTexture->GetPixels(0);
    // An unreadable texture gives no pixels; the surface then has no relief
    // rather than a grid of zeros read from nothing.
    if (pixels == nullptr || w <= 0 || h <= 0 || pixels->get_Length() < w * h)
        return;
    Ref<rt::Array<uint8_t>> grid = rt::NewArray<uint8_t>(w * h);
    const Z::Color* src = pixels->data();
    uint8_t* dst = grid->data();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            // The alpha is clamped so that an out-of-range float texel cannot
            // wrap around the byte.
            const float alpha = Z::Mathf::Clamp01(src[x + y * w].a);
            // The cast cuts off the fraction: an alpha of 0.5 gives 127.5, stored as 127 and read
            // back as about 0.498. Rows are stored one after another, the layout that
            // WaveRideRelief and SampleHeightGrid index.
            dst[x + y * w] = static_cast<uint8_t>(alpha * 255.0f);
        }
    // Size and grid are set together and only on success. WaveRideRelief checks just the grid
    // reference and relies on a width and height of at least 1 with it.
    m_iGridWidth = w;
    m_iGridHeight = h;
    m_hHeightGrid = grid;
}

float WaveRideActor::SampleHeightGrid(int32_t column, int32_t row)
{
    // No checks here: the grid must exist, with column and row inside its size. The result is
    // 0..1, without the relief scale.
    return static_cast<float>(m_hHeightGrid->data()[column + row * m_iGridWidth]) / 255.0f;
}

bool WaveRideActor::IsWaterMaterial(Ref<Z::Material> material)
{
    // Without this test a null material would match any of the four slots that is unset.
    if (material == nullptr)
        return false;
    return material == m_hWaterMaterial || material == m_hWaterMaterialB || material == m_hWaterMaterialC ||
           material == m_hWaterMaterialD;
}

void WaveRideActor::CollectWaterRenderers(Ref<rt::Array<Ref<Z::Renderer>>> renderers)
{
    // Made before the null test, so UploadSurface has a block to fill even when no renderers were
    // passed in.
    m_hWaterBlock = rt::New<RendererPropertyBlock>();
    if (renderers == nullptr)
        return;
    // Renderers can share a mesh, and its bounds must grow once, not once per renderer. The list
    // lasts for this call only, so a second call grows the same meshes again.
    std::vector<Z::Mesh*> grown;
    for (int32_t i = 0; i < renderers->get_Length(); ++i)
    {
        Ref<Z::Renderer> r = renderers->data()[i];
        if (r == nullptr || !IsWaterMaterial(r->get_sharedMaterial()))
            continue;
        Ref<Z::MeshFilter> filter = r->get_gameObject()->GetComponent<Z::MeshFilter>();
        Ref<Z::Mesh> mesh = filter != nullptr ? filter->get_sharedMesh() : nullptr;
        if (mesh == nullptr)
            continue;
        if (std::find(grown.begin(), grown.end(), mesh.Get()) == grown.end())
        {
            grown.push_back(mesh.Get());
            Z::Bounds bounds = mesh->get_bounds();
            const Z::Vector3 grow(kBoundsGrowXZ, kBoundsGrowY, kBoundsGrowXZ);
            // The waves reach the shader as numbers and never change the mesh's own bounds.
            // Without the margin, a renderer could be culled while its raised surface is still in
            // view.
            bounds.SetMinMax(bounds.get_min() - grow, bounds.get_max() + grow);
            mesh->set_bounds(bounds);
        }
        m_hWaterBlock->AddRenderer(r);
    }
}

// Picks the first zone in array order that is active in the hierarchy, so a lower index wins when
// several are active.
void WaveRideActor::PlaceReliefZone()
{
    int32_t active = -1;
    if (m_hZones != nullptr)
        for (int32_t i = 0; i < m_hZones->get_Length(); ++i)
        {
            Ref<Z::Transform> zone = m_hZones->data()[i];
            if (zone != nullptr && zone->get_gameObject()->get_activeInHierarchy())
            {
                active = i;
                break;
            }
        }
    // Runs only on the step from a zone to none. The axes and half size keep the last zone's
    // values, so the centre alone marks that no zone is in place.
    if (active != m_iActiveZone && active < 0)
        m_vZoneCentre = Z::Vector3(kNoZone, 0.0f, kNoZone);
    m_iActiveZone = active;
    if (active < 0)
        return;
    Ref<Z::Transform> zone = m_hZones->data()[active];
    m_vZoneCentre = zone->get_position();
    m_vZoneForward = zone->get_forward();
    m_vZoneRight = zone->get_right();
    // The zone's local scale is its full size: a scale of (20, 4, 40) gives a half width of 10, a
    // relief height of 2 and a half length of 20. It is read again on each call, so a moving zone
    // is followed.
    m_vZoneHalfSize = zone->get_localScale() * 0.5f;
}

// Finds a finish point within pullRadius on the XZ plane and eases m_fPull and m_fCloseness
// towards its values. The index and distance are reset on each call and are not smoothed.
float WaveRideActor::UpdateFinishPull(float dt, Z::Vector3 root, float pullRadius, float launchRadius)
{
    m_iNearFinish = -1;
    m_fNearFinishDistance = FLT_MAX;
    float pull = 0.0f;
    float closeness = 0.0f;
    const int32_t count = m_hFinishPoints != nullptr ? m_hFinishPoints->get_Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const Z::Vector3 p = m_hFinishPoints->data()[i];
        const float dx = p.x - root.x, dz = p.z - root.z;
        // A pullRadius of zero skips every point here, so the divisions by it below are never
        // reached.
        if (dx * dx + dz * dz >= pullRadius * pullRadius)
            continue;
        m_iNearFinish = i;
        m_fNearFinishDistance = std::sqrt(dx * dx + dz * dz);
        closeness = 1.0f - Z::Mathf::Clamp01(m_fNearFinishDistance / pullRadius);
        const float side = Z::Mathf::Clamp((root.x - p.x) / pullRadius, -1.0f, 1.0f);
        // The pull is strongest near the point's line and fades to zero at the radius. With a
        // radius of 12, a root 3 units to the right has side 0.25 and pull 0.75; 3 units to the
        // left gives -0.75.
        pull = (side > 0.0f ? 1.0f : -1.0f) - side;
        // Past the point in Z the pull fades out over launchRadius: 1 unit past with a radius of 2
        // halves 0.75 to 0.375.
        if (root.z > p.z)
            pull *= 1.0f - Z::Mathf::Clamp01((root.z - p.z) / launchRadius);
        // Lined up with the point: no pull to swing the body across it.
        if (std::fabs(root.x - p.x) < 1.0f)
            pull = 0.0f;
        // The first point in range wins, even if a later one is nearer.
        break;
    }
    // With no point in range both targets are 0, so the values fade out instead of jumping. At dt
    // = 0.02 a call closes 0.16 of the gap.
    m_fPull = Z::Mathf::Lerp(m_fPull, pull, 8.0f * dt);
    m_fCloseness = Z::Mathf::Lerp(m_fCloseness, closeness, 8.0f * dt);
    return m_fPull;
}

// Does nothing until CollectWaterRenderers has made the block. The values are gathered first and
// handed on by the single Apply at the end, so a new one has to be set before that call.
void WaveRideActor::UploadSurface(float phase, Z::Vector3 centre, Z::Vector3 body)
{
    if (m_hWaterBlock == nullptr)
        return;
    Ref<RendererPropertyBlock> block = m_hWaterBlock;
    // The numbers are entries of ShaderPropertyIds, not shader ids themselves, so they have to
    // stay in step with that table.
    auto id = [](int32_t entry) { return ShaderPropertyIds::Get(entry); };
    auto vec = [](Z::Vector3 v) { return Z::Vector4(v.x, v.y, v.z, 0.0f); };
    block->SetFloat(id(23), phase);
    block->SetFloat(id(24), m_fAmplitudeA);
    block->SetFloat(id(25), m_fAmplitudeB);
    block->SetFloat(id(26), m_fWaveRadius);
    block->SetVector(id(27), vec(centre));
    block->SetVector(id(28), vec(body));
    block->SetFloat(id(29), 0.0f);
    block->SetFloat(id(30), m_fFrequencyAX);
    block->SetFloat(id(31), m_fFrequencyAZ);
    block->SetFloat(id(32), m_fFrequencyBX);
    block->SetFloat(id(33), m_fFrequencyBZ);
    block->SetVector(id(34), vec(m_vZoneCentre));
    block->SetVector(id(35), vec(m_vZoneForward));
    block->SetVector(id(36), vec(m_vZoneRight));
    block->SetFloat(id(37), m_vZoneHalfSize.x);
    block->SetFloat(id(38), m_vZoneHalfSize.y);
    block->SetFloat(id(kLastWaterEntry), m_vZoneHalfSize.z);
    block->Apply();
}
}  // namespace Game

void Game::WaveRideActor::rt_Describe(rt::ClassBuilder<WaveRideActor>& b)
{
    // Marks state that is worked out during play, as private and not serialized. The tuning
    // values, the height grid with its size and the zone box are described without it.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&WaveRideActor::Ctor>()
        .Field("m_hPhaseCurve", &WaveRideActor::m_hPhaseCurve)
        .Field("m_fWaveRadius", &WaveRideActor::m_fWaveRadius)
        .Field("m_fAmplitudeA", &WaveRideActor::m_fAmplitudeA)
        .Field("m_fFrequencyAX", &WaveRideActor::m_fFrequencyAX)
        .Field("m_fFrequencyAZ", &WaveRideActor::m_fFrequencyAZ)
        .Field("m_fAmplitudeB", &WaveRideActor::m_fAmplitudeB)
        .Field("m_fFrequencyBX", &WaveRideActor::m_fFrequencyBX)
        .Field("m_fFrequencyBZ", &WaveRideActor::m_fFrequencyBZ)
        .Field("m_hHeightTexture", &WaveRideActor::m_hHeightTexture)
        .Field("m_hWaterMaterial", &WaveRideActor::m_hWaterMaterial)
        .Field("m_hWaterMaterialB", &WaveRideActor::m_hWaterMaterialB)
        .Field("m_hWaterMaterialC", &WaveRideActor::m_hWaterMaterialC)
        .Field("m_hWaterMaterialD", &WaveRideActor::m_hWaterMaterialD)
        .Field("m_iGridWidth", &WaveRideActor::m_iGridWidth)
        .Field("m_iGridHeight", &WaveRideActor::m_iGridHeight)
        .Field("m_hHeightGrid", &WaveRideActor::m_hHeightGrid)
        .Field("m_vZoneHalfSize", &WaveRideActor::m_vZoneHalfSize)
        .Field("m_vZoneForward", &WaveRideActor::m_vZoneForward)
        .Field("m_vZoneRight", &WaveRideActor::m_vZoneRight)
        .Field("m_vZoneCentre", &WaveRideActor::m_vZoneCentre)
        .Field("m_hWaterBlock", &WaveRideActor::m_hWaterBlock, run)
        .Field("m_iActiveZone", &WaveRideActor::m_iActiveZone, run)
        .Field("m_hZones", &WaveRideActor::m_hZones, run)
        .Field("m_iNearFinish", &WaveRideActor::m_iNearFinish, run)
        .Field("m_fNearFinishDistance", &WaveRideActor::m_fNearFinishDistance, run)
        .Field("m_fPull", &WaveRideActor::m_fPull, run)
        .Field("m_fCloseness", &WaveRideActor::m_fCloseness, run)
        .Field("m_hFinishPoints", &WaveRideActor::m_hFinishPoints, run)
        .Field("m_hRidePropObject", &WaveRideActor::m_hRidePropObject)
        .Field("m_fTiltSpeed", &WaveRideActor::m_fTiltSpeed)
        .Field("m_fSectionValue", &WaveRideActor::m_fSectionValue)
        .Field("m_hHandTarget", &WaveRideActor::m_hHandTarget)
        .Field("m_iWaveEndFrame", &WaveRideActor::m_iWaveEndFrame)
        .Field("m_hMountProp", &WaveRideActor::m_hMountProp)
        .Field("m_iMountFrame", &WaveRideActor::m_iMountFrame)
        .Field("m_bSnapHeightPending", &WaveRideActor::m_bSnapHeightPending, run)
        .Field("m_qBodyTilt", &WaveRideActor::m_qBodyTilt, run)
        .Field("m_fLaunchTime", &WaveRideActor::m_fLaunchTime, run)
        .Field("m_bLaunched", &WaveRideActor::m_bLaunched, run)
        .Field("m_vLaunchTarget", &WaveRideActor::m_vLaunchTarget, run)
        .Field("m_hFloatingProps", &WaveRideActor::m_hFloatingProps, run)
        .Field("m_hFloatingDecorations", &WaveRideActor::m_hFloatingDecorations, run)
        .Field("m_hRidePropAnimator", &WaveRideActor::m_hRidePropAnimator, run)
        .Field("m_hRidePropMaterial", &WaveRideActor::m_hRidePropMaterial, run)
        .Field("m_hMountAnimator", &WaveRideActor::m_hMountAnimator, run)
        .Field("m_fWaveBlend", &WaveRideActor::m_fWaveBlend)
        .Field("m_fLaunchRadius", &WaveRideActor::m_fLaunchRadius)
        .Field("m_hLaunchTravelCurve", &WaveRideActor::m_hLaunchTravelCurve)
        .Field("m_hLaunchHeightCurve", &WaveRideActor::m_hLaunchHeightCurve)
        .Field("m_fPullRadius", &WaveRideActor::m_fPullRadius)
        .Field("m_hCameraCurve", &WaveRideActor::m_hCameraCurve)
        .Field("m_hPlayerLiftCurve", &WaveRideActor::m_hPlayerLiftCurve)
        .Field("m_fCameraLiftScale", &WaveRideActor::m_fCameraLiftScale)
        .Field("m_fCameraPushScale", &WaveRideActor::m_fCameraPushScale);
}

ZERUZ_REGISTER(Game::WaveRideActor)
