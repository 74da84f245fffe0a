/*
 * Holds what the 2D level's elements have in common: finding a prefab, building nodes, reading the
 * spawn record, posing by phase and deciding when an element is done. BuildNodes has to come
 * before Init, which copies the record, works out the start time and ends in Reset; SeekTo resets
 * again and places the element for a given level time. The root node carries the travel and
 * heading, while the sprite node under it carries the size and the phase curves. SeekTo computes a
 * place from start time, intro and velocity instead of adding up steps, so it can land on any
 * time. Prefabs come from the shared Level2DPrefabCache while it exists, otherwise from the
 * resources.
 */
#include "game/level2d/Level2DElement.h"

#include <cmath>

#include "game/level2d/Level2DAvatar.h"
#include "game/level2d/Level2DBullet.h"
#include "game/level2d/Level2DController.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
constexpr const char kSpriteProperty[] = "_MainTex";
constexpr const char kTintProperty[] = "_TintColor";
// The single-channel alpha format of 2D textures.
constexpr int32_t kAlpha8Format = 1;
}  // namespace

// Slot i of the templates belongs to kKinds[i], and Get relies on this pairing. The 7 here has to
// match the loops in Get and ReleasePrefabCache. A kind without a prefab leaves its slot null.
void Level2DPrefabCache::Ctor()
{
    m_hTemplates = rt::NewArray<Ref<Z::GameObject>>(7);
    Ref<Level2DPrefabTable> table = PrefabSettings::GetInstance()->m_hLevel2DPrefabs;
    for (int32_t i = 0; i < 7; ++i)
        (*m_hTemplates)[i] = CloneTemplate(table->GetPrefab(kKinds[i]));
}

// The config component is removed at once, so that copies made from the template later in the same
// frame do not carry it. Elements take their config from GetConfigForKind instead.
Ref<Z::GameObject> Level2DPrefabCache::CloneTemplate(Ref<Z::GameObject> prefab)
{
    if (prefab == nullptr)
        return nullptr;
    Ref<Z::GameObject> clone = Z::Object::Instantiate<Z::GameObject>(prefab.Get());
    if (Ref<Level2DElementConfig> config = clone->GetComponent<Level2DElementConfig>(); config != nullptr)
        Z::Object::DestroyImmediate(config.Get());
    return clone;
}

// Null stands both for a kind outside kKinds and for an empty slot; PrefabOf treats the two alike
// and turns to the resources.
Ref<Z::GameObject> Level2DPrefabCache::Get(int32_t kind)
{
    for (int32_t i = 0; i < 7; ++i)
        if (kKinds[i] == kind)
            return (*m_hTemplates)[i];
    return nullptr;
}

// Tries the cache first, then the resource path of the kind's slot. A kind without a slot gives
// null, which InstantiatePrefab hands on to its caller.
Ref<Z::GameObject> Level2DElement::PrefabOf(int32_t kind)
{
    Ref<Z::GameObject> source;
    if (Level2DPrefabCache::s_hInstance != nullptr)
        source = Level2DPrefabCache::s_hInstance->Get(kind);
    if (source == nullptr)
    {
        const int32_t slot = Level2DKinds::SlotOf(kind);
        if (slot >= 0)
            source = Z::Resources::Load<Z::GameObject>(rt::NewString(Level2DKinds::GetResourcePath(slot)));
    }
    return source;
}

Ref<Z::GameObject> Level2DElement::InstantiatePrefab(int32_t kind)
{
    Ref<Z::GameObject> source = PrefabOf(kind);
    return source != nullptr ? Z::Object::Instantiate<Z::GameObject>(source.Get()) : nullptr;
}

// The cache is one static instance shared by all elements, so a second call while it exists does
// nothing.
void Level2DElement::BuildPrefabCache()
{
    if (Level2DPrefabCache::s_hInstance == nullptr)
        Level2DPrefabCache::s_hInstance = rt::New<Level2DPrefabCache>();
}

// The templates are objects the cache cloned for itself, so it has to destroy them; dropping the
// reference alone would leave them in the scene. Afterwards PrefabOf works from the resources
// until the cache is built again. Safe to call when there is no cache.
void Level2DElement::ReleasePrefabCache()
{
    Ref<Level2DPrefabCache> cache = Level2DPrefabCache::s_hInstance;
    if (cache == nullptr)
        return;
    for (int32_t i = 0; i < 7; ++i)
        if (Ref<Z::GameObject> t = (*cache->m_hTemplates)[i]; t != nullptr)
            Z::Object::Destroy(t.Get());
    Level2DPrefabCache::s_hInstance = nullptr;
}

// Makes one marker child per rectangle. The rectangles are in pixels and are divided by the
// in-game size because Init scales the parent to that size: with a width of 256, x = 64 and width
// 128 become 0.25 and 0.5, and the parent's scale brings back 64 and 128. Both sizes must
// therefore be nonzero. Without a marker prefab the element gets no hit boxes.
void Level2DElement::CreateHitBoxes(Ref<Z::Transform> parent, Ref<Level2DElementConfig> config)
{
    Ref<Z::GameObject> marker = PrefabSettings::GetInstance()->m_hLevel2DPrefabs->m_hHitBoxMarker;
    if (marker == nullptr)
        return;
    const float w = config->m_vInGameSize.x;
    const float h = config->m_vInGameSize.y;
    for (int32_t i = 0; i < config->m_hHitBoxes->get_Count(); ++i)
    {
        Ref<Level2DHitBox> r = config->m_hHitBoxes->get_Item(i);
        Ref<Z::GameObject> box = Z::Object::Instantiate<Z::GameObject>(marker.Get(), parent.Get());
        box->set_layer(kHitBoxLayer);
        Ref<Z::Transform> t = box->get_transform();
        // The rectangle's y runs downwards; the world's upwards.
        t->set_localPosition(Z::Vector3(r->m_fX / w, -r->m_fY / h, 0.0f));
        t->set_localScale(Z::Vector3(r->m_fWidth / w, r->m_fHeight / h, 0.0f));
    }
}

// Entry i of m_hHitBounds matches renderer i, and m_Bounds is the box around them all. The first
// renderer replaces the old m_Bounds, which would otherwise grow along the element's way. Boxes
// from 0 to 10 and 20 to 30 give 0 to 30, the gap included. With no renderers m_Bounds keeps its
// former value.
void Level2DElement::UpdateHitBounds()
{
    m_hHitBounds->Clear();
    for (int32_t i = 0; i < m_hHitRenderers->get_Count(); ++i)
    {
        const Z::Bounds b = m_hHitRenderers->get_Item(i)->get_bounds();
        m_hHitBounds->Add(b);
        if (i == 0)
            m_Bounds = b;
        else
            m_Bounds.Encapsulate(b);
    }
}

void Level2DElement::Ctor()
{
    m_iKind = -1;
    // A negative time means not set: SeekTo heeds a leave time only from 0 upwards.
    m_fLeaveTime = -1.0f;
    m_fDieTime = -1.0f;
    m_fStartTime = -1.0f;
    m_fCycleBeats = 1.0f;
    m_fPathFrequency = 1.0f;
    // Index 0 is the lowest path offset and index 1 the highest. An axis without a curve keeps the
    // initial pair, as GetCurveRange does not write it.
    m_aPathRangeX = rt::NewArray<float>(2);
    m_aPathRangeY = rt::NewArray<float>(2);
    m_fKindParamA = 1.0f;
    m_iKindParamB = 8;
    m_fKindParamC = 0.5f;
    m_fKindParamD = 500.0f;
    m_fSpeedFactor = 1.0f;
    m_fKindValue = 10.0f;
    m_fPhaseProgress = 1.0f;
    m_qBaseRotation = Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    // The limits hold the low end in x and the high end in y, for both axes; IsOffScreen reads
    // them so.
    m_vLimitsX = Z::Vector2(-1160.0001f, 1160.0001f);
    m_vLimitsY = Z::Vector2(-740.0001f, 740.0001f);
    m_hRampCurves = rt::NewArray<Ref<CurveRGBA>>(Level2DElementConfig::kPhases);
    m_MoveArea = Z::Bounds(Z::Vector3(0.0f, 0.0f, 0.0f), Z::Vector3(1920.0f, 1036.8f, 0.0f));
}

// Null when the kind has no slot or the tunables are not there. Init uses the result straight
// away, so a spawn record's kind has to have a config.
Ref<Level2DElementConfig> Level2DElement::GetConfigForKind(int32_t kind)
{
    const int32_t slot = Level2DKinds::SlotOf(kind);
    if (slot < 0)
        return nullptr;
    Ref<GameTunables> tunables = Services::GetTunables();
    return tunables != nullptr ? tunables->GetLevel2DConfigTable()->GetSlot(slot) : nullptr;
}

// Kinds such as 0, 1, 8, 11 and 22 fall through to false, and so does a new kind until it is
// listed.
bool Level2DElement::IsStandardKind(int32_t kind)
{
    switch (kind)
    {
    case 2: case 3: case 4: case 6: case 7: case 9: case 10: case 12: case 13: case 15: case 16: case 17: case 20: case 21: case 23:
        return true;
    default:
        return false;
    }
}

// Takes the lowest and highest key values: keys of -50, 120 and 30 give -50 and 120. A curve that
// swings beyond its keys between them is not measured there. A null or empty curve leaves the
// range as it was.
void Level2DElement::GetCurveRange(Ref<Z::AnimationCurve> curve, Ref<rt::Array<float>> range)
{
    if (curve == nullptr || curve->get_length() == 0)
        return;
    float lo = curve->GetKey(0).m_Value;
    float hi = lo;
    for (int32_t i = 1; i < curve->get_length(); ++i)
    {
        const float v = curve->GetKey(i).m_Value;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    (*range)[0] = lo;
    (*range)[1] = hi;
}

// Moves a frame to the nearest point of a grid whose step is cycleBeats beats. At 120 BPM and one
// beat the step is 0.5 s; a time of 1.3 s is 0.3 s into its step, the candidates lie -0.8, -0.3,
// 0.2 and 0.7 s away, and 0.2 wins, giving 1.5 s. The offset counts for the search but is not part
// of the returned frame. A bpm of -1 means there is no grid.
int32_t Level2DElement::SnapFrameToBeatGrid(int32_t bpm, int32_t offsetFrames, int32_t frame, float cycleBeats)
{
    if (bpm == -1)
        return frame;
    const float period = 60.0f / static_cast<float>(bpm) * cycleBeats;
    const float t = FrameTime::ToSeconds(frame + offsetFrames);
    // trunc rounds towards zero, so a time before 0 gives a negative phase; the candidate i = -1
    // below then supplies the grid point before it.
    const float phase = t - period * std::trunc(t / period);
    int32_t best = frame;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = -1; i <= 2; ++i)
    {
        const int32_t d = FrameTime::ToFrames(period * static_cast<float>(i) - phase);
        // Strictly nearer only: of two equal distances the earlier point stays.
        if (std::abs(d) < bestDistance)
        {
            bestDistance = std::abs(d);
            best = frame + d;
        }
    }
    return best;
}

// t is the progress through the phase and must not be negative; frames must not be empty. Four
// frames at t = 0.6 give 2.4, so slot 2; t = 1 wraps to slot 0. Cells count from the top row while
// the texture offset counts from the bottom, hence the flipped row: cell 5 of a 4 x 2 sheet is row
// 1, column 1, at offset (0.25, 0).
Z::Vector2 Level2DElement::SpriteFrameOffset(Ref<rt::Array<int32_t>> frames, float t, int32_t columns, int32_t rows)
{
    const int32_t n = frames->get_Length();
    const int32_t slot = static_cast<int32_t>(std::trunc(std::fmod(static_cast<float>(n) * t, static_cast<float>(n))));
    const int32_t cell = (*frames)[slot];
    const int32_t row = cell / columns;
    const int32_t column = cell % columns;
    return Z::Vector2(static_cast<float>(column) / static_cast<float>(columns), static_cast<float>(rows - 1 - row) / static_cast<float>(rows));
}

// A phase lasts 1 / m_fRate beats: a rate of 2 is half a beat, or 0.25 s at 120 BPM. The rate must
// not be 0.
float Level2DElement::GetPhaseDuration(int32_t phase)
{
    Ref<Level2DPhaseEntry> entry = m_hConfig->GetPhase(phase);
    // The controller's runner holds the song's beat: a level's elements are
    // set up before the flow hands the session that runner.
    if (m_hController != nullptr && m_hController->m_hRunner != nullptr)
        return m_hController->BeatsToSeconds(1.0f / entry->m_fRate);
    return Services::GetSession(false)->BeatsToSeconds(1.0f / entry->m_fRate);
}

// Needs the nodes from BuildNodes. The order matters: the config serves the hit boxes, size and
// material, the velocity and rotation give the base rotation, and Reset at the end puts all of it
// to use. The m_fInitial and m_iInitial copies keep the record's values apart from the working
// ones.
void Level2DElement::Init(Ref<Level2DSpawnRecord> s, Ref<Level2DController> controller)
{
    Ref<Z::GameObject> sprite = m_hSpriteNode->m_hGameObject;
    // m_bVisible has to start from the renderer's real state, because SetVisible skips a call that
    // changes nothing: a wrong false here would leave the sprite showing after Reset.
    m_hRenderer = sprite->GetComponentInChildren<Z::Renderer>(true);
    if (m_hRenderer != nullptr)
        m_bVisible = m_hRenderer->get_enabled();
    m_hController = controller;

    m_hConfig = GetConfigForKind(s->m_iKind);
    m_iKind = s->m_iKind;
    m_fLeaveTime = m_fInitialLeaveTime = s->m_fLeaveTime;
    m_hPathCurveX = s->m_hPathCurveX;
    m_hPathCurveY = s->m_hPathCurveY;
    m_fPathFrequency = s->m_fPathFrequency;
    GetCurveRange(m_hPathCurveX, m_aPathRangeX);
    GetCurveRange(m_hPathCurveY, m_aPathRangeY);
    m_iPositionX = m_iInitialPositionX = s->m_iPositionX;
    m_iPositionY = m_iInitialPositionY = s->m_iPositionY;
    m_iVelocityX = s->m_iVelocityX;
    m_iVelocityY = s->m_iVelocityY;
    m_fKindParamA = s->m_fKindParamA;
    m_iKindParamB = s->m_iKindParamB;
    m_fKindParamC = s->m_fKindParamC;
    m_fKindParamD = s->m_fKindParamD;
    m_fSpeedFactor = s->m_fSpeedFactor;
    m_uSpawnFlag = s->m_uSpawnFlag;
    m_fRotation = m_fInitialRotation = s->m_fRotation;

    // The intro is placed ahead of the hit time so that the main phase begins on it: a hit at 0.5
    // s with an intro of 0.125 s starts at 0.375 s.
    m_fStartTime = m_fInitialStartTime = s->m_fHitTime - GetIntroDuration();

    CreateHitBoxes(m_hSpriteNode->m_hTransform, m_hConfig);
    // Every renderer under the sprite but the sprite's own marks a hit box.
    Ref<rt::Array<Ref<Z::Renderer>>> found = sprite->GetComponentsInChildren<Z::Renderer>(false);
    // The search covers the sprite object itself, so entry 0 is taken to be its own renderer and
    // the loop starts at 1. The markers must exist before the search, which is why CreateHitBoxes
    // comes first.
    m_hHitRenderers = rt::New<List<Ref<Z::Renderer>>>();
    for (int32_t i = 1; i < found->get_Length(); ++i)
        m_hHitRenderers->Add((*found)[i]);
    m_hHitBounds = rt::New<List<Z::Bounds>>(m_hHitRenderers->get_Count());

    // The sprite node is scaled to the in-game size in pixels.
    m_hSpriteNode->m_localScale = Z::Vector3(m_hConfig->m_vInGameSize.x, m_hConfig->m_vInGameSize.y, 1.0f);
    // The node, its state and the live transform all get the same scale; Reset later restores the
    // state from the node's copy.
    m_hSpriteNode->m_hTransformState->m_scale = m_hSpriteNode->m_localScale;
    m_hSpriteNode->m_hTransform->set_localScale(m_hSpriteNode->m_localScale);

    // The sprite's up axis is turned along the velocity, and the record's rotation is then not
    // part of the base rotation. A zero velocity has no direction and takes the other branch,
    // where positive angles turn clockwise: 90 points up towards +x.
    if (m_hConfig->m_bFaceVelocity && HasVelocity())
        m_qBaseRotation = Z::Quaternion::FromToRotation(Z::Vector3(0.0f, 1.0f, 0.0f),
                                                        Z::Vector3(static_cast<float>(m_iVelocityX), static_cast<float>(m_iVelocityY), 0.0f).get_normalized());
    else
        m_qBaseRotation = Z::Quaternion::Euler(0.0f, 0.0f, -m_fRotation);
    m_hRootNode->m_hTransform->set_localRotation(m_qBaseRotation);

    PlaceAuthoredRoot();

    // The figure also needs the start time, so this comes after it is worked out. The cast lets a
    // kind 0 element that is no Level2DAvatar pass.
    if (m_iKind == 0)
        if (Level2DAvatar* figure = dynamic_cast<Level2DAvatar*>(this); figure != nullptr)
            figure->SetStart(static_cast<float>(m_iPositionX), static_cast<float>(m_iPositionY), m_fStartTime);

    if (m_hRenderer != nullptr)
    {
        Ref<Z::Material> material = m_hRenderer->get_material();
        m_hMaterial = material;
        // Forces the first ApplySpriteFrame to write its offset, whatever cell was remembered.
        m_bCellShown = false;
        Ref<Z::Texture> texture = PickTexture(m_hConfig, m_iKind, controller != nullptr && controller->m_bAltTexture);
        material->set_mainTexture(texture);
        // The cast gives null for a texture that is not a Texture2D, which then counts as not
        // being alpha-only. The keyword is set either way, so the material's earlier state does
        // not matter.
        Ref<Z::Texture2D> flat = Z::Api::Cast<Z::Texture2D>(texture.Get());
        if (flat != nullptr && flat->get_format() == kAlpha8Format)
            material->EnableKeyword(rt::NewString(kAlphaTextureKeyword));
        else
            material->DisableKeyword(rt::NewString(kAlphaTextureKeyword));
        // Narrows the material to a single cell, (0.25, 0.5) for a 4 x 2 sheet; ApplySpriteFrame
        // then moves that window.
        material->SetTextureScale(rt::NewString(kSpriteProperty),
                                  Z::Vector2(1.0f / static_cast<float>(m_hConfig->m_iSheetColumns), 1.0f / static_cast<float>(m_hConfig->m_iSheetRows)));
        // A phase without a ramp leaves its slot null, and ApplyColour passes over it.
        for (int32_t i = 0; i < Level2DElementConfig::kPhases; ++i)
            if (Ref<Level2DPhaseEntry> phase = m_hConfig->GetPhase(i); phase != nullptr && phase->m_hRampTexture != nullptr)
                (*m_hRampCurves)[i] = Services::GetObjectFactory()->GetRampCurve(phase->m_hRampTexture, 0, 0);
    }
    Reset();
}

// Makes the root, then hangs the sprite under it, so that moving the root leaves the sprite's own
// offset, turn and scale alone. A null parent gives the root no parent object.
void Level2DElement::BuildNodes(Ref<Level2DSpawnRecord> record, Ref<SceneNode> parent, const char* rootName)
{
    // The record's own object is wrapped as it is; otherwise the kind's prefab is instantiated.
    Ref<Z::GameObject> sprite = record->m_hPrefab;
    if (sprite == nullptr)
        sprite = InstantiatePrefab(record->m_iKind);
    Ref<SceneUtil> util = rt::New<SceneUtil>();
    m_hRootNode = util->CreateNode(rt::NewString(rootName), parent != nullptr ? parent->m_hGameObject : nullptr);
    m_hSpriteNode = util->WrapNode(sprite, m_hRootNode->m_hGameObject, Z::Vector3(0.0f, 0.0f, 0.0f), Z::Vector3(1.0f, 1.0f, 1.0f),
                                   Z::Vector3(0.0f, 0.0f, 0.0f));
}

// Writes the place to the node, its state and the live transform. The node's copy is the resting
// place that Reset and SeekTo return to.
void Level2DElement::PlaceAuthoredRoot()
{
    const Z::Vector3 root(static_cast<float>(m_iPositionX), static_cast<float>(m_iPositionY), kRootDepth);
    m_hRootNode->m_localPosition = root;
    m_hRootNode->m_hTransformState->m_position = root;
    m_hRootNode->m_hTransform->set_localPosition(root);
}

void Level2DElement::OnLevelReset(bool reset)
{
    if (reset)
        Reset();
}

// Compares with the remembered state, not the renderer's. Code that switches the renderer directly
// must update m_bVisible too, or the next call may be skipped.
void Level2DElement::SetVisible(bool visible)
{
    if (visible == m_bVisible)
        return;
    m_bVisible = visible;
    if (m_hRenderer != nullptr)
        m_hRenderer->set_enabled(visible);
}

// Returns the element to its state before its start: hidden, timers at 0, flags down and both
// nodes at rest. Init, SeekTo and OnLevelReset share it, so whatever a run changes has to be put
// back here for a seek to be repeatable.
void Level2DElement::Reset()
{
    SetVisible(false);
    m_fPhase3Timer = m_fLeaveTimer = m_fDieTimer = 0.0f;
    m_bTouched = m_bLeaving = m_bDying = m_bKindFlag = false;
    m_vMoveDirection = Z::Vector3(0.0f, 0.0f, 0.0f);
    // The leave time goes back to the record's value; the die time has none in the record and
    // becomes unset.
    m_fLeaveTime = m_fInitialLeaveTime;
    m_fDieTime = -1.0f;
    m_fKindValue = 10.0f;

    const Z::Quaternion identity(0.0f, 0.0f, 0.0f, 1.0f);
    Ref<TransformState> sprite = m_hSpriteNode->m_hTransformState;
    sprite->m_rotation = identity;
    sprite->m_position = Z::Vector3(0.0f, 0.0f, 0.0f);
    sprite->m_scale = m_hSpriteNode->m_localScale;
    sprite->ApplyTo(m_hSpriteNode->m_hTransform);

    Ref<TransformState> root = m_hRootNode->m_hTransformState;
    root->m_rotation = m_qBaseRotation;
    root->m_position = m_hRootNode->m_localPosition;
    root->m_scale = m_hRootNode->m_localScale;
    root->ApplyTo(m_hRootNode->m_hTransform);
    const Z::Vector3 local = m_hRootNode->m_hTransform->get_localPosition();
    m_fRootLocalX = local.x;
    m_fRootLocalY = local.y;
    // Without this the first FaceMotion after a seek would take the jump back to the start for
    // movement.
    m_vLastRootPosition = m_hRootNode->m_localPosition;
}

// A cycle is 1 / m_fRate beats, shortened for spinning kinds by the size of the speed factor,
// whose sign has no say in the length: a rate of 0.5 and a factor of -2 give 2 / 2 = 1 beat. The
// anchor is the signed distance from the nearest grid point: a start at 1.3 s snapped to 1.5 s
// gives -0.2 s. For spinning kinds the factor must not be 0.
void Level2DElement::UpdateBeatAlignment()
{
    m_fCycleBeats = 1.0f / m_hConfig->GetPhase(kMainPhase)->m_fRate;
    if (IsSpinKind())
        m_fCycleBeats /= std::fabs(m_fSpeedFactor);
    Ref<GameSessionState> session = Services::GetSession(false);
    const int32_t frame = FrameTime::ToFrames(m_fStartTime);
    const int32_t snapped = SnapFrameToBeatGrid(session->GetBpm(), session->GetBeatOffsetFrames(), frame, m_fCycleBeats);
    m_fBeatAnchor = m_fStartTime - FrameTime::ToSeconds(snapped);
}

Z::Vector3 Level2DElement::EvaluatePath(float t)
{
    return Z::Vector3(m_hPathCurveX != nullptr ? m_hPathCurveX->Evaluate(t) : 0.0f, m_hPathCurveY != nullptr ? m_hPathCurveY->Evaluate(t) : 0.0f, 0.0f);
}

// One run of the path takes 1 / m_fPathFrequency beats, two beats at 0.5. A frequency near 0 means
// no path and avoids the division; m_vLastPathOffset then stays as it was. The curve is read at 1
// - p, so a pulse value of 0.75 reads it at 0.25.
Z::Vector3 Level2DElement::GetPathOffset(float timeOffset)
{
    if (std::fabs(m_fPathFrequency) < 0.0001f)
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    const float p = Services::GetSession(false)->GetBeatPulseSpanAt(1.0f / m_fPathFrequency, timeOffset);
    const Z::Vector3 offset = EvaluatePath(1.0f - p);
    m_vLastPathOffset.x = offset.x;
    m_vLastPathOffset.y = offset.y;
    return offset;
}

// The distance covered tau seconds into an accelerating intro, velocity * tau^2 / (4 * intro). At
// 400 px/s and an intro of 0.5 s that is 12.5 pixels halfway and 50 at the end, a quarter of what
// full speed would cover. Zero without acceleration or without an intro.
Z::Vector3 Level2DElement::IntroDisplacement(float tau, float intro)
{
    if (!m_hConfig->m_bAccelerateIntro || intro <= 0.0f)
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    const float k = tau * tau / (4.0f * intro);
    return Z::Vector3(static_cast<float>(m_iVelocityX) * k, static_cast<float>(m_iVelocityY) * k, 0.0f);
}

// The state keeps the plain position and only the live transform gets the path offset added, so
// the offset does not pile up over calls. Depth stays as it is. The path's time counts from the
// start plus the intro, the beginning of the main phase.
void Level2DElement::PlaceRoot(Z::Vector3 position, bool withPath)
{
    Ref<TransformState> state = m_hRootNode->m_hTransformState;
    state->m_position.x = position.x;
    state->m_position.y = position.y;
    Z::Vector3 local = state->m_position;
    if (withPath)
    {
        const Z::Vector3 path = GetPathOffset(-(m_fStartTime + GetIntroDuration()));
        local.x += path.x;
        local.y += path.y;
    }
    m_hRootNode->m_hTransform->set_localPosition(local);
}

void Level2DElement::SeekTo(float t)
{
    Reset();
    UpdateBeatAlignment();
    const float S = m_fStartTime;
    const float I = GetIntroDuration();
    const Z::Vector3 P = m_hRootNode->m_localPosition;
    const Z::Vector3 v(static_cast<float>(m_iVelocityX), static_cast<float>(m_iVelocityY), 0.0f);
    auto line = [&](float at) { return P + IntroDisplacement(I, I) + v * (at - S - I); };

    // The place at the leave time lasts only if a return below comes before another placement, as
    // for a leave that has run out. During a leave still under way the last line places the root
    // again, for t.
    if (m_fLeaveTime >= 0.0f && m_fLeaveTime < t)
    {
        m_bLeaving = true;
        PlaceRoot(line(m_fLeaveTime), false);
    }
    if (S < t && t <= S + I)
    {
        PlaceRoot(P + IntroDisplacement(t - S, I), true);
        return;
    }
    if (m_fLeaveTime >= 0.0f && t > m_fLeaveTime + GetLeaveDuration())
    {
        m_bLeaving = true;
        // Beyond the leave's duration, so that IsExpired is true straight after the seek.
        m_fLeaveTimer = GetLeaveDuration() + 1.0f;
        return;
    }
    // Not started yet: the resting place from Reset stands.
    if (t <= S)
        return;
    PlaceRoot(line(t), true);
}

void Level2DElement::ApplySpriteFrame(int32_t phase, float t)
{
    if (m_hRenderer == nullptr)
        return;
    Ref<Level2DPhaseEntry> entry = m_hConfig->GetPhase(phase);
    // A phase without cells keeps the cell it shows.
    if (entry->m_aFrames == nullptr || entry->m_aFrames->get_Length() == 0)
        return;
    const Z::Vector2 cell = SpriteFrameOffset(entry->m_aFrames, t, m_hConfig->m_iSheetColumns, m_hConfig->m_iSheetRows);
    // Spares the material a write while the cell stays the same. m_bCellShown is tested first
    // because before the first write m_vShownCell says nothing about the material.
    if (m_bCellShown && cell == m_vShownCell)
        return;
    static const int32_t s_spriteId = Z::Shader::PropertyToID(rt::NewString(kSpriteProperty));
    m_hMaterial->SetTextureOffset(s_spriteId, cell);
    m_vShownCell = cell;
    m_bCellShown = true;
}

// The ramp's alpha is the strength of its colour over white, not the opacity, which comes from
// alpha. The results are halved, so untinted white at full fade is 0.5. A red of 0.2 at strength
// 0.5 gives (1 - 0.8 * 0.5) * 0.5 = 0.3.
Z::Color Level2DElement::RampTint(Z::Color ramp, float alpha, float fade)
{
    const float k = Z::Mathf::Clamp01(ramp.a);
    const float h = 0.5f * fade;
    return Z::Color((1.0f + (ramp.r - 1.0f) * k) * h, (1.0f + (ramp.g - 1.0f) * k) * h, (1.0f + (ramp.b - 1.0f) * k) * h, alpha * h);
}

// The alternate texture exists for kinds 0 and 22; other kinds keep their usual one whatever the
// flag says.
Ref<Z::Texture> Level2DElement::PickTexture(Ref<Level2DElementConfig> config, int32_t kind, bool alternate)
{
    return alternate && (kind == 0 || kind == 22) ? config->m_hAltTexture : config->m_hTexture;
}

// Without a material, a valid phase or a ramp nothing is written, so the former tint stays, and
// with it the former alpha and fade.
void Level2DElement::ApplyColour(int32_t phase, float t, float alpha)
{
    if (m_hMaterial == nullptr || phase < 0 || phase >= Level2DElementConfig::kPhases)
        return;
    Ref<CurveRGBA> ramp = (*m_hRampCurves)[phase];
    if (ramp == nullptr)
        return;
    const float fade = m_hController != nullptr ? m_hController->GetFade() : 1.0f;
    static const int32_t s_tintId = Z::Shader::PropertyToID(rt::NewString(kTintProperty));
    m_hMaterial->SetColor(s_tintId, RampTint(ramp->Evaluate(t), alpha, fade));
}

Z::Vector3 Level2DElement::GetPosition()
{
    return m_hSpriteNode->m_hTransform->get_position();
}

// The index is passed on as it is, counted from 0, unlike n in SpawnConfiguredEffectAt. Without a
// session the handle returned is an empty one.
Effect2DHandle Level2DElement::SpawnEffectHere(int32_t index)
{
    Ref<GameSessionState> session = Services::GetSession(false);
    if (session == nullptr)
        return Effect2DHandle();
    // Without its controller an element has no screen: the view's centre.
    const Z::Vector3 p = m_hController != nullptr ? m_hController->GetScreenPixelPosition(this) : Z::Vector3(0.0f, 0.0f, 0.0f);
    return session->SpawnEffect2D(index, p.x, p.y);
}

Effect2DHandle Level2DElement::SpawnConfiguredEffect(int32_t n, Ref<Effect2DDefinition> definition)
{
    const Z::Vector3 p = m_hController != nullptr ? m_hController->GetScreenPixelPosition(this) : Z::Vector3(0.0f, 0.0f, 0.0f);
    return SpawnConfiguredEffectAt(n, definition, p.x, p.y);
}

// n counts from 1, with 0 meaning the definition given: n = 3 spawns effect 2, and n = 0 spawns
// from the template.
Effect2DHandle Level2DElement::SpawnConfiguredEffectAt(int32_t n, Ref<Effect2DDefinition> definition, float x, float y)
{
    Ref<GameSessionState> session = Services::GetSession(false);
    if (session == nullptr)
        return Effect2DHandle();
    return n != 0 ? session->SpawnEffect2D(n - 1, x, y) : session->SpawnEffect2DTemplate(definition, x, y);
}

// The root's place, path offset included but without the sprite's phase movement. GetPosition
// gives the sprite's world position, which includes both.
Z::Vector3 Level2DElement::GetLocalPosition()
{
    return m_hRootNode->m_hTransform->get_localPosition();
}

bool Level2DElement::HasStarted()
{
    return Services::GetSession(false)->GetLevelTime() >= GetEffectiveStartTime();
}

bool Level2DElement::IsIntroDone()
{
    // Ring and boss bullets appear with their owner, so the owner's intro
    // decides; a standalone one times its own.
    if (m_iKind == 9 || m_iKind == 21)
        if (Level2DBullet* bullet = dynamic_cast<Level2DBullet*>(this); bullet != nullptr && bullet->m_hOwner != nullptr)
            return bullet->m_hOwner->IsIntroDone();
    // Inclusive: a start at 0.375 s with an intro of 0.125 s is done from 0.5 s on.
    return GetIntroDuration() <= Services::GetSession(false)->GetLevelTime() - GetEffectiveStartTime();
}

// One timer past its duration is enough. The comparisons are strict, so the zeroed timers after
// Reset do not expire an element even where a duration is 0.
bool Level2DElement::IsExpired()
{
    return m_fLeaveTimer > GetLeaveDuration() || m_fPhase3Timer > GetPhaseDuration(3) || m_fDieTimer > GetDieDuration();
}

// u is the progress through the phase. A missing curve falls back to no shift, no turn, scale 1
// and full alpha. Scale multiplies the node's resting size, so a curve value of 1 is the in-game
// size. The position also goes into the state; scale and rotation go to the live transform alone.
void Level2DElement::ApplyPhasePose(int32_t phase, float u)
{
    Ref<Level2DPhaseEntry> p = m_hConfig->GetPhase(phase);
    Ref<TransformState> state = m_hSpriteNode->m_hTransformState;
    const Z::Vector3 position(CurveAt(p->m_hPosXCurve, u, 0.0f), CurveAt(p->m_hPosYCurve, u, 0.0f), 0.0f);
    state->m_position = position;
    m_hSpriteNode->m_hTransform->set_localPosition(position);
    m_hSpriteNode->m_hTransform->set_localScale(m_hSpriteNode->m_localScale * CurveAt(p->m_hScaleCurve, u, 1.0f));
    m_hSpriteNode->m_hTransform->set_localRotation(
        Z::Quaternion::Euler(CurveAt(p->m_hRotXCurve, u, 0.0f), CurveAt(p->m_hRotYCurve, u, 0.0f), CurveAt(p->m_hRotZCurve, u, 0.0f)));
    ApplySpriteFrame(phase, u);
    ApplyColour(phase, u, CurveAt(p->m_hColourCurve, u, 1.0f));
}

void Level2DElement::PlaceIntroRoot(float e, float I)
{
    Ref<TransformState> root = m_hRootNode->m_hTransformState;
    if (!m_hConfig->m_bAccelerateIntro)
    {
        root->m_position = m_hRootNode->m_localPosition;
        return;
    }
    const float h = I * 0.5f;
    if (e <= h)
        return;
    const float w = Z::Mathf::Clamp(e - h, 0.0f, I);
    root->m_position.x = m_hRootNode->m_localPosition.x + w * (static_cast<float>(m_iVelocityX) / h * 0.5f * w);
    root->m_position.y = m_hRootNode->m_localPosition.y + w * (static_cast<float>(m_iVelocityY) / h * 0.5f * w);
}

// Turns the root's up axis along the step made since the last call, then adds the record's
// rotation on top. Without a step the heading stays, as a zero vector has no direction to turn to.
void Level2DElement::FaceMotion()
{
    const Z::Vector3 now = m_hRootNode->m_hTransform->get_localPosition();
    m_vMoveDirection = now - m_vLastRootPosition;
    if (m_vMoveDirection.get_magnitude() > 0.0f)
        m_hRootNode->m_hTransform->set_localRotation(Z::Quaternion::FromToRotation(Z::Vector3(0.0f, 1.0f, 0.0f), m_vMoveDirection.get_normalized()) *
                                                     Z::Quaternion::Euler(0.0f, 0.0f, -m_fRotation));
    m_vLastRootPosition = now;
}

// Widens the limits by the reach of the path, since the position read may include its offset. With
// a path from -50 to 120 and limits of about 1160 either way, the element is off to the right
// beyond 1280 and to the left beyond -1210.
bool Level2DElement::IsOffScreen()
{
    const Z::Vector3 r = GetLocalPosition();
    return r.x - (*m_aPathRangeX)[1] > m_vLimitsX.y || r.x - (*m_aPathRangeX)[0] < m_vLimitsX.x || r.y - (*m_aPathRangeY)[1] > m_vLimitsY.y ||
           r.y - (*m_aPathRangeY)[0] < m_vLimitsY.x;
}
}  // namespace Game

// Each field is named by a string beside its member pointer, so a renamed member has to be changed
// in both.
void Game::Level2DElement::rt_Describe(rt::ClassBuilder<Level2DElement>& b)
{
    b.Field("m_iKind", &Level2DElement::m_iKind)
        .Field("m_fLeaveTime", &Level2DElement::m_fLeaveTime)
        .Field("m_fDieTime", &Level2DElement::m_fDieTime)
        .Field("m_fStartTime", &Level2DElement::m_fStartTime)
        .Field("m_hPathCurveX", &Level2DElement::m_hPathCurveX)
        .Field("m_hPathCurveY", &Level2DElement::m_hPathCurveY)
        .Field("m_aPathRangeX", &Level2DElement::m_aPathRangeX)
        .Field("m_aPathRangeY", &Level2DElement::m_aPathRangeY)
        .Field("m_hRenderer", &Level2DElement::m_hRenderer)
        .Field("m_hSpriteNode", &Level2DElement::m_hSpriteNode)
        .Field("m_hRootNode", &Level2DElement::m_hRootNode)
        .Field("m_hAuxNode", &Level2DElement::m_hAuxNode)
        .Field("m_hController", &Level2DElement::m_hController)
        .Field("m_hConfig", &Level2DElement::m_hConfig)
        .Field("m_hHitRenderers", &Level2DElement::m_hHitRenderers)
        .Field("m_hHitBounds", &Level2DElement::m_hHitBounds)
        .Field("m_hMaterial", &Level2DElement::m_hMaterial);
}

// BuildPrefabCache makes the cache with rt::New and calls no Ctor itself; the templates are filled
// through the Ctor registered here.
void Game::Level2DPrefabCache::rt_Describe(rt::ClassBuilder<Level2DPrefabCache>& b)
{
    b.Ctor<&Level2DPrefabCache::Ctor>().Field("m_hTemplates", &Level2DPrefabCache::m_hTemplates, rt::kFieldPrivate);
}

ZERUZ_REGISTER(Game::Level2DElement)
ZERUZ_REGISTER(Game::Level2DPrefabCache)
