// Fuzz target for the property list reader: the input is the XML text.  A
// list that was accepted is written again, and what the writer made must be
// read back and written the same way a second time.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    foundation::Value value;
    std::string error;
    if (!foundation::ParsePropertyList(text, value, error))
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    const std::string written = foundation::WritePropertyList(value);
    foundation::Value back;
    if (!foundation::ParsePropertyList(written, back, error))
        std::abort();
    if (foundation::WritePropertyList(back) != written)
        std::abort();
    return 0;
}
