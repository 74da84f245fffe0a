// The input service's on-screen aim visuals: the reticle's quads and the
// eight-segment ring built from the tunables under the HUD camera's object,
// their sprite frames, the reticle root's place at the cursor and the
// reticle's pose each frame.
#include <algorithm>
#include <cmath>

#include "game/input/AimVisuals.h"
#include "game/input/GameInput.h"
#include "game/input/InputSession.h"
#include "game/input/InputVisualRecords.h"
#include "game/services/MaterialUtil.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
constexpr const char kReticleRootName[] = "ReticleRoot";
constexpr const char kReticleName[] = "Reticle";
constexpr const char kReticleInnerName[] = "ReticleInner";
constexpr const char kReticleRingName[] = "ReticleRing";
// Shared by the reticle's glow quad and the ring's centre quad. Both are reached through their
// member references, so the equal names do no harm as long as nothing looks them up by name.
constexpr const char kGlowName[] = "ReticleGlow";
constexpr const char kRingRootName[] = "RingRoot";
constexpr const char kSegmentsRootName[] = "RingSegments";
constexpr const char kPivotName[] = "RingPivot";
constexpr const char kSegmentName[] = "RingSegment";
constexpr const char kHubName[] = "RingHub";
// Visuals sit this far in front of the HUD camera.
constexpr float kVisualDepth = 6.0f;

Ref<System::String> Str(const char* s) { return rt::NewString(s); }

Ref<SceneUtil> Util() { return InputVisualContent::SceneTools(); }

// Clears the caller's reference as well, so a second call does nothing and a rebuild that stops
// early leaves null instead of a destroyed node.
void Destroy(Ref<SceneNode>& node)
{
    if (node != nullptr)
        node->Destroy();
    node = nullptr;
}

// Null when the node or its renderer is missing; callers test the result, which lets the pose code
// run with parts that were not built.
Ref<Z::Material> MaterialOf(SceneNode* node)
{
    return node != nullptr && node->m_hRenderer != nullptr ? node->m_hRenderer->get_material() : nullptr;
}

void SetRenderer(SceneNode* node, bool on)
{
    if (node != nullptr && node->m_hRenderer != nullptr)
        node->m_hRenderer->set_enabled(on);
}

void SetColour(SceneNode* node, Z::Color c)
{
    if (Ref<Z::Material> m = MaterialOf(node))
        m->SetColor(Str(GameInput::kColourProperty), c);
}

// A quad of a prefab under a parent: renderer off, transparent, with its own
// material showing the texture.
Ref<SceneNode> MakeQuad(Ref<Z::GameObject> prefab, Ref<Z::GameObject> parent, Z::Vector3 position, Z::Vector3 scale, Z::Vector3 euler,
                        const char* name, Ref<Z::Texture> texture)
{
    Ref<SceneUtil> util = Util();
    Ref<SceneNode> node;
    if (prefab != nullptr)
        node = util->InstantiatePrefab(prefab, parent, position, scale, euler);
    else
    {
        // Without the prefab an empty node takes its place, placed alike.
        node = util->CreateNode(Str(name), parent);
        TransformState* s = node->m_hTransformState.Get();
        // Two records are kept: the transform state, which the pose code overwrites, and
        // m_localPosition and m_localScale, the rest pose that every later scale or offset starts
        // from. Both must be set here, or the first pose would work from the wrong base.
        s->m_position = node->m_localPosition = position;
        s->m_scale = node->m_localScale = scale;
        s->m_rotation = Z::Quaternion::Euler(euler.x, euler.y, euler.z);
        s->ApplyTo(node->m_hTransform);
    }
    node->m_hGameObject->set_name(Str(name));
    // A new quad stays hidden until SetReticleRenderers or SetRingRenderers turns it on. Its zero
    // colour also keeps it blank until the frame update writes a real one.
    SetRenderer(node.Get(), false);
    SetColour(node.Get(), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    MaterialUtil::SetTexture(MaterialOf(node.Get()), texture);
    return node;
}

// The position is recorded as the rest position, but the angle goes only into the transform state,
// so a later pose that sets a rotation replaces it outright.
Ref<SceneNode> MakeNode(const char* name, Ref<Z::GameObject> parent, Z::Vector3 position, Z::Vector3 euler)
{
    Ref<SceneNode> node = Util()->CreateNode(Str(name), parent);
    TransformState* s = node->m_hTransformState.Get();
    s->m_position = node->m_localPosition = position;
    s->m_rotation = Z::Quaternion::Euler(euler.x, euler.y, euler.z);
    s->ApplyTo(node->m_hTransform);
    return node;
}

// A missing texture gives a null curve, which Evaluate then turns into its fallback colour, so no
// caller needs to test for the ramp.
Ref<CurveRGBA> Ramp(Ref<Z::Texture2D> texture, int32_t start = 0, int32_t count = 0)
{
    if (texture == nullptr)
        return nullptr;
    return Services::GetObjectFactory()->GetRampCurve(texture, start, count);
}

Z::Color Evaluate(CurveRGBA* curve, float t, Z::Color fallback)
{
    return curve != nullptr && curve->HasKeys() ? curve->Evaluate(t) : fallback;
}

// The default fallback of 1 suits values used as multipliers: a missing or keyless curve then
// leaves the scale unchanged.
float Evaluate(Z::AnimationCurve* curve, float t, float fallback = 1.0f)
{
    return curve != nullptr && curve->get_length() > 0 ? curve->Evaluate(t) : fallback;
}

// Entry i of a clip list, or null past its end.
template <class T>
T* ClipAt(const Ref<rt::Array<Ref<T>>>& list, int32_t i)
{
    // The range test also covers a negative index and a missing list. An entry that is itself null
    // comes back as null, so callers have a single case to handle.
    return list != nullptr && i >= 0 && i < list->get_Length() ? (*list)[i].Get() : nullptr;
}

// A clip's curves at its clock, each into its value; a missing clip or
// curve keeps the sample's identity value.
template <class Clip, class Out>
struct CurveField
{
    // Pairs a curve member of the clip with the float member of the sample that it fills, so one
    // loop can serve both clip types.
    Ref<Z::AnimationCurve> Clip::*m_curve;
    float Out::*m_value;
};

template <class Clip, class Out, size_t N>
Out SampleFields(Clip* clip, float t, const CurveField<Clip, Out> (&fields)[N])
{
    Out s;
    // A null clip ends the loop before its first step. Otherwise each field's default is read as
    // the fallback just before the field is overwritten, so a curve that is absent changes
    // nothing.
    for (size_t i = 0; clip != nullptr && i < N; ++i)
        s.*fields[i].m_value = Evaluate((clip->*fields[i].m_curve).Get(), t, s.*fields[i].m_value);
    return s;
}

AimVisuals::ReticleClipSample Sample(ReticleClip* clip, float t)
{
    using S = AimVisuals::ReticleClipSample;
    // To add a curve to the clip, add its pair here; a sample field without an entry stays at its
    // default for good.
    static const CurveField<ReticleClip, S> kFields[] = {
        {&ReticleClip::m_hInnerScale, &S::m_fInnerScale},     {&ReticleClip::m_hInnerTurn, &S::m_fInnerTurn},
        {&ReticleClip::m_hRingAlpha, &S::m_fRingAlpha},       {&ReticleClip::m_hRingScale, &S::m_fRingScale},
        {&ReticleClip::m_hRingDrop, &S::m_fRingDrop},         {&ReticleClip::m_hReticleAlpha, &S::m_fReticleAlpha},
        {&ReticleClip::m_hReticleScale, &S::m_fReticleScale}, {&ReticleClip::m_hReticleTurn, &S::m_fReticleTurn}};
    return SampleFields(clip, t, kFields);
}

AimVisuals::RingClipSample Sample(RingClip* clip, float t)
{
    using S = AimVisuals::RingClipSample;
    static const CurveField<RingClip, S> kFields[] = {{&RingClip::m_hCurveA, &S::m_fA}, {&RingClip::m_hCurveB, &S::m_fB},
                                                      {&RingClip::m_hCurveC, &S::m_fC}, {&RingClip::m_hCurveD, &S::m_fD},
                                                      {&RingClip::m_hCurveE, &S::m_fE}, {&RingClip::m_hCurveF, &S::m_fF},
                                                      {&RingClip::m_hCurveG, &S::m_fG}, {&RingClip::m_hCurveH, &S::m_fH}};
    return SampleFields(clip, t, kFields);
}

template <class T>
float DurationOf(T* clip, float fallback)
{
    // Callers divide by this result, so a zero or negative duration is treated as missing. The
    // fallback is returned unchecked and must itself be above zero.
    return clip != nullptr && clip->m_fDuration > 0.0f ? clip->m_fDuration : fallback;
}

// Scale a node's recorded scale and move it off its recorded height.
void ApplyScaleAndRaise(SceneNode* node, float scale, float raise)
{
    if (node == nullptr)
        return;
    TransformState* s = node->m_hTransformState.Get();
    // Always computed from the recorded rest pose, never from the current one, so calling this
    // every frame does not compound. With a recorded x scale of 64 and a scale of 1.5 the result
    // is 96 on each call.
    s->m_scale = Z::Vector3(node->m_localScale.x * scale, node->m_localScale.y * scale, node->m_localScale.z);
    s->m_position = Z::Vector3(node->m_localPosition.x, node->m_localPosition.y + raise, node->m_localPosition.z);
    s->ApplyTo(node->m_hTransform);
}

Ref<Z::AnimationCurve> CopyCurve(Ref<Z::AnimationCurve> curve)
{
    // Never returns null. The result is a separate curve object, so giving it new keys later does
    // not replace those of the settings' curve.
    Ref<Z::AnimationCurve> copy = rt::New<Z::AnimationCurve>();
    if (curve != nullptr)
        copy->set_keys(curve->get_keys());
    return copy;
}

void ApplyScale(SceneNode* node, float fx, float fy)
{
    if (node == nullptr)
        return;
    TransformState* s = node->m_hTransformState.Get();
    s->m_scale = Z::Vector3(node->m_localScale.x * fx, node->m_localScale.y * fy, node->m_localScale.z);
    s->ApplyTo(node->m_hTransform);
}

// Shows the sheet frame that the table gives for this progress. The caller's frame variable
// remembers the last one shown, so the material is touched only when the choice changes.
void SheetFrame(SceneNode* node, const Ref<rt::Array<int32_t>>& table, float progress, int32_t& frame, int32_t columns,
                Z::Vector2 frameSize)
{
    if (table == nullptr || table->get_Length() == 0)
        return;
    // Taking the address of the first entry needs a table with at least one entry, which the
    // length test above ensures.
    const int32_t f = AimVisuals::PickFrame(&(*table)[0], table->get_Length(), progress);
    if (f == frame)
        return;
    frame = f;
    // The column count is held to at least 1, the same clamp the build applies when it works out
    // the frame size, so offset and size agree.
    if (Ref<Z::Material> m = MaterialOf(node))
        m->set_mainTextureOffset(AimVisuals::SheetOffset(f, std::max(columns, 1), frameSize));
}
}  // namespace

// Falls back when the tunables, the list, the entry or a positive duration is missing, so a
// positive fallback makes the result fit to divide by.
float GameInput::ReticleClipDuration(int32_t clip, float fallback)
{
    return DurationOf(m_hInputTunables != nullptr ? ClipAt(m_hInputTunables->m_hReticleClips, clip) : nullptr, fallback);
}

float GameInput::RingClipDuration(int32_t clip, float fallback)
{
    return DurationOf(m_hRingSettings != nullptr ? ClipAt(m_hRingSettings->m_hClips, clip) : nullptr, fallback);
}

// Ids of 0 or below mean that no sound is set. One already playing is stopped first, so the new
// play begins at the given start.
void GameInput::RestartSound(int32_t id, float start)
{
    if (id <= 0)
        return;
    InputSession* session = InputSession::Get();
    if (session->IsSoundPlaying(id))
        session->StopSound(id);
    session->PlaySound(id, false, start);
}

// The recorded position that PlaceReticleRoot moves, in view pixels from the centre of the screen.
// Before the reticle is built this is zero, which is the centre itself.
Z::Vector3 GameInput::GetReticleRootPosition()
{
    return m_hReticleRoot != nullptr ? m_hReticleRoot->m_localPosition : Z::Vector3(0.0f, 0.0f, 0.0f);
}

// This one value multiplies the alpha of the reticle's quads and of the ring's, so a change here
// fades both.
void GameInput::SetReticleAlpha(float value)
{
    m_fReticleAlpha = std::clamp(value, 0.0f, 1.0f);
}

Z::Vector3 GameInput::ReticleToWorld(Ref<Z::Camera> camera, float depth)
{
    if (camera == nullptr)
        return Z::Vector3(0.0f, 0.0f, 0.0f);
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    // View pixels are screen pixels here: the UI point scale is 1.
    const Z::Vector3 r = GetReticleRootPosition();
    // The root is measured from the screen centre but the camera wants pixels from a corner, so
    // half the view is added. In a 1920 by 1080 view a root at (100, -50) becomes (1060, 490).
    return camera->ScreenToWorldPoint(Z::Vector3(r.x + static_cast<float>(m->GetViewWidth()) * 0.5f,
                                                 r.y + static_cast<float>(m->GetViewHeight()) * 0.5f, depth + 0.01f));
}

void GameInput::BuildReticle()
{
    if (m_bSetUp)
    {
        // Children go before their parents: the ring quad before the inner node, and the root
        // last. This happens before the tunables are checked, so a rebuild without them ends with
        // no reticle at all.
        Destroy(m_hReticle), Destroy(m_hReticleRing), Destroy(m_hReticleGlow), Destroy(m_hReticleInner), Destroy(m_hReticleRoot);
    }
    // The record is read once; without one there is nothing to build.
    if (m_hInputTunables == nullptr)
        m_hInputTunables = InputVisualContent::FindInputTunables();
    // Looked up again on each build until it is found. Unlike the input tunables, its absence does
    // not stop the build.
    if (m_hTouchUiTunables == nullptr)
        m_hTouchUiTunables = InputVisualContent::FindTouchUiTunables();
    Ref<InputTunables> t = m_hInputTunables;
    if (t == nullptr)
        return;
    // The UI scale is baked into the recorded sizes below, so a change of scale reaches the quads
    // only through another build.
    const float s = Services::GetScreenMetrics()->GetUiScale();
    Ref<Z::GameObject> parent = Z::GameObject::Find(Str(kVisualsParent).Get());
    Ref<Z::GameObject> prefab = Util()->LoadPrefab(Str(InputVisualContent::kQuadPrefab));
    const Z::Vector3 zero(0.0f, 0.0f, 0.0f);

    m_hReticleRoot = MakeNode(kReticleRootName, parent, Z::Vector3(0.0f, 0.0f, kVisualDepth), zero);
    const float size = s * static_cast<float>(t->m_iReticleSize);
    m_hReticle = MakeQuad(prefab, m_hReticleRoot->m_hGameObject, zero, Z::Vector3(size, size, 1.0f), zero, kReticleName, t->m_hReticleTexture);
    // The share of the sheet that one frame covers: 4 columns and 2 rows give (0.25, 0.5). A count
    // of 0 is taken as 1, which avoids a division by zero and shows the full width or height.
    m_vReticleFrameSize = Z::Vector2(1.0f / static_cast<float>(std::max(t->m_iReticleColumns, 1)),
                                     1.0f / static_cast<float>(std::max(t->m_iReticleRows, 1)));
    if (Ref<Z::Material> m = MaterialOf(m_hReticle.Get()))
        m->set_mainTextureScale(m_vReticleFrameSize);

    // Only the ring quad hangs from this node. The reticle and glow quads sit beside it under the
    // root, so the inner scale and turn do not reach them.
    m_hReticleInner = MakeNode(kReticleInnerName, m_hReticleRoot->m_hGameObject, zero, zero);
    const float ring = s * static_cast<float>(t->m_iRingQuadSize);
    m_hReticleRing =
        MakeQuad(prefab, m_hReticleInner->m_hGameObject, zero, Z::Vector3(ring, ring, 1.0f), zero, kReticleRingName, t->m_hRingQuadTexture);
    m_vRingFrameSize = Z::Vector2(1.0f / static_cast<float>(std::max(t->m_iRingQuadColumns, 1)),
                                  1.0f / static_cast<float>(std::max(t->m_iRingQuadRows, 1)));
    if (Ref<Z::Material> m = MaterialOf(m_hReticleRing.Get()))
        m->set_mainTextureScale(m_vRingFrameSize);

    m_hReticleGlow = MakeQuad(prefab, m_hReticleRoot->m_hGameObject, zero, Z::Vector3(256.0f * s, 256.0f * s, 1.0f), zero, kGlowName,
                              t->m_hGlowTexture);
    // The new materials have no frame offset yet. Resetting the remembered frames makes the next
    // UpdateReticleFrames write one instead of taking the old frame as still shown.
    m_iReticleFrame = m_iRingFrame = -1;

    // The glow curve is copied, while the marker curve on the next line is the tunables' own
    // object.
    m_hReticleCurve = CopyCurve(t->m_hGlowCurve);
    m_hMarkerFollowCurve = t->m_hMarkerFollowCurve;
    m_hReticleColour = Ramp(t->m_hGlowRamp);
    m_hReticleColourB = Ramp(t->m_hReticleRampB);
    m_hReticleColourC = Ramp(t->m_hReticleRampC);
    m_hReticleColourD = Ramp(t->m_hReticleRampD);
    if (t->m_hTintRamp != nullptr)
    {
        // The tint ramp is read as eight equal bands, of which the first and the last are used. A
        // width of 256 gives bands of 32, starting at 0 and at 224. A width under 8 gives empty
        // bands, so both curves become null.
        const int32_t n = t->m_hTintRamp->get_width() / 8;
        m_hTintCurveEngaged = n > 0 ? Ramp(t->m_hTintRamp, 0, n) : nullptr;
        m_hTintCurveRelease = n > 0 ? Ramp(t->m_hTintRamp, 7 * n, n) : nullptr;
    }
}

void GameInput::BuildRing()
{
    if (m_bSetUp)
    {
        Destroy(m_hRingHub), Destroy(m_hRingCentre);
        // One index walks both arrays, which works because they are always created together at the
        // same length. Each segment goes before the pivot that holds it.
        for (int32_t i = 0; m_hRingSegments != nullptr && i < m_hRingSegments->get_Length(); ++i)
            Destroy((*m_hRingSegments)[i]), Destroy((*m_hRingPivots)[i]);
        Destroy(m_hRingSegmentsRoot), Destroy(m_hRingRoot);
    }
    if (m_hRingSettings == nullptr)
        m_hRingSettings = InputVisualContent::FindRingSettings();
    Ref<RingSettings> r = m_hRingSettings;
    if (r == nullptr)
        return;
    const float s = Services::GetScreenMetrics()->GetUiScale();
    Ref<Z::GameObject> parent = Z::GameObject::Find(Str(kVisualsParent).Get());
    Ref<Z::GameObject> prefab = Util()->LoadPrefab(Str(InputVisualContent::kSegmentPrefab));
    const Z::Vector3 zero(0.0f, 0.0f, 0.0f);

    m_hRingRoot = MakeNode(kRingRootName, parent, Z::Vector3(0.0f, 0.0f, kVisualDepth), zero);
    m_hRingSegmentsRoot = MakeNode(kSegmentsRootName, m_hRingRoot->m_hGameObject, zero, zero);
    m_hRingPivots = rt::NewArray<Ref<SceneNode>>(8);
    m_hRingSegments = rt::NewArray<Ref<SceneNode>>(8);
    const float seg = s * static_cast<float>(r->m_iSegmentSize);
    for (int32_t i = 0; i < 8; ++i)
    {
        // Pivots stand at 22.5, 67.5 and so on up to 337.5 degrees. Each segment is only pushed
        // out along its pivot's y axis; the pivot's turn swings it to its place on the circle and
        // points it outward.
        const std::string name = std::string(kPivotName) + std::to_string(i);
        (*m_hRingPivots)[i] = MakeNode(name.c_str(), m_hRingSegmentsRoot->m_hGameObject, zero, Z::Vector3(0.0f, 0.0f, 45.0f * i + 22.5f));
        Ref<SceneNode> q = MakeQuad(prefab, (*m_hRingPivots)[i]->m_hGameObject, Z::Vector3(0.0f, s * r->m_fSegmentRadius, 0.0f),
                                    Z::Vector3(seg, seg, 1.0f), zero, kSegmentName, r->m_hSegmentTexture);
        // The segment sheet is one row of four frames, so a quad shows a quarter of its width.
        // UpdateRingVisuals picks the quarter through the texture offset.
        if (Ref<Z::Material> m = MaterialOf(q.Get()))
            m->set_mainTextureScale(Z::Vector2(0.25f, 1.0f));
        (*m_hRingSegments)[i] = q;
    }
    const float hub = s * static_cast<float>(r->m_iHubSize);
    m_hRingHub = MakeQuad(prefab, m_hRingRoot->m_hGameObject, zero, Z::Vector3(hub, hub, 1.0f), zero, kHubName, r->m_hHubTexture);
    if (Ref<Z::Material> m = MaterialOf(m_hRingHub.Get()))
        m->set_mainTextureScale(Z::Vector2(1.0f, 1.0f));
    // The centre and the hub hang from the ring root, not from the segments' root, so the
    // segments' shared scale and turn leave them alone.
    m_hRingCentre = MakeQuad(prefab, m_hRingRoot->m_hGameObject, zero, Z::Vector3(256.0f * s, 256.0f * s, 1.0f), zero, kGlowName,
                             r->m_hCentreTexture);
    // Forces the next UpdateRingVisuals to write the lit frames onto the new segment materials,
    // even if the count is the same as before the rebuild.
    m_iRingLit = -1;

    m_hRingCurve = CopyCurve(r->m_hCurve);
    m_hRingColour = Ramp(r->m_hColourRamp);
    m_hRingColourB = Ramp(r->m_hColourRampB);
    m_hRingColourC = Ramp(r->m_hColourRampC);
}

void GameInput::SetReticleRenderers(bool on)
{
    SetRenderer(m_hReticle.Get(), on), SetRenderer(m_hReticleRing.Get(), on), SetRenderer(m_hReticleGlow.Get(), on);
}

void GameInput::SetRingRenderers(bool on)
{
    SetRenderer(m_hRingHub.Get(), on), SetRenderer(m_hRingCentre.Get(), on);
    for (int32_t i = 0; m_hRingSegments != nullptr && i < m_hRingSegments->get_Length(); ++i)
        SetRenderer((*m_hRingSegments)[i].Get(), on);
}

// New quads start with their renderers off, so whatever was on screen must be switched on again
// after its build. The alpha drops to 0 in that case, which keeps the fresh quads invisible until
// it is raised.
void GameInput::RebuildVisuals()
{
    BuildReticle();
    if (m_bAimEngaged)
    {
        m_fReticleAlpha = 0.0f;
        SetReticleRenderers(true);
    }
    BuildRing();
    if (m_bRingShown)
    {
        m_fReticleAlpha = 0.0f;
        // The settings can keep the ring's parts hidden even while the ring counts as shown.
        if (m_hRingSettings == nullptr || !m_hRingSettings->m_bHideRingParts)
            SetRingRenderers(true);
    }
    if (m_hInputVisuals != nullptr && Services::m_hObjectFactory != nullptr)
        m_hInputVisuals->Rebuild(m_bSetUp);
}

// Sets use the same numbers as the reticle clips: 2 for beat, 5 for lock, 6 for rest. An index out
// of range or an empty set leaves the current frames showing.
void GameInput::UpdateReticleFrames(int32_t set, float progress)
{
    if (m_hInputTunables == nullptr || m_hInputTunables->m_hFrameSets == nullptr || set < 0 ||
        set >= m_hInputTunables->m_hFrameSets->get_Length())
        return;
    Ref<ReticleFrameSet> f = (*m_hInputTunables->m_hFrameSets)[set];
    if (f == nullptr)
        return;
    SheetFrame(m_hReticleRing.Get(), f->m_aRingFrames, progress, m_iRingFrame, m_hInputTunables->m_iRingQuadColumns, m_vRingFrameSize);
    SheetFrame(m_hReticle.Get(), f->m_aReticleFrames, progress, m_iReticleFrame, m_hInputTunables->m_iReticleColumns, m_vReticleFrameSize);
}

void GameInput::PlaceReticleRoot(float u)
{
    if (m_hReticleRoot == nullptr)
        return;
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    // A reference, so the recorded position itself moves and GetReticleRootPosition follows it.
    // Its z keeps the depth given at build time.
    Z::Vector3& p = m_hReticleRoot->m_localPosition;
    // The share of the remaining distance covered in this step: a step of 1/60 covers half of it,
    // and from 1/30 upward the root lands on the cursor. The cap stops a long step from
    // overshooting.
    const float k = std::min(30.0f * u, 1.0f);
    // The cursor runs from -1 to 1 across the view, so 0.5 in a view 1920 wide lies 480 pixels
    // right of the centre.
    p.x = Z::Mathf::Lerp(p.x, m_vCursorScreen.x * static_cast<float>(m->GetViewWidth()) * 0.5f, k);
    p.y = Z::Mathf::Lerp(p.y, m_vCursorScreen.y * static_cast<float>(m->GetViewHeight()) * 0.5f, k);
    m_hReticleRoot->m_hTransform->set_localPosition(p);
}

void GameInput::UpdateReticleVisuals(float u)
{
    // The glow clock, then the colour from the ramps.
    m_fReticleGlowTime = AimVisuals::AdvanceCycle(m_fReticleGlowTime,
                                                  (m_hInputTunables != nullptr ? m_hInputTunables->m_fGlowCycleSpeed : 1.0f) * u);
    const float g = m_fReticleGlowTime;
    const Z::Color white(1.0f, 1.0f, 1.0f, 1.0f);
    // Uses the rest value from the previous update, since m_fAimFadeB is stepped only further
    // down. A missing ramp counts as white.
    const Z::Color c = AimVisuals::ReticleColour(Evaluate(m_hReticleColourD.Get(), g, white), Evaluate(m_hReticleColourB.Get(), g, white),
                                                 Evaluate(m_hReticleColourC.Get(), g, white), m_fAimFadeB, GetLockProgress());
    // The glow clock has already moved on by now, so the colour cycle keeps running while the aim
    // is over.
    if (m_bAimOver || m_hReticleRoot == nullptr)
        return;

    // Each clip at its own clock: charge, beat, release, loop, lock, rest.
    Ref<rt::Array<Ref<ReticleClip>>> list = m_hInputTunables != nullptr ? m_hInputTunables->m_hReticleClips : nullptr;
    AimVisuals::ReticleClips clips;
    clips.m_charge = Sample(ClipAt(list, 0), m_fAimCharge);
    // The pulse is turned round to drive the clip: a pulse of 1 is the clip's start, and one that
    // has faded to 0.25 puts it at 0.75.
    m_fAimFadeA = 1.0f - InputSession::Get()->GetBeatPulse(1.0f / ReticleClipDuration(2, 1.0f));
    clips.m_beat = Sample(ClipAt(list, 2), m_fAimFadeA);
    UpdateReticleFrames(2, m_fAimFadeA);
    clips.m_release = Sample(ClipAt(list, 1), m_fAimRelease);
    // Counts clip lengths, not seconds: a step of 0.5 on a clip of 2 adds 0.25. It is not wrapped
    // here, so past 1 the result depends on how the curves extend beyond their last key.
    m_fAimFadeC += u / ReticleClipDuration(4, 1.0f);
    clips.m_loop = Sample(ClipAt(list, 4), m_fAimFadeC);
    const float lock = GetLockProgress();
    clips.m_lock = Sample(ClipAt(list, 5), lock);
    m_fAimFadeB = AimVisuals::StepRestValue(m_fAimFadeB, m_fAimRestTime, m_fAimCharge, u, ReticleClipDuration(6, kLockFramesDuration));
    clips.m_rest = Sample(ClipAt(list, 6), m_fAimFadeB);
    const float ui = Services::GetScreenMetrics()->GetUiScale();
    // The early return has already ruled out m_bAimOver, so this holds whenever the aim is not
    // engaged.
    const bool releasing = !m_bAimEngaged && !m_bAimOver;
    // The colour's alpha goes in here and returns within the pose's alphas, which is why the quads
    // below take only red, green and blue from it.
    const AimVisuals::ReticlePose pose = AimVisuals::ComposeReticle(clips, c.a, ui, m_fAimCharge, releasing);

    const float glow = Evaluate(m_hReticleCurve.Get(), m_fAimCharge);
    ApplyScale(m_hReticleGlow.Get(), glow, glow);
    Z::Color gc = Evaluate(m_hReticleColour.Get(), m_fAimCharge, white);
    SetColour(m_hReticleGlow.Get(), Z::Color(0.5f * gc.r, 0.5f * gc.g, 0.5f * gc.b, 0.5f * gc.a * m_fReticleAlpha));

    // These run after the beat frames were set above, so they replace them within the same update.
    // Lock comes before rest, and with neither above 0 the beat frames stay.
    if (m_bAimEngaged)
    {
        if (lock > 0.0f)
            UpdateReticleFrames(5, lock);
        else if (m_fAimFadeB > 0.0f)
            UpdateReticleFrames(6, m_fAimFadeB);
    }

    if (m_hReticleInner != nullptr)
    {
        TransformState* s = m_hReticleInner->m_hTransformState.Get();
        // Set outright, because this node has no size of its own. The ring quad below it
        // multiplies in its own scale, so an inner 1.2 and a ring 0.5 show the ring at 0.6 of its
        // built size.
        s->m_scale = Z::Vector3(pose.m_fInnerScale, pose.m_fInnerScale, 1.0f);
        s->m_rotation = Z::Quaternion::Euler(0.0f, 0.0f, pose.m_fInnerTurn);
        s->ApplyTo(m_hReticleInner->m_hTransform);
    }
    if (SceneNode* ring = m_hReticleRing.Get())
    {
        SetColour(ring, Z::Color(c.r, c.g, c.b, pose.m_fRingAlpha * m_fReticleAlpha));
        TransformState* s = ring->m_hTransformState.Get();
        s->m_scale = Z::Vector3(ring->m_localScale.x * pose.m_fRingScale, ring->m_localScale.y * pose.m_fRingScale, ring->m_localScale.z);
        // A positive drop lowers the ring from its recorded height. Being local to the inner node,
        // the drop is scaled and turned along with it.
        s->m_position = Z::Vector3(ring->m_localPosition.x, ring->m_localPosition.y - pose.m_fRingDrop, ring->m_localPosition.z);
        s->ApplyTo(ring->m_hTransform);
    }
    if (SceneNode* reticle = m_hReticle.Get())
    {
        SetColour(reticle, Z::Color(c.r, c.g, c.b, pose.m_fReticleAlpha * m_fReticleAlpha));
        TransformState* s = reticle->m_hTransformState.Get();
        s->m_scale = Z::Vector3(reticle->m_localScale.x * pose.m_fReticleScale, reticle->m_localScale.y * pose.m_fReticleScale,
                                reticle->m_localScale.z);
        s->m_rotation = Z::Quaternion::Euler(0.0f, 0.0f, pose.m_fReticleTurn);
        s->ApplyTo(reticle->m_hTransform);
    }
    UpdateHumEffect(u, pose.m_fInnerTurn);
}

void GameInput::UpdateHumEffect(float u, float innerTurn)
{
    // A hum this quiet also clears the timer, so the first effect after it grows louder waits a
    // full interval.
    if (m_fHumVolume <= 0.1f)
    {
        m_fAimPromptValue = 0.0f;
        return;
    }
    m_fAimPromptValue += u;
    if (m_fAimPromptValue > Aim().humEffectInterval)
    {
        // Back to zero, not reduced by the interval, so any excess is dropped and one call spawns
        // at most one effect. With an interval of 0.5, a timer at 0.51 loses the 0.01.
        m_fAimPromptValue = 0.0f;
        const Z::Vector3 at = GetReticleRootPosition();
        InputSession::Get()->SpawnHumEffect(m_hInputTunables != nullptr ? m_hInputTunables->m_sHumEffectName : nullptr, Z::Vector2(at.x, at.y), innerTurn);
    }
}
}  // namespace Game

namespace Game
{
void GameInput::UpdateRingVisuals(float u)
{
    InputSession* session = InputSession::Get();
    m_fRingCycle = AimVisuals::AdvanceCycle(m_fRingCycle, (m_hRingSettings != nullptr ? m_hRingSettings->m_fCycleSpeed : 1.0f) * u);
    const Z::Color white(1.0f, 1.0f, 1.0f, 1.0f);
    // The meter share blends between the two ramps at the same cycle time: 0 gives the first, 1
    // the second.
    const Z::Color k = Z::Color::Lerp(Evaluate(m_hRingColourB.Get(), m_fRingCycle, white), Evaluate(m_hRingColourC.Get(), m_fRingCycle, white),
                                      session->GetMeterShare());
    if (m_bRingDone)
        return;
    const float ui = Services::GetScreenMetrics()->GetUiScale();

    Ref<rt::Array<Ref<RingClip>>> list = m_hRingSettings != nullptr ? m_hRingSettings->m_hClips : nullptr;
    AimVisuals::RingClips clips;
    clips.m_fill = Sample(ClipAt(list, 0), m_fRingFill);
    const float fillScale = Evaluate(m_hRingCurve.Get(), m_fRingFill);
    ApplyScale(m_hRingCentre.Get(), fillScale, fillScale);
    const Z::Color cc = Evaluate(m_hRingColour.Get(), m_fRingFill, white);
    SetColour(m_hRingCentre.Get(), Z::Color(0.5f * cc.r, 0.5f * cc.g, 0.5f * cc.b, 0.5f * cc.a * m_fReticleAlpha));

    // A full ring pulses on its clip's loop; a closing ring runs the close clip.
    const bool pulsing = m_fRingFill > 0.99f;
    if (pulsing)
    {
        // Advances only while the ring is full and is not reset here when the fill drops. Without
        // pulsing the sample keeps its identity values.
        m_fRingPulse = AimVisuals::AdvanceCycle(m_fRingPulse, u / RingClipDuration(2, 1.0f));
        clips.m_pulse = Sample(ClipAt(list, 2), m_fRingPulse);
    }
    clips.m_close = Sample(ClipAt(list, 1), m_fRingClose);
    m_fRingScale += u / RingClipDuration(3, 1.0f);
    clips.m_scale = Sample(ClipAt(list, 3), m_fRingScale);

    // The meter level eases toward its share, or to 0 while locked.
    const float target = session->IsMeterLocked() ? 0.0f : session->GetMeterShare();
    // Covers a part of the gap in each step: with u at 0.02 that is 8 percent, so a level of 0.5
    // with a target of 1 moves to 0.54.
    m_fRingLevel = Z::Mathf::Lerp(m_fRingLevel, target, 4.0f * u);
    clips.m_level = Sample(ClipAt(list, 4), m_fRingLevel);
    const AimVisuals::RingPose pose = AimVisuals::ComposeRing(clips, k.a, ui, pulsing, !m_bRingShown);
    // The hum gets the eased level, not the raw share, so locking the meter fades its volume and
    // pitch instead of making them jump.
    UpdateRingHum(m_fRingLevel);

    if (SceneNode* root = m_hRingSegmentsRoot.Get())
    {
        TransformState* s = root->m_hTransformState.Get();
        // Only the segment pivots hang from this node, so this scale and turn move the eight
        // segments as one.
        s->m_scale = Z::Vector3(pose.m_fRootScale, pose.m_fRootScale, root->m_localScale.z);
        s->m_rotation = Z::Quaternion::Euler(0.0f, 0.0f, pose.m_fRootTurn);
        s->ApplyTo(root->m_hTransform);
    }

    // The root over the player's ring anchor, raised by the ring's offset.
    Z::Vector2 anchor(0.0f, 0.0f);
    session->GetRingScreenPoint(anchor);
    if (m_hRingRoot != nullptr)
    {
        Z::Vector3& p = m_hRingRoot->m_localPosition;
        p.x = anchor.x + ui * m_vRingPosition.x;
        // The UI scale applies to the offsets but not to the anchor, which is already a screen
        // point. With a scale of 2, an anchor at 100, a raise of 30 and an offset of 5, the root
        // stands at 170.
        p.y = anchor.y + ui * ((m_hRingSettings != nullptr ? m_hRingSettings->m_fRingRaise : 0.0f) + m_vRingPosition.y);
        m_hRingRoot->m_hTransform->set_localPosition(p);
    }

    SetColour(m_hRingHub.Get(), Z::Color(k.r, k.g, k.b, pose.m_fHubAlpha * m_fReticleAlpha));
    ApplyScaleAndRaise(m_hRingHub.Get(), pose.m_fHubScale, pose.m_fHubRaise);
    for (int32_t i = 0; m_hRingSegments != nullptr && i < m_hRingSegments->get_Length(); ++i)
    {
        SetColour((*m_hRingSegments)[i].Get(), Z::Color(k.r, k.g, k.b, pose.m_fSegmentAlpha * m_fReticleAlpha));
        // The raise runs along each pivot's own y axis, so it pushes the segments outward and
        // widens the circle, where the same kind of raise on the hub moves it straight up.
        ApplyScaleAndRaise((*m_hRingSegments)[i].Get(), pose.m_fSegmentScale, pose.m_fSegmentRaise);
    }

    // Lit steps, rewritten only when their count changes.
    const int32_t lit = AimVisuals::RingLitCount(m_fRingFill, session->GetMeterCount());
    if (lit != m_iRingLit)
    {
        // Each segment's frame depends on both its index and the total lit, so a new count means
        // going over all of them. The y offset stays 0 because the sheet has a single row.
        for (int32_t i = 0; m_hRingSegments != nullptr && i < m_hRingSegments->get_Length(); ++i)
            if (Ref<Z::Material> m = MaterialOf((*m_hRingSegments)[i].Get()))
                m->set_mainTextureOffset(Z::Vector2(AimVisuals::RingSegmentOffsetX(AimVisuals::RingSegmentFrame(lit, i)), 0.0f));
        m_iRingLit = lit;
    }
}
}  // namespace Game

namespace Game
{
void GameInput::UpdateRingHum(float level)
{
    if (m_iSoundRingDone <= 0)
        return;
    InputSession* session = InputSession::Get();
    // Without a volume curve the ring keeps silent.
    Z::AnimationCurve* volume = m_hRingSettings != nullptr ? m_hRingSettings->m_hHumVolume.Get() : nullptr;
    // The fallback of 0 replaces the usual 1 here, so that a missing curve means silence and not
    // full volume.
    const float v = AimVisuals::RingHumVolume(Evaluate(volume, level, 0.0f), session->GetRigEffectLevel(), m_bRingShown, m_fRingClose);
    if (!AimVisuals::RingHumAudible(v))
    {
        // Stopping the sound, not just turning it down, lets the playing test below start it
        // afresh once it can be heard again.
        session->StopSound(m_iSoundRingDone);
        return;
    }
    if (!session->IsSoundPlaying(m_iSoundRingDone))
        session->PlaySound(m_iSoundRingDone, true, 0.0f);
    session->SetSoundVolume(m_iSoundRingDone, v);
    Z::AnimationCurve* pitch = m_hRingSettings != nullptr ? m_hRingSettings->m_hHumPitch.Get() : nullptr;
    // The floor keeps the pitch above zero whatever the curve yields. Without a curve the sound
    // plays at its normal pitch of 1.
    session->SetSoundPitch(m_iSoundRingDone, std::max(Evaluate(pitch, level, 1.0f), 0.01f));
}
}  // namespace Game
