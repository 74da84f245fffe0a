/*
 * Picks the first gamut in the project's ordered list that the device can show and stores it with
 * its frame number, so later calls in that frame skip the search. The environment's two function
 * pointers supply the frame and the wide-colour answer. ResetActiveColorGamutCache brings back the
 * starting state.
 */
#include "Runtime/Graphics/ColorGamut.h"

#include <vector>

#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"

namespace
{
std::vector<int32_t> s_ModuleGamuts;
int32_t s_CachedGamut = 0;
int32_t s_CachedFrame = -1;
} // namespace

ColorGamutEnvironment& GetColorGamutEnvironment()
{
    static ColorGamutEnvironment s_Environment;
    return s_Environment;
}

bool IsColorGamutSupported(int gamut)
{
    if (gamut == kColorGamutSRGB)
        return true;
    const ColorGamutEnvironment& env = GetColorGamutEnvironment();
    return gamut == kColorGamutDisplayP3 && env.wideColorAvailable != nullptr && env.wideColorAvailable();
}

int GetActiveColorGamut()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (s_ModuleGamuts.empty())
    {
        if (settings != nullptr)
            s_ModuleGamuts.assign(settings->m_ColorGamuts.begin(), settings->m_ColorGamuts.end());
        s_CachedGamut = s_ModuleGamuts.empty() ? 0 : s_ModuleGamuts[0];
    }
    int32_t frame = -1;
    const ColorGamutEnvironment& env = GetColorGamutEnvironment();
    if (env.frameCount == nullptr || !env.frameCount(frame))
        frame = -1;
    // Without a frame counter the frame is -1, the same as the reset value, so right after a reset
    // the first listed gamut is returned unsearched.
    if (frame == s_CachedFrame)
        return s_CachedGamut;
    int32_t chosen = 0;
    if (settings != nullptr)
        for (int gamut : settings->m_ColorGamuts)
            if (IsColorGamutSupported(gamut))
            {
                chosen = gamut;
                break;
            }
    s_CachedGamut = chosen;
    s_CachedFrame = frame;
    return chosen;
}

void ResetActiveColorGamutCache()
{
    s_ModuleGamuts.clear();
    s_ModuleGamuts.shrink_to_fit();
    s_CachedGamut = 0;
    s_CachedFrame = -1;
}
