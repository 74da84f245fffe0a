/*
 * Tracks lens flares, fades them per camera by visibility and builds their quads. Each camera in
 * m_Fades has a vector parallel to m_Entries, so a flare index addresses both, and slots are
 * reused rather than erased. UpdateOcclusion reads the transforms on the calling thread, spreads
 * the raycasts over jobs and waits for them to move the fades. Hierarchy callbacks registered by
 * CreateFlareManager point entries at replacement transforms through the owner lookup.
 * WriteFlareGeometry works without the manager, turning a draw record into view space or world
 * space vertices.
 */
#include "Runtime/Camera/FlareManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
FlareManager* s_FlareManager = nullptr;

// The job and the count UpdateOcclusion schedules both depend on this: 23 flares make 3 jobs
// covering items 0 to 9, 10 to 19 and 20 to 22.
constexpr int kFlaresPerOcclusionJob = 10;

// The pointers lead into m_Entries and one camera's fades, so neither vector may grow while jobs
// run. Each item has its own fade slot, which lets the jobs write without a lock.
struct FlareOcclusionItem
{
    const FlareEntry* entry;
    float* fade;
    Vector3f viewport;
};

struct FlareOcclusionJobs
{
    const FlareCameraView* view;
    std::vector<FlareOcclusionItem> items;
};

// Maps x and y from -1..1 after the divide to 0..1: clip x 1 with w 2 gives 0.75. A zero w returns
// a point outside the screen, which the job's bounds test rejects.
Vector3f FlareViewportPoint(const Matrix4x4f& worldToClip, const Vector3f& p)
{
    float clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = worldToClip.Get(r, 0) * p.x + worldToClip.Get(r, 1) * p.y + worldToClip.Get(r, 2) * p.z + worldToClip.Get(r, 3);
    const float w = clip[3];
    if (w == 0.0f)
        return Vector3f(-1, -1, 0);
    // Depth is the distance along the view: the clip w of a perspective.
    return Vector3f((clip[0] / w + 1.0f) * 0.5f, (clip[1] / w + 1.0f) * 0.5f, w);
}

// Sets a target of 1 for a flare that passes the depth and screen bounds tests and is not hidden
// by a ray hit, else 0, then moves the fade one step towards it. Without a raycast interface the
// first two tests decide alone.
void FlareOcclusionJob(void* userData, unsigned index)
{
    FlareOcclusionJobs& jobs = *static_cast<FlareOcclusionJobs*>(userData);
    const FlareCameraView& view = *jobs.view;
    const IRaycast* raycast = GetRaycastInterface();
    const size_t end = std::min(jobs.items.size(), size_t(index + 1) * kFlaresPerOcclusionJob);
    for (size_t i = size_t(index) * kFlaresPerOcclusionJob; i < end; ++i)
    {
        FlareOcclusionItem& item = jobs.items[i];
        const FlareEntry& e = *item.entry;
        float target = 0.0f;
        const bool inDepth = e.directional != 0 || item.viewport.z < view.farClip;
        if (inDepth && item.viewport.x > 0.0f && item.viewport.x < 1.0f && item.viewport.y > 0.0f && item.viewport.y < 1.0f)
        {
            target = 1.0f;
            if (raycast != nullptr)
            {
                QueryRay ray;
                ray.origin = view.position;
                // Directional flares cast this far against their stored direction. Other flares
                // use the distance to the flare, so a collider behind it does not hide it.
                float distance = 10000.0f;
                Vector3f d = e.directional != 0 ? Vector3f(-e.position.x, -e.position.y, -e.position.z) : e.position - view.position;
                if (e.directional == 0)
                    distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                if (length > 0.0f)
                {
                    ray.direction = Vector3f(d.x / length, d.y / length, d.z / length);
                    RaycastHit hit;
                    if (raycast->Raycast(view.physicsScene, ray, ~e.ignoreLayers, 0, hit, distance))
                        target = 0.0f;
                }
            }
        }
        *item.fade = FlareFadeStep(*item.fade, target, e.fadeSpeed, view.deltaTime);
    }
}
}  // namespace

namespace
{
int s_ReplacementSystems[2] = {-1, -1};
FlareOwnerLookup s_OwnerLookup = nullptr;

// When a transform is replaced, finds the flare belonging to its game object and stores the new
// pointer, so the entry does not keep the old one. A lookup answer of -1 means there is no flare
// to update.
void OnFlareTransformReplaced(const TransformAccess* accesses, unsigned count)
{
    if (s_FlareManager == nullptr || s_OwnerLookup == nullptr)
        return;
    for (unsigned i = 0; i < count; ++i)
    {
        Transform* t = accesses[i].hierarchy->transform[accesses[i].index];
        GameObject* go = t != nullptr ? t->GetGameObjectPtr() : nullptr;
        if (const int index = go != nullptr ? s_OwnerLookup(*go) : -1; index != -1)
            s_FlareManager->SetFlareTransform(index, t);
    }
}
}  // namespace

FlareManager* GetFlareManager() { return s_FlareManager; }
void CreateFlareManager()
{
    if (s_FlareManager != nullptr)
        return;
    s_FlareManager = new FlareManager();
    RegisterNumberedHierarchySystems("s_HierarchySystemFlareTransformReplacement%d", kHierarchyChangeReplaced, &OnFlareTransformReplaced,
                                     s_ReplacementSystems, 2);
}
void DestroyFlareManager()
{
    UnregisterHierarchySystems(s_ReplacementSystems, 2);
    delete s_FlareManager;
    s_FlareManager = nullptr;
}
void SetFlareOwnerLookup(FlareOwnerLookup lookup) { s_OwnerLookup = lookup; }

float FlareFadeStep(float fade, float target, float fadeSpeed, float deltaTime)
{
    const float step = fadeSpeed * deltaTime;
    if (target > fade)
        return std::min(fade + step, 1.0f);
    if (target < fade)
        return std::max(fade - step * 0.5f, 0.0f);
    return fade;
}

// Reuses the first inactive slot before growing, so the indices of other flares stay valid. The
// slot's fade is zeroed for every camera, or the new flare would start with the fade its
// predecessor had.
int FlareManager::AddFlare(int systemIndex)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].active != 0)
            continue;
        m_Entries[i].active = 1;
        for (auto& fades : m_Fades)
            fades.second[i] = 0.0f;
        return int(i);
    }
    FlareEntry e;
    e.systemIndex = systemIndex;
    m_Entries.push_back(e);
    for (auto& fades : m_Fades)
        fades.second.push_back(0.0f);
    return int(m_Entries.size() - 1);
}

void FlareManager::UpdateFlare(int index, int32_t flareID, Transform* transform, bool directional, const ColorRGBAf& color, int32_t ignoreLayers,
                               float brightness, float fadeSpeed)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    FlareEntry& e = m_Entries[size_t(index)];
    e.active = 1;
    SetFlareTransform(index, transform);
    e.flareID = flareID;
    e.directional = directional ? 1 : 0;
    e.brightness = brightness;
    e.color = color;
    e.fadeSpeed = fadeSpeed;
    e.ignoreLayers = ignoreLayers;
}

// Passing null only detaches the entry. A transform is also marked as of interest to the entry's
// replacement system, which is how OnFlareTransformReplaced comes to hear of it.
void FlareManager::SetFlareTransform(int index, Transform* transform)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    FlareEntry& e = m_Entries[size_t(index)];
    e.transform = transform;
    // A bit left on a transform the entry no longer follows finds no
    // owner's flare there: it changes nothing.
    const int system = s_ReplacementSystems[e.systemIndex & 1];
    TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch();
    if (transform != nullptr && d != nullptr && system >= 0)
        d->SetSystemInterested(transform->GetTransformAccess(), system, true);
}

// Leaves the slot in place, so later indices do not move; AddFlare clears its fades on reuse.
void FlareManager::RemoveFlare(int index)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    SetFlareTransform(index, nullptr);
    m_Entries[size_t(index)].active = 0;
}

// Adding a camera twice keeps its current fades, and missing slots start at 0.
void FlareManager::AddCamera(const void* camera) { m_Fades[camera].resize(m_Entries.size(), 0.0f); }
void FlareManager::RemoveCamera(const void* camera) { m_Fades.erase(camera); }

const std::vector<float>* FlareManager::GetFades(const void* camera) const
{
    auto it = m_Fades.find(camera);
    return it != m_Fades.end() ? &it->second : nullptr;
}

void FlareManager::UpdateOcclusion(const FlareCameraView& view)
{
    auto it = m_Fades.find(view.camera);
    if (it == m_Fades.end())
        return;
    std::vector<float>& fades = it->second;
    FlareOcclusionJobs jobs;
    jobs.view = &view;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        FlareEntry& e = m_Entries[i];
        if (e.active == 0)
            continue;
        // Positions are copied before scheduling so the jobs touch no Transform. Directional
        // entries store the world forward direction in position; an entry without a transform
        // keeps its last value.
        if (e.transform != nullptr)
        {
            if (e.directional != 0)
                e.position = e.transform->TransformDirection(Vector3f(0, 0, 1));
            else
                e.position = e.transform->GetPosition();
        }
        // A directional flare sits at infinity along its forward axis.
        const Vector3f viewportSource = e.directional != 0 ? view.position + e.position : e.position;
        jobs.items.push_back(FlareOcclusionItem{&e, &fades[i], FlareViewportPoint(view.worldToClip, viewportSource)});
    }
    if (jobs.items.empty())
        return;
    const unsigned count = unsigned((jobs.items.size() + kFlaresPerOcclusionJob - 1) / kFlaresPerOcclusionJob);
    JobWaitHandle handle;
    ScheduleJobForEach(handle, &FlareOcclusionJob, &jobs, count, nullptr);
    // The jobs object lives on this stack frame, so the wait must come before returning.
    WaitForJobAndClear(handle);
}

// Gives the texture rectangle of image m. Layout 0 has one image over the first half of v and a 2
// by 2 grid over the second: m = 4 gives k = 3, u 0.5 to 1 and v 0.75 to 1 before the half-texel
// inset.
FlareTextureCell FlareImageCell(int layout, int m, float hx, float hy)
{
    if (layout == 0)
    {
        if (m <= 0)
            return FlareTextureCell{hx, 1 - hx, hy, 0.5f - hy};
        const int k = m - 1;
        return FlareTextureCell{float(k & 1) * 0.5f + hx, float((k & 1) + 1) * 0.5f - hx, 0.5f + float(k >> 1) * 0.25f + hy,
                                0.5f + float((k >> 1) + 1) * 0.25f - hy};
    }
    if (layout == 1)
    {
        if (m <= 0)
            return FlareTextureCell{0, 1 - hx, 0, 0.5f - hy};
        if (m == 1)
            return FlareTextureCell{0, 0.5f - hx, 0.5f, 0.75f - hy};
        if (m == 2)
            return FlareTextureCell{0, 0.5f - hx, 0.75f, 1 - hy};
        const int k = m - 3;
        return FlareTextureCell{0.5f + float(k & 1) * 0.25f + hx, 0.5f + float((k & 1) + 1) * 0.25f - hx, 0.5f + float(k >> 1) * 0.125f + hy,
                                0.5f + float((k >> 1) + 1) * 0.125f - hy};
    }
    // Other layouts are square grids with layout - 1 cells a side, at least one: layout 5 and m =
    // 6 land in column 2 of row 1.
    const int n = std::max(layout - 1, 1);
    const int c = m % n, r = m / n;
    return FlareTextureCell{float(c) / float(n) + hx, float(c + 1) / float(n) - hx, float(r) / float(n) + hy, float(r + 1) / float(n) - hy};
}

namespace
{
float FlareLinearToGamma(float b)
{
    if (b <= 0.0f)
        return 0.0f;
    if (b <= 0.0031308f)
        return 12.92f * b;
    if (b < 1.0f)
        return 1.055f * std::pow(b, 1.0f / 2.4f) - 0.055f;
    if (b == 1.0f)
        return 1.0f;
    return std::pow(b, 1.0f / 2.2f);
}

float FlareGammaToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return c == 1.0f ? 1.0f : std::pow(c, 2.2f);
}

uint32_t FlarePackColor(ColorRGBAf c, bool linear)
{
    // Clamps and rounds to the nearest step, so 0.5 becomes 128. A NaN fails both comparisons and
    // becomes 0.
    auto byte = [](float v) { return uint32_t(uint8_t((v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f)) * 255.0f + 0.5f)); };
    if (linear)
    {
        // Packed first, then its colour channels go to linear and back in.
        ColorRGBAf packed(float(byte(c.r)) / 255.0f, float(byte(c.g)) / 255.0f, float(byte(c.b)) / 255.0f, c.a);
        c = ColorRGBAf(FlareGammaToLinear(packed.r), FlareGammaToLinear(packed.g), FlareGammaToLinear(packed.b), packed.a);
    }
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;
}

Vector3f FlareMulPoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

Vector3f FlareMulVector(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z, m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

Vector3f FlareCross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

bool FlareNormalize(Vector3f& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (l < 1e-5f)
        return false;
    v = Vector3f(v.x / l, v.y / l, v.z / l);
    return true;
}

// Fails when the camera sits on the point or up is parallel to the view direction. By then right
// may already be overwritten, so the caller has to reset it.
bool FlareBasis(const Vector3f& toCamera, const Vector3f& up, Vector3f& right, Vector3f& upOut)
{
    Vector3f d = toCamera;
    if (!FlareNormalize(d))
        return false;
    right = FlareCross(up, d);
    if (!FlareNormalize(right))
        return false;
    upOut = FlareCross(d, right);
    return true;
}
}  // namespace

// The caller provides room for 4 vertices and 6 indices per element. Vertex numbers are 16 bits
// wide, which limits a record to 16384 elements.
void WriteFlareGeometry(const FlareDrawRecord& flare, FlareVertex* vertices, uint16_t* indices)
{
    // A directional flare has no place, so its reversed direction is rotated without translation
    // and then scaled by twiceNearClip to give it one.
    Vector3f p = flare.directional != 0 ? FlareMulVector(flare.view, Vector3f(-flare.position.x, -flare.position.y, -flare.position.z))
                                        : FlareMulPoint(flare.view, flare.position);
    if (flare.directional != 0)
        p = Vector3f(p.x * flare.twiceNearClip, p.y * flare.twiceNearClip, p.z * flare.twiceNearClip);
    float dx = p.x, dy = p.y;
    const float dl = std::sqrt(dx * dx + dy * dy);
    if (dl < 1e-5f)
        dx = 1.0f, dy = 0.0f;
    else
        dx /= dl, dy /= dl;
    float b = flare.brightness;
    // Squared exponential fog: density 0.01 at depth 100 leaves e^-1, about 0.37 of the
    // brightness.
    if (flare.useFog != 0)
        b *= std::exp(-(flare.fogDensity * p.z) * (flare.fogDensity * p.z));
    const float g = FlareLinearToGamma(b);
    const Vector3f cameraPosition(flare.inverseView.Get(0, 3), flare.inverseView.Get(1, 3), flare.inverseView.Get(2, 3));
    const Vector3f cameraUp(flare.inverseView.Get(0, 1), flare.inverseView.Get(1, 1), flare.inverseView.Get(2, 1));
    for (size_t k = 0; k < flare.elements.size(); ++k)
    {
        const FlareElement& e = flare.elements[k];
        const uint16_t base = uint16_t(4 * k);
        const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2), uint16_t(base + 3)};
        for (int i = 0; i < 6; ++i)
            indices[6 * k + size_t(i)] = quad[i];
        FlareTextureCell cell = FlareImageCell(flare.textureLayout, e.imageIndex, flare.halfTexelX, flare.halfTexelY);
        cell.va = 1.0f - cell.va;
        cell.vb = 1.0f - cell.vb;
        // Growing with depth keeps the size on screen constant under a perspective view: depth 50
        // and size 4 give a half side of 2.
        float s = p.z * e.size * 0.01f;
        if (e.zoom != 0)
            s *= b;
        // Rotated quads point a corner along the flare's direction from the view centre; 1.4,
        // close to the square root of 2, keeps the half diagonal of the unrotated square.
        const float p0 = e.rotate != 0 ? s * 1.4f * dx : s, p1 = e.rotate != 0 ? s * 1.4f * dy : s;
        ColorRGBAf c = e.color;
        // With the light colour in use, brightness affects the colour only if fade is set;
        // otherwise it is applied regardless of fade.
        if (e.useLightColor != 0)
        {
            c = ColorRGBAf(c.r * flare.color.r, c.g * flare.color.g, c.b * flare.color.b, c.a * flare.color.a);
            if (e.fade != 0)
                c = ColorRGBAf(c.r * g, c.g * g, c.b * g, c.a * g);
        }
        else
            c = ColorRGBAf(c.r * g, c.g * g, c.b * g, c.a * g);
        const uint32_t packed = FlarePackColor(c, flare.linearColor);
        // Position 0 sits on the flare, 1 at the view centre and more than 1 on the opposite side:
        // x 10 at 1.5 becomes -5.
        const Vector3f centre(p.x * (1.0f - e.position), p.y * (1.0f - e.position), p.z);
        FlareVertex* v = vertices + 4 * k;
        if (flare.stereo == 0)
        {
            v[0] = FlareVertex{centre.x - p0, centre.y - p1, centre.z, packed, cell.ub, cell.va};
            v[1] = FlareVertex{centre.x + p1, centre.y - p0, centre.z, packed, cell.ua, cell.va};
            v[2] = FlareVertex{centre.x + p0, centre.y + p1, centre.z, packed, cell.ua, cell.vb};
            v[3] = FlareVertex{centre.x - p1, centre.y + p0, centre.z, packed, cell.ub, cell.vb};
            continue;
        }
        // The stereo path writes world space vertices, each quad turned to face the camera
        // position instead of lying parallel to the view plane.
        const Vector3f w = FlareMulPoint(flare.inverseView, centre);
        const Vector3f toCamera(cameraPosition.x - w.x, cameraPosition.y - w.y, cameraPosition.z - w.z);
        Vector3f right(1, 0, 0), up(0, 1, 0);
        const Vector3f first = e.rotate != 0 ? Vector3f(0, 1, 0) : cameraUp;
        // If the first up vector fails, a rotating element tries the x axis; the fixed axes are
        // the last resort, for instance when the camera lies on the point.
        if (!FlareBasis(toCamera, first, right, up) && !(e.rotate != 0 && FlareBasis(toCamera, Vector3f(1, 0, 0), right, up)))
            right = Vector3f(1, 0, 0), up = Vector3f(0, 1, 0);
        auto at = [&](float a, float bb) {
            return Vector3f(w.x + right.x * a + up.x * bb, w.y + right.y * a + up.y * bb, w.z + right.z * a + up.z * bb);
        };
        const Vector3f q[4] = {at(-p0, -p1), at(p1, -p0), at(p0, p1), at(-p1, p0)};
        const float uv[4][2] = {{cell.ua, cell.va}, {cell.ub, cell.va}, {cell.ub, cell.vb}, {cell.ua, cell.vb}};
        for (int i = 0; i < 4; ++i)
            v[i] = FlareVertex{q[i].x, q[i].y, q[i].z, packed, uv[i][0], uv[i][1]};
    }
}
