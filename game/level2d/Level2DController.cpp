/*
 * Runs the 2D mode of a level, from spawn records to contacts, backgrounds and the optional
 * picture on a textured screen. AddSpawnRecord and AddRunnerCue collect level events first; Init
 * then builds the elements and bullet pools from them, so both have to be filled before it runs.
 * Each Tick sets the shared fade, moves the elements, measures the touchable ones again and runs
 * the contact passes on those fresh boxes before stepping the backgrounds. TickLate feeds the
 * smoothed figure position to the level record and the camera. OnSeekCompleted places everything
 * for a level time and starts the presentation, which OnLevelReset stops and OnDestroy releases.
 */
#include "game/level2d/Level2DController.h"

#include "game/camera/RenderFxSettings.h"
#include "game/level2d/Level2DBullet.h"
#include "game/level2d/Level2DBulletRing.h"
#include "game/level2d/Level2DCannon.h"
#include "game/level2d/Level2DHeartBoss.h"
#include "game/level2d/Level2DPickup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/level2d/Level2DStandardElement.h"
#include "game/scene/SceneUtil.h"
#include "game/input/HintTracker.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ReactionTable.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/character/InspectorAttributes.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
// Values for set_clearFlags: the 2D camera fills its texture with the background colour, while the
// overlay camera clears nothing and so draws on top of what is already on the screen.
constexpr int32_t kClearSolid = 2;
constexpr int32_t kClearNothing = 4;
// Eight bits a channel, which every device renders into.
constexpr int32_t kFormatArgb32 = 0;

// Two keys with slope 1 at (0, 0) and (1, 1) make a straight line, so an input of 0.25 gives 0.25.
// As the default of the follow curves it keeps the camera follow proportional to the figure's
// position until a level authors its own.
Ref<Z::AnimationCurve> Linear()
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    c->AddKey(Z::Keyframe(0.0f, 0.0f, 1.0f, 1.0f));
    c->AddKey(Z::Keyframe(1.0f, 1.0f, 1.0f, 1.0f));
    return c;
}

// The result is clamped to 0..1, so a curve can weaken a rumble or sound but not boost it: a key
// of 1.4 still gives 1. A curve without keys counts as no curve.
float Falloff(Ref<Z::AnimationCurve> curve, float d)
{
    // Without an authored curve distance changes nothing.
    return curve != nullptr && curve->get_length() > 0 ? Z::Mathf::Clamp01(curve->Evaluate(d)) : 1.0f;
}

Ref<ScreenMetrics> Metrics() { return Services::GetScreenMetrics(); }
}  // namespace

void Level2DController::Ctor()
{
    m_bFirstFlag = true;
    m_vCannonDirection = Z::Vector2(0.0f, 1.0f);
    m_iCannonBulletCount = 20;
    m_iShipBulletCount = 100;
    m_vBossCannonDirection = Z::Vector2(0.0f, 1.0f);
    m_iBossBulletCount = 20;
    m_fGlobalFadeSpeed = 10.0f;
    m_fMoveSpeed = 2.0f;
    m_fMoveLerpStrength = 30.0f;
    // Both keys have value and slope zero, so this curve adds nothing until a level authors one.
    m_hAdditiveMoveSpeed = rt::New<Z::AnimationCurve>();
    m_hAdditiveMoveSpeed->AddKey(Z::Keyframe(0.0f, 0.0f, 0.0f, 0.0f));
    m_hAdditiveMoveSpeed->AddKey(Z::Keyframe(1.0f, 0.0f, 0.0f, 0.0f));
    m_fInvincibleTime = 1.0f;
    m_bDirectionalAttack = true;
    m_iHomingAttackFrame = 11425;
    m_hFollowX = Linear();
    m_hFollowY = Linear();
    m_vBgParallax = Z::Vector2(256.0f, 256.0f);
    m_fHidingCutoff = 0.5f;
    m_fSpawningCutoff = 0.5f;
    m_fRumbleCooldown = 0.05f;
    m_iTextureWidth = 1280;
    m_iTextureHeight = 720;
    m_BackgroundColour = Z::Color(0.14117648f, 0.05490196f, 0.23137255f, 1.0f);
    m_bScaleTextureWithView = true;
    m_bUseBgTransitions = true;
    m_TransitionColour = Z::Color(0.0f, 0.0f, 0.0f, 1.0f);
    m_fTransitionDuration = 1.0f;
    m_aBackgroundFrames = rt::NewArray<int32_t>(0);
    m_aBackgroundLayers = rt::NewArray<Ref<Level2DBackground>>(0);
    // -1 means that no effect is scheduled; TickLate tests for it before it compares frames.
    m_iEffectStartFrame = -1;
    m_hPrefabTable = rt::New<Level2DPrefabTable>();

    m_hAllElements = rt::New<List<Ref<Level2DElement>>>();
    m_hHazardEffects = rt::New<List<Effect2DHandle>>();
    m_hExpiredEffects = rt::New<List<Effect2DHandle>>();
    m_hHintedBullets = rt::New<List<Ref<Level2DElement>>>(8);
    m_hHostiles = rt::New<List<Ref<Level2DElement>>>();
    m_hPlayerShots = rt::New<List<Ref<Level2DElement>>>();
    m_hPickups = rt::New<List<Ref<Level2DElement>>>();
    m_hTouchableHostiles = rt::New<List<Ref<Level2DElement>>>();
    m_hActivePickups = rt::New<List<Ref<Level2DElement>>>();
    m_hTouchablePlayerShots = rt::New<List<Ref<Level2DElement>>>();
    m_hSpawnRecords = rt::New<List<Ref<Level2DSpawnRecord>>>();
    m_hShotCues = rt::New<List<Ref<Level2DShotCue>>>();
    m_iTargetBackground = -1;
    // Starts well above the default cooldown of 0.05 s, so the first rumble of a level is not
    // swallowed by TriggerRumble.
    m_fRumbleTimer = 1.0f;
    // -1 matches neither 0 nor 1, so the first request for either keyword state reaches the
    // materials instead of being taken for a repeat.
    m_iOffsetKeywordState = -1;
    m_iEffectKeywordState = -1;
}

// --- the runner's records ---------------------------------------------------

void Level2DController::AddRunnerCue(Ref<LevelEvent> event)
{
    // The cue's value is read as an angle; an event without a timed action gives 0. Cues wait in
    // m_hShotCues because the figure does not exist yet, and Init hands them over once the
    // elements are built.
    Ref<Level2DShotCue> cue = rt::New<Level2DShotCue>();
    cue->m_fTime = FrameTime::ToSeconds(event->m_iFrame);
    cue->m_fAngle = event->m_hTimedAction != nullptr ? static_cast<float>(event->m_hTimedAction->m_iValue) : 0.0f;
    m_hShotCues->Add(cue);
}

// Copies the event's spawn parameters into a record of the controller's own, with frames turned
// into level seconds. The event must carry a curve cue, since its fields are read without a test.
// Nothing is created here: Init walks the records in the order they were added, which also decides
// the update order of the elements.
void Level2DController::AddSpawnRecord(Ref<LevelEvent> event)
{
    Ref<Level2DSpawnParams> p = event->m_hCurveCue;
    Ref<Level2DSpawnRecord> r = rt::New<Level2DSpawnRecord>();
    r->m_iKind = p->m_iKind;
    // The leave time is absolute, not a duration: an event at frame 600 with 120 leave frames
    // leaves at the time of frame 720. -1 marks an element that has no leave time.
    r->m_fLeaveTime = p->m_bLeave ? FrameTime::ToSeconds(event->m_iFrame + p->m_iLeaveFrames) : -1.0f;
    r->m_fRotation = p->m_fRotation;
    r->m_iPositionX = p->m_iPositionX;
    r->m_iPositionY = p->m_iPositionY;
    r->m_iVelocityX = p->m_iVelocityX;
    r->m_iVelocityY = p->m_iVelocityY;
    r->m_fHitTime = FrameTime::ToSeconds(event->m_iFrame);
    r->m_hPathCurveX = p->m_hPathCurveX;
    r->m_fPathFrequency = p->m_fPathFrequency;
    r->m_hPathCurveY = p->m_hPathCurveY;
    r->m_fKindParamA = p->m_fKindParamA;
    r->m_iKindParamB = p->m_iKindParamB;
    r->m_fKindParamC = p->m_fKindParamC;
    r->m_fKindParamD = p->m_fKindParamD;
    r->m_fSpeedFactor = p->m_fSpeedFactor;
    r->m_uSpawnFlag = p->m_bFlag ? 1u : 0u;
    // The prefab is an optional first parameter; an event without parameters leaves the record's
    // own prefab unset.
    if (event->m_aParams != nullptr && event->m_aParams->get_Count() > 0)
        r->m_hPrefab = rt::Cast<Z::GameObject>(event->Param(0)->m_hObject);
    m_hSpawnRecords->Add(r);
}

// --- set-up -------------------------------------------------------------------

void Level2DController::Init(Ref<LevelRunner> runner)
{
    // A level saved without a table of its own uses an empty one: every
    // kind then comes from the resources.
    if (m_hPrefabTable == nullptr)
        m_hPrefabTable = rt::New<Level2DPrefabTable>();
    // The level's table is lent to the shared tunables for the length of Init. ReleasePrefabCache
    // and ResetLevel2DTable at the end take it back, so creating elements and pools has to stay
    // between these two points.
    Ref<GameTunables> tunables = Services::GetTunables();
    tunables->SetLevel2DTable(m_hPrefabTable);
    Level2DElement::BuildPrefabCache();

    // CreateElement takes a non-null m_hPlayer to mean that the figure exists. A figure left from
    // an earlier Init would turn the first kind-0 record into a respawn and no new figure would be
    // built.
    m_hPlayer = nullptr;
    m_hBoss = nullptr;
    m_hConfigOfKind20 = Level2DElement::GetConfigForKind(20);
    // The runner may be null here. The level component then stays null too, LevelRecord returns
    // null, and the level's offsets and angle read as zero.
    m_hLevelComponent = runner != nullptr ? runner->m_hFxSettings : nullptr;
    if (runner != nullptr && runner->GetGameCamera() != nullptr && runner->GetGameCamera()->m_hEffects != nullptr)
        runner->GetGameCamera()->m_hEffects->SetLevel2DKeyword(true);
    LevelActor::Init(runner);

    Ref<SceneUtil> util = rt::New<SceneUtil>();
    Ref<Z::GameObject> cameraObject = Z::GameObject::Find(rt::NewString(k2DCameraName));
    m_hRoot = util->CreateNode(rt::NewString(kRootName), cameraObject);
    // The hit-box markers sit under the 2D root to be measured, not seen.
    if (Ref<Z::Camera> camera = cameraObject != nullptr ? cameraObject->GetComponent<Z::Camera>() : nullptr; camera != nullptr)
        camera->set_cullingMask(camera->get_cullingMask() & ~(1 << Level2DElement::kHitBoxLayer));

    // A 2D character of the level carries its own screen.
    Ref<Z::GameObject> screen = m_hScreenObject;
    // Extra player 12 is asked for first and 16 stands in for it. Whatever the child search
    // returns replaces the screen set in the inspector, so a character without that child can
    // leave the level with no screen, and SetUpPresentation is then skipped.
    Ref<GameSessionState> session = GetSession();
    Ref<Character> character = session != nullptr ? session->GetExtraPlayer(12) : nullptr;
    if (character == nullptr && session != nullptr)
        character = session->GetExtraPlayer(16);
    if (character != nullptr && character->GetPivotObject() != nullptr)
    {
        screen = SceneUtil::FindChildByName(character->GetPivotObject(), rt::NewString(kScreenChildName), true);
        if (Ref<Z::Renderer> r = character->GetPivotObject()->GetComponentInChildren<Z::Renderer>(true); r != nullptr)
            m_hTwoDCharacterMaterial = r->get_material();
    }
    m_hScreenObject = screen;
    if (screen != nullptr)
        SetUpPresentation(cameraObject);

    // The root carries the UI scale in x and y while depth stays at 1. World positions below it
    // are therefore scaled, which is why PixelsToScreen divides by the root scale again.
    // OnScreenLayout has to repeat this whenever the scale changes.
    const float ui = Metrics()->GetUiScale();
    m_hRoot->m_localScale = Z::Vector3(ui, ui, 1.0f);
    m_hRoot->m_hTransform->set_localScale(m_hRoot->m_localScale);

    Ref<Z::GameObject> content = runner != nullptr ? runner->GetContentRoot() : nullptr;
    // Inactive backgrounds are included in the search, since layers may be saved hidden. Each one
    // is set up and then hidden; SeekBackgrounds later shows the layer that is due.
    m_hFoundBackgrounds = content != nullptr ? content->GetComponentsInChildren<Level2DBackground>(true) : rt::NewArray<Ref<Level2DBackground>>(0);
    for (int32_t i = 0; i < m_hFoundBackgrounds->get_Length(); ++i)
    {
        Ref<Level2DBackground> b = (*m_hFoundBackgrounds)[i];
        b->Init();
        b->GetNode()->m_hGameObject->SetActive(false);
    }
    SortBackgrounds();

    for (int32_t i = 0; i < m_hSpawnRecords->get_Count(); ++i)
        CreateElement(m_hSpawnRecords->get_Item(i));
    // The cues come after the loop because the figure is made by a kind-0 record in it. A level
    // without such a record drops its cues.
    if (m_hPlayer != nullptr)
        for (int32_t i = 0; i < m_hShotCues->get_Count(); ++i)
            m_hPlayer->AddShotCue(m_hShotCues->get_Item(i));

    Level2DElement::ReleasePrefabCache();
    tunables->ResetLevel2DTable();
}

// Builds the element for one record and files it in the lists that Tick and the contact passes
// read. Kinds with bullets of their own add themselves to m_hAllElements before creating the
// bullets and then return, so an owner is updated ahead of its bullets in each frame. The other
// kinds break out of the switch and are added once at the end; adding one in both places would
// update it twice a frame.
void Level2DController::CreateElement(Ref<Level2DSpawnRecord> record)
{
    Ref<Level2DElement> e;
    switch (record->m_iKind)
    {
    case 0:
        // One figure; every later kind-0 record respawns it.
        if (m_hPlayer != nullptr)
        {
            m_hPlayer->AddRespawnRecord(record);
            return;
        }
        m_hPlayer = rt::New<Level2DAvatar>();
        m_hPlayer->Setup(record, m_hRoot, Ref<Level2DController>(this));
        m_hAllElements->Add(m_hPlayer);
        // One pool of kind 14 for each index m, which also becomes the group number of its
        // bullets, and a single burst pool of kind 22. CreatePool may return null, and that null
        // is handed on to the figure.
        for (int32_t m = 0; m < Level2DAvatar::kShotPools; ++m)
            m_hPlayer->SetShotPool(m, CreatePool(m_hPlayer, 14, m));
        m_hPlayer->SetBurstPool(0, CreatePool(m_hPlayer, 22, 0));
        return;
    case 1: case 8: case 11:
    {
        Ref<Level2DPickup> p = rt::New<Level2DPickup>();
        p->Setup(record, m_hRoot, Ref<Level2DController>(this));
        if (record->m_iKind == 8)
        {
            // The alternate look numbers every such pickup 3.
            if (m_bAltTexture)
            {
                p->SetSequenceIndex(3);
                m_iKind8Counter = 1;
            }
            else
            {
                // Takes the running number and then raises it, so consecutive kind-8 records get
                // n, n + 1, n + 2 in record order.
                p->SetSequenceIndex(m_iKind8Counter++);
            }
        }
        m_hPickups->Add(p);
        e = p;
        break;
    }
    case 4: case 6: case 23:
    {
        Ref<Level2DCannon> c = rt::New<Level2DCannon>();
        c->Setup(record, m_hRoot, Ref<Level2DController>(this));
        m_hAllElements->Add(c);
        const bool ship = record->m_iKind == 4;
        const int32_t n = ship ? m_iShipBulletCount : m_iCannonBulletCount;
        // The direction may be authored at any length, so it is normalised, with a zero vector
        // kept as zero. The speed is then cut to whole units: direction (0, 2) with a kind
        // parameter D of 150.9 gives a velocity of (0, 150). Ships pass zero, as their shots
        // follow the ship's heading.
        const Z::Vector2 d = m_vCannonDirection.get_magnitude() > 0.0f ? m_vCannonDirection.get_normalized() : Z::Vector2(0.0f, 0.0f);
        const int32_t vx = ship ? 0 : static_cast<int32_t>(record->m_fKindParamD * d.x);
        const int32_t vy = ship ? 0 : static_cast<int32_t>(record->m_fKindParamD * d.y);
        // The bullets enter m_hHostiles before the cannon does. When the figure or a shot touches
        // both in one frame, the bullet is therefore found first, and both contact passes stop at
        // the first touch.
        c->SetChildren(CreateOwnedBullets(c, ship ? 13 : 12, n, record->m_uSpawnFlag, vx, vy, nullptr, 0.0f));
        m_hHostiles->Add(c);
        return;
    }
    case 7:
    {
        Ref<Level2DBulletRing> ring = rt::New<Level2DBulletRing>();
        ring->Setup(record, m_hRoot, Ref<Level2DController>(this));
        m_hAllElements->Add(ring);
        // The number of bullets comes from kind parameter B, and their directions and radius are
        // read back from the ring, so this has to follow the ring's Setup.
        ring->SetChildren(CreateOwnedBullets(ring, 9, record->m_iKindParamB, 0u, 0, 0, ring->m_aBulletDirections, ring->GetRingRadius()));
        m_hHostiles->Add(ring);
        return;
    }
    case 16:
    {
        Ref<Level2DHeartBoss> boss = rt::New<Level2DHeartBoss>();
        boss->Setup(record, m_hRoot, Ref<Level2DController>(this));
        m_hBoss = boss;
        m_hAllElements->Add(boss);
        for (int32_t m = 0; m < Level2DHeartBoss::kGroups; ++m)
            boss->SetVolleyGroup(m, CreatePool(boss, 20, m, true));
        // One satellite per direction of the first row.
        const int32_t satellites = std::min(Level2DHeartBoss::kGroupSize, 2 * boss->GetFanCount());
        // A fan count of 3 asks for 6 satellites unless the group size is smaller. The test skips
        // the call for a boss without a fan, because CreateOwnedBullets logs an error for any
        // count below one.
        if (satellites > 0)
            boss->SetChildren(CreateOwnedBullets(boss, 21, satellites, 0u, 0, 0, boss->GetVolleyRow(0), boss->GetRadius()));
        m_hHostiles->Add(boss);
        return;
    }
    case 12: case 13: case 20:
    case 14: case 22:
    {
        // A bullet record nobody owns: set up like a pooled one, it waits
        // for ever.  Ring and boss bullets need their owner and make none.
        Ref<Level2DBullet> b = rt::New<Level2DBullet>();
        b->Setup(record, m_hRoot, Ref<Level2DController>(this));
        (record->m_iKind == 14 || record->m_iKind == 22 ? m_hPlayerShots : m_hHostiles)->Add(b);
        e = b;
        break;
    }
    case 2: case 3: case 10: case 15: case 17:
        e = rt::New<Level2DStandardElement>();
        e->Setup(record, m_hRoot, Ref<Level2DController>(this));
        m_hHostiles->Add(e);
        break;
    default:
        // Loose ring and satellite bullets need their owner; kinds 5, 18,
        // 19 and above 23 are never elements.
        return;
    }
    m_hAllElements->Add(e);
}

// Builds a pool of waiting bullets at set-up, so firing takes one that exists instead of creating
// it. The hostile flag picks the contact list: hostile bullets are tested against the figure and
// its shots, the others against the hostiles. Unlike CreateOwnedBullets, which returns an empty
// list, a missing prefab gives null here, so whoever receives the pool has to allow for that.
Ref<List<Ref<Level2DBullet>>> Level2DController::CreatePool(Ref<Level2DElement> owner, int32_t kind, int32_t group, bool hostile)
{
    // A bundle without the kind's prefab gets no pool (the figure then fires
    // nothing of it), said once per pool rather than failing mid-set-up.
    if (Level2DElement::PrefabOf(kind) == nullptr)
    {
        Z::Debug::LogError(rt::NewString(("2D level: no prefab for bullet kind " + std::to_string(kind) + ", so pool " + std::to_string(group) +
                                          " of it is left out")
                                             .c_str()));
        return nullptr;
    }
    Ref<List<Ref<Level2DBullet>>> pool = rt::New<List<Ref<Level2DBullet>>>(Level2DAvatar::kPoolSize);
    for (int32_t i = 0; i < Level2DAvatar::kPoolSize; ++i)
    {
        Ref<Level2DSpawnRecord> r = rt::New<Level2DSpawnRecord>();
        r->m_iKind = kind;
        // The waiting mark stands in place of a real hit time, and -1 means no leave time, so the
        // record itself schedules nothing for the bullet.
        r->m_fHitTime = Level2DBullet::kWaiting;
        r->m_fLeaveTime = -1.0f;
        Ref<Level2DBullet> b = rt::New<Level2DBullet>();
        // Setup is given no owner, so anything it needs to know of the owner, group or slot has to
        // be bound beforehand.
        b->Bind(owner, group, i);
        b->Setup(r, m_hRoot, Ref<Level2DController>(this));
        pool->Add(b);
        (hostile ? m_hHostiles : m_hPlayerShots)->Add(b);
        m_hAllElements->Add(b);
    }
    return pool;
}

// Makes the bullets that belong to one element and returns them as its children. The list is not
// null on any path, only empty when the count is below one or the prefab is missing, so the owner
// can count it without a test. The flag and velocity are the same for the whole batch; places and
// radius are used for bullets that sit on a circle.
Ref<List<Ref<Level2DElement>>> Level2DController::CreateOwnedBullets(Ref<Level2DStandardElement> owner, int32_t kind, int32_t count, uint32_t flag,
                                                                    int32_t vx, int32_t vy, Ref<rt::Array<Z::Vector3>> places, float radius)
{
    Ref<List<Ref<Level2DElement>>> list = rt::New<List<Ref<Level2DElement>>>(count > 0 ? count : 0);
    // Level data asking for no bullets would leave the owner with nothing
    // to fire or carry: said at set-up, and the owner runs without them.
    if (count < 1)
    {
        Z::Debug::LogError(rt::NewString(("2D level: element of kind " + std::to_string(owner->GetKind()) + " asks for " + std::to_string(count) +
                                          " bullets of kind " + std::to_string(kind) + "; it runs without them")
                                             .c_str()));
        return list;
    }
    if (Level2DElement::PrefabOf(kind) == nullptr)
    {
        Z::Debug::LogError(rt::NewString(("2D level: no prefab for bullet kind " + std::to_string(kind) + ", so the element of kind " +
                                          std::to_string(owner->GetKind()) + " runs without its bullets")
                                             .c_str()));
        return list;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Level2DSpawnRecord> r = rt::New<Level2DSpawnRecord>();
        r->m_iKind = kind;
        r->m_fHitTime = Level2DBullet::kWaiting;
        r->m_fLeaveTime = -1.0f;
        r->m_uSpawnFlag = flag;
        r->m_iVelocityX = vx;
        r->m_iVelocityY = vy;
        // A ring's bullets and the satellites sit on a circle, each at its
        // own index.
        const bool placed = places != nullptr && i < places->get_Length();
        // The place gives only a direction: with radius 100, an entry of (0, 5, 0) becomes
        // position (0, 100), cut to whole units. With 8 bullets and 6 places, bullets 6 and 7 get
        // no position here and are bound with index -1.
        if (placed)
        {
            const Z::Vector3 d = (*places)[i].get_normalized();
            r->m_iPositionX = static_cast<int32_t>(radius * d.x);
            r->m_iPositionY = static_cast<int32_t>(radius * d.y);
        }
        Ref<Level2DBullet> b = rt::New<Level2DBullet>();
        b->Bind(owner, 0, placed ? i : -1);
        b->Setup(r, m_hRoot, Ref<Level2DController>(this));
        list->Add(b);
        m_hHostiles->Add(b);
        m_hAllElements->Add(b);
    }
    return list;
}

void Level2DController::SortBackgrounds()
{
    // Sorts the start frames in place and moves each layer along with its frame. Frames 600, 0,
    // 300 become 0, 300, 600 in one sweep, and a second sweep without swaps ends the loop.
    // SeekBackgrounds and StepBackgrounds search from the back and take the first due entry, so
    // they depend on this ascending order.
    Ref<rt::Array<int32_t>> frames = m_aBackgroundFrames;
    Ref<rt::Array<Ref<Level2DBackground>>> layers = m_aBackgroundLayers;
    const int32_t n = frames->get_Length();
    // Neighbour swaps on a strictly smaller later frame: equal frames keep their order.
    for (bool swapped = true; swapped;)
    {
        swapped = false;
        for (int32_t i = 0; i + 1 < n; ++i)
        {
            if ((*frames)[i + 1] < (*frames)[i])
            {
                std::swap((*frames)[i], (*frames)[i + 1]);
                // The layer array may be shorter than the frame array; a pair of layers is swapped
                // when both exist, and the frames are swapped either way.
                if (i + 1 < layers->get_Length())
                {
                    Ref<Level2DBackground> t = (*layers)[i];
                    (*layers)[i] = (*layers)[i + 1];
                    (*layers)[i + 1] = t;
                }
                swapped = true;
            }
        }
    }
}

// --- per frame --------------------------------------------------------------

void Level2DController::Tick(float dt, float t)
{
    // The order in this method matters. The playfield angle and the fade are set before the
    // elements update, hit boxes are measured after everything has moved, and the contact passes
    // come last of these, so they compare positions of the same frame.
    if (Level2DRecord* record = LevelRecord(); record != nullptr)
        s_fPlayfieldAngle = record->m_fPlayfieldAngle;
    s_fImpactThrottle += dt;
    UpdatePresentation();

    Ref<GameSessionState> session = GetSession();
    const bool held = session != nullptr && session->IsFlowHeld();
    const int32_t state = session != nullptr ? session->GetFlowState() : 0;
    // While the flow is held in one of these states the 2D picture is hidden, unless it goes to
    // the texture. State 2 fades it out by the flow value: 0.4 gives 1 - 0.7 = 0.3, and from about
    // 0.57 on it is 0. The other states hide it at once. Otherwise the fade closes a share of the
    // gap to 1; the clamp keeps a long frame from overshooting, as 10 * 0.2 s would give a factor
    // of 2.
    if (!m_bRenderToTexture && held && (state == 2 || state == 3 || state == 4 || state == 6 || state == 7))
        m_fFade = state == 2 ? Z::Mathf::Clamp01(1.0f - 1.75f * session->GetFlowValue()) : 0.0f;
    else
        m_fFade = Z::Mathf::Lerp(m_fFade, 1.0f, Z::Mathf::Clamp01(m_fGlobalFadeSpeed * dt));

    for (int32_t i = 0; i < m_hAllElements->get_Count(); ++i)
        m_hAllElements->get_Item(i)->Update(dt, t);

    // The three lists are rebuilt from nothing each frame, and an element gets its hit box
    // measured just before it is added. The passes may therefore take entries out without harm to
    // the next frame. Pickups are listed by started and not expired instead of by IsTouchable, and
    // may still refuse a touch in their own TouchedBy.
    m_hTouchableHostiles->Clear();
    for (int32_t i = 0; i < m_hHostiles->get_Count(); ++i)
        if (Ref<Level2DElement> e = m_hHostiles->get_Item(i); e->IsTouchable())
        {
            e->UpdateHitBounds();
            m_hTouchableHostiles->Add(e);
        }
    m_hActivePickups->Clear();
    for (int32_t i = 0; i < m_hPickups->get_Count(); ++i)
        if (Ref<Level2DElement> e = m_hPickups->get_Item(i); e->HasStarted() && !e->IsExpired())
        {
            e->UpdateHitBounds();
            m_hActivePickups->Add(e);
        }
    m_hTouchablePlayerShots->Clear();
    for (int32_t i = 0; i < m_hPlayerShots->get_Count(); ++i)
        if (Ref<Level2DElement> e = m_hPlayerShots->get_Item(i); e->IsTouchable())
        {
            e->UpdateHitBounds();
            m_hTouchablePlayerShots->Add(e);
        }
    // The figure is in none of the three contact lists, so its boxes are measured separately
    // before the passes read them.
    if (m_hPlayer != nullptr)
        m_hPlayer->UpdateHitBounds();
    // Contacts wait until the picture is practically opaque, so nothing can hit the figure while
    // it is still fading in. With the default speed of 10 and 60 frames a second, a fade from 0
    // closes a sixth of the gap per frame and passes 0.999 after about 38 frames. The test for the
    // figure also covers the passes, which use it without testing.
    if (!held && m_fFade > 0.999f && m_hPlayer != nullptr)
        RunContactPasses();

    StepBackgrounds(dt, t);
    m_fRumbleTimer += dt;
}

void Level2DController::TickLate(float dt, float t)
{
    // The smoothed position closes 4 * dt of the gap per frame, about a fifteenth at 60 frames a
    // second. Without a figure the target is the centre, so the follow drifts back there.
    const Z::Vector3 figure = GetFigureScreenPosition();
    m_vSmoothedFigurePosition = Z::Vector2(Z::Mathf::Lerp(m_vSmoothedFigurePosition.x, figure.x, Z::Mathf::Clamp01(4.0f * dt)),
                                           Z::Mathf::Lerp(m_vSmoothedFigurePosition.y, figure.y, Z::Mathf::Clamp01(4.0f * dt)));
    if (Level2DRecord* record = LevelRecord(); record != nullptr)
    {
        const float x = m_vSmoothedFigurePosition.x, y = m_vSmoothedFigurePosition.y;
        // Screen positions run to 0.5 at the edges, so doubling brings them to the 0..1 range of
        // the curve. The curve sees the magnitude and the sign is put back afterwards: x = -0.25
        // on the linear default gives 0.5 * 0.5 * -1 = -0.25, the position unchanged.
        const float ex = m_hFollowX->Evaluate(std::fabs(2.0f * x)) * 0.5f * (x < 0.0f ? -1.0f : 1.0f);
        const float ey = m_hFollowY->Evaluate(std::fabs(2.0f * y)) * 0.5f * (y < 0.0f ? -1.0f : 1.0f);
        const float s = record->m_fFollowStrength;
        // The follow is added to what the record already holds and does not replace it.
        record->m_fFollowX += s * ex * record->m_fFollowWeightX;
        record->m_fFollowY += s * ey * record->m_fFollowWeightY;
        // The camera takes the vertical part as its first argument and the horizontal part as its
        // second.
        if (m_hRunner != nullptr && m_hRunner->GetGameCamera() != nullptr)
            m_hRunner->GetGameCamera()->SetFollow2D(s * ey * record->m_fCameraWeightY, s * ex * record->m_fCameraWeightX);
    }
    // Before the start frame, or with none scheduled, the keyword is switched off. This runs each
    // frame but costs little, because SetEffectKeyword returns early when the state has not
    // changed. A seek clears m_bEffectStarted again.
    if (m_iEffectStartFrame == -1 || FrameTime::ToFrames(t) < m_iEffectStartFrame)
    {
        SetEffectKeyword(false);
        return;
    }
    m_bEffectStarted = true;
}

// --- contacts -----------------------------------------------------------------

namespace
{
// Closed intervals on all three axes, as the engine's bounds test; inline,
// since the shot pass makes it for every shot and hostile each frame.
inline bool Overlap(const Z::Bounds& a, const Z::Bounds& b)
{
    // Two boxes overlap when their centres are no further apart than the sum of their half sizes.
    // Edges that just meet count: centres 10 apart with half sizes 4 and 6 overlap.
    return std::fabs(a.m_Center.x - b.m_Center.x) <= a.m_Extents.x + b.m_Extents.x &&
           std::fabs(a.m_Center.y - b.m_Center.y) <= a.m_Extents.y + b.m_Extents.y &&
           std::fabs(a.m_Center.z - b.m_Center.z) <= a.m_Extents.z + b.m_Extents.z;
}

// A box of no size is a hit box the engine could not measure (a marker whose
// renderer is not in the scene reads as a point at the origin): it covers
// nothing, or every such pair would touch wherever the elements stand.
inline bool IsUnmeasured(const Z::Bounds& b)
{
    return b.m_Extents.x == 0.0f && b.m_Extents.y == 0.0f && b.m_Extents.z == 0.0f;
}

// The overall bounds are compared first, which rejects most pairs cheaply, and then each hit box
// of one element against those of the other. Both elements must have had UpdateHitBounds in this
// frame, or the answer belongs to an older position.
bool PairTouches(Level2DElement* a, Level2DElement* b)
{
    if (!Overlap(a->m_Bounds, b->m_Bounds))
        return false;
    List<Z::Bounds>* ha = a->m_hHitBounds.Get();
    List<Z::Bounds>* hb = b->m_hHitBounds.Get();
    const int32_t na = ha->get_Count(), nb = hb->get_Count();
    for (int32_t i = 0; i < na; ++i)
    {
        const Z::Bounds& x = ha->get_Item(i);
        if (IsUnmeasured(x))
            continue;
        for (int32_t j = 0; j < nb; ++j)
            if (const Z::Bounds& y = hb->get_Item(j); !IsUnmeasured(y) && Overlap(x, y))
                return true;
    }
    return false;
}
}  // namespace

bool Level2DController::Touches(Ref<Level2DElement> a, Ref<Level2DElement> b)
{
    return PairTouches(a.Get(), b.Get());
}

void Level2DController::RunContactPasses()
{
    // The figure's own contacts come before its shots, so a hostile that touches the figure still
    // hits it in the frame in which a shot would end it.
    PickupPass();
    HostilePass();
    if (m_hHazardEffects->get_Count() > 0)
        HazardPass();
    // The hostile boxes are gathered once for all shots. ShotPassOverGathered keeps the array in
    // step with the list when it removes a hostile, so no second gathering is needed between
    // shots.
    GatherHostileBounds();
    List<Ref<Level2DElement>>* shots = m_hTouchablePlayerShots.Get();
    for (int32_t i = 0; i < shots->get_Count(); ++i)
        ShotPassOverGathered(shots->get_Item(i).Get());
}

void Level2DController::PickupPass()
{
    // Lets the figure take at most one pickup per frame: the first accepted touch returns. Taking
    // one needs both an overlapping pair of boxes and the pickup's own consent through TouchedBy,
    // and only then is the figure told the kind.
    Ref<Level2DAvatar> f = m_hPlayer;
    if (!f->IsTouchable())
        return;
    Ref<List<Z::Bounds>> fh = f->GetHitBounds();
    for (int32_t p = 0; p < m_hActivePickups->get_Count(); ++p)
    {
        Ref<Level2DElement> pickup = m_hActivePickups->get_Item(p);
        Ref<List<Z::Bounds>> ph = pickup->GetHitBounds();
        for (int32_t i = 0; i < ph->get_Count(); ++i)
            for (int32_t j = 0; j < fh->get_Count(); ++j)
            {
                // A pickup refusing this pair is asked again for the next.
                if (!ph->get_Item(i).Intersects(fh->get_Item(j)) || !pickup->TouchedBy(Ref<Level2DElement>(f)))
                    continue;
                f->OnPickupTouched(pickup->GetKind());
                // A pickup that ended through the touch leaves the active list at once instead of
                // at the next Tick. The return right after it keeps the removal from upsetting the
                // loop index.
                if (!pickup->HasStarted() || pickup->IsExpired())
                    m_hActivePickups->RemoveAt(p);
                return;
            }
    }
}

void Level2DController::HostilePass()
{
    // The first hostile that really touches the figure ends the pass, so there is at most one hit
    // per frame and no near miss is counted in a frame with a hit. Bullets of kind 13 whose bounds
    // are clear of the figure's are remembered on the way as near-miss candidates.
    Ref<Level2DAvatar> f = m_hPlayer;
    const Z::Bounds fb = f->GetBounds();
    Ref<Level2DElement> near[2];
    int32_t nearCount = 0;
    // The distance grows with the UI scale because world positions do: at a scale of 1.5 it is
    // 135.
    const float nearDistance = 90.0f * Metrics()->GetUiScale();
    // Near bullets count only while the hint tracker waits for them.
    Ref<HintTracker> hints = Services::GetHints();
    const bool counting = hints != nullptr && hints->IsCountingNearMisses();
    for (int32_t k = 0; k < m_hTouchableHostiles->get_Count(); ++k)
    {
        Ref<Level2DElement> h = m_hTouchableHostiles->get_Item(k);
        if (Overlap(h->m_Bounds, fb))
        {
            if (PairTouches(h.Get(), f.Get()))
            {
                f->TouchedBy(h);
                return;
            }
        }
        else if (h->GetKind() == 13 && counting && nearCount < 2 && (h->GetBounds().m_Center - fb.m_Center).get_magnitude() < nearDistance)
        {
            near[nearCount++] = h;
        }
    }
    // Compares by identity, so a pooled bullet that was counted once stays counted, even when
    // fired again, until a seek clears the list.
    auto hinted = [&](Ref<Level2DElement> e) {
        for (int32_t i = 0; i < m_hHintedBullets->get_Count(); ++i)
            if (m_hHintedBullets->get_Item(i).Get() == e.Get())
                return true;
        return false;
    };
    // A near miss takes two bullets close at the same time, neither of them counted before.
    // Bullets A and B near the figure count once; while they stay near, later frames find them in
    // the list and add nothing. The candidates are the first two in list order, not the nearest
    // two. hints needs no test here, since candidates are gathered only when it exists.
    if (nearCount == 2 && !hinted(near[0]) && !hinted(near[1]))
    {
        ++m_iNearMisses;
        hints->CountNearMiss();
        m_hHintedBullets->Add(near[0]);
        m_hHintedBullets->Add(near[1]);
    }
}

void Level2DController::HazardPass()
{
    // Treats each live effect as a circle around its position and hits the figure when it is well
    // inside. The radius is half the magnitude of the scale, reduced by the full diagonal of the
    // figure's bounds: a magnitude of 500 gives 250, a figure with half sizes (3, 4, 0) has a
    // diagonal of 10, so the distance must be below 240.
    Ref<Level2DAvatar> f = m_hPlayer;
    m_hExpiredEffects->Clear();
    // An effect is dangerous up to this progress. Past it, or once dead, it is dropped from the
    // list; without a kind-20 config the limit is 1.
    const float limit = m_hConfigOfKind20 != nullptr ? m_hConfigOfKind20->m_fHazardProgressLimit : 1.0f;
    for (int32_t i = 0; i < m_hHazardEffects->get_Count(); ++i)
    {
        Effect2DHandle h = m_hHazardEffects->get_Item(i);
        if (h.IsAlive() && h.GetProgress() <= limit)
        {
            const float r = h.GetScale().get_magnitude() * 0.5f;
            const Z::Vector2 c = h.GetPosition();
            const float d = (Z::Vector3(c.x, c.y, 0.0f) - f->GetPosition()).get_magnitude();
            const float s = (f->GetBounds().m_Extents * 2.0f).get_magnitude();
            if (d < r - s)
            {
                f->CheckHit();
                // One hit a frame is enough. Effects after this one are not looked at now, so
                // those that have ended are dropped in a later pass.
                break;
            }
        }
        else
        {
            m_hExpiredEffects->Add(h);
        }
    }
    // Removal waits until the walk over m_hHazardEffects is over, because taking entries out
    // during it would skip neighbours. Slot and serial must both match, so an effect with another
    // serial in the same slot is kept.
    for (int32_t i = 0; i < m_hExpiredEffects->get_Count(); ++i)
    {
        const Effect2DHandle gone = m_hExpiredEffects->get_Item(i);
        for (int32_t j = 0; j < m_hHazardEffects->get_Count(); ++j)
            if (m_hHazardEffects->get_Item(j).m_iSlot == gone.m_iSlot && m_hHazardEffects->get_Item(j).m_iSerial == gone.m_iSerial)
            {
                m_hHazardEffects->RemoveAt(j);
                break;
            }
    }
}

void Level2DController::GatherHostileBounds()
{
    // Writes six floats per touchable hostile, the low corner and then the high corner, in the
    // order of m_hTouchableHostiles, so entry k starts at 6 * k. A centre of 10 with a half size
    // of 4 is stored as 6 and 14. ShotPassOverGathered relies on this layout and order.
    const int32_t n = m_hTouchableHostiles->get_Count();
    // Growing goes straight to the full hostile count, so a rising number of touchable ones does
    // not allocate again: 40 touchable out of 120 hostiles makes room for 720 floats. The null
    // test ensures that an array exists even with no hostile touchable, since its data is taken
    // below.
    if (m_aHostileBoxes == nullptr || m_aHostileBoxes->get_Length() < 6 * n)
        m_aHostileBoxes = rt::NewArray<float>(6 * (n > m_hHostiles->get_Count() ? n : m_hHostiles->get_Count()));
    float* out = m_aHostileBoxes->data();
    for (int32_t k = 0; k < n; ++k, out += 6)
    {
        const Z::Bounds& b = m_hTouchableHostiles->get_Item(k)->m_Bounds;
        out[0] = b.m_Center.x - b.m_Extents.x, out[1] = b.m_Center.y - b.m_Extents.y, out[2] = b.m_Center.z - b.m_Extents.z;
        out[3] = b.m_Center.x + b.m_Extents.x, out[4] = b.m_Center.y + b.m_Extents.y, out[5] = b.m_Center.z + b.m_Extents.z;
    }
}

// For a single shot outside the common pass: it gathers the boxes afresh, because the touchable
// list may have changed since the last gathering.
void Level2DController::ShotPass(Ref<Level2DElement> shot)
{
    GatherHostileBounds();
    ShotPassOverGathered(shot.Get());
}

void Level2DController::ShotPassOverGathered(Level2DElement* shot)
{
    // Lets one shot hit at most one hostile, the first touching one in list order. The box array
    // must match the list entry for entry, so GatherHostileBounds has to run after any other
    // change to the list.
    List<Ref<Level2DElement>>* hostiles = m_hTouchableHostiles.Get();
    float* boxes = m_aHostileBoxes->data();
    const Z::Bounds& sb = shot->m_Bounds;
    const float lx = sb.m_Center.x - sb.m_Extents.x, ly = sb.m_Center.y - sb.m_Extents.y, lz = sb.m_Center.z - sb.m_Extents.z;
    const float hx = sb.m_Center.x + sb.m_Extents.x, hy = sb.m_Center.y + sb.m_Extents.y, hz = sb.m_Center.z + sb.m_Extents.z;
    const int32_t n = hostiles->get_Count();
    for (int32_t k = 0; k < n; ++k)
    {
        const float* b = boxes + 6 * k;
        // The stored corners reject most hostiles with plain float comparisons, and PairTouches
        // then decides on the actual hit boxes. Touching edges pass here as well, in line with
        // Overlap.
        if (lx > b[3] || b[0] > hx || ly > b[4] || b[1] > hy || lz > b[5] || b[2] > hz || !PairTouches(shot, hostiles->get_Item(k).Get()))
            continue;
        // A handle of its own is needed because the RemoveAt below takes the entry out of the
        // list.
        Ref<Level2DElement> h = hostiles->get_Item(k);
        shot->TouchedBy(h);
        h->TouchedBy(Ref<Level2DElement>(shot));
        // Later shots of this frame no longer see a hostile this one ended.
        if (!h->IsTouchable())
        {
            hostiles->RemoveAt(k);
            // Closes the gap so that the array follows the list again. With 3 hostiles and k = 1,
            // floats 12 to 17 move to 6 to 11, and the former third hostile is now entry 1 in
            // both.
            for (int32_t j = 6 * k; j + 6 < 6 * n; ++j)
                boxes[j] = boxes[j + 6];
        }
        return;
    }
}

// --- seek, reset, pause, teardown -----------------------------------------------

void Level2DController::OnSeekCompleted()
{
    // Puts the whole mode at the session's level time after a jump. Elements are placed first,
    // then the backgrounds, and after that the state that describes the recent past is cleared, so
    // nothing from before the jump affects the frames that follow.
    LevelActor::OnSeekCompleted();
    StartPresentation();
    Ref<GameSessionState> session = GetSession();
    const float t = session != nullptr ? session->GetLevelTime() : 0.0f;
    if (m_bRenderToTexture)
        m_fFade = 1.0f;
    for (int32_t i = 0; i < m_hAllElements->get_Count(); ++i)
        m_hAllElements->get_Item(i)->SeekTo(t);
    SeekBackgrounds(t);
    // A ring stands before its bullets in m_hAllElements, so their SeekTo runs later than the
    // ring's. The rings therefore get this second pass, once the bullets have been through theirs.
    for (int32_t i = 0; i < m_hHostiles->get_Count(); ++i)
        if (Ref<Level2DElement> h = m_hHostiles->get_Item(i); h->GetKind() == 7)
            rt::Cast<Level2DBulletRing>(h)->SeekBullets(t);
    // Reads as if the last impact were endlessly long ago. Adding a frame time in Tick does not
    // change a float this large, so the value holds until something sets it lower.
    s_fImpactThrottle = std::numeric_limits<float>::max();
    m_hHintedBullets->Clear();
    // Jumps straight to the figure's position; otherwise the camera follow would glide across from
    // where the figure was before the seek.
    m_vSmoothedFigurePosition = Z::Vector2(GetFigureScreenPosition().x, GetFigureScreenPosition().y);
    m_bEffectStarted = false;
}

void Level2DController::OnLevelReset(bool reset)
{
    LevelActor::OnLevelReset(reset);
    for (int32_t i = 0; i < m_hAllElements->get_Count(); ++i)
        m_hAllElements->get_Item(i)->OnLevelReset(reset);
    // The flag goes to the elements either way, but only a real reset clears the playfield angle
    // and gives the camera back. The next OnSeekCompleted starts the presentation again.
    if (reset)
    {
        s_fPlayfieldAngle = 0.0f;
        StopPresentation();
    }
}

void Level2DController::OnPause(bool paused)
{
    // Pausing hides the 2D picture at once, except when it goes to the texture, and unpausing
    // brings it back without a fade-in. The value is pushed to elements and backgrounds right here
    // instead of waiting for the next Tick.
    m_fFade = !paused || m_bRenderToTexture ? 1.0f : 0.0f;
    // The elements take the new fade at once, in their main pose's last colour.
    for (int32_t i = 0; i < m_hAllElements->get_Count(); ++i)
        m_hAllElements->get_Item(i)->ApplyColour(Level2DElement::kMainPhase, 1.0f, 1.0f);
    if (m_hFoundBackgrounds != nullptr)
        for (int32_t i = 0; i < m_hFoundBackgrounds->get_Length(); ++i)
            (*m_hFoundBackgrounds)[i]->SetFade(m_fFade);
}

void Level2DController::OnSessionEvent(int32_t grade, int32_t, int32_t value)
{
    if (m_hPlayer != nullptr)
        m_hPlayer->Shoot(grade, static_cast<float>(value));
}

void Level2DController::OnDestroy()
{
    // The playfield angle is static and outlives this controller, so it is cleared here to keep it
    // from reaching the next level.
    s_fPlayfieldAngle = 0.0f;
    if (m_hRoot != nullptr && m_hRoot->m_hGameObject != nullptr)
        Z::Object::Destroy(m_hRoot->m_hGameObject.Get());
    m_hRoot = nullptr;
    ReleasePresentation();
}

// --- services -----------------------------------------------------------------

float Level2DController::BeatsToSeconds(float beats)
{
    // The beat length is in seconds, so 4 beats of 0.5 s give 2 s. A runner must be set.
    return beats * m_hRunner->m_fBeatLength;
}

Level2DRecord* Level2DController::LevelRecord()
{
    // Points into the level component itself, so the follow values written in TickLate change the
    // level's own record. It is null without a component, and callers have to test for that.
    return m_hLevelComponent != nullptr ? &m_hLevelComponent->m_level2DRecord : nullptr;
}

float Level2DController::GetLevelOffsetX()
{
    const Level2DRecord* record = LevelRecord();
    return record != nullptr ? record->m_fOffsetX : 0.0f;
}

float Level2DController::GetLevelOffsetY()
{
    const Level2DRecord* record = LevelRecord();
    return record != nullptr ? record->m_fOffsetY : 0.0f;
}

float Level2DController::GetLevelAngle()
{
    const Level2DRecord* record = LevelRecord();
    return record != nullptr ? record->m_fAngle : 0.0f;
}

Z::Vector3 Level2DController::GetRootScale()
{
    return m_hRoot != nullptr ? m_hRoot->m_hTransform->get_localScale() : Z::Vector3(1.0f, 1.0f, 1.0f);
}

Z::Vector2 Level2DController::PixelsToScreen(float x, float y)
{
    // Dividing by the scaled reference size makes the result independent of the UI scale: at a
    // scale of 1.5, a world x of 0.75 reference widths gives 0.5. The centre is 0 and the edges
    // are at 0.5 to either side.
    const Z::Vector3 s = GetRootScale();
    return Z::Vector2(x / (s.x * kReferenceWidth), y / (s.y * kReferenceHeight));
}

Z::Vector3 Level2DController::GetFigureScreenPosition()
{
    if (m_hPlayer == nullptr)
        return Z::Vector3(0.0f, 0.0f, 0.01f);
    const Z::Vector3 p = GetFigureWorldPosition();
    const Z::Vector2 s = PixelsToScreen(p.x, p.y);
    return Z::Vector3(s.x, s.y, 0.01f);
}

Z::Vector3 Level2DController::GetFigureLocalPosition()
{
    return m_hPlayer != nullptr ? m_hPlayer->GetLocalPosition() : Z::Vector3(0.0f, 0.0f, 0.0f);
}

Z::Vector3 Level2DController::GetFigureWorldPosition()
{
    return m_hPlayer != nullptr ? m_hPlayer->m_hRootNode->m_hTransform->get_position() : Z::Vector3(0.0f, 0.0f, 0.0f);
}

Z::Vector3 Level2DController::GetBossWorldPosition()
{
    return m_hBoss != nullptr ? m_hBoss->m_hRootNode->m_hTransform->get_position() : Z::Vector3(0.0f, 0.0f, 0.0f);
}

Z::Vector3 Level2DController::WorldToScreen(Ref<Z::Transform> transform)
{
    if (transform == nullptr)
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    const Z::Vector3 p = transform->get_position();
    const Z::Vector2 s = PixelsToScreen(p.x, p.y);
    return Z::Vector3(s.x, s.y, 0.01f);
}

Z::Vector3 Level2DController::GetScreenPixelPosition(Ref<Level2DElement> element)
{
    const Z::Vector3 p = element->m_hRootNode->m_hTransform->get_position();
    const Z::Vector2 s = PixelsToScreen(p.x, p.y);
    Ref<ScreenMetrics> m = Metrics();
    // In y, dividing and multiplying by the screen height cancel out, so the view height alone
    // counts: a screen position of 0.25 with a view height of 1080 gives 270. In x, the screen
    // width is divided by the aspect factor.
    const float screenHeight = static_cast<float>(m->GetScreenHeight());
    const float viewHeight = static_cast<float>(m->GetViewHeight());
    return Z::Vector3(s.x * (static_cast<float>(m->GetScreenWidth()) / m->GetAspectFactor()), s.y * (viewHeight / screenHeight * screenHeight), 0.01f);
}

bool Level2DController::IsFigureInHudCorner()
{
    const Z::Vector3 p = GetFigureScreenPosition();
    // Covers the left fifth and the top quarter of the screen, as the edges are at 0.5. A figure
    // at (-0.35, 0.3) is inside, while one exactly on a limit is not.
    return p.x < -0.3f && p.y > 0.25f;
}

void Level2DController::TriggerRumble(int32_t reactionId, bool force, float x, float y, float z)
{
    // The timer is advanced by Tick and set to zero below. A forced rumble skips the wait but
    // restarts it too, so an ordinary one right after it is dropped.
    if (!force && m_fRumbleTimer < m_fRumbleCooldown)
        return;
    // The distance from the figure is measured in world units and fed to two separate curves, so
    // the two strengths can fade at different rates.
    const float d = (GetFigureWorldPosition() - Z::Vector3(x, y, z)).get_magnitude();
    const float a = Falloff(m_hStrengthFalloff, d);
    const float b = Falloff(m_hHdStrengthFalloff, d);
    if (Ref<ReactionTable> reactions = Services::GetReactions(); reactions != nullptr)
        reactions->TriggerScaled(reactionId, a, b);
    m_fRumbleTimer = 0.0f;
}

float Level2DController::GetFalloffVolume(float volume, Z::Vector3 position)
{
    // A volume of 0.8 at a distance where the curve gives 0.5 plays at 0.4; without a curve it
    // stays 0.8.
    return volume * Falloff(m_hVolumeFalloff, (GetFigureWorldPosition() - position).get_magnitude());
}

void Level2DController::PlaySound(int32_t soundId, bool loop, Ref<Z::Transform> follow, float startTime, float volume, float pitch, float fadeIn,
                                  float fadeOut, float duration, Z::Vector3 position)
{
    // The position serves to scale the volume by its distance from the figure; the channel itself
    // is given a zero vector. Without a factory or sound channels the call does nothing.
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    Ref<SoundChannelManager> channels = factory != nullptr ? factory->GetSoundChannels() : nullptr;
    if (channels == nullptr)
        return;
    channels->PlaySoundEx(soundId, loop, follow, false, startTime, GetFalloffVolume(volume, position), pitch, fadeIn, fadeOut, duration,
                          Z::Vector3(0.0f, 0.0f, 0.0f), 0.0f);
}

void Level2DController::PlaySoundAt(int32_t soundId, float x, float y, float z)
{
    PlaySound(soundId, false, nullptr, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, Z::Vector3(x, y, z));
}

// --- backgrounds ----------------------------------------------------------------

void Level2DController::SeekBackgrounds(float levelTime)
{
    // Shows the layer that belongs to a level time at once, without a transition. All listed
    // layers are hidden first, since a seek may go backwards or cut off a running transition.
    for (int32_t i = 0; i < m_aBackgroundLayers->get_Length(); ++i)
        if (Ref<Level2DBackground> b = (*m_aBackgroundLayers)[i]; b != nullptr && b->GetNode() != nullptr)
            b->GetNode()->m_hGameObject->SetActive(false);
    if (!m_bUseBgTransitions)
        return;
    m_iTargetBackground = -1;
    m_bTransitionRunning = false;
    const int32_t f = FrameTime::ToFrames(levelTime);
    // Searching from the back finds the latest layer already due: with start frames 0, 300 and
    // 600, frame 450 picks index 1. Entries without a layer are passed over.
    for (int32_t k = m_aBackgroundFrames->get_Length() - 1; k >= 0; --k)
    {
        Ref<Level2DBackground> b = k < m_aBackgroundLayers->get_Length() ? (*m_aBackgroundLayers)[k] : nullptr;
        if (f < (*m_aBackgroundFrames)[k] || b == nullptr)
            continue;
        m_iCurrentBackground = k;
        b->GetNode()->m_hGameObject->SetActive(true);
        // A transition cut off by the seek may have left its colour on this layer, so the tint is
        // cleared.
        b->SetTint(Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
        break;
    }
}

void Level2DController::SwitchBackground(int32_t index)
{
    // A running transition calls this every frame of its second half, so a repeat has to do
    // nothing. The current index and the new one must both be valid indices of the layer array.
    if (m_iCurrentBackground == index)
        return;
    if (Ref<Level2DBackground> b = (*m_aBackgroundLayers)[m_iCurrentBackground]; b != nullptr)
        b->GetNode()->m_hGameObject->SetActive(false);
    if (Ref<Level2DBackground> b = (*m_aBackgroundLayers)[index]; b != nullptr)
        b->GetNode()->m_hGameObject->SetActive(true);
    m_iCurrentBackground = index;
}

void Level2DController::StepBackgrounds(float dt, float levelTime)
{
    if (m_hFoundBackgrounds == nullptr)
        return;
    // The shift follows the smoothed figure position, scaled by the record, and is zero without a
    // record.
    const Level2DRecord* record = LevelRecord();
    const float scale = record != nullptr ? record->m_fParallaxScale : 0.0f;
    float ox = m_vSmoothedFigurePosition.x * m_vBgParallax.x * scale;
    float oy = m_vSmoothedFigurePosition.y * m_vBgParallax.y * scale;
    // While the last layer is current, the level's own offset replaces the parallax.
    if (m_aBackgroundLayers->get_Length() == m_iCurrentBackground + 1)
    {
        ox = GetLevelOffsetX();
        oy = GetLevelOffsetY();
    }
    Ref<GameSessionState> session = GetSession();
    const float pulse = session != nullptr && session->m_hRunner != nullptr ? session->GetCurrentBeatPulse() : 0.0f;
    // Hidden backgrounds are stepped as well, so a layer that gets switched on already has the
    // current fade and offset.
    for (int32_t i = 0; i < m_hFoundBackgrounds->get_Length(); ++i)
    {
        Ref<Level2DBackground> b = (*m_hFoundBackgrounds)[i];
        b->SetFade(m_fFade);
        b->SetOffset(ox, oy);
        b->Step(dt, 1.0f, pulse);
    }
    const int32_t n = m_aBackgroundLayers->get_Length();
    // The first half tints the old layer towards the transition colour and the second half takes
    // the tint off the new one, so the switch happens under full colour. With a duration of 1 s,
    // 0.25 s is half tinted, 0.5 s switches and 0.75 s is half tinted again.
    if (m_bTransitionRunning)
    {
        m_fTransitionTime += dt;
        const float d = m_fTransitionDuration;
        const float h = d * 0.5f;
        const Z::Color clear(0.0f, 0.0f, 0.0f, 0.0f);
        Z::Color tint;
        // The switch is repeated here because one long frame can jump over the whole second half.
        // Testing this branch first also ends a transition of zero duration before anything is
        // divided by it.
        if (m_fTransitionTime > d)
        {
            m_bTransitionRunning = false;
            SwitchBackground(m_iTargetBackground);
            tint = clear;
        }
        else if (m_fTransitionTime >= h)
        {
            tint = Z::Color::Lerp(m_TransitionColour, clear, (m_fTransitionTime - h) / h);
            SwitchBackground(m_iTargetBackground);
        }
        else
        {
            tint = Z::Color::Lerp(clear, m_TransitionColour, m_fTransitionTime / h);
        }
        // Reads the current index after a possible switch, so the tint goes to the layer now
        // shown.
        if (m_iCurrentBackground >= 0 && m_iCurrentBackground < n && (*m_aBackgroundLayers)[m_iCurrentBackground] != nullptr)
            (*m_aBackgroundLayers)[m_iCurrentBackground]->SetTint(tint);
        return;
    }
    if (!m_bUseBgTransitions)
        return;
    const int32_t f = FrameTime::ToFrames(levelTime);
    // Looks only at layers after the current one, latest first, so going back takes a seek. If
    // several became due together, the earlier ones are skipped: from layer 0 with start frames 0,
    // 300 and 600, frame 650 goes straight to index 2.
    for (int32_t k = m_aBackgroundFrames->get_Length() - 1; k > m_iCurrentBackground; --k)
    {
        if (f >= (*m_aBackgroundFrames)[k] && k < n && (*m_aBackgroundLayers)[k] != nullptr)
        {
            m_iTargetBackground = k;
            m_fTransitionTime = 0.0f;
            m_bTransitionRunning = true;
            break;
        }
    }
}

// --- the presentation -----------------------------------------------------------

float Level2DController::ScreenHeight()
{
    return static_cast<float>(Metrics()->GetScreenHeight());
}

float Level2DController::GetRenderTextureOrthoSize()
{
    // An orthographic size is half the visible height: 720 at a UI scale of 1.5 gives 1080 and so
    // 540. It uses the UI scale, as the 2D root does, and not the render scale of the texture, so
    // the sharpness of the texture does not change what is in view.
    float h = static_cast<float>(m_iTextureHeight);
    if (m_bScaleTextureWithView)
        h = std::trunc(h * Metrics()->GetUiScale());
    return h * 0.5f;
}

void Level2DController::GetWantedTextureSize(int32_t* width, int32_t* height)
{
    // The authored size times the render scale, cut to whole pixels: 1280 by 720 at 0.75 gives 960
    // by 540. The lower limit keeps a very small scale from asking for an empty texture.
    int32_t w = m_iTextureWidth;
    int32_t h = m_iTextureHeight;
    if (m_bScaleTextureWithView)
    {
        const float r = Metrics()->GetRenderScale();
        w = static_cast<int32_t>(std::trunc(static_cast<float>(w) * r));
        h = static_cast<int32_t>(std::trunc(static_cast<float>(h) * r));
    }
    *width = w < kMinTextureSize ? kMinTextureSize : w;
    *height = h < kMinTextureSize ? kMinTextureSize : h;
}

void Level2DController::SetUpPresentation(Ref<Z::GameObject> cameraObject)
{
    // Prepares the texture, the screen material and the overlay camera, but leaves the 2D camera
    // drawing as before until StartPresentation. The caller must have set m_hScreenObject. If the
    // camera is missing, m_h2DCamera stays null, and the methods below test for that.
    if (!m_bRenderToTexture)
    {
        m_hScreenObject->SetActive(false);
        return;
    }
    if (cameraObject == nullptr)
        return;
    m_hScreenObject->SetActive(true);
    m_h2DCamera = cameraObject->GetComponent<Z::Camera>();
    if (m_h2DCamera == nullptr)
        return;
    // Kept for RestoreCamera; it has to be read before StartPresentation overwrites these
    // settings.
    m_fSavedDepth = m_h2DCamera->get_depth();
    m_SavedBackground = m_h2DCamera->get_backgroundColor();
    m_iSavedClearFlags = m_h2DCamera->get_clearFlags();
    int32_t w = 0;
    int32_t h = 0;
    GetWantedTextureSize(&w, &h);
    m_hRenderTexture = rt::New<Z::RenderTexture>(w, h, 24, kFormatArgb32);
    m_hRenderTexture->set_name(rt::NewString(kTextureName));
    if (Ref<Z::Renderer> r = m_hScreenObject->GetComponent<Z::Renderer>(); r != nullptr)
    {
        m_hScreenMaterial = r->get_material();
        m_hScreenMaterial->set_mainTexture(m_hRenderTexture);
    }
    // Once the 2D camera draws into the texture, UI drawn by it would end up in there too. This
    // second camera sees only the overlay layer, clears nothing and draws straight to the screen.
    // It stays disabled until the presentation starts.
    Ref<Z::GameObject> overlay = rt::New<Z::GameObject>(rt::NewString(kOverlayCameraName));
    m_hOverlayCamera = overlay->AddComponent<Z::Camera>();
    m_hOverlayCamera->set_enabled(false);
    m_hOverlayCamera->set_eventMask(0);
    m_hOverlayCamera->set_depth(2.0f);
    m_hOverlayCamera->set_orthographic(true);
    m_hOverlayCamera->set_orthographicSize(ScreenHeight() * 0.5f);
    m_hOverlayCamera->set_cullingMask(1 << kOverlayLayer);
    m_hOverlayCamera->set_allowHDR(false);
    m_hOverlayCamera->set_allowMSAA(false);
    m_hOverlayCamera->set_useOcclusionCulling(false);
    m_hOverlayCamera->set_clearFlags(kClearNothing);
    overlay->get_transform()->SetSiblingIndex(2);
    m_hUiObject = SceneUtil::FindChildByName(cameraObject, rt::NewString(kUiObjectName), true);
}

void Level2DController::MoveUiRenderers(int32_t layer)
{
    if (m_hUiObject == nullptr)
        return;
    // Inactive objects are left out, so they keep the layer they have.
    Ref<rt::Array<Ref<Z::Renderer>>> renderers = m_hUiObject->GetComponentsInChildren<Z::Renderer>(false);
    for (int32_t i = 0; i < renderers->get_Length(); ++i)
        (*renderers)[i]->get_gameObject()->set_layer(layer);
}

void Level2DController::StartPresentation()
{
    if (!m_bRenderToTexture)
        return;
    // The hook is set before the session may skip the rest, and StopPresentation takes it off in
    // either case. This runs after each seek, and writing the same camera settings again changes
    // nothing.
    SetPostEffectHook(true);
    Ref<GameSessionState> session = GetSession();
    if (session != nullptr && session->SkipsScreenPresentation())
        return;
    if (m_h2DCamera != nullptr)
    {
        m_h2DCamera->set_clearFlags(kClearSolid);
        m_h2DCamera->set_backgroundColor(m_BackgroundColour);
        m_h2DCamera->set_targetTexture(m_hRenderTexture);
        // The low depth makes this camera draw ahead of those with a higher one, so the texture is
        // filled before the screen that shows it is drawn.
        m_h2DCamera->set_depth(-1.0f);
        m_h2DCamera->set_orthographicSize(GetRenderTextureOrthoSize());
    }
    if (m_hOverlayCamera != nullptr)
        m_hOverlayCamera->set_enabled(true);
    if (session != nullptr)
        session->SetScreenPresentation(true);
    MoveUiRenderers(kOverlayLayer);
}

void Level2DController::RestoreCamera()
{
    if (m_h2DCamera == nullptr)
        return;
    // Undoes StartPresentation with the values saved at set-up. The orthographic size is worked
    // out from the present screen height instead, since the screen may have changed in the
    // meantime.
    m_h2DCamera->set_backgroundColor(m_SavedBackground);
    m_h2DCamera->set_clearFlags(m_iSavedClearFlags);
    m_h2DCamera->set_targetTexture(nullptr);
    m_h2DCamera->set_depth(m_fSavedDepth);
    m_h2DCamera->set_orthographicSize(ScreenHeight() * 0.5f);
}

void Level2DController::StopPresentation()
{
    if (!m_bRenderToTexture)
        return;
    // Gives back the camera and the UI layer but keeps the texture and the overlay camera, so a
    // later StartPresentation can use them again. ReleasePresentation is the one that frees them.
    SetPostEffectHook(false);
    RestoreCamera();
    if (m_hOverlayCamera != nullptr && m_h2DCamera != nullptr)
    {
        m_hOverlayCamera->set_enabled(false);
        if (Ref<GameSessionState> session = GetSession(); session != nullptr)
            session->SetScreenPresentation(false);
        MoveUiRenderers(kUiLayer);
    }
}

void Level2DController::UpdatePresentation()
{
    // Follows changes of the render scale: when the wanted size differs from the texture's, a new
    // texture takes its place. Without a texture the presentation is not in use.
    if (m_hRenderTexture == nullptr)
        return;
    if (m_h2DCamera != nullptr)
        m_h2DCamera->set_backgroundColor(m_BackgroundColour);
    int32_t w = 0;
    int32_t h = 0;
    GetWantedTextureSize(&w, &h);
    if (w == m_hRenderTexture->get_width() && h == m_hRenderTexture->get_height())
        return;
    // The old texture is held until the camera and the screen material use the new one and is
    // released last, so neither is left with a released texture.
    Ref<Z::RenderTexture> old = m_hRenderTexture;
    m_hRenderTexture = rt::New<Z::RenderTexture>(w, h, 24, kFormatArgb32);
    m_hRenderTexture->set_name(rt::NewString(kTextureName));
    if (m_h2DCamera != nullptr)
    {
        m_h2DCamera->set_targetTexture(m_hRenderTexture);
        m_h2DCamera->set_orthographicSize(GetRenderTextureOrthoSize());
    }
    if (m_hScreenMaterial != nullptr)
        m_hScreenMaterial->set_mainTexture(m_hRenderTexture);
    old->Release();
}

void Level2DController::ReleasePresentation()
{
    // The texture doubles as the mark that there is something to release, so a second call does
    // nothing. The camera is taken off the texture before it is released.
    if (m_hRenderTexture == nullptr)
        return;
    SetPostEffectHook(false);
    RestoreCamera();
    m_hRenderTexture->Release();
    m_hRenderTexture = nullptr;
    if (m_hOverlayCamera != nullptr && m_h2DCamera != nullptr)
    {
        if (Ref<GameSessionState> session = GetSession(); session != nullptr)
            session->SetScreenPresentation(false);
        // The UI goes back to its own layer while m_hUiObject is still set, because
        // MoveUiRenderers does nothing without it.
        MoveUiRenderers(kUiLayer);
        m_hUiObject = nullptr;
        Z::Object::Destroy(m_hOverlayCamera->get_gameObject().Get());
        m_hOverlayCamera = nullptr;
    }
}

void Level2DController::OnScreenLayout()
{
    const float ui = Metrics()->GetUiScale();
    if (m_hRoot != nullptr)
    {
        m_hRoot->m_localScale = Z::Vector3(ui, ui, 1.0f);
        m_hRoot->m_hTransform->set_localScale(m_hRoot->m_localScale);
    }
    // A target texture means that the presentation is running, so the size fitted to the texture
    // applies; otherwise the 2D camera is left alone here.
    if (m_h2DCamera != nullptr && m_h2DCamera->get_targetTexture() != nullptr)
        m_h2DCamera->set_orthographicSize(GetRenderTextureOrthoSize());
    if (m_hOverlayCamera != nullptr)
        m_hOverlayCamera->set_orthographicSize(ScreenHeight() * 0.5f);
}

void Level2DController::SetPostEffectHook(bool on)
{
    // The flag keeps the callback from being added twice, as StartPresentation runs after each
    // seek. The callback is created once and kept, so the one removed is the one that was added.
    if (on == m_bPostEffectHooked)
        return;
    Ref<GameViewEffects> effects;
    if (m_hRunner != nullptr && m_hRunner->GetGameCamera() != nullptr)
        effects = m_hRunner->GetGameCamera()->m_hEffects;
    if (effects != nullptr)
    {
        if (m_hRenderCallback == nullptr)
            m_hRenderCallback = GameViewCallback::Bind<&Level2DController::OnRenderScreen>(Ref<Level2DController>(this));
        if (on)
            effects->add_PreRender(m_hRenderCallback);
        else
            effects->remove_PreRender(m_hRenderCallback);
    }
    m_bPostEffectHooked = on;
}

void Level2DController::OnRenderScreen()
{
    if (m_hScreenMaterial == nullptr)
        return;
    // Runs through the pre-render hook and brings the material up to date with the current texture
    // and offsets. Each offset travels in a colour, x in red and y in green.
    m_hScreenMaterial->set_mainTexture(m_hRenderTexture);
    m_hScreenMaterial->SetColor(rt::NewString(kOffsetAProperty), Z::Color(m_vScreenOffsetA.x, m_vScreenOffsetA.y, 0.0f, 0.0f));
    m_hScreenMaterial->SetColor(rt::NewString(kOffsetBProperty), Z::Color(m_vScreenOffsetB.x, m_vScreenOffsetB.y, 0.0f, 0.0f));
    // The lengths are summed, not the vectors, so opposite offsets do not cancel: (0.1, 0) and
    // (-0.1, 0) give 0.2 and keep the keyword on.
    const bool offset = m_vScreenOffsetA.get_magnitude() + m_vScreenOffsetB.get_magnitude() > 0.001f;
    SetKeyword(&m_iOffsetKeywordState, offset ? 1 : 0, kOffsetKeyword, m_hScreenMaterial);
}

void Level2DController::SetKeyword(int32_t* cached, int32_t state, const char* keyword, Ref<Z::Material> material)
{
    // The cached state avoids a material call in each frame. It describes one material, so another
    // material needs a cache of its own or its change would be skipped.
    if (state == *cached)
        return;
    *cached = state;
    if (state == 1)
        material->EnableKeyword(rt::NewString(keyword));
    else
        material->DisableKeyword(rt::NewString(keyword));
}

void Level2DController::SetEffectKeyword(bool on)
{
    // One cached state covers both materials, each of which may be missing. A material that turns
    // up later is not touched until the state changes.
    const int32_t state = on ? 1 : 0;
    if (state == m_iEffectKeywordState)
        return;
    m_iEffectKeywordState = state;
    Ref<System::String> keyword = rt::NewString(kEffectKeyword);
    if (on)
    {
        if (m_hTwoDCharacterMaterial != nullptr)
            m_hTwoDCharacterMaterial->EnableKeyword(keyword);
        if (m_hScreenMaterial != nullptr)
            m_hScreenMaterial->EnableKeyword(keyword);
    }
    else
    {
        if (m_hScreenMaterial != nullptr)
            m_hScreenMaterial->DisableKeyword(keyword);
        if (m_hTwoDCharacterMaterial != nullptr)
            m_hTwoDCharacterMaterial->DisableKeyword(keyword);
    }
}
}  // namespace Game

void Game::Level2DController::rt_Describe(rt::ClassBuilder<Level2DController>& b)
{
    using T = Level2DController;
    // Marks the runtime state in the second group below as private and not saved with the level.
    // The first group goes without it, since those are the settings a designer edits; each
    // Attribute belongs to the Field just before it.
    constexpr uint32_t n = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&T::Ctor>();
    // The headings and labels the level designer sees.
    Z::WithTexts(b)
        .Field("m_bFirstFlag", &T::m_bFirstFlag)
        .Field("m_bAltTexture", &T::m_bAltTexture)
        .Field("m_vCannonDirection", &T::m_vCannonDirection)
        .Attribute<Z::HeaderAttribute>("Cannon Children")
        .Attribute<InspectorLabelAttribute>("Direction")
        .Field("m_iCannonBulletCount", &T::m_iCannonBulletCount)
        .Attribute<InspectorLabelAttribute>("Max Bullet Count")
        .Field("m_iShipBulletCount", &T::m_iShipBulletCount)
        .Attribute<Z::HeaderAttribute>("Ship Children")
        .Attribute<InspectorLabelAttribute>("Max Bullet Count")
        .Field("m_vBossCannonDirection", &T::m_vBossCannonDirection)
        .Attribute<Z::HeaderAttribute>("Heart Boss")
        .Attribute<InspectorLabelAttribute>("Cannon Direction")
        .Field("m_iBossBulletCount", &T::m_iBossBulletCount)
        .Attribute<InspectorLabelAttribute>("Max Bullet Count")
        .Field("m_fGlobalFadeSpeed", &T::m_fGlobalFadeSpeed)
        .Attribute<Z::HeaderAttribute>("General")
        .Attribute<InspectorLabelAttribute>("Global fade speed")
        .Field("m_fMoveSpeed", &T::m_fMoveSpeed)
        .Attribute<Z::HeaderAttribute>("Fool")
        .Attribute<InspectorLabelAttribute>("Move Speed")
        .Field("m_fMoveLerpStrength", &T::m_fMoveLerpStrength)
        .Attribute<InspectorLabelAttribute>("Move Lerp Strength")
        .Field("m_hAdditiveMoveSpeed", &T::m_hAdditiveMoveSpeed)
        .Attribute<Z::HeaderAttribute>("Fool Attack")
        .Attribute<InspectorLabelAttribute>("Additive Move Speed")
        .Field("m_fInvincibleTime", &T::m_fInvincibleTime)
        .Attribute<InspectorLabelAttribute>("Invincible Time (s)")
        .Field("m_bDirectionalAttack", &T::m_bDirectionalAttack)
        .Attribute<InspectorLabelAttribute>("Directional Attack")
        .Field("m_iHomingAttackFrame", &T::m_iHomingAttackFrame)
        .Attribute<InspectorLabelAttribute>("Homing Attack Frame")
        .Field("m_hFollowX", &T::m_hFollowX)
        .Attribute<InspectorLabelAttribute>("FoolPos Camera Follow X")
        .Field("m_hFollowY", &T::m_hFollowY)
        .Attribute<InspectorLabelAttribute>("FoolPos Camera Follow Y")
        .Field("m_vBgParallax", &T::m_vBgParallax)
        .Attribute<InspectorLabelAttribute>("Level BG Parallax")
        .Field("m_fHidingCutoff", &T::m_fHidingCutoff)
        .Attribute<Z::HeaderAttribute>("Pickups")
        .Attribute<InspectorLabelAttribute>("Collectable while hiding cutoff")
        .Field("m_fSpawningCutoff", &T::m_fSpawningCutoff)
        .Attribute<InspectorLabelAttribute>("Collectable while spawning cutoff")
        .Field("m_fRumbleCooldown", &T::m_fRumbleCooldown)
        .Attribute<Z::HeaderAttribute>("Rumble")
        .Attribute<InspectorLabelAttribute>("Cooldown (s)")
        .Field("m_hStrengthFalloff", &T::m_hStrengthFalloff)
        .Attribute<InspectorLabelAttribute>("Strength falloff by distance (px)")
        .Field("m_hHdStrengthFalloff", &T::m_hHdStrengthFalloff)
        .Attribute<InspectorLabelAttribute>("HD Strength falloff by distance (px)")
        .Field("m_hVolumeFalloff", &T::m_hVolumeFalloff)
        .Attribute<Z::HeaderAttribute>("Sound")
        .Attribute<InspectorLabelAttribute>("Volume falloff by distance (px)")
        .Field("m_hScreenObject", &T::m_hScreenObject)
        .Attribute<Z::HeaderAttribute>("Render To Texture Settings")
        .Field("m_bRenderToTexture", &T::m_bRenderToTexture)
        .Attribute<InspectorLabelAttribute>("Render To Texture Hack")
        .Field("m_iTextureWidth", &T::m_iTextureWidth)
        .Attribute<InspectorLabelAttribute>("Texture Width")
        .Field("m_iTextureHeight", &T::m_iTextureHeight)
        .Attribute<InspectorLabelAttribute>("Texture Height")
        .Field("m_BackgroundColour", &T::m_BackgroundColour)
        .Field("m_vScreenOffsetA", &T::m_vScreenOffsetA)
        .Field("m_vScreenOffsetB", &T::m_vScreenOffsetB)
        .Field("m_bScaleTextureWithView", &T::m_bScaleTextureWithView)
        .Field("m_bUseBgTransitions", &T::m_bUseBgTransitions)
        .Attribute<Z::HeaderAttribute>("Background Settings")
        .Attribute<InspectorLabelAttribute>("Use BG Transitions")
        .Field("m_TransitionColour", &T::m_TransitionColour)
        .Field("m_fTransitionDuration", &T::m_fTransitionDuration)
        .Attribute<Z::HeaderAttribute>("Dissolve")
        .Field("m_aBackgroundFrames", &T::m_aBackgroundFrames)
        .Field("m_aBackgroundLayers", &T::m_aBackgroundLayers)
        .Field("m_iEffectStartFrame", &T::m_iEffectStartFrame)
        .Field("m_hPrefabTable", &T::m_hPrefabTable);
    // State that set-up or the frame loop builds again belongs here with the flags, so that it
    // does not end up in a saved level.
    b.Field("m_hRoot", &T::m_hRoot, n)
        .Field("m_hAllElements", &T::m_hAllElements, n)
        .Field("m_hHostiles", &T::m_hHostiles, n)
        .Field("m_hPlayerShots", &T::m_hPlayerShots, n)
        .Field("m_hPickups", &T::m_hPickups, n)
        .Field("m_hTouchableHostiles", &T::m_hTouchableHostiles, n)
        .Field("m_hActivePickups", &T::m_hActivePickups, n)
        .Field("m_hTouchablePlayerShots", &T::m_hTouchablePlayerShots, n)
        .Field("m_hPlayer", &T::m_hPlayer, n)
        .Field("m_hBoss", &T::m_hBoss, n)
        .Field("m_hSpawnRecords", &T::m_hSpawnRecords, n)
        .Field("m_hShotCues", &T::m_hShotCues, n)
        .Field("m_hFoundBackgrounds", &T::m_hFoundBackgrounds, n)
        .Field("m_fFade", &T::m_fFade, n)
        .Field("m_vSmoothedFigurePosition", &T::m_vSmoothedFigurePosition, n)
        .Field("m_iKind8Counter", &T::m_iKind8Counter, n)
        .Field("m_iCurrentBackground", &T::m_iCurrentBackground, n)
        .Field("m_iTargetBackground", &T::m_iTargetBackground, n)
        .Field("m_bTransitionRunning", &T::m_bTransitionRunning, n)
        .Field("m_fTransitionTime", &T::m_fTransitionTime, n)
        .Field("m_fRumbleTimer", &T::m_fRumbleTimer, n)
        .Field("m_hLevelComponent", &T::m_hLevelComponent, n)
        .Field("m_hTwoDCharacterMaterial", &T::m_hTwoDCharacterMaterial, n)
        .Field("m_hConfigOfKind20", &T::m_hConfigOfKind20, n)
        .Field("m_bEffectStarted", &T::m_bEffectStarted, n)
        .Field("m_h2DCamera", &T::m_h2DCamera, n)
        .Field("m_fSavedDepth", &T::m_fSavedDepth, n)
        .Field("m_SavedBackground", &T::m_SavedBackground, n)
        .Field("m_iSavedClearFlags", &T::m_iSavedClearFlags, n)
        .Field("m_hOverlayCamera", &T::m_hOverlayCamera, n)
        .Field("m_hScreenMaterial", &T::m_hScreenMaterial, n)
        .Field("m_hRenderTexture", &T::m_hRenderTexture, n)
        .Field("m_hUiObject", &T::m_hUiObject, n)
        .Field("m_bPostEffectHooked", &T::m_bPostEffectHooked, n)
        .Field("m_iOffsetKeywordState", &T::m_iOffsetKeywordState, n)
        .Field("m_iEffectKeywordState", &T::m_iEffectKeywordState, n)
        .Field("m_hRenderCallback", &T::m_hRenderCallback, n)
        .Method<&T::OnDestroy>("OnDestroy")
        .Method<&T::OnRenderScreen>("OnRenderScreen");
}

ZERUZ_REGISTER(Game::Level2DController)
