// The platform side of the input-system back end: the touchscreen, pen,
// keyboard, game-controller and motion-sensor devices, their descriptions
// and the binary state events they send.  Touches, key commands and sensor
// samples arrive on the main thread; controller handlers are called by the
// controller framework.
#pragma once

#include "Classes/Input/TouchTracking.h"
#include "Modules/InputSystem/InputSystemBackend.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/open_hash_map.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Describes input devices to the input system and lays out the fixed-size event records that carry
// their state. Each record starts with a StateEventHeader, whose format code tells a reader how to
// interpret the bytes after it. NewInputBackend keeps the state that must outlive a single event:
// touch ids, the key table, the pen and keyboard records and the controller entries. The motion
// classes keep their own records, hold a shared motion manager and take device commands through
// IOCTL. For the keyboard and the motion devices, the device id is stored only in the record's
// event header, and the accessors read it from there.
struct KeyCommand;
namespace gc
{
class GCController;
class GCControllerElement;
}
namespace motion { class CMMotionManager; }

#pragma pack(push, 1)
// Packing is in force from here to the pop, so members follow one another without padding. The 24
// bytes asserted below are a 20-byte InputEventHeader plus the 4-byte format code, and payload
// offsets in the other records count from 24.
struct StateEventHeader
{
    InputEventHeader header;
    uint32_t stateFormat;
};

// The offsets add up as 24 for the header, 28 after touchId, 36 after position, 44 after the
// unused pair, 48 after pressure and 56 after radius. The four single bytes then fill 56 to 59,
// which puts unused58 at offset 58. The unused members hold later fields in place and can't be
// dropped.
struct TouchStateEvent
{
    StateEventHeader base;
    int32_t touchId;
    float position[2];
    float unused[2];
    float pressure;
    float radius[2];
    uint8_t phase;
    uint8_t reserved;
    uint8_t unused58;
    uint8_t flags;
};

// As in the touch record, the numbers in the unused names are byte offsets: position ends at 32
// and pressure ends at 52. Both records are 60 bytes, so size alone can't tell them apart; the
// format code does.
struct PenStateEvent
{
    StateEventHeader base;
    float position[2];
    float unused32[2];
    float tilt[2];
    float pressure;
    float unused52;
    uint16_t buttons;
    uint16_t reserved;
};

struct KeyboardStateEvent
{
    StateEventHeader base;
    // One bit per key gives 16 * 8 = 128 keys, fewer than the 311 key codes KeyBit accepts. A code
    // therefore has to go through the remap table and can't index these bits directly.
    uint8_t keys[16];
};

// The payload is 4 bytes of buttons, 16 floats and 4 floats: 24 + 4 + 64 + 16 = 108. An
// ElementBinding index has to stay within the array its kind writes to.
struct ControllerStateEvent
{
    StateEventHeader base;
    uint32_t buttons;
    float buttonValues[16];
    float axes[4];
};

struct Vector3StateEvent
{
    StateEventHeader base;
    float value[3];
};

struct QuaternionStateEvent
{
    StateEventHeader base;
    float value[4];
};
#pragma pack(pop)
// These checks stop the build when a member is added, resized or loses its packing, before a
// reader could take fields from the wrong offsets.
static_assert(sizeof(StateEventHeader) == 24, "state header layout");
static_assert(sizeof(TouchStateEvent) == 60, "touch state layout");
static_assert(sizeof(PenStateEvent) == 60, "pen state layout");
static_assert(sizeof(KeyboardStateEvent) == 40, "keyboard state layout");
static_assert(sizeof(ControllerStateEvent) == 108, "controller state layout");
static_assert(sizeof(Vector3StateEvent) == 36, "sensor state layout");
static_assert(sizeof(QuaternionStateEvent) == 40, "attitude state layout");

// The accelerometer, gyroscope, gravity and linear acceleration records share the
// Vector3StateEvent layout, so the format code is what separates them. Names of three letters are
// padded with a space to fill the four characters.
constexpr uint32_t kStateFormatTouch = FourCC('T', 'O', 'U', 'C');
constexpr uint32_t kStateFormatPen = FourCC('P', 'E', 'N', ' ');
constexpr uint32_t kStateFormatKeyboard = FourCC('K', 'E', 'Y', 'S');
constexpr uint32_t kStateFormatController = FourCC('I', 'G', 'C', ' ');
constexpr uint32_t kStateFormatAccelerometer = FourCC('A', 'C', 'C', 'L');
constexpr uint32_t kStateFormatGyroscope = FourCC('G', 'Y', 'R', 'O');
constexpr uint32_t kStateFormatGravity = FourCC('G', 'R', 'V', ' ');
constexpr uint32_t kStateFormatAttitude = FourCC('A', 'T', 'T', 'D');
constexpr uint32_t kStateFormatLinearAcceleration = FourCC('L', 'A', 'C', 'C');

// IOCTL receives its code as int32_t while these are unsigned. The characters are plain ASCII, so
// the top bit is clear and the values survive the conversion unchanged.
constexpr uint32_t kDeviceCommandDisable = FourCC('D', 'S', 'B', 'L');
constexpr uint32_t kDeviceCommandEnable = FourCC('E', 'N', 'B', 'L');
constexpr uint32_t kDeviceCommandQueryEnabled = FourCC('Q', 'E', 'N', 'B');
constexpr uint32_t kDeviceCommandSetSamplingFrequency = FourCC('S', 'M', 'P', 'L');

struct DeviceDescription
{
    core::string interfaceName;
    core::string type;
    core::string product;
    core::string manufacturer;
    core::string serial;
    core::string version;
    bool hasCapabilities = false;  // game controllers
    core::string capabilities;     // compact JSON text
};
core::string BuildDeviceDescriptor(const DeviceDescription& description);
uint32_t RegisterInputDevice(const DeviceDescription& description, InputDeviceCallbacks* callbacks);
// Engine time of a platform timestamp (seconds since boot).
double EventTimeFromSensorTimestamp(double timestamp);
// The clocks behind event times: the engine clock and the system uptime.
void SetInputBackendClocks(std::function<double()> engineNow, std::function<double()> systemUptime);

// Says where an element's value belongs in the controller record: kind picks the sort of control
// and index the place within it. The numbering skips 2, so the kinds can't be used as a dense
// array index.
struct ElementBinding
{
    enum Kind : int32_t
    {
        kButton = 0,
        kDpad = 1,
        kThumbstick = 3,
    };
    int32_t kind = kButton;
    int32_t index = 0;
};

struct ControllerEntry
{
    std::shared_ptr<gc::GCController> controller;
    ControllerStateEvent state{};
    // Keyed by element address, so a lookup succeeds only for the very objects that were bound.
    // The controller pointer above shares ownership, which keeps the controller alive as long as
    // the entry holds it.
    open_hash_map<const gc::GCControllerElement*, ElementBinding> elements;
    bool present = false;
};

// The motion devices: enabled, disabled and configured by device commands;
// the motion manager then pushes samples to them.  Values are in the
// device's own axes.
namespace iphone
{
namespace NewInput
{
class AccelerometerDevice : public InputDeviceCallbacks
{
public:
    explicit AccelerometerDevice(std::shared_ptr<motion::CMMotionManager> manager);
    ~AccelerometerDevice() override;
    int64_t IOCTL(int32_t code, void* buffer, int32_t size) override;
    // Reads the id from the event record itself, so there is no second copy to keep in step. It is
    // 0 until an id is written into the header.
    uint32_t deviceId() const { return m_State.base.header.deviceId; }

private:
    std::shared_ptr<motion::CMMotionManager> m_Manager;
    Vector3StateEvent m_State{};
};

class GyroscopeDevice : public InputDeviceCallbacks
{
public:
    explicit GyroscopeDevice(std::shared_ptr<motion::CMMotionManager> manager);
    ~GyroscopeDevice() override;
    int64_t IOCTL(int32_t code, void* buffer, int32_t size) override;
    uint32_t deviceId() const { return m_State.base.header.deviceId; }

private:
    std::shared_ptr<motion::CMMotionManager> m_Manager;
    Vector3StateEvent m_State{};
};

// Device motion as three devices (gravity, attitude, linear acceleration)
// sharing one callbacks object.
class MotionDevice : public InputDeviceCallbacks
{
public:
    explicit MotionDevice(std::shared_ptr<motion::CMMotionManager> manager);
    ~MotionDevice() override;
    // The arguments don't say which of the three devices is addressed, so a command can't be told
    // apart by device here. Gravity, attitude and linear acceleration are therefore controlled
    // together.
    int64_t IOCTL(int32_t code, void* buffer, int32_t size) override;
    uint32_t gravityDeviceId() const { return m_Gravity.base.header.deviceId; }
    uint32_t attitudeDeviceId() const { return m_Attitude.base.header.deviceId; }
    uint32_t linearAccelerationDeviceId() const { return m_LinearAcceleration.base.header.deviceId; }

private:
    std::shared_ptr<motion::CMMotionManager> m_Manager;
    Vector3StateEvent m_Gravity{};
    QuaternionStateEvent m_Attitude{};
    Vector3StateEvent m_LinearAcceleration{};
};
}
}

class NewInputBackend
{
public:
    NewInputBackend();
    ~NewInputBackend();
    // A copy would hold the same raw device pointers and observer numbers as the original, so two
    // objects would refer to one set of registrations.
    NewInputBackend(const NewInputBackend&) = delete;
    NewInputBackend& operator=(const NewInputBackend&) = delete;

    void Initialize();
    void Shutdown();

    void ProcessTouches(const std::vector<ShellTouchRef>& changed);
    void SetKey(int code, bool down);
    void SendKeyCommandText(const KeyCommand& command);

    void InitGameControllers();
    void RescanGameControllers();
    void BindGameController(const std::shared_ptr<gc::GCController>& controller);
    void OnControllerElementChanged(ControllerEntry& entry, const gc::GCControllerElement& element);
    void InitMotionDevices();
    void ShutdownMotionDevices();

    uint32_t touchscreenDeviceId() const { return m_TouchscreenDeviceId; }
    uint32_t penDeviceId() const { return m_PenDeviceId; }
    uint32_t keyboardDeviceId() const { return m_KeyboardState.base.header.deviceId; }
    // Codes outside 0 to 310 give -1, which callers must test before using the result as a bit
    // number. For example, 310 reads the last table entry and 311 gives -1.
    int KeyBit(int code) const { return code >= 0 && code <= 310 ? m_KeyRemap[code] : -1; }
    const std::map<uint32_t, ControllerEntry>& controllers() const { return m_Controllers; }
    iphone::NewInput::AccelerometerDevice* accelerometerDevice() const { return m_Accelerometer; }
    iphone::NewInput::GyroscopeDevice* gyroscopeDevice() const { return m_Gyroscope; }
    iphone::NewInput::MotionDevice* motionDevice() const { return m_Motion; }
    motion::CMMotionManager* motionManager() const { return m_MotionManager.get(); }

private:
    void InitKeyboard();
    bool AllocateTouchId(const ShellTouch* touch, int32_t& id);
    bool FreeTouchId(const ShellTouch* touch, int32_t& id);
    void ProcessPenTouch(const ShellTouch& touch);
    ControllerEntry* FindEntry(const gc::GCController* controller);

    int32_t m_LastTouchId = 0;
    uint32_t m_TouchscreenDeviceId = 0;
    // Keyed by the touch object's address. An entry has to go before that address is reused, or a
    // new touch would be taken for the old one.
    open_hash_map<const ShellTouch*, int32_t> m_TouchIds;
    uint32_t m_PenDeviceId = 0;
    // The size is tied to the bound in KeyBit: 311 entries serve codes 0 to 310, so change both
    // together.
    int32_t m_KeyRemap[311] = {};
    KeyboardStateEvent m_KeyboardState{};
    // A std::map keeps its entries in place when others are added, so a ControllerEntry reference
    // stays valid until that entry itself is erased.
    std::map<uint32_t, ControllerEntry> m_Controllers;
    const void* m_ControllerClass = nullptr;
    PenStateEvent m_PenState{};
    int m_ConnectObserver = 0;
    int m_DisconnectObserver = 0;
    std::shared_ptr<motion::CMMotionManager> m_MotionManager;
    // Null until the device is created, so callers of the accessors must allow for null. Being
    // plain pointers, these three are not deleted when the members are destroyed.
    iphone::NewInput::AccelerometerDevice* m_Accelerometer = nullptr;
    iphone::NewInput::GyroscopeDevice* m_Gyroscope = nullptr;
    iphone::NewInput::MotionDevice* m_Motion = nullptr;
};

// The single back end while one exists (created by InitInput when the
// player settings ask for it).
NewInputBackend* GetNewInputBackend();
void SetNewInputBackend(NewInputBackend* backend);
