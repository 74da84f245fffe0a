/*
 * Samples a curve into a one-row texture and binds it for shaders, with each bake replacing the
 * texture of the one before.
 */
#include "game/actors/GlobalCurveTexture.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
namespace Z = ZeruzEngine;

void GlobalCurveTexture::Bake()
{
    if (m_hCurve == nullptr)
        return;
    if (m_hTexture != nullptr)
        Z::Object::Destroy(m_hTexture.Get());
    m_hTexture = rt::New<Z::Texture2D>(kWidth, 1);
    // Dividing by the width keeps the last sample short of 1: pixel 64 holds the value at 0.5,
    // pixel 127 the one at about 0.992.
    for (int32_t i = 0; i < kWidth; ++i)
    {
        float v = m_hCurve->Evaluate(float(i) / float(kWidth));
        m_hTexture->SetPixel(i, 0, Z::Color(v, v, v, 1.0f));
    }
    m_hTexture->Apply();
    Z::Shader::SetGlobalTexture(rt::NewString(kGlobalName), m_hTexture);
}
}  // namespace Game

void Game::GlobalCurveTexture::rt_Describe(rt::ClassBuilder<GlobalCurveTexture>& b)
{
    b.Field("m_hCurve", &GlobalCurveTexture::m_hCurve).Field("m_hTexture", &GlobalCurveTexture::m_hTexture, rt::kFieldPrivate);
}

ZERUZ_REGISTER(Game::GlobalCurveTexture)
