/*
 * Forwards the GUI classes' low-level operations to engine functions looked up by a textual
 * signature, then registers the seven classes that own these wrappers. Each wrapper pairs a C++
 * function type with a signature string, and both must describe the same call. Instance calls pass
 * the managed object as the first argument, while static calls pass just their listed arguments.
 * The wrappers add no checks or conversions, so values and pointers go on exactly as the caller
 * gave them. Create calls return a native record's pointer, which belongs in the object's m_Ptr
 * and is later handed to the matching destroy call.
 */
#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"

#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"

namespace ZeruzEngine
{
// The string names the parameters but not the result, so the int32_t in the function type is the
// one place where the return type is stated. A wrong type there would still find the function and
// then misread its result. The object is passed first, yet an instance signature does not list it,
// hence the empty parentheses.
int32_t Event::get_rawType()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Event::get_rawType()")(this);
}
// A struct result comes back through a pointer instead of as a return value, which the string
// shows as a trailing & on the type. The caller supplies the storage, and get_mousePosition offers
// the same value by return.
void Event::get_mousePosition_Injected(Vector2* ret)
{
    ZERUZ_INTERNAL_CALL(void(void*, Vector2*), "ZeruzEngine.Event::get_mousePosition_Injected(ZeruzEngine.Vector2&)")(this, ret);
}
void Event::get_delta_Injected(Vector2* ret)
{
    ZERUZ_INTERNAL_CALL(void(void*, Vector2*), "ZeruzEngine.Event::get_delta_Injected(ZeruzEngine.Vector2&)")(this, ret);
}
// The result is a set of bits, so test it with a mask and not for equality: a value of 33 holds
// kCapsLock, since 33 & 32 is 32, although 33 itself differs from 32.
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
void Event::set_displayIndex(int32_t value)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.Event::set_displayIndex(System.Int32)")(this, value);
}
// The code is a plain int32_t to be compared with the enum in Event, where 7 is kRepaint and 8 is
// kLayout. The numbers have gaps, for example from 8 to 11, so they cannot serve as a dense table
// index.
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
// Static, because the record is made before any object holds it: no object is passed, and the
// wrapper stores the pointer nowhere. The caller has to keep it, or nothing is left to give to
// Internal_Destroy.
void* Event::Internal_Create(int32_t displayIndex)
{
    return ZERUZ_INTERNAL_CALL(void*(int32_t), "ZeruzEngine.Event::Internal_Create(System.Int32)")(displayIndex);
}
// Takes the bare record pointer and not the Event, so it cannot clear the m_Ptr of an object that
// still holds it. Whoever calls this must make sure that the old pointer is not used or destroyed
// again.
void Event::Internal_Destroy(void* ptr)
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.Event::Internal_Destroy(System.IntPtr)")(ptr);
}
int32_t Event::GetTypeForControl(int32_t controlID)
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*, int32_t), "ZeruzEngine.Event::GetTypeForControl(System.Int32)")(this, controlID);
}
int32_t Event::PopEvent(void* outEvent)
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.Event::PopEvent(ZeruzEngine.Event)")(outEvent);
}
void Event::Internal_SetNativeEvent(void* ptr)
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.Event::Internal_SetNativeEvent(System.IntPtr)")(ptr);
}
void* GUIStyleState::Init()
{
    return ZERUZ_INTERNAL_CALL(void*(), "ZeruzEngine.GUIStyleState::Init()")();
}
// Unlike the Internal_Destroy calls of Event and GUIStyle, this passes the state object itself and
// not its record pointer. It therefore has to run while the object still holds the pointer that
// Init returned.
void GUIStyleState::Cleanup()
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.GUIStyleState::Cleanup()")(this);
}
void GUIStyleState::set_background(void* value)
{
    ZERUZ_INTERNAL_CALL(void(void*, void*), "ZeruzEngine.GUIStyleState::set_background(ZeruzEngine.Texture2D)")(this, value);
}
void GUIStyleState::get_textColor_Injected(Color* ret)
{
    ZERUZ_INTERNAL_CALL(void(void*, Color*), "ZeruzEngine.GUIStyleState::get_textColor_Injected(ZeruzEngine.Color&)")(this, ret);
}
// The color is an input here although it has the same Color* shape as the getter's result; it goes
// by pointer because the engine's signature takes it by reference.
void GUIStyleState::set_textColor_Injected(Color* value)
{
    ZERUZ_INTERNAL_CALL(void(void*, Color*), "ZeruzEngine.GUIStyleState::set_textColor_Injected(ZeruzEngine.Color&)")(this, value);
}
// Here the signature does list the style as a parameter, and `this` fills it. The new record is
// only returned: ConstructWithRecord puts it into m_Ptr. Storing a second result over a live m_Ptr
// would lose the pointer needed to destroy the first record.
void* GUIStyle::Internal_Create()
{
    return ZERUZ_INTERNAL_CALL(void*(void*), "ZeruzEngine.GUIStyle::Internal_Create(ZeruzEngine.GUIStyle)")(this);
}
// `this` is the style being given a record and `other` is the source, in that order. Both are
// styles to the engine, so swapping them would still match the signature. As with Internal_Create,
// the caller stores the returned pointer.
void* GUIStyle::Internal_Copy(void* other)
{
    return ZERUZ_INTERNAL_CALL(void*(void*, void*), "ZeruzEngine.GUIStyle::Internal_Copy(ZeruzEngine.GUIStyle,ZeruzEngine.GUIStyle)")(this, other);
}
void GUIStyle::Internal_Destroy(void* ptr)
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.GUIStyle::Internal_Destroy(System.IntPtr)")(ptr);
}
void* GUIStyle::get_name()
{
    return ZERUZ_INTERNAL_CALL(void*(void*), "ZeruzEngine.GUIStyle::get_name()")(this);
}
// The void* stands for a managed System.String object, not for C text; passing a char pointer
// would compile but give the engine something that is no string object.
void GUIStyle::set_name(void* value)
{
    ZERUZ_INTERNAL_CALL(void(void*, void*), "ZeruzEngine.GUIStyle::set_name(System.String)")(this, value);
}
void* GUIStyle::get_font()
{
    return ZERUZ_INTERNAL_CALL(void*(void*), "ZeruzEngine.GUIStyle::get_font()")(this);
}
void GUIStyle::set_font(void* value)
{
    ZERUZ_INTERNAL_CALL(void(void*, void*), "ZeruzEngine.GUIStyle::set_font(ZeruzEngine.Font)")(this, value);
}
int32_t GUIStyle::get_imagePosition()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_imagePosition()")(this);
}
int32_t GUIStyle::get_alignment()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_alignment()")(this);
}
// Enums travel as int32_t, but the signature must still spell the enum's own type,
// ZeruzEngine.TextAnchor. Writing System.Int32 there would ask for a different name.
void GUIStyle::set_alignment(int32_t value)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.GUIStyle::set_alignment(ZeruzEngine.TextAnchor)")(this, value);
}
int32_t GUIStyle::get_wordWrap()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_wordWrap()")(this);
}
// Managed booleans cross as int32_t throughout these wrappers, with 0 for false. The value is not
// reduced to 0 or 1 on the way, so convert a C++ condition before passing it.
void GUIStyle::set_wordWrap(int32_t value)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.GUIStyle::set_wordWrap(System.Boolean)")(this, value);
}
float GUIStyle::get_fixedWidth()
{
    return ZERUZ_INTERNAL_CALL(float(void*), "ZeruzEngine.GUIStyle::get_fixedWidth()")(this);
}
// HeightDependsOnWidth compares this with exactly 0, which there means that no height is fixed.
// With a fixed height of 20 it answers false at once; with 0, word wrap on and an image position
// of 0 it answers true.
float GUIStyle::get_fixedHeight()
{
    return ZERUZ_INTERNAL_CALL(float(void*), "ZeruzEngine.GUIStyle::get_fixedHeight()")(this);
}
void GUIStyle::set_fixedHeight(float value)
{
    ZERUZ_INTERNAL_CALL(void(void*, float), "ZeruzEngine.GUIStyle::set_fixedHeight(System.Single)")(this, value);
}
int32_t GUIStyle::get_stretchWidth()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_stretchWidth()")(this);
}
void GUIStyle::set_stretchWidth(int32_t value)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.GUIStyle::set_stretchWidth(System.Boolean)")(this, value);
}
int32_t GUIStyle::get_stretchHeight()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_stretchHeight()")(this);
}
void GUIStyle::set_stretchHeight(int32_t value)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.GUIStyle::set_stretchHeight(System.Boolean)")(this, value);
}
int32_t GUIStyle::get_fontSize()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_fontSize()")(this);
}
void GUIStyle::set_fontSize(int32_t value)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.GUIStyle::set_fontSize(System.Int32)")(this, value);
}
int32_t GUIStyle::get_fontStyle()
{
    return ZERUZ_INTERNAL_CALL(int32_t(void*), "ZeruzEngine.GUIStyle::get_fontStyle()")(this);
}
void GUIStyle::set_fontStyle(int32_t value)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t), "ZeruzEngine.GUIStyle::set_fontStyle(ZeruzEngine.FontStyle)")(this, value);
}
void* GUIStyle::GetStyleStatePtr(int32_t index)
{
    return ZERUZ_INTERNAL_CALL(void*(void*, int32_t), "ZeruzEngine.GUIStyle::GetStyleStatePtr(System.Int32)")(this, index);
}
void* GUIStyle::GetRectOffsetPtr(int32_t index)
{
    return ZERUZ_INTERNAL_CALL(void*(void*, int32_t), "ZeruzEngine.GUIStyle::GetRectOffsetPtr(System.Int32)")(this, index);
}
// The index comes before the source pointer, and the index has to be one that GetRectOffsetPtr
// also accepts if the result is to be read back through it.
void GUIStyle::AssignRectOffset(int32_t index, void* source)
{
    ZERUZ_INTERNAL_CALL(void(void*, int32_t, void*), "ZeruzEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)")(this, index, source);
}
// The last four arguments are all int32_t flags, so a changed order compiles silently and draws
// the wrong look. Keep hover, active, on and keyboard focus in step with the header and with the
// six-argument Draw.
void GUIStyle::Internal_Draw_Injected(Rect* position, void* content, int32_t isHover, int32_t isActive, int32_t on, int32_t hasKeyboardFocus)
{
    ZERUZ_INTERNAL_CALL(void(void*, Rect*, void*, int32_t, int32_t, int32_t, int32_t), "ZeruzEngine.GUIStyle::Internal_Draw_Injected(ZeruzEngine.Rect&,ZeruzEngine.GUIContent,System.Boolean,System.Boolean,System.Boolean,System.Boolean)")(this, position, content, isHover, isActive, on, hasKeyboardFocus);
}
// The control's id takes the place of three of the flags above, leaving `on` as the last argument.
// It serves the form of Draw that is given a control id.
void GUIStyle::Internal_Draw2_Injected(Rect* position, void* content, int32_t controlID, int32_t on)
{
    ZERUZ_INTERNAL_CALL(void(void*, Rect*, void*, int32_t, int32_t), "ZeruzEngine.GUIStyle::Internal_Draw2_Injected(ZeruzEngine.Rect&,ZeruzEngine.GUIContent,System.Int32,System.Boolean)")(this, position, content, controlID, on);
}
// Both Vector2 pointers have the same type: the constraints are read and come first, and the
// computed size is written to the last one.
void GUIStyle::Internal_CalcSizeWithConstraints_Injected(void* content, Vector2* constraints, Vector2* ret)
{
    ZERUZ_INTERNAL_CALL(void(void*, void*, Vector2*, Vector2*), "ZeruzEngine.GUIStyle::Internal_CalcSizeWithConstraints_Injected(ZeruzEngine.GUIContent,ZeruzEngine.Vector2&,ZeruzEngine.Vector2&)")(this, content, constraints, ret);
}
float GUIStyle::Internal_CalcHeight(void* content, float width)
{
    return ZERUZ_INTERNAL_CALL(float(void*, void*, float), "ZeruzEngine.GUIStyle::Internal_CalcHeight(ZeruzEngine.GUIContent,System.Single)")(this, content, width);
}
// Two results are needed, so neither is returned: the caller provides storage for both floats,
// minimum first.
void GUIStyle::Internal_CalcMinMaxWidth_Injected(void* content, float* minWidth, float* maxWidth)
{
    ZERUZ_INTERNAL_CALL(void(void*, void*, float*, float*), "ZeruzEngine.GUIStyle::Internal_CalcMinMaxWidth_Injected(ZeruzEngine.GUIContent,System.Single&,System.Single&)")(this, content, minWidth, maxWidth);
}
// Static despite being a GUIStyle member: the tooltip string is the first argument and no style is
// passed. The same holds for SetDefaultFont, whose effect is thus not tied to one style.
void GUIStyle::SetMouseTooltip_Injected(void* tooltip, Rect* screenRect)
{
    ZERUZ_INTERNAL_CALL(void(void*, Rect*), "ZeruzEngine.GUIStyle::SetMouseTooltip_Injected(System.String,ZeruzEngine.Rect&)")(tooltip, screenRect);
}
void GUIStyle::SetDefaultFont(void* font)
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.GUIStyle::SetDefaultFont(ZeruzEngine.Font)")(font);
}
// GUI's color belongs to no object, so the result pointer is the sole argument, in contrast to the
// text color calls of GUIStyleState.
void GUI::get_color_Injected(Color* ret)
{
    ZERUZ_INTERNAL_CALL(void(Color*), "ZeruzEngine.GUI::get_color_Injected(ZeruzEngine.Color&)")(ret);
}
void GUI::set_color_Injected(Color* value)
{
    ZERUZ_INTERNAL_CALL(void(Color*), "ZeruzEngine.GUI::set_color_Injected(ZeruzEngine.Color&)")(value);
}
void GUI::set_contentColor_Injected(Color* value)
{
    ZERUZ_INTERNAL_CALL(void(Color*), "ZeruzEngine.GUI::set_contentColor_Injected(ZeruzEngine.Color&)")(value);
}
void GUI::set_changed(int32_t value)
{
    ZERUZ_INTERNAL_CALL(void(int32_t), "ZeruzEngine.GUI::set_changed(System.Boolean)")(value);
}
int32_t GUI::get_enabled()
{
    return ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.GUI::get_enabled()")();
}
void GUI::set_enabled(int32_t value)
{
    ZERUZ_INTERNAL_CALL(void(int32_t), "ZeruzEngine.GUI::set_enabled(System.Boolean)")(value);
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
void GUI::GrabMouseControl(int32_t id)
{
    ZERUZ_INTERNAL_CALL(void(int32_t), "ZeruzEngine.GUI::GrabMouseControl(System.Int32)")(id);
}
// Takes no id, so it cannot check who holds the mouse. A control should ask HasMouseControl with
// its own id first, or it may release another control's hold.
void GUI::ReleaseMouseControl()
{
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GUI::ReleaseMouseControl()")();
}
int32_t GUI::HasMouseControl(int32_t id)
{
    return ZERUZ_INTERNAL_CALL(int32_t(int32_t), "ZeruzEngine.GUI::HasMouseControl(System.Int32)")(id);
}
void GUI::InternalRepaintEditorWindow()
{
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GUI::InternalRepaintEditorWindow()")();
}
// Four neighbouring void* arguments (function, title, style, skin) and two ids can be exchanged
// without a compile error, so their order has to be checked against the string. A nested type is
// written with a slash, as in GUI/WindowFunction. The skin is declared as System.Object, not
// GUISkin. clientRect is the input and `ret`, at the end, receives the resulting rectangle.
void GUI::Internal_DoWindow_Injected(int32_t id, int32_t instanceID, Rect* clientRect, void* function, void* title, void* style, void* skin, int32_t forceRectOnLayout, Rect* ret)
{
    ZERUZ_INTERNAL_CALL(void(int32_t, int32_t, Rect*, void*, void*, void*, void*, int32_t, Rect*), "ZeruzEngine.GUI::Internal_DoWindow_Injected(System.Int32,System.Int32,ZeruzEngine.Rect&,ZeruzEngine.GUI/WindowFunction,ZeruzEngine.GUIContent,ZeruzEngine.GUIStyle,System.Object,System.Boolean,ZeruzEngine.Rect&)")(id, instanceID, clientRect, function, title, style, skin, forceRectOnLayout, ret);
}
void GUIClip::get_visibleRect_Injected(Rect* ret)
{
    ZERUZ_INTERNAL_CALL(void(Rect*), "ZeruzEngine.GUIClip::get_visibleRect_Injected(ZeruzEngine.Rect&)")(ret);
}
// Each push needs one Internal_Pop, also when the code between them leaves early; otherwise later
// drawing runs under the wrong clip. Both offsets are Vector2 pointers, scroll first and render
// second.
void GUIClip::Internal_Push_Injected(Rect* screenRect, Vector2* scrollOffset, Vector2* renderOffset, int32_t resetOffset)
{
    ZERUZ_INTERNAL_CALL(void(Rect*, Vector2*, Vector2*, int32_t), "ZeruzEngine.GUIClip::Internal_Push_Injected(ZeruzEngine.Rect&,ZeruzEngine.Vector2&,ZeruzEngine.Vector2&,System.Boolean)")(screenRect, scrollOffset, renderOffset, resetOffset);
}
void GUIClip::Internal_Pop()
{
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GUIClip::Internal_Pop()")();
}
void GUIClip::Unclip_Vector2_Injected(Vector2* position, Vector2* ret)
{
    ZERUZ_INTERNAL_CALL(void(Vector2*, Vector2*), "ZeruzEngine.GUIClip::Unclip_Vector2_Injected(ZeruzEngine.Vector2&,ZeruzEngine.Vector2&)")(position, ret);
}
void GUIClip::GetMatrix_Injected(Matrix4x4* ret)
{
    ZERUZ_INTERNAL_CALL(void(Matrix4x4*), "ZeruzEngine.GUIClip::GetMatrix_Injected(ZeruzEngine.Matrix4x4&)")(ret);
}
// The wrapper hands over a complete matrix and multiplies nothing. To add to the current
// transform, read it with GetMatrix_Injected, combine the two and set the result; keep the old one
// if it has to be restored.
void GUIClip::SetMatrix_Injected(Matrix4x4* value)
{
    ZERUZ_INTERNAL_CALL(void(Matrix4x4*), "ZeruzEngine.GUIClip::SetMatrix_Injected(ZeruzEngine.Matrix4x4&)")(value);
}
void GUILayoutUtility::Internal_GetWindowRect_Injected(int32_t windowID, Rect* ret)
{
    ZERUZ_INTERNAL_CALL(void(int32_t, Rect*), "ZeruzEngine.GUILayoutUtility::Internal_GetWindowRect_Injected(System.Int32,ZeruzEngine.Rect&)")(windowID, ret);
}
// `r` is the rectangle to apply, whereas the same Rect* position in
// Internal_GetWindowRect_Injected is filled by the engine.
void GUILayoutUtility::Internal_MoveWindow_Injected(int32_t windowID, Rect* r)
{
    ZERUZ_INTERNAL_CALL(void(int32_t, Rect*), "ZeruzEngine.GUILayoutUtility::Internal_MoveWindow_Injected(System.Int32,ZeruzEngine.Rect&)")(windowID, r);
}
float GUIUtility::get_pixelsPerPoint()
{
    return ZERUZ_INTERNAL_CALL(float(), "ZeruzEngine.GUIUtility::get_pixelsPerPoint()")();
}
int32_t GUIUtility::get_guiDepth()
{
    return ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.GUIUtility::get_guiDepth()")();
}
void GUIUtility::set_mouseUsed(int32_t value)
{
    ZERUZ_INTERNAL_CALL(void(int32_t), "ZeruzEngine.GUIUtility::set_mouseUsed(System.Boolean)")(value);
}
void* GUIUtility::get_systemCopyBuffer()
{
    return ZERUZ_INTERNAL_CALL(void*(), "ZeruzEngine.GUIUtility::get_systemCopyBuffer()")();
}
void GUIUtility::set_systemCopyBuffer(void* value)
{
    ZERUZ_INTERNAL_CALL(void(void*), "ZeruzEngine.GUIUtility::set_systemCopyBuffer(System.String)")(value);
}
// The rectangle is passed by reference, so it needs an address even for a control that has none;
// GetControlID covers that case with a default of Rect(0, 0, 0, 0).
int32_t GUIUtility::GetControlID_Injected(int32_t hint, int32_t focus, Rect* rect)
{
    return ZERUZ_INTERNAL_CALL(int32_t(int32_t, int32_t, Rect*), "ZeruzEngine.GUIUtility::GetControlID_Injected(System.Int32,ZeruzEngine.FocusType,ZeruzEngine.Rect&)")(hint, focus, rect);
}
int32_t GUIUtility::Internal_GetHotControl()
{
    return ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.GUIUtility::Internal_GetHotControl()")();
}
// Callers normally come through set_hotControl, which forwards here unchanged. The id replaces the
// previous one without a look at who held it.
void GUIUtility::Internal_SetHotControl(int32_t value)
{
    ZERUZ_INTERNAL_CALL(void(int32_t), "ZeruzEngine.GUIUtility::Internal_SetHotControl(System.Int32)")(value);
}
int32_t GUIUtility::Internal_GetKeyboardControl()
{
    return ZERUZ_INTERNAL_CALL(int32_t(), "ZeruzEngine.GUIUtility::Internal_GetKeyboardControl()")();
}
void* GUIUtility::Internal_GetDefaultSkin(int32_t skinMode)
{
    return ZERUZ_INTERNAL_CALL(void*(int32_t), "ZeruzEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)")(skinMode);
}
void GUIUtility::Internal_ExitGUI()
{
    ZERUZ_INTERNAL_CALL(void(), "ZeruzEngine.GUIUtility::Internal_ExitGUI()")();
}
}  // namespace ZeruzEngine

// Registration stands outside the namespace, so every name is fully qualified. A further class
// that gets wrappers in this file needs its own line here.
ZERUZ_REGISTER(ZeruzEngine::Event)
ZERUZ_REGISTER(ZeruzEngine::GUIStyleState)
ZERUZ_REGISTER(ZeruzEngine::GUIStyle)
ZERUZ_REGISTER(ZeruzEngine::GUI)
ZERUZ_REGISTER(ZeruzEngine::GUIClip)
ZERUZ_REGISTER(ZeruzEngine::GUILayoutUtility)
ZERUZ_REGISTER(ZeruzEngine::GUIUtility)
