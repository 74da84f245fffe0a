/*
 * Sums what the listed wind zones do to one bounding box. Both queries walk the same list and get
 * a zone's direction and falloff from ZoneDirection; the force query adds the pulse over time and
 * the turbulence, the direction query neither. The list holds bare pointers, so a record must be
 * removed before it is destroyed.
 */
#include "Runtime/Wind/WindManager.h"

#include <algorithm>
#include <cmath>

namespace
{
const float kPi = 3.1415927f;

// The zone's direction toward the bounds, and how much of it reaches them
// (1 for a directional zone); false when a spherical zone does not reach.
bool ZoneDirection(const WindZoneRecord& zone, const AABB& bounds, Vector3f& direction, float& falloff)
{
    if (zone.mode == kWindZoneDirectional)
    {
        // The forward axis (0, 0, 1) turned into the world: the third column.
        direction = Normalize(zone.localToWorld.GetAxisZ());
        falloff = 1.0f;
        return true;
    }
    const Vector3f position = zone.localToWorld.GetPosition();
    float d = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // The gap between the zone and the box along one axis, zero within the box: a zone at 5
        // against centre 0 and extent 2 gives 3, which adds 9 to d.
        const float beyond = std::max(std::fabs(position[axis] - bounds.center[axis]) - bounds.extent[axis], 0.0f);
        d += beyond * beyond;
    }
    // Falls with the squared distance: radius 20 and d = 100 give 1 - 100 / 400 = 0.75.
    falloff = 1.0f - d / (zone.radius * zone.radius);
    // Written as a negation so that NaN is refused too, as 0 / 0 gives for a zero radius inside
    // the box.
    if (!(falloff > 0.0f))
        return false;
    const Vector3f target(bounds.center.x, bounds.center.y + 0.5f * bounds.extent.y, bounds.center.z);
    direction = Normalize(target - position);
    return true;
}
}

WindForce WindManager::ComputeWindForce(const AABB& bounds, float t) const
{
    WindForce sum;
    for (const WindZoneRecord* zone : m_Zones)
    {
        Vector3f direction;
        float falloff = 1.0f;
        if (!ZoneDirection(*zone, bounds, direction, falloff))
            continue;
        // The position shifts the phase, so boxes in different places pulse out of step.
        const float angle = t * kPi * zone->windPulseFrequency + 0.1f * bounds.center.x + 0.1f * bounds.center.z;
        float pulse = zone->windPulseMagnitude * ((std::cos(angle) + std::cos(0.375f * angle) + std::cos(0.05f * angle)) * 0.333f) + 1.0f;
        if (zone->mode != kWindZoneDirectional)
            pulse *= falloff;
        const float main = pulse * zone->windMain;
        sum.x += main * direction.x;
        sum.y += main * direction.y;
        sum.z += main * direction.z;
        sum.w += pulse * zone->windTurbulence;
    }
    return sum;
}

Vector3f WindManager::ComputeWindDirection(const AABB& bounds, int32_t mode) const
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    for (const WindZoneRecord* zone : m_Zones)
    {
        const int32_t zoneMode = zone->mode == kWindZoneDirectional ? kWindZoneDirectional : kWindZoneSpherical;
        Vector3f direction;
        float falloff = 1.0f;
        if (zoneMode != mode || !ZoneDirection(*zone, bounds, direction, falloff))
            continue;
        // The falloff only decides whether a spherical zone counts; it does not scale the sum.
        sum = sum + direction * zone->windMain;
    }
    return sum;
}

void WindManager::AddZone(WindZoneRecord* zone)
{
    m_Zones.push_back(zone);
}

void WindManager::RemoveZone(WindZoneRecord* zone)
{
    // Removes the first match only, so a zone added twice stays listed once.
    WindZoneRecord** found = std::find(m_Zones.begin(), m_Zones.end(), zone);
    if (found != m_Zones.end())
        m_Zones.erase(found);
}

WindManager& GetWindManager()
{
    static WindManager manager;
    return manager;
}
