// Test scripts of the UI graphics tests: a quad graphic (the base quad,
// through the vertex helper), a rebuild element that records its calls,
// layout elements and controllers that record theirs, and a clip target
// that is not a graphic.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/UITestScripts.h"
#include "ui/Core/Masking.h"
#include "ui/EventSystem/GraphicRaycaster.h"
#include "ui/Layout/LayoutCore.h"

namespace uitest
{
struct QuadGraphic : MaskedGraphic
{
    void Ctor()
    {
        MaskedGraphic::Ctor();
        set_usesLegacyMeshBuild(false);
    }
    ZERUZ_CLASS(QuadGraphic, MaskedGraphic, "Game.dll", "UITest", "QuadGraphic") { b.Ctor<&QuadGraphic::Ctor>(); }
};

// What one recording element does; the element holds only its index.
struct ProbeState
{
    std::string name;
    Ref<ZeruzEngine::Transform> transform;
    bool destroyed = false;
    bool throwInLayout = false;
    std::function<void(RebuildPhase)> during;
};
std::vector<ProbeState>& Probes();

struct RebuildProbe : System::Object, virtual ICanvasRebuildElement
{
    int32_t m_Index;
    void Ctor(int32_t index) { m_Index = index; }
    ProbeState& State() { return Probes().at(static_cast<size_t>(m_Index)); }
    void Rebuild(RebuildPhase phase) override;
    Ref<ZeruzEngine::Transform> get_transform() override { return State().transform; }
    void OnLayoutRebuildDone() override { Record(State().name + ".LayoutDone"); }
    void OnGraphicRebuildDone() override { Record(State().name + ".GraphicDone"); }
    bool IsDestroyed() override { return State().destroyed; }
    static void Record(const std::string& entry);
    ZERUZ_CLASS(RebuildProbe, System::Object, "Game.dll", "UITest", "RebuildProbe") { b.Implements<ICanvasRebuildElement>(); }
};
// A new recording element named `name`.
Ref<RebuildProbe> MakeProbe(const std::string& name, Ref<ZeruzEngine::Transform> transform = nullptr);

struct CountingClipper : System::Object, virtual IRectClipper
{
    int32_t m_Index;
    void Ctor(int32_t index) { m_Index = index; }
    void ApplyClipping() override;
    ZERUZ_CLASS(CountingClipper, System::Object, "Game.dll", "UITest", "CountingClipper") { b.Implements<IRectClipper>(); }
};
// What clipper i does when it runs (after recording "clip<i>").
std::vector<std::function<void()>>& ClipperActions();

struct SizeSource : UIComponentBase, virtual ILayoutSizeSource
{
    float m_Min, m_Preferred, m_Flexible;
    int32_t m_Priority;
    void Ctor() { m_Min = m_Preferred = m_Flexible = -1; }
    void CalculateHorizontalSizes() override { Reached(m_CachedPtr, "CalcH"); }
    void CalculateVerticalSizes() override { Reached(m_CachedPtr, "CalcV"); }
    float get_minWidth() override { return m_Min; }
    float get_preferredWidth() override { return m_Preferred; }
    float get_flexibleWidth() override { return m_Flexible; }
    float get_minHeight() override { return m_Min; }
    float get_preferredHeight() override { return m_Preferred; }
    float get_flexibleHeight() override { return m_Flexible; }
    int32_t get_layoutPriority() override { return m_Priority; }
    ZERUZ_CLASS(SizeSource, UIComponentBase, "Game.dll", "UITest", "SizeSource")
    {
        b.Implements<ILayoutSizeSource>().Ctor<&SizeSource::Ctor>();
    }
};

struct GroupDriver : UIComponentBase, virtual ILayoutGroupDriver, virtual ILayoutSizeSource
{
    void SetLayoutHorizontal() override { Reached(m_CachedPtr, "Group.SetH"); }
    void SetLayoutVertical() override { Reached(m_CachedPtr, "Group.SetV"); }
    void CalculateHorizontalSizes() override { Reached(m_CachedPtr, "Group.CalcH"); }
    void CalculateVerticalSizes() override { Reached(m_CachedPtr, "Group.CalcV"); }
    float get_minWidth() override { return -1; }
    float get_preferredWidth() override { return -1; }
    float get_flexibleWidth() override { return -1; }
    float get_minHeight() override { return -1; }
    float get_preferredHeight() override { return -1; }
    float get_flexibleHeight() override { return -1; }
    int32_t get_layoutPriority() override { return 0; }
    ZERUZ_CLASS(GroupDriver, UIComponentBase, "Game.dll", "UITest", "GroupDriver")
    {
        b.Implements<ILayoutGroupDriver>().Implements<ILayoutSizeSource>();
    }
};

struct SelfDriver : UIComponentBase, virtual ISelfLayoutDriver
{
    void SetLayoutHorizontal() override { Reached(m_CachedPtr, "Self.SetH"); }
    void SetLayoutVertical() override { Reached(m_CachedPtr, "Self.SetV"); }
    ZERUZ_CLASS(SelfDriver, UIComponentBase, "Game.dll", "UITest", "SelfDriver") { b.Implements<ISelfLayoutDriver>(); }
};

// A clip target that is not a graphic: counts its culling updates.
struct PlainClipTarget : UIComponentBase, virtual IClipTarget
{
    int32_t m_Culls;
    int32_t m_Applies;
    bool m_LastValid;
    Rect m_LastRect;
    Ref<ZeruzEngine::GameObject> get_gameObject() override { return Component::get_gameObject(); }
    void RefreshClipParent() override {}
    Ref<RectTransform> get_targetRect() override { return GetComponent<RectTransform>(); }
    void UpdateCulling(Rect, bool) override { ++m_Culls; }
    void ApplyClipRect(Rect r, bool valid) override
    {
        ++m_Applies;
        m_LastRect = r;
        m_LastValid = valid;
    }
    ZERUZ_CLASS(PlainClipTarget, UIComponentBase, "Game.dll", "UITest", "PlainClipTarget") { b.Implements<IClipTarget>(); }
};
}  // namespace uitest
