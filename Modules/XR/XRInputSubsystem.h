// The XR runtime's input side: devices an XR input subsystem reports, the
// registry that owns the subsystems and tells its listeners about devices,
// the player-loop hook lists, and the VR input subsystem's device commands.
// No XR plug-in ships with the player; a plug-in (or a test) adds its input
// subsystem with XRInputSubsystemRegistry::AddSubsystem.  Main thread.
#pragma once

#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/CallbackArray.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

// XXH32 of a usage name as feature usage hints carry it.
uint32_t XRUsageHash(const char* usage);

struct XRInputFeatureUsage
{
    core::string content;
    uint32_t id;  // XRUsageHash(content)
};

struct XRInputFeature
{
    enum Type : int32_t
    {
        kButton = 1,
        kAxis1D = 3,
        kAxis2D = 4,
    };
    core::string name;
    int32_t type = 0;
    std::vector<XRInputFeatureUsage> usageHints;
    uint32_t customSize = 0;
    uint32_t stateOffset = 0;  // where its value sits in the state bytes
};

struct XRInputDevice
{
    core::string name;
    core::string manufacturer;
    core::string serialNumber;
    int32_t role = 0;
    uint64_t deviceId = 0;
    std::vector<XRInputFeature> features;
    std::vector<uint8_t> state;

    // The first feature with a usage hint of that name, or -1.
    int FindFeature(const char* usage) const;
    bool ReadButton(int feature, bool& value) const;
    bool ReadAxis1D(int feature, float& value) const;
    bool ReadAxis2D(int feature, float& x, float& y) const;
};

class IXRInputSubsystem
{
public:
    // Phase 0 early in the frame, 1 at frame start.
    virtual void Update(int32_t phase) = 0;
    virtual bool SendDeviceCommand(uint32_t code, uint64_t deviceId, void* buffer, uint32_t size) = 0;
    virtual const XRInputDevice* FindDevice(uint64_t deviceId) = 0;
    virtual ~IXRInputSubsystem() = default;
};

class IXRInputSubsystemListener
{
public:
    virtual ~IXRInputSubsystemListener() = default;
    virtual void Reset() = 0;
    virtual void DeviceConnected(const XRInputDevice& device) = 0;
    virtual void DeviceDisconnected(const XRInputDevice& device) = 0;
    virtual void Update(int32_t phase) = 0;
};

class XRInputSubsystemRegistry
{
public:
    // The index the subsystem's device ids carry in their high 32 bits.
    uint32_t AddSubsystem(IXRInputSubsystem* subsystem);
    void RemoveSubsystem(IXRInputSubsystem* subsystem);

    void AddListener(IXRInputSubsystemListener* listener);
    void RemoveListener(IXRInputSubsystemListener* listener);
    void DeviceConnected(uint64_t deviceId);
    void DeviceDisconnected(uint64_t deviceId);
    void Update(int32_t phase);
    const XRInputDevice* GetDevice(uint64_t deviceId) const;
    bool SendDeviceCommand(uint32_t code, uint64_t deviceId, void* buffer, uint32_t size) const;
    void ResetListeners();

    const std::vector<uint64_t>& GetConnectedDevices() const { return m_Connected; }
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

private:
    std::vector<IXRInputSubsystem*> m_Subsystems;
    std::vector<uint64_t> m_Connected;
    std::vector<IXRInputSubsystemListener*> m_Listeners;
    bool m_Enabled = true;
};

XRInputSubsystemRegistry& GetXRInputSubsystemRegistry();

// The nine hook lists the XR player-loop steps run (see XRPlayerLoopHooks.cpp).
struct XRPlayerLoopHooks
{
    CallbackArray lists[9];  // list n is lists[n - 1]
    CallbackArray1<bool> pause;  // list 8, with the pause flag
    bool syncBeforeFrameStarted = false;
};
XRPlayerLoopHooks& GetXRPlayerLoopHooks();

// A device behind the VR input subsystem and its haptics.
struct VRHapticsCallbacks
{
    bool (*impulse)(int32_t deviceId, int32_t channel, float amplitude, float duration) = nullptr;
    bool (*bufferFrequency)(int32_t deviceId, uint32_t& frequency) = nullptr;
    void (*stop)(int32_t deviceId) = nullptr;
};

struct VRDeviceCallbacks
{
    bool (*command)(int32_t value) = nullptr;
};

class VRInputSubsystem : public IXRInputSubsystem
{
public:
    // Capability record bits read here.
    static constexpr uint32_t kSupportsImpulse = 1;
    static constexpr uint32_t kSupportsBuffer = 2;

    struct HapticCapabilities
    {
        uint32_t numChannels;
        uint32_t flags;  // kSupportsImpulse, kSupportsBuffer
        uint32_t frequencyHz;
        uint32_t maxBufferSize;
        uint32_t optimalBufferSize;
    };
    static_assert(sizeof(HapticCapabilities) == 20, "capability record");

    struct HapticChannel
    {
        std::vector<uint8_t> data;
        int32_t queued = 0;
        int32_t readPosition = 0;
    };

    void AddDevice(int32_t deviceId, const XRInputDevice& device, const HapticCapabilities& capabilities);
    void SetHapticsCallbacks(const VRHapticsCallbacks* callbacks) { m_Haptics = callbacks; }
    void SetDeviceCallbacks(const VRDeviceCallbacks* callbacks) { m_DeviceCallbacks = callbacks; }
    const HapticChannel* GetChannel(int32_t deviceId, int32_t channel) const;

    void Update(int32_t phase) override;
    bool SendDeviceCommand(uint32_t code, uint64_t deviceId, void* buffer, uint32_t size) override;
    const XRInputDevice* FindDevice(uint64_t deviceId) override;

private:
    struct Haptics
    {
        HapticCapabilities capabilities{};
        std::vector<HapticChannel> channels;
    };
    struct DeviceEntry
    {
        int32_t id;
        XRInputDevice device;
    };
    bool m_Registered = true;
    std::vector<DeviceEntry> m_Devices;
    std::map<int32_t, Haptics> m_HapticsStore;
    const VRHapticsCallbacks* m_Haptics = nullptr;
    const VRDeviceCallbacks* m_DeviceCallbacks = nullptr;
};

// A VR plug-in's description of a device it drives; the name comes first.
struct VRDeviceDefinition
{
    char deviceName[64];
    uint8_t rest[856 - 64];
};
static_assert(sizeof(VRDeviceDefinition) == 856, "VR device definition record");

class VRDeviceDefinitions
{
public:
    // Names the build enabled; the build settings' list by default.
    explicit VRDeviceDefinitions(std::function<std::vector<core::string>()> enabledNames = {});
    // Kept when its name matches an enabled name ignoring ASCII case; an
    // earlier definition of that name is replaced.
    bool Register(const VRDeviceDefinition& definition);
    const std::vector<VRDeviceDefinition>& Get() const { return m_Definitions; }

private:
    std::function<std::vector<core::string>()> m_EnabledNames;
    std::vector<VRDeviceDefinition> m_Definitions;
};

// The interface VR plug-ins find in the plug-in interface registry.
struct VRDeviceRegistrationInterface
{
    void (*RegisterDeviceDefinition)(const VRDeviceDefinition* definition);
    bool (*AskDevice)(int32_t question);
    void (*PassToDevice)(void* argument);
};
constexpr uint64_t kVRDeviceRegistrationGUIDHigh = 0x3c1feeff22f14e65ull;
constexpr uint64_t kVRDeviceRegistrationGUIDLow = 0x80ccba4f19682df3ull;
// Files the interface under its identifier (once).
void RegisterVRDeviceRegistrationInterface();
VRDeviceDefinitions& GetVRDeviceDefinitions();

// The VR device the registration interface questions; none in this player.
struct VRDeviceHooks
{
    bool (*ask)(int32_t question) = nullptr;
    void (*pass)(void* argument) = nullptr;
};
VRDeviceHooks& GetVRDeviceHooks();
