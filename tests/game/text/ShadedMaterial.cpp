// A material over the game's menu text shader, packed from its description
// as the data builder packs it, so that its properties (the font texture
// among them) are kept; made where the engine's material header does not
// meet the scripting headers.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/shaderpacker/ShaderPacker.h"

#include <string>
#include <vector>

namespace glyphtest
{
Object* NewShadedMaterial()
{
    static Shader* s_Shader = [] {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!PackShaderFile(std::string(ZERUZ_TEST_SOURCE_DIR) + "/data/shaders/MenuText.shader", bytes, error))
            return static_cast<Shader*>(nullptr);
        Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        ReadObjectFromVector(*shader, bytes);
        shader->AwakeFromLoadThreaded();
        shader->AwakeFromLoad(0);
        return shader;
    }();
    return s_Shader != nullptr ? Material::CreateMaterial(s_Shader, 0) : nullptr;
}
}  // namespace glyphtest
