// An engine material over the game's menu text shader, packed from its
// description as the data builder packs it, for the benchmarks (a game
// material always has a shader; one without would look for the default
// shader on every property it is given).  Made apart from the script
// headers, whose names clash with the engine's material header.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/shaderpacker/ShaderPacker.h"

#include <cstdio>
#include <string>
#include <vector>

namespace gamebench
{
Object* NewBenchMaterial()
{
    std::vector<uint8_t> bytes;
    std::string error;
    Shader* shader = nullptr;
    if (PackShaderFile(std::string(ZERUZ_BENCH_SOURCE_DIR) + "/data/shaders/MenuText.shader", bytes, error))
    {
        shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        ReadObjectFromVector(*shader, bytes);
        shader->AwakeFromLoadThreaded();
        shader->AwakeFromLoad(0);
    }
    if (shader == nullptr || shader->GetShaderFormShader() == nullptr)
        std::fprintf(stderr, "the menu text shader did not load: %s\n", error.c_str());
    return Material::CreateMaterial(shader, 0);
}
}  // namespace gamebench
