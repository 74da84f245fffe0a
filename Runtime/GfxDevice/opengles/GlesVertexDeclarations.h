// Vertex declarations of the GLES back end: a declaration is a copy of the
// channel layout; the attribute pointers are set per draw from the layout,
// the bound streams and the program's channel mask.
#pragma once
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"

class GfxDevice;

class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelsInfo& layout) : VertexDeclaration(layout), channels(layout) {}
    ~VertexDeclarationGLES() override {}

    VertexChannelsInfo channels;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// Points attribute j (counting the mask's channels in order) at its
// channel's stream.  A channel naming the stream just past the last reads
// the device's default stream, sized for `defaultVertexCount` vertices
// (none when 0).  Attributes 1 and up not bound here are disabled.
void SetupVertexAttributes(GlesFunctionTable& gl, GfxDevice& device, uint32_t channelMask,
                           const VertexChannelsInfo& layout, const VertexStreamSource* streams, int streamCount,
                           uint32_t firstVertex, uint32_t defaultVertexCount);
