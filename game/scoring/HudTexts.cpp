/*
 * Builds rows of digit quads and runs HUD words that appear letter by letter. Both widgets share
 * one cycle: Show takes a pooled glyph row, makes it transparent, places the node and activates
 * it; Update adds the frame's time and has Animate pose the glyphs; once Animate returns false,
 * the row goes back to the pool. A SceneNode carries recorded values (m_localPosition,
 * m_localScale) beside a working m_hTransformState, and poses are computed afresh from the
 * recorded ones. Init must come first, because it sets the pool and the curves that later steps
 * use without a null check.
 */
#include "game/scoring/HudTexts.h"

#include "game/flow/GameSessionState.h"
#include "game/scoring/HudSession.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
// Entry i holds the digit worth 10 to the power i, and callers index the array by that order. With
// a spacing of 30 the quads stand at x = 0, -30, -60 and so on.
Ref<rt::Array<Ref<SceneNode>>> MakeDigitRow(Ref<ZeruzEngine::GameObject> digitPrefab, Ref<ZeruzEngine::GameObject> holder, int32_t count,
                                            float spacing, int32_t digitWidth, int32_t digitHeight)
{
    namespace Z = ZeruzEngine;
    Ref<rt::Array<Ref<SceneNode>>> digits = rt::NewArray<Ref<SceneNode>>(count);
    Ref<SceneUtil> util = Services::GetObjectFactory()->GetSceneUtil();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<SceneNode> d = util->InstantiatePrefab(digitPrefab, holder, Z::Vector3(-spacing * float(i), 0.0f, 0.0f),
                                                   Z::Vector3(float(digitWidth), float(digitHeight), 1.0f), Z::Vector3(0.0f, 0.0f, 0.0f));
        d->m_hGameObject->set_name(rt::NewString("Digit"));
        // A prefab without a renderer still fills its entry, so users of the row must test for the
        // renderer themselves.
        if (d->m_hRenderer != nullptr)
        {
            d->m_hRenderer->set_enabled(false);
            // The result is dropped on purpose: reading the material gives this renderer its own
            // instance. Later writes through get_sharedMaterial then change this quad alone.
            d->m_hRenderer->get_material();
        }
        (*digits)[i] = d;
    }
    return digits;
}

namespace
{
// The elapsed time of an idle widget, larger than the end time of any word.
constexpr float kLargest = std::numeric_limits<float>::max();
// The glyph colour entry of the shader id table.
constexpr int32_t kGlyphColorEntry = 0;

// The session's 2D flag is its level runner's.
bool Is2DLevel()
{
    if (!Services::HasSession())
        return false;
    Ref<LevelRunner> runner = Services::GetSession(false)->m_hRunner;
    return runner != nullptr && runner->Is2DLevel();
}
bool SameText(Ref<System::String> a, Ref<System::String> b)
{
    // Null equals only null, so null and an empty string count as different texts.
    if (a == nullptr || b == nullptr)
        return a == nullptr && b == nullptr;
    return a->Equals(b.Get());
}
}  // namespace

void HudTextStyle::Ctor()
{
    m_fLetterTime = 1.0f;
    m_fLetterDelay = 0.02f;
    m_hAlpha = rt::New<Z::AnimationCurve>();
    m_hScale = rt::New<Z::AnimationCurve>();
    m_hTranslate = rt::New<Z::AnimationCurve>();
    m_hParentScale = rt::New<Z::AnimationCurve>();
    m_hParentTranslate = rt::New<Z::AnimationCurve>();
}

// --- shared steps ---------------------------------------------------------------------

void AnimatedHudText::Init(Ref<Z::GameObject> hudRoot, Ref<System::String> name, Ref<TextMeshPool> pool)
{
    // An idle widget is inactive, past its end and holds the empty text; Deactivate returns to the
    // same state.
    m_bActive = false;
    m_fElapsed = kLargest;
    m_text = rt::NewString("");
    m_bTextVisible = false;
    m_hPool = pool;
    // The default style supplies non-null curves, which Animate and KeepOnScreen evaluate
    // unchecked.
    TakeStyle(rt::New<HudTextStyle>());
    // Without a root there is no node, so the methods that use m_hNode test it first.
    if (hudRoot == nullptr)
        return;
    m_hNode = Services::GetObjectFactory()->GetSceneUtil()->CreateNode(name, hudRoot);
    // The depth is written to the working state and then recorded. PlaceNode later changes only x
    // and y there, so this z survives every placement.
    m_hNode->m_hTransformState->m_position.z = kNodeZ;
    m_hNode->m_localPosition = m_hNode->m_hTransformState->m_position;
    m_hNode->m_hTransformState->ApplyTo(m_hNode->m_hTransform);
}

// Copies references, so the curves stay shared with the style object. The ramp is replaced too,
// even by a null one.
void AnimatedHudText::TakeStyle(Ref<HudTextStyle> style)
{
    m_fLetterTime = style->m_fLetterTime;
    m_fLetterDelay = style->m_fLetterDelay;
    m_hRamp = style->m_hRamp;
    m_hAlpha = style->m_hAlpha;
    m_hScale = style->m_hScale;
    m_hTranslate = style->m_hTranslate;
    m_hParentScale = style->m_hParentScale;
    m_hParentTranslate = style->m_hParentTranslate;
}

float AnimatedHudText::GetEndTime()
{
    const int32_t n = m_hTextItem != nullptr ? m_hTextItem->GetNodes()->get_Count() : 0;
    // Letter i finishes at letter time + i * delay, so n + 1 leaves two delays after the last one.
    // Five letters with time 1 and delay 0.02 finish at 1.08, and the word ends at 1.12.
    return m_fLetterTime + m_fLetterDelay * float(n + 1);
}

void AnimatedHudText::RetakeText(Ref<System::String> text, int32_t alignment)
{
    // The same text keeps its row. This is why Deactivate must clear m_text: after the row is
    // released, showing the same words again has to acquire a new one.
    if (SameText(text, m_text))
        return;
    m_text = text;
    if (m_hTextItem != nullptr)
        m_hPool->Release(m_hTextItem);
    m_hTextItem = m_hPool->Acquire(alignment, text);
    // Passing false keeps the row's local placement, so it follows the node instead of holding its
    // old world position.
    if (m_hNode != nullptr)
        m_hTextItem->m_hTransform->SetParent(m_hNode->m_hTransform, false);
}

void AnimatedHudText::SetGlyphColors(Z::Color color)
{
    if (m_hTextItem == nullptr)
        return;
    // Writes go through the shared material, which avoids making a new instance on each call.
    const int32_t id = ShaderPropertyIds::Get(kGlyphColorEntry);
    Ref<List<Ref<SceneNode>>> nodes = m_hTextItem->GetNodes();
    for (int32_t i = 0; i < nodes->get_Count(); ++i)
        if (Ref<Z::Renderer> r = nodes->get_Item(i)->m_hRenderer)
            if (Ref<Z::Material> m = r->get_sharedMaterial())
                m->SetColor(id, color);
}

// Also records the position, since Animate adds the word's movement to m_localPosition. x and y
// are both overwritten, so an offset left by the last animated frame is not carried over.
void AnimatedHudText::PlaceNode(float x, float y)
{
    if (m_hNode == nullptr)
        return;
    m_hNode->m_hTransformState->m_position.x = x;
    m_hNode->m_hTransformState->m_position.y = y;
    m_hNode->m_localPosition = m_hNode->m_hTransformState->m_position;
    m_hNode->m_hTransformState->ApplyTo(m_hNode->m_hTransform);
}

// Needs the new row and the new style in place, as it measures both, and must run before
// PlaceNode, which takes the corrected point.
void AnimatedHudText::KeepOnScreen(float& x, float& y, bool alongX)
{
    if (m_hTextItem == nullptr || m_hNode == nullptr)
        return;
    Ref<List<Ref<SceneNode>>> nodes = m_hTextItem->GetNodes();
    if (nodes->get_Count() == 0)
        return;
    // The curves' extremes: the letters' over their own time, the word's
    // over its whole run (scales never shrink the box below the origin's).
    constexpr int32_t kSamples = 64;
    // Parent curves are read at elapsed / letter time, which runs past 1 because later letters
    // start late. With time 1, delay 0.02 and five letters they are sampled up to 1.12.
    const float wordEnd = GetEndTime() / m_fLetterTime;
    // Starting at zero keeps the unmoved position inside the movement ranges.
    float letterScale = 0.0f, wordScale = 0.0f, letterLow = 0.0f, letterHigh = 0.0f, wordLow = 0.0f, wordHigh = 0.0f;
    for (int32_t i = 0; i <= kSamples; ++i)
    {
        const float u = float(i) / float(kSamples);
        letterScale = Z::Mathf::Max(letterScale, Z::Mathf::Abs(m_hScale->Evaluate(u)));
        wordScale = Z::Mathf::Max(wordScale, Z::Mathf::Abs(m_hParentScale->Evaluate(u * wordEnd)));
        const float move = m_hTranslate->Evaluate(u);
        letterLow = Z::Mathf::Min(letterLow, move);
        letterHigh = Z::Mathf::Max(letterHigh, move);
        const float wordMove = m_hParentTranslate->Evaluate(u * wordEnd);
        wordLow = Z::Mathf::Min(wordLow, wordMove);
        wordHigh = Z::Mathf::Max(wordHigh, wordMove);
    }
    const float ui = Services::GetScreenMetrics()->GetUiScale();
    // The glyphs' box in the row's units, each glyph scaled about its own
    // origin and moved along the axis by its letter curve.
    Z::Vector2 low(0.0f, 0.0f), high(0.0f, 0.0f);
    for (int32_t i = 0; i < nodes->get_Count(); ++i)
    {
        SceneNode* g = nodes->get_Item(i).Get();
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            const float origin = axis == 0 ? g->m_localPosition.x : g->m_localPosition.y;
            const float scale = Z::Mathf::Abs(axis == 0 ? g->m_localScale.x : g->m_localScale.y) * letterScale;
            const float bmin = axis == 0 ? g->m_boundsMin.x : g->m_boundsMin.y;
            const float bmax = axis == 0 ? g->m_boundsMax.x : g->m_boundsMax.y;
            // The box is stretched to include the glyph's origin, because a letter scaled towards
            // zero shrinks to that point.
            float lo = origin + Z::Mathf::Min(0.0f, bmin * scale);
            float hi = origin + Z::Mathf::Max(0.0f, bmax * scale);
            // Only the axis that Animate moves gets the curve's range, in the same UI scale that
            // Animate applies.
            if ((axis == 0) == alongX)
                lo += letterLow * ui, hi += letterHigh * ui;
            // The first glyph sets the box outright; otherwise the initial zeros would count as
            // part of it.
            if (i == 0 || (axis == 0 ? lo < low.x : lo < low.y))
                (axis == 0 ? low.x : low.y) = lo;
            if (i == 0 || (axis == 0 ? hi > high.x : hi > high.y))
                (axis == 0 ? high.x : high.y) = hi;
        }
    }
    // Through the row's placement under the node and the node's scale into
    // the units (x, y) are given in: pixels from the screen's centre.
    const Z::Vector3 rowAt = m_hTextItem->m_hTransform->get_localPosition();
    const Z::Vector3 rowScale = m_hTextItem->m_hTransform->get_localScale();
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    const float half[2] = {0.5f * float(screen->GetScreenWidth()), 0.5f * float(screen->GetScreenHeight())};
    float* at[2] = {&x, &y};
    // Example for one axis: half = 400 and a word reaching from lo = -100 to hi = 500 give first =
    // -300 and last = -100. A request for 0 becomes -100, and the word then spans -200 to 400.
    // With lo = -500 and hi = 500, first is 100 and last is -100, so the word goes to their
    // midpoint, 0.
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        if (half[axis] <= 0.0f)
            continue;  // no screen measured yet: nothing to keep inside
        const float nodeScale = Z::Mathf::Abs(axis == 0 ? m_hNode->m_localScale.x : m_hNode->m_localScale.y) * wordScale;
        const float rs = axis == 0 ? rowScale.x : rowScale.y;
        const float ra = axis == 0 ? rowAt.x : rowAt.y;
        const float a = (ra + rs * (axis == 0 ? low.x : low.y)) * nodeScale;
        const float b = (ra + rs * (axis == 0 ? high.x : high.y)) * nodeScale;
        // A negative row scale swaps a and b, so both ends are taken by minimum and maximum; zero
        // keeps the node's own point inside.
        float lo = Z::Mathf::Min(0.0f, Z::Mathf::Min(a, b));
        float hi = Z::Mathf::Max(0.0f, Z::Mathf::Max(a, b));
        // The word's movement is added after the node's scale, because Animate adds it to the
        // node's position, where that scale does not apply. The letters' movement above does pass
        // through it.
        if ((axis == 0) == alongX)
            lo += wordLow * ui, hi += wordHigh * ui;
        // The word fits between -half - lo and half - hi; a word wider than
        // the screen is centred on it.
        const float first = -half[axis] - lo, last = half[axis] - hi;
        *at[axis] = first > last ? 0.5f * (first + last) : Z::Mathf::Clamp(*at[axis], first, last);
    }
}

void AnimatedHudText::Activate()
{
    // Show must set m_bActive before calling this, or the node stays as it was.
    if (!m_bActive)
        return;
    if (m_hNode != nullptr)
        m_hNode->m_hGameObject->SetActive(true);
    m_bTextVisible = true;
    if (m_hTextItem != nullptr)
        m_hTextItem->SetVisible(true);
}

void AnimatedHudText::Deactivate()
{
    // Leaves the glyph row alone; the callers release it and clear m_hTextItem themselves.
    m_bActive = false;
    m_fElapsed = kLargest;
    m_text = rt::NewString("");
    if (m_hNode != nullptr)
        m_hNode->m_hGameObject->SetActive(false);
    m_bTextVisible = false;
}

// Computes one frame from m_fElapsed alone, so a skipped or long frame causes no drift. It returns
// true while the word still runs.
bool AnimatedHudText::Animate(float alpha, bool alongX, bool setVisibleAfterColour)
{
    // Not clamped: with a letter time of 0.5, an elapsed time of 0.75 reads the ramp and the
    // parent curves at 1.5.
    const float wordTime = m_fElapsed / m_fLetterTime;
    const Z::Color colour = m_hRamp != nullptr ? m_hRamp->Evaluate(wordTime) : Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    // A paused session blanks the glyphs through their alpha; the positions and scales below are
    // still updated.
    const float a = HudSessionPaused() ? 0.0f : colour.a * alpha;
    if (m_hTextItem == nullptr)
        return true;
    // The rank text applies its visibility here, while TextPopup does so in Update before its
    // score event.
    if (setVisibleAfterColour)
        m_hTextItem->SetVisible(m_bTextVisible);
    const float ui = Services::GetScreenMetrics()->GetUiScale();
    const int32_t id = ShaderPropertyIds::Get(kGlyphColorEntry);
    Ref<List<Ref<SceneNode>>> nodes = m_hTextItem->GetNodes();
    const int32_t n = nodes->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        SceneNode* glyph = nodes->get_Item(i).Get();
        // Each letter has its own clock. With time 1 and delay 0.02, letter 3 at 0.56 seconds is
        // at (0.56 - 0.06) / 1 = 0.5. The clamp holds waiting letters at the start of their curves
        // and finished ones at the end.
        const float u = Z::Mathf::Clamp01((m_fElapsed - m_fLetterDelay * float(i)) / m_fLetterTime);
        if (Ref<Z::Renderer> r = glyph->m_hRenderer)
            if (Ref<Z::Material> m = r->get_sharedMaterial())
                m->SetColor(id, Z::Color(colour.r, colour.g, colour.b, a * m_hAlpha->Evaluate(u)));
        TransformState* state = glyph->m_hTransformState.Get();
        // The offset is added to the recorded position, not to last frame's, so it cannot build
        // up.
        const float move = m_hTranslate->Evaluate(u) * ui;
        if (alongX)
            state->m_position.x = glyph->m_localPosition.x + move;
        else
            state->m_position.y = glyph->m_localPosition.y + move;
        const float s = m_hScale->Evaluate(u);
        state->m_scale.x = glyph->m_localScale.x * s;
        state->m_scale.y = glyph->m_localScale.y * s;
        state->ApplyTo(glyph->m_hTransform);
    }
    if (m_hNode != nullptr)
    {
        TransformState* state = m_hNode->m_hTransformState.Get();
        const float p = m_hParentScale->Evaluate(wordTime);
        state->m_scale.x = p * m_hNode->m_localScale.x;
        state->m_scale.y = p * m_hNode->m_localScale.y;
        const float move = m_hParentTranslate->Evaluate(wordTime) * ui;
        if (alongX)
            state->m_position.x = move + m_hNode->m_localPosition.x;
        else
            state->m_position.y = move + m_hNode->m_localPosition.y;
        state->ApplyTo(m_hNode->m_hTransform);
    }
    // The same limit as GetEndTime; keep the two in step, since KeepOnScreen sizes its sampling by
    // that one.
    return !(m_fElapsed > m_fLetterTime + m_fLetterDelay * float(n + 1));
}

// --- bonus text popups ------------------------------------------------------------------

Ref<HudTextStyle> TextPopup::GetStyle(int32_t kind)
{
    // Created on first use, so a popup can be shown before SetStyle has been called. Kinds other
    // than combo and rainbow share entry 0.
    if (s_hStyles == nullptr)
    {
        s_hStyles = rt::NewArray<Ref<HudTextStyle>>(3);
        for (int32_t i = 0; i < 3; ++i)
            (*s_hStyles)[i] = rt::New<HudTextStyle>();
    }
    return (*s_hStyles)[kind == kComboKind ? 1 : kind == kRainbowKind ? 2 : 0];
}

void TextPopup::SetStyle(int32_t kind, Ref<HudTextStyle> style)
{
    // Called only to make sure the array exists before the entry is replaced. A word already
    // showing keeps its curves; the next Show picks up the new style.
    GetStyle(kind);
    (*s_hStyles)[kind == kComboKind ? 1 : kind == kRainbowKind ? 2 : 0] = style;
}

int32_t TextPopup::EventCode(int32_t kind) { return kind == kComboKind ? kComboEvent : kind == kRainbowKind ? kRainbowEvent : kBonusEvent; }

void TextPopup::Ctor(Ref<Z::GameObject> hudRoot, Ref<System::String> name, Ref<TextMeshPool> pool)
{
    m_bPendingEvent = false;
    m_iPoints = 0;
    m_iKind = 0;
    m_iSoundId = -1;
    Init(hudRoot, name, pool);
}

void TextPopup::Show(int32_t kind, Ref<System::String> text, int32_t points, int32_t soundId, float x, float y, float delay)
{
    m_iKind = kind;
    m_bActive = true;
    // A negative time is the remaining delay. With a delay of 0.5 and frames of 0.25, the first
    // Update reaches -0.25 and returns, and the second reaches 0 and starts the word.
    m_fElapsed = -delay;
    // Without points there is neither a score event nor a sound, since both wait on this flag.
    m_bPendingEvent = points > 0;
    m_iSoundId = soundId;
    m_iPoints = points;
    RetakeText(text, 1);
    // Activate makes the row visible at once, so transparent glyphs keep the word unseen until the
    // delay is over.
    SetGlyphColors(Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    TakeStyle(GetStyle(kind));
    KeepOnScreen(x, y, false);
    PlaceNode(x, y);
    Activate();
}

void TextPopup::Update(float dt, float alpha)
{
    if (!m_bActive)
        return;
    m_fElapsed += dt;
    if (m_fElapsed < 0.0f)
        return;
    if (m_hTextItem != nullptr)
        m_hTextItem->SetVisible(m_bTextVisible);
    if (m_bPendingEvent)
    {
        // Cleared before the calls out, so the award happens once per Show, on the first frame
        // after the delay.
        m_bPendingEvent = false;
        // The recorded position is the placed point without the curve movement, already corrected
        // by KeepOnScreen.
        const Z::Vector3 p = m_hNode != nullptr ? m_hNode->m_localPosition : Z::Vector3(0.0f, 0.0f, 0.0f);
        if (Services::HasSession())
            Services::GetSession(false)->RaiseScoreEventAt(EventCode(m_iKind), m_iPoints, p.x, p.y, p.z);
        if (Ref<SoundChannelManager> sounds = Services::GetObjectFactory()->GetSoundChannels())
            sounds->PlaySound(m_iSoundId, false, nullptr, false, 0.0f, 0.0f);
    }
    if (!Animate(alpha, false, false))
        Hide();
}

void TextPopup::Hide()
{
    Deactivate();
    // Hiding during the delay drops the points that were still waiting.
    m_bPendingEvent = false;
    m_iPoints = 0;
    if (m_hTextItem != nullptr)
        m_hPool->Release(m_hTextItem);
    // The pool owns the row again; a reference kept here would be released a second time by the
    // next RetakeText.
    m_hTextItem = nullptr;
}

// --- the rank text -----------------------------------------------------------------------

void ScoreResultText::Ctor(Ref<Z::GameObject> hudRoot, Ref<System::String> name, Ref<TextMeshPool> pool, Ref<HudTextStyle> style,
                           Ref<rt::Array<Ref<CurveRGBA>>> rankRamps)
{
    Init(hudRoot, name, pool);
    if (style != nullptr)
        TakeStyle(style);
    // Show indexes this array without a null check, so there is always one. An empty entry makes
    // Animate use white.
    m_hRankRamps = rankRamps != nullptr ? rankRamps : rt::NewArray<Ref<CurveRGBA>>(kRanks);
}

void ScoreResultText::Show(Ref<System::String> text, int32_t rank, float x, float y)
{
    m_bActive = true;
    m_fElapsed = 0.0f;
    RetakeText(text, 0);
    // The unsigned cast sends negative ranks to the last entry as well: 0, 1 and 2 keep their own
    // ramp, while -1 and 7 both give 3. It is chosen on every Show, because TakeStyle overwrites
    // m_hRamp.
    m_hRamp = (*m_hRankRamps)[uint32_t(rank) < 3u ? rank : 3];
    if (m_hTextItem != nullptr)
    {
        const int32_t layer = Is2DLevel() ? kLayer2D : kUiLayer;
        Ref<List<Ref<SceneNode>>> nodes = m_hTextItem->GetNodes();
        // The row is pooled and may have been used on another layer, so the layer is set each
        // time.
        for (int32_t i = 0; i < nodes->get_Count(); ++i)
            nodes->get_Item(i)->m_hGameObject->set_layer(layer);
        SetGlyphColors(Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    }
    PlaceNode(x, y);
    Activate();
}

void ScoreResultText::Update(float dt, float alpha)
{
    if (!m_bActive)
        return;
    m_fElapsed += dt;
    if (m_fElapsed < 0.0f)
        return;
    if (!Animate(alpha, true, true))
        Reset();
}

void ScoreResultText::Reset()
{
    Deactivate();
    if (m_hTextItem != nullptr)
    {
        // Must come before the release, while the row still belongs to this widget.
        SetGlyphColors(Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
        m_hPool->Release(m_hTextItem);
    }
    m_hTextItem = nullptr;
}
}  // namespace Game

void Game::HudTextStyle::rt_Describe(rt::ClassBuilder<HudTextStyle>& b)
{
    b.Ctor<&HudTextStyle::Ctor>()
        .Field("m_fLetterTime", &HudTextStyle::m_fLetterTime)
        .Field("m_fLetterDelay", &HudTextStyle::m_fLetterDelay)
        .Field("m_hRamp", &HudTextStyle::m_hRamp)
        .Field("m_hAlpha", &HudTextStyle::m_hAlpha)
        .Field("m_hScale", &HudTextStyle::m_hScale)
        .Field("m_hTranslate", &HudTextStyle::m_hTranslate)
        .Field("m_hParentScale", &HudTextStyle::m_hParentScale)
        .Field("m_hParentTranslate", &HudTextStyle::m_hParentTranslate);
}

void Game::AnimatedHudText::rt_Describe(rt::ClassBuilder<AnimatedHudText>& b)
{
    // No constructor is described here: the derived widgets describe theirs, and those call Init.
    b.Field("m_bActive", &AnimatedHudText::m_bActive)
        .Field("m_fElapsed", &AnimatedHudText::m_fElapsed)
        .Field("m_hNode", &AnimatedHudText::m_hNode)
        .Field("m_hTextItem", &AnimatedHudText::m_hTextItem)
        .Field("m_text", &AnimatedHudText::m_text)
        .Field("m_fLetterTime", &AnimatedHudText::m_fLetterTime)
        .Field("m_fLetterDelay", &AnimatedHudText::m_fLetterDelay)
        .Field("m_hAlpha", &AnimatedHudText::m_hAlpha)
        .Field("m_hScale", &AnimatedHudText::m_hScale)
        .Field("m_hTranslate", &AnimatedHudText::m_hTranslate)
        .Field("m_hParentScale", &AnimatedHudText::m_hParentScale)
        .Field("m_hParentTranslate", &AnimatedHudText::m_hParentTranslate)
        .Field("m_hRamp", &AnimatedHudText::m_hRamp)
        .Field("m_bTextVisible", &AnimatedHudText::m_bTextVisible)
        .Field("m_hPool", &AnimatedHudText::m_hPool);
}

void Game::TextPopup::rt_Describe(rt::ClassBuilder<TextPopup>& b)
{
    b.Ctor<&TextPopup::Ctor>()
        .Field("m_bPendingEvent", &TextPopup::m_bPendingEvent)
        .Field("m_iPoints", &TextPopup::m_iPoints)
        .Field("m_iKind", &TextPopup::m_iKind)
        .Field("m_iSoundId", &TextPopup::m_iSoundId)
        .StaticField("s_hStyles", &s_hStyles);
}

void Game::ScoreResultText::rt_Describe(rt::ClassBuilder<ScoreResultText>& b)
{
    b.Ctor<&ScoreResultText::Ctor>().Field("m_hRankRamps", &ScoreResultText::m_hRankRamps);
}

ZERUZ_REGISTER(Game::HudTextStyle)
ZERUZ_REGISTER(Game::AnimatedHudText)
ZERUZ_REGISTER(Game::TextPopup)
ZERUZ_REGISTER(Game::ScoreResultText)
