#include "Runtime/Interfaces/IRealtimeGI.h"

namespace
{
IRealtimeGIManager* s_RealtimeGIManager = nullptr;
}

IRealtimeGIManager* GetRealtimeGIManager() { return s_RealtimeGIManager; }

void SetRealtimeGIManager(IRealtimeGIManager* manager) { s_RealtimeGIManager = manager; }
