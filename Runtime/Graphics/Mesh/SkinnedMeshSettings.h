// The player settings that skinned renderers read (false without settings).
#pragma once

bool GetSkinningGPUSkinningSetting();
bool GetSkinningLegacyClampBlendShapeWeights();
