// The canvas scaler: every frame it gives its root canvas a scale factor
// and reference pixels per unit from a fixed scale, the screen size against
// a reference resolution, or the screen's dots per inch in a physical unit.
//
// Thread rule: main thread.
#pragma once
#include "scripting-api/ZeruzEngine.UIModule/UIModule.h"
#include "ui/Core/CanvasUpdate.h"
#include "ui/EventSystem/UIComponentBase.h"

namespace ZeruzUI
{
enum class CanvasScaleMode : int32_t
{
    FixedPixelSize = 0,
    ScaleWithScreen = 1,
    FixedPhysicalSize = 2,
};
enum class ScreenMatchMode : int32_t
{
    BlendWidthHeight = 0,
    ExpandToFit = 1,
    ShrinkToFill = 2,
};
enum class PhysicalUnit : int32_t
{
    Centimeters = 0,
    Millimeters = 1,
    Inches = 2,
    Points = 3,
    Picas = 4,
};

struct CanvasScaler : UIComponentBase
{
    int32_t m_ScaleMode;
    float m_ReferencePixelsPerUnit;
    float m_ScaleFactor;
    ZeruzEngine::Vector2 m_ReferenceResolution;
    int32_t m_ScreenMatchMode;
    float m_MatchWidthOrHeight;
    int32_t m_PhysicalUnit;
    float m_FallbackScreenDPI;
    float m_DefaultSpriteDPI;
    float m_DynamicPixelsPerUnit;
    Ref<ZeruzEngine::Canvas> m_Canvas;
    float m_PrevScaleFactor;
    float m_PrevReferencePixelsPerUnit;

    void Ctor();
    CanvasScaleMode get_uiScaleMode() { return static_cast<CanvasScaleMode>(m_ScaleMode); }
    void set_uiScaleMode(CanvasScaleMode value) { m_ScaleMode = static_cast<int32_t>(value); }
    float get_referencePixelsPerUnit() { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { m_ReferencePixelsPerUnit = value; }
    float get_scaleFactor() { return m_ScaleFactor; }
    void set_scaleFactor(float value) { m_ScaleFactor = value > 0.01f ? value : 0.01f; }
    ZeruzEngine::Vector2 get_referenceResolution() { return m_ReferenceResolution; }
    void set_referenceResolution(ZeruzEngine::Vector2 value);
    ScreenMatchMode get_screenMatchMode() { return static_cast<ScreenMatchMode>(m_ScreenMatchMode); }
    void set_screenMatchMode(ScreenMatchMode value) { m_ScreenMatchMode = static_cast<int32_t>(value); }
    float get_matchWidthOrHeight() { return m_MatchWidthOrHeight; }
    void set_matchWidthOrHeight(float value) { m_MatchWidthOrHeight = value; }
    PhysicalUnit get_physicalUnit() { return static_cast<PhysicalUnit>(m_PhysicalUnit); }
    void set_physicalUnit(PhysicalUnit value) { m_PhysicalUnit = static_cast<int32_t>(value); }
    float get_fallbackScreenDPI() { return m_FallbackScreenDPI; }
    void set_fallbackScreenDPI(float value) { m_FallbackScreenDPI = value; }
    float get_defaultSpriteDPI() { return m_DefaultSpriteDPI; }
    void set_defaultSpriteDPI(float value) { m_DefaultSpriteDPI = value > 1.0f ? value : 1.0f; }
    float get_dynamicPixelsPerUnit() { return m_DynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { m_DynamicPixelsPerUnit = value; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() { Handle(); }
    virtual void Handle();
    virtual void HandleWorldCanvas();
    virtual void HandleFixedPixelSize();
    virtual void HandleScaleWithScreen();
    virtual void HandleFixedPhysicalSize();
    // The scale for a screen of this size in the current match mode.
    float ScaleForScreen(ZeruzEngine::Vector2 screenSize);
    // The scale for this many dots per inch (0: the fallback); the
    // reference pixels per unit that goes with it.
    float ScaleForDpi(float dpi, float* referencePixelsPerUnit);
    void SetScaleFactor(float value);
    void SetReferencePixelsPerUnit(float value);

    ZERUZ_CLASS(CanvasScaler, UIComponentBase, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "CanvasScaler");
};
}  // namespace ZeruzUI
