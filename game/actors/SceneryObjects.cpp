/*
 * Four small scenery behaviours that the level runner drives: one writes a stored local pose, one
 * cycles meshes, one moves along the main track and one steps particle systems by hand. Each Init
 * runs the base LevelObject::Init first and then caches what the later calls work on. The track
 * follower's position depends on level time alone, so a seek can place it directly, whereas the
 * flipbook and the particle stepper carry state from tick to tick. The descriptions at the end
 * separate authored fields from this runtime state.
 */
#include "game/actors/SceneryObjects.h"

#include "game/flow/FrameTime.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelTrack.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void LocalPoseRestorer::Ctor()
{
    m_qLocalRotation = Z::Quaternion::get_identity();
}

void LocalPoseRestorer::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    ApplyPose();
}

void LocalPoseRestorer::ApplyPose()
{
    Ref<Z::Transform> t = get_transform();
    t->set_localPosition(m_vLocalPosition);
    t->set_localScale(m_vLocalScale);
    t->set_localRotation(m_qLocalRotation);
}

void MeshFlipbook::Ctor()
{
    // No frame count from zero up gives -1, so the first tick sets the meshes.
    m_iLastStep = -1;
}

void MeshFlipbook::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    m_hFilters = GetComponentsInChildren<Z::MeshFilter>(true);
    const int32_t filters = m_hFilters->get_Length();
    const int32_t meshes = m_hMeshes != nullptr ? m_hMeshes->get_Count() : 0;
    m_iIndices = rt::NewArray<int32_t>(filters);
    // Every filter starts at its own random mesh, so neighbours don't flip in unison. Tick reads
    // an index before wrapping it, so the start must already lie in 0..meshes-1.
    for (int32_t i = 0; i < filters; ++i)
        m_iIndices->data()[i] = Z::Random::Range(0, meshes);
}

void MeshFlipbook::Tick(float, float levelTime)
{
    if (m_hFilters == nullptr || m_iIndices == nullptr)
        return;
    const int32_t count = m_hMeshes != nullptr ? m_hMeshes->get_Count() : 0;
    // The step only tells whether to flip; it doesn't choose the mesh. With 4 meshes, frame 7
    // gives step 3, and a filter whose index is 2 shows mesh 2 and moves on to 3, then 0. However
    // many frames passed since the last tick, a filter advances by one, and a list of one mesh is
    // set just once.
    int32_t step = FrameTime::ToFrames(levelTime);
    if (count > 0)
        step %= count;
    if (step == m_iLastStep)
        return;
    // Filters index into the list: with no meshes there is nothing to show,
    // and the filters keep what they have.
    if (count > 0)
    {
        for (int32_t i = 0; i < m_hFilters->get_Length(); ++i)
        {
            int32_t& index = m_iIndices->data()[i];
            m_hFilters->data()[i]->set_mesh(m_hMeshes->get_Item(index));
            index = (index + 1) % count;
        }
    }
    m_iLastStep = step;
}

void TrackFollower::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    m_hTransform = get_transform();
    m_hTrack = runner->GetMainTrack();
}

// Elapsed time isn't clamped. With start distance 10, speed 5 and a start frame at 3 s, t = 5
// gives 20 and t = 2 gives 5, so the object is already moving before its start frame.
float TrackFollower::Distance(float t)
{
    return m_fStartDistance + m_fSpeed * (t - FrameTime::ToSeconds(m_iStartFrame));
}

// Needs a track with a positive time scale, which Place checks, because the distance is divided by
// it to get the track's own parameter. The rotation offset is multiplied on the right, so it turns
// the object about its own axes after it is aligned to the track.
void TrackFollower::Sample(float d, Z::Vector3* position, Z::Quaternion* rotation)
{
    TrackFrame frame;
    m_hTrack->EvaluateFrameInGroup(TrackFrame::kAll, &frame, 0, -1, true, d / m_hTrack->GetTimeScale(), m_fLateral);
    *position = frame.position + frame.right * m_fLateral + frame.up * m_fHeight;
    // Forward flattened against the track's up, so the object stands on it.
    const Z::Vector3 forward = (frame.forward - frame.up * Z::Vector3::Dot(frame.forward, frame.up)).get_normalized();
    *rotation = Z::Quaternion::LookRotation(forward, frame.up) * Z::Quaternion::Euler(m_vRotationOffset);
}

void TrackFollower::Place(bool smooth, float d, float k)
{
    // Without a usable default track there is nothing to follow.
    if (m_hTrack == nullptr || !(m_hTrack->GetTimeScale() > 0.0f))
        return;
    Z::Vector3 position;
    Z::Quaternion rotation;
    Sample(d, &position, &rotation);
    m_hTransform->set_localPosition(position);
    // Only rotation is eased; position is always exact. A tick of 0.02 s covers 0.2 of the
    // remaining turn, and the factor reaches 1 at 0.1 s.
    m_hTransform->set_localRotation(smooth ? Z::Quaternion::Slerp(m_hTransform->get_localRotation(), rotation, k * 10.0f) : rotation);
}

void TrackFollower::OnSeek()
{
    // Snaps the rotation, since easing would start from the pose held before the seek; k is unused
    // here.
    Place(false, Distance(GetRunner()->GetLevelTime(false)), 0.0f);
}

void TrackFollower::Tick(float dt, float levelTime)
{
    Place(true, Distance(levelTime), dt);
}

void ParticleStepper::Ctor()
{
    m_bRestart = true;
}

void ParticleStepper::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    m_hObject = get_gameObject();
    m_hSystems = GetComponentsInChildren<Z::ParticleSystem>(true);
}

void ParticleStepper::Tick(float dt, float)
{
    // An inactive object keeps a pending restart for its first active step.
    if (m_hObject == nullptr || !m_hObject->get_activeInHierarchy() || m_hSystems == nullptr)
        return;
    // The array already includes nested systems, so each is simulated without its children, which
    // would otherwise advance more than once per tick. All of them get the restart in the same
    // step, before the flag is cleared.
    for (int32_t i = 0; i < m_hSystems->get_Length(); ++i)
        m_hSystems->data()[i]->Simulate(dt, false, m_bRestart, false);
    m_bRestart = false;
}
}  // namespace Game

void Game::LocalPoseRestorer::rt_Describe(rt::ClassBuilder<LocalPoseRestorer>& b)
{
    b.Ctor<&LocalPoseRestorer::Ctor>()
        .Field("m_vLocalPosition", &LocalPoseRestorer::m_vLocalPosition)
        .Field("m_vLocalScale", &LocalPoseRestorer::m_vLocalScale)
        .Field("m_qLocalRotation", &LocalPoseRestorer::m_qLocalRotation);
}

void Game::MeshFlipbook::rt_Describe(rt::ClassBuilder<MeshFlipbook>& b)
{
    // Only the mesh list is serialized; Init and the constructor rebuild the rest.
    b.Ctor<&MeshFlipbook::Ctor>()
        .Field("m_hMeshes", &MeshFlipbook::m_hMeshes)
        .Field("m_hFilters", &MeshFlipbook::m_hFilters, rt::kFieldNotSerialized)
        .Field("m_iIndices", &MeshFlipbook::m_iIndices, rt::kFieldNotSerialized)
        .Field("m_iLastStep", &MeshFlipbook::m_iLastStep, rt::kFieldNotSerialized);
}

void Game::TrackFollower::rt_Describe(rt::ClassBuilder<TrackFollower>& b)
{
    b.Field("m_fStartDistance", &TrackFollower::m_fStartDistance)
        .Field("m_fLateral", &TrackFollower::m_fLateral)
        .Field("m_fHeight", &TrackFollower::m_fHeight)
        .Field("m_fSpeed", &TrackFollower::m_fSpeed)
        .Field("m_iStartFrame", &TrackFollower::m_iStartFrame)
        .Field("m_vRotationOffset", &TrackFollower::m_vRotationOffset)
        .Field("m_hTransform", &TrackFollower::m_hTransform, rt::kFieldNotSerialized)
        .Field("m_hTrack", &TrackFollower::m_hTrack, rt::kFieldNotSerialized);
}

void Game::ParticleStepper::rt_Describe(rt::ClassBuilder<ParticleStepper>& b)
{
    b.Ctor<&ParticleStepper::Ctor>()
        .Field("m_hObject", &ParticleStepper::m_hObject, rt::kFieldNotSerialized)
        .Field("m_hSystems", &ParticleStepper::m_hSystems, rt::kFieldNotSerialized)
        .Field("m_bRestart", &ParticleStepper::m_bRestart, rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::LocalPoseRestorer)
ZERUZ_REGISTER(Game::MeshFlipbook)
ZERUZ_REGISTER(Game::TrackFollower)
ZERUZ_REGISTER(Game::ParticleStepper)
