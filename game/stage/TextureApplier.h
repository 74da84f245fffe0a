// Sets up its renderer's material once: the authored texture as the main
// texture, the two blend values at full and the tint black.
#pragma once

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"

namespace ZeruzEngine
{
struct Texture;
}

namespace Game
{
struct TextureApplier : ZeruzEngine::MonoBehaviour
{
    static constexpr const char kBrightnessProperty[] = "_Brightness";
    // The presenter quad's stage sets this one back to 0.
    static constexpr const char kRevealProperty[] = "_Reveal";
    static constexpr const char kTintProperty[] = "_TintColor";

    Ref<ZeruzEngine::Texture> m_hTexture;

    void Start();
    void Update() {}
    void OnDisable() {}
    ZERUZ_CLASS(TextureApplier, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "TextureApplier")
    {
        b.Field("m_hTexture", &TextureApplier::m_hTexture)
            .Method<&TextureApplier::Start>("Start")
            .Method<&TextureApplier::Update>("Update")
            .Method<&TextureApplier::OnDisable>("OnDisable");
    }
};
}  // namespace Game
