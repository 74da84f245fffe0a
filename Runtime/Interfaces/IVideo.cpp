/*
 * Holds the published video interface; replacing it deletes nothing.
 */
#include "Runtime/Interfaces/IVideo.h"

namespace
{
IVideo* s_VideoInterface = nullptr;
}

IVideo* GetVideoInterface() { return s_VideoInterface; }

void SetVideoInterface(IVideo* video) { s_VideoInterface = video; }
