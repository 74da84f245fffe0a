/*
 * Holds the registered global-illumination manager without owning or locking it.
 */
#include "Runtime/Interfaces/IRealtimeGI.h"

namespace
{
IEnlighten* s_Enlighten = nullptr;
}

IEnlighten* GetIEnlighten() { return s_Enlighten; }

void SetIEnlighten(IEnlighten* manager) { s_Enlighten = manager; }
