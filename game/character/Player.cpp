/*
 * Runs the player's character on top of the base Character: steering, lean, drift scoring, guns,
 * poses, near misses, lateral bounds and the finish flight. Tick drives most of it each frame: it
 * reads the stick, lets the base class move the pose, then derives lean, drift, glow, shake, shots
 * and guns from the movement that came out. Bounds, near misses, hit tests and motion recording
 * have entry points of their own and share the same fields, above all the lateral offset, the
 * tracking flag and the timers. Colours and fades go through property blocks, which are mostly
 * written here and applied elsewhere. Large float values in timers mean that the event lies long
 * past, so the curves read from them stand at their end.
 */
#include "game/character/Player.h"

#include <cmath>
#include <limits>
#include <string>

#include "game/flow/GameSessionState.h"
#include "game/flow/SoundChannelManager.h"
#include "game/input/GameInput.h"
#include "game/scene/SceneUtil.h"
#include "game/scene/Curves.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ReactionTable.h"
#include "game/services/GameAudioManager.h"
#include "game/services/GameTunables.h"
#include "game/services/GameUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Application.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Light.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;
using Mathf = Z::Mathf;

namespace
{
// The shader property entry that carries the fade of the rig, the drift blocks and the guns, and
// the animator layer that plays the turns.
constexpr int32_t kFadeEntry = 12;
constexpr int32_t kLeanLayer = 3;

// Gives null when the tunables are not loaded; callers then fall back on defaults.
Ref<ActorTunables> Actor()
{
    return Services::m_hTunables ? Services::m_hTunables->m_hActorTunables : Ref<ActorTunables>();
}

// The loose-wheel group of one tunables section.
struct LooseWheel
{
    // These values stand when there are no tunables. Having no catch-up curve also gives a curve
    // end of 0, which holds the wheel swing at 0 in UpdateLean.
    float rotY = 1.0f;
    float rotZ = 1.0f;
    int32_t delay = 0;
    float smoothness = 1.0f;
    Z::AnimationCurve* catchup = nullptr;
};

LooseWheel LooseWheelOf(ActorTunables* a, bool car)
{
    LooseWheel w;
    if (!a)
        return w;
    if (car)
        w = {a->m_fSportCarLooseWheelRotYScaler, a->m_fSportCarLooseWheelRotZScaler, a->m_iSportCarLooseWheelDelayFrames,
             a->m_fSportCarLooseWheelSmoothness, a->m_hSportCarLooseWheelCatchup.Get()};
    else
        w = {a->m_fBikeLooseWheelRotYScaler, a->m_fBikeLooseWheelRotZScaler, a->m_iBikeLooseWheelDelayFrames, a->m_fBikeLooseWheelSmoothness,
             a->m_hBikeLooseWheelCatchup.Get()};
    return w;
}

// Used as the length of an effect: keys are in time order, so the last one ends the curve. A
// missing or empty curve has length 0, which callers must handle before dividing by it.
float LastKeyTime(Z::AnimationCurve* c)
{
    const int32_t n = c ? c->get_length() : 0;
    return n > 0 ? c->get_Item(n - 1).m_Time : 0.0f;
}

Ref<SoundChannelManager> Channels()
{
    return Services::m_hObjectFactory != nullptr ? Services::m_hObjectFactory->GetSoundChannels() : nullptr;
}

// One play of a sound following a transform, at full volume.
void PlayOnce(int32_t id, Ref<Z::Transform> follow, float pitch)
{
    if (Ref<SoundChannelManager> c = Channels())
        c->PlaySoundEx(id, false, follow, false, 0.0f, 1.0f, pitch, 0.0f, 0.0f, 0.0f, Z::Vector3(0.0f, 0.0f, 0.0f), 0.0f);
}

// A sound started again from its beginning.
void Restart(int32_t id, Ref<Z::Transform> follow)
{
    Ref<SoundChannelManager> c = Channels();
    if (c == nullptr)
        return;
    // A play already running on the same transform is stopped first, so the sound is heard from
    // its start and not twice over.
    if (c->IsSoundPlaying(id, follow))
        c->StopSound(id, follow);
    c->PlaySound(id, false, follow, false, 0.0f, 0.0f);
}

void SetLocalZ(Ref<SceneNode> node, float z)
{
    Z::Vector3 p = node->m_hTransform->get_localPosition();
    p.z = z;
    // The node's stored state is written along with the live transform, so that code reading
    // either one sees the same place.
    if (node->m_hTransformState)
        node->m_hTransformState->m_position = p;
    node->m_hTransform->set_localPosition(p);
}
}  // namespace

Z::Vector3 PlayerProbePoint::ComputeWorldPoint()
{
    Ref<Z::Transform> t = m_hTransform;
    // The offset runs along the transform's unit axes, so it turns with the transform but is not
    // stretched by its scale. An offset of (0, 2, 1.5) is 2 up and 1.5 ahead. The result is
    // stored, and needs a transform.
    m_vWorldPoint = t->get_position() + t->get_right() * m_vOffset.x + t->get_up() * m_vOffset.y + t->get_forward() * m_vOffset.z;
    return m_vWorldPoint;
}

Z::Vector3 PlayerProbePoint::ComputeCentre()
{
    Ref<Z::Transform> t = m_hTransform;
    // Unlike ComputeWorldPoint this stores nothing, and without a transform it answers with the
    // last stored point.
    if (!t)
        return m_vWorldPoint;
    return t->get_position() + t->get_right() * m_vOffset.x + t->get_up() * m_vOffset.y + t->get_forward() * m_vOffset.z;
}

// Turns the field list into one assignment per field, so a field added to the list with its
// default is also initialised here.
#define ZERUZ_PLAYER_INIT(T, name, value) name = value;
void Player::Ctor()
{
    using namespace PlayerTypes;
    ZERUZ_PLAYER_FIELDS(ZERUZ_PLAYER_INIT)
    Character::Ctor();
}

// Spreads the starts of the gun parts so that they move one after another. Parts with negative
// spin and the rest are counted apart, so both groups run side by side: with a stagger of 0.1,
// three marked and two plain parts start at 0, 0.1, 0.2 and 0, 0.1.
float Player::TimeGunParts(Ref<List<Ref<PlayerGunPart>>> parts, float stagger, float revealCurveEnd, float hideCurveEnd, float* hideLength)
{
    int32_t marked = 0, plain = 0;
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        Ref<PlayerGunPart> part = parts->get_Item(i);
        part->m_fRevealStart = stagger * static_cast<float>(part->m_fSpin < 0.0f ? marked++ : plain++);
    }
    // The larger group decides when the last part starts. With groups of three and two that is 2
    // staggers, so the whole effect lasts the curve's length plus 0.2 at a stagger of 0.1.
    const float most = static_cast<float>(Mathf::Max(static_cast<float>(marked), static_cast<float>(plain)) - 1.0f);
    int32_t hideMarked = 0, hidePlain = 0;
    // Walking backwards gives the last part of each group hide start 0, so the parts leave in the
    // reverse of the order in which they came.
    for (int32_t i = parts->get_Count() - 1; i >= 0; --i)
    {
        Ref<PlayerGunPart> part = parts->get_Item(i);
        part->m_fHideStart = stagger * static_cast<float>(part->m_fSpin < 0.0f ? hideMarked++ : hidePlain++);
    }
    *hideLength = hideCurveEnd + stagger * most;
    return revealCurveEnd + stagger * most;
}

// Gives each gun part with a renderer its own property block, so the parts can share one material
// and still glow separately. Then it copies each gun's material colour into its block, which
// UpdateGuns reads back as the colour to glow over.
void Player::InitDriftBlocks()
{
    for (int32_t i = 0; i < m_hGunParts->get_Count(); ++i)
    {
        Ref<PlayerGunPart> part = m_hGunParts->get_Item(i);
        if (part->m_hNode && part->m_hNode->m_hRenderer)
        {
            part->m_hBlock = rt::New<RendererPropertyBlock>(part->m_hNode->m_hRenderer);
            m_hExtraBlocks->Add(part->m_hBlock);
        }
    }
    for (int32_t i = 0; i < 2; ++i)
        if (Ref<PlayerGun> gun = (*m_hGuns)[i]; gun && gun->m_hBlock && gun->m_hBodyB && gun->m_hBodyB->m_hRenderer)
            if (Ref<Z::Material> m = gun->m_hBodyB->m_hRenderer->get_sharedMaterial())
                gun->m_hBlock->SetColor(ShaderPropertyIds::Get(5), m->GetColor(ShaderPropertyIds::Get(5)));
}

void Player::Ctor(bool alternateSession, bool defaultModel)
{
    // The plain constructor writes the default of each listed field, so it has to run before
    // anything below fills them in.
    Ctor();
    Character::Ctor(0, alternateSession, defaultModel);
    // The player is the character the stick steers: it reads the stick as
    // it stands on both readings (a character's own mapping reads none,
    // and nothing else sets one).
    SetStickMapping(0, 0, 0.0f);
    Ref<CharacterRig> rig = m_hRig;
    // Outside play mode the gun bodies are hidden and setup stops here. Pivots, guns, shots and
    // the overlay are then never made, which is one reason the methods below test such nodes for
    // null.
    if (!Z::Application::get_isPlaying())
    {
        rig->m_hGunBody0->SetActive(false);
        rig->m_hGunBody1->SetActive(false);
        InitDriftBlocks();
        return;
    }
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    Ref<SceneUtil> util = factory->GetSceneUtil();
    Ref<CharacterModel> model = m_hModel;

    // 4. Settings; the pose settings may be absent.
    const std::string posePath = std::string(kPrefabPrefix) + kPrefabNames[0];
    Ref<Z::Component> pose = SceneUtil::GetPrefabComponent(rt::NewString(posePath.c_str()), rt::NewString("PlayerPoseSettings"));
    m_hPoseSettings = Z::Api::Cast<PlayerPoseSettings>(pose.Get());
    m_hFxSettings = model->m_hEffectChild->GetComponent<PlayerFxSettings>();

    // 5. Renderer entries.
    auto entryFor = [this](Ref<Z::Renderer> r, Ref<RendererPropertyBlock> block, bool own) {
        // The entry remembers the renderer's own material, because the finish swaps in another one
        // and Reset puts this one back. The own-block flag tells ApplyPropertyBlocks to apply the
        // block itself.
        Ref<PlayerRendererEntry> e = rt::New<PlayerRendererEntry>();
        e->m_bOwnBlock = own;
        e->m_hRenderer = r;
        e->m_hMaterial = r->get_sharedMaterial();
        e->m_hBlock = block;
        m_hRendererEntries->Add(e);
    };
    // Finds the model block that already covers a renderer. The empty result is allowed: such an
    // entry still swaps materials, and ApplyDissolve passes over it.
    auto modelBlockOf = [this](Ref<Z::Renderer> r) {
        for (int32_t i = 0; i < m_hModelBlocks->get_Count(); ++i)
            if (m_hModelBlocks->get_Item(i)->ContainsRenderer(r))
                return m_hModelBlocks->get_Item(i);
        return Ref<RendererPropertyBlock>();
    };
    entryFor(model->m_hMainRenderer, modelBlockOf(model->m_hMainRenderer), false);
    if (!m_bDefaultModel)
    {
        entryFor(model->m_hPartRenderer, modelBlockOf(model->m_hPartRenderer), false);
        for (int32_t i = 0; i < m_hRigRenderers->get_Count(); ++i)
        {
            Ref<Z::Renderer> r = m_hRigRenderers->get_Item(i);
            // Renderers that the rig part block covers get no second block, since two blocks on
            // one renderer would overwrite each other's values.
            if (!m_hRigPartBlock || !m_hRigPartBlock->ContainsRenderer(r))
                entryFor(r, rt::New<RendererPropertyBlock>(r), true);
        }
    }

    // 6. Dissolve and probe points.
    m_hDissolveRamp = factory->GetRampCurve(model->m_hDissolveRampTexture, 0, 0);
    // The dissolve lasts until the last key of the curve that ApplyDissolve reads for its glow. A
    // length of 0 is caught in UpdateSquash.
    m_fDissolveCurveEnd = LastKeyTime(rig->m_hAfterImageSpeedCurve.Get());
    auto probe = [this](int32_t kind, Ref<Z::Transform> t, V3 offset) {
        Ref<PlayerProbePoint> p = rt::New<PlayerProbePoint>();
        p->m_iKind = kind;
        p->m_hTransform = t;
        p->m_vOffset = offset;
        m_hProbePoints->Add(p);
    };
    // The first argument is a kind by which RemoveProbePoints can drop points again: 0 for the
    // anchor, 1 for a point above and ahead of the body, 2 for three points side by side.
    // AddProbePoint adds kind 3.
    probe(0, model->m_hAnchor, V3());
    probe(1, m_hBodyNode->m_hTransform, V3(0.0f, 2.0f, 1.5f));
    for (float x : {-0.5f, 0.0f, 0.5f})
        probe(2, m_hBodyNode->m_hTransform, V3(x, 0.597f, 1.2f));

    // 7. Sounds.
    Ref<GameAudioManager> audio = Services::GetAudio();
    // The order of these fields must match the order of kSoundNames, since the index is all that
    // ties a name to its field.
    int32_t* ids[6] = {&m_iShotSound, &m_iEmptySound, &m_iSoundD, &m_iTurnSound, &m_iDriftLoopSound, &m_iHitSound};
    for (int32_t i = 0; i < 6; ++i)
        *ids[i] = audio->GetSoundId(rt::NewString(kSoundNames[i]));

    // 8. Nodes: the body turns about a point 0.68 ahead of itself.
    Ref<Z::GameObject> rigObject = m_hRigNode->m_hGameObject;
    m_hNamedNodeA = util->FindNode(rigObject, rt::NewString(kNamedNodeA), true);
    m_hNamedNodeB = util->FindNode(rigObject, rt::NewString(kNamedNodeB), true);
    if (!m_hNamedNodeA || !m_hNamedNodeB)
        rt::RaiseNullReference();
    m_hWheelPivot = util->CreateNode(rt::NewString("WheelPivot"), m_hPivotNode->m_hGameObject);
    SetLocalZ(m_hWheelPivot, kWheelPivotZ);
    m_hFxSpace = util->CreateNode(rt::NewString("PlayerFxSpace"), nullptr);
    // Tagged effects simulate in the space of m_hFxSpace, which Tick moves with the track
    // position, so their particles travel along with the rider instead of staying behind. The
    // search includes inactive objects, so effects that are off at the start are set up too.
    Ref<rt::Array<Ref<Z::ParticleSystem>>> systems = m_hRootNode->m_hGameObject->GetComponentsInChildren<Z::ParticleSystem>(true);
    for (int32_t i = 0; i < systems->get_Length(); ++i)
        if ((*systems)[i]->get_gameObject()->CompareTag(rt::NewString(kEffectTag)))
        {
            Z::ParticleSystem::MainModule main = (*systems)[i]->get_main();
            main.set_simulationSpace(Z::ParticleSystemSimulationSpace::Custom);
            main.set_customSimulationSpace(m_hFxSpace->m_hTransform);
        }
    m_hWheelPivotInner = util->CreateNode(rt::NewString("WheelPivotInner"), m_hWheelPivot->m_hGameObject);
    // The inner node takes back the outer node's shift. At rest the body therefore stands where it
    // did, while a turn of the outer node swings it around the shifted point.
    SetLocalZ(m_hWheelPivotInner, -kWheelPivotZ);
    m_hBodyNode->m_hTransform->SetParent(m_hWheelPivotInner->m_hTransform, false);

    // 9. Guns.
    Ref<Z::GameObject> parts[2][4] = {{rig->m_hBarrel0, rig->m_hGunBody0, rig->m_hGunCover0, rig->m_hMuzzleFlash0},
                                      {rig->m_hBarrel1, rig->m_hGunBody1, rig->m_hGunCover1, rig->m_hMuzzleFlash1}};
    for (int32_t g = 0; g < 2; ++g)
    {
        Ref<PlayerGun> gun = rt::New<PlayerGun>();
        // A missing barrel raises a null reference at once; the comma expression is there only to
        // do that inside the conditional.
        gun->m_hBarrel = util->WrapGameObject(parts[g][0].Get() ? parts[g][0] : (rt::RaiseNullReference(), parts[g][0]));
        gun->m_hBodyA = util->WrapGameObject(parts[g][1]);
        gun->m_hBodyB = util->WrapGameObject(parts[g][2]);
        gun->m_hFlash = util->WrapGameObject(parts[g][3]);
        // Gun 0 draws through rig block A and gun 1 through block B. The same index picks sides
        // throughout the gun code.
        gun->m_hBlock = g == 0 ? m_hRigPartBlockA : m_hRigPartBlockB;
        (*m_hGuns)[g] = gun;
    }

    // 10. Projectiles: the first instance's settings give the frames and
    // the colour ramp, then every instance drops them.
    Ref<Z::Transform> persistent = util->GetRoot()->get_transform();
    // The shots form a fixed pool made up front and kept under the persistent root, so firing
    // never instantiates anything. They stay hidden until Shoot takes one.
    for (int32_t i = 0; i < kShotCount; ++i)
    {
        Ref<PlayerShot> shot = rt::New<PlayerShot>();
        shot->m_hNode = util->InstantiateNamedPrefabUnder(rt::NewString(kProjectilePrefab), persistent);
        const std::string name = std::string(kProjectilePrefix) + std::to_string(i + 1);
        shot->m_hNode->m_hGameObject->set_name(rt::NewString(name.c_str()));
        shot->m_hNode->m_hRenderer->set_enabled(false);
        Ref<FalloffSettings> falloff = shot->m_hNode->m_hGameObject->GetComponent<FalloffSettings>();
        if (i == 0)
        {
            for (int32_t k = 0; falloff->m_hProjectileMeshes && k < falloff->m_hProjectileMeshes->get_Length(); ++k)
                m_hShotMeshes->Add((*falloff->m_hProjectileMeshes)[k]);
            for (int32_t k = 0; falloff->m_hImpactMeshes && k < falloff->m_hImpactMeshes->get_Length(); ++k)
                m_hImpactMeshes->Add((*falloff->m_hImpactMeshes)[k]);
            m_hGunColourRamp = factory->GetRampCurve(falloff->m_hGunRamp, 0, 0);
        }
        Z::Object::Destroy(falloff.Get());
        m_hShots->Add(shot);
    }

    // 11. Gun effects.
    m_hRevealRamp = factory->GetRampCurve(rig->m_hRevealRampTexture, 0, 0);
    m_fRevealCurveEnd = LastKeyTime(rig->m_hRevealOffsetCurve.Get());
    m_fHideCurveEnd = LastKeyTime(rig->m_hHideOffsetCurve.Get());
    Ref<Z::Material> shared;
    for (int32_t k = 0; k < 2; ++k)
    {
        Node fx = util->InstantiateNamedPrefabUnder(rt::NewString(kGunFxPrefab), persistent);
        fx->m_hGameObject->set_name(rt::NewString(kGunFxNames[k]));
        (k == 0 ? m_hGunFxNodeA : m_hGunFxNodeB) = fx;
        Ref<Z::Transform> t = fx->m_hTransform;
        for (int32_t c = 0; c < t->get_childCount(); ++c)
        {
            Ref<PlayerGunPart> part = rt::New<PlayerGunPart>();
            part->m_hNode = util->WrapGameObject(t->GetChild(c)->get_gameObject());
            const std::string childName = rt::ToUtf8(part->m_hNode->m_hGameObject->get_name().Get());
            // A marked child gets spin -1. That mirrors its sideways travel and rotation, and also
            // puts it in the other stagger group of TimeGunParts.
            part->m_fSpin = childName.find(kSpinMarker) != std::string::npos ? -1.0f : 1.0f;
            if (Ref<Z::Renderer> r = part->m_hNode->m_hRenderer)
            {
                // The first renderer's material is copied once and the copy shared by the parts of
                // both effects, so the prefab's own material is left alone.
                if (!shared)
                    shared = rt::New<Z::Material>(r->get_sharedMaterial());
                r->set_sharedMaterial(shared);
                r->set_enabled(false);
            }
            m_hGunParts->Add(part);
        }
    }
    // The timing needs the full part list, so it follows the loop over both effects.
    m_fRevealLength = TimeGunParts(m_hGunParts, rig->m_fPartStagger, m_fRevealCurveEnd, m_fHideCurveEnd, &m_fHideLength);

    // 12. The overlay, when the model has its second Animator.
    if (model->m_hSecondAnimator)
    {
        m_hOverlayNode = util->CreateNode(rt::NewString("PoseOverlay"), model->m_hOverlayAnchor->get_gameObject());
        m_hOverlayNode->m_hGameObject->set_layer(m_hRootNode->m_hGameObject->get_layer());
        m_hOverlayNode->m_hGameObject->AddComponent<Z::MeshFilter>();
        // The node was made before it had a renderer, so the new one is stored in the node by
        // hand. It gets its own copy of the material because ShowPoseOverlayAt writes colour and
        // glow straight into it.
        Ref<Z::MeshRenderer> r = m_hOverlayNode->m_hGameObject->AddComponent<Z::MeshRenderer>();
        r->set_sharedMaterial(rt::New<Z::Material>(model->m_hOverlayMaterial));
        m_hOverlayNode->m_hRenderer = r;
        m_hOverlayRamp = factory->GetRampCurve(model->m_hOverlayRampTexture, 0, 0);
    }

    // 13.
    for (int32_t i = 0; i < kHistory; ++i)
        (*m_hOffsetHistory)[i] = 0.0f;
    // Comes last because it walks the guns and parts made above.
    InitDriftBlocks();
}
#undef ZERUZ_PLAYER_INIT

// Turns the stick by mapping. Pushing right, (1, 0), gives (1, 0) for 0, (0, 1) for 1, (-1, 0) for
// 2 and (0, -1) for 3; mapping 2 mirrors the horizontal only. For any other mapping the output is
// left as it was.
void Player::ReadStick(int32_t mapping, V2* out)
{
    const float h = GameInput::GetPlayerHorizontal(false);
    const float v = GameInput::GetPlayerVertical();
    switch (mapping)
    {
        case 0: *out = V2(h, v); break;
        case 1: *out = V2(-v, h); break;
        case 2: *out = V2(-h, v); break;
        case 3: *out = V2(v, -h); break;
        default: break;
    }
}

Player::V2 Player::SteerInput(float levelGeneral, float levelLateral, float levelVertical)
{
    ReadStick(m_iStickMappingA, &m_vStickA);
    ReadStick(m_iStickMappingB, &m_vStickB);
    // Reads the stick under two mappings and blends between them, so a change of mapping can be
    // eased in rather than jump under the player's thumb.
    m_vStick = V2::Lerp(m_vStickA, m_vStickB, Mathf::Clamp01(m_fStickBlend));
    float x = m_vStick.x;
    // The limits are optional and each applies only when set. The minimum is applied last, so it
    // wins if the two cross.
    if (m_fSteerMax.m_bHasValue)
        x = Mathf::Min(x, m_fSteerMax.m_fValue);
    if (m_fSteerMin.m_bHasValue)
        x = Mathf::Max(x, m_fSteerMin.m_fValue);
    const float y = m_vStick.y;
    Ref<GameSessionState> session = GetSession();
    float s = m_fInputScaleA * m_fInputScaleB * m_fInputScaleC * (levelGeneral * m_fScaleC);
    s *= session ? session->GetSteeringFactor() : 1.0f;
    m_vSteerScale = V2(s, s);
    // The factor depends on the direction pushed: x for left, y for right, z for down and w for
    // up. With factors (0, 1, 1, 1) steering left does nothing while steering right works in full.
    // The final scale is kept in m_vSteerScale as well as applied.
    m_vSteerScale.x *= (x < 0.0f ? m_vEdgeFactors.x : m_vEdgeFactors.y) * levelLateral * m_vInputScale.x * m_fShiftMoveScale;
    m_vSteerScale.y *= (y < 0.0f ? m_vEdgeFactors.z : m_vEdgeFactors.w) * levelVertical * m_vInputScale.y * m_fRiseMoveScale;
    return V2(x * m_vSteerScale.x, y * m_vSteerScale.y);
}

int32_t Player::TurnTrigger(float t)
{
    // Tested before the idle time is updated, because the same push that ends the idle spell also
    // clears it.
    const bool resumed = m_fSteerIdleTime > 0.04f && Mathf::Abs(t) > 0.1f;
    m_fSteerIdleTime = Mathf::Abs(t) > 0.1f ? 0.0f : m_fSteerIdleTime + GameSessionState::GetUnscaledDeltaTime();
    bool blocked;
    // Decides whether a turn may show at all. Mode 2 never plays one; modes 1 and 3 skip the rig
    // tests that the other modes make.
    if (m_eRideMode == 2)
        blocked = true;
    else if (m_eRideMode == 1 || m_eRideMode == 3)
        blocked = m_bOnSegment || m_bShifting || IsZoneSuspended();
    else
    {
        const bool fxHigh = m_hRig && m_hRig->m_hFx && m_hRig->m_hFx->GetBlend() > 0.5f;
        blocked = !m_bRigVisible || fxHigh || m_bOnSegment || m_bShifting || IsZoneSuspended();
    }
    if (blocked)
        return 0;
    int32_t side = 0;
    // After more than 0.04 s of rest a push past 0.1 is enough. Without a rest, a turn needs more
    // than half stick, the opposite side as the last turn, and a sideways speed not yet pointing
    // the new way. So swinging the stick across plays one turn, and holding it plays no more.
    if (resumed)
        side = t < 0.0f ? -1 : 1;
    else if (t < -0.5f && m_fLateralVelocity >= 0.0f && m_iTurnSide >= 1)
        side = -1;
    else if (t > 0.5f && m_fLateralVelocity <= 0.0f && m_iTurnSide < 0)
        side = 1;
    if (side == 0)
        return 0;
    m_iTurnSide = side;
    if (m_hModel && m_hModel->GetAnimator())
    {
        // The hashes are worked out once, in the order left, right, ocean left, ocean right. Mode
        // 1 adds 2 to the index and the right side adds 1, so an ocean turn to the right is entry
        // 3.
        static const int32_t kStates[4] = {Z::Animator::StringToHash(rt::NewString("TurnLeft")), Z::Animator::StringToHash(rt::NewString("TurnRight")),
                                           Z::Animator::StringToHash(rt::NewString("OceanTurnLeft")),
                                           Z::Animator::StringToHash(rt::NewString("OceanTurnRight"))};
        const int32_t state = kStates[(m_eRideMode == 1 ? 2 : 0) + (side > 0 ? 1 : 0)];
        const float fade = m_eRideMode == 1 || m_eRideMode == 3 ? 0.2f : 0.1f;
        m_hModel->GetAnimator()->CrossFadeInFixedTime(state, fade, kLeanLayer, 0.0f, 0.0f);
    }
    PlayOnce(m_iTurnSound, m_hBodyNode ? m_hBodyNode->m_hTransform : nullptr, Z::Random::Range(0.9f, 1.1f));
    return side;
}

void Player::UpdateLean(float dt, float t, float o0, float o1)
{
    // The weight of the lean layer follows the size of the steering. The car overrides it with
    // full weight below.
    m_fLeanWeight = Mathf::Lerp(m_fLeanWeight, Mathf::Abs(t), dt * 16.0f);
    const bool car = m_eRideMode == 2;
    const LooseWheel w = LooseWheelOf(Actor().Get(), car);
    if (car)
        m_fLeanWeight = 1.0f;
    if (m_hModel && m_hModel->GetAnimator())
        m_hModel->GetAnimator()->SetLayerWeight(kLeanLayer, m_fLeanWeight);

    // Slot 0 is the newest offset. The shift runs from the old end down, so no value is
    // overwritten before it has moved on.
    rt::Array<float>& history = *m_hOffsetHistory;
    for (int32_t i = kHistory - 1; i > 0; --i)
        history[i] = history[i - 1];
    history[0] = o1;

    // The swing adds up the sideways movement in one direction and starts again from 0 when the
    // direction turns. It is held within the catch-up curve's length, so the curve is never read
    // past its last key.
    const float d = o1 - o0;
    if ((d > 0.0f && m_fWheelSwing < 0.0f) || (d < 0.0f && m_fWheelSwing > 0.0f))
        m_fWheelSwing = 0.0f;
    const float e = LastKeyTime(w.catchup);
    m_fWheelSwing = Mathf::Clamp(m_fWheelSwing + d, -e, e);
    m_fWheelSwingSmooth += w.smoothness * (m_fWheelSwing - m_fWheelSwingSmooth) * dt;

    const float k = w.catchup ? w.catchup->Evaluate(Mathf::Abs(m_fWheelSwingSmooth)) : 0.0f;
    // The wheel aims at where the rider was some frames ago. As the swing grows, the catch-up
    // curve draws that target to the present offset, so the wheel lags at first and then
    // straightens in a long move.
    const float target = Mathf::Lerp(history[Mathf::Clamp(w.delay, 0, kHistory - 1)], history[0], k);
    // The distance to the target becomes an angle in degrees through the arc tangent: a gap of 1
    // gives 45 degrees, and no gap, however wide, reaches 90.
    const float wheel = Mathf::Sign(target - o1) * 57.29578f * std::atan(Mathf::Abs(target - o1));

    if (car && m_fSlideSmooth != 0.0f)
    {
        ActorTunables* a = Actor().Get();
        const float begin = a ? a->m_fSportCarCurvePushDriftBegin : 0.0f;
        const float max = a ? a->m_fSportCarCurvePushDriftMax : 1.0f;
        // The slide counts from begin and reaches its full share at max. The curve, if there is
        // one, reshapes that share before it scales the largest angle, and the sign follows the
        // slide.
        float u = Mathf::InverseLerp(begin, max, Mathf::Abs(m_fSlideSmooth));
        if (a && a->m_hSportCarCurveDriftInterpolationCurve)
            u = a->m_hSportCarCurveDriftInterpolationCurve->Evaluate(u);
        m_fDriftAngle = u * (a ? a->m_fSportCarCurveDriftAdditiveAngle : 0.0f) * Mathf::Sign(m_fSlideSmooth);
    }

    // In car mode the pivot added by EnterCarPivot turns, otherwise the wheel pivot does. An
    // active sway replaces the lean rotation outright.
    Node pivot = car ? m_hCarPivot : m_hWheelPivot;
    if (pivot)
    {
        if (m_hSway && m_hSway->IsActive())
            pivot->m_hTransform->set_localRotation(Q::Euler(0.0f, m_hSway->GetValue(), 0.0f));
        else
            pivot->m_hTransform->set_localRotation(Q::Euler(0.0f, m_fDriftAngle - w.rotY * wheel, w.rotZ * wheel));
    }
    if (!m_bFreezeSteerNode && m_hSteerNode)
        m_hSteerNode->m_hTransform->set_localRotation(Q::Euler(0.0f, w.rotY * wheel, 0.0f));
}

float Player::UpdateDriftScore(float dt, float t, float d, const DriftRules& rules)
{
    // With drift scoring off the level stays as it is and nothing is counted.
    if (!rules.enabled)
        return m_fDriftLevel;
    // A drift needs both steering and sideways movement. The gap time lets either drop out for up
    // to 0.04 s, so one weak frame does not end it.
    m_fDriftGapTime = Mathf::Abs(t) > 0.1f && Mathf::Abs(d) > 0.1f ? 0.0f : m_fDriftGapTime + dt;
    const bool fxHigh = m_hRig && m_hRig->m_hFx && m_hRig->m_hFx->GetBlend() > 0.5f;
    // Steering against the distance gathered so far ends the drift rather than counting towards
    // the other side.
    const bool opposes = (t < 0.0f && m_fDriftStep > 0.0f) || (t > 0.0f && m_fDriftStep < 0.0f);
    const bool slides = m_bRigVisible && !fxHigh && !m_bOnSegment && !m_bShifting && !m_bPushing && !m_bHopping && !IsZoneSuspended() &&
                        m_fDriftGapTime <= 0.04f && !opposes;
    if (slides)
    {
        m_fDriftTotal += d;
        m_fDriftStep += d;
        // Each unit of sideways travel is one tick. The step restarts at 0, so a surplus is not
        // carried over: a frame that brings it to 1.6 still counts one tick. With fullTicks of 4
        // each tick adds 0.25 to the level.
        if (Mathf::Abs(m_fDriftStep) >= 1.0f)
        {
            if (!m_bDrifting)
                m_iDriftTicks = 0, m_bDrifting = true;
            m_iDriftTicks += 1;
            m_fDriftStep = 0.0f;
            m_fDriftLevel = Mathf::Clamp01(m_fDriftLevel + 1.0f / static_cast<float>(rules.fullTicks));
        }
        return m_fDriftLevel;
    }
    // The drift has ended, and is reported only if it reached the minimum; the flag tells a full
    // drift from a short one. One cut off by a shift, push or hop is dropped unreported. The
    // counters are then cleared in any case.
    if (m_bDrifting && !m_bShifting && !m_bPushing && !m_bHopping)
    {
        if (m_iDriftTicks >= rules.fullTicks)
            Report(2, true);
        else if (m_iDriftTicks >= rules.minimumTicks)
            Report(2, false);
    }
    m_iDriftTicks = 0;
    m_bDrifting = false;
    m_fDriftTotal = m_fDriftStep = 0.0f;
    m_fDriftLevel = 0.0f;
    return 0.0f;
}

void Player::UpdateDriftParticles(float dt)
{
    if (!m_bRigPartActive || m_eRideMode != 0 || !m_hFxSettings)
        return;
    PlayerFxSettings* fx = m_hFxSettings.Get();
    // The intensity fills the range between the base value and 1: a base of 0.2 at intensity 0.5
    // gives 0.6.
    const float a = fx->m_fBaseEmission + m_fDriftIntensity * (1.0f - fx->m_fBaseEmission);
    const float b = fx->m_fBaseLifetime + m_fDriftIntensity * (1.0f - fx->m_fBaseLifetime);
    // A side that is not fed loses 1 per m_fDecayTime seconds. The lower limit keeps a decay time
    // of 0 from dividing by zero and makes it drop at once.
    const float decay = GameSessionState::GetUnscaledDeltaTime() / Mathf::Max(fx->m_fDecayTime, Mathf::Epsilon);
    // The sign of the drift's total travel picks the side that sprays: positive feeds A, anything
    // else feeds B. The other side fades out meanwhile.
    const bool toA = m_bDrifting && m_fDriftTotal > 0.0f;
    const bool toB = m_bDrifting && !toA;
    if (toA)
        m_fDriftRateA = a, m_fDriftLifeA = b;
    else
        m_fDriftRateA -= decay, m_fDriftLifeA -= decay;
    if (toB)
        m_fDriftRateB = a, m_fDriftLifeB = b;
    else
        m_fDriftRateB -= decay, m_fDriftLifeB -= decay;
    for (float* v : {&m_fDriftRateA, &m_fDriftLifeA, &m_fDriftRateB, &m_fDriftLifeB})
        *v = Mathf::Max(*v, 0.0f);
    if (!m_hRig)
        return;
    auto drive = [&](const Ref<List<Ref<Z::ParticleSystem>>>& systems, float rate, float life) {
        for (int32_t i = 0; systems && i < systems->get_Count(); ++i)
        {
            Ref<Z::ParticleSystem> ps = systems->get_Item(i);
            // A system without an entry in the factor arrays uses 1, so short or absent arrays do
            // no harm.
            const float lifeFactor = fx->m_hLifetimeFactors && i < fx->m_hLifetimeFactors->get_Length() ? (*fx->m_hLifetimeFactors)[i] : 1.0f;
            const float rateFactor = fx->m_hEmissionFactors && i < fx->m_hEmissionFactors->get_Length() ? (*fx->m_hEmissionFactors)[i] : 1.0f;
            ps->get_main().set_startLifetime(Z::ParticleSystem::MinMaxCurve(lifeFactor * life));
            ps->get_emission().set_rateOverTime(Z::ParticleSystem::MinMaxCurve(rateFactor * rate));
            // The systems are stepped by hand with the given frame time. The restart argument is
            // false, since otherwise they would begin again each frame.
            ps->Simulate(dt, false, false, false);
        }
    };
    drive(m_hRig->m_hBurstSystemsA, m_fDriftRateA, m_fDriftLifeA);
    drive(m_hRig->m_hBurstSystemsB, m_fDriftRateB, m_fDriftLifeB);
}

// Writes the fade to the rig blocks and, on request, to the two drift blocks too. Nothing is
// applied here.
void Player::SetRigFadeValue(bool withDrift, float v)
{
    for (int32_t i = 0; i < m_hRigBlocks->get_Count(); ++i)
        m_hRigBlocks->get_Item(i)->SetFloat(ShaderPropertyIds::Get(kFadeEntry), v);
    if (withDrift)
        for (Block b : {m_hDriftBlockA, m_hDriftBlockB})
            if (b)
                b->SetFloat(ShaderPropertyIds::Get(kFadeEntry), v);
}

void Player::UpdateSlowGlow(float value)
{
    // The slower the play value, the stronger the glow: 0.6 gives 0.4. It never drops below the
    // drift intensity, as it overwrites the drift blocks that Tick has just set. The flag makes
    // the return to 0 happen once, after which the drift has those blocks to itself.
    if (value < 1.0f)
    {
        m_bSlowGlow = true;
        SetRigFadeValue(true, Mathf::Max(1.0f - value, m_fDriftIntensity));
    }
    else if (m_bSlowGlow)
    {
        m_bSlowGlow = false;
        SetRigFadeValue(true, 0.0f);
    }
}

Player::V3 Player::InputShake(bool onScreen, float noise)
{
    // Left and right take the sideways speed on their own side only; at 0.04 per unit they are
    // full at a speed of 25.
    const float left = m_fLateralVelocity < 0.0f ? Mathf::Clamp01(m_fLateralVelocity * -0.04f) : 0.0f;
    const float right = m_fLateralVelocity > 0.0f ? Mathf::Clamp01(m_fLateralVelocity * 0.04f) : 0.0f;
    const bool fxHigh = m_hRig && m_hRig->m_hFx && m_hRig->m_hFx->GetBlend() > 0.5f;
    V3 shake;
    // The hum moves with the noise from 0.08 up to about 0.16. All three values stay 0 while the
    // rider is off screen, hidden, on a segment, in a suspended zone or without an audible rig
    // loop.
    if (onScreen && m_bRigVisible && !fxHigh && !m_bOnSegment && !IsZoneSuspended() && m_fLoopC * m_fRigLoopVolume > 0.02f)
        shake = V3(noise * 0.08f + 0.08f, left, right);
    if (m_eRideMode == 3 || m_eRideMode == 4 || m_eRideMode == 5 || m_eRideMode == 7)
        shake = shake * 0.5f;
    return shake;
}

// Without a session the report is dropped.
void Player::Report(int32_t kind, bool flag)
{
    if (Ref<GameSessionState> s = GetSession())
        s->ReportPerformance(kind, flag, nullptr);
}

void Player::Tick(float dt, float t2)
{
    // The timers run on below 0; their readers only ask whether they are above it.
    m_vTimers.x -= dt;
    m_vTimers.y -= dt;
    // The pose runs before the checkpoint test, so it also works where there is no track to
    // follow.
    if (m_hModel && m_hModel->m_hSecondAnimator)
        UpdatePoseEnter(dt);
    // Without a checkpoint there is no level to ride; one whose characters
    // do not follow their tracks leaves the player where it stands.
    if (!m_hCheckpoint || m_hCheckpoint->trackMode != 0)
        return;
    Ref<GameSessionState> session = GetSession();
    const bool timed = session && session->IsInTimedSection();
    const V2 steer = SteerInput(1.0f, 1.0f, 1.0f);
    m_fPoseBlendTime += dt;
    // In a timed section the history holds wall offsets instead of lateral ones. It is wiped on
    // the way out, or the wheel would chase places measured on another scale.
    if (m_bInTimedSection && !timed)
        for (int32_t i = 0; i < kHistory; ++i)
            (*m_hOffsetHistory)[i] = 0.0f;
    m_bInTimedSection = timed;
    // Read before UpdatePose moves the rider, so UpdateLean gets the offset from both sides of
    // this frame's movement.
    const float o0 = timed ? m_fWallOffset : m_fLateralOffset;
    UpdatePose(false, dt, t2, steer.x, steer.y, m_vStick.x, m_vStick.y);
    // The trails follow the pose as the base character's step runs them.
    UpdateTrails(dt);
    if (m_hFxSpace)
    {
        // Carries the custom simulation space of the tagged particles along with the rider.
        m_hFxSpace->m_hTransform->set_localPosition(m_vTrackPosition);
        m_hFxSpace->m_hTransform->set_localRotation(m_hRootNode->m_hTransform->get_localRotation());
    }
    TurnTrigger(steer.x);
    UpdateLean(dt, steer.x, o0, timed ? m_fWallOffset : m_fLateralOffset);
    // Without the drift switch there is no drift: no score, no drift value,
    // no loop sound and no drift particles.
    if (const DriftRules drift = GetRules().drift; drift.enabled)
    {
        const float e = UpdateDriftScore(dt, steer.x, m_vOffsetDelta.x, drift);
        // The intensity eases towards the drift level in unscaled time, so slow motion does not
        // slow the glow, sound and particles that use it.
        m_fDriftIntensity = Mathf::Lerp(m_fDriftIntensity, e, GameSessionState::GetUnscaledDeltaTime() * 8.0f);
        for (Block b : {m_hDriftBlockA, m_hDriftBlockB})
            if (b)
                b->SetFloat(ShaderPropertyIds::Get(kFadeEntry), m_fDriftIntensity);
        if (Ref<SoundChannelManager> c = Channels())
        {
            // The loop keeps playing and only its volume follows the drift, so it is silent at 0
            // rather than stopped. Its pitch runs from 0.1 to 1.1.
            if (!c->IsSoundPlaying(m_iDriftLoopSound, nullptr))
                c->PlaySound(m_iDriftLoopSound, true, nullptr, false, 0.0f, 0.0f);
            c->SetSoundVolume(m_iDriftLoopSound, nullptr, m_fDriftIntensity);
            c->SetSoundPitch(m_iDriftLoopSound, nullptr, m_fDriftIntensity + 0.1f);
        }
        UpdateDriftParticles(dt);
    }
    // Follows the drift block writes above, because the slow glow must be able to overwrite them.
    if (Ref<GameSessionState> main = Services::GetSession(false))
        UpdateSlowGlow(main->GetPlayValue());
    // The way covered since RecordMotion last stored the origin. Once neither flag holds, tracking
    // is switched off, and the next recorded frame counts as no movement.
    if ((m_bActive || m_bForceTracking) && m_bTrackingActive)
        m_vTrackingOffset = m_hRootNode->m_hTransform->get_position() - m_vTrackingOrigin;
    if (!m_bActive && !m_bForceTracking)
        m_bTrackingActive = false;
    const bool onScreen = session && session->IsCharacterOnScreen(0);
    const V3 shake = InputShake(onScreen, Mathf::PerlinNoise(Z::Time::get_time() * 8.0f, 0.0f));
    if (Ref<ReactionTable> table = Services::GetReactions())
        table->SetHum(0.0f, shake.x * m_fShakeScale, shake.y, shake.z);
    // The shots move before the guns run, so a shot fired in this tick is first moved in the next
    // one.
    m_vSteer = steer;
    UpdateShots(dt);
    UpdateGuns(dt, GameInput::IsShootWindowOpen(), GameInput::IsShootMeterFull(), GameInput::IsPlayerActionPressed() || GameInput::IsPlayerActionHeld());
}

// Guns.

namespace
{
// A missing curve reads as 0. Where 0 would be wrong, as for a scale, the caller has to test the
// curve itself, as AnimateGunParts does.
float Eval(const Ref<Z::AnimationCurve>& c, float t)
{
    return c ? c->Evaluate(t) : 0.0f;
}

void ShowRenderer(const Ref<SceneNode>& n, bool on)
{
    if (n && n->m_hRenderer)
        n->m_hRenderer->set_enabled(on);
}

// A frame of a mesh list by a 0..1 share.
int32_t FrameOf(float share, int32_t n)
{
    // With 4 frames a share of 0.5 gives frame 2, and 1 would give 4 but is held at 3. n must be
    // at least 1; the callers test that first.
    return Mathf::Clamp(static_cast<int32_t>(std::floor(Mathf::Clamp01(share) * static_cast<float>(n))), 0, n - 1);
}
}  // namespace

void Player::UpdateShots(float dt)
{
    GameTunables* g = Services::m_hTunables.Get();
    const float life = g->m_Motion9;
    for (int32_t i = 0; i < m_hShots->get_Count(); ++i)
    {
        Ref<PlayerShot> s = m_hShots->get_Item(i);
        // An active shot is in one of three states. Below its lifetime it flies; at its lifetime
        // and still flying it has missed and is retired; at its lifetime but no longer flying it
        // was stopped by HitTestShots and plays its impact.
        if (!s->m_bActive)
            continue;
        s->m_fAge += dt;
        if (s->m_fAge < life)
        {
            const float u = Mathf::Clamp01(s->m_fAge / life);
            s->m_vPrevPosition = s->m_vPosition;
            // The speed is the rider's speed at firing plus a curve over the shot's life, so shots
            // fired at high speed still pull ahead.
            s->m_vPosition = s->m_vPosition + s->m_hRay.get_direction() * (s->m_fSpeed + Eval(g->m_MotionCurve6, u)) * dt;
            s->m_bFlying = true;
            // Origin, direction and step together describe the stretch covered in this frame.
            // HitTestShots casts along it, so a fast shot cannot jump over a thin box between two
            // frames.
            s->m_hRay.set_origin(s->m_vPrevPosition);
            s->m_fStep = (s->m_vPosition - s->m_vPrevPosition).get_magnitude();
            if (Ref<SceneNode> n = s->m_hNode)
            {
                const V3 scale(Eval(g->m_MotionCurve7, u), Eval(g->m_MotionCurve8, u), Eval(g->m_MotionCurve9, u));
                n->m_hTransformState->m_scale = scale;
                n->m_hTransform->set_localPosition(s->m_vPosition);
                n->m_hTransform->set_localScale(scale);
                // The roll is added to the rotation stored at firing, not to the current one, so
                // it follows the curve exactly; a curve value of 1 is a full turn.
                n->m_hTransform->set_localRotation(n->m_hTransformState->m_rotation * Q::Euler(0.0f, 0.0f, Eval(g->m_MotionCurve10, u) * 360.0f));
                if (const int32_t frames = m_hShotMeshes->get_Count())
                    Services::GetObjectFactory()->GetSceneUtil()->ReplaceMesh(n->m_hGameObject,
                                                                            m_hShotMeshes->get_Item(FrameOf(s->m_fAge / g->m_Motion10, frames)), true);
            }
            continue;
        }
        // The lifetime ran out without a hit: the shot goes back to the pool with no impact.
        if (s->m_bFlying)
        {
            s->m_bActive = s->m_bFlying = false;
            ShowRenderer(s->m_hNode, false);
            continue;
        }
        // The impact runs on its own clock in the session's smoothed time, not on the frame time
        // that flies the shots.
        s->m_fImpactTime += GameSessionState::GetSmoothedDeltaTime();
        const int32_t frames = m_hImpactMeshes->get_Count();
        if (frames > 0 && s->m_hNode)
            Services::GetObjectFactory()->GetSceneUtil()->ReplaceMesh(s->m_hNode->m_hGameObject,
                                                                    m_hImpactMeshes->get_Item(FrameOf(s->m_fImpactTime / g->m_Motion11, frames)), true);
        if (s->m_fImpactTime > g->m_Motion11 * static_cast<float>(frames))
        {
            s->m_bActive = false;
            ShowRenderer(s->m_hNode, false);
        }
    }
}

float Player::ShotInterval()
{
    GameTunables* g = Services::m_hTunables.Get();
    // The fire rate depends on one of two things. With the flag set, the pause moves from
    // m_Motion3 to m_Motion2 as the burst goes on; otherwise it moves from m_Motion5 at no charge
    // to m_Motion4 near full charge, so the guns slow down as they empty.
    if (g->m_MotionFlag)
        return Mathf::Lerp(g->m_Motion3, g->m_Motion2, m_fFireTime / g->m_Motion1);
    return Mathf::Lerp(g->m_Motion5, g->m_Motion4, Mathf::Clamp01(static_cast<float>(m_iCharge) / static_cast<float>(kFullCharge - g->m_MotionInt1)));
}

int32_t Player::Shoot()
{
    GameTunables* g = Services::m_hTunables.Get();
    m_fShotTimer = 0.0f;
    m_iCharge -= 1;
    m_iBurstShots += 1;
    // In this mode charge is handed back when it runs low: 20 falls to 19 and rises to 21, and 1
    // falls to 0 and rises to 2. It therefore never reaches 0, and the empty case below never
    // comes up.
    if (g->m_MotionFlag && m_iCharge <= 29)
        m_iCharge += 2;
    if (m_iCharge == 0)
    {
        // An empty gun sets both a pause and a number of charges to regain. UpdateGuns will not
        // fire again until that many have come back, even if the action is held.
        m_fCooldown = g->m_Motion8;
        m_iRefillNeeded = g->m_MotionInt2;
        Restart(m_iEmptySound, nullptr);
    }
    // The guns take turns: the first shot of a burst has count 1 and gives gun 0, the second gives
    // gun 1.
    const int32_t gun = (m_iBurstShots + 1) % 2;
    Ref<PlayerGun> which = (*m_hGuns)[gun];
    for (int32_t i = 0; i < m_hShots->get_Count(); ++i)
    {
        Ref<PlayerShot> s = m_hShots->get_Item(i);
        // Takes the first idle shot of the pool. If all are in use no projectile appears, but the
        // charge is still spent and the sound, meter reset and recoil still follow.
        if (s->m_bActive)
            continue;
        s->m_bActive = true;
        // HitTestShots passes over a shot that is not flying. UpdateShots sets the flag on the
        // first move, when there is a real stretch to test.
        s->m_bFlying = false;
        s->m_fAge = 0.0f;
        s->m_fSpeed = m_fSpeed;
        const V3 direction = m_hRootNode ? m_hRootNode->m_hTransform->get_forward().get_normalized() : V3::get_forward();
        const V3 muzzle = which && which->m_hFlash ? which->m_hFlash->m_hTransform->get_position() : V3();
        s->m_hRay = Z::Ray(muzzle, direction);
        // The shot starts a little ahead of the muzzle, with both positions equal so the first
        // move begins there.
        s->m_vPosition = s->m_vPrevPosition = muzzle + direction * 0.3f;
        if (Ref<SceneNode> n = s->m_hNode)
        {
            const V3 scale(Eval(g->m_MotionCurve7, 0.0f), Eval(g->m_MotionCurve8, 0.0f), Eval(g->m_MotionCurve9, 0.0f));
            n->m_hTransformState->m_scale = scale;
            // The rotation at firing is stored because UpdateShots builds each frame's roll on it,
            // however the rider turns later.
            n->m_hTransformState->m_rotation = m_hRootNode->m_hTransform->get_rotation();
            n->m_hTransform->set_localPosition(s->m_vPosition);
            n->m_hTransform->set_localScale(scale);
            n->m_hTransform->set_localRotation(n->m_hTransformState->m_rotation);
            ShowRenderer(n, true);
            if (m_hShotMeshes->get_Count() > 0)
                Services::GetObjectFactory()->GetSceneUtil()->ReplaceMesh(n->m_hGameObject, m_hShotMeshes->get_Item(0), true);
        }
        break;
    }
    // Starts the gun's own clock again, which drives its fade, muzzle flash and the kick of the
    // steering.
    if (which)
        which->m_fSinceFired = 0.0f;
    PlayOnce(m_iShotSound, which && which->m_hFlash ? which->m_hFlash->m_hTransform : nullptr, Z::Random::Range(0.95f, 1.05f));
    GameInput::ResetShootMeter();
    // Endless fire does not shake the camera.
    if (!g->m_MotionFlag)
        if (Ref<GameSessionState> main = Services::GetSession(false))
            main->AddCameraShake(false, 0.5f, 0.1f);
    if (Ref<ReactionTable> table = Services::GetReactions())
        table->Trigger(3);
    return gun;
}

// Runs the guns through their whole cycle. With the shoot window closed they fold away; with it
// open they are revealed, fade in and can fire. The colour, recoil and barrel work at the end runs
// only while the window is open.
void Player::UpdateGuns(float dt, bool windowOpen, bool meterFull, bool action)
{
    GameTunables* g = Services::m_hTunables.Get();
    auto gunRenderers = [this](bool on) {
        for (int32_t i = 0; i < 2; ++i)
            if (Ref<PlayerGun> gun = (*m_hGuns)[i])
                for (Ref<SceneNode> n : {gun->m_hBarrel, gun->m_hBodyA, gun->m_hBodyB, gun->m_hFlash})
                    ShowRenderer(n, on);
    };
    auto rigFade = [this](float v) {
        for (int32_t i = 0; i < m_hRigBlocks->get_Count(); ++i)
            m_hRigBlocks->get_Item(i)->SetFloat(ShaderPropertyIds::Get(kFadeEntry), v);
    };
    auto partsOff = [this]() {
        for (int32_t i = 0; i < m_hGunParts->get_Count(); ++i)
            ShowRenderer(m_hGunParts->get_Item(i)->m_hNode, false);
    };
    if (!windowOpen)
    {
        // With the window closed and nothing left on show, the guns are reset once; ResetGuns
        // clears m_bGunsOut, so later frames return at once. This also ends a reveal that was cut
        // short by the closing window.
        if (!m_bGunsShown)
        {
            if (m_bGunsOut)
                ResetGuns();
            return;
        }
        gunRenderers(false);
        m_fHideTime += dt;
        FollowGunAnchors();
        AnimateGunParts(m_fHideTime, false);
        // The rig stays fully faded for the first 0.25 s of hiding and returns over the next 0.25
        // s: the value is 0.5 at 0.375 s.
        rigFade(1.0f - Mathf::Clamp01((m_fHideTime - 0.25f) * 4.0f));
        if (m_fHideTime > m_fRevealLength)
        {
            // Clearing this flag sends the next frame into the branch above, which does the full
            // reset.
            m_bGunsShown = false;
            partsOff();
        }
        return;
    }
    m_bGunsOut = true;
    // SetGunReveal starts this phase. The loose parts fly in, and at the end they are hidden and
    // the real guns take their place in the same frame.
    if (m_bRevealing)
    {
        m_fRevealTime += dt;
        FollowGunAnchors();
        AnimateGunParts(m_fRevealTime, true);
        if (m_fRevealTime > m_fRevealLength)
        {
            m_bRevealing = false;
            partsOff();
            rigFade(0.0f);
            for (int32_t i = 0; i < 2; ++i)
                if (Ref<PlayerGun> gun = (*m_hGuns)[i])
                {
                    // A huge time since the last shot keeps flash, recoil and kick at rest until
                    // the first real shot.
                    gun->m_fSinceFired = CharacterTypes::kMaxFloat;
                    if (m_fGunsFadeTime < 0.5f && gun->m_hBlock)
                        gun->m_hBlock->SetFloat(ShaderPropertyIds::Get(kFadeEntry), 1.0f);
                }
            gunRenderers(true);
        }
        else if (m_fRevealTime > m_fRevealLength - 0.25f)
            rigFade(1.0f - 4.0f * (m_fRevealTime - (m_fRevealLength - 0.25f)));
        else if (m_fRevealTime > m_fRevealLength - 0.5f)
            rigFade(1.0f);
    }
    else if (m_fGunsFadeTime < 0.5f)
    {
        // The first half second after the reveal: the guns' fade runs from 1 down to 0, so 0.25 s
        // gives 0.5. Only from here on do the guns count as shown, and so need the hiding phase
        // when the window closes.
        m_bGunsShown = true;
        m_fGunsFadeTime += dt;
        gunRenderers(true);
        for (int32_t i = 0; i < 2; ++i)
            if (Ref<PlayerGun> gun = (*m_hGuns)[i]; gun && gun->m_hBlock)
                gun->m_hBlock->SetFloat(ShaderPropertyIds::Get(kFadeEntry), 1.0f - Mathf::Clamp01(m_fGunsFadeTime * 2.0f));
    }

    m_fCooldown -= dt;
    const bool fxHigh = m_hRig && m_hRig->m_hFx && m_hRig->m_hFx->GetBlend() >= 0.5f;
    // A full shoot meter starts a burst; every shot empties the meter, so a
    // running burst goes on without it (otherwise each burst would end on
    // the frame after its first shot and never reach a reported length).
    const bool trigger = (meterFull || m_bFiring) && m_iRefillNeeded <= 0 && m_bRigVisible && !fxHigh && (g->m_MotionFlag || action);
    bool fire = false;
    float previousFireTime = m_fFireTime;
    if (trigger && !m_bFiring)
    {
        // A new burst fires in its first frame whatever cooldown is left, with its time and shot
        // count starting from 0.
        m_fCooldown = 0.0f, m_fFireTime = 0.0f, m_iBurstShots = 0, m_bFiring = true;
        previousFireTime = 0.0f;
        fire = true;
    }
    else if (trigger && m_fCooldown < 0.0f)
        fire = true;
    if (fire)
    {
        // Being allowed to fire is not yet a shot: the timer must first pass ShotInterval, and
        // Shoot sets it back to 0.
        m_fShotTimer += dt;
        m_fFireTime = previousFireTime + dt;
        if (m_fShotTimer > ShotInterval())
            Shoot();
    }
    else
    {
        // The burst has just ended. Taking the larger value keeps the longer pause that an empty
        // gun has set. Bursts of 16 shots or more are reported, with the flag set from 24.
        if (m_bFiring)
        {
            m_bFiring = false;
            m_fRefillTimer = 0.0f;
            m_fCooldown = Mathf::Max(m_fCooldown, g->m_Motion6);
            if (GetRules().burstReports && m_iBurstShots >= 16)
                Report(4, m_iBurstShots >= 24);
        }
        // Charge comes back one at a time, every m_Motion7 seconds, once the pause is over. Each
        // one also pays off the refill that an empty gun owes. Refilling stops at 32.
        if (m_fCooldown < 0.0f)
        {
            m_fRefillTimer -= dt;
            if (m_fRefillTimer < 0.0f)
            {
                m_fRefillTimer = g->m_Motion7;
                if (m_iCharge <= 31)
                    m_iCharge += 1, m_iRefillNeeded -= 1;
            }
        }
        // Between bursts the timer is held at the shorter of the charge-based pauses, so a
        // well-charged gun shoots in the first frame of the next burst.
        m_fShotTimer = g->m_Motion4;
    }

    // Degrees per second: the barrels reach 720 in a quarter second of firing and take a full
    // second to run down.
    m_fBarrelSpin = Mathf::Clamp(m_fBarrelSpin + (m_bFiring ? 2880.0f : -720.0f) * dt, 0.0f, 720.0f);
    m_fGunColourPhase += dt;
    // Keeps the phase within 0 to 1 for the ramp; the loop also copes with a frame longer than a
    // second.
    while (m_fGunColourPhase > 1.0f)
        m_fGunColourPhase -= 1.0f;
    // The guns glow in the ramp's colour as the charge is spent, over the
    // colour the first gun's block holds, by that colour's alpha.
    Ref<PlayerGun> first = (*m_hGuns)[0];
    const Z::Color held = first && first->m_hBlock ? first->m_hBlock->GetColor(ShaderPropertyIds::Get(5)) : Z::Color(0.0f, 0.0f, 0.0f, 0.0f);
    const Z::Color ramp = m_hGunColourRamp ? m_hGunColourRamp->Evaluate(m_fGunColourPhase) : Z::Color(0.0f, 0.0f, 0.0f, 0.0f);
    // The factor is 1/32, so the curve is read by the share of charge spent: 16 charges used gives
    // 0.5. The result is the glow colour's alpha.
    const float heat = Eval(g->m_MotionCurve2, static_cast<float>(kFullCharge - m_iCharge) * 0.03125f);
    Ref<CharacterRig> rig = m_hRig;
    for (int32_t i = 0; i < 2; ++i)
        if (Ref<PlayerGun> gun = (*m_hGuns)[i])
        {
            gun->m_fSinceFired += dt;
            if (gun->m_hBlock)
                gun->m_hBlock->SetColor(ShaderPropertyIds::Get(5), Z::Color::Lerp(Z::Color(ramp.r, ramp.g, ramp.b, heat), held, held.a));
            // The recoil fade takes over the entry only after the half-second fade-in is done,
            // since both write the same property.
            if (m_fGunsFadeTime > 0.5f && gun->m_hBlock)
                gun->m_hBlock->SetFloat(ShaderPropertyIds::Get(kFadeEntry), Eval(g->m_MotionCurve1, gun->m_fSinceFired));
            if (gun->m_hBarrel)
                gun->m_hBarrel->m_hTransform->Rotate(V3(0.0f, 0.0f, (i == 0 ? m_fBarrelSpin : -m_fBarrelSpin) * dt));
            // The muzzle flash flares and kicks out after each shot.
            if (Ref<SceneNode> flash = gun->m_hFlash; flash && rig)
            {
                // Scale and offset build on the authored values stored in the node, so they do not
                // add up over the frames. The small term keeps the scale from being exactly 0.
                const float f = Eval(rig->m_hMuzzleScaleCurve, gun->m_fSinceFired) + Mathf::Epsilon;
                Ref<Z::Transform> t = flash->m_hTransform;
                t->set_localScale(V3(f * flash->m_localScale.x, f * flash->m_localScale.y, t->get_localScale().z));
                V3 p = t->get_localPosition();
                p.z = flash->m_localPosition.z + Eval(rig->m_hMuzzleOffsetCurve, gun->m_fSinceFired);
                t->set_localPosition(p);
            }
            // Each shot jerks the handlebars towards its gun.
            if (m_hSteerNode)
            {
                // The kick starts at 10 degrees and is gone after 0.04 s; at 0.02 s it is 5. Gun 0
                // pulls to the negative side, gun 1 to the positive, and the turn is added to the
                // rotation the node already has.
                const float kick = 10.0f - 10.0f * Mathf::Clamp01(gun->m_fSinceFired / 0.04f);
                m_hSteerNode->m_hTransform->Rotate(V3(0.0f, i == 0 ? -kick : kick, 0.0f));
            }
        }
}

void Player::FollowGunAnchors()
{
    if (!m_hRig || !m_hRootNode)
        return;
    // The effect nodes live under the persistent root, not under the rig, so they are placed on
    // their anchors by hand each frame. The anchor's world position goes in as a local one, which
    // relies on their parent standing unmoved at the origin.
    const Q rotation = m_hRootNode->m_hTransform->get_localRotation();
    const Ref<Z::Transform> anchors[2] = {m_hRig->m_hGunAnchor0, m_hRig->m_hGunAnchor1};
    const Node nodes[2] = {m_hGunFxNodeA, m_hGunFxNodeB};
    for (int32_t k = 0; k < 2; ++k)
        if (nodes[k] && anchors[k])
        {
            nodes[k]->m_hTransform->set_localPosition(anchors[k]->get_position());
            nodes[k]->m_hTransform->set_localRotation(rotation);
        }
}

void Player::AnimateGunParts(float time, bool reveal)
{
    Ref<CharacterRig> rig = m_hRig;
    if (!rig)
        return;
    // A reveal of no length is over at once.
    const float u = m_fRevealLength > 0.0f ? Mathf::Clamp01(time / m_fRevealLength) : 1.0f;
    // The share runs 0 to 1 for a reveal and 1 to 0 for a hide, so ramp and glow simply play
    // backwards. Scale, offset and spin have a curve of their own for each direction.
    const float c = reveal ? u : 1.0f - u;
    const Ref<Z::AnimationCurve>& scale = reveal ? rig->m_hRevealScaleCurve : rig->m_hHideScaleCurve;
    const Ref<Z::AnimationCurve>& offset = reveal ? rig->m_hRevealOffsetCurve : rig->m_hHideOffsetCurve;
    const Ref<Z::AnimationCurve>& spin = reveal ? rig->m_hRevealSpinCurve : rig->m_hHideSpinCurve;
    for (int32_t i = 0; i < m_hGunParts->get_Count(); ++i)
    {
        Ref<PlayerGunPart> part = m_hGunParts->get_Item(i);
        const float start = reveal ? part->m_fRevealStart : part->m_fHideStart;
        Ref<SceneNode> n = part->m_hNode;
        // A part whose turn has not come is left as it is; when revealing, that means still
        // hidden.
        if (!(start < time) || !n)
            continue;
        ShowRenderer(n, true);
        const float h = time - start;
        if (part->m_hBlock)
        {
            if (m_hRevealRamp)
                part->m_hBlock->SetColor(ShaderPropertyIds::Get(5), m_hRevealRamp->Evaluate(c));
            part->m_hBlock->SetFloat(ShaderPropertyIds::Get(1), Eval(rig->m_hPartGlowCurve, c));
        }
        // Without a scale curve a part keeps its size.
        n->m_hTransform->set_localScale(n->m_localScale * (scale ? scale->Evaluate(h) : 1.0f));
        // Starts from the authored position, so nothing builds up. The spin sign sends the two
        // groups to opposite sides and turns them opposite ways.
        V3 p = n->m_localPosition;
        p.x += Eval(offset, h) * part->m_fSpin;
        n->m_hTransform->set_localPosition(p);
        n->m_hTransform->set_localRotation(Q::Euler(0.0f, 0.0f, Eval(spin, h) * 360.0f * part->m_fSpin));
    }
}

void Player::ResetGuns()
{
    m_iCharge = kFullCharge;
    m_fBarrelSpin = 0.0f;
    m_iRefillNeeded = m_iBurstShots = 0;
    m_fRefillTimer = m_fCooldown = m_fFireTime = m_fGunColourPhase = 0.0f;
    // With the timer this high the first frame of the next burst passes any interval and shoots at
    // once.
    m_fShotTimer = CharacterTypes::kMaxFloat;
    m_bGunsOut = m_bFiring = false;
    for (int32_t i = 0; i < 2; ++i)
        if (Ref<PlayerGun> gun = (*m_hGuns)[i])
        {
            // Puts each gun long past its last shot, hides its nodes and clears fade and colour in
            // its block.
            gun->m_fSinceFired = CharacterTypes::kMaxFloat;
            for (Ref<SceneNode> n : {gun->m_hBarrel, gun->m_hBodyA, gun->m_hBodyB, gun->m_hFlash})
                ShowRenderer(n, false);
            if (gun->m_hBlock)
            {
                gun->m_hBlock->SetFloat(ShaderPropertyIds::Get(kFadeEntry), 0.0f);
                gun->m_hBlock->SetColor(ShaderPropertyIds::Get(5), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
            }
        }
    for (int32_t i = 0; i < m_hShots->get_Count(); ++i)
    {
        Ref<PlayerShot> s = m_hShots->get_Item(i);
        s->m_bActive = s->m_bFlying = false;
        ShowRenderer(s->m_hNode, false);
    }
    m_bRevealing = false;
    m_fRevealTime = 0.0f;
    // Stands for a fade-in that is long over, so UpdateGuns does not show the guns through its
    // fade branch. SetGunReveal replaces it with a real time.
    m_fGunsFadeTime = CharacterTypes::kMaxFloat;
    m_fHideTime = 0.0f;
    m_bGunsShown = false;
    for (int32_t i = 0; i < m_hGunParts->get_Count(); ++i)
    {
        Ref<PlayerGunPart> part = m_hGunParts->get_Item(i);
        ShowRenderer(part->m_hNode, false);
        if (part->m_hBlock)
        {
            part->m_hBlock->SetFloat(ShaderPropertyIds::Get(1), 0.0f);
            part->m_hBlock->SetColor(ShaderPropertyIds::Get(5), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
        }
    }
}

// Tests the flying shots against one box and stops at the first that hits, so one call uses up at
// most one shot. The score comes from the shot's age through a curve and is 0 when nothing hit.
bool Player::HitTestShots(Ref<Z::BoxCollider> box, bool hide, int32_t* score)
{
    *score = 0;
    GameTunables* g = Services::m_hTunables.Get();
    for (int32_t i = 0; i < m_hShots->get_Count(); ++i)
    {
        Ref<PlayerShot> s = m_hShots->get_Item(i);
        if (!s->m_bFlying)
            continue;
        Z::RaycastHit hit;
        // A ray that starts inside a box does not report it, so the two end points of the step are
        // tested as well.
        const bool rayHit = box->Raycast(s->m_hRay, &hit, s->m_fStep);
        if (!rayHit && !ObjectFactory::IsPointInBox(box, s->m_vPosition) && !ObjectFactory::IsPointInBox(box, s->m_vPrevPosition))
            continue;
        s->m_bFlying = false;
        s->m_fImpactTime = 0.0f;
        *score = static_cast<int32_t>(g->m_Motion12 * Eval(g->m_MotionCurve5, s->m_fAge / g->m_Motion9));
        // Follows the score, which needs the age at the moment of the hit. An age equal to the
        // lifetime, with the flying flag cleared, is what sends the shot into the impact branch of
        // UpdateShots.
        s->m_fAge = g->m_Motion9;
        if (Ref<SceneNode> n = s->m_hNode)
        {
            // The impact sits where the ray met the box, or at the shot itself when only the
            // inside test succeeded.
            n->m_hTransform->set_position(rayHit && hit.get_collider() ? hit.get_point() : s->m_vPosition);
            n->m_hTransform->set_localScale(n->m_hTransformState->m_scale);
            // A random roll keeps impacts from looking alike.
            n->m_hTransform->set_localRotation(n->m_hTransformState->m_rotation * Q::Euler(0.0f, 0.0f, Z::Random::Range(0.0f, 360.0f)));
        }
        // A hidden hit returns the shot to the pool at once, without impact frames or sound.
        if (hide)
        {
            s->m_bActive = false;
            ShowRenderer(s->m_hNode, false);
        }
        else if (Ref<SoundChannelManager> c = Channels())
        {
            c->PlaySound(m_iHitSound, false, s->m_hNode ? s->m_hNode->m_hTransform : nullptr, false, 0.0f, 0.0f);
        }
        return true;
    }
    return false;
}

bool Player::CanAct()
{
    // Only the first shot of the pool is looked at. Shoot fills the pool from the front, so that
    // one is taken first whenever it is free.
    const bool firstShotOut = m_hShots->get_Count() > 0 && m_hShots->get_Item(0)->m_bActive;
    return (m_bActive || m_bDefaultModel) && !firstShotOut;
}

void Player::SetGunReveal(float time)
{
    m_fRevealTime = time;
    m_bRevealing = time < m_fRevealLength;
    m_fGunsFadeTime = Mathf::Max(time - m_fRevealLength, 0.0f);
    if (m_fGunsFadeTime >= 0.5f)
    {
        m_bGunsShown = true;
        for (int32_t i = 0; i < 2; ++i)
            if (Ref<PlayerGun> gun = (*m_hGuns)[i])
            {
                for (Ref<SceneNode> n : {gun->m_hBarrel, gun->m_hBodyA, gun->m_hBodyB, gun->m_hFlash})
                    ShowRenderer(n, true);
                if (gun->m_hBlock)
                    gun->m_hBlock->SetFloat(ShaderPropertyIds::Get(kFadeEntry), 0.0f);
            }
    }
}

// The pose overlay.

namespace
{
const char kPoseFloat[] = "Pose";
const char kPoseX[] = "PoseX";
const char kPoseY[] = "PoseY";
constexpr int32_t kPoseLayer = 4;

// The overlay at u of a phase: its material's colour from the ramp at
// rampAt, its glow from the phase's curve at u, and the phase's mesh frame
// for u (the frame it replaces is kept: the frames are the settings').
void ShowPoseOverlayAt(const Ref<SceneNode>& overlay, const Ref<CurveRGBA>& ramp, float rampAt, float u,
                       const Ref<Z::AnimationCurve>& glow, const Ref<rt::Array<Ref<Z::Mesh>>>& frames)
{
    if (!overlay || !overlay->m_hRenderer)
        return;
    // The values go into the renderer's shared material, which the constructor made as a copy for
    // this overlay alone.
    if (Ref<Z::Material> m = overlay->m_hRenderer->get_sharedMaterial())
    {
        if (ramp)
            m->SetColor(ShaderPropertyIds::Get(5), ramp->Evaluate(rampAt));
        m->SetFloat(ShaderPropertyIds::Get(1), Eval(glow, u));
    }
    const int32_t n = frames ? frames->get_Length() : 0;
    if (n == 0)
        return;
    Ref<Z::Mesh> frame = (*frames)[FrameOf(u, n)];
    Ref<Z::MeshFilter> filter = GameUtil::GetMeshFilter(overlay->m_hGameObject);
    // Setting the mesh only when it differs avoids touching the filter in each frame that falls on
    // the same mesh.
    if (filter && filter->get_sharedMesh().Get() != frame.Get())
        filter->set_sharedMesh(frame);
}
}  // namespace

// Moves the pose through its states: 0 is none, 1 is held, and 2 is a pose that StartPose has
// begun and that is still settling. The pulse level decides: above 0.5 a pose is entered, below it
// left. A forced pose ignores the level and also skips the animator inputs.
void Player::UpdatePoseEnter(float dt)
{
    Ref<Z::Animator> animator = m_hModel ? m_hModel->GetAnimator() : Ref<Z::Animator>();
    Ref<Z::Animator> second = m_hModel ? m_hModel->m_hSecondAnimator : Ref<Z::Animator>();
    const float level = GameInput::GetPulseLevel();
    if ((m_iPoseState != 0 || m_bPoseEntering) && !m_bPoseForced)
    {
        const float pose = m_hModel && m_hModel->m_hPoseCurve ? m_hModel->m_hPoseCurve->Evaluate(GameInput::GetPoseCurveTime()) : 0.0f;
        for (Ref<Z::Animator> a : {animator, second})
            if (a)
                a->SetFloat(rt::NewString(kPoseFloat), pose);
        if (animator)
        {
            animator->SetLayerWeight(kPoseLayer, level);
            animator->SetFloat(rt::NewString(kPoseX), GameInput::GetPoseX());
            animator->SetFloat(rt::NewString(kPoseY), GameInput::GetPoseY());
        }
    }
    if (m_iPoseState == 2)
    {
        // Letting go wins over settling, so a pose can be left before it has settled.
        if (level < 0.5f && !m_bPoseForced)
            UpdatePoseExit(dt);
        else if (GameInput::IsPoseSettled(false))
            m_iPoseState = 1;
        return;
    }
    if (m_iPoseState == 1)
    {
        if (level < 0.5f && !m_bPoseForced)
            UpdatePoseExit(dt);
        return;
    }
    if (m_iPoseState != 0)
        return;
    auto overlay = [this](bool on) {
        if (m_hOverlayNode && m_hOverlayNode->m_hRenderer)
            m_hOverlayNode->m_hRenderer->set_enabled(on);
    };
    auto parts = [this](bool on) {
        if (!m_hModel)
            return;
        for (Ref<Z::GameObject> go : {m_hModel->m_hPosePartA, m_hModel->m_hPosePartB})
            if (go)
                go->SetActive(on);
    };
    // Ends the entry in one place for both ways out below: the overlay makes way for the real pose
    // parts and the pose counts as held.
    auto endEnter = [&]() {
        m_bPoseEntering = false;
        overlay(false);
        parts(true);
        m_iPoseState = 1;
    };
    if (level > 0.5f || m_bPoseForced)
    {
        m_fPoseEnterTime += dt;
        const float enterTime = m_hPoseSettings ? m_hPoseSettings->m_fEnterTime : 0.0f;
        bool started = false;
        // The entry starts only after the pose was held longer than the enter time, or at once
        // when forced. The clock is set back to 0 here, so it then measures the entry animation
        // alone.
        if (!m_bPoseEntering && (GameInput::GetPoseHoldTime() > enterTime || m_bPoseForced))
        {
            m_fPoseEnterTime = 0.0f;
            m_bPoseEntering = true;
            started = true;
            overlay(GameInput::ShowsPoseOverlay());
            // A hash of -1 means that there is no such state to play.
            if (const int32_t enter = GameInput::GetPoseEnterHash(); enter != -1)
            {
                for (Ref<Z::Animator> a : {animator, second})
                    if (a)
                        a->Play(enter);
                // A tiny step makes the second animator take up the new state in this frame rather
                // than show the old one once more.
                if (second)
                    second->Update(Mathf::Epsilon);
            }
            if (animator)
            {
                const int32_t layerState = GameInput::GetPoseLayerHash();
                animator->Play(layerState != -1 ? layerState : Z::Animator::StringToHash(rt::NewString("PoseLayer")), kPoseLayer, 0.0f);
            }
        }
        if (!started && !GameInput::ShowsPoseOverlay())
            parts(true);
        if (m_bPoseEntering)
        {
            // An enter time of 0, as when the settings are absent, counts as complete, so the
            // entry finishes in the first frame with a frame time above 0.
            const float u = Mathf::Clamp01(enterTime > 0.0f ? m_fPoseEnterTime / enterTime : 1.0f);
            ShowPoseOverlayAt(m_hOverlayNode, m_hOverlayRamp, u, u, m_hPoseSettings ? m_hPoseSettings->m_hEnterCurve : nullptr,
                              m_hPoseSettings ? m_hPoseSettings->m_hEnterMeshes : nullptr);
            if (m_fPoseEnterTime > enterTime)
                endEnter();
        }
        return;
    }
    // Let go during the entry: it is finished at once instead of undone, and the next frame leaves
    // the pose by the usual exit.
    if (m_bPoseEntering)
        endEnter();
}

// Called once per frame until the state is back at 0. UpdatePoseEnter calls it when the pose is
// let go, and UpdateSquash while the character dissolves.
void Player::UpdatePoseExit(float dt)
{
    if (m_iPoseState == 0)
        return;
    Ref<Z::Animator> animator = m_hModel ? m_hModel->GetAnimator() : Ref<Z::Animator>();
    Ref<Z::Animator> second = m_hModel ? m_hModel->m_hSecondAnimator : Ref<Z::Animator>();
    m_fPoseExitTime += dt;
    // The first call sets the exit up: it restarts the clock, swaps the pose parts for the overlay
    // and starts the exit animation. Later calls only move on from there.
    if (!m_bPoseExiting)
    {
        m_fPoseExitTime = 0.0f;
        m_bPoseExiting = true;
        if (GameInput::ShowsPoseOverlayAtExit())
        {
            if (m_hOverlayNode && m_hOverlayNode->m_hRenderer)
                m_hOverlayNode->m_hRenderer->set_enabled(true);
            if (m_hModel)
                for (Ref<Z::GameObject> go : {m_hModel->m_hPosePartA, m_hModel->m_hPosePartB})
                    if (go)
                        go->SetActive(false);
        }
        if (const int32_t exit = GameInput::GetPoseExitHash(); exit != -1)
            for (Ref<Z::Animator> a : {animator, second})
                if (a)
                    a->CrossFadeInFixedTime(exit, 0.05f);
    }
    const float exitTime = m_hPoseSettings ? m_hPoseSettings->m_fExitTime : 0.0f;
    const float u = Mathf::Clamp01(exitTime > 0.0f ? m_fPoseExitTime / exitTime : 1.0f);
    // The colour ramp runs backwards while glow and meshes run forwards, since these have exit
    // versions of their own in the settings.
    ShowPoseOverlayAt(m_hOverlayNode, m_hOverlayRamp, 1.0f - u, u, m_hPoseSettings ? m_hPoseSettings->m_hExitCurve : nullptr,
                      m_hPoseSettings ? m_hPoseSettings->m_hExitMeshes : nullptr);
    if (m_fPoseExitTime > exitTime)
    {
        m_bPoseEntering = m_bPoseExiting = false;
        if (m_hOverlayNode && m_hOverlayNode->m_hRenderer)
            m_hOverlayNode->m_hRenderer->set_enabled(false);
        // Back to no pose. The animator inputs and the layer weight are cleared, because
        // UpdatePoseEnter no longer writes them once the state is 0.
        m_iPoseState = 0;
        for (Ref<Z::Animator> a : {animator, second})
            if (a)
                a->SetFloat(rt::NewString(kPoseFloat), 0.0f);
        if (animator)
        {
            animator->SetFloat(rt::NewString(kPoseX), 0.0f);
            animator->SetFloat(rt::NewString(kPoseY), 0.0f);
            animator->SetLayerWeight(kPoseLayer, 0.0f);
        }
    }
}

void Player::StartPose()
{
    // A new pose can only start from one that is held: not while leaving, not from state 0, and
    // not without the second animator, which is used below without a further test.
    if (m_bPoseExiting || m_iPoseState == 0 || !m_hModel || !m_hModel->m_hSecondAnimator)
        return;
    // The flow asks every frame: a pose already settling is not started
    // again, or its sound would restart each frame and never be heard.
    if (m_iPoseState == 2)
        return;
    if (const int32_t h = GameInput::GetPoseStateHash(); h != -1)
    {
        if (m_hModel->GetAnimator())
            m_hModel->GetAnimator()->Play(h, 0, 0.0f);
        m_hModel->m_hSecondAnimator->Play(h, 0, 0.0f);
    }
    // State 2 lasts until the input says the pose has settled. A forced pose is started without
    // the sound.
    m_iPoseState = 2;
    if (!m_bPoseForced)
        Restart(m_iSoundD, nullptr);
}

// Near misses.

int32_t Player::BuildNearMissRays(float h)
{
    rt::Array<Z::Ray>& rays = *m_hNearMissRays;
    const V3 p = PlayerProximity::s_vPosition;
    Ref<GameSessionState> session = GetSession();
    // Fills the ray array and returns how many entries count. The order is fixed, as CheckNearMiss
    // picks rays by index: 0 and 1 are left and right, 2 and 3 up and down, and 4 and 5 exist only
    // for the car. When the near miss follows the camera, the camera pivot's axes are used.
    if (session && session->NearMissFollowsCamera())
    {
        Ref<Z::Transform> pivot = session->GetCameraPivot();
        const V3 right = pivot ? pivot->get_right() : V3::get_right();
        const V3 up = pivot ? pivot->get_up() : V3::get_up();
        rays[0] = Z::Ray(p, -right), rays[1] = Z::Ray(p, right), rays[2] = Z::Ray(p, up), rays[3] = Z::Ray(p, -up);
        return 4;
    }
    Ref<Z::Transform> root = m_hRootNode->m_hTransform;
    // The extra turn about the up axis makes the side rays follow the way the rider faces, not
    // just the root.
    const Q q = root->get_rotation() * Q::Euler(0.0f, m_fTurnAngle, 0.0f);
    const V3 right = q * V3::get_right(), forward = q * V3::get_forward();
    const V3 up = root->get_up();
    Ref<Character> who = PlayerProximity::s_hPlayer ? PlayerProximity::s_hPlayer : Ref<Character>(this);
    if (who->m_eRideMode == 2)
    {
        // The car's side rays start 2 ahead, the right one also 1 further right. Two more rays run
        // forwards beside it: with h = 1 they start 1 to the left and 2 to the right.
        rays[0] = Z::Ray(p + forward * 2.0f, -right);
        rays[1] = Z::Ray(p + forward * 2.0f + right, right);
        rays[2] = Z::Ray(p, up), rays[3] = Z::Ray(p, -up);
        rays[4] = Z::Ray(p + forward - right * h, forward);
        rays[5] = Z::Ray(p + forward + right * (h + 1.0f), forward);
        return 6;
    }
    rays[0] = Z::Ray(p, -right), rays[1] = Z::Ray(p, right), rays[2] = Z::Ray(p, up), rays[3] = Z::Ray(p, -up);
    return 4;
}

// The presentation tunables win when they are there; otherwise the shared static rules apply. The
// rules are read afresh on each call, so a change takes effect in the next frame.
PlayerRules Player::GetRules()
{
    PresentationTunables* t = m_hPresentationTunables.Get();
    if (t == nullptr)
        return s_Rules;
    PlayerRules rules;
    rules.drift = DriftRules{t->m_bDriftScore, t->m_iDriftMinimumTicks, t->m_iDriftFullTicks};
    rules.burstReports = t->m_bBurstReports;
    rules.nearMiss = t->m_bNearMissCheck;
    rules.nearMissInterval = t->m_fNearMissInterval;
    rules.nearMissLength = t->m_fNearMissLength;
    return rules;
}

void Player::CheckNearMiss()
{
    const PlayerRules rules = GetRules();
    // Timer x must have run out and tracking must be on, so nothing is counted right after a jump.
    if (!rules.nearMiss || !(m_bActive || m_bForceTracking) || m_vTimers.x > 0.0f || !m_bTrackingActive)
        return;
    m_fNearMissTime += GameSessionState::GetUnscaledDeltaTime();
    // The interval is the least time between two near misses, since a reported one sets the clock
    // back to 0. Reset sets it very high so that the first check is not delayed.
    if (m_fNearMissTime <= rules.nearMissInterval)
        return;
    Ref<GameSessionState> session = GetSession();
    if (session && (session->SuspendsNearMissA() || session->SuspendsNearMissB()))
        return;
    const float h = rules.nearMissLength;
    const int32_t used = BuildNearMissRays(h);
    rt::Array<Z::Ray>& rays = *m_hNearMissRays;
    PlayerProximity::Zones zones = PlayerProximity::TriggerZones();
    for (int32_t i = 0; i < PlayerProximity::s_iTriggerCount; ++i)
    {
        Ref<TriggerZone> zone = (*zones)[i];
        Ref<Z::BoxCollider> box = zone->m_hBox;
        if (!box)
            continue;
        // The side rays always count. The vertical rays join in only while the zone is suspended,
        // and the forward ones, at twice the length, only for the car.
        bool hit = box->Raycast(rays[0], &m_NearMissHit, h) || box->Raycast(rays[1], &m_NearMissHit, h);
        if (!hit && IsZoneSuspended())
            hit = box->Raycast(rays[2], &m_NearMissHit, h) || box->Raycast(rays[3], &m_NearMissHit, h);
        if (!hit && used == 6)
            hit = box->Raycast(rays[4], &m_NearMissHit, 2.0f * h) || box->Raycast(rays[5], &m_NearMissHit, 2.0f * h);
        if (!hit)
            continue;
        // Still beside the zone reported last: leaving without a change keeps one long pass from
        // counting again and again.
        if (zone->m_iId == m_iNearMissZone)
            return;
        m_fNearMissTime = 0.0f;
        m_iNearMissZone = zone->m_iId;
        zone->m_bPassed = true;
        Report(8, true);
        return;
    }
    // With no zone in reach the memory is cleared, so coming back to the same zone counts as a new
    // near miss.
    m_iNearMissZone = 0;
}

bool Player::CanEnterSegment(Ref<DetourObstacleRegistry> table, int32_t route, float trackTime)
{
    // Answers whether the rider, now on a segment, may pass over to the given route. Having no
    // blocker list, or an empty one, means no.
    if (!m_bOnSegment || m_bZonesDisabled || IsZoneSuspended())
        return false;
    Ref<LateralBandList> blockers = table->GetBlockers(m_iSegmentId);
    if (blockers == nullptr || blockers->get_Count() == 0)
        return false;
    const float t = m_fTrackTimeOffset + trackTime;
    if (route == -1)
        route = m_iZone;
    const int32_t owner = m_bUseLeadRoute ? 0 : m_iIndex;
    // The route's own segment under the player rules it out on any zone.
    if (m_hTrack->HasRouteSegment(owner, route, t))
        return false;
    const float u = m_hTrack->RemapSegmentTime(m_iIndex, route, t);
    const int32_t z = m_hTrack->FindZone(m_iIndex, false, true, u, m_fLateralOffset);
    const V3 p = m_hTrack->GetPathPosition(m_iIndex, route, route == -1, t, m_fLateralOffset);
    // If the place on the route falls to a different zone, the point must lie above that zone's
    // surface, or the rider would end up in or under it.
    if (route != z && m_hTrack->IsOnOrBelowZoneSurface(z, p))
        return false;
    // The list ends at its first end marker, which is not itself a blocker.
    for (int32_t i = 0; i < blockers->get_Count(); ++i)
    {
        Ref<SegmentBlocker> b = blockers->get_Item(i);
        if (b->flag)
            break;
        if (b->Covers(m_fLateralOffset))
            return false;
    }
    return true;
}

// Bounds and probes.

void Player::ShiftLateralOffset(float value)
{
    // The root keeps its place: the extra offset takes up the difference.
    m_fExtraLateralOffset += m_fLateralOffset - value;
    // Both the offset and its target take the new value, so no running approach pulls the rider
    // back. Going from 1 to 0.7 adds 0.3 to the extra offset, and the sum stays the same.
    m_fLateralOffset = value;
    m_fTargetLateralOffset = value;
}

// Works out how far the rider may move sideways and reacts to what stands in the way. The bounds
// start from the track, are overridden by the segment, narrowed by the zone and opened in a wrap
// zone. Then walls beside the rider are probed, and only if both sides are free does it look
// ahead.
void Player::OnTrackTime(float trackTime, float)
{
    // Many physics queries follow. Syncing the transforms once and switching the automatic sync
    // off spares a check per query; the guard object below switches it back on at each of the
    // several returns.
    const bool sync = Z::Physics::get_autoSyncTransforms();
    if (sync)
    {
        Z::Physics::set_autoSyncTransforms(false);
        Z::Physics::SyncTransforms();
    }
    struct Restore
    {
        bool on;
        ~Restore()
        {
            if (on)
                Z::Physics::set_autoSyncTransforms(true);
        }
    } restore{sync};

    m_bSwerving = false;
    // The bounds follow their target at 8 per second, capped at 1 so that a long frame cannot
    // overshoot.
    float rate = Mathf::Min(GameSessionState::GetUnscaledDeltaTime() * 8.0f, 1.0f);
    // Open bounds stand for no limit: they are used when the bounds are switched off or there is
    // no track.
    V4 target = m_bBoundsOpen || !m_hTrack ? V4(-kOpenBound, kOpenBound, -kOpenBound, kOpenBound) : m_hTrack->EvaluateBounds(trackTime);
    Ref<GameSessionState> session = GetSession();
    // On a segment the level's objects may bound it (kind 2) or open it
    // (kind 1); otherwise bounds that were open snap back.
    Ref<LateralLimits> own;
    if (m_bOnSegment && m_iSegmentId != -1 && session)
        if (Ref<DetourObstacleRegistry> table = session->GetSegmentTable(); table != nullptr)
            own = table->GetOverride(m_iSegmentId);
    const int32_t kind = own != nullptr ? own->active : 0;
    if (kind == 2)
        target.x = own->range.x, target.y = own->range.y;
    else if (kind == 1)
        target = V4(-kOpenBound, kOpenBound, -kOpenBound, kOpenBound), rate = 1.0f;
    else if (m_vBounds.x < -750.0f)
        rate = 1.0f;
    m_vBounds = V4::Lerp(m_vBounds, target, rate);
    // The zone can only narrow the bounds: the larger minimum and the smaller maximum win.
    if (m_hTrack && m_iZone >= 0)
    {
        const V2 limits = m_hTrack->GetZoneLimits(m_iZone, m_hRootNode ? GetRootPosition() : V3(), trackTime, m_fLateralOffset);
        m_vBounds.x = Mathf::Max(m_vBounds.x, limits.x);
        m_vBounds.y = Mathf::Min(m_vBounds.y, limits.y);
    }
    // Inside a wrap zone the corridor's sides do not hold the rider: the
    // wrap section brings it back in at the other side once it steers past
    // one, which it could never do against the corridor's bounds.
    if (m_bWrapZoneActive)
        m_vBounds.x = -kOpenBound, m_vBounds.y = kOpenBound;
    // On a segment, in a timed section or with probes suspended, the bounds are kept up to date
    // but nothing is probed.
    if (m_bOnSegment || (session && (session->AreProbesSuspended() || session->IsInTimedSection())))
        return;

    const float r = m_fRadius;
    const float lateral = m_fLateralOffset;
    // Marks a swerve when the body reaches over an edge and stores the signed way back in. With
    // min -2, radius 0.5 and offset -1.8 that is +0.3. A corridor no wider than the body gives no
    // swerve, since there is no inside to return to.
    auto swerve = [&](float min, float max) {
        if (Mathf::Abs(max - min) <= 2.0f * r)
            return false;
        if (lateral < min + r)
            m_bSwerving = true, m_fSwerveSide = (min + r) - lateral;
        else if (lateral > max - r)
            m_bSwerving = true, m_fSwerveSide = (max - r) - lateral;
        return m_bSwerving;
    };
    // While timer y runs, only the known bounds are used and the walls are not probed.
    if (m_vTimers.y > 0.0f)
    {
        swerve(m_vBounds.x, m_vBounds.y);
        return;
    }

    m_hProbeQuery->mode = 0;
    LateralProbe::LateralLimits walls;
    m_hProbeQuery->ProbeAt(&walls, m_vTrackPosition, GetTrackRight(), GetTrackUp(), m_vBounds, lateral);
    // The probe's walls replace the bounds, so whatever reads m_vBounds afterwards sees what
    // really stands beside the rider.
    m_vBounds = V4(walls.min, walls.max, walls.carryZ, walls.carryW);
    const float min = m_vBounds.x, max = m_vBounds.y;
    if (lateral < min + r)
    {
        // Bit 1 marks the left side as solid and bit 2 the right. A solid wall moves the rider out
        // at once, to 0.1 clear of touching; a mere edge only asks for a swerve.
        if ((walls.blocked & 1) != 0)
            ShiftLateralOffset(min + r + 0.1f);
        else
            swerve(min, max);
        return;
    }
    if (lateral > max - r)
    {
        if ((walls.blocked & 2) != 0)
            ShiftLateralOffset(max - r - 0.1f);
        else
            swerve(min, max);
        return;
    }
    if (!IsInZone() && !m_bSurfaceTiltActive && m_hTrack)
        LookAhead(trackTime, lateral, m_vBounds);
}

// Probes the track ahead for the first gap the rider would not fit through as it is, and starts a
// sideways blend to dodge into it. The return value is the number of places probed, whether or not
// it dodges.
int32_t Player::LookAhead(float trackTime, float lateral, V4 bounds)
{
    const float r = m_fRadius;
    // The window grows with speed up to the size of the record array: at speed 30 it covers 12
    // places. At a standstill it is empty.
    const int32_t count = Mathf::Clamp(static_cast<int32_t>(m_fSpeed * 0.4f), 0, kGapRecords);
    const float k = m_hTrack->GetTimeScale() * trackTime;
    const float o = ClampToBounds(lateral, bounds);
    m_hProbeQuery->mode = 1;
    m_hProbeQuery->bodyRadius = r;
    if (!m_hProbeQuery->ProbeWindowByFrame(m_hProbeResults, count, m_hTrack, static_cast<int32_t>(std::ceil(k)), m_iZone, o))
        return count;
    const int32_t found = FirstNearGap(&(*m_hProbeResults)[0], count, o, r);
    if (found < 0)
        return count;
    const LateralProbe::TrackProbeSample& g = (*m_hProbeResults)[found];
    const float left = g.limits.min, right = g.limits.max;
    // The time until the rider reaches the gap, from the difference in track position over the
    // speed. The blend below takes at least 0.1 s even if less is left.
    const float m = (g.limits.stamp - k - 0.5f) / m_fSpeed;
    const float p = o + m * m_fLateralVelocity;
    const float d = Mathf::Max(0.1f, m);
    // If the left wall does not reach the body, the right one must be in the way, and the dodge
    // goes left. With offset 0, radius 0.5 and walls at -3 and 0.2, the target is 0.2 - 0.5 - 0.1
    // = -0.4.
    const bool movesLeft = left <= o - r;
    float dodge, edge;
    if (movesLeft)
    {
        // p is where the present sideways speed takes the rider by then. It is compared with the
        // gap's far limit on this side, and a rider beyond it gets no dodge.
        if (g.limits.farMin < p)
            return count;
        dodge = right - r - 0.1f, edge = right;
    }
    else
    {
        if (p < g.limits.farMax)
            return count;
        dodge = left + r + 0.1f, edge = left;
    }
    const bool blocked = IsObstacleAt(g, edge);
    // With an obstacle at the edge, only a dodge shorter than the radius is made.
    if (Mathf::Abs(dodge - o) >= r && blocked)
        return count;
    // A push already going at least as far is left to finish rather than restarted.
    if (m_bPushing && (movesLeft ? m_fPushTo <= dodge : m_fPushTo >= dodge))
        return count;
    StartLateralBlend(dodge, d);
    // Keeps the gap that caused the dodge; QueryFlag later compares the push with its far limits.
    m_hDodgeGap.m_fLeft = left;
    m_hDodgeGap.m_fRight = right;
    m_hDodgeGap.m_fWordA = g.limits.carryZ;
    m_hDodgeGap.m_fWordB = g.limits.carryW;
    m_hDodgeGap.m_fPassLow = g.limits.farMin;
    m_hDodgeGap.m_fPassHigh = g.limits.farMax;
    m_hDodgeGap.m_fTime = g.limits.stamp;
    return count;
}

// Returns the first record with a blocked side whose wall both reaches into the body and lies less
// than 2 from its centre, or -1. With offset 0 and radius 0.5 a left wall at -0.3 counts, one at
// -0.6 does not.
int32_t Player::FirstNearGap(const LateralProbe::TrackProbeSample* records, int32_t count, float o, float r)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const LateralProbe::TrackProbeSample& g = records[i];
        if (g.limits.blocked == 0)
            continue;
        const float left = g.limits.min, right = g.limits.max;
        const bool nearLeft = left > o - r && Mathf::Abs(o - left) < 2.0f;
        const bool nearRight = right < o + r && Mathf::Abs(o - right) < 2.0f;
        if (nearLeft || nearRight)
            return i;
    }
    return -1;
}

bool Player::IsObstacleAt(const LateralProbe::TrackProbeSample& gap, float lateral)
{
    // The point lies on the gap's edge, one up from the track, so the sphere of radius 0.5 does
    // not reach down to the surface itself.
    const V3 centre = gap.position + gap.up + gap.side * lateral;
    const int32_t n = Z::Physics::OverlapSphereNonAlloc(centre, 0.5f, m_hProbeResultsB, m_hProbeQuery->ResolveLayerMask());
    // Obstacles are marked by the box colliders the lateral probe keeps.
    System::Type* marker = Z::TypeObjectOf(s_pObstacleMarker ? s_pObstacleMarker : m_hProbeQuery->filterClass);
    bool found = false;
    // The loop goes on after a find because it also empties the shared result array, so no
    // collider is kept alive by it or taken for a result of the next query.
    for (int32_t i = 0; i < n; ++i)
    {
        if (!found && (*m_hProbeResultsB)[i])
        {
            (*m_hProbeResultsB)[i]->GetComponents(marker, m_hProbeList.Get());
            found = m_hProbeList->get_Count() > 0;
        }
        (*m_hProbeResultsB)[i] = nullptr;
    }
    m_hProbeList->Clear();
    return found;
}

bool Player::QueryFlag(float horizon)
{
    if (!m_bPushing)
        return false;
    // Carries the present approach on to the end of the push. From 0 towards 1 with horizon 2 and
    // 0.5 s left it gives 0.25. The answer is true while that point falls short of the gap's far
    // limit in the direction of the push. The horizon must not be 0.
    const float a = m_fLateralOffset + (m_fTargetLateralOffset - m_fLateralOffset) / horizon * (m_fPushDuration - m_fPushTime);
    return m_fPushTo > m_fPushFrom ? a < m_hDodgeGap.m_fPassHigh : a > m_hDodgeGap.m_fPassLow;
}

// Ride modes and state.

void Player::Reset(bool keepAnimators)
{
    // Brings the player back to the state of a fresh start. The base class goes first, then the
    // guns and the car pivot, and after that the player's own fields.
    Character::Reset(keepAnimators);
    ResetGuns();
    LeaveCarPivot();
    m_fSteerMax = OptionalFloat();
    m_fSteerMin = OptionalFloat();
    m_fInputScaleA = m_fInputScaleB = m_fInputScaleC = m_fShakeScale = 1.0f;
    m_vSteer = m_vStick = V2();
    m_vSteerScale = V2(1.0f, 1.0f);
    m_fSpeed = 0.0f;
    m_vVelocity = V3();
    m_fDistanceMoved = 0.0f;
    m_vTimers = V2();
    m_bInTimedSection = m_bForceTracking = m_bTrackingActive = false;
    m_vTrackingOrigin = m_vTrackingOffset = V3();
    for (int32_t i = 0; i < m_hProbePoints->get_Count(); ++i)
        m_hProbePoints->get_Item(i)->m_vWorldPoint = V3();
    // Lets the first near miss check through without waiting for an interval.
    m_fNearMissTime = CharacterTypes::kMaxFloat;
    m_iNearMissZone = 0;
    for (Node n : {m_hWheelPivotInner, m_hWheelPivot})
        if (n)
            n->m_hTransform->set_localRotation(Q::get_identity());
    m_bSlowGlow = false;
    SetRigFadeValue(true, 0.0f);
    m_iTurnSide = 0;
    m_fLeanWeight = 0.0f;
    // Counts as a long rest, so the first push of the stick plays a turn; with no last side set,
    // nothing else could start one.
    m_fSteerIdleTime = CharacterTypes::kMaxFloat;
    m_fWheelSwing = m_fWheelSwingSmooth = 0.0f;
    for (int32_t i = 0; i < kHistory; ++i)
        (*m_hOffsetHistory)[i] = 0.0f;
    m_iPoseState = 0;
    m_fDriftAngle = 0.0f;
    m_iDriftTicks = 0;
    m_bDrifting = false;
    m_fDriftTotal = m_fDriftStep = m_fDriftGapTime = m_fDriftLevel = m_fDriftIntensity = 0.0f;
    m_fDriftRateA = m_fDriftLifeA = m_fDriftRateB = m_fDriftLifeB = 0.0f;
    m_bPushing = false;
    // Only a model with the second animator has pose parts and an overlay to put away.
    if (m_hModel && m_hModel->m_hSecondAnimator)
    {
        m_bPoseForced = m_bPoseFlag = false;
        m_fPoseEnterTime = m_fPoseExitTime = 0.0f;
        m_bPoseEntering = false;
        if (m_hOverlayNode && m_hOverlayNode->m_hRenderer)
            m_hOverlayNode->m_hRenderer->set_enabled(false);
        for (Ref<Z::GameObject> go : {m_hModel->m_hPosePartA, m_hModel->m_hPosePartB})
            if (go)
                go->SetActive(false);
    }
    m_bFinished = m_bDissolveStarted = m_bFinishFlight = m_bFlightSwapPending = false;
    // Stops a finish flight and puts its clocks out of reach.
    m_fFlightTime = m_fFlightFadeTime = CharacterTypes::kMaxFloat;
    m_fFlightSpeedFactor = 1.0f;
    m_vFlightPosition = V3();
    for (int32_t i = 0; i < 3; ++i)
        (*m_hVelocityHistory)[i] = V3();
    for (int32_t i = 0; i < m_hRendererEntries->get_Count(); ++i)
    {
        Ref<PlayerRendererEntry> e = m_hRendererEntries->get_Item(i);
        // Added renderers have their blocks cleared and applied right here. After that each entry
        // gets its remembered material back, which undoes the swap to the finish material.
        if (e->m_bAdded && e->m_hBlock)
        {
            e->m_hBlock->SetColor(ShaderPropertyIds::Get(5), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
            e->m_hBlock->SetFloat(ShaderPropertyIds::Get(1), 0.0f);
            e->m_hBlock->Apply();
        }
        if (e->m_hRenderer)
            e->m_hRenderer->set_sharedMaterial(e->m_hMaterial);
    }
}

void Player::ResetGlow(bool keep)
{
    m_bFinished = true;
    Character::ResetGlow(keep);
    if (!keep)
        return;
    // Only with keep set does the finished rider fly on: the flight starts from the present track
    // position with its clocks at 0. In either case m_bFinished makes MoveAlongTrack stop
    // following the track.
    m_fFlightTime = m_fFlightFadeTime = 0.0f;
    m_bFinishFlight = m_bFlightSwapPending = true;
    m_fFlightSpeedFactor = 1.0f;
    m_vFlightPosition = m_vTrackPosition;
}

void Player::Dispose()
{
    // Gun effects, shots and the effect space are not children of the player's root, so they are
    // destroyed one by one before the base class clears up its own.
    for (Node n : {m_hGunFxNodeA, m_hGunFxNodeB})
        if (n)
            n->Destroy();
    for (int32_t i = 0; i < m_hShots->get_Count(); ++i)
        if (Node n = m_hShots->get_Item(i)->m_hNode)
            n->Destroy();
    if (m_hFxSpace)
        m_hFxSpace->Destroy();
    Character::Dispose();
}

void Player::MoveAlongTrack(bool placement, bool hasTilt, V3 tilt, int32_t zoneOverride, float dt, float trackTime, float forwardBlend,
                            float upBlend)
{
    // A finished rider no longer follows the track; the flight moves it instead, or it stands
    // still when there is none.
    if (m_bFinished)
    {
        UpdateFinishFlight(dt);
        return;
    }
    // Both are taken before the base class moves the rider, since speed and distance come from the
    // difference.
    const V3 before = m_vTrackPosition;
    const float distance = m_fTrackTime;
    Character::MoveAlongTrack(placement, hasTilt, tilt, zoneOverride, dt, trackTime, forwardBlend, upBlend);
    // A placement is a jump, not a ride: speed is 0, the bounds are taken at once, and the history
    // is filled with the new offset so the lean does not see a sudden move.
    if (placement)
    {
        m_fSpeed = 0.0f;
        m_vVelocity = V3();
        if (m_hTrack)
            m_vBounds = m_hTrack->EvaluateBounds(trackTime);
        for (int32_t i = 0; i < kHistory; ++i)
            (*m_hOffsetHistory)[i] = m_fLateralOffset;
        return;
    }
    // A frame of no time keeps the last velocity rather than dividing by 0.
    if (dt > 0.0f)
    {
        m_vVelocity = (m_vTrackPosition - before) / dt;
        m_fSpeed = m_vVelocity.get_magnitude();
    }
    // The progress along the track is scaled into distance; moving backwards reduces it.
    // IsTrackableInPhase reads the total.
    if (m_hTrack)
        m_fDistanceMoved += (m_fTrackTime - distance) * m_hTrack->GetTimeScale();
}

void Player::UpdateFinishFlight(float dt)
{
    if (!m_bFinishFlight)
        return;
    m_fFlightTime += dt;
    const bool ocean = m_eRideMode == 1;
    // Entry 0 is the newest velocity. Mode 1 flies on with that one, the others with the one from
    // two records earlier, before the last frames could change it.
    const V3 v = (*m_hVelocityHistory)[ocean ? 0 : 2];
    m_vTrackPosition = m_vTrackPosition + v * dt;
    m_vFlightPosition = m_vFlightPosition + v * dt * m_fFlightSpeedFactor;
    if (m_fFlightTime <= 0.1f)
        return;
    // The material swap waits 0.1 s. It never happens in mode 1, where the pending flag stays set,
    // and so neither does the dissolve below.
    if (m_bFlightSwapPending && !ocean)
    {
        m_bFlightSwapPending = false;
        Ref<Z::Material> finish = m_hModel ? m_hModel->m_hFinishMaterial : Ref<Z::Material>();
        if (finish)
            for (int32_t i = 0; i < m_hRendererEntries->get_Count(); ++i)
                if (Ref<Z::Renderer> r = m_hRendererEntries->get_Item(i)->m_hRenderer)
                    r->set_sharedMaterial(finish);
    }
    if (m_bFlightSwapPending)
        return;
    m_fFlightFadeTime += dt;
    // The dissolve takes 0.2 s. The share may grow past 1, where ramp and curve are read beyond
    // their end.
    ApplyDissolve(m_fFlightFadeTime / 0.2f);
}

void Player::ApplyDissolve(float t)
{
    for (int32_t i = 0; i < m_hRendererEntries->get_Count(); ++i)
    {
        Ref<PlayerRendererEntry> e = m_hRendererEntries->get_Item(i);
        // Entries whose renderer had no model block take no part.
        if (!e->m_hBlock)
            continue;
        if (m_hDissolveRamp)
            e->m_hBlock->SetColor(ShaderPropertyIds::Get(5), m_hDissolveRamp->Evaluate(t));
        if (m_hRig && m_hRig->m_hAfterImageSpeedCurve)
            e->m_hBlock->SetFloat(ShaderPropertyIds::Get(1), m_hRig->m_hAfterImageSpeedCurve->Evaluate(t));
        // Added renderers are applied here. The other blocks are only written, and are applied
        // with the rest of the character's blocks.
        if (e->m_bAdded)
            e->m_hBlock->Apply();
    }
}

void Player::AddExtraRenderer(Ref<Z::Renderer> r)
{
    Ref<PlayerRendererEntry> e = rt::New<PlayerRendererEntry>();
    // With both flags set, ApplyPropertyBlocks also applies this block, unlike one made through
    // AddRendererEntry. Reset clears it through the added flag.
    e->m_bOwnBlock = true;
    e->m_hRenderer = r;
    e->m_hMaterial = r->get_sharedMaterial();
    e->m_hBlock = rt::New<RendererPropertyBlock>(r);
    e->m_bAdded = true;
    m_hRendererEntries->Add(e);
}

void Player::AddExtraRenderers(Ref<Z::Component> under)
{
    // The engine's own comparison also catches a component that has been destroyed but is still
    // referenced. The search below takes in inactive children.
    if (Z::Object::op_Equality(under.Get(), nullptr))
        return;
    Ref<rt::Array<Ref<Z::Renderer>>> renderers = under->GetComponentsInChildren<Z::Renderer>(true);
    for (int32_t i = 0; renderers != nullptr && i < renderers->get_Length(); ++i)
        AddExtraRenderer((*renderers)[i]);
}

void Player::ApplyPropertyBlocks()
{
    Character::ApplyPropertyBlocks();
    // The extra fade applies only in the dissolving part of the finish flight, after the material
    // swap.
    if (!m_bFinishFlight || m_bFlightSwapPending)
        return;
    // Falls from 1 to 0 over the 0.2 s of the dissolve: 0.05 s in, it is 0.75.
    const float c = 1.0f - Mathf::Clamp01(m_fFlightFadeTime / 0.2f);
    if (m_hRig && m_hRig->m_hLight)
        m_hRig->m_hLight->set_intensity(m_hRig->m_hLight->get_intensity() * c);
    if (m_hRigPartBlock)
    {
        m_hRigPartBlock->SetColor(ShaderPropertyIds::Get(16), Z::Color(c, c, c, c));
        m_hRigPartBlock->Apply();
    }
    for (int32_t i = 0; i < m_hRendererEntries->get_Count(); ++i)
        if (m_hRendererEntries->get_Item(i)->m_bOwnBlock && m_hRendererEntries->get_Item(i)->m_hBlock)
            m_hRendererEntries->get_Item(i)->m_hBlock->Apply();
}

void Player::UpdateSquash(float dt, float time)
{
    Character::UpdateSquash(dt, time);
    // The first call sets the dissolve up: clock at 0, finish materials on, trails cleared and the
    // rig effect ended if it happens on a segment. Reset clears the flag for the next time.
    if (!m_bDissolveStarted)
    {
        m_fDissolveTime = 0.0f;
        m_bDissolveStarted = true;
        Ref<Z::Material> finish = m_hModel ? m_hModel->m_hFinishMaterial : Ref<Z::Material>();
        for (int32_t i = 0; finish && i < m_hRendererEntries->get_Count(); ++i)
            if (Ref<Z::Renderer> r = m_hRendererEntries->get_Item(i)->m_hRenderer)
                r->set_sharedMaterial(finish);
        if (m_bOnSegment && m_hRig)
        {
            for (Ref<Z::ParticleSystem> ps : {m_hRig->m_hTrailLeft, m_hRig->m_hTrailRight})
                if (ps)
                    ps->Clear();
            if (m_hRig->m_hFx)
                m_hRig->m_hFx->End(false, 0.0f);
        }
        // A pose still being entered counts as held, because UpdatePoseExit does nothing in state
        // 0 and the overlay would stay.
        if (m_bPoseEntering)
            m_iPoseState = 1;
    }
    m_fDissolveTime += dt;
    // A rig without a dissolve curve has dissolved at once.
    ApplyDissolve(m_fDissolveCurveEnd > 0.0f ? m_fDissolveTime / m_fDissolveCurveEnd : 1.0f);
    if (m_hRig && m_hRig->m_hFx)
        m_hRig->m_hFx->Update(dt, time);
    if (m_iPoseState != 0)
    {
        // The second animator is moved on by hand here, so the exit pose keeps playing while the
        // character dissolves.
        if (m_hModel && m_hModel->m_hSecondAnimator)
            m_hModel->m_hSecondAnimator->Update(dt);
        UpdatePoseExit(dt);
    }
    m_fEffectTime += dt;
    Z::Shader::SetGlobalFloat(ShaderPropertyIds::Get(19), m_fEffectTime);
}

void Player::SetTargetLateralOffset(float v, bool immediate)
{
    // An immediate change is a jump. Switching tracking off makes the next RecordMotion report no
    // movement, so the trigger zones are not swept across the distance jumped.
    if (immediate)
        m_bTrackingActive = false, m_vTrackingOffset = V3();
    Character::SetTargetLateralOffset(v, immediate);
}

void Player::SetTargetHeightOffset(float v, bool immediate)
{
    // The same applies to a jump in height: no movement is to be measured across it.
    if (immediate)
        m_bTrackingActive = false, m_vTrackingOffset = V3();
    Character::SetTargetHeightOffset(v, immediate);
}

void Player::OnSegmentEvent(int32_t code)
{
    if (Ref<ReactionTable> table = Services::GetReactions())
        table->Trigger(code);
}

void Player::RecordMotion(float dt)
{
    const V3 p = m_hRootNode->m_hTransform->get_position();
    Ref<GameSessionState> session = GetSession();
    // The frame's movement the trigger zones sweep along; none before the
    // first tracked frame.
    m_vFrameMove = m_bTrackingActive ? p - m_vTrackingOrigin : V3();
    // While motion is frozen or the run is finished the history keeps its last values, and
    // UpdateFinishFlight picks its velocity from them.
    if (!(session && session->IsMotionFrozen()) && !m_bFinished)
    {
        rt::Array<V3>& h = *m_hVelocityHistory;
        h[2] = h[1];
        h[1] = h[0];
        // The lower limit on the frame time avoids a division by 0.
        h[0] = (p - m_vTrackingOrigin) / Mathf::Max(dt, Mathf::Max(Mathf::Epsilon, std::numeric_limits<float>::denorm_min()));
    }
    m_vTrackingOrigin = p;
    // Only an active or force-tracked player turns tracking on and refreshes its probe points, so
    // the first recorded frame sets the origin and the next one measures from it.
    if (m_bActive || m_bForceTracking)
    {
        m_bTrackingActive = true;
        for (int32_t i = 0; i < m_hProbePoints->get_Count(); ++i)
            if (m_hProbePoints->get_Item(i)->m_hTransform)
                m_hProbePoints->get_Item(i)->ComputeWorldPoint();
    }
    m_bInTimedSection = session && session->IsInTimedSection();
}

float Player::GetDriftRatio()
{
    Ref<ActorTunables> t = Services::GetTunables() != nullptr ? Services::GetTunables()->GetActorTunables() : nullptr;
    const float max = t != nullptr ? t->m_fSportCarCurveDriftAdditiveAngle : 0.0f;
    // Without a largest angle there is no share of it.
    return max != 0.0f ? m_fDriftAngle / max : 0.0f;
}

void Player::SetMoveBonus(bool snap, float dt, float speed, float lerp)
{
    // Sets new targets for both bonuses and either jumps to them or takes one step of the frame's
    // length towards them.
    m_hSpeedBonus.target = speed;
    m_hLerpBonus.target = lerp;
    if (snap)
    {
        m_hSpeedBonus.Snap();
        m_hLerpBonus.Snap();
        return;
    }
    m_hSpeedBonus.Step(dt);
    m_hLerpBonus.Step(dt);
}

Ref<RendererPropertyBlock> Player::GetFirstEntryBlock()
{
    // In play mode the constructor adds the model's main renderer first, so this is its block. It
    // is null when there are no entries.
    return m_hRendererEntries->get_Count() > 0 ? m_hRendererEntries->get_Item(0)->m_hBlock : nullptr;
}

void Player::AddRendererEntry(Ref<Z::Renderer> renderer)
{
    Ref<PlayerRendererEntry> e = rt::New<PlayerRendererEntry>();
    // Without the own-block flag this entry is applied by ApplyDissolve and Reset, not by
    // ApplyPropertyBlocks.
    e->m_bAdded = true;
    e->m_hRenderer = renderer;
    e->m_hMaterial = renderer->get_sharedMaterial();
    e->m_hBlock = rt::New<RendererPropertyBlock>(renderer);
    m_hRendererEntries->Add(e);
}

void Player::SetGunColour(Z::Color colour)
{
    // UpdateGuns reads gun 0's colour back and blends its glow over it by the alpha: at alpha 1
    // the colour set here stays, at 0 the glow replaces it.
    for (int32_t i = 0; i < m_hGuns->get_Length(); ++i)
        if (Ref<PlayerGun> gun = (*m_hGuns)[i]; gun && gun->m_hBlock)
            gun->m_hBlock->SetColor(ShaderPropertyIds::Get(5), colour);
}

float Player::GetSpeedRatio()
{
    Ref<ActorTunables> t = Services::GetTunables() != nullptr ? Services::GetTunables()->GetActorTunables() : nullptr;
    const float max = t != nullptr ? t->m_fSportCarMaxSpeed : 0.0f;
    // Backwards along the track counts negative.
    const float sign = Z::Vector3::Dot(m_vVelocity, m_vTrackForward) < 0.0f ? -1.0f : 1.0f;
    // The speed is a length and has no direction, so the sign comes from the track's forward. At a
    // maximum of 40, going back at 20 gives -0.5. Without a maximum the ratio is 0.
    return max > 0.0f ? sign * m_fSpeed / max : 0.0f;
}

void Player::SetSportCarMode(bool on)
{
    // The mode decides which pivot UpdateLean turns, so the pivots are rearranged along with it,
    // and the body's radius and edge zone change to suit the car's width.
    m_eRideMode = on ? 2 : 0;
    if (m_eRideMode == 2)
    {
        EnterCarPivot();
        m_fRadius = 1.17f, m_fEdgeZone = 3.25f;
    }
    else
    {
        LeaveCarPivot();
        m_fRadius = 0.42f, m_fEdgeZone = 2.5f;
    }
}

void Player::EnterCarPivot()
{
    // A second call changes nothing, so the extra node is never inserted twice.
    if (m_hCarPivot)
        return;
    // Puts a new node between the wheel pivot and its inner node. The chain is then wheel pivot,
    // car pivot, inner node, body. m_hCarPivotInner is the wheel pivot itself, the outermost of
    // them.
    m_hCarPivotInner = m_hWheelPivot;
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();
    m_hCarPivot = util->CreateNode(m_hWheelPivot->m_hGameObject->get_name(), m_hCarPivotInner->m_hGameObject);
    m_hWheelPivotInner->m_hTransform->SetParent(m_hCarPivot->m_hTransform, false);
    SetLocalZ(m_hCarPivot, kCarPivotZ);
    SetLocalZ(m_hCarPivotInner, kCarPivotInnerZ);
    SetLocalZ(m_hWheelPivotInner, kCarWheelPivotInnerZ);
}

void Player::LeaveCarPivot()
{
    if (!m_hCarPivot)
        return;
    SetLocalZ(m_hWheelPivot, kWheelPivotZ);
    SetLocalZ(m_hWheelPivotInner, -kWheelPivotZ);
    // The inner node carries the body, so it goes back under the wheel pivot before the car pivot
    // is destroyed; otherwise the body would go with it.
    m_hWheelPivotInner->m_hTransform->SetParent(m_hWheelPivot->m_hTransform, false);
    m_hCarPivot->Destroy();
    m_hCarPivot = nullptr;
    m_hCarPivotInner = nullptr;
}

bool Player::IsTrackableInPhase(int32_t option)
{
    bool yes = IsTrackable();
    // Option 1 adds the session's phase to the usual test: phases 0 and 1 rule tracking out, 2 and
    // 3 ask for at least 4 units of travel first. Without a session the phase counts as 4, which
    // adds no condition.
    if (option == 1)
    {
        Ref<GameSessionState> s = GetSession();
        const int32_t phase = s ? s->GetPlayPhase() : 4;
        if (phase == 0 || phase == 1)
            yes = false;
        else if (phase == 2 || phase == 3)
            yes = yes && m_fDistanceMoved >= 4.0f;
    }
    return yes;
}

void Player::AddProbePoint(Ref<Z::Transform> t, float x, float y, float z)
{
    Ref<PlayerProbePoint> p = rt::New<PlayerProbePoint>();
    // Kind 3 is used only for points added here, so RemoveProbePoints can take them away without
    // touching the constructor's own.
    p->m_iKind = 3;
    p->m_hTransform = t;
    p->m_vOffset = V3(x, y, z);
    m_hProbePoints->Add(p);
}

void Player::RemoveProbePoints(int32_t kind)
{
    // Runs from the end, because removing an item moves the later ones down and a forward loop
    // would skip one.
    for (int32_t i = m_hProbePoints->get_Count() - 1; i >= 0; --i)
        if (m_hProbePoints->get_Item(i)->m_iKind == kind)
            m_hProbePoints->RemoveAt(i);
}
}  // namespace Game

ZERUZ_REGISTER(Game::PlayerProbePoint)
ZERUZ_REGISTER(Game::PlayerShot)
ZERUZ_REGISTER(Game::PlayerGun)
ZERUZ_REGISTER(Game::PlayerGunPart)
ZERUZ_REGISTER(Game::PlayerRendererEntry)
ZERUZ_REGISTER(Game::PlayerFxSettings)
ZERUZ_REGISTER(Game::PlayerPoseSettings)
ZERUZ_REGISTER(Game::OptionalFloat)
ZERUZ_REGISTER(Game::DodgeGap)
ZERUZ_REGISTER(Game::Player)
