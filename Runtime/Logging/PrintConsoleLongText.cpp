/*
 * Cuts a text into pieces of at most 1022 bytes and prints each as its own console line.
 */
#include "Runtime/Logging/PrintConsoleLongText.h"

#include "Runtime/Logging/LogAssert.h"

void PrintConsoleLongText(const char* text, size_t length)
{
    // 1022 characters and the line end.
    constexpr size_t kLine = 1022;
    for (size_t at = 0; at < length; at += kLine)
    {
        const size_t n = length - at < kLine ? length - at : kLine;
        PrintConsole("%.*s\n", static_cast<int>(n), text + at);
    }
}
