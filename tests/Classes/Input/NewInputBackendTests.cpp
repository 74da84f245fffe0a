/*
 * Drives the new input backend with touches, key commands, controllers and motion samples and
 * compares the binary events it queues, several of them byte by byte. Drain pops the queue,
 * Fixture builds the expected bytes and Hex turns both sides into text. Fixed clocks make event
 * times predictable, while device and event ids are filled in from the run. The fixture installs
 * the sources and the stylus answer before Initialize, where the backend sets up its devices. The
 * InputSetup tests cover the layer above: which input system starts, in what order the per-frame
 * work runs and which sources a host gets.
 */
#include "Classes/Input/NewInputBackend.h"

#include "Classes/Input/GameControllers.h"
#include "Classes/Input/HardwareKeyboard.h"
#include "Classes/Input/InputSetup.h"
#include "Classes/Input/TouchTracking.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/SmallServices/JoystickNames.h"
#include "platform/app/Application.h"
#include "platform/controller/GameController.h"
#include "platform/motion/MotionManager.h"

#include <SDL.h>
#include <rapidjson/document.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Filled by CaptureBackendLog while a backend fixture is active and emptied in SetUp, so a test
// can compare the whole list with the messages it provoked.
std::vector<std::string> g_BackendErrors;
bool CaptureBackendLog(const LogEntry& entry)
{
    g_BackendErrors.emplace_back(entry.message);
    return false;
}

// Hand-written event bytes; "dd dd" and "ee ee ee ee" mark the device id
// and the event id, which the registration order and the queue decide.
Bytes Fixture(const std::string& hex, uint16_t deviceId, uint32_t eventId)
{
    // The text is split at whitespace, so double spaces only group fields. It must describe at
    // least 12 bytes, because the ids are written over offsets 6 to 11. The values dd and ee
    // cannot be used as data, since both are read as zero placeholders.
    Bytes out;
    std::istringstream in(hex);
    for (std::string b; in >> b;)
        out.push_back(b == "dd" || b == "ee" ? 0 : static_cast<uint8_t>(std::stoul(b, nullptr, 16)));
    std::memcpy(out.data() + 6, &deviceId, 2);
    std::memcpy(out.data() + 8, &eventId, 4);
    return out;
}

// Comparing text instead of vectors makes a failed check print both events as readable hex. The
// four characters of buffer hold two digits, the space and the terminator.
std::string Hex(const Bytes& b)
{
    std::string out;
    char buf[4];
    for (uint8_t v : b)
    {
        std::snprintf(buf, sizeof(buf), "%02x ", v);
        out += buf;
    }
    return out;
}
#define EXPECT_BYTES(actual, expected) EXPECT_EQ(Hex(actual), Hex(expected))

// These three read the common event header: type at 0, device id at 6, event id at 8. They use
// memcpy because an offset in a byte buffer need not be aligned for the wider type.
uint16_t DeviceOf(const Bytes& e) { uint16_t v; std::memcpy(&v, e.data() + 6, 2); return v; }
uint32_t EventIdOf(const Bytes& e) { uint32_t v; std::memcpy(&v, e.data() + 8, 4); return v; }
uint32_t TypeOf(const Bytes& e) { uint32_t v; std::memcpy(&v, e.data(), 4); return v; }

// Empties the queue and returns its events, oldest first. It is also called just to throw away
// what is queued, so that the next Drain holds the events of one action only.
std::vector<Bytes> Drain()
{
    std::vector<Bytes> out;
    for (Bytes e; InputSystemBackend::ConsumeEvent(e);)
        out.push_back(e);
    return out;
}

// The check is nonfatal, as a function that returns a value cannot use ASSERT. The document comes
// back even after a parse error, and callers go on to index it.
rapidjson::Document Parse(const core::string& text)
{
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    EXPECT_FALSE(d.HasParseError()) << text.c_str();
    return d;
}

class NewInputBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first clock is engine time and the second is uptime. An event stamped t in uptime
        // gets engine time 10.5 - (100 - t), so a stamp equal to the current uptime becomes 10.5.
        SetInputBackendClocks([] { return 10.5; }, [] { return 100.0; });
        motion::SetSensorSource(motion::SensorSource::kInjected);
        motion::SetInjectedSensorsAvailable(true, true, true);
        gc::SetControllerSource(gc::ControllerSource::kAttached);
        SetStylusSupported(stylus);
        SetHostTouchScreenSize(320.0f, 480.0f);
        SetTouchScreenPixelSizeSource([](float& w, float& h) { w = 640.0f; h = 960.0f; });
        SetTouchTrackingEnabled(false);
        Drain();
        g_BackendErrors.clear();
        SetLogEntryCallback(CaptureBackendLog);
        backend = new NewInputBackend();
        SetNewInputBackend(backend);
        backend->Initialize();
        // The first Drain removes leftovers of earlier tests, this one whatever Initialize queued,
        // so a test starts with an empty queue.
        Drain();
    }
    void TearDown() override
    {
        SetLogEntryCallback(nullptr);
        // Controllers go while the backend is still installed, so that it can take their removal.
        // After Shutdown the global pointer is cleared before the delete, which leaves no moment
        // in which it points to a destroyed backend.
        for (auto& c : attached)
            gc::DetachController(c);
        backend->Shutdown();
        SetNewInputBackend(nullptr);
        delete backend;
        Drain();
        gc::SetControllerSource(gc::ControllerSource::kNone);
        motion::SetSensorSource(motion::SensorSource::kNone);
        SetStylusSupported(false);
        SetInputBackendClocks(nullptr, nullptr);
        SetTouchScreenPixelSizeSource(nullptr);
        ClearHardwareKeys();
    }
    ShellTouchRef Touch(int32_t phase, float x, float y, double timestamp, int32_t type = kTouchTypeDirect)
    {
        auto t = std::make_shared<ShellTouch>();
        t->view = GetHostTouchView();
        t->phase = phase;
        t->type = type;
        t->timestamp = timestamp;
        t->location[0] = x;
        t->location[1] = y;
        t->majorRadius = 8.5f;
        return t;
    }
    // Passes the one touch as both lists of ProcessTouches. To continue a touch, a test changes
    // the phase of the same object and sends it again; a new object counts as a new touch.
    static void Send(const ShellTouchRef& t) { ProcessTouches({t}, {t}); }
    std::shared_ptr<gc::GCController> Attach(gc::GCProfileKind kind, const char* vendor)
    {
        auto c = std::make_shared<gc::GCController>(kind, vendor, false, false);
        gc::AttachController(c);
        // Kept so that TearDown can detach it. A test that detaches a controller itself must also
        // erase it from this list.
        attached.push_back(c);
        return c;
    }

    bool stylus = false;
    NewInputBackend* backend = nullptr;
    std::vector<std::shared_ptr<gc::GCController>> attached;
};

// A touch at (100, 120) points on a 320 x 480 point screen drawn at 640 x
// 960 pixels is at (200, 720) pixels from the bottom left; its timestamp
// 99.75 s of uptime, with the engine clock at 10.5 s when the uptime is
// 100 s, is engine time 10.25 (0x4024800000000000).
const char* const kTouchBegan =
    "54 41 54 53  3c 00  dd dd  ee ee ee ee  00 00 00 00 00 80 24 40  43 55 4f 54"
    "  01 00 00 00  00 00 48 43  00 00 34 44  00 00 00 00 00 00 00 00"
    "  00 00 80 3f  00 00 08 41  00 00 08 41  01 00 00 00";

// Ids count the touches begun, not the fingers now down: the second touch is 2 although the first
// has already ended. A touch first seen as stationary is treated as newly begun, hence the last
// expected pair {3, 1}.
TEST_F(NewInputBackendTest, TouchEventsAreByteExactAndIdsCountUp)
{
    auto first = Touch(kTouchPhaseBegan, 100, 120, 99.75);
    Send(first);
    std::vector<Bytes> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_BYTES(events[0], Fixture(kTouchBegan, static_cast<uint16_t>(backend->touchscreenDeviceId()), EventIdOf(events[0])));

    first->phase = kTouchPhaseEnded;
    Send(first);
    auto second = Touch(kTouchPhaseBegan, 10, 10, 99.8);
    Send(second);
    second->phase = kTouchPhaseMoved;
    Send(second);
    auto unseen = Touch(kTouchPhaseStationary, 20, 20, 99.9);  // never seen to begin
    Send(unseen);
    events = Drain();
    ASSERT_EQ(events.size(), 4u);
    struct Expect { int32_t id; uint8_t phase; };
    const Expect expected[] = {{1, 3}, {2, 1}, {2, 2}, {3, 1}};
    for (size_t i = 0; i < events.size(); ++i)
    {
        int32_t id;
        // The touch id lies at offset 24 and the phase in the byte at 56. The event id is a
        // separate count that rises by one per event, whatever touch the event belongs to.
        std::memcpy(&id, events[i].data() + 24, 4);
        EXPECT_EQ(id, expected[i].id) << i;
        EXPECT_EQ(events[i][56], expected[i].phase) << i;
        if (i > 0)
        {
            EXPECT_EQ(EventIdOf(events[i]), EventIdOf(events[i - 1]) + 1);
        }
    }
    EXPECT_TRUE(g_BackendErrors.empty());

    // Refused: an end never begun, a second begin, an unknown phase.
    Send(Touch(kTouchPhaseEnded, 0, 0, 99.9));
    auto twice = Touch(kTouchPhaseBegan, 0, 0, 99.9);
    Send(twice);
    Send(twice);
    Send(Touch(7, 0, 0, 99.9));
    // Of the four sends only the first begin of twice is queued. The other three leave one message
    // apiece, in the order sent.
    EXPECT_EQ(Drain().size(), 1u);
    EXPECT_EQ(g_BackendErrors, (std::vector<std::string>{"Touch was already deallocated", "Touch was already allocated", "Unknown touch event: 7"}));
}

class NewInputBackendStylusTest : public NewInputBackendTest
{
protected:
    void SetUp() override
    {
        // The base SetUp passes this member to SetStylusSupported before it initializes the
        // backend, so it has to be set first. Set afterwards, it would come too late for the pen's
        // registration.
        stylus = true;
        NewInputBackendTest::SetUp();
    }
};

TEST_F(NewInputBackendStylusTest, StylusTouchesBecomePenEventsOnly)
{
    ASSERT_NE(backend->penDeviceId(), 0u);
    EXPECT_STREQ(InputSystemBackend::GetDeviceDescriptor(backend->penDeviceId()).c_str(),
                 "{\"interface\":\"iOS\",\"type\":\"Pen\",\"product\":\"\",\"manufacturer\":\"\",\"serial\":\"\",\"version\":\"\"}");
    // The point (160, 240) is the middle of the 320 x 480 screen, so flipping y does not move it.
    // Pressure is the force over its maximum, 1 / 4.
    auto pen = Touch(kTouchPhaseBegan, 160, 240, 100.0, kTouchTypeStylus);
    pen->altitudeAngle = 0.0f;  // flat: tilt (cos az, sin az)
    pen->azimuthAngle = 0.0f;
    pen->force = 1.0f;
    pen->maximumPossibleForce = 4.0f;
    Send(pen);
    pen->phase = kTouchPhaseEnded;
    Send(pen);
    const std::vector<Bytes> events = Drain();
    // Exactly two events also shows that the touchscreen sent none of its own for the stylus.
    ASSERT_EQ(events.size(), 2u);
    // (320, 480) pixels, tilt (1, 0), pressure 0.25, tip bit; time 10.5.
    const char* const kPenDown =
        "54 41 54 53  3c 00  dd dd  ee ee ee ee  00 00 00 00 00 00 25 40  20 4e 45 50"
        "  00 00 a0 43  00 00 f0 43  00 00 00 00 00 00 00 00  00 00 80 3f  00 00 00 00"
        "  00 00 80 3e  00 00 00 00  01 00  00 00";
    EXPECT_BYTES(events[0], Fixture(kPenDown, static_cast<uint16_t>(backend->penDeviceId()), EventIdOf(events[0])));
    // For a pen, offset 56 holds the button bits; in touch events the same offset holds the phase.
    EXPECT_EQ(events[1][56], 0);  // tip lifted
    EXPECT_EQ(DeviceOf(events[1]), backend->penDeviceId());
}

TEST_F(NewInputBackendTest, KeysSetBitsAndCommandsSendText)
{
    SetKeyboardClock([] { return 50.0; });
    KeyCommand a{u"a", 0};
    // A key command reports a press but no release. The release comes from ProcessKeyboard once
    // the keyboard clock has moved on far enough, which is why the test replaces the clock between
    // the two steps.
    HandleKeyCommand(a);
    std::vector<Bytes> events = Drain();
    ASSERT_EQ(events.size(), 2u);  // the text "a", then the key
    const uint16_t kb = static_cast<uint16_t>(backend->keyboardDeviceId());
    EXPECT_BYTES(events[0], Fixture("54 58 45 54  18 00  dd dd  ee ee ee ee  00 00 00 00 00 00 25 40  61 00 00 00", kb, EventIdOf(events[0])));
    const char* const kKeyA =
        "54 41 54 53  28 00  dd dd  ee ee ee ee  00 00 00 00 00 00 25 40  53 59 45 4b"
        "  00 80 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    EXPECT_BYTES(events[1], Fixture(kKeyA, kb, EventIdOf(events[1])));
    SetKeyboardClock([] { return 51.0; });
    ProcessKeyboard();  // released half a second later
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    // The letter a is bit 15 of the key state, which starts at offset 24: byte 24 + 15 / 8 = 25,
    // mask 1 << 7 = 0x80. After the release that byte is zero again.
    EXPECT_EQ(events[0][25], 0);
    SetKeyboardClock(nullptr);

    // "." has no entry: bit 0.  Codes beyond 310 are ignored.
    backend->SetKey('.', true);
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0][24], 1);
    backend->SetKey('.', false);
    EXPECT_EQ(Drain()[0][24], 0);
    backend->SetKey(311, true);
    backend->SetKey(-1, true);
    EXPECT_TRUE(Drain().empty());

    struct Case { int code; int bit; };
    // The bits do not follow the order of the codes: 0 comes nine places after 1 instead of before
    // it, and 272 has bit 83 although 256 has 84. With a at bit 15, z lands at 15 + 25 = 40.
    const Case table[] = {{' ', 1}, {'\r', 2}, {'z', 40}, {'1', 41}, {'0', 50}, {304, 51}, {27, 60}, {273, 63}, {271, 77}, {256, 84}, {265, 93}, {272, 83}};
    for (const Case& c : table)
        EXPECT_EQ(backend->KeyBit(c.code), c.bit) << c.code;

    // Each of the two characters makes its own text event, with the character code at offset 20.
    // The first is 0xe9 itself, not the two bytes UTF-8 would use. SendKeyCommandText touches no
    // key state, so no third event follows.
    KeyCommand two{u"\u00e9x", 0};
    backend->SendKeyCommandText(two);
    events = Drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0][20], 0xe9);
    EXPECT_EQ(events[1][20], 'x');
}

TEST_F(NewInputBackendTest, ControllersRegisterSendStateAndGoAway)
{
    auto ext = Attach(gc::GCProfileKind::kExtended, "V");
    auto basic = Attach(gc::GCProfileKind::kBasic, "");
    ASSERT_EQ(backend->controllers().size(), 2u);
    // Entries are ordered by device id and ids grow with registration, so the first is the
    // extended pad and the next the basic one.
    const uint32_t extId = backend->controllers().begin()->first;
    const uint32_t basicId = std::next(backend->controllers().begin())->first;
    rapidjson::Document d = Parse(InputSystemBackend::GetDeviceDescriptor(extId));
    EXPECT_STREQ(d["type"].GetString(), "iOSGameController");
    EXPECT_STREQ(d["product"].GetString(), "V");
    // The capabilities are a JSON document stored as a string inside the descriptor, so they need
    // a second parse. The literal compared further down shows the escaped quotes and also pins the
    // order of the fields.
    rapidjson::Document caps = Parse(d["capabilities"].GetString());
    EXPECT_EQ(caps["controllerType"].GetInt(), 1);
    d = Parse(InputSystemBackend::GetDeviceDescriptor(basicId));
    EXPECT_STREQ(d["product"].GetString(), "Unknown");
    EXPECT_EQ(Parse(d["capabilities"].GetString())["controllerType"].GetInt(), 0);
    EXPECT_STREQ(InputSystemBackend::GetDeviceDescriptor(extId).c_str(),
                 "{\"interface\":\"iOS\",\"type\":\"iOSGameController\",\"product\":\"V\",\"manufacturer\":\"\",\"serial\":\"\","
                 "\"version\":\"\",\"capabilities\":\"{\\\"controllerType\\\":1}\"}");

    // Each of the two changes queues a full state event. A is button 12, so its bit is 1 << 12 in
    // the mask at offset 24 and its analog value sits at 28 + 12 * 4 = 76.
    ext->extendedGamepad()->buttonA().SetValue(0.75f);
    ext->extendedGamepad()->buttonA().SetValue(0.0f);
    std::vector<Bytes> events = Drain();
    ASSERT_EQ(events.size(), 2u);
    const char* const kAPressed =
        "54 41 54 53  6c 00  dd dd  ee ee ee ee  00 00 00 00 00 00 25 40  20 43 47 49  00 10 00 00"
        "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  00 00 40 3f 00 00 00 00 00 00 00 00 00 00 00 00"
        "  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    EXPECT_BYTES(events[0], Fixture(kAPressed, static_cast<uint16_t>(extId), EventIdOf(events[0])));
    uint32_t buttons;
    std::memcpy(&buttons, events[1].data() + 24, 4);
    EXPECT_EQ(buttons, 0u);

    // Sticks are not negated; the d-pad gives four buttons.
    ext->extendedGamepad()->rightThumbstick().SetValues(0.5f, 0.25f);
    basic->gamepad()->dpad().SetValues(0.0f, -1.0f);
    events = Drain();
    ASSERT_EQ(events.size(), 2u);
    float axes[4];
    // The stick axes start at offset 92, after the mask and sixteen 4-byte button values: 28 + 16
    // * 4. The right stick takes the last two of the four, x before y.
    std::memcpy(axes, events[0].data() + 92, sizeof(axes));
    EXPECT_EQ(axes[2], 0.5f);
    EXPECT_EQ(axes[3], 0.25f);
    std::memcpy(&buttons, events[1].data() + 24, 4);
    EXPECT_EQ(buttons, 1u << 1);  // down
    EXPECT_EQ(DeviceOf(events[1]), basicId);

    // A single call stands for the whole click: it queues one event with bit 14 set and a second
    // with the bit cleared.
    ext->PressPause();
    events = Drain();
    ASSERT_EQ(events.size(), 2u);
    std::memcpy(&buttons, events[0].data() + 24, 4);
    EXPECT_EQ(buttons, 1u << 14);
    std::memcpy(&buttons, events[1].data() + 24, 4);
    EXPECT_EQ(buttons, 0u);

    gc::DetachController(ext);
    // The first entry is ext. Erasing it keeps TearDown from detaching it a second time; it is
    // added back below once it is attached again.
    attached.erase(attached.begin());
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_BYTES(events[0], Fixture("4d 45 52 44  14 00  dd dd  ee ee ee ee  00 00 00 00 00 00 25 40", static_cast<uint16_t>(extId), EventIdOf(events[0])));
    ASSERT_EQ(backend->controllers().size(), 1u);
    EXPECT_EQ(backend->controllers().begin()->first, basicId);
    gc::AttachController(ext);  // reconnecting gives a new id
    attached.push_back(ext);
    EXPECT_GT(std::prev(backend->controllers().end())->first, basicId);
}

TEST_F(NewInputBackendTest, MotionDevicesAnswerCommandsAndSendSamples)
{
    ASSERT_NE(backend->accelerometerDevice(), nullptr);
    ASSERT_NE(backend->motionDevice(), nullptr);
    const uint32_t accel = backend->accelerometerDevice()->deviceId();
    float hz = 60.0f;
    // A device command returns 1 when it is carried out and -1 when it is unknown or its payload
    // has the wrong size, here 2 bytes in place of a 4-byte float or 4 bytes in place of one.
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(accel, kDeviceCommandSetSamplingFrequency, &hz, 4), 1);
    EXPECT_DOUBLE_EQ(backend->motionManager()->accelerometerUpdateInterval(), 1.0 / 60.0f);
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(accel, kDeviceCommandSetSamplingFrequency, &hz, 2), -1);
    // Starts at 7 so that the expected 0 can only have been written by the query.
    uint8_t enabled = 7;
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(accel, kDeviceCommandQueryEnabled, &enabled, 1), 1);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(accel, kDeviceCommandQueryEnabled, &enabled, 4), -1);
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(accel, FourCC('X', 'X', 'X', 'X'), nullptr, 0), -1);
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(accel, kDeviceCommandEnable, nullptr, 0), 1);
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(accel, kDeviceCommandQueryEnabled, &enabled, 1), 1);
    EXPECT_EQ(enabled, 1);

    motion::CMAccelerometerData a;
    // This uptime stamp is half a second old, so the event carries 10.5 - 0.5 = 10.0. The three
    // acceleration values are exact as floats, so comparing bytes needs no tolerance.
    a.timestamp = 99.5;
    a.acceleration = {0.5, -1.0, 0.25};
    motion::InjectAccelerometerData(a);
    std::vector<Bytes> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    const char* const kAccel =
        "54 41 54 53  24 00  dd dd  ee ee ee ee  00 00 00 00 00 00 24 40  4c 43 43 41"
        "  00 00 00 3f  00 00 80 bf  00 00 80 3e";
    EXPECT_BYTES(events[0], Fixture(kAccel, static_cast<uint16_t>(accel), EventIdOf(events[0])));

    // Enabling device motion through its gravity registration starts all
    // three streams, queued linear acceleration, attitude, gravity.
    const auto* dm = backend->motionDevice();
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(dm->gravityDeviceId(), kDeviceCommandEnable, nullptr, 0), 1);
    motion::CMDeviceMotion m;
    m.timestamp = 100.0;
    m.attitude.quaternion = {0, 0, 0, 1};
    m.gravity = {0, 0, -1};
    m.userAcceleration = {0.125, 0, 0};
    motion::InjectDeviceMotion(m);
    events = Drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(DeviceOf(events[0]), dm->linearAccelerationDeviceId());
    EXPECT_EQ(DeviceOf(events[1]), dm->attitudeDeviceId());
    // The 24 bytes ahead of the data plus four floats for the quaternion make 40. Gravity has
    // three floats from the same offset.
    EXPECT_EQ(events[1].size(), 40u);
    EXPECT_EQ(DeviceOf(events[2]), dm->gravityDeviceId());
    float g[3];
    std::memcpy(g, events[2].data() + 24, sizeof(g));
    EXPECT_EQ(g[2], -1.0f);
    for (const char* type : {"Gravity", "Attitude", "LinearAcceleration"})
    {
        const uint32_t id = std::string(type) == "Gravity" ? dm->gravityDeviceId()
                            : std::string(type) == "Attitude" ? dm->attitudeDeviceId() : dm->linearAccelerationDeviceId();
        EXPECT_STREQ(Parse(InputSystemBackend::GetDeviceDescriptor(id))["type"].GetString(), type);
    }

    // The three registrations share one stream and are not counted: disabling through attitude
    // stops it, even though it was enabled through gravity.
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(dm->attitudeDeviceId(), kDeviceCommandDisable, nullptr, 0), 1);
    EXPECT_FALSE(backend->motionManager()->isDeviceMotionActive());

    // Shutting the devices down removes all five registrations.
    backend->ShutdownMotionDevices();
    // TearDown still calls Shutdown after this, with the motion devices already gone, so the
    // backend has to cope with that order.
    events = Drain();
    ASSERT_EQ(events.size(), 5u);
    for (const Bytes& e : events)
        EXPECT_EQ(TypeOf(e), kInputEventDeviceRemoved);
    EXPECT_FALSE(InputSystemBackend::IsDeviceRegistered(accel));
}

TEST(InputSetup, InitInputFollowsThePlayerSettings)
{
    PlayerSettings& ps = GetPlayerSettings();
    // A copy, not a reference, because ps is the global object that is changed below and restored
    // from this value.
    const PlayerSettings saved = ps;
    ps.enableNativePlatformBackendsForNewInputSystem = true;
    ps.disableOldInputManagerSupport = true;
    InitInput();
    ASSERT_NE(GetNewInputBackend(), nullptr);
    EXPECT_FALSE(IsTouchTrackingEnabled());
    const uint32_t touchscreen = GetNewInputBackend()->touchscreenDeviceId();
    EXPECT_TRUE(InputSystemBackend::IsDeviceRegistered(touchscreen));
    ShutdownInput();
    EXPECT_EQ(GetNewInputBackend(), nullptr);
    EXPECT_TRUE(InputSystemBackend::IsShutDown());

    // The second half starts after a full ShutdownInput, so it also shows that the old path can
    // run in a process where the new backend ran before. The joystick name source is expected only
    // between InitInput and ShutdownInput.
    ps.enableNativePlatformBackendsForNewInputSystem = false;
    ps.disableOldInputManagerSupport = false;
    InitInput();
    EXPECT_EQ(GetNewInputBackend(), nullptr);
    EXPECT_TRUE(IsTouchTrackingEnabled());
    EXPECT_EQ(GetInputFrameCounter(), 1u);
    EXPECT_EQ(GetJoystickNameRegistry().GetNameSource(), &FillJoystickNames);
    ShutdownInput();
    EXPECT_EQ(GetJoystickNameRegistry().GetNameSource(), nullptr);
    ps = saved;
    SetOldInputManagerDisabled(false);
    Drain();
}

// The per-frame touch upkeep that InitInput sets up ends with the mouse made
// of touches and then the controller poll: a finger that lands in the frame a
// pad button is held queues its mouse-down for the GUI before the button's
// key-down.
TEST(InputSetup, TouchUpkeepRunsTheTouchMouseBeforeTheControllerPoll)
{
    PlayerSettings& ps = GetPlayerSettings();
    const PlayerSettings saved = ps;
    ps.enableNativePlatformBackendsForNewInputSystem = false;
    ps.disableOldInputManagerSupport = false;
    gc::SetControllerSource(gc::ControllerSource::kAttached);
    SetGameControllerSystemVersionSource([] { return "14.0"; });
    ResetGameControllers();
    auto pad = std::make_shared<gc::GCController>(gc::GCProfileKind::kExtended, "V", false, false);
    gc::AttachController(pad);
    // The button is held before InitInput, so the first controller poll already finds it down.
    pad->extendedGamepad()->buttonA().SetValue(1.0f);
    InitInput();
    ASSERT_TRUE(IsTouchTrackingEnabled());
    // Cleared after InitInput, so that the positions found below count only what the upkeep
    // queues.
    GetGUIEventManager().Clear();

    // The touch keeps a plain pointer to this local view, so the view has to stay alive while the
    // finger is processed.
    TouchView view{0.0f, 0.0f, 320.0f, 480.0f};
    auto finger = std::make_shared<ShellTouch>();
    finger->view = &view;
    finger->phase = kTouchPhaseBegan;
    finger->timestamp = 1.0;
    finger->location[0] = finger->previousLocation[0] = 100.0f;
    finger->location[1] = finger->previousLocation[1] = 200.0f;
    ProcessTouches({finger}, {finger});
    // The upkeep hangs on the frame change, so this one call has to produce both the mouse event
    // and the key event.
    UpdateTouchPool();

    // Works out to 364. This is the key numbering of the old input manager; in the new backend's
    // button mask A is bit 12 instead.
    const int padKey = 330 + 20 * 1 + 14;  // button A (14) of joystick 1
    int mouseDown = -1, keyDown = -1;
    GUIEventManager& queue = GetGUIEventManager();
    for (int i = 0; i < queue.GetEventCount(); ++i)
    {
        const InputEvent& e = queue.GetEventAt(i);
        if (e.type == InputEvent::kMouseDown && mouseDown < 0)
            mouseDown = i;
        if (e.type == InputEvent::kKeyDown && e.keycode == padKey && keyDown < 0)
            keyDown = i;
    }
    // Both events must be found before their order means anything: a missing mouse-down would stay
    // at -1 and pass the less-than check by itself.
    EXPECT_GE(mouseDown, 0) << "the upkeep ran no touch mouse";
    EXPECT_GE(keyDown, 0) << "the upkeep polled no controller";
    EXPECT_LT(mouseDown, keyDown);
    EXPECT_TRUE(GetInputManager().GetKey(padKey));

    ShutdownInput();
    gc::DetachController(pad);
    gc::SetControllerSource(gc::ControllerSource::kNone);
    SetGameControllerSystemVersionSource(nullptr);
    ResetGameControllers();
    ResetInput();
    SetTouchTrackingEnabled(false);
    queue.Clear();
    ps = saved;
    SetOldInputManagerDisabled(false);
    Drain();
}
}

namespace
{
// A host reduced to its name, which is what decides the sources in SetupHostInput. It stores the
// pointer without copying the text, so the name must outlive the host; the cases use string
// literals.
class NamedHost final : public app::Host
{
public:
    explicit NamedHost(const char* name) : m_Name(name) {}
    const char* Name() const override { return m_Name; }
    bool Start(app::Application&) override { return true; }

private:
    const char* m_Name;
};

class SetupOnLaunch : public app::ApplicationDelegate
{
public:
    bool DidFinishLaunchingWithOptions(app::Application& a, const app::LaunchOptions&) override
    {
        SetupHostInput(a, [] { return "13.0"; });
        // Ends the application from inside its launch callback, so that Run returns instead of
        // going on to wait for events.
        a.Terminate();
        return true;
    }
};

TEST(InputSetup, SourcesFollowTheHost)
{
    struct Case { const char* host; motion::SensorSource sensors; gc::ControllerSource controllers; };
    // A name that is neither of the two known ones gets no sources at all. Each row differs from
    // the one before in both columns, so a setting left over from the previous case would be
    // noticed.
    const Case cases[] = {
        {"headless", motion::SensorSource::kInjected, gc::ControllerSource::kAttached},
        {"sdl", motion::SensorSource::kSdl, gc::ControllerSource::kSdl},
        {"other", motion::SensorSource::kNone, gc::ControllerSource::kNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.host);
        NamedHost host(c.host);
        app::Application application(host, std::make_unique<SetupOnLaunch>());
        EXPECT_EQ(application.Run(), 0);
        EXPECT_EQ(motion::GetSensorSource(), c.sensors);
        EXPECT_EQ(gc::GetControllerSource(), c.controllers);
    }
    motion::SetSensorSource(motion::SensorSource::kNone);
    gc::SetControllerSource(gc::ControllerSource::kNone);
    SetGameControllerSystemVersionSource(nullptr);
}
}

namespace
{
// A virtual SDL pad through the desktop source: connecting registers it,
// a press is a state event, detaching removes the device.
TEST_F(NewInputBackendTest, VirtualSdlPadBecomesADevice)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // Replaces the attached source chosen in SetUp; from here on controllers are found by polling
    // SDL.
    gc::SetControllerSource(gc::ControllerSource::kSdl);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.name = "Desk Pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    // Pressing a virtual button needs an open joystick handle, so the test opens one of its own.
    SDL_Joystick* joy = SDL_JoystickOpen(device);
    ASSERT_NE(joy, nullptr);
    // The backend learns of a connection, a press or a detachment at the next poll, which is why a
    // poll follows each of these steps.
    gc::PollSdlControllers();
    ASSERT_EQ(backend->controllers().size(), 1u);
    const uint32_t id = backend->controllers().begin()->first;
    EXPECT_STREQ(Parse(InputSystemBackend::GetDeviceDescriptor(id))["product"].GetString(), "Desk Pad");
    Drain();

    SDL_JoystickSetVirtualButton(joy, 0, 1);  // A
    gc::PollSdlControllers();
    std::vector<Bytes> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    uint32_t buttons;
    std::memcpy(&buttons, events[0].data() + 24, 4);
    // SDL's button 0 comes out at bit 12, the same place as A on an attached pad.
    EXPECT_EQ(buttons, 1u << 12);

    // The order matters on the way out: the handle is closed before its device is detached, and
    // the source is reset before the SDL subsystem it depends on shuts down.
    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(device);
    gc::PollSdlControllers();
    events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(TypeOf(events[0]), kInputEventDeviceRemoved);
    EXPECT_EQ(DeviceOf(events[0]), id);
    EXPECT_TRUE(backend->controllers().empty());
    gc::SetControllerSource(gc::ControllerSource::kNone);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}
}
