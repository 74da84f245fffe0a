// The layout package over real canvases: the canvas scaler's scales and
// what it writes to its canvas.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/GraphicTestFixture.h"
#include "ui/Layout/CanvasScaler.h"

namespace uitest
{
namespace
{
using UILayout = UIGraphics;

TEST_F(UILayout, CanvasScalerScalesByScreenOrDpiAndWritesItsCanvasOnlyOnChange)
{
    GameObject* canvasGo = MakeCanvas();
    auto* scaler = Managed<CanvasScaler>(AddScript(*canvasGo, rt::ClassOf<CanvasScaler>()));
    ZE::Canvas* canvas = CanvasOf(canvasGo);

    struct Case
    {
        ScreenMatchMode mode;
        float match;
        float w, h;
        float scale;
    };
    const Case cases[] = {
        {ScreenMatchMode::BlendWidthHeight, 0.5f, 1600, 600, std::sqrt(2.0f)},
        {ScreenMatchMode::BlendWidthHeight, 0, 1600, 600, 2},
        {ScreenMatchMode::BlendWidthHeight, 1, 1600, 600, 1},
        {ScreenMatchMode::BlendWidthHeight, 7, 1600, 600, 1},
        {ScreenMatchMode::BlendWidthHeight, 0.3f, 1600, 1200, 2},
        {ScreenMatchMode::ExpandToFit, 0, 1600, 600, 1},
        {ScreenMatchMode::ShrinkToFill, 0, 1600, 600, 2},
        {static_cast<ScreenMatchMode>(5), 0, 1600, 600, 0},
    };
    for (const Case& c : cases)
    {
        scaler->set_screenMatchMode(c.mode);
        scaler->set_matchWidthOrHeight(c.match);
        EXPECT_NEAR(scaler->ScaleForScreen(ZE::Vector2(c.w, c.h)), c.scale, 1e-5f) << static_cast<int>(c.mode) << " match " << c.match;
    }

    float referencePixelsPerUnit = 0;
    EXPECT_NEAR(scaler->ScaleForDpi(0, &referencePixelsPerUnit), 96.0f / 72.0f, 1e-6f) << "dpi 0 takes the fallback, in points";
    EXPECT_NEAR(referencePixelsPerUnit, 75.0f, 1e-4f);
    scaler->set_physicalUnit(static_cast<PhysicalUnit>(9));
    EXPECT_EQ(scaler->ScaleForDpi(120, &referencePixelsPerUnit), 120.0f) << "an unknown unit is one per inch";

    scaler->set_scaleFactor(0);
    EXPECT_EQ(scaler->get_scaleFactor(), 0.01f);
    scaler->set_defaultSpriteDPI(0);
    EXPECT_EQ(scaler->get_defaultSpriteDPI(), 1.0f);
    scaler->set_referenceResolution(ZE::Vector2(0, -0.000001f));
    EXPECT_EQ(scaler->get_referenceResolution().x, 0.00001f);
    EXPECT_EQ(scaler->get_referenceResolution().y, -0.00001f);

    // Fixed pixel size reaches the canvas on the next frame; disabling
    // returns it to the neutral values.
    scaler->set_scaleFactor(2);
    scaler->set_referencePixelsPerUnit(50);
    Frame();
    EXPECT_EQ(canvas->get_scaleFactor(), 2.0f);
    EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 50.0f);
    canvas->set_scaleFactor(3);
    Frame();
    EXPECT_EQ(canvas->get_scaleFactor(), 3.0f) << "an unchanged scale is not written again";
    scaler->set_enabled(false);
    EXPECT_EQ(canvas->get_scaleFactor(), 1.0f);
    EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f);
}
}  // namespace
}  // namespace uitest
