#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"

#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"

namespace ZeruzEngine
{
int32_t Event::get_rawType()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Event::get_rawType()")(this);
}
void Event::get_mousePosition_Injected(Vector2* a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, Vector2*), "ZeruzEngine.Event::get_mousePosition_Injected(ZeruzEngine.Vector2&)")(this, a1);
}
void Event::get_delta_Injected(Vector2* a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, Vector2*), "ZeruzEngine.Event::get_delta_Injected(ZeruzEngine.Vector2&)")(this, a1);
}
int32_t Event::get_modifiers()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Event::get_modifiers()")(this);
}
int32_t Event::get_character()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Event::get_character()")(this);
}
int32_t Event::get_keyCode()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Event::get_keyCode()")(this);
}
void Event::set_displayIndex(int32_t a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.Event::set_displayIndex(System.Int32)")(this, a1);
}
int32_t Event::get_type()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Event::get_type()")(this);
}
void* Event::get_commandName()
{
    return ZERUZ_INTERNAL_CALL(void*(void*), "ZeruzEngine.Event::get_commandName()")(this);
}
void Event::Internal_Use()
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.Event::Internal_Use()")(this);
}
void* Event::Internal_Create(int32_t a0)
{
    return ZERUZ_INTERNAL_CALL(void*(int32_t), "ZeruzEngine.Event::Internal_Create(System.Int32)")(a0);
}
void Event::Internal_Destroy(void* a0)
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.Event::Internal_Destroy(System.IntPtr)")(a0);
}
int32_t Event::GetTypeForControl(int32_t a1)
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*, int32_t), "ZeruzEngine.Event::GetTypeForControl(System.Int32)")(this, a1);
}
int32_t Event::PopEvent(void* a0)
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Event::PopEvent(ZeruzEngine.Event)")(a0);
}
void Event::Internal_SetNativeEvent(void* a0)
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.Event::Internal_SetNativeEvent(System.IntPtr)")(a0);
}
void* GUIStyleState::Init()
{
    return ZERUZ_INTERNAL_CALL(void*(), "ZeruzEngine.GUIStyleState::Init()")();
}
void GUIStyleState::Cleanup()
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.GUIStyleState::Cleanup()")(this);
}
void GUIStyleState::set_background(void* a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, void*), "ZeruzEngine.GUIStyleState::set_background(ZeruzEngine.Texture2D)")(this, a1);
}
void GUIStyleState::get_textColor_Injected(Color* a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, Color*), "ZeruzEngine.GUIStyleState::get_textColor_Injected(ZeruzEngine.Color&)")(this, a1);
}
void GUIStyleState::set_textColor_Injected(Color* a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, Color*), "ZeruzEngine.GUIStyleState::set_textColor_Injected(ZeruzEngine.Color&)")(this, a1);
}
void* GUIStyle::Internal_Create()
{
    return ZERUZ_INTERNAL_CALL(void*(void*), "ZeruzEngine.GUIStyle::Internal_Create(ZeruzEngine.GUIStyle)")(this);
}
void* GUIStyle::Internal_Copy(void* a1)
{
    return ZERUZ_INTERNAL_CALL(void*(void*, void*), "ZeruzEngine.GUIStyle::Internal_Copy(ZeruzEngine.GUIStyle,ZeruzEngine.GUIStyle)")(this, a1);
}
void GUIStyle::Internal_Destroy(void* a0)
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.GUIStyle::Internal_Destroy(System.IntPtr)")(a0);
}
void* GUIStyle::get_name()
{
    return ZERUZ_INTERNAL_CALL(void*(void*), "ZeruzEngine.GUIStyle::get_name()")(this);
}
void GUIStyle::set_name(void* a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, void*), "ZeruzEngine.GUIStyle::set_name(System.String)")(this, a1);
}
void* GUIStyle::get_font()
{
    return ZERUZ_INTERNAL_CALL(void*(void*), "ZeruzEngine.GUIStyle::get_font()")(this);
}
void GUIStyle::set_font(void* a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, void*), "ZeruzEngine.GUIStyle::set_font(ZeruzEngine.Font)")(this, a1);
}
int32_t GUIStyle::get_imagePosition()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_imagePosition()")(this);
}
int32_t GUIStyle::get_alignment()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_alignment()")(this);
}
void GUIStyle::set_alignment(int32_t a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.GUIStyle::set_alignment(ZeruzEngine.TextAnchor)")(this, a1);
}
int32_t GUIStyle::get_wordWrap()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_wordWrap()")(this);
}
void GUIStyle::set_wordWrap(int32_t a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.GUIStyle::set_wordWrap(System.Boolean)")(this, a1);
}
float GUIStyle::get_fixedWidth()
{
    return ZERUZ_INTERNAL_CALL(float(void*), "ZeruzEngine.GUIStyle::get_fixedWidth()")(this);
}
float GUIStyle::get_fixedHeight()
{
    return ZERUZ_INTERNAL_CALL(float(void*), "ZeruzEngine.GUIStyle::get_fixedHeight()")(this);
}
void GUIStyle::set_fixedHeight(float a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, float), "ZeruzEngine.GUIStyle::set_fixedHeight(System.Single)")(this, a1);
}
int32_t GUIStyle::get_stretchWidth()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_stretchWidth()")(this);
}
void GUIStyle::set_stretchWidth(int32_t a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.GUIStyle::set_stretchWidth(System.Boolean)")(this, a1);
}
int32_t GUIStyle::get_stretchHeight()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_stretchHeight()")(this);
}
void GUIStyle::set_stretchHeight(int32_t a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.GUIStyle::set_stretchHeight(System.Boolean)")(this, a1);
}
int32_t GUIStyle::get_fontSize()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_fontSize()")(this);
}
void GUIStyle::set_fontSize(int32_t a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.GUIStyle::set_fontSize(System.Int32)")(this, a1);
}
int32_t GUIStyle::get_fontStyle()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_fontStyle()")(this);
}
void GUIStyle::set_fontStyle(int32_t a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.GUIStyle::set_fontStyle(ZeruzEngine.FontStyle)")(this, a1);
}
void* GUIStyle::GetStyleStatePtr(int32_t a1)
{
    return ZERUZ_INTERNAL_CALL(void*(void*, int32_t), "ZeruzEngine.GUIStyle::GetStyleStatePtr(System.Int32)")(this, a1);
}
void* GUIStyle::GetRectOffsetPtr(int32_t a1)
{
    return ZERUZ_INTERNAL_CALL(void*(void*, int32_t), "ZeruzEngine.GUIStyle::GetRectOffsetPtr(System.Int32)")(this, a1);
}
void GUIStyle::AssignRectOffset(int32_t a1, void* a2)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t, void*), "ZeruzEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)")(this, a1, a2);
}
void GUIStyle::Internal_Draw_Injected(Rect* a1, void* a2, int32_t a3, int32_t a4, int32_t a5, int32_t a6)
{
    ZERUZ_INTERNAL_CALL(void(void*, Rect*, void*, int32_t, int32_t, int32_t, int32_t), "ZeruzEngine.GUIStyle::Internal_Draw_Injected(ZeruzEngine.Rect&,ZeruzEngine.GUIContent,System.Boolean,System.Boolean,System.Boolean,System.Boolean)")(this, a1, a2, a3, a4, a5, a6);
}
void GUIStyle::Internal_Draw2_Injected(Rect* a1, void* a2, int32_t a3, int32_t a4)
{
    ZERUZ_INTERNAL_CALL(void(void*, Rect*, void*, int32_t, int32_t), "ZeruzEngine.GUIStyle::Internal_Draw2_Injected(ZeruzEngine.Rect&,ZeruzEngine.GUIContent,System.Int32,System.Boolean)")(this, a1, a2, a3, a4);
}
void GUIStyle::Internal_CalcSizeWithConstraints_Injected(void* a1, Vector2* a2, Vector2* a3)
{
    ZERUZ_INTERNAL_CALL(void(void*, void*, Vector2*, Vector2*), "ZeruzEngine.GUIStyle::Internal_CalcSizeWithConstraints_Injected(ZeruzEngine.GUIContent,ZeruzEngine.Vector2&,ZeruzEngine.Vector2&)")(this, a1, a2, a3);
}
float GUIStyle::Internal_CalcHeight(void* a1, float a2)
{
    return ZERUZ_INTERNAL_CALL(float(void*, void*, float), "ZeruzEngine.GUIStyle::Internal_CalcHeight(ZeruzEngine.GUIContent,System.Single)")(this, a1, a2);
}
void GUIStyle::Internal_CalcMinMaxWidth_Injected(void* a1, float* a2, float* a3)
{
    ZERUZ_INTERNAL_CALL(void(void*, void*, float*, float*), "ZeruzEngine.GUIStyle::Internal_CalcMinMaxWidth_Injected(ZeruzEngine.GUIContent,System.Single&,System.Single&)")(this, a1, a2, a3);
}
void GUIStyle::SetMouseTooltip_Injected(void* a0, Rect* a1)
{
    ZERUZ_INTERNAL_CALL(void(void*, Rect*), "ZeruzEngine.GUIStyle::SetMouseTooltip_Injected(System.String,ZeruzEngine.Rect&)")(a0, a1);
}
void GUIStyle::SetDefaultFont(void* a0)
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.GUIStyle::SetDefaultFont(ZeruzEngine.Font)")(a0);
}
void GUI::get_color_Injected(Color* a0)
{
    ZERUZ_INTERNAL_CALL(void(Color*), "ZeruzEngine.GUI::get_color_Injected(ZeruzEngine.Color&)")(a0);
}
void GUI::set_color_Injected(Color* a0)
{
    ZERUZ_INTERNAL_CALL(void(Color*), "ZeruzEngine.GUI::set_color_Injected(ZeruzEngine.Color&)")(a0);
}
void GUI::set_contentColor_Injected(Color* a0)
{
    ZERUZ_INTERNAL_CALL(void(Color*), "ZeruzEngine.GUI::set_contentColor_Injected(ZeruzEngine.Color&)")(a0);
}
void GUI::set_changed(int32_t a0)
{
    ZERUZ_INTERNAL_CALL(void(int32_t), "ZeruzEngine.GUI::set_changed(System.Boolean)")(a0);
}
int32_t GUI::get_enabled()
{
    return ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.GUI::get_enabled()")();
}
void GUI::set_enabled(int32_t a0)
{
    ZERUZ_INTERNAL_CALL(void(int32_t), "ZeruzEngine.GUI::set_enabled(System.Boolean)")(a0);
}
int32_t GUI::get_usePageScrollbars()
{
    return ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.GUI::get_usePageScrollbars()")();
}
void* GUI::get_blendMaterial()
{
    return ZERUZ_INTERNAL_CALL(void*(), "ZeruzEngine.GUI::get_blendMaterial()")();
}
void* GUI::get_blitMaterial()
{
    return ZERUZ_INTERNAL_CALL(void*(), "ZeruzEngine.GUI::get_blitMaterial()")();
}
void* GUI::get_roundedRectMaterial()
{
    return ZERUZ_INTERNAL_CALL(void*(), "ZeruzEngine.GUI::get_roundedRectMaterial()")();
}
void GUI::GrabMouseControl(int32_t a0)
{
    ZERUZ_INTERNAL_CALL(void(int32_t), "ZeruzEngine.GUI::GrabMouseControl(System.Int32)")(a0);
}
void GUI::ReleaseMouseControl()
{
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GUI::ReleaseMouseControl()")();
}
int32_t GUI::HasMouseControl(int32_t a0)
{
    return ZERUZ_INTERNAL_CALL(int32_t(int32_t), "ZeruzEngine.GUI::HasMouseControl(System.Int32)")(a0);
}
void GUI::InternalRepaintEditorWindow()
{
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GUI::InternalRepaintEditorWindow()")();
}
void GUI::Internal_DoWindow_Injected(int32_t a0, int32_t a1, Rect* a2, void* a3, void* a4, void* a5, void* a6, int32_t a7, Rect* a8)
{
    ZERUZ_INTERNAL_CALL(void(int32_t, int32_t, Rect*, void*, void*, void*, void*, int32_t, Rect*), "ZeruzEngine.GUI::Internal_DoWindow_Injected(System.Int32,System.Int32,ZeruzEngine.Rect&,ZeruzEngine.GUI/WindowFunction,ZeruzEngine.GUIContent,ZeruzEngine.GUIStyle,System.Object,System.Boolean,ZeruzEngine.Rect&)")(a0, a1, a2, a3, a4, a5, a6, a7, a8);
}
void GUIClip::get_visibleRect_Injected(Rect* a0)
{
    ZERUZ_INTERNAL_CALL(void(Rect*), "ZeruzEngine.GUIClip::get_visibleRect_Injected(ZeruzEngine.Rect&)")(a0);
}
void GUIClip::Internal_Push_Injected(Rect* a0, Vector2* a1, Vector2* a2, int32_t a3)
{
    ZERUZ_INTERNAL_CALL(void(Rect*, Vector2*, Vector2*, int32_t), "ZeruzEngine.GUIClip::Internal_Push_Injected(ZeruzEngine.Rect&,ZeruzEngine.Vector2&,ZeruzEngine.Vector2&,System.Boolean)")(a0, a1, a2, a3);
}
void GUIClip::Internal_Pop()
{
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GUIClip::Internal_Pop()")();
}
void GUIClip::Unclip_Vector2_Injected(Vector2* a0, Vector2* a1)
{
    ZERUZ_INTERNAL_CALL(void(Vector2*, Vector2*), "ZeruzEngine.GUIClip::Unclip_Vector2_Injected(ZeruzEngine.Vector2&,ZeruzEngine.Vector2&)")(a0, a1);
}
void GUIClip::GetMatrix_Injected(Matrix4x4* a0)
{
    ZERUZ_INTERNAL_CALL(void(Matrix4x4*), "ZeruzEngine.GUIClip::GetMatrix_Injected(ZeruzEngine.Matrix4x4&)")(a0);
}
void GUIClip::SetMatrix_Injected(Matrix4x4* a0)
{
    ZERUZ_INTERNAL_CALL(void(Matrix4x4*), "ZeruzEngine.GUIClip::SetMatrix_Injected(ZeruzEngine.Matrix4x4&)")(a0);
}
void GUILayoutUtility::Internal_GetWindowRect_Injected(int32_t a0, Rect* a1)
{
    ZERUZ_INTERNAL_CALL(void(int32_t, Rect*), "ZeruzEngine.GUILayoutUtility::Internal_GetWindowRect_Injected(System.Int32,ZeruzEngine.Rect&)")(a0, a1);
}
void GUILayoutUtility::Internal_MoveWindow_Injected(int32_t a0, Rect* a1)
{
    ZERUZ_INTERNAL_CALL(void(int32_t, Rect*), "ZeruzEngine.GUILayoutUtility::Internal_MoveWindow_Injected(System.Int32,ZeruzEngine.Rect&)")(a0, a1);
}
float GUIUtility::get_pixelsPerPoint()
{
    return ZERUZ_INTERNAL_CALL(float(), "ZeruzEngine.GUIUtility::get_pixelsPerPoint()")();
}
int32_t GUIUtility::get_guiDepth()
{
    return ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.GUIUtility::get_guiDepth()")();
}
void GUIUtility::set_mouseUsed(int32_t a0)
{
    ZERUZ_INTERNAL_CALL(void(int32_t), "ZeruzEngine.GUIUtility::set_mouseUsed(System.Boolean)")(a0);
}
void* GUIUtility::get_systemCopyBuffer()
{
    return ZERUZ_INTERNAL_CALL(void*(), "ZeruzEngine.GUIUtility::get_systemCopyBuffer()")();
}
void GUIUtility::set_systemCopyBuffer(void* a0)
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.GUIUtility::set_systemCopyBuffer(System.String)")(a0);
}
int32_t GUIUtility::GetControlID_Injected(int32_t a0, int32_t a1, Rect* a2)
{
    return ZERUZ_INTERNAL_CALL(int32_t(int32_t, int32_t, Rect*), "ZeruzEngine.GUIUtility::GetControlID_Injected(System.Int32,ZeruzEngine.FocusType,ZeruzEngine.Rect&)")(a0, a1, a2);
}
int32_t GUIUtility::Internal_GetHotControl()
{
    return ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.GUIUtility::Internal_GetHotControl()")();
}
void GUIUtility::Internal_SetHotControl(int32_t a0)
{
    ZERUZ_INTERNAL_CALL(void(int32_t), "ZeruzEngine.GUIUtility::Internal_SetHotControl(System.Int32)")(a0);
}
int32_t GUIUtility::Internal_GetKeyboardControl()
{
    return ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.GUIUtility::Internal_GetKeyboardControl()")();
}
void* GUIUtility::Internal_GetDefaultSkin(int32_t a0)
{
    return ZERUZ_INTERNAL_CALL(void*(int32_t), "ZeruzEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)")(a0);
}
void GUIUtility::Internal_ExitGUI()
{
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GUIUtility::Internal_ExitGUI()")();
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Event)
ZERUZ_REGISTER(ZeruzEngine::GUIStyleState)
ZERUZ_REGISTER(ZeruzEngine::GUIStyle)
ZERUZ_REGISTER(ZeruzEngine::GUI)
ZERUZ_REGISTER(ZeruzEngine::GUIClip)
ZERUZ_REGISTER(ZeruzEngine::GUILayoutUtility)
ZERUZ_REGISTER(ZeruzEngine::GUIUtility)
