/*
 * Prints text in pieces of at most 1023 bytes, so that 2000 bytes take two PrintConsole calls.
 */
#include "Runtime/GfxDevice/opengles/PrintConsoleLongText.h"

#include "Runtime/Logging/LogAssert.h"

void PrintConsoleLongText(const char* text, size_t length)
{
    constexpr size_t kLine = 1023;
    for (size_t at = 0; at < length; at += kLine)
    {
        const size_t n = length - at < kLine ? length - at : kLine;
        PrintConsole("%.*s", static_cast<int>(n), text + at);
    }
}
