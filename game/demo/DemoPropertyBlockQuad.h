// A script of the demo's property block variant: the tinted quad, tinted
// through the game's renderer property block, whose watched value starts
// at 0 (the white texture in place of the quad's own) and turns to 1 on a
// set frame (its own texture back).
#pragma once
#include <cstdint>

#include "game/scene/RendererPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
struct DemoPropertyBlockQuad : ZeruzEngine::MonoBehaviour
{
    // The Update on which the watched value turns to 1 (the first is 1).
    static constexpr int32_t kTexturedFromUpdate = 5;

    rt::Ref<ZeruzEngine::Shader> shader;
    Ref<RendererPropertyBlock> m_hBlock;
    int32_t m_iUpdates;

    void Start();
    void Update();
    // The engine block goes with the component, not with the collector.
    void OnDestroy();
    ZERUZ_CLASS(DemoPropertyBlockQuad, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoPropertyBlockQuad")
    {
        b.Field("shader", &DemoPropertyBlockQuad::shader)
            .Field("m_hBlock", &DemoPropertyBlockQuad::m_hBlock, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Field("m_iUpdates", &DemoPropertyBlockQuad::m_iUpdates, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Method<&DemoPropertyBlockQuad::Start>("Start")
            .Method<&DemoPropertyBlockQuad::Update>("Update")
            .Method<&DemoPropertyBlockQuad::OnDestroy>("OnDestroy");
    }
};
}  // namespace Game
