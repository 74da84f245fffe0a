// The Metal device made the way the shell makes it, over the Metal stand-in
// executing its command buffers on its own GLES context on Mesa: the
// MTLDevice and the hook that hands it to device creation, the device
// installed as the current and real one with its built-in value store
// active, and the graphics capabilities and the store before it put back
// when it goes.  One at a time, like MesaGfxDevice beside it.
#pragma once
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <cstdint>
#include <string>
#include <vector>

class GfxDeviceMetal;
struct BuiltinValueStore;
struct RenderSurfaceBase;
class Shader;
struct MTLDevice;

class MetalStandInGfxDevice
{
public:
    // The renderer type shaders are read for.
    static constexpr int kRenderer = 16;

    MetalStandInGfxDevice() = default;
    MetalStandInGfxDevice(const MetalStandInGfxDevice&) = delete;
    MetalStandInGfxDevice& operator=(const MetalStandInGfxDevice&) = delete;
    ~MetalStandInGfxDevice() { Destroy(); }

    // `jobWorkers` > 0 makes the job queue first (Destroy removes it last).
    // Adds a fatal test failure when the device is missing; call it inside
    // ASSERT_NO_FATAL_FAILURE.
    void Create(int jobWorkers = 0);
    void Destroy();

    GfxDeviceMetal* Device() const { return m_Device; }
    // The compute pipelines' threadgroup limit of the next Create.
    uint64_t maxThreadsPerThreadgroup = 512;
    MTLDevice* MTL() const { return m_MTLDevice; }

    // Ends the open pass, commits and waits for the GPU, so that reads see
    // every draw so far.
    void Finish();
    // A colour surface's pixels, RGBA8, top row first (as Metal stores
    // them); empty when the surface has no texture.
    std::vector<uint8_t> ReadSurface(RenderSurfaceBase* surface, int& width, int& height);

private:
    GfxDeviceMetal* m_Device = nullptr;
    MTLDevice* m_MTLDevice = nullptr;
    GraphicsCaps m_SavedCaps;
    BuiltinValueStore* m_PreviousStore = nullptr;
    bool m_Created = false;
    bool m_JobQueue = false;
};

// The description at `path` packed and read back for the Metal renderer,
// awake; nullptr with the packer's reason when it does not pack.
Shader* ReadPackedMetalShader(const std::string& path, std::string& error);
Shader* PackMetalTestShader(const std::string& path);
