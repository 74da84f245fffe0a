#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace ZeruzEngine
{
namespace
{
typedef int32_t PropertyToIDFn(System::String*);
typedef void* FindFn(System::String*);
typedef int32_t IsSupportedFn(void*);
}  // namespace

int32_t Shader::PropertyToID(Ref<System::String> name)
{
    return ZERUZ_INTERNAL_CALL(PropertyToIDFn, "ZeruzEngine.Shader::PropertyToID(System.String)")(name.Get());
}

Ref<Shader> Shader::Find(Ref<System::String> name)
{
    void* found = ZERUZ_INTERNAL_CALL(FindFn, "ZeruzEngine.Shader::Find(System.String)")(name.Get());
    return static_cast<Shader*>(static_cast<System::Object*>(found));
}

bool Shader::get_isSupported()
{
    return ZERUZ_INTERNAL_CALL(IsSupportedFn, "ZeruzEngine.Shader::get_isSupported()")(this) != 0;
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Shader)
