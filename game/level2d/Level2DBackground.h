// One full-screen backdrop of the 2D mode: a quad scaled to 3840 x 2160
// units whose material shows six scrolling texture layers, two colours
// pulsing between two values each, a fade and a tint.  The 2D controller
// sets each one up once and steps it every frame with the beat pulse.
#pragma once
#include <cstdint>

#include "game/scene/SceneNode.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"

namespace Game
{
// A layer's texture, its size in pixels against the 3840 x 2160 screen and
// its scroll of the texture offset per second.
struct Level2DBackgroundLayer : System::Object
{
    Ref<ZeruzEngine::Texture> texture;
    int32_t width;
    int32_t height;
    ZeruzEngine::Vector2 scrollSpeed;
    void Ctor()
    {
        width = 512;
        height = 512;
    }
    ZERUZ_CLASS(Level2DBackgroundLayer, System::Object, "Game.dll", "Game", "Level2DBackgroundLayer");
};

struct Level2DBackground : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kLayers = 6;
    static constexpr float kWidth = 3840.0f;
    static constexpr float kHeight = 2160.0f;
    static constexpr const char kColourAProperty[] = "_ColorA";
    static constexpr const char kColourBProperty[] = "_ColorB";
    static constexpr const char kFadeProperty[] = "_Fade";
    static constexpr const char kTintProperty[] = "_Tint";
    static const char* const kTextureProperties[kLayers];
    static const char* const kLayerProperties[kLayers];

    ZeruzEngine::Color colourA1;
    ZeruzEngine::Color colourA2;
    ZeruzEngine::Color colourB1;
    ZeruzEngine::Color colourB2;
    Ref<List<Ref<Level2DBackgroundLayer>>> layers;
    Ref<ZeruzEngine::AnimationCurve> scaleCurve;
    float m_fPhaseA;
    float m_fPhaseB;
    Ref<rt::Array<ZeruzEngine::Vector4>> m_aLayerVectors;
    Ref<SceneNode> m_hNode;

    void Ctor();
    void Init();
    Ref<SceneNode> GetNode() { return m_hNode; }
    void SetTint(ZeruzEngine::Color tint);
    void SetFade(float fade);
    // The controller's parallax, on top of the authored position.
    void SetOffset(float dx, float dy);
    void SetDepth(float dz);
    void Step(float dt, float intensity, float pulse);
    ZERUZ_CLASS(Level2DBackground, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Level2DBackground");

private:
    Ref<ZeruzEngine::Material> Material();
};
}  // namespace Game
