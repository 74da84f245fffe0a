// Keeps a global shader vector equal to the rendering camera's pixel size
// over a screen-space texture's size, so that the texture tiles one texel
// per screen pixel.  One instance for the process.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"

namespace Game
{
struct ScreenTextureTiling : System::Object
{
    static constexpr float kDefaultTexel = 1.0f / 64.0f;
    static constexpr const char kGlobalName[] = "_ScreenTiling";

    Ref<ZeruzEngine::Texture> m_hTexture;
    ZeruzEngine::Vector2 m_texel;
    int32_t m_propertyId;

    static inline Ref<ScreenTextureTiling> s_hInstance;

    static Ref<ScreenTextureTiling> GetInstance();
    void Ctor();
    void SetTexture(Ref<ZeruzEngine::Texture> texture);
    void OnPreRender(Ref<ZeruzEngine::Camera> camera);
    void OnPostRender(Ref<ZeruzEngine::Camera>) {}

    ZERUZ_CLASS(ScreenTextureTiling, System::Object, "Game.dll", "Game", "ScreenTextureTiling")
    {
        b.Field("m_hTexture", &ScreenTextureTiling::m_hTexture)
            .Field("m_texel", &ScreenTextureTiling::m_texel)
            .Field("m_propertyId", &ScreenTextureTiling::m_propertyId)
            .StaticField("s_hInstance", &s_hInstance, rt::kFieldPrivate)
            .Method<&ScreenTextureTiling::OnPreRender>("OnPreRender")
            .Method<&ScreenTextureTiling::OnPostRender>("OnPostRender");
    }
};
}  // namespace Game
