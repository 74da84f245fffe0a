/*
 * Runs the Cerberus fight along the level's timeline: opponents ride in and out or are carried on
 * the boss, while wolves, boss heads and obstacles take hits, flash, burst into debris and score.
 * Init samples the timeline and gathers the targets into lists, each paired with a list of
 * transforms at the same positions, which OnHit searches to turn a struck zone into its target.
 * The per-frame methods age each target's timers and write shader values into property blocks,
 * which reach the renderers in ApplyBlocks. Init must come before the updates and ApplyBlocks
 * because it creates the fade blocks they use unchecked. RestartEncounter puts the run-time state
 * back for a given frame.
 */
#include "game/actors/CerberusEncounterActor.h"

#include <string>

#include "game/actors/ThrowTargetZone.h"
#include "game/scene/Curves.h"
#include "game/input/GameInput.h"
#include "game/actors/TrackRider.h"
#include "game/camera/GameCamera.h"
#include "game/camera/RenderFxSettings.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/services/GameAudioManager.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/PrefabPool.h"
#include "game/services/Services.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.PhysicsModule/Physics.h"

namespace Game
{
namespace Z = ZeruzEngine;
using CerberusTransformList = List<Ref<Z::Transform>>;

// Compares references, not names or positions, and gives the first match. The result is used as a
// position in the target list that runs parallel to the searched one, so the two must be filled in
// step. The list itself must not be null.
int32_t CerberusEncounterActor::IndexOf(Ref<CerberusTransformList> list, Ref<Z::Transform> t)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i).Get() == t.Get())
            return i;
    return -1;
}

namespace
{
// A target's zone: the first throw zone in its children; its points are
// the target's full hit points and its Transform the target's key.
Ref<ThrowTargetZone> CerberusZoneOf(Ref<Z::GameObject> go)
{
    // The true takes in inactive children too, so a target the level starts hidden still gets its
    // zone.
    return go->GetComponentInChildren<ThrowTargetZone>(true);
}
}  // namespace

// FLT_MAX in a timer stands for "has not happened". Adding a frame's dt to it leaves it unchanged
// in float arithmetic, so it can be aged every frame and still stay above the flash time.
void WolfTarget::Ctor()
{
    m_iIndex = -1;
    m_fSinceHit = m_fSinceDeath = m_fSinceWarning = FLT_MAX;
}

// The two lists are parallel: entry j of the second tells whether prop j of the first is one the
// runner lists. They must be added to, removed from and cleared together.
void HeadTarget::Ctor()
{
    m_iIndex = -1;
    m_fSinceHit = FLT_MAX;
    m_hSpawned = rt::New<List<Ref<Z::GameObject>>>(8);
    m_hSpawnedListed = rt::New<List<bool>>(8);
}

// A loop sound of -1 means the obstacle holds none of the shared loop ids, which is what lets
// StartObstacleLoop claim one for it.
void ObstacleTarget::Ctor()
{
    m_iLoopSound = -1;
    m_fSinceHit = m_fSinceDestroyed = FLT_MAX;
}

// Starts with each id at -1, which PlayOnce and StopSound ignore, so the set can be used silently
// before LookUp has run. A null base name makes LookUpSounds fill its array with -1 without asking
// the audio manager.
void WolfSounds::Ctor()
{
    m_iWolfHitSound = m_iWolfKillSound = m_iWolfLoopSound = -1;
    m_hWolfEventSounds = CerberusEncounterActor::LookUpSounds(nullptr, CerberusEncounterActor::kEventSounds);
    m_hWolfDebrisSounds = CerberusEncounterActor::LookUpSounds(nullptr, CerberusEncounterActor::kDebrisSounds);
}

// Called from Init rather than the constructor; it replaces the two arrays instead of refilling
// them, so an array taken from here earlier keeps its old ids.
void WolfSounds::LookUp()
{
    m_iWolfHitSound = CerberusEncounterActor::LookUpSound(kHitName);
    m_iWolfKillSound = CerberusEncounterActor::LookUpSound(kKillName);
    m_iWolfLoopSound = CerberusEncounterActor::LookUpSound(kLoopName);
    m_hWolfEventSounds = CerberusEncounterActor::LookUpSounds(kEventBaseName, CerberusEncounterActor::kEventSounds);
    m_hWolfDebrisSounds = CerberusEncounterActor::LookUpSounds(kDebrisBaseName, CerberusEncounterActor::kDebrisSounds);
}

// Gives -1 without an audio manager or a name, the value the play and stop helpers treat as no
// sound.
int32_t CerberusEncounterActor::LookUpSound(const char* name)
{
    Ref<GameAudioManager> audio = Services::m_hAudio;
    return audio != nullptr && name != nullptr ? audio->GetSoundId(rt::NewString(name)) : -1;
}

Ref<rt::Array<int32_t>> CerberusEncounterActor::LookUpSounds(const char* base, int32_t count)
{
    Ref<rt::Array<int32_t>> ids = rt::NewArray<int32_t>(count);
    // The names are numbered from 1 while the array is indexed from 0: with a base of "X" and a
    // count of 3, entries 0, 1 and 2 come from "X1", "X2" and "X3". The temporary string lives
    // until the call returns, so its c_str stays valid for the lookup.
    for (int32_t k = 0; k < count; ++k)
        (*ids)[k] = base != nullptr ? LookUpSound((std::string(base) + std::to_string(k + 1)).c_str()) : -1;
    return ids;
}

// Picks one entry at random, -1 for a null or empty array. An entry can itself be -1, in which
// case that pick is silent in PlayOnce.
int32_t CerberusEncounterActor::AnyOf(Ref<rt::Array<int32_t>> ids)
{
    const int32_t count = ids != nullptr ? static_cast<int32_t>(ids->get_Length()) : 0;
    // Relies on the integer Range leaving out its upper bound: for a count of 4 the index is 0 to
    // 3.
    return count > 0 ? (*ids)[Z::Random::Range(0, count)] : -1;
}

namespace
{
// Null while there is no object factory, so each caller tests the result before using it.
Ref<SoundChannelManager> CerberusChannels()
{
    Ref<ObjectFactory> factory = Services::m_hObjectFactory;
    return factory != nullptr ? factory->GetSoundChannels() : nullptr;
}
}  // namespace

// A distance above zero also switches on the flag passed after the followed transform; with 0, as
// PlayWolfEvent passes, that flag is off and the distance handed on is 0.
void CerberusEncounterActor::PlayOnce(int32_t id, Ref<Z::Transform> follow, int32_t distance, float pitch)
{
    Ref<SoundChannelManager> channels = CerberusChannels();
    if (channels == nullptr || id < 0)
        return;
    channels->PlaySoundEx(id, false, follow, distance > 0, 0.0f, 1.0f, pitch, 0.0f, 0.0f, 0.0f, Z::Vector3(0.0f, 0.0f, 0.0f), float(distance));
}

// The channel manager is fetched only for a valid id, so a negative id and a missing manager end
// the same way, with nothing done.
void CerberusEncounterActor::StopSound(int32_t id, Ref<Z::Transform> follow)
{
    if (Ref<SoundChannelManager> channels = id >= 0 ? CerberusChannels() : nullptr)
        channels->StopSound(id, follow);
}

// Takes the sound set as an argument instead of reading the actor's own, and picks a fresh random
// event sound on each call.
void CerberusEncounterActor::PlayWolfEvent(Ref<WolfSounds> sounds, Ref<Z::Transform> source)
{
    if (sounds != nullptr)
        PlayOnce(AnyOf(sounds->m_hWolfEventSounds), source, 0, 1.0f);
}

// Gives the obstacle the first loop id not already sounding, so two obstacles don't share one.
// With ids 0 and 1 playing, the next obstacle gets the id in entry 2. UpdateTargets calls this
// every frame for a shown obstacle, and the first test ends it at once when a loop is held.
void CerberusEncounterActor::StartObstacleLoop(Ref<ObstacleTarget> o)
{
    Ref<SoundChannelManager> channels = CerberusChannels();
    if (o->m_iLoopSound != -1 || channels == nullptr || m_hObstacleLoopSounds == nullptr)
        return;
    // With all four playing it keeps none and looks again next frame.
    for (int32_t k = 0; k < static_cast<int32_t>(m_hObstacleLoopSounds->get_Length()); ++k)
    {
        // The channel manager's playing state decides whether an id is taken; the null asks about
        // the id whatever it follows. An id of -1, a name that was not looked up, is passed over.
        const int32_t id = (*m_hObstacleLoopSounds)[k];
        if (id < 0 || channels->IsSoundPlaying(id, nullptr))
            continue;
        channels->PlaySound(id, true, o->m_hNode->m_hTransform, false, 0.0f, 0.0f);
        o->m_iLoopSound = id;
        return;
    }
}

// Lets go of the id only when its sound is really playing. On the other paths m_iLoopSound is left
// as it was, which is why RestartEncounter sets it to -1 itself after this call.
void CerberusEncounterActor::StopObstacleLoop(Ref<ObstacleTarget> o)
{
    Ref<SoundChannelManager> channels = CerberusChannels();
    if (o->m_iLoopSound == -1 || channels == nullptr || !channels->IsSoundPlaying(o->m_iLoopSound, nullptr))
        return;
    channels->StopSound(o->m_iLoopSound, nullptr);
    o->m_iLoopSound = -1;
}

// Sets the defaults that level data can replace, and creates the lists and arrays so later code
// can use them without null checks. The two fade blocks are not among them; InitTimeline makes
// those.
void CerberusEncounterActor::Ctor()
{
    // The windows are frame numbers on the level's timeline and are turned into seconds where they
    // are compared with level time. By default they run in the order ride in (1780 to 2070), first
    // carry (2760 to 3960), ride out (6500 to 6660), second carry (7340 to 8869).
    m_iRideInStart = 1780;
    m_iRideInEnd = 2070;
    m_iRideOutStart = 6500;
    m_iRideOutEnd = 6660;
    m_iCarryAStart = 2760;
    m_iCarryAEnd = 3960;
    m_iCarryBStart = 7340;
    m_iCarryBEnd = 8869;
    m_iHeadHitPoints = 120;
    // Init reads this when it sets the heads' hit points and boxes, so a change has to come before
    // Init to take full effect; afterwards it alters only what OnHit does.
    m_bHeadsTakeHits = true;
    m_cGameViewTint = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_fWarningDuration = 1.0f;
    // By default each dip in the player's loop volume starts ahead of its carry window: 2600
    // before 2760, and 7260 before 7340. Its length comes from its curve, not from a second frame
    // number.
    m_iSoundDipAFrame = 2600;
    m_iSoundDipBFrame = 7260;
    m_iWolfSoundDistance = m_iObstacleSoundDistance = 150;
    m_hWolfSounds = rt::New<WolfSounds>();
    m_hBossEventSounds = LookUpSounds(nullptr, kEventSounds);
    m_hHeadLoopSounds = LookUpSounds(nullptr, 3);
    m_iObstacleHitSound = m_iObstacleDestroySound = -1;
    m_hObstacleLoopSounds = LookUpSounds(nullptr, kObstacleLoops);
    m_hRiderAnchors = rt::New<CerberusTransformList>();
    m_hRideInPose = rt::New<TrackPose>();
    m_hRideOutPose = rt::New<TrackPose>();
    // One flag per opponent slot must exist from the start, since UpdateTimeline and
    // RestartEncounter read and write them by index.
    m_hOpponentReleased = rt::New<List<bool>>();
    for (int32_t k = 0; k < kOpponents; ++k)
        m_hOpponentReleased->Add(false);
    m_hFadeRenderersA = rt::New<List<Ref<Z::Renderer>>>();
    m_hWolves = rt::New<List<Ref<WolfTarget>>>();
    m_hHeads = rt::New<List<Ref<HeadTarget>>>();
    m_hObstacles = rt::New<List<Ref<ObstacleTarget>>>();
    m_hWolfIndex = rt::New<CerberusTransformList>();
    m_hHeadIndex = rt::New<CerberusTransformList>();
    m_hObstacleIndex = rt::New<CerberusTransformList>();
    m_hSideHits = rt::New<CerberusTransformList>();
}

// Adds to the list it is given without clearing it, and searches only beneath the runner's two
// anchors. Without a runner or scene helper the list comes back unchanged.
void CerberusEncounterActor::GatherTagged(LevelObject* owner, const char* tag, Ref<List<Ref<Z::GameObject>>> found)
{
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    Ref<SceneUtil> util = factory != nullptr ? factory->GetSceneUtil() : nullptr;
    Ref<LevelRunner> runner = owner->m_hRunner;
    if (util == nullptr || runner == nullptr)
        return;
    // A runner without its anchors has nothing carried on them.
    for (Ref<Z::GameObject> anchor : {runner->m_hAnchorA, runner->m_hAnchorB})
        if (anchor != nullptr)
            util->FindChildrenWithTag(anchor, rt::NewString(tag), found, true);
}

// Works on the lists it is handed. A wolf and its key are added together at the end, so position i
// in one list belongs to position i in the other; tagged objects without a zone are skipped before
// either is touched.
void CerberusEncounterActor::GatherWolves(LevelObject* owner, Ref<List<Ref<WolfTarget>>> wolves, Ref<CerberusTransformList> index)
{
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    Ref<SceneUtil> util = factory != nullptr ? factory->GetSceneUtil() : nullptr;
    if (util == nullptr)
        return;
    Ref<List<Ref<Z::GameObject>>> found = rt::New<List<Ref<Z::GameObject>>>();
    GatherTagged(owner, kWolfTag, found);
    for (int32_t i = 0; i < found->get_Count(); ++i)
    {
        Ref<Z::GameObject> go = found->get_Item(i);
        Ref<ThrowTargetZone> zone = CerberusZoneOf(go);
        // A wolf nothing can hit is no target.
        if (zone == nullptr)
            continue;
        Ref<WolfTarget> w = rt::New<WolfTarget>();
        // The count before adding is the position the wolf is about to take: the first gets 0, the
        // second 1.
        w->m_iIndex = wolves->get_Count();
        w->m_hNode = util->WrapGameObject(go);
        w->m_hAnimator = go->GetComponentInChildren<Z::Animator>(true);
        // A kill deactivates the wolf's object and a reset activates it again; this keeps the
        // animator's state through that instead of letting it start over.
        if (w->m_hAnimator != nullptr)
            w->m_hAnimator->set_keepAnimatorControllerStateOnDisable(true);
        // The attack collider is the one on the level's named child; any
        // other collider under the wolf (its zone's box above all) must
        // stay as it is, so none is taken without one.
        Ref<Z::GameObject> marked = SceneUtil::FindChildByName(go, rt::NewString(kWolfColliderName), true);
        w->m_hCollider = marked != nullptr ? marked->GetComponent<Z::Collider>() : nullptr;
        // Only the maximum is set here. The current points are filled by ResetWolf, so a restart
        // has to follow before a wolf can take more than one hit.
        w->m_iMaxHitPoints = zone->m_iPoints;
        w->m_hBlock = rt::New<RendererPropertyBlock>();
        // The block is created even when no renderer is found, and takes just the first one,
        // unlike an obstacle's block, which takes several.
        if (Ref<Z::Renderer> renderer = go->GetComponentInChildren<Z::Renderer>(true))
            w->m_hBlock->AddRenderer(renderer);
        wolves->Add(w);
        index->Add(zone->get_transform());
    }
}

// Clears the caller's prefab reference whether or not a pool was made. A pool that already exists
// under the key is kept, and a second call finds a null prefab and does nothing.
void CerberusEncounterActor::RegisterPool(const char* key, Ref<Z::GameObject>* prefab, int32_t count)
{
    if (*prefab != nullptr && !PrefabPool::HasPool(rt::NewString(key)))
        PrefabPool::EnsureLevelPool(rt::NewString(key), *prefab, count);
    *prefab = nullptr;
}

void CerberusEncounterActor::RegisterPools()
{
    LevelActor::OnSetup();
    RegisterPool(kExplosionKey, &m_hExplosionPrefab, kPoolSize);
    RegisterPool(kProjectileKey, &m_hWarningPrefab, kPoolSize);
    RegisterPool(kObstacleExplosionKey, &m_hObstacleDebrisPrefab, kPoolSize);
}

// Returns null when no pool exists for the key, so callers must be ready for a kill or an attack
// without a node. Also used for the wolves' projectiles, not just debris.
Ref<SceneNode> CerberusEncounterActor::SpawnDebris(const char* key, Z::Vector3 at, Z::Vector3 euler)
{
    // A level without the prefab has no debris.
    if (!PrefabPool::HasPool(rt::NewString(key)))
        return nullptr;
    return NodePool::SpawnNode(rt::NewString(key), nullptr, at, Z::Vector3(1.0f, 1.0f, 1.0f), euler);
}

// Debris starts with the player's own motion so that it stays in view as the player races on: a
// speed of 30 facing (0, 0, 1) gives (0, 0, 30). Without a player it stands still.
Z::Vector3 CerberusEncounterActor::DebrisVelocity(LevelObject* owner)
{
    Ref<GameSessionState> session = owner->GetSession();
    Ref<Player> player = rt::Cast<Player>(session != nullptr ? session->GetPlayerByIndex(0) : nullptr);
    if (player == nullptr || player->GetRootNode() == nullptr)
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    return player->GetRootNode()->m_hTransform->get_forward() * player->GetSpeed();
}

// Sets the caller's reference to null even when there is no runner to take the node back. Calling
// it with nothing held is harmless, which lets the resets use it without testing.
void CerberusEncounterActor::DropDebris(LevelObject* owner, Ref<SceneNode>* debris)
{
    if (*debris != nullptr && owner->m_hRunner != nullptr)
        owner->m_hRunner->RemoveTransientNode(*debris);
    *debris = nullptr;
}

// Moves one piece of debris and lets it go once it is older than its life. The caller's reference
// is then null, which is how StepWolf and StepGameViewFade learn that it has ended.
void CerberusEncounterActor::StepDebris(LevelObject* owner, Ref<SceneNode>* debris, Z::Vector3 velocity, float age, float slowest, float dt)
{
    Ref<SceneNode> d = *debris;
    if (d == nullptr)
        return;
    if (age > kDebrisLife)
    {
        DropDebris(owner, debris);
        return;
    }
    TransformState* state = d->m_hTransformState.Get();
    // The speed factor falls by half per second of age down to the given floor. With a floor of
    // 0.7, an age of 0.2 s gives 0.9, and from 0.6 s on it stays at 0.7. The new position is
    // stored in the node's state because the next step starts from there, not from the transform.
    state->m_position = state->m_position + velocity * (dt * Z::Mathf::Clamp(1.0f - 0.5f * age, slowest, 1.0f));
    d->m_hTransform->set_localPosition(state->m_position);
}

// Brings a wolf back to full points with no debris, projectile, flash or tint. Only a wolf marked
// dead is activated, so one the level itself has hidden stays hidden.
void CerberusEncounterActor::ResetWolf(LevelObject* owner, Ref<WolfTarget> w)
{
    // Debris still flying from before goes back to its pool.
    DropDebris(owner, &w->m_hDebris);
    DropDebris(owner, &w->m_hProjectile);
    w->m_iHitPoints = w->m_iMaxHitPoints;
    w->m_fSinceHit = w->m_fSinceDeath = w->m_fSinceWarning = FLT_MAX;
    // A wolf its kill hid shows again, at its full points.
    if (w->m_bDead && w->m_hNode != nullptr)
        w->m_hNode->m_hGameObject->SetActive(true);
    w->m_bDead = false;
    // Off until StepWolf sees the animator in an attack state.
    if (w->m_hCollider != nullptr)
        w->m_hCollider->set_enabled(false);
    Flash(w->m_hBlock, FLT_MAX);
    ClearTint(w->m_hBlock);
}

// Writes 1 for the first kFlashTime seconds after a hit and 0 from then on, with no fade between.
// Passing FLT_MAX switches the flash off. The value waits in the block until ApplyBlocks.
void CerberusEncounterActor::Flash(Ref<RendererPropertyBlock> block, float sinceHit)
{
    if (block != nullptr)
        block->SetFloat(ShaderPropertyIds::Get(kFlashEntry), sinceHit < kFlashTime ? 1.0f : 0.0f);
}

// A colour of all zeros, alpha included, stands for no tint.
void CerberusEncounterActor::ClearTint(Ref<RendererPropertyBlock> block)
{
    if (block != nullptr)
        block->SetColor(ShaderPropertyIds::Get(kTintEntry), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
}

// Hashes the names once so StepWolf can compare integers each frame. A null list of names gives an
// empty list, and then no state counts as an attack.
Ref<List<int32_t>> CerberusEncounterActor::StateHashes(Ref<List<Ref<System::String>>> names)
{
    Ref<List<int32_t>> hashes = rt::New<List<int32_t>>();
    for (int32_t i = 0; names != nullptr && i < names->get_Count(); ++i)
        hashes->Add(Z::Animator::StringToHash(names->get_Item(i).Get()));
    return hashes;
}

// A dead wolf has just its debris stepped; a living one is aged only while active in the scene, so
// a flash pauses while the level hides it.
void CerberusEncounterActor::StepWolf(LevelObject* owner, Ref<WolfTarget> w, float dt, Ref<List<int32_t>> attackStates)
{
    if (w->m_bDead)
    {
        // The death timer stands still once the debris is gone, since nothing reads it after that.
        if (w->m_hDebris == nullptr)
            return;
        w->m_fSinceDeath += dt;
        StepDebris(owner, &w->m_hDebris, w->m_vDebrisVelocity, w->m_fSinceDeath, 0.7f, dt);
    }
    else if (w->m_hNode != nullptr && w->m_hNode->m_hGameObject->get_activeInHierarchy())
    {
        w->m_fSinceHit += dt;
        Flash(w->m_hBlock, w->m_fSinceHit);
        if (w->m_hCollider != nullptr)
        {
            // Without an animator the 0 is only a filler: the loop below tests the animator again,
            // so the filler can't match a hash in the list.
            const int32_t state = w->m_hAnimator != nullptr ? w->m_hAnimator->GetCurrentAnimatorStateInfo(0).get_shortNameHash() : 0;
            bool attacking = false;
            for (int32_t k = 0; w->m_hAnimator != nullptr && attackStates != nullptr && k < attackStates->get_Count(); ++k)
                attacking = attacking || attackStates->get_Item(k) == state;
            // Written every frame both ways, so the collider turns off in the first update after
            // the attack state ends. With no attack states it stays off.
            w->m_hCollider->set_enabled(attacking);
        }
    }
}

namespace
{
// Declared ahead because Init uses it before its definition. The unnamed namespaces in one source
// file are the same namespace, so the later block defines this very function.
Z::Vector2 CerberusCurveWindow(int32_t frame, Ref<Z::AnimationCurve> curve);
}  // namespace

// The base class goes first, as the steps after it read m_hRunner. Sounds and timeline are set up
// before the scene helper is tested, so an actor without that helper still runs its timeline, just
// with no targets.
void CerberusEncounterActor::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    InitTimeline();
    // The window starts at frame 0, so its end is the curve's last key time. The extra 0.1 s gives
    // StepGameViewFade time to write a value past that key: a last key at 0.5 is written up to
    // 0.6, which a 60 Hz step can't jump over.
    m_fGameViewFadeEnd = CerberusCurveWindow(0, m_hGameViewFade).y + 0.1f;
    // The ramp is turned into curves only if that has not been done yet; without a factory the
    // colours stay null and wolves give no colour warning.
    if (m_hWarningRamp != nullptr && m_hWarningColours == nullptr)
        if (Ref<ObjectFactory> f = Services::GetObjectFactory())
            m_hWarningColours = f->GetRampCurve(m_hWarningRamp, 0, 0);
    m_hAttackStateHashes = StateHashes(m_hAttackStateNames);
    m_hWolfSounds->LookUp();
    m_hBossEventSounds = LookUpSounds(kStompReaction, kEventSounds);
    for (int32_t k = 0; k < 3; ++k)
        (*m_hHeadLoopSounds)[k] = LookUpSound(kHeadLoopSoundNames[k]);
    m_iObstacleHitSound = LookUpSound(kObstacleHitSoundName);
    m_iObstacleDestroySound = LookUpSound(kObstacleDestroySoundName);
    m_hObstacleLoopSounds = LookUpSounds(kObstacleLoopSoundName, kObstacleLoops);
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    Ref<SceneUtil> util = factory != nullptr ? factory->GetSceneUtil() : nullptr;
    if (util == nullptr)
        return;
    GatherWolves(this, m_hWolves, m_hWolfIndex);
    // A head the boss lacks is skipped, so a head's position in the list need not be its number:
    // without head 0, head 1 sits at position 0. Code that needs the number has to read m_iIndex.
    for (int32_t k = 0; k < 3 && m_hBoss != nullptr; ++k)
    {
        Ref<Z::GameObject> go = SceneUtil::FindChildByName(m_hBoss->get_gameObject(), rt::NewString(kHeadNames[k]), true);
        if (go == nullptr)
            continue;
        Ref<HeadTarget> h = rt::New<HeadTarget>();
        h->m_iIndex = k;
        h->m_hNode = util->WrapGameObject(go);
        h->m_iMaxHitPoints = m_bHeadsTakeHits ? m_iHeadHitPoints : 0;
        h->m_hBlock = rt::New<RendererPropertyBlock>();
        if (Ref<Z::Renderer> renderer = go->GetComponentInChildren<Z::Renderer>(true))
            h->m_hBlock->AddRenderer(renderer);
        // The head's own box is replaced by a fixed size and centre in its local space, and only
        // when heads can be hit.
        if (Ref<Z::BoxCollider> box = m_bHeadsTakeHits ? go->GetComponent<Z::BoxCollider>() : nullptr)
        {
            box->set_size(Z::Vector3(7.0f, 6.0f, 2.5f));
            box->set_center(Z::Vector3(1.0f, 2.0f, 0.0f));
        }
        m_hHeads->Add(h);
        // A head is keyed by its own transform, whereas wolves and obstacles are keyed by their
        // zone's. OnHit must be given that same transform to find it.
        m_hHeadIndex->Add(go->get_transform());
    }
    Ref<List<Ref<Z::GameObject>>> found = rt::New<List<Ref<Z::GameObject>>>();
    GatherTagged(this, kObstacleTag, found);
    for (int32_t i = 0; i < found->get_Count(); ++i)
    {
        Ref<Z::GameObject> go = found->get_Item(i);
        Ref<ThrowTargetZone> zone = CerberusZoneOf(go);
        if (zone == nullptr)
            continue;
        Ref<ObstacleTarget> o = rt::New<ObstacleTarget>();
        o->m_hNode = util->WrapGameObject(go);
        o->m_iMaxHitPoints = zone->m_iPoints;
        o->m_hBlock = rt::New<RendererPropertyBlock>();
        Ref<List<Ref<Z::Renderer>>> renderers = rt::New<List<Ref<Z::Renderer>>>();
        // The false leaves out renderers on inactive children, so parts hidden at this moment
        // neither flash nor get this block's values.
        go->GetComponentsInChildren<Z::Renderer>(false, renderers.Get());
        o->m_hBlock->AddRenderers(renderers);
        m_hObstacles->Add(o);
        m_hObstacleIndex->Add(zone->get_transform());
        // The runner keeps the record a hit obstacle is pushed through.
        if (runner != nullptr)
            runner->TrackObject(go->get_transform());
    }
}

namespace
{
// A window from a start frame running as long as its curve's last key;
// without a curve it ends where it starts.
Z::Vector2 CerberusCurveWindow(int32_t frame, Ref<Z::AnimationCurve> curve)
{
    // Example: a start at 10 s with a last key at 1.5 gives the window 10 to 11.5. Without keys it
    // is 10 to 10, and a test of the form start <= t < end is then never true.
    const float s = FrameTime::ToSeconds(frame);
    const int32_t keys = curve != nullptr ? curve->get_length() : 0;
    return Z::Vector2(s, keys > 0 ? s + curve->GetKey(keys - 1).get_time() : s);
}

// A missing curve counts as a constant 0.
float CerberusEvaluate(Ref<Z::AnimationCurve> curve, float at)
{
    return curve != nullptr ? curve->Evaluate(at) : 0.0f;
}
}  // namespace

// Does nothing outside the two ride windows. If both contain the time, the ride in wins. The blend
// is worked out once so the opponents move through the ride in step.
void CerberusEncounterActor::RideOpponents(float t)
{
    Ref<TrackPose> pose = m_hRideInPose->Contains(t) ? m_hRideInPose : (m_hRideOutPose->Contains(t) ? m_hRideOutPose : nullptr);
    Ref<GameSessionState> session = GetSession();
    if (pose == nullptr || session == nullptr)
        return;
    const float blend = pose->Progress(t);
    for (int32_t k = 0; k < kOpponents; ++k)
        pose->Place(m_hRunner, session->GetPlayerByIndex(kFirstOpponent + k), kFirstOpponent + k, t, blend);
}

// Samples the rides from the frame settings, so those must hold their final values by now;
// changing them later has no effect on the sampled poses.
void CerberusEncounterActor::InitTimeline()
{
    m_hRideInPose->Sample(m_hRunner, m_iRideInStart, m_iRideInEnd);
    m_hRideOutPose->Sample(m_hRunner, m_iRideOutStart, m_iRideOutEnd);
    if (m_hBoss != nullptr)
    {
        Ref<Z::GameObject> boss = m_hBoss->get_gameObject();
        m_hBossAnimator = boss->GetComponent<Z::Animator>();
        if (m_hBossAnimator != nullptr)
            m_hBossAnimator->set_keepAnimatorControllerStateOnDisable(true);
        m_hRiderAnchors->Clear();
        for (const char* name : kRiderAnchorNames)
        {
            Ref<Z::GameObject> anchor = SceneUtil::FindChildByName(boss, rt::NewString(name), true);
            // A null is added for an anchor that isn't found, so that entry k still belongs to
            // opponent k. Skipping it would move the later opponents onto the wrong anchors.
            m_hRiderAnchors->Add(anchor != nullptr ? anchor->get_transform() : nullptr);
        }
    }
    m_vSoundDipA = CerberusCurveWindow(m_iSoundDipAFrame, m_hSoundDipACurve);
    m_vSoundDipB = CerberusCurveWindow(m_iSoundDipBFrame, m_hSoundDipBCurve);
    // Both blocks are made even when their objects are missing, because UpdateTimeline and
    // ApplyBlocks use them without a null check.
    m_hFadeBlockA = rt::New<RendererPropertyBlock>();
    m_hFadeRenderersA->Clear();
    if (m_hFadeObjectA != nullptr)
    {
        m_hFadeObjectA->GetComponentsInChildren<Z::Renderer>(true, m_hFadeRenderersA.Get());
        for (int32_t i = 0; i < m_hFadeRenderersA->get_Count(); ++i)
            m_hFadeBlockA->AddRenderer(m_hFadeRenderersA->get_Item(i));
    }
    // Unlike the first object, whose renderers are collected from its children as well, this one
    // fades and hides just the renderer on the object itself.
    m_hFadeRendererB = m_hFadeObjectB != nullptr ? m_hFadeObjectB->GetComponent<Z::Renderer>() : nullptr;
    m_hFadeBlockB = rt::New<RendererPropertyBlock>();
    if (m_hFadeRendererB != nullptr)
        m_hFadeBlockB->AddRenderer(m_hFadeRendererB);
}

// Both ends belong to the window: with the defaults, frames 2760 and 3960 are in and 3961 is out.
// UpdateTimeline makes the same inclusive test in seconds.
bool CerberusEncounterActor::InCarryWindow(int32_t frame)
{
    return (m_iCarryAStart <= frame && frame <= m_iCarryAEnd) || (m_iCarryBStart <= frame && frame <= m_iCarryBEnd);
}

// Opponents sit in the session's slots from kFirstOpponent on; empty slots are passed over.
void CerberusEncounterActor::SetOpponentsDriven(bool driven)
{
    Ref<GameSessionState> session = GetSession();
    for (int32_t k = 0; k < kOpponents && session != nullptr; ++k)
        if (Ref<Character> c = session->GetPlayerByIndex(kFirstOpponent + k))
            c->SetExternallyDriven(driven);
}

void CerberusEncounterActor::CarryOpponents(int32_t frame)
{
    PlaceCarried();
    // This curve's keys are in frames of the whole level, not in seconds or time since the window
    // began.
    if (m_hBossAnimator != nullptr && m_hBossParamCurve != nullptr)
        m_hBossAnimator->SetFloat(rt::NewString(kBossParameter), m_hBossParamCurve->Evaluate(static_cast<float>(frame)));
}

// Copies each anchor's world position and rotation instead of parenting the opponents, so it has
// to be repeated every frame to keep them on the moving boss. It stops at the shorter of the
// opponents and the anchors.
void CerberusEncounterActor::PlaceCarried()
{
    Ref<GameSessionState> session = GetSession();
    for (int32_t k = 0; k < kOpponents && session != nullptr && k < m_hRiderAnchors->get_Count(); ++k)
    {
        Ref<Character> c = session->GetPlayerByIndex(kFirstOpponent + k);
        Ref<Z::Transform> anchor = m_hRiderAnchors->get_Item(k);
        if (c == nullptr || anchor == nullptr || c->GetRootNode() == nullptr)
            continue;
        c->GetRootNode()->m_hTransform->SetPositionAndRotation(anchor->get_position(), anchor->get_rotation());
    }
}

void CerberusEncounterActor::SetPlayerLoopVolume(float volume)
{
    Ref<GameSessionState> session = GetSession();
    if (Ref<Character> c = session != nullptr ? session->GetPlayerByIndex(0) : nullptr)
        c->SetRigLoopVolume(volume);
}

// Takes the level time in seconds and ignores the frame step. It decides whether the opponents are
// carried; UpdateTargets then does the placing from the flag set here.
void CerberusEncounterActor::UpdateTimeline(float, float t)
{
    // The fade curves below are read at this whole frame number, while the windows are compared in
    // seconds.
    const int32_t frame = FrameTime::ToFrames(t);
    const bool inA = FrameTime::ToSeconds(m_iCarryAStart) <= t && t <= FrameTime::ToSeconds(m_iCarryAEnd);
    const bool inB = FrameTime::ToSeconds(m_iCarryBStart) <= t && t <= FrameTime::ToSeconds(m_iCarryBEnd);
    if (inA || inB)
    {
        // The flag lets the release below happen once, on the first update outside both windows,
        // while the driven state is set again on each update inside.
        m_bOpponentsCarried = true;
        SetOpponentsDriven(true);
    }
    else if (m_bOpponentsCarried)
    {
        m_bOpponentsCarried = false;
        SetOpponentsDriven(false);
    }
    Ref<GameSessionState> session = GetSession();
    const int32_t releases = m_hOpponentReleaseFrames != nullptr ? m_hOpponentReleaseFrames->get_Length() : 0;
    for (int32_t i = 0; i < releases && i < kOpponents; ++i)
    {
        // Every release that is due and not yet done fires now, so a jump forward in time fires
        // those it passed over in one update. Entries beyond the number of opponents are ignored.
        if (m_hOpponentReleased->get_Item(i) || t < FrameTime::ToSeconds(m_hOpponentReleaseFrames->data()[i]))
            continue;
        // Marked before the character is looked up, so an opponent without a model or effects is
        // not tried again.
        m_hOpponentReleased->set_Item(i, true);
        Ref<Character> c = session != nullptr ? session->GetPlayerByIndex(kFirstOpponent + i) : nullptr;
        Ref<CharacterModel> model = c != nullptr ? c->GetModel() : nullptr;
        if (Ref<CharacterFx> fx = model != nullptr ? model->m_hFx : nullptr)
            fx->End(false, 0.0f);
    }
    const int32_t fade = ShaderPropertyIds::Get(1);
    // This fade has no end: from the second carry on it goes on following its curve. The other
    // object's fade below is written only during the first carry, with the end left out, and its
    // renderer is switched off from that end on.
    if (t >= FrameTime::ToSeconds(m_iCarryBStart))
        m_hFadeBlockA->SetFloat(fade, CerberusEvaluate(m_hFadeCurveA, static_cast<float>(frame)));
    if (FrameTime::ToSeconds(m_iCarryAStart) <= t && t < FrameTime::ToSeconds(m_iCarryAEnd))
        m_hFadeBlockB->SetFloat(fade, CerberusEvaluate(m_hFadeCurveB, static_cast<float>(frame)));
    if (m_bFadeRendererBShown && t >= FrameTime::ToSeconds(m_iCarryAEnd) && m_hFadeRendererB != nullptr)
        m_hFadeRendererB->set_enabled(false);
    // The dip curves are read at the time since their window began, unlike the fades, which use
    // level frames. After a dip the volume is put back to 1 once, guarded by the flag, so it does
    // not overwrite a volume set elsewhere on later frames.
    if (m_vSoundDipA.x <= t && t < m_vSoundDipA.y)
    {
        m_bSoundDipActive = true;
        SetPlayerLoopVolume(CerberusEvaluate(m_hSoundDipACurve, t - m_vSoundDipA.x));
    }
    else if (m_vSoundDipB.x <= t && t < m_vSoundDipB.y)
    {
        m_bSoundDipActive = true;
        SetPlayerLoopVolume(CerberusEvaluate(m_hSoundDipBCurve, t - m_vSoundDipB.x));
    }
    else if (m_bSoundDipActive)
    {
        m_bSoundDipActive = false;
        SetPlayerLoopVolume(1.0f);
    }
}

// Has to run after the frame's updates, since what Flash, ClearTint and the fades wrote is only
// stored in the blocks until here. The two fade blocks must exist, so Init comes first.
void CerberusEncounterActor::ApplyBlocks()
{
    for (int32_t i = 0; i < m_hWolves->get_Count(); ++i)
        if (Ref<RendererPropertyBlock> block = m_hWolves->get_Item(i)->m_hBlock)
            block->Apply();
    for (int32_t i = 0; i < m_hHeads->get_Count(); ++i)
        if (Ref<RendererPropertyBlock> block = m_hHeads->get_Item(i)->m_hBlock)
            block->Apply();
    for (int32_t i = 0; i < m_hObstacles->get_Count(); ++i)
        if (Ref<RendererPropertyBlock> block = m_hObstacles->get_Item(i)->m_hBlock)
            block->Apply();
    m_hFadeBlockA->Apply();
    m_hFadeBlockB->Apply();
}

void CerberusEncounterActor::Restart()
{
    Ref<GameSessionState> session = GetSession();
    // A restart can cut a dip short and leave the volume low. If the dip flag is still set,
    // UpdateTimeline at most writes 1 once more.
    SetPlayerLoopVolume(1.0f);
    if (Ref<Player> player = rt::Cast<Player>(session != nullptr ? session->GetPlayerByIndex(0) : nullptr))
        player->SetRideMode(1);
    RestartEncounter(FrameTime::ToFrames(m_hRunner != nullptr ? m_hRunner->m_fLevelTime : 0.0f));
}

// Takes the frame to restart at, which need not be the beginning: the carry state and the second
// object's visibility are worked out from it.
void CerberusEncounterActor::RestartEncounter(int32_t frame)
{
    if (m_hBossAnimator != nullptr)
        m_hBossAnimator->Play(rt::NewString(kBossStartState), 0, 0.0f);
    m_bOpponentsCarried = InCarryWindow(frame);
    if (m_bOpponentsCarried)
    {
        SetOpponentsDriven(true);
        // Places the opponents at once, so they don't have to wait for the next UpdateTargets to
        // reach the boss.
        CarryOpponents(frame);
    }
    for (int32_t i = 0; i < m_hWolves->get_Count(); ++i)
        ResetWolf(this, m_hWolves->get_Item(i));
    for (int32_t i = 0; i < m_hHeads->get_Count(); ++i)
    {
        Ref<HeadTarget> h = m_hHeads->get_Item(i);
        h->m_iHitPoints = h->m_iMaxHitPoints;
        h->m_fSinceHit = FLT_MAX;
        h->m_hSpawned->Clear();
        h->m_hSpawnedListed->Clear();
        Flash(h->m_hBlock, FLT_MAX);
        ClearTint(h->m_hBlock);
    }
    for (int32_t i = 0; i < m_hObstacles->get_Count(); ++i)
    {
        Ref<ObstacleTarget> o = m_hObstacles->get_Item(i);
        // One its destruction hid shows again.
        if (o->m_bDestroyed && o->m_hNode != nullptr)
            o->m_hNode->m_hGameObject->SetActive(true);
        Flash(o->m_hBlock, FLT_MAX);
        // Its loop stops with it: a loop left playing would hold one of
        // the four ids for good.
        StopObstacleLoop(o);
        o->m_iLoopSound = -1;
        o->m_iHits = 0;
        o->m_iHitPoints = o->m_iMaxHitPoints;
        o->m_fSpeed = 0.0f;
        o->m_fSinceHit = o->m_fSinceDestroyed = FLT_MAX;
        o->m_bDestroyed = false;
        DropDebris(this, &o->m_hDebris);
    }
    // Clearing the flags makes releases before the restart frame fire again: with a release at
    // frame 5000 and a restart at 6000, the next UpdateTimeline ends that opponent's effects.
    for (int32_t k = 0; k < kOpponents; ++k)
        m_hOpponentReleased->set_Item(k, false);
    m_hSideHits->Clear();
    // The end frame itself counts as hidden, matching the test in UpdateTimeline: with the default
    // 3960, frame 3959 shows the renderer and 3960 does not.
    m_bFadeRendererBShown = frame < m_iCarryAEnd;
    if (m_hFadeRendererB != nullptr)
        m_hFadeRendererB->set_enabled(m_bFadeRendererBShown);
}

void CerberusEncounterActor::UpdateRides(float dt, float)
{
    // A hit obstacle speeds up toward 2 per hit it has taken.
    for (int32_t i = 0; i < m_hObstacles->get_Count(); ++i)
    {
        Ref<ObstacleTarget> o = m_hObstacles->get_Item(i);
        if (o->m_bDestroyed || o->m_iHits <= 0 || o->m_hNode == nullptr || !o->m_hNode->m_hGameObject->get_activeInHierarchy())
            continue;
        // Closes a fixed share of the gap to the target speed each frame. With one hit, a target
        // of 2 and a share of 0.1, the speed goes 0, 0.2, 0.38; a second hit raises the target to
        // 4. The speed is an offset per frame, as it is added below without dt.
        o->m_fSpeed = Z::Mathf::Lerp(o->m_fSpeed, kObstacleSpeedPerHit * static_cast<float>(o->m_iHits), kObstacleSpeedRate * dt);
        // The runner places it that much further along its way each frame,
        // never past the push's reach.
        if (Ref<TrackedObject> record = m_hRunner != nullptr ? m_hRunner->GetTrackedObject(o->m_hNode->m_hTransform) : nullptr)
            record->m_fForwardOffset = Z::Mathf::Min(record->m_fForwardOffset + o->m_fSpeed, kObstaclePushReach);
    }
}

// Carries the opponents first, then steps wolves, heads and obstacles. Expects UpdateTimeline to
// have set the carried flag.
void CerberusEncounterActor::UpdateTargets(float dt, float t)
{
    if (m_bOpponentsCarried)
        CarryOpponents(FrameTime::ToFrames(t));
    for (int32_t i = 0; i < m_hWolves->get_Count(); ++i)
    {
        Ref<WolfTarget> w = m_hWolves->get_Item(i);
        // Read before StepWolf, which may let the debris go. The difference between before and
        // after is how StepGameViewFade finds the one frame in which it must clear the view.
        const bool hadDebris = w->m_hDebris != nullptr;
        StepWolf(this, w, dt, m_hAttackStateHashes);
        // A dead wolf no longer goes through StepWolfAttack, so HitWolf has to remove a waiting
        // projectile at the kill.
        if (w->m_bDead)
            StepGameViewFade(this, w, hadDebris, m_cGameViewTint, m_hGameViewFade, m_fGameViewFadeEnd);
        else
            StepWolfAttack(this, w, dt, m_hWarningColours, m_fWarningDelay, m_fWarningDuration);
    }
    for (int32_t i = 0; i < m_hHeads->get_Count(); ++i)
    {
        Ref<HeadTarget> h = m_hHeads->get_Item(i);
        if (h->m_hNode != nullptr && h->m_hNode->m_hGameObject->get_activeInHierarchy())
        {
            h->m_fSinceHit += dt;
            // The head keeps the tint its renderer's own block was given.
            if (h->m_hBlock != nullptr && h->m_hBlock->m_hEntries->get_Count() > 0)
            {
                // Copies the tint now on the head's first renderer into the head's block.
                // Otherwise applying the block would replace a tint that something else had set on
                // the renderer.
                Ref<Z::Renderer> renderer = h->m_hBlock->m_hEntries->get_Item(0).m_hRenderer;
                if (renderer != nullptr && renderer->m_CachedPtr != nullptr)
                {
                    // One scratch block is made on first use and shared by the heads, which avoids
                    // an allocation per head and frame. It is cleared before each read so no
                    // values from the previous head remain.
                    if (m_hScratchBlock == nullptr)
                        m_hScratchBlock = rt::New<Z::MaterialPropertyBlock>();
                    m_hScratchBlock->Clear();
                    renderer->GetPropertyBlock(m_hScratchBlock);
                    const int32_t tint = ShaderPropertyIds::Get(kTintEntry);
                    h->m_hBlock->SetColor(tint, m_hScratchBlock->GetColor(tint));
                }
            }
            Flash(h->m_hBlock, h->m_fSinceHit);
        }
    }
    for (int32_t i = 0; i < m_hObstacles->get_Count(); ++i)
    {
        Ref<ObstacleTarget> o = m_hObstacles->get_Item(i);
        if (o->m_bDestroyed)
        {
            if (o->m_hDebris == nullptr)
                continue;
            // The floor of 0.9 is reached after 0.2 s, so an obstacle's debris keeps more of its
            // speed than a wolf's, which slows to 0.7.
            o->m_fSinceDestroyed += dt;
            StepDebris(this, &o->m_hDebris, o->m_vDebrisVelocity, o->m_fSinceDestroyed, 0.9f, dt);
        }
        else if (o->m_hNode != nullptr && o->m_hNode->m_hGameObject->get_activeInHierarchy())
        {
            o->m_fSinceHit += dt;
            Flash(o->m_hBlock, o->m_fSinceHit);
            StartObstacleLoop(o);
        }
        else
            StopObstacleLoop(o);
    }
}

// Zeroes the offset before anything can fail, so a caller may use it whatever the result;
// HitSideObject depends on that. The transform must not be null.
bool CerberusEncounterActor::ScreenOffset(LevelObject* owner, Ref<Z::Transform> at, Z::Vector2* offset)
{
    *offset = Z::Vector2(0.0f, 0.0f);
    Ref<LevelRunner> runner = owner->m_hRunner;
    // Without a game camera nothing is on screen.
    if (runner == nullptr || runner->GetGameCamera() == nullptr || runner->GetGameCamera()->GetCamera() == nullptr)
        return false;
    return runner->WorldToScreenOffset(offset, at->get_position());
}

// Does nothing unless the session is a GameFlowController. Without a place the offset is ignored
// and the plain event is sent.
void CerberusEncounterActor::ScoreAt(LevelObject* owner, int32_t kind, bool placed, Z::Vector2 offset)
{
    Ref<GameFlowController> flow = rt::Cast<GameFlowController>(owner->GetSession());
    if (flow == nullptr)
        return;
    if (placed)
        flow->SendScoreEventAt(kind, -1, offset.x, offset.y, 0.0f);
    else
        flow->SendScoreEvent(kind, -1);
}

void CerberusEncounterActor::ScoreAtObject(LevelObject* owner, int32_t kind, Ref<Z::Transform> at)
{
    Ref<GameFlowController> flow = rt::Cast<GameFlowController>(owner->GetSession());
    if (flow == nullptr)
        return;
    // The session places it through its own runner's camera.
    Ref<LevelRunner> runner = flow->m_hRunner;
    if (runner != nullptr && runner->GetGameCamera() != nullptr && runner->GetGameCamera()->GetCamera() != nullptr)
        flow->SendScoreEventAtWorld(kind, -1, at, 0.0f, 0.0f, 0.0f);
    else
        flow->SendScoreEvent(kind, -1);
}

// Shared by wolves and obstacles. It only shows, scores and hides; the caller marks the target
// dead, which the resets need in order to show it again. The shake comes even when the kill is off
// screen.
void CerberusEncounterActor::Killed(LevelObject* owner, Ref<SceneNode> node)
{
    Z::Vector2 offset;
    const bool onScreen = ScreenOffset(owner, node->m_hTransform, &offset);
    // The burst shows only where the player sees the kill.
    if (Ref<GameSessionState> session = onScreen ? owner->GetSession() : nullptr)
        session->PlayEffectByIndexAt(kKillEffect, node->m_hTransform, nullptr);
    // Sent before the object is hidden, and placed on screen only if the point was found there;
    // the score itself counts either way.
    ScoreAt(owner, kKillEvent, onScreen, offset);
    node->m_hGameObject->SetActive(false);
    if (Ref<GameSessionState> session = owner->GetSession())
        session->AddCameraShake(false, kKillShake, kKillShakeTime);
}

// True only for the hit that kills. With 30 points and hits of 10, the first two leave 20 and 10
// and return false, the third reaches 0 and returns true, and later ones are turned away by the
// dead flag. OnHit uses this to spawn the pickups once.
bool CerberusEncounterActor::HitWolf(LevelObject* owner, Ref<WolfTarget> w, int32_t damage, Ref<WolfSounds> sounds, int32_t distance)
{
    if (w->m_bDead)
        return false;
    w->m_iHitPoints -= damage;
    if (w->m_iHitPoints > 0)
    {
        w->m_fSinceHit = 0.0f;
        ScoreAtObject(owner, kHitEvent, w->m_hNode->m_hTransform);
        if (sounds != nullptr)
            PlayOnce(sounds->m_iWolfHitSound, w->m_hNode->m_hTransform, distance, Z::Random::Range(0.95f, 1.05f));
        return false;
    }
    Killed(owner, w->m_hNode);
    w->m_bDead = true;
    w->m_fSinceDeath = 0.0f;
    Ref<Z::Transform> at = w->m_hNode->m_hTransform;
    // The debris takes the wolf's place and rotation; the transform can still be read although its
    // object is now inactive.
    w->m_hDebris = SpawnDebris(kExplosionKey, at->get_position(), at->get_rotation().get_eulerAngles());
    w->m_vDebrisVelocity = DebrisVelocity(owner);
    // StepWolf leaves a dead wolf's collider alone, so it has to be switched off here.
    if (w->m_hCollider != nullptr)
        w->m_hCollider->set_enabled(false);
    // Nothing else would move or end the projectile after this point, because StepWolfAttack is
    // skipped for the dead. The warning tint goes with it.
    if (w->m_hProjectile != nullptr)
    {
        DropDebris(owner, &w->m_hProjectile);
        ClearTint(w->m_hBlock);
    }
    if (sounds != nullptr)
    {
        StopSound(sounds->m_iWolfLoopSound, at);
        // The kill's sounds fly with its debris; a level without debris
        // plays them where the wolf was.
        Ref<Z::Transform> from = w->m_hDebris != nullptr ? w->m_hDebris->m_hTransform : at;
        PlayOnce(sounds->m_iWolfKillSound, from, distance, 1.0f);
        PlayOnce(AnyOf(sounds->m_hWolfDebrisSounds), from, distance, 1.0f);
    }
    return true;
}

// Call it after the kill: it hands the runner the wolf's debris velocity, which HitWolf has just
// set. The wolf's node may be hidden by then, as only its position is read.
void CerberusEncounterActor::SpawnKillPickups(LevelObject* owner, Ref<WolfTarget> w, float launchValue)
{
    Ref<GameSessionState> session = owner->GetSession();
    Ref<Character> c = session != nullptr ? session->GetPlayerByIndex(0) : nullptr;
    // Without a player there is no way to throw them along.
    if (owner->m_hRunner == nullptr || c == nullptr || c->GetRootNode() == nullptr || w->m_hNode == nullptr)
        return;
    Ref<Z::Transform> root = c->GetRootNode()->m_hTransform;
    // The pickups line up from the wolf along the player's forward direction, not the wolf's:
    // number 0 at the wolf, number 1 one spacing ahead, number 2 two spacings ahead.
    const Z::Vector3 at = w->m_hNode->m_hTransform->get_position(), ahead = root->get_forward();
    for (int32_t i = 0; i < kKillPickups; ++i)
        owner->m_hRunner->SpawnPickup(&w->m_vDebrisVelocity, at + ahead * (kKillPickupSpacing * static_cast<float>(i)), root->get_rotation(), launchValue);
}

// Each hit flashes the head and scores, as a kill once the points are below 1. A head at zero
// points is not hidden; it gives up its props and its loop sound stops.
void CerberusEncounterActor::HitHead(Ref<HeadTarget> h, int32_t damage)
{
    h->m_iHitPoints -= damage;
    h->m_fSinceHit = 0.0f;
    ScoreAtObject(this, h->m_iHitPoints < 1 ? kKillEvent : kHitEvent, h->m_hNode->m_hTransform);
    if (h->m_iHitPoints > 0)
        return;
    // A dead head lets its props go: the runner's listed ones back through
    // the runner, the others destroyed.
    Ref<List<Ref<Z::GameObject>>> listed = rt::New<List<Ref<Z::GameObject>>>();
    for (int32_t i = 0; i < h->m_hSpawned->get_Count(); ++i)
    {
        Ref<Z::GameObject> prop = h->m_hSpawned->get_Item(i);
        if (h->m_hSpawnedListed->get_Item(i))
            listed->Add(prop);
        else if (prop != nullptr)
            Z::Object::Destroy(prop.Get());
    }
    // Both lists are emptied before the runner is called, so a detach notice arriving through
    // OnPropDetached finds nothing to remove and can't shift entries during the walk. The runner's
    // props wait in a separate list for that reason.
    h->m_hSpawned->Clear();
    h->m_hSpawnedListed->Clear();
    for (int32_t i = 0; i < listed->get_Count() && m_hRunner != nullptr; ++i)
        m_hRunner->DetachProp(listed->get_Item(i));
    // Uses the head's number, not its list position, because the loop sounds are stored by number.
    if (h->m_iIndex >= 0 && h->m_iIndex < static_cast<int32_t>(m_hHeadLoopSounds->get_Length()))
        StopSound((*m_hHeadLoopSounds)[h->m_iIndex], nullptr);
}

// The destroying hit sends the kill score from Killed and skips the flash and hit sound; the other
// hits send the hit score. Once destroyed, an obstacle ignores further hits.
void CerberusEncounterActor::HitObstacle(Ref<ObstacleTarget> o, int32_t damage)
{
    if (o->m_bDestroyed)
        return;
    // UpdateRides takes its target speed from this count, so an obstacle is pushed by the number
    // of hits and not by their damage.
    ++o->m_iHits;
    o->m_iHitPoints -= damage;
    if (o->m_iHitPoints < 1)
    {
        Killed(this, o->m_hNode);
        o->m_bDestroyed = true;
        o->m_fSinceDestroyed = 0.0f;
        // Starts one unit below the obstacle's origin and turned by a random angle about the
        // vertical axis, so repeated bursts don't look alike.
        o->m_hDebris = SpawnDebris(kObstacleExplosionKey, o->m_hNode->m_hTransform->get_position() - Z::Vector3(0.0f, 1.0f, 0.0f),
                                   Z::Vector3(0.0f, Z::Random::Range(0.0f, 360.0f), 0.0f));
        o->m_vDebrisVelocity = DebrisVelocity(this);
        // A destroyed obstacle's loop ends with it.
        StopObstacleLoop(o);
        // Follows the debris when there is some; a level without that prefab plays it at the
        // obstacle's own transform.
        PlayOnce(m_iObstacleDestroySound, o->m_hDebris != nullptr ? o->m_hDebris->m_hTransform : o->m_hNode->m_hTransform,
                 m_iObstacleSoundDistance, 1.0f);
        return;
    }
    o->m_fSinceHit = 0.0f;
    ScoreAtObject(this, kHitEvent, o->m_hNode->m_hTransform);
    PlayOnce(m_iObstacleHitSound, o->m_hNode->m_hTransform, m_iObstacleSoundDistance, 1.0f);
}

// Handles a struck zone that is no known target. It scores only if the name of the zone's
// grandparent contains the side object's name, and once per zone until RestartEncounter clears the
// list.
void CerberusEncounterActor::HitSideObject(Ref<Z::Transform> zone)
{
    Ref<Z::Transform> parent = zone->get_parent();
    Ref<Z::Transform> grandparent = parent != nullptr ? parent->get_parent() : nullptr;
    if (grandparent == nullptr || IndexOf(m_hSideHits, zone) >= 0)
        return;
    Ref<System::String> name = grandparent->get_name();
    if (name == nullptr || rt::ToUtf8(name.Get()).find(kSideObjectName) == std::string::npos)
        return;
    m_hSideHits->Add(zone);
    Z::Vector2 offset;
    // The result is not needed: the event is sent as placed in any case, at offset (0, 0) when
    // there is no camera.
    ScreenOffset(this, zone, &offset);
    ScoreAt(this, kSideEvent, true, offset);
}

// Tries wolves, heads and obstacles in that order, and leaves the rest to HitSideObject. While
// heads take no hits their search is skipped, so a head's zone goes on to the later tests.
void CerberusEncounterActor::OnHit(Ref<Z::Transform> zone, int32_t damage)
{
    if (zone == nullptr)
        return;
    if (const int32_t i = IndexOf(m_hWolfIndex, zone); i >= 0)
    {
        if (HitWolf(this, m_hWolves->get_Item(i), damage, m_hWolfSounds, m_iWolfSoundDistance))
            SpawnKillPickups(this, m_hWolves->get_Item(i), kKillPickupLaunch);
    }
    else if (const int32_t k = m_bHeadsTakeHits ? IndexOf(m_hHeadIndex, zone) : -1; k >= 0)
        HitHead(m_hHeads->get_Item(k), damage);
    else if (const int32_t j = IndexOf(m_hObstacleIndex, zone); j >= 0)
        HitObstacle(m_hObstacles->get_Item(j), damage);
    else
        HitSideObject(zone);
}

// Tints the game view while a killed wolf's debris flies. The material belongs to the session and
// is shared, so when two wolves burst together the one later in the list writes last.
void CerberusEncounterActor::StepGameViewFade(LevelObject* owner, Ref<WolfTarget> w, bool hadDebris, Z::Color tint,
                                              Ref<Z::AnimationCurve> fade, float fadeEnd)
{
    if (!hadDebris)
        return;
    Ref<GameSessionState> session = owner->GetSession();
    Ref<Z::Material> view = session != nullptr ? session->GetGameViewMaterial() : nullptr;
    if (view == nullptr || view->m_CachedPtr == nullptr)
        return;
    // The debris went back to its pool this frame: the view is clear again.
    if (w->m_hDebris == nullptr)
    {
        view->SetFloat(ShaderPropertyIds::Get(kGameViewFadeEntry), 0.0f);
        return;
    }
    // Past the end of the fade nothing more is written; the last value stays until the debris goes
    // and the branch above sets 0.
    if (w->m_fSinceDeath < fadeEnd)
    {
        view->SetColor(ShaderPropertyIds::Get(kGameViewColorEntry), tint);
        view->SetFloat(ShaderPropertyIds::Get(kGameViewFadeEntry), CerberusEvaluate(fade, w->m_fSinceDeath));
    }
}

// Steps the warning and projectile of one living wolf. Without a projectile there is no attack
// under way and nothing to do, so the warning timer moves only between launch and drop.
void CerberusEncounterActor::StepWolfAttack(LevelObject* owner, Ref<WolfTarget> w, float dt, Ref<CurveRGBA> colours, float delay, float duration)
{
    if (w->m_hProjectile == nullptr)
        return;
    if (w->m_hNode == nullptr || !w->m_hNode->m_hGameObject->get_activeInHierarchy())
    {
        // A wolf the level hid takes its projectile with it.
        DropDebris(owner, &w->m_hProjectile);
        return;
    }
    w->m_fSinceWarning += dt;
    Ref<Z::Transform> wolf = w->m_hNode->m_hTransform;
    // The projectile is held at the wolf's position and rotation each frame; its movement away
    // from the wolf is left to its own animation.
    w->m_hProjectile->m_hTransform->SetPositionAndRotation(wolf->get_position(), wolf->get_rotation());
    // The ramp runs from 0 to 1 after the delay: with a delay of 0.5 and a duration of 1, a timer
    // of 1.0 gives 0.5. The small epsilon avoids dividing by zero, so a duration of 0 jumps
    // straight to the last colour.
    if (colours != nullptr && w->m_fSinceWarning > delay && w->m_hBlock != nullptr)
        w->m_hBlock->SetColor(ShaderPropertyIds::Get(kTintEntry),
                              colours->Evaluate(Z::Mathf::Clamp01((w->m_fSinceWarning - delay) / (duration + Z::Mathf::Epsilon))));
    if (w->m_fSinceWarning > kProjectileLife)
    {
        DropDebris(owner, &w->m_hProjectile);
        ClearTint(w->m_hBlock);
    }
}

// Finds the wolf by the animator that sent the event. Dead wolves and those whose projectile is
// still out are passed over, so a repeated event does not start a second one.
void CerberusEncounterActor::LaunchAttack(Ref<List<Ref<WolfTarget>>> wolves, Ref<Z::Animator> animator, const char* state)
{
    for (int32_t i = 0; i < wolves->get_Count() && animator != nullptr; ++i)
    {
        Ref<WolfTarget> w = wolves->get_Item(i);
        if (w->m_hAnimator != animator || w->m_bDead || w->m_hProjectile != nullptr || w->m_hNode == nullptr)
            continue;
        w->m_fSinceWarning = 0.0f;
        Ref<Z::Transform> at = w->m_hNode->m_hTransform;
        w->m_hProjectile = SpawnDebris(kProjectileKey, at->get_position(), at->get_rotation().get_eulerAngles());
        // Without the pool there is no projectile, and StepWolfAttack then shows no warning
        // either.
        if (w->m_hProjectile == nullptr)
            continue;
        if (Ref<Z::Animator> a = w->m_hProjectile->m_hGameObject->GetComponentInChildren<Z::Animator>(true))
            a->Play(rt::NewString(state), 0, 0.0f);
    }
}

// The event's value chooses the command and its target says where it happens. A target that is no
// component, or whose engine object is gone, is ignored, as are unknown values.
void CerberusEncounterActor::OnAnimationEvent(Ref<System::Object> target, int32_t value, float)
{
    Ref<Z::Component> component = rt::Cast<Z::Component>(target);
    if (component == nullptr || component->m_CachedPtr == nullptr)
        return;
    Ref<GameSessionState> session = GetSession();
    switch (value)
    {
    case kPlaceCommand:
    {
        Ref<Z::Transform> source = component->get_transform();
        // The rider is placed from the source's current world pose, read before the source is
        // taken off its parent.
        if (Ref<TrackRider> rider = component->get_gameObject()->GetComponent<TrackRider>())
            rider->Place(false, source->get_position(), source->get_forward(), source->get_up());
        source->SetParent(nullptr);
        break;
    }
    case kStompCommand:
        // The rumble and the sound come even without a session; the shake and the reaction need
        // one.
        if (Ref<GameInput> input = Services::GetInput())
            input->SetRumble(kStompRumble, kStompRumble);
        if (session != nullptr)
        {
            session->AddCameraShake(false, kStompShake, kStompShakeTime);
            session->PlayReaction(rt::NewString(kStompReaction), Z::Vector2(0.0f, 0.0f), 1.0f);
        }
        PlayOnce(AnyOf(m_hBossEventSounds), component->get_transform(), 0, 1.0f);
        break;
    case kWolfSoundCommand:
        PlayWolfEvent(m_hWolfSounds, component->get_transform());
        break;
    case kAttackCommand:
        // The cast gives null when the sender is not an animator, and LaunchAttack then does
        // nothing.
        LaunchAttack(m_hWolves, rt::Cast<Z::Animator>(component), kProjectileLaunchState);
        break;
    default:
        break;
    }
}

// Maps a prop id to the number of the head that holds it, for instance 1008 to 0, 1015 to 1 and
// 1020 to 2. Other ids give -1 and are not tracked.
int32_t CerberusEncounterActor::HeadOfProp(int32_t propId)
{
    switch (propId)
    {
    case 1003:
    case 1008:
    case 1019:
        return 0;
    case 1005:
    case 1006:
    case 1015:
        return 1;
    case 1004:
    case 1007:
    case 1020:
        return 2;
    default:
        return -1;
    }
}

// Records the prop with the head whose number matches, searching by m_iIndex since a missing head
// shifts the list positions. HitHead later uses the listed flag to choose between detaching the
// prop and destroying it.
void CerberusEncounterActor::OnPropAttached(int32_t propId, Ref<Z::GameObject> prop, bool listed)
{
    const int32_t k = HeadOfProp(propId);
    for (int32_t i = 0; k >= 0 && i < m_hHeads->get_Count(); ++i)
    {
        Ref<HeadTarget> h = m_hHeads->get_Item(i);
        if (h->m_iIndex != k)
            continue;
        h->m_hSpawned->Add(prop);
        h->m_hSpawnedListed->Add(listed);
        return;
    }
}

// Forgets a prop that has gone by other means, so HitHead won't release it a second time. A prop
// no head holds is ignored.
void CerberusEncounterActor::OnPropDetached(Ref<Z::GameObject> prop)
{
    for (int32_t i = 0; i < m_hHeads->get_Count(); ++i)
    {
        Ref<HeadTarget> h = m_hHeads->get_Item(i);
        for (int32_t j = 0; j < h->m_hSpawned->get_Count(); ++j)
        {
            if (h->m_hSpawned->get_Item(j).Get() != prop.Get())
                continue;
            // The entry leaves both lists at the same position, which keeps flags and props
            // matched. Returning right away means the shortened list is not walked any further.
            h->m_hSpawned->RemoveAt(j);
            h->m_hSpawnedListed->RemoveAt(j);
            return;
        }
    }
}
}  // namespace Game

// Lists the fields under the names the runtime knows them by. A field added to the type needs its
// own entry here to be described along with the others.
void Game::WolfTarget::rt_Describe(rt::ClassBuilder<WolfTarget>& b)
{
    b.Ctor<&WolfTarget::Ctor>()
        .Field("m_iIndex", &WolfTarget::m_iIndex)
        .Field("m_iMaxHitPoints", &WolfTarget::m_iMaxHitPoints)
        .Field("m_iHitPoints", &WolfTarget::m_iHitPoints)
        .Field("m_fSinceHit", &WolfTarget::m_fSinceHit)
        .Field("m_hAnimator", &WolfTarget::m_hAnimator)
        .Field("m_hCollider", &WolfTarget::m_hCollider)
        .Field("m_hNode", &WolfTarget::m_hNode)
        .Field("m_hBlock", &WolfTarget::m_hBlock)
        .Field("m_fSinceWarning", &WolfTarget::m_fSinceWarning)
        .Field("m_hProjectile", &WolfTarget::m_hProjectile)
        .Field("m_bDead", &WolfTarget::m_bDead)
        .Field("m_fSinceDeath", &WolfTarget::m_fSinceDeath)
        .Field("m_vDebrisVelocity", &WolfTarget::m_vDebrisVelocity)
        .Field("m_hDebris", &WolfTarget::m_hDebris);
}

void Game::HeadTarget::rt_Describe(rt::ClassBuilder<HeadTarget>& b)
{
    b.Ctor<&HeadTarget::Ctor>()
        .Field("m_iIndex", &HeadTarget::m_iIndex)
        .Field("m_iMaxHitPoints", &HeadTarget::m_iMaxHitPoints)
        .Field("m_iHitPoints", &HeadTarget::m_iHitPoints)
        .Field("m_fSinceHit", &HeadTarget::m_fSinceHit)
        .Field("m_hNode", &HeadTarget::m_hNode)
        .Field("m_hBlock", &HeadTarget::m_hBlock)
        .Field("m_hSpawned", &HeadTarget::m_hSpawned)
        .Field("m_hSpawnedListed", &HeadTarget::m_hSpawnedListed);
}

void Game::ObstacleTarget::rt_Describe(rt::ClassBuilder<ObstacleTarget>& b)
{
    b.Ctor<&ObstacleTarget::Ctor>()
        .Field("m_iLoopSound", &ObstacleTarget::m_iLoopSound)
        .Field("m_iHits", &ObstacleTarget::m_iHits)
        .Field("m_iMaxHitPoints", &ObstacleTarget::m_iMaxHitPoints)
        .Field("m_iHitPoints", &ObstacleTarget::m_iHitPoints)
        .Field("m_fSpeed", &ObstacleTarget::m_fSpeed)
        .Field("m_fSinceHit", &ObstacleTarget::m_fSinceHit)
        .Field("m_hNode", &ObstacleTarget::m_hNode)
        .Field("m_hBlock", &ObstacleTarget::m_hBlock)
        .Field("m_bDestroyed", &ObstacleTarget::m_bDestroyed)
        .Field("m_fSinceDestroyed", &ObstacleTarget::m_fSinceDestroyed)
        .Field("m_vDebrisVelocity", &ObstacleTarget::m_vDebrisVelocity)
        .Field("m_hDebris", &ObstacleTarget::m_hDebris);
}

void Game::WolfSounds::rt_Describe(rt::ClassBuilder<WolfSounds>& b)
{
    b.Ctor<&WolfSounds::Ctor>()
        .Field("m_iWolfHitSound", &WolfSounds::m_iWolfHitSound)
        .Field("m_iWolfKillSound", &WolfSounds::m_iWolfKillSound)
        .Field("m_iWolfLoopSound", &WolfSounds::m_iWolfLoopSound)
        .Field("m_hWolfEventSounds", &WolfSounds::m_hWolfEventSounds)
        .Field("m_hWolfDebrisSounds", &WolfSounds::m_hWolfDebrisSounds);
}

// Splits the fields in two: those described first are settings, and those below marked
// kFieldNotSerialized are state built at run time.
void Game::CerberusEncounterActor::rt_Describe(rt::ClassBuilder<CerberusEncounterActor>& b)
{
    b.Ctor<&CerberusEncounterActor::Ctor>();
    // The headings the level designer sees the settings under.
    Z::WithTexts(b)
        .Field("m_cGameViewTint", &CerberusEncounterActor::m_cGameViewTint)
        .Attribute<Z::HeaderAttribute>("Mecha Wolves")
        .Field("m_hGameViewFade", &CerberusEncounterActor::m_hGameViewFade)
        .Field("m_fWarningDelay", &CerberusEncounterActor::m_fWarningDelay)
        .Field("m_fWarningDuration", &CerberusEncounterActor::m_fWarningDuration)
        .Field("m_hWarningRamp", &CerberusEncounterActor::m_hWarningRamp)
        .Field("m_iRideInStart", &CerberusEncounterActor::m_iRideInStart)
        .Attribute<Z::HeaderAttribute>("Opponent Detach Before Cerberus")
        .Field("m_iRideInEnd", &CerberusEncounterActor::m_iRideInEnd)
        .Field("m_iRideOutStart", &CerberusEncounterActor::m_iRideOutStart)
        .Attribute<Z::HeaderAttribute>("Opponent Detach After Cerberus")
        .Field("m_iRideOutEnd", &CerberusEncounterActor::m_iRideOutEnd)
        .Field("m_hBoss", &CerberusEncounterActor::m_hBoss)
        .Attribute<Z::HeaderAttribute>("Cerberus Encounter")
        .Field("m_iCarryAStart", &CerberusEncounterActor::m_iCarryAStart)
        .Field("m_iCarryAEnd", &CerberusEncounterActor::m_iCarryAEnd)
        .Field("m_iCarryBStart", &CerberusEncounterActor::m_iCarryBStart)
        .Field("m_iCarryBEnd", &CerberusEncounterActor::m_iCarryBEnd)
        .Field("m_hBossParamCurve", &CerberusEncounterActor::m_hBossParamCurve)
        .Field("m_iHeadHitPoints", &CerberusEncounterActor::m_iHeadHitPoints)
        .Attribute<Z::HeaderAttribute>("Cerberus Head Hit Points")
        .Field("m_hOpponentReleaseFrames", &CerberusEncounterActor::m_hOpponentReleaseFrames)
        .Attribute<Z::HeaderAttribute>("Outro")
        .Field("m_hFadeObjectA", &CerberusEncounterActor::m_hFadeObjectA)
        .Field("m_hFadeCurveA", &CerberusEncounterActor::m_hFadeCurveA)
        .Field("m_hFadeObjectB", &CerberusEncounterActor::m_hFadeObjectB)
        .Field("m_hFadeCurveB", &CerberusEncounterActor::m_hFadeCurveB)
        .Field("m_iSoundDipAFrame", &CerberusEncounterActor::m_iSoundDipAFrame)
        .Field("m_hSoundDipACurve", &CerberusEncounterActor::m_hSoundDipACurve)
        .Field("m_iSoundDipBFrame", &CerberusEncounterActor::m_iSoundDipBFrame)
        .Field("m_hSoundDipBCurve", &CerberusEncounterActor::m_hSoundDipBCurve)
        .Field("m_hExplosionPrefab", &CerberusEncounterActor::m_hExplosionPrefab)
        .Field("m_hWarningPrefab", &CerberusEncounterActor::m_hWarningPrefab)
        .Field("m_hObstacleDebrisPrefab", &CerberusEncounterActor::m_hObstacleDebrisPrefab)
        .Field("m_hAttackStateNames", &CerberusEncounterActor::m_hAttackStateNames)
        .Field("m_iWolfSoundDistance", &CerberusEncounterActor::m_iWolfSoundDistance)
        .Field("m_iObstacleSoundDistance", &CerberusEncounterActor::m_iObstacleSoundDistance);
    // These are rebuilt by the constructor, Init or a restart, so they are kept out of the saved
    // data; a saved value would hold stale references and timers.
    b.Field("m_hWolfSounds", &CerberusEncounterActor::m_hWolfSounds, rt::kFieldNotSerialized)
        .Field("m_hAttackStateHashes", &CerberusEncounterActor::m_hAttackStateHashes, rt::kFieldNotSerialized)
        .Field("m_hBossEventSounds", &CerberusEncounterActor::m_hBossEventSounds, rt::kFieldNotSerialized)
        .Field("m_hHeadLoopSounds", &CerberusEncounterActor::m_hHeadLoopSounds, rt::kFieldNotSerialized)
        .Field("m_iObstacleHitSound", &CerberusEncounterActor::m_iObstacleHitSound, rt::kFieldNotSerialized)
        .Field("m_iObstacleDestroySound", &CerberusEncounterActor::m_iObstacleDestroySound, rt::kFieldNotSerialized)
        .Field("m_hObstacleLoopSounds", &CerberusEncounterActor::m_hObstacleLoopSounds, rt::kFieldNotSerialized)
        .Field("m_bHeadsTakeHits", &CerberusEncounterActor::m_bHeadsTakeHits, rt::kFieldNotSerialized)
        .Field("m_hBossAnimator", &CerberusEncounterActor::m_hBossAnimator, rt::kFieldNotSerialized)
        .Field("m_bOpponentsCarried", &CerberusEncounterActor::m_bOpponentsCarried, rt::kFieldNotSerialized)
        .Field("m_hRiderAnchors", &CerberusEncounterActor::m_hRiderAnchors, rt::kFieldNotSerialized)
        .Field("m_bSoundDipActive", &CerberusEncounterActor::m_bSoundDipActive, rt::kFieldNotSerialized)
        .Field("m_vSoundDipA", &CerberusEncounterActor::m_vSoundDipA, rt::kFieldNotSerialized)
        .Field("m_vSoundDipB", &CerberusEncounterActor::m_vSoundDipB, rt::kFieldNotSerialized)
        .Field("m_hRideInPose", &CerberusEncounterActor::m_hRideInPose, rt::kFieldNotSerialized)
        .Field("m_hRideOutPose", &CerberusEncounterActor::m_hRideOutPose, rt::kFieldNotSerialized)
        .Field("m_hOpponentReleased", &CerberusEncounterActor::m_hOpponentReleased, rt::kFieldNotSerialized)
        .Field("m_hFadeRenderersA", &CerberusEncounterActor::m_hFadeRenderersA, rt::kFieldNotSerialized)
        .Field("m_hFadeBlockA", &CerberusEncounterActor::m_hFadeBlockA, rt::kFieldNotSerialized)
        .Field("m_hFadeRendererB", &CerberusEncounterActor::m_hFadeRendererB, rt::kFieldNotSerialized)
        .Field("m_hFadeBlockB", &CerberusEncounterActor::m_hFadeBlockB, rt::kFieldNotSerialized)
        .Field("m_bFadeRendererBShown", &CerberusEncounterActor::m_bFadeRendererBShown, rt::kFieldNotSerialized)
        .Field("m_fGameViewFadeEnd", &CerberusEncounterActor::m_fGameViewFadeEnd, rt::kFieldNotSerialized)
        .Field("m_hWarningColours", &CerberusEncounterActor::m_hWarningColours, rt::kFieldNotSerialized)
        .Field("m_hScratchBlock", &CerberusEncounterActor::m_hScratchBlock, rt::kFieldNotSerialized)
        .Field("m_hWolves", &CerberusEncounterActor::m_hWolves, rt::kFieldNotSerialized)
        .Field("m_hHeads", &CerberusEncounterActor::m_hHeads, rt::kFieldNotSerialized)
        .Field("m_hObstacles", &CerberusEncounterActor::m_hObstacles, rt::kFieldNotSerialized)
        .Field("m_hWolfIndex", &CerberusEncounterActor::m_hWolfIndex, rt::kFieldNotSerialized)
        .Field("m_hHeadIndex", &CerberusEncounterActor::m_hHeadIndex, rt::kFieldNotSerialized)
        .Field("m_hObstacleIndex", &CerberusEncounterActor::m_hObstacleIndex, rt::kFieldNotSerialized)
        .Field("m_hSideHits", &CerberusEncounterActor::m_hSideHits, rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::WolfTarget)
ZERUZ_REGISTER(Game::HeadTarget)
ZERUZ_REGISTER(Game::ObstacleTarget)
ZERUZ_REGISTER(Game::WolfSounds)
ZERUZ_REGISTER(Game::CerberusEncounterActor)
