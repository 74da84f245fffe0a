#include "game/stage/TextureApplier.h"

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"

namespace Game
{
namespace Z = ZeruzEngine;

void TextureApplier::Start()
{
    // The renderer's own material instance, so shared materials stay as
    // they are.
    Ref<Z::Material> m = GetComponent<Z::Renderer>()->get_material();
    m->set_mainTexture(m_hTexture);
    m->SetFloat(rt::NewString(kBrightnessProperty), 1.0f);
    m->SetFloat(rt::NewString(kRevealProperty), 1.0f);
    m->SetColor(rt::NewString(kTintProperty), Z::Color::get_black());
}
}  // namespace Game

ZERUZ_REGISTER(Game::TextureApplier)
