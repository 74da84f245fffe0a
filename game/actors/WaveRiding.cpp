// The wave actor's riding: the seek, the body's tilt with the surface, the
// launch path from a finish point, the props riding on the body and the
// decorations floating on the surface.
#include <cfloat>

#include "game/actors/WaveRideActor.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "platform/ikkit/IKKit.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Gives player 0 or null. Without a session the result is null, so callers test only the character
// they get back.
Ref<Character> WaveRider(Ref<GameSessionState> session) { return session != nullptr ? session->GetPlayerByIndex(0) : nullptr; }

// Walks from character to model to Animator and gives null as soon as one of them is absent, so
// one null test at the call covers every case.
Ref<Z::Animator> WaveRiderAnimator(Ref<Character> c)
{
    Ref<CharacterModel> model = c ? c->GetModel() : nullptr;
    return model ? model->GetAnimator() : nullptr;
}

// A reference can be non-null while its engine object is gone, which shows as a null m_CachedPtr.
// Both are tested before a stored Transform or Animator is used.
bool WaveAlive(Ref<Z::Object> o) { return o != nullptr && o->m_CachedPtr != nullptr; }
}  // namespace

// The tilt has to start as the identity: UpdateRiding slerps from it and multiplies the rest
// rotation by it, and the identity leaves that rest rotation unchanged.
void FloatingDecoration::Ctor()
{
    m_vRestPosition = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_qRestRotation = m_qTilt = Z::Quaternion::get_identity();
}

// Takes each direct child's current local pose as its rest pose, so it must run before
// UpdateRiding first moves the decorations. The list is appended to and not cleared; a second call
// would enter the same children twice. A null parent ends the loop at once.
void WaveRideActor::CollectDecorations(Ref<Z::Transform> parent)
{
    for (int32_t i = 0; parent != nullptr && i < parent->get_childCount(); ++i)
    {
        Ref<FloatingDecoration> d = rt::New<FloatingDecoration>();
        d->m_hTransform = parent->GetChild(i);
        d->m_vRestPosition = d->m_hTransform->get_localPosition();
        d->m_qRestRotation = d->m_hTransform->get_localRotation();
        m_hFloatingDecorations->Add(d);
    }
}

// Sorts the children by whether the runner has an entry for them. A child with an entry is added
// and its own children are not looked at; a child without one is treated as a group and searched
// one level down. Anything deeper is not found.
void WaveRideActor::CollectFloatingProps(Ref<Z::Transform> parent)
{
    if (parent == nullptr || m_hRunner == nullptr)
        return;
    auto add = [this](Ref<LevelProp> prop, bool nested) {
        Ref<FloatingProp> f = rt::New<FloatingProp>();
        f->m_bNested = nested;
        f->m_hProp = prop;
        f->m_hTransform = prop->GetTransform();
        m_hFloatingProps->Add(f);
    };
    // Groups wait here until the first loop is done, so the direct props come before the nested
    // ones in the list.
    std::vector<Ref<Z::Transform>> deeper;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        Ref<Z::Transform> child = parent->GetChild(i);
        if (Ref<LevelProp> prop = m_hRunner->FindEntryForObject(child); prop != nullptr)
            add(prop, false);
        else
            deeper.push_back(child);
    }
    for (Ref<Z::Transform>& child : deeper)
        for (int32_t i = 0; i < child->get_childCount(); ++i)
            if (Ref<LevelProp> prop = m_hRunner->FindEntryForObject(child->GetChild(i)); prop != nullptr)
                add(prop, true);
}

// Zones and finish points are looked for under the first anchor only, while water renderers come
// from both. With a null first anchor the searches are skipped and both arrays have length zero,
// not null.
void WaveRideActor::CollectAnchoredObjects(Ref<Z::Transform> first, Ref<Z::Transform> second)
{
    Ref<SceneUtil> util = LevelProp::SceneUtils();
    Ref<SceneUtil::ObjectList> found = rt::New<SceneUtil::ObjectList>();
    if (first != nullptr)
        util->FindChildrenWithTag(first->get_gameObject(), rt::NewString(kZoneTag), found, true);
    m_hZones = rt::NewArray<Ref<Z::Transform>>(found->get_Count());
    for (int32_t i = 0; i < found->get_Count(); ++i)
        (*m_hZones)[i] = util->WrapGameObject(found->get_Item(i))->m_hTransform;
    // Every renderer under the first anchor, then under the second.
    std::vector<Ref<Z::Renderer>> renderers;
    // Either anchor may be null and simply adds nothing. The vector gathers the renderers first
    // because the managed array needs its final length when it is made.
    for (Ref<Z::Transform> anchor : {first, second})
    {
        Ref<rt::Array<Ref<Z::Renderer>>> under = anchor != nullptr ? anchor->get_gameObject()->GetComponentsInChildren<Z::Renderer>(true) : nullptr;
        for (int32_t i = 0; under != nullptr && i < under->get_Length(); ++i)
            renderers.push_back((*under)[i]);
    }
    Ref<rt::Array<Ref<Z::Renderer>>> all = rt::NewArray<Ref<Z::Renderer>>(static_cast<int32_t>(renderers.size()));
    for (size_t i = 0; i < renderers.size(); ++i)
        (*all)[static_cast<int32_t>(i)] = renderers[i];
    CollectWaterRenderers(all);
    found = rt::New<SceneUtil::ObjectList>();
    if (first != nullptr)
        util->FindChildrenNameContains(first->get_gameObject(), rt::NewString(kFinishPointName), found, true);
    m_hFinishPoints = rt::NewArray<Z::Vector3>(found->get_Count());
    // The positions are copied once here. A finish point that moves later does not move the launch
    // target or the distance test in UpdateRiding.
    for (int32_t i = 0; i < found->get_Count(); ++i)
        (*m_hFinishPoints)[i] = found->get_Item(i)->get_transform()->get_position();
}

Ref<SceneNode> WaveRideActor::CreateColouredMeshNode(Ref<Z::GameObject> parent, Ref<System::String> name, bool sink, Z::Vector3 position,
                                                     Z::Vector3 scale, Z::Color colour)
{
    Ref<SceneUtil> util = LevelProp::SceneUtils();
    Ref<SceneNode> node = util->InstantiateNamedPrefab(rt::NewString(kColouredMeshPrefab));
    if (node == nullptr || node->m_hGameObject == nullptr)
        return nullptr;
    node->m_hGameObject->set_name(name);
    node->m_hGameObject->set_hideFlags(Z::HideFlags::DontSaveInEditor);
    Ref<Z::Transform> t = node->m_hTransform;
    // The parent is set before the local pose, so the scale and position given by the caller are
    // read relative to that parent. A null parent is passed on as a null transform.
    t->SetParent(parent != nullptr ? parent->get_transform() : nullptr, false);
    t->set_localRotation(Z::Quaternion::get_identity());
    t->set_localScale(scale);
    t->set_localPosition(position);
    // The mesh is made the node's own before it is shifted or coloured; otherwise the change would
    // reach every other object that shares the prefab's mesh.
    if (Ref<Z::Mesh> mesh = util->MakeNodeMeshUnique(node); mesh != nullptr)
    {
        // Shifts the vertices and not the transform, so the node's position stays what the caller
        // gave. A vertex at y 0.5 ends at 0, one at -0.5 ends at -1, before the node's scale
        // applies.
        if (sink)
            util->OffsetMesh(mesh, Z::Vector3(0.0f, -0.5f, 0.0f));
        mesh->set_hideFlags(Z::HideFlags::DontSaveInEditor);
    }
    node->CacheVertexColors();
    SceneUtil::SetNodeColor(node, colour);
    return node;
}

// The base Init runs first because CollectFloatingProps needs m_hRunner and returns without it.
// The prop and decoration parents are looked up by name in the scene, not under the anchors; when
// one is absent its list is left as it was.
void WaveRideActor::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    FindProps();
    BuildHeightGrid();
    CollectAnchoredObjects(runner->GetAnchorTransform(false), runner->GetAnchorTransform(true));
    if (Ref<Z::GameObject> props = Z::GameObject::Find(rt::NewString(kFloatingPropsName)); props != nullptr)
        CollectFloatingProps(props->get_transform());
    if (Ref<Z::GameObject> decorations = Z::GameObject::Find(rt::NewString(kDecorationsName)); decorations != nullptr)
        CollectDecorations(decorations->get_transform());
}

// Each lookup falls back to null when its object, renderer or material is absent, and the users
// test for that. Only the first material of the first renderer found is kept, so Restart clears
// the colour on that one alone.
void WaveRideActor::FindProps()
{
    m_hRidePropAnimator = m_hRidePropObject ? m_hRidePropObject->GetComponent<Z::Animator>() : nullptr;
    Ref<Z::Renderer> r = m_hRidePropObject ? m_hRidePropObject->GetComponentInChildren<Z::Renderer>(true) : nullptr;
    Ref<rt::Array<Ref<Z::Material>>> materials = r ? r->get_materials() : nullptr;
    m_hRidePropMaterial = materials && materials->get_Length() > 0 ? (*materials)[0] : nullptr;
    m_hMountAnimator = m_hMountProp ? m_hMountProp->GetComponent<Z::Animator>() : nullptr;
}

// Height queries, tilt and water upload all take their centre from here, which keeps them in step
// within a frame. The order is reference node, then root, then the world origin when there is no
// player.
Z::Vector3 WaveRideActor::SurfaceCentre()
{
    Ref<Character> p = WaveRider(GetSession());
    // A rider without a reference node (no player, or not yet set up) is
    // centred on its root.
    Ref<Player> player = rt::Cast<Player>(p);
    if (Ref<Z::Transform> reference = player != nullptr ? player->GetReferenceNodeTransform() : nullptr; reference != nullptr)
        return reference->get_position();
    return p != nullptr ? p->GetRootPosition() : Z::Vector3(0.0f, 0.0f, 0.0f);
}

// Brings the state to what the current level time calls for, as after a seek. Before the wave's
// end it sets up riding, from the mount frame on it sets the later ride mode, and in between it
// leaves the ride mode alone; there UpdateSurface drops a leftover mode 1.
void WaveRideActor::Restart()
{
    m_iNearFinish = -1;
    m_fNearFinishDistance = FLT_MAX;
    m_fPull = m_fCloseness = m_fLaunchTime = 0.0f;
    m_bLaunched = false;
    m_vLaunchTarget = Z::Vector3(0.0f, 0.0f, 0.0f);
    Ref<GameSessionState> session = GetSession();
    // The runner's time is preferred, the session's is the fallback, and with neither the level
    // counts as being at 0.
    const float t = m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : session != nullptr ? session->GetLevelTime() : 0.0f;
    const int32_t frame = FrameTime::ToFrames(t);
    Ref<Player> p = rt::Cast<Player>(WaveRider(session));
    if (frame < m_iWaveEndFrame)
    {
        // The player keeps one ride-mode value: the wave's mode 1.
        if (p != nullptr)
            p->SetRideModeCode(1);
        // The height is not set here. UpdateAlignment does it once and passes true to
        // SetTargetHeightOffset, where UpdateSurface passes false.
        m_bSnapHeightPending = true;
        Ref<CharacterModel> model = p ? p->GetModel() : nullptr;
        Ref<IKKit::BipedComponent> ik = model ? model->GetIKComponent() : nullptr;
        if (Ref<IKKit::BipedSolver> solver = ik ? ik->GetSolver() : nullptr)
        {
            // Only the right hand gets a target. The other hand and both feet have their weights
            // zeroed so that they follow the animation, and the solver's overall weight is then
            // raised to 1 for the right hand to take effect.
            solver->GetEffector(IKKit::kRightHand)->target = m_hHandTarget;
            for (int32_t e : {IKKit::kLeftHand, IKKit::kLeftFoot, IKKit::kRightFoot})
                solver->GetEffector(e)->positionWeight = solver->GetEffector(e)->rotationWeight = 0.0f;
            solver->IKPositionWeight = 1.0f;
        }
    }
    else if (frame >= m_iMountFrame && p != nullptr)
    {
        p->SetHeartTunnelMode(true);
        p->SetRideModeCode(2);
    }
    // The smoothed tilt goes back to the identity so that no lean from before the seek carries
    // over. Only the rotation is restored here; UpdateRiding writes the height afresh every frame.
    for (int32_t i = 0; i < m_hFloatingDecorations->get_Count(); ++i)
    {
        Ref<FloatingDecoration> d = m_hFloatingDecorations->get_Item(i);
        d->m_qTilt = Z::Quaternion::get_identity();
        if (WaveAlive(d->m_hTransform))
            d->m_hTransform->set_localRotation(d->m_qRestRotation);
    }
    if (m_hRidePropMaterial != nullptr)
        m_hRidePropMaterial->SetColor(ShaderPropertyIds::Get(5), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
}

// Runs after the players have moved, and its own order matters: the body is tilted and launched
// first, then the ride and mount props copy the finished pose, then the floating objects take
// their heights. Phase and centre are read once, so everything in the call sits on the same
// surface.
void WaveRideActor::UpdateRiding(float dt, float t)
{
    const int32_t frame = FrameTime::ToFrames(t);
    Ref<Character> p = WaveRider(GetSession());
    Ref<Z::Animator> model = WaveRiderAnimator(p);
    // The mount's Animator gets the rider's own parameter values, so both blend alike. A disabled
    // or destroyed mount Animator is skipped.
    if (model != nullptr && WaveAlive(m_hMountAnimator) && m_hMountAnimator->get_isActiveAndEnabled())
    {
        for (const char* name : kMountParameters)
            m_hMountAnimator->SetFloat(rt::NewString(name), model->GetFloat(rt::NewString(name)));
    }
    const float phase = PhaseAt(t);
    const Z::Vector3 centre = SurfaceCentre();
    Ref<Z::Transform> body = p != nullptr ? p->GetBodyTransform() : nullptr;
    if (body != nullptr && frame < m_iWaveEndFrame)
    {
        const Z::Quaternion rot = body->get_rotation();
        const Z::Vector3 target = GetSurfaceTiltAngles(body->get_position(), rot * Z::Vector3(0.0f, 0.0f, 1.0f), rot * Z::Vector3(1.0f, 0.0f, 0.0f),
                                                        phase, centre);
        // Closes a share of the remaining angle each frame: with m_fTiltSpeed at 5 and dt at 0.02
        // that is a tenth. The result is kept in m_qBodyTilt without the wave blend, so a changing
        // blend does not disturb the smoothing.
        m_qBodyTilt = Z::Quaternion::Slerp(m_qBodyTilt, Z::Quaternion::Euler(target), m_fTiltSpeed * dt);
        // A blend of 0 keeps the full tilt and 1 turns it into the identity. The tilt stands on
        // the left of the product, so it turns the body about its parent's axes, on top of the
        // local rotation the body already has.
        body->set_localRotation(Z::Quaternion::Slerp(m_qBodyTilt, Z::Quaternion::get_identity(), m_fWaveBlend) * body->get_localRotation());
        if (m_bLaunched)
        {
            m_fLaunchTime += dt;
            // Zeroing the local position makes every frame's lerp start from the parent's place
            // and not from last frame's result, so the curve's value is the true share of the way.
            // With the parent at x 0, the target at x 8 and a travel value of 0.25, the body is at
            // x 2. The height curve is then added on top.
            body->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
            Z::Vector3 at = Z::Vector3::Lerp(body->get_position(), m_vLaunchTarget, m_hLaunchTravelCurve->Evaluate(m_fLaunchTime));
            at.y += m_hLaunchHeightCurve->Evaluate(m_fLaunchTime);
            body->SetPositionAndRotation(at, body->get_rotation());
        }
        else if (m_iNearFinish != -1 && m_hFinishPoints != nullptr && m_iNearFinish < m_hFinishPoints->get_Length())
        {
            const Z::Vector3 root = p->GetRootPosition();
            const Z::Vector3 point = (*m_hFinishPoints)[m_iNearFinish];
            const Z::Vector3 offset(point.x - root.x, 0.0f, point.z - root.z);
            // The distance is horizontal, as y is left at 0, and squares are compared to spare a
            // root. With a launch radius of 3, an offset of (2, 0, 2) gives 8 against 9 and
            // launches.
            if (offset.get_sqrMagnitude() < m_fLaunchRadius * m_fLaunchRadius)
            {
                // This only arms the launch. The path itself starts on the next call, because the
                // m_bLaunched test above has already been passed; the flag also keeps FinishLevel
                // from being called here again until Restart clears it.
                m_fLaunchTime = 0.0f;
                m_bLaunched = true;
                m_vLaunchTarget = point;
                if (Ref<GameSessionState> main = Services::GetSession(false); main != nullptr)
                    main->FinishLevel(true, 0);
                // While the wave lasts UpdateSurface stops passing on the pull for a launched
                // player, so the last value would stay in force if it were not zeroed here.
                if (Ref<Player> rider = rt::Cast<Player>(p); rider != nullptr)
                    rider->SetLateralPull(0.0f);
                // Rider and ride prop fade to the state of the same name over the same 0.15
                // seconds, which keeps the two together.
                const int32_t launch = Z::Animator::StringToHash(rt::NewString(kLaunchState));
                if (model != nullptr)
                    model->CrossFadeInFixedTime(launch, 0.15f);
                if (m_hRidePropAnimator != nullptr)
                    m_hRidePropAnimator->CrossFadeInFixedTime(launch, 0.15f);
            }
        }
    }
    // Also runs after the wave has ended, so both props stay on the body. It must follow the tilt
    // and launch steps, or the props would trail the body by a frame.
    if (body != nullptr)
    {
        if (m_hRidePropObject != nullptr)
            m_hRidePropObject->get_transform()->SetPositionAndRotation(body->get_position(), body->get_rotation());
        if (model != nullptr && m_hRidePropAnimator != nullptr)
            m_hRidePropAnimator->SetFloat(rt::NewString(kMountParameters[0]), model->GetFloat(rt::NewString(kMountParameters[0])));
        if (m_hMountProp != nullptr)
            m_hMountProp->get_transform()->SetPositionAndRotation(body->get_position(), body->get_rotation());
    }
    // A prop taken by the player keeps the offset it had when taken.
    for (int32_t i = 0; i < m_hFloatingProps->get_Count(); ++i)
    {
        Ref<FloatingProp> f = m_hFloatingProps->get_Item(i);
        if (f->m_hProp->IsAttached() || !WaveAlive(f->m_hTransform))
            continue;
        f->m_hProp->SetHeightOffset(GetSurfaceHeight(f->m_hTransform->get_position(), phase, centre));
    }
    for (int32_t i = 0; i < m_hFloatingDecorations->get_Count(); ++i)
    {
        Ref<FloatingDecoration> d = m_hFloatingDecorations->get_Item(i);
        if (!WaveAlive(d->m_hTransform))
            continue;
        const float h = GetSurfaceHeight(d->m_hTransform->get_position(), phase, centre);
        const Z::Vector3 lp = d->m_hTransform->get_localPosition();
        const Z::Quaternion target =
            GetSurfaceTilt(lp, d->m_qRestRotation * Z::Vector3(0.0f, 0.0f, 1.0f), d->m_qRestRotation * Z::Vector3(1.0f, 0.0f, 0.0f), phase, centre);
        // The same kind of smoothing as the body's, at a fixed rate of 4: a dt of 0.05 covers a
        // fifth of the remaining angle.
        d->m_qTilt = Z::Quaternion::Slerp(d->m_qTilt, target, 4.0f * dt);
        // Only y changes. The rest height is added to the surface height, so a decoration resting
        // at 0.2 over a surface at 1.5 is put at 1.7.
        d->m_hTransform->set_localPosition(Z::Vector3(lp.x, h + d->m_vRestPosition.y, lp.z));
        // Built from the stored rest rotation every frame, so the tilt does not pile up. Here the
        // tilt stands on the right and therefore turns about the decoration's own rest axes,
        // unlike the body's.
        d->m_hTransform->set_localRotation(d->m_qRestRotation * d->m_qTilt);
    }
}

void WaveRideActor::UpdateSurface(float dt, float t)
{
    const int32_t frame = FrameTime::ToFrames(t);
    // The relief rectangle is placed before anything else, so the height given to the player and
    // the values uploaded to the water use this frame's rectangle.
    PlaceReliefZone();
    const float phase = PhaseAt(t);
    const Z::Vector3 centre = SurfaceCentre();
    Ref<Character> c = WaveRider(GetSession());
    Ref<Player> p = rt::Cast<Player>(c);
    const Z::Vector3 body = c != nullptr ? c->GetBodyTransform()->get_position() : centre;
    if (frame < m_iWaveEndFrame)
    {
        // A launched player follows the launch path, not the surface.
        if (!m_bLaunched && c != nullptr)
        {
            // The blend draws the height toward 0: a surface at 2 with a blend of 0.25 gives 1.5.
            c->SetTargetHeightOffset(Z::Mathf::Lerp(GetSurfaceHeight(body, phase, centre), 0.0f, m_fWaveBlend), false);
            // Must come before SetLateralPull, which hands on the m_fPull updated here.
            UpdateFinishPull(dt, c->GetRootPosition(), m_fPullRadius, m_fLaunchRadius);
            if (p != nullptr)
                p->SetLateralPull(m_fPull);
        }
    }
    else
    {
        // Past the wave no point is near, and the pull and closeness fade out instead of stopping
        // dead. With dt at 0.025 each frame takes off a fifth, so 1 becomes 0.8 and then 0.64; the
        // camera offset in OnTracksUpdated eases out with the closeness.
        m_iNearFinish = -1;
        m_fNearFinishDistance = FLT_MAX;
        m_fPull = Z::Mathf::Lerp(m_fPull, 0.0f, 8.0f * dt);
        m_fCloseness = Z::Mathf::Lerp(m_fCloseness, 0.0f, 8.0f * dt);
        if (p != nullptr)
            p->SetLateralPull(m_fPull);
        // Mode 1 is dropped before the mount test, so a frame that is past both limits still ends
        // with code 2. The test for mode 5 keeps the mount mode from being set again while it is
        // on.
        if (p != nullptr && p->IsRideMode1())
            p->SetRideModeCode(0);
        if (p != nullptr && frame >= m_iMountFrame && !p->IsRideMode(5))
        {
            p->SetHeartTunnelMode(true);
            p->SetRideModeCode(2);
        }
    }
    // The upload goes on after the wave has ended, and it uses the very phase and centre of the
    // height query above.
    if (m_hWaterBlock != nullptr)
        UploadSurface(phase, centre, body);
}

void WaveRideActor::UpdateAlignment(float, float t)
{
    // Works once per seek. The flag is cleared even when the player is launched or absent, so a
    // skipped snap is not tried again later.
    if (m_bSnapHeightPending)
    {
        Ref<Character> c = WaveRider(GetSession());
        if (!m_bLaunched && c != nullptr)
        {
            const float h = GetSurfaceHeight(c->GetBodyTransform()->get_position(), PhaseAt(t), SurfaceCentre());
            c->SetTargetHeightOffset(Z::Mathf::Lerp(h, 0.0f, m_fWaveBlend), true);
        }
        m_bSnapHeightPending = false;
    }
    // A nested prop's parent may turn; the prop keeps facing the level.
    for (int32_t i = 0; i < m_hFloatingProps->get_Count(); ++i)
    {
        Ref<FloatingProp> f = m_hFloatingProps->get_Item(i);
        if (!f->m_bNested || f->m_hProp->IsAttached() || !WaveAlive(f->m_hTransform) || f->m_hTransform->get_parent() == nullptr)
            continue;
        // A parent turned by 30 degrees gives the prop a local yaw of -30, which cancels it. The
        // parent's pitch and roll are not undone.
        const float yaw = f->m_hTransform->get_parent()->get_eulerAngles().y;
        if (Ref<Z::Transform> t2 = f->m_hProp->GetTransform(); t2 != nullptr)
            t2->set_localRotation(Z::Quaternion::Euler(0.0f, -yaw, 0.0f));
    }
}

// The flag is true up to the frame before m_iWaveEndFrame. The section value is passed along in
// both cases.
void WaveRideActor::UpdateSectionState(float t)
{
    if (Ref<Character> c = WaveRider(GetSession()); c != nullptr)
        c->SetSectionState(FrameTime::ToFrames(t) < m_iWaveEndFrame, m_fSectionValue);
}

// The offsets are added to what the tracks already hold, so other contributions survive. The
// camera's part follows the smoothed closeness; the player's follows the distance as a share of
// the pull radius, so 6 units of a radius of 12 reads the curve at 0.5.
void WaveRideActor::OnTracksUpdated(Ref<TrackedObject> cameraTrack, Ref<TrackedObject> playerTrack)
{
    if (cameraTrack == nullptr || playerTrack == nullptr)
        return;
    const float k = m_hCameraCurve->Evaluate(m_fCloseness);
    cameraTrack->m_vAdditiveOffset.y += k * m_fCameraLiftScale;
    cameraTrack->m_vAdditiveOffset.z += k * m_fCameraPushScale;
    // Without a point in reach the distance is the largest float: the
    // curve's last value holds.
    playerTrack->m_vAdditiveOffset.y += m_hPlayerLiftCurve->Evaluate(m_fNearFinishDistance / m_fPullRadius);
    cameraTrack->m_iState = playerTrack->m_iState = 2;
}

// Passes the player's animation changes on to one prop: the mount in ride mode 5, otherwise the
// ride prop. The mount follows kinds 0, 1, 4 and 5, the ride prop only kind 0; other kinds are
// dropped. The time is used for a cross-fade alone, as a plain Play starts the state without it.
void WaveRideActor::OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t crossFade, float time)
{
    Ref<Character> p = WaveRider(GetSession());
    const bool mounted = p != nullptr && p->IsRideMode(5);
    Ref<Z::Animator> target = mounted ? m_hMountAnimator : m_hRidePropAnimator;
    const bool mirrored = mounted ? (kind == 0 || kind == 1 || kind == 4 || kind == 5) : kind == 0;
    if (target == nullptr || !mirrored)
        return;
    if (crossFade != 0)
        target->CrossFadeInFixedTime(stateHash, time);
    else
        target->Play(stateHash);
}
}  // namespace Game

void Game::FloatingDecoration::rt_Describe(rt::ClassBuilder<FloatingDecoration>& b)
{
    // Registers Ctor along with the fields, so the identity rotations set there belong to the
    // type's construction.
    b.Ctor<&FloatingDecoration::Ctor>()
        .Field("m_hTransform", &FloatingDecoration::m_hTransform)
        .Field("m_vRestPosition", &FloatingDecoration::m_vRestPosition)
        .Field("m_qRestRotation", &FloatingDecoration::m_qRestRotation)
        .Field("m_qTilt", &FloatingDecoration::m_qTilt);
}

ZERUZ_REGISTER(Game::FloatingDecoration)

void Game::FloatingProp::rt_Describe(rt::ClassBuilder<FloatingProp>& b)
{
    // No constructor is named for this type; CollectFloatingProps fills all the fields right after
    // making one.
    b.Field("m_bNested", &FloatingProp::m_bNested).Field("m_hProp", &FloatingProp::m_hProp).Field("m_hTransform", &FloatingProp::m_hTransform);
}

ZERUZ_REGISTER(Game::FloatingProp)
