// A function table loaded on the current context as device creation loads
// it, for the fixtures and benches that drive the parts below the device:
// the query entries, the extension list and bits, the rest of the table,
// the capabilities (with the console quiet) and the translation.
#pragma once
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlesExtensions.h"
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/gl/EAGLContext.h"

#include <cstdarg>

inline bool QuietGlesConsole(int, const char*, va_list)
{
    return false;
}

// False, with nothing loaded, when the table cannot take the current
// context.  `level` is the level asked for and then the one the
// capabilities settled on.
inline bool LoadGlesTable(GlesFunctionTable& table, GlExtensionList& extensions, GraphicsCaps& caps, int& level)
{
    if (!table.SetCurrentContext(GetCurrentContextHandle()))
        return false;
    table.LoadQueryFunctions();
    GetGraphicsCaps().gles.level = level;
    QueryGlExtensions(table, extensions);
    InitGlExtensionBits(extensions);
    table.LoadFunctions(level);
    SetConsolePrintCallback(&QuietGlesConsole);
    InitGlesCaps(table, caps, level, extensions);
    SetConsolePrintCallback(nullptr);
    table.CreateTranslation(caps, level);
    return true;
}
