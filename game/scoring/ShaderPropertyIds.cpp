/*
 * Resolves all the names on the first Ids() call and hands out the same array from then on.
 */
#include "game/scoring/ShaderPropertyIds.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
rt::Array<int32_t>* ShaderPropertyIds::Ids()
{
    if (s_hIds == nullptr)
    {
        Ref<rt::Array<int32_t>> ids = rt::NewArray<int32_t>(kCount);
        for (int32_t k = 0; k < kCount; ++k)
            ids->data()[k] = ZeruzEngine::Shader::PropertyToID(rt::NewString(kNames[k]));
        // Stored only after every entry is filled.
        s_hIds = ids;
    }
    return s_hIds.Get();
}
}  // namespace Game

ZERUZ_REGISTER(Game::ShaderPropertyIds)
