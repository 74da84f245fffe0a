// The script-facing GUI: events, the pass hooks the engine calls by name,
// contents, skins and the immediate-mode controls, over the internal-call
// wrappers of IMGUIModule.cpp.
#include <cctype>
#include <cstring>
#include <string>
#include <typeinfo>

#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/GUILayout.h"
#include "scripting-api/ZeruzEngine.IMGUIModule/IMGUIModule.h"

namespace System::Reflection
{
// The runtime's wrapper of an exception raised by reflected invocation.
struct TargetInvocationException : Exception
{
    ZERUZ_CLASS(TargetInvocationException, Exception, "mscorlib.dll", "System.Reflection", "TargetInvocationException") {}
};
}  // namespace System::Reflection

namespace ZeruzEngine
{
namespace
{
// A fixed hash of a control kind's name: the control-ID hint of that kind.
constexpr int32_t HintOf(const char* name)
{
    // The 32-bit FNV-1a hash. The sum is unsigned because the multiplication is meant to wrap, and
    // signed overflow would not be allowed in a constant expression. An empty name gives the
    // starting value itself.
    uint32_t h = 2166136261u;
    for (; *name; ++name)
        h = (h ^ static_cast<uint8_t>(*name)) * 16777619u;
    // The upper half of the unsigned range turns negative here, so a hint may be any int32_t: the
    // hash of an empty name, 2166136261, becomes -2128831035.
    return static_cast<int32_t>(h);
}
constexpr int32_t kPassive = 2;

// One shared object of each kind for the whole process. The Temp ones are overwritten by the next
// request of the same kind, so use them within the control call they were fetched for and do not
// store them.
rt::Ref<GUIContent> g_None, g_TempText, g_TempImage, g_TempTextImage;

void EnsureContents()
{
    // g_None stands for all four, which are created together.
    if (g_None)
        return;
    g_None = rt::New<GUIContent>();
    g_None->m_Text = rt::NewString("none");
    g_TempText = rt::New<GUIContent>();
    g_TempImage = rt::New<GUIContent>();
    g_TempTextImage = rt::New<GUIContent>();
}

// The pointer returned is borrowed from s_Current and is not null, so controls use it without a
// test of their own.
Event* CurrentEvent()
{
    if (!Event::s_Current)
        rt::RaiseNamed("System", "NullReferenceException", "There is no current GUI event.");
    return Event::s_Current.Get();
}

}  // namespace

// --- Event -----------------------------------------------------------------------

rt::Ref<Event> Event::s_Current;
// Made on the first pass and then reused for later ones; ReleaseMasterEvent lets it go.
rt::Ref<Event> Event::s_MasterEvent;

rt::Ref<Event> Event::Make(int32_t displayIndex)
{
    // The new event owns its native record from here on, and the destructor gives it back.
    rt::Ref<Event> e = rt::New<Event>();
    e->m_Ptr = Internal_Create(displayIndex);
    return e;
}

Event::~Event()
{
    // ReleaseMasterEvent destroys the master event's record itself and leaves null here, so the
    // record is not destroyed a second time.
    if (m_Ptr != nullptr)
        Internal_Destroy(m_Ptr);
    m_Ptr = nullptr;
}

rt::Ref<Event> Event::get_current() { return s_Current; }
void Event::set_current(rt::Ref<Event> value) { s_Current = value; }

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    if (!s_MasterEvent)
        s_MasterEvent = Make(displayIndex);
    // Needed when the event is reused: Make sets the display for a new event, but an existing one
    // still carries the display of the last call.
    s_MasterEvent->set_displayIndex(displayIndex);
    s_Current = s_MasterEvent;
    // Scripts and the engine must look at the same record, so the native side is given the pointer
    // behind s_Current.
    Internal_SetNativeEvent(s_MasterEvent->m_Ptr);
}

namespace
{
// The master event and the shared styles live in statics: the event's
// native record goes before the scripting domain does, and the styles are
// let go, to be finalized with the domain.
void ReleaseMasterEvent()
{
    for (rt::Ref<GUIStyle>& style : GUIStyle::s_ProcessStyles)
        style = nullptr;
    if (Event::s_MasterEvent && Event::s_MasterEvent->m_Ptr != nullptr)
    {
        // The pointer is cleared before the record is destroyed. A script may still hold the
        // Event, and its destructor must then find null.
        void* record = Event::s_MasterEvent->m_Ptr;
        Event::s_MasterEvent->m_Ptr = nullptr;
        Event::Internal_Destroy(record);
    }
    // With the reference gone, the next Internal_MakeMasterEventCurrent makes a fresh event
    // instead of reusing one that has no record.
    Event::s_MasterEvent = nullptr;
    Event::s_Current = nullptr;
}

void InstallMasterEventRelease(void*)
{
    // Registered at most once, however often this runs.
    CallbackArray& unload = GetEngineCallbackRegistry().beforeDomainUnload;
    if (!unload.IsRegistered(&ReleaseMasterEvent))
        unload.Register(&ReleaseMasterEvent);
}

void RemoveMasterEventRelease(void*)
{
    GetEngineCallbackRegistry().beforeDomainUnload.Unregister(&ReleaseMasterEvent);
}
}  // namespace

ZERUZ_STATIC_INITIALIZER(s_MasterEventRelease, InstallMasterEventRelease, RemoveMasterEventRelease, 0, nullptr);

bool Event::get_isKey()
{
    const int32_t t = get_type();
    return t == kKeyDown || t == kKeyUp;
}

bool Event::get_isMouse()
{
    // The context menu and the enter and leave events count as mouse events too, so GetHashCode,
    // Equals and ToString use the pointer position for them.
    const int32_t t = get_type();
    return t == kMouseDown || t == kMouseUp || t == kMouseMove || t == kMouseDrag || t == kContextMenu || t == kMouseEnter ||
           t == kMouseLeave;
}

Vector2 Event::get_mousePosition()
{
    Vector2 p;
    get_mousePosition_Injected(&p);
    return p;
}

void Event::Use()
{
    // The warning does not stop the call: a Repaint or Layout event is still marked as used below.
    const int32_t t = get_type();
    if (t == kRepaint || t == kLayout)
        Debug::LogWarning(rt::NewString(t == kRepaint ? "Event.Use() should not be called for events of type Repaint"
                                                      : "Event.Use() should not be called for events of type Layout"));
    Internal_Use();
}

int32_t Event::GetHashCode() const
{
    // The getters read the native record and change nothing.
    Event* self = const_cast<Event*>(this);
    // Events that are neither key nor mouse start from 1, so among themselves their hashes differ
    // by modifiers alone.
    int32_t h = 1;
    if (self->get_isKey())
        h = self->get_keyCode();
    if (self->get_isMouse())
        h = self->get_mousePosition().GetHashCode();
    // Multiplied as unsigned so that a large position hash wraps instead of overflowing. Key code
    // 8 with modifiers 1 gives 8 * 37 = 296, then 296 | 1 = 297.
    return static_cast<int32_t>(static_cast<uint32_t>(h) * 37u) | self->get_modifiers();
}

bool Event::Equals(const System::Object* other) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // The exact type must match, which also makes the static_cast below valid.
    if (typeid(*other) != typeid(*this))
        return false;
    Event* self = const_cast<Event*>(this);
    Event* e = const_cast<Event*>(static_cast<const Event*>(other));
    // Caps Lock is masked out on both sides: the same key pressed with and without it compares as
    // equal.
    if (self->get_type() != e->get_type() || (self->get_modifiers() & ~kCapsLock) != (e->get_modifiers() & ~kCapsLock))
        return false;
    if (self->get_isKey())
        return self->get_keyCode() == e->get_keyCode();
    if (self->get_isMouse())
        return self->get_mousePosition() == e->get_mousePosition();
    // Other kinds carry nothing that is compared here, so two separate Repaint events are unequal;
    // such an event equals itself through the pointer test above.
    return false;
}

rt::Ref<System::String> Event::ToString()
{
    const int32_t t = get_type();
    // The type is written as its number, not its name. Positions come out with six decimals, as
    // std::to_string writes floats: (1.000000, 2.000000).
    std::string s = "Event:" + std::to_string(t);
    if (get_isKey())
    {
        // A zero character means that the key event carries none, and it is left out.
        if (get_character() != 0)
            s += " Character:" + std::to_string(get_character());
        s += " Modifiers:" + std::to_string(get_modifiers()) + " KeyCode:" + std::to_string(get_keyCode());
    }
    else if (get_isMouse())
    {
        const Vector2 p = get_mousePosition();
        s += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") Modifiers:" + std::to_string(get_modifiers());
    }
    else if (t == kValidateCommand || t == kExecuteCommand)
        s += " \"" + rt::ToUtf8(static_cast<System::String*>(get_commandName())) + "\"";
    return rt::NewString(s.c_str());
}

// --- GUIContent ------------------------------------------------------------------

void GUIContent::Ctor()
{
    // Text and tooltip start as empty strings, not null. The longer constructors keep these when
    // they are given null.
    m_Text = rt::NewString("");
    m_Tooltip = rt::NewString("");
}

void GUIContent::Ctor(rt::Ref<System::String> text)
{
    Ctor();
    if (text)
        m_Text = text;
}

void GUIContent::Ctor(rt::Ref<System::String> text, rt::Ref<Texture> image, rt::Ref<System::String> tooltip)
{
    // Chained so that the defaults are set first. The image may be null and is stored as given.
    Ctor(text);
    m_Image = image;
    if (tooltip)
        m_Tooltip = tooltip;
}

rt::Ref<GUIContent> GUIContent::get_none()
{
    EnsureContents();
    return g_None;
}

rt::Ref<GUIContent> GUIContent::TempText(rt::Ref<System::String> text)
{
    EnsureContents();
    // Unlike the constructor, this stores a null text as null. The tooltip is reset so that one
    // left from an earlier use does not show up on this control.
    g_TempText->m_Text = text;
    g_TempText->m_Tooltip = rt::NewString("");
    return g_TempText;
}

rt::Ref<GUIContent> GUIContent::TempImage(rt::Ref<Texture> image)
{
    EnsureContents();
    // Image and tooltip are set here; the text of this shared content is left alone.
    g_TempImage->m_Image = image;
    g_TempImage->m_Tooltip = rt::NewString("");
    return g_TempImage;
}

rt::Ref<GUIContent> GUIContent::get_tempTextImage()
{
    EnsureContents();
    // Handed out as it is, for the caller to fill in. Text and image from the last use remain
    // until ClearTempContents runs.
    return g_TempTextImage;
}

void GUIContent::ClearTempContents()
{
    // Called at the end of each normal pass by EndGUI, so that these statics do not hold on to the
    // last strings and textures a script passed in.
    EnsureContents();
    // No text or image, but a tooltip that reads as empty, as a new content's does.
    g_TempText->m_Text = nullptr;
    g_TempText->m_Tooltip = rt::NewString("");
    g_TempImage->m_Image = nullptr;
    g_TempImage->m_Tooltip = rt::NewString("");
    g_TempTextImage->m_Text = nullptr;
    g_TempTextImage->m_Image = nullptr;
}

// --- GUIStyle ---------------------------------------------------------------------

GUIStyle::~GUIStyle()
{
    if (m_Ptr != nullptr)
        Internal_Destroy(m_Ptr);
    m_Ptr = nullptr;
}

rt::Ref<GUIStyle> GUIStyle::Make()
{
    // The native record is created through the new object itself, so the object has to exist
    // first.
    rt::Ref<GUIStyle> s = rt::New<GUIStyle>();
    s->m_Ptr = s->Internal_Create();
    return s;
}

// Slot 0 is the style of get_none and slot 1 the one of get_errorStyle. ReleaseMasterEvent empties
// all three before the domain unloads.
rt::Ref<GUIStyle> GUIStyle::s_ProcessStyles[3];

rt::Ref<GUIStyle> GUIStyle::MakeForProcess(int slot)
{
    // Slot must be 0 to 2. A style is made on first use, and made again if the slot was emptied in
    // between.
    if (!s_ProcessStyles[slot])
        s_ProcessStyles[slot] = Make();
    return s_ProcessStyles[slot];
}

rt::Ref<GUIStyle> GUIStyle::get_none()
{
    // The same object on each call until the slots are emptied. BeginGroup relies on that, as it
    // compares by identity.
    return MakeForProcess(0);
}

GUIStyle::Sides GUIStyle::Offset(int32_t index)
{
    // The native record holds left, right, top, bottom in that order.
    const int32_t* p = static_cast<const int32_t*>(GetRectOffsetPtr(index));
    // The four values are copied, so a later change to the native offset does not reach a Sides
    // already returned.
    return Sides{p[0], p[1], p[2], p[3]};
}

void GUIStyle::Draw(Rect position, System::Object* content, int32_t controlID, bool on)
{
    // This form passes a control ID along; the other one takes the hover, active and focus states
    // from the caller. Label uses the other one because it has no ID.
    Internal_Draw2_Injected(&position, content, controlID, on ? 1 : 0);
}

void GUIStyle::Draw(Rect position, System::Object* content, bool hover, bool active, bool on, bool keyboardFocus)
{
    Internal_Draw_Injected(&position, content, hover, active, on, keyboardFocus);
}

// --- GUISkin ----------------------------------------------------------------------

const char* const GUISkin::kBuiltinNames[GUISkin::kBuiltinCount] = {
    "box", "button", "toggle", "label", "textfield", "textarea", "window",
    "horizontalslider", "horizontalsliderthumb", "verticalslider", "verticalsliderthumb",
    "horizontalscrollbar", "horizontalscrollbarthumb", "horizontalscrollbarleftbutton", "horizontalscrollbarrightbutton",
    "verticalscrollbar", "verticalscrollbarthumb", "verticalscrollbarupbutton", "verticalscrollbardownbutton", "scrollview"};
rt::Ref<GUISkin> GUISkin::s_Current;
// Called by MakeCurrent each time a skin becomes current, even if it is the same skin again. Null
// means that nobody listens.
void (*GUISkin::skinChanged)() = nullptr;

void TextEditor::Ctor()
{
    keyboardOnScreen = nullptr;
    controlID = 0;
    // This is the shared style and not a copy, so a change made through this field would show
    // wherever get_none is used.
    style = GUIStyle::get_none();
    multiline = hasHorizontalCursorPos = isPasswordField = false;
    scrollOffset = Vector2(0, 0);
    m_Content = rt::New<GUIContent>();
    m_CursorIndex = m_SelectIndex = 0;
    m_RevealCursor = false;
    m_iAltCursorPos = -1;
}

void GUISkinSettings::Ctor()
{
    m_DoubleClickSelectsWord = true;
    m_TripleClickSelectsLine = true;
    m_CursorColor = Color(1, 1, 1, 1);
    m_CursorFlashSpeed = -1;
    m_SelectionColor = Color(0.5f, 0.5f, 1, 1);
}

void GUISkin::Ctor()
{
    // A skin the engine made (loaded from a file) has its native object
    // already; one made with new gets it here.
    if (m_CachedPtr == nullptr)
        ScriptableObject::Ctor();
    m_Settings = rt::New<GUISkinSettings>();
    // One null entry, not a null array. BuildStyleCache skips null entries, and Apply logs a
    // message only when the array itself is null.
    customStyles = rt::NewArray<rt::Ref<GUIStyle>>(1);
}

void GUISkin::FillEmptySlots()
{
    // The index into Builtins() and into kBuiltinNames is the same slot, so both must keep the
    // same order. Styles that are already there keep their names in this method.
    for (int i = 0; i < kBuiltinCount; ++i)
        if (!Builtins()[i])
        {
            Builtins()[i] = GUIStyle::Make();
            Builtins()[i]->set_name(rt::NewString(kBuiltinNames[i]));
        }
    if (!customStyles)
        customStyles = rt::NewArray<rt::Ref<GUIStyle>>(1);
}

namespace
{
// Makes lookup ignore case: "Button" and "button" share one key. Both storing and finding must go
// through here, or names with capitals would not match.
rt::Ref<System::String> StyleKey(const std::string& name)
{
    std::string folded = name;
    // The cast to unsigned char is required, since std::tolower is undefined for negative values,
    // which bytes of UTF-8 text can have where char is signed.
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return rt::NewString(folded.c_str());
}
}  // namespace

rt::Ref<GUIStyle> GUISkin::get_errorStyle()
{
    // Tested before the call so that the name is set once, when the style is made.
    if (!GUIStyle::s_ProcessStyles[1])
        GUIStyle::MakeForProcess(1)->set_name(rt::NewString("StyleNotFoundError"));
    return GUIStyle::s_ProcessStyles[1];
}

void GUISkin::Apply()
{
    // Only a message: the cache is still built, from the built-in styles.
    if (!customStyles)
        Debug::Log(rt::NewString("The skin has no custom style array: only its built-in styles can be found."));
    BuildStyleCache();
}

void GUISkin::BuildStyleCache()
{
    // Empty slots are filled first because the loop below calls set_name on every one.
    for (int i = 0; i < kBuiltinCount; ++i)
        if (!Builtins()[i])
            Builtins()[i] = GUIStyle::Make();
    // A new dictionary each time, so names that no longer exist disappear. Styles changed after
    // this are found under their new names once Apply has run again.
    m_Styles = rt::New<System::Collections::Generic::Dictionary<rt::Ref<System::String>, rt::Ref<GUIStyle>>>();
    // Slot 7 (the window) goes in before slots 5 and 6.
    static const int kOrder[kBuiltinCount] = {0, 1, 2, 3, 6, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    // The numbers in kOrder count from 0, so the window is 6, ahead of the text field (4) and the
    // text area (5). The built-in names are distinct, so the order does not affect which style a
    // name finds.
    for (int slot : kOrder)
    {
        // set_Item replaces an existing entry instead of raising on a duplicate, which the custom
        // styles below depend on.
        m_Styles->set_Item(StyleKey(kBuiltinNames[slot]), Builtins()[slot]);
        // A built-in style that was given another name gets its slot's name back here.
        Builtins()[slot]->set_name(rt::NewString(kBuiltinNames[slot]));
    }
    // Custom styles last: one named like a built-in style, or like an
    // earlier custom one, takes the name.
    if (customStyles)
        for (int32_t i = 0; i < customStyles->get_Length(); ++i)
            if (rt::Ref<GUIStyle> style = (*customStyles)[i]; style && style->m_Ptr)
                m_Styles->set_Item(StyleKey(rt::ToUtf8(static_cast<System::String*>(style->get_name()))), style);
    // Stands out where it is drawn: full height and red text.
    rt::Ref<GUIStyle> error = get_errorStyle();
    error->set_stretchHeight(1);
    rt::Ref<GUIStyleState> normal = rt::New<GUIStyleState>();
    // The wrapper is pointed at state 0 inside the error style's own record, so setting the colour
    // through it changes that style directly.
    normal->m_Ptr = error->GetStyleStatePtr(0);
    Color red(1, 0, 0, 1);
    normal->set_textColor_Injected(&red);
}

rt::Ref<GUIStyle> GUISkin::FindStyle(rt::Ref<System::String> name)
{
    // The test goes through Ref because the raw this pointer is not null even when the engine
    // object behind the skin is gone.
    if (!rt::Ref<GUISkin>(this))
    {
        Debug::LogError(rt::NewString("You cannot call GetStyle on a destroyed skin."));
        return nullptr;
    }
    // Built on the first lookup if Apply has not been called.
    if (!m_Styles)
        BuildStyleCache();
    if (!name)
        return nullptr;
    // Starts as null, so the result of TryGetValue need not be checked: an unknown name returns
    // null without any message.
    rt::Ref<GUIStyle> found;
    m_Styles->TryGetValue(StyleKey(rt::ToUtf8(name.Get())), &found);
    return found;
}

rt::Ref<GUIStyle> GUISkin::GetStyle(rt::Ref<System::String> name)
{
    // Tested here as well as in FindStyle. Otherwise a destroyed skin would fall through to the
    // warning below, which asks the skin for its name.
    if (!rt::Ref<GUISkin>(this))
    {
        Debug::LogError(rt::NewString("You cannot call GetStyle on a destroyed skin."));
        return nullptr;
    }
    if (rt::Ref<GUIStyle> s = FindStyle(name))
        return s;
    const std::string text = "Unable to find style '" + (name ? rt::ToUtf8(name.Get()) : std::string()) + "' in skin '" +
                             rt::ToUtf8(get_name().Get()) + "'";
    Debug::LogWarning(rt::NewString(text.c_str()));
    // A live skin always gives a style to draw with, so callers need no null test. Use FindStyle
    // to learn whether the name exists.
    return get_errorStyle();
}

void GUISkin::MakeCurrent()
{
    s_Current = this;
    // Styles that name no font draw with the current skin's.
    GUIStyle::SetDefaultFont(font.Get());
    // Last, so that a listener already sees the new current skin and default font.
    if (skinChanged != nullptr)
        skinChanged();
}

// --- GUITargetAttribute -----------------------------------------------------------

int32_t GUITargetAttribute::GetGUITargetAttrValue(rt::Ref<System::Object> klass, rt::Ref<System::String> method)
{
    // -1 is returned alike for an unknown type, a null method name, a method not found and a
    // method without the attribute.
    rt::RuntimeClass* k = RuntimeClassFromTypeObject(klass.Get());
    if (k == nullptr || !method)
        return -1;
    const std::string name = rt::ToUtf8(method.Get());
    // Attributes carry no arguments in this runtime: an applied one stands
    // for a new instance, which shows on every display.
    for (rt::RuntimeClass* c = k; c != nullptr; c = c->parent)
        for (rt::RuntimeMethod* m : c->methods)
        {
            // Matching is by name alone, without parameters. Static methods are passed over and
            // the search goes on, first in this class and then in its parents.
            if (m->name != name || (m->flags & rt::kMethodStatic))
                continue;
            for (rt::RuntimeClass* a : m->attributes)
                if (a == rt::ClassOf<GUITargetAttribute>())
                {
                    return rt::New<GUITargetAttribute>()->targetDisplays;
                }
            // The nearest method decides. If a derived class redeclares OnGUI without the
            // attribute, the result is -1 even when the parent's OnGUI has it.
            return -1;
        }
    return -1;
}

// --- GUIUtility: the pass hooks ---------------------------------------------------

int32_t GUIUtility::s_SkinMode = 0;
// Set by BeginGUI; EndGUI uses it to select the owner's layout record again, and DoWindow passes
// it on with each window.
int32_t GUIUtility::s_OwnerInstanceID = 0;
bool GUIUtility::s_ExitingPass = false;
// These hooks are optional: each is tested for null before it is called, and a null one does
// nothing or answers false.
void (*GUIUtility::onTakeCapture)() = nullptr;
void (*GUIUtility::onRemoveCapture)() = nullptr;
bool (*GUIUtility::eventProcessor)(int32_t, void*) = nullptr;
bool (*GUIUtility::containerExceptionHandler)(System::Exception*) = nullptr;
void (*GUIUtility::onGUIChanged)() = nullptr;

void GUIUtility::EnsureInsideOnGUI()
{
    // Most controls call this first. Depth is above zero while a pass is running.
    if (get_guiDepth() <= 0)
        rt::RaiseNamed("System", "ArgumentException", "You can only call GUI functions from inside OnGUI.");
}

rt::Ref<GUISkin> GUIUtility::FetchDefaultSkin()
{
    // Built-in resources do not change while the player runs: a skin that
    // was not there is not asked for again in every pass, which would log
    // the engine's error each time.
    static bool missing[2] = {false, false};
    // Every non-zero mode shares the second flag, while the request below passes the mode
    // unchanged.
    const int mode = s_SkinMode != 0 ? 1 : 0;
    if (missing[mode])
        return nullptr;
    auto* skin = static_cast<System::Object*>(Internal_GetDefaultSkin(s_SkinMode));
    // Just a null result is remembered. An object of another type also returns null, but it will
    // be asked for again.
    missing[mode] = skin == nullptr;
    if (skin == nullptr || typeid(*skin) != typeid(GUISkin))
        return nullptr;
    return static_cast<GUISkin*>(skin);
}

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t layoutMode)
{
    // Must be set before ResetPassState, which sets a null skin and so fetches the default skin
    // for this mode.
    s_SkinMode = skinMode;
    s_OwnerInstanceID = instanceID;
    ResetPassState();
    if (layoutMode != 0)
        GUILayoutUtilityCalls::BeginOwnerLayout(instanceID);
}

void GUIUtility::ResetPassState()
{
    // set_skin insists on being inside OnGUI, so the engine must have raised the GUI depth before
    // it calls BeginGUI.
    GUI::set_skin(nullptr);
    s_ExitingPass = false;
    GUI::set_changed(0);
}

void GUIUtility::EndGUI(int32_t layoutMode)
{
    try
    {
        // Layout is computed once all controls have been declared, and just for the Layout event.
        // There may be no current event, hence the null test.
        if (layoutMode != 0 && Event::get_current() && Event::get_current()->get_type() == Event::kLayout)
        {
            if (layoutMode == 1)
                GUILayoutUtilityCalls::LayoutAll();
            else if (layoutMode == 2)
                GUILayoutUtilityCalls::LayoutToScreen();
        }
        // A window selects its own record while its function runs; this goes back to the owner's.
        GUILayoutUtilityCalls::SelectLayoutRecord(s_OwnerInstanceID, false);
        GUIContent::ClearTempContents();
    }
    catch (...)
    {
        // The native pass is closed on both paths. The normal call stands outside the try block,
        // so an exception raised by it cannot close the pass twice.
        Internal_ExitGUI();
        throw;
    }
    Internal_ExitGUI();
}

bool GUIUtility::EndGUIFromException(rt::Ref<System::Object> exception)
{
    // The pass is closed whatever the exception is. The result tells the engine whether it was a
    // deliberate exit.
    Internal_ExitGUI();
    return IsExitPassException(exception.Get());
}

bool GUIUtility::EndContainerGUIFromException(rt::Ref<System::Object> exception)
{
    if (containerExceptionHandler == nullptr)
        return false;
    // The handler receives null if the object is not an exception, so it has to accept that.
    return containerExceptionHandler(dynamic_cast<System::Exception*>(exception.Get()));
}

bool GUIUtility::IsExitPassException(System::Object* exception)
{
    // Peels off nested wrappers until something else is found: a wrapper around a wrapper around
    // an ExitPassException gives true. A wrapper with nothing inside ends the loop and gives
    // false.
    while (exception != nullptr && typeid(*exception) == typeid(System::Reflection::TargetInvocationException) &&
           static_cast<System::Exception*>(exception)->_innerException)
        exception = static_cast<System::Exception*>(exception)->_innerException.Get();
    return exception != nullptr && typeid(*exception) == typeid(ExitPassException);
}

bool GUIUtility::ProcessEvent(int32_t instanceID, int64_t nativeEvent)
{
    return eventProcessor != nullptr && eventProcessor(instanceID, reinterpret_cast<void*>(nativeEvent));
}

void GUIUtility::MarkGUIChanged()
{
    if (onGUIChanged)
        onGUIChanged();
}

void GUIUtility::TakeCapture()
{
    if (onTakeCapture)
        onTakeCapture();
}

void GUIUtility::RemoveCapture()
{
    if (onRemoveCapture)
        onRemoveCapture();
}

void GUIUtility::RotateAroundPoint(float angle, Vector2 pivot)
{
    const Matrix4x4 remembered = GUI::get_matrix();
    // The pivot must be unclipped without the current matrix, which is applied separately at the
    // end. Leaving it in place would move the pivot twice.
    GUI::set_matrix(Matrix4x4::get_identity());
    Vector2 screen;
    GUIClip::Unclip_Vector2_Injected(&pivot, &screen);
    const Matrix4x4 toPivot = Matrix4x4::TRS(Vector3(screen.x, screen.y, 0), Quaternion::Euler(0, 0, angle), Vector3(1, 1, 1));
    const Matrix4x4 back = Matrix4x4::TRS(Vector3(-screen.x, -screen.y, 0), Quaternion::get_identity(), Vector3(1, 1, 1));
    // Read from right to left: the old matrix, then the pivot moved to the origin, then the
    // rotation and the move back. With the pivot at (100, 50) and 90 degrees, (110, 50) becomes
    // (10, 0), then (0, 10), then (100, 60); the pivot itself stays put.
    GUI::set_matrix(toPivot * back * remembered);
}

int32_t GUIUtility::GetControlID(int32_t hint, int32_t focus, Rect rect)
{
    return GetControlID_Injected(hint, focus, &rect);
}

// --- GUI ---------------------------------------------------------------------------

rt::Ref<GUISkin> GUI::s_Skin;
// The spelling, including its case, decides the value: changing a string here changes the hint of
// that control kind.
const int32_t GUI::kBoxHint = HintOf("Box");
const int32_t GUI::kButtonHint = HintOf("Button");
const int32_t GUI::kRepeatButtonHint = HintOf("repeatButton");
const int32_t GUI::kToggleHint = HintOf("Toggle");
const int32_t GUI::kGroupHint = HintOf("BeginGroup");
const int32_t GUI::kSliderHint = HintOf("Slider");
const int32_t GUI::kScrollViewHint = HintOf("scrollView");

rt::Ref<GUISkin> GUI::get_skin()
{
    GUIUtility::EnsureInsideOnGUI();
    return s_Skin;
}

void GUI::set_skin(rt::Ref<GUISkin> value)
{
    GUIUtility::EnsureInsideOnGUI();
    // Null asks for the default skin. If there is none either, s_Skin becomes null and MakeCurrent
    // is skipped, so the skin that was current before stays so in GUISkin.
    if (!value)
        value = GUIUtility::FetchDefaultSkin();
    s_Skin = value;
    if (value)
        value->MakeCurrent();
}

Color GUI::get_color()
{
    Color c;
    get_color_Injected(&c);
    return c;
}

void GUI::set_color(Color value) { set_color_Injected(&value); }

Matrix4x4 GUI::get_matrix()
{
    Matrix4x4 m;
    GUIClip::GetMatrix_Injected(&m);
    return m;
}

void GUI::set_matrix(Matrix4x4 value) { GUIClip::SetMatrix_Injected(&value); }

namespace
{
rt::Ref<GUIStyle> SkinStyle(rt::Ref<GUIStyle> GUISkin::*slot)
{
    rt::Ref<GUISkin> skin = GUI::get_skin();
    // Without a skin the shared empty style is used, so the controls can call Draw without testing
    // for null.
    return skin ? (skin.Get()->*slot) : GUIStyle::get_none();
}
}  // namespace

void GUI::Label(Rect position, rt::Ref<System::String> text) { Label(position, GUIContent::TempText(text), SkinStyle(&GUISkin::label)); }

void GUI::Label(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style)
{
    GUIUtility::EnsureInsideOnGUI();
    Event* e = CurrentEvent();
    // A label reacts to nothing but Repaint, and it asks for no control ID.
    if (e->get_type() != Event::kRepaint)
        return;
    style->Draw(position, content.Get(), false, false, false, false);
    if (content && content->m_Tooltip && content->m_Tooltip->get_Length() > 0)
    {
        Rect visible;
        GUIClip::get_visibleRect_Injected(&visible);
        const Vector2 mouse = e->get_mousePosition();
        // Both tests are needed: part of a label may be scrolled out of its group, and the mouse
        // over that hidden part must not bring up the tooltip.
        if (position.Contains(mouse) && visible.Contains(mouse))
        {
            // The tooltip area is wanted in screen coordinates. The corner is converted and the
            // size kept.
            Vector2 origin(position.m_XMin, position.m_YMin), screen;
            GUIClip::Unclip_Vector2_Injected(&origin, &screen);
            Rect screenRect(screen.x, screen.y, position.m_Width, position.m_Height);
            GUIStyle::SetMouseTooltip_Injected(content->m_Tooltip.Get(), &screenRect);
        }
    }
}

void GUI::Box(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style)
{
    GUIUtility::EnsureInsideOnGUI();
    // Asked for on every event and not just on Repaint. IDs are handed out in call order, so
    // skipping one would shift those of the controls after it.
    const int32_t id = GUIUtility::GetControlID(kBoxHint, kPassive);
    if (CurrentEvent()->get_type() == Event::kRepaint)
        style->Draw(position, content.Get(), id, false);
}

bool GUI::Button(Rect position, rt::Ref<System::String> text)
{
    return Button(position, GUIContent::TempText(text), SkinStyle(&GUISkin::button));
}

bool GUI::Button(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style)
{
    GUIUtility::EnsureInsideOnGUI();
    const int32_t id = GUIUtility::GetControlID(kButtonHint, kPassive, position);
    // A button is a toggle that is always off: the result is true in the one event that completes
    // a click and false in all others.
    return ClickControl(id, false, content, style, position);
}

bool GUI::Toggle(Rect position, bool value, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style)
{
    GUIUtility::EnsureInsideOnGUI();
    const int32_t id = GUIUtility::GetControlID(kToggleHint, kPassive, position);
    return ClickControl(id, value, content, style, position);
}

// Returns the value after this event: !on if the control fired, otherwise on. A toggle that is on
// returns false after a click and sets the changed flag; a press, drag or repaint returns true and
// leaves the flag alone.
bool GUI::ClickControl(int32_t id, bool on, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, Rect position)
{
    Event* e = CurrentEvent();
    bool fires = false;
    switch (e->GetTypeForControl(id))
    {
        case Event::kMouseDown:
            if (position.Contains(e->get_mousePosition()))
            {
                // Grabbing the mouse ties the later drag and release to this control, even when
                // the pointer has left its area.
                GrabMouseControl(id);
                e->Use();
            }
            return on;
        case Event::kMouseUp:
            if (HasMouseControl(id))
            {
                // Released wherever the pointer is, or the control would stay grabbed. It fires
                // only inside, so dragging off before letting go cancels the click.
                ReleaseMouseControl();
                e->Use();
                fires = position.Contains(e->get_mousePosition());
            }
            break;
        case Event::kMouseDrag:
            if (HasMouseControl(id))
                e->Use();
            return on;
        case Event::kKeyDown:
            // 32 is the space character, which presses the control that has keyboard focus.
            if (e->get_character() == 32 && GUIUtility::get_keyboardControl() == id)
            {
                e->Use();
                fires = true;
            }
            break;
        case Event::kRepaint:
            style->Draw(position, content.Get(), id, on);
            return on;
        default:
            return on;
    }
    if (!fires)
        return on;
    set_changed(1);
    return !on;
}

bool GUI::RepeatButton(rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, int32_t focus, Rect position)
{
    GUIUtility::EnsureInsideOnGUI();
    const int32_t id = GUIUtility::GetControlID(kRepeatButtonHint, focus, position);
    Event* e = CurrentEvent();
    switch (e->GetTypeForControl(id))
    {
        case Event::kMouseDown:
            if (position.Contains(e->get_mousePosition()))
            {
                GUIUtility::set_hotControl(id);
                e->Use();
            }
            // The press itself reports false; the Repaint case reports the held button.
            return false;
        case Event::kMouseUp:
            if (GUIUtility::get_hotControl() != id)
                return false;
            GUIUtility::set_hotControl(0);
            e->Use();
            // A release over the button reports true once more, after the true results of the
            // repaints while it was held.
            return position.Contains(e->get_mousePosition());
        case Event::kRepaint:
            style->Draw(position, content.Get(), id, false);
            // True on each repaint while the button is held and the pointer is over it. Sliding
            // off pauses it, and sliding back resumes it.
            return GUIUtility::get_hotControl() == id && position.Contains(e->get_mousePosition());
        default:
            return false;
    }
}

void GUI::DrawTexture(Rect position, rt::Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect)
{
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, get_color(), Vector4(), Vector4());
}

void GUI::DrawTexture(Rect position, rt::Ref<Texture> image, int32_t scaleMode, bool alphaBlend, float imageAspect, Color color,
                      Vector4 borderWidths, Vector4 borderRadiuses)
{
    GUIUtility::EnsureInsideOnGUI();
    // Tested before the null check, so a null texture is reported on repaints and not on every
    // event.
    if (CurrentEvent()->get_type() != Event::kRepaint)
        return;
    if (!image)
    {
        Debug::LogWarning(rt::NewString("null texture passed to GUI.DrawTexture"));
        return;
    }
    // Zero means the texture's own shape: 200 by 100 gives 2. The casts avoid integer division,
    // which would turn 100 by 200 into 0.
    if (imageAspect == 0)
        imageAspect = static_cast<float>(image->get_width()) / static_cast<float>(image->get_height());
    const bool rounded = borderWidths.x != 0 || borderWidths.y != 0 || borderWidths.z != 0 || borderWidths.w != 0 ||
                         borderRadiuses.x != 0 || borderRadiuses.y != 0 || borderRadiuses.z != 0 || borderRadiuses.w != 0;
    // Any border or radius picks the rounded material, whatever alphaBlend says.
    void* material = rounded ? get_roundedRectMaterial() : alphaBlend ? get_blendMaterial() : get_blitMaterial();

    Rect screen = position, source(0, 0, 1, 1);
    // d is the shape of the target and a that of the image. For a 200 by 100 target (d = 2) and a
    // square image (a = 1), crop takes the source (0, 0.25, 1, 0.5), the middle half of the image.
    // Fit draws 100 wide and 100 high, shifted right by 50. Any other mode stretches the whole
    // image over the target.
    const float d = position.m_Width / position.m_Height, a = imageAspect;
    if (scaleMode == ScaleCrop)
        source = a < d ? Rect(0, (1 - a / d) * 0.5f, 1, a / d) : Rect((1 - d / a) * 0.5f, 0, d / a, 1);
    else if (scaleMode == ScaleFit)
        screen = a < d ? Rect(position.m_XMin + (1 - a / d) * position.m_Width * 0.5f, position.m_YMin, position.m_Width * a / d, position.m_Height)
                       : Rect(position.m_XMin, position.m_YMin + (1 - d / a) * position.m_Height * 0.5f, position.m_Width, position.m_Height * d / a);

    // The braces zero every field that is not filled in below.
    GraphicsDrawTextureArguments args{};
    const float screenRect[4] = {screen.m_XMin, screen.m_YMin, screen.m_Width, screen.m_Height};
    const float sourceRect[4] = {source.m_XMin, source.m_YMin, source.m_Width, source.m_Height};
    const float colour[4] = {color.r, color.g, color.b, color.a};
    const float widths[4] = {borderWidths.x, borderWidths.y, borderWidths.z, borderWidths.w};
    const float radii[4] = {borderRadiuses.x, borderRadiuses.y, borderRadiuses.z, borderRadiuses.w};
    std::memcpy(args.screenRect, screenRect, sizeof screenRect);
    std::memcpy(args.sourceRect, sourceRect, sizeof sourceRect);
    std::memcpy(args.color, colour, sizeof colour);
    std::memcpy(args.borderWidths, widths, sizeof widths);
    std::memcpy(args.cornerRadiuses, radii, sizeof radii);
    args.pass = -1;
    args.texture = image.Get();
    args.material = material;
    Graphics::Internal_DrawTexture(&args);
}

void GUI::BeginGroup(Rect position, rt::Ref<GUIContent> content, rt::Ref<GUIStyle> style, Vector2 scrollOffset)
{
    GUIUtility::EnsureInsideOnGUI();
    // Taken before anything is decided, so that a group uses one ID whether it draws or not.
    const int32_t id = GUIUtility::GetControlID(kGroupHint, kPassive);
    // Compared by identity: a new content that merely looks empty does not count as none. With
    // both shared objects the group just clips, draws nothing and lets the mouse through.
    if (content.Get() != GUIContent::get_none().Get() || style.Get() != GUIStyle::get_none().Get())
    {
        Event* e = CurrentEvent();
        if (e->get_type() == Event::kRepaint)
            style->Draw(position, content.Get(), id, false);
        else if (position.Contains(e->get_mousePosition()))
            GUIUtility::set_mouseUsed(1);
    }
    Vector2 render(0, 0);
    // Each push needs its EndGroup, which pops this clip area; without it, the controls that
    // follow would stay clipped to the group.
    GUIClip::Internal_Push_Injected(&position, &scrollOffset, &render, 0);
}

void GUI::EndGroup()
{
    GUIUtility::EnsureInsideOnGUI();
    GUIClip::Internal_Pop();
}

void WindowFunction::Invoke(int32_t id)
{
    // A method with its target comes before a plain function. With neither set, the call does
    // nothing.
    if (m_Method != nullptr)
        m_Method(m_Target.Get(), id);
    else if (m_Function != nullptr)
        m_Function(id);
}

Rect GUI::Window(int32_t id, Rect clientRect, rt::Ref<WindowFunction> function, rt::Ref<GUIContent> title, rt::Ref<GUIStyle> style)
{
    return DoWindow(id, clientRect, function, title, style, true);
}

Rect GUI::DoWindow(int32_t id, Rect clientRect, rt::Ref<WindowFunction> function, rt::Ref<GUIContent> title, rt::Ref<GUIStyle> style,
                   bool forceRect)
{
    GUIUtility::EnsureInsideOnGUI();
    Rect placed;
    // The window's function is not called directly here; it goes to the engine, and
    // CallWindowDelegate is where it runs. Owner and skin go along with it.
    Internal_DoWindow_Injected(id, GUIUtility::s_OwnerInstanceID, &clientRect, function.Get(), title.Get(), style.Get(), get_skin().Get(),
                               forceRect ? 1 : 0, &placed);
    return placed;
}

void GUI::CallWindowDelegate(rt::Ref<System::Object> function, int32_t id, int32_t, rt::Ref<System::Object> skin, int32_t forceRect,
                             float width, float height, rt::Ref<System::Object> style)
{
    auto* window = dynamic_cast<WindowFunction*>(function.Get());
    GUILayoutUtilityCalls::SelectLayoutRecord(id, true);
    rt::Ref<GUISkin> remembered = s_Skin;
    // Read once, so that the test after the window's function agrees with the one before it,
    // whatever the function does to the event.
    const bool layout = CurrentEvent()->get_type() == Event::kLayout;
    if (layout)
    {
        rt::Ref<LayoutOptions> options;
        // A forced size becomes fixed width and height options, so the contents cannot resize the
        // window. Otherwise the options stay null.
        if (forceRect != 0)
        {
            options = rt::NewArray<rt::Ref<LayoutOption>>(2);
            (*options)[0] = LayoutOption::Width(width);
            (*options)[1] = LayoutOption::Height(height);
        }
        auto* windowStyle = dynamic_cast<GUIStyle*>(style.Get());
        GUILayoutUtilityCalls::BeginWindowLayout(id, windowStyle ? rt::Ref<GUIStyle>(windowStyle) : GUIStyle::get_none(), options.Get());
    }
    else
        GUILayoutUtilityCalls::BeginWindowLayout(id, GUIStyle::get_none(), nullptr);
    // Null, or an object that is not a skin, selects the default skin.
    set_skin(dynamic_cast<GUISkin*>(skin.Get()));
    try
    {
        if (window != nullptr)
            window->Invoke(id);
        // After the function has run, since the layout needs every control it declared.
        if (layout)
            GUILayoutUtilityCalls::LayoutAll();
    }
    catch (...)
    {
        // The caller's skin comes back on this path too, as a function may leave the pass by
        // raising an exception.
        s_Skin = remembered;
        throw;
    }
    // Assigned directly, because set_skin would replace a remembered null with the default skin
    // and call skinChanged.
    s_Skin = remembered;
}

}  // namespace ZeruzEngine

ZERUZ_REGISTER(System::Reflection::TargetInvocationException)
ZERUZ_REGISTER(ZeruzEngine::GUIContent)
ZERUZ_REGISTER(ZeruzEngine::TextEditor)
ZERUZ_REGISTER(ZeruzEngine::GUISkinSettings)
ZERUZ_REGISTER(ZeruzEngine::GUISkin)
ZERUZ_REGISTER(ZeruzEngine::ExitPassException)
ZERUZ_REGISTER(ZeruzEngine::GUITargetAttribute)
ZERUZ_REGISTER(ZeruzEngine::WindowFunction)
