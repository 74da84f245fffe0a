/*
 * Works out a scale factor and a reference pixels per unit for a root canvas and passes them on
 * when they change. OnEnable finds the canvas and runs Handle, which Update repeats every frame.
 * Handle picks one handler by render mode and scale mode, and each handler ends in SetScaleFactor
 * and SetReferencePixelsPerUnit. Those two share the m_Prev fields, which hold the last values
 * sent, so an unchanged result costs the canvas nothing. OnDisable sends the neutral values 1 and
 * 100 through the same path.
 */
#include "ui/Layout/CanvasScaler.h"

#include <cmath>

#include "scripting-api/ZeruzEngine.CoreModule/Application/Display.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/FieldTexts.h"

namespace ZeruzUI
{
using ZeruzEngine::Vector2;

void CanvasScaler::Ctor()
{
    m_ScaleMode = static_cast<int32_t>(CanvasScaleMode::FixedPixelSize);
    m_ReferencePixelsPerUnit = 100;
    m_ScaleFactor = 1;
    m_ReferenceResolution = Vector2(800, 600);
    m_ScreenMatchMode = static_cast<int32_t>(ScreenMatchMode::BlendWidthHeight);
    // 0 follows the width alone in the blend mode, 1 the height alone.
    m_MatchWidthOrHeight = 0;
    m_PhysicalUnit = static_cast<int32_t>(PhysicalUnit::Points);
    m_FallbackScreenDPI = 96;
    m_DefaultSpriteDPI = 96;
    m_DynamicPixelsPerUnit = 1;
    // The two m_Prev fields start at the values taken as the canvas's own before the first push,
    // so a first result of 1 or 100 is not sent. Keep them equal to what OnDisable restores.
    m_PrevScaleFactor = 1;
    m_PrevReferencePixelsPerUnit = 100;
}

void CanvasScaler::set_referenceResolution(Vector2 value)
{
    // A zero component would divide the screen by nothing.
    constexpr float kLeast = 0.00001f;
    // Moves a near-zero component out to the limit and keeps its sign: 0 becomes 0.00001,
    // -0.000001 becomes -0.00001, and 800 passes unchanged.
    auto keep = [](float v) { return v > -kLeast && v < kLeast ? (v >= 0 ? kLeast : -kLeast) : v; };
    m_ReferenceResolution = Vector2(keep(value.x), keep(value.y));
}

void CanvasScaler::OnEnable()
{
    // Must come before Handle, which works on the cached canvas. With no Canvas on the object,
    // m_Canvas is null and both setters do nothing.
    m_Canvas = GetComponent<ZeruzEngine::Canvas>();
    // Applies the scale at once instead of leaving the canvas unscaled until the next Update.
    Handle();
}

void CanvasScaler::OnDisable()
{
    // Going through the setters also resets the m_Prev fields, so after a later OnEnable the
    // comparison still matches what the canvas holds.
    SetScaleFactor(1);
    SetReferencePixelsPerUnit(100);
}

void CanvasScaler::Handle()
{
    // A nested canvas is left alone; just the root canvas is scaled.
    if (m_Canvas.IsNull() || !m_Canvas->get_isRootCanvas())
        return;
    // Tested before the scale mode, so m_ScaleMode has no effect on a world canvas.
    if (m_Canvas->get_renderMode() == ZeruzEngine::RenderMode::World)
    {
        HandleWorldCanvas();
        return;
    }
    switch (static_cast<CanvasScaleMode>(m_ScaleMode))
    {
        case CanvasScaleMode::FixedPixelSize: HandleFixedPixelSize(); break;
        case CanvasScaleMode::ScaleWithScreen: HandleScaleWithScreen(); break;
        case CanvasScaleMode::FixedPhysicalSize: HandleFixedPhysicalSize(); break;
        // A stored number outside the enum leaves the canvas with the last values sent.
        default: break;
    }
}

void CanvasScaler::HandleWorldCanvas()
{
    // Screen size and dots per inch play no part here; m_DynamicPixelsPerUnit takes the place of
    // the scale factor.
    SetScaleFactor(m_DynamicPixelsPerUnit);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleFixedPixelSize()
{
    SetScaleFactor(m_ScaleFactor);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

float CanvasScaler::ScaleForScreen(Vector2 s)
{
    const Vector2 r = m_ReferenceResolution;
    switch (static_cast<ScreenMatchMode>(m_ScreenMatchMode))
    {
        case ScreenMatchMode::BlendWidthHeight:
        {
            // Blending the logarithms makes doubling and halving cancel out. With reference
            // 800x600, screen 1600x300 and match 0.5, w is 1 and h is -1, so the scale is 2^0 = 1;
            // averaging the ratios 2 and 0.5 would give 1.25.
            const float w = std::log2(s.x / r.x), h = std::log2(s.y / r.y);
            // Clamped here because set_matchWidthOrHeight stores its argument unchecked.
            const float match = m_MatchWidthOrHeight < 0 ? 0 : (m_MatchWidthOrHeight > 1 ? 1 : m_MatchWidthOrHeight);
            return std::pow(2.0f, w + (h - w) * match);
        }
        // The smaller ratio keeps the whole reference area in view. For 1600x900 against 800x600
        // the ratios are 2 and 1.5; dividing the screen by 1.5 gives about 1067x600, no less than
        // the reference on either axis.
        case ScreenMatchMode::ExpandToFit: return std::fmin(s.x / r.x, s.y / r.y);
        // The larger ratio does the opposite: the same screen divided by 2 gives 800x450, no more
        // than the reference on either axis.
        case ScreenMatchMode::ShrinkToFill: return std::fmax(s.x / r.x, s.y / r.y);
        default: return 0;
    }
}

void CanvasScaler::HandleScaleWithScreen()
{
    Vector2 s(static_cast<float>(ZeruzEngine::Screen::get_width()), static_cast<float>(ZeruzEngine::Screen::get_height()));
    const int32_t display = m_Canvas->get_targetDisplay();
    if (display > 0)
    {
        Ref<rt::Array<Ref<ZeruzEngine::Display>>> displays = ZeruzEngine::Display::get_displays();
        // Without a matching entry in the array, the size read from Screen above stays in use.
        if (displays.Get() != nullptr && display < displays->get_Length())
        {
            Ref<ZeruzEngine::Display> d = displays->data()[display];
            s = Vector2(static_cast<float>(d->get_renderingWidth()), static_cast<float>(d->get_renderingHeight()));
        }
    }
    SetScaleFactor(ScaleForScreen(s));
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

// Traced with the Ctor defaults at 96 dots per inch: points give 72 units per inch, so the scale
// is 96 / 72 = 1.33 and the reference pixels per unit is 100 * 72 / 96 = 75.
float CanvasScaler::ScaleForDpi(float dpi, float* referencePixelsPerUnit)
{
    if (dpi == 0)
        dpi = m_FallbackScreenDPI;
    // Also the result for an unlisted unit, which therefore behaves like inches.
    float unitsPerInch = 1;
    switch (static_cast<PhysicalUnit>(m_PhysicalUnit))
    {
        case PhysicalUnit::Centimeters: unitsPerInch = 2.54f; break;
        case PhysicalUnit::Millimeters: unitsPerInch = 25.4f; break;
        case PhysicalUnit::Inches: unitsPerInch = 1; break;
        case PhysicalUnit::Points: unitsPerInch = 72; break;
        case PhysicalUnit::Picas: unitsPerInch = 6; break;
        default: break;
    }
    *referencePixelsPerUnit = m_ReferencePixelsPerUnit * unitsPerInch / m_DefaultSpriteDPI;
    return dpi / unitsPerInch;
}

void CanvasScaler::HandleFixedPhysicalSize()
{
    float referencePixelsPerUnit = 0;
    const float scale = ScaleForDpi(ZeruzEngine::Screen::get_dpi(), &referencePixelsPerUnit);
    SetScaleFactor(scale);
    SetReferencePixelsPerUnit(referencePixelsPerUnit);
}

void CanvasScaler::SetScaleFactor(float value)
{
    // The handlers run every frame, so an equal value stops here. A scale set on the canvas by
    // other code is not noticed until the computed value changes. The null test is needed as well
    // because OnDisable calls this without passing through Handle.
    if (value == m_PrevScaleFactor || m_Canvas.IsNull())
        return;
    m_Canvas->set_scaleFactor(value);
    // Recorded after the canvas has been given the value, so m_Prev does not claim something that
    // was not sent.
    m_PrevScaleFactor = value;
}

void CanvasScaler::SetReferencePixelsPerUnit(float value)
{
    if (value == m_PrevReferencePixelsPerUnit || m_Canvas.IsNull())
        return;
    m_Canvas->set_referencePixelsPerUnit(value);
    m_PrevReferencePixelsPerUnit = value;
}

void CanvasScaler::rt_Describe(rt::ClassBuilder<CanvasScaler>& b)
{
    // The inspector's tooltips follow the settings they explain.
    ZeruzEngine::WithTexts(b)
        .Field("m_ScaleMode", &CanvasScaler::m_ScaleMode, rt::kFieldPrivate)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::TooltipAttribute>("Determines how UI elements in the Canvas are scaled.")
        .Field("m_ReferencePixelsPerUnit", &CanvasScaler::m_ReferencePixelsPerUnit, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::TooltipAttribute>("If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI.")
        .Field("m_ScaleFactor", &CanvasScaler::m_ScaleFactor, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::TooltipAttribute>("Scales all UI elements in the Canvas by this factor.")
        .Field("m_ReferenceResolution", &CanvasScaler::m_ReferenceResolution, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::TooltipAttribute>("The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, and if it's smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode.")
        .Field("m_ScreenMatchMode", &CanvasScaler::m_ScreenMatchMode, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::TooltipAttribute>("A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the reference resolution.")
        .Field("m_MatchWidthOrHeight", &CanvasScaler::m_MatchWidthOrHeight, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::TooltipAttribute>("Determines if the scaling is using the width or height as reference, or a mix in between.")
        .Field("m_PhysicalUnit", &CanvasScaler::m_PhysicalUnit, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::TooltipAttribute>("The physical unit to specify positions and sizes in.")
        .Field("m_FallbackScreenDPI", &CanvasScaler::m_FallbackScreenDPI, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::TooltipAttribute>("The DPI to assume if the screen DPI is not known.")
        .Field("m_DefaultSpriteDPI", &CanvasScaler::m_DefaultSpriteDPI, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::TooltipAttribute>("The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference Pixels Per Unit' setting.")
        .Field("m_DynamicPixelsPerUnit", &CanvasScaler::m_DynamicPixelsPerUnit, rt::kFieldFamily)
        .Attribute<ZeruzEngine::SerializeField>()
        .Attribute<ZeruzEngine::TooltipAttribute>("The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text.");
    // These three are run-time state, found again on enable or rebuilt from the settings, so they
    // are not serialized and carry no tooltip. Update is registered by name here because
    // UIComponentBase does not declare it.
    b.Field("m_Canvas", &CanvasScaler::m_Canvas, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_PrevScaleFactor", &CanvasScaler::m_PrevScaleFactor, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_PrevReferencePixelsPerUnit", &CanvasScaler::m_PrevReferencePixelsPerUnit, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Ctor<&CanvasScaler::Ctor>()
        .Method<&CanvasScaler::Update>("Update");
}
}  // namespace ZeruzUI

ZERUZ_REGISTER(ZeruzUI::CanvasScaler)
