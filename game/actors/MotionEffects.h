// The particle and light effects of a ridden model, driven every frame by
// the actor that owns the model: the exhaust emitters follow the rider's
// speeds and a throttle that rises and falls at 12 per second, the spray
// emitters its turn; the light, two tilted bars and the renderer groups'
// colours follow the level's light.  It also puts the model back in its
// idle pose and can hide it.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Light.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"

namespace Game
{
struct Character;
struct RenderFxSettings;
struct RendererPropertyBlock;

// The four tuning factors: start lifetime, emission, exhaust velocity and
// the divisor of the player's turn value.
struct MotionEffectsTuning
{
    float lifetime = 1.0f, emission = 1.0f, velocity = 1.0f, turnDivisor = 1.0f;
};

struct MotionEffects : ZeruzEngine::MonoBehaviour
{
    // The animator's names this component knows.
    static constexpr const char kIdleState[] = "Idle";
    static constexpr const char kDriveParameter[] = "Drive";
    static constexpr const char* kResetFloats[3] = {"Drive", "Turn", "Lean"};
    static constexpr const char kResetBool[] = "Boost";
    static constexpr float kThrottleRate = 12.0f;
    static constexpr const char kGlowProperty[] = "_GlowStrength";
    // Entries of the game's shader property table.
    static constexpr int32_t kLightValueProperty = 1;
    static constexpr int32_t kLightColourProperty = 5;
    static constexpr int32_t kSecondTrackedProperty = 12;
    static constexpr int32_t kMainColourProperty = 16;

    Ref<ZeruzEngine::Animator> m_hAnimator;
    Ref<ZeruzEngine::Light> m_hLight;
    Ref<ZeruzEngine::Transform> m_hBarA;
    Ref<ZeruzEngine::Transform> m_hBarB;
    Ref<List<Ref<ZeruzEngine::Renderer>>> m_hRenderers;
    Ref<rt::Array<Ref<ZeruzEngine::ParticleSystem>>> m_hMainEmitters;
    Ref<List<Ref<ZeruzEngine::Renderer>>> m_hSecondLightRenderers;
    Ref<rt::Array<Ref<ZeruzEngine::ParticleSystem>>> m_hSprayEmitters;
    Ref<ZeruzEngine::Material> m_hMaterialA;
    Ref<ZeruzEngine::Material> m_hMaterialB;
    bool m_bSetUp;
    bool m_bHidden;
    float m_fEmissionFactor;
    float m_fThrottle;
    Ref<ZeruzEngine::Renderer> m_hFirstLightRenderer;
    Ref<ZeruzEngine::Renderer> m_hSecondLightRenderer;
    Ref<RendererPropertyBlock> m_hFirstLightBlock;
    Ref<RendererPropertyBlock> m_hSecondLightBlock;
    Ref<RendererPropertyBlock> m_hMainBlock;
    Ref<RendererPropertyBlock> m_hGlowBlock;
    Ref<ZeruzEngine::MaterialPropertyBlock> m_hScratchBlock;

    using Tuning = MotionEffectsTuning;
    static inline Tuning s_Tuning;

    void Ctor();
    bool IsSetUp() { return m_bSetUp; }
    void SetSetUp(bool value) { m_bSetUp = value; }
    bool IsHidden() { return m_bHidden; }
    float GetThrottle() { return m_fThrottle; }
    // Sorts the child renderers into the light, glow and main groups.
    void Setup();
    void ApplyBlocks();
    void ResetPose();
    // Hides the renderers and darkens the light; nothing while hidden.
    void Hide();
    void UpdateParticles(Ref<Character> player, float dt);
    // The light, the bars and the groups' colours from the level's light
    // intensity and colour, its two light values and a level value.
    void ApplyLights(float intensity, ZeruzEngine::Color colour, float firstLight, float secondLight, float levelValue);
    // ApplyLights from the level's settings.
    void UpdateLights(Ref<RenderFxSettings> settings, float levelValue);
    // The spray emitters' rate factor for a turn value.
    static float SprayFactor(float turn);
    ZERUZ_CLASS(MotionEffects, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MotionEffects");

private:
    void CopyLightColour(Ref<ZeruzEngine::Renderer> renderer, Ref<RendererPropertyBlock> block, float value);
};
}  // namespace Game
