// The windows of one display: retained between frames by ID, ordered front
// to back, one of them focused and at most one modal; each runs its own GUI
// function inside its own clip with its own control IDs.
//
// Thread rule: main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/IMGUI/IMGUIInterface.h"
#include "Runtime/Math/Matrix4x4.h"

struct GUIState;

struct GUIWindow
{
    int32_t id = 0;
    int32_t ownerInstanceID = 0;
    ControlIDList ids;
    GUIRect position;
    int32_t depth = -1;
    GUIContent title;
    bool used = false;
    bool moved = false;
    bool forceRect = false;
    ScriptingGCHandle function, skin, style;
    // The native style the window is drawn with (the managed style's record).
    const GUIStyle* nativeStyle = nullptr;
    // A native window function, run in place of the managed one.
    void (*nativeFunction)(void* user, int32_t id) = nullptr;
    void* nativeUser = nullptr;
    ColorRGBAf color{1, 1, 1, 1}, backgroundColor{1, 1, 1, 1}, contentColor{1, 1, 1, 1};
    Matrix4x4f matrix;
    int32_t enabled = 1;

    GUIWindow() { matrix.SetIdentity(); }
    ~GUIWindow() { ReleaseReferences(); }
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;
    void ReleaseReferences();
};

class GUIWindowList
{
public:
    std::vector<std::unique_ptr<GUIWindow>> windows;
    int32_t focusedID = -1;
    bool needsSort = false;
    GUIWindow* current = nullptr;
    std::unique_ptr<GUIWindow> modal;

    GUIWindow* Find(int32_t id);
    GUIWindow* GetFocusedWindow();
    void Sort();
    void ReleaseAllReferences();
};

// What GUI.Window hands over: the managed function, skin and style objects
// and the style's native record.
struct GUIWindowCall
{
    ScriptingObjectPtr function = nullptr;
    ScriptingObjectPtr skin = nullptr;
    ScriptingObjectPtr style = nullptr;
    const GUIStyle* nativeStyle = nullptr;
    void (*nativeFunction)(void* user, int32_t id) = nullptr;
    void* nativeUser = nullptr;
};

GUIRect ShowWindow(GUIState& state, int32_t id, int32_t ownerInstanceID, const GUIRect& rect, const GUIWindowCall& call, const GUIContent& title,
                   bool forceRect, bool modal);
void MoveWindow(GUIState& state, int32_t id, const GUIRect& rect);
GUIRect GetWindowRect(GUIState& state, int32_t id);
void DoWindows(GUIState& state, bool beginClipFrame, bool noModal);
void DoAllWindows(GUIState& state, bool noModal);
void DoModalWindow(GUIState& state);
void CallWindow(GUIState& state, GUIWindow& window);
