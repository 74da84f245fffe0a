#include "Runtime/GfxDevice/GfxSharedObjects.h"

#include "Runtime/GfxDevice/GfxDevice.h"

// Queued draws may still read these when the main thread lets go of them, so
// the device drops the reference after everything before it was performed.
void GfxDevice::ReleaseSharedMeshData(SharedMeshData* data)
{
    if (data != nullptr)
        data->Release();
}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (data != nullptr)
        data->Release();
}

void GfxDevice::ReleaseSharedGeometryData(ThreadSharedGeometry* data)
{
    if (data != nullptr)
        data->Release();
}
