/*
 * Connects XR input subsystems with the listeners that consume their devices, carries out haptic
 * commands for VR devices, and keeps the definitions VR plug-ins register. The high 32 bits of a
 * device id select the subsystem slot, so lookups and commands go straight to the subsystem that
 * reported the device. On each update the subsystems run first and may report connections, which
 * reach the listeners before their own update. Haptic commands arrive as fixed-size byte records
 * and change per-channel buffers or go on to callbacks. Plug-ins reach the definitions through a
 * table of plain functions that forward to process-wide objects.
 */
#include "Modules/XR/XRInputSubsystem.h"

#include "Runtime/GfxDevice/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>

// Hashes the characters without the terminator; usage must not be null. The seed is part of every
// id, so changing it stops ids computed elsewhere from matching.
uint32_t XRUsageHash(const char* usage)
{
    return XXH32(usage, std::strlen(usage), 0x8f37154b);
}

// Compares ids only and never looks at a hint's content, so a hint must carry the id XRUsageHash
// gives for its name. When several features share a usage, the lowest index wins.
int XRInputDevice::FindFeature(const char* usage) const
{
    const uint32_t hash = XRUsageHash(usage);
    for (size_t i = 0; i < features.size(); ++i)
        for (const XRInputFeatureUsage& hint : features[i].usageHints)
            if (hint.id == hash)
                return static_cast<int>(i);
    return -1;
}

namespace
{
// The feature's value bytes when it exists, has the type and fits the state.
const uint8_t* FeatureBytes(const XRInputDevice& device, int feature, int32_t type, size_t size)
{
    // Rejecting -1 here lets callers pass FindFeature's result straight to the Read methods.
    if (feature < 0 || static_cast<size_t>(feature) >= device.features.size())
        return nullptr;
    const XRInputFeature& f = device.features[static_cast<size_t>(feature)];
    // The offset is compared first because the subtraction is unsigned. With 10 state bytes,
    // offset 8 leaves 2, too few for a float; offset 12 would wrap to a huge remainder and pass
    // the size test.
    if (f.type != type || f.stateOffset > device.state.size() || device.state.size() - f.stateOffset < size)
        return nullptr;
    return device.state.data() + f.stateOffset;
}
}  // namespace

// Any nonzero byte counts as pressed. Like the axis readers, it leaves the output untouched when
// it returns false.
bool XRInputDevice::ReadButton(int feature, bool& value) const
{
    const uint8_t* p = FeatureBytes(*this, feature, XRInputFeature::kButton, 1);
    if (p == nullptr)
        return false;
    value = *p != 0;
    return true;
}

bool XRInputDevice::ReadAxis1D(int feature, float& value) const
{
    const uint8_t* p = FeatureBytes(*this, feature, XRInputFeature::kAxis1D, 4);
    if (p == nullptr)
        return false;
    // Copied rather than cast, since nothing requires stateOffset to be aligned for a float.
    std::memcpy(&value, p, 4);
    return true;
}

bool XRInputDevice::ReadAxis2D(int feature, float& x, float& y) const
{
    const uint8_t* p = FeatureBytes(*this, feature, XRInputFeature::kAxis2D, 8);
    if (p == nullptr)
        return false;
    std::memcpy(&x, p, 4);
    std::memcpy(&y, p + 4, 4);
    return true;
}

// Device ids must be built from the returned index: device 5 of the subsystem at index 2 is
// 0x200000005. Only the raw pointer is kept, so the subsystem must stay alive until it is removed.
uint32_t XRInputSubsystemRegistry::AddSubsystem(IXRInputSubsystem* subsystem)
{
    m_Subsystems.push_back(subsystem);
    return static_cast<uint32_t>(m_Subsystems.size() - 1);
}

// Listeners hear nothing of this. Disconnect the devices first if they should, because afterwards
// GetDevice returns null for them and DeviceDisconnected merely drops the id.
void XRInputSubsystemRegistry::RemoveSubsystem(IXRInputSubsystem* subsystem)
{
    // Later subsystems keep their index: the slot is cleared, not erased.
    for (IXRInputSubsystem*& s : m_Subsystems)
        if (s == subsystem)
            s = nullptr;
}

// Adding a listener twice has no effect, so it gets each event once. Devices already connected are
// not replayed; a late listener has to read GetConnectedDevices.
void XRInputSubsystemRegistry::AddListener(IXRInputSubsystemListener* listener)
{
    if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void XRInputSubsystemRegistry::RemoveListener(IXRInputSubsystemListener* listener)
{
    const auto it = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    if (it != m_Listeners.end())
        m_Listeners.erase(it);
}

void XRInputSubsystemRegistry::DeviceConnected(uint64_t deviceId)
{
    if (std::find(m_Connected.begin(), m_Connected.end(), deviceId) != m_Connected.end())
        return;
    // Recorded before the listeners run, so they find the id in GetConnectedDevices and a nested
    // report of the same id returns early. The id stays recorded even when no device is found for
    // it.
    m_Connected.push_back(deviceId);
    const XRInputDevice* device = GetDevice(deviceId);
    if (device == nullptr)
        return;
    // Indexing survives a callback that adds a listener, which could reallocate the vector; the
    // new listener is then called in this same pass.
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->DeviceConnected(*device);
}

void XRInputSubsystemRegistry::DeviceDisconnected(uint64_t deviceId)
{
    const auto it = std::find(m_Connected.begin(), m_Connected.end(), deviceId);
    if (it == m_Connected.end())
        return;
    // Listeners receive the device itself, so its subsystem must still be able to find it at this
    // point. If it can't, the id is removed silently.
    if (const XRInputDevice* device = GetDevice(deviceId))
        for (size_t i = 0; i < m_Listeners.size(); ++i)
            m_Listeners[i]->DeviceDisconnected(*device);
    // Searched again because a callback may have connected another device and invalidated the
    // iterator.
    m_Connected.erase(std::find(m_Connected.begin(), m_Connected.end(), deviceId));
}

void XRInputSubsystemRegistry::Update(int32_t phase)
{
    // Subsystems go before listeners so that listeners see the state of this phase. Removed
    // subsystems leave null slots, which are skipped.
    for (size_t i = 0; i < m_Subsystems.size(); ++i)
        if (m_Subsystems[i] != nullptr)
            m_Subsystems[i]->Update(phase);
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->Update(phase);
}

const XRInputDevice* XRInputSubsystemRegistry::GetDevice(uint64_t deviceId) const
{
    const uint64_t index = deviceId >> 32;
    if (index >= m_Subsystems.size() || m_Subsystems[index] == nullptr)
        return nullptr;
    return m_Subsystems[index]->FindDevice(deviceId);
}

// False can mean that no subsystem holds the slot or that the subsystem refused the command.
bool XRInputSubsystemRegistry::SendDeviceCommand(uint32_t code, uint64_t deviceId, void* buffer, uint32_t size) const
{
    const uint64_t index = deviceId >> 32;
    if (index >= m_Subsystems.size() || m_Subsystems[index] == nullptr)
        return false;
    return m_Subsystems[index]->SendDeviceCommand(code, deviceId, buffer, size);
}

void XRInputSubsystemRegistry::ResetListeners()
{
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->Reset();
}

XRInputSubsystemRegistry& GetXRInputSubsystemRegistry()
{
    static XRInputSubsystemRegistry s_Registry;
    return s_Registry;
}

XRPlayerLoopHooks& GetXRPlayerLoopHooks()
{
    static XRPlayerLoopHooks s_Hooks;
    return s_Hooks;
}

// ---------------------------------------------------------------------------
// The VR input subsystem

namespace
{
constexpr uint32_t kCommandCapabilities = 0x58484330;  // XHC0
constexpr uint32_t kCommandImpulse = 0x58484930;       // XHI0
constexpr uint32_t kCommandChannelState = 0x58485330;  // XHS0
constexpr uint32_t kCommandStop = 0x58485354;          // XHST
constexpr uint32_t kCommandUpload = 0x58485530;        // XHU0
constexpr uint32_t kCommandDevice = 0x58524330;        // XRC0
// Four bytes of channel, four of count, then 1024 data bytes.
constexpr uint32_t kUploadBufferSize = 1032;
constexpr int32_t kMaxUploadBytes = 1024;
}  // namespace

// deviceId must equal the low 32 bits of device.deviceId, because commands find the haptics by
// that half while FindDevice compares all 64 bits. Adding a device reports nothing to the
// registry.
void VRInputSubsystem::AddDevice(int32_t deviceId, const XRInputDevice& device, const HapticCapabilities& capabilities)
{
    m_Devices.push_back({deviceId, device});
    Haptics& h = m_HapticsStore[deviceId];
    h.capabilities = capabilities;
    h.channels.assign(capabilities.numChannels, HapticChannel());
}

const VRInputSubsystem::HapticChannel* VRInputSubsystem::GetChannel(int32_t deviceId, int32_t channel) const
{
    const auto it = m_HapticsStore.find(deviceId);
    if (it == m_HapticsStore.end() || channel < 0 || static_cast<size_t>(channel) >= it->second.channels.size())
        return nullptr;
    return &it->second.channels[static_cast<size_t>(channel)];
}

// Acts only when the registry's enabled flag flips. Both flags start true, so the first flip to
// disabled disconnects the devices and the next one reconnects them. Reports go to the global
// registry, so the subsystem has to be added to that one.
void VRInputSubsystem::Update(int32_t)
{
    XRInputSubsystemRegistry& registry = GetXRInputSubsystemRegistry();
    if (m_Registered == registry.IsEnabled())
        return;
    m_Registered = registry.IsEnabled();
    for (const DeviceEntry& d : m_Devices)
    {
        if (m_Registered)
            registry.DeviceConnected(d.device.deviceId);
        else
            registry.DeviceDisconnected(d.device.deviceId);
    }
}

const XRInputDevice* VRInputSubsystem::FindDevice(uint64_t deviceId)
{
    for (const DeviceEntry& d : m_Devices)
        if (d.device.deviceId == deviceId)
            return &d.device;
    return nullptr;
}

bool VRInputSubsystem::SendDeviceCommand(uint32_t code, uint64_t deviceId, void* buffer, uint32_t size)
{
    const int32_t id = static_cast<int32_t>(deviceId & 0xffffffffu);
    // Handled before the haptics lookup, so it also works for an id with no haptics entry; buffer
    // and size are ignored.
    if (code == kCommandDevice)
        return m_DeviceCallbacks != nullptr && m_DeviceCallbacks->command != nullptr && m_DeviceCallbacks->command(16);
    const auto found = m_HapticsStore.find(id);
    if (found == m_HapticsStore.end())
        return false;
    Haptics& h = found->second;
    auto channelAt = [&h](int32_t channel) -> HapticChannel* {
        if (channel < 0 || static_cast<size_t>(channel) >= h.channels.size())
            return nullptr;
        return &h.channels[static_cast<size_t>(channel)];
    };
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    switch (code)
    {
        case kCommandCapabilities:
            if (size != sizeof(HapticCapabilities) || bytes == nullptr)
                return false;
            std::memcpy(bytes, &h.capabilities, sizeof(HapticCapabilities));
            return true;
        case kCommandImpulse:
        {
            if (size != 12 || bytes == nullptr || (h.capabilities.flags & kSupportsImpulse) == 0)
                return false;
            int32_t channel;
            float amplitude, duration;
            std::memcpy(&channel, bytes, 4);
            std::memcpy(&amplitude, bytes + 4, 4);
            std::memcpy(&duration, bytes + 8, 4);
            HapticChannel* c = channelAt(channel);
            if (c == nullptr || m_Haptics == nullptr)
                return false;
            // A native impulse callback takes precedence. Without one, the impulse is emulated by
            // filling the channel's buffer with a constant level.
            if (m_Haptics->impulse != nullptr)
                return m_Haptics->impulse(id, channel, amplitude, duration);
            uint32_t frequency = 0;
            if (m_Haptics->bufferFrequency == nullptr || !m_Haptics->bufferFrequency(id, frequency))
                return false;
            const double wanted = static_cast<double>(frequency) * static_cast<double>(duration);
            // A negative or NaN product gives zero samples, and the cap bounds the buffer and
            // keeps the casts in range. Frequency 320 and duration 0.5 give 160 samples; amplitude
            // 0.5 becomes level 127.
            const size_t count = wanted > 0.0 ? static_cast<size_t>(std::min(wanted, 1048576.0)) : 0;
            const uint8_t level = static_cast<uint8_t>(std::clamp(amplitude, 0.0f, 1.0f) * 255.0f);
            // The buffer only grows, so bytes past queued may be left over from earlier, longer
            // data.
            if (c->data.size() < count)
                c->data.resize(count);
            std::fill(c->data.begin(), c->data.begin() + static_cast<std::ptrdiff_t>(count), level);
            c->queued = static_cast<int32_t>(count);
            c->readPosition = 0;
            return true;
        }
        case kCommandChannelState:
        {
            if (size != 12 || bytes == nullptr)
                return false;
            int32_t channel;
            std::memcpy(&channel, bytes, 4);
            const HapticChannel* c = channelAt(channel);
            if (c == nullptr)
                return false;
            // This is the largest size the buffer has reached, not the amount queued: after
            // uploads of 100 and then 40 bytes it is 100. The reply overwrites bytes 4 to 11 of
            // the caller's record.
            const int32_t bufferSize = static_cast<int32_t>(c->data.size());
            std::memcpy(bytes + 4, &c->readPosition, 4);
            std::memcpy(bytes + 8, &bufferSize, 4);
            return true;
        }
        case kCommandStop:
            if ((h.capabilities.flags & kSupportsBuffer) != 0)
                for (HapticChannel& c : h.channels)
                    c.queued = c.readPosition = 0;
            if (m_Haptics != nullptr && m_Haptics->stop != nullptr)
                m_Haptics->stop(id);
            return true;
        case kCommandUpload:
        {
            if (size != kUploadBufferSize || bytes == nullptr || (h.capabilities.flags & kSupportsBuffer) == 0)
                return false;
            int32_t channel, count;
            std::memcpy(&channel, bytes, 4);
            std::memcpy(&count, bytes + 4, 4);
            // The bytes follow in a 1032-byte record: a count past 1024 would
            // read beyond it.
            if (count <= 0 || count > kMaxUploadBytes)
                return false;
            HapticChannel* c = channelAt(channel);
            if (c == nullptr)
                return false;
            if (c->data.size() < static_cast<size_t>(count))
                c->data.resize(static_cast<size_t>(count));
            std::memcpy(c->data.data(), bytes + 8, static_cast<size_t>(count));
            // An upload replaces whatever was queued instead of appending to it.
            c->queued = count;
            c->readPosition = 0;
            return true;
        }
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// VR device definitions and their registration interface

namespace
{
core::string LowerAscii(const char* text, size_t length)
{
    core::string out(text, length);
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] >= 'A' && out[i] <= 'Z')
            out[i] = static_cast<char>(out[i] - 'A' + 'a');
    return out;
}

// The bounded length allows a name that fills all 64 bytes without a terminator.
core::string DefinitionName(const VRDeviceDefinition& d)
{
    return LowerAscii(d.deviceName, strnlen(d.deviceName, sizeof(d.deviceName)));
}

// Without build settings the list is empty, and every definition is refused.
std::vector<core::string> BuildEnabledVRDevices()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr ? build->enabledVRDevices : std::vector<core::string>();
}
}  // namespace

VRDeviceDefinitions::VRDeviceDefinitions(std::function<std::vector<core::string>()> enabledNames)
    : m_EnabledNames(enabledNames ? std::move(enabledNames) : std::function<std::vector<core::string>()>(&BuildEnabledVRDevices))
{
}

// The enabled names are fetched anew on each call. A refused definition leaves the list unchanged,
// including an earlier one of the same name.
bool VRDeviceDefinitions::Register(const VRDeviceDefinition& definition)
{
    const core::string name = DefinitionName(definition);
    bool enabled = false;
    for (const core::string& n : m_EnabledNames())
        enabled = enabled || LowerAscii(n.c_str(), n.size()) == name;
    if (!enabled)
        return false;
    const auto earlier = std::find_if(m_Definitions.begin(), m_Definitions.end(),
        [&name](const VRDeviceDefinition& d) { return DefinitionName(d) == name; });
    // A replacement moves to the end of the list rather than taking the old position.
    if (earlier != m_Definitions.end())
        m_Definitions.erase(earlier);
    m_Definitions.push_back(definition);
    return true;
}

VRDeviceDefinitions& GetVRDeviceDefinitions()
{
    static VRDeviceDefinitions s_Definitions;
    return s_Definitions;
}

VRDeviceHooks& GetVRDeviceHooks()
{
    static VRDeviceHooks s_Hooks;
    return s_Hooks;
}

namespace
{
// The table's functions carry no context argument, so the thunks go through the global objects.
// Register's result is dropped: the plug-in isn't told when its definition was refused.
void RegisterDefinitionThunk(const VRDeviceDefinition* definition)
{
    if (definition != nullptr)
        GetVRDeviceDefinitions().Register(*definition);
}

// Hooks are read on each call, so they may be set after the interface was registered; with none
// set the answer is false.
bool AskDeviceThunk(int32_t question)
{
    const VRDeviceHooks& hooks = GetVRDeviceHooks();
    return hooks.ask != nullptr && hooks.ask(question);
}

void PassToDeviceThunk(void* argument)
{
    const VRDeviceHooks& hooks = GetVRDeviceHooks();
    if (hooks.pass != nullptr)
        hooks.pass(argument);
}

// Initialized by position, so the order must follow the struct's members.
VRDeviceRegistrationInterface g_VRDeviceRegistration = {&RegisterDefinitionThunk, &AskDeviceThunk, &PassToDeviceThunk};
}  // namespace

void RegisterVRDeviceRegistrationInterface()
{
    GetPluginInterfaceRegistry().AddInterfaceByHalves(kVRDeviceRegistrationGUIDHigh, kVRDeviceRegistrationGUIDLow, &g_VRDeviceRegistration);
}
