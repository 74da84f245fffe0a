/*
 * Creates and frees the back end's vertex declarations and, for a draw, turns a channel layout and
 * its streams into GL attribute pointers. SetupVertexAttributes keeps no state: each call rebuilds
 * the bindings from its arguments.
 */
#include "Runtime/GfxDevice/opengles/GlesVertexDeclarations.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesBuffers.h"
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

// Declarations are graphics-device memory: they live as long as the device's
// cache and are counted with the rest of the device's objects.
VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsInfo& layout)
{
    return ZERUZ_NEW(VertexDeclarationGLES, kMemGfxDevice, layout);
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // The label has to match the one given at creation, and the cast restores the type that was
    // allocated.
    ZERUZ_DELETE(static_cast<VertexDeclarationGLES*>(declaration), kMemGfxDevice);
}

void SetupVertexAttributes(GlesFunctionTable& gl, GfxDevice& device, uint32_t channelMask,
                           const VertexChannelsInfo& layout, const VertexStreamSource* streams, int streamCount,
                           uint32_t firstVertex, uint32_t defaultVertexCount)
{
    const int limit = gl.Caps().gles.maxVertexAttribs;
    uint32_t bound = 0;
    int attribute = 0;
    for (int channel = 0; channel < kVertexChannelCount && (1u << channel) <= channelMask; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        // The number is used up before the checks below, so a channel without data still holds its
        // place. Mask 0b1011 gives channels 0, 1 and 3 the attributes 0, 1 and 2.
        const int j = attribute++;
        const ChannelInfo& info = layout.channels[channel];
        if (!info.IsValid() || info.stream > streamCount)
            continue;
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
        if (info.stream == streamCount)
        {
            if (defaultVertexCount == 0)
                continue;
            buffer = device.GetDefaultVertexBuffer(0, static_cast<int>(defaultVertexCount), &stride);
        }
        else
        {
            buffer = streams[info.stream].buffer;
            stride = streams[info.stream].stride;
        }
        const auto* glesBuffer = static_cast<const BufferGLES*>(buffer);
        if (glesBuffer == nullptr || glesBuffer->data == nullptr)
            continue;
        if (j >= limit)
        {
            PrintConsole("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", j, limit);
            continue;
        }
        // With offset 12, stride 32 and first vertex 10 the pointer starts at byte 332.
        SetGlVertexAttrib(gl, j, glesBuffer->data->name, info.format, info.dimension & 0x0F, static_cast<int>(stride),
                          info.offset + static_cast<uint64_t>(firstVertex) * stride);
        bound |= 1u << j;
    }
    // Attribute 0 is left as it is. The cap of 32 keeps the shift within the width of the bound
    // mask.
    for (int j = 1; j < limit && j < 32; ++j)
        if ((bound & (1u << j)) == 0)
            DisableGlVertexAttrib(gl, j);
}
