#include "Runtime/Wind/WindManager.h"

#include <algorithm>

void WindManager::AddZone(WindZoneRecord* zone)
{
    m_Zones.push_back(zone);
}

void WindManager::RemoveZone(WindZoneRecord* zone)
{
    WindZoneRecord** found = std::find(m_Zones.begin(), m_Zones.end(), zone);
    if (found != m_Zones.end())
        m_Zones.erase(found);
}

WindManager& GetWindManager()
{
    static WindManager manager;
    return manager;
}
