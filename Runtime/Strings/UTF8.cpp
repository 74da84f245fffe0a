/*
 * Decodes UTF-8 strictly in one pass, storing UTF-16 units as it goes but the count only on
 * return, so after a failure the destination may hold units that the zero count disowns.
 */
#include "Runtime/Strings/UTF8.h"

bool ConvertUTF8toUTF16(const char* utf8, size_t byteCount, uint16_t* destination, size_t* outUnitCount)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* end = p + byteCount;
    size_t units = 0;
    while (p < end)
    {
        uint32_t c = *p++;
        if (c < 0x80)
        {
            destination[units++] = static_cast<uint16_t>(c);
            continue;
        }
        int extra;
        uint32_t minimum;
        // The high bits of the lead byte give the number of continuation bytes, and minimum is the
        // smallest value that needs that many. E2 82 AC has two and builds up 0x2, 0x82, 0x20AC.
        if ((c & 0xE0) == 0xC0)
        {
            extra = 1;
            minimum = 0x80;
            c &= 0x1F;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            extra = 2;
            minimum = 0x800;
            c &= 0x0F;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            extra = 3;
            minimum = 0x10000;
            c &= 0x07;
        }
        else
        {
            *outUnitCount = 0;
            return false;
        }
        if (end - p < extra)
        {
            *outUnitCount = 0;
            return false;
        }
        for (int i = 0; i < extra; ++i)
        {
            uint32_t b = *p++;
            if ((b & 0xC0) != 0x80)
            {
                *outUnitCount = 0;
                return false;
            }
            c = (c << 6) | (b & 0x3F);
        }
        // C0 80 decodes to 0, below its minimum of 0x80, and is refused as overlong.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            *outUnitCount = 0;
            return false;
        }
        if (c >= 0x10000)
        {
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
            c -= 0x10000;
            destination[units++] = static_cast<uint16_t>(0xD800 + (c >> 10));
            destination[units++] = static_cast<uint16_t>(0xDC00 + (c & 0x3FF));
        }
        else
        {
            destination[units++] = static_cast<uint16_t>(c);
        }
    }
    *outUnitCount = units;
    return true;
}
