#include "Runtime/GfxDevice/metal/VertexDeclarationMetal.h"

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelsInfo& key)
{
    return new VertexDeclarationMetal(key);
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    delete static_cast<VertexDeclarationMetal*>(declaration);
}
