/*
 * Arms a restart zone by level frame, merges scenery renderers into one mesh and steps a damped
 * spring; the three types share no state. RestartZone refreshes m_bArmed ahead of the base tick,
 * and a hit that the base accepts reaches the session as an offer or a request. MeshCombineVolume
 * tests renderers against its box, material and mesh list before it takes them as children.
 * SpringValue needs its settings first, then pushes disturb it and Step pulls it back toward rest.
 */
#include "game/actors/SetPieceUtilities.h"

#include "game/flow/GameSessionState.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace
{
float SetPieceClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
}  // namespace

void RestartZone::Ctor()
{
    m_iFirstFrame = 0;
    m_iLastFrame = 28800;
    m_fOfferKey = 0.0f;
    m_bSoft = true;
    m_iRestartId = 0;
    m_bHit = false;
}

// Both ends count as inside: with a window of 100 to 200, frames 100 and 200 arm the zone and 201
// does not. Suspended proximity checks close the window at every frame.
bool RestartZone::InWindow()
{
    const int32_t frame = PlayerProximity::s_iFrame;
    return !PlayerProximity::s_bChecksSuspended && m_iFirstFrame <= frame && frame <= m_iLastFrame;
}

void RestartZone::Init()
{
    TriggerZone::Init();
    m_iKind = kPlayerTestKind;
}

void RestartZone::Reset()
{
    TriggerZone::Reset();
    m_bArmed = InWindow();
    m_bHit = false;
}

void RestartZone::Tick(float dt, float levelTime)
{
    // Set before the base tick, so that tick works with this frame's window instead of the last
    // one's.
    m_bArmed = InWindow();
    TriggerZone::Tick(dt, levelTime);
}

void RestartZone::Fire()
{
    // A refused hit leaves the zone as it was; a fired one waits for the
    // reset of the next run.
    const bool quiet = m_bFired;
    TriggerZone::Fire();
    // Goes on only when this very call turned m_bFired from false to true.
    if (quiet || !m_bFired)
        return;
    m_bHit = true;
    Ref<GameSessionState> session = Services::GetSession(false);
    if (session == nullptr)
        return;
    if (m_fOfferKey > 0.0f)
    {
        // One offer; the hits after it restart at once.
        session->OfferRestart(m_iRestartId, m_fOfferKey);
        // Reset does not bring the key back, so the offer is not repeated in later runs of this
        // zone; they go straight to the restart.
        m_fOfferKey = 0.0f;
    }
    else if (!session->IsRestarting())
        session->RequestRestart(m_bSoft, m_iRestartId);
}

// Centred on the volume, half its local scale in size.
ZeruzEngine::Bounds MeshCombineVolume::GetBounds()
{
    Ref<ZeruzEngine::Transform> t = get_transform();
    return ZeruzEngine::Bounds(t->get_position(), t->get_localScale() * 0.5f);
}

// Material and mesh are compared by identity, so an equal copy does not pass. A volume with no
// listed meshes accepts nothing.
bool MeshCombineVolume::Accepts(Ref<ZeruzEngine::Renderer> renderer)
{
    if (renderer == nullptr)
        return false;
    if (m_hMaterial != nullptr && renderer->get_sharedMaterial().Get() != m_hMaterial.Get())
        return false;
    Ref<ZeruzEngine::MeshFilter> filter = GameUtil::GetMeshFilter(renderer->get_gameObject());
    if (filter == nullptr || m_hMeshes == nullptr)
        return false;
    Ref<ZeruzEngine::Mesh> mesh = filter->get_sharedMesh();
    for (int32_t i = 0; i < m_hMeshes->get_Count(); ++i)
        if (mesh != nullptr && m_hMeshes->get_Item(i).Get() == mesh.Get())
            return true;
    return false;
}

void MeshCombineVolume::Collect(Ref<List<Ref<ZeruzEngine::Renderer>>> renderers)
{
    const ZeruzEngine::Bounds box = GetBounds();
    Ref<ZeruzEngine::Transform> own = get_transform();
    for (int32_t i = 0; renderers != nullptr && i < renderers->get_Count();)
    {
        Ref<ZeruzEngine::Renderer> r = renderers->get_Item(i);
        if (r != nullptr && r->get_bounds().Intersects(box) && Accepts(r))
        {
            // Taken renderers leave the caller's list, so a later volume given the same list can't
            // claim them too. The index stays put because the next entry has moved into this slot.
            renderers->RemoveAt(i);
            r->get_transform()->SetParent(own, true);
        }
        else
            ++i;
    }
    Services::GetObjectFactory()->GetSceneUtil()->CombineChildMeshes(get_gameObject());
    // Has to follow the tests above: from here GetBounds describes a box at the origin, so a
    // second Collect would no longer search the original area.
    own->set_position(ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f));
    own->set_rotation(ZeruzEngine::Quaternion::get_identity());
    own->set_localScale(ZeruzEngine::Vector3(1.0f, 1.0f, 1.0f));
}

void MeshCombineVolume::RemoveMissing()
{
    // Runs from the end so that a removal shifts only entries already checked.
    for (int32_t i = m_hMeshes != nullptr ? m_hMeshes->get_Count() - 1 : -1; i >= 0; --i)
        if (m_hMeshes->get_Item(i) == nullptr)
            m_hMeshes->RemoveAt(i);
}

// The volumes are a building tool: in play the first one found goes, then
// the given object.
void MeshCombineVolume::DestroyFound(Ref<ZeruzEngine::Object> object)
{
    if (!ZeruzEngine::Application::get_isPlaying())
        return;
    if (Ref<MeshCombineVolume> found = ZeruzEngine::Object::FindObjectOfType<MeshCombineVolume>(); found != nullptr)
        ZeruzEngine::Object::Destroy(found.Get());
    if (object != nullptr)
        ZeruzEngine::Object::Destroy(object.Get());
}

void SpringValue::Init(float outputScale, float mass, float stiffness, float damping, float rest)
{
    m_fOutputScale = outputScale;
    m_fMass = mass;
    m_fStiffness = stiffness;
    m_fDamping = damping;
    m_fRest = rest;
    // Comes last, since it copies the rest value just stored into the position.
    Reset();
}

void SpringValue::Reset()
{
    m_fPosition = m_fRest;
    m_fVelocity = 0.0f;
}

void SpringValue::PushUp(float amount)
{
    // The amount is a share of the room above rest: with rest at 0.2, a push of 0.5 adds 0.4.
    // Velocity is left alone, so a moving spring keeps its motion.
    m_fPosition = SetPieceClamp01(m_fPosition + (1.0f - m_fRest) * SetPieceClamp01(amount));
}

void SpringValue::PushDown(float amount)
{
    m_fPosition = SetPieceClamp01(m_fPosition - (1.0f - m_fRest) * SetPieceClamp01(amount));
}

void SpringValue::Step(float delta)
{
    const float p = SetPieceClamp01(m_fPosition);
    // Velocity is updated first and the position then uses the new one. With mass 1, stiffness
    // 100, damping 10, rest 0.5, position 0.7, no velocity and a delta of 0.02, velocity becomes
    // -0.4 and position 0.692. Mass must not be zero.
    m_fVelocity += ((p - m_fRest) * -m_fStiffness - m_fVelocity * m_fDamping) / m_fMass * delta;
    m_fPosition = SetPieceClamp01(p + m_fVelocity * delta);
}
}  // namespace Game

void Game::RestartZone::rt_Describe(rt::ClassBuilder<RestartZone>& b)
{
    b.Ctor<&RestartZone::Ctor>()
        .Field("m_iFirstFrame", &RestartZone::m_iFirstFrame)
        .Field("m_iLastFrame", &RestartZone::m_iLastFrame)
        .Field("m_fOfferKey", &RestartZone::m_fOfferKey)
        .Field("m_bSoft", &RestartZone::m_bSoft)
        .Field("m_iRestartId", &RestartZone::m_iRestartId)
        .Field("m_bHit", &RestartZone::m_bHit, rt::kFieldNotSerialized);
}

void Game::MeshCombineVolume::rt_Describe(rt::ClassBuilder<MeshCombineVolume>& b)
{
    b.Ctor<&MeshCombineVolume::Ctor>()
        .Field("m_hMaterial", &MeshCombineVolume::m_hMaterial)
        .Field("m_hMeshes", &MeshCombineVolume::m_hMeshes)
        .Method<&MeshCombineVolume::Collect>("Collect")
        .Method<&MeshCombineVolume::RemoveMissing>("RemoveMissing")
        .Method<&MeshCombineVolume::DestroyFound>("DestroyFound");
}

void Game::SpringValue::rt_Describe(rt::ClassBuilder<SpringValue>& b)
{
    // Position and velocity carry no not-serialized flag, so the running state is described along
    // with the settings.
    b.Field("m_fMass", &SpringValue::m_fMass)
        .Field("m_fStiffness", &SpringValue::m_fStiffness)
        .Field("m_fDamping", &SpringValue::m_fDamping)
        .Field("m_fRest", &SpringValue::m_fRest)
        .Field("m_fPosition", &SpringValue::m_fPosition)
        .Field("m_fVelocity", &SpringValue::m_fVelocity)
        .Field("m_fOutputScale", &SpringValue::m_fOutputScale)
        .Method<&SpringValue::Init>("Init")
        .Method<&SpringValue::Reset>("Reset")
        .Method<&SpringValue::PushUp>("PushUp")
        .Method<&SpringValue::PushDown>("PushDown")
        .Method<&SpringValue::Step>("Step");
}

ZERUZ_REGISTER(Game::RestartZone)
ZERUZ_REGISTER(Game::MeshCombineVolume)
ZERUZ_REGISTER(Game::SpringValue)
