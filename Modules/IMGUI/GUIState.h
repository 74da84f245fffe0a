// The engine side of the immediate-mode GUI: the state every GUI operation
// reads and writes (one per display, with the state all displays share),
// the clip stack with the GUI matrix, and the control-ID, focus and
// event-filter operations over them.
//
// Thread rule: main thread only; no locks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/IMGUI/IMGUIInterface.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

class GUIWindowList;

enum : int
{
    kGUIDisplayCount = 8,
    kGUIDisplayStackSize = 128,
};

enum FocusType : int32_t
{
    kFocusNative = 0,
    kFocusKeyboard = 1,
    kFocusPassive = 2,
};

struct SharedGUIState
{
    int32_t nextControlID = 1;
    int32_t mouseControl = 0;
    bool allowHover = true;
    bool suspended = false;
};

struct GUIClip
{
    GUIRect physicalRect;
    GUIRect userRect;
    GUIPoint scrollOffset;
    GUIPoint globalScrollOffset;
    GUIPoint renderOffset;
};

// The stack of clip rectangles, the GUI matrix and what follows from them
// for the running GUI code: the visible rect, the mouse as that code sees it
// and, while painting, the projection the GUI geometry is drawn with.  Each
// operation takes the event it rewrites (the state's current event).
class GUIClipState
{
public:
    GUIClipState();

    void BeginOnGUI(InputEvent& event);
    void EndOnGUI(InputEvent& event);
    void Push(InputEvent& event, const GUIRect& rect, GUIPoint scrollOffset, GUIPoint renderOffset, bool resetOffset);
    void Pop(InputEvent& event);
    // After an exception: no balance check.
    void Clear() { m_Clips.clear(); }
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    GUIRect GetVisibleRect() const { return m_VisibleRect; }
    GUIPoint Unclip(GUIPoint point) const;
    GUIPoint Clip(GUIPoint absolute) const;
    float GetMatrixScale() const { return m_MatrixScale; }
    bool IsMouseInside() const { return m_MouseInside != 0; }
    size_t GetCount() const { return m_Clips.size(); }
    const GUIClip& GetTop() const;
    // The last painting set-up (for the device and for tests).
    const Matrix4x4f& GetProjection() const { return m_Projection; }
    void Recompute(InputEvent& event);

private:
    GUIPoint Transform(const Matrix4x4f& m, GUIPoint p) const;
    void SetUpRendering(const InputEvent& event, const GUIClip& top);

    std::vector<GUIClip> m_Clips;
    Matrix4x4f m_Matrix, m_InverseMatrix;
    Matrix4x4f m_Effective, m_InverseEffective;
    GUIPoint m_AbsoluteMouse, m_AbsoluteLastMouse;
    GUIRect m_VisibleRect;
    float m_MatrixScale = 1.0f;
    int32_t m_MouseInside = -1;
    Matrix4x4f m_Projection;
};

struct GUIState
{
    int32_t keyboardControl = 0;
    GUIWindowList* windows = nullptr;
    ColorRGBAf color{1, 1, 1, 1};
    ColorRGBAf backgroundColor{1, 1, 1, 1};
    ColorRGBAf contentColor{1, 1, 1, 1};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 1;
    int32_t hasFocus = 1;
    std::u16string mouseTooltip;
    std::u16string keyboardTooltip;
    bool hasMouseTooltip = false;
    bool hasKeyboardTooltip = false;
    ControlIDList* currentIDList = nullptr;
    struct
    {
        GUIClipState m_GUIClipState;
        int32_t m_IsMouseUsed = 0;
    } m_CanvasGUIState;
    SharedGUIState* shared = nullptr;
    InputEvent* currentEvent = nullptr;
    bool ownsEvent = false;
    int32_t m_OnGUIDepth = 0;
    float m_PixelsPerPoint = 1.0f;
    int32_t displayIndex = 0;

    GUIClipState& Clip() { return m_CanvasGUIState.m_GUIClipState; }
    const GUIClipState& Clip() const { return m_CanvasGUIState.m_GUIClipState; }
    InputEvent& Event() { return *currentEvent; }
    // The per-pass set-up of a behaviour's or window's GUI code, and its end.
    void BeginGUICode(ControlIDList* ids);
    void EndGUICode();
};

// The state of the display whose event is being processed (display 0's
// outside the dispatch), and a display's own; null before the module started.
GUIState* GetGUIStatePtr();
GUIState& GetGUIState();
GUIState* GetGUIStateForDisplay(int displayIndex);
// Makes the event the state's current one (the state no longer owns it).
void SetGUIEvent(GUIState& state, InputEvent* event);
// A record about to be destroyed stops being any state's current event.
void ForgetGUIEvent(const InputEvent* event);
void SetGUIChanged(GUIState& state, bool changed);

// The display stack of the running dispatch; a push beyond its 128 entries
// is refused (false) with a logged error.
bool PushGUIDisplay(int displayIndex);
void PopGUIDisplay();
int GetGUIDisplayDepth();

// Control IDs, the hot and keyboard control and the event filtering.
int32_t GetControlID(GUIState& state, int32_t hint, int32_t focus, const GUIRect& rect);
int32_t GetHotControl();
void SetHotControl(int32_t id);
void ReleaseMouseControl();
bool HasMouseControl(int32_t id);
int32_t GetEventType(GUIState& state, const InputEvent& event);
int32_t GetEventTypeForControl(GUIState& state, const InputEvent& event, int32_t id);

// The module's states, made at start-up and destroyed at shutdown.
void CreateGUIStates();
void DestroyGUIStates();
SharedGUIState* GetSharedGUIState();
// The managed GUI methods the engine calls by name, or null while no
// scripting manager is up.
struct IMGUIScriptingClasses;
IMGUIScriptingClasses* GetGUIClassTable();
