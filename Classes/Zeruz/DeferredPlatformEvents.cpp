#include "Classes/Zeruz/DeferredPlatformEvents.h"

#include "Classes/Zeruz/EngineEntryPoints.h"
#include "Runtime/BaseClasses/MessageBroadcast.h"

#include <vector>

namespace
{
enum DeferredEvent
{
    kPause,
    kResume,
    kDisplaysUpdated,
};
std::vector<DeferredEvent> g_Events;

bool Pending(DeferredEvent e)
{
    for (DeferredEvent x : g_Events)
        if (x == e)
            return true;
    return false;
}
}

void QueueDeferredPauseEvent(bool pause)
{
    g_Events.push_back(pause ? kPause : kResume);
}

void QueueDeferredDisplaysUpdated()
{
    if (!Pending(kDisplaysUpdated))
        g_Events.push_back(kDisplaysUpdated);
}

bool IsDeferredPauseEventPending()
{
    return Pending(kPause);
}

bool IsDeferredResumeEventPending()
{
    return Pending(kResume);
}

void DeliverIosPlatformEvents()
{
    std::vector<DeferredEvent> events;
    events.swap(g_Events);
    for (DeferredEvent e : events)
    {
        switch (e)
        {
            case kPause: SendMessageToEveryone("OnApplicationPause", true); break;
            case kResume: SendMessageToEveryone("OnApplicationPause", false); break;
            case kDisplaysUpdated: NotifyManagedDisplaysUpdated(); break;
        }
    }
}
