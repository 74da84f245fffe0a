/*
 * Escapes text byte by byte for console output.
 */
#include "platform/app/ConsoleText.h"

namespace app
{
std::string EscapeForConsole(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so bytes from 0x80 up still index kHex within range.
    for (unsigned char c : text)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else
        {
            out += "\\x";
            // Byte 0x1F gives '1', then 'f'.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
}
