// Light data, render nodes and views built directly, for the culling and
// forward-light tests that need no game objects.
#pragma once
#include <cmath>

#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace lightcull
{
// A light block owned by whoever holds its one reference.
inline SharedLightData* NewLightData(int type, const Vector3f& position, float range = 10.0f, float intensity = 1.0f)
{
    SharedLightData* d = ZERUZ_NEW(SharedLightData, kMemTempJobAlloc, kMemTempJobAlloc);
    d->m_Type = type;
    d->m_Range = range;
    d->m_Intensity = intensity;
    d->m_CullingMask.m_Bits = ~0u;
    d->m_LocalToWorld.SetTranslate(position);
    d->m_WorldToLocal.SetTranslate(position * -1.0f);
    const float half = d->m_SpotAngle * 0.5f * 0.017453292f;
    d->m_SpotCotangent = std::cos(half) / std::sin(half);
    d->m_InverseCosHalfSpotAngle = 1.0f / std::cos(half);
    d->ComputeFinalColor(false);
    d->PrecalcVertexLight();
    return d;
}

// An entry that takes over the block's reference.
inline VisibleLight EntryFor(SharedLightData* d, float importance = -1.0f)
{
    VisibleLight e;
    e.lightData = d;
    e.type = d->m_Type;
    e.renderMode = d->m_RenderMode;
    e.cullingMask = d->m_CullingMask.m_Bits;
    e.position = d->m_LocalToWorld.GetPosition();
    e.range = d->m_Range;
    e.importance = importance >= 0.0f ? importance : LightImportance(*d);
    e.visible = 1;
    const float r = d->m_Range;
    e.bounds = AABB{e.position, Vector3f(r, r, r)};
    return e;
}

inline RenderNode NodeAt(const Vector3f& centre, float halfSize = 0.5f)
{
    RenderNode n;
    n.worldMatrix.SetTranslate(centre);
    n.localAABB = AABB{Vector3f(0, 0, 0), Vector3f(halfSize, halfSize, halfSize)};
    n.worldAABB = AABB{centre, Vector3f(halfSize, halfSize, halfSize)};
    return n;
}
} // namespace lightcull
