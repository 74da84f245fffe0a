/*
 * Builds the script mapper, error shader, text shader and font material that text drawing needs,
 * and takes them down again. Each object goes into the caller's owned list as soon as it exists,
 * so after a failure the list still holds what was made and can be handed to the destroy function.
 * Creation order matters, since teardown walks the list backwards and so destroys the material
 * before the shader it uses.
 */
#include "tests/Modules/TextRendering/FontShaderSupport.h"


#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"

namespace
{
Shader* PackFontTestShader(const char* name, std::vector<Object*>& owned, std::string& error)
{
    Shader* shader = ReadPackedGlesShader(DataShaderPath(name), error);
    if (shader == nullptr)
        return nullptr;
    owned.push_back(shader);
    return shader;
}
} // namespace

bool MakeFontShaderObjects(int32_t textureID, float r, float g, float b, FontShaderObjects& out, std::string& error)
{
    SetGlobalMaximumShaderLOD(2147483647);
    ScriptMapper* mapper =
        static_cast<ScriptMapper*>(Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(kScriptMapper, mapper);
    out.owned.push_back(mapper);
    Shader* errorShader = PackFontTestShader("Internal-ErrorShader.shader", out.owned, error);
    if (errorShader == nullptr)
        return false;
    // The default is global state that points into a shader owned by the list, so it has to be
    // cleared before that shader is destroyed.
    Shader::SetDefaultRuntimeShader(errorShader->GetShaderFormShader());
    Shader* text = PackFontTestShader("Font.shader", out.owned, error);
    if (text == nullptr)
        return false;
    Material* m = Material::CreateMaterial(text, 0);
    m->SetTexture(FastPropertyName("_MainTex"), textureID);
    m->SetColor(FastPropertyName("_Color"), ColorRGBAf{r, g, b, 1});
    out.owned.push_back(m);
    out.material = m->GetInstanceID();
    return true;
}

void DestroyFontShaderObjects(FontShaderObjects& objects)
{
    Shader::SetDefaultRuntimeShader(nullptr);
    // The decrement sits in the test, so three objects are visited as 2, 1, 0 and an empty list
    // ends the loop at once without wrapping the unsigned index.
    for (size_t i = objects.owned.size(); i-- > 0;)
    {
        // The context must drop its pointer while the mapper is still alive, and the type can only
        // be asked before the object is destroyed.
        if (objects.owned[i]->Is<ScriptMapper>())
            SetManagerPtrInContext(kScriptMapper, nullptr);
        DestroySingleObject(objects.owned[i]);
    }
    objects = FontShaderObjects();
}
