#include "Runtime/Shaders/GraphicsCaps.h"

#include "Runtime/Graphics/TextureFormat.h"

bool GraphicsCaps::IsFormatSupported(int format, uint32_t usage, int mode) const
{
    if (IsFormatSupported(format, usage))
        return true;
    return mode == 1 && FindCompatibleFormat(format, usage) != 0;
}

int GraphicsCaps::FindCompatibleFormat(int format, uint32_t usage) const
{
    if (format <= 0 || format >= kGraphicsFormatCount)
        return 0;
    // Bounded by the number of formats so that a chain with a cycle that
    // never returns to its start still ends.
    int f = format;
    for (int step = 0; step <= kGraphicsFormatCount; ++step)
    {
        if (IsFormatSupported(f, usage))
            return f;
        int next = static_cast<int>(GetGraphicsFormatDesc(static_cast<GraphicsFormat>(f)).fallbackFormat);
        if (next == format || next == f || next <= 0 || next >= kGraphicsFormatCount)
            return 0;
        f = next;
    }
    return 0;
}
