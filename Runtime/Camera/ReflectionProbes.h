// The process-wide reflection probe manager: the enabled probes, their
// refresh requests spread over frames, the pool of render contexts the
// realtime probes render and convolve in, and the snapshot of probe data
// renderers read.  Main thread only; the snapshot is read by culling under
// its lock.
#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class ReflectionProbe;
class RenderTexture;
class Texture;
struct ReflectionProbeSnapshot;

enum ReflectionProbeRequestKind : int
{
    kReflectionProbeRequestFaces = 0,
    kReflectionProbeRequestConvolveFirst = 1,
    kReflectionProbeRequestConvolveRest = 2,
    kReflectionProbeRequestFull = 3,
};

struct ReflectionProbeRequest
{
    ReflectionProbe* probe = nullptr;
    int faceMask = 63;
    int kind = kReflectionProbeRequestFaces;
};

// A pair of textures a probe renders its faces into (first) and convolves
// through (second).  Pooled by key: the probe's type, resolution and format.
struct ReflectionProbeRenderContext
{
    uint64_t key[2] = {0, 0};
    bool free = true;
    RenderTexture* first = nullptr;
    RenderTexture* second = nullptr;
    bool ownsTextures = false;
};

struct ReflectionProbeEntry
{
    int32_t textureID = 0;
    float decode[4] = {1, 1, 0, 0};
    Vector3f boxOffset{0, 0, 0};
    float blendDistance = 0;
    Matrix4x4f probeMatrix;
    int32_t importance = 0;
    int32_t textureInstanceID = 0;
    bool boxProjection = false;
    bool anchor = false;
    int32_t probeInstanceID = 0;
    uint64_t sceneHandle = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
};

struct ReflectionProbeDefaultEntry
{
    Vector3f boxCentre{0, 0, 0};
    Vector3f boxExtents{0, 0, 0};
    int32_t textureID = 0;
    float decode[4] = {1, 1, 0, 0};
    Vector3f probePosition{0, 0, 0};
    float boxProjection = 0;
};

struct ReflectionProbeData
{
    std::vector<AABB> boxes;
    std::vector<ReflectionProbeEntry> entries;  // parallel to boxes
    ReflectionProbeDefaultEntry defaults[2];
    float blend = 0;
    mutable std::mutex lock;

    // Copies the source's arrays and default pair under the source's lock.
    void CopyFrom(const ReflectionProbeData& source);
    // The frame's culling copy: one record per entry, boxes as world boxes.
    void CopyTo(ReflectionProbeSnapshot& out) const;
};

class ReflectionProbes
{
public:
    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    bool IsRegistered(const ReflectionProbe& probe) const;
    const std::vector<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    // Requests a refresh of one realtime probe; answers its render id.
    int RenderProbe(ReflectionProbe& probe, int timeSlicingMode, int32_t targetTexture, bool force);
    void ScheduleRequest(int kind, ReflectionProbe& probe, int faceMask);
    // The per-frame step: true when the sliced step it ran finished a refresh.
    bool Update();
    bool ProcessRequests();

    Camera* GetProbeCamera();
    void ReleaseFreeRenderContexts(bool destroyTextures);
    const std::vector<ReflectionProbeRenderContext*>& GetRenderContexts() const { return m_RenderContexts; }
    size_t GetImmediateRequestCount() const { return m_ImmediateRequests.size(); }
    const std::deque<ReflectionProbeRequest>& GetSlicedRequests() const { return m_SlicedRequests; }

    // Probe data for renderers.
    void RebuildProbeData();
    void WriteProbeEntry(ReflectionProbe& probe, int64_t index);
    void SetProbeEntryTexture(ReflectionProbe& probe, Texture* texture);
    void SetDefaultReflection(int32_t textureInstanceID, float intensity);
    // The default reflection texture, or the black cube with usedBlackCube set.
    Texture* GetDefaultReflectionTexture(bool& usedBlackCube) const;
    DecodeValues GetDefaultReflectionDecodeValues(Texture* texture) const;
    const ReflectionProbeData& GetProbeData() const { return m_Data; }

    // Textures a realtime probe renders into; resolutions outside 16..2048
    // are clamped with a warning.
    RenderTexture* CreateRealtimeTexture(ReflectionProbe& probe, bool withMips);
    ReflectionProbeRenderContext* AcquireRenderContext(ReflectionProbe& probe);

    static const int kMinResolution = 16;
    static const int kMaxResolution = 2048;

private:
    void ExecuteRequest(const ReflectionProbeRequest& request);
    void RenderProbeFaces(ReflectionProbe& probe, int faceMask);
    void FinishRefresh(ReflectionProbe& probe);
    int GetBounceCount() const;
    bool RealtimeProbesAllowed();

    int32_t m_DefaultReflectionTexture = 0;
    float m_DefaultReflectionIntensity = 1.0f;
    int32_t m_ProbeCamera = 0;
    std::vector<ReflectionProbe*> m_Probes;
    bool m_SchedulingAllowed = true;
    std::vector<ReflectionProbeRenderContext*> m_RenderContexts;
    std::vector<ReflectionProbeRequest> m_ImmediateRequests;
    std::deque<ReflectionProbeRequest> m_SlicedRequests;
    ReflectionProbeData m_Data;
};

ReflectionProbes* GetReflectionProbes();
void CreateReflectionProbes();
void DestroyReflectionProbes();

// The decode values of a probe texture (none: (1, 1, 0, 0)).
DecodeValues GetProbeTextureDecodeValues(Texture* texture, float intensity);

// Face rendering into a render context with the manager's probe camera;
// a cube render counts as a probe render in progress (RenderSettings.h).
void RenderReflectionProbeFaces(ReflectionProbeRenderContext& context, ReflectionProbe& probe, int faceMask, bool occlusionCulling);
void ConvolveReflectionProbe(ReflectionProbeRenderContext& context, int faceMask, int firstMip, int lastMip, bool final);
// Copies a finished cubemap with its mips into another.
void CopyReflectionProbeTexture(RenderTexture& source, RenderTexture& destination);
