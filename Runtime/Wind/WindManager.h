// The process-wide list of wind zones.  No wind-zone component exists in this
// system: whoever owns a zone fills in its record and keeps it listed while
// the zone lives.
#pragma once
#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

enum WindZoneMode
{
    kWindZoneDirectional = 0,
    kWindZoneSpherical = 1
};

struct WindZoneRecord
{
    WindZoneRecord() { localToWorld.SetIdentity(); }
    bool inEffect = true;
    int32_t layer = 0;
    Matrix4x4f localToWorld;
    int32_t mode = kWindZoneDirectional;
    float radius = 20.0f;
    float windMain = 1.0f;
    float windTurbulence = 1.0f;
    float windPulseMagnitude = 0.5f;
    float windPulseFrequency = 0.01f;

    bool IsInEffect() const { return inEffect; }
    uint32_t GetLayerMask() const { return 1u << (static_cast<uint32_t>(layer) & 31u); }
};

// Wind on one bounds: the direction times strength, and turbulence in w.
struct WindForce
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

class WindManager
{
public:
    typedef dynamic_array<WindZoneRecord*> ZoneList;

    // The zones in the order they were added.
    const ZoneList& GetZones() const { return m_Zones; }
    void AddZone(WindZoneRecord* zone);
    // Nothing when the zone is not listed.
    void RemoveZone(WindZoneRecord* zone);

    // The sum of every zone's pulsing force on the bounds at time t
    // (seconds).  A spherical zone adds nothing where it does not reach.
    WindForce ComputeWindForce(const AABB& bounds, float t) const;
    // The sum, over the zones of the mode that reach the bounds, of their
    // direction toward it times their main strength.
    Vector3f ComputeWindDirection(const AABB& bounds, int32_t mode) const;

private:
    ZoneList m_Zones{kMemDefault};
};

WindManager& GetWindManager();
