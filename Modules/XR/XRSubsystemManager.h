// The XR plug-in bookkeeping: libraries, subsystem descriptors, providers
// and running instances.  No XR plug-in ships with the player, so every list
// stays empty; a plug-in attached later fills them.
#pragma once

#include "Runtime/Strings/String.h"

#include <memory>
#include <vector>

struct XRLibrary
{
    void* handle = nullptr;
    void* entry = nullptr;
    virtual ~XRLibrary()
    {
        handle = nullptr;
        entry = nullptr;
    }
};

struct XRLoadedLibrary
{
    core::string name, path, provider, version;
    XRLibrary library;
};

struct XRSubsystemDescriptor
{
    virtual ~XRSubsystemDescriptor() = default;
};

struct XRSubsystemProvider
{
    virtual ~XRSubsystemProvider() = default;
};

struct XRSubsystemInstance
{
    virtual ~XRSubsystemInstance() = default;
    virtual void Shutdown() = 0;
    XRSubsystemDescriptor* descriptor = nullptr;
};

class XRSubsystemManager
{
public:
    virtual ~XRSubsystemManager();
    std::vector<std::unique_ptr<XRLoadedLibrary>> libraries;
    std::vector<std::unique_ptr<XRSubsystemDescriptor>> descriptors;
    std::vector<std::unique_ptr<XRSubsystemProvider>> providers;
    std::vector<std::unique_ptr<XRSubsystemInstance>> instances;
};

// What the engine keeps of the current VR device; nothing in this player.
struct IVRDeviceShim
{
    virtual ~IVRDeviceShim() = default;
    void* device = nullptr;
    void* display = nullptr;
    void* input = nullptr;
    void* callbacks = nullptr;
    void* userData = nullptr;
};
