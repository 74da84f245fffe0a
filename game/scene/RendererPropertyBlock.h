// Per-object shader values for a group of renderers without material
// copies: one engine property block pushed to every renderer of the group
// when something changed.  It watches one float of the game's shaders:
// while that value is 0 or below the group's texture is the engine's white
// texture; when it rises above 0 each renderer gets its own texture back.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
struct RendererEntry
{
    Ref<ZeruzEngine::Renderer> m_hRenderer;
    // What the renderer's shared material holds in the texture property
    // when the entry was made; null without material or property.
    Ref<ZeruzEngine::Texture> m_hTexture;

    static RendererEntry Make(Ref<ZeruzEngine::Renderer> renderer);
    ZERUZ_STRUCT(RendererEntry, "Game.dll", "Game", "RendererEntry", true)
    {
        b.Field("m_hRenderer", &RendererEntry::m_hRenderer).Field("m_hTexture", &RendererEntry::m_hTexture);
    }
};

struct RendererPropertyBlock : System::Object
{
    // Texture modes.
    static constexpr int32_t kTextureUntouched = 0;
    static constexpr int32_t kTextureOwn = 1;
    static constexpr int32_t kTextureWhite = 2;
    // Entries of the shader property table: the watched float and the
    // texture it switches.
    static constexpr int32_t kTrackedProperty = 1;
    static constexpr int32_t kTextureProperty = 3;

    Ref<List<RendererEntry>> m_hEntries;
    Ref<ZeruzEngine::MaterialPropertyBlock> m_hBlock;
    float m_trackedValue;
    int32_t m_textureMode;
    bool m_dirty;
    bool m_tracking;

    static inline Ref<ZeruzEngine::Texture2D> s_hWhiteTexture;

    void Ctor();
    // The first renderer is added without marking the block dirty.
    void Ctor(Ref<ZeruzEngine::Renderer> first);
    void AddRenderer(Ref<ZeruzEngine::Renderer> renderer);
    void AddRenderers(Ref<List<Ref<ZeruzEngine::Renderer>>> renderers);
    bool ContainsRenderer(Ref<ZeruzEngine::Renderer> renderer);
    // Entries and block values go; the tracked value and mode stay.
    void Clear();
    void SetFloat(int32_t id, float value);
    void SetFloat(Ref<System::String> name, float value);
    void SetFloatByName(Ref<System::String> name, float value) { SetFloat(name, value); }
    void SetColor(int32_t id, ZeruzEngine::Color value);
    void SetColor(Ref<System::String> name, ZeruzEngine::Color value);
    void SetVector(int32_t id, ZeruzEngine::Vector4 value);
    void SetVector(int32_t id, float x, float y, float z, float w) { SetVector(id, ZeruzEngine::Vector4(x, y, z, w)); }
    void SetVector(Ref<System::String> name, ZeruzEngine::Vector4 value);
    void SetTexture(int32_t id, Ref<ZeruzEngine::Texture> value);
    void SetTexture(Ref<System::String> name, Ref<ZeruzEngine::Texture> value);
    ZeruzEngine::Color GetColor(int32_t id) { return m_hBlock->GetColor(id); }
    ZeruzEngine::Color GetColor(Ref<System::String> name) { return m_hBlock->GetColor(name); }
    int32_t GetTextureMode();
    void SetWhiteTexture();
    // Pushes the block to every renderer when something changed.
    void Apply();

    ZERUZ_CLASS(RendererPropertyBlock, System::Object, "Game.dll", "Game", "RendererPropertyBlock")
    {
        b.Field("m_hEntries", &RendererPropertyBlock::m_hEntries)
            .Field("m_hBlock", &RendererPropertyBlock::m_hBlock)
            .Field("m_trackedValue", &RendererPropertyBlock::m_trackedValue)
            .Field("m_textureMode", &RendererPropertyBlock::m_textureMode)
            .Field("m_dirty", &RendererPropertyBlock::m_dirty)
            .Field("m_tracking", &RendererPropertyBlock::m_tracking)
            .StaticField("s_hWhiteTexture", &s_hWhiteTexture, rt::kFieldPrivate)
            .Method<&RendererPropertyBlock::Apply>("Apply")
            .Method<&RendererPropertyBlock::GetTextureMode>("GetTextureMode");
    }
};
}  // namespace Game
