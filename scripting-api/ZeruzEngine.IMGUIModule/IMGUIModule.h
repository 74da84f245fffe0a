// The managed GUI classes' side of the immediate-mode GUI's internal calls:
// each class declares the native calls it makes, one wrapper per call that
// finds the engine's function by name on first use and forwards its
// arguments.  Events, styles and style states own a native record
// (m_Ptr).  The classes' script-facing members build on these wrappers.
#pragma once
#include <cstdint>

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
    ZERUZ_CLASS(Event, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "Event")
    {
        b.Field("m_Ptr", &Event::m_Ptr, rt::kFieldPrivate);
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
    ZERUZ_CLASS(GUIStyle, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUIStyle")
    {
        b.Field("m_Ptr", &GUIStyle::m_Ptr, rt::kFieldPrivate);
    }
};

struct GUI : System::Object
{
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
    ZERUZ_CLASS(GUI, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUI") {}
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
    ZERUZ_CLASS(GUIUtility, System::Object, ZERUZ_IMGUI_MODULE, "ZeruzEngine", "GUIUtility") {}
};

}  // namespace ZeruzEngine
