// Touch tracking: a pool of 128 touch slots updated as touch events arrive,
// and a snapshot of it taken before each frame for the engine's touch queries.
// Main thread only (IsMultiTouchEnabled also answers from other threads).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A view that touches are delivered to: its origin in window points and its
// bounds size in points.
struct TouchView
{
    float originX = 0.0f;
    float originY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

enum TouchPhase : int32_t
{
    kTouchPhaseBegan = 0,
    kTouchPhaseMoved = 1,
    kTouchPhaseStationary = 2,
    kTouchPhaseEnded = 3,
    kTouchPhaseCancelled = 4,
};

enum TouchType : int32_t
{
    kTouchTypeDirect = 0,
    kTouchTypeIndirect = 1,
    kTouchTypeStylus = 2,
};

// One platform touch object; its identity is its address.
struct ShellTouch
{
    const TouchView* view = nullptr;
    int32_t phase = kTouchPhaseBegan;
    int32_t type = kTouchTypeDirect;
    double timestamp = 0.0;
    float location[2] = {0.0f, 0.0f};          // window points
    float previousLocation[2] = {0.0f, 0.0f};  // window points
    int32_t tapCount = 1;
    float force = 0.0f;
    float maximumPossibleForce = 0.0f;
    float majorRadius = 0.0f;
    float majorRadiusTolerance = 0.0f;
    float altitudeAngle = 0.0f;
    float azimuthAngle = 0.0f;
};
using ShellTouchRef = std::shared_ptr<ShellTouch>;

// The public part is copied verbatim into the managed touch value.
struct TouchPublicData
{
    int32_t touchId;
    float position[2];
    float rawPosition[2];
    float positionDelta[2];
    float timeDelta;
    int32_t tapCount;
    int32_t phase;
    int32_t type;
    float pressure;
    float maximumPossibleForce;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};
static_assert(sizeof(TouchPublicData) == 68, "managed touch layout");

struct TouchRecord
{
    TouchPublicData pub{};
    ShellTouchRef touch;
    uint32_t updateFrame = 0;
    double timestamp = 0.0;
    int32_t pendingPhase = 0;
};

constexpr int kMaxTouches = 128;

void ProcessTouches(const std::vector<ShellTouchRef>& changed, const std::vector<ShellTouchRef>& all);
void UpdateTouchPool();
uint32_t GetTouchCount();
bool GetTouch(uint32_t index, TouchPublicData& out);
int CountActiveTouches();
void ClearTouchPool();
void ResetInput();
// The input frame counter: 1 after a reset, one more after each pool update.
uint32_t GetInputFrameCounter();

void SetTouchTrackingEnabled(bool enabled);
bool IsTouchTrackingEnabled();
void SetViewTouchPolicy(const TouchView* view, int policy);
void SetUsePreciseTouchLocation(bool enabled);
void SetMultiTouchEnabled(bool enabled);
bool IsMultiTouchEnabled();
bool IsForceTouchAvailable();
bool IsStylusSupported();
// Stylus support follows the device model and system version unless a host
// or a test declares it.
void SetStylusSupported(bool supported);
bool IsTouchPressureSupported();
bool IsMousePresent();

// The engine view (whose bounds scale GUI event positions) and the rendering
// size in pixels that touch positions are converted to.
void SetTouchEngineView(const TouchView* view);
const TouchView* GetTouchEngineView();
void SetTouchScreenPixelSizeSource(std::function<void(float& width, float& height)> source);
void ViewPointToScreenPixels(const float point[2], const TouchView* view, float out[2]);

// Later layers hook in here: the legacy input manager's mouse simulation and
// the game-controller poll run at the end of each UpdateTouchPool; acceleration
// events are cleared by ResetInput.
void SetAfterTouchPoolUpdateHook(std::function<void()> hook);
void SetClearAccelerationEventsHook(std::function<void()> hook);

// Turns the host's touch and key events into platform touches and key
// commands. Points are window points.
namespace app { struct InputEvent; }
void HandleHostInputEvent(const app::InputEvent& event);
void ResetHostTouches();
// Held host keys repeat their commands until let go; this lets them all go.
void ResetHostKeys();
// The view the hosts' fingers land in: the whole screen, in points.
void SetHostTouchScreenSize(float width, float height);
const TouchView* GetHostTouchView();
