// The GLES device made the way the shell makes it, on a real ES 3 context of
// Mesa's software rasteriser: the context, the platform and shell hooks that
// hand it to device creation, the device installed as the current one with
// its built-in value store active, materials and kernels binding their
// textures' device names, and the graphics capabilities, the store and the
// texture queries before it put back when it goes (a case that makes
// textures still registers their classes before the object model starts).
// One at a time: the hooks are plain functions reading the one context this
// holds.
#pragma once
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "platform/gl/EAGLContext.h"

#include <cstdint>
#include <memory>
#include <vector>

// Which image of a texture a read takes: a cube face (0..5, +x first) or an
// array layer, and the mip level.
struct MesaTextureImage
{
    int cubeFace = -1;
    int layer = -1;
    int mip = 0;
};

// How Create makes the device: `jobWorkers` > 0 makes the job queue first
// (and Destroy removes it last); `recordCreation` creates the device while
// the GL call recorder records, so that its entry points can be recorded
// later; `currentOnly` installs it as the current device only, leaving the
// real one alone, and puts the current device before it back on Destroy;
// `level` is the GLES level the shell asks for: 2 (ES 3.0, the player's),
// 3 (ES 3.1, with compute) or 4 (ES 3.1 with the extension pack).
struct MesaGfxDeviceOptions
{
    int jobWorkers = 0;
    bool recordCreation = false;
    bool currentOnly = false;
    int level = 2;
};

class MesaGfxDevice
{
public:
    // The renderer type device creation is asked for: ES 3.
    static constexpr int kRenderer = 11;

    MesaGfxDevice() = default;
    MesaGfxDevice(const MesaGfxDevice&) = delete;
    MesaGfxDevice& operator=(const MesaGfxDevice&) = delete;
    ~MesaGfxDevice() { Destroy(); }

    // Adds a fatal test failure when EGL or the device is missing; call it
    // inside ASSERT_NO_FATAL_FAILURE.
    void Create(MesaGfxDeviceOptions options = {});
    // Undoes whatever Create did, also after it stopped half way.
    void Destroy();

    GfxDeviceGLES* Device() const { return m_Device; }
    GlesFunctionTable& GL() const { return m_Device->GetFunctionTable(); }

    // Shaped for SetRealGfxDeviceRendererQuery while shaders are read.
    static int Renderer() { return kRenderer; }

    using TextureImage = MesaTextureImage;
    // A width x height image of a device texture (RGBA8, rows bottom up),
    // read through a framebuffer made for the read; the device's cached
    // state is dropped after, as the framebuffer binding changed under it.
    std::vector<uint8_t> ReadTexture(TextureID texture, int width, int height, TextureImage image = {});

private:
    GfxDeviceGLES* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
    GfxDevice* m_Previous = nullptr;
    BuiltinValueStore* m_PreviousStore = nullptr;
    MaterialTextureQuery m_PreviousMaterialTextures = nullptr;
    ComputeTextureQuery m_PreviousComputeTextures = nullptr;
    bool m_CurrentOnly = false;
    bool m_Created = false;
    bool m_JobQueue = false;
};
