// An animated front-end surface: one quad whose material combines six
// scrolling texture layers and two pulsing colour pairs, on a material copy
// of its own so items sharing a material asset animate apart.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/scene/SceneNode.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"

namespace Game
{
struct MenuTextureLayer : System::Object
{
    Ref<ZeruzEngine::Texture> m_hTexture;
    int32_t m_width;
    int32_t m_height;
    ZeruzEngine::Vector2 m_scrollSpeed;

    void Ctor();
    ZERUZ_CLASS(MenuTextureLayer, System::Object, "Game.dll", "Game", "MenuTextureLayer");
};

struct LayeredMenuItem : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kLayers = 6;
    // A layer of this size maps one texel per full-screen pixel.
    static constexpr float kReferenceWidth = 3840.0f;
    static constexpr float kReferenceHeight = 2160.0f;
    static constexpr int32_t kTintEntry = 6;
    static constexpr int32_t kGlowEntry = 13;
    static constexpr const char kPulseColorA[] = "_PulseColorA";
    static constexpr const char kPulseColorB[] = "_PulseColorB";

    ZeruzEngine::Color m_pulseColorA;
    ZeruzEngine::Color m_restColorA;
    Ref<ZeruzEngine::AnimationCurve> m_hPulseCurveA;
    ZeruzEngine::Color m_pulseColorB;
    ZeruzEngine::Color m_restColorB;
    Ref<ZeruzEngine::AnimationCurve> m_hPulseCurveB;
    Ref<List<Ref<MenuTextureLayer>>> m_hLayers;
    Ref<ZeruzEngine::AnimationCurve> m_hScaleCurve;
    Ref<rt::Array<ZeruzEngine::Vector4>> m_layerST;
    Ref<rt::Array<ZeruzEngine::Vector2>> m_layerDrift;
    Ref<SceneNode> m_hNode;

    static inline Ref<rt::Array<Ref<System::String>>> s_hLayerNames;
    static inline Ref<rt::Array<Ref<System::String>>> s_hTextureNames;
    static inline Ref<rt::Array<Ref<System::String>>> s_hVectorNames;
    // The ids of the names above and of the two pulse colours, resolved
    // once so that no name is hashed per frame.
    static inline Ref<rt::Array<int32_t>> s_hTextureIds;
    static inline Ref<rt::Array<int32_t>> s_hVectorIds;
    static inline int32_t s_pulseIdA, s_pulseIdB;

    void Ctor();
    void Init();
    Ref<SceneNode> GetNode() { return m_hNode; }
    void SetTint(float r, float g, float b, float a);
    void SetGlow(float v);
    void SetOffset(float x, float y);
    void SetDepthOffset(float z);
    float GetScaleX() { return m_hNode->m_hTransformState->m_scale.x; }
    void SetLayerDrift(int32_t layer, float dx, float dy);
    void Animate(bool keepScale, float dt, float weight, float t);
    Ref<ZeruzEngine::Material> GetMaterial();
    static void EnsureNames();

    ZERUZ_CLASS(LayeredMenuItem, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LayeredMenuItem");
};

// The name the front end uses for the same class.
using LayeredBackdrop = LayeredMenuItem;
}  // namespace Game
