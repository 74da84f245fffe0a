// The Metal plug-in interface: ten functions reading the real device's
// state at the moment a plug-in calls them, on the thread that owns it.
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"

#include "Runtime/GfxDevice/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "platform/metal/Metal.h"

namespace
{
GfxDeviceMetal* PluginMetalDevice()
{
    // The device is looked up on every call and never kept, so the functions below return null, or
    // do nothing, while there is none.
    return GetMetalDeviceObject();
}

MetalFrameworkBundle* PluginMetalBundle()
{
    const MetalPlatformHooks& hooks = GetMetalPlatformHooks();
    return hooks.frameworkBundle != nullptr ? hooks.frameworkBundle() : nullptr;
}

MTLDevice* PluginMetalDeviceObject()
{
    // Retain and autorelease balance each other: the object stays alive until the surrounding pool
    // drains, and the plug-in must retain it to keep it longer.
    return MTLAutorelease(MTLRetain(GetMetalMTLDevice()));
}

MTLCommandBuffer* PluginCurrentCommandBuffer()
{
    GfxDeviceMetal* device = PluginMetalDevice();
    // This is the buffer being recorded at the time of the call. A commit replaces it, so a
    // plug-in should ask again instead of storing it.
    return device != nullptr ? MTLAutorelease(MTLRetain(device->GetCommandContext().GetCommandBuffer())) : nullptr;
}

MTLRenderCommandEncoder* PluginCurrentCommandEncoder()
{
    GfxDeviceMetal* device = PluginMetalDevice();
    // The encoder belongs to the pass that is open now and cannot be used once that pass has
    // ended.
    return device != nullptr ? MTLAutorelease(MTLRetain(device->GetCommandContext().GetRenderEncoder())) : nullptr;
}

void PluginEndCurrentCommandEncoder()
{
    if (GfxDeviceMetal* device = PluginMetalDevice())
        device->MetalEndPendingBlits(false);
}

MTLRenderPassDescriptor* PluginCurrentRenderPassDescriptor()
{
    GfxDeviceMetal* device = PluginMetalDevice();
    // The descriptor is the context's own and const, so the plug-in gets a copy that it can change
    // without touching the running pass.
    const MTLRenderPassDescriptor* current = device != nullptr ? device->GetCommandContext().GetPassDescriptor() : nullptr;
    if (current == nullptr)
        return nullptr;
    MTLRenderPassDescriptor* copy = new MTLRenderPassDescriptor();
    // Only the attachments are copied; the other settings of the new descriptor keep their
    // defaults.
    for (int i = 0; i < kMTLMaxColorAttachments; ++i)
        copy->colorAttachments[i] = current->colorAttachments[i];
    copy->depthAttachment = current->depthAttachment;
    copy->stencilAttachment = current->stencilAttachment;
    return copy;
}

// With the render thread the engine holds the client's wrapper of a
// surface; the real device's record sits behind it.
RenderSurfaceBase* PluginRenderSurfaceFromRenderBuffer(void* renderBuffer)
{
    // If the main device is also the real one there is no client wrapper, and the pointer already
    // is the real surface. Casting it to a ClientRenderSurface would then read a field that is not
    // there.
    RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(renderBuffer);
    GfxDevice* main = PeekGfxDevice();
    if (surface == nullptr || main == nullptr || main == PeekRealGfxDevice())
        return surface;
    return static_cast<ClientRenderSurface*>(surface)->real;
}

RenderSurfaceMetal* PluginColorSurfaceWithDrawable(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    // A colour surface may still be waiting for its drawable. It has to be taken before a texture
    // is read from the surface, or the plug-in would get the texture the drawable is about to
    // replace.
    if (s != nullptr && s->colorSurface != 0)
        if (GfxDeviceMetal* device = PluginMetalDevice())
            device->MetalTakePendingDrawable(*s);
    return s;
}

MTLTexture* PluginTextureFromRenderSurface(RenderSurfaceBase* surface)
{
    // The drawable may end up in this texture or in the resolve texture, so both getters take it
    // first.
    RenderSurfaceMetal* s = PluginColorSurfaceWithDrawable(surface);
    return s != nullptr ? MTLAutorelease(MTLRetain(s->texture)) : nullptr;
}

MTLTexture* PluginResolvedTextureFromRenderSurface(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* s = PluginColorSurfaceWithDrawable(surface);
    // On other surfaces the same field holds the stencil texture, so those answer null here and
    // colour surfaces answer null in the stencil getter.
    return s != nullptr && s->colorSurface != 0 ? MTLAutorelease(MTLRetain(s->resolvedOrStencilTexture)) : nullptr;
}

MTLTexture* PluginStencilTextureFromRenderSurface(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    return s != nullptr && s->colorSurface == 0 ? MTLAutorelease(MTLRetain(s->resolvedOrStencilTexture)) : nullptr;
}
}  // namespace

GraphicsMetalInterface& GetGraphicsMetalInterface()
{
    // The entries are positional and must follow the order of the struct's members. The table is
    // static because the registry is given its address, which has to stay valid after
    // registration.
    static GraphicsMetalInterface s_Interface = {&PluginMetalBundle,
                                                 &PluginMetalDeviceObject,
                                                 &PluginCurrentCommandBuffer,
                                                 &PluginCurrentCommandEncoder,
                                                 &PluginEndCurrentCommandEncoder,
                                                 &PluginCurrentRenderPassDescriptor,
                                                 &PluginRenderSurfaceFromRenderBuffer,
                                                 &PluginTextureFromRenderSurface,
                                                 &PluginResolvedTextureFromRenderSurface,
                                                 &PluginStencilTextureFromRenderSurface};
    return s_Interface;
}

void RegisterGraphicsMetalInterface(void*)
{
    PluginInterfaces& registry = GetPluginInterfaceRegistry();
    // Both identifiers lead to the same table, so any change to its layout reaches plug-ins asking
    // for either one.
    registry.AddInterfaceByHalves(kGraphicsMetalInterfaceGUIDHigh, kGraphicsMetalInterfaceGUIDLow, &GetGraphicsMetalInterface());
    registry.AddInterfaceByHalves(kGraphicsMetalInterfaceV2GUIDHigh, kGraphicsMetalInterfaceV2GUIDLow, &GetGraphicsMetalInterface());
}

ZERUZ_STATIC_INITIALIZER(s_GraphicsMetalInterface, RegisterGraphicsMetalInterface, nullptr, 0, nullptr);

// Defined here so that every binary with the device links the registration.
void* GfxDeviceMetal::GetNativeDeviceHandle()
{
    // Unlike the interface's device function, this hands out the pointer without retaining it.
    return GetMetalMTLDevice();
}
