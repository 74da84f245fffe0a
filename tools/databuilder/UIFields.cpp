/*
 * Applies text fields to UI objects. ApplyUIField finds the object's kind by dynamic_cast and
 * hands the key and values to that kind's branch. There a field is stored only when the key
 * matches, the text parses in full and the value is in range; otherwise control falls through to a
 * final false.
 */
#include "tools/databuilder/UIFields.h"

#include <cstdlib>

#include "Runtime/Camera/Camera.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
// The text must be used up to its end, so "1.5x" fails. out is overwritten even then, which is why
// callers parse into a local and copy it to the object only on success.
bool UIParseFloat(const std::vector<std::string>& values, float& out)
{
    if (values.size() != 1)
        return false;
    char* end = nullptr;
    out = std::strtof(values[0].c_str(), &end);
    return end != values[0].c_str() && *end == '\0';
}

// Base 10 only: "0x10" stops at the x and fails.
bool UIParseInt(const std::vector<std::string>& values, long long& out)
{
    if (values.size() != 1)
        return false;
    char* end = nullptr;
    out = std::strtoll(values[0].c_str(), &end, 10);
    return end != values[0].c_str() && *end == '\0';
}

// Accepts exactly "0" or "1"; words such as "true" are refused, and out is left alone on failure.
bool UIParseBool(const std::vector<std::string>& values, bool& out)
{
    if (values.size() != 1 || (values[0] != "0" && values[0] != "1"))
        return false;
    out = values[0] == "1";
    return true;
}

// Canvas: enabled, rendermode 0..2, planedistance, pixelperfect,
// receivesevents, overridesorting, overridepixelperfect, bucketsize,
// channels FLAGS, sortinglayer ID, sortingorder N, targetdisplay 0..7.
bool ApplyCanvasField(UI::Canvas& c, const std::string& key, const std::vector<std::string>& values)
{
    long long n = 0;
    float f = 0;
    bool b = false;
    // The comma makes the result true whatever was stored. Returning the assignment itself would
    // report failure whenever the value was 0 or false.
    if (key == "enabled" && UIParseBool(values, b))
        return c.SetEnabledFlagFromData(b), true;
    if (key == "rendermode" && UIParseInt(values, n) && n >= 0 && n <= 2)
        return c.m_RenderMode = static_cast<int32_t>(n), true;
    if (key == "planedistance" && UIParseFloat(values, f))
        return c.m_PlaneDistance = f, true;
    if (key == "pixelperfect" && UIParseBool(values, b))
        return c.m_PixelPerfect = b, true;
    if (key == "receivesevents" && UIParseBool(values, b))
        return c.m_ReceivesEvents = b, true;
    if (key == "overridesorting" && UIParseBool(values, b))
        return c.m_OverrideSorting = b, true;
    if (key == "overridepixelperfect" && UIParseBool(values, b))
        return c.m_OverridePixelPerfect = b, true;
    // A "nan" gets through strtof but fails both comparisons, so it is not stored.
    if (key == "bucketsize" && UIParseFloat(values, f) && f >= 0.0f && f <= 1.0f)
        return c.m_SortingBucketNormalizedSize = f, true;
    // 0x1F is the low five bits, so 31 passes and 32 is refused.
    if (key == "channels" && UIParseInt(values, n) && n >= 0 && n <= 0x1F)
        return c.m_AdditionalShaderChannelsFlag = static_cast<int32_t>(n), true;
    if (key == "sortinglayer" && UIParseInt(values, n))
        return c.m_SortingLayerID = static_cast<int32_t>(n), true;
    // The range is that of int16_t, checked while the number is still wide, so the cast cannot
    // wrap: 40000 is refused instead of turning negative.
    if (key == "sortingorder" && UIParseInt(values, n) && n >= -32768 && n <= 32767)
        return c.m_SortingOrder = static_cast<int16_t>(n), true;
    if (key == "targetdisplay" && UIParseInt(values, n) && n >= 0 && n <= 7)
        return c.m_TargetDisplay = static_cast<int8_t>(n), true;
    return false;
}

// CanvasGroup: enabled, alpha 0..1, interactable, blocksraycasts, ignoreparentgroups.
bool ApplyCanvasGroupField(UI::CanvasGroup& g, const std::string& key, const std::vector<std::string>& values)
{
    float f = 0;
    bool b = false;
    if (key == "enabled" && UIParseBool(values, b))
        return g.SetEnabledFlagFromData(b), true;
    if (key == "alpha" && UIParseFloat(values, f) && f >= 0.0f && f <= 1.0f)
        return g.m_Alpha = f, true;
    if (key == "interactable" && UIParseBool(values, b))
        return g.m_Interactable = b, true;
    if (key == "blocksraycasts" && UIParseBool(values, b))
        return g.m_BlocksRaycasts = b, true;
    if (key == "ignoreparentgroups" && UIParseBool(values, b))
        return g.m_IgnoreParentGroups = b, true;
    return false;
}
} // namespace

bool IsUIObject(Object& object)
{
    return dynamic_cast<UI::Canvas*>(&object) != nullptr || dynamic_cast<UI::CanvasGroup*>(&object) != nullptr ||
           dynamic_cast<UI::CanvasRenderer*>(&object) != nullptr;
}

bool ApplyUIField(Object& object, const std::string& key, const std::vector<std::string>& values)
{
    // The first matching kind gives the final answer; a key that a canvas does not know is not
    // tried on the other kinds.
    if (UI::Canvas* c = dynamic_cast<UI::Canvas*>(&object))
        return ApplyCanvasField(*c, key, values);
    if (UI::CanvasGroup* g = dynamic_cast<UI::CanvasGroup*>(&object))
        return ApplyCanvasGroupField(*g, key, values);
    // CanvasRenderer: culltransparentmesh 0/1.
    if (UI::CanvasRenderer* r = dynamic_cast<UI::CanvasRenderer*>(&object))
    {
        bool b = false;
        if (key == "culltransparentmesh" && UIParseBool(values, b))
            return r->m_CullTransparentMesh = b, true;
    }
    return false;
}

// Both kinds are checked before anything is written, so a false result leaves the canvas
// unchanged. The camera is kept by instance ID, not by pointer.
bool SetCanvasCameraReference(Object& canvas, Object& camera)
{
    UI::Canvas* c = dynamic_cast<UI::Canvas*>(&canvas);
    if (c == nullptr || dynamic_cast<Camera*>(&camera) == nullptr)
        return false;
    c->m_Camera.m_InstanceID = camera.GetInstanceID();
    return true;
}

void RegisterUIBuilderClasses() { UI::RegisterUIClasses(); }
