/*
 * Each frame, reads the position and scale of a reference transform and writes them as a sphere
 * into the property block of each listed renderer. Awake caches the component's own transform,
 * which stands in when no target is set, so it must run before Update.
 */
#include "game/level2d/SphereMaskFeeder.h"

#include <cmath>

#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Z = ZeruzEngine;

namespace Game
{
// A factor of 0.5 turns a scale, taken as a diameter, into a radius.
void SphereMaskFeeder::Ctor()
{
    renderers = rt::New<List<Ref<Z::Renderer>>>();
    radiusFactor = 0.5f;
    m_fScale = 1.0f;
}

void SphereMaskFeeder::CacheTransform()
{
    m_hOwnTransform = get_transform();
}

void SphereMaskFeeder::Refresh()
{
    UpdateCentre();
    ApplyToRenderers();
}

// Without a reference the last centre and scale stay in use. The largest absolute axis counts: a
// scale of (2, 3, -4) gives 4, and with the default factor a radius of 2.
void SphereMaskFeeder::UpdateCentre()
{
    Ref<Z::Transform> reference = target != nullptr ? target : m_hOwnTransform;
    if (reference == nullptr)
        return;
    const Z::Vector3 p = reference->get_position();
    m_vCentre = Z::Vector4(p.x, p.y, p.z, 0.0f);
    const Z::Vector3 s = reference->get_lossyScale();
    m_fScale = std::fmax(std::fabs(s.x), std::fmax(std::fabs(s.y), std::fabs(s.z)));
}

void SphereMaskFeeder::ApplyToRenderers()
{
    if (renderers == nullptr || renderers->get_Count() == 0)
        return;
    // The block doubles as the flag for the ids, so all three are made together.
    if (s_hBlock == nullptr)
    {
        s_hBlock = rt::New<Z::MaterialPropertyBlock>();
        s_iCentreId = Z::Shader::PropertyToID(rt::NewString(kCentreProperty));
        s_iRadiusId = Z::Shader::PropertyToID(rt::NewString(kRadiusProperty));
    }
    for (int32_t i = 0; i < renderers->get_Count(); ++i)
    {
        Ref<Z::Renderer> r = renderers->get_Item(i);
        // A destroyed renderer compares equal to null.
        if (r == nullptr)
            continue;
        // Reading the renderer's block first keeps properties that others set on it;
        // SetPropertyBlock would otherwise replace them.
        r->GetPropertyBlock(s_hBlock);
        s_hBlock->SetVector(s_iCentreId, m_vCentre);
        s_hBlock->SetFloat(s_iRadiusId, radiusFactor * m_fScale);
        r->SetPropertyBlock(s_hBlock);
        s_hBlock->Clear();
    }
}
}  // namespace Game

void Game::SphereMaskFeeder::rt_Describe(rt::ClassBuilder<SphereMaskFeeder>& b)
{
    b.Ctor<&SphereMaskFeeder::Ctor>()
        .Field("target", &SphereMaskFeeder::target)
        .Field("renderers", &SphereMaskFeeder::renderers)
        .Field("radiusFactor", &SphereMaskFeeder::radiusFactor)
        .Field("m_hOwnTransform", &SphereMaskFeeder::m_hOwnTransform, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_vCentre", &SphereMaskFeeder::m_vCentre, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fScale", &SphereMaskFeeder::m_fScale, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&SphereMaskFeeder::Awake>("Awake")
        .Method<&SphereMaskFeeder::Update>("Update");
}

ZERUZ_REGISTER(Game::SphereMaskFeeder)
