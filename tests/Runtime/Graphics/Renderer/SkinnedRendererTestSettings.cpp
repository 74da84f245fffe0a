// Kept apart from the rendering headers: the player settings' own small
// value types clash with the math library's.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"

namespace skinnedtest
{
namespace
{
PlayerSettings* s_SkinTestSettings = nullptr;
}

void InstallPlayerSettings(bool gpuSkinning, bool legacyClampBlendShapeWeights)
{
    if (s_SkinTestSettings == nullptr)
    {
        // Constructed directly: the renderer tests' object model has no
        // manager classes.
        s_SkinTestSettings = new PlayerSettings(kMemBaseObject);
        SetManagerPtrInContext(kPlayerSettings, s_SkinTestSettings);
    }
    s_SkinTestSettings->gpuSkinning = gpuSkinning;
    s_SkinTestSettings->legacyClampBlendShapeWeights = legacyClampBlendShapeWeights;
}

void RemovePlayerSettings()
{
    if (s_SkinTestSettings == nullptr)
        return;
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    delete s_SkinTestSettings;
    s_SkinTestSettings = nullptr;
}
}
