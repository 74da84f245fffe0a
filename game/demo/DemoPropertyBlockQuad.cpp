/*
 * Builds a textured quad in Start and drives its look through a property block, which is applied
 * again in every Update.
 */
#include "game/demo/DemoPropertyBlockQuad.h"

#include "game/demo/DemoTintedQuad.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoPropertyBlockQuad::Start()
{
    // The block is made after the material, so its entry takes the quad's
    // own texture.
    m_hBlock = rt::New<RendererPropertyBlock>(DemoTintedQuad::BuildTexturedQuad(this, shader));
    const float* tint = DemoTintedQuad::kTint;
    m_hBlock->SetColor(Z::Shader::PropertyToID(Z::Api::Str(Z::Material::kMainColorName)), Z::Color(tint[0], tint[1], tint[2], tint[3]));
    m_hBlock->SetFloat(ShaderPropertyIds::Get(RendererPropertyBlock::kTrackedProperty), 0.0f);
    m_hBlock->Apply();
}

void DemoPropertyBlockQuad::Update()
{
    // The equality holds on one update only; the value then stays in the block, and the Apply
    // below carries it to the renderer.
    if (++m_iUpdates == kTexturedFromUpdate)
        m_hBlock->SetFloat(ShaderPropertyIds::Get(RendererPropertyBlock::kTrackedProperty), 1.0f);
    m_hBlock->Apply();
}
void DemoPropertyBlockQuad::OnDestroy()
{
    // The block exists only once Start has run, hence the check.
    if (m_hBlock != nullptr)
        m_hBlock->m_hBlock->Dispose();
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoPropertyBlockQuad)
