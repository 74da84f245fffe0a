// The internal calls of the managed GUI classes: events, styles and style
// states, the GUI's colours, enablement, materials, mouse control and
// windows, the clip stack, window rects and the GUI utility's IDs, focus,
// default skin and clipboard.
#define ZERUZ_INTERNAL_CALL_MODULE "IMGUI"
#include <cstring>
#include <string>
#include <unordered_set>

#include "Classes/Services/ApplicationInfo.h"
#include "Modules/IMGUI/GUIResources.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/IMGUI/GUIWindows.h"
#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The calls ending in _Injected pass structs by pointer, so the order and size of these fields
// must match the managed struct: two floats, 8 bytes.
struct Vector2Value
{
    float x, y;
};
// Four floats in the order x, y, width, height, 16 bytes. The fields are copied one by one to and
// from GUIRect, so that type's own layout does not matter here.
struct RectValue
{
    float x, y, width, height;
};
// Red, green, blue, alpha as floats. As with the rectangle, conversion goes field by field.
struct ColorValue
{
    float r, g, b, a;
};

// A null pointer gives a value-initialised rectangle, so callers can pass on an optional argument
// without testing it.
GUIRect ToRect(const RectValue* r) { return r != nullptr ? GUIRect{r->x, r->y, r->width, r->height} : GUIRect{}; }
void FromRect(const GUIRect& r, RectValue* out)
{
    // A null target means that the result is dropped.
    if (out != nullptr)
        *out = RectValue{r.x, r.y, r.width, r.height};
}

// A managed string's UTF-16 text (length at byte 16, characters from 20).
std::u16string ManagedText(ScriptingObjectPtr s)
{
    // After this, a null string and an empty one can no longer be told apart.
    if (s == nullptr)
        return std::u16string();
    int32_t length;
    // Copied as bytes, as the object is only an untyped pointer here; this needs no cast that
    // would break the aliasing rules.
    std::memcpy(&length, static_cast<const char*>(s) + 16, sizeof length);
    // A negative length counts as zero. The buffer gets its full size before the copy: a length of
    // 3 makes three characters, then copies 6 bytes, from 20 to 25.
    std::u16string text(size_t(length > 0 ? length : 0), u'\0');
    if (length > 0)
        std::memcpy(text.data(), static_cast<const char*>(s) + 20, size_t(length) * sizeof(char16_t));
    return text;
}

// Reads the object reference stored at a byte offset from the object's start. Neither argument is
// checked, so the object must not be null and the offset must be that of a reference field;
// ConvertContent tests both before it calls.
ScriptingObjectPtr ReadReference(ScriptingObjectPtr object, int offset)
{
    ScriptingObjectPtr value;
    std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof value);
    return value;
}

// Four contents converted round robin: one stays valid for four more.
GUIContent& ConvertContent(ScriptingObjectPtr content)
{
    // These slots are shared by all callers. The first four calls use slots 0, 1, 2 and 3 and the
    // fifth writes over slot 0, so use the returned reference at once and do not store it.
    static GUIContent s_Slots[4];
    static int s_Next = 0;
    GUIContent& slot = s_Slots[s_Next];
    // Advances before the null test, so a null content uses up a slot too.
    s_Next = (s_Next + 1) % 4;
    // Clears what the slot's last user left. Without this, a content whose fields are not found
    // would show old text or an old image.
    slot = GUIContent();
    if (content == nullptr)
    {
        // Null is logged but not raised: the caller gets the empty content and carries on.
        ErrorString("GUIContent is null. Use GUIContent.none.");
        return slot;
    }
    // The field offsets, looked up by name on the content's class once.
    static ScriptingClassPtr s_Class = nullptr;
    // An offset of -1 means that the class has no such field; the reads below then skip it and
    // that part stays empty.
    static int s_Text = -1, s_Tooltip = -1, s_Image = -1;
    ScriptingClassPtr klass = ScriptingObjectGetClass(content);
    // The offsets belong to one class. Content of the same class reuses them; another class causes
    // all three to be looked up again.
    if (klass != s_Class)
    {
        s_Class = klass;
        ScriptingFieldPtr text = ScriptingClassGetField(klass, "m_Text");
        ScriptingFieldPtr tooltip = ScriptingClassGetField(klass, "m_Tooltip");
        ScriptingFieldPtr image = ScriptingClassGetField(klass, "m_Image");
        s_Text = text != nullptr ? ScriptingFieldGetOffset(text) : -1;
        s_Tooltip = tooltip != nullptr ? ScriptingFieldGetOffset(tooltip) : -1;
        s_Image = image != nullptr ? ScriptingFieldGetOffset(image) : -1;
    }
    // Offsets are tested against zero because -1 is the not-found mark. Reading at -1 would take
    // bytes from before the object.
    if (s_Text >= 0)
        slot.text = ManagedText(ReadReference(content, s_Text));
    if (s_Tooltip >= 0)
        slot.tooltip = ManagedText(ReadReference(content, s_Tooltip));
    // The image is kept as an instance ID and not as a pointer, so the slot itself does not hold
    // on to the managed wrapper.
    if (s_Image >= 0)
        slot.image = GetInstanceIDFromScriptingWrapper(ReadReference(content, s_Image));
    return slot;
}

// Null while there is no GUI state, so each use has to test it or go through StateOrIdle.
GUIState* CurrentState() { return GetGUIStatePtr(); }
// Prefers the state of the display that the event names and falls back to the current one. Both
// may be absent, so the result can still be null.
GUIState* StateOf(const InputEvent& e)
{
    GUIState* s = GetGUIStateForDisplay(e.displayIndex);
    return s != nullptr ? s : GetGUIStatePtr();
}

// ---- Event ------------------------------------------------------------------------

int32_t Event_get_rawType(ScriptingObjectPtr self)
{
    // The pattern of most calls on an object here: BindingCall supplies the exception slot,
    // BindingSelfRecord turns the managed object into its native record, and a null record gives a
    // neutral result, so the record is never read unchecked.
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        InputEvent* e = BindingSelfRecord<InputEvent>(self, exception);
        return e != nullptr ? int32_t(e->type) : 0;
    });
}
// Results of struct type come back through ret. It is written only when the record is found;
// otherwise the caller's value stays as it was.
void Event_get_mousePosition_Injected(ScriptingObjectPtr self, Vector2Value* ret)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (InputEvent* e = BindingSelfRecord<InputEvent>(self, exception))
            *ret = Vector2Value{e->mousePosition[0], e->mousePosition[1]};
    });
}
void Event_get_delta_Injected(ScriptingObjectPtr self, Vector2Value* ret)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (InputEvent* e = BindingSelfRecord<InputEvent>(self, exception))
            *ret = Vector2Value{e->delta[0], e->delta[1]};
    });
}
int32_t Event_get_modifiers(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        InputEvent* e = BindingSelfRecord<InputEvent>(self, exception);
        return e != nullptr ? e->modifiers : 0;
    });
}
int32_t Event_get_character(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        InputEvent* e = BindingSelfRecord<InputEvent>(self, exception);
        // Narrowed to 16 bits and then sign-extended, so a character from 0x8000 up comes back as
        // a negative int: 0xFFFF gives -1. The low 16 bits still hold the character.
        return e != nullptr ? int32_t(int16_t(e->character)) : 0;
    });
}
int32_t Event_get_keyCode(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        InputEvent* e = BindingSelfRecord<InputEvent>(self, exception);
        return e != nullptr ? int32_t(e->keycode) : 0;
    });
}
// The index also decides which display's state StateOf picks for this event, so changing it
// affects later type queries and Event_Internal_SetNativeEvent.
void Event_set_displayIndex(ScriptingObjectPtr self, int32_t value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (InputEvent* e = BindingSelfRecord<InputEvent>(self, exception))
            e->displayIndex = value;
    });
}
// Unlike the raw type, this answer is worked out together with the GUI state, so the same event
// can give different answers as the state changes. With no state it is the raw type, and with no
// record it is 0.
int32_t Event_get_type(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        InputEvent* e = BindingSelfRecord<InputEvent>(self, exception);
        GUIState* s = e != nullptr ? StateOf(*e) : nullptr;
        return s != nullptr ? GetEventType(*s, *e) : (e != nullptr ? int32_t(e->type) : 0);
    });
}
ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingStringPtr {
        InputEvent* e = BindingSelfRecord<InputEvent>(self, exception);
        if (e == nullptr)
            return nullptr;
        // An event without a command gives an empty string; only a missing record gives null.
        return BindingStringResult(e->commandName != nullptr ? e->commandName : "");
    });
}
// Overwrites the type in the record itself, so the former type is lost and the raw type reads as
// used from here on as well.
void Event_Internal_Use(ScriptingObjectPtr self)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (InputEvent* e = BindingSelfRecord<InputEvent>(self, exception))
            e->type = InputEvent::kUsed;
    });
}
// The record belongs to the managed event that receives the pointer; it has to come back through
// Event_Internal_Destroy to be freed.
void* Event_Internal_Create(int32_t displayIndex) { return new InputEvent(displayIndex); }
void Event_Internal_Destroy(void* ptr)
{
    if (ptr == nullptr)
        return;
    // Must come before the delete, while the pointer still names a live record, so that the GUI
    // side can drop it and is not left with a dangling one.
    ForgetGUIEvent(static_cast<InputEvent*>(ptr));
    delete static_cast<InputEvent*>(ptr);
}
// Works as Event_get_type does, with the same two fallbacks, but also passes the control's ID so
// that the answer is for that control.
int32_t Event_GetTypeForControl(ScriptingObjectPtr self, int32_t controlID)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> int32_t {
        InputEvent* e = BindingSelfRecord<InputEvent>(self, exception);
        GUIState* s = e != nullptr ? StateOf(*e) : nullptr;
        return s != nullptr ? GetEventTypeForControl(*s, *e, controlID) : (e != nullptr ? int32_t(e->type) : 0);
    });
}
int32_t Event_PopEvent(ScriptingObjectPtr outEvent)
{
    InputEvent* e = static_cast<InputEvent*>(GetFirstFieldPointer(outEvent));
    // The null test comes first, so no event is asked for when there is no record to receive it.
    // The queue is given the caller's own record and not a temporary one.
    return BindingBoolResult(e != nullptr && GetGUIEventManager().GetNextEvent(*e));
}
void Event_Internal_SetNativeEvent(void* ptr)
{
    InputEvent* e = static_cast<InputEvent*>(ptr);
    if (e == nullptr)
        return;
    // The state is chosen by the event's own display index, so that index must be right before
    // this call. With no state at all the call does nothing.
    if (GUIState* s = StateOf(*e))
        SetGUIEvent(*s, e);
}

// ---- GUIStyleState ------------------------------------------------------------------

void* GUIStyleState_Init() { return new GUIStyleState(); }
// Frees a state record made by GUIStyleState_Init. A pointer got from GUIStyle_GetStyleStatePtr
// lies inside a style and must not be freed here.
void GUIStyleState_Cleanup(ScriptingObjectPtr self)
{
    delete static_cast<GUIStyleState*>(GetFirstFieldPointer(self));
    // Zeroes the pointer-sized field at byte 16 of the managed object, so that it no longer holds
    // the address of the freed record.
    if (self != nullptr)
        std::memset(static_cast<char*>(self) + 16, 0, sizeof(void*));
}
// Only the texture's instance ID is stored, not a pointer to it.
void GUIStyleState_set_background(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (GUIStyleState* s = BindingSelfRecord<GUIStyleState>(self, exception))
            s->m_Background = GetInstanceIDFromScriptingWrapper(value);
    });
}
void GUIStyleState_get_textColor_Injected(ScriptingObjectPtr self, ColorValue* ret)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (GUIStyleState* s = BindingSelfRecord<GUIStyleState>(self, exception))
            *ret = ColorValue{s->m_TextColor.r, s->m_TextColor.g, s->m_TextColor.b, s->m_TextColor.a};
    });
}
void GUIStyleState_set_textColor_Injected(ScriptingObjectPtr self, ColorValue* value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (GUIStyleState* s = BindingSelfRecord<GUIStyleState>(self, exception))
            s->m_TextColor = ColorRGBAf(value->r, value->g, value->b, value->a);
    });
}

// ---- GUIStyle ----------------------------------------------------------------------

// The records scripts' styles own.  A style frees its record when it is
// collected; styles that live to the exit (a skin's) keep theirs listed
// here, and a record destroyed twice is freed once.
std::unordered_set<GUIStyle*>& LiveStyleRecords()
{
    // The set is allocated and never deleted, so it outlives static destruction and a style
    // destroyed late in the exit can still look itself up.
    static std::unordered_set<GUIStyle*>& records = *new std::unordered_set<GUIStyle*>();
    return records;
}
// Each style record handed to scripts has to pass through here; GUIStyle_Internal_Destroy ignores
// a pointer that is not in the set.
GUIStyle* ListStyleRecord(GUIStyle* record)
{
    LiveStyleRecords().insert(record);
    return record;
}
void* GUIStyle_Internal_Create(ScriptingObjectPtr) { return ListStyleRecord(new GUIStyle()); }
// A full copy made by the copy constructor, listed as a record of its own, so source and copy are
// destroyed separately. If the other style has no record, the result is a default style and not
// null.
void* GUIStyle_Internal_Copy(ScriptingObjectPtr, ScriptingObjectPtr other)
{
    const GUIStyle* source = static_cast<const GUIStyle*>(GetFirstFieldPointer(other));
    return ListStyleRecord(source != nullptr ? new GUIStyle(*source) : new GUIStyle());
}
void GUIStyle_Internal_Destroy(void* ptr)
{
    // erase returns how many entries it removed: 1 on the first destroy, which frees the record,
    // and 0 on a repeat, for null or for an unlisted pointer, where nothing happens. The entry
    // goes before the record is freed.
    if (LiveStyleRecords().erase(static_cast<GUIStyle*>(ptr)) != 0)
        delete static_cast<GUIStyle*>(ptr);
}
ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingStringPtr {
        GUIStyle* s = BindingSelfRecord<GUIStyle>(self, exception);
        return s != nullptr ? BindingStringResult(s->m_Name.c_str()) : nullptr;
    });
}
void GUIStyle_set_name(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        // The temporary string lives until the end of the statement, so the pointer from c_str
        // stays valid while the name is assigned. A null value sets an empty name.
        if (GUIStyle* s = BindingSelfRecord<GUIStyle>(self, exception))
            s->m_Name = value != nullptr ? ScriptingStringToCoreString(value).c_str() : "";
    });
}
ScriptingObjectPtr GUIStyle_get_font(ScriptingObjectPtr self)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> ScriptingObjectPtr {
        GUIStyle* s = BindingSelfRecord<GUIStyle>(self, exception);
        // An ID of 0 means that the style has no font of its own and gives null. Otherwise the
        // font is looked up from its ID at each read.
        return s != nullptr && s->m_Font != 0 ? BindingObjectResult(InstanceIDToObject(s->m_Font)) : nullptr;
    });
}
// Keeps the font's instance ID, which is what the getter looks up.
void GUIStyle_set_font(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        if (GUIStyle* s = BindingSelfRecord<GUIStyle>(self, exception))
            s->m_Font = GetInstanceIDFromScriptingWrapper(value);
    });
}

// The style's plain fields: a getter and a setter each.
#define ZERUZ_GUISTYLE_FIELD(Name, Type, Field)                                        \
    Type GUIStyle_get_##Name(ScriptingObjectPtr self)                                  \
    {                                                                                  \
        return BindingCall([&](ScriptingExceptionPtr* exception) -> Type {             \
            GUIStyle* s = BindingSelfRecord<GUIStyle>(self, exception);                \
            return s != nullptr ? Type(s->Field) : Type(0);                            \
        });                                                                            \
    }                                                                                  \
    [[maybe_unused]] void GUIStyle_set_##Name(ScriptingObjectPtr self, Type value)     \
    {                                                                                  \
        BindingCall([&](ScriptingExceptionPtr* exception) {                            \
            if (GUIStyle* s = BindingSelfRecord<GUIStyle>(self, exception))            \
                s->Field = decltype(s->Field)(value);                                  \
        });                                                                            \
    }
// Each row makes a getter that gives 0 when there is no record and a setter that casts the value
// back to the field's declared type, so a field may be narrower than the int32_t that scripts see.
// The setters of imagePosition and fixedWidth are not registered below, which is why the macro
// marks setters as possibly unused.
ZERUZ_GUISTYLE_FIELD(imagePosition, int32_t, m_ImagePosition)
ZERUZ_GUISTYLE_FIELD(alignment, int32_t, m_Alignment)
ZERUZ_GUISTYLE_FIELD(wordWrap, int32_t, m_WordWrap)
ZERUZ_GUISTYLE_FIELD(fixedWidth, float, m_FixedWidth)
ZERUZ_GUISTYLE_FIELD(fixedHeight, float, m_FixedHeight)
ZERUZ_GUISTYLE_FIELD(stretchWidth, int32_t, m_StretchWidth)
ZERUZ_GUISTYLE_FIELD(stretchHeight, int32_t, m_StretchHeight)
ZERUZ_GUISTYLE_FIELD(fontSize, int32_t, m_FontSize)
ZERUZ_GUISTYLE_FIELD(fontStyle, int32_t, m_FontStyle)
#undef ZERUZ_GUISTYLE_FIELD

// One of a style's states or offsets, by index; out of range raises.
template<class T, size_t N>
T* StyleElement(ScriptingObjectPtr self, T (GUIStyle::*elements)[N], int32_t index, const char* what, ScriptingExceptionPtr* exception)
{
    // The record is fetched before the index is looked at, so an object without a record gives
    // null and its index is not tested.
    GUIStyle* s = BindingSelfRecord<GUIStyle>(self, exception);
    if (s == nullptr)
        return nullptr;
    // N is deduced from the member array itself, so the limit follows the array's size in
    // GUIStyle. With N elements the last valid index is N - 1.
    if (index < 0 || size_t(index) >= N)
    {
        *exception = CreateIndexOutOfRangeException("%s %d", what, index);
        return nullptr;
    }
    // Points into the style record and not to a copy: writes through it change the style, and it
    // becomes invalid when the style is destroyed.
    return &(s->*elements)[index];
}

// The pointer still belongs to the style; the caller must neither free it nor keep it longer than
// the style.
void* GUIStyle_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> void* { return StyleElement(self, &GUIStyle::m_States, index, "style state", exception); });
}
void* GUIStyle_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> void* { return StyleElement(self, &GUIStyle::m_Offsets, index, "rect offset", exception); });
}
// Copies the values, so later changes to the source do not reach the style. A null source leaves
// the offset as it was, though a bad index still raises.
void GUIStyle_AssignRectOffset(ScriptingObjectPtr self, int32_t index, void* source)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        RectOffset* target = StyleElement(self, &GUIStyle::m_Offsets, index, "rect offset", exception);
        if (target != nullptr && source != nullptr)
            *target = *static_cast<const RectOffset*>(source);
    });
}
void GUIStyle_Internal_Draw_Injected(ScriptingObjectPtr self, RectValue* position, ScriptingObjectPtr content, int32_t isHover, int32_t isActive,
                                     int32_t on, int32_t hasKeyboardFocus)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        GUIStyle* s = BindingSelfRecord<GUIStyle>(self, exception);
        GUIState* state = CurrentState();
        // The content is converted only once both record and state are known to exist, so a draw
        // that is skipped neither uses a slot nor logs a null content. The flags arrive as ints
        // and count as set when not zero.
        if (s != nullptr && state != nullptr)
            s->Draw(*state, ToRect(position), ConvertContent(content), isHover != 0, isActive != 0, on != 0, hasKeyboardFocus != 0);
    });
}
void GUIStyle_Internal_Draw2_Injected(ScriptingObjectPtr self, RectValue* position, ScriptingObjectPtr content, int32_t controlID, int32_t on)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        GUIStyle* s = BindingSelfRecord<GUIStyle>(self, exception);
        GUIState* state = CurrentState();
        // Passes a control ID where the other draw call passes hover, active and focus flags; only
        // the on flag is still given by the caller.
        if (s != nullptr && state != nullptr)
            s->DrawWithControlID(*state, ToRect(position), ConvertContent(content), controlID, on != 0);
    });
}
void GUIStyle_Internal_CalcSizeWithConstraints_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2Value* constraints,
                                                        Vector2Value* ret)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        GUIStyle* s = BindingSelfRecord<GUIStyle>(self, exception);
        GUIState* state = CurrentState();
        // Without a record or state this returns before ret is written, so the caller's value
        // stays as it was.
        if (s == nullptr || state == nullptr)
            return;
        const GUIPoint size = s->CalcSizeWithConstraints(*state, ConvertContent(content), GUIPoint{constraints->x, constraints->y});
        *ret = Vector2Value{size.x, size.y};
    });
}
float GUIStyle_Internal_CalcHeight(ScriptingObjectPtr self, ScriptingObjectPtr content, float width)
{
    return BindingCall([&](ScriptingExceptionPtr* exception) -> float {
        GUIStyle* s = BindingSelfRecord<GUIStyle>(self, exception);
        GUIState* state = CurrentState();
        // Gives 0 when the record or the state is missing; nothing is measured then.
        return s != nullptr && state != nullptr ? s->CalcHeight(*state, ConvertContent(content), width) : 0.0f;
    });
}
void GUIStyle_Internal_CalcMinMaxWidth_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, float* minWidth, float* maxWidth)
{
    BindingCall([&](ScriptingExceptionPtr* exception) {
        GUIStyle* s = BindingSelfRecord<GUIStyle>(self, exception);
        GUIState* state = CurrentState();
        // The two widths are passed on by reference to be filled in, and are not touched when the
        // record or the state is missing.
        if (s != nullptr && state != nullptr)
            s->CalcMinMaxWidth(*state, ConvertContent(content), *minWidth, *maxWidth);
    });
}
// The rectangle is part of the managed signature but is not used; only the text reaches the state.
void GUIStyle_SetMouseTooltip_Injected(ScriptingStringPtr tooltip, RectValue*)
{
    if (GUIState* state = CurrentState())
        SetMouseTooltip(*state, ManagedText(tooltip));
}
// Needs no GUI state, as the default font is set outside of any one display's state.
void GUIStyle_SetDefaultFont(ScriptingObjectPtr font) { SetStyleDefaultFont(GetInstanceIDFromScriptingWrapper(font)); }

// ---- GUI ---------------------------------------------------------------------------
//
// These calls take no object: they act on the current display's GUI state.
// Scripts may make them while the GUI module is not running (before its
// start or after its clean-up); then there is no state, getters answer what
// a fresh state holds and the rest does nothing.

const GUIState& IdleState()
{
    // Built on first use and never freed, so it can still be read during exit. It is const, which
    // keeps callers from changing the values that later idle reads depend on.
    static const GUIState& idle = *new GUIState();
    return idle;
}
// For reads only. Setters go through CurrentState instead, so that a write without a state is
// dropped and does not land in the shared idle one.
const GUIState& StateOrIdle()
{
    const GUIState* s = CurrentState();
    return s != nullptr ? *s : IdleState();
}

void GUI_get_color_Injected(ColorValue* ret)
{
    const ColorRGBAf& c = StateOrIdle().color;
    *ret = ColorValue{c.r, c.g, c.b, c.a};
}
// Dropped when there is no state: reading the colour afterwards gives the default and not the
// value set here.
void GUI_set_color_Injected(ColorValue* value)
{
    if (GUIState* s = CurrentState())
        s->color = ColorRGBAf(value->r, value->g, value->b, value->a);
}
void GUI_set_contentColor_Injected(ColorValue* value)
{
    if (GUIState* s = CurrentState())
        s->contentColor = ColorRGBAf(value->r, value->g, value->b, value->a);
}
void GUI_set_changed(int32_t value)
{
    if (GUIState* s = CurrentState())
        SetGUIChanged(*s, value != 0);
}
// Any value other than zero is reported as 1; the setter below stores only 0 or 1.
int32_t GUI_get_enabled() { return StateOrIdle().enabled != 0 ? 1 : 0; }
void GUI_set_enabled(int32_t value)
{
    if (GUIState* s = CurrentState())
        s->enabled = value != 0 ? 1 : 0;
}
// A fixed answer that depends on no state.
int32_t GUI_get_usePageScrollbars() { return 1; }
// The material getters do not look at the GUI state; they wrap what the GUI resources hand out.
ScriptingObjectPtr GUI_get_blendMaterial() { return BindingObjectResult(GetIMGUIClipMaterial()); }
ScriptingObjectPtr GUI_get_blitMaterial() { return BindingObjectResult(GetIMGUIBlitMaterial()); }
ScriptingObjectPtr GUI_get_roundedRectMaterial() { return BindingObjectResult(GetIMGUIRoundedRectMaterial()); }
// Taking the mouse is the same as making the control hot: this and
// GUIUtility_Internal_SetHotControl make the same call.
void GUI_GrabMouseControl(int32_t id) { SetHotControl(id); }
void GUI_ReleaseMouseControl() { ReleaseMouseControl(); }
int32_t GUI_HasMouseControl(int32_t id) { return BindingBoolResult(HasMouseControl(id)); }
// Does nothing, but is registered below so that the managed method has a native target.
void GUI_InternalRepaintEditorWindow() {}
void GUI_Internal_DoWindow_Injected(int32_t id, int32_t instanceID, RectValue* clientRect, ScriptingObjectPtr function, ScriptingObjectPtr title,
                                    ScriptingObjectPtr style, ScriptingObjectPtr skin, int32_t forceRectOnLayout, RectValue* ret)
{
    GUIState* s = CurrentState();
    if (s == nullptr)
    {
        // No window list to show it in: the window stays where it was asked.
        *ret = *clientRect;
        return;
    }
    // Gathers the managed references and the style's native record, so that ShowWindow gets all
    // that belongs to the window's script call in one argument.
    GUIWindowCall call;
    call.function = function;
    call.skin = skin;
    call.style = style;
    call.nativeStyle = static_cast<const GUIStyle*>(GetFirstFieldPointer(style));
    // The title goes through a shared content slot that later conversions reuse, so its reference
    // is good only for a short time. The rectangle that ShowWindow returns is what the script
    // gets, and it may differ from the one passed in.
    FromRect(ShowWindow(*s, id, instanceID, ToRect(clientRect), call, ConvertContent(title), forceRectOnLayout != 0, false), ret);
}

// ---- GUIClip -----------------------------------------------------------------------

void GUIClip_get_visibleRect_Injected(RectValue* ret)
{
    // Reads through the idle state when there is no live one, so ret is filled in either case.
    FromRect(StateOrIdle().Clip().GetVisibleRect(), ret);
}
// Pushes and pops must pair up on the same state, and both pass its current event along with the
// change of clip.
void GUIClip_Internal_Push_Injected(RectValue* screenRect, Vector2Value* scrollOffset, Vector2Value* renderOffset, int32_t resetOffset)
{
    if (GUIState* s = CurrentState())
        s->Clip().Push(s->Event(), ToRect(screenRect), GUIPoint{scrollOffset->x, scrollOffset->y}, GUIPoint{renderOffset->x, renderOffset->y},
                       resetOffset != 0);
}
void GUIClip_Internal_Pop()
{
    if (GUIState* s = CurrentState())
        s->Clip().Pop(s->Event());
}
void GUIClip_Unclip_Vector2_Injected(Vector2Value* position, Vector2Value* ret)
{
    GUIState* s = CurrentState();
    // With no clip stack there is nothing to undo, so the point comes back unchanged.
    if (s == nullptr)
    {
        *ret = *position;
        return;
    }
    const GUIPoint p = s->Clip().Unclip(GUIPoint{position->x, position->y});
    *ret = Vector2Value{p.x, p.y};
}
void GUIClip_GetMatrix_Injected(Matrix4x4f* ret)
{
    // Without a state the script gets the identity matrix, which leaves points as they are; ret is
    // therefore always written.
    if (GUIState* s = CurrentState())
        *ret = s->Clip().GetMatrix();
    else
        ret->SetIdentity();
}
void GUIClip_SetMatrix_Injected(Matrix4x4f* m)
{
    if (GUIState* s = CurrentState())
        s->Clip().SetMatrix(s->Event(), *m);
}

// ---- GUILayoutUtility -----------------------------------------------------------------

void GUILayoutUtility_Internal_GetWindowRect_Injected(int32_t windowID, RectValue* ret)
{
    // An all-zero rectangle stands for the window when there is no state to look it up in.
    if (GUIState* s = CurrentState())
        FromRect(GetWindowRect(*s, windowID), ret);
    else
        FromRect(GUIRect{0, 0, 0, 0}, ret);
}
void GUILayoutUtility_Internal_MoveWindow_Injected(int32_t windowID, RectValue* r)
{
    // The window is named by its ID within the current state; with no state the move is dropped.
    if (GUIState* s = CurrentState())
        MoveWindow(*s, windowID, ToRect(r));
}

// ---- GUIUtility --------------------------------------------------------------------

float GUIUtility_get_pixelsPerPoint() { return StateOrIdle().m_PixelsPerPoint; }
int32_t GUIUtility_get_guiDepth() { return StateOrIdle().m_OnGUIDepth; }
void GUIUtility_set_mouseUsed(int32_t value)
{
    // Stored as exactly 0 or 1, whatever non-zero value the script sends.
    if (GUIState* s = CurrentState())
        s->m_CanvasGUIState.m_IsMouseUsed = value != 0 ? 1 : 0;
}
ScriptingStringPtr GUIUtility_get_systemCopyBuffer() { return BindingStringResult(GetClipboardText()); }
void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr value)
{
    // A null string puts empty text on the clipboard, so setting null clears it.
    SetClipboardText(value != nullptr ? ScriptingStringToCoreString(value) : core::string());
}
int32_t GUIUtility_GetControlID_Injected(int32_t hint, int32_t focus, RectValue* rect)
{
    GUIState* s = CurrentState();
    // Answers -1 when there is no state to take an ID from. The hint and focus values go on
    // unchanged, and a null rectangle becomes a value-initialised one.
    return s != nullptr ? GetControlID(*s, hint, focus, ToRect(rect)) : -1;
}
int32_t GUIUtility_Internal_GetHotControl() { return GetHotControl(); }
void GUIUtility_Internal_SetHotControl(int32_t value) { SetHotControl(value); }
int32_t GUIUtility_Internal_GetKeyboardControl() { return StateOrIdle().keyboardControl; }
// The argument is ignored, so the same default skin is asked for whatever value the script passes.
ScriptingObjectPtr GUIUtility_Internal_GetDefaultSkin(int32_t) { return static_cast<ScriptingObjectPtr>(GetDefaultSkin()); }
// Empty on purpose as far as callers can tell: the registered call returns without touching the
// GUI state.
void GUIUtility_Internal_ExitGUI() {}
}  // namespace

// Each row ties a managed method's full name to the function above that serves it. The name is a
// plain string that the compiler cannot check, so a renamed managed method needs the same change
// here. The function's parameters must also match the managed signature: a struct goes by pointer,
// and for the _Injected calls a struct result is a last pointer argument.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::get_rawType", Event_get_rawType)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::get_mousePosition_Injected", Event_get_mousePosition_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::get_delta_Injected", Event_get_delta_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::get_modifiers", Event_get_modifiers)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::get_character", Event_get_character)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::get_keyCode", Event_get_keyCode)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::set_displayIndex", Event_set_displayIndex)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::get_type", Event_get_type)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::get_commandName", Event_get_commandName)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::Internal_Use", Event_Internal_Use)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::Internal_Create", Event_Internal_Create)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::Internal_Destroy", Event_Internal_Destroy)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::GetTypeForControl", Event_GetTypeForControl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::PopEvent", Event_PopEvent)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.Event::Internal_SetNativeEvent", Event_Internal_SetNativeEvent)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyleState::Init", GUIStyleState_Init)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyleState::Cleanup", GUIStyleState_Cleanup)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyleState::set_background", GUIStyleState_set_background)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyleState::get_textColor_Injected", GUIStyleState_get_textColor_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyleState::set_textColor_Injected", GUIStyleState_set_textColor_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::Internal_Create", GUIStyle_Internal_Create)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::Internal_Copy", GUIStyle_Internal_Copy)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::Internal_Destroy", GUIStyle_Internal_Destroy)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::get_name", GUIStyle_get_name)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::set_name", GUIStyle_set_name)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::get_font", GUIStyle_get_font)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::set_font", GUIStyle_set_font)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::get_imagePosition", GUIStyle_get_imagePosition)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::get_alignment", GUIStyle_get_alignment)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::set_alignment", GUIStyle_set_alignment)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::get_wordWrap", GUIStyle_get_wordWrap)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::set_wordWrap", GUIStyle_set_wordWrap)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::get_fixedWidth", GUIStyle_get_fixedWidth)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::get_fixedHeight", GUIStyle_get_fixedHeight)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::set_fixedHeight", GUIStyle_set_fixedHeight)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::get_stretchWidth", GUIStyle_get_stretchWidth)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::set_stretchWidth", GUIStyle_set_stretchWidth)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::get_stretchHeight", GUIStyle_get_stretchHeight)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::set_stretchHeight", GUIStyle_set_stretchHeight)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::get_fontSize", GUIStyle_get_fontSize)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::set_fontSize", GUIStyle_set_fontSize)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::get_fontStyle", GUIStyle_get_fontStyle)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::set_fontStyle", GUIStyle_set_fontStyle)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::GetStyleStatePtr", GUIStyle_GetStyleStatePtr)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::GetRectOffsetPtr", GUIStyle_GetRectOffsetPtr)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::AssignRectOffset", GUIStyle_AssignRectOffset)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::Internal_Draw_Injected", GUIStyle_Internal_Draw_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::Internal_Draw2_Injected", GUIStyle_Internal_Draw2_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::Internal_CalcSizeWithConstraints_Injected", GUIStyle_Internal_CalcSizeWithConstraints_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::Internal_CalcHeight", GUIStyle_Internal_CalcHeight)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::Internal_CalcMinMaxWidth_Injected", GUIStyle_Internal_CalcMinMaxWidth_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::SetMouseTooltip_Injected", GUIStyle_SetMouseTooltip_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIStyle::SetDefaultFont", GUIStyle_SetDefaultFont)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::get_color_Injected", GUI_get_color_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::set_color_Injected", GUI_set_color_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::set_contentColor_Injected", GUI_set_contentColor_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::set_changed", GUI_set_changed)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::get_enabled", GUI_get_enabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::set_enabled", GUI_set_enabled)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::get_usePageScrollbars", GUI_get_usePageScrollbars)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::get_blendMaterial", GUI_get_blendMaterial)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::get_blitMaterial", GUI_get_blitMaterial)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::get_roundedRectMaterial", GUI_get_roundedRectMaterial)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::GrabMouseControl", GUI_GrabMouseControl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::ReleaseMouseControl", GUI_ReleaseMouseControl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::HasMouseControl", GUI_HasMouseControl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::InternalRepaintEditorWindow", GUI_InternalRepaintEditorWindow)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUI::Internal_DoWindow_Injected", GUI_Internal_DoWindow_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIClip::get_visibleRect_Injected", GUIClip_get_visibleRect_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIClip::Internal_Push_Injected", GUIClip_Internal_Push_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIClip::Internal_Pop", GUIClip_Internal_Pop)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIClip::Unclip_Vector2_Injected", GUIClip_Unclip_Vector2_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIClip::GetMatrix_Injected", GUIClip_GetMatrix_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIClip::SetMatrix_Injected", GUIClip_SetMatrix_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUILayoutUtility::Internal_GetWindowRect_Injected", GUILayoutUtility_Internal_GetWindowRect_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUILayoutUtility::Internal_MoveWindow_Injected", GUILayoutUtility_Internal_MoveWindow_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIUtility::get_pixelsPerPoint", GUIUtility_get_pixelsPerPoint)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIUtility::get_guiDepth", GUIUtility_get_guiDepth)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIUtility::set_mouseUsed", GUIUtility_set_mouseUsed)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIUtility::get_systemCopyBuffer", GUIUtility_get_systemCopyBuffer)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIUtility::set_systemCopyBuffer", GUIUtility_set_systemCopyBuffer)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIUtility::GetControlID_Injected", GUIUtility_GetControlID_Injected)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIUtility::Internal_GetHotControl", GUIUtility_Internal_GetHotControl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIUtility::Internal_SetHotControl", GUIUtility_Internal_SetHotControl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIUtility::Internal_GetKeyboardControl", GUIUtility_Internal_GetKeyboardControl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIUtility::Internal_GetDefaultSkin", GUIUtility_Internal_GetDefaultSkin)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.GUIUtility::Internal_ExitGUI", GUIUtility_Internal_ExitGUI)
