/*
 * Feeds touches, pen, keyboard, game controllers and motion sensors into InputSystemBackend as
 * devices and state events. Each device is registered with a JSON descriptor, and the id it gets
 * back is stamped into a state record by PrepareState. Later input updates that record, sets its
 * time and queues it whole. Touches and keys are pushed in by the shell, whereas controllers and
 * sensors arrive through framework callbacks. The controller callbacks find the back end through
 * the global pointer, so it must be set for them to have any effect. Initialize has to run before
 * input is processed, since it registers the devices whose ids the events carry.
 */
#include "Classes/Input/NewInputBackend.h"

#include "Classes/Input/HardwareKeyboard.h"
#include "Modules/JSONSerialize/JsonTransferWriter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "platform/app/Foundation.h"
#include "platform/controller/GameController.h"
#include "platform/motion/MotionManager.h"

#include <cmath>
#include <cstring>

namespace
{
// Not owned: SetNewInputBackend swaps the pointer and deletes nothing.
NewInputBackend* g_Backend = nullptr;

// Replacements for the two time sources. An empty function means the real clock, so passing empty
// functions to SetInputBackendClocks restores the defaults.
struct Clocks
{
    std::function<double()> engineNow;
    std::function<double()> uptime;
};

Clocks& BackendClocks()
{
    static Clocks s_Clocks;
    return s_Clocks;
}

double EngineNow()
{
    return BackendClocks().engineNow ? BackendClocks().engineNow() : InputSystemBackend::Now();
}

double Uptime()
{
    return BackendClocks().uptime ? BackendClocks().uptime() : motion::SystemUptime();
}

// size is that of the whole derived event, not of StateEventHeader, and the device id is narrowed
// to the header's 16 bits. Where a record is zeroed with memset, this call has to come after it,
// or the header would be wiped. The time stays 0 until an event is about to be queued.
void PrepareState(StateEventHeader& base, uint16_t size, uint32_t deviceId, uint32_t format)
{
    base.header.type = kInputEventState;
    base.header.sizeInBytes = size;
    base.header.deviceId = static_cast<uint16_t>(deviceId);
    base.header.eventId = 0;
    base.header.time = 0.0;
    base.stateFormat = format;
}

void Queue(StateEventHeader& base)
{
    InputSystemBackend::QueueEvent(&base.header);
}

// Only the interface and the type are filled in; a caller with more to tell, such as the
// controller scan, adds the product and capabilities itself.
DeviceDescription IOSDevice(const char* type)
{
    DeviceDescription d;
    d.interfaceName = "iOS";
    d.type = type;
    return d;
}

// Touch positions: the location in the touch's own view, scaled with the
// engine view's bounds into screen pixels (origin bottom left).
void TouchPosition(const ShellTouch& touch, float& outX, float& outY)
{
    const TouchView* view = touch.view;
    // Taking off the view's origin makes the location relative to that view; a touch without a
    // view is treated as having its origin at 0.
    const float loc[2] = {touch.location[0] - (view ? view->originX : 0.0f), touch.location[1] - (view ? view->originY : 0.0f)};
    // The engine view sets the scale when there is one, and the touch's own view stands in
    // otherwise.
    const TouchView* engine = GetTouchEngineView();
    float out[2];
    ViewPointToScreenPixels(loc, engine != nullptr ? engine : view, out);
    outX = out[0];
    outY = out[1];
}

// Keeps the pressed bit and the analog value of one button in step. Index 12, for instance, sets
// bit 0x1000 and buttonValues[12], and the other buttons keep their state.
void SetButton(ControllerStateEvent& s, int index, bool pressed, float value)
{
    if (pressed)
        s.buttons |= 1u << index;
    else
        s.buttons &= ~(1u << index);
    s.buttonValues[index] = value;
}

void ApplyButton(ControllerStateEvent& s, int index, const gc::GCControllerButtonInput& button)
{
    SetButton(s, index, button.isPressed(), button.value());
}

// The command handling that the sensor devices share; each passes its own stop, start, active and
// interval functions. It returns 1 for a command carried out and -1 for an unknown code or a
// buffer of the wrong size, in which case nothing has been changed.
int64_t CommonCommand(uint32_t code, void* buffer, int32_t size, const std::function<void()>& stop, const std::function<void()>& start,
                      const std::function<bool()>& active, const std::function<void(double)>& setInterval)
{
    switch (code)
    {
        case kDeviceCommandDisable:
            stop();
            return 1;
        case kDeviceCommandEnable:
            start();
            return 1;
        case kDeviceCommandQueryEnabled:
            // The answer is exactly one byte, so the size is checked before anything is written to
            // the caller's buffer.
            if (size != 1 || buffer == nullptr)
                return -1;
            *static_cast<uint8_t*>(buffer) = active() ? 1 : 0;
            return 1;
        case kDeviceCommandSetSamplingFrequency:
        {
            if (size != 4 || buffer == nullptr)
                return -1;
            float f;
            // Copied byte by byte because the untyped buffer need not be aligned for a float.
            std::memcpy(&f, buffer, sizeof(f));
            // The command carries a frequency while the motion manager takes a period: 50 Hz
            // becomes 0.02 s.
            setInterval(1.0 / f);
            return 1;
        }
        default:
            return -1;
    }
}
}

namespace
{
struct DeviceDescriptorRecord
{
    DeviceDescription d;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(d.interfaceName, "interface");
        w.Transfer(d.type, "type");
        w.Transfer(d.product, "product");
        w.Transfer(d.manufacturer, "manufacturer");
        w.Transfer(d.serial, "serial");
        w.Transfer(d.version, "version");
        // The key is left out altogether for a device without capabilities, rather than written as
        // an empty string.
        if (d.hasCapabilities)
            w.Transfer(d.capabilities, "capabilities");
    }
};

struct ControllerCapabilitiesRecord
{
    int32_t controllerType;
    void Transfer(JsonTransferWriter& w) { w.Transfer(controllerType, "controllerType"); }
};
}  // namespace

core::string BuildDeviceDescriptor(const DeviceDescription& description)
{
    DeviceDescriptorRecord record{description};
    JsonTransferWriter w;
    record.Transfer(w);
    core::string out;
    w.OutputToString(out);
    return out;
}

// Pass null callbacks for a device that takes no commands, as the touchscreen, pen, keyboard and
// controllers do; the motion devices pass themselves so that their IOCTL can be reached.
uint32_t RegisterInputDevice(const DeviceDescription& description, InputDeviceCallbacks* callbacks)
{
    return InputSystemBackend::RegisterDevice(BuildDeviceDescriptor(description), callbacks);
}

// Moves a time from the system uptime clock to the engine clock by subtracting the sample's age
// from the engine's present time. With the engine at 100.0, uptime at 5000.0 and a timestamp of
// 4999.98, the age is 0.02 and the event time 99.98.
double EventTimeFromSensorTimestamp(double timestamp)
{
    return EngineNow() - (Uptime() - timestamp);
}

void SetInputBackendClocks(std::function<double()> engineNow, std::function<double()> systemUptime)
{
    BackendClocks().engineNow = std::move(engineNow);
    BackendClocks().uptime = std::move(systemUptime);
}

NewInputBackend* GetNewInputBackend()
{
    return g_Backend;
}

void SetNewInputBackend(NewInputBackend* backend)
{
    g_Backend = backend;
}

NewInputBackend::NewInputBackend() = default;

NewInputBackend::~NewInputBackend()
{
    // Does nothing after Shutdown, which has already nulled the devices and zeroed the observer
    // ids; without that call the cleanup happens here.
    ShutdownMotionDevices();
    if (m_ConnectObserver != 0)
        app::RemoveNotificationObserver(m_ConnectObserver);
    if (m_DisconnectObserver != 0)
        app::RemoveNotificationObserver(m_DisconnectObserver);
    // Handlers the framework still holds find no back end once it is gone.
    for (auto& [id, entry] : m_Controllers)
    {
        entry.controller->setControllerPausedHandler(nullptr);
        if (gc::GCGamepadProfile* p = entry.controller->profile())
            p->setValueChangedHandler(nullptr);
    }
}

void NewInputBackend::Initialize()
{
    // Comes first because every step below registers devices with it.
    InputSystemBackend::Initialize();
    InitGameControllers();
    InitMotionDevices();
    InitKeyboard();
    m_TouchscreenDeviceId = RegisterInputDevice(IOSDevice("Touchscreen"), nullptr);
    // Zero makes 1 the first touch id handed out.
    m_LastTouchId = 0;
    if (IsStylusSupported())
    {
        m_PenDeviceId = RegisterInputDevice(IOSDevice("Pen"), nullptr);
        // The pen keeps one persistent record, so it is cleared once here and then updated by each
        // pen touch.
        std::memset(&m_PenState, 0, sizeof(m_PenState));
        PrepareState(m_PenState.base, sizeof(m_PenState), m_PenDeviceId, kStateFormatPen);
    }
}

void NewInputBackend::Shutdown()
{
    // The motion devices go before InputSystemBackend::Shutdown, because their destructors still
    // call RemoveDevice on it.
    ShutdownMotionDevices();
    if (m_ConnectObserver != 0)
        app::RemoveNotificationObserver(m_ConnectObserver);
    if (m_DisconnectObserver != 0)
        app::RemoveNotificationObserver(m_DisconnectObserver);
    // Zero marks the observers as removed, which keeps the destructor from removing them a second
    // time.
    m_ConnectObserver = m_DisconnectObserver = 0;
    InputSystemBackend::Shutdown();
}

// Turns each changed touch into one event with an id that stays the same from its start to its
// end. Ids are looked up by the address of the ShellTouch, so the shell has to pass the same
// object for the whole life of a touch. The event phases written here are 1 for began, 2 for
// moved, 3 for ended and 4 for cancelled.
void NewInputBackend::ProcessTouches(const std::vector<ShellTouchRef>& changed)
{
    for (const ShellTouchRef& ref : changed)
    {
        if (!ref)
            continue;
        const ShellTouch& t = *ref;
        // Pen touches leave before an id is allocated, so they use up no touch ids and never enter
        // m_TouchIds.
        if (t.type == kTouchTypeStylus)
        {
            ProcessPenTouch(t);
            continue;
        }
        if (t.phase > kTouchPhaseCancelled || t.phase < 0)
        {
            ErrorStringMsg("Unknown touch event: %d", t.phase);
            continue;
        }
        int32_t id = 0;
        uint8_t phase = 0;
        bool ok = true;
        switch (t.phase)
        {
            case kTouchPhaseBegan: ok = AllocateTouchId(&t, id); phase = 1; break;
            case kTouchPhaseEnded: ok = FreeTouchId(&t, id); phase = 3; break;
            case kTouchPhaseCancelled: ok = FreeTouchId(&t, id); phase = 4; break;
            default:
            {
                // A touch that continues without a known beginning is given an id and reported as
                // began, so a receiver sees no move for an id it has never met.
                auto it = m_TouchIds.find(&t);
                if (it != m_TouchIds.end())
                {
                    id = it->value();
                    phase = 2;
                }
                else
                {
                    ok = AllocateTouchId(&t, id);
                    phase = 1;
                }
                break;
            }
        }
        // A second beginning or an end without a beginning has already been logged and yields no
        // event.
        if (!ok)
            continue;
        TouchStateEvent e;
        // Zeroes the fields that are not set below, and padding too, before the record is queued.
        std::memset(&e, 0, sizeof(e));
        PrepareState(e.base, sizeof(e), m_TouchscreenDeviceId, kStateFormatTouch);
        e.base.header.time = EventTimeFromSensorTimestamp(t.timestamp);
        e.touchId = id;
        {
            float x, y;
            TouchPosition(t, x, y);
            e.position[0] = x;
            e.position[1] = y;
        }
        e.flags = t.type == kTouchTypeIndirect ? 1 : 0;
        // Without force support every touch reports full pressure, 1.0.
        e.pressure = IsForceTouchAvailable() ? t.force : 1.0f;
        // The touch supplies a single radius, so both axes get the same value.
        e.radius[0] = e.radius[1] = t.majorRadius;
        e.phase = phase;
        Queue(e.base);
    }
}

// Fails without touching id when the touch already has one. Otherwise it remembers the new id both
// for the touch and as the start of the next allocation.
bool NewInputBackend::AllocateTouchId(const ShellTouch* touch, int32_t& id)
{
    if (m_TouchIds.contains(touch))
    {
        ErrorString("Touch was already allocated");
        return false;
    }
    // Ids run 1, 2, 3, ... through the negative numbers and skip 0.
    id = m_LastTouchId == -1 ? 1 : static_cast<int32_t>(static_cast<uint32_t>(m_LastTouchId) + 1u);
    // The increment above is done unsigned so that it wraps with defined behaviour: 2147483647 is
    // followed by -2147483648, and -1 by 1.
    m_LastTouchId = id;
    m_TouchIds[touch] = id;
    return true;
}

// Hands back the id for the final event and forgets the touch, so a later touch at the same
// address starts with a new id.
bool NewInputBackend::FreeTouchId(const ShellTouch* touch, int32_t& id)
{
    auto it = m_TouchIds.find(touch);
    if (it == m_TouchIds.end())
    {
        ErrorString("Touch was already deallocated");
        return false;
    }
    // Read before the erase, which invalidates the iterator.
    id = it->value();
    m_TouchIds.erase(it);
    return true;
}

void NewInputBackend::ProcessPenTouch(const ShellTouch& t)
{
    PenStateEvent& e = m_PenState;
    // Bit 0 is the pen's contact with the screen: set while it touches, cleared when it lifts or
    // is cancelled. The other button bits are left alone.
    if (t.phase >= kTouchPhaseBegan && t.phase <= kTouchPhaseStationary)
        e.buttons |= 1;
    else if (t.phase == kTouchPhaseEnded || t.phase == kTouchPhaseCancelled)
        e.buttons &= static_cast<uint16_t>(~1u);
    else
        ErrorStringMsg("Unknown stylus event: %d", t.phase);
    float x, y;
    TouchPosition(t, x, y);
    e.position[0] = x;
    e.position[1] = y;
    // Projects the pen's direction onto the screen plane. An upright pen, with an altitude of 90
    // degrees, gives (0, 0); one lying flat with azimuth 0 gives (1, 0).
    e.tilt[0] = std::cos(t.altitudeAngle) * std::cos(t.azimuthAngle);
    e.tilt[1] = std::cos(t.altitudeAngle) * std::sin(t.azimuthAngle);
    // A pen that reports no force range has no pressure to scale.
    e.pressure = t.maximumPossibleForce > 0.0f ? t.force / t.maximumPossibleForce : 0.0f;
    e.base.header.time = EventTimeFromSensorTimestamp(t.timestamp);
    Queue(e.base);
}

// Builds the table from key codes to bit positions in the keyboard state, then registers the
// keyboard. Codes that are in none of the groups below keep the value 0.
void NewInputBackend::InitKeyboard()
{
    std::memset(m_KeyRemap, 0, sizeof(m_KeyRemap));
    struct Entry { int code; int bit; };
    static const Entry kSingle[] = {
        {32, 1}, {13, 2}, {9, 3}, {96, 4}, {39, 5}, {59, 6}, {44, 8}, {47, 9}, {92, 10}, {93, 11}, {91, 12}, {45, 13}, {61, 14},
        {48, 50}, {304, 51}, {308, 53}, {306, 55}, {310, 57}, {27, 60}, {276, 61}, {275, 62}, {273, 63}, {274, 64}, {8, 65},
        {301, 72}, {271, 77}, {267, 78}, {268, 79}, {270, 80}, {269, 81}, {266, 82}, {272, 83},
    };
    for (const Entry& e : kSingle)
        m_KeyRemap[e.code] = e.bit;
    // Letters take the consecutive bits 15 for 'a' to 40 for 'z'.
    for (int c = 'a'; c <= 'z'; ++c)
        m_KeyRemap[c] = 15 + (c - 'a');
    // '1' to '9' take bits 41 to 49. '0' is missing from this run because its bit, 50, follows
    // that of '9'; it is entered in the table above as code 48.
    for (int c = '1'; c <= '9'; ++c)
        m_KeyRemap[c] = 41 + (c - '1');
    // Codes 256 to 265 take bits 84 to 93.
    for (int k = 0; k <= 9; ++k)
        m_KeyRemap[256 + k] = 84 + k;
    const uint32_t id = RegisterInputDevice(IOSDevice("Keyboard"), nullptr);
    std::memset(&m_KeyboardState, 0, sizeof(m_KeyboardState));
    PrepareState(m_KeyboardState.base, sizeof(m_KeyboardState), id, kStateFormatKeyboard);
}

void NewInputBackend::SetKey(int code, bool down)
{
    // Keeps the index within the key codes that the remap covers, the highest of which is 310;
    // other codes queue nothing.
    if (code < 0 || code > 310)
        return;
    m_KeyboardState.base.header.time = EngineNow();
    const int bit = m_KeyRemap[code];
    if (bit < 128)
    {
        // Eight keys share a byte: 'a' has bit 15, hence byte 1 and mask 0x80.
        const uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
        if (down)
            m_KeyboardState.keys[bit / 8] |= mask;
        else
            m_KeyboardState.keys[bit / 8] &= static_cast<uint8_t>(~mask);
    }
    // Every event carries the state of the whole keyboard, so keys held earlier stay set in it.
    Queue(m_KeyboardState.base);
}

// Queues one text event for each UTF-16 code unit, under the keyboard's device id, so InitKeyboard
// must have run. A null input counts as empty and sends nothing.
void NewInputBackend::SendKeyCommandText(const KeyCommand& command)
{
    const char16_t* input = command.input != nullptr ? command.input : u"";
    for (const char16_t* c = input; *c != 0; ++c)
        InputSystemBackend::QueueTextEvent(kInputEventText, m_KeyboardState.base.header.deviceId, static_cast<uint32_t>(*c), EngineNow());
}

void NewInputBackend::InitGameControllers()
{
    // The class is looked up at run time; when that yields null, the scan works with an empty list
    // and no controller is registered.
    m_ControllerClass = gc::LoadGameControllerClass(gc::kGameControllerFrameworkPath, "GCController");
    // Picks up controllers that were connected before the observers below exist.
    RescanGameControllers();
    auto rescan = [](const std::string&, const void*, const app::NotificationUserInfo&) {
        if (NewInputBackend* b = GetNewInputBackend())
            b->RescanGameControllers();
    };
    m_ConnectObserver = app::AddNotificationObserver(gc::kGCControllerDidConnectNotification, rescan);
    m_DisconnectObserver = app::AddNotificationObserver(gc::kGCControllerDidDisconnectNotification, rescan);
}

// Compares by identity, not by name, so two controllers of the same model stay apart. It returns
// null for an unknown controller.
ControllerEntry* NewInputBackend::FindEntry(const gc::GCController* controller)
{
    for (auto& [id, entry] : m_Controllers)
        if (entry.controller.get() == controller)
            return &entry;
    return nullptr;
}

// Brings m_Controllers in line with the framework's list by mark and sweep: all entries are marked
// absent, listed ones are marked present or added, and those still absent are removed. One
// function therefore serves connect and disconnect alike, and repeating it without a change does
// nothing.
void NewInputBackend::RescanGameControllers()
{
    for (auto& [id, entry] : m_Controllers)
        entry.present = false;
    const std::vector<std::shared_ptr<gc::GCController>> list =
        m_ControllerClass != nullptr ? gc::GCController::controllers() : std::vector<std::shared_ptr<gc::GCController>>();
    for (const std::shared_ptr<gc::GCController>& c : list)
    {
        if (ControllerEntry* entry = FindEntry(c.get()))
        {
            // A known controller keeps its device id, its button state and its handlers.
            entry->present = true;
            continue;
        }
        DeviceDescription d = IOSDevice("iOSGameController");
        d.product = c->vendorName().empty() ? "Unknown" : c->vendorName().c_str();
        // The type is 1 for a controller with the extended layout, meaning triggers and
        // thumbsticks, and 0 for one without.
        ControllerCapabilitiesRecord capabilities{c->extendedGamepad() != nullptr ? 1 : 0};
        JsonTransferWriter caps;
        capabilities.Transfer(caps);
        d.hasCapabilities = true;
        caps.OutputToString(d.capabilities);
        const uint32_t id = RegisterInputDevice(d, nullptr);
        ControllerEntry& entry = m_Controllers[id];
        std::memset(&entry.state, 0, sizeof(entry.state));
        PrepareState(entry.state.base, sizeof(entry.state), id, kStateFormatController);
        entry.present = true;
        entry.controller = c;
        // Only after entry.controller is set, since binding finds its entry by comparing that
        // pointer.
        BindGameController(c);
    }
    for (auto it = m_Controllers.begin(); it != m_Controllers.end();)
    {
        if (it->second.present)
        {
            ++it;
            continue;
        }
        // Removed from the input system first, while the map entry still holds the device id;
        // erase then returns the next iterator, which keeps the loop valid.
        InputSystemBackend::RemoveDevice(it->first, EngineNow());
        it = m_Controllers.erase(it);
    }
}

// Records which button bit or axis pair each control drives, then installs the handlers. The
// handlers look up the back end and the entry afresh on each call, so a late callback for a
// controller that is already gone is ignored.
void NewInputBackend::BindGameController(const std::shared_ptr<gc::GCController>& controller)
{
    ControllerEntry* entry = FindEntry(controller.get());
    if (entry == nullptr)
        return;
    controller->setControllerPausedHandler([](gc::GCController& c) {
        NewInputBackend* b = GetNewInputBackend();
        ControllerEntry* e = b != nullptr ? b->FindEntry(&c) : nullptr;
        if (e == nullptr)
            return;
        e->state.base.header.time = EngineNow();
        // The pause handler signals a single moment and no release, so a press and a release of
        // button 14 are queued as two events with the same time.
        SetButton(e->state, 14, true, 1.0f);
        Queue(e->state.base);
        SetButton(e->state, 14, false, 0.0f);
        Queue(e->state.base);
    });
    auto bind = [entry](const gc::GCControllerElement& element, int32_t kind, int32_t index) {
        // The element's address is the key, and the change handler later receives the same element
        // by reference.
        entry->elements[&element] = ElementBinding{kind, index};
    };
    auto onChange = [](gc::GCGamepadProfile& gamepad, gc::GCControllerElement& element) {
        NewInputBackend* b = GetNewInputBackend();
        ControllerEntry* e = b != nullptr ? b->FindEntry(gamepad.controller()) : nullptr;
        if (e != nullptr)
            b->OnControllerElementChanged(*e, element);
    };
    gc::GCGamepadProfile* profile = controller->profile();
    if (profile == nullptr)
        return;
    // The index is the bit in the event's button mask: button A at 12 shows up as 0x1000. Bits 0
    // to 3 are left to the directional pad.
    bind(profile->buttonA(), ElementBinding::kButton, 12);
    bind(profile->buttonX(), ElementBinding::kButton, 10);
    bind(profile->buttonB(), ElementBinding::kButton, 13);
    bind(profile->buttonY(), ElementBinding::kButton, 11);
    bind(profile->leftShoulder(), ElementBinding::kButton, 6);
    bind(profile->rightShoulder(), ElementBinding::kButton, 7);
    // The index is unused for this kind, because the pad always fills bits 0 to 3 for up, down,
    // left and right.
    bind(profile->dpad(), ElementBinding::kDpad, 0);
    if (gc::GCExtendedGamepad* g = controller->extendedGamepad())
    {
        bind(g->leftTrigger(), ElementBinding::kButton, 8);
        bind(g->rightTrigger(), ElementBinding::kButton, 9);
        // Here 4 and 5 are no button bits; they only tell the left stick from the right one.
        bind(g->leftThumbstick(), ElementBinding::kThumbstick, 4);
        bind(g->rightThumbstick(), ElementBinding::kThumbstick, 5);
    }
    profile->setValueChangedHandler(onChange);
}

// Updates the part of the controller's record that belongs to the changed element and queues the
// full record. An element without a binding returns early and sends no event.
void NewInputBackend::OnControllerElementChanged(ControllerEntry& entry, const gc::GCControllerElement& element)
{
    auto it = entry.elements.find(&element);
    if (it == entry.elements.end())
        return;
    const ElementBinding binding = it->value();
    ControllerStateEvent& s = entry.state;
    s.base.header.time = EngineNow();
    switch (binding.kind)
    {
        case ElementBinding::kButton:
            // The cast relies on the binding: its kind must match the element's real type, so a
            // new bind call has to pair the two correctly.
            ApplyButton(s, binding.index, static_cast<const gc::GCControllerButtonInput&>(element));
            break;
        case ElementBinding::kDpad:
        {
            const auto& pad = static_cast<const gc::GCControllerDirectionPad&>(element);
            // All four directions are refreshed together, because the pad is bound as one element
            // and the change does not say which direction moved.
            ApplyButton(s, 0, pad.up());
            ApplyButton(s, 1, pad.down());
            ApplyButton(s, 2, pad.left());
            ApplyButton(s, 3, pad.right());
            break;
        }
        case ElementBinding::kThumbstick:
        {
            const auto& stick = static_cast<const gc::GCControllerDirectionPad&>(element);
            // The left stick, index 4, writes axes 0 and 1; the right one, index 5, writes axes 2
            // and 3.
            const int axis = binding.index == 5 ? 2 : 0;
            s.axes[axis] = stick.xAxis().value();
            s.axes[axis + 1] = stick.yAxis().value();
            break;
        }
        default:
            break;
    }
    Queue(s.base);
}

void NewInputBackend::InitMotionDevices()
{
    // Clears earlier devices first, so that a second call does not register the same sensors
    // twice.
    ShutdownMotionDevices();
    // One manager is shared by the three devices and is separate from the one in
    // MotionSensors.cpp. A sensor that is not available gets no device, and no updates start until
    // a device receives the enable command.
    m_MotionManager = std::make_shared<motion::CMMotionManager>();
    if (m_MotionManager->isAccelerometerAvailable())
        m_Accelerometer = ZERUZ_NEW(iphone::NewInput::AccelerometerDevice, kMemInput, m_MotionManager);
    if (m_MotionManager->isGyroAvailable())
        m_Gyroscope = ZERUZ_NEW(iphone::NewInput::GyroscopeDevice, kMemInput, m_MotionManager);
    if (m_MotionManager->isDeviceMotionAvailable())
        m_Motion = ZERUZ_NEW(iphone::NewInput::MotionDevice, kMemInput, m_MotionManager);
}

// Deleting a device unregisters it and stops its updates. The pointers are nulled afterwards, so
// calling this again is harmless, as happens when the destructor follows Shutdown.
void NewInputBackend::ShutdownMotionDevices()
{
    if (m_Accelerometer != nullptr)
        ZERUZ_DELETE(m_Accelerometer, kMemInput);
    if (m_Gyroscope != nullptr)
        ZERUZ_DELETE(m_Gyroscope, kMemInput);
    if (m_Motion != nullptr)
        ZERUZ_DELETE(m_Motion, kMemInput);
    m_Accelerometer = nullptr;
    m_Gyroscope = nullptr;
    m_Motion = nullptr;
    m_MotionManager.reset();
}

namespace iphone
{
namespace NewInput
{
namespace
{
void SetVector(Vector3StateEvent& e, double x, double y, double z)
{
    e.value[0] = static_cast<float>(x);
    e.value[1] = static_cast<float>(y);
    e.value[2] = static_cast<float>(z);
}
}

AccelerometerDevice::AccelerometerDevice(std::shared_ptr<motion::CMMotionManager> manager) : m_Manager(std::move(manager))
{
    const uint32_t id = RegisterInputDevice(IOSDevice("Accelerometer"), this);
    PrepareState(m_State.base, sizeof(m_State), id, kStateFormatAccelerometer);
}

// The update handler captures this, so the updates must not outlive the device.
AccelerometerDevice::~AccelerometerDevice()
{
    InputSystemBackend::RemoveDevice(deviceId(), EngineNow());
    m_Manager->stopAccelerometerUpdates();
}

int64_t AccelerometerDevice::IOCTL(int32_t code, void* buffer, int32_t size)
{
    motion::CMMotionManager& m = *m_Manager;
    return CommonCommand(
        code, buffer, size, [&m] { m.stopAccelerometerUpdates(); },
        [this, &m] {
            // Each sample overwrites the one record and is queued at once, stamped with the time
            // it was measured rather than the time it was delivered. The values stay in device
            // axes, without the orientation compensation of the legacy path.
            m.startAccelerometerUpdates([this](const motion::CMAccelerometerData& d) {
                m_State.base.header.time = EventTimeFromSensorTimestamp(d.timestamp);
                SetVector(m_State, d.acceleration.x, d.acceleration.y, d.acceleration.z);
                Queue(m_State.base);
            });
        },
        [&m] { return m.isAccelerometerActive(); }, [&m](double s) { m.setAccelerometerUpdateInterval(s); });
}

GyroscopeDevice::GyroscopeDevice(std::shared_ptr<motion::CMMotionManager> manager) : m_Manager(std::move(manager))
{
    const uint32_t id = RegisterInputDevice(IOSDevice("Gyroscope"), this);
    PrepareState(m_State.base, sizeof(m_State), id, kStateFormatGyroscope);
}

GyroscopeDevice::~GyroscopeDevice()
{
    InputSystemBackend::RemoveDevice(deviceId(), EngineNow());
    m_Manager->stopGyroUpdates();
}

int64_t GyroscopeDevice::IOCTL(int32_t code, void* buffer, int32_t size)
{
    motion::CMMotionManager& m = *m_Manager;
    return CommonCommand(
        code, buffer, size, [&m] { m.stopGyroUpdates(); },
        [this, &m] {
            // Works like the accelerometer's handler, with the rotation rate as the value.
            m.startGyroUpdates([this](const motion::CMGyroData& d) {
                m_State.base.header.time = EventTimeFromSensorTimestamp(d.timestamp);
                SetVector(m_State, d.rotationRate.x, d.rotationRate.y, d.rotationRate.z);
                Queue(m_State.base);
            });
        },
        [&m] { return m.isGyroActive(); }, [&m](double s) { m.setGyroUpdateInterval(s); });
}

// One object stands behind three registered devices, because a single device-motion sample
// supplies gravity, attitude and linear acceleration together.
MotionDevice::MotionDevice(std::shared_ptr<motion::CMMotionManager> manager) : m_Manager(std::move(manager))
{
    const uint32_t gravity = RegisterInputDevice(IOSDevice("Gravity"), this);
    PrepareState(m_Gravity.base, sizeof(m_Gravity), gravity, kStateFormatGravity);
    const uint32_t attitude = RegisterInputDevice(IOSDevice("Attitude"), this);
    PrepareState(m_Attitude.base, sizeof(m_Attitude), attitude, kStateFormatAttitude);
    const uint32_t linear = RegisterInputDevice(IOSDevice("LinearAcceleration"), this);
    PrepareState(m_LinearAcceleration.base, sizeof(m_LinearAcceleration), linear, kStateFormatLinearAcceleration);
}

MotionDevice::~MotionDevice()
{
    // Taken once so that all three devices are removed at the same time stamp.
    const double now = EngineNow();
    InputSystemBackend::RemoveDevice(gravityDeviceId(), now);
    InputSystemBackend::RemoveDevice(attitudeDeviceId(), now);
    InputSystemBackend::RemoveDevice(linearAccelerationDeviceId(), now);
    m_Manager->stopDeviceMotionUpdates();
}

// The code does not tell which of the three devices was addressed: a command to any of them acts
// on the shared motion stream, so disabling one stops the events of all.
int64_t MotionDevice::IOCTL(int32_t code, void* buffer, int32_t size)
{
    motion::CMMotionManager& m = *m_Manager;
    return CommonCommand(
        code, buffer, size, [&m] { m.stopDeviceMotionUpdates(); },
        [this, &m] {
            m.startDeviceMotionUpdates([this](const motion::CMDeviceMotion& d) {
                const double time = EventTimeFromSensorTimestamp(d.timestamp);
                // The three records come from the same sample and get the same time, which lets a
                // receiver match them up.
                m_Gravity.base.header.time = m_Attitude.base.header.time = m_LinearAcceleration.base.header.time = time;
                const motion::CMQuaternion& q = d.attitude.quaternion;
                // The quaternion is stored in the order x, y, z, w.
                m_Attitude.value[0] = static_cast<float>(q.x);
                m_Attitude.value[1] = static_cast<float>(q.y);
                m_Attitude.value[2] = static_cast<float>(q.z);
                m_Attitude.value[3] = static_cast<float>(q.w);
                SetVector(m_LinearAcceleration, d.userAcceleration.x, d.userAcceleration.y, d.userAcceleration.z);
                SetVector(m_Gravity, d.gravity.x, d.gravity.y, d.gravity.z);
                Queue(m_LinearAcceleration.base);
                Queue(m_Attitude.base);
                Queue(m_Gravity.base);
            });
        },
        [&m] { return m.isDeviceMotionActive(); }, [&m](double s) { m.setDeviceMotionUpdateInterval(s); });
}
}
}
