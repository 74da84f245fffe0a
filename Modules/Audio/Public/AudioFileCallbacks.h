// The file callbacks the kit reads every file through: the engine's file
// system, one open file per handle.  Called on the kit's threads.
#pragma once
#include "platform/audiokit/AudioKit.h"

FMOD_RESULT AudioFileOpen(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
FMOD_RESULT AudioFileClose(void* handle, void* userdata);
FMOD_RESULT AudioFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
FMOD_RESULT AudioFileSeek(void* handle, unsigned int pos, void* userdata);
