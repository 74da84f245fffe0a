/*
 * Runs the loading overlay from two clocks, one for the time since Show and one for the time since
 * Finish took effect. Start finds the children by name, collects their renderers and materials and
 * must run before the other calls, which use them unchecked. Update advances the clocks, and
 * ApplyVisuals derives alpha, colour, panel place and bar from them alone, so the look at any
 * moment follows from the two times and the progress. GetState reads the same clocks for callers
 * that poll.
 */
#include "game/menu/LoadingOverlay.h"

#include <cmath>

#include "game/scene/Curves.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The game's property table: colour, alpha, and the textured switch the
// start-up turns on.
constexpr int32_t kColourEntry = 0;
constexpr int32_t kAlphaEntry = 4;
constexpr int32_t kTexturedEntry = 12;

// A missing curve counts as 0. For the slide-in curve that leaves the panel a full slide distance
// left of its place.
float CurveAt(Ref<Z::AnimationCurve> curve, float t) { return curve != nullptr ? curve->Evaluate(t) : 0.0f; }

Ref<Z::Renderer> RendererOf(Ref<Z::Transform> t) { return t->get_gameObject()->GetComponent<Z::Renderer>(); }
}  // namespace

void LoadingOverlay::Ctor()
{
    m_slideDistance = 64;
    // Negative means that no finish has been asked for; Finish moves it to 0 and Show puts it
    // back.
    m_fFinishTime = -1.0f;
    m_barEnabled = true;
    m_barBaseScale = Z::Vector3(1.0f, 1.0f, 1.0f);
    m_hFadeRenderers = rt::New<List<Ref<Z::Renderer>>>();
    m_hBarRenderers = rt::New<List<Ref<Z::Renderer>>>();
    // Must match the renderers' real state, as SetFadeRenderersEnabled does nothing when asked for
    // the value held here. Start switches the renderers on to agree with it.
    m_fadeRenderersOn = true;
}

void LoadingOverlay::FillSlot(int32_t slot, Ref<Z::Transform> t)
{
    // The order must follow the Slot enum and kChildNames, since the slot number indexes this
    // table directly.
    Ref<Z::Transform>* slots[kSlotCount] = {&m_hContent, &m_hIcon, &m_hBackdrop, &m_hSpinnerA, &m_hSpinnerB, &m_hBarFill, &m_hBarBack};
    *slots[slot] = t;
}

void LoadingOverlay::Start()
{
    m_hCamera = GetComponent<Z::Camera>();
    // The map is static, so the first overlay to start builds it and later ones reuse it.
    if (s_hChildSlots == nullptr)
    {
        s_hChildSlots = rt::New<Dictionary<Ref<System::String>, int32_t>>();
        for (int32_t i = 0; i < kSlotCount; ++i)
            s_hChildSlots->Add(rt::NewString(kChildNames[i]), i);
    }
    Ref<rt::Array<Ref<Z::Transform>>> all = get_gameObject()->GetComponentsInChildren<Z::Transform>();
    for (int32_t i = 0; i < all->get_Length(); ++i)
    {
        Ref<Z::Transform> t = (*all)[i];
        int32_t slot = 0;
        // Children with other names are passed over, and if two share a name the later one takes
        // the slot. All seven must be present, because they are used below without a test.
        if (s_hChildSlots->TryGetValue(t->get_name(), &slot))
            FillSlot(slot, t);
    }

    // The layout is read before anything moves it. The SetProgress(0) at the end scales the fill
    // to zero width, after which its base width could no longer be read.
    m_contentBase = m_hContent->get_localPosition();
    m_barBase = m_hBarFill->get_localPosition();
    m_barBaseScale = m_hBarFill->get_localScale();
    m_hRamp = m_hRampTexture != nullptr ? ObjectFactory::BuildRampCurve(m_hRampTexture, 0, 0) : rt::New<CurveRGBA>();
    // Covers a ramp that could not be built, so m_hRamp is never null and CurrentColour need only
    // ask whether it has keys.
    if (m_hRamp == nullptr)
        m_hRamp = rt::New<CurveRGBA>();

    const int32_t colourId = ShaderPropertyIds::Get(kColourEntry), alphaId = ShaderPropertyIds::Get(kAlphaEntry);
    const int32_t texturedId = ShaderPropertyIds::Get(kTexturedEntry);
    m_hBlock = rt::New<RendererPropertyBlock>();
    // Icon and spinners share one property block, so a single Apply tints all three. The backdrop
    // and the bar parts use materials of their own because their colour or alpha differs.
    for (Ref<Z::Transform> t : {m_hIcon, m_hSpinnerA, m_hSpinnerB})
    {
        Ref<Z::Renderer> r = RendererOf(t);
        m_hFadeRenderers->Add(r);
        r->set_enabled(true);
        m_hBlock->AddRenderer(r);
    }
    m_hBlock->SetFloat(texturedId, 1.0f);
    m_hBlock->SetColor(colourId, Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    m_hBlock->Apply();

    Ref<Z::Renderer> backdrop = RendererOf(m_hBackdrop);
    m_hFadeRenderers->Add(backdrop);
    backdrop->set_enabled(true);
    m_hBackdropMaterial = backdrop->get_material();
    m_hBackdropMaterial->SetFloat(texturedId, 1.0f);
    m_hBackdropMaterial->SetColor(colourId, m_hCamera->get_backgroundColor());

    Ref<Z::Renderer> fill = RendererOf(m_hBarFill);
    m_hBarRenderers->Add(fill);
    m_hBarFillMaterial = fill->get_material();
    m_hBarFillMaterial->SetFloat(alphaId, 0.0f);
    m_hBarFillMaterial->SetFloat(texturedId, 1.0f);
    m_hBarFillMaterial->SetColor(colourId, Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
    Ref<Z::Renderer> back = RendererOf(m_hBarBack);
    m_hBarRenderers->Add(back);
    m_hBarBackMaterial = back->get_material();
    m_hBarBackMaterial->SetFloat(alphaId, 0.0f);

    SetProgress(0.0f);
}

// Restarts both clocks, which also cancels an earlier finish. The visuals are applied at once so
// that the first frame shows alpha 0 and not what the last showing left behind.
void LoadingOverlay::Show(Ref<Z::Camera> target)
{
    m_hTargetCamera = target;
    m_fShownTime = 0.0f;
    m_fFinishTime = -1.0f;
    m_shown = true;
    SetFadeRenderersEnabled(true);
    ApplyVisuals();
}

// Takes effect at once, without a fade, and switches off the overlay's camera too.
void LoadingOverlay::Hide()
{
    m_shown = false;
    SetFadeRenderersEnabled(false);
}

void LoadingOverlay::Finish(bool autoHide)
{
    // A repeated call does not restart the clock, but it does take the new autoHide and the
    // progress reached so far as the start of the final fill.
    if (m_fFinishTime < 0.0f)
        m_fFinishTime = 0.0f;
    m_fProgressAtFinish = m_fProgress;
    m_autoHide = autoHide;
}

// Keeps the raw percentage and clamps only what is drawn. The fill shrinks about its centre, so it
// is shifted to hold its left end still: with a base width of 4 at 25 percent the scale is 1 and x
// is 0.75 * 4 * -0.5 = -1.5, so a mesh one unit wide covers -2 to -1 of the full -2 to 2.
void LoadingOverlay::SetProgress(float percent)
{
    m_fProgress = percent;
    const float a = Z::Mathf::Clamp01(percent / 100.0f);
    const float w = m_barBaseScale.x;
    m_hBarFill->set_localPosition(Z::Vector3((1.0f - a) * w * -0.5f, m_barBase.y, m_barBase.z));
    m_hBarFill->set_localScale(Z::Vector3(a * w, m_barBaseScale.y, m_barBaseScale.z));
}

// The tests go in order of time, so a finish asked for during the appear phase still reports
// kAppearing. kFinished lasts until Hide or Show when auto-hide is off; with it on, the Update
// that ends the fade goes straight to kHidden.
int32_t LoadingOverlay::GetState()
{
    if (!m_shown)
        return kHidden;
    if (m_fShownTime < kAppearTime)
        return kAppearing;
    if (m_fFinishTime < 0.0f)
        return kWaiting;
    if (m_fFinishTime < kFinishTime)
        return kFinishing;
    return kFinished;
}

void LoadingOverlay::SetFadeRenderersEnabled(bool on)
{
    if (on == m_fadeRenderersOn)
        return;
    m_fadeRenderersOn = on;
    for (int32_t i = 0; i < m_hFadeRenderers->get_Count(); ++i)
        m_hFadeRenderers->get_Item(i)->set_enabled(on);
    // The overlay's camera outlives the scene it was made in (the boot's):
    // hidden, it would go on drawing every later scene's objects of its
    // layers, at its own scale, over that scene's cameras.
    if (Z::Object::op_Implicit(m_hCamera.Get()))
        m_hCamera->set_enabled(on);
}

void LoadingOverlay::Update()
{
    if (!m_shown)
        return;
    // Limits a step to 1/60 s, so a long stall while loading cannot jump over a fade: a
    // half-second frame moves the clocks by about 0.017. Below 60 frames a second the animation
    // therefore runs slower than real time.
    const float dt = std::fmin(Z::Time::get_deltaTime(), kMaxDelta);
    // The finish clock runs only once the appear phase is over.
    if (m_fShownTime > kAppearTime && m_fFinishTime >= 0.0f)
        m_fFinishTime += dt;
    // Advanced after the test above, so the step that completes the appear phase does not yet
    // count towards the finish.
    m_fShownTime += dt;
    m_hSpinnerA->Rotate(0.0f, 0.0f, kSpinDegreesPerSecond * dt);
    m_hSpinnerB->Rotate(0.0f, 0.0f, kSpinDegreesPerSecond * dt);
    ApplyVisuals();
    // Comes after ApplyVisuals, which retires the bar only while m_shown is still true; hiding
    // first would leave the bar enabled for the next showing.
    if (m_autoHide && m_shown && m_fShownTime >= kAppearTime && m_fFinishTime >= kFinishTime)
    {
        m_shown = false;
        SetFadeRenderersEnabled(false);
    }
}

Z::Color LoadingOverlay::CurrentColour(float alpha)
{
    // The ramp loops once a second; its alpha weighs its colour over grey.
    const Z::Color g = m_hRamp->HasKeys() ? m_hRamp->Evaluate(m_fShownTime - std::floor(m_fShownTime)) : Z::Color();
    // Both ends carry the requested alpha, so the blend changes the tint only. A ramp alpha of 0
    // gives plain grey, 1 the ramp's own colour.
    return Z::Color::Lerp(Z::Color(0.5f, 0.5f, 0.5f, alpha), Z::Color(g.r, g.g, g.b, alpha), g.a);
}

void LoadingOverlay::ApplyVisuals()
{
    float a = m_fShownTime < kAppearTime ? Z::Mathf::Clamp01(m_fShownTime / kAppearTime) : 1.0f;
    // With no finish asked for, the clock's -1 makes this negative and it clamps to 0, so nothing
    // fades out. At 0.25 s it is (0.25 - 0.15) / 0.2 = 0.5, and the fade is complete at 0.35 s.
    const float b = Z::Mathf::Clamp01((m_fFinishTime - kPanelFadeStart) / kPanelFadeLength);
    a *= 1.0f - b;
    const Z::Color colour = CurrentColour(a);
    const int32_t colourId = ShaderPropertyIds::Get(kColourEntry), alphaId = ShaderPropertyIds::Get(kAlphaEntry);
    m_hBlock->SetColor(colourId, colour);
    m_hBlock->SetFloat(alphaId, a);
    m_hBlock->Apply();

    // Without a target camera the backdrop is opaque black, before the fade alpha is applied.
    const Z::Color back = m_hTargetCamera != nullptr ? m_hTargetCamera->get_backgroundColor() : Z::Color(0.0f, 0.0f, 0.0f, 1.0f);
    m_hBackdropMaterial->SetColor(colourId, back);
    m_hBackdropMaterial->SetFloat(alphaId, a);

    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    const float width = static_cast<float>(screen->m_iScreenWidth), height = static_cast<float>(screen->m_iScreenHeight);
    // Pixels per reference line. At 3840 by 2160 this is 2, which puts the panel at x = 1920 - 440
    // = 1480 and y = 280 - 1080 = -800 from the centre. It is worked out on each call, so a change
    // of screen size is followed.
    const float l = height / kReferenceLines;
    m_contentBase.x = width * 0.5f - kPanelRight * l;
    m_contentBase.y = kPanelBottom * l - height * 0.5f;
    const float slide = static_cast<float>(m_slideDistance);
    // The curve inputs are not clamped. While waiting, the slide-out curve is read at (-1 - 0.15)
    // / 0.2 = -5.75, so it has to give 0 there, and the slide-in curve 1 past its end, for the
    // panel to rest in place.
    const float in = CurveAt(m_hSlideInCurve, m_fShownTime / kAppearTime);
    const float out = CurveAt(m_hSlideOutCurve, (m_fFinishTime - kPanelFadeStart) / kPanelFadeLength);
    // As the slide-in curve goes from 0 to 1 the offset goes from -64 lines to 0; the slide-out
    // curve then carries the panel on to the right by up to 64.
    m_hContent->set_localPosition(Z::Vector3(m_contentBase.x + l * (slide * in - slide + slide * out), m_contentBase.y, m_contentBase.z));
    m_hContent->set_localScale(Z::Vector3(l, l, 1.0f));

    // Everything below concerns the bar alone, so it is skipped once the bar has been retired.
    if (!m_barEnabled)
        return;
    // The bar waits for the panel: alpha is 0 until 0.2 s, 0.5 at 0.25 s and 1 from 0.3 s.
    float e = m_fShownTime < kBarFadeInStart + kBarFadeInLength ? Z::Mathf::Clamp01((m_fShownTime - kBarFadeInStart) / kBarFadeInLength) : 1.0f;
    if (m_fFinishTime >= 0.0f)
    {
        const float f = Z::Mathf::Clamp01((m_fFinishTime - kBarFadeOutStart) / kBarFadeOutLength);
        // Runs the fill up to 100 in the first 0.1 s, before the bar starts to fade: from 40 it
        // stands at 70 after 0.05 s. This overwrites m_fProgress on each call, hence the separate
        // start value, and it also overrides percentages that callers send after Finish.
        SetProgress(Z::Mathf::Lerp(m_fProgressAtFinish, 100.0f, m_fFinishTime / kBarFillTime));
        e *= 1.0f - f;
    }
    m_hBarFillMaterial->SetColor(colourId, colour);
    m_hBarFillMaterial->SetFloat(alphaId, e);
    m_hBarBackMaterial->SetFloat(alphaId, e);
    if (m_shown && m_fShownTime >= kAppearTime && m_fFinishTime >= kFinishTime)
    {
        // The bar is for the first load only: nothing turns it on again.
        m_barEnabled = false;
        // Only the renderers go off; m_barEnabled stops later calls from touching the bar's
        // materials.
        for (int32_t i = 0; i < m_hBarRenderers->get_Count(); ++i)
            m_hBarRenderers->get_Item(i)->set_enabled(false);
    }
}
}  // namespace Game

void Game::LoadingOverlay::rt_Describe(rt::ClassBuilder<LoadingOverlay>& b)
{
    using L = LoadingOverlay;
    // The slide distance, the two curves and the ramp texture carry no flags; the run-time state
    // is marked private and not serialized, since the constructor, Start and Show set it up.
    b.Ctor<&L::Ctor>()
        .Field("m_slideDistance", &L::m_slideDistance)
        .Field("m_hSlideInCurve", &L::m_hSlideInCurve)
        .Field("m_hSlideOutCurve", &L::m_hSlideOutCurve)
        .Field("m_hRampTexture", &L::m_hRampTexture)
        .Field("m_fShownTime", &L::m_fShownTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fFinishTime", &L::m_fFinishTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hContent", &L::m_hContent, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hIcon", &L::m_hIcon, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hBackdrop", &L::m_hBackdrop, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSpinnerA", &L::m_hSpinnerA, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSpinnerB", &L::m_hSpinnerB, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_barEnabled", &L::m_barEnabled, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fProgress", &L::m_fProgress, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fProgressAtFinish", &L::m_fProgressAtFinish, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hBarFill", &L::m_hBarFill, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hBarBack", &L::m_hBarBack, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_contentBase", &L::m_contentBase, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_barBase", &L::m_barBase, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_barBaseScale", &L::m_barBaseScale, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hRamp", &L::m_hRamp, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hBackdropMaterial", &L::m_hBackdropMaterial, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hBarFillMaterial", &L::m_hBarFillMaterial, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hBarBackMaterial", &L::m_hBarBackMaterial, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hFadeRenderers", &L::m_hFadeRenderers, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hBarRenderers", &L::m_hBarRenderers, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hBlock", &L::m_hBlock, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_shown", &L::m_shown, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fadeRenderersOn", &L::m_fadeRenderersOn, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_autoHide", &L::m_autoHide, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hTargetCamera", &L::m_hTargetCamera, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hCamera", &L::m_hCamera, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .StaticField("s_hChildSlots", &L::s_hChildSlots)
        .Method<&L::Start>("Start")
        .Method<&L::Update>("Update")
        .Method<&L::Show>("Show")
        .Method<&L::Hide>("Hide")
        .Method<&L::Finish>("Finish")
        .Method<&L::SetProgress>("SetProgress")
        .Method<&L::GetState>("GetState");
}

ZERUZ_REGISTER(Game::LoadingOverlay)
