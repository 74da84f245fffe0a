/*
 * Runs reusable 2D HUD effects, each of which keeps its own scene node between uses. Start places
 * an effect and sets its clocks, Update advances them and samples the curves, and Stop or Reset
 * puts the node back under the storage root. Capture stores the frame's screen numbers in shared
 * statics that Update reads, so it has to run before the effects are updated. A parent hands
 * position, rewinding and resetting on to its active children, which have no children of their
 * own. Effect2DHandle reaches an effect by slot and serial number and answers with fixed fallback
 * values once they no longer match.
 */
#include "game/services/Effect2D.h"

#include <algorithm>
#include <cmath>

#include "game/flow/GameSessionState.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/scene/TransformState.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
namespace Z = ZeruzEngine;

// Null is an ordinary answer here, so callers check it and fall back, for instance to a zoom of 1
// or an unrotated HUD.
GameSessionState* Effect2DFrame::Session()
{
    return Services::HasSession() ? Services::m_hSession.Get() : nullptr;
}

namespace
{

float HudZoom()
{
    GameSessionState* s = Effect2DFrame::Session();
    return s != nullptr ? s->GetHudZoom() : 1.0f;
}

bool HudRotated()
{
    GameSessionState* s = Effect2DFrame::Session();
    return s != nullptr && s->IsHudRotated();
}

// A missing curve reads its neutral value instead of failing the frame.
float Eval(const Ref<Z::AnimationCurve>& curve, float t, float neutral)
{
    return curve != nullptr ? curve->Evaluate(t) : neutral;
}

Z::Vector4 TileVector(Z::Vector2 size, Z::Vector2 offset)
{
    return Z::Vector4(size.x, size.y, offset.x, offset.y);
}
}  // namespace

void Effect2DFrame::Capture()
{
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    s_fUiScale = m->GetUiScale();
    s_fHudZoom = HudZoom();
    s_fViewWidth = static_cast<float>(m->GetViewWidth());
    s_fViewHeight = static_cast<float>(m->GetViewHeight());
    s_fUnscaledDelta = GameSessionState::GetUnscaledDeltaTime();
}

// ------------------------------------------------------------ one effect

int32_t Effect2D::PropertyId(int32_t property)
{
    // The ids are looked up by name on the first call and kept for all effects. The argument
    // indexes the array directly and must be from 0 to 6.
    static int32_t ids[7];
    static bool resolved = false;
    if (!resolved)
    {
        for (int32_t i = 0; i < 7; ++i)
            ids[i] = Z::Shader::PropertyToID(rt::NewString(kPropertyNames[i]));
        resolved = true;
    }
    return ids[property];
}

void Effect2D::Ctor(Ref<Z::Transform> activeRoot, Ref<Z::Transform> storageRoot, bool withChildren, int32_t maxChildren)
{
    // The default colour curve and frame list are shared by all effects that have none of their
    // own, so they must not be edited through a single effect.
    if (s_hDefaultColourCurve == nullptr)
        s_hDefaultColourCurve = rt::New<CurveRGBA>();
    if (s_hDefaultFrames == nullptr)
        s_hDefaultFrames = rt::NewArray<int32_t>(1);
    m_iKind = 0;
    m_hDefinitionName = rt::NewString("");
    m_hActiveRoot = activeRoot, m_hStorageRoot = storageRoot;
    m_iSerial = -1;
    m_iTileRows = m_iTileColumns = 1;
    m_fTimeMultiplier = 1.0f;
    m_fKindDurationScale = m_fKindSizeScale = 1.0f;
    // Negative times make a new effect count as finished, so Update leaves it alone until Start
    // sets them.
    m_fLifeRemaining = m_fLoopRemaining = -1.0f;
    m_hColourCurve = s_hDefaultColourCurve;
    m_hScaleCurve = m_hOffsetXCurve = m_hOffsetYCurve = m_hRotationCurve = m_hAlphaCurve = s_hDefaultCurve;
    m_hFrames = s_hDefaultFrames;
    m_vDrift = m_vPosition = m_vTileSize = m_vTileOffset = Z::Vector2(0.0f, 0.0f);
    Ref<Z::GameObject> prefab = PrefabSettings::GetInstance()->m_hEffect2DPrefab;
    m_hNode = Services::GetObjectFactory()->GetSceneUtil()->InstantiatePrefabAtRoot(prefab);
    m_hNode->m_hTransform->SetParent(storageRoot, false);
    m_hPropertyBlock = rt::New<Z::MaterialPropertyBlock>();
    if (withChildren)
    {
        m_hChildren = rt::NewArray<Ref<Effect2D>>(maxChildren);
        // Children are made with withChildren false, which ends the recursion after one level.
        for (int32_t i = 0; i < maxChildren; ++i)
            (*m_hChildren)[i] = rt::New<Effect2D>(activeRoot, storageRoot, false, 0);
    }
}

// x is the length of one run and y the factor applied to it: a period of 2 with a multiplier of
// 1.5 gives (3, 1.5). The drift kind uses its own scale and ignores beat sync. A beat-synced
// effect without a session has length 0, which Update guards against before dividing.
Z::Vector2 Effect2D::GetDuration()
{
    if (m_iKind == kDriftKind)
        return Z::Vector2(m_fPeriod * m_fKindDurationScale, m_fKindDurationScale);
    float base = m_fPeriod;
    if (m_bBeatSynced)
    {
        GameSessionState* s = Effect2DFrame::Session();
        base = s != nullptr ? s->GetBeatFraction(m_fPeriod) : 0.0f;
    }
    return Z::Vector2(base * m_fTimeMultiplier, m_fTimeMultiplier);
}

bool Effect2D::IsFinished()
{
    // The loop time ends only an effect that was built with children; a looping effect without
    // them is judged by its life alone. The comparison is strict, so a life of exactly 0 still
    // gets one more update, at t = 1.
    return m_fLifeRemaining < 0.0f || (m_hChildren != nullptr && m_bLooping && m_fLoopRemaining < 0.0f);
}

void Effect2D::SetPosition(float x, float y)
{
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    // Stored as a fraction of the view, so 480 in a view 1920 wide becomes 0.25. Update multiplies
    // by the current size, which keeps the place when the view changes.
    m_vPosition = Z::Vector2(x / static_cast<float>(m->GetViewWidth()), y / static_cast<float>(m->GetViewHeight()));
    for (int32_t i = 0; m_hChildren != nullptr && i < m_iChildCount; ++i)
        (*m_hChildren)[i]->SetPosition(x, y);
}

void Effect2D::ApplyPropertyBlock()
{
    m_hNode->m_hRenderer->SetPropertyBlock(m_hPropertyBlock);
}

void Effect2D::Start(int32_t layer, bool overlay, bool hasPosition, Ref<Effect2D> parent, Z::Vector2 offset, Z::Vector2 position, float delay,
                     float startOffset)
{
    m_bRawLayer = layer == kRawLayer;
    m_bOverlay = overlay;
    m_fDelayRemaining = m_fDefinitionDelay + delay;
    const float D = GetDuration().x;
    // The offset enters the effect part-way. With a run of 1, a loop of 10 and an offset of 2.5,
    // the loop has 7.5 left and the current run 0.5.
    if (m_bLooping)
        m_fLoopRemaining = m_fLoopLength - startOffset, m_fLifeRemaining = D - std::fmod(startOffset, D);
    else if (parent != nullptr && parent->m_bLooping)
        m_fLoopRemaining = 0.0f, m_fLifeRemaining = D - std::fmod(startOffset, parent->GetDuration().x);
    else
        m_fLoopRemaining = 0.0f, m_fLifeRemaining = D - startOffset;

    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    const float vw = static_cast<float>(m->GetViewWidth()), vh = static_cast<float>(m->GetViewHeight());
    m_bHasPosition = hasPosition;
    m_vPosition = Z::Vector2(position.x / vw, position.y / vh);
    m_hNode->m_hGameObject->set_layer(layer);
    Ref<Z::Transform> t = m_hNode->m_hTransform;
    t->SetParent(parent != nullptr && m_bRelative ? parent->m_hNode->m_hTransform : m_hActiveRoot, false);
    m_hNode->m_hRenderer->set_enabled(true);
    m_hPropertyBlock->SetColor(PropertyId(kTint), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));

    // A reference, so the assignments below change the node's base position, which Update reads
    // again on each call.
    Z::Vector3& local = m_hNode->m_localPosition;
    if (hasPosition)
        local.x = local.y = 0.0f;
    else
        local.x = offset.x, local.y = offset.y;
    const float ui = m->GetUiScale();
    // A copy on purpose: Update applies the UI scale to m_localScale itself, so storing the scaled
    // value there would apply it twice.
    Z::Vector3 scale = m_hNode->m_localScale;
    if (!m_bRelative)
        scale.x *= ui, scale.y *= ui;
    t->set_localScale(scale);
    Z::Vector3& state = m_hNode->m_hTransformState->m_position;
    state = local;
    const Z::Vector2 point = hasPosition ? position : Z::Vector2(0.0f, 0.0f);
    if (m_bRelative)
        state = Z::Vector3(point.x + local.x, point.y + local.y, 0.0f);
    else
    {
        const float zoom = HudZoom();
        // The offset takes the UI scale and the sum takes the zoom: point 100, offset 10, UI scale
        // 2 and zoom 1.5 give (100 + 20) * 1.5 = 180.
        state.x = (point.x + local.x * ui) * zoom;
        state.y = (point.y + local.y * ui) * zoom;
    }
    t->set_localPosition(state);
    m_bActive = true;
}

float Effect2D::GetFadeFactor()
{
    if (!m_bLooping)
        return 1.0f;
    if (!m_bActive)
        return 0.0f;
    // With a loop of 10, a fade-in of 2 and 9 left, 1 has elapsed and the factor is 0.5. Fade-in
    // is tested first, so it wins where the two fades overlap.
    const float elapsed = m_fLoopLength - m_fLoopRemaining;
    if (m_fFadeInTime > 0.0f && elapsed < m_fFadeInTime)
        return elapsed / m_fFadeInTime;
    if (elapsed < m_fLoopLength && m_fFadeOutTime > 0.0f && m_fLoopRemaining < m_fFadeOutTime)
        return m_fLoopRemaining / m_fFadeOutTime;
    return 1.0f;
}

void Effect2D::UpdateFrame(float t)
{
    // At t = 1 the remainder below would wrap to 0 and show the first frame again, so the last
    // frame set is kept instead.
    if (t > 0.999f)
        return;
    const int32_t n = m_hFrames->get_Length();
    if (n == 0)
        return;
    const int32_t i = std::clamp(static_cast<int32_t>(std::fmod(static_cast<float>(n) * t, static_cast<float>(n))), 0, n - 1);
    const int32_t cell = (*m_hFrames)[i];
    const int32_t columns = std::max(m_iTileColumns, 1), rows = std::max(m_iTileRows, 1);
    // Cells count row by row from the top, while the offset is measured from the bottom, hence the
    // flipped row. With 4 columns and 2 rows, cell 5 is column 1 of row 1 and gives the offset
    // (0.25, 0).
    const int32_t row = cell / columns;
    m_vTileOffset = Z::Vector2(static_cast<float>(cell % columns) / static_cast<float>(columns), static_cast<float>(rows - 1 - row) / static_cast<float>(rows));
    m_hPropertyBlock->SetVector(PropertyId(kTile), TileVector(m_vTileSize, m_vTileOffset));
}

void Effect2D::Update(float alpha)
{
    if (IsFinished())
        return;
    const float k = m_bIgnoreFade ? 1.0f : alpha;
    GameSessionState* session = Effect2DFrame::Session();
    // Chosen again on each update because the session's answer can change while the effect plays.
    if (m_bPersistent && m_bOverlay)
        m_hNode->m_hGameObject->set_layer(session != nullptr && session->UsesOverlayLayerForEffects() ? kOverlayLayer : kUiLayer);
    const float scaled = GameSessionState::GetDeltaTime();
    const float dt = m_bUnscaledTime ? GameSessionState::GetUnscaledDeltaTime() : scaled;
    // Life and loop time stand still until the delay falls below zero; the update that crosses
    // zero already takes its full step from both.
    m_fDelayRemaining -= dt;
    if (m_fDelayRemaining >= 0.0f)
        return;
    m_fLoopRemaining -= scaled;
    m_fLifeRemaining -= dt;
    const float D = GetDuration().x;
    // Progress runs from 0 to 1 as life runs out: with a run of 2 and 0.5 left, t is 0.75. The
    // clamp keeps curve lookups in range when the last step overshoots, and a run of length 0
    // gives t = 1.
    const float t = 1.0f - Z::Mathf::Clamp01(D > 0.0f ? m_fLifeRemaining / D : 0.0f);

    float s = Eval(m_hScaleCurve, t, 1.0f);
    const Z::Color c = m_hColourCurve->Evaluate(t);
    const Z::Color base = ObjectFactory::LerpColor(Z::Color(1.0f, 1.0f, 1.0f, 1.0f), c, c.a, true);
    const float a = k * base.a * Eval(m_hAlphaCurve, t, 1.0f);
    Ref<Z::Renderer> renderer = m_hNode->m_hRenderer;
    renderer->set_enabled(true);
    // All four channels are stored at half value, so an opaque white effect is written as 0.5
    // throughout.
    m_hPropertyBlock->SetColor(PropertyId(kTint), Z::Color(base.r * 0.5f, base.g * 0.5f, base.b * 0.5f, a * 0.5f));

    if (m_iMaterialIndex == 4)
    {
        const float v = Eval(m_hMaterialCurve, t, 0.0f);
        m_hPropertyBlock->SetFloat(PropertyId(kMaterialValue), v);
        if (Ref<RampSetTunables> defs = Effect2DSystem::s_hDefinitions; defs != nullptr && defs->m_hRampCurve != nullptr)
            m_hPropertyBlock->SetColor(PropertyId(kRampColour), defs->m_hRampCurve->Evaluate(m_bInvertMaterialCurve ? 1.0f - v : v));
    }
    UpdateFrame(t);

    const float u = Effect2DFrame::s_fUiScale, zoom = Effect2DFrame::s_fHudZoom;
    const float vw = Effect2DFrame::s_fViewWidth, vh = Effect2DFrame::s_fViewHeight;
    // These effects skip the UI scale and the zoom. A relative one placed under a parent already
    // takes the parent's scale through its transform, so scaling here would count twice.
    const bool plain = m_bRelative || m_bRawLayer;
    if (!plain)
        s *= u;
    Ref<Z::Transform> tr = m_hNode->m_hTransform;
    const Z::Vector3 nodeScale = m_hNode->m_localScale;
    tr->set_localScale(Z::Vector3(nodeScale.x * s, nodeScale.y * s, nodeScale.z));

    float px = 0.0f, py = 0.0f;
    if (m_bHasPosition)
        px = m_vPosition.x * vw, py = m_vPosition.y * vh;
    // A followed target replaces the stored position. Its screen position is a fraction of the
    // view, so it is multiplied by the view size.
    if (m_hFollowTarget != nullptr && m_iPlacement == -1 && session != nullptr)
    {
        const Z::Vector3 p = session->GetScreenPosition(m_hFollowTarget);
        px = p.x * vw;
        if (session->IsHudRotated())
            px /= Services::GetScreenMetrics()->GetAspectFactor();
        py = p.y * vh;
        if (m_bDetachAfterPlacing)
        {
            // The target is used once and dropped. The place is saved as a fraction with
            // m_bHasPosition set, or the next update would fall back to 0, 0.
            m_hFollowTarget = nullptr;
            m_vPosition = Z::Vector2(px / vw, py / vh);
            m_bHasPosition = true;
        }
    }
    const Z::Vector3 local = m_hNode->m_localPosition;
    float e = 0.0f, x, y;
    const float ox = Eval(m_hOffsetXCurve, t, 0.0f), oy = Eval(m_hOffsetYCurve, t, 0.0f);
    if (plain)
        x = px + local.x + ox, y = py + local.y + oy;
    else
    {
        x = zoom * (px + local.x * u);
        y = zoom * (py + local.y * u);
        Z::Vector2 o(ox, oy);
        if (HudRotated() && m_iKind >= 4 && m_iKind <= 6)
        {
            // No null check is needed here, as HudRotated is true only when there is a session.
            // The angle turns the curve offset and, through e, the sprite as well.
            e = session->GetHudAngle();
            o = ObjectFactory::Rotate2D(o.x, o.y, e);
        }
        else if (!HudRotated() && m_iKind == 25)
            o = ObjectFactory::Rotate2D(o.x, o.y, m_fRotation);
        // Curve offsets join after the zoom and take only the UI scale.
        x += o.x * u, y += o.y * u;
    }
    if (m_iKind == kDriftKind)
        x += t * m_vDrift.x, y += t * m_vDrift.y;
    tr->set_localPosition(Z::Vector3(x, y, m_hNode->m_hTransformState->m_position.z));
    // The curve is subtracted, so a rising rotation curve turns the effect against the direction
    // of m_fRotation.
    tr->set_localRotation(Z::Quaternion::Euler(0.0f, 0.0f, e + m_fRotation - Eval(m_hRotationCurve, t, 0.0f)));
    ApplyPropertyBlock();
}

// Restarts the run but leaves the loop time and the delay alone, so a looping effect repeats
// without waiting again and still ends when its loop time is used up.
void Effect2D::Rewind()
{
    m_fLifeRemaining = GetDuration().x;
    for (int32_t i = 0; m_hChildren != nullptr && i < m_iChildCount; ++i)
        (*m_hChildren)[i]->Rewind();
}

// Leaves the serial number as it is, so a handle still matches a stopped effect until Reset.
// Children are not stopped here.
void Effect2D::Stop()
{
    m_fAgeStamp = 0.0f;
    m_fLifeRemaining = m_fLoopRemaining = -1.0f;
    m_bHasPosition = false;
    m_vPosition = Z::Vector2(0.0f, 0.0f);
    m_hNode->m_hRenderer->set_enabled(false);
    m_hNode->m_hTransform->SetParent(m_hStorageRoot, false);
    m_bActive = false;
}

void Effect2D::Reset()
{
    m_bPersistent = m_bIgnoreFade = false;
    m_hFollowTarget = nullptr;
    m_fAgeStamp = 0.0f;
    m_iPlacement = 0;
    m_bDetachAfterPlacing = m_bUnscaledTime = false;
    m_bOverlay = m_bRawLayer = m_bRelative = false;
    m_fRotation = 0.0f;
    // Handles that carry the old serial number stop matching from here on.
    m_iSerial = -1;
    m_bActive = false;
    // Children have to be reset while m_iChildCount still counts them; with the count cleared
    // first, they would stay active under this node.
    for (int32_t i = 0; m_hChildren != nullptr && i < m_iChildCount; ++i)
        (*m_hChildren)[i]->Reset();
    m_iChildCount = 0;
    Stop();
}

// ----------------------------------------------------------------- handle

Ref<Effect2D> Effect2DHandle::Target()
{
    return IsValid() ? m_hEffect2DList->get_Item(m_iSlot) : nullptr;
}

// The slot alone is not enough, because an effect object is used again for later plays; the serial
// number tells them apart. The range check comes first, as get_Item needs an index inside the
// list.
bool Effect2DHandle::IsValid()
{
    return m_hEffect2DList != nullptr && m_iSlot >= 0 && m_iSlot < m_hEffect2DList->get_Count() &&
           m_hEffect2DList->get_Item(m_iSlot)->m_iSerial == m_iSerial;
}

bool Effect2DHandle::HasName(Ref<System::String> name)
{
    Ref<Effect2D> e = Target();
    return e != nullptr && rt::KeyEquals(e->m_hDefinitionName, name);
}

bool Effect2DHandle::IsAlive()
{
    Ref<Effect2D> e = Target();
    return e != nullptr && e->IsAlive();
}

float Effect2DHandle::GetProgress()
{
    Ref<Effect2D> e = Target();
    if (e == nullptr)
        return 0.0f;
    const float D = e->GetDuration().x;
    // Not clamped, unlike t in Update: after EndNow the life is -1, so a run of 2 reports 1.5.
    return D != 0.0f ? 1.0f - e->m_fLifeRemaining / D : 0.0f;
}

int32_t Effect2DHandle::GetKind()
{
    Ref<Effect2D> e = Target();
    // -2 stands for no effect, so callers can tell a lost handle from kind 0.
    return e != nullptr ? e->m_iKind : -2;
}

Z::Vector2 Effect2DHandle::GetDuration()
{
    Ref<Effect2D> e = Target();
    return e != nullptr ? e->GetDuration() : Z::Vector2(-1.0f, 0.0f);
}

Z::Vector3 Effect2DHandle::GetScale()
{
    Ref<Effect2D> e = Target();
    return e != nullptr ? e->m_hNode->m_hTransform->get_localScale() : Z::Vector3(0.0f, 0.0f, 0.0f);
}

void Effect2DHandle::SetPersistent()
{
    if (Ref<Effect2D> e = Target())
    {
        e->m_bPersistent = true;
        // m_hChildren is not tested, so an effect built without children must keep its child count
        // at 0.
        for (int32_t i = 0; i < e->m_iChildCount; ++i)
            (*e->m_hChildren)[i]->m_bPersistent = true;
    }
}

void Effect2DHandle::SetIgnoreFade()
{
    if (Ref<Effect2D> e = Target())
    {
        e->m_bIgnoreFade = true;
        for (int32_t i = 0; i < e->m_iChildCount; ++i)
            (*e->m_hChildren)[i]->m_bIgnoreFade = true;
    }
}

void Effect2DHandle::SetRotation(float degrees)
{
    if (Ref<Effect2D> e = Target())
        e->SetRotation(degrees);
}

void Effect2DHandle::SetPosition(float x, float y)
{
    if (Ref<Effect2D> e = Target())
        e->SetPosition(x, y);
}

void Effect2DHandle::EndNow()
{
    Ref<Effect2D> e = Target();
    if (e == nullptr)
        return;
    // Past its life and its loop: the system stops it rather than rewinding.
    e->m_fLifeRemaining = e->m_fLoopRemaining = -1.0f;
    // Children keep their own clocks and do not look at the parent's, so each one has to be ended
    // too.
    for (int32_t i = 0; i < e->m_iChildCount; ++i)
        (*e->m_hChildren)[i]->m_fLifeRemaining = (*e->m_hChildren)[i]->m_fLoopRemaining = -1.0f;
}

Z::Vector2 Effect2DHandle::GetPosition()
{
    Ref<Effect2D> e = Target();
    if (e == nullptr || e->IsFinished())
        return Z::Vector2(0.0f, 0.0f);
    // Reads the state that Start filled. Update moves only the transform, so curve offsets, drift
    // and a followed target do not show here.
    const Z::Vector3 p = e->m_hNode->m_hTransformState->m_position;
    return Z::Vector2(p.x, p.y);
}
}  // namespace Game

ZERUZ_REGISTER(Game::Effect2D)
ZERUZ_REGISTER(Game::Effect2DHandle)
