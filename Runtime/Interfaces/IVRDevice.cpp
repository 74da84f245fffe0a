#include "Runtime/Interfaces/IVRDevice.h"

IVRDevice* GetVRDevice()
{
    // No module of this platform provides a stereo device.
    return nullptr;
}
