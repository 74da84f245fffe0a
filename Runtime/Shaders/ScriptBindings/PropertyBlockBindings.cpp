// The property block's life-time internal calls: the managed block owns one
// reference to a property sheet; renderers holding the block take their own.
#include <cstdint>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
void* MaterialPropertyBlock_CreateImpl()
{
    // The sheet starts with a reference count of 1: the managed block's.
    return ZERUZ_NEW(ShaderPropertySheet, kMemRenderer, kMemRenderer);
}

void MaterialPropertyBlock_DestroyImpl(void* block)
{
    // Zero is a block whose constructor never ran.
    if (block != nullptr)
        static_cast<ShaderPropertySheet*>(block)->Release();
}
}  // namespace

ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MaterialPropertyBlock::CreateImpl", MaterialPropertyBlock_CreateImpl)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.MaterialPropertyBlock::DestroyImpl", MaterialPropertyBlock_DestroyImpl)
