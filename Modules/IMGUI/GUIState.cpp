/*
 * Keeps the GUI state of each display and turns input events into the coordinates and event types
 * that controls see. A stack of display indexes selects the current state, and all states point to
 * one shared state that holds the control ID counter and the hot control. During a pass,
 * BeginOnGUI saves the absolute mouse position, and each clip or matrix change runs Recompute,
 * which rewrites the event's mouse fields and, on repaint, the device's projection. EndOnGUI puts
 * the absolute values back. Control IDs are matched to those of earlier passes by hint, in call
 * order.
 */
#include "Modules/IMGUI/GUIState.h"

#include <algorithm>
#include <cmath>

#include "Modules/IMGUI/GUIResources.h"
#include "Modules/IMGUI/GUIWindows.h"
#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"

namespace
{
// Eight displays and, in the ninth slot, the state they share.
GUIState* g_States[kGUIDisplayCount] = {};
SharedGUIState* g_Shared = nullptr;
int g_DisplayStack[kGUIDisplayStackSize];
// Index of the top entry of g_DisplayStack, or -1 when the stack is empty.
int g_DisplayTop = -1;

// Stands for "no clipping": it spans -10000 to 30000 on both axes.
const GUIRect kOuterRect{-10000.0f, -10000.0f, 40000.0f, 40000.0f};

// The scroll offset of 10000 cancels the rect's origin of -10000, so under this clip local and
// absolute coordinates are the same.
GUIClip DefaultClip()
{
    GUIClip c;
    c.physicalRect = c.userRect = kOuterRect;
    c.scrollOffset = GUIPoint{10000.0f, 10000.0f};
    return c;
}

// The left and top edges belong to the rect, the right and bottom ones don't. Two rects side by
// side thus never both contain a point, and an empty rect contains none.
bool Contains(const GUIRect& r, GUIPoint p)
{
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

// Maps the four corners and returns the upright box around them, so under a rotation the result is
// larger than the mapped shape.
GUIRect BoundsOfMapped(const Matrix4x4f& m, const GUIRect& r)
{
    const float xs[2] = {r.x, r.x + r.width}, ys[2] = {r.y, r.y + r.height};
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (float x : xs)
        for (float y : ys)
        {
            const float w = m.Get(3, 0) * x + m.Get(3, 1) * y + m.Get(3, 3);
            // A w close to zero is replaced by 1, which avoids dividing by almost nothing.
            const float d = std::fabs(w) > 1e-7f ? w : 1.0f;
            const float px = (m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 3)) / d;
            const float py = (m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 3)) / d;
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
    return GUIRect{minX, minY, maxX - minX, maxY - minY};
}

// Rects that don't meet give a negative size, which is not clamped: 0 to 10 against 20 to 30 gives
// x = 20 and width = -10. Recompute relies on its own size test to turn this into an empty rect.
GUIRect Intersect(const GUIRect& a, const GUIRect& b)
{
    const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const float xMax = std::min(a.x + a.width, b.x + b.width), yMax = std::min(a.y + a.height, b.y + b.height);
    return GUIRect{x, y, xMax - x, yMax - y};
}

// The comparisons are strict, so rects that only touch along an edge don't overlap.
bool Overlaps(const GUIRect& a, const GUIRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool IsFocusable(int32_t focus) { return focus == kFocusKeyboard || focus > kFocusPassive; }
}  // namespace

// ---- the clip stack ---------------------------------------------------------------

GUIClipState::GUIClipState()
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Effective.SetIdentity();
    m_InverseEffective.SetIdentity();
    m_Projection.SetIdentity();
    m_VisibleRect = kOuterRect;
}

// The reference can point into m_Clips, so it must not be kept across a Push or Pop.
const GUIClip& GUIClipState::GetTop() const
{
    static const GUIClip s_Default = DefaultClip();
    return m_Clips.empty() ? s_Default : m_Clips.back();
}

GUIPoint GUIClipState::Transform(const Matrix4x4f& m, GUIPoint p) const
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    // Written as a negated comparison so that a NaN w also takes this branch and gives the origin.
    if (!(std::fabs(w) > 1e-7f))
        return GUIPoint{0, 0};
    return GUIPoint{(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3)) / w, (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3)) / w};
}

// Expects the event in absolute coordinates, because its position is saved here before Recompute
// overwrites it. The previous position is derived from the delta: at 100 with a delta of 5 it was
// 95.
void GUIClipState::BeginOnGUI(InputEvent& event)
{
    m_AbsoluteMouse = GUIPoint{event.mousePosition[0], event.mousePosition[1]};
    m_AbsoluteLastMouse = GUIPoint{event.mousePosition[0] - event.delta[0], event.mousePosition[1] - event.delta[1]};
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_Effective.SetIdentity();
    m_InverseEffective.SetIdentity();
    m_Clips.clear();
    Recompute(event);
}

void GUIClipState::EndOnGUI(InputEvent& event)
{
    // An event that ended as ignored or used may leave clips behind without an error. BeginOnGUI
    // clears them at the start of the next pass.
    if (!m_Clips.empty() && event.type != InputEvent::kIgnore && event.type != InputEvent::kUsed)
    {
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced.");
        // Swapping with a temporary also releases the vector's memory, which clear() would not.
        std::vector<GUIClip>().swap(m_Clips);
    }
    m_MatrixScale = 1.0f;
    // Undoes the rewriting done by Recompute, so code that handles the event after the GUI sees
    // absolute coordinates again.
    event.mousePosition[0] = m_AbsoluteMouse.x;
    event.mousePosition[1] = m_AbsoluteMouse.y;
    event.delta[0] = m_AbsoluteMouse.x - m_AbsoluteLastMouse.x;
    event.delta[1] = m_AbsoluteMouse.y - m_AbsoluteLastMouse.y;
    Matrix4x4f identity;
    identity.SetIdentity();
    // Replaces the alignment that SetUpRendering set from this pass's projection.
    SetDevicePixelAlignment(0, 0, identity, identity);
}

// Adds a clip whose rect is given in the parent's content coordinates; s is its scroll offset and
// r its render offset. The rect is moved by the parent's origin and cut to the parent's area. With
// a parent at 100, 200 wide and unscrolled, a child at -30 and 100 wide becomes 70 to 170, then
// 100 to 170 with s.x = -30. Its local 0 still lies at 70.
void GUIClipState::Push(InputEvent& event, const GUIRect& rect, GUIPoint s, GUIPoint r, bool resetOffset)
{
    float x = rect.x, y = rect.y, xMax = rect.x + rect.width, yMax = rect.y + rect.height;
    GUIPoint g{0, 0}, render{0, 0};
    if (!m_Clips.empty())
    {
        const GUIClip& p = m_Clips.back();
        const float dx = p.physicalRect.x + p.scrollOffset.x, dy = p.physicalRect.y + p.scrollOffset.y;
        x += dx;
        xMax += dx;
        y += dy;
        yMax += dy;
        // What is cut away at the left or top moves into the scroll offset,
        // so the content keeps its place.
        if (x < p.physicalRect.x)
        {
            s.x += x - p.physicalRect.x;
            x = p.physicalRect.x;
        }
        if (y < p.physicalRect.y)
        {
            s.y += y - p.physicalRect.y;
            y = p.physicalRect.y;
        }
        // The far edge never ends up before the near one, so a child wholly outside its parent
        // gets size 0 and not a negative size.
        xMax = std::max(std::min(xMax, p.physicalRect.x + p.physicalRect.width), x);
        yMax = std::max(std::min(yMax, p.physicalRect.y + p.physicalRect.height), y);
        g = p.globalScrollOffset;
        render = p.renderOffset;
    }
    GUIClip c;
    c.userRect = rect;
    if (!resetOffset)
    {
        c.physicalRect = GUIRect{x, y, xMax - x, yMax - y};
        c.scrollOffset = s;
        c.globalScrollOffset = GUIPoint{g.x + s.x, g.y + s.y};
        c.renderOffset = GUIPoint{render.x + r.x, render.y + r.y};
    }
    else
    {
        // With resetOffset the given scroll offset is dropped in favour of the matrix's
        // translation, and the rect is scaled by the inverse of the matrix's scale about its own
        // centre. The small addend avoids a division by zero at scale 0. At scale 2, a rect at 100
        // and 200 wide becomes about 150 and 100 wide, still centred on 200.
        const float sx = 1.0f / (m_Matrix.Get(0, 0) + 0.000001f), sy = 1.0f / (m_Matrix.Get(1, 1) + 0.000001f);
        const GUIPoint o{m_Matrix.Get(0, 3) * sx, m_Matrix.Get(1, 3) * sy};
        const float w = xMax - x, h = yMax - y;
        x += w * (1.0f - sx) * 0.5f;
        y += h * (1.0f - sy) * 0.5f;
        c.physicalRect = GUIRect{x, y, w * sx, h * sy};
        c.scrollOffset = o;
        c.globalScrollOffset = GUIPoint{g.x + o.x, g.y + o.y};
        // Here the render offset starts anew and doesn't add to the parent's.
        c.renderOffset = GUIPoint{r.x + o.x + x, r.y + o.y + y};
    }
    m_Clips.push_back(c);
    Recompute(event);
}

void GUIClipState::Pop(InputEvent& event)
{
    if (m_Clips.empty())
    {
        ErrorString("Invalid GUIClip stack popping");
        // The event is left as it is, since nothing changed.
        return;
    }
    m_Clips.pop_back();
    Recompute(event);
}

void GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // The inverse is computed before anything is stored, so a rejected matrix leaves both the old
    // matrix and its inverse in force.
    if (!InvertMatrix4x4Full(matrix, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    Recompute(event);
}

// Turns a local point into an absolute one: the matrix first, then the top clip's origin. With the
// identity matrix, a clip at 100 and a scroll offset of -30, local 5 becomes 75.
GUIPoint GUIClipState::Unclip(GUIPoint point) const
{
    GUIPoint p = Transform(m_Matrix, point);
    if (!m_Clips.empty())
    {
        const GUIClip& t = m_Clips.back();
        p.x += t.physicalRect.x + t.scrollOffset.x;
        p.y += t.physicalRect.y + t.scrollOffset.y;
    }
    return p;
}

// Turns an absolute point into a local one: the inverse matrix first, then minus the top clip's
// origin. With the identity matrix, a clip at 100 and a scroll offset of -30, absolute 75 becomes
// 5.
GUIPoint GUIClipState::Clip(GUIPoint absolute) const
{
    GUIPoint p = Transform(m_InverseMatrix, absolute);
    if (!m_Clips.empty())
    {
        const GUIClip& t = m_Clips.back();
        p.x -= t.scrollOffset.x + t.physicalRect.x;
        p.y -= t.scrollOffset.y + t.physicalRect.y;
    }
    return p;
}

// Derives everything that depends on the clips and the matrix, so each change to either must end
// with this call. The steps build on one another: the effective matrix, the visible rect, the
// mouse position, the inside test and last the rendering setup.
void GUIClipState::Recompute(InputEvent& event)
{
    // No parent clips are ever pushed here: the parent matrix is identity.
    m_Effective = m_Matrix;
    m_InverseEffective = m_InverseMatrix;
    const float lx = std::sqrt(m_Effective[0] * m_Effective[0] + m_Effective[1] * m_Effective[1] + m_Effective[2] * m_Effective[2]);
    const float ly = std::sqrt(m_Effective[4] * m_Effective[4] + m_Effective[5] * m_Effective[5] + m_Effective[6] * m_Effective[6]);
    // The average length of the two axes: a scale of 2 by 4 gives 3.
    m_MatrixScale = (lx + ly) * 0.5f;

    const GUIRect outerLocal = BoundsOfMapped(m_InverseEffective, kOuterRect);
    if (m_Clips.empty())
        m_VisibleRect = outerLocal;
    else
    {
        const GUIClip& t = m_Clips.back();
        // The clip in its own content coordinates. With a scroll offset of -30 and a width of 70,
        // the part from 30 to 100 can be seen.
        const GUIRect own{-t.scrollOffset.x, -t.scrollOffset.y, t.physicalRect.width, t.physicalRect.height};
        m_VisibleRect = own;
        GUIRect mapped = outerLocal;
        if (t.physicalRect.width > 0.00001f)
        {
            // Moves the outer bounds into the clip's content coordinates, so that both rects share
            // one space before they are intersected.
            mapped.x -= t.physicalRect.x + t.scrollOffset.x;
            mapped.y -= t.physicalRect.y + t.scrollOffset.y;
            m_VisibleRect = Intersect(own, mapped);
        }
        // The negated comparisons also catch NaN. A clip without area on either side becomes an
        // all-zero rect, so later code never meets a negative size.
        if (!(t.physicalRect.width > 0.00001f) || !(t.physicalRect.height > 0.00001f) || !(mapped.width > 0.00001f) ||
            !(mapped.height > 0.00001f) || !(m_VisibleRect.width > 0.00001f) || !(m_VisibleRect.height > 0.00001f))
            m_VisibleRect = GUIRect{0, 0, 0, 0};
    }

    const GUIPoint mouse = Clip(m_AbsoluteMouse);
    event.mousePosition[0] = mouse.x;
    event.mousePosition[1] = mouse.y;
    // A scroll-wheel event's delta is the scroll amount, never a mouse move.
    if (event.type != InputEvent::kScrollWheel)
    {
        // Both positions are converted, so the delta is in local units: at scale 2, a move of 10
        // gives a delta of 5.
        const GUIPoint last = Clip(m_AbsoluteLastMouse);
        event.delta[0] = mouse.x - last.x;
        event.delta[1] = mouse.y - last.y;
    }
    // Only the matrix is undone here, not the clip's origin, because physicalRect is measured
    // before that origin is subtracted.
    const GUIPoint local = Transform(m_InverseEffective, m_AbsoluteMouse);
    bool inside;
    if (!m_Clips.empty())
        inside = Contains(m_Clips.back().physicalRect, local);
    else if (!Overlaps(m_VisibleRect, kOuterRect))
        inside = Contains(m_VisibleRect, local);
    else
    {
        // Without clips, the mouse may be anywhere in the box around both the visible and the
        // outer rect.
        const float x = std::min(m_VisibleRect.x, kOuterRect.x), y = std::min(m_VisibleRect.y, kOuterRect.y);
        const float xMax = std::max(m_VisibleRect.x + m_VisibleRect.width, kOuterRect.x + kOuterRect.width);
        const float yMax = std::max(m_VisibleRect.y + m_VisibleRect.height, kOuterRect.y + kOuterRect.height);
        inside = Contains(GUIRect{x, y, xMax - x, yMax - y}, local);
    }
    m_MouseInside = inside ? -1 : 0;

    // Only a repaint touches the device. This comes last because SetUpRendering passes on the
    // visible rect computed above.
    if (event.type == InputEvent::kRepaint)
        SetUpRendering(event, GetTop());
}

void GUIClipState::SetUpRendering(const InputEvent& event, const GUIClip& t)
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    int width = 0, height = 0;
    GetActiveGUITargetSize(*device, width, height);
    (void)event;
    // Without a target area the divisions below would be by zero.
    if (width <= 0 || height <= 0)
        return;
    const float W = float(width), H = float(height);
    const GUIState* state = GetGUIStatePtr();
    // Falls back to one pixel per point when there is no state or its value is not positive.
    const float ppp = state != nullptr && state->m_PixelsPerPoint > 0.0f ? state->m_PixelsPerPoint : 1.0f;
    // The clip's share of the target. It cancels out against the clip's size in the ortho range,
    // so the projection covers the whole target whatever the clip's size. With a clip at 100, a
    // scroll offset of -30, no render offset, the identity matrix, 2 pixels per point and a target
    // 800 wide, local 30 lands on (30 + 100 - 30) * 2 = pixel 200.
    const float kx = std::max(t.physicalRect.width, 0.0f) / W, ky = std::max(t.physicalRect.height, 0.0f) / H;
    const GUIPoint origin = Transform(m_Effective, GUIPoint{t.physicalRect.x - t.renderOffset.x, t.physicalRect.y - t.renderOffset.y});
    const GUIPoint a = Transform(m_Effective, GUIPoint{-t.scrollOffset.x, -t.scrollOffset.y});
    const float left = kx * a.x, top = ky * a.y;
    Matrix4x4f ortho, transform;
    // The larger y is passed as the bottom, so y grows downwards as GUI coordinates do.
    ortho.SetOrtho(left, left + t.physicalRect.width / ppp, top + t.physicalRect.height / ppp, top, -1.0f, 100.0f);
    transform.SetIdentity();
    transform.Get(0, 0) = kx;
    transform.Get(1, 1) = ky;
    transform.Get(0, 3) = kx * origin.x;
    transform.Get(1, 3) = ky * origin.y;
    // The product applies from right to left: the GUI matrix first, then the clip's scale and
    // position, then the ortho projection.
    m_Projection = ortho;
    m_Projection *= transform;
    m_Projection *= m_Effective;
    Matrix4x4f inverse;
    if (!InvertMatrix4x4Full(m_Projection, inverse))
        inverse.SetIdentity();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The viewport is the full target and doesn't clip. The clipping data is the rect passed to
    // SetGUIClipRect below.
    device->SetViewport(RectInt{0, 0, width, height});
    device->SetProjectionMatrix(m_Projection);
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(identity);
    // Set before SetGUIClipRect, which aligns its rect to device pixels.
    SetDevicePixelAlignment(width, height, m_Projection, inverse);
    SetGUIClipRect(m_VisibleRect);
}

// ---- the states ---------------------------------------------------------------------

void GUIState::BeginGUICode(ControlIDList* ids)
{
    // Resets what GUI code may have changed in an earlier pass, so colours and the enabled flag
    // don't leak into this one. ids may be null, in which case GetControlID works without a list.
    // Each call needs an EndGUICode to balance m_OnGUIDepth.
    currentIDList = ids;
    color = backgroundColor = contentColor = ColorRGBAf(1, 1, 1, 1);
    enabled = 1;
    changed = 0;
    depth = 1;
    if (ids != nullptr)
        ids->BeginPass();
    ++m_OnGUIDepth;
}

void GUIState::EndGUICode()
{
    mouseTooltip.clear();
    keyboardTooltip.clear();
    hasMouseTooltip = hasKeyboardTooltip = false;
    // The list is only borrowed for the pass, so the pointer is dropped and not deleted.
    currentIDList = nullptr;
    --m_OnGUIDepth;
}

// States that exist are kept, so a repeated call only fills gaps, but it does empty the display
// stack. The shared state is made first because each new state takes a pointer to it.
void CreateGUIStates()
{
    if (g_Shared == nullptr)
        g_Shared = new SharedGUIState();
    for (int i = 0; i < kGUIDisplayCount; ++i)
    {
        if (g_States[i] != nullptr)
            continue;
        GUIState* s = new GUIState();
        s->shared = g_Shared;
        s->displayIndex = i;
        // Each state starts with an ignored event of its own, so currentEvent is not null before
        // the first real event arrives.
        s->currentEvent = new InputEvent(i);
        s->currentEvent->type = InputEvent::kIgnore;
        s->ownsEvent = true;
        g_States[i] = s;
    }
    g_DisplayTop = -1;
}

void DestroyGUIStates()
{
    for (int i = kGUIDisplayCount; i-- > 0;)
    {
        GUIState* s = g_States[i];
        if (s == nullptr)
            continue;
        // An event set through SetGUIEvent belongs to its caller and is not deleted here.
        if (s->ownsEvent)
            delete s->currentEvent;
        delete s->windows;
        delete s;
        g_States[i] = nullptr;
    }
    // Deleted after the states, which hold pointers to it.
    delete g_Shared;
    g_Shared = nullptr;
    g_DisplayTop = -1;
}

SharedGUIState* GetSharedGUIState() { return g_Shared; }

IMGUIScriptingClasses* GetGUIClassTable()
{
    // Null while there is no Mono manager, so callers test the table before they call into managed
    // code.
    return GetMonoManagerPtr() != nullptr ? &GetIMGUIScriptingClasses() : nullptr;
}

// With an empty stack the first display is current. The result is null before CreateGUIStates and
// after DestroyGUIStates, and GetGUIState needs it to be non-null.
GUIState* GetGUIStatePtr()
{
    const int display = g_DisplayTop >= 0 ? g_DisplayStack[g_DisplayTop] : 0;
    return g_States[display];
}

GUIState& GetGUIState() { return *GetGUIStatePtr(); }

GUIState* GetGUIStateForDisplay(int displayIndex)
{
    return displayIndex >= 0 && displayIndex < kGUIDisplayCount ? g_States[displayIndex] : nullptr;
}

// displayIndex must be from 0 to kGUIDisplayCount - 1, since GetGUIStatePtr uses it as an array
// index unchecked. When this returns false nothing was pushed, so the caller must not pop.
bool PushGUIDisplay(int displayIndex)
{
    if (g_DisplayTop + 1 >= kGUIDisplayStackSize)
    {
        ErrorString("GUI Error: the GUI events nest deeper than 128 displays; the event is not processed.");
        return false;
    }
    g_DisplayStack[++g_DisplayTop] = displayIndex;
    return true;
}

void PopGUIDisplay()
{
    if (g_DisplayTop >= 0)
        --g_DisplayTop;
}

int GetGUIDisplayDepth() { return g_DisplayTop + 1; }

// Makes the state borrow the caller's event, which must stay alive until it is replaced or passed
// to ForgetGUIEvent. An owned event is deleted first.
void SetGUIEvent(GUIState& state, InputEvent* event)
{
    // Setting the same event again only gives up ownership. Deleting it here would leave
    // currentEvent pointing at freed memory.
    if (event == state.currentEvent)
    {
        state.ownsEvent = false;
        return;
    }
    if (state.ownsEvent)
        delete state.currentEvent;
    state.currentEvent = event;
    state.ownsEvent = false;
}

// To be called before a borrowed event goes away: each state that still points at it gets an
// ignored event of its own, so none keeps a dangling pointer.
void ForgetGUIEvent(const InputEvent* event)
{
    for (GUIState* s : g_States)
        if (s != nullptr && s->currentEvent == event && !s->ownsEvent)
        {
            s->currentEvent = new InputEvent(s->displayIndex);
            s->currentEvent->type = InputEvent::kIgnore;
            s->ownsEvent = true;
        }
}

void SetGUIChanged(GUIState& state, bool changed)
{
    const int32_t value = changed ? 1 : 0;
    // Managed code is told only when the flag flips, in either direction, not on every call.
    if (value == state.changed)
        return;
    state.changed = value;
    if (IMGUIScriptingClasses* table = GetGUIClassTable(); table != nullptr && table->GUIUtility_MarkGUIChanged != nullptr)
        GUIUtilityProxy::MarkGUIChanged();
}

// ---- control IDs ----------------------------------------------------------------------

int32_t GetControlID(GUIState& state, int32_t hint, int32_t focus, const GUIRect& rect)
{
    SharedGUIState& shared = *state.shared;
    ControlIDList* list = state.currentIDList;
    // Without a list the number comes straight from the shared counter, and no entry is kept for a
    // later pass to match.
    if (list == nullptr)
        return shared.nextControlID++;
    const InputEvent& event = state.Event();
    // A used event gets no ID, and the list's position doesn't move.
    if (event.type == InputEvent::kUsed)
        return -1;
    const bool focusable = IsFocusable(focus);
    size_t found = list->entries.size();
    // Searches onwards from the last match only, so controls must ask in the same order on each
    // pass. With hints A, B, C, a request for B moves the position past A, and a later request for
    // A in that pass gets a new ID.
    for (size_t i = list->index; i < list->entries.size(); ++i)
        if (list->entries[i].hint == hint)
        {
            found = i;
            break;
        }
    int32_t id;
    if (found != list->entries.size() && list->entries[found].id != 0)
    {
        list->index = found + 1;
        id = list->entries[found].id;
    }
    else
    {
        // The new entry goes to the end and the position moves behind it, so later requests in
        // this pass also get new entries.
        id = ++shared.nextControlID;
        list->entries.push_back(ControlIDList::Entry{hint, id, focusable ? 1 : 0, {-1, -1, -1, -1}});
        found = list->entries.size() - 1;
        list->index = list->entries.size();
    }
    // Collects the neighbours of the keyboard control while the controls are declared. If 11, 12
    // and 13 are focusable, 12 has the keyboard and the list starts before it with no first
    // control, the result is first and previous 11, next 13, last 13.
    if (event.type == InputEvent::kKeyDown && state.enabled != 0)
    {
        if (focusable)
        {
            if (list->tabState == ControlIDList::kAtKeyboardControl)
            {
                list->nextFocusable = id;
                list->tabState = ControlIDList::kAfterKeyboardControl;
            }
            else if (list->tabState == ControlIDList::kBeforeKeyboardControl)
            {
                if (list->firstFocusable == -1)
                    list->firstFocusable = id;
                if (id == state.keyboardControl)
                {
                    list->tabState = ControlIDList::kAtKeyboardControl;
                    list->holdsKeyboardControl = true;
                }
                else
                    list->previousFocusable = id;
            }
            list->lastFocusable = id;
        }
        else if (id == state.keyboardControl)
        {
            // A control that can't be tabbed to may still hold the keyboard. Marking the position
            // here makes the next focusable control the target after it.
            list->tabState = ControlIDList::kAtKeyboardControl;
            list->holdsKeyboardControl = true;
        }
    }
    // The layout event is skipped, so an entry keeps its previous rect, or the initial -1 values,
    // until another event supplies one.
    if (focusable && event.type != InputEvent::kLayout && event.type != InputEvent::kUsed)
    {
        ControlIDList::Entry& e = list->entries[found];
        e.rect[0] = rect.x;
        e.rect[1] = rect.y;
        e.rect[2] = rect.width;
        e.rect[3] = rect.height;
    }
    return id;
}

int32_t GetHotControl()
{
    return g_Shared != nullptr ? g_Shared->mouseControl : 0;
}

void SetHotControl(int32_t id)
{
    if (g_Shared == nullptr)
        return;
    // The capture callbacks run before the ID is stored, so managed code that reads the hot
    // control inside them still sees the old one.
    if (IMGUIScriptingClasses* table = GetGUIClassTable())
    {
        if (id != 0 && table->GUIUtility_TakeCapture != nullptr)
            GUIUtilityProxy::TakeCapture();
        else if (id == 0 && table->GUIUtility_RemoveCapture != nullptr)
            GUIUtilityProxy::RemoveCapture();
    }
    g_Shared->mouseControl = id;
}

void ReleaseMouseControl() { SetHotControl(0); }
bool HasMouseControl(int32_t id) { return g_Shared != nullptr && g_Shared->mouseControl == id; }

// Gives the type a control should react to. With the mouse outside the clip, button, drag-and-drop
// and context-click events become ignored, while moves, drags, keys and scrolling pass. A disabled
// GUI sees only repaint, layout and used events.
int32_t GetEventType(GUIState& state, const InputEvent& event)
{
    const int32_t t = int32_t(event.type);
    if (state.enabled != 0)
    {
        if (state.Clip().IsMouseInside())
            return t;
        switch (t)
        {
            case InputEvent::kMouseDown:
            case InputEvent::kMouseUp:
            case InputEvent::kDragUpdated:
            case InputEvent::kDragPerform:
            case InputEvent::kContextClick:
                return InputEvent::kIgnore;
            default:
                return t;
        }
    }
    if (t == InputEvent::kRepaint || t == InputEvent::kLayout || t == InputEvent::kUsed)
        return t;
    return InputEvent::kIgnore;
}

// Like GetEventType while no control is hot. Otherwise the hot control also gets mouse events from
// outside the clip, so it can follow a drag to its end: if 12 is hot and the button is released
// outside, 12 sees kMouseUp and 11 sees kIgnore.
int32_t GetEventTypeForControl(GUIState& state, const InputEvent& event, int32_t id)
{
    const int32_t hot = state.shared->mouseControl;
    if (hot == 0)
        return GetEventType(state, event);
    const int32_t t = int32_t(event.type);
    const bool inside = state.Clip().IsMouseInside();
    switch (t)
    {
        case InputEvent::kMouseDown:
        case InputEvent::kMouseUp:
        case InputEvent::kMouseMove:
        case InputEvent::kMouseDrag:
        case InputEvent::kMouseEnterWindow:
        case InputEvent::kMouseLeaveWindow:
            if (state.enabled == 0)
                return InputEvent::kIgnore;
            return inside || id == hot ? t : int32_t(InputEvent::kIgnore);
        case InputEvent::kKeyDown:
        case InputEvent::kKeyUp:
        case InputEvent::kScrollWheel:
            if (state.enabled == 0)
                return InputEvent::kIgnore;
            // Key and scroll events also reach the control with keyboard focus, wherever the mouse
            // is.
            return inside || id == hot || id == state.keyboardControl ? t : int32_t(InputEvent::kIgnore);
        default:
            // While a control is hot, the remaining types pass unfiltered, even when the GUI is
            // disabled.
            return t;
    }
}
