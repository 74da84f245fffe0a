/*
 * Turns a level's fog, palette, displacement, tint and overlay settings into the textures, numbers
 * and keywords the shaders read. ComputeBeatValues folds musical time into three stored values,
 * and the first camera to render in a frame triggers UpdateFrame, which draws the palette, fog and
 * fog mask targets and then publishes them with the settings as global shader properties.
 * Materials, the palette target, the blank texture and the property ids are static and shared by
 * all instances, while each instance owns its two fog targets. The ids must be built before
 * UpdateFrame runs, so both Start and the camera callback see to that.
 */
#include "game/camera/GameViewEffects.h"

#include <cmath>

#include "game/flow/GameSessionState.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/SystemInfo.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// These are the engine's enum numbers. Render texture formats and plain texture formats are
// separate enumerations, so 0 and 16 belong to the first and 4 to the second, and they cannot be
// swapped.
constexpr int32_t kFormatARGB32 = 0;
constexpr int32_t kFormatR8 = 16;
constexpr int32_t kFilterPoint = 0;
constexpr int32_t kFilterBilinear = 1;
constexpr int32_t kWrapClamp = 1;
constexpr int32_t kTextureRGBA32 = 4;

// The keyword names as strings made once, so the per-frame work allocates
// nothing.
rt::Ref<rt::Array<rt::Ref<System::String>>> s_hKeywords;
// Index i is a position in GameViewEffects::kKeywords and must lie in 0 to 6. The returned pointer
// is held by the cached array, so callers need not keep a reference of their own.
System::String* Keyword(int32_t i)
{
    if (s_hKeywords == nullptr)
    {
        s_hKeywords = rt::NewArray<rt::Ref<System::String>>(7);
        for (int32_t k = 0; k < 7; ++k)
            s_hKeywords->data()[k] = rt::NewString(GameViewEffects::kKeywords[k]);
    }
    return s_hKeywords->data()[i].Get();
}

// Global keywords reach every shader and stay set until switched off, which is why OnPostRender
// and OnDestroy clear the ones they are responsible for.
void SetGlobalKeyword(int32_t i, bool on)
{
    if (on)
        Z::Shader::EnableKeyword(Keyword(i));
    else
        Z::Shader::DisableKeyword(Keyword(i));
}

// The material must not be null or destroyed; the callers test it with Missing first.
void SetKeyword(Z::Material* material, int32_t i, bool on)
{
    if (on)
        material->EnableKeyword(Keyword(i));
    else
        material->DisableKeyword(Keyword(i));
}

// Engine null test (a destroyed texture counts as none).
bool Missing(Z::Object* o) { return Z::Object::op_Equality(o, nullptr); }

// Samplers get the transparent 1x1 texture in place of a null or destroyed one, so a previous
// texture does not linger in the slot. The result is still null if the blank texture could not be
// made, and EnsureResources has to have run before.
Z::Texture* OrBlank(rt::Ref<Z::Texture> t)
{
    return Missing(t.Get()) ? static_cast<Z::Texture*>(GameViewEffectResources::s_hBlank.Get()) : t.Get();
}

// Used as a cheap test for any displacement, without a square root: (3,4), (0,0) and (1,0) give 25
// + 0 + 1 = 26. Squares cannot cancel, so opposite offsets still count.
float SquaredSum(Z::Vector2 a, Z::Vector2 b, Z::Vector2 c) { return a.get_sqrMagnitude() + b.get_sqrMagnitude() + c.get_sqrMagnitude(); }

// A pulse that jumps to 1 at each period start and falls linearly to 0
// within width periods.
float Pulse(float x, float period, float width)
{
    // With x = 0.3, period = 0.5 and width = 0.8 the phase is 0.6, u is 0.75 and the pulse is
    // 0.25; past the width the clamp holds it at 0. For negative x, Abs mirrors the phase, so u
    // itself is returned: at width 1, x = -0.1 gives 0.2, the same as x = 0.4 one period later,
    // and the ramp still falls as time goes on.
    const float u = Z::Mathf::Clamp01((std::fmod(Z::Mathf::Abs(x), period) / period) / width);
    return x >= 0.0f ? 1.0f - u : u;
}

// Makes a colour-only target: the third argument asks for no depth buffer, as the full-target
// blits need none. A null result is stored by the callers as it is, so the next Ensure call finds
// the target missing and tries again.
rt::Ref<Z::RenderTexture> NewTarget(int32_t w, int32_t h, int32_t format, int32_t filter)
{
    rt::Ref<Z::RenderTexture> t = rt::New<Z::RenderTexture>(w, h, 0, format);
    // A device that cannot make the format has logged it; the passes then
    // go without their target.
    if (Missing(t.Get()))
        return nullptr;
    t->set_antiAliasing(1);
    // The passes write only the top level, so no mip chain is kept. Clamping stops bilinear reads
    // at one edge from picking up the opposite edge.
    t->set_useMipMap(false);
    t->set_autoGenerateMips(false);
    t->set_filterMode(filter);
    t->set_wrapMode(kWrapClamp);
    return t;
}
}  // namespace

rt::Ref<Z::RenderTexture> GameViewEffectResources::s_hPaletteTarget;
rt::Ref<Z::Material> GameViewEffectResources::s_hPaletteMaterial;
rt::Ref<Z::Texture2D> GameViewEffectResources::s_hBlank;
int32_t GameViewEffectResources::s_paletteIds[4];
rt::Ref<Z::Material> GameViewEffectResources::s_hFogMaterial;
rt::Ref<Z::Material> GameViewEffectResources::s_hFogMaskMaterial;
int32_t GameViewEffectResources::s_passIds[2];
bool GameViewEffectResources::s_variant;
bool GameViewEffectResources::s_initialised;

// Runs its body once per process start of these statics, however many instances call it. It clears
// the shared objects and looks up the property ids; the objects themselves are made later by
// EnsureResources, which can also replace them if the engine destroys them.
void GameViewEffectResources::Initialise()
{
    if (s_initialised)
        return;
    s_initialised = true;
    s_hPaletteTarget = nullptr;
    s_hPaletteMaterial = s_hFogMaterial = s_hFogMaskMaterial = nullptr;
    s_hBlank = nullptr;
    s_variant = false;
    for (int32_t i = 0; i < 4; ++i)
        s_paletteIds[i] = Z::Shader::PropertyToID(rt::NewString(kPropertyNames[i]));
    // kPropertyNames holds the four palette names first and then the two pass names, hence the
    // offset of 4. The order within each group is relied on by RenderPalette and RunPass.
    for (int32_t i = 0; i < 2; ++i)
        s_passIds[i] = Z::Shader::PropertyToID(rt::NewString(kPropertyNames[4 + i]));
}

// Point filtering makes a lookup return one of the 256 texels exactly; bilinear reads would mix
// neighbouring palette entries.
void GameViewEffectResources::EnsurePaletteTarget()
{
    if (Missing(s_hPaletteTarget.Get()))
        s_hPaletteTarget = NewTarget(16, 16, kFormatARGB32, kFilterPoint);
}

// The position of a name is its id index everywhere in UpdateFrame and ApplyGlobalDisplacement, as
// in Get(7) for _FogTarget. A new name belongs at the end, together with a larger kCount;
// inserting one in the middle shifts every later property.
const char* const GameViewShaderIds::kNames[kCount] = {
    "_DisplaceA",      "_DisplaceB",     "_DisplaceC",      "_GlobalDisplaceA", "_GlobalDisplaceB", "_GlobalDisplaceC",
    "_OverlayTex",     "_FogTarget",     "_FogMaskTarget",  "_PaletteTarget",   "_PaletteTex",      "_PaletteTexB",
    "_PaletteBlend",   "_PaletteTexC",   "_PalettePulse",   "_FogDensity",      "_FogStart",        "_FogEnd",
    "_FogFalloff",     "_FogInvFalloff", "_FogRange",       "_FogInvRange",     "_FogTex",          "_FogMaskTex",
    "_FogValue",       "_TintColor",     "_UiScale",        "_ViewScale",       "_GameViewOne",     "_GameViewUnit"};
rt::Ref<rt::Array<int32_t>> GameViewShaderIds::s_hIds;

// The array is allocated once and refilled on later calls. That is harmless to repeat, since the
// engine gives the same name the same id for the whole run.
void GameViewShaderIds::Build()
{
    if (s_hIds == nullptr)
        s_hIds = rt::NewArray<int32_t>(kCount);
    for (int32_t i = 0; i < kCount; ++i)
        s_hIds->data()[i] = Z::Shader::PropertyToID(rt::NewString(kNames[i]));
}

// Sets the defaults of a newly made component. Rates and widths start at 1 because the rates are
// divisors in ComputeBeatValues, and the last frame starts at -1 so that no real frame number
// matches it and the first camera callback does its work.
void GameViewEffects::Ctor()
{
    GameViewEffectResources::Initialise();
    m_tintColor = Z::Color(1.0f, 1.0f, 1.0f, 0.0f);
    m_fTintAlpha = 1.0f;
    m_fFogDensity = 1.0f;
    m_fFogStart = -50.0f;
    m_fFogEnd = 300.0f;
    m_fFogFalloff = 150.0f;
    m_fFogRate = m_fFogWidth = 1.0f;
    m_fPaletteRate = m_fPaletteWidth = 1.0f;
    m_fViewScale = 1.0f;
    m_fRandomRateA = m_fRandomRateB = 1.0f;
    m_fogTargetWidth = m_fogTargetHeight = 64;
    m_fogMaskTargetWidth = m_fogMaskTargetHeight = 64;
    m_lastFrame = -1;
}

// The configured sizes are read only when a target is created, so changing them while a target
// exists has no effect until it is released or destroyed.
void GameViewEffects::EnsureTargets()
{
    if (Missing(m_hFogTarget.Get()))
        m_hFogTarget = NewTarget(m_fogTargetWidth, m_fogTargetHeight, kFormatARGB32, kFilterBilinear);
    if (Missing(m_hFogMaskTarget.Get()))
    {
        // The mask prefers the single-channel format, a quarter of the memory of ARGB32, and falls
        // back to ARGB32 on devices that cannot render to it.
        const int32_t format = Z::SystemInfo::SupportsRenderTextureFormat(kFormatR8) ? kFormatR8 : kFormatARGB32;
        m_hFogMaskTarget = NewTarget(m_fogMaskTargetWidth, m_fogMaskTargetHeight, format, kFilterBilinear);
    }
}

// Called before each pass as well as at the start, so anything destroyed in between is made again.
// When everything exists it costs only the null tests.
void GameViewEffects::EnsureResources()
{
    using Res = GameViewEffectResources;
    Res::Initialise();
    EnsureTargets();
    Res::EnsurePaletteTarget();
    // The order must match Res::kShaderNames: palette, fog, fog mask.
    rt::Ref<Z::Material>* materials[3] = {&Res::s_hPaletteMaterial, &Res::s_hFogMaterial, &Res::s_hFogMaskMaterial};
    for (int32_t i = 0; i < 3; ++i)
        if (Missing(materials[i]->Get()))
            *materials[i] = ObjectFactory::CreateMaterial(rt::NewString(Res::kShaderNames[i]));
    if (Missing(Res::s_hBlank.Get()))
    {
        Res::s_hBlank = rt::New<Z::Texture2D>(1, 1, kTextureRGBA32, true);
        if (Missing(Res::s_hBlank.Get()))
            return;
        Res::s_hBlank->SetPixel(0, 0, Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
        // SetPixel changes only the copy in main memory; Apply uploads it, and without it the GPU
        // texture would not hold the transparent pixel.
        Res::s_hBlank->Apply();
        Res::s_hBlank->set_name(rt::NewString(Res::kBlankName));
    }
    // The fog material is shared, so the variant last applied is kept beside it in a static. The
    // keyword is touched only when this instance's setting differs from that one.
    if (m_fogVariant != Res::s_variant)
    {
        Res::s_variant = m_fogVariant;
        if (!Missing(Res::s_hFogMaterial.Get()))
            SetKeyword(Res::s_hFogMaterial.Get(), 4, m_fogVariant);
    }
}

// The common body of the two fog passes: binds the second texture and the value, then blits source
// through the material into destination. Returns destination in every case, which may be null, so
// the caller can publish it directly.
rt::Ref<Z::RenderTexture> GameViewEffects::RunPass(rt::Ref<Z::Texture> source, rt::Ref<Z::Texture> texture, rt::Ref<Z::Material> material,
                                                   rt::Ref<Z::RenderTexture> destination, float value)
{
    EnsureResources();
    // The passes need their material; a shader the build lacks leaves the
    // target as it was.
    if (Missing(material.Get()) || Missing(destination.Get()))
        return destination;
    // Other instances draw with the same material, so the texture and value are set anew before
    // every blit.
    material->SetTexture(GameViewEffectResources::s_passIds[0], OrBlank(texture));
    material->SetFloat(GameViewEffectResources::s_passIds[1], value);
    // The blit covers the whole target, so the old pixels are declared unneeded; this spares
    // tile-based GPUs from loading them back.
    destination->DiscardContents();
    Z::Graphics::Blit(OrBlank(source), destination, material);
    return destination;
}

rt::Ref<Z::RenderTexture> GameViewEffects::RenderFog(rt::Ref<Z::Texture> source, rt::Ref<Z::Texture> texture, float value)
{
    // Needed although RunPass does the same: the material and target are passed by value, so they
    // must exist before the arguments are read. Otherwise the first call would hand over null
    // references and skip the pass.
    EnsureResources();
    return RunPass(source, texture, GameViewEffectResources::s_hFogMaterial, m_hFogTarget, value);
}

rt::Ref<Z::RenderTexture> GameViewEffects::RenderFogMask(rt::Ref<Z::Texture> source, rt::Ref<Z::Texture> texture, float value)
{
    EnsureResources();
    return RunPass(source, texture, GameViewEffectResources::s_hFogMaskMaterial, m_hFogMaskTarget, value);
}

// Mixes up to three palette textures into the shared 16x16 target: source is the blit input, q and
// r go to the two texture slots, a and b to the two floats. Without a material the target is
// returned with its earlier contents.
rt::Ref<Z::RenderTexture> GameViewEffects::RenderPalette(rt::Ref<Z::Texture> source, rt::Ref<Z::Texture> q, rt::Ref<Z::Texture> r, float a, float b)
{
    using Res = GameViewEffectResources;
    EnsureResources();
    Z::Material* material = Res::s_hPaletteMaterial.Get();
    if (Missing(material) || Missing(Res::s_hPaletteTarget.Get()))
        return Res::s_hPaletteTarget;
    material->SetTexture(Res::s_paletteIds[0], OrBlank(q));
    material->SetTexture(Res::s_paletteIds[1], OrBlank(r));
    material->SetFloat(Res::s_paletteIds[2], a);
    material->SetFloat(Res::s_paletteIds[3], b);
    Res::s_hPaletteTarget->DiscardContents();
    Z::Graphics::Blit(OrBlank(source), Res::s_hPaletteTarget, material);
    return Res::s_hPaletteTarget;
}

// Chooses between the two ways of displacing the view. Returns true when the screen uses the
// global way, even if the offsets are too small to matter, so that UpdateFrame leaves the
// material's own displacement off.
bool GameViewEffects::ApplyGlobalDisplacement()
{
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    if (!screen->UsesGlobalDisplacement())
    {
        SetGlobalKeyword(1, false);
        return false;
    }
    SetGlobalKeyword(1, true);
    if (SquaredSum(m_displaceA, m_displaceB, m_displaceC) > kDisplaceThreshold)
    {
        SetGlobalKeyword(2, true);
        // The global path scales the offsets by the render scale, whereas the material path in
        // UpdateFrame uses the UI scale. An offset of 10 at a render scale of 0.5 is sent as 5.
        const float s = screen->GetRenderScale();
        const Z::Vector2 d[3] = {m_displaceA, m_displaceB, m_displaceC};
        for (int32_t i = 0; i < 3; ++i)
            Z::Shader::SetGlobalVector(GameViewShaderIds::Get(3 + i), Z::Vector4(d[i].x * s, d[i].y * s, 0.0f, 0.0f));
    }
    else
    {
        SetGlobalKeyword(2, false);
    }
    return true;
}

// Does one frame's work from the stored settings and the values left by ComputeBeatValues. If the
// session has no material, only the material step is skipped; the passes and the globals still go
// out.
void GameViewEffects::UpdateFrame()
{
    ++m_updates;
    const bool global = ApplyGlobalDisplacement();
    const float ui = Services::GetScreenMetrics()->GetUiScale();
    Ref<Z::Material> material = Services::GetSession(false)->GetGameViewMaterial();
    if (!Missing(material.Get()))
    {
        // At most one path is active: with the global one in use, the material keyword is switched
        // off, so the view is not displaced twice.
        if (!global && SquaredSum(m_displaceA, m_displaceB, m_displaceC) > kDisplaceThreshold)
        {
            SetKeyword(material.Get(), 3, true);
            const Z::Vector2 d[3] = {m_displaceA, m_displaceB, m_displaceC};
            for (int32_t i = 0; i < 3; ++i)
                material->SetVector(GameViewShaderIds::Get(i), Z::Vector4(d[i].x * ui, d[i].y * ui, 0.0f, 0.0f));
        }
        else
        {
            SetKeyword(material.Get(), 3, false);
        }
        const bool overlay = !Missing(m_hOverlayTexture.Get());
        SetKeyword(material.Get(), 6, overlay);
        if (overlay)
            material->SetTexture(GameViewShaderIds::Get(6), m_hOverlayTexture);
    }
    // The passes come before the globals because their results are published below. They also run
    // EnsureResources, which creates the blank texture that the later OrBlank calls fall back on.
    Ref<Z::RenderTexture> palette = RenderPalette(m_hPaletteTexture, m_hPaletteTextureB, m_hPaletteTextureC, m_fPaletteBlendValue, m_fPalettePulseValue);
    Ref<Z::RenderTexture> fog = RenderFog(m_hFogTexture, m_hFogMaskTexture, m_fFogValue);
    Ref<Z::RenderTexture> mask = RenderFogMask(m_hFogTexture, m_hFogMaskTexture, m_fFogValue);
    auto id = [](int32_t i) { return GameViewShaderIds::Get(i); };
    Z::Shader::SetGlobalTexture(id(7), fog);
    Z::Shader::SetGlobalTexture(id(8), mask);
    Z::Shader::SetGlobalTexture(id(9), palette);
    Z::Shader::SetGlobalTexture(id(10), OrBlank(m_hPaletteTexture));
    Z::Shader::SetGlobalTexture(id(11), OrBlank(m_hPaletteTextureB));
    Z::Shader::SetGlobalFloat(id(12), m_fPaletteBlendValue);
    Z::Shader::SetGlobalTexture(id(13), OrBlank(m_hPaletteTextureC));
    Z::Shader::SetGlobalFloat(id(14), m_fPalettePulseValue);
    Z::Shader::SetGlobalFloat(id(15), m_fFogDensity);
    Z::Shader::SetGlobalFloat(id(16), m_fFogStart);
    Z::Shader::SetGlobalFloat(id(17), m_fFogEnd);
    Z::Shader::SetGlobalFloat(id(18), m_fFogFalloff);
    // No guard: a zero falloff or range sends an infinite value, as the
    // level asked for.
    Z::Shader::SetGlobalFloat(id(19), 1.0f / m_fFogFalloff);
    // With the constructor's values the range is 300 - (-50) = 350 and its inverse about 0.00286;
    // the inverse falloff above is 1 / 150, about 0.00667. Sending the inverses saves the shaders
    // a division.
    Z::Shader::SetGlobalFloat(id(20), m_fFogEnd - m_fFogStart);
    Z::Shader::SetGlobalFloat(id(21), 1.0f / (m_fFogEnd - m_fFogStart));
    Z::Shader::SetGlobalTexture(id(22), OrBlank(m_hFogTexture));
    Z::Shader::SetGlobalTexture(id(23), OrBlank(m_hFogMaskTexture));
    Z::Shader::SetGlobalFloat(id(24), m_fFogValue);
    Z::Shader::SetGlobalColor(id(25), m_tintColor);
    Z::Shader::SetGlobalFloat(id(27), m_fViewScale);
    Z::Shader::SetGlobalFloat(id(26), ui);
    Z::Shader::SetGlobalVector(id(28), Z::Vector4(1.0f, 1.0f, 1.0f, 1.0f));
    Z::Shader::SetGlobalFloat(id(29), 1.0f);
}

// Adds or removes this object's handler on the static camera event. The early return keeps calls
// balanced: combining the handler twice would leave one behind after a single removal.
void GameViewEffects::SetRegistered(bool on)
{
    if (on == m_registered)
        return;
    if (m_hCameraHandler == nullptr)
        m_hCameraHandler = Z::CameraCallback::Bind<&GameViewEffects::OnCameraPreRender>(this);
    System::Delegate* handlers = on ? Z::Delegates::Combine(Z::Camera::onPreRender.Get(), m_hCameraHandler.Get())
                                    : Z::Delegates::Remove(Z::Camera::onPreRender.Get(), m_hCameraHandler.Get());
    // Combine and Remove do not alter the delegate they are given but return the new list, null
    // once the last handler is gone, so the result has to be stored back.
    Z::Camera::onPreRender = static_cast<Z::CameraCallback*>(handlers);
    m_registered = on;
}

namespace
{
// The event field as one pointer, for compare-and-exchange.
System::Object** EventSlot(rt::Ref<GameViewCallback>* field)
{
    static_assert(sizeof(rt::Ref<GameViewCallback>) == sizeof(System::Object*), "a reference is one pointer");
    return reinterpret_cast<System::Object**>(field);
}

// Adds or removes a handler without a lock. The new list is built from the one last seen and
// stored only if the field still holds that one; when another thread got in first, the failed
// exchange puts the current list into seen and the loop builds again from it, so neither change is
// lost.
void ChangeEvent(rt::Ref<GameViewCallback>* field, GameViewCallback* handler, bool add)
{
    System::Object** slot = EventSlot(field);
    System::Object* seen = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    for (;;)
    {
        GameViewCallback* current = static_cast<GameViewCallback*>(seen);
        System::Object* changed = add ? Z::Delegates::Combine(current, handler) : Z::Delegates::Remove(current, handler);
        if (__atomic_compare_exchange_n(slot, &seen, changed, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
            return;
    }
}
}  // namespace

void GameViewEffects::add_PreRender(rt::Ref<GameViewCallback> handler) { ChangeEvent(&PreRender, handler.Get(), true); }
void GameViewEffects::remove_PreRender(rt::Ref<GameViewCallback> handler) { ChangeEvent(&PreRender, handler.Get(), false); }

// Takes the time and the beat length in the same unit and must run before UpdateFrame for the
// frame to show the current beat. Phases are in beats, and a larger phase brings the pulse
// earlier.
void GameViewEffects::ComputeBeatValues(float t, float beat)
{
    m_fPaletteBlendValue = m_fPaletteBlend;
    // Multiplying the width by the rate turns beats into periods. With a beat of 0.5, rate 2 and
    // width 0.25 the period is 0.25 and the pulse lasts half of it, 0.125, which is a quarter of a
    // beat.
    m_fPalettePulseValue = Pulse(t + m_fPalettePhase * beat, beat / m_fPaletteRate, m_fPaletteRate * m_fPaletteWidth) * m_fPalettePulse;
    // The pulse only fills the room between the base and 1. Base 0.4 and pulse 0.5 peak at 0.4 +
    // 0.5 x 0.6 = 0.7, and with both in 0 to 1 the value stays within 1.
    m_fFogValue = m_fFogBase + Pulse(t + m_fFogPhase * beat, beat / m_fFogRate, m_fFogRate * m_fFogWidth) * m_fFogPulse * (1.0f - m_fFogBase);
}

void GameViewEffects::Start()
{
    EnsureResources();
    GameViewShaderIds::Build();
}

// Releases only the targets this instance owns; the palette target and the materials are static
// and may serve other instances. The handler must leave the static camera event, which would
// otherwise keep this object referenced and go on calling it.
void GameViewEffects::OnDestroy()
{
    rt::Ref<Z::RenderTexture>* targets[2] = {&m_hFogTarget, &m_hFogMaskTarget};
    for (rt::Ref<Z::RenderTexture>* t : targets)
    {
        if (!Missing(t->Get()))
            (*t)->Release();
        *t = nullptr;
    }
    SetRegistered(false);
    SetGlobalKeyword(1, false);
}

// The 2D keyword is set before the event fires, so handlers already see it. OnPostRender switches
// it off again, which keeps it from cameras that render afterwards.
void GameViewEffects::OnPreRender()
{
    SetGlobalKeyword(5, m_level2DKeyword);
    if (PreRender != nullptr)
        PreRender->Invoke();
}

void GameViewEffects::OnPostRender() { SetGlobalKeyword(5, false); }

void GameViewEffects::OnCameraPreRender(rt::Ref<Z::Camera>)
{
    const int32_t frame = Z::Time::get_frameCount();
    // The event fires for each camera, but the targets and globals are the same for all of them,
    // so only the first camera of a frame does the work.
    if (frame == m_lastFrame)
        return;
    m_lastFrame = frame;
    // A camera can render before this component's Start has run, and UpdateFrame reads the ids.
    if (GameViewShaderIds::s_hIds == nullptr)
        GameViewShaderIds::Build();
    UpdateFrame();
}
}  // namespace Game

ZERUZ_REGISTER(Game::GameViewEffectResources)
void Game::GameViewEffectResources::rt_Describe(rt::ClassBuilder<GameViewEffectResources>& b)
{
    // Only the static object references are described here; the ids and flags are left out.
    b.StaticField("s_hPaletteTarget", &s_hPaletteTarget, rt::kFieldPrivate)
        .StaticField("s_hPaletteMaterial", &s_hPaletteMaterial, rt::kFieldPrivate)
        .StaticField("s_hBlank", &s_hBlank, rt::kFieldPrivate)
        .StaticField("s_hFogMaterial", &s_hFogMaterial, rt::kFieldPrivate)
        .StaticField("s_hFogMaskMaterial", &s_hFogMaskMaterial, rt::kFieldPrivate);
}

ZERUZ_REGISTER(Game::GameViewShaderIds)
void Game::GameViewShaderIds::rt_Describe(rt::ClassBuilder<GameViewShaderIds>& b)
{
    b.StaticField("s_hIds", &s_hIds, rt::kFieldPrivate).Method<&GameViewShaderIds::Build>("Build").Method<&GameViewShaderIds::Get>("Get");
}

void Game::GameViewEffects::rt_Describe(rt::ClassBuilder<GameViewEffects>& b)
{
    using E = GameViewEffects;
    // Marks run-time state that is neither shown nor saved with the scene. In the chain below, an
    // attribute applies to the field named just before it.
    constexpr uint32_t kHidden = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&E::Ctor>();
    // How the level designer sees the settings: headings, sliders, and the
    // computed values hidden.
    Z::WithTexts(b)
        .Field("m_tintColor", &E::m_tintColor)
        .Field("m_fTintAlpha", &E::m_fTintAlpha)
        .Attribute<Z::HeaderAttribute>("Fog")
        .Field("m_fFogDensity", &E::m_fFogDensity)
        .Field("m_fFogStart", &E::m_fFogStart)
        .Field("m_fFogEnd", &E::m_fFogEnd)
        .Field("m_fFogFalloff", &E::m_fFogFalloff)
        .Field("m_hFogTexture", &E::m_hFogTexture)
        .Field("m_hFogMaskTexture", &E::m_hFogMaskTexture)
        .Field("m_fFogBase", &E::m_fFogBase)
        .Attribute<Z::RangeAttribute>(0.0f, 1.0f)
        .Field("m_fFogPulse", &E::m_fFogPulse)
        .Attribute<Z::RangeAttribute>(0.0f, 1.0f)
        .Field("m_fFogPhase", &E::m_fFogPhase)
        .Field("m_fFogRate", &E::m_fFogRate)
        .Field("m_fFogWidth", &E::m_fFogWidth)
        .Field("m_hPaletteTexture", &E::m_hPaletteTexture)
        .Attribute<Z::HeaderAttribute>("Palette")
        .Field("m_hPaletteTextureB", &E::m_hPaletteTextureB)
        .Field("m_fPaletteBlend", &E::m_fPaletteBlend)
        .Attribute<Z::RangeAttribute>(0.0f, 1.0f)
        .Field("m_hPaletteTextureC", &E::m_hPaletteTextureC)
        .Field("m_fPalettePulse", &E::m_fPalettePulse)
        .Attribute<Z::RangeAttribute>(0.0f, 1.0f)
        .Field("m_fPalettePhase", &E::m_fPalettePhase)
        .Field("m_fPaletteRate", &E::m_fPaletteRate)
        .Field("m_fPaletteWidth", &E::m_fPaletteWidth)
        .Field("m_displaceA", &E::m_displaceA)
        .Attribute<Z::HeaderAttribute>("Gameview Post Effects")
        .Field("m_displaceB", &E::m_displaceB)
        .Field("m_displaceC", &E::m_displaceC)
        .Field("m_fViewScale", &E::m_fViewScale)
        .Attribute<Z::RangeAttribute>(0.0f, 1.0f)
        .Field("m_hOverlayTexture", &E::m_hOverlayTexture)
        .Field("m_fRandomRateA", &E::m_fRandomRateA)
        .Attribute<Z::RangeAttribute>(0.0f, 20.0f)
        .Field("m_fRandomRateB", &E::m_fRandomRateB)
        .Attribute<Z::RangeAttribute>(0.0f, 20.0f)
        // Kept with the scene, out of the designer's sight.
        .Field("m_fPalettePulseValue", &E::m_fPalettePulseValue, rt::kFieldPrivate)
        .Attribute<Z::HideInInspector>()
        .Field("m_fFogValue", &E::m_fFogValue, rt::kFieldPrivate)
        .Attribute<Z::HideInInspector>()
        .Field("m_fPaletteBlendValue", &E::m_fPaletteBlendValue, rt::kFieldPrivate)
        .Attribute<Z::HideInInspector>()
        .Field("m_fogTargetWidth", &E::m_fogTargetWidth)
        .Attribute<Z::HeaderAttribute>("Fog Settings")
        .Field("m_fogTargetHeight", &E::m_fogTargetHeight)
        .Field("m_fogMaskTargetWidth", &E::m_fogMaskTargetWidth)
        .Field("m_fogMaskTargetHeight", &E::m_fogMaskTargetHeight)
        .Field("m_fogVariant", &E::m_fogVariant);
    // The registration flag must not be saved: if it were loaded as true, SetRegistered(true)
    // would return early and the camera handler would not be added. The engine calls messages such
    // as Start and OnPreRender by name, so these strings must stay as they are.
    b.Field("m_hFogTarget", &E::m_hFogTarget, kHidden)
        .Field("m_hFogMaskTarget", &E::m_hFogMaskTarget, kHidden)
        .Field("m_level2DKeyword", &E::m_level2DKeyword, kHidden)
        .Field("PreRender", &E::PreRender, kHidden)
        .Field("m_registered", &E::m_registered, kHidden)
        .Field("m_lastFrame", &E::m_lastFrame, kHidden)
        .Field("m_hCameraHandler", &E::m_hCameraHandler, kHidden)
        .Field("m_updates", &E::m_updates, kHidden)
        .Method<&E::Start>("Start")
        .Method<&E::OnEnable>("OnEnable")
        .Method<&E::OnDisable>("OnDisable")
        .Method<&E::OnDestroy>("OnDestroy")
        .Method<&E::OnPreRender>("OnPreRender")
        .Method<&E::OnPostRender>("OnPostRender")
        .Method<&E::OnCameraPreRender>("OnCameraPreRender")
        .Method<&E::SetLevel2DKeyword>("SetLevel2DKeyword")
        .Method<&E::add_PreRender>("add_PreRender")
        .Method<&E::remove_PreRender>("remove_PreRender");
}

ZERUZ_REGISTER(Game::GameViewEffects)
