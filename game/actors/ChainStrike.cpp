/*
 * Flies a chain of segments along one curved path, working from a list of records that holds one
 * age and rotation per segment. The first Update that finds segments runs Start, which creates the
 * records and fixes the path. Every Update then ages the records, places the segments in index
 * order, puts the head on the lead one, and tests for the impact and the end. With a target the
 * path is held in world space, otherwise as offsets from the camera pivot. Target and launch
 * rotation must therefore be set before that first Update, and OnRelease clears the flight for the
 * next use.
 */
#include "game/actors/ChainStrike.h"

#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/input/GameInput.h"
#include "game/services/ReactionTable.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;
using Q = Z::Quaternion;
using V3 = Z::Vector3;

namespace
{
float ChainStrikeCurve(Ref<Z::AnimationCurve> curve, float t)
{
    // A missing curve counts as 0: as a scale it hides the part, as progress it keeps a segment at
    // the start of the path.
    return curve != nullptr ? curve->Evaluate(t) : 0.0f;
}
}  // namespace

void ChainSegment::Ctor()
{
    m_fAge = 0.0f;
    m_qRotation = Q::get_identity();
}

void ChainStrike::Ctor()
{
    m_hHeadScaleCurve = rt::New<Z::AnimationCurve>();
    m_hProgressCurve = rt::New<Z::AnimationCurve>();
    m_hSegmentScaleCurve = rt::New<Z::AnimationCurve>();
    m_hSegments = rt::New<List<Ref<Z::Transform>>>();
    m_hRecords = rt::New<SharedPooledList<ChainSegment>>(kRecordCapacity);
    m_vStartForward = V3::get_forward();
    m_qLaunchRotation = Q::get_identity();
    m_fTravelTime = 0.25f;
    m_fAimDistance = 100.0f;
}

void ChainStrike::CreateSegmentPool()
{
    ObjectPools::CreatePool<ChainSegment>(kSegmentPoolCount, nullptr, nullptr);
}

void ChainStrike::SetTarget(Ref<Z::Transform> target)
{
    // The start decides whether the path is held in world space or relative to the pivot, so a
    // target arriving later would mix the two.
    if (m_bStarted)
        return;
    // Kept apart from the handle, so that a target lost in flight can be told from a strike that
    // never had one. Setting a null target also raises it, and the strike then finishes on its
    // first flying Update.
    m_bHasTarget = true;
    m_hTarget = target;
}

Ref<Z::Transform> ChainStrike::StrikePoint()
{
    Ref<GameSessionState> session = Services::GetSession(false);
    Ref<Character> player = session != nullptr ? session->GetPlayerByIndex(0) : nullptr;
    Ref<CharacterModel> model = player != nullptr ? player->GetModel() : nullptr;
    if (model == nullptr)
        return nullptr;
    Ref<Z::Transform> root = model->get_transform();
    Ref<Z::Transform> point = root->Find(rt::NewString(kStrikePointName));
    // A model without the named child still gives a usable place, its own root.
    return point != nullptr ? point : root;
}

void ChainStrike::Start()
{
    m_bStarted = true;
    for (int32_t i = 0; i < m_hSegments->get_Count(); ++i)
    {
        Ref<ChainSegment> r = m_hRecords->AddNew();
        // All three fields are written, since a record from the shared pool may carry values from
        // an earlier flight.
        r->m_hTransform = m_hSegments->get_Item(i);
        // A start below zero staggers the launches: segment 0 begins at 0 and segment 12 at -0.1,
        // so it leaves 0.1 s later. Update adds dt right after Start, so with a step of 1/60 s
        // segments 0 and 1 are already flying in the first step while segment 2 has just reached 0
        // and still waits.
        r->m_fAge = -static_cast<float>(i) * kSegmentInterval;
        r->m_qRotation = Q::get_identity();
    }
    Ref<GameSessionState> session = Services::GetSession(false);
    m_hPivot = session != nullptr ? session->GetCameraPivot() : nullptr;
    m_vStartForward = m_hPivot != nullptr ? m_hPivot->get_forward() : V3::get_forward();
    const V3 pivot = m_hPivot != nullptr ? m_hPivot->get_position() : V3::get_zero();
    Ref<Z::Transform> point = StrikePoint();
    const V3 from = point != nullptr ? point->get_position() : pivot;
    const V3 along = point != nullptr ? point->get_forward() : m_vStartForward;
    if (m_bHasTarget)
    {
        m_vStart = from;
        // The null case only keeps this line from failing; Update ends such a strike right after
        // Start returns.
        m_vEnd = m_hTarget != nullptr ? m_hTarget->get_position() : from;
    }
    else
    {
        // Stored as an offset from the pivot, so that the whole path moves along with the camera.
        // PlaceSegment adds the pivot's current position back.
        m_vStart = from - pivot;
        Ref<LevelRunner> runner = session != nullptr ? session->m_hRunner : nullptr;
        Ref<GameCamera> camera = runner != nullptr ? runner->GetGameCamera() : nullptr;
        Ref<GameInput> input = Services::m_hInput;
        // Without an aim to read the strike flies straight out.
        const V3 aimed = input != nullptr && camera != nullptr && camera->GetCamera() != nullptr
                             ? input->ReticleToWorld(camera->GetCamera(), m_fAimDistance)
                             : from + along * m_fAimDistance;
        m_vEnd = aimed - pivot;
    }
    // m_vEnd + m_vControl lies at the target's distance straight along the
    // launch direction, which bends the path out of the muzzle.
    m_vControl = (m_vStart - m_vEnd) + (m_qLaunchRotation * along) * (m_vEnd - m_vStart).get_magnitude();
}

void ChainStrike::Update(float dt)
{
    if (!m_bStarted)
    {
        // Nothing to fly: it never starts, and so never finishes.
        if (m_hSegments == nullptr || m_hSegments->get_Count() == 0)
            return;
        Start();
    }
    // A destroyed target compares equal to null.
    if (m_bHasTarget && m_hTarget == nullptr)
    {
        Finish();
        return;
    }
    m_fElapsed += dt;
    // In degrees: a step of 1/60 s turns the chain by about 67. The roll is multiplied in only
    // when a transform is written and never stored in a record, so it does not build up there from
    // step to step.
    m_fSpin += kSpinRate * dt;
    const Q roll = Q::Euler(0.0f, 0.0f, m_fSpin);
    Ref<Z::Transform> point = StrikePoint();
    const V3 pivot = m_hPivot != nullptr ? m_hPivot->get_position() : V3::get_zero();
    // The near end of the path stays on the moving player, and with a target the far end follows
    // that too. Without a strike point both ends keep their last values. The end of a strike
    // without a target is not read again, so moving the reticle after launch does not steer it.
    if (point != nullptr)
    {
        m_vStart = m_bHasTarget ? point->get_position() : point->get_position() - pivot;
        if (m_bHasTarget)
            m_vEnd = m_hTarget->get_position();
    }
    const int32_t n = m_hRecords->Count();
    // Ascending order matters: a waiting segment copies the rotation of the one before it, which
    // has to be up to date for this step.
    for (int32_t i = 0; i < n; ++i)
    {
        m_hRecords->get_Item(i)->m_fAge += dt;
        PlaceSegment(i, roll);
    }
    if (n == 0)
        return;
    Ref<ChainSegment> first = m_hRecords->get_Item(0);
    // Runs after the loop because it copies where the lead segment was just placed. The head takes
    // the rotation without the roll, so it does not spin with the chain.
    if (m_hHead != nullptr && first->m_hTransform != nullptr)
    {
        m_hHead->set_localPosition(first->m_hTransform->get_localPosition());
        m_hHead->set_localRotation(first->m_qRotation);
        m_hHead->set_localScale(V3::get_one() * ChainStrikeCurve(m_hHeadScaleCurve, first->m_fAge));
    }
    // Tested before the end, so one long step that passes both times still reports the impact
    // before the strike finishes.
    if (m_bHasTarget && !m_bImpactReported && first->m_fAge >= m_fTravelTime)
        ReportImpact();
    // The last segment started furthest below zero, so it is the last to reach the end age. With
    // 25 segments it starts at -0.2 and the strike lasts 0.6 s in all.
    if (m_hRecords->get_Item(n - 1)->m_fAge >= kEndAge)
        Finish();
}

// Derives one segment's position, scale and rotation from its age. World positions are written as
// local ones, so the result is right only while the segment's parent adds no transform of its own.
void ChainStrike::PlaceSegment(int32_t i, Q roll)
{
    Ref<ChainSegment> r = m_hRecords->get_Item(i);
    Ref<Z::Transform> t = r->m_hTransform;
    if (t == nullptr)
        return;
    const V3 pivot = m_hPivot != nullptr ? m_hPivot->get_position() : V3::get_zero();
    if (r->m_fAge <= 0.0f)
    {
        // Waiting at the muzzle, unseen, turned as the one before it.
        t->set_localScale(V3::get_zero());
        t->set_localPosition(m_bHasTarget ? m_vStart : m_vStart + pivot);
        if (i > 0)
        {
            r->m_qRotation = m_hRecords->get_Item(i - 1)->m_qRotation;
            t->set_localRotation(r->m_qRotation * roll);
        }
        return;
    }
    // Clamped so that a curve running past 1 cannot carry a segment beyond the end point.
    const float q = Z::Mathf::Clamp01(ChainStrikeCurve(m_hProgressCurve, r->m_fAge));
    // Using q in this blend and again in the one from the start gives a quadratic Bezier curve.
    // With the start at (0,0,0), the end at (0,0,10) and a launch along x, m_vEnd + m_vControl is
    // (10,0,0); at q = 0.5 the bent point is (5,0,5) and the segment sits at (2.5,0,2.5).
    const V3 bent = V3::Lerp(m_vEnd + m_vControl, m_vEnd, q);
    V3 position;
    if (m_bHasTarget)
    {
        position = V3::Lerp(m_vStart, bent, q);
    }
    else
    {
        // The pivot has turned since the launch: the path turns with it.
        const Q turn = m_hPivot != nullptr ? Q::FromToRotation(m_vStartForward, m_hPivot->get_forward()) : Q::get_identity();
        // Only the bent point is turned. m_vStart is measured afresh from the strike point in
        // Update, so it already matches the current pivot.
        position = pivot + V3::Lerp(m_vStart, turn * bent, q);
    }
    t->set_localPosition(position);
    float scale = ChainStrikeCurve(m_hSegmentScaleCurve, r->m_fAge);
    // The lead segment's age drives this factor for the whole chain, so all segments grow and
    // shrink together with the head.
    if (m_hHead != nullptr)
        scale *= ChainStrikeCurve(m_hHeadScaleCurve, m_hRecords->get_Item(0)->m_fAge);
    t->set_localScale(V3::get_one() * scale);
    if (r->m_fAge < m_fTravelTime)
    {
        // Faces away from the segment behind it (the last one away from
        // the muzzle), until it has travelled.
        V3 from = m_bHasTarget ? m_vStart : m_vStart + pivot;
        // The next segment has not been moved yet in this step, so this reads its earlier
        // position. If it has no transform, the muzzle is used instead.
        if (i + 1 < m_hRecords->Count())
            if (Ref<Z::Transform> next = m_hRecords->get_Item(i + 1)->m_hTransform)
                from = next->get_localPosition();
        const V3 dir = position - from;
        // A zero vector has no direction to look along, so a segment that lies exactly on the one
        // behind keeps its last rotation.
        if (dir.get_sqrMagnitude() > 0.0f)
            r->m_qRotation = Q::LookRotation(dir.get_normalized());
    }
    t->set_localRotation(r->m_qRotation * roll);
}

void ChainStrike::ReportImpact()
{
    // Raised first and whatever services exist, so the impact counts as reported even without a
    // session or reactions, and Update does not come back here.
    m_bImpactReported = true;
    if (Ref<GameSessionState> session = Services::GetSession(false))
    {
        session->StrikeImpact(m_hTarget);
        session->AddCameraShake(false, kImpactShake, kImpactShakeTime);
    }
    if (Ref<ReactionTable> reactions = Services::GetReactions())
        reactions->Trigger(kImpactReaction);
}

// Resets what one flight changed and keeps the curves, head, segments, travel time and aim
// distance for the next one. The records must be emptied, since Start appends one per segment and
// Update expects record i to belong to segment i.
void ChainStrike::OnRelease()
{
    m_bStarted = m_bHasTarget = m_bImpactReported = false;
    m_fElapsed = m_fSpin = 0.0f;
    m_vEnd = m_vStart = m_vControl = V3::get_zero();
    m_vStartForward = V3::get_forward();
    m_qLaunchRotation = Q::get_identity();
    m_hPivot = nullptr;
    m_hTarget = nullptr;
    m_hRecords->Clear();
}
}  // namespace Game

void Game::ChainSegment::rt_Describe(rt::ClassBuilder<ChainSegment>& b)
{
    b.Ctor<&ChainSegment::Ctor>()
        .Field("m_fAge", &ChainSegment::m_fAge)
        .Field("m_hTransform", &ChainSegment::m_hTransform)
        .Field("m_qRotation", &ChainSegment::m_qRotation);
}

void Game::ChainStrike::rt_Describe(rt::ClassBuilder<ChainStrike>& b)
{
    // The unmarked fields are set up in the prefab; those marked as not serialized belong to a
    // single flight.
    b.Ctor<&ChainStrike::Ctor>()
        .Field("m_hHeadScaleCurve", &ChainStrike::m_hHeadScaleCurve)
        .Field("m_hProgressCurve", &ChainStrike::m_hProgressCurve)
        .Field("m_hSegmentScaleCurve", &ChainStrike::m_hSegmentScaleCurve)
        .Field("m_hHead", &ChainStrike::m_hHead)
        .Field("m_hSegments", &ChainStrike::m_hSegments)
        .Field("m_bStarted", &ChainStrike::m_bStarted, rt::kFieldNotSerialized)
        .Field("m_bHasTarget", &ChainStrike::m_bHasTarget, rt::kFieldNotSerialized)
        .Field("m_bImpactReported", &ChainStrike::m_bImpactReported, rt::kFieldNotSerialized)
        .Field("m_fElapsed", &ChainStrike::m_fElapsed, rt::kFieldNotSerialized)
        .Field("m_fSpin", &ChainStrike::m_fSpin, rt::kFieldNotSerialized)
        .Field("m_vEnd", &ChainStrike::m_vEnd, rt::kFieldNotSerialized)
        .Field("m_vStart", &ChainStrike::m_vStart, rt::kFieldNotSerialized)
        .Field("m_vControl", &ChainStrike::m_vControl, rt::kFieldNotSerialized)
        .Field("m_vStartForward", &ChainStrike::m_vStartForward, rt::kFieldNotSerialized)
        .Field("m_qLaunchRotation", &ChainStrike::m_qLaunchRotation, rt::kFieldNotSerialized)
        .Field("m_hPivot", &ChainStrike::m_hPivot, rt::kFieldNotSerialized)
        .Field("m_hTarget", &ChainStrike::m_hTarget, rt::kFieldNotSerialized)
        .Field("m_hRecords", &ChainStrike::m_hRecords, rt::kFieldNotSerialized)
        .Field("m_fTravelTime", &ChainStrike::m_fTravelTime)
        .Field("m_fAimDistance", &ChainStrike::m_fAimDistance);
}

ZERUZ_REGISTER(Game::ChainSegment)
ZERUZ_REGISTER(Game::ChainStrike)
