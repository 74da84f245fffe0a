// The player settings skinning reads, apart from the rendering headers:
// the settings' own small value types clash with the math library's.
#include "Runtime/Graphics/Mesh/SkinnedMeshSettings.h"

#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"

bool GetSkinningGPUSkinningSetting()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->gpuSkinning;
}

bool GetSkinningLegacyClampBlendShapeWeights()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->legacyClampBlendShapeWeights;
}
