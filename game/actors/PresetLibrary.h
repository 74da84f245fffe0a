// The game's presets, found by 1-based index or by name, and one authored
// curve baked into a 128 x 1 texture that shaders read under a global name.
// The tunables find the component on its prefab and bake the curve once.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
struct PresetLibraryPreset : System::Object
{
    int32_t m_iKind;
    Ref<System::String> m_sName;
    float m_fTime;
    Ref<System::Object> m_hObjectA;
    ZeruzEngine::Vector2 m_vPixelsA;
    ZeruzEngine::Vector2 m_vPixelsB;
    ZeruzEngine::Vector2 m_vPairA;
    ZeruzEngine::Vector2 m_vPairB;
    float m_fValueA;
    float m_fValueB;
    ZeruzEngine::Vector2 m_vPairE;
    ZeruzEngine::Vector2 m_vPixelsC;
    ZeruzEngine::Vector2 m_vPixelsD;
    ZeruzEngine::Vector2 m_vPairC;
    ZeruzEngine::Vector2 m_vPairD;
    float m_fValueD;
    float m_fValueE;
    Ref<ZeruzEngine::Object> m_hObjectB;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveA;
    bool m_bFlag;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveB;

    // Records read from data start from the field initialiser's kind.
    void Ctor() { Ctor(-2); }
    void Ctor(int32_t kind);
    ZERUZ_CLASS(PresetLibraryPreset, System::Object, "Game.dll", "Game", "PresetLibraryPreset");
};

struct PresetLibrary : ZeruzEngine::MonoBehaviour
{
    using Preset = PresetLibraryPreset;
    static constexpr int32_t kRampWidth = 128;
    static constexpr const char kRampGlobalName[] = "_PresetRampTex";
    // Texture format, filter and wrap values of the engine's enumerations.
    static constexpr int32_t kAlpha8 = 1;
    static constexpr int32_t kBilinear = 1;
    static constexpr int32_t kClamp = 1;

    Ref<rt::Array<Ref<Preset>>> m_hPresetArray;
    Ref<List<Ref<Preset>>> m_hPresets;
    Ref<ZeruzEngine::AnimationCurve> m_hRampCurve;
    Ref<ZeruzEngine::Texture2D> m_hRampTexture;

    void Ctor();
    // Without a curve nothing happens; otherwise the texture is made anew
    // (the old one destroyed at once) and published.
    void BakeRamp();
    // The first kind-0 preset of the named list with this name, or null.
    Ref<Preset> FindPreset(Ref<System::String> name);
    // Element n - 1 of the indexed presets for n of 1 or more, else null.
    Ref<Preset> GetPreset(int32_t n);
    ZERUZ_CLASS(PresetLibrary, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "PresetLibrary");
};

// The names the front end and the tunables' record table use for it.
using RampTextureSet = PresetLibrary;
using GlobalCurveTexture = PresetLibrary;
}  // namespace Game
