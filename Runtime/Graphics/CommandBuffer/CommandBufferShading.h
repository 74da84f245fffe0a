// The material, keyword and property-sheet work of command buffers and
// blits, behind functions: the sheet headers and the texture headers name
// their texture kinds alike, so no file includes both.
#pragma once
#include <cstdint>

class Material;
class Shader;
class ShaderKeywordSet;
class ShaderPropertySheet;
class SharedMaterialData;
struct PassApplyContext;

Material* CommandMaterialOf(int32_t instanceID);
int CommandMaterialPassCount(Material& material);
// The vertex channels the pass needs, or -1 when it cannot be used.
int CommandMaterialSetPass(Material& material, int pass, PassApplyContext& context, const Shader* shader);
Shader* CommandMaterialShader(const Material& material);
const char* CommandMaterialName(const Material& material);
bool CommandMaterialHasProperty(Material& material, const char* name);
bool CommandMaterialEnablesInstancing(const Material& material);
// Rebuilt when stale; one reference taken.
SharedMaterialData* CommandMaterialAcquireData(Material& material);
void CommandMaterialReleaseData(SharedMaterialData* data);
const SharedMaterialData* CommandMaterialCurrentData(const Material& material);

// The material's keywords OR-ed into the context's for the scope's life.
class CommandKeywordScope
{
public:
    CommandKeywordScope(PassApplyContext& context, const SharedMaterialData* data);
    ~CommandKeywordScope();
    CommandKeywordScope(const CommandKeywordScope&) = delete;
    CommandKeywordScope& operator=(const CommandKeywordScope&) = delete;

private:
    PassApplyContext& m_Context;
    uint64_t m_Saved[4];
};
void CommandSetKeyword(PassApplyContext& context, int keyword, bool enable);
bool CommandIsKeywordEnabled(const PassApplyContext& context, int keyword);
PassApplyContext& CommandDefaultContext();

// The sheet global values go to: the context's own, else the process-wide
// one.
ShaderPropertySheet& CommandGlobalsOf(PassApplyContext& context);
void CommandSheetSetFloat(ShaderPropertySheet& sheet, int32_t nameID, float value);
void CommandSheetSetVector(ShaderPropertySheet& sheet, int32_t nameID, const float value[4]);
void CommandSheetSetMatrix(ShaderPropertySheet& sheet, int32_t nameID, const float value[16]);
void CommandSheetSetBuffer(ShaderPropertySheet& sheet, int32_t nameID, int32_t buffer);
// kind 0 floats, 1 vectors, 2 matrices.
void CommandSheetSetArray(ShaderPropertySheet& sheet, int32_t nameID, int kind, const void* values, int count);
// Binds the texture of the instance id (none for 0 or a non-texture).
void CommandSheetSetTexture(ShaderPropertySheet& sheet, int32_t nameID, int32_t textureInstanceID);
bool CommandSheetGetVector(const ShaderPropertySheet& sheet, int32_t nameID, float out[4]);
void CommandSheetAddRef(const ShaderPropertySheet* sheet);
void CommandSheetRelease(const ShaderPropertySheet* sheet);

// The temporary sheet of one blit ("_MainTex" with its companions).
ShaderPropertySheet* CreateBlitPropertySheet();
void DestroyBlitPropertySheet(ShaderPropertySheet* sheet);
void BlitSheetBindMainTex(ShaderPropertySheet& sheet, int32_t textureInstanceID);
void BlitSheetSetMainTexST(ShaderPropertySheet& sheet, const float scaleOffset[4]);

// A blit material (hide flags 61) for the shader, and its instance id.
Material* CreateBlitMaterialForShader(Shader& shader);
int32_t BlitMaterialInstanceID(const Material* material);
