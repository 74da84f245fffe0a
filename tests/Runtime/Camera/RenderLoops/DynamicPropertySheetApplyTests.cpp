/*
 * Counts calls on a null device to check that applying a property sheet sends it only when it
 * holds something, and leaves it empty afterwards.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/DynamicPropertySheetApply.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

namespace
{
FastPropertyName ApplyTestName(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

constexpr int kApplyShaderPropertiesSlot = 59;
} // namespace

TEST(DynamicPropertySheetApply, EmptySheetNeverReachesTheDevice)
{
    GfxDeviceNull device;
    DynamicPropertySheet sheet;
    EXPECT_FALSE(ApplyDynamicPropertySheet(device, sheet));
    EXPECT_EQ(device.GetCallCount(kApplyShaderPropertiesSlot), 0u);

    // Plain properties alone, then dynamic entries alone, each go once and
    // leave the sheet empty, so a second apply sends nothing.
    sheet.SetFloat(ApplyTestName("_Fade"), 0, 0.5f);
    EXPECT_TRUE(ApplyDynamicPropertySheet(device, sheet));
    EXPECT_EQ(device.GetCallCount(kApplyShaderPropertiesSlot), 1u);
    EXPECT_EQ(sheet.GetPropertyCount(), 0);

    // The float is already gone from the sheet, so this entry alone must cause the second call.
    const int offset = sheet.AddPendingProperty(ApplyTestName("_ObjectColor"), kShaderPropVector, 1);
    ASSERT_GE(offset, 0);
    EXPECT_TRUE(ApplyDynamicPropertySheet(device, sheet));
    EXPECT_EQ(device.GetCallCount(kApplyShaderPropertiesSlot), 2u);
    EXPECT_FALSE(sheet.HasDynamicEntries());

    // The count accumulates over the whole test: 0 after the empty apply, 1 after the float, 2
    // after the vector, and still 2 once this apply finds nothing.
    EXPECT_FALSE(ApplyDynamicPropertySheet(device, sheet));
    EXPECT_EQ(device.GetCallCount(kApplyShaderPropertiesSlot), 2u);
}
