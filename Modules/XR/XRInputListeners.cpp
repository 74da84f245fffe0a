/*
 * Feeds XR devices from the subsystem registry to three consumers: the legacy joystick keys and
 * axes, the native input backend, and a stream of tracking events. Each listener registers in its
 * constructor through a shared helper that also replays the devices already connected, and
 * unregisters in its destructor. The legacy and tracking listeners resolve usage names to feature
 * indices on connection, and their updates read the registry's live record through those indices.
 * The backend listener instead compares and forwards whole state blocks as binary events.
 */
#include "Modules/XR/XRInputListeners.h"

#include "Modules/JSONSerialize/JsonTransferWriter.h"
#include "Modules/XR/XRScriptingClasses.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/SmallServices/JoystickNames.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------
// Legacy buttons and axes

namespace
{
// One usage name and the joystick slot it drives, with column 0 for role 2 and column 1 for role
// 3. "Trigger" therefore goes to axis 8 on role 2 and axis 9 on role 3. The second slot takes the
// y value of a 2D axis, and the invert flag flips only that value.
struct XRRoleRow
{
    const char* usage;
    int32_t type;
    int32_t index[2];   // roles 2 and 3
    int32_t second[2];  // -1: none
    bool invert;
};

const XRRoleRow kXRRoleRows[] = {
    {"Primary2DAxis", 4, {0, 3}, {1, 4}, true},
    {"DPad", 4, {5, 5}, {6, 6}, false},
    {"Trigger", 3, {8, 9}, {-1, -1}, false},
    {"Grip", 3, {10, 11}, {-1, -1}, false},
    {"IndexTouch", 3, {12, 13}, {-1, -1}, false},
    {"ThumbTouch", 3, {14, 15}, {-1, -1}, false},
    {"Secondary2DAxis", 4, {16, 18}, {17, 19}, true},
    {"IndexFinger", 3, {20, 21}, {-1, -1}, false},
    {"MiddleFinger", 3, {22, 23}, {-1, -1}, false},
    {"RingFinger", 3, {24, 25}, {-1, -1}, false},
    {"PinkyFinger", 3, {26, 27}, {-1, -1}, false},
    {"CombinedTrigger", 3, {2, 2}, {-1, -1}, false},
    {"PrimaryButton", 1, {2, 0}, {-1, -1}, false},
    {"PrimaryTouch", 1, {12, 10}, {-1, -1}, false},
    {"SecondaryButton", 1, {3, 1}, {-1, -1}, false},
    {"SecondaryTouch", 1, {13, 11}, {-1, -1}, false},
    {"GripButton", 1, {4, 5}, {-1, -1}, false},
    {"TriggerButton", 1, {14, 15}, {-1, -1}, false},
    {"MenuButton", 1, {6, 7}, {-1, -1}, false},
    {"2DAxisClick", 1, {8, 9}, {-1, -1}, false},
    {"2DAxisTouch", 1, {16, 17}, {-1, -1}, false},
    {"Thumbrest", 1, {18, 19}, {-1, -1}, false},
};

// A failed lookup gives 0, which matches no row of the role table because its types are 1, 3 and
// 4, so callers can pass a negative index straight in.
int32_t FeatureType(const XRInputDevice& device, int feature)
{
    return feature >= 0 ? device.features[static_cast<size_t>(feature)].type : 0;
}

// Registration with the registry, then the devices already connected.
void JoinRegistry(XRInputSubsystemRegistry& registry, IXRInputSubsystemListener* listener)
{
    // Constructors call this, so the listener's members must be ready beforehand: DeviceConnected
    // already runs on them in the loop below.
    registry.AddListener(listener);
    const std::vector<uint64_t> connected = registry.GetConnectedDevices();
    for (uint64_t id : connected)
        if (const XRInputDevice* device = registry.GetDevice(id))
            listener->DeviceConnected(*device);
}
}  // namespace

XRInputManager::XRInputManager(XRInputSubsystemRegistry& registry) : m_Registry(registry)
{
    Reset();
    JoinRegistry(registry, this);
}

XRInputManager::~XRInputManager()
{
    m_Registry.RemoveListener(this);
}

void XRInputManager::Reset()
{
    // 255 marks a button no device has reported, as distinct from 0 for released and 1 for
    // pressed. Both buffers are filled so that the first comparison in Update starts from
    // "unknown".
    std::memset(m_Buttons, 255, sizeof(m_Buttons));
    m_Current = 0;
}

// Collects mappings in two passes, first from numbered usages, then from role usages. A feature
// found by both passes gets two mappings and drives both targets.
void XRInputManager::DeviceConnected(const XRInputDevice& device)
{
    std::vector<Mapping> mappings;
    char usage[32];
    for (int i = 0; i < 20; ++i)
    {
        std::snprintf(usage, sizeof usage, "ButtonId%d", i);
        const int f = device.FindFeature(usage);
        if (FeatureType(device, f) == XRInputFeature::kButton)
            mappings.push_back({f, XRInputFeature::kButton, i, -1, false});
    }
    for (int j = 0; j < 28; ++j)
    {
        std::snprintf(usage, sizeof usage, "AxisId%d", j + 1);
        const int f = device.FindFeature(usage);
        const int32_t type = FeatureType(device, f);
        // Usage numbers start at 1 and axis slots at 0, so a 2D "AxisId5" has j = 4 and writes x
        // to axis 4 and y to axis 5. The last slot, j = 27, has no neighbour within the range, so
        // its y is dropped.
        if (type == XRInputFeature::kAxis1D || type == XRInputFeature::kAxis2D)
            mappings.push_back({f, type, j, type == XRInputFeature::kAxis2D && j <= 26 ? j + 1 : -1, false});
    }
    if (device.role == 2 || device.role == 3)
    {
        const int column = device.role - 2;
        for (const XRRoleRow& row : kXRRoleRows)
        {
            const int f = device.FindFeature(row.usage);
            // The type must match as well as the name, because Update picks the read call from the
            // type stored in the mapping.
            if (FeatureType(device, f) == row.type)
                mappings.push_back({f, row.type, row.index[column], row.second[column], row.invert});
        }
    }
    // A device without a usable feature takes no joystick name and gets no entry, so the
    // disconnect handler finds nothing to undo for it.
    if (mappings.empty())
        return;
    GetJoystickNameRegistry().IndexForName(device.name.c_str(), true);
    SetJoystickConnectedByName(device.name.c_str(), true);
    m_Entries.push_back({device.deviceId, device, std::move(mappings)});
}

void XRInputManager::DeviceDisconnected(const XRInputDevice& device)
{
    const auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&device](const Entry& e) { return e.deviceId == device.deviceId; });
    if (it == m_Entries.end())
        return;
    SetJoystickConnectedByName(it->device.name.c_str(), false);
    m_Entries.erase(it);
}

std::vector<XRInputManager::Mapping> XRInputManager::MappingsOf(uint64_t deviceId) const
{
    for (const Entry& e : m_Entries)
        if (e.deviceId == deviceId)
            return e.mappings;
    return {};
}

// Writes every mapped value to the device's own joystick row, then merges the buttons of all
// devices into row 0. The merge uses two buffers that swap roles at the end of each run, so only
// changes are sent to row 0.
void XRInputManager::Update(int32_t phase)
{
    if (phase != 0 || m_Entries.empty())
        return;
    InputManager& input = GetInputManager();
    uint8_t* current = m_Buttons[m_Current];
    std::memset(current, 255, 20);
    for (Entry& e : m_Entries)
    {
        // The subsystem's record holds the live state.
        const XRInputDevice* live = m_Registry.GetDevice(e.deviceId);
        // The copy taken on connection stands in when the registry no longer knows the id. The
        // mapped indices come from that copy too, so the live record must keep its features in the
        // same order.
        const XRInputDevice& device = live != nullptr ? *live : e.device;
        // Rows of single devices are shifted up by one because row 0 is kept for the merged
        // buttons. The row follows from the name alone, so devices with equal names write to the
        // same row.
        const int row = GetJoystickNameRegistry().IndexForName(device.name.c_str(), true) + 1;
        for (const Mapping& m : e.mappings)
        {
            if (m.type == XRInputFeature::kAxis2D)
            {
                float x, y;
                // A failed read leaves the axis at its earlier value, as x and y are not set then.
                if (!device.ReadAxis2D(m.feature, x, y))
                    continue;
                input.SetJoystickAxis(row, m.index, x);
                if (m.second >= 0)
                    input.SetJoystickAxis(row, m.second, m.invertSecond ? -y : y);
            }
            else if (m.type == XRInputFeature::kAxis1D)
            {
                float v;
                if (device.ReadAxis1D(m.feature, v))
                    input.SetJoystickAxis(row, m.index, v);
            }
            else if (m.type == XRInputFeature::kButton)
            {
                bool pressed;
                if (!device.ReadButton(m.feature, pressed))
                    continue;
                input.SetKeyState(JoystickButtonToKey(row, m.index), pressed);
                // The first report replaces the 255 marker, and later ones are combined with OR.
                // Reports of 0 and then 1 turn 255 into 0 and then 1, so the merged button is down
                // while at least one device holds it.
                if (m.index >= 0 && m.index < 20)
                    current[m.index] = current[m.index] == 255 ? static_cast<uint8_t>(pressed) : static_cast<uint8_t>(current[m.index] | pressed);
            }
        }
    }
    const uint8_t* other = m_Buttons[1 - m_Current];
    // A button that was 1 and is now 0 or 255 is released, so a device that leaves while others
    // remain does not keep its button down in row 0.
    for (int i = 0; i < 20; ++i)
        if (current[i] != other[i])
            input.SetKeyState(JoystickButtonToKey(0, i), current[i] == 1);
    if (!GetPlayerLoopIsPlaying())
    {
        // Outside play nothing else evaluates the axes.
        input.ProcessInput(0.0f);
    }
    // This run's buffer becomes the one the next run compares against.
    m_Current = 1 - m_Current;
}

// ---------------------------------------------------------------------------
// Back-end devices

namespace
{
constexpr uint32_t kXRStateFormat = 0x58525330;  // XRS0
constexpr int32_t kCommandQueryRunInBackground = 0x51524942;  // QRIB
constexpr int32_t kCommandSync = 0x53594E43;                  // SYNC

struct XRJsonUsage
{
    core::string content;
    uint32_t id;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(content, "content");
        w.Transfer(id, "id");
    }
};

struct XRJsonFeature
{
    core::string name;
    std::vector<XRJsonUsage> usageHints;
    int32_t featureType;
    uint32_t customSize;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(name, "name");
        w.Transfer(usageHints, "usageHints");
        w.Transfer(featureType, "featureType");
        w.Transfer(customSize, "customSize");
    }
};

struct XRJsonCapabilities
{
    core::string deviceName, manufacturer, serialNumber;
    int32_t deviceRole;
    uint64_t deviceId;
    std::vector<XRJsonFeature> inputFeatures;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(deviceName, "deviceName");
        w.Transfer(manufacturer, "manufacturer");
        w.Transfer(serialNumber, "serialNumber");
        w.Transfer(deviceRole, "deviceRole");
        w.Transfer(deviceId, "deviceId");
        w.Transfer(inputFeatures, "inputFeatures");
    }
};

// The capabilities member is itself a finished JSON text, so it is written as a string value and a
// reader has to parse twice.
struct XRJsonDescription
{
    core::string interfaceName, type, product, manufacturer, serial, version, capabilities;
    void Transfer(JsonTransferWriter& w)
    {
        w.Transfer(interfaceName, "interface");
        w.Transfer(type, "type");
        w.Transfer(product, "product");
        w.Transfer(manufacturer, "manufacturer");
        w.Transfer(serial, "serial");
        w.Transfer(version, "version");
        w.Transfer(capabilities, "capabilities");
    }
};

// Works for a record with a Transfer member taking the writer. The reference is not const because
// those Transfer methods are not const.
template<class Record>
core::string CompactJson(Record& record)
{
    JsonTransferWriter w;
    record.Transfer(w);
    core::string out;
    w.OutputToString(out);
    return out;
}

bool NativeBackendsEnabled()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Missing player settings count as disabled.
    return settings != nullptr && settings->enableNativePlatformBackendsForNewInputSystem;
}
}  // namespace

core::string XRToISXDevice::Describe(const XRInputDevice& device)
{
    // The braces fill the members in declaration order, so reordering the fields of these records
    // would silently move values between keys of the same type.
    XRJsonCapabilities caps{device.name, device.manufacturer, device.serialNumber, device.role, device.deviceId, {}};
    for (const XRInputFeature& f : device.features)
    {
        XRJsonFeature feature{f.name, {}, f.type, f.customSize};
        for (const XRInputFeatureUsage& u : f.usageHints)
            feature.usageHints.push_back({u.content, u.id});
        caps.inputFeatures.push_back(std::move(feature));
    }
    XRJsonDescription description{"XRInputV1", "", device.name, device.manufacturer, device.serialNumber, "", CompactJson(caps)};
    return CompactJson(description);
}

// Builds the state event once and reuses its buffer: the header at byte 0, the format code at byte
// 20 and the device state from byte 24. Later calls change only the time and the state bytes.
XRToISXDevice::XRToISXDevice(const XRInputDevice& device, XRInputSubsystemRegistry& registry)
    : m_XRDeviceId(device.deviceId), m_Device(device), m_Serial(device.serialNumber), m_Registry(registry)
{
    // The limit keeps the whole event, 24 leading bytes included, within the backend's maximum. A
    // state longer than that is cut.
    const size_t stateSize = std::min<size_t>(device.state.size(), InputSystemBackend::kMaxEventSize - 24);
    m_Event.assign(24 + stateSize, 0);
    InputEventHeader h{};
    h.type = kInputEventState;
    h.sizeInBytes = static_cast<uint16_t>(m_Event.size());
    std::memcpy(m_Event.data(), &h, sizeof(h));
    std::memcpy(m_Event.data() + 20, &kXRStateFormat, 4);
    m_BackendId = InputSystemBackend::RegisterDevice(Describe(device), this);
    // The id exists only after registration, so it is patched into the finished header here. The
    // event carries its low 16 bits, while the full value is kept for removal.
    const uint16_t id = static_cast<uint16_t>(m_BackendId);
    std::memcpy(m_Event.data() + offsetof(InputEventHeader, deviceId), &id, 2);
}

XRToISXDevice::~XRToISXDevice()
{
    // The backend was given this object's pointer, so its registration ends together with the
    // object.
    InputSystemBackend::RemoveDevice(m_BackendId, -1.0);
}

void XRToISXDevice::QueueState()
{
    const double now = InputSystemBackend::Now();
    // The buffer is reused, so each queued event needs a fresh time stamp.
    std::memcpy(m_Event.data() + offsetof(InputEventHeader, time), &now, sizeof(now));
    InputSystemBackend::QueueEvent(reinterpret_cast<const InputEventHeader*>(m_Event.data()));
}

void XRToISXDevice::UpdateState(const XRInputDevice& current)
{
    const size_t stateSize = m_Event.size() - 24;
    // The buffer's length is fixed at construction, so a state of another length is ignored.
    // Identical bytes queue nothing; since the buffer starts zeroed, a first state of all zeros is
    // not sent from here either.
    if (current.state.size() != stateSize || std::memcmp(m_Event.data() + 24, current.state.data(), stateSize) == 0)
        return;
    std::memcpy(m_Event.data() + 24, current.state.data(), stateSize);
    QueueState();
}

// Answers two commands itself and passes the others to the XR device. The result is 1 on success
// and -1 on failure.
int64_t XRToISXDevice::IOCTL(int32_t code, void* buffer, int32_t size)
{
    if (code == kCommandQueryRunInBackground)
    {
        if (size != 1 || buffer == nullptr)
            return -1;
        *static_cast<uint8_t*>(buffer) = 1;
        return 1;
    }
    if (code == kCommandSync)
    {
        // Sends the last stored state again, even if unchanged, without asking the registry for a
        // newer one.
        QueueState();
        return 1;
    }
    // Must come before the unsigned cast below, where -1 would turn into 4294967295 bytes.
    if (size < 0)
        return -1;
    return m_Registry.SendDeviceCommand(static_cast<uint32_t>(code), m_XRDeviceId, buffer, static_cast<uint32_t>(size)) ? 1 : -1;
}

XRInputToISX::XRInputToISX(XRInputSubsystemRegistry& registry, std::function<bool()> enabled)
    : m_Registry(registry), m_Enabled(enabled ? std::move(enabled) : std::function<bool()>(&NativeBackendsEnabled))
{
    JoinRegistry(registry, this);
}

XRInputToISX::~XRInputToISX()
{
    m_Registry.RemoveListener(this);
}

// The switch is asked on each connection but not on disconnection, so a device added while it was
// on is still removed after it goes off.
void XRInputToISX::DeviceConnected(const XRInputDevice& device)
{
    if (!m_Enabled())
        return;
    for (const auto& d : m_Devices)
        if (d->XRDeviceId() == device.deviceId && d->Serial() == device.serialNumber)
            return;
    // Each device is allocated on its own because the backend keeps the pointer it registered,
    // which must not move when the vector grows.
    m_Devices.push_back(std::make_unique<XRToISXDevice>(device, m_Registry));
}

void XRInputToISX::DeviceDisconnected(const XRInputDevice& device)
{
    const auto it = std::find_if(m_Devices.begin(), m_Devices.end(), [&device](const std::unique_ptr<XRToISXDevice>& d) {
        return d->XRDeviceId() == device.deviceId && d->Serial() == device.serialNumber;
    });
    if (it != m_Devices.end())
        m_Devices.erase(it);
}

void XRInputToISX::Update(int32_t)
{
    for (const auto& d : m_Devices)
        if (const XRInputDevice* live = m_Registry.GetDevice(d->XRDeviceId()))
            d->UpdateState(*live);
}

// ---------------------------------------------------------------------------
// Tracked nodes

namespace
{
// Ties a device role and a usage prefix to a node type. Role 1 can yield several nodes, one for
// each prefix the device supports; roles 2 to 6 yield one node at most, of type role + 2.
struct XRTrackingRow
{
    int32_t role;
    int32_t nodeType;
    const char* prefix;
};

const XRTrackingRow kXRTrackingRows[] = {
    {1, 0, "LeftEye"}, {1, 1, "RightEye"}, {1, 2, "CenterEye"}, {1, 2, "Camera"}, {1, 3, "Device"},
    {2, 4, "Device"}, {3, 5, "Device"}, {4, 6, "Device"}, {5, 7, "Device"}, {6, 8, "Device"},
};

// The order fixes the meaning of a node's feature slots 0 to 5, so slot 1 is the rotation.
const char* const kXRTrackingSuffixes[] = {"Position", "Rotation", "Velocity", "AngularVelocity", "Acceleration", "AngularAcceleration"};
const char* const kXRNodeNames[] = {"Left Eye", "Right Eye", "Center Eye", "Head"};

void InvokeManagedTrackingEvent(const XRInputTracking::Event& e)
{
    // Events that arrive before the scripting classes are built are dropped; Deliver has already
    // taken them off the queue, so they are not repeated.
    if (!IsXRScriptingClassesBuilt() || GetXRScriptingClasses().InputTracking_InvokeTrackingEvent == nullptr)
        return;
    ScriptingInvocation call(GetXRScriptingClasses().InputTracking_InvokeTrackingEvent);
    call.AddInt(e.type);
    call.AddInt(e.nodeType);
    call.AddUInt64(e.uniqueId);
    call.AddBoolean(e.tracked);
    InvokeClassTableMethod(call, nullptr);
}
}  // namespace

XRInputTracking::XRInputTracking(XRInputSubsystemRegistry& registry, std::function<void(const Event&)> receiver)
    : m_Registry(registry), m_Receiver(receiver ? std::move(receiver) : std::function<void(const Event&)>(&InvokeManagedTrackingEvent))
{
    JoinRegistry(registry, this);
}

XRInputTracking::~XRInputTracking()
{
    m_Registry.RemoveListener(this);
}

void XRInputTracking::DeviceConnected(const XRInputDevice& device)
{
    for (const XRTrackingRow& row : kXRTrackingRows)
    {
        if (row.role != device.role)
            continue;
        const std::string prefix = row.prefix;
        // Rotation is the one feature a node cannot do without. A device with only
        // "DevicePosition" gets no node, while other missing features just leave a negative index
        // in their slot.
        if (device.FindFeature((prefix + "Rotation").c_str()) < 0)
            continue;
        Node node;
        // Only types 0 to 3 have an entry in the node name table. A role 1 device called "Visor"
        // gives "Visor - Head" for type 3, while other nodes carry the plain device name.
        if (row.nodeType <= 3)
        {
            char name[512];
            std::snprintf(name, sizeof name, "%s - %s", device.name.c_str(), kXRNodeNames[row.nodeType]);
            node.name = name;
        }
        else
            node.name = device.name;
        node.nodeType = row.nodeType;
        node.uniqueId = device.deviceId;
        for (int i = 0; i < 6; ++i)
            node.features[i] = device.FindFeature((prefix + kXRTrackingSuffixes[i]).c_str());
        node.features[6] = device.FindFeature("TrackingState");
        node.features[7] = device.FindFeature("IsTracked");
        node.tracked = false;
        m_Nodes.push_back(node);
        // Event types are 0 for a node added, 1 for removed, 2 for tracking gained and 3 for
        // tracking lost. They wait in the queue until the next Update.
        m_Pending.push_back({0, row.nodeType, device.deviceId, false});
    }
}

void XRInputTracking::DeviceDisconnected(const XRInputDevice& device)
{
    for (auto it = m_Nodes.begin(); it != m_Nodes.end();)
    {
        if (it->uniqueId != device.deviceId)
        {
            ++it;
            continue;
        }
        // A tracked node reports the loss before its removal, so receivers see tracking end while
        // the node still exists for them.
        if (it->tracked)
            m_Pending.push_back({3, it->nodeType, it->uniqueId, true});
        m_Pending.push_back({1, it->nodeType, it->uniqueId, it->tracked});
        it = m_Nodes.erase(it);
    }
}

void XRInputTracking::Update(int32_t)
{
    for (Node& node : m_Nodes)
    {
        // A node without an "IsTracked" feature counts as tracked, so after connecting it sends
        // event 0 and then event 2 in the same Update. With the feature, a vanished device or a
        // failed read counts as not tracked.
        bool tracked = true;
        if (node.features[7] >= 0)
        {
            const XRInputDevice* device = m_Registry.GetDevice(node.uniqueId);
            bool value = false;
            tracked = device != nullptr && device->ReadButton(node.features[7], value) && value;
        }
        if (tracked != node.tracked)
        {
            m_Pending.push_back({tracked ? 2 : 3, node.nodeType, node.uniqueId, tracked});
            node.tracked = tracked;
        }
    }
    Deliver();
}

void XRInputTracking::Deliver()
{
    std::vector<Event> events;
    // The queue is emptied before the first call, so a receiver that causes new events adds them
    // to the next delivery and does not disturb this loop.
    events.swap(m_Pending);
    for (const Event& e : events)
        m_Receiver(e);
}
