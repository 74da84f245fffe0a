/*
 * Keeps one width and height scale for the process and a list of the render surfaces that follow
 * it. RegisterSurface and UnregisterSurface have the device rebuild a surface's storage when it
 * enters or leaves the list under a scale other than 1. HandNextFrameRecord writes the scales and
 * the quality into a small ring and gives the device a pointer to that entry.
 */
#include "Runtime/GfxDevice/DynamicResolutionScaler.h"

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
int32_t (*g_QualityQuery)() = nullptr;
}

void SetDynamicResolutionQualityQuery(int32_t (*query)())
{
    g_QualityQuery = query;
}

bool IsDynamicallyScalableSurface(const RenderSurfaceBase& s)
{
    if ((s.flags & kSurfaceCreateDynamicScale) == 0 || (s.flags & kSurfaceCreateNeverUsed) != 0)
        return false;
    return s.colorSurface != 0 || (s.flags & kSurfaceCreateNoDynamicScale) == 0;
}

DynamicResolutionScaler& DynamicResolutionScaler::Get()
{
    // Lives for the whole process, as the surfaces it lists may.
    static DynamicResolutionScaler* scaler = new DynamicResolutionScaler();
    return *scaler;
}

DynamicResolutionScaler::DynamicResolutionScaler()
{
    HandNextFrameRecord();
}

void DynamicResolutionScaler::HandNextFrameRecord()
{
    FrameRecord& record = m_Ring[m_RingIndex];
    record.widthScale = m_WidthScale;
    record.heightScale = m_HeightScale;
    record.quality = g_QualityQuery != nullptr ? g_QualityQuery() : 0;
    // The device gets a pointer into the ring, not a copy. With three entries, a record is
    // overwritten on the third call after the one that wrote it.
    m_RingIndex = (m_RingIndex + 1) % kRingSize;
    if (GfxDevice* device = PeekGfxDevice())
        device->SetNativeRenderTargetHint(&record);
}

void DynamicResolutionScaler::SetScales(float widthScale, float heightScale)
{
    m_WidthScale = widthScale;
    m_HeightScale = heightScale;
}

void DynamicResolutionScaler::RegisterSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    m_Surfaces.insert(surface);
    if (IsScaled())
        if (GfxDevice* device = PeekGfxDevice())
            device->RecreateRenderSurfaceStorage(surface, m_WidthScale, m_HeightScale);
}

void DynamicResolutionScaler::UnregisterSurface(RenderSurfaceBase* surface, bool restore)
{
    if (surface == nullptr)
        return;
    if (restore && IsScaled())
        if (GfxDevice* device = PeekGfxDevice())
            device->RecreateRenderSurfaceStorage(surface, 1.0f, 1.0f);
    m_Surfaces.erase(surface);
}
