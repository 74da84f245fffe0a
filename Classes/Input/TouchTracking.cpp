/*
 * Collects the touches the shell reports and hands them to the engine once per frame.
 * ProcessTouches takes each batch of events: with tracking on it folds them into a pool of slots,
 * otherwise it queues them as mouse events for the GUI. UpdateTouchPool then settles the phases,
 * copies the occupied slots into a snapshot, advances the frame counter and frees the slots whose
 * touch has ended. The touch queries read the snapshot alone, so events arriving mid-frame don't
 * change their answers. ResetInput has to run before the first event, because slot ids and the
 * starting frame number come from it.
 */
#include "Classes/Input/TouchTracking.h"

#include "Classes/Input/NewInputBackend.h"
#include "Classes/Services/DeviceInfo.h"

#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace
{
// highWater is one past the last occupied slot and bounds the scans; frame is compared with a
// record's updateFrame to tell whether the touch has had an event since the last pool update.
struct TouchPool
{
    TouchRecord slots[kMaxTouches];
    int highWater = 0;
    uint32_t frame = 0;
};

// Records 0 to count - 1 are valid and packed without gaps, so an index here is not a slot number;
// pub.touchId identifies the slot.
struct TouchSnapshot
{
    TouchRecord records[kMaxTouches];
    uint32_t count = 0;
};

TouchPool& Pool()
{
    static TouchPool s_Pool;
    return s_Pool;
}

TouchSnapshot& Snapshot()
{
    static TouchSnapshot s_Snapshot;
    return s_Snapshot;
}

struct TouchSettings
{
    bool tracking = false;
    bool preciseLocation = false;
    int stylus = -1;             // unknown until first asked
    int pressureSupported = -1;  // unknown until first asked
    std::atomic<bool> multiTouch{false};
    const TouchView* engineView = nullptr;
    std::set<const TouchView*> engineViewSet;
    std::set<const TouchView*> ignoredSet;
    std::function<void(float&, float&)> screenSize;
    std::function<void()> afterUpdate;
    std::function<void()> clearAcceleration;
};

TouchSettings& Settings()
{
    static TouchSettings s_Settings;
    return s_Settings;
}

// Began is 0, so a pendingPhase of 0 never passes this test and can serve as "nothing pending".
bool IsEndPhase(int32_t phase)
{
    return phase == kTouchPhaseEnded || phase == kTouchPhaseCancelled;
}

// Clears what accumulates over a frame and sets the defaults for touches without force or angle
// data. Position, touchId and timestamp are left as they were.
void ResetSlot(TouchRecord& r, int32_t phase)
{
    r.pub.timeDelta = 0.0f;
    r.pub.tapCount = 0;
    r.pub.positionDelta[0] = r.pub.positionDelta[1] = 0.0f;
    r.pub.phase = phase;
    r.pendingPhase = 0;
    r.pub.pressure = 1.0f;
    r.pub.maximumPossibleForce = 1.0f;
    r.pub.altitudeAngle = 0.0f;
    r.pub.azimuthAngle = 0.0f;
}

void LocationInView(const float window[2], const TouchView* view, float out[2])
{
    out[0] = window[0] - (view ? view->originX : 0.0f);
    out[1] = window[1] - (view ? view->originY : 0.0f);
}

void ScreenSize(const TouchView* view, float& w, float& h)
{
    TouchSettings& s = Settings();
    // Without a source the view's own size is used, which maps points one to one; a null view then
    // gives zero.
    if (s.screenSize)
    {
        s.screenSize(w, h);
        return;
    }
    w = view ? view->width : 0.0f;
    h = view ? view->height : 0.0f;
}

void UpdatePool(const std::vector<ShellTouchRef>& changed, const std::vector<ShellTouchRef>& all)
{
    TouchPool& pool = Pool();
    TouchSettings& s = Settings();
    const uint32_t F = pool.frame;
    for (const ShellTouchRef& t : changed)
    {
        if (!t || s.ignoredSet.count(t->view) != 0)
            continue;
        TouchRecord* slot = nullptr;
        for (int i = 0; i < pool.highWater; ++i)
        {
            TouchRecord& r = pool.slots[i];
            // A slot whose end is pending or was already recorded this frame is passed over, so a
            // touch object that begins again gets a second slot and both touches are reported.
            if (r.touch != t || IsEndPhase(r.pendingPhase))
                continue;
            if (r.updateFrame >= F && IsEndPhase(r.pub.phase))
                continue;
            slot = &r;
            break;
        }
        if (slot == nullptr)
        {
            for (int i = 0; i < kMaxTouches; ++i)
            {
                if (!pool.slots[i].touch)
                {
                    slot = &pool.slots[i];
                    slot->touch = t;
                    pool.highWater = std::max(pool.highWater, i + 1);
                    break;
                }
            }
            if (slot == nullptr)
            {
                ErrorString("Out of free touches!");
                continue;
            }
            // A fresh slot starts from a clean record whatever the phase that
            // brought the touch here.
            slot->updateFrame = 0;
            // Together with updateFrame 0 this makes the slot look untouched in the current frame,
            // so a touch first seen as Moved still goes through ResetSlot below.
            slot->pub.phase = kTouchPhaseCancelled;
        }

        TouchRecord& r = *slot;
        const int32_t p = t->phase;
        if (p == kTouchPhaseBegan)
        {
            // The timestamp is set first so that the time difference computed below is 0 for a new
            // touch.
            r.timestamp = t->timestamp;
            ResetSlot(r, p);
        }
        else if (r.updateFrame < F)
        {
            // First event for this touch in the frame: the deltas restart from zero and the phase
            // is taken as reported.
            ResetSlot(r, p);
        }
        else if (IsEndPhase(p))
        {
            // A touch that begins and ends within one frame has to be seen doing both. Began stays
            // public in frame 5, say, and UpdateTouchPool publishes the pending end in frame 6.
            if (r.pub.phase == kTouchPhaseBegan)
                r.pendingPhase = p;
            else
                r.pub.phase = p;
        }
        else if (p == kTouchPhaseMoved && r.pub.phase == kTouchPhaseStationary)
        {
            // Only Stationary is raised to Moved; a touch that began this frame keeps reporting
            // Began.
            r.pub.phase = kTouchPhaseMoved;
        }

        const TouchView* locationView = s.engineViewSet.count(t->view) != 0 ? s.engineView : t->view;
        r.pub.type = t->type;
        float loc[2], prev[2];
        LocationInView(t->location, locationView, loc);
        LocationInView(t->previousLocation, locationView, prev);
        if (s.preciseLocation && IsStylusSupported() && t->type == kTouchTypeStylus)
            r.pub.azimuthAngle = t->azimuthAngle, r.pub.altitudeAngle = t->altitudeAngle;

        float pos[2], prevPos[2];
        ViewPointToScreenPixels(loc, locationView, pos);
        ViewPointToScreenPixels(prev, locationView, prevPos);
        r.pub.position[0] = pos[0];
        r.pub.position[1] = pos[1];
        r.pub.rawPosition[0] = loc[0];
        r.pub.rawPosition[1] = loc[1];
        // Added up over the frame's events: moves of 3 and 4 pixels before one pool update are
        // reported as 7.
        r.pub.positionDelta[0] += pos[0] - prevPos[0];
        r.pub.positionDelta[1] += pos[1] - prevPos[1];

        r.pub.radius = t->majorRadius;
        r.pub.radiusVariance = t->majorRadiusTolerance;
        r.pub.tapCount = t->tapCount;

        r.pub.timeDelta += static_cast<float>(std::max(0.0, t->timestamp - r.timestamp));
        r.timestamp = t->timestamp;
        r.updateFrame = F;

        if (t->type == kTouchTypeStylus || IsForceTouchAvailable())
        {
            r.pub.pressure = t->force;
            r.pub.maximumPossibleForce = t->maximumPossibleForce;
        }
        if (r.pub.timeDelta < 0.0f)
            r.pub.timeDelta = 0.0f;
        if (r.timestamp < 0.0)
            r.timestamp = 0.0;
    }

    // Touches the event no longer knows about lost their end event.
    for (int i = 0; i < pool.highWater; ++i)
    {
        TouchRecord& r = pool.slots[i];
        // A touch whose end is pending is left alone, so its Began is still seen before the end.
        if (!r.touch || IsEndPhase(r.pub.phase) || IsEndPhase(r.pendingPhase))
            continue;
        if (std::find(all.begin(), all.end(), r.touch) == all.end())
            r.pub.phase = kTouchPhaseCancelled;
    }
}

void TouchesToGUIEvents(const std::vector<ShellTouchRef>& changed)
{
    TouchSettings& s = Settings();
    for (const ShellTouchRef& t : changed)
    {
        if (!t)
            continue;
        InputEvent ev(0);
        switch (t->phase)
        {
            case kTouchPhaseEnded:
            case kTouchPhaseCancelled:
                ev.type = InputEvent::kMouseUp;
                ev.clickCount = 1;
                break;
            case kTouchPhaseBegan:
                ev.type = InputEvent::kMouseDown;
                ev.clickCount = 1;
                break;
            case kTouchPhaseMoved:
                ev.type = InputEvent::kMouseDrag;
                break;
            default:
                continue;
        }
        ev.button = 0;
        // Location in the touch's own view, scaled with the engine view's
        // bounds; the GUI's origin is top left.
        float loc[2], pos[2];
        LocationInView(t->location, t->view, loc);
        const TouchView* scaleView = s.engineView ? s.engineView : t->view;
        ViewPointToScreenPixels(loc, scaleView, pos);
        float w, h;
        ScreenSize(scaleView, w, h);
        ev.mousePosition[0] = pos[0];
        // ViewPointToScreenPixels measures y from the bottom, so this turns it round: with h 1600,
        // a y of 1200 becomes 400.
        ev.mousePosition[1] = h - pos[1];
        ev.pressure = (t->type == kTouchTypeStylus || IsForceTouchAvailable()) ? t->force : 1.0f;
        GetGUIEventManager().QueueEvent(ev);
    }
}
} // namespace

// For a 400 by 800 point view on an 800 by 1600 pixel screen, point (100, 200) gives x = 800 * 100
// / 400 = 200 and y = 1600 * (1 - 0.25) = 1200, so y grows upwards.
void ViewPointToScreenPixels(const float point[2], const TouchView* view, float out[2])
{
    float w, h;
    ScreenSize(view, w, h);
    const float bw = view ? view->width : 0.0f;
    const float bh = view ? view->height : 0.0f;
    // A view without size has no meaningful mapping; answer the origin
    // rather than dividing by zero.
    out[0] = bw > 0.0f ? w * point[0] / bw : 0.0f;
    out[1] = bh > 0.0f ? h * (1.0f - point[1] / bh) : 0.0f;
}

void ProcessTouches(const std::vector<ShellTouchRef>& changed, const std::vector<ShellTouchRef>& all)
{
    if (NewInputBackend* backend = GetNewInputBackend())
        backend->ProcessTouches(changed);
    if (Settings().tracking)
        UpdatePool(changed, all);
    else
        TouchesToGUIEvents(changed);
}

void UpdateTouchPool()
{
    TouchSettings& s = Settings();
    // With tracking off the frame counter stands still and the after-update hook is not called.
    if (!s.tracking)
        return;
    TouchPool& pool = Pool();
    const uint32_t F = pool.frame;
    for (int i = 0; i < pool.highWater; ++i)
    {
        TouchRecord& r = pool.slots[i];
        // Publishes an end held back in an earlier frame. This has to come before the next loop,
        // which would otherwise turn the same touch Stationary.
        if (r.touch && r.updateFrame < F && !IsEndPhase(r.pub.phase) && IsEndPhase(r.pendingPhase))
        {
            r.pub.phase = r.pendingPhase;
            r.pendingPhase = 0;
            r.pub.positionDelta[0] = r.pub.positionDelta[1] = 0.0f;
            r.updateFrame = F;
        }
    }
    for (int i = 0; i < pool.highWater; ++i)
    {
        TouchRecord& r = pool.slots[i];
        // No event since the last update: the touch is still down, so it is reported as Stationary
        // at its last position.
        if (r.touch && r.updateFrame < F && !IsEndPhase(r.pub.phase))
        {
            r.pub.phase = kTouchPhaseStationary;
            r.pub.positionDelta[0] = r.pub.positionDelta[1] = 0.0f;
            r.updateFrame = F;
        }
    }
    TouchSnapshot& snap = Snapshot();
    uint32_t n = 0;
    for (int i = 0; i < pool.highWater; ++i)
        if (pool.slots[i].touch)
            snap.records[n++] = pool.slots[i];
    // Drops the touch references of a longer previous snapshot: going from 3 records to 1 clears
    // records 1 and 2.
    for (uint32_t i = n; i < snap.count; ++i)
        snap.records[i].touch.reset();
    snap.count = n;
    pool.frame = F + 1;
    int highest = -1;
    for (int i = 0; i < pool.highWater; ++i)
    {
        TouchRecord& r = pool.slots[i];
        // Freed only after the snapshot copy, so an end phase is visible for one frame and then
        // gone.
        if (r.touch && IsEndPhase(r.pub.phase))
            r.touch.reset();
        if (r.touch)
            highest = i;
    }
    pool.highWater = highest + 1;
    if (s.afterUpdate)
        s.afterUpdate();
}

uint32_t GetTouchCount()
{
    return Snapshot().count;
}

bool GetTouch(uint32_t index, TouchPublicData& out)
{
    if (index >= Snapshot().count)
        return false;
    out = Snapshot().records[index].pub;
    return true;
}

int CountActiveTouches()
{
    const TouchSnapshot& snap = Snapshot();
    int n = 0;
    for (uint32_t i = 0; i < snap.count; ++i)
    {
        const TouchRecord& r = snap.records[i];
        if (r.touch && !IsEndPhase(r.pub.phase) && r.pub.type != kTouchTypeIndirect)
            ++n;
    }
    return n;
}

void ClearTouchPool()
{
    TouchPool& pool = Pool();
    for (int i = 0; i < kMaxTouches; ++i)
    {
        TouchRecord& r = pool.slots[i];
        // The only place ids are assigned: a slot's id is its index and outlives the touches that
        // pass through it.
        r.pub.touchId = i;
        r.touch.reset();
        r.updateFrame = 0;
        r.pub.phase = kTouchPhaseCancelled;
        r.pendingPhase = 0;
    }
    pool.highWater = 0;
    TouchSnapshot& snap = Snapshot();
    for (uint32_t i = 0; i < snap.count; ++i)
        snap.records[i].touch.reset();
    snap.count = 0;
}

void ResetInput()
{
    // Starting at 1 keeps the updateFrame of 0 in cleared slots older than the current frame,
    // which UpdatePool relies on to reset a new touch.
    Pool().frame = 1;
    ClearTouchPool();
    if (Settings().clearAcceleration)
        Settings().clearAcceleration();
}

uint32_t GetInputFrameCounter()
{
    return Pool().frame;
}

void SetTouchTrackingEnabled(bool enabled)
{
    Settings().tracking = enabled;
}

bool IsTouchTrackingEnabled()
{
    return Settings().tracking;
}

void SetViewTouchPolicy(const TouchView* view, int policy)
{
    TouchSettings& s = Settings();
    // A view is in at most one of the sets; a policy other than 0 and 1 leaves it in neither, and
    // its touches are located in their own view.
    s.engineViewSet.erase(view);
    s.ignoredSet.erase(view);
    if (policy == 1)
        s.engineViewSet.insert(view);
    else if (policy == 0)
        s.ignoredSet.insert(view);
}

void SetUsePreciseTouchLocation(bool enabled)
{
    Settings().preciseLocation = enabled;
}

void SetMultiTouchEnabled(bool enabled)
{
    Settings().multiTouch.store(enabled);
}

bool IsMultiTouchEnabled()
{
    return Settings().multiTouch.load();
}

// The hosts' screens carry no force-touch trait.
bool IsForceTouchAvailable()
{
    return false;
}

// Computed once from the device: a pencil-capable model on system 9.1 or
// later (the same version test as the shell's launch flag).
bool IsStylusSupported()
{
    TouchSettings& s = Settings();
    if (s.stylus < 0)
        s.stylus = GetOSVersionNumber() >= 90100 && IsPencilCapableGeneration(GetDeviceGeneration()) ? 1 : 0;
    return s.stylus != 0;
}

void SetStylusSupported(bool supported)
{
    Settings().stylus = supported ? 1 : 0;
    // The cached pressure answer derives from stylus support and has to be worked out again.
    Settings().pressureSupported = -1;
}

// Computed once; a host that declares its stylus does so before any use.
bool IsTouchPressureSupported()
{
    TouchSettings& s = Settings();
    if (s.pressureSupported < 0)
        s.pressureSupported = IsForceTouchAvailable() || IsStylusSupported() ? 1 : 0;
    return s.pressureSupported != 0;
}

bool IsMousePresent()
{
    return false;
}

void SetTouchEngineView(const TouchView* view)
{
    Settings().engineView = view;
}

const TouchView* GetTouchEngineView()
{
    return Settings().engineView;
}

void SetTouchScreenPixelSizeSource(std::function<void(float&, float&)> source)
{
    Settings().screenSize = std::move(source);
}

void SetAfterTouchPoolUpdateHook(std::function<void()> hook)
{
    Settings().afterUpdate = std::move(hook);
}

void SetClearAccelerationEventsHook(std::function<void()> hook)
{
    Settings().clearAcceleration = std::move(hook);
}
