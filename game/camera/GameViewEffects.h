// The game's full-screen look fed to the shaders: fog values, a palette
// blended on the GPU into a small target, fog and fog-mask passes into two
// small reused targets, screen displacement, an overlay and a few scales.
// The work runs once per engine frame, from the first camera to render.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
// The pre-render event's handler: no arguments.
using GameViewCallback = ZeruzEngine::Events::ZeruzAction<>;

// Shared by every instance, made once per process.
struct GameViewEffectResources : System::Object
{
    static constexpr const char* kShaderNames[3] = {"Hidden/GameView/Palette", "Hidden/GameView/Fog", "Hidden/GameView/FogMask"};
    static constexpr const char* kPropertyNames[6] = {"_PaletteTexQ", "_PaletteTexR", "_PaletteBlend", "_PalettePulse", "_PassTex", "_PassValue"};
    static constexpr const char kBlankName[] = "GameViewBlank";

    static rt::Ref<ZeruzEngine::RenderTexture> s_hPaletteTarget;
    static rt::Ref<ZeruzEngine::Material> s_hPaletteMaterial;
    static rt::Ref<ZeruzEngine::Texture2D> s_hBlank;
    static int32_t s_paletteIds[4];
    static rt::Ref<ZeruzEngine::Material> s_hFogMaterial;
    static rt::Ref<ZeruzEngine::Material> s_hFogMaskMaterial;
    static int32_t s_passIds[2];
    static bool s_variant;
    static bool s_initialised;

    // The class initialiser: nothing made yet, the six ids computed.
    static void Initialise();
    static void EnsurePaletteTarget();
    ZERUZ_CLASS(GameViewEffectResources, System::Object, "Game.dll", "Game", "GameViewEffectResources");
};

// The 30 global property ids, computed once.
struct GameViewShaderIds : System::Object
{
    static constexpr int32_t kCount = 30;
    static const char* const kNames[kCount];
    static rt::Ref<rt::Array<int32_t>> s_hIds;
    static void Build();
    static int32_t Get(int32_t index) { return s_hIds->data()[index]; }
    ZERUZ_CLASS(GameViewShaderIds, System::Object, "Game.dll", "Game", "GameViewShaderIds");
};

struct GameViewEffects : ZeruzEngine::MonoBehaviour
{
    // Keywords 1 to 6 of the effects (index 0 unused).
    static constexpr const char* kKeywords[7] = {"",          "GAMEVIEW_GLOBAL_DISPLACE", "GAMEVIEW_GLOBAL_DISPLACE_ON", "GAMEVIEW_DISPLACE_ON",
                                                 "FOG_VARIANT", "GAMEVIEW_LEVEL_2D",       "GAMEVIEW_OVERLAY_ON"};
    static constexpr float kDisplaceThreshold = 0.001f;

    ZeruzEngine::Color m_tintColor;
    float m_fTintAlpha;
    float m_fFogDensity;
    float m_fFogStart;
    float m_fFogEnd;
    float m_fFogFalloff;
    rt::Ref<ZeruzEngine::Texture> m_hFogTexture;
    rt::Ref<ZeruzEngine::Texture> m_hFogMaskTexture;
    float m_fFogBase;
    float m_fFogPulse;
    float m_fFogPhase;
    float m_fFogRate;
    float m_fFogWidth;
    rt::Ref<ZeruzEngine::Texture> m_hPaletteTexture;
    rt::Ref<ZeruzEngine::Texture> m_hPaletteTextureB;
    float m_fPaletteBlend;
    rt::Ref<ZeruzEngine::Texture> m_hPaletteTextureC;
    float m_fPalettePulse;
    float m_fPalettePhase;
    float m_fPaletteRate;
    float m_fPaletteWidth;
    ZeruzEngine::Vector2 m_displaceA;
    ZeruzEngine::Vector2 m_displaceB;
    ZeruzEngine::Vector2 m_displaceC;
    float m_fViewScale;
    rt::Ref<ZeruzEngine::Texture> m_hOverlayTexture;
    float m_fRandomRateA;
    float m_fRandomRateB;
    float m_fPalettePulseValue;
    float m_fFogValue;
    float m_fPaletteBlendValue;
    int32_t m_fogTargetWidth;
    int32_t m_fogTargetHeight;
    int32_t m_fogMaskTargetWidth;
    int32_t m_fogMaskTargetHeight;
    bool m_fogVariant;
    rt::Ref<ZeruzEngine::RenderTexture> m_hFogTarget;
    rt::Ref<ZeruzEngine::RenderTexture> m_hFogMaskTarget;
    bool m_level2DKeyword;
    rt::Ref<GameViewCallback> PreRender;
    bool m_registered;
    int32_t m_lastFrame;
    // The camera callback bound to this instance, made once.
    rt::Ref<ZeruzEngine::CameraCallback> m_hCameraHandler;
    // How many frames did the per-frame work, for the owner's checks.
    int32_t m_updates;

    void Ctor();
    void EnsureTargets();
    void EnsureResources();
    rt::Ref<ZeruzEngine::RenderTexture> RunPass(rt::Ref<ZeruzEngine::Texture> source, rt::Ref<ZeruzEngine::Texture> texture, rt::Ref<ZeruzEngine::Material> material,
                                                rt::Ref<ZeruzEngine::RenderTexture> destination, float value);
    rt::Ref<ZeruzEngine::RenderTexture> RenderFog(rt::Ref<ZeruzEngine::Texture> source, rt::Ref<ZeruzEngine::Texture> texture, float value);
    rt::Ref<ZeruzEngine::RenderTexture> RenderFogMask(rt::Ref<ZeruzEngine::Texture> source, rt::Ref<ZeruzEngine::Texture> texture, float value);
    rt::Ref<ZeruzEngine::RenderTexture> RenderPalette(rt::Ref<ZeruzEngine::Texture> source, rt::Ref<ZeruzEngine::Texture> q, rt::Ref<ZeruzEngine::Texture> r, float a,
                                                      float b);
    bool ApplyGlobalDisplacement();
    void UpdateFrame();
    void SetRegistered(bool on);
    void SetLevel2DKeyword(bool on) { m_level2DKeyword = on; }
    void add_PreRender(rt::Ref<GameViewCallback> handler);
    void remove_PreRender(rt::Ref<GameViewCallback> handler);
    // The owner's per-frame values from the level time and beat length.
    void ComputeBeatValues(float time, float beatLength);

    void Start();
    void OnEnable() { SetRegistered(true); }
    void OnDisable() { SetRegistered(false); }
    void OnDestroy();
    void OnPreRender();
    void OnPostRender();
    void OnCameraPreRender(rt::Ref<ZeruzEngine::Camera> camera);
    ZERUZ_CLASS(GameViewEffects, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "GameViewEffects");
};
}  // namespace Game
