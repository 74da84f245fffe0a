/*
 * Runs a row of pickups as one prop: each child of the instance root becomes a piece, and a touch
 * on one piece's zone triggers the whole row. The long constructor collects the pieces, Begin lays
 * them out from the config, and Update poses them with a delay that grows with the index. Layout
 * stores the rest pose that PosePiece starts from on every call, so it has to come before the
 * first pose. ApplyReactions reads the collect clock that Update advances.
 */
#include "game/levelobjects/PickupRowProp.h"

#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/character/Player.h"
#include "game/levelobjects/PickupAnims.h"
#include "game/levelobjects/PropReactions.h"
#include "game/levelobjects/RunnerRecords.h"
#include "game/levelobjects/TrackReader.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/scene/TransformState.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

// The last index sits at distance itself and index 0 farthest out, two piece depths per step. With
// n = 3, a depth of 0.5 and a distance of 10, pieces 0, 1 and 2 get 12, 11 and 10.
float PickupRowProp::PieceDistance(int32_t i, int32_t n, float pieceDepth, float distance)
{
    return distance + 2.0f * pieceDepth * static_cast<float>(n - 1 - i);
}

// Piece i starts i delays late, so the last one is done after duration + delay * (n - 1); the sum
// here leaves one delay more. A duration of 0.5, a delay of 0.1 and 4 pieces give 0.9, while the
// last piece finishes at 0.8. Update uses this length for appearing and expiring as well.
float PickupRowProp::CollectLength(float duration, float delay, int32_t n)
{
    return duration + delay * static_cast<float>(n);
}

void PickupRowProp::Ctor()
{
    LevelProp::Ctor();
    m_lPieces = rt::New<List<Ref<SceneNode>>>();
    m_lPieceZones = rt::New<List<Ref<TriggerZone>>>();
}

void PickupRowProp::Ctor(Ref<Z::GameObject> placeholder, Ref<Z::GameObject> instance, Ref<Z::GameObject> trigger, Ref<LevelRunner> runner)
{
    // SetVisible and OnTriggered walk these lists without a null check, so they are created before
    // the base constructor runs.
    m_lPieces = rt::New<List<Ref<SceneNode>>>();
    m_lPieceZones = rt::New<List<Ref<TriggerZone>>>();
    LevelProp::Ctor(5, false, placeholder, instance, trigger, runner, 1.0f, 0.0f);
    // The record is static and shared by the rows; while it is still null, each new row looks for
    // it again.
    if (s_hReactions == nullptr)
        s_hReactions = PropReactionTunables::Find();
    // The prop's own zone goes in first and may be null, and children without a zone add none, so
    // an index into m_lPieceZones does not match one into m_lPieces.
    m_lPieceZones->Add(m_hTriggerZone);
    if (m_hInstance != nullptr)
    {
        Ref<Z::Transform> root = m_hInstance->m_hTransform;
        // Children are taken from last to first: of three, child 2 becomes piece 0, and child 0
        // becomes piece 2, which Layout puts nearest on the track.
        for (int32_t j = root->get_childCount() - 1; j >= 0; --j)
        {
            Ref<Z::GameObject> c = root->GetChild(j)->get_gameObject();
            Ref<TriggerZone> zone = c->GetComponent<TriggerZone>();
            // Boxes and zones are added only when the instance was not supplied. A supplied one
            // keeps the zones it has, and a child without one is still posed as a piece but cannot
            // trigger the row.
            if (!m_bInstanceSupplied)
            {
                Ref<Z::BoxCollider> box = c->AddComponent<Z::BoxCollider>();
                box->set_size(s_vPieceTriggerSize);
                // Raised by half its height, the box stands on the piece's origin instead of being
                // centred on it.
                box->set_center(Z::Vector3(0.0f, s_vPieceTriggerSize.y * 0.5f, 0.0f));
                zone = c->AddComponent<TriggerZone>();
            }
            if (zone != nullptr)
            {
                m_lPieceZones->Add(zone);
                zone->add_Triggered(TriggerZone::Handler::Bind<&LevelProp::OnTriggered>(this));
                zone->SetKind(1);
                zone->Arm();
            }
            Ref<SceneNode> node = SceneUtils()->WrapGameObject(c);
            m_lPieces->Add(node);
            // SetVisible returns early when the flag does not change, so new renderers have to
            // take the current value here.
            if (node->m_hRenderer != nullptr)
                node->m_hRenderer->set_enabled(m_bVisible);
        }
    }
    // Only the pieces' boxes trigger.
    if (m_hTriggerNode != nullptr)
        m_hTriggerNode->m_hGameObject->SetActive(false);
}

void PickupRowProp::SetVisible(bool visible)
{
    if (visible == m_bVisible)
        return;
    LevelProp::SetVisible(visible);
    for (int32_t i = 0; i < m_lPieces->get_Count(); ++i)
        if (Ref<Z::Renderer> r = m_lPieces->get_Item(i)->m_hRenderer; r != nullptr)
            r->set_enabled(visible);
}

void PickupRowProp::Begin()
{
    LevelProp::Begin();
    Ref<PickupRowConfig> config = m_hPlaceholder->m_hGameObject->GetComponent<PickupRowConfig>();
    // A row without its config keeps the pieces where the prefab put them.
    if (config == nullptr)
        return;
    Layout(config.Get());
    // Layout has copied the values into the pieces by now, so the component is no longer needed.
    Z::Object::Destroy(config.Get());
}

void PickupRowProp::Layout(PickupRowConfig* config)
{
    const int32_t n = m_lPieces->get_Count();
    const float z = config->m_vPieceScale.z;
    // Mode 1 mirrors only inside one of the runner's mirror sections, across
    // the track's right axis where the section starts.
    Reader reader(Reader::IsMirrorMode(config->m_iTrackMode) ? 0 : config->m_iTrackMode);
    if (m_hRunner != nullptr)
        reader.SetTrack(m_hRunner->GetTrack(0));
    if (Reader::IsMirrorMode(config->m_iTrackMode) && reader.GetTrack() != nullptr && m_hRunner != nullptr)
        if (Ref<MirrorSection> section = m_hRunner->FindMirrorSection(config->m_fDistance); section != nullptr)
            section->ApplyTo(reader);
    // The length check also guards the division below. Off the track the pieces line up along
    // local z from the origin: with a z scale of 0.5 they stand at 0, 1 and 2.
    const bool onTrack = !config->m_bStraight && reader.GetTrack() != nullptr && reader.GetLength() > 0.0f;
    const Z::Vector3 own = m_hPlaceholder->m_hTransform->get_localPosition();
    for (int32_t i = 0; i < n; ++i)
    {
        SceneNode* piece = m_lPieces->get_Item(i).Get();
        Z::Vector3 position(0.0f, 0.0f, 2.0f * z * static_cast<float>(i));
        Z::Quaternion rotation(0.0f, 0.0f, 0.0f, 1.0f);
        if (onTrack)
        {
            // The path is sampled by fraction of its length: 12 on a track of 200 gives 0.06. The
            // clamp gathers pieces that would lie beyond the end at the end.
            const float u = Z::Mathf::Clamp01(PieceDistance(i, n, z, config->m_fDistance) / reader.GetLength());
            const Z::Vector3 up = reader.EvaluatePlayerPathUp(0, -1, true, u, config->m_fLateral);
            const Z::Vector3 right = reader.EvaluatePlayerPathRight(0, -1, true, u, config->m_fLateral);
            const Z::Vector3 point = reader.EvaluatePlayerPathPosition(0, -1, true, u, config->m_fLateral);
            const Z::Vector3 forward = reader.EvaluatePlayerPathForward(0, -1, true, u, config->m_fLateral);
            // The offsets follow the path's own right and up axes, so the row banks with the
            // track. The placeholder's local position is taken off because the result is stored as
            // a local position.
            position = point + right * config->m_fLateral + up * config->m_fHeight - own;
            rotation = Z::Quaternion::LookRotation(forward, up);
        }
        // This is the rest pose: PosePiece reads position and scale from the node but rotation
        // from the state, so node, state and transform must all be written together.
        piece->m_localPosition = position;
        piece->m_localScale = config->m_vPieceScale;
        piece->m_hTransformState->m_position = position;
        piece->m_hTransformState->m_rotation = rotation;
        piece->m_hTransformState->m_scale = config->m_vPieceScale;
        Ref<Z::Transform> t = piece->m_hTransform;
        t->set_localPosition(position);
        t->set_localRotation(rotation);
        t->set_localScale(config->m_vPieceScale);
    }
}

void PickupRowProp::Reset()
{
    LevelProp::Reset();
    // Every piece can trigger the row again.
    for (int32_t i = 0; m_lPieceZones != nullptr && i < m_lPieceZones->get_Count(); ++i)
        if (TriggerZone* zone = m_lPieceZones->get_Item(i).Get(); zone != nullptr)
            zone->Reset();
}

void PickupRowProp::OnTriggered()
{
    LevelProp::OnTriggered();
    // The row triggers once, whichever piece was touched.
    for (int32_t i = 0; i < m_lPieceZones->get_Count(); ++i)
        if (TriggerZone* zone = m_lPieceZones->get_Item(i).Get(); zone != nullptr)
            zone->Disarm();
}

// Adds the row's share to the camera and player reactions, read from the curves at the collect
// time. Offsets are summed onto what is already there, so this has to run once per accumulation,
// on values that were cleared before.
void PickupRowProp::ApplyReactions(CameraReaction* camera, PlayerReaction* player)
{
    if (!m_bCollected)
        return;
    PropReactionTunables* r = s_hReactions.Get();
    Ref<GameSessionState> session = Services::GetSession(false);
    Ref<Character> p = session != nullptr ? session->GetPlayer() : Ref<Character>();
    // Without a session or a player the first curve set is used.
    const bool sport = p != nullptr && p->IsRideMode2();
    const float t = m_fCollectTime;
    // Without the record the row reacts with nothing: factors 1, offsets 0.
    auto at = [r, t](Ref<Z::AnimationCurve> PropReactionTunables::*first, Ref<Z::AnimationCurve> PropReactionTunables::*sportCar, bool sportSet,
                     float otherwise) { return r != nullptr ? LevelProp::Evaluate(r->*(sportSet ? sportCar : first), t, otherwise) : otherwise; };
    using R = PropReactionTunables;
    // Input is a factor, so its neutral value is 1, whereas the offsets below fall back to 0.
    if (Player* own = rt::Cast<Player>(p).Get(); own != nullptr)
        own->MultiplyInputScale(true, at(&R::PlayerInput, &R::SportCarPlayerInput, sport, 1.0f));
    const float cameraDisplace = at(&R::CameraDisplace, &R::SportCarCameraDisplace, sport, 0.0f);
    camera->m_fDisplaceAmount += cameraDisplace;
    camera->m_fDisplacePhase += cameraDisplace;
    player->m_fDisplace += at(&R::PlayerDisplace, &R::SportCarPlayerDisplace, sport, 0.0f);
    player->m_fScaleX += at(&R::PlayerScaleX, &R::SportCarPlayerScaleX, sport, 0.0f);
    player->m_fScaleY += at(&R::PlayerScaleY, &R::SportCarPlayerScaleY, sport, 0.0f);
    player->m_fScaleZ += at(&R::PlayerScaleZ, &R::SportCarPlayerScaleZ, sport, 0.0f);
    // The modes are overwritten, not summed, and are set even when every offset is 0.
    camera->m_iModeA = camera->m_iModeB = 2;
    player->m_iModeA = player->m_iModeB = 2;
}

// Height and depth are added to the rest position, unlike in PickupPose::Apply, where the rest is
// only the fallback. Starting from the rest each time keeps offsets from piling up: a rest y of 1
// and a curve value of 0.5 give 1.5 on every call. The x stays as it is in the state.
void PickupRowProp::PosePiece(SceneNode* piece, PickupSubAnim* e, float t)
{
    TransformState* state = piece->m_hTransformState.Get();
    state->m_position.y = piece->m_localPosition.y + LevelProp::Evaluate(e->Height, t, 0.0f);
    state->m_position.z = piece->m_localPosition.z + LevelProp::Evaluate(e->Depth, t, 0.0f);
    Ref<Z::Transform> tr = piece->m_hTransform;
    tr->set_localPosition(state->m_position);
    tr->set_localScale(piece->m_localScale * LevelProp::Evaluate(e->Scale, t, 1.0f));
    // The spin turns the piece about its own up axis, after the track rotation. The product is not
    // written back to the state, so the curve gives an absolute angle.
    tr->set_localRotation(state->m_rotation * Z::Quaternion::Euler(0.0f, LevelProp::Evaluate(e->Spin, t, 0.0f), 0.0f));
    PickupPose::ShowFrame(piece, e, t);
}

bool PickupRowProp::Update(float delta, float levelTime)
{
    if (m_hPlaceholder == nullptr || m_hPlaceholder->m_hGameObject == nullptr)
        return true;
    if (m_bCollected && m_bRetired)
    {
        // The clock runs on for the reactions.
        m_fCollectTime += delta;
        return true;
    }
    // Only an uncollected row stops for an inactive placeholder; a collected one plays its
    // animation to the end.
    if (!m_bCollected && (!m_hPlaceholder->m_hGameObject->get_activeInHierarchy() || m_bRetired))
        return true;
    if (StepWindow(levelTime))
        SetTriggerEnabled(true);
    PickupAnimTunables* anims = s_hTunables.Get();
    const int32_t n = m_lPieces->get_Count();
    // Expiry below counts in unscaled time, while the collect clock uses the delta passed in.
    const float unscaled = GameSessionState::GetUnscaledDeltaTime();
    if (m_bCollected)
    {
        m_fCollectTime += delta;
        PickupAnim* c = anims != nullptr ? anims->Entry(PickupAnimTunables::kCollect) : nullptr;
        if (c != nullptr)
            for (int32_t i = 0; i < n; ++i)
            {
                // The attract time counts as already elapsed, so the pieces start partway in: with
                // a duration of 0.6 and an attract time of 0.2, piece 0 begins at 0.25. Piece i
                // still reaches 1 at m_fDuration plus its own delay, which fits CollectLength.
                const float t = Z::Mathf::Clamp01((m_fCollectTime + m_fAttractDuration - c->m_fPieceDelay * static_cast<float>(i)) / (c->m_fDuration + m_fAttractDuration));
                PosePiece(m_lPieces->get_Item(i).Get(), c, t);
            }
        const float length = c != nullptr ? CollectLength(c->m_fDuration, c->m_fPieceDelay, n) : 1.0f;
        if (length < m_fCollectTime)
        {
            SetVisible(false);
            // A row that respawns is hidden but not retired, so it keeps passing through this
            // branch.
            if (!m_bRespawn)
                m_bRetired = true;
        }
    }
    else if (m_bAttracting)
        // A row never flies to the player.
        Collect();
    // The flags are tested here again because Collect may have run just above.
    if (anims != nullptr && !m_bCollected && !m_bAttracting && !m_bExpired)
    {
        PickupAnim* appear = anims->Entry(PickupAnimTunables::kAppear);
        // Idle reads its curves at 1 minus the pulse, so a pulse of 1 shows the curve's start. It
        // also covers the time before m_fStartTime, but only while the prop's renderer is visible.
        PickupAnim* idle = anims->Entry(PickupAnimTunables::kIdle);
        const float since = levelTime - m_fStartTime;
        // With a duration of 0.4 and a delay of 0.1, at 0.3 after the start piece 0 is at 0.75,
        // piece 1 at 0.5 and piece 3 still at 0, where the clamp also holds later pieces.
        if (appear != nullptr && levelTime >= m_fStartTime && since < CollectLength(appear->m_fDuration, appear->m_fPieceDelay, n))
        {
            for (int32_t i = 0; i < n; ++i)
                PosePiece(m_lPieces->get_Item(i).Get(), appear, Z::Mathf::Clamp01((since - appear->m_fPieceDelay * static_cast<float>(i)) / appear->m_fDuration));
        }
        else if (idle != nullptr && m_hRenderer != nullptr && m_hRenderer->get_isVisible() && m_hRunner != nullptr)
        {
            // A beat wave running down the row.
            for (int32_t i = 0; i < n; ++i)
                PosePiece(m_lPieces->get_Item(i).Get(), idle, 1.0f - m_hRunner->GetBeatPulseAt(-idle->m_fPieceDelay * static_cast<float>(i)));
        }
    }
    if (m_bExpired && !m_bRetired)
    {
        m_fTimeSinceEnd += unscaled;
        PickupAnim* e = anims != nullptr ? anims->Entry(PickupAnimTunables::kExpire) : nullptr;
        if (e != nullptr)
            for (int32_t i = 0; i < n; ++i)
                PosePiece(m_lPieces->get_Item(i).Get(), e, Z::Mathf::Clamp01((m_fTimeSinceEnd - e->m_fPieceDelay * static_cast<float>(i)) / e->m_fDuration));
        // Without an expire entry the pieces keep their pose and the row retires after 1 instead.
        if (m_fTimeSinceEnd > (e != nullptr ? CollectLength(e->m_fDuration, e->m_fPieceDelay, n) : 1.0f))
            Retire();
    }
    return true;
}
}  // namespace Game

void Game::PickupRowConfig::rt_Describe(rt::ClassBuilder<PickupRowConfig>& b)
{
    b.Field("m_bStraight", &PickupRowConfig::m_bStraight)
        .Field("m_fDistance", &PickupRowConfig::m_fDistance)
        .Field("m_fLateral", &PickupRowConfig::m_fLateral)
        .Field("m_fHeight", &PickupRowConfig::m_fHeight)
        .Field("m_vPieceScale", &PickupRowConfig::m_vPieceScale)
        .Field("m_iTrackMode", &PickupRowConfig::m_iTrackMode);
}

void Game::PickupRowProp::rt_Describe(rt::ClassBuilder<PickupRowProp>& b)
{
    // The constructors build both lists from the scene, so they stay out of the serialized data.
    constexpr int kState = rt::kFieldNotSerialized;
    // The cast picks the constructor without arguments from the two overloads.
    b.Ctor<static_cast<void (PickupRowProp::*)()>(&PickupRowProp::Ctor)>()
        .Field("m_lPieces", &PickupRowProp::m_lPieces, kState)
        .Field("m_lPieceZones", &PickupRowProp::m_lPieceZones, kState)
        .StaticField("s_hTunables", &PickupRowProp::s_hTunables, rt::kFieldPrivate)
        .StaticField("s_hReactions", &PickupRowProp::s_hReactions, rt::kFieldPrivate);
}

ZERUZ_REGISTER(Game::PickupRowConfig)
ZERUZ_REGISTER(Game::PickupRowProp)
