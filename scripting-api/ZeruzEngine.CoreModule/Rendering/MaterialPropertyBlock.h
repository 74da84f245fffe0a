// A block of shader property values a renderer draws with on top of its
// materials; the engine keeps the values in a shared property sheet.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine
{
struct MaterialPropertyBlock : System::Object
{
    void* m_Ptr;

    void Ctor() { m_Ptr = CreateImpl(); }
    ~MaterialPropertyBlock() override;  // the finaliser

    static void* CreateImpl();
    static void DestroyImpl(void* ptr);

    ZERUZ_CLASS(MaterialPropertyBlock, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine", "MaterialPropertyBlock")
    {
        b.Field("m_Ptr", &MaterialPropertyBlock::m_Ptr, rt::kFieldPrivate).Ctor<&MaterialPropertyBlock::Ctor>().Finalizer();
    }
};
}  // namespace ZeruzEngine
