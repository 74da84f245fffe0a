#include "Runtime/Camera/FlareManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Transform/Transform.h"

namespace
{
FlareManager* s_FlareManager = nullptr;

constexpr int kFlaresPerOcclusionJob = 10;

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

FlareManager* GetFlareManager() { return s_FlareManager; }
void CreateFlareManager()
{
    if (s_FlareManager == nullptr)
        s_FlareManager = new FlareManager();
}
void DestroyFlareManager()
{
    delete s_FlareManager;
    s_FlareManager = nullptr;
}

float FlareFadeStep(float fade, float target, float fadeSpeed, float deltaTime)
{
    const float step = fadeSpeed * deltaTime;
    if (target > fade)
        return std::min(fade + step, 1.0f);
    if (target < fade)
        return std::max(fade - step * 0.5f, 0.0f);
    return fade;
}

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

void FlareManager::SetFlareTransform(int index, Transform* transform)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    m_Entries[size_t(index)].transform = transform;
}

void FlareManager::RemoveFlare(int index)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    SetFlareTransform(index, nullptr);
    m_Entries[size_t(index)].active = 0;
}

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
    WaitForJobAndClear(handle);
}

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
    const int n = std::max(layout - 1, 1);
    const int c = m % n, r = m / n;
    return FlareTextureCell{float(c) / float(n) + hx, float(c + 1) / float(n) - hx, float(r) / float(n) + hy, float(r + 1) / float(n) - hy};
}
