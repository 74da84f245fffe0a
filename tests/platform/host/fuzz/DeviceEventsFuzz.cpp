// Fuzz target for the two texts the headless host reads at start: byte 0
// picks a device profile (even) or an events file (odd), the rest is the
// text.  A refusal must say why; accepted events must come back in time
// order, and an accepted profile must describe a usable screen.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/Foundation.h"
#include "platform/host/headless/EventScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    if ((data[0] & 1) == 0)
    {
        foundation::DeviceProfile profile;
        if (!foundation::ParseDeviceProfile(text, profile, error))
        {
            if (error.empty())
                std::abort();
            return 0;
        }
        if (profile.screenWidth <= 0 || profile.screenHeight <= 0 || !(profile.scale > 0.0f))
            std::abort();
        return 0;
    }
    std::vector<headless::ScriptEvent> events;
    if (!headless::ParseEventScript(text, events, error))
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    for (size_t i = 1; i < events.size(); ++i)
        if (events[i].time < events[i - 1].time)
            std::abort();
    return 0;
}
