// GLSL programs of the GLES back end: one linked GL program per compiled
// sub-program, built from a text that holds every stage in "#ifdef STAGE"
// blocks; the source rewrites the capabilities call for; reflection into
// the program's parameter table; and the uniform cache that keeps unchanged
// values from being sent again.
#pragma once
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"

#include <cstdint>
#include <string>
#include <vector>

// Stage texts, in this order; an empty text is an absent stage.
enum GlslStage : int
{
    kGlslVertex = 0,
    kGlslFragment,
    kGlslGeometry,
    kGlslHull,
    kGlslDomain,
    kGlslStageCount
};

// Result of one compile-and-link attempt.
enum GlslLinkResult : int
{
    kGlslLinked = 0,
    kGlslCompileFailed = 1,
    kGlslLinkFailed = 2,
    kGlslStageUnsupported = 3,
};

// Moves the bodies of every "#ifdef <stage>" block out of `text` (which keeps
// the rest) and answers their concatenation.
std::string ExtractStageSource(std::string& text, const char* stage);

// Binds the fixed attribute names the vertex text mentions to consecutive
// locations and answers the vertex channel mask they stand for.
int BindVertexAttributes(GlesFunctionTable& gl, uint32_t program, const std::string& vertex);

uint32_t PatchAndCompileFragment(GlesFunctionTable& gl, const std::string& fragment, bool retry, bool precisionFallback);
int CompileAndLinkGlsl(GlesFunctionTable& gl, uint32_t& program, const std::string stages[kGlslStageCount],
                       int& channelMask, bool precisionFallback);
bool CompileAndLinkWithFallback(GlesFunctionTable& gl, uint32_t& program, const std::string stages[kGlslStageCount],
                                int& channelMask);

// Reads the linked program's uniforms, blocks, samplers, images, storage
// blocks and counters into the table; with a map, also each value
// parameter's and built-in matrix's GL uniform index.
struct GlslUniformIndexMap
{
    std::vector<int32_t> values;
    int32_t builtinMatrices[6] = {-1, -1, -1, -1, -1, -1};
    std::vector<int32_t> samplers;
};
void ReflectGlslProgram(GlesFunctionTable& gl, uint32_t program, GpuProgramParameterTable& table,
                        UsedPropertyNames* usedNames, GlslUniformIndexMap* indexMap);

struct GlslUniformCacheEntry
{
    int32_t nameId;
    uint32_t offset;  // in 32-bit slots
    uint64_t stamp;
};

struct GlslProgramVariant
{
    uint32_t instanceCount = 0;
    uint32_t program = 0;
    uint64_t stamp = 0;
    std::vector<int32_t> locations;
    int32_t matrixLocations[6] = {-1, -1, -1, -1, -1, -1};
};

class GfxDevice;
class GlesConstantBufferSet;

class GlslGpuProgramGLES : public GpuProgram
{
public:
    // The creation flag that asks for the uniform index map.
    static constexpr uint32_t kWantUniformIndexMap = 0x2000000;

    GlslGpuProgramGLES(GlesFunctionTable& gl, const char* code, size_t size, GpuProgramCreationParams& params,
                       uint32_t creationFlags = 0);
    ~GlslGpuProgramGLES() override;

    // Makes the variant for the instance count current and its GL program
    // bound, then sends the uniforms changed since that variant last saw
    // them.
    void Bind(int instanceCount, const GpuProgramParameterTable& table, uint64_t stamp);
    // A values block of the table's form: the global values go to the
    // uniform cache, the constant-buffer values into the set's copies (none
    // without a set).  Answers the position after the values sections.
    const uint8_t* ApplyParameters(uint64_t stamp, const GpuProgramParameterTable& table, const uint8_t* block,
                                   GlesConstantBufferSet* constantBuffers);
    void SetDebugName(const char* name);
    // Off: every value is stored and sent, changed or not.
    void SetUniformCaching(bool enabled) { m_UniformCaching = enabled; }

    int GetClipMask() const { return m_ClipMask; }
    bool HasStage(int stage) const { return stage >= 0 && stage < kGlslStageCount && m_HasStage[stage]; }
    int GetGeometryInputTopology() const { return m_GeometryTopology; }
    int GetTessellationVertices() const { return m_TessellationVertices; }
    uint32_t GetCurrentProgram() const;
    size_t GetVariantCount() const { return m_Variants.size(); }
    const GlslProgramVariant& GetVariant(size_t i) const { return m_Variants[i]; }
    const std::vector<GlslUniformCacheEntry>& GetUniformCache() const { return m_Cache; }
    const std::vector<uint32_t>& GetUniformStore() const { return m_Store; }
    const GlslUniformIndexMap& GetUniformIndexMap() const { return m_IndexMap; }
    // The table reflection filled; serves when a bind names no table.
    const GpuProgramParameterTable& GetParameters() const { return m_Parameters; }
    bool HasInstancingPositions() const;

private:
    void BuildUniformCache(const GpuProgramParameterTable& table);
    void SelectInstancingVariant(int instanceCount, const GpuProgramParameterTable& table);
    void ReuploadChangedUniforms(const GlslProgramVariant& variant, const GpuProgramParameterTable& table);
    void UseCurrentProgram();

    GlesFunctionTable* m_Gl;
    std::vector<GlslProgramVariant> m_Variants;
    uint32_t m_Current = 0x80000000u;  // index in the low 31 bits, top bit: rebind pending
    std::string m_Sources[kGlslStageCount];
    std::vector<uint32_t> m_InstancingPositions[kGlslStageCount];
    std::string m_DebugName;
    GlslUniformIndexMap m_IndexMap;
    bool m_HasStage[kGlslStageCount] = {};
    int m_GeometryTopology = -1;
    int m_TessellationVertices = 0;
    uint32_t m_ClipMask = 0;
    std::vector<GlslUniformCacheEntry> m_Cache;
    std::vector<uint32_t> m_Store;
    bool m_UniformCaching = true;
    GpuProgramParameterTable m_Parameters;
};

// Installs the linked-program factory.  Programs are made by the device's
// CreateGpuProgram, on the thread that owns the GL context, with the
// creation parameters passed as the operation's parameter pointer.
void RegisterGlslProgramFactory();
