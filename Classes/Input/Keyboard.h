// The on-screen keyboard: one delegate object that owns a single-line text
// field (inside a toolbar with Done and Cancel) and a multi-line text view,
// applies the parameters the engine asks for, enforces the character limit,
// refuses emoji, follows the system keyboard's frame and reports how editing
// ended.  The system keyboard and the user's typing are modelled by the
// editor objects below; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct KeyboardParam
{
    const char* text;
    const char* placeholder;
    int64_t keyboardType;
    int64_t autocorrectionType;
    int64_t appearance;
    bool multiline;
    bool secure;
    int32_t characterLimit;
};
static_assert(sizeof(KeyboardParam) == 48, "keyboard parameter record");

struct KeyboardRect
{
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    bool operator==(const KeyboardRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

struct KeyboardRange
{
    uint64_t location = 0;
    uint64_t length = 0;
};

// A text field or text view as the delegate sees it.
struct KeyboardEditor
{
    std::u16string text;
    std::u16string placeholder;
    KeyboardRange selection;
    KeyboardRect frame;
    bool hidden = false;
    bool inSuperview = false;
    bool firstResponder = false;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t appearance = 0;
    int64_t autocapitalizationType = 0;
    int64_t returnKeyType = 0;
    bool secure = false;
    int fontSize = 0;
    int borderStyle = 0;
    int clearButtonMode = 0;
    bool hasAccessory = false;
    double widthConstraint = 0.0;
    unsigned inputViewReloads = 0;
};

struct KeyboardToolbar
{
    KeyboardRect frame;
    bool hidden = true;
    bool inSuperview = false;
    std::vector<std::string> items;  // "view", "done", "cancel"
};

// The engine view the editors are placed above: its bounds and safe-area
// insets in points.
struct KeyboardHostView
{
    double width = 0.0, height = 0.0;
    double safeLeft = 0.0, safeRight = 0.0;
};

class KeyboardDelegate
{
public:
    static void Initialize();
    static KeyboardDelegate* Instance();  // created when missing
    static KeyboardDelegate* Existing();  // null when none
    static void StartReorientation();
    static void FinishReorientation();

    KeyboardDelegate();
    ~KeyboardDelegate();
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    void setKeyboardParams(const KeyboardParam& param);
    void show();
    void hide();
    void updateInputHidden();
    void shouldHideInput(bool hide);
    void becomeFirstResponder();
    void textInputDone();
    void textInputCancel();
    void textInputLostFocus();
    bool textFieldShouldReturn();
    bool textViewShouldBeginEditing();
    // The editors' change checks (identical for field and view).
    bool shouldChangeText(KeyboardEditor& editor, KeyboardRange range, const std::u16string& replacement);
    bool currentText(KeyboardEditor& editor, KeyboardRange range, const std::u16string& replacement);

    // The system keyboard's notifications (end frame in the engine view's
    // coordinates).
    void keyboardWillShow(const KeyboardRect* endFrame);
    void keyboardDidShow();
    void keyboardWillHide();
    void keyboardDidChangeFrame(const KeyboardRect* endFrame);
    void positionInput(const KeyboardRect& keyboard, float x, float y);

    KeyboardRect queryArea() const;
    bool active() const { return _active; }
    int32_t status() const { return _status; }
    std::string getText() const;
    void setText(const std::string& text);
    int32_t characterLimit() const { return _characterLimit; }
    void setCharacterLimit(int32_t limit) { _characterLimit = limit; }
    bool canGetSelection() const { return _canGetSelection; }
    KeyboardRange querySelection() const;
    void assignSelection(KeyboardRange range);

    // The user's side: typing into the editor in use goes through the
    // change check and lands only when accepted.
    bool UserReplaces(KeyboardRange range, const std::u16string& replacement);
    KeyboardEditor& textField() { return m_TextField; }
    KeyboardEditor& textView() { return m_TextView; }
    KeyboardToolbar& fieldToolbar() { return m_FieldToolbar; }
    KeyboardToolbar& viewToolbar() { return m_ViewToolbar; }
    bool multiline() const { return _multiline; }
    bool inputHidden() const { return _inputHidden; }
    bool editViewVisible() const;
    const KeyboardParam& cachedKeyboardParam() const { return m_Cached; }

private:
    KeyboardEditor& inputView() { return _multiline ? m_TextView : m_TextField; }
    const KeyboardEditor& inputView() const { return _multiline ? m_TextView : m_TextField; }
    KeyboardRect& editViewFrame() { return _multiline ? m_TextView.frame : m_FieldToolbar.frame; }
    const KeyboardRect& editViewFrame() const { return _multiline ? m_TextView.frame : m_FieldToolbar.frame; }
    void setEditViewHidden(bool hidden);
    void setEditViewInSuperview(bool in);
    bool editViewIsFirstResponder() const;
    void makeFirstResponder(KeyboardEditor& editor);
    void resignFirstResponder(KeyboardEditor& editor);
    void showUI();
    void hideUI();
    void hideUIDelayed();
    void systemHideKeyboard();
    void cancelDelayedCalls();
    void placeFor(const KeyboardRect& endFrame);
    void createToolbar(KeyboardToolbar& toolbar, bool withView);

    KeyboardEditor m_TextView;
    KeyboardToolbar m_ViewToolbar;
    KeyboardEditor m_TextField;
    KeyboardToolbar m_FieldToolbar;
    KeyboardParam m_Cached{};
    KeyboardRect _area;
    std::u16string initialText;
    bool _multiline = false;
    bool _inputHidden = false;
    bool _active = false;
    int32_t _status = 0;
    int32_t _characterLimit = 0;
    bool _rotating = false;
    bool _canGetSelection = false;
    std::vector<uint64_t> m_Delayed;
    std::vector<int> m_Observers;
    struct ToolbarViews;
    ToolbarViews* m_ToolbarViews;
};

// The C API the engine's keyboard wrappers call.
void KeyboardSetParams(int keyboardType, int autocorrection, bool multiline, bool secure, int alert, const char* text,
                       const char* placeholder, int32_t characterLimit);
void KeyboardShow();
void KeyboardLostFocus();
void KeyboardSetText(const char* text);
std::string KeyboardGetText();
bool KeyboardIsActive();
int32_t KeyboardGetStatus();
void KeyboardSetInputHidden(bool hidden);
void KeyboardSetCharacterLimit(int32_t limit);
void KeyboardGetSelection(int32_t* start, int32_t* length);
void KeyboardSetSelection(int32_t start, int32_t length);

bool StringContainsEmoji(const std::u16string& text);

// Where the delegate lives: the engine view, the device's DPI and the
// delayed calls (the application's run loop when one runs, else at once).
void SetKeyboardHostViewSource(std::function<KeyboardHostView()> source);
void SetKeyboardDPISource(std::function<float()> source);
using KeyboardDelayedPost = std::function<uint64_t(std::function<void()> call, double delay)>;
using KeyboardDelayedCancel = std::function<void(uint64_t id)>;
void SetKeyboardScheduler(KeyboardDelayedPost post, KeyboardDelayedCancel cancel);
// Destroys the instance (tests and shutdown); the next Instance() makes a new one.
void DestroyKeyboardDelegate();

extern const char* const kUIKeyboardWillShowNotification;
extern const char* const kUIKeyboardDidShowNotification;
extern const char* const kUIKeyboardWillHideNotification;
extern const char* const kUIKeyboardDidChangeFrameNotification;
extern const char* const kUITextFieldTextDidEndEditingNotification;
extern const char* const kUIKeyboardFrameEndUserInfoKey;
