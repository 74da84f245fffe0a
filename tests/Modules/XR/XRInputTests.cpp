/*
 * Drives the XR input registry and its listeners with hand-built devices and checks what comes
 * out: notification counts, haptic queues, legacy keys and axes, backend events and tracking
 * events. In the fixture tests a device is first placed in the fake subsystem, then announced to
 * the registry by id; the test writes into its state bytes and registry.Update lets the listeners
 * read them. The order matters, because the registry gets just the id and must find the device in
 * the subsystem. Some tests touch state shared by the whole process, such as the input manager and
 * the global registry, and put it back when they end.
 */
#include "Modules/XR/XRInputListeners.h"
#include "Runtime/GfxDevice/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/SmallServices/JoystickNames.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Threads/Thread.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// One input subsystem of the test's own, holding devices by id.
struct XRTestSubsystem : IXRInputSubsystem
{
    // FindDevice returns pointers into this vector, so a push_back can leave earlier ones
    // dangling. The tests therefore fetch a device again through Get for each write.
    std::vector<XRInputDevice> devices;
    std::vector<uint32_t> commands;
    void Update(int32_t) override {}
    bool SendDeviceCommand(uint32_t code, uint64_t, void*, uint32_t) override
    {
        commands.push_back(code);
        // Just this one code is accepted. The backend test sends it and its neighbour 0x41424345
        // to see both answers travel back.
        return code == 0x41424344;
    }
    const XRInputDevice* FindDevice(uint64_t id) override
    {
        for (const XRInputDevice& d : devices)
            if (d.deviceId == id)
                return &d;
        return nullptr;
    }
    // The cast is legal because the devices in the vector are not const. An unknown id gives null,
    // and the tests dereference the result at once, so they must pass the id of a device they
    // added.
    XRInputDevice* Get(uint64_t id) { return const_cast<XRInputDevice*>(FindDevice(id)); }
};

// Counts the notifications, so that a test can tell a repeated or unwanted one from a single one.
// Updates are not counted.
struct CountingListener : IXRInputSubsystemListener
{
    int connected = 0, disconnected = 0, resets = 0;
    void Reset() override { ++resets; }
    void DeviceConnected(const XRInputDevice&) override { ++connected; }
    void DeviceDisconnected(const XRInputDevice&) override { ++disconnected; }
    void Update(int32_t) override {}
};

// A device whose features each take 8 state bytes, in the order given.
XRInputDevice MakeDevice(uint64_t id, const char* name, int32_t role, const std::vector<std::pair<const char*, int32_t>>& features,
                         const char* serial = "SN1")
{
    XRInputDevice d;
    d.name = name;
    d.manufacturer = "Maker";
    d.serialNumber = serial;
    d.role = role;
    d.deviceId = id;
    for (const auto& [usage, type] : features)
    {
        XRInputFeature f;
        f.name = usage;
        f.type = type;
        f.usageHints.push_back({usage, XRUsageHash(usage)});
        // Taken before the push_back, so the first feature gets offset 0, the second 8 and the
        // third 16. After the push_back each would be one slot too far and the last would lie
        // outside the state.
        f.stateOffset = static_cast<uint32_t>(8 * d.features.size());
        d.features.push_back(f);
    }
    // Sized once all features are known: three features give 24 zero bytes, so every button starts
    // released and every axis at 0.
    d.state.assign(8 * d.features.size(), 0);
    return d;
}

// Writes the value straight into the device's state, where the next registry.Update finds it. The
// device must have the usage, as the index is used without a check.
void SetFloat(XRInputDevice& d, const char* usage, float v)
{
    std::memcpy(d.state.data() + d.features[static_cast<size_t>(d.FindFeature(usage))].stateOffset, &v, 4);
}

// Sets the first byte of the feature's slot to 1 or 0 and leaves the other seven alone. The usage
// must exist here too.
void SetButton(XRInputDevice& d, const char* usage, bool v)
{
    d.state[d.features[static_cast<size_t>(d.FindFeature(usage))].stateOffset] = v ? 1 : 0;
}

TEST(XRInputRegistry, ConnectionsNotifyOnceAndForeignIdsFindNothing)
{
    XRInputSubsystemRegistry registry;
    XRTestSubsystem subsystem;
    // The first subsystem gets index 0, so the plain ids used below, whose upper half is zero,
    // belong to it.
    ASSERT_EQ(registry.AddSubsystem(&subsystem), 0u);
    subsystem.devices.push_back(MakeDevice(7, "Pad", 3, {}));
    CountingListener listener;
    registry.AddListener(&listener);
    // Adding the listener twice and connecting the device twice must still give one notification;
    // without both checks the count would be 4.
    registry.AddListener(&listener);
    registry.DeviceConnected(7);
    registry.DeviceConnected(7);
    EXPECT_EQ(listener.connected, 1);
    // Id 99 was never connected, so its disconnection is not passed on.
    registry.DeviceDisconnected(99);
    EXPECT_EQ(listener.disconnected, 0);
    registry.DeviceDisconnected(7);
    EXPECT_EQ(listener.disconnected, 1);
    registry.ResetListeners();
    EXPECT_EQ(listener.resets, 1);

    // The upper 32 bits of an id hold the subsystem index and the lower ones the device number.
    // This id names device 7 of subsystem 1, which does not exist, and it must not fall back to
    // device 7 of subsystem 0.
    const uint64_t foreign = (uint64_t{1} << 32) | 7;
    EXPECT_EQ(registry.GetDevice(foreign), nullptr);
    EXPECT_FALSE(registry.SendDeviceCommand(0x41424344, foreign, nullptr, 0));
    EXPECT_NE(registry.GetDevice(7), nullptr);
    EXPECT_TRUE(registry.SendDeviceCommand(0x41424344, 7, nullptr, 0));
    // The listener is declared after the registry and is destroyed before it, so it is removed
    // while both still exist.
    registry.RemoveListener(&listener);
}

TEST(XRInputRegistry, VRDefinitionsMatchEnabledNamesIgnoringCase)
{
    // The enabled names come from a callback. "cardboard" is listed in lower case, so "CardBoard"
    // below matches only if case is ignored, while "Daydream" is not listed and is refused.
    VRDeviceDefinitions definitions([] { return std::vector<core::string>{"cardboard", "None"}; });
    auto make = [](const char* name, uint8_t tag) {
        VRDeviceDefinition d{};
        // The definition starts zeroed and the copy stops one byte short of the array, so the name
        // ends in a zero however long it is.
        std::strncpy(d.deviceName, name, sizeof(d.deviceName) - 1);
        // The tag tells two registrations of the same name apart: finding 3 at the end shows that
        // the later one took the place of the first.
        d.rest[0] = tag;
        return d;
    };
    EXPECT_TRUE(definitions.Register(make("CardBoard", 1)));
    EXPECT_FALSE(definitions.Register(make("Daydream", 2)));
    EXPECT_TRUE(definitions.Register(make("cardboard", 3)));  // replaces the earlier one
    ASSERT_EQ(definitions.Get().size(), 1u);
    EXPECT_EQ(definitions.Get()[0].rest[0], 3);
}

TEST(VRInputSubsystem, HapticCommandsCheckSizesCountsAndChannels)
{
    VRInputSubsystem vr;
    // The callbacks are plain function pointers and their lambdas capture nothing, so the counter
    // must be static. It counts calls of stop and is set to 0 here because a static keeps its
    // value when the test is repeated.
    static int s_Impulses;
    s_Impulses = 0;
    static VRHapticsCallbacks s_Buffered;
    s_Buffered.bufferFrequency = [](int32_t, uint32_t& f) {
        // At 100 samples per second, the impulse of 0.1 s below becomes 10 samples.
        f = 100;
        return true;
    };
    s_Buffered.stop = [](int32_t) { ++s_Impulses; };
    vr.SetHapticsCallbacks(&s_Buffered);
    vr.AddDevice(5, MakeDevice(5, "Hand", 3, {}), {2, VRInputSubsystem::kSupportsImpulse | VRInputSubsystem::kSupportsBuffer, 320, 1024, 64});

    // The answer takes 20 bytes with the channel count in the first four. A buffer one byte
    // shorter is refused.
    uint8_t caps[20];
    EXPECT_TRUE(vr.SendDeviceCommand(0x58484330, 5, caps, 20));
    uint32_t channels;
    std::memcpy(&channels, caps, 4);
    EXPECT_EQ(channels, 2u);
    EXPECT_FALSE(vr.SendDeviceCommand(0x58484330, 5, caps, 19));

    // The record is 12 bytes: channel at 0, amplitude at 4, duration at 8. The values are copied
    // in with memcpy because a byte array need not be aligned for them.
    uint8_t impulse[12];
    const int32_t channel = 1;
    const float amplitude = 0.5f, duration = 0.1f;
    std::memcpy(impulse, &channel, 4);
    std::memcpy(impulse + 4, &amplitude, 4);
    std::memcpy(impulse + 8, &duration, 4);
    EXPECT_FALSE(vr.SendDeviceCommand(0x58484930, 5, impulse, 11));
    EXPECT_TRUE(vr.SendDeviceCommand(0x58484930, 5, impulse, 12));
    const VRInputSubsystem::HapticChannel* c = vr.GetChannel(5, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->queued, 10);
    // An amplitude of 0.5 becomes 0.5 * 255 = 127.5, cut to 127.
    EXPECT_EQ(c->data[0], 127);

    // Uploads: the count must lie in 1..1024 (the record holds 1024 bytes).
    std::vector<uint8_t> upload(1032, 0xAB);
    // The channel is at 0, the count at 4 and the data from 8 on, which makes 8 + 1024 = 1032
    // bytes.
    const int32_t zero = 0;
    std::memcpy(upload.data(), &zero, 4);
    // 1025 is the first count past the limit; -1 would turn into a huge count if it were read as
    // unsigned.
    for (int32_t count : {1025, 0, -1, 1 << 30})
    {
        std::memcpy(upload.data() + 4, &count, 4);
        EXPECT_FALSE(vr.SendDeviceCommand(0x58485530, 5, upload.data(), 1032)) << count;
    }
    const int32_t full = 1024;
    std::memcpy(upload.data() + 4, &full, 4);
    // One byte short of the full record is refused, even though the count itself is in range.
    EXPECT_FALSE(vr.SendDeviceCommand(0x58485530, 5, upload.data(), 1031));
    EXPECT_TRUE(vr.SendDeviceCommand(0x58485530, 5, upload.data(), 1032));
    EXPECT_EQ(vr.GetChannel(5, 0)->queued, 1024);
    // The last byte of the largest upload shows that the whole block was copied.
    EXPECT_EQ(vr.GetChannel(5, 0)->data[1023], 0xAB);

    // The same 12 bytes carry question and answer: the channel goes in at 0, here channel 0, and
    // the queued size comes back at 8.
    uint8_t state[12] = {};
    EXPECT_TRUE(vr.SendDeviceCommand(0x58485330, 5, state, 12));
    int32_t size;
    std::memcpy(&size, state + 8, 4);
    EXPECT_EQ(size, 1024);
    // The device has two channels, so 9 is out of range.
    const int32_t missing = 9;
    std::memcpy(state, &missing, 4);
    EXPECT_FALSE(vr.SendDeviceCommand(0x58485330, 5, state, 12));

    // Stopping takes no data. It empties the queue and calls the stop callback once for the
    // device, not once for each of its two channels.
    EXPECT_TRUE(vr.SendDeviceCommand(0x58485354, 5, nullptr, 0));
    EXPECT_EQ(vr.GetChannel(5, 0)->queued, 0);
    EXPECT_EQ(s_Impulses, 1);
    EXPECT_FALSE(vr.SendDeviceCommand(0x12345678, 5, nullptr, 0));
    EXPECT_FALSE(vr.SendDeviceCommand(0x58484330, 6, caps, 20));  // unknown device
}

// The VR input subsystem follows the registry's enabled flag, reporting its
// devices connected or disconnected when it changes.
TEST(VRInputSubsystem, FollowsTheRegistrysEnabledFlag)
{
    // This is the registry shared by the process, not a local one, so the test has to undo all it
    // does to it.
    XRInputSubsystemRegistry& registry = GetXRInputSubsystemRegistry();
    VRInputSubsystem vr;
    const uint32_t index = registry.AddSubsystem(&vr);
    // The index is known only after AddSubsystem, so the full id is put together here. The VR
    // subsystem stores the device under its local number 1, while the device itself carries the
    // full id.
    const uint64_t id = (uint64_t{index} << 32) | 1;
    vr.AddDevice(1, MakeDevice(id, "Head", 1, {}), {0, 0, 0, 0, 0});
    CountingListener listener;
    registry.AddListener(&listener);
    registry.Update(0);  // both enabled: nothing to report
    EXPECT_EQ(listener.connected, 0);
    // SetEnabled by itself reports nothing; the subsystem notices the change in the next Update.
    registry.SetEnabled(false);
    registry.Update(0);
    EXPECT_EQ(listener.disconnected, 0);  // never connected
    registry.SetEnabled(true);
    registry.Update(0);
    EXPECT_EQ(listener.connected, 1);
    registry.SetEnabled(false);
    registry.Update(0);
    EXPECT_EQ(listener.disconnected, 1);
    // Clean-up: the registry is left enabled, and it lets go of the listener, the device and the
    // subsystem before these objects leave the scope.
    registry.SetEnabled(true);
    registry.RemoveListener(&listener);
    registry.DeviceDisconnected(id);
    registry.RemoveSubsystem(&vr);
}

// Gives each test its own registry with the fake subsystem at index 0. The input manager is
// global, so it is replaced by a fresh one before and after each test, and no key held down in one
// test reaches the next.
struct XRLegacyInput : testing::Test
{
    XRInputSubsystemRegistry registry;
    XRTestSubsystem subsystem;
    void SetUp() override
    {
        GetInputManager() = InputManager();
        registry.AddSubsystem(&subsystem);
    }
    void TearDown() override { GetInputManager() = InputManager(); }
    // The name registry counts from 0, while the key and axis calls take a joystick number that is
    // one higher.
    int Row(const char* name) { return GetJoystickNameRegistry().IndexForName(name, true) + 1; }
};

TEST_F(XRLegacyInput, ControllerButtonsReachTheirRowAndMergeIntoAnyController)
{
    // Created before the devices are announced, because it learns of them from the registry's
    // connect notifications.
    XRInputManager legacy(registry);
    subsystem.devices.push_back(MakeDevice(1, "Left Hand", 3, {{"PrimaryButton", 1}, {"Primary2DAxis", 4}, {"ButtonId3", 3}}));
    subsystem.devices.push_back(MakeDevice(2, "Right Hand", 3, {{"PrimaryButton", 1}}));
    registry.DeviceConnected(1);
    registry.DeviceConnected(2);
    // "ButtonId3" is an axis here: no button mapping for it.
    for (const XRInputManager::Mapping& m : legacy.MappingsOf(1))
        EXPECT_FALSE(m.type == 1 && m.index == 3);
    // PrimaryButton and Primary2DAxis account for the two mappings, and ButtonId3 adds none.
    EXPECT_EQ(legacy.MappingsOf(1).size(), 2u);

    InputManager& input = GetInputManager();
    // This key has no joystick number, so it stands for button 0 of any controller.
    const int anyButton0 = StringToKey("joystick button 0");
    SetButton(*subsystem.Get(1), "PrimaryButton", true);
    SetFloat(*subsystem.Get(1), "Primary2DAxis", 0.25f);
    registry.Update(0);
    EXPECT_TRUE(input.GetKey(JoystickButtonToKey(Row("Left Hand"), 0)));
    EXPECT_FALSE(input.GetKey(JoystickButtonToKey(Row("Right Hand"), 0)));
    EXPECT_TRUE(input.GetKey(anyButton0));
    EXPECT_EQ(input.GetJoystickAxisValue(Row("Left Hand"), 3), 0.25f);

    // The second controller presses too, the first lets go: the merged key
    // stays down without a new press.
    input.InputEndFrame();
    SetButton(*subsystem.Get(2), "PrimaryButton", true);
    // Both changes are made before a single Update, so the merge sees one button go down and the
    // other come up in the same step. Handling the release alone would let the merged key drop.
    SetButton(*subsystem.Get(1), "PrimaryButton", false);
    registry.Update(0);
    EXPECT_TRUE(input.GetKey(anyButton0));
    EXPECT_FALSE(input.GetKeyDown(anyButton0));
    EXPECT_FALSE(input.GetKeyUp(anyButton0));
    SetButton(*subsystem.Get(2), "PrimaryButton", false);
    registry.Update(0);
    EXPECT_FALSE(input.GetKey(anyButton0));
    // Disconnecting must drop the device's mappings along with it.
    registry.DeviceDisconnected(1);
    EXPECT_TRUE(legacy.MappingsOf(1).empty());
}

TEST_F(XRLegacyInput, OneIdAndSerialMakeOneBackendDeviceDescribedAsXRInputV1)
{
    RecordMainThreadID();
    // The bridge has to exist before the device connects, since the connect notification is what
    // creates the backend device.
    XRInputToISX bridge(registry, [] { return true; });
    XRInputDevice device = MakeDevice(3, "Wand", 2, {{"Trigger", 3}}, "W-9");
    subsystem.devices.push_back(device);
    registry.DeviceConnected(3);
    bridge.DeviceConnected(device);  // again: same id and serial
    ASSERT_EQ(bridge.Devices().size(), 1u);
    const uint32_t backendId = bridge.Devices()[0]->BackendId();
    // The hash is computed here and spliced into the expected text. The capabilities are JSON held
    // in a JSON string, so their quotes are escaped once for JSON and again for C++.
    const std::string hash = std::to_string(XRUsageHash("Trigger"));
    EXPECT_EQ(std::string(InputSystemBackend::GetDeviceDescriptor(backendId).c_str()),
              "{\"interface\":\"XRInputV1\",\"type\":\"\",\"product\":\"Wand\",\"manufacturer\":\"Maker\",\"serial\":\"W-9\","
              "\"version\":\"\",\"capabilities\":\"{\\\"deviceName\\\":\\\"Wand\\\",\\\"manufacturer\\\":\\\"Maker\\\","
              "\\\"serialNumber\\\":\\\"W-9\\\",\\\"deviceRole\\\":2,\\\"deviceId\\\":3,\\\"inputFeatures\\\":[{\\\"name\\\":"
              "\\\"Trigger\\\",\\\"usageHints\\\":[{\\\"content\\\":\\\"Trigger\\\",\\\"id\\\":" + hash +
              "}],\\\"featureType\\\":3,\\\"customSize\\\":0}]}\"}");

    // A state change is queued once; an unchanged state is not.
    for (std::vector<uint8_t> e; InputSystemBackend::ConsumeEvent(e);)
    {
    }
    SetFloat(*subsystem.Get(3), "Trigger", 0.75f);
    registry.Update(0);
    // The state is the same as in the update before, so this call must queue nothing; the second
    // ConsumeEvent below checks that.
    registry.Update(1);
    std::vector<uint8_t> e;
    ASSERT_TRUE(InputSystemBackend::ConsumeEvent(e));
    // 24 bytes come before the state, and the device's single feature takes 8 bytes of state, so
    // the trigger value starts at byte 24.
    ASSERT_EQ(e.size(), 24u + 8u);
    float trigger;
    std::memcpy(&trigger, e.data() + 24, 4);
    EXPECT_EQ(trigger, 0.75f);
    EXPECT_FALSE(InputSystemBackend::ConsumeEvent(e));

    uint8_t answer = 0;
    EXPECT_EQ(bridge.Devices()[0]->IOCTL(0x51524942, &answer, 1), 1);
    EXPECT_EQ(answer, 1);
    // The size must match exactly: one byte is answered, two are refused with -1.
    EXPECT_EQ(bridge.Devices()[0]->IOCTL(0x51524942, &answer, 2), -1);
    // The command goes from the backend through the bridge and the registry to the fake subsystem,
    // whose true or false comes back as 1 or -1.
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(backendId, 0x41424344, nullptr, 0), 1);
    EXPECT_EQ(InputSystemBackend::SendDeviceCommand(backendId, 0x41424345, nullptr, 0), -1);
    registry.DeviceDisconnected(3);
    EXPECT_TRUE(bridge.Devices().empty());
    ASSERT_TRUE(InputSystemBackend::ConsumeEvent(e));  // the removal
    InputEventHeader h;
    std::memcpy(&h, e.data(), sizeof(h));
    EXPECT_EQ(h.type, kInputEventDeviceRemoved);
}

TEST_F(XRLegacyInput, TrackingEventsArriveInQueueOrder)
{
    std::vector<XRInputTracking::Event> seen;
    XRInputTracking tracking(registry, [&seen](const XRInputTracking::Event& e) { seen.push_back(e); });
    // The two rotation features make two nodes, named after the device and the part they track.
    // IsTracked makes no node but sets the tracked state of both.
    subsystem.devices.push_back(MakeDevice(4, "Visor", 1, {{"CenterEyeRotation", 0}, {"DeviceRotation", 0}, {"IsTracked", 1}}));
    registry.DeviceConnected(4);
    ASSERT_EQ(tracking.Nodes().size(), 2u);
    EXPECT_EQ(tracking.Nodes()[0].name, "Visor - Center Eye");
    EXPECT_EQ(tracking.Nodes()[1].name, "Visor - Head");
    SetButton(*subsystem.Get(4), "IsTracked", true);
    registry.Update(0);
    registry.DeviceDisconnected(4);
    // Runs after the disconnection, so that events still waiting in the queue reach the callback
    // before they are compared.
    registry.Update(1);
    // Each row holds type, node type and tracked state. Connecting gives the first two rows, one
    // for each node, and IsTracked the next two. Disconnecting gives the last four: type 3 and
    // then type 1 for node type 2, then the same pair for node type 3. They still carry the
    // tracked state from before.
    const int expected[][3] = {{0, 2, 0}, {0, 3, 0}, {2, 2, 1}, {2, 3, 1}, {3, 2, 1}, {1, 2, 1}, {3, 3, 1}, {1, 3, 1}};
    ASSERT_EQ(seen.size(), 8u);
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ(seen[i].type, expected[i][0]) << i;
        EXPECT_EQ(seen[i].nodeType, expected[i][1]) << i;
        EXPECT_EQ(seen[i].tracked, expected[i][2] != 0) << i;
        EXPECT_EQ(seen[i].uniqueId, 4u);
    }
}

TEST(XRRuntime, StartUpInstallsTheStepsAndTheVRRegistrationInterface)
{
    // Must come first: it fills the player loop slot and registers the interface that the lines
    // below look up. ExecuteStaticCleanups at the end is its counterpart.
    ExecuteStaticInitializers();
    EXPECT_NE(PlayerLoopSlot(kPlayerLoop_EarlyUpdate_XRUpdate), nullptr);
    auto* vr = static_cast<VRDeviceRegistrationInterface*>(
        GetPluginInterfaceRegistry().FindInterfaceByHalves(kVRDeviceRegistrationGUIDHigh, kVRDeviceRegistrationGUIDLow));
    ASSERT_NE(vr, nullptr);
    EXPECT_FALSE(vr->AskDevice(1));  // no VR device
    // A GUID keeps its first interface.
    int other = 0;
    PluginInterfaceGUID guid{kVRDeviceRegistrationGUIDHigh, kVRDeviceRegistrationGUIDLow};
    // The second interface for this GUID is ignored. The lookup after it uses the whole GUID where
    // the first used its halves, so it also shows that both forms find the same entry.
    GetPluginInterfaceRegistry().AddInterface(&guid, &other);
    EXPECT_EQ(GetPluginInterfaceRegistry().FindInterface(&guid), vr);
    EXPECT_EQ(GetPluginInterfaceRegistry().FindInterfaceByHalves(1, 2), nullptr);
    // The registry's own early entry runs with an empty registry.
    PlayerLoopSlot(kPlayerLoop_EarlyUpdate_XRUpdate)();
    ExecuteStaticCleanups();
}
}  // namespace
