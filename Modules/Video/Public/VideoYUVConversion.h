// The software conversion of YUV 4:2:0 planes to RGBA pixels: 6-bit fixed
// point, two pixels per step sharing one chroma sample, alpha opaque, from
// the right half of the luma plane (split alpha) or from its own plane.
// Touches only the two records it is given, so any thread may run it.
#pragma once
#include <cstdint>

class ImageReference;

struct VideoYUVPlanes
{
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    const uint8_t* alpha = nullptr;
    // Copied in from the destination image.
    uint8_t* destination = nullptr;
    int32_t destinationRowBytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t yStride = 0;
    int32_t uStride = 0;
    int32_t vStride = 0;
    int32_t alphaStride = 0;
    bool splitAlpha = false;
    bool hasAlphaPlane = false;
};

// The vector kernel where the processor has one, bit-exact with the scalar
// twin.
void ConvertYUV420ToRGBA(VideoYUVPlanes& planes, const ImageReference& destination);
void ConvertYUV420ToRGBAScalar(VideoYUVPlanes& planes, const ImageReference& destination);
