// The table through which native plug-ins reach the running Metal device's
// objects, registered under two identifiers in the plug-in interface
// registry at start-up.
#pragma once
#include <cstdint>

class MetalFrameworkBundle;
struct MTLDevice;
class MTLCommandBuffer;
class MTLRenderCommandEncoder;
class MTLRenderPassDescriptor;
class MTLTexture;
struct RenderSurfaceBase;

constexpr uint64_t kGraphicsMetalInterfaceGUIDHigh = 0x992C8EAEA95811E5ull;
constexpr uint64_t kGraphicsMetalInterfaceGUIDLow = 0x9A62C4B5B9876117ull;
constexpr uint64_t kGraphicsMetalInterfaceV2GUIDHigh = 0x29F8F3D03833465Eull;
constexpr uint64_t kGraphicsMetalInterfaceV2GUIDLow = 0x92138551C15D823Dull;

// The functions in the order plug-ins index them.  Objects are handed out
// autoreleased, but the render-pass descriptor, which the caller owns.
struct GraphicsMetalInterface
{
    MetalFrameworkBundle* (*MetalBundle)();
    MTLDevice* (*MetalDevice)();
    MTLCommandBuffer* (*CurrentCommandBuffer)();
    MTLRenderCommandEncoder* (*CurrentCommandEncoder)();
    void (*EndCurrentCommandEncoder)();
    MTLRenderPassDescriptor* (*CurrentRenderPassDescriptor)();
    RenderSurfaceBase* (*RenderSurfaceFromRenderBuffer)(void* renderBuffer);
    MTLTexture* (*TextureFromRenderSurface)(RenderSurfaceBase* surface);
    MTLTexture* (*AAResolvedTextureFromRenderSurface)(RenderSurfaceBase* surface);
    MTLTexture* (*StencilTextureFromRenderSurface)(RenderSurfaceBase* surface);
};

GraphicsMetalInterface& GetGraphicsMetalInterface();
// Registers the table under both identifiers; the static initialiser of the
// Metal module runs it.
void RegisterGraphicsMetalInterface(void* userData = nullptr);
