/*
 * Queues new totals, counts the shown number towards them and restyles the digits on each Update.
 * SetValue adds a pooled ScoreCounterAddition; Update waits out its delay, makes it m_target,
 * interpolates m_displayed and hands that to SetDigits, which picks the atlas columns. Update then
 * blends the idle, moving and result states into one scale, offset, atlas row and colour. Show and
 * Hide set a request that Update eases into m_fHideProgress, where 0 is shown and 1 hidden. The
 * running list and digit buffer are static scratch shared by the counters, so their contents count
 * just within one call.
 */
#include "game/scoring/ScoreCounter.h"
#include "game/input/GameInput.h"
#include "game/services/Services.h"

#include <cmath>
#include <limits>

#include "game/scene/SceneUtil.h"
#include "game/scoring/HudSession.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
// The digits' atlas in the shader property table, offset per digit every
// counting frame: by id, so no name is made per frame.
constexpr int32_t kCounterAtlasEntry = 3;
// Larger than the limits it is compared with, and adding a frame's dt leaves it unchanged. It
// therefore stands for a change long past in m_fSinceChange and for "no bounce" in the timers of
// unused digits.
constexpr float kNeverChanged = std::numeric_limits<float>::max();
// Seconds a queued total waits before Update makes it the target.
constexpr float kWaitTime = 0.4f;
// Seconds for the number to travel from m_from to m_target; the result's blend-in takes the same
// time.
constexpr float kCountTime = 0.2f;
constexpr float kBounceTime = 0.5f;
// Seconds between the bounces of neighbouring digits, running from the leading digit to the units.
constexpr float kDigitStagger = 0.05f;

// The touch layout's offsets apply while the input service has its touch
// controls on.
bool TouchControlsActive() { return Services::m_hInput != nullptr && Services::m_hInput->IsTouchControlsActive(false); }

Z::Color CounterRamp(Ref<CurveRGBA> ramp, float t) { return ramp != nullptr ? ramp->Evaluate(t) : Z::Color(1.0f, 1.0f, 1.0f, 1.0f); }
// A missing curve reads as 0. Update multiplies the scale curves together, so one missing scale
// curve shrinks the digits to nothing.
float CounterCurve(Ref<Z::AnimationCurve> curve, float t) { return curve != nullptr ? curve->Evaluate(t) : 0.0f; }
}  // namespace

void ScoreCounterState::Ctor()
{
    m_hScale = rt::New<Z::AnimationCurve>();
    m_hTranslate = rt::New<Z::AnimationCurve>();
}

// Update indexes m_hStates with kIdle to kResult without a null check, so the four entries must
// exist. The ramps and the number texture stay null here, and their readers have a fallback for
// that.
void ScoreCounterStyle::Ctor()
{
    m_hStates = rt::NewArray<Ref<ScoreCounterState>>(4);
    for (int32_t i = 0; i < 4; ++i)
        (*m_hStates)[i] = rt::New<ScoreCounterState>();
    m_hShowHideScale = rt::New<Z::AnimationCurve>();
    m_hShowHideTranslate = rt::New<Z::AnimationCurve>();
    m_hShowHideAlpha = rt::New<Z::AnimationCurve>();
    m_hBounceScale = rt::New<Z::AnimationCurve>();
    m_hBounceTranslate = rt::New<Z::AnimationCurve>();
    m_hRankRamps = rt::NewArray<Ref<CurveRGBA>>(4);
}

void ScoreCounterAddition::Ctor()
{
    m_hDigitTimers = rt::NewArray<float>(kDigits);
    Reset(this);
}

// Also given to the PooledList as its reset function. The timer array is kept and zeroed, so reuse
// allocates nothing. Zero lies inside the bounce window, which is why SetValue afterwards writes
// all eight timers.
void ScoreCounterAddition::Reset(Ref<ScoreCounterAddition> a)
{
    a->m_bWaiting = true;
    a->m_iTarget = 0;
    a->m_fDelay = kWaitTime;
    a->m_fElapsed = 0.0f;
    a->m_fDuration = 0.0f;
    for (int32_t k = 0; k < kDigits; ++k)
        (*a->m_hDigitTimers)[k] = 0.0f;
}

// Starts fully hidden but with showing requested, so the counter eases in once the target is above
// zero. A null style is replaced by an empty one, which lets the other methods use m_hStyle
// unchecked.
void ScoreCounter::Ctor(Ref<Z::GameObject> hudRoot, Ref<TextMeshPool> pool, Ref<Z::GameObject> digitPrefab, int32_t digitWidth,
                        int32_t digitHeight, int32_t spacing, Ref<ScoreCounterStyle> inGame, Ref<ScoreCounterStyle> levelSelect)
{
    m_fHideProgress = 1.0f;
    m_showRequested = true;
    m_fSinceChange = kNeverChanged;
    m_hPending = rt::New<PooledList<ScoreCounterAddition>>(kPendingCapacity, &ScoreCounterAddition::Reset);
    m_inGameStyle = true;
    // Made by the first counter and reused by later ones.
    if (s_hRunning == nullptr)
        s_hRunning = rt::New<List<Ref<ScoreCounterAddition>>>(128);
    if (s_hDigitBuffer == nullptr)
        s_hDigitBuffer = rt::NewArray<int32_t>(16);
    const float ui = Services::GetScreenMetrics()->GetUiScale();
    m_hRoot = rt::New<Z::GameObject>(rt::NewString(kRootName));
    Ref<Z::Transform> root = m_hRoot->get_transform();
    root->SetParent(hudRoot->get_transform(), false);
    root->set_localScale(Z::Vector3(ui, ui, 1.0f));
    root->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
    m_hHolder = rt::New<Z::GameObject>(rt::NewString(kHolderName));
    Ref<Z::Transform> holder = m_hHolder->get_transform();
    holder->SetParent(root, false);
    holder->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
    holder->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
    m_hStyles = rt::NewArray<Ref<ScoreCounterStyle>>(2);
    (*m_hStyles)[0] = inGame != nullptr ? inGame : rt::New<ScoreCounterStyle>();
    (*m_hStyles)[1] = levelSelect != nullptr ? levelSelect : rt::New<ScoreCounterStyle>();
    // Must be set before the result text takes its rank ramps and SetNumberTexture takes its
    // atlas.
    m_hStyle = (*m_hStyles)[0];
    m_hResultText = rt::New<ScoreResultText>(hudRoot, rt::NewString(kResultTextName), pool, nullptr, m_hStyle->m_hRankRamps);
    m_fSpacing = float(spacing);
    m_hDigits = MakeDigitRow(digitPrefab, m_hHolder, kDigits, m_fSpacing, digitWidth, digitHeight);
    m_hMaterials = rt::NewArray<Ref<Z::Material>>(kDigits);
    m_hDigitU = rt::NewArray<float>(kDigits);
    m_iShown = 0;
    // A digit without a renderer keeps a null material, which Update skips.
    for (int32_t i = 0; i < kDigits; ++i)
    {
        (*m_hDigitU)[i] = 0.0f;
        if (Ref<Z::Renderer> r = (*m_hDigits)[i]->m_hRenderer)
            (*m_hMaterials)[i] = r->get_sharedMaterial();
    }
    SetNumberTexture(m_hStyle->m_hNumberTexture, 0.25f);
}

// rows is the share of the atlas height that one digit covers: 0.25 for four rows, 1 for a single
// row. The width is a tenth, one column per digit value. A null texture keeps the one already set,
// but the tiling is still written.
void ScoreCounter::SetNumberTexture(Ref<Z::Texture> texture, float rows)
{
    for (int32_t i = 0; i < kDigits; ++i)
        if (Ref<Z::Renderer> r = (*m_hDigits)[i]->m_hRenderer)
        {
            Ref<Z::Material> m = r->get_sharedMaterial();
            if (texture != nullptr)
                m->set_mainTexture(texture);
            m->set_mainTextureScale(Z::Vector2(0.1f, rows));
        }
}

// Places the holder from the show/hide curves alone, so that an immediate call takes effect before
// the next Update, which then writes the full blend over it.
void ScoreCounter::ApplyShowHide()
{
    const float s = m_hStyle->m_hShowHideScale->Evaluate(m_fHideProgress);
    Ref<Z::Transform> holder = m_hHolder->get_transform();
    holder->set_localPosition(m_holderBase + Z::Vector3(0.0f, m_hStyle->m_hShowHideTranslate->Evaluate(m_fHideProgress), 0.0f));
    holder->set_localScale(Z::Vector3(s, s, 1.0f));
}

// An immediate set drops the queue and the result and puts the number up without count or bounce.
// Otherwise the total is queued, and m_target keeps the last total Update has taken up until the
// wait ends.
void ScoreCounter::SetValue(int32_t value, bool immediate)
{
    // Keeps the number within the eight digit quads.
    value = value < kMaxValue ? value : kMaxValue;
    if (immediate)
    {
        m_fHideProgress = 1.0f;
        m_showRequested = true;
        m_resultShown = false;
        m_hResultText->Reset();
        m_fMomentum = 0.0f;
        m_fSinceChange = kNeverChanged;
        m_hPending->Clear();
        // With the three equal, Update has nothing to count and IsBusy turns false, the queue
        // having been cleared above.
        m_displayed = m_from = m_target = value;
        SetDigits(value);
        ApplyShowHide();
        return;
    }
    if (value == m_target)
        return;
    Ref<ScoreCounterAddition> a = m_hPending->Add();
    ScoreCounterAddition::Reset(a);
    const int32_t n = ObjectFactory::SplitDigits(value, s_hDigitBuffer);
    a->m_iTarget = value;
    // For 250, n is 3 and the duration 0.65 s. The units digit starts 0.1 s late and bounces for
    // 0.5 s, ending at 0.6 s, so the addition outlives its last bounce.
    a->m_fDuration = kDigitStagger * float(n) + kBounceTime;
    float start = 0.0f;
    // The buffer holds the units first, so k = n - 1 is the leading digit and starts at 0. For 250
    // the timers are 0 for the 2, -0.05 for the 5 and -0.1 for the 0; a negative timer is a bounce
    // still to come.
    for (int32_t k = kDigits - 1; k >= 0; --k)
        if (k < n)
        {
            (*a->m_hDigitTimers)[k] = start;
            start -= kDigitStagger;
        }
        else
            (*a->m_hDigitTimers)[k] = kNeverChanged;
}

// hideProgress counts just for an immediate call; otherwise Update eases from wherever the
// progress stands.
void ScoreCounter::Show(bool immediate, float hideProgress)
{
    m_showRequested = true;
    if (immediate)
    {
        m_fHideProgress = hideProgress;
        ApplyShowHide();
    }
}

// An eased hide leaves the result up while the counter fades. An immediate one also drops it,
// outside a pause, so that ShowResult can run again.
void ScoreCounter::Hide(bool immediate)
{
    m_showRequested = false;
    if (!immediate)
        return;
    m_fHideProgress = 1.0f;
    // A pause keeps the result through a hide.
    if (!HudSessionPaused())
    {
        m_resultShown = false;
        m_hResultText->Reset();
    }
    ApplyShowHide();
}

// Takes effect once, until the result is dropped. The score passed in serves to place the text and
// does not change the number shown.
void ScoreCounter::ShowResult(Ref<System::String> text, int32_t score, int32_t rank)
{
    if (m_resultShown)
        return;
    m_resultShown = true;
    m_fResultTime = 0.0f;
    // The ramp is written into the style itself, so it stays there for whoever uses that style
    // next. The unsigned cast sends negative ranks, like those above 2, to entry 3.
    Ref<rt::Array<Ref<CurveRGBA>>> ramps = m_hStyle->m_hRankRamps;
    (*m_hStyle->m_hStates)[ScoreCounterStyle::kResult]->m_hRamp = (*ramps)[uint32_t(rank) < 3u ? rank : 3];
    const int32_t n = ObjectFactory::SplitDigits(score < 0 ? 0 : score, s_hDigitBuffer);
    // Units come first in the buffer, so entry n - 1 is the leading digit. A leading 1 moves the
    // text from -38 to -22 units, before the UI scale.
    const bool leadingOne = n > 0 && (*s_hDigitBuffer)[n - 1] == 1;
    const float ui = Services::GetScreenMetrics()->GetUiScale();
    const float x = (leadingOne ? -22.0f : -38.0f) * ui;
    const float y = (TouchControlsActive() ? m_fTextOffsetYTouch : m_fTextOffsetY) * ui;
    const int32_t r = uint32_t(rank) < 3u ? rank : 3;
    // The text's own ramps are used when they have an entry for this rank; if not, the whole array
    // is swapped for the counter's.
    m_hResultText->m_hRankRamps = m_hResultTextRamps != nullptr && (*m_hResultTextRamps)[r] != nullptr ? m_hResultTextRamps : ramps;
    m_hResultText->Show(text, rank, x, y);
}

// A null style keeps the present one, whereas the ramps and offsets are replaced whatever their
// value. The offsets are read in ShowResult, so a result already up stays where it is.
void ScoreCounter::SetResultTextStyle(Ref<HudTextStyle> style, float offsetY, float offsetYTouch, Ref<rt::Array<Ref<CurveRGBA>>> wordRamps)
{
    m_hResultTextRamps = wordRamps;
    if (style != nullptr)
        m_hResultText->UseStyle(style);
    m_fTextOffsetY = offsetY;
    m_fTextOffsetYTouch = offsetYTouch;
}

// The level select atlas has one row and the in-game atlas four, so m_inGameStyle must change
// together with the tiling: SetDigits and Update derive their row offsets from it.
void ScoreCounter::UseStyle(bool levelSelect)
{
    m_inGameStyle = !levelSelect;
    m_hStyle = (*m_hStyles)[levelSelect ? 1 : 0];
    SetNumberTexture(m_hStyle->m_hNumberTexture, levelSelect ? 1.0f : 0.25f);
}

// Splits the value into digits, units first, enables that many quads and stores each column in
// m_hDigitU for Update. A 7 gives the column offset 0.7. The in-game row offset 0.75 is row 0,
// which Update replaces with the current row.
void ScoreCounter::SetDigits(int32_t value)
{
    const int32_t n = ObjectFactory::SplitDigits(value, s_hDigitBuffer);
    m_iShown = n < kDigits ? n : kDigits;
    for (int32_t i = 0; i < kDigits; ++i)
    {
        SceneNode* d = (*m_hDigits)[i].Get();
        const bool on = i < n;
        if (d->m_hRenderer != nullptr)
        {
            d->m_hRenderer->set_enabled(on);
            if (on)
            {
                (*m_hDigitU)[i] = float((*s_hDigitBuffer)[i]) * 0.1f;
                (*m_hMaterials)[i]->SetTextureOffset(ShaderPropertyIds::Get(kCounterAtlasEntry), Z::Vector2((*m_hDigitU)[i], m_inGameStyle ? 0.75f : 0.0f));
            }
        }
        // The leading digit at the holder's origin, the number to its right.
        d->m_hTransformState->m_position.x = m_fSpacing * float(n - 1) + d->m_localPosition.x;
        // Moves the disabled quads too, so they are in step when a longer number enables them.
        d->m_hTransformState->ApplyTo(d->m_hTransform);
    }
}

// Order matters here: additions may change the target, counting may change the digits, and the
// digit loop needs both as well as the running list, which is emptied at the end.
void ScoreCounter::Update(float dt, float alpha)
{
    ScoreCounterStyle* style = m_hStyle.Get();
    // 1. Hidden while asked to or while there is nothing to show.
    const bool hiding = !m_showRequested || (m_target < 1 && !m_resultShown);
    // Two units a second, so a full show or hide takes half a second and can turn back midway.
    m_fHideProgress = Z::Mathf::Clamp01(m_fHideProgress + (hiding ? 2.0f : -2.0f) * dt);
    m_fSinceChange += dt;
    // 3. Additions.
    Ref<List<Ref<ScoreCounterAddition>>> items = m_hPending->m_hItems;
    List<Ref<ScoreCounterAddition>>* running = s_hRunning.Get();
    for (int32_t i = 0; i < items->get_Count(); ++i)
    {
        ScoreCounterAddition* a = items->get_Item(i).Get();
        a->m_fDelay -= dt;
        if (a->m_bWaiting)
        {
            if (a->m_fDelay < 0.0f)
            {
                // Restarts the count from the number on screen, so a total arriving in the middle
                // of a count causes no jump.
                m_fSinceChange = 0.0f;
                m_from = m_displayed;
                m_target = a->m_iTarget;
                a->m_bWaiting = false;
            }
        }
        else
        {
            a->m_fElapsed += dt;
            float* timers = a->m_hDigitTimers->data();
            for (int32_t k = 0; k < ScoreCounterAddition::kDigits; ++k)
                timers[k] += dt;
            // An addition joins the running list from the frame after its wait ends. Waiting ones
            // stay out, since their leading digit's timer is already 0 and would bounce early.
            running->Add(a);
        }
    }
    // 4. Counting.
    if (m_target != m_displayed)
    {
        // Momentum needs 0.2 s from 0 to either end, its sign giving the direction. After the
        // number arrives it holds until 0.7 s after the change and then eases to 0, so the swell
        // outlasts the count.
        m_fMomentum = Z::Mathf::Clamp(m_fMomentum + (m_target < m_displayed ? -5.0f : 5.0f) * dt, -1.0f, 1.0f);
        // From 100 to 300, 0.1 s after the change gives a fraction of 0.5 and shows 200. The cast
        // drops the decimals.
        m_displayed = int32_t(Z::Mathf::Lerp(float(m_from), float(m_target), Z::Mathf::Clamp01(m_fSinceChange / kCountTime)));
        SetDigits(m_displayed);
    }
    else if (m_fSinceChange > 0.7f)
        m_fMomentum = Z::Mathf::Lerp(m_fMomentum, 0.0f, dt * 10.0f);
    // 5 to 8. Idle pulse and the counting state.
    m_fPhase = m_fPhase + dt - std::floor(m_fPhase + dt);
    // Momentum 0.5 gives row 2; full momentum gives 4, which the clamp turns into the last row, 3.
    int32_t row = Z::Mathf::Clamp(int32_t(std::fabs(m_fMomentum) * 4.0f), 0, 3);
    ScoreCounterState* idle = (*style->m_hStates)[ScoreCounterStyle::kIdle].Get();
    const float S = CounterCurve(idle->m_hScale, m_fPhase);
    const Z::Color idleColour = CounterRamp(idle->m_hRamp, m_fPhase);
    const float weight = std::fabs(m_fMomentum);
    // At rest this picks the minus state with weight 0. Its colour then has no share, but its
    // scale and offset curves still apply with their value at 0.
    ScoreCounterState* moving = (*style->m_hStates)[m_fMomentum > 0.0f ? ScoreCounterStyle::kPlus : ScoreCounterStyle::kMinus].Get();
    float g = CounterCurve(moving->m_hTranslate, weight);
    const float h = CounterCurve(moving->m_hScale, weight);
    Z::Color colour = Z::Color::Lerp(idleColour, CounterRamp(moving->m_hRamp, m_fPhase), weight);
    float W = S * h;
    // 9. Result mode.
    if (m_resultShown)
    {
        ScoreCounterState* result = (*style->m_hStates)[ScoreCounterStyle::kResult].Get();
        m_fResultTime += dt;
        // Halfway, at 0.1 s, r is 0.5 and the row 2. The result's offset replaces the moving one,
        // while its scale multiplies what is there.
        const float r = Z::Mathf::Clamp01(m_fResultTime / kCountTime);
        row = Z::Mathf::Clamp(int32_t(r * 4.0f), 0, 3);
        g = CounterCurve(result->m_hTranslate, r);
        W *= CounterCurve(result->m_hScale, r);
        colour = Z::Color::Lerp(colour, CounterRamp(result->m_hRamp, m_fPhase), r);
        m_hResultText->Update(dt, alpha);
        if (m_fResultTime > style->m_fResultHideTime)
        {
            // Repeated on each frame past the hide time, so a call to Show cannot bring the
            // counter back until the result is dropped.
            m_showRequested = false;
            // Runs the rows back during the first quarter of the hide: progress 0 gives row 3,
            // 0.125 row 2, and 0.25 or more row 0.
            row = Z::Mathf::Clamp(int32_t((1.0f - m_fHideProgress * 4.0f) * 4.0f), 0, 3);
        }
    }
    // 10. The holder.
    const float shown = style->m_hShowHideScale->Evaluate(m_fHideProgress);
    Ref<Z::Transform> holder = m_hHolder->get_transform();
    holder->set_localPosition(
        Z::Vector3(m_holderBase.x, m_holderBase.y + g + style->m_hShowHideTranslate->Evaluate(m_fHideProgress), m_holderBase.z));
    holder->set_localScale(Z::Vector3(W * shown, W * shown, 1.0f));
    // 11. Halved for the digit shader, faded by the show/hide alpha.
    colour = Z::Color(colour.r * 0.5f, colour.g * 0.5f, colour.b * 0.5f, colour.a * 0.5f);
    const float B = style->m_hShowHideAlpha->Evaluate(m_fHideProgress) * alpha;
    colour.a *= B;
    // 12. The digits, each bouncing while an addition's timer for it runs.
    const int32_t id = ShaderPropertyIds::Get(kDigitColorEntry);
    const int32_t mainTex = ShaderPropertyIds::Get(3);
    // Row 0 is at offset 0.75 and row 3 at 0. The single-row atlas stays at 0.
    const float rowOffset = m_inGameStyle ? 0.75f - 0.25f * float(row) : 0.0f;
    for (int32_t j = 0; j < m_iShown; ++j)
    {
        SceneNode* d = (*m_hDigits)[j].Get();
        Z::Material* m = (*m_hMaterials)[j].Get();
        if (m == nullptr)
            continue;
        float E = 1.0f, T = 0.0f;
        const auto bounce = [&](float timer) {
            // Stretches the 0.5 s bounce over the curves' 0 to 1. Scales multiply and offsets add,
            // so overlapping additions build on one another.
            const float L = Z::Mathf::Clamp01(2.0f * timer);
            if (style->m_hBounceRamp != nullptr)
                style->m_hBounceRamp->EvaluateScaled(L, 0.5f, &colour);
            colour.a *= B;
            E *= style->m_hBounceScale->Evaluate(L);
            T += style->m_hBounceTranslate->Evaluate(L);
        };
        for (int32_t k = 0; k < running->get_Count(); ++k)
        {
            const float timer = (*running->get_Item(k)->m_hDigitTimers)[j];
            // Lets through a bounce under way: below 0 the digit's turn has not come, above 0.5 s
            // it is over, and kNeverChanged marks a digit the total lacks.
            if (timer >= 0.0f && timer <= kBounceTime)
                bounce(timer);
        }
        if (m_resultShown && m_fResultTime <= kBounceTime)
            bounce(m_fResultTime);
        // Caps the combined growth of overlapping bounces; shrinking is not limited.
        const float maxScale = E < style->m_fBounceMaxScale ? E : style->m_fBounceMaxScale;
        d->m_hTransformState->m_scale.x = d->m_localScale.x * maxScale;
        d->m_hTransformState->m_scale.y = d->m_localScale.y * maxScale;
        d->m_hTransform->set_localScale(d->m_hTransformState->m_scale);
        // Built from the digit's resting place, so nothing adds up from frame to frame. The x set
        // by SetDigits is left alone.
        d->m_hTransformState->m_position.y = d->m_localPosition.y + Z::Mathf::Clamp(T, -style->m_fBounceMaxTranslate, style->m_fBounceMaxTranslate);
        d->m_hTransform->set_localPosition(d->m_hTransformState->m_position);
        m->SetColor(id, colour);
        m->SetTextureOffsetImpl(mainTex, Z::Vector2((*m_hDigitU)[j], rowOffset));
    }
    // 13, 14. Finished additions go back to the pool.
    for (int32_t i = items->get_Count() - 1; i >= 0; --i)
        if (items->get_Item(i)->m_fElapsed > items->get_Item(i)->m_fDuration)
            m_hPending->RemoveAt(i);
    // The list is static, so additions left in it would bounce the digits of the next counter to
    // update.
    running->Clear();
}
}  // namespace Game

void Game::ScoreCounterState::rt_Describe(rt::ClassBuilder<ScoreCounterState>& b)
{
    b.Ctor<&ScoreCounterState::Ctor>()
        .Field("m_hScale", &ScoreCounterState::m_hScale)
        .Field("m_hTranslate", &ScoreCounterState::m_hTranslate)
        .Field("m_hRamp", &ScoreCounterState::m_hRamp);
}

void Game::ScoreCounterStyle::rt_Describe(rt::ClassBuilder<ScoreCounterStyle>& b)
{
    b.Ctor<&ScoreCounterStyle::Ctor>()
        .Field("m_hStates", &ScoreCounterStyle::m_hStates)
        .Field("m_hShowHideScale", &ScoreCounterStyle::m_hShowHideScale)
        .Field("m_hShowHideTranslate", &ScoreCounterStyle::m_hShowHideTranslate)
        .Field("m_hShowHideAlpha", &ScoreCounterStyle::m_hShowHideAlpha)
        .Field("m_fBounceMaxScale", &ScoreCounterStyle::m_fBounceMaxScale)
        .Field("m_fBounceMaxTranslate", &ScoreCounterStyle::m_fBounceMaxTranslate)
        .Field("m_hBounceScale", &ScoreCounterStyle::m_hBounceScale)
        .Field("m_hBounceTranslate", &ScoreCounterStyle::m_hBounceTranslate)
        .Field("m_hBounceRamp", &ScoreCounterStyle::m_hBounceRamp)
        .Field("m_fResultHideTime", &ScoreCounterStyle::m_fResultHideTime)
        .Field("m_hRankRamps", &ScoreCounterStyle::m_hRankRamps)
        .Field("m_hNumberTexture", &ScoreCounterStyle::m_hNumberTexture);
}

void Game::ScoreCounterAddition::rt_Describe(rt::ClassBuilder<ScoreCounterAddition>& b)
{
    b.Ctor<&ScoreCounterAddition::Ctor>()
        .Field("m_bWaiting", &ScoreCounterAddition::m_bWaiting)
        .Field("m_iTarget", &ScoreCounterAddition::m_iTarget)
        .Field("m_fDelay", &ScoreCounterAddition::m_fDelay)
        .Field("m_fElapsed", &ScoreCounterAddition::m_fElapsed)
        .Field("m_fDuration", &ScoreCounterAddition::m_fDuration)
        .Field("m_hDigitTimers", &ScoreCounterAddition::m_hDigitTimers);
}

// Pairs the runtime's field names with the members. The compiler does not check the strings
// against the members, so a rename has to be made in both.
void Game::ScoreCounter::rt_Describe(rt::ClassBuilder<ScoreCounter>& b)
{
    b.Ctor<&ScoreCounter::Ctor>()
        .Field("m_fHideProgress", &ScoreCounter::m_fHideProgress)
        .Field("m_showRequested", &ScoreCounter::m_showRequested)
        .Field("m_displayed", &ScoreCounter::m_displayed)
        .Field("m_from", &ScoreCounter::m_from)
        .Field("m_target", &ScoreCounter::m_target)
        .Field("m_fSinceChange", &ScoreCounter::m_fSinceChange)
        .Field("m_hPending", &ScoreCounter::m_hPending)
        .Field("m_resultShown", &ScoreCounter::m_resultShown)
        .Field("m_fResultTime", &ScoreCounter::m_fResultTime)
        .Field("m_fMomentum", &ScoreCounter::m_fMomentum)
        .Field("m_fPhase", &ScoreCounter::m_fPhase)
        .Field("m_hRoot", &ScoreCounter::m_hRoot)
        .Field("m_hHolder", &ScoreCounter::m_hHolder)
        .Field("m_rootBase", &ScoreCounter::m_rootBase)
        .Field("m_holderBase", &ScoreCounter::m_holderBase)
        .Field("m_inGameStyle", &ScoreCounter::m_inGameStyle)
        .Field("m_fSpacing", &ScoreCounter::m_fSpacing)
        .Field("m_hDigits", &ScoreCounter::m_hDigits)
        .Field("m_hStyle", &ScoreCounter::m_hStyle)
        .Field("m_hStyles", &ScoreCounter::m_hStyles)
        .Field("m_hResultText", &ScoreCounter::m_hResultText)
        .Field("m_fTextOffsetY", &ScoreCounter::m_fTextOffsetY)
        .Field("m_fTextOffsetYTouch", &ScoreCounter::m_fTextOffsetYTouch)
        .Field("m_hResultTextRamps", &ScoreCounter::m_hResultTextRamps)
        .Field("m_hMaterials", &ScoreCounter::m_hMaterials)
        .Field("m_hDigitU", &ScoreCounter::m_hDigitU)
        .Field("m_iShown", &ScoreCounter::m_iShown)
        .StaticField("s_hRunning", &s_hRunning)
        .StaticField("s_hDigitBuffer", &s_hDigitBuffer);
}

ZERUZ_REGISTER(Game::ScoreCounterState)
ZERUZ_REGISTER(Game::ScoreCounterStyle)
ZERUZ_REGISTER(Game::ScoreCounterAddition)
ZERUZ_REGISTER(Game::ScoreCounter)
