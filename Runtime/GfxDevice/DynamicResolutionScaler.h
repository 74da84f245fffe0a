// The process-wide dynamic resolution state: the current width and height
// scales, the render surfaces that follow them, and the ring of frame
// records handed to the main-thread device as its native render-target hint.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>

struct RenderSurfaceBase;

class DynamicResolutionScaler
{
public:
    struct FrameRecord
    {
        float widthScale;
        float heightScale;
        int32_t quality;
    };
    static_assert(sizeof(FrameRecord) == 12, "a frame record is 12 bytes");
    static constexpr int kRingSize = 3;

    // Created on first use; hands its first frame record to the device then.
    static DynamicResolutionScaler& Get();

    // A new scalable surface takes the current scaling.
    void RegisterSurface(RenderSurfaceBase* surface);
    // With `restore`, the surface goes back to full size before it leaves.
    void UnregisterSurface(RenderSurfaceBase* surface, bool restore);
    bool IsRegistered(const RenderSurfaceBase* surface) const { return m_Surfaces.count(surface) != 0; }
    size_t GetSurfaceCount() const { return m_Surfaces.size(); }

    float GetWidthScale() const { return m_WidthScale; }
    float GetHeightScale() const { return m_HeightScale; }
    void SetScales(float widthScale, float heightScale);

    // Stores the current scales and quality value at the ring index, moves the
    // index on, and gives the record to the main-thread device.
    void HandNextFrameRecord();
    const FrameRecord& GetFrameRecord(int index) const { return m_Ring[index]; }
    int GetRingIndex() const { return m_RingIndex; }

private:
    DynamicResolutionScaler();
    bool IsScaled() const { return m_WidthScale != 1.0f || m_HeightScale != 1.0f; }

    float m_WidthScale = 1.0f;
    float m_HeightScale = 1.0f;
    std::set<const RenderSurfaceBase*> m_Surfaces;
    FrameRecord m_Ring[kRingSize] = {};
    int m_RingIndex = 0;
};

// The value frame records carry for the current quality level; 0 until the
// quality settings install their query.
void SetDynamicResolutionQualityQuery(int32_t (*query)());

// The creation rule: a colour surface scales with the flag 0x100 unless its
// storage failed (0x40); a depth surface also needs 0x1000 clear.
bool IsDynamicallyScalableSurface(const RenderSurfaceBase& surface);
