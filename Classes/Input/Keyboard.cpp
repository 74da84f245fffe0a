/*
 * Runs text edits with the on-screen keyboard through a single KeyboardDelegate, which the free
 * Keyboard functions at the end reach. KeyboardSetParams fills the editor and opens an edit,
 * KeyboardShow gives the editor focus, and the keyboard notifications then place the edit view
 * above the keyboard and reveal it. Status 0 means the edit is open; done, cancel and lost focus
 * turn it into 1, 2 and 3 and schedule a hide 0.05 s later. User changes pass the emoji and length
 * checks before they reach the text.
 */
#include "Classes/Input/Keyboard.h"

#include "Classes/Input/HardwareKeyboard.h"
#include "Classes/Input/TouchTracking.h"
#include "Classes/Services/DeviceInfo.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Strings/UTF8.h"
#include "platform/app/Application.h"
#include "platform/app/Foundation.h"
#include "platform/app/Screen.h"

#include <algorithm>
#include <cstdio>

const char* const kUIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
const char* const kUIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const kUIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const kUIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
const char* const kUITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";
const char* const kUIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

namespace
{
KeyboardDelegate* g_Instance = nullptr;
// The hide request lives outside the delegate so it can be made before one exists; the pending
// flag marks it as not yet applied by updateInputHidden.
bool g_HideInputRequest = false;
bool g_HideInputPending = false;

// Replaceable surroundings. An empty function selects the default: the main screen, GetDeviceDPI
// or the application's run loop.
struct KeyboardEnvironment
{
    std::function<KeyboardHostView()> hostView;
    std::function<float()> dpi;
    KeyboardDelayedPost post;
    KeyboardDelayedCancel cancel;
};

KeyboardEnvironment& Env()
{
    static KeyboardEnvironment s_Env;
    return s_Env;
}

KeyboardHostView HostView()
{
    if (Env().hostView)
        return Env().hostView();
    const app::ScreenInfo& s = app::MainScreen();
    KeyboardHostView v;
    v.width = s.widthPoints;
    v.height = s.heightPoints;
    return v;
}

float DeviceDPI()
{
    return Env().dpi ? Env().dpi() : GetDeviceDPI();
}

[[noreturn]] void KeyboardAssert(const char* method, int line, const char* description)
{
    DebugStringToFileFormat("Keyboard", line, kAssert, "*** Assertion failure in %s, %s: %s", method, "Keyboard", description);
    FatalStop();
}

std::u16string FromUTF8(const char* text)
{
    if (text == nullptr)
        return {};
    const size_t n = std::char_traits<char>::length(text);
    // One unit per input byte is always enough: a 2-byte sequence gives one UTF-16 unit and a
    // 4-byte one gives two. The string is cut to the real count afterwards.
    std::u16string out(n, u'\0');
    size_t units = 0;
    // Undecodable text becomes the empty string.
    if (!ConvertUTF8toUTF16(text, n, reinterpret_cast<uint16_t*>(out.data()), &units))
        return {};
    out.resize(units);
    return out;
}

std::string ToUTF8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t c = text[i];
        // A valid pair is joined and its low half consumed by ++i. D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Units that join the unit before them into one composed character: combining
// marks, variation selectors, the emoji skin-tone modifiers' halves and
// whatever follows a zero-width joiner.
bool Extends(const std::u16string& s, size_t i)
{
    const char16_t c = s[i];
    if (IsLowSurrogate(c) && i > 0 && IsHighSurrogate(s[i - 1]))
        return true;
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
        (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200D)
        return true;
    // The unit after a joiner belongs to the same character whatever it is, so a joined emoji
    // family is walked as one sequence.
    if (i > 0 && s[i - 1] == 0x200D)
        return true;
    // U+1F3FB-U+1F3FF (skin tones) as a surrogate pair.
    if (c == 0xD83C && i + 1 < s.size() && s[i + 1] >= 0xDFFB && s[i + 1] <= 0xDFFF && i > 0)
        return true;
    return false;
}

struct CodeRange
{
    char16_t first, last;
};

// Inclusive ranges of symbols that fit one UTF-16 unit; characters above U+FFFF are tested by
// arithmetic in IsEmojiSequence. The scan is linear, so new entries may go anywhere.
const CodeRange kEmojiSymbols[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139}, {0x2194, 0x2199},
    {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3}, {0x23F8, 0x23FA}, {0x25AA, 0x25AB},
    {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604}, {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615},
    {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620}, {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F},
    {0x2638, 0x263A}, {0x2648, 0x2653}, {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B},
    {0x267F, 0x267F}, {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1}, {0x26D3, 0x26D4},
    {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702}, {0x2705, 0x2705}, {0x2708, 0x270D},
    {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716}, {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728},
    {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757},
    {0x2763, 0x2764}, {0x2795, 0x2797}, {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07},
    {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

// Judges a sequence by its first character, plus a keycap mark in second place; what else was
// joined to it does not matter.
bool IsEmojiSequence(const std::u16string& s, size_t start, size_t length)
{
    const uint32_t c0 = s[start];
    const uint32_t c1 = length >= 2 ? s[start + 1] : 0;
    // The subtraction makes U+1D000 zero, so one unsigned comparison accepts U+1D000 to U+1F9FF:
    // U+1F600 gives 0x2600, below 10752 (0x2A00), while U+20000 gives 0x3000 and fails. Lower code
    // points wrap to huge values and fail too. A high surrogate without a second unit is no emoji.
    if (IsHighSurrogate(static_cast<char16_t>(c0)))
        return length >= 2 && static_cast<uint32_t>(c0 * 1024u + c1 - 56732672u) < 10752u;
    // An enclosing keycap directly after the first unit, as in "1" followed by U+20E3. Extends has
    // joined the two already, since the mark lies in U+20D0 to U+20FF.
    if (length >= 2 && c1 == 0x20E3)
        return true;
    for (const CodeRange& r : kEmojiSymbols)
        if (c0 >= r.first && c0 <= r.last)
            return true;
    return false;
}

KeyboardRect Union(const KeyboardRect& a, const KeyboardRect& b)
{
    const double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const double x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool ParseFrame(const app::NotificationUserInfo& info, KeyboardRect& out)
{
    auto it = info.find(kUIKeyboardFrameEndUserInfoKey);
    if (it == info.end())
        return false;
    // Expects text such as "{{0, 451}, {375, 216}}". Fewer than four numbers is a failure, but out
    // may be partly written by then, so callers must ignore it.
    return std::sscanf(it->second.c_str(), "{{%lf, %lf}, {%lf, %lf}}", &out.x, &out.y, &out.width, &out.height) == 4;
}
}

bool StringContainsEmoji(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        // A sequence holds at least its first unit, so the walk always advances, even over stray
        // surrogates or marks.
        size_t end = i + 1;
        while (end < text.size() && Extends(text, end))
            ++end;
        if (IsEmojiSequence(text, i, end - i))
            return true;
        i = end;
    }
    return false;
}

// Touches on the toolbars never reach the engine.
struct KeyboardDelegate::ToolbarViews
{
    TouchView field;
    TouchView view;
};

void KeyboardDelegate::Initialize()
{
    // Must come before the first Instance() call, which creates the delegate on demand and would
    // make this stop the program.
    if (g_Instance != nullptr)
        KeyboardAssert("+[KeyboardDelegate Initialize]", 157, "[KeyboardDelegate Initialize] called after creating keyboard");
    g_Instance = new KeyboardDelegate();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (g_Instance == nullptr)
        g_Instance = new KeyboardDelegate();
    return g_Instance;
}

// Returns null instead of creating the delegate, for queries and calls that mean nothing without
// one.
KeyboardDelegate* KeyboardDelegate::Existing()
{
    return g_Instance;
}

void KeyboardDelegate::StartReorientation()
{
    // While _rotating is set systemHideKeyboard does nothing, so a keyboard that goes away during
    // a rotation does not end the edit. FinishReorientation must follow, or later hides stay
    // ignored.
    if (g_Instance != nullptr && g_Instance->_active)
        g_Instance->_rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (g_Instance != nullptr)
        g_Instance->_rotating = false;
}

KeyboardDelegate::KeyboardDelegate() : m_ToolbarViews(new ToolbarViews())
{
    // g_Instance is assigned only after this constructor returns, so it is still null during a
    // proper construction. Code run from here must not go through Instance(), which would start a
    // second one.
    if (g_Instance != nullptr)
        KeyboardAssert("-[KeyboardDelegate init]", 201, "You can have only one instance of KeyboardDelegate");
    m_TextView.frame = {0, 840, 480, 30};
    m_TextView.fontSize = 18;
    m_TextView.hidden = true;
    m_TextField.frame = {0, 0, 120, 30};
    m_TextField.borderStyle = 3;
    m_TextField.fontSize = 20;
    m_TextField.clearButtonMode = 1;
    m_TextField.widthConstraint = m_TextField.frame.width;
    createToolbar(m_ViewToolbar, false);
    createToolbar(m_FieldToolbar, true);
    SetViewTouchPolicy(&m_ToolbarViews->view, 0);
    SetViewTouchPolicy(&m_ToolbarViews->field, 0);

    // Registers one observer and keeps its token. The callbacks hold this, so the destructor has
    // to remove them all.
    auto on = [this](const char* name, std::function<void(const app::NotificationUserInfo&, const void*)> fn) {
        m_Observers.push_back(app::AddNotificationObserver(
            name, [fn](const std::string&, const void* object, const app::NotificationUserInfo& info) { fn(info, object); }));
    };
    on(kUIKeyboardWillShowNotification, [this](const app::NotificationUserInfo& info, const void*) {
        KeyboardRect r;
        // A missing or unreadable frame is passed on as null, and keyboardWillShow then leaves the
        // layout alone.
        keyboardWillShow(ParseFrame(info, r) ? &r : nullptr);
    });
    on(kUIKeyboardDidShowNotification, [this](const app::NotificationUserInfo&, const void*) { keyboardDidShow(); });
    on(kUIKeyboardWillHideNotification, [this](const app::NotificationUserInfo&, const void*) { keyboardWillHide(); });
    on(kUIKeyboardDidChangeFrameNotification, [this](const app::NotificationUserInfo& info, const void*) {
        KeyboardRect r;
        keyboardDidChangeFrame(ParseFrame(info, r) ? &r : nullptr);
    });
    // resignFirstResponder posts this for the single-line field, so any loss of focus while the
    // status is 0 counts as done. Other outcomes must set their status before the field resigns.
    on(kUITextFieldTextDidEndEditingNotification, [this](const app::NotificationUserInfo&, const void*) { textInputDone(); });

    // Key commands are offered only while no edit is open: a keyboard never
    // shown is not an open edit, whatever its initial status reads.
    SetKeyboardStatusSource([] { return KeyboardIsActive() ? KeyboardGetStatus() : 2; });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // Queued hides hold this too and must not run once the object is gone.
    cancelDelayedCalls();
    for (int token : m_Observers)
        app::RemoveNotificationObserver(token);
    // Both calls use the views' addresses, so they come before the delete.
    SetViewTouchPolicy(&m_ToolbarViews->view, -1);
    SetViewTouchPolicy(&m_ToolbarViews->field, -1);
    delete m_ToolbarViews;
    SetKeyboardStatusSource(nullptr);
}

void KeyboardDelegate::createToolbar(KeyboardToolbar& toolbar, bool withView)
{
    toolbar.frame = {0, 840, 320, 40};
    toolbar.hidden = false;
    toolbar.items.clear();
    if (withView)
        toolbar.items.push_back("view");
    toolbar.items.push_back("done");
    toolbar.items.push_back("cancel");
}

// The edit view is what appears on screen: the text view itself when multi-line, otherwise the
// toolbar around the text field. inputView() gives the editor that holds the text instead.
bool KeyboardDelegate::editViewVisible() const
{
    const bool hidden = _multiline ? m_TextView.hidden : m_FieldToolbar.hidden;
    const bool in = _multiline ? m_TextView.inSuperview : m_FieldToolbar.inSuperview;
    return in && !hidden;
}

void KeyboardDelegate::setEditViewHidden(bool hidden)
{
    if (_multiline)
        m_TextView.hidden = hidden;
    else
        m_FieldToolbar.hidden = hidden;
}

void KeyboardDelegate::setEditViewInSuperview(bool in)
{
    if (_multiline)
        m_TextView.inSuperview = in;
    else
        m_FieldToolbar.inSuperview = in;
}

bool KeyboardDelegate::editViewIsFirstResponder() const
{
    // The single-line edit view is the toolbar, which never holds the
    // first responder itself.
    return _multiline && m_TextView.firstResponder;
}

void KeyboardDelegate::makeFirstResponder(KeyboardEditor& editor)
{
    // At most one of the two editors has focus, so the other gives it up first.
    KeyboardEditor& other = &editor == &m_TextView ? m_TextField : m_TextView;
    if (other.firstResponder)
        resignFirstResponder(other);
    // Only the text view is asked, and only when it does not hold focus already; the question also
    // attaches its accessory.
    if (&editor == &m_TextView && !editor.firstResponder && !textViewShouldBeginEditing())
        return;
    editor.firstResponder = true;
}

void KeyboardDelegate::resignFirstResponder(KeyboardEditor& editor)
{
    if (!editor.firstResponder)
        return;
    // Cleared before posting: the observer calls textInputDone, which hides and may come back here
    // at once when nothing can delay the call. The cleared flag ends that loop.
    editor.firstResponder = false;
    if (&editor == &m_TextField)
        app::PostNotification(kUITextFieldTextDidEndEditingNotification, &m_TextField);
}

void KeyboardDelegate::cancelDelayedCalls()
{
    // Ids go back to whichever scheduler is current, so the scheduler must not be exchanged while
    // a hide is pending.
    if (Env().cancel)
        for (uint64_t id : m_Delayed)
            Env().cancel(id);
    else if (app::Application* a = app::Application::Shared())
        for (uint64_t id : m_Delayed)
            a->GetRunLoop().Cancel(id);
    m_Delayed.clear();
}

void KeyboardDelegate::setKeyboardParams(const KeyboardParam& param)
{
    if (editViewVisible())
    {
        cancelDelayedCalls();
        // A change in one of these traits closes the visible editor at once; a new text or limit
        // alone keeps it. The comparison needs the old values, so it precedes the assignment to
        // m_Cached.
        if (param.multiline != m_Cached.multiline || param.secure != m_Cached.secure || param.keyboardType != m_Cached.keyboardType ||
            param.autocorrectionType != m_Cached.autocorrectionType || param.appearance != m_Cached.appearance)
            hideUIDelayed();
    }
    // This copies the text and placeholder pointers, not their characters. Later code may read the
    // traits from m_Cached but not those strings, which belong to the caller.
    m_Cached = param;
    // This hide is only scheduled. A show() within 0.05 s cancels it and the keyboard stays up;
    // without one, the editor closes.
    if (_active)
        hide();
    initialText = FromUTF8(param.text);
    _characterLimit = param.characterLimit;
    _multiline = param.multiline;
    const int64_t type = param.keyboardType;
    const int64_t capitalization = type == 3 || type == 7 || type == 10 ? 0 : 2;
    KeyboardEditor& editor = inputView();
    editor.text = initialText;
    editor.keyboardType = param.keyboardType;
    editor.autocorrectionType = param.autocorrectionType;
    editor.appearance = param.appearance;
    editor.autocapitalizationType = capitalization;
    editor.secure = param.secure;
    // The caret goes to the end, counted in UTF-16 units like every position here.
    editor.selection = {initialText.size(), 0};
    if (!_multiline)
        m_TextField.placeholder = FromUTF8(param.placeholder);
    // Reads the keyboard type from m_Cached, so it has to follow the assignment above.
    shouldHideInput(g_HideInputRequest);
    // Set last, because closing the previous field above can post an end of editing that turns the
    // status into 1.
    _status = 0;
    _active = true;
}

void KeyboardDelegate::show()
{
    showUI();
}

void KeyboardDelegate::showUI()
{
    cancelDelayedCalls();
    KeyboardEditor& editor = inputView();
    if (!editor.firstResponder)
    {
        // The edit view is attached but hidden, as its place is unknown until the keyboard reports
        // a frame; positionInput then reveals it. An editor that already has focus keeps its
        // visibility.
        setEditViewHidden(true);
        setEditViewInSuperview(true);
        makeFirstResponder(editor);
    }
    ++editor.inputViewReloads;
}

void KeyboardDelegate::hide()
{
    hideUI();
}

// Waits 0.05 s so that a show() right after can keep the keyboard. Earlier hides are cancelled
// first, which leaves at most one pending. With neither a scheduler nor an application it hides
// immediately.
void KeyboardDelegate::hideUI()
{
    cancelDelayedCalls();
    auto call = [this] { hideUIDelayed(); };
    if (Env().post)
        m_Delayed.push_back(Env().post(call, 0.05));
    else if (app::Application* a = app::Application::Shared())
        m_Delayed.push_back(a->GetRunLoop().PostDelayed(call, 0.05));
    else
        hideUIDelayed();
}

void KeyboardDelegate::hideUIDelayed()
{
    // The call now running is spent, so its id is dropped. This must precede the resign, which can
    // queue a new hide through textInputDone whose id has to be kept.
    m_Delayed.clear();
    resignFirstResponder(inputView());
    setEditViewInSuperview(false);
    setEditViewHidden(true);
}

void KeyboardDelegate::systemHideKeyboard()
{
    if (_rotating)
        return;
    // The edit stays active only if the multi-line view still has focus; a single-line edit always
    // becomes inactive. The status is left alone.
    _active = editViewIsFirstResponder();
    setEditViewHidden(true);
    _area = {};
}

bool KeyboardDelegate::textViewShouldBeginEditing()
{
    m_TextView.hasAccessory = true;
    return true;
}

void KeyboardDelegate::becomeFirstResponder()
{
    // An ended edit cannot take focus again; setKeyboardParams has to open a new one.
    if (_status == 0)
        makeFirstResponder(inputView());
}

bool KeyboardDelegate::textFieldShouldReturn()
{
    textInputDone();
    return true;
}

void KeyboardDelegate::textInputDone()
{
    // The first outcome wins. After a cancel the status is 2; when the delayed hide makes the
    // field resign, its notification lands here and the 2 stays.
    if (_status == 0)
        _status = 1;
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    // An edit that already ended keeps its outcome (and its text).
    if (_status == 0)
        _status = 2;
    hide();
}

void KeyboardDelegate::textInputLostFocus()
{
    // Like done and cancel, this changes only an open edit, but it hides in either case.
    if (_status == 0)
        _status = 3;
    hide();
}

void KeyboardDelegate::placeFor(const KeyboardRect& endFrame)
{
    const KeyboardHostView v = HostView();
    // The keyboard is taken as docked at the bottom and the reported y is ignored: a
    // 667-point-high host and a 216-point keyboard give y = 451.
    const double y = v.height - endFrame.height;
    KeyboardRect r = endFrame;
    r.y = y;
    positionInput(r, static_cast<float>(endFrame.x), static_cast<float>(y));
}

void KeyboardDelegate::keyboardWillShow(const KeyboardRect* endFrame)
{
    if (endFrame == nullptr)
        return;
    placeFor(*endFrame);
}

void KeyboardDelegate::keyboardDidShow()
{
    _active = true;
}

void KeyboardDelegate::keyboardWillHide()
{
    systemHideKeyboard();
}

void KeyboardDelegate::keyboardDidChangeFrame(const KeyboardRect* endFrame)
{
    // Set before the checks because systemHideKeyboard may clear it again; during a rotation that
    // call returns early and the edit stays active.
    _active = true;
    if (endFrame == nullptr)
        return;
    // A frame that starts at or below the host's bottom edge is off screen and counts as a hide.
    if (endFrame->y >= HostView().height)
        systemHideKeyboard();
    else
        placeFor(*endFrame);
}

void KeyboardDelegate::positionInput(const KeyboardRect& keyboard, float x, float y)
{
    const KeyboardHostView v = HostView();
    const double left = v.safeLeft, right = v.safeRight;
    if (_multiline)
    {
        // The text view sits directly on the keyboard, inside the safe insets, and is 75 points
        // high above 300 DPI, else 100.
        const double height = DeviceDPI() > 300.0f ? 75.0 : 100.0;
        m_TextView.frame = {left, y - height, keyboard.width - left - right, height};
    }
    else
    {
        // The toolbar spans the full width in the 40 points above the keyboard; only the field
        // inside it respects the insets. A width of 812 with insets of 44 on both sides leaves a
        // field of 812 - 88 - 174 = 550.
        m_FieldToolbar.frame = {0.0, y - 40.0, keyboard.width, 40.0};
        const double width = keyboard.width - left - right - 174.0;
        m_TextField.frame.width = width;
        m_TextField.widthConstraint = width;
    }
    // Holds the keyboard alone; queryArea adds the edit view.
    _area = {x, y, keyboard.width, keyboard.height};
    updateInputHidden();
}

KeyboardRect KeyboardDelegate::queryArea() const
{
    const bool hidden = _multiline ? m_TextView.hidden : m_FieldToolbar.hidden;
    // Joins keyboard and visible edit view into one bounding box: {0, 451, 375, 216} and a toolbar
    // at {0, 411, 375, 40} give {0, 411, 375, 256}.
    return hidden ? _area : Union(_area, editViewFrame());
}

// Applies a waiting hide request, then brings the return key, the edit view and the editor in line
// with _inputHidden. For a single-line edit the toolbar and the field inside it both change.
void KeyboardDelegate::updateInputHidden()
{
    if (g_HideInputPending)
    {
        shouldHideInput(g_HideInputRequest);
        g_HideInputPending = false;
    }
    m_TextField.returnKeyType = _inputHidden ? 9 : 0;
    setEditViewHidden(_inputHidden);
    inputView().hidden = _inputHidden;
}

void KeyboardDelegate::shouldHideInput(bool hide)
{
    const int64_t t = m_Cached.keyboardType;
    // Of the types KeyboardSetParams can produce, 4, 5, 6 and 8 are absent here, so their input
    // stays visible even when hiding was requested.
    const bool hideable = t == 0 || t == 1 || t == 2 || t == 3 || t == 7 || t == 9 || t == 10;
    _inputHidden = hide && hideable;
}

std::string KeyboardDelegate::getText() const
{
    // A cancelled edit reports the text it was opened with, although the editor still holds what
    // was typed.
    return ToUTF8(_status == 2 ? initialText : inputView().text);
}

// Bypasses the emoji and length checks, so the text may exceed the limit. initialText is
// unchanged, and a cancel still returns the older text.
void KeyboardDelegate::setText(const std::string& text)
{
    KeyboardEditor& editor = inputView();
    editor.text = FromUTF8(text.c_str());
    editor.selection = {editor.text.size(), 0};
}

KeyboardRange KeyboardDelegate::querySelection() const
{
    return inputView().selection;
}

void KeyboardDelegate::assignSelection(KeyboardRange range)
{
    KeyboardEditor& editor = inputView();
    // Positions past the end of the document do not exist; nothing is
    // selected then.
    if (range.location > editor.text.size() || range.length > editor.text.size() - range.location)
        return;
    editor.selection = range;
}

// False tells the caller not to apply the replacement, not that nothing changed: currentText may
// have written a shortened version itself. The range check comes first because currentText relies
// on it.
bool KeyboardDelegate::shouldChangeText(KeyboardEditor& editor, KeyboardRange range, const std::u16string& replacement)
{
    const bool emoji = StringContainsEmoji(replacement);
    const uint64_t length = editor.text.size();
    if (range.location > length || range.length > length - range.location)
        return false;
    return currentText(editor, range, replacement) && !emoji;
}

bool KeyboardDelegate::currentText(KeyboardEditor& editor, KeyboardRange range, const std::u16string& replacement)
{
    // Zero means no limit. A negative limit becomes a huge unsigned value below and so allows
    // everything as well.
    if (_characterLimit == 0)
        return true;
    const uint64_t limit = static_cast<uint64_t>(static_cast<int64_t>(_characterLimit));
    const uint64_t current = editor.text.size();
    const uint64_t newLength = current - range.length + replacement.size();
    if (newLength <= limit)
        return true;
    // Text already over the limit may still shrink: with limit 5 and 10 units, deleting one gives
    // 9, which is accepted.
    if (newLength < current)
        return true;
    // Counts how much of the replacement fits. With limit 5, "abcd" and one unit replaced by
    // "xyz", the result would be 6 long, so keep = 1 + 5 - 4 = 2 and "xy" goes in. If the rest of
    // the text already fills the limit, nothing is inserted.
    uint64_t keep = 0;
    if (current - range.length < limit)
        keep = range.length + limit - current;
    // A cut between the halves of a surrogate pair would leave half a
    // character; the whole character goes instead.
    if (keep > 0 && keep < replacement.size() && IsHighSurrogate(replacement[keep - 1]) && IsLowSurrogate(replacement[keep]))
        --keep;
    std::u16string text = editor.text;
    text.replace(range.location, range.length, replacement.substr(0, keep));
    editor.text = text;
    editor.selection = {range.location + keep, 0};
    return false;
}

// Applies a change as typing would. On false the text and caret may still differ from before,
// because an overlong replacement is inserted in part by the check itself.
bool KeyboardDelegate::UserReplaces(KeyboardRange range, const std::u16string& replacement)
{
    KeyboardEditor& editor = inputView();
    if (!shouldChangeText(editor, range, replacement))
        return false;
    editor.text.replace(range.location, range.length, replacement);
    editor.selection = {range.location + replacement.size(), 0};
    return true;
}

void KeyboardSetParams(int keyboardType, int autocorrection, bool multiline, bool secure, int alert, const char* text, const char* placeholder,
                       int32_t characterLimit)
{
    // Maps the caller's index to the keyboard type: index 8 falls back to 0 and index 11 gives 8,
    // while the others map to themselves.
    static const int64_t kTypes[12] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10, 8};
    KeyboardParam p{};
    // Indices outside the table give the default keyboard.
    p.keyboardType = keyboardType >= 0 && keyboardType < 12 ? kTypes[keyboardType] : 0;
    // The sense is inverted: a nonzero argument gives 0 and zero gives 1.
    p.autocorrectionType = autocorrection != 0 ? 0 : 1;
    p.appearance = alert != 0 ? 1 : 0;
    p.multiline = multiline;
    p.secure = secure;
    p.text = text;
    p.placeholder = placeholder;
    p.characterLimit = characterLimit;
    KeyboardDelegate::Instance()->setKeyboardParams(p);
}

void KeyboardShow()
{
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->show();
}

void KeyboardLostFocus()
{
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        k->textInputLostFocus();
}

void KeyboardSetText(const char* text)
{
    KeyboardDelegate::Instance()->setText(text != nullptr ? text : "");
}

std::string KeyboardGetText()
{
    return KeyboardDelegate::Instance()->getText();
}

bool KeyboardIsActive()
{
    KeyboardDelegate* k = KeyboardDelegate::Existing();
    return k != nullptr && k->active();
}

int32_t KeyboardGetStatus()
{
    KeyboardDelegate* k = KeyboardDelegate::Existing();
    // Without a delegate the status reads as cancelled, so no edit appears to be open.
    return k != nullptr ? k->status() : 2;
}

void KeyboardSetInputHidden(bool hidden)
{
    // Stored even when no keyboard is up; the next placement of the input applies it. An active
    // edit is updated at once.
    g_HideInputRequest = hidden;
    g_HideInputPending = true;
    KeyboardDelegate* k = KeyboardDelegate::Existing();
    if (k != nullptr && k->active())
        k->updateInputHidden();
}

void KeyboardSetCharacterLimit(int32_t limit)
{
    KeyboardDelegate::Instance()->setCharacterLimit(limit);
}

void KeyboardGetSelection(int32_t* start, int32_t* length)
{
    KeyboardRange r;
    if (KeyboardDelegate* k = KeyboardDelegate::Existing())
        r = k->querySelection();
    // Either pointer may be null when the caller wants only one value.
    if (start != nullptr)
        *start = static_cast<int32_t>(r.location);
    if (length != nullptr)
        *length = static_cast<int32_t>(r.length);
}

void KeyboardSetSelection(int32_t start, int32_t length)
{
    KeyboardDelegate* k = KeyboardDelegate::Existing();
    // Negative values are dropped before the cast, which would turn -1 into a huge position.
    // assignSelection rejects ranges past the end.
    if (k != nullptr && start >= 0 && length >= 0)
        k->assignSelection({static_cast<uint64_t>(start), static_cast<uint64_t>(length)});
}

// An empty source brings back the main screen's size in points.
void SetKeyboardHostViewSource(std::function<KeyboardHostView()> source)
{
    Env().hostView = std::move(source);
}

void SetKeyboardDPISource(std::function<float()> source)
{
    Env().dpi = std::move(source);
}

// Set both functions together: ids that post returns are later handed to cancel. Empty ones return
// to the application's run loop.
void SetKeyboardScheduler(KeyboardDelayedPost post, KeyboardDelayedCancel cancel)
{
    Env().post = std::move(post);
    Env().cancel = std::move(cancel);
}

void DestroyKeyboardDelegate()
{
    KeyboardDelegate* k = g_Instance;
    // Cleared before the delete so that lookups during destruction find no delegate rather than a
    // half-destroyed one. The hide request is reset too, but the view, DPI and scheduler sources
    // stay installed.
    g_Instance = nullptr;
    delete k;
    g_HideInputRequest = false;
    g_HideInputPending = false;
}
