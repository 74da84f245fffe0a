// The display's colour gamut chosen from the project's ordered list: the
// first one the device supports, computed at most once a frame.
//
// Thread rule: main thread only.
#pragma once
#include <cstdint>

enum ColorGamutValue : int32_t
{
    kColorGamutSRGB = 0,
    kColorGamutDisplayP3 = 3,
};

// What the choice reads: the frame counter (null: no time manager yet) and
// the wide-colour answer of the device and screen (null: never).
struct ColorGamutEnvironment
{
    bool (*frameCount)(int32_t& frame) = nullptr;
    bool (*wideColorAvailable)() = nullptr;
};
ColorGamutEnvironment& GetColorGamutEnvironment();

bool IsColorGamutSupported(int gamut);
int GetActiveColorGamut();
// Forgets the module copy and the cache (the settings changed, tests).
void ResetActiveColorGamutCache();
