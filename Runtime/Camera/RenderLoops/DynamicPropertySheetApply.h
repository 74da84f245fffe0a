// Hands a batch's per-draw values to the device and empties the sheet for
// the next batch.  A sheet with neither properties nor dynamic entries is not
// sent: an empty apply would still cost the device a state pass.
#pragma once
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// True when the sheet went to the device.
inline bool ApplyDynamicPropertySheet(GfxDevice& device, DynamicPropertySheet& sheet)
{
    if (sheet.GetPropertyCount() == 0 && !sheet.HasDynamicEntries())
        return false;
    // The device reads the groups only.
    sheet.MergePending();
    device.ApplyShaderProperties(sheet);
    sheet.ClearAll();
    return true;
}
