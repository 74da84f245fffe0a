// The layout core: the interfaces that tie layout elements (which report
// sizes) to layout controllers (which set rectangles), the size queries
// that pick one value by priority, and the rebuilder that finds a layout
// root when something changes and runs the passes over its subtree in the
// rebuild registry's Layout phase.
//
// Thread rule: main thread.
#pragma once
#include "ui/Core/CanvasUpdate.h"

namespace ZeruzUI
{
struct ILayoutSizeSource
{
    virtual ~ILayoutSizeSource() {}
    virtual void CalculateHorizontalSizes() = 0;
    virtual void CalculateVerticalSizes() = 0;
    virtual float get_minWidth() = 0;
    virtual float get_preferredWidth() = 0;
    virtual float get_flexibleWidth() = 0;
    virtual float get_minHeight() = 0;
    virtual float get_preferredHeight() = 0;
    virtual float get_flexibleHeight() = 0;
    virtual int32_t get_layoutPriority() = 0;
    ZERUZ_INTERFACE(ILayoutSizeSource, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ILayoutSizeSource")
    {
        b.Method<&ILayoutSizeSource::CalculateHorizontalSizes>("CalculateHorizontalSizes")
            .Method<&ILayoutSizeSource::CalculateVerticalSizes>("CalculateVerticalSizes")
            .Method<&ILayoutSizeSource::get_minWidth>("get_minWidth")
            .Method<&ILayoutSizeSource::get_preferredWidth>("get_preferredWidth")
            .Method<&ILayoutSizeSource::get_flexibleWidth>("get_flexibleWidth")
            .Method<&ILayoutSizeSource::get_minHeight>("get_minHeight")
            .Method<&ILayoutSizeSource::get_preferredHeight>("get_preferredHeight")
            .Method<&ILayoutSizeSource::get_flexibleHeight>("get_flexibleHeight")
            .Method<&ILayoutSizeSource::get_layoutPriority>("get_layoutPriority");
    }
};

struct ILayoutDriver
{
    virtual ~ILayoutDriver() {}
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
    ZERUZ_INTERFACE(ILayoutDriver, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ILayoutDriver")
    {
        b.Method<&ILayoutDriver::SetLayoutHorizontal>("SetLayoutHorizontal").Method<&ILayoutDriver::SetLayoutVertical>("SetLayoutVertical");
    }
};

// A controller that places its children.
struct ILayoutGroupDriver : virtual ILayoutDriver
{
    ZERUZ_INTERFACE(ILayoutGroupDriver, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ILayoutGroupDriver") { b.Implements<ILayoutDriver>(); }
};

// A controller that sizes its own rectangle.
struct ISelfLayoutDriver : virtual ILayoutDriver
{
    ZERUZ_INTERFACE(ISelfLayoutDriver, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ISelfLayoutDriver") { b.Implements<ILayoutDriver>(); }
};

struct ILayoutIgnoreFlag
{
    virtual ~ILayoutIgnoreFlag() {}
    virtual bool get_ignoreLayout() = 0;
    ZERUZ_INTERFACE(ILayoutIgnoreFlag, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "ILayoutIgnoreFlag") { b.Method<&ILayoutIgnoreFlag::get_ignoreLayout>("get_ignoreLayout"); }
};

typedef float (*LayoutProperty)(ILayoutSizeSource* element);

struct LayoutQueries
{
    static float GetMinSize(Ref<RectTransform> rect, int32_t axis) { return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect); }
    static float GetPreferredSize(Ref<RectTransform> rect, int32_t axis) { return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect); }
    static float GetFlexibleSize(Ref<RectTransform> rect, int32_t axis) { return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect); }
    static float GetMinWidth(Ref<RectTransform> rect);
    static float GetMinHeight(Ref<RectTransform> rect);
    static float GetPreferredWidth(Ref<RectTransform> rect);
    static float GetPreferredHeight(Ref<RectTransform> rect);
    static float GetFlexibleWidth(Ref<RectTransform> rect);
    static float GetFlexibleHeight(Ref<RectTransform> rect);
    // The value of the highest priority that has one (largest among equal
    // priorities); source receives the element that supplied it.
    static float GetLayoutProperty(Ref<RectTransform> rect, LayoutProperty property, float defaultValue, ILayoutSizeSource** source = nullptr);
    // The minimum, preferred and flexible sizes along the axis, as the three
    // queries above give them, from one look at the object's components.
    static void GetSizes(Ref<RectTransform> rect, int32_t axis, float* min, float* preferred, float* flexible);
};

struct LayoutRootRebuilder : System::Object, virtual ICanvasRebuildElement
{
    Ref<RectTransform> m_Root;
    int32_t m_CachedHashCode;

    void Ctor() {}
    void Initialize(Ref<RectTransform> root);
    void Clear();
    static void MarkLayoutRootDirty(Ref<RectTransform> rect);
    static void RebuildLayoutNow(Ref<RectTransform> root);
    static bool HasActiveController(Ref<RectTransform> rect);
    static void QueueLayoutRoot(Ref<RectTransform> root);
    static void OnDrivenPropertiesReapply(Ref<RectTransform> driven) { MarkLayoutRootDirty(driven); }
    // Subscribes to the driven-properties event (once).
    static void EnsureSubscribed();

    void Rebuild(RebuildPhase phase) override;
    Ref<Transform> get_transform() override { return m_Root; }
    bool IsDestroyed() override { return m_Root.IsNull(); }
    void OnLayoutRebuildDone() override;
    void OnGraphicRebuildDone() override {}
    Ref<System::String> ToString();
    Ref<System::String> GetRebuildText() override { return ToString(); }
    int32_t GetHashCode() const override { return m_CachedHashCode; }
    bool Equals(const System::Object* other) const override
    {
        auto* o = dynamic_cast<const LayoutRootRebuilder*>(other);
        return o != nullptr && o->m_CachedHashCode == m_CachedHashCode;
    }

    ZERUZ_CLASS(LayoutRootRebuilder, System::Object, ZERUZ_UI_ASSEMBLY, ZERUZ_UI_NS, "LayoutRootRebuilder")
    {
        b.Implements<ICanvasRebuildElement>()
            .Field("m_Root", &LayoutRootRebuilder::m_Root, rt::kFieldPrivate)
            .Field("m_CachedHashCode", &LayoutRootRebuilder::m_CachedHashCode, rt::kFieldPrivate)
            .Ctor<&LayoutRootRebuilder::Ctor>();
    }
};
}  // namespace ZeruzUI
