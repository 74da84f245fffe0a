/*
 * Feeds wind direction, strength and time to the tree winds. Update gets the global wind once,
 * applies it to the flagged shared entries, and adds spherical zones at their own bounds for the
 * flagged local ones. Unflagged entries only receive the new time.
 */
#include "Runtime/Wind/SpeedTreeWindManager.h"

#include "Runtime/Wind/WindManager.h"

Vector3f SpeedTreeWindManager::GetGlobalWind()
{
    // The stamp is the time of the last finished Update, so repeated calls between two updates
    // compute the wind once.
    if (m_GlobalWindTime != m_LastUpdateTime)
    {
        // Directional zones do not depend on where the bounds are.
        static const AABB kSharedBounds;
        m_GlobalWind = m_WindManager != nullptr ? m_WindManager->ComputeWindDirection(kSharedBounds, kWindZoneDirectional) : Vector3f(0.0f, 0.0f, 0.0f);
        m_GlobalWindTime = m_LastUpdateTime;
    }
    return m_GlobalWind;
}

namespace
{
void Drive(TreeWind& wind, const Vector3f& v, float time)
{
    // A wind of (3, 0, 4) has length 5 and gives direction (0.6, 0, 0.8) with strength 5.
    const float length = Magnitude(v);
    if (length > 1e-6f)
        wind.SetDirectionAndStrength(v.x / length, v.y / length, v.z / length, length);
    else  // no wind: the tree keeps its direction and calms down
        wind.SetDirectionAndStrength(wind.direction.x, wind.direction.y, wind.direction.z, 0.0f);
    wind.Advance(true, time);
}
}  // namespace

void SpeedTreeWindManager::Update(float time)
{
    const Vector3f global = GetGlobalWind();
    for (TreeWindEntry& entry : m_TreeWinds)
    {
        if (entry.dirty)
        {
            Drive(*entry.wind, global, time);
            entry.dirty = false;
        }
        else
            entry.wind->SetTime(time);
    }
    for (TreeLocalWind& local : m_LocalWinds)
    {
        if (!local.needsUpdate)
        {
            local.wind->SetTime(time);
            continue;
        }
        const Vector3f own = m_WindManager != nullptr ? m_WindManager->ComputeWindDirection(local.bounds, kWindZoneSpherical) : Vector3f(0.0f, 0.0f, 0.0f);
        // The vectors are added before normalizing, so opposite winds can cancel to a calm tree.
        Drive(*local.wind, own + global, time);
        local.needsUpdate = false;
    }
    // Set last, because GetGlobalWind above compares its cache with the previous update's time.
    m_LastUpdateTime = time;
}
