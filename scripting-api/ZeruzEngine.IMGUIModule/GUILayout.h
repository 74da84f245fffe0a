// Automatic GUI layout: entries and groups measured and placed after the
// Layout event, the per-owner and per-window records the layout calls add
// to, and the layout calls scripts use.
#pragma once
#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"

namespace ZeruzEngine
{
// One size rule of a layout call; the value is a float or an integer by kind.
struct LayoutOption : System::Object
{
    // `kind` is stored as a plain int32_t, so the compiler won't reject a number outside this
    // list. The values also jump from 7 to 13, so they can't serve as dense array indexes.
    enum Kind : int32_t
    {
        kWidth = 0, kHeight = 1, kMinWidth = 2, kMaxWidth = 3, kMinHeight = 4, kMaxHeight = 5,
        kExpandWidth = 6, kExpandHeight = 7, kSpacing = 13
    };
    int32_t kind;
    float floatValue;
    int32_t intValue;
    static rt::Ref<LayoutOption> Width(float w);
    static rt::Ref<LayoutOption> Height(float h);
    static rt::Ref<LayoutOption> ExpandWidth(bool expand);
    static rt::Ref<LayoutOption> ExpandHeight(bool expand);
    // General form that takes both values at once. `kind` decides which of the two a reader looks
    // at.
    static rt::Ref<LayoutOption> Make(int32_t kind, float f, int32_t i);
    ZERUZ_CLASS(LayoutOption, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUILayoutOption")
    {
        // The runtime class is registered as GUILayoutOption, not under its C++ name, so a lookup
        // by name has to use the registered one.
        b.Field("kind", &LayoutOption::kind).Field("floatValue", &LayoutOption::floatValue).Field("intValue", &LayoutOption::intValue);
    }
};
typedef rt::Array<rt::Ref<LayoutOption>> LayoutOptions;

// A node of the layout tree. Width has to be settled before height: WrappedTextEntry derives its
// height from the width it was given, so MeasureWidth and PlaceHorizontal must run before
// MeasureHeight and PlaceVertical.
struct GUILayoutEntry : System::Object
{
    float minWidth, maxWidth, minHeight, maxHeight;
    // Horizontal and vertical placement are separate calls, so the rectangle is complete after
    // both axes have been placed, not before.
    Rect rect;
    int32_t stretchWidth, stretchHeight;
    bool takesMargins;
    rt::Ref<GUIStyle> style;

    static const Rect kPlaceholderRect;
    // Spaces before an entry's debug text; a group raises it for its children.
    static int32_t debugIndent;

    // Four floats in a row: the width pair first, then the height pair, the minimum before the
    // maximum. Swapped arguments still compile, so check the order at each call.
    void Ctor(float minW, float maxW, float minH, float maxH, rt::Ref<GUIStyle> s);
    void Ctor(float minW, float maxW, float minH, float maxH, rt::Ref<GUIStyle> s, LayoutOptions* options);
    // Virtual because a group answers from margins it stores itself. Code that needs an entry's
    // margins should call these rather than read the style.
    virtual int32_t leftMargin();
    virtual int32_t rightMargin();
    virtual int32_t topMargin();
    virtual int32_t bottomMargin();
    // Both measuring steps are empty here, so a plain entry keeps the size range it already has.
    // Groups and wrapped text override them.
    virtual void MeasureWidth() {}
    virtual void MeasureHeight() {}
    virtual void PlaceHorizontal(float x, float width);
    virtual void PlaceVertical(float y, float height);
    virtual void AdoptStyle(rt::Ref<GUIStyle> s);
    virtual void AdoptOptions(LayoutOptions* options);
    // Goes through the virtual AdoptStyle, so a group takes a new style by its own override.
    // Assigning the field directly would skip that.
    void set_style(rt::Ref<GUIStyle> s) { AdoptStyle(s); }
    // Adds up the virtual getters, so a group with own margins of 4 on the left and 6 on the right
    // reports 10.
    int32_t get_horizontalMargins() { return leftMargin() + rightMargin(); }
    int32_t get_verticalMargins() { return topMargin() + bottomMargin(); }
    // One line: style name, class, placed edges and size ranges, "+" on an
    // axis that stretches.
    virtual rt::Ref<System::String> ToString();
    ZERUZ_CLASS(GUILayoutEntry, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUILayoutEntry")
    {
        b.Field("minWidth", &GUILayoutEntry::minWidth)
            .Field("maxWidth", &GUILayoutEntry::maxWidth)
            .Field("minHeight", &GUILayoutEntry::minHeight)
            .Field("maxHeight", &GUILayoutEntry::maxHeight)
            .Field("rect", &GUILayoutEntry::rect)
            .Field("stretchWidth", &GUILayoutEntry::stretchWidth)
            .Field("stretchHeight", &GUILayoutEntry::stretchHeight)
            .Field("takesMargins", &GUILayoutEntry::takesMargins)
            .Field("style", &GUILayoutEntry::style);
    }
};

// An entry that holds entries. Groups can therefore nest, and a parent measures and places a child
// group through the same virtual calls it uses for a leaf.
struct GUILayoutGroup : GUILayoutEntry
{
    // References keep the children alive as long as the list holds them. AddEntry appends, so the
    // list order is the order of the layout calls.
    rt::Ref<System::Collections::Generic::List<rt::Ref<GUILayoutEntry>>> entries;
    bool vertical;
    bool originAtZero;
    float spacing;
    bool uniformSize;
    bool isWindowRoot;
    int32_t windowId;
    // Position in `entries` for reading the children back in order. RewindCursor sets it to 0,
    // which has to happen before a new pass reads them, or that pass would carry on where the last
    // one stopped.
    int32_t cursor;
    int32_t stretchSumX, stretchSumY;
    bool heightOptionGiven, widthOptionGiven;
    // Kept apart from the inherited minWidth to maxHeight, so the range of the children and the
    // range of the group itself can differ.
    float childrenMinWidth, childrenMaxWidth, childrenMinHeight, childrenMaxHeight;
    // Returned by the four margin overrides below. Changing the style's margins has no effect on
    // the group until these fields are updated too.
    int32_t ownLeftMargin, ownRightMargin, ownTopMargin, ownBottomMargin;

    void Ctor();
    int32_t leftMargin() override { return ownLeftMargin; }
    int32_t rightMargin() override { return ownRightMargin; }
    int32_t topMargin() override { return ownTopMargin; }
    int32_t bottomMargin() override { return ownBottomMargin; }
    void AdoptStyle(rt::Ref<GUIStyle> s) override;
    void AdoptOptions(LayoutOptions* options) override;
    void MeasureWidth() override;
    void MeasureHeight() override;
    void PlaceHorizontal(float x, float width) override;
    void PlaceVertical(float y, float height) override;
    // Its own line and its children's below it, indented four more.
    rt::Ref<System::String> ToString() override;

    int32_t Count() { return entries->get_Count(); }
    // Returns a borrowed pointer. The list owns the entry, so the pointer must not be kept past
    // the entry's removal. An index outside the list raises an error, as with any managed List.
    GUILayoutEntry* At(int32_t i) { return entries->get_Item(i).Get(); }
    void AddEntry(rt::Ref<GUILayoutEntry> e) { entries->Add(e); }
    GUILayoutEntry* NextEntry();
    Rect LastPlacedRect();
    void RewindCursor() { cursor = 0; }
    ZERUZ_CLASS(GUILayoutGroup, GUILayoutEntry, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUILayoutGroup")
    {
        // The stretch sums, option flags, children's ranges and own margins are not registered, so
        // they can't be reached by field name through the runtime class. The constructor is
        // registered because CreateGroupOfType starts from nothing but a class.
        b.Field("entries", &GUILayoutGroup::entries)
            .Field("vertical", &GUILayoutGroup::vertical)
            .Field("originAtZero", &GUILayoutGroup::originAtZero)
            .Field("spacing", &GUILayoutGroup::spacing)
            .Field("uniformSize", &GUILayoutGroup::uniformSize)
            .Field("isWindowRoot", &GUILayoutGroup::isWindowRoot)
            .Field("windowId", &GUILayoutGroup::windowId)
            .Field("cursor", &GUILayoutGroup::cursor)
            .Ctor<&GUILayoutGroup::Ctor>();
    }

private:
    // One axis of the measuring and placing: widths with left and right,
    // or heights with top and bottom.
    void Measure(bool horizontalAxis);
    // `at` and `length` mean x and width when `horizontalAxis` is true, and y and height when it
    // is false.
    void Place(bool horizontalAxis, float at, float length);
};

// A layout group that may be smaller than its content, with room for the
// scroll view's bars.
struct GUIScrollGroup : GUILayoutGroup
{
    // The content's own range. It needs separate fields because the inherited range describes the
    // scroll view, which may be smaller than what it shows.
    float contentMinWidth, contentMaxWidth, contentMinHeight, contentMaxHeight;
    float viewWidth, viewHeight;
    bool scrollsHorizontally, scrollsVertically;
    bool showsHorizontalBar, showsVerticalBar;
    rt::Ref<GUIStyle> horizontalBarStyle, verticalBarStyle;

    void Ctor();
    void MeasureWidth() override;
    void MeasureHeight() override;
    void PlaceHorizontal(float x, float width) override;
    void PlaceVertical(float y, float height) override;
    ZERUZ_CLASS(GUIScrollGroup, GUILayoutGroup, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUIScrollGroup")
    {
        // A derived class registers its own plain constructor, so that BeginGroup can be handed
        // this class and still get a fully built scroll group.
        b.Field("viewWidth", &GUIScrollGroup::viewWidth)
            .Field("viewHeight", &GUIScrollGroup::viewHeight)
            .Field("showsHorizontalBar", &GUIScrollGroup::showsHorizontalBar)
            .Field("showsVerticalBar", &GUIScrollGroup::showsVerticalBar)
            .Ctor<&GUIScrollGroup::Ctor>();
    }
};

// The entry of content whose height follows the width it is given.
struct WrappedTextEntry : GUILayoutEntry
{
    // Kept because the height can't be worked out when the entry is made: the text has to be
    // measured again once the width is known.
    rt::Ref<GUIContent> content;
    float fixedMinHeight, fixedMaxHeight;
    // The style comes before the content here, the reverse of GetRect and the GUILayout calls.
    void Ctor(rt::Ref<GUIStyle> s, rt::Ref<GUIContent> c, LayoutOptions* options);
    void MeasureWidth() override;
    void MeasureHeight() override;
    ZERUZ_CLASS(WrappedTextEntry, GUILayoutEntry, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUIWordWrapSizer")
    {
        b.Field("content", &WrappedTextEntry::content)
            .Field("fixedMinHeight", &WrappedTextEntry::fixedMinHeight)
            .Field("fixedMaxHeight", &WrappedTextEntry::fixedMaxHeight);
    }
};

// Everything one owner or one window needs for its layout: the tree, the groups still open and the
// groups placed apart from it.
struct LayoutRecord : System::Object
{
    rt::Ref<GUILayoutGroup> root;
    // Begin and End calls have to pair up, since a group left open would receive the entries of
    // whatever is laid out next.
    rt::Ref<System::Collections::Generic::List<rt::Ref<GUILayoutGroup>>> groupStack;
    rt::Ref<GUILayoutGroup> freeGroups;
    void Ctor();
    ZERUZ_CLASS(LayoutRecord, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "LayoutCache")
    {
        b.Field("root", &LayoutRecord::root).Field("groupStack", &LayoutRecord::groupStack).Field("freeGroups", &LayoutRecord::freeGroups);
    }
};

struct GUILayoutUtilityCalls
{
    // `isWindow` tells which kind of id is passed, so an owner and a window that happen to share a
    // number keep separate records.
    static rt::Ref<LayoutRecord> SelectLayoutRecord(int32_t id, bool isWindow);
    static void BeginOwnerLayout(int32_t instanceID);
    static void BeginWindowLayout(int32_t windowID, rt::Ref<GUIStyle> style, LayoutOptions* options);
    // `groupClass` lets the caller choose the kind of group, for example GUIScrollGroup for a
    // scroll view. The matching EndGroup needs no class.
    static rt::Ref<GUILayoutGroup> BeginGroup(rt::Ref<GUIStyle> style, LayoutOptions* options, rt::RuntimeClass* groupClass);
    static rt::Ref<GUILayoutGroup> BeginAreaGroup(rt::Ref<GUIStyle> style, rt::RuntimeClass* groupClass);
    // A new group of `groupClass`, made by its plain constructor; an
    // argument error for a class that is no layout group.
    static rt::Ref<GUILayoutGroup> CreateGroupOfType(rt::RuntimeClass* groupClass);
    static void EndGroup();
    // Two ways to ask for room: this one starts from content and its style, the next from an
    // explicit size range.
    static Rect GetRect(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions* options);
    static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, rt::Ref<GUIStyle> style, LayoutOptions* options);
    static Rect GetLastRect();
    static void LayoutAll();
    static void LayoutToScreen();
    static void LayoutFreeGroups(GUILayoutGroup* holder);
    static void LayoutOneGroup(GUILayoutGroup* group);
    // Returns a borrowed pointer to the selected record. Fetch it again after SelectLayoutRecord,
    // which may have switched to another one.
    static LayoutRecord* Current();
    static rt::Ref<GUIStyle> SpacerStyle();
    // The screen in GUI points, a seam for tests.
    static float (*s_ScreenWidth)();
    static float (*s_ScreenHeight)();
};

// What a layout window hands the engine as its function: the script's
// window function run inside the window's own layout tree.
struct WindowLayoutClosure : System::Object
{
    // The closure holds references to the function, options and style, so they live at least as
    // long as the closure does.
    rt::Ref<WindowFunction> function;
    Rect screenRect;
    rt::Ref<LayoutOptions> options;
    rt::Ref<GUIStyle> style;
    void DoWindow(int32_t id);
    // Static with a plain object parameter, so it fits a function pointer. The object passed in
    // has to be a WindowLayoutClosure, since its DoWindow does the work.
    static void Run(System::Object* closure, int32_t id);
    ZERUZ_CLASS(WindowLayoutClosure, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "WindowLayoutClosure")
    {
        b.Field("function", &WindowLayoutClosure::function)
            .Field("screenRect", &WindowLayoutClosure::screenRect)
            .Field("options", &WindowLayoutClosure::options)
            .Field("style", &WindowLayoutClosure::style);
    }
};

// The calls scripts use. `options` may be left out wherever it defaults to null, which stands for
// no size rules. Each Begin call needs its own End call, and nested ones must close in reverse
// order.
struct GUILayout
{
    // A window that its layout sizes, in the skin's window style.
    static Rect Window(int32_t id, Rect screenRect, rt::Ref<WindowFunction> function, rt::Ref<System::String> text, LayoutOptions* options = nullptr);
    static void Label(rt::Ref<System::String> text, LayoutOptions* options = nullptr);
    static void Label(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions* options = nullptr);
    static bool Button(rt::Ref<System::String> text, LayoutOptions* options = nullptr);
    static bool Button(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions* options = nullptr);
    // Returns the new state and leaves the argument untouched, so the caller has to store the
    // result.
    static bool Toggle(bool value, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions* options = nullptr);
    static void FlexibleSpace();
    static void BeginHorizontal(LayoutOptions* options = nullptr);
    static void BeginHorizontal(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions* options = nullptr);
    static void EndHorizontal();
    static void BeginVertical(LayoutOptions* options = nullptr);
    static void BeginVertical(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, LayoutOptions* options = nullptr);
    static void EndVertical();
    // The caller gives the rectangle, so unlike a horizontal or vertical group the area is not
    // sized by its surroundings.
    static void BeginArea(Rect screenRect);
    static void BeginArea(Rect screenRect, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style);
    static void EndArea();
    // The caller keeps the scroll position: pass in the last returned value and store the new one,
    // or the view won't stay scrolled.
    static Vector2 BeginScrollView(Vector2 scrollPosition, LayoutOptions* options = nullptr);
    static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   rt::Ref<GUIStyle> horizontalScrollbar, rt::Ref<GUIStyle> verticalScrollbar, rt::Ref<GUIStyle> background,
                                   LayoutOptions* options = nullptr);
    // Pass false to leave wheel events to an enclosing scroll view.
    static void EndScrollView(bool handleScrollWheel = true);
};

// Nearest whole number, halves to the even neighbour.
float RoundHalfEven(float v);
}  // namespace ZeruzEngine
