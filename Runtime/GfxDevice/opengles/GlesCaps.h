// Filling the capability record from the current GL context.
#pragma once
#include "Runtime/GfxDevice/opengles/GlesExtensions.h"

struct GlesFunctionTable;
struct GraphicsCaps;
struct GlesCaps;

// 1 ES 2.0, 2 ES 3.0, 3 ES 3.1, 4 ES 3.1 AEP, 5-12 desktop GL 3.2 to 4.5.
typedef int GlDeviceLevel;

struct GlDeviceLevelInfo
{
    const char* name;
    int major;
    int minor;
    uint32_t shaderCapsFlags;
};
// Rows for levels 1-12; index 0 is unused.
const GlDeviceLevelInfo& GetGlDeviceLevelInfo(GlDeviceLevel level);

// The GLES capabilities in force (the last record InitGlesCaps filled).
const GlesCaps* GetCurrentGlesCaps();

// Lowers `level` to what the context supports and fills the record.
void InitGlesCaps(const GlesFunctionTable& gl, GraphicsCaps& caps, GlDeviceLevel& level,
                  const GlExtensionList& extensions);
