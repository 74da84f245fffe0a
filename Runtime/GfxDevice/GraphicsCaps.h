// The process-wide capability record: what the current device can do.  The
// back ends fill it before their device is built; the device base reads it.
#pragma once
#include <cstdint>
#include <string>

enum GraphicsFormatUsage : uint32_t
{
    kUsageSample = 0,
    kUsageRender = 3,
};

struct GraphicsCaps
{
    static constexpr int kGraphicsFormatCount = 147;

    std::string rendererString;
    std::string vendorString;
    std::string driverVersionString;
    std::string fixedVersionString;
    std::string driverLibraryString;

    bool usesOpenGLTextureCoords = false;  // clip-space depth runs from -1 to 1
    bool usesReverseZ = false;
    bool has32BitIndexBuffer = true;
    bool hasZeroStrideVertexStreams = false;  // shader caps bit 0x1
    bool hasNativeRenderPass = false;
    int maxMRTs = 8;
    int maxTextureSize = 4096;
    int defaultColorFormat = 0;     // graphics format of the default render texture
    int defaultHDRColorFormat = 0;
    int genericField[8] = {};       // fields set through SetGraphicsCapsValue

    // Usage bits per graphics format: bit n set when usage n is supported.
    uint32_t formatUsage[kGraphicsFormatCount] = {};

    bool IsFormatSupported(int format, uint32_t usage) const
    {
        return format >= 0 && format < kGraphicsFormatCount && usage < 32 && (formatUsage[format] & (1u << usage)) != 0;
    }
    void SetFormatSupported(int format, uint32_t usage, bool supported)
    {
        if (format < 0 || format >= kGraphicsFormatCount || usage >= 32)
            return;
        if (supported)
            formatUsage[format] |= 1u << usage;
        else
            formatUsage[format] &= ~(1u << usage);
    }
};

GraphicsCaps& GetGraphicsCaps();
