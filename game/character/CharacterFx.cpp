/*
 * Fades a character between two states by writing floats into its property blocks, and leaves a
 * moving after-image behind when the effect ends on a character with a rig. Begin and End only
 * choose the target, Update carries the fade on and ages the images, and Reset puts everything
 * into a given state at once. An image is a pooled prefab copy whose children become its parts,
 * each placed from the track and from curves on the rig. CreatePools has to run before an image
 * can be spawned, and Init before the rig counts. Colours and blends of the images reach their
 * renderers through ApplyAfterImageBlocks, so it belongs after Update.
 */
#include "game/character/CharacterFx.h"

#include <algorithm>
#include <cmath>

#include "game/character/Character.h"
#include "game/character/Player.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameTunables.h"
#include "game/services/PrefabPool.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Added to a duration before dividing, so that a duration of 0 does not give a divisor of exactly
// 0. It is far too small to change an ordinary duration: 1.0f plus this is still 1.0f.
constexpr float kFxSmallestFloat = 1.401298e-45f;
// Requested fade times up to and including this length, 0 and negative ones too, count as no
// request and take the default duration.
constexpr float kShortestFade = 1.0f / 60.0f;

// Shared by all characters. It stays -1 until CreatePools has loaded the prefab, and while it is
// negative no after-image can be spawned.
int32_t s_afterImagePrefabPool = -1;

// The fallback is what an unset curve yields, so each caller picks the neutral value for its use:
// 1 for a scale factor, the progress itself for a linear fade.
float CurveAt(Ref<Z::AnimationCurve> curve, float t, float fallback)
{
    return curve ? curve->Evaluate(t) : fallback;
}

// Null when the pool was never registered, is gone or has lost its template. The caller must then
// hand back whatever it has already taken from other pools.
Ref<Z::GameObject> TakePrefabInstance()
{
    if (s_afterImagePrefabPool < 0)
        return nullptr;
    Ref<PrefabPool> pool = PrefabPool::GetPool(s_afterImagePrefabPool);
    if (pool == nullptr || pool->GetTemplate() == nullptr)
        return nullptr;
    return pool->Take();
}

// The controlled player behind a character, or null for any other.
Player* AsPlayer(Ref<Character> character)
{
    return character != nullptr && character->m_iIndex == 0 ? dynamic_cast<Player*>(character.Get()) : nullptr;
}

// Brings a part back to its blank state before it is pooled. The child's transform and mesh are
// reached through the node, so they are reset before the node is released. The prefab copy
// therefore goes back without meshes and with unit scales, which SpawnAfterImage has to restore on
// the next use.
void ResetPart(Ref<AfterImagePart> part)
{
    if (Ref<SceneNode> node = part->m_hNode)
    {
        if (node->m_hTransform)
        {
            node->m_hTransform->set_localScale(Z::Vector3::get_one());
            node->m_hTransform->set_localPosition(Z::Vector3());
            node->m_hTransform->set_localRotation(Z::Quaternion::get_identity());
        }
        if (node->m_hGameObject)
            if (Ref<Z::MeshFilter> filter = node->m_hGameObject->GetComponent<Z::MeshFilter>())
                filter->set_sharedMesh(nullptr);
        NodePool::ReleaseNode(node);
    }
    part->m_bStarted = false;
    part->m_fAge = part->m_fLateralOffset = part->m_fTrackDistance = part->m_fStartAngle = 0.0f;
    part->m_hNode = nullptr;
}
}  // namespace

// Run by SpawnAfterImage on a pooled image that has no part list yet. The rotations need a real
// identity, since an all-zero quaternion is not a rotation.
void AfterImage::Ctor()
{
    m_iZone = -1;
    m_hParts = rt::New<List<Ref<AfterImagePart>>>(4);
    m_hBlock = rt::New<RendererPropertyBlock>();
    m_qPoseRotation = m_qStartRotation = m_qSurfaceRoll = Z::Quaternion::get_identity();
}

// Has to run before the image is released to its pool. The parts are reset while the model is
// still held, because their nodes point at children of that copy; once the copy is returned
// another image may take it.
void AfterImage::Clear()
{
    m_fAge = m_fSpawnLateral = m_fSpawnLevelTime = m_fSpawnDistance = m_fSpeed = m_fHeight = 0.0f;
    m_iZone = -1;
    for (int32_t i = 0; i < m_hParts->get_Count(); ++i)
    {
        ResetPart(m_hParts->get_Item(i));
        ObjectPools::Release<AfterImagePart>(m_hParts->get_Item(i));
    }
    m_hParts->Clear();
    if (m_hModel && m_hModel->m_hGameObject)
        PrefabPool::ReturnInstance(m_hModel->m_hGameObject, s_afterImagePrefabPool);
    m_hModel = nullptr;
    m_hBlock->Clear();
    m_vOffset = m_vSurfaceOffset = Z::Vector3();
    m_qPoseRotation = m_qStartRotation = m_qSurfaceRoll = Z::Quaternion::get_identity();
    m_bHasSurface = false;
}

void CharacterFx::Ctor()
{
    m_fFadeDuration = 1.0f;
    m_iCharacterIndex = -1;
    m_fFadeSpeed = 1.0f;
    m_hAfterImages = rt::New<List<Ref<AfterImage>>>();
}

// The prefab may fail to load; the two object pools then exist but TakePrefabInstance keeps
// returning null, and the effect runs without after-images.
void CharacterFx::CreatePools()
{
    ObjectPools::CreatePoolOfSize<AfterImage>(kPoolSize);
    ObjectPools::CreatePoolOfSize<AfterImagePart>(kPoolSize);
    Ref<Z::GameObject> prefab = Services::GetObjectFactory()->GetSceneUtil()->LoadPrefab(rt::NewString(kAfterImagePrefab));
    if (prefab)
        s_afterImagePrefabPool = PrefabPool::GetOrRegister(rt::NewString(kAfterImagePrefab), prefab, kPoolSize);
}

// Only the first call has an effect; later calls with other blocks are ignored. m_bHasRig is a
// snapshot, so m_hRig has to be set beforehand: a rig assigned later is not treated as one.
void CharacterFx::Init(int32_t characterIndex, Ref<BlockList> blocks)
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    m_iCharacterIndex = characterIndex;
    m_bHasRig = static_cast<bool>(m_hRig);
    m_hBlocks = blocks;
    if (m_bHasRig && m_hRig->m_hAfterImageRampTexture)
    {
        m_hAfterImageRamp = Services::GetObjectFactory()->GetRampCurve(m_hRig->m_hAfterImageRampTexture, 0, 0);
        Ref<Z::AnimationCurve> speed = m_hRig->m_hAfterImageSpeedCurve;
        // The lifetime is the time of the speed curve's last key: with a last key at 0.4 an image
        // travels for 0.4 seconds. An unset or empty curve gives 0.
        m_fAfterImageLifetime = speed && speed->get_length() > 0 ? speed->get_Item(speed->get_length() - 1).m_Time : 0.0f;
    }
}

// Progress per second for a fade over 0..1. A fadeTime of 0.5 gives 2; a fadeTime of 0.01 is too
// short, so with a default duration of 1 the result is 1.
float CharacterFx::FadeSpeedFor(float fadeTime)
{
    return 1.0f / ((fadeTime > kShortestFade ? fadeTime : m_fFadeDuration) + kFxSmallestFloat);
}

// The character is reached only through the rig's model, so without a rig there is no owner, and
// with no owner nothing is spawned or moved.
Ref<Character> CharacterFx::GetOwner()
{
    return m_hRig && m_hRig->m_hModel ? m_hRig->m_hModel->m_hOwner : nullptr;
}

// Changes the values held in the blocks only; this class does not apply these blocks to renderers
// itself.
void CharacterFx::SetOnBlocks(int32_t entry, float value)
{
    if (!m_hBlocks)
        return;
    for (int32_t i = 0; i < m_hBlocks->get_Count(); ++i)
        m_hBlocks->get_Item(i)->SetFloat(ShaderPropertyIds::Get(entry), value);
}

// Ignored between a Reset and the next Update, so a reset state is not overwritten in the same
// frame, and ignored when already heading for 1, so repeated calls do not restart the fade.
// Progress is not touched: a fade that was on its way back to 0 turns round from where it is.
void CharacterFx::Begin(float fadeTime)
{
    if (m_bResetThisFrame || m_iTarget == 1)
        return;
    // The player's finish flight keeps its rig's effect until its swap.
    if (m_bHasRig)
        if (Player* player = AsPlayer(GetOwner()); player != nullptr && player->m_bFinishFlight && !player->m_bFlightSwapPending)
            return;
    m_iTarget = 1;
    m_fFadeSpeed = FadeSpeedFor(fadeTime);
    if (m_bDriveEffectFloat)
        SetOnBlocks(kEffectProperty, 1.0f);
    if (m_bHasRig && m_hRig)
    {
        if (Ref<Z::Animator> a = m_hRig->GetAnimator())
            a->SetLayerWeight(1, 1.0f);
        // The effect's start sound: the character's first loop source.
        if (Ref<Character> owner = GetOwner(); owner && owner->m_hLoopsA->get_Count() > 0)
            owner->PlayLoopSource(0);
    }
}

// With a rig the change is immediate and fadeTime is not used: an after-image covers the jump.
// Without one the blend fades back over time in Update. Like Begin, it does nothing between a
// Reset and the next Update.
void CharacterFx::End(bool keepPose, float fadeTime)
{
    if (m_bResetThisFrame || m_iTarget == 0)
        return;
    if (m_bHasRig && m_hRig)
    {
        Ref<Character> owner = GetOwner();
        Ref<GameSessionState> session = owner ? owner->GetSession() : nullptr;
        // Reads the blend as the fade left it, so this must stay above the assignment of 1 below.
        // At 0.5 or more the effect had not got far enough, and the character returns without
        // leaving an image.
        if (m_fBlend < 0.5f && !(session && session->AreAfterImagesSuppressed()))
        {
            SpawnAfterImage(keepPose);
            if (owner)
            {
                for (Ref<Z::ParticleSystem> trail : {m_hRig->m_hTrailLeft, m_hRig->m_hTrailRight})
                    if (trail)
                        trail->Clear();
                // The after-image's sound: its second loop source.
                if (owner->m_hLoopsA->get_Count() > 1)
                    owner->PlayLoopSource(1);
            }
        }
        // State and target are set together, so Update sees a finished fade and leaves the blend
        // at 1.
        m_iState = m_iTarget = 0;
        m_fBlend = 1.0f;
        m_fProgress = 0.0f;
        SetOnBlocks(kBlendProperty, 1.0f);
        if (Ref<Z::Animator> a = m_hRig->GetAnimator())
            a->SetLayerWeight(1, 0.0f);
        return;
    }
    m_iTarget = 0;
    m_fFadeSpeed = FadeSpeedFor(fadeTime);
    SetOnBlocks(kEffectProperty, 0.0f);
}

// At rest, shown means state 0, progress 0 and blend 1; not shown means state 1, progress 1 and
// blend 0. With a rig, resume changes both cases: shown picks up a running fade, not shown ends in
// the state 0 rest pose. For example, Reset(true, true, 0.3) leaves state 0 and target 1 with
// progress 0.3, and the next Update goes on from there.
void CharacterFx::Reset(bool shown, bool resume, float progress)
{
    if (!Z::Application::get_isPlaying())
        return;
    // Closes Begin and End until Update clears it.
    m_bResetThisFrame = true;
    m_fBlend = shown ? 1.0f : 0.0f;
    m_fProgress = shown ? 0.0f : 1.0f;
    m_iState = m_iTarget = shown ? 0 : 1;
    float effect = 0.0f;
    if (m_bHasRig && resume)
    {
        if (shown)
        {
            m_fProgress = progress;
            // The blend is computed here from the same curve as in Update, so the blocks already
            // hold the right value before the fade moves on.
            m_fBlend = CurveAt(m_hFadeInCurve, progress, progress);
            m_iTarget = 1;
            if (m_bDriveEffectFloat)
                effect = 1.0f;
        }
        else
        {
            m_fBlend = 1.0f;
            m_fProgress = 0.0f;
            m_iState = m_iTarget = 0;
        }
    }
    if (m_bHasRig && m_hRig)
        if (Ref<Z::Animator> a = m_hRig->GetAnimator())
            a->SetLayerWeight(1, m_iState != 0 ? 1.0f : 0.0f);
    m_fFadeSpeed = 1.0f / (m_fFadeDuration + kFxSmallestFloat);
    if (m_hBlocks)
        for (int32_t i = 0; i < m_hBlocks->get_Count(); ++i)
        {
            Ref<RendererPropertyBlock> block = m_hBlocks->get_Item(i);
            block->SetFloat(ShaderPropertyIds::Get(kEffectProperty), effect);
            block->SetFloat(ShaderPropertyIds::Get(kBlendProperty), m_fBlend);
            block->SetColor(ShaderPropertyIds::Get(kTintProperty), Z::Color(1.0f, 1.0f, 1.0f, 0.0f));
        }
    ClearAfterImages();
}

void CharacterFx::Update(float deltaTime, float levelTime)
{
    // From here on Begin and End are accepted again.
    m_bResetThisFrame = false;
    if (m_iState != m_iTarget)
    {
        if (m_iTarget == 1)
        {
            m_fProgress += m_fFadeSpeed * deltaTime;
            m_fBlend = CurveAt(m_hFadeInCurve, m_fProgress, m_fProgress);
        }
        else
        {
            m_fProgress -= m_fFadeSpeed * deltaTime;
            // The fade-out curve is read forwards while progress falls: at progress 0.75 it is
            // sampled at 0.25. Without a curve the blend is the progress itself.
            m_fBlend = CurveAt(m_hFadeOutCurve, 1.0f - m_fProgress, m_fProgress);
        }
        SetOnBlocks(kBlendProperty, m_fBlend);
        // A fade ends only once progress has gone past the range; landing exactly on 0 or 1 takes
        // one more update. The clamp gives the next fade a start inside the range.
        if (m_fProgress < 0.0f || m_fProgress > 1.0f)
        {
            m_iState = m_iTarget;
            m_fProgress = Z::Mathf::Clamp01(m_fProgress);
        }
    }
    const float total = m_fAfterImageLifetime + m_fAfterImageExtraTime;
    // Runs backwards because finished images are removed inside the loop, which shifts the entries
    // after them.
    for (int32_t i = m_hAfterImages->get_Count() - 1; i >= 0; --i)
    {
        Ref<AfterImage> image = m_hAfterImages->get_Item(i);
        // Spawned after the level time: a seek went back past it.
        if (image->m_fSpawnLevelTime > levelTime)
            continue;
        // Images from after the current level time skip this: they keep their age and place until
        // the level time reaches them again.
        image->m_fAge += deltaTime;
        if (image->m_fAge > total)
        {
            image->Clear();
            ObjectPools::Release<AfterImage>(image);
            m_hAfterImages->RemoveAt(i);
            continue;
        }
        // Share of the whole life, extra time included. With a total of 0.5 and an age of 0.125
        // this is 0.25, and without a fade curve the blend below is 0.75.
        const float u = total > 0.0f ? image->m_fAge / total : 1.0f;
        if (m_hAfterImageRamp)
            image->m_hBlock->SetColor(ShaderPropertyIds::Get(kTintProperty), m_hAfterImageRamp->Evaluate(u));
        image->m_hBlock->SetFloat(ShaderPropertyIds::Get(kBlendProperty), CurveAt(m_hRig->m_hAfterImageFadeCurve, u, 1.0f - u));
        MoveAfterImage(image, deltaTime, total);
    }
}

// Advances every part along the track. Start values are taken on a part's first update, not at the
// spawn, so they match where the character is by then.
void CharacterFx::MoveAfterImage(Ref<AfterImage> image, float deltaTime, float)
{
    Ref<Character> owner = GetOwner();
    if (!owner)
        return;
    Player* player = AsPlayer(owner);
    Ref<GameSessionState> session = owner->GetSession();
    const bool timed = session != nullptr && session->IsInTimedSection();
    for (int32_t p = 0; p < image->m_hParts->get_Count(); ++p)
    {
        Ref<AfterImagePart> part = image->m_hParts->get_Item(p);
        part->m_fAge += deltaTime;
        if (!part->m_bStarted)
        {
            part->m_bStarted = true;
            // Drops the delta added just above, so the first update shows the part at age 0.
            part->m_fAge = 0.0f;
            part->m_fLateralOffset = owner->GetLateralOffset(false);
            part->m_fTrackDistance = owner->GetTrackDistance();
            // The player's parts turn back with the section they started in.
            if (player != nullptr && timed)
                part->m_fStartAngle = session->GetSectionAngle();
        }
        // Share of the lifetime without the extra time, so it passes 1 while the extra time runs:
        // lifetime 0.4 and age 0.5 give 1.25. The speed curve below is read by age in seconds
        // instead, which is why its last key can define the lifetime.
        const float t = m_fAfterImageLifetime > 0.0f ? part->m_fAge / m_fAfterImageLifetime : 1.0f;
        // A part never passes its character.
        const float distance = std::min(part->m_fTrackDistance + image->m_fSpeed * part->m_fAge * CurveAt(m_hRig->m_hAfterImageSpeedCurve, part->m_fAge, 1.0f),
                                        owner->GetTrackDistance());
        // Starts from the offset of the previous update, so the curve gives the share of the
        // remaining gap closed per update, not a position between two fixed ends. Without a curve
        // the part keeps its lateral offset.
        part->m_fLateralOffset = Z::Mathf::Lerp(part->m_fLateralOffset, owner->GetLateralOffset(false), CurveAt(m_hRig->m_hAfterImageLateralCurve, t, 0.0f));
        // A false result can mean that the part has no node, so nothing below may run.
        if (!PlaceAfterImagePart(image, part, distance, t))
            continue;
        Ref<SceneNode> node = part->m_hNode;
        Ref<List<Ref<Z::Mesh>>> meshes = m_hRig->m_hAfterImageMeshes;
        if (p == 0 && meshes && meshes->get_Count() > 0)
        {
            // Steps through the meshes as a flip-book on the first part only. With 5 meshes, t =
            // 0.5 gives index 2; t = 1 would give 5 and is clamped to 4, which then stays for the
            // extra time.
            const int32_t index = std::clamp(static_cast<int32_t>(std::floor(t * meshes->get_Count())), 0, meshes->get_Count() - 1);
            if (Ref<Z::MeshFilter> filter = node->m_hGameObject->GetComponent<Z::MeshFilter>())
                if (filter->get_sharedMesh().Get() != meshes->get_Item(index).Get())
                    filter->set_sharedMesh(meshes->get_Item(index));
        }
    }
}

// Used by MoveAfterImage and, for parts not yet started, by SpawnAfterImage. It keeps no state of
// its own: everything is computed anew from the image, the part and the owner. Returns false, with
// nothing moved, when there is no node, transform or track.
bool CharacterFx::PlaceAfterImagePart(Ref<AfterImage> image, Ref<AfterImagePart> part, float distance, float t)
{
    Ref<Character> owner = GetOwner();
    Ref<SceneNode> node = part->m_hNode;
    const Reader reader = owner->GetReader();
    if (!node || !node->m_hTransform || !reader.GetTrack())
        return false;
    Player* player = AsPlayer(owner);
    Ref<GameSessionState> session = owner->GetSession();
    Z::Vector3 position = reader.EvaluatePlayerPathPosition(owner->m_iIndex, image->m_iZone, false, distance, part->m_fLateralOffset);
    Z::Vector3 forward = reader.EvaluatePlayerPathForward(owner->m_iIndex, image->m_iZone, false, distance, part->m_fLateralOffset);
    Z::Vector3 up = reader.EvaluatePlayerPathUp(owner->m_iIndex, image->m_iZone, false, distance, part->m_fLateralOffset);
    // The tilt is the one copied at the spawn, so an image keeps its surface even after the
    // character has left it.
    if (image->m_bHasSurface)
    {
        position = position + image->m_vSurfaceOffset;
        forward = image->m_qSurfaceRoll * forward;
        up = image->m_qSurfaceRoll * up;
    }
    Z::Quaternion rotation = Z::Quaternion::LookRotation(forward, up);
    const Z::Vector3 right = rotation * Z::Vector3::get_right();
    const Z::Vector3 partUp = rotation * Z::Vector3::get_up();
    Ref<Z::Transform> tr = node->m_hTransform;
    // A held or finish-flying character is not where its track distance says, so the image goes to
    // its root instead.
    const bool atRoot = owner->IsPoseHeld() || (player != nullptr && player->m_bFinishFlight);
    tr->set_localPosition(atRoot ? owner->GetRootPosition() : position + image->m_vOffset + right * part->m_fLateralOffset + partUp * image->m_fHeight);
    // Turns from the start rotation to the captured pose, both relative to the track frame.
    // Without a curve the part has the final pose from the start.
    rotation = rotation * Z::Quaternion::Slerp(image->m_qStartRotation, image->m_qPoseRotation, CurveAt(m_hRig->m_hAfterImageRotationCurve, t, 1.0f));
    tr->set_localRotation(rotation);
    // Scales from the stored size, not the current one, so the factors do not pile up from update
    // to update. Depth is left as it is.
    const Z::Vector3 scale = node->m_localScale;
    tr->set_localScale(Z::Vector3(scale.x * CurveAt(m_hRig->m_hAfterImageScaleXCurve, t, 1.0f), scale.y * CurveAt(m_hRig->m_hAfterImageScaleYCurve, t, 1.0f),
                                  tr->get_localScale().z));
    // The start angle is 0 for a part that has not started yet or that started outside a timed
    // section.
    if (player != nullptr && session != nullptr)
        session->RotateInSection(tr, 1, 0, -part->m_fStartAngle);
    return true;
}

// Captures the character's present pose into a pooled image. It gives up without a sign when there
// is no owner, session, ramp or prefab copy, or when the session has the effect off. keepPose
// makes the image hold the captured pose instead of turning into it.
void CharacterFx::SpawnAfterImage(bool keepPose)
{
    Ref<Character> owner = GetOwner();
    Ref<GameSessionState> session = owner ? owner->GetSession() : nullptr;
    if (!owner || !session || !session->IsRunnerEffectEnabled() || !m_hAfterImageRamp)
        return;
    // Inside a timed section only the player leaves after-images.
    if (m_iCharacterIndex != 0 && session->IsInTimedSection())
        return;
    Ref<AfterImage> image = ObjectPools::Get<AfterImage>();
    if (!image->m_hParts)
        image->Ctor();
    // Update compares this with the level time to leave the image alone after a seek to an earlier
    // time.
    image->m_fSpawnLevelTime = session->m_hRunner->GetLevelTime(false);
    image->m_fSpawnLateral = owner->GetLateralOffset(false);
    image->m_fSpawnDistance = owner->GetTrackDistance();
    image->m_fHeight = 0.0f;
    Ref<Z::GameObject> model = TakePrefabInstance();
    if (!model)
    {
        // No Clear is needed here: the image has no parts or model yet, and the fields set above
        // are written again by the next spawn.
        ObjectPools::Release<AfterImage>(image);
        return;
    }
    image->m_hModel = Services::GetObjectFactory()->GetSceneUtil()->WrapGameObject(model);
    Player* player = AsPlayer(owner);
    const bool dissolving = player != nullptr && player->m_bDissolveStarted;
    // The player's parts take its pivot's scale (a shrunk or grown rider).
    const Z::Vector3 pivotScale =
        player != nullptr && player->GetPivotObject() ? player->GetPivotObject()->get_transform()->get_localScale() : Z::Vector3::get_one();
    Ref<Z::Transform> root = model->get_transform();
    // The parts' meshes and scales come from the prefab: a pooled copy's
    // parts were cleared when it was last returned.
    Ref<PrefabPool> pool = s_afterImagePrefabPool >= 0 ? PrefabPool::GetPool(s_afterImagePrefabPool) : nullptr;
    Ref<Z::Transform> authored = pool != nullptr && pool->GetTemplate() != nullptr ? pool->GetTemplate()->get_transform() : nullptr;
    // Children are matched by index, so a copy with a different number of children cannot use the
    // template and keeps what it has.
    if (authored != nullptr && authored->get_childCount() != root->get_childCount())
        authored = nullptr;
    // Walks the children backwards, so part 0 is the prefab's last child. That is the one that
    // gets the flip-book meshes.
    for (int32_t c = root->get_childCount() - 1; c >= 0; --c)
    {
        Ref<AfterImagePart> part = ObjectPools::Get<AfterImagePart>();
        Ref<SceneNode> node = NodePool::TakeNode();
        Ref<Z::Transform> child = root->GetChild(c);
        node->m_hGameObject = child->get_gameObject();
        node->m_hTransform = child;
        if (authored != nullptr)
        {
            // A pooled copy's part lost its mesh and scale when the copy was
            // last returned: it takes its prefab part's again, as a fresh copy
            // has them (the scale's depth stays so while the image lives).
            Ref<Z::Transform> source = authored->GetChild(c);
            child->set_localScale(source->get_localScale());
            Ref<Z::MeshFilter> from = source->get_gameObject()->GetComponent<Z::MeshFilter>();
            if (Ref<Z::MeshFilter> to = child->get_gameObject()->GetComponent<Z::MeshFilter>(); to != nullptr && from != nullptr)
                to->set_sharedMesh(from->get_sharedMesh());
        }
        // Base size for the scale curves: a prefab scale of (1, 2, 1) with a pivot scale of 0.5 on
        // each axis gives (0.5, 1, 0.5).
        node->m_localScale = Z::Vector3::Scale(child->get_localScale(), pivotScale);
        if (node->m_hTransformState)
            node->m_hTransformState->m_scale = node->m_localScale;
        node->m_hRenderer = child->get_gameObject()->GetComponent<Z::Renderer>();
        if (node->m_hRenderer)
        {
            node->m_hRenderer->set_enabled(true);
            // Links the renderer to the image's own block, so that colour and blend set in Update
            // reach this part when the block is applied.
            image->m_hBlock->AddRenderer(node->m_hRenderer);
        }
        part->m_hNode = node;
        image->m_hParts->Add(part);
    }
    Ref<List<Ref<Z::Mesh>>> meshes = m_hRig->m_hAfterImageMeshes;
    if (meshes && meshes->get_Count() > 0 && image->m_hParts->get_Count() > 0)
        if (Ref<Z::MeshFilter> filter = image->m_hParts->get_Item(0)->m_hNode->m_hGameObject->GetComponent<Z::MeshFilter>())
            filter->set_sharedMesh(meshes->get_Item(0));
    const Reader reader = owner->GetReader();
    const float timeScale = reader.GetTrack() ? reader.GetTrack()->GetTimeScale() : 0.0f;
    // A dissolving player leaves its image where it stands.
    image->m_fSpeed = timeScale != 0.0f && !dissolving ? owner->GetTrackSpeed() / timeScale : 0.0f;
    image->m_iZone = owner->GetZone();
    image->m_bHasSurface = owner->m_bSurfaceTiltActive;
    image->m_vSurfaceOffset = owner->m_vSurfaceOffset;
    image->m_qSurfaceRoll = owner->m_qSurfaceRoll;
    if (session->IsInTimedSection())
    {
        // In a section the parts start from the body's pose relative to the
        // root, which stands on the section's own frame; the character is on
        // the section's centre line, so no offset.
        image->m_qPoseRotation = owner->GetBodyTransform()->get_localRotation();
        image->m_qStartRotation = keepPose || dissolving ? image->m_qPoseRotation : Z::Quaternion::get_identity();
    }
    else if (reader.GetTrack() && m_hRig->m_hModelMount)
    {
        Z::Vector3 forward = reader.EvaluatePlayerPathForward(owner->m_iIndex, image->m_iZone, false, image->m_fSpawnDistance, image->m_fSpawnLateral);
        Z::Vector3 up = reader.EvaluatePlayerPathUp(owner->m_iIndex, image->m_iZone, false, image->m_fSpawnDistance, image->m_fSpawnLateral);
        if (image->m_bHasSurface)
            forward = image->m_qSurfaceRoll * forward, up = image->m_qSurfaceRoll * up;
        const Z::Quaternion frame = Z::Quaternion::LookRotation(forward, up);
        Ref<Z::Transform> visual = m_hRig->m_hModelMount->get_transform();
        const Z::Quaternion visualRotation = visual->get_rotation();
        // Pose relative to the track frame at the spawn, so frame times pose gives the visible
        // rotation back. With the frame at 90 degrees of yaw and the model at 120 this is 30;
        // further on, where the frame is at 100, the part stands at 130.
        image->m_qPoseRotation = Z::Quaternion::Inverse(frame) * visualRotation;
        if (keepPose || dissolving)
        {
            image->m_qStartRotation = image->m_qPoseRotation;
        }
        else
        {
            // Builds a start direction sideways to the track. For a level model facing along it,
            // with up (0, 1, 0) and forward (0, 0, 1), u is (0, 1, 0) and both c and r are (1, 0,
            // 0). The image thus starts a quarter turn to the right and turns into the pose.
            const Z::Vector3 h = visualRotation * Z::Vector3::get_forward();
            const Z::Vector3 u = up - h * Z::Vector3::Dot(up, h);
            const Z::Vector3 c = Z::Vector3::Cross(up, forward);
            const Z::Vector3 r = c - u * Z::Vector3::Dot(c, u);
            image->m_qStartRotation = Z::Quaternion::Inverse(frame) * Z::Quaternion::LookRotation(r, up);
        }
        Ref<Z::Transform> characterRoot = owner->GetRootNode()->m_hTransform;
        // Offset of the model mount from the root along world axes, with the root's scale divided
        // out: a mount 1 unit above a root of scale 2 gives 0.5.
        image->m_vOffset = characterRoot->get_rotation() * characterRoot->InverseTransformPoint(visual->get_position());
    }
    if (dissolving && !session->IsInTimedSection())
        image->m_fHeight = owner->GetSurfaceHeights(true);
    // Drawn in its spawn frame where it starts, not at the pool's origin:
    // the parts start (and age) only on the image's first update, so they
    // are placed here as that update will find them, unstarted.
    for (int32_t p = 0; p < image->m_hParts->get_Count(); ++p)
    {
        Ref<AfterImagePart> part = image->m_hParts->get_Item(p);
        // Needed because the placement reads the part's own offset, which is still 0 after
        // pooling. The part's first update replaces it with the character's offset at that time.
        part->m_fLateralOffset = image->m_fSpawnLateral;
        PlaceAfterImagePart(image, part, image->m_fSpawnDistance, 0.0f);
    }
    m_hAfterImages->Add(image);
}

// Update only fills the blocks; without this call afterwards the renderers keep the earlier colour
// and blend.
void CharacterFx::ApplyAfterImageBlocks()
{
    for (int32_t i = 0; i < m_hAfterImages->get_Count(); ++i)
        m_hAfterImages->get_Item(i)->m_hBlock->Apply();
}

// Drops the images whatever their age. Each is cleared before its release, so that its prefab copy
// and nodes go back to their pools too.
void CharacterFx::ClearAfterImages()
{
    if (!m_bHasRig)
        return;
    for (int32_t i = 0; i < m_hAfterImages->get_Count(); ++i)
    {
        m_hAfterImages->get_Item(i)->Clear();
        ObjectPools::Release<AfterImage>(m_hAfterImages->get_Item(i));
    }
    m_hAfterImages->Clear();
}
}  // namespace Game

ZERUZ_REGISTER(Game::AfterImagePart)
ZERUZ_REGISTER(Game::AfterImage)
ZERUZ_REGISTER(Game::CharacterFx)
