// Writes the seed inputs of the device profile and events file fuzz target
// (byte 0: 0 profile, 1 events): profiles and event scripts in the forms the
// host's "--device" and "--events" options take, every key and event kind.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/fuzz/SeedFolder.h"

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    fuzzseeds::SeedFolder seeds(argv[1]);
    const uint8_t kProfile = 0, kEvents = 1;
    seeds.Add(kProfile,
        "# phone\nmodel = iPhone10,3\nname = Test Phone\nsystemName = iOS\nsystemVersion = 14.4\nscreen = 375x812\nscale = 3\n"
        "safeArea = 0 44 0 34\nrefreshRate = 120\nlanguages = en-GB, fr\ndisplayGamut = p3\n");
    seeds.Add(kProfile, "model = iPad8,1\r\nscreen = 1024x1366\r\nscale = 2\r\nrefreshRate = 60\r\ndisplayGamut = srgb\r\nlanguages = ja\r\n");
    seeds.Add(kProfile, "screen = 100x100\nsafeArea = 10 0 10 0\n");
    seeds.Add(kEvents,
        "# a comment, then a blank line\n\n2.5 become-active\n0.5 touch-began 1 100 200.5\r\n0.5\tkey-down 32\n1 resign-active\n"
        "0 memory-warning\n3 touch-moved 2 0 0\n3 touch-ended 2 1 1\n3 touch-cancelled 3 1 1\n3 key-up 669\n"
        "4 enter-background\n4 enter-foreground\n9 terminate\n");
    seeds.Add(kEvents,
        "0.1 accelerometer 0.5 -1 0.25\n0.1 gyro 1 2 3\n0.2 device-motion 0.1 0.2 0.3 0.9 1 2 3 0 -1 0 0.1 0.2 0.3\n"
        "0 controller-connect 4 basic wired motion Pad  Maker  Two\n0.3 controller-button 4 y 0.5\n0.3 controller-axis 4 dpad -1 1\n"
        "0.3 controller-pause 4\n0.3 controller-motion 4 1 2 3 4 5 6 7 8 9 10 11 12 13\n0.4 controller-disconnect 4\n"
        "0.5 controller-connect 4 extended wireless no-motion V\n0.6 controller-button 4 options 1\n"
        "0.6 controller-axis 4 right-stick 0.5 -0.5\n");
    return seeds.Ok() ? 0 : 1;
}
