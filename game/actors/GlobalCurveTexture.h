// A level-wide curve baked into a 128 by 1 grey texture that every shader
// reads under one global name.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
struct GlobalCurveTexture : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kWidth = 128;
    static constexpr const char kGlobalName[] = "_GlobalCurveTex";

    Ref<ZeruzEngine::AnimationCurve> m_hCurve;
    Ref<ZeruzEngine::Texture2D> m_hTexture;

    // Without a curve nothing happens; otherwise the texture is made anew
    // with the curve's values at i / 128 and published.
    void Bake();
    ZERUZ_CLASS(GlobalCurveTexture, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "GlobalCurveTexture");
};
}  // namespace Game
