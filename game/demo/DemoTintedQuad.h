// A script of the demo's tinted quad variant: on start it builds a quad
// mesh, a small texture written by pixels, a material of its shader showing
// the texture, and a tint given to its renderer through a property block.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
struct DemoTintedQuad : ZeruzEngine::MonoBehaviour
{
    // The quad's corners lie at (+-kHalfSize, +-kHalfSize, 0) in its object space.
    static constexpr float kHalfSize = 1.0f;
    // The texture: 2 by 2 texels, bottom row first.
    static constexpr uint8_t kTexels[4][4] = {{200, 100, 40, 255}, {40, 200, 100, 255}, {100, 40, 200, 255}, {240, 240, 240, 255}};
    // The tint the property block gives the renderer.
    static constexpr float kTint[4] = {1.0f, 0.5f, 0.25f, 1.0f};

    rt::Ref<ZeruzEngine::Shader> shader;
    void Start();
    // The quad's mesh, texture and material on this object's filter and
    // renderer; the renderer.
    static rt::Ref<ZeruzEngine::Renderer> BuildTexturedQuad(ZeruzEngine::MonoBehaviour* self, rt::Ref<ZeruzEngine::Shader> shader);
    ZERUZ_CLASS(DemoTintedQuad, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoTintedQuad")
    {
        b.Field("shader", &DemoTintedQuad::shader).Method<&DemoTintedQuad::Start>("Start");
    }
};
}  // namespace Game
