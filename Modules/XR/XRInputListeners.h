// The three listeners that turn XR input devices into the other input
// paths: legacy buttons and axes, back-end devices with an "XRInputV1"
// description, and tracked nodes reported to managed code.
#pragma once

#include "Modules/InputSystem/InputSystemBackend.h"
#include "Modules/XR/XRInputSubsystem.h"

#include <functional>
#include <memory>
#include <vector>

class XRInputManager : public IXRInputSubsystemListener
{
public:
    explicit XRInputManager(XRInputSubsystemRegistry& registry = GetXRInputSubsystemRegistry());
    ~XRInputManager() override;
    void Reset() override;
    void DeviceConnected(const XRInputDevice& device) override;
    void DeviceDisconnected(const XRInputDevice& device) override;
    void Update(int32_t phase) override;

    struct Mapping
    {
        int32_t feature;
        int32_t type;
        int32_t index;
        int32_t second;  // -1: none
        bool invertSecond;
    };
    // The mappings of a device, empty when it has none.
    std::vector<Mapping> MappingsOf(uint64_t deviceId) const;

private:
    struct Entry
    {
        uint64_t deviceId;
        XRInputDevice device;
        std::vector<Mapping> mappings;
    };
    XRInputSubsystemRegistry& m_Registry;
    std::vector<Entry> m_Entries;
    uint8_t m_Buttons[2][20];
    int m_Current = 0;
};

// One XR device mirrored as a back-end device.
class XRToISXDevice : public InputDeviceCallbacks
{
public:
    XRToISXDevice(const XRInputDevice& device, XRInputSubsystemRegistry& registry);
    ~XRToISXDevice() override;
    int64_t IOCTL(int32_t code, void* buffer, int32_t size) override;

    // Queues the state when it changed since the last one queued.
    void UpdateState(const XRInputDevice& current);
    uint32_t BackendId() const { return m_BackendId; }
    uint64_t XRDeviceId() const { return m_XRDeviceId; }
    const core::string& Serial() const { return m_Serial; }
    // The "XRInputV1" description the device registered with.
    static core::string Describe(const XRInputDevice& device);

private:
    void QueueState();
    uint32_t m_BackendId = 0;
    uint64_t m_XRDeviceId;
    XRInputDevice m_Device;
    std::vector<uint8_t> m_Event;
    core::string m_Serial;
    XRInputSubsystemRegistry& m_Registry;
};

class XRInputToISX : public IXRInputSubsystemListener
{
public:
    // Mirrors devices only while the query answers true (the player
    // setting for native input back ends by default).
    explicit XRInputToISX(XRInputSubsystemRegistry& registry = GetXRInputSubsystemRegistry(), std::function<bool()> enabled = {});
    ~XRInputToISX() override;
    void Reset() override {}
    void DeviceConnected(const XRInputDevice& device) override;
    void DeviceDisconnected(const XRInputDevice& device) override;
    void Update(int32_t phase) override;
    const std::vector<std::unique_ptr<XRToISXDevice>>& Devices() const { return m_Devices; }

private:
    XRInputSubsystemRegistry& m_Registry;
    std::function<bool()> m_Enabled;
    std::vector<std::unique_ptr<XRToISXDevice>> m_Devices;
};

class XRInputTracking : public IXRInputSubsystemListener
{
public:
    struct Event
    {
        int32_t type;  // 0 added, 1 removed, 2 tracking acquired, 3 tracking lost
        int32_t nodeType;
        uint64_t uniqueId;
        bool tracked;
    };
    // Events go to the managed InputTracking class unless a receiver is
    // given.
    explicit XRInputTracking(XRInputSubsystemRegistry& registry = GetXRInputSubsystemRegistry(),
                             std::function<void(const Event&)> receiver = {});
    ~XRInputTracking() override;
    void Reset() override {}
    void DeviceConnected(const XRInputDevice& device) override;
    void DeviceDisconnected(const XRInputDevice& device) override;
    void Update(int32_t phase) override;

    struct Node
    {
        core::string name;
        int32_t nodeType;
        uint64_t uniqueId;
        int32_t features[8];  // position .. angular acceleration, "TrackingState", "IsTracked"
        bool tracked;
    };
    const std::vector<Node>& Nodes() const { return m_Nodes; }

private:
    void Deliver();
    XRInputSubsystemRegistry& m_Registry;
    std::function<void(const Event&)> m_Receiver;
    std::vector<Node> m_Nodes;
    std::vector<Event> m_Pending;
};
