// The render-ready form of a shader: passes with their render state and
// programs, subshaders, fallbacks and use-passes pulled in from other
// shaders, the subshader chosen for drawing, the render queue.
//
// Thread rule: built on the thread that loads the shader; choosing
// subshaders and the queries run on the main thread.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/PerDrawLayout.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Strings/String.h"

class Shader;
struct SerializedPass;
struct SerializedShader;
struct SerializedSubShader;

enum ParsedPassType
{
    kParsedPassNormal = 0,
    kParsedPassNever = 1,
    kParsedPassGrab = 2,
};

class ParsedPass
{
public:
    ParsedPass() = default;
    ParsedPass(const ParsedPass&) = delete;
    ParsedPass& operator=(const ParsedPass&) = delete;

    void Retain() { ++refCount; }
    // Destroys the pass when the last reference goes.
    void Release();

    // The vertex program's channel mask, or -1 (no vertex program, a grab
    // pass, a pass that never runs, no programs at all).
    int ApplyPass(uint32_t stateKey, const ShaderPropertySheet* material, const PassApplyContext& context,
        const Shader* shader, int subShaderIndex, const void* preparedGrabs, ParsedSubProgram* output[kPassProgramSlots],
        const RenderStateOverride* override);
    bool IsSupported() const;
    void UpdateTagFlags();
    ShaderTagID FindTag(ShaderTagID name) const;

    int type = kParsedPassNormal;
    PassRenderState state;
    int lightMode = 0;
    uint8_t passFlags = 0;
    core::string name;
    int refCount = 1;
    std::map<ShaderTagID, ShaderTagID> tags;
    bool hasInstancingVariant = false;
    bool hasProceduralInstancingVariant = false;
    UsedPropertyNames usedNames;
    int32_t grabTextureName = -1;

private:
    ~ParsedPass() = default;
};

// The pass made from a stored one; null when it is dropped.
ParsedPass* BuildParsedPass(SerializedPass& stored, const Shader* owner);

// The rendering path of a light mode, or -1.
int GetRenderingPathOfLightMode(int lightMode);

// ApplyPass with the material's state key and sheet; the keyword variant
// also ORs the material's keywords into the context for the call.
int ApplyMaterialPass(uint32_t stateKey, const ShaderPropertySheet* material, PassApplyContext& context, ParsedPass& pass,
    const Shader* shader, int subShaderIndex, const void* preparedGrabs, ParsedSubProgram* output[kPassProgramSlots],
    const RenderStateOverride* override);
int ApplyMaterialPassWithKeywords(uint32_t stateKey, const ShaderPropertySheet* material, const ShaderKeywordSet& keywords,
    PassApplyContext& context, ParsedPass& pass, const Shader* shader, int subShaderIndex, const void* preparedGrabs,
    ParsedSubProgram* output[kPassProgramSlots], const RenderStateOverride* override);

// Hash of the values the pass's programs would read from the sheet for the
// keywords.
uint32_t ComputePassValuesHash(const ParsedPass& pass, const ShaderKeywordSet& keywords, const ShaderPropertySheet& material,
    const Shader* shader);

class ParsedSubShader
{
public:
    ParsedSubShader();
    ~ParsedSubShader();
    ParsedSubShader(const ParsedSubShader&) = delete;
    ParsedSubShader& operator=(const ParsedSubShader&) = delete;

    // False when the subshader keeps no usable pass.
    bool RemoveUnsupportedPasses(const char* shaderName);
    void BuildPassLookup();
    ParsedSubShader* CopyForFallback() const;
    // Appends every pass of the name (ASCII case ignored), each with a new reference.
    void FindPassesByName(const core::string& passName, std::vector<ParsedPass*>& out) const;
    ShaderTagID FindTag(ShaderTagID name) const;

    PerDrawLayoutResult perDrawLayout;
    std::vector<ParsedPass*> passes;
    std::vector<int16_t> passLookup;
    std::map<ShaderTagID, ShaderTagID> tags;
    int lod = 0;
    uint32_t pathMask = 0;
    bool hasForwardAdd = false, forwardBaseDirectionalOnly = false, forwardAddShadows = false, usesSimplePath = false,
         fromFallback = false, castsShadows = true;
    int shadowCasterPass = -1;
    int queue = -1;
};

class ParsedShader
{
public:
    ParsedShader();
    ~ParsedShader();
    ParsedShader(const ParsedShader&) = delete;
    ParsedShader& operator=(const ParsedShader&) = delete;

    void ResolveFallback(const SerializedShader& stored, std::vector<int32_t>& dependencies, int flags);
    void ResolveDependencies(std::vector<int32_t>& dependencies, int flags);
    void RemoveUnsupportedSubShaders();
    void ChooseSubShaders(const Shader* owner);
    int GetSubShaderQueue(int index) const;
    ShaderTagID FindTagValue(ShaderTagID name, bool activeOnly) const;
    // Prepares the key on every pass of every subshader.
    void PrepareStateKey(uint32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);

    std::vector<ParsedSubShader*> subShaders;
    int pathSubShaders[6] = {-1, -1, -1, -1, -1, -1};
    int activeSubShader = 0;
    int queue = 2000;
    int maximumLOD = -1;
    bool ignoreProjector = false;
    int batchingMode = 0;
    bool simplePaths = false;
    std::vector<int32_t> referencedProperties;
    ShaderPropertySheet* defaults = nullptr;
    core::string name, customEditorName, fallbackName;
    std::vector<std::pair<core::string, core::string>> dependencies;
};

// Builds the runtime form; lookups by name go through the name registry
// (appending to the dependency list) unless bit 0 of flags limits them to
// the listed shaders.
ParsedShader* BuildParsedShader(SerializedShader& stored, std::vector<int32_t>& dependencies, int flags, Shader* owner);
ParsedSubShader* BuildParsedSubShader(SerializedSubShader& stored, std::vector<int32_t>& dependencies, int flags,
    const Shader* owner);
// The same, with the console line when no subshader survives; null then.
ParsedShader* BuildParsedShaderOrReport(SerializedShader& stored, std::vector<int32_t>& dependencies, int flags,
    Shader* owner);

// (found, queue) of a queue name such as "Transparent+1".
bool ParseQueueName(const core::string& text, int& queue);

// One value shared by every shader.
int GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int lod);
// Resets the global maximum LOD once per graphics start-up; the mark is
// cleared at shut-down.
void InitShaderRuntimeGlobals();
void ClearShaderRuntimeGlobalsMark();
// The render pipeline subshaders tagged "RenderPipeline" must name.
void SetGlobalRenderPipeline(const core::string& name);
