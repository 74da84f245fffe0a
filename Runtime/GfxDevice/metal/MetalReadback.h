// Read-backs of the Metal device: asynchronous copies into staging buffers
// finished by their command buffer's completed handler, and pixel reads
// that wait for the GPU.
#pragma once
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A request's device record, from the device's "AsyncDataPool"; status
// INT_MAX when made, 1 while the copy is in flight, 0 once the data is in.
struct AsyncReadbackDataMetal : GfxAsyncReadbackData
{
};

// The texture format a pixel format is read back in (8-bit BGRA for the
// formats of at most four bytes the table does not list; 0 for larger ones).
int MetalToReadbackTextureFormat(uint32_t pixelFormat);
