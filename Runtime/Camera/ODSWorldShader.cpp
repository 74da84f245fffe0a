// The shader side of the world-position pass of stereo cube faces: the
// global keyword those faces render with and the pass's shader (the pass
// context and the shaders are only seen from this file's side of the
// texture kinds).
#include <cstdint>

#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

static ShaderKeyword StereoCubemapShaderKeyword()
{
    static const ShaderKeyword s_Keyword = CreateShaderKeyword("STEREO_CUBEMAP_RENDER_ON");
    return s_Keyword;
}

void SetStereoCubemapKeyword(bool enabled)
{
    ShaderKeywordSet& keywords = GetDefaultPassContext().keywords;
    if (enabled)
        keywords.Enable(StereoCubemapShaderKeyword());
    else
        keywords.Disable(StereoCubemapShaderKeyword());
}

bool IsStereoCubemapKeywordEnabled() { return IsStereoCubemapRenderKeywordOn(); }

int32_t FindODSWorldTextureShader()
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-ODSWorldTexture") : nullptr;
    if (shader == nullptr)
    {
        ErrorString("Unable to find ODSWorldTexture shader");
        shader = mapper != nullptr ? mapper->FindShader("Diffuse") : nullptr;
    }
    return shader != nullptr ? shader->GetInstanceID() : 0;
}
