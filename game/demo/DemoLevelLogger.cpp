/*
 * Watches a running level and writes what it finds as text lines through DemoLogF under one shared
 * prefix. LateUpdate is the hub: it fetches the flow and its runner, hands them to one helper per
 * subject, and the m_bLog flags choose which helpers run. Some subjects are printed on every frame
 * they apply to, others just when they differ from an m_iLogged, m_fLogged or m_hLogged field that
 * remembers the last printed value. OnSeek and OnSessionEvent write outside that path, at the
 * moment they are called. OpenRequiredAction does more than log: it opens an action window in the
 * flow at a configured level frame.
 */
#include "game/demo/DemoLevelLogger.h"

#include <cmath>

#include "game/actors/PictureShowActor.h"
#include "game/actors/RiderActors.h"
#include "game/actors/SkippableSequenceActor.h"
#include "game/camera/GameCamera.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/demo/DemoLog.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/input/ActionJudge.h"
#include "game/levelobjects/CoinProp.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/Services.h"
#include "platform/ikkit/IKKit.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
void DemoLevelLogger::Awake()
{
    // Zero or a negative value leaves the application's frame rate as it is.
    if (m_iTargetFrameRate > 0)
        ZeruzEngine::Application::set_targetFrameRate(m_iTargetFrameRate);
}

void DemoLevelLogger::LateUpdate()
{
    // Looked up again each frame, so a session that appears late or is replaced is picked up
    // without any extra step. With no session, or one of another type, nothing is logged on this
    // frame.
    Ref<GameFlowController> flow = rt::Cast<GameFlowController>(Ref<GameSessionState>(Services::GetSession(false)));
    if (flow == nullptr)
        return;
    // The runner may still be null here. The helpers check for it themselves, or print -1 in place
    // of the level time, except LogPictureShow, which relies on the test made before its call.
    Ref<LevelRunner> runner = flow->IsLevelLoaded() ? flow->GetSectionRunner() : flow->m_hRunner;
    // Comes before the logging and depends on no log flag; m_iRequiredFrame alone switches it on.
    OpenRequiredAction(flow, runner);
    if (m_bLogCameraTurn)
        LogCameraTurn(runner);
    if (m_bLogStandInRide)
        LogStandInRide(flow, runner);
    if (m_bLogRiderEffects)
        LogRiderEffects(flow, runner);
    // The rider effects need the camera line as well, so either flag brings it. The shared
    // condition keeps it to one line per frame when both are set.
    if (m_bLogRiderEffects || m_bLogDrawnCamera)
        LogDrawnCamera(runner);
    if (m_bLogThrownPickups)
        LogThrownPickups(flow, runner);
    if (m_bLogPartners)
        LogPartners(flow, runner);
    // LogPictureShow uses the runner without testing it, so the null test has to stay in this
    // condition.
    if (m_bLogPartners && runner != nullptr)
        LogPictureShow(runner);
    if (m_bLogRiderLoop)
        LogRiderLoop(flow, runner);
    if (m_bLogRiderLane)
        LogRiderLane(flow, runner);
    if (m_bLogSkipCover)
        LogSkipCover(flow, runner);
    if (m_bLogRiderDrift)
        LogRiderDrift(flow, runner);
    // Notices are found by their count, not by an event. If the count goes from 3 to 5 between two
    // frames, one line is printed, numbered 5, with the values the flow holds at that time.
    if (flow->m_iNoticeCount != m_iLoggedNotices)
        LogObstacleNotice(flow, runner);
    // Compared by reference, so each player object is described once when it becomes current.
    // Changing from one player to another and back prints again, because just the last one is
    // remembered.
    if (Ref<Player> player = rt::Cast<Player>(flow->GetPlayer()); player != nullptr && player != m_hLoggedPlayer)
        LogPlayer(player);
    // Ends the method on frames without a state change. A step that has to run every frame belongs
    // above this test.
    if (flow->GetState() == m_iLoggedState)
        return;
    m_iLoggedState = flow->GetState();
    // Nine significant digits are enough to read a 32-bit float back to the same value: 0.1f
    // prints as 0.100000001. A level of -1 means there was no runner.
    DemoLogF(kDemoLevelLogPrefix, "flow state %d frame %d music=%.9g level=%.9g", static_cast<int>(m_iLoggedState),
             static_cast<int>(ZeruzEngine::Time::get_frameCount()), DemoLogNumber(flow->m_fMusicTime),
             DemoLogNumber(runner != nullptr ? runner->GetLevelTime(true) : -1.0f));
}

void DemoLevelLogger::LogObstacleNotice(Ref<GameFlowController> flow, Ref<LevelRunner> runner)
{
    // Stored before printing, both because the line prints this field and because LateUpdate would
    // otherwise report the same notice again on the next frame.
    m_iLoggedNotices = flow->m_iNoticeCount;
    DemoLogF(kDemoLevelLogPrefix, "obstacle notice %d frame %d level=%.9g event=%d flag=%d lead=%.9g hit=%d", static_cast<int>(m_iLoggedNotices),
             static_cast<int>(ZeruzEngine::Time::get_frameCount()), DemoLogNumber(runner != nullptr ? runner->GetLevelTime(true) : -1.0f),
             static_cast<int>(flow->m_iNoticeEvent), flow->m_bNoticeFlag ? 1 : 0, DemoLogNumber(flow->m_fNoticeLead), flow->m_bNoticeHit ? 1 : 0);
}

void DemoLevelLogger::LogPlayer(Ref<Player> player)
{
    m_hLoggedPlayer = player;
    // What the player built from its content: projectiles, gun-effect
    // parts (marked ones spin), the overlay and its renderer entries.
    int32_t spinning = 0;
    // A part counts as spinning when its m_fSpin is below zero; zero and positive values add
    // nothing. Spins of -1, 0 and -1 give spinning=2 out of parts=3.
    for (int32_t i = 0; i < player->m_hGunParts->get_Count(); ++i)
        spinning += player->m_hGunParts->get_Item(i)->m_fSpin < 0.0f ? 1 : 0;
    DemoLogF(kDemoLevelLogPrefix, "player shots=%d impact-frames=%d parts=%d spinning=%d reveal=%.9g overlay=%d entries=%d",
             static_cast<int>(player->m_hShots->get_Count()), static_cast<int>(player->m_hImpactMeshes->get_Count()),
             static_cast<int>(player->m_hGunParts->get_Count()), static_cast<int>(spinning), DemoLogNumber(player->m_fRevealLength),
             player->m_hOverlayNode ? 1 : 0, static_cast<int>(player->m_hRendererEntries->get_Count()));
    // The pose settings it found: the gesture's hold and the overlay's
    // enter and exit times.
    if (Ref<PlayerPoseSettings> pose = player->m_hPoseSettings)
        DemoLogF(kDemoLevelLogPrefix, "player pose enter=%.9g exit=%.9g", DemoLogNumber(pose->m_fEnterTime), DemoLogNumber(pose->m_fExitTime));
    // The level's sound table ids the player's sounds resolved to.
    DemoLogF(kDemoLevelLogPrefix, "player sounds shot=%d empty=%d pose=%d turn=%d drift=%d hit=%d", static_cast<int>(player->m_iShotSound),
             static_cast<int>(player->m_iEmptySound), static_cast<int>(player->m_iSoundD), static_cast<int>(player->m_iTurnSound),
             static_cast<int>(player->m_iDriftLoopSound), static_cast<int>(player->m_iHitSound));
}

void DemoLevelLogger::LogCameraTurn(Ref<LevelRunner> runner)
{
    GameCamera* camera = runner != nullptr ? runner->GetGameCamera().Get() : nullptr;
    SceneNode* node = camera != nullptr ? camera->m_hCameraNode.Get() : nullptr;
    // The turn needs both the pose kept in the transform state and the rotation set on the
    // transform, so without either of them there is no line.
    if (node == nullptr || node->m_hTransform == nullptr || node->m_hTransformState == nullptr)
        return;
    // The turn in the camera's own frame: drawn = pose * turn.
    const ZeruzEngine::Quaternion q = ZeruzEngine::Quaternion::Inverse(node->m_hTransformState->m_rotation) * node->m_hTransform->get_localRotation();
    // Multiplying the drawn rotation by the inverse of the pose from the left leaves just the
    // turn. With a pose of 30 degrees about one axis and a drawn rotation of 35 about the same
    // axis, q is a turn of 5 degrees. When the two agree q is the identity, 0,0,0,1, up to sign
    // and rounding.
    DemoLogF(kDemoLevelLogPrefix, "camera turn frame %d q=%.9g,%.9g,%.9g,%.9g", static_cast<int>(ZeruzEngine::Time::get_frameCount()), DemoLogNumber(q.x),
             DemoLogNumber(q.y), DemoLogNumber(q.z), DemoLogNumber(q.w));
}

void DemoLevelLogger::LogStandInRide(Ref<GameFlowController> flow, Ref<LevelRunner> runner)
{
    Ref<Player> standIn = flow->m_hDefaultPlayer;
    if (standIn == nullptr || runner == nullptr || !runner->IsLevelPlaying())
        return;
    Ref<CharacterModel> model = standIn->GetModel();
    Ref<IKKit::BipedComponent> ik = model != nullptr ? model->GetIKComponent() : nullptr;
    // Both sides are made Character references so that the comparison asks whether they are the
    // same object.
    const bool rides = flow->GetPlayerByIndex(0) == Ref<Character>(standIn);
    DemoLogF(kDemoLevelLogPrefix, "stand-in frame %d level=%.9g rides=%d mode=%d ik=%.9g", static_cast<int>(ZeruzEngine::Time::get_frameCount()),
             DemoLogNumber(runner->GetLevelTime(false)), rides ? 1 : 0, static_cast<int>(standIn->m_eRideMode),
             DemoLogNumber(ik != nullptr ? ik->GetSolver()->IKPositionWeight : -1.0f));
}

void DemoLevelLogger::LogRiderEffects(Ref<GameFlowController> flow, Ref<LevelRunner> runner)
{
    if (runner == nullptr || !runner->IsLevelPlaying())
        return;
    const int frame = static_cast<int>(ZeruzEngine::Time::get_frameCount());
    const float level = runner->GetLevelTime(false);
    // Slots 4 and 5 are looked at separately, so if one has no rider, rig or effect, the other
    // still gets its lines.
    for (int32_t slot : {4, 5})
    {
        Ref<Character> rider = flow->GetPlayerByIndex(slot);
        Ref<CharacterRig> rig = rider != nullptr ? rider->GetRig() : nullptr;
        Ref<CharacterFx> fx = rig != nullptr ? rig->m_hFx : nullptr;
        if (fx == nullptr)
            continue;
        const ZeruzEngine::Vector3 r = rider->GetRootPosition();
        DemoLogF(kDemoLevelLogPrefix, "rider %d frame %d level=%.9g position=%.9g,%.9g,%.9g bike=%d fx=%d images=%d", static_cast<int>(slot), frame,
                 DemoLogNumber(level), DemoLogNumber(r.x), DemoLogNumber(r.y), DemoLogNumber(r.z), rider->IsRigVisible() ? 1 : 0,
                 static_cast<int>(fx->m_iState), static_cast<int>(fx->m_hAfterImages->get_Count()));
        // The number printed for an image is its place in the list on this frame, not a lasting
        // identity. To follow one image over several frames, use its age as well.
        for (int32_t i = 0; i < fx->m_hAfterImages->get_Count(); ++i)
        {
            // Where the image stands off the rider's root: the bike's place
            // about it when the image was left.
            Ref<AfterImage> image = fx->m_hAfterImages->get_Item(i);
            const ZeruzEngine::Vector3 offset = image->m_vOffset;
            DemoLogF(kDemoLevelLogPrefix, "rider %d afterimage %d frame %d age=%.9g offset=%.9g,%.9g,%.9g", static_cast<int>(slot), static_cast<int>(i), frame,
                     DemoLogNumber(image->m_fAge), DemoLogNumber(offset.x), DemoLogNumber(offset.y), DemoLogNumber(offset.z));
            for (int32_t p = 0; p < image->m_hParts->get_Count(); ++p)
            {
                Ref<ZeruzEngine::Transform> part = image->m_hParts->get_Item(p)->m_hNode->m_hTransform;
                // Position and scale are world values: lossyScale includes the scale of the
                // parents, so a change higher up the hierarchy shows here even if the part itself
                // is untouched.
                const ZeruzEngine::Vector3 at = part->get_position(), scale = part->get_lossyScale();
                DemoLogF(kDemoLevelLogPrefix, "rider %d afterimage %d part %d frame %d position=%.9g,%.9g,%.9g scale=%.9g,%.9g,%.9g", static_cast<int>(slot),
                         static_cast<int>(i), static_cast<int>(p), frame, DemoLogNumber(at.x), DemoLogNumber(at.y), DemoLogNumber(at.z),
                         DemoLogNumber(scale.x), DemoLogNumber(scale.y), DemoLogNumber(scale.z));
            }
        }
    }
}

// Reads the camera's own transform, so the line gives the pose in the world, whereas LogCameraTurn
// gives just the turn added to the pose. The two can be matched by their frame number.
void DemoLevelLogger::LogDrawnCamera(Ref<LevelRunner> runner)
{
    if (runner == nullptr || !runner->IsLevelPlaying())
        return;
    const int frame = static_cast<int>(ZeruzEngine::Time::get_frameCount());
    Ref<ZeruzEngine::Camera> camera = runner->GetGameCamera() != nullptr ? runner->GetGameCamera()->GetCamera() : nullptr;
    if (camera == nullptr)
        return;
    Ref<ZeruzEngine::Transform> view = camera->get_transform();
    const ZeruzEngine::Vector3 c = view->get_position();
    const ZeruzEngine::Quaternion q = view->get_rotation();
    DemoLogF(kDemoLevelLogPrefix, "drawn camera frame %d position=%.9g,%.9g,%.9g rotation=%.9g,%.9g,%.9g,%.9g fov=%.9g", frame, DemoLogNumber(c.x),
             DemoLogNumber(c.y), DemoLogNumber(c.z), DemoLogNumber(q.x), DemoLogNumber(q.y), DemoLogNumber(q.z), DemoLogNumber(q.w),
             DemoLogNumber(camera->get_fieldOfView()));
}

// Goes through the runner's props once and prints each pickup as either placed or thrown. The
// index in both kinds of line is the place in the same list, so the numbers can be compared.
void DemoLevelLogger::LogThrownPickups(Ref<GameFlowController> flow, Ref<LevelRunner> runner)
{
    if (runner == nullptr || !runner->IsLevelPlaying() || runner->m_hProps == nullptr)
        return;
    // The player's way (what a kill throws its pickups along and with),
    // then each pickup thrown from the pool where it stands.
    const int frame = static_cast<int>(ZeruzEngine::Time::get_frameCount());
    Ref<Player> player = rt::Cast<Player>(flow->GetPlayer());
    // Without a player or its root node the way line is left out, but the pickups below are still
    // listed.
    if (player != nullptr && player->GetRootNode() != nullptr)
    {
        Ref<ZeruzEngine::Transform> root = player->GetRootNode()->m_hTransform;
        const ZeruzEngine::Vector3 f = root->get_forward(), u = root->get_up();
        DemoLogF(kDemoLevelLogPrefix, "player way frame %d forward=%.9g,%.9g,%.9g up=%.9g,%.9g,%.9g speed=%.9g", frame, DemoLogNumber(f.x),
                 DemoLogNumber(f.y), DemoLogNumber(f.z), DemoLogNumber(u.x), DemoLogNumber(u.y), DemoLogNumber(u.z), DemoLogNumber(player->GetSpeed()));
    }
    for (int32_t i = 0; i < runner->m_hProps->get_Count(); ++i)
    {
        Ref<LevelProp> prop = runner->m_hProps->get_Item(i);
        // The failed cast sorts out the pooled pickups, which the second half of the loop reports.
        // Of the rest, only props of kind 1 with a transform count as placed pickups.
        if (Ref<PooledCoinProp> thrown = rt::Cast<PooledCoinProp>(prop); thrown == nullptr && prop->GetKind() == 1 && prop->GetTransform() != nullptr)
        {
            // A placed pickup (a wolf pack's bananas among them) and whether it shows.
            const ZeruzEngine::Vector3 p = prop->GetTransform()->get_position();
            // A pickup without an instance repeats its own position here, and its scale is printed
            // as 0. That 0 tells it apart from an instance standing exactly on the prop.
            const ZeruzEngine::Vector3 shape = prop->m_hInstance != nullptr ? prop->m_hInstance->m_hTransform->get_position() : p;
            const float scale = prop->m_hInstance != nullptr ? prop->m_hInstance->m_hTransform->get_localScale().x : 0.0f;
            DemoLogF(kDemoLevelLogPrefix, "placed pickup frame %d index=%d shown=%d position=%.9g,%.9g,%.9g instance=%.9g,%.9g,%.9g scale=%.9g time=%.9g",
                     frame, static_cast<int>(i), prop->GetTransform()->get_gameObject()->get_activeInHierarchy() ? 1 : 0, DemoLogNumber(p.x),
                     DemoLogNumber(p.y), DemoLogNumber(p.z), DemoLogNumber(shape.x), DemoLogNumber(shape.y), DemoLogNumber(shape.z), DemoLogNumber(scale),
                     DemoLogNumber(runner->GetLevelTime(false)));
        }
        // Cast again because the earlier result exists only inside its if statement. A prop that
        // got a placed line fails this cast, so no prop is printed twice in a frame.
        Ref<PooledCoinProp> pickup = rt::Cast<PooledCoinProp>(prop);
        // Thrown pickups are placed by their object transform, not the transform used for placed
        // ones, and one without it is passed over.
        if (pickup == nullptr || pickup->GetObjectTransform() == nullptr)
            continue;
        const ZeruzEngine::Vector3 p = pickup->GetObjectTransform()->get_position();
        DemoLogF(kDemoLevelLogPrefix, "thrown pickup frame %d index=%d position=%.9g,%.9g,%.9g", frame, static_cast<int>(i), DemoLogNumber(p.x),
                 DemoLogNumber(p.y), DemoLogNumber(p.z));
    }
}

// Follows the characters in slots 0, 1 and 3 together. If one of them is absent the whole line is
// dropped, so a printed line has real values for all three.
void DemoLevelLogger::LogPartners(Ref<GameFlowController> flow, Ref<LevelRunner> runner)
{
    if (runner == nullptr)
        return;
    Ref<Character> rider = flow->GetPlayerByIndex(0), first = flow->GetPlayerByIndex(1), third = flow->GetPlayerByIndex(3);
    if (rider == nullptr || first == nullptr || third == nullptr)
        return;
    // Before the level plays too: a reset turns a body before the first
    // step of the run poses it.
    const ZeruzEngine::Quaternion q = first->GetBodyTransform()->get_localRotation();
    // Local values, taken relative to each body's parent: they show how the body is posed on its
    // character, free of the character's movement along the level.
    const ZeruzEngine::Vector3 b0 = rider->GetBodyTransform()->get_localPosition(), b3 = third->GetBodyTransform()->get_localPosition();
    Ref<CharacterRig> rig = rider->GetRig();
    Ref<CharacterFx> fx = rig != nullptr ? rig->m_hFx : nullptr;
    // The pairs mix different slots: model-loops is slot 0 then slot 3, rig-loops is slot 0 then
    // slot 1. The fx0 pair is the current state and the target of slot 0's effect, or -1,-1 when
    // it has none.
    DemoLogF(kDemoLevelLogPrefix,
             "partners frame %d playing=%d level=%.9g lateral=%.9g body0=%.9g,%.9g,%.9g body1=%.9g,%.9g,%.9g,%.9g body3=%.9g,%.9g,%.9g "
             "model-loops=%.9g,%.9g rig-loops=%.9g,%.9g fx0=%d,%d",
             static_cast<int>(ZeruzEngine::Time::get_frameCount()), runner->IsLevelPlaying() ? 1 : 0, DemoLogNumber(runner->GetLevelTime(false)),
             DemoLogNumber(rider->GetLateralOffset(false)), DemoLogNumber(b0.x), DemoLogNumber(b0.y), DemoLogNumber(b0.z), DemoLogNumber(q.x),
             DemoLogNumber(q.y), DemoLogNumber(q.z), DemoLogNumber(q.w), DemoLogNumber(b3.x), DemoLogNumber(b3.y), DemoLogNumber(b3.z),
             DemoLogNumber(rider->m_fModelLoopVolume), DemoLogNumber(third->m_fModelLoopVolume), DemoLogNumber(rider->m_fRigLoopVolume),
             DemoLogNumber(first->m_fRigLoopVolume), fx != nullptr ? static_cast<int>(fx->m_iState) : -1, fx != nullptr ? static_cast<int>(fx->m_iTarget) : -1);
}

// Needs a runner that is not null; LateUpdate tests it. The object is searched for by name on each
// call and not remembered, so the lines begin and end with the object itself.
void DemoLevelLogger::LogPictureShow(Ref<LevelRunner> runner)
{
    Ref<ZeruzEngine::GameObject> go = ZeruzEngine::GameObject::Find(rt::NewString("Picture Show"));
    Ref<PictureShowActor> show = go != nullptr ? go->GetComponent<PictureShowActor>() : nullptr;
    // The arrays below hold exactly two entries, so a show with fewer pictures is left out, and
    // with more just the first two are reported.
    if (show == nullptr || show->m_aPictures == nullptr || show->m_aPictures->get_Length() < 2)
        return;
    // Each picture's shown flag and overlay, and where the view's camera
    // draws (its texture's size, 0 while it draws to the screen).
    int shown[2] = {0, 0};
    ZeruzEngine::Color tint[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<Level2DBackground> p = (*show->m_aPictures)[i];
        shown[i] = p->get_gameObject()->get_activeSelf() ? 1 : 0;
        // Read through the shared material, because asking a renderer for its own material can
        // create a copy, which a log of the drawn colour does not need.
        tint[i] = p->GetComponent<ZeruzEngine::Renderer>()->get_sharedMaterial()->GetColor(rt::NewString(Level2DBackground::kTintProperty));
    }
    Ref<RenderTextureView> view = show->m_hView;
    // Stays null when the view or its source camera is absent, and also when the camera has no
    // target texture. All of these print as 0x0; the view value tells whether an active view was
    // there.
    Ref<ZeruzEngine::RenderTexture> target = view != nullptr && view->m_hSourceCamera != nullptr ? view->m_hSourceCamera->get_targetTexture() : nullptr;
    DemoLogF(kDemoLevelLogPrefix,
             "pictures frame %d playing=%d level=%.9g current=%d target=%d switching=%d elapsed=%.9g shown=%d,%d "
             "tint0=%.9g,%.9g,%.9g,%.9g tint1=%.9g,%.9g,%.9g,%.9g view=%d texture=%dx%d",
             static_cast<int>(ZeruzEngine::Time::get_frameCount()), runner->IsLevelPlaying() ? 1 : 0, DemoLogNumber(runner->GetLevelTime(false)),
             static_cast<int>(show->m_iCurrent), static_cast<int>(show->m_iTarget), show->m_bSwitching ? 1 : 0, DemoLogNumber(show->m_fSwitchElapsed),
             shown[0], shown[1], DemoLogNumber(tint[0].r), DemoLogNumber(tint[0].g), DemoLogNumber(tint[0].b), DemoLogNumber(tint[0].a),
             DemoLogNumber(tint[1].r), DemoLogNumber(tint[1].g), DemoLogNumber(tint[1].b), DemoLogNumber(tint[1].a),
             view != nullptr && view->m_bActive ? 1 : 0, target != nullptr ? static_cast<int>(target->get_width()) : 0,
             target != nullptr ? static_cast<int>(target->get_height()) : 0);
}

// Writes slot 1's body rotation at the moment of the seek. LogPartners prints the same four
// numbers from the next LateUpdate on, so comparing the two shows whether the body was turned in
// between.
void DemoLevelLogger::OnSeek()
{
    if (!m_bLogPartners)
        return;
    // Fetches the session itself, since this call does not come through LateUpdate and is given no
    // flow.
    Ref<GameFlowController> flow = rt::Cast<GameFlowController>(Ref<GameSessionState>(Services::GetSession(false)));
    Ref<Character> first = flow != nullptr ? flow->GetPlayerByIndex(1) : nullptr;
    if (first == nullptr)
        return;
    const ZeruzEngine::Quaternion q = first->GetBodyTransform()->get_localRotation();
    // The level time comes from m_hRunner here, not from the runner LateUpdate selects, and is -1
    // when that field is null.
    DemoLogF(kDemoLevelLogPrefix, "partners seek frame %d level=%.9g body1=%.9g,%.9g,%.9g,%.9g", static_cast<int>(ZeruzEngine::Time::get_frameCount()),
             DemoLogNumber(m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : -1.0f), DemoLogNumber(q.x), DemoLogNumber(q.y), DemoLogNumber(q.z),
             DemoLogNumber(q.w));
}

// Prints the sideways position when it has moved far enough from the last printed one, and nothing
// while the player holds its lane.
void DemoLevelLogger::LogRiderLane(Ref<GameFlowController> flow, Ref<LevelRunner> runner)
{
    Ref<Player> player = rt::Cast<Player>(flow->GetPlayer());
    if (runner == nullptr || !runner->IsLevelPlaying() || player == nullptr)
        return;
    // A move at once shows as one line; a steer as a line a frame.
    const float lane = player->GetLateralOffset(false);
    // Measured from the last printed lane, not from the previous frame, so a slow movement is not
    // lost. From 0 at 0.004 a frame, 0.004 and 0.008 are silent and 0.012 prints. Storing the lane
    // before this test would make such a movement invisible.
    if (std::fabs(lane - m_fLoggedLane) < 0.01f)
        return;
    m_fLoggedLane = lane;
    // The rider's place too: which track its slot rides shows in it.
    const ZeruzEngine::Vector3 place = player->GetRootPosition();
    DemoLogF(kDemoLevelLogPrefix, "lane frame %d level=%.9g lateral=%.9g x=%.9g z=%.9g", static_cast<int>(ZeruzEngine::Time::get_frameCount()),
             DemoLogNumber(runner->GetLevelTime(false)), DemoLogNumber(lane), DemoLogNumber(place.x), DemoLogNumber(place.z));
}

void DemoLevelLogger::LogSkipCover(Ref<GameFlowController> flow, Ref<LevelRunner> runner)
{
    // The cast limits this to levels whose component is a skippable sequence; with another
    // component, or no runner, sequence is null and nothing is printed.
    Ref<SkippableSequenceActor> sequence = runner != nullptr ? rt::Cast<SkippableSequenceActor>(runner->m_hLevelComponent) : nullptr;
    if (sequence == nullptr || !runner->IsLevelPlaying())
        return;
    // The cover as the frame draws it: shown, its fade value and its scale.
    Ref<SceneNode> cover = sequence->m_hCoverNode;
    Ref<ZeruzEngine::Renderer> renderer = cover != nullptr ? cover->m_hRenderer : nullptr;
    Ref<ZeruzEngine::Material> material = renderer != nullptr ? renderer->get_material() : nullptr;
    // -1 stands for a cover, renderer or material that is not there.
    const float fade = material != nullptr ? material->GetFloat(rt::NewString(SkippableSequenceActor::kFadeProperty)) : -1.0f;
    const ZeruzEngine::Vector3 scale =
        cover != nullptr && cover->m_hTransform != nullptr ? cover->m_hTransform->get_localScale() : ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
    // The time is the section time from the flow, unlike the level time in the other lines. The
    // run count is static, so it belongs to the class and is not reset with a new sequence object.
    // Without a renderer shown is 0, as for one that is disabled.
    DemoLogF(kDemoLevelLogPrefix, "skip cover frame %d section=%.9g fading=%d fade-time=%.9g fade=%.9g shown=%d done=%d runs=%d scale=%.9g,%.9g",
             static_cast<int>(ZeruzEngine::Time::get_frameCount()), DemoLogNumber(flow->GetSectionTime()), sequence->m_bFading ? 1 : 0,
             DemoLogNumber(sequence->m_fFadeTime), DemoLogNumber(fade), renderer != nullptr && renderer->get_enabled() ? 1 : 0,
             sequence->m_bSkipDone ? 1 : 0, static_cast<int>(SkippableSequenceActor::s_iRunCount), DemoLogNumber(scale.x), DemoLogNumber(scale.y));
}

// Opens one required action each time the level time passes m_iRequiredFrame; zero or a negative
// frame turns it off. m_bRequiredOpen keeps the following frames from opening it again.
void DemoLevelLogger::OpenRequiredAction(Ref<GameFlowController> flow, Ref<LevelRunner> runner)
{
    if (m_iRequiredFrame <= 0 || runner == nullptr || !runner->IsLevelPlaying())
        return;
    const float at = FrameTime::ToSeconds(m_iRequiredFrame), now = runner->GetLevelTime(false);
    // Being before the moment arms the action again, so after a seek back or a restart it opens a
    // second time when the level gets there.
    if (now < at)
    {
        m_bRequiredOpen = false;
        return;
    }
    if (m_bRequiredOpen)
        return;
    m_bRequiredOpen = true;
    // Its moment half a second on, a sixth of a second either side, and
    // the failure as soon as its late span runs out.
    ActionCue cue;
    // Counted in sixtieths of a second: 30 is 0.5 s and 10 is about 0.167 s. With m_iRequiredFrame
    // at 600 the moment is frame 630, and the span runs from 620 to 640.
    cue.m_iMoment = 30, cue.m_iEarly = 10, cue.m_iLate = 10;
    cue.m_bRequired = true;
    // The start passed on is the configured frame, not the time of this call, which can be a
    // little later because the test runs once per rendered frame.
    const int32_t window = flow->OpenActionWindow(cue, m_iRequiredFrame, 0.0f);
    // The frame printed is the engine's frame count, as in the other lines, not the level frame
    // held in m_iRequiredFrame.
    DemoLogF(kDemoLevelLogPrefix, "required action %d frame %d", static_cast<int>(window), static_cast<int>(ZeruzEngine::Time::get_frameCount()));
}

void DemoLevelLogger::LogRiderLoop(Ref<GameFlowController> flow, Ref<LevelRunner> runner)
{
    if (runner == nullptr || !runner->IsLevelPlaying())
        return;
    const int frame = static_cast<int>(ZeruzEngine::Time::get_frameCount());
    const float level = runner->GetLevelTime(false);
    // An exact comparison, so a fading volume prints on every frame it changes and a steady one
    // prints nothing. The lines further down do not depend on it and come every frame.
    if (Ref<Character> rider = flow->GetPlayerByIndex(0); rider != nullptr && rider->m_fRigLoopVolume != m_fLoggedRiderLoop)
    {
        m_fLoggedRiderLoop = rider->m_fRigLoopVolume;
        DemoLogF(kDemoLevelLogPrefix, "rider loop frame %d level=%.9g volume=%.9g", frame, DemoLogNumber(level), DemoLogNumber(m_fLoggedRiderLoop));
    }
    // The frame the beat riders' flash anchor stands in under player 0's
    // root: its parent's place and up (the rider's model, leaning with it).
    Ref<Character> rider = flow->GetPlayerByIndex(0);
    Ref<SceneNode> root = rider != nullptr ? rider->GetRootNode() : nullptr;
    Ref<ZeruzEngine::GameObject> anchor = root != nullptr && root->m_hGameObject != nullptr
                                              ? SceneUtil::FindChildByName(root->m_hGameObject, rt::NewString(BeatRidersActor::kAnchorName), true)
                                              : nullptr;
    // A missing rider, root or anchor leaves model null and skips just this line; the layers and
    // bikes below are still reported.
    if (Ref<ZeruzEngine::Transform> model = anchor != nullptr ? anchor->get_transform()->get_parent() : nullptr; model != nullptr)
    {
        const ZeruzEngine::Vector3 at = model->get_position(), up = model->get_up();
        DemoLogF(kDemoLevelLogPrefix, "rider 0 model frame %d level=%.9g position=%.9g,%.9g,%.9g up=%.9g,%.9g,%.9g", frame, DemoLogNumber(level),
                 DemoLogNumber(at.x), DemoLogNumber(at.y), DemoLogNumber(at.z), DemoLogNumber(up.x), DemoLogNumber(up.y), DemoLogNumber(up.z));
    }
    // The riders' upper-body layer: its state and where in it they are.
    for (int32_t slot : {4, 5})
    {
        Ref<Character> rider = flow->GetPlayerByIndex(slot);
        Ref<CharacterModel> model = rider != nullptr ? rider->GetModel() : nullptr;
        Ref<ZeruzEngine::Animator> animator = model != nullptr ? model->GetAnimator() : nullptr;
        // A layer index is valid only below the layer count, so an animator without the loop layer
        // is skipped before its state is asked for.
        if (animator == nullptr || animator->get_layerCount() <= BeatRidersActor::kLoopLayer)
            continue;
        const ZeruzEngine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(BeatRidersActor::kLoopLayer);
        // The state info carries a hash and no name, so the expected name is hashed for the
        // comparison.
        const bool beatLoop = info.get_shortNameHash() == ZeruzEngine::Animator::StringToHash(rt::NewString(BeatRidersActor::kLoopState));
        // The normalized time goes on counting in a looping state: the whole part is the finished
        // passes and the fraction the place in the current one. 2.25 is a quarter of the way
        // through the third pass.
        DemoLogF(kDemoLevelLogPrefix, "rider %d layer frame %d level=%.9g beat-loop=%d time=%.9g", static_cast<int>(slot), frame, DemoLogNumber(level),
                 beatLoop ? 1 : 0, DemoLogNumber(info.get_normalizedTime()));
    }
    // The riders' bikes: the frame their rig's animator places (its layer
    // 1 holds it where the bike was built, its base layer's state can lower
    // it), where the bike stands and faces, and the state of the rig's
    // effect, which raises that layer to full whenever it is in state 1.
    for (int32_t slot : {4, 5})
    {
        Ref<Character> rider = flow->GetPlayerByIndex(slot);
        Ref<CharacterRig> rig = rider != nullptr ? rider->GetRig() : nullptr;
        Ref<ZeruzEngine::GameObject> bike = rig != nullptr ? rig->get_gameObject() : nullptr;
        Ref<ZeruzEngine::GameObject> part = bike != nullptr ? SceneUtil::FindChildByName(bike, rt::NewString("Frame"), false) : nullptr;
        // The part is found through the bike and the bike through the rig, so a part that is not
        // null proves the rig is there too. The order of the two tests therefore matters.
        if (part == nullptr || rig->GetAnimator() == nullptr)
            continue;
        Ref<ZeruzEngine::Transform> t = bike->get_transform();
        // The part is measured relative to its parent, to show what the animator does to it, while
        // the bike's place and directions are in the world.
        const ZeruzEngine::Vector3 local = part->get_transform()->get_localPosition(), at = t->get_position(), up = t->get_up(), ahead = t->get_forward();
        DemoLogF(kDemoLevelLogPrefix, "rider %d rig frame %d level=%.9g fx=%d part=%.9g,%.9g,%.9g at=%.9g,%.9g,%.9g up=%.9g,%.9g,%.9g forward=%.9g,%.9g,%.9g",
                 static_cast<int>(slot), frame, DemoLogNumber(level), rig->m_hFx != nullptr ? static_cast<int>(rig->m_hFx->m_iState) : -1,
                 DemoLogNumber(local.x), DemoLogNumber(local.y), DemoLogNumber(local.z), DemoLogNumber(at.x), DemoLogNumber(at.y), DemoLogNumber(at.z),
                 DemoLogNumber(up.x), DemoLogNumber(up.y), DemoLogNumber(up.z), DemoLogNumber(ahead.x), DemoLogNumber(ahead.y), DemoLogNumber(ahead.z));
    }
}

void DemoLevelLogger::LogRiderDrift(Ref<GameFlowController> flow, Ref<LevelRunner> runner)
{
    const int frame = static_cast<int>(ZeruzEngine::Time::get_frameCount());
    // Comes before the test for a playing level, so a report that arrives before the run starts or
    // after it ends is still printed. As with the notices, several reports between two frames give
    // one line.
    if (flow->m_iReportCount != m_iLoggedReports)
    {
        m_iLoggedReports = flow->m_iReportCount;
        DemoLogF(kDemoLevelLogPrefix, "performance report %d frame %d kind=%d flag=%d", static_cast<int>(m_iLoggedReports), frame,
                 static_cast<int>(flow->m_iReportKind), flow->m_bReportFlag ? 1 : 0);
    }
    if (runner == nullptr || !runner->IsLevelPlaying())
        return;
    Ref<Player> rider = rt::Cast<Player>(flow->GetPlayer());
    if (rider == nullptr)
        return;
    // Every frame the rider steers or slides may start a drift: those
    // frames show too.
    const float slide = rider->GetOffsetDelta().x;
    // The drift values keep the lines coming after steering stops, until the last of them is back
    // to zero. Any sideways movement counts, but steering has to exceed 0.1 either way: 0.05 alone
    // prints nothing, -0.3 does.
    const bool shown = rider->m_bDrifting || rider->m_fDriftIntensity > 0.0f || rider->m_fDriftRateA > 0.0f || rider->m_fDriftLifeA > 0.0f ||
                       rider->m_fDriftRateB > 0.0f || rider->m_fDriftLifeB > 0.0f || std::fabs(slide) > 0.0f ||
                       std::fabs(rider->GetSteerVector().x) > 0.1f;
    // Ends the burst lines below as well, so they appear just on frames that have a drift line.
    if (!shown)
        return;
    DemoLogF(kDemoLevelLogPrefix,
             "rider drift frame %d level=%.9g unscaled-delta=%.9g slide=%.9g steer=%.9g gap=%.9g ticks=%d drifting=%d total=%.9g intensity=%.9g "
             "rate-a=%.9g life-a=%.9g rate-b=%.9g life-b=%.9g",
             frame, DemoLogNumber(runner->GetLevelTime(false)), DemoLogNumber(GameSessionState::GetUnscaledDeltaTime()), DemoLogNumber(slide),
             DemoLogNumber(rider->GetSteerVector().x), DemoLogNumber(rider->m_fDriftGapTime), static_cast<int>(rider->m_iDriftTicks),
             rider->m_bDrifting ? 1 : 0, DemoLogNumber(rider->m_fDriftTotal),
             DemoLogNumber(rider->m_fDriftIntensity), DemoLogNumber(rider->m_fDriftRateA), DemoLogNumber(rider->m_fDriftLifeA),
             DemoLogNumber(rider->m_fDriftRateB), DemoLogNumber(rider->m_fDriftLifeB));
    // What each burst system was given (its constant rate and start
    // lifetime), how many particles it holds and where its newest and
    // oldest stand in the world.
    Ref<CharacterRig> rig = rider->GetRig();
    if (rig == nullptr)
        return;
    // Tells the two lists apart in the output: 0 prints as A, 1 as B.
    int32_t set = 0;
    for (const auto& list : {rig->m_hBurstSystemsA, rig->m_hBurstSystemsB})
    {
        // The null test is part of the loop condition and comes first, so a list that is not there
        // simply has no entries.
        for (int32_t i = 0; list != nullptr && i < list->get_Count(); ++i)
        {
            Ref<ZeruzEngine::ParticleSystem> system = list->get_Item(i);
            ::ParticleSystem* particles = system != nullptr ? static_cast<::ParticleSystem*>(system->GetCachedPtr()) : nullptr;
            // The script object can exist without a native system behind it. Such an entry is
            // skipped, but i still counts it, so the printed numbers stay the places in the list.
            if (particles == nullptr)
                continue;
            // Has to come before the count and the particle arrays are read, since work still
            // running on the system could change them in the meantime.
            particles->SyncJobs();
            ParticleSystemModules& modules = particles->GetModules();
            const size_t count = particles->GetParticleCount();
            ZeruzEngine::Vector3 newest, oldest;
            // With no particles there is nothing to pick, and the two positions are printed as
            // constructed. Look at particles=0 before using them.
            if (count > 0)
            {
                const ParticleSystemParticles& ps = particles->GetParticles();
                Ref<ZeruzEngine::Transform> at = system->get_transform();
                size_t young = 0, old = 0;
                // Entry 0 is the first candidate for both, so the search starts at 1. The
                // comparisons are strict, and a tie keeps the earlier entry: ages of 40, 10, 75
                // and 10 give young=1 and old=2. The age is a share of the particle's lifetime, so
                // with unequal lifetimes the newest is the one with the most life left in
                // proportion, not necessarily the last one emitted.
                for (size_t k = 1; k < count; ++k)
                {
                    young = ps.agePercent[k] < ps.agePercent[young] ? k : young;
                    old = ps.agePercent[k] > ps.agePercent[old] ? k : old;
                }
                // The arrays are split by axis, so one particle is gathered from three of them at
                // the same index. TransformPoint then applies the system's position, rotation and
                // scale.
                newest = at->TransformPoint(ZeruzEngine::Vector3(ps.position[0][young], ps.position[1][young], ps.position[2][young]));
                oldest = at->TransformPoint(ZeruzEngine::Vector3(ps.position[0][old], ps.position[1][old], ps.position[2][old]));
            }
            DemoLogF(kDemoLevelLogPrefix, "rider burst %c %d frame %d rate=%.9g life=%.9g particles=%d newest=%.9g,%.9g,%.9g oldest=%.9g,%.9g,%.9g",
                     set == 0 ? 'A' : 'B', static_cast<int>(i), frame, DemoLogNumber(modules.m_EmissionModule.rateOverTime.GetScalar()),
                     DemoLogNumber(modules.m_InitialModule.startLifetime.GetScalar()), static_cast<int>(count), DemoLogNumber(newest.x),
                     DemoLogNumber(newest.y), DemoLogNumber(newest.z), DemoLogNumber(oldest.x), DemoLogNumber(oldest.y), DemoLogNumber(oldest.z));
        }
        // Counts a list that is null too, so the second list is always B.
        ++set;
    }
}

// Depends on no log flag: each call writes a line. The third argument is left out of it.
void DemoLevelLogger::OnSessionEvent(int32_t grade, int32_t actionId, int32_t)
{
    DemoLogF(kDemoLevelLogPrefix, "hit grade %d action %d frame %d", static_cast<int>(grade), static_cast<int>(actionId),
             static_cast<int>(ZeruzEngine::Time::get_frameCount()));
}
}  // namespace Game

// Makes the fields and the two engine callbacks known by name. The options are registered plainly,
// while what the logger remembers between frames is private and not serialized, so it is not kept
// with the settings. A new field for remembering a printed value needs the same two flags.
void Game::DemoLevelLogger::rt_Describe(rt::ClassBuilder<DemoLevelLogger>& b)
{
    b.Ctor<&DemoLevelLogger::Ctor>()
        .Field("m_iTargetFrameRate", &DemoLevelLogger::m_iTargetFrameRate)
        .Field("m_iLoggedState", &DemoLevelLogger::m_iLoggedState, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iRequiredFrame", &DemoLevelLogger::m_iRequiredFrame)
        .Field("m_bRequiredOpen", &DemoLevelLogger::m_bRequiredOpen, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bLogCameraTurn", &DemoLevelLogger::m_bLogCameraTurn)
        .Field("m_bLogStandInRide", &DemoLevelLogger::m_bLogStandInRide)
        .Field("m_bLogRiderEffects", &DemoLevelLogger::m_bLogRiderEffects)
        .Field("m_bLogDrawnCamera", &DemoLevelLogger::m_bLogDrawnCamera)
        .Field("m_bLogThrownPickups", &DemoLevelLogger::m_bLogThrownPickups)
        .Field("m_bLogPartners", &DemoLevelLogger::m_bLogPartners)
        .Field("m_bLogRiderLoop", &DemoLevelLogger::m_bLogRiderLoop)
        .Field("m_fLoggedRiderLoop", &DemoLevelLogger::m_fLoggedRiderLoop, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bLogRiderLane", &DemoLevelLogger::m_bLogRiderLane)
        .Field("m_hLoggedPlayer", &DemoLevelLogger::m_hLoggedPlayer, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fLoggedLane", &DemoLevelLogger::m_fLoggedLane, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bLogSkipCover", &DemoLevelLogger::m_bLogSkipCover)
        .Field("m_iLoggedNotices", &DemoLevelLogger::m_iLoggedNotices, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bLogRiderDrift", &DemoLevelLogger::m_bLogRiderDrift)
        .Field("m_iLoggedReports", &DemoLevelLogger::m_iLoggedReports, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&DemoLevelLogger::Awake>("Awake")
        .Method<&DemoLevelLogger::LateUpdate>("LateUpdate");
}

ZERUZ_REGISTER(Game::DemoLevelLogger)
