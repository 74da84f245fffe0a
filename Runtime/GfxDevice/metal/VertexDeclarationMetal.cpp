#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"

#include "Runtime/Memory/MemoryMacros.h"

// Declarations are graphics-device memory: they live as long as the device's
// cache and are counted with the rest of the device's objects.
VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelsInfo& key)
{
    return ZERUZ_NEW(VertexDeclarationMetal, kMemGfxDevice, key);
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    ZERUZ_DELETE(static_cast<VertexDeclarationMetal*>(declaration), kMemGfxDevice);
}
