// The managed GUI classes' side of the immediate-mode GUI's internal calls:
// each class declares the native calls it makes, one wrapper per call that
// finds the engine's function by name on first use and forwards its
// arguments.  Events, styles and style states own a native record
// (m_Ptr).  The classes' script-facing members build on these wrappers.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

#define ZERUZ_IMGUI_MODULE "ZeruzEngine.IMGUIModule.dll"

namespace ZeruzEngine
{
struct Event : System::Object
{
    void* m_Ptr;
    int32_t get_rawType();
    void get_mousePosition_Injected(Vector2* ret);
    void get_delta_Injected(Vector2* ret);
    int32_t get_modifiers();
    int32_t get_character();
    int32_t get_keyCode();
    void set_displayIndex(int32_t value);
    int32_t get_type();
    void* get_commandName();
    void Internal_Use();
    static void* Internal_Create(int32_t displayIndex);
    static void Internal_Destroy(void* ptr);
    int32_t GetTypeForControl(int32_t controlID);
    static int32_t PopEvent(void* outEvent);
    static void Internal_SetNativeEvent(void* ptr);

    // Event type codes and modifier bits of the engine's input records.
    enum
    {
        kMouseDown = 0, kMouseUp = 1, kMouseMove = 2, kMouseDrag = 3, kKeyDown = 4, kKeyUp = 5, kScrollWheel = 6,
        kRepaint = 7, kLayout = 8, kIgnore = 11, kUsed = 12, kValidateCommand = 13, kExecuteCommand = 14,
        kContextMenu = 16, kMouseEnter = 20, kMouseLeave = 21
    };
    static const int32_t kCapsLock = 32;

    // A script's own event over a new record for that display; the
    // finalizer destroys the record once.
    static rt::Ref<Event> Make(int32_t displayIndex = 0);
    ~Event();
    static rt::Ref<Event> get_current();
    static void set_current(rt::Ref<Event> value);
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);
    bool get_isKey();
    bool get_isMouse();
    Vector2 get_mousePosition();
    void Use();
    int32_t GetHashCode() const override;
    bool Equals(const System::Object* other) const override;
    rt::Ref<System::String> ToString();

    static rt::Ref<Event> s_Current;
    static rt::Ref<Event> s_MasterEvent;

    ZERUZ_CLASS(Event, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "Event")
    {
        b.Field("m_Ptr", &Event::m_Ptr, rt::kFieldPrivate)
            .Finalizer()
            .Method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent")
            .Method<&Event::get_current>("get_current")
            .Method<&Event::Use>("Use")
            .Method<&Event::GetHashCode>("GetHashCode")
            .Method<&Event::Equals>("Equals")
            .Method<&Event::ToString>("ToString");
    }
};

struct GUIStyleState : System::Object
{
    void* m_Ptr;
    static void* Init();
    void Cleanup();
    void set_background(void* value);
    void get_textColor_Injected(Color* ret);
    void set_textColor_Injected(Color* value);
    ZERUZ_CLASS(GUIStyleState, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUIStyleState")
    {
        b.Field("m_Ptr", &GUIStyleState::m_Ptr, rt::kFieldPrivate);
    }
};

struct GUIStyle : System::Object
{
    void* m_Ptr;
    void* Internal_Create();
    void* Internal_Copy(void* other);
    static void Internal_Destroy(void* ptr);
    void* get_name();
    void set_name(void* value);
    void* get_font();
    void set_font(void* value);
    int32_t get_imagePosition();
    int32_t get_alignment();
    void set_alignment(int32_t value);
    int32_t get_wordWrap();
    void set_wordWrap(int32_t value);
    float get_fixedWidth();
    float get_fixedHeight();
    void set_fixedHeight(float value);
    int32_t get_stretchWidth();
    void set_stretchWidth(int32_t value);
    int32_t get_stretchHeight();
    void set_stretchHeight(int32_t value);
    int32_t get_fontSize();
    void set_fontSize(int32_t value);
    int32_t get_fontStyle();
    void set_fontStyle(int32_t value);
    void* GetStyleStatePtr(int32_t index);
    void* GetRectOffsetPtr(int32_t index);
    void AssignRectOffset(int32_t index, void* source);
    void Internal_Draw_Injected(Rect* position, void* content, int32_t isHover, int32_t isActive, int32_t on, int32_t hasKeyboardFocus);
    void Internal_Draw2_Injected(Rect* position, void* content, int32_t controlID, int32_t on);
    void Internal_CalcSizeWithConstraints_Injected(void* content, Vector2* constraints, Vector2* ret);
    float Internal_CalcHeight(void* content, float width);
    void Internal_CalcMinMaxWidth_Injected(void* content, float* minWidth, float* maxWidth);
    static void SetMouseTooltip_Injected(void* tooltip, Rect* screenRect);
    static void SetDefaultFont(void* font);

    // A style over a new native record (the wrappers above take a record
    // set by hand); `none` is the shared empty style.
    static rt::Ref<GUIStyle> Make();
    // The shared styles (0 the empty, 1 the error and 2 the spacer style),
    // made on first use.  They go before the scripting domain does, which
    // finalizes them, so a domain started again makes its own.
    static rt::Ref<GUIStyle> MakeForProcess(int slot);
    static rt::Ref<GUIStyle> s_ProcessStyles[3];
    static rt::Ref<GUIStyle> get_none();
    // One of the native offsets (0 border, 1 margin, 2 padding, 3 overflow).
    struct Sides
    {
        int32_t left, right, top, bottom;
    };
    Sides Offset(int32_t index);
    bool HeightDependsOnWidth() { return get_fixedHeight() == 0 && get_wordWrap() != 0 && get_imagePosition() != 2; }
    void Draw(Rect position, System::Object* content, int32_t controlID, bool on);
    void Draw(Rect position, System::Object* content, bool hover, bool active, bool on, bool keyboardFocus);
    // The managed constructor (what the engine runs on a style it creates,
    // such as a style field read from a file): a new native record.  C++
    // callers use Make.
    void ConstructWithRecord() { m_Ptr = Internal_Create(); }
    // Collected: the record goes with the style.
    ~GUIStyle();
    ZERUZ_CLASS(GUIStyle, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUIStyle")
    {
        b.Field("m_Ptr", &GUIStyle::m_Ptr, rt::kFieldPrivate).Ctor<&GUIStyle::ConstructWithRecord>().Finalizer();
    }
};

// What a control shows; GUI calls fill the shared temporary contents
// instead of allocating one per call.
struct GUIContent : System::Object
{
    rt::Ref<System::String> m_Text;
    rt::Ref<ZeruzEngine::Texture> m_Image;
    rt::Ref<System::String> m_Tooltip;

    void Ctor();
    void Ctor(rt::Ref<System::String> text);
    void Ctor(rt::Ref<System::String> text, rt::Ref<ZeruzEngine::Texture> image, rt::Ref<System::String> tooltip);
    static rt::Ref<GUIContent> get_none();
    static rt::Ref<GUIContent> TempText(rt::Ref<System::String> text);
    static rt::Ref<GUIContent> TempImage(rt::Ref<ZeruzEngine::Texture> image);
    // The shared content for a text with an image; the end of a pass takes
    // both out again.
    static rt::Ref<GUIContent> get_tempTextImage();
    static void ClearTempContents();
    ZERUZ_CLASS(GUIContent, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUIContent")
    {
        b.Field("m_Text", &GUIContent::m_Text, rt::kFieldPrivate)
            .Field("m_Image", &GUIContent::m_Image, rt::kFieldPrivate)
            .Field("m_Tooltip", &GUIContent::m_Tooltip, rt::kFieldPrivate)
            .Ctor<static_cast<void (GUIContent::*)()>(&GUIContent::Ctor)>();
    }
};

// The text-editing record the engine looks up by name; only its
// construction is used here.
struct TextEditor : System::Object
{
    rt::Ref<System::Object> keyboardOnScreen;
    int32_t controlID;
    rt::Ref<GUIStyle> style;
    bool multiline;
    bool hasHorizontalCursorPos;
    bool isPasswordField;
    Vector2 scrollOffset;
    rt::Ref<GUIContent> m_Content;
    int32_t m_CursorIndex;
    int32_t m_SelectIndex;
    bool m_RevealCursor;
    int32_t m_iAltCursorPos;
    void Ctor();
    ZERUZ_CLASS(TextEditor, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "TextEditor")
    {
        b.Field("keyboardOnScreen", &TextEditor::keyboardOnScreen, rt::kFieldPublic)
            .Field("controlID", &TextEditor::controlID, rt::kFieldPublic)
            .Field("style", &TextEditor::style, rt::kFieldPublic)
            .Field("multiline", &TextEditor::multiline, rt::kFieldPublic)
            .Field("hasHorizontalCursorPos", &TextEditor::hasHorizontalCursorPos, rt::kFieldPublic)
            .Field("isPasswordField", &TextEditor::isPasswordField, rt::kFieldPublic)
            .Field("scrollOffset", &TextEditor::scrollOffset, rt::kFieldPublic)
            .Field("m_Content", &TextEditor::m_Content, rt::kFieldPrivate)
            .Field("m_CursorIndex", &TextEditor::m_CursorIndex, rt::kFieldPrivate)
            .Field("m_SelectIndex", &TextEditor::m_SelectIndex, rt::kFieldPrivate)
            .Field("m_RevealCursor", &TextEditor::m_RevealCursor, rt::kFieldPrivate)
            .Field("m_iAltCursorPos", &TextEditor::m_iAltCursorPos, rt::kFieldPrivate)
            .Ctor<static_cast<void (TextEditor::*)()>(&TextEditor::Ctor)>();
    }
};

// Values that stay with a skin and are serialized with it; nothing here
// reads them.
struct GUISkinSettings : System::Object
{
    bool m_DoubleClickSelectsWord;
    bool m_TripleClickSelectsLine;
    Color m_CursorColor;
    float m_CursorFlashSpeed;
    Color m_SelectionColor;
    void Ctor();
    ZERUZ_CLASS(GUISkinSettings, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUISkinSettings")
    {
        b.Field("m_DoubleClickSelectsWord", &GUISkinSettings::m_DoubleClickSelectsWord, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("m_TripleClickSelectsLine", &GUISkinSettings::m_TripleClickSelectsLine, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("m_CursorColor", &GUISkinSettings::m_CursorColor, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("m_CursorFlashSpeed", &GUISkinSettings::m_CursorFlashSpeed, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("m_SelectionColor", &GUISkinSettings::m_SelectionColor, rt::kFieldPrivate).Attribute<SerializeField>()
            .Ctor<static_cast<void (GUISkinSettings::*)()>(&GUISkinSettings::Ctor)>()
            .Flags(rt::kClassSerializable);
    }
};

// An asset of twenty built-in styles and further custom ones, looked up by
// name ignoring case.
struct GUISkin : ScriptableObject
{
    rt::Ref<ZeruzEngine::Object> font;
    rt::Ref<GUIStyle> style1;
    rt::Ref<GUIStyle> button;
    rt::Ref<GUIStyle> style3;
    rt::Ref<GUIStyle> label;
    rt::Ref<GUIStyle> style5;
    rt::Ref<GUIStyle> style6;
    rt::Ref<GUIStyle> window;
    rt::Ref<GUIStyle> style8;
    rt::Ref<GUIStyle> style9;
    rt::Ref<GUIStyle> style10;
    rt::Ref<GUIStyle> style11;
    rt::Ref<GUIStyle> horizontalScrollbar;
    rt::Ref<GUIStyle> style13;
    rt::Ref<GUIStyle> style14;
    rt::Ref<GUIStyle> style15;
    rt::Ref<GUIStyle> verticalScrollbar;
    rt::Ref<GUIStyle> style17;
    rt::Ref<GUIStyle> style18;
    rt::Ref<GUIStyle> style19;
    rt::Ref<GUIStyle> scrollView;
    rt::Ref<rt::Array<rt::Ref<GUIStyle>>> customStyles;
    rt::Ref<GUISkinSettings> m_Settings;
    // Styles by name, keys folded to lower case so that lookups ignore
    // case; absent until first built.
    rt::Ref<System::Collections::Generic::Dictionary<rt::Ref<System::String>, rt::Ref<GUIStyle>>> m_Styles;

    // A new skin: its settings, and one empty custom slot.
    void Ctor();
    rt::Ref<GUISkinSettings> get_settings() { return m_Settings; }
    static const int kBuiltinCount = 20;
    static const char* const kBuiltinNames[kBuiltinCount];
    rt::Ref<GUIStyle>* Builtins() { return &style1; }
    // Every built-in slot a fresh style and one empty custom slot: a new skin.
    void FillEmptySlots();
    // The engine's enable notification: the table is built from the
    // loaded styles.
    void OnEnable() { Apply(); }
    // Builds the table again; callers that change the styles call it.
    void Apply();
    void BuildStyleCache();
    // Returned for names that are not in the table; made on first use.
    static rt::Ref<GUIStyle> get_errorStyle();
    rt::Ref<GUIStyle> FindStyle(rt::Ref<System::String> name);
    rt::Ref<GUIStyle> GetStyle(rt::Ref<System::String> name);
    void MakeCurrent();
    static rt::Ref<GUISkin> s_Current;
    // Called, when set, each time a skin is made current.
    static void (*skinChanged)();
    ZERUZ_CLASS(GUISkin, ScriptableObject, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUISkin")
    {
        b.Field("font", &GUISkin::font, rt::kFieldPublic)
            .Field("style1", &GUISkin::style1, rt::kFieldPublic)
            .Field("button", &GUISkin::button, rt::kFieldPublic)
            .Field("style3", &GUISkin::style3, rt::kFieldPublic)
            .Field("label", &GUISkin::label, rt::kFieldPublic)
            .Field("style5", &GUISkin::style5, rt::kFieldPublic)
            .Field("style6", &GUISkin::style6, rt::kFieldPublic)
            .Field("window", &GUISkin::window, rt::kFieldPublic)
            .Field("style8", &GUISkin::style8, rt::kFieldPublic)
            .Field("style9", &GUISkin::style9, rt::kFieldPublic)
            .Field("style10", &GUISkin::style10, rt::kFieldPublic)
            .Field("style11", &GUISkin::style11, rt::kFieldPublic)
            .Field("horizontalScrollbar", &GUISkin::horizontalScrollbar, rt::kFieldPublic)
            .Field("style13", &GUISkin::style13, rt::kFieldPublic)
            .Field("style14", &GUISkin::style14, rt::kFieldPublic)
            .Field("style15", &GUISkin::style15, rt::kFieldPublic)
            .Field("verticalScrollbar", &GUISkin::verticalScrollbar, rt::kFieldPublic)
            .Field("style17", &GUISkin::style17, rt::kFieldPublic)
            .Field("style18", &GUISkin::style18, rt::kFieldPublic)
            .Field("style19", &GUISkin::style19, rt::kFieldPublic)
            .Field("scrollView", &GUISkin::scrollView, rt::kFieldPublic)
            .Field("customStyles", &GUISkin::customStyles, rt::kFieldPublic)
            .Field("m_Settings", &GUISkin::m_Settings, rt::kFieldPrivate).Attribute<SerializeField>()
            .Field("m_Styles", &GUISkin::m_Styles, rt::kFieldPrivate | rt::kFieldNotSerialized)
            .Ctor<static_cast<void (GUISkin::*)()>(&GUISkin::Ctor)>()
            .Method<&GUISkin::OnEnable>("OnEnable")
            .Method<&GUISkin::Apply>("Apply")
            .Method<&GUISkin::get_errorStyle>("get_errorStyle")
            .Method<&GUISkin::FindStyle>("FindStyle")
            .Method<&GUISkin::GetStyle>("GetStyle")
            .Method<&GUISkin::MakeCurrent>("MakeCurrent");
    }
};

// The pass-ending exception: the engine swallows it, where any other
// exception from GUI code is reported.
struct ExitPassException : System::Exception
{
    ZERUZ_CLASS(ExitPassException, System::Exception, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "ExitPassException") {}
};

// The display mask of an "OnGUI" method.
struct GUITargetAttribute : System::Attribute
{
    int32_t targetDisplays;
    // Without a mask the method shows on every display.
    void Ctor() { targetDisplays = -1; }
    void Ctor(int32_t displays) { targetDisplays = displays; }
    static int32_t GetGUITargetAttrValue(rt::Ref<System::Object> klass, rt::Ref<System::String> method);
    ZERUZ_CLASS(GUITargetAttribute, System::Attribute, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUITargetAttribute")
    {
        b.Field("targetDisplays", &GUITargetAttribute::targetDisplays, rt::kFieldPublic)
            .Method<&GUITargetAttribute::GetGUITargetAttrValue>("GetGUITargetAttrValue");
    }
};

// A slider control's drag, kept under its control id.
struct SliderState : System::Object
{
    float dragStartPos;
    float dragStartValue;
    bool isDragging;
    ZERUZ_CLASS(SliderState, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "SliderState")
    {
        b.Field("dragStartPos", &SliderState::dragStartPos)
            .Field("dragStartValue", &SliderState::dragStartValue)
            .Field("isDragging", &SliderState::isDragging);
    }
};

// A scroll view control's rectangles and offset, kept under its control id.
struct ScrollViewState : System::Object
{
    Rect position;
    Rect visibleRect;
    Rect viewRect;
    Vector2 scrollPosition;
    bool applyScroll;
    ZERUZ_CLASS(ScrollViewState, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "ScrollViewState")
    {
        b.Field("position", &ScrollViewState::position)
            .Field("visibleRect", &ScrollViewState::visibleRect)
            .Field("viewRect", &ScrollViewState::viewRect)
            .Field("scrollPosition", &ScrollViewState::scrollPosition)
            .Field("applyScroll", &ScrollViewState::applyScroll);
    }
};

// The slider engine of one call: the track, thumb and value it works on.
struct SliderHandler
{
    Rect position;
    float currentValue, size, start, end;
    rt::Ref<struct GUIStyle> slider, thumb;
    bool horizontal;
    int32_t id;

    float Process();

private:
    bool IsEmptyRange() const { return start == end; }
    float LowestValue() const { return start < end ? start : end; }
    float HighestValue() const { return (start > end ? start : end) - size; }
    float ClampValue(float v) const;
    float PointerOffset() const;
    float ThumbLength() const;
    float PixelsPerUnit() const;
    Rect ThumbRect() const;
    Rect ThumbHitRect() const;
    int32_t TrackSideOfPointer() const;
    bool PagesOnTrackClick() const;
    float PagedValue() const;
    float ValueAtPointer() const;
    void BeginDrag(float v);
};

// A window's function: the script's code run with the window's id, either
// a plain function or a method bound to its object.
struct WindowFunction : System::Object
{
    void (*m_Function)(int32_t id);
    rt::Ref<System::Object> m_Target;
    void (*m_Method)(System::Object* target, int32_t id);
    void Invoke(int32_t id);
    ZERUZ_CLASS(WindowFunction, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "WindowFunction") {}
};

struct GUI : System::Object
{
    static rt::Ref<GUISkin> s_Skin;
    static const int32_t kBoxHint, kButtonHint, kRepeatButtonHint, kToggleHint, kGroupHint, kSliderHint, kScrollViewHint;

    static rt::Ref<GUISkin> get_skin();
    static void set_skin(rt::Ref<GUISkin> value);
    static Color get_color();
    static void set_color(Color value);
    static Matrix4x4 get_matrix();
    static void set_matrix(Matrix4x4 value);
    static void Label(Rect position, rt::Ref<System::String> text);
    static void Label(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style);
    static void Box(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style);
    static bool Button(Rect position, rt::Ref<System::String> text);
    static bool Button(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style);
    static bool Toggle(Rect position, bool value, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style);
    static bool RepeatButton(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, int32_t focus, Rect position);
    // How DrawTexture fits an image into its rectangle.
    enum ScaleMode : int32_t
    {
        ScaleStretch = 0,
        ScaleCrop = 1,
        ScaleFit = 2,
    };
    static void DrawTexture(Rect position, rt::Ref<ZeruzEngine::Texture> image, int32_t scaleMode = ScaleStretch, bool alphaBlend = true,
                            float imageAspect = 0);
    static void DrawTexture(Rect position, rt::Ref<ZeruzEngine::Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect,
                            Color color, Vector4 borderWidths, Vector4 borderRadiuses);
    static void BeginGroup(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, Vector2 scrollOffset = Vector2(0, 0));
    static void EndGroup();
    static Rect Window(int32_t id, Rect clientRect, rt::Ref<WindowFunction> function, rt::Ref<GUIContent> title, rt::Ref<GUIStyle> style);
    // The window call; forceRect keeps the window at the given size through
    // its layout (plain windows) or lets the layout size it (layout windows).
    static Rect DoWindow(int32_t id, Rect clientRect, rt::Ref<WindowFunction> function, rt::Ref<GUIContent> title, rt::Ref<GUIStyle> style,
                         bool forceRect);
    static void CallWindowDelegate(rt::Ref<System::Object> function, int32_t id, int32_t instanceID, rt::Ref<System::Object> skin,
                                   int32_t forceRect, float width, float height, rt::Ref<System::Object> style);
    static float Slider(Rect position, float value, float size, float start, float end, rt::Ref<GUIStyle> slider,
                        rt::Ref<GUIStyle> thumb, bool horizontal, int32_t id);
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, rt::Ref<GUIStyle> style);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, rt::Ref<GUIStyle> style);
    static float Scrollbar(Rect position, float value, float size, float first, float second, rt::Ref<GUIStyle> track,
                           rt::Ref<GUIStyle> thumb, rt::Ref<GUIStyle> firstButton, rt::Ref<GUIStyle> secondButton, bool horizontal);
    static bool ScrollbarStepButton(int32_t scrollbarID, Rect position, rt::Ref<GUIStyle> style);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   rt::Ref<GUIStyle> horizontalScrollbar, rt::Ref<GUIStyle> verticalScrollbar, rt::Ref<GUIStyle> background);
    static void EndScrollView(bool handleScrollWheel = true);
    // Shared by every scrollbar and slider: the held step button's
    // scrollbar, the side a held track click started on, and when a held
    // button or click repeats next (milliseconds of the GUI clock).
    static int32_t s_ScrollControlId;
    static int32_t s_TrackClickSide;
    static double s_NextScrollStepTime;
    // The GUI clock in milliseconds: a monotonic clock unless replaced.
    static double (*s_Now)();
    static const char* const kThumbSuffix;
    static const char* const kFirstButtonSuffixes[2];
    static const char* const kSecondButtonSuffixes[2];
    // The shared press-and-release logic of buttons and toggles.
    static bool ClickControl(int32_t id, bool on, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, Rect position);

    static void get_color_Injected(Color* ret);
    static void set_color_Injected(Color* value);
    static void set_contentColor_Injected(Color* value);
    static void set_changed(int32_t value);
    static int32_t get_enabled();
    static void set_enabled(int32_t value);
    static int32_t get_usePageScrollbars();
    static void* get_blendMaterial();
    static void* get_blitMaterial();
    static void* get_roundedRectMaterial();
    static void GrabMouseControl(int32_t id);
    static void ReleaseMouseControl();
    static int32_t HasMouseControl(int32_t id);
    static void InternalRepaintEditorWindow();
    static void Internal_DoWindow_Injected(int32_t id, int32_t instanceID, Rect* clientRect, void* function, void* title, void* style, void* skin, int32_t forceRectOnLayout, Rect* ret);
    ZERUZ_CLASS(GUI, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUI")
    {
        b.Method<&GUI::CallWindowDelegate>("CallWindowDelegate");
    }
};

struct GUIClip : System::Object
{
    static void get_visibleRect_Injected(Rect* ret);
    static void Internal_Push_Injected(Rect* screenRect, Vector2* scrollOffset, Vector2* renderOffset, int32_t resetOffset);
    static void Internal_Pop();
    static void Unclip_Vector2_Injected(Vector2* position, Vector2* ret);
    static void GetMatrix_Injected(Matrix4x4* ret);
    static void SetMatrix_Injected(Matrix4x4* value);
    ZERUZ_CLASS(GUIClip, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUIClip") {}
};

struct GUILayoutUtility : System::Object
{
    static void Internal_GetWindowRect_Injected(int32_t windowID, Rect* ret);
    static void Internal_MoveWindow_Injected(int32_t windowID, Rect* r);
    ZERUZ_CLASS(GUILayoutUtility, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUILayoutUtility") {}
};

struct GUIUtility : System::Object
{
    static float get_pixelsPerPoint();
    static int32_t get_guiDepth();
    static void set_mouseUsed(int32_t value);
    static void* get_systemCopyBuffer();
    static void set_systemCopyBuffer(void* value);
    static int32_t GetControlID_Injected(int32_t hint, int32_t focus, Rect* rect);
    static int32_t Internal_GetHotControl();
    static void Internal_SetHotControl(int32_t value);
    static int32_t Internal_GetKeyboardControl();
    static void* Internal_GetDefaultSkin(int32_t skinMode);
    static void Internal_ExitGUI();

    static int32_t s_SkinMode;
    static int32_t s_OwnerInstanceID;
    static bool s_ExitingPass;
    // Installed by another module; while absent the hooks stay inert.
    static void (*onTakeCapture)();
    static void (*onRemoveCapture)();
    static bool (*eventProcessor)(int32_t instanceID, void* nativeEvent);
    static bool (*containerExceptionHandler)(System::Exception* exception);
    static void (*onGUIChanged)();

    static void EnsureInsideOnGUI();
    static rt::Ref<GUISkin> FetchDefaultSkin();
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t layoutMode);
    static void ResetPassState();
    static void EndGUI(int32_t layoutMode);
    static bool EndGUIFromException(rt::Ref<System::Object> exception);
    static bool EndContainerGUIFromException(rt::Ref<System::Object> exception);
    static bool IsExitPassException(System::Object* exception);
    static bool ProcessEvent(int32_t instanceID, int64_t nativeEvent);
    static void MarkGUIChanged();
    static void TakeCapture();
    static void RemoveCapture();
    static int32_t GetControlID(int32_t hint, int32_t focus, Rect rect = Rect(0, 0, 0, 0));
    // The per-control state object of exactly that class under the id; any
    // other object there is replaced by a new one.
    static System::Object* GetControlStateObject(rt::RuntimeClass* type, int32_t controlID);
    template<class T>
    static T* GetControlStateObject(int32_t controlID)
    {
        return static_cast<T*>(GetControlStateObject(rt::ClassOf<T>(), controlID));
    }
    // Turns the GUI matrix by `angle` degrees about a point in GUI points.
    static void RotateAroundPoint(float angle, Vector2 pivot);
    static int32_t get_hotControl() { return Internal_GetHotControl(); }
    static void set_hotControl(int32_t id) { Internal_SetHotControl(id); }
    static int32_t get_keyboardControl() { return Internal_GetKeyboardControl(); }
    ZERUZ_CLASS(GUIUtility, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUIUtility")
    {
        b.Method<&GUIUtility::BeginGUI>("BeginGUI")
            .Method<&GUIUtility::EndGUI>("EndGUI")
            .Method<&GUIUtility::EndGUIFromException>("EndGUIFromException")
            .Method<&GUIUtility::EndContainerGUIFromException>("EndContainerGUIFromException")
            .Method<&GUIUtility::ProcessEvent>("ProcessEvent")
            .Method<&GUIUtility::MarkGUIChanged>("MarkGUIChanged")
            .Method<&GUIUtility::TakeCapture>("TakeCapture")
            .Method<&GUIUtility::RemoveCapture>("RemoveCapture");
    }
};

}  // namespace ZeruzEngine
