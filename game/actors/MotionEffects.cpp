/*
 * Drives the particles, lights and material properties of a ridden object from its rider's motion
 * and the level's light settings. Setup sorts the child renderers into property blocks by shared
 * material; ApplyLights runs it on first use, then writes colours and values into those blocks,
 * which ApplyBlocks hands on to the renderers. UpdateParticles works apart from the blocks: it
 * reads the rider's speeds and turn, sets the emitters' rates and steps them by hand. Hide and
 * ResetPose are a pair that share the hidden flag and the renderer list.
 */
#include "game/actors/MotionEffects.h"

#include <cmath>

#include "game/camera/RenderFxSettings.h"
#include "game/character/Character.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/SceneNode.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Compares by object identity; a null list contains nothing.
bool MotionEffectsListed(Ref<List<Ref<Z::Renderer>>> list, Ref<Z::Renderer> r)
{
    for (int32_t i = 0; list != nullptr && i < list->get_Count(); ++i)
        if (list->get_Item(i).Get() == r.Get())
            return true;
    return false;
}
}  // namespace

void MotionEffects::Ctor()
{
    m_fEmissionFactor = 1.0f;
    m_fThrottle = 1.0f;
    // ResetPose and Hide read the count of m_hRenderers without a null test, so the list has to
    // exist from construction on.
    m_hRenderers = rt::New<List<Ref<Z::Renderer>>>();
    m_hSecondLightRenderers = rt::New<List<Ref<Z::Renderer>>>();
}

void MotionEffects::Setup()
{
    m_bSetUp = true;
    m_hMainBlock = rt::New<RendererPropertyBlock>();
    m_hMainBlock->AddRenderers(m_hRenderers);
    m_hFirstLightBlock = rt::New<RendererPropertyBlock>();
    m_hSecondLightBlock = rt::New<RendererPropertyBlock>();
    m_hGlowBlock = rt::New<RendererPropertyBlock>();
    Ref<rt::Array<Ref<Z::Renderer>>> all = GetComponentsInChildren<Z::Renderer>(true);
    for (int32_t i = 0; i < all->get_Length(); ++i)
    {
        Ref<Z::Renderer> r = (*all)[i];
        Ref<Z::Material> shared = r->get_sharedMaterial();
        // A renderer without a material, or with neither material, belongs
        // to no group.
        if (shared == nullptr)
            continue;
        // The match is by identity of the shared material, so a copy with equal settings falls
        // into neither group.
        if (m_hMaterialA != nullptr && shared.Get() == m_hMaterialA.Get())
        {
            // The child order matters here: each match overwrites the remembered renderer, and
            // CopyLightColour later takes the whole group's colour from the one that remains.
            if (MotionEffectsListed(m_hSecondLightRenderers, r))
                m_hSecondLightBlock->AddRenderer(r), m_hSecondLightRenderer = r;
            else
                m_hFirstLightBlock->AddRenderer(r), m_hFirstLightRenderer = r;
        }
        else if (m_hMaterialB != nullptr && shared.Get() == m_hMaterialB.Get())
            m_hGlowBlock->AddRenderer(r);
    }
}

// ApplyLights fills the blocks but does not apply them, so the caller has to run this afterwards.
// Before Setup the blocks are null and are skipped.
void MotionEffects::ApplyBlocks()
{
    for (RendererPropertyBlock* b : {m_hFirstLightBlock.Get(), m_hSecondLightBlock.Get(), m_hMainBlock.Get(), m_hGlowBlock.Get()})
        if (b != nullptr)
            b->Apply();
}

// Undoes Hide and restarts the emitters with no old particles left. The light's intensity is not
// restored here; it comes back with the next ApplyLights.
void MotionEffects::ResetPose()
{
    if (m_hAnimator != nullptr)
    {
        m_hAnimator->Play(rt::NewString(kIdleState), -1);
        for (const char* name : kResetFloats)
            m_hAnimator->SetFloat(rt::NewString(name), 0.0f);
        m_hAnimator->SetBool(rt::NewString(kResetBool), false);
        // The idle pose shows this frame, not after the next animator step.
        m_hAnimator->Update(Z::Mathf::Epsilon);
    }
    for (rt::Array<Ref<Z::ParticleSystem>>* emitters : {m_hMainEmitters.Get(), m_hSprayEmitters.Get()})
        for (int32_t i = 0; emitters != nullptr && i < emitters->get_Length(); ++i)
            if ((*emitters)[i] != nullptr)
                (*emitters)[i]->Clear(), (*emitters)[i]->Play();
    for (int32_t i = 0; i < m_hRenderers->get_Count(); ++i)
        if (m_hRenderers->get_Item(i) != nullptr)
            m_hRenderers->get_Item(i)->set_enabled(true);
    m_bHidden = false;
}

void MotionEffects::Hide()
{
    // Further calls do nothing until ResetPose clears the flag.
    if (m_bHidden)
        return;
    m_bHidden = true;
    for (int32_t i = 0; i < m_hRenderers->get_Count(); ++i)
        if (m_hRenderers->get_Item(i) != nullptr)
            m_hRenderers->get_Item(i)->set_enabled(false);
    if (m_hLight != nullptr)
        m_hLight->set_intensity(0.0f);
}

// Turns the turn angle into a spray strength from 0 to 1, the same for both directions. With t as
// the angle over the divisor, t up to 0.2 gives 0, 0.6 gives 0.5, and 1 or more gives 1.
float MotionEffects::SprayFactor(float turn)
{
    // A zero divisor would turn every frame's rate into NaN; no turn then
    // counts as spraying.
    const float ratio = s_Tuning.turnDivisor != 0.0f ? std::fabs(turn / s_Tuning.turnDivisor) : 0.0f;
    return Z::Mathf::Clamp01((ratio - 0.2f) / 0.8f);
}

void MotionEffects::UpdateParticles(Ref<Character> player, float dt)
{
    if (player == nullptr)
        return;
    // The throttle falls while the drive flag is set and climbs back otherwise, at kThrottleRate
    // per second, so a full swing takes 1 / kThrottleRate seconds whatever the frame rate.
    m_fThrottle = Z::Mathf::Clamp01(m_fThrottle + (player->GetDriveFlag() ? -kThrottleRate : kThrottleRate) * dt);
    // The speeds the ride writes for the rider's own trails: along the
    // track (0..1) and sideways (-1..1).
    const float drive = player->GetForwardSpeed();
    const float steer = player->GetSideSpeed();
    const float turn = player->GetTurnAngle();
    // Without an animator s is 0, which leaves the main emitters their fixed 0.25 lifetime and the
    // part of the rate that comes from speed.
    const float s = m_hAnimator != nullptr ? std::fabs(m_hAnimator->GetFloat(rt::NewString(kDriveParameter))) : 0.0f;
    const Tuning& t = s_Tuning;
    Z::Quaternion root = player->GetRootNode() != nullptr ? player->GetRootNode()->m_hTransform->get_rotation() : Z::Quaternion::get_identity();
    // The emitters yaw against the turn by half its angle, about the root's own up axis: a turn of
    // 40 gives -20 degrees.
    const Z::Quaternion facing = root * Z::Quaternion::Euler(0.0f, turn * -0.5f, 0.0f);
    for (int32_t i = 0; m_hMainEmitters != nullptr && i < m_hMainEmitters->get_Length(); ++i)
    {
        Ref<Z::ParticleSystem> e = (*m_hMainEmitters)[i];
        if (e == nullptr)
            continue;
        e->get_main().set_startLifetimeMultiplier(s * t.lifetime + 0.25f);
        // The first two emitters share one of the player's factors and the remaining ones the
        // other.
        const float half = player->GetFactor(i < 2);
        // With both factors at 1, drive 1 and s 0, the rate is 60 going straight and 15 at full
        // steer either way, before the player's factor. The s term stands outside the throttle and
        // the drive, so it still emits when either is 0.
        e->get_emission().set_rateOverTimeMultiplier(
            (m_fEmissionFactor * m_fThrottle * 60.0f * drive * (1.0f - std::fabs(steer * 0.75f)) + s * t.emission) * half);
        const float base = i == 0 ? -2.0f : -2.5f;
        // Full steer keeps three quarters of the backward speed: with s 0 and drive 1, the first
        // emitter goes from -2 to -1.5 and the others from -2.5 to -1.875.
        e->get_velocityOverLifetime().set_z((base + s * t.velocity) * drive * (1.0f - std::fabs(steer * 0.25f)));
        e->get_forceOverLifetime().set_xMultiplier(steer * -7.0f);
        e->get_transform()->set_rotation(facing);
        // The step comes after the settings above so that it already runs with this frame's
        // values.
        e->Simulate(dt, true, false);
    }
    const float k = SprayFactor(turn);
    for (int32_t j = 0; m_hSprayEmitters != nullptr && j < m_hSprayEmitters->get_Length(); ++j)
    {
        Ref<Z::ParticleSystem> e = (*m_hSprayEmitters)[j];
        if (e == nullptr)
            continue;
        // The emitters are told apart by their place in the array: two at 500, two at 200, and
        // those after them at a rate drawn anew each frame. A spray factor of 0.5 halves these to
        // 250 and 100.
        const float rate = j < 2 ? 500.0f : j < 4 ? 200.0f : Z::Random::Range(7.0f, 13.0f);
        e->get_emission().set_rateOverTimeMultiplier(k * rate);
        e->Simulate(dt, true, false);
    }
}

// Needs m_hScratchBlock, which ApplyLights makes before it calls this. Without a renderer the
// block's colour stays as it was, but the value is still written.
void MotionEffects::CopyLightColour(Ref<Z::Renderer> renderer, Ref<RendererPropertyBlock> block, float value)
{
    // The group shows the colour its last renderer carries now.
    if (renderer != nullptr)
    {
        renderer->GetPropertyBlock(m_hScratchBlock);
        block->SetColor(ShaderPropertyIds::Get(kLightColourProperty), m_hScratchBlock->GetColor(ShaderPropertyIds::Get(kLightColourProperty)));
    }
    block->SetFloat(ShaderPropertyIds::Get(kLightValueProperty), value);
}

void MotionEffects::ApplyLights(float intensity, Z::Color colour, float firstLight, float secondLight, float levelValue)
{
    // The main block doubles as the sign that Setup has run, so a caller need not call Setup
    // first.
    if (m_hMainBlock == nullptr)
        Setup();
    if (m_hScratchBlock == nullptr)
        m_hScratchBlock = rt::New<Z::MaterialPropertyBlock>();
    if (m_hLight != nullptr)
    {
        m_hLight->set_intensity(intensity);
        m_hLight->set_color(colour);
    }
    // The bars reach their full tilt at half intensity: 0.25 gives -17.5 degrees, 0.5 and above
    // give -35.
    const Z::Vector3 tilt = Z::Vector3(-35.0f, 0.0f, 0.0f) * Z::Mathf::Clamp01(2.0f * intensity);
    for (Z::Transform* bar : {m_hBarA.Get(), m_hBarB.Get()})
        if (bar != nullptr)
            bar->set_localEulerAngles(tilt);
    // The second light value dims the main group: intensity 0.8 with 0.25 gives 0.6, which goes
    // into alpha as well as the colour channels.
    const float white = Z::Mathf::Clamp01(intensity * (1.0f - secondLight));
    m_hMainBlock->SetColor(ShaderPropertyIds::Get(kMainColourProperty), Z::Color(white, white, white, white));
    CopyLightColour(m_hFirstLightRenderer, m_hFirstLightBlock, firstLight);
    CopyLightColour(m_hSecondLightRenderer, m_hSecondLightBlock, firstLight);
    m_hSecondLightBlock->SetFloat(ShaderPropertyIds::Get(kSecondTrackedProperty), levelValue);
    // The glow runs opposite to the second light value: 0 gives 0.5, and 1 gives 0.
    m_hGlowBlock->SetFloat(rt::NewString(kGlowProperty), Z::Mathf::Clamp01((1.0f - secondLight) * 0.5f));
}

void MotionEffects::UpdateLights(Ref<RenderFxSettings> settings, float levelValue)
{
    // The level's light is its first slot's, the one the level's own light
    // follows.
    if (settings == nullptr)
        return;
    // The model light becomes the first light value and the model shade the second, so more shade
    // darkens both the main colour and the glow.
    ApplyLights(settings->GetLightIntensity(0), settings->GetLightColor(0), settings->m_fModelLight, settings->m_fModelShade, levelValue);
}
}  // namespace Game

void Game::MotionEffects::rt_Describe(rt::ClassBuilder<MotionEffects>& b)
{
    using M = MotionEffects;
    // The blocks and the remembered renderers are marked as not serialized because Setup and
    // ApplyLights make them at run time.
    b.Ctor<&M::Ctor>()
        .Field("m_hAnimator", &M::m_hAnimator)
        .Field("m_hLight", &M::m_hLight)
        .Field("m_hBarA", &M::m_hBarA)
        .Field("m_hBarB", &M::m_hBarB)
        .Field("m_hRenderers", &M::m_hRenderers)
        .Field("m_hMainEmitters", &M::m_hMainEmitters)
        .Field("m_hSecondLightRenderers", &M::m_hSecondLightRenderers)
        .Field("m_hSprayEmitters", &M::m_hSprayEmitters)
        .Field("m_hMaterialA", &M::m_hMaterialA)
        .Field("m_hMaterialB", &M::m_hMaterialB)
        .Field("m_bSetUp", &M::m_bSetUp, rt::kFieldNotSerialized)
        .Field("m_bHidden", &M::m_bHidden, rt::kFieldNotSerialized)
        .Field("m_fEmissionFactor", &M::m_fEmissionFactor)
        .Field("m_fThrottle", &M::m_fThrottle, rt::kFieldNotSerialized)
        .Field("m_hFirstLightRenderer", &M::m_hFirstLightRenderer, rt::kFieldNotSerialized)
        .Field("m_hSecondLightRenderer", &M::m_hSecondLightRenderer, rt::kFieldNotSerialized)
        .Field("m_hFirstLightBlock", &M::m_hFirstLightBlock, rt::kFieldNotSerialized)
        .Field("m_hSecondLightBlock", &M::m_hSecondLightBlock, rt::kFieldNotSerialized)
        .Field("m_hMainBlock", &M::m_hMainBlock, rt::kFieldNotSerialized)
        .Field("m_hGlowBlock", &M::m_hGlowBlock, rt::kFieldNotSerialized)
        .Field("m_hScratchBlock", &M::m_hScratchBlock, rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::MotionEffects)
