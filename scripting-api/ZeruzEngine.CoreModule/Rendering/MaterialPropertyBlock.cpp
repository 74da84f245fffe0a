#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"

namespace ZeruzEngine
{
namespace
{
typedef void* CreateBlockFn();
typedef void DestroyBlockFn(void*);
}  // namespace

void* MaterialPropertyBlock::CreateImpl()
{
    return ZERUZ_INTERNAL_CALL(CreateBlockFn, "ZeruzEngine.MaterialPropertyBlock::CreateImpl()")();
}

void MaterialPropertyBlock::DestroyImpl(void* ptr)
{
    ZERUZ_INTERNAL_CALL(DestroyBlockFn, "ZeruzEngine.MaterialPropertyBlock::DestroyImpl(System.IntPtr)")(ptr);
}

MaterialPropertyBlock::~MaterialPropertyBlock()
{
    // The engine ignores zero (a block whose constructor never ran); a
    // finaliser has no caller to raise to.
    void* ptr = m_Ptr;
    m_Ptr = nullptr;
    try
    {
        DestroyImpl(ptr);
    }
    catch (...)
    {
    }
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::MaterialPropertyBlock)
