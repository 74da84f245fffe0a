#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace ZeruzEngine
{
namespace
{
typedef int32_t PropertyToIDFn(System::String*);
}  // namespace

int32_t Shader::PropertyToID(Ref<System::String> name)
{
    return ZERUZ_INTERNAL_CALL(PropertyToIDFn, "ZeruzEngine.Shader::PropertyToID(System.String)")(name.Get());
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::Shader)
