// The programs of one pass: its six stage programs with the keyword sets
// rejected on this device, the choice of one variant per stage for the
// keywords in force, the fall-back to the error shader's programs, and the
// registries of shaders that needed it.
//
// The rest of a pass's render state (blend, depth, raster and stencil values,
// the device state cache) is added by pass set-up.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Memory/ReadWriteSpinLock.h"
#include "Runtime/Shaders/GpuPrograms/ParsedProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Shader;
class ShaderPropertySheet;

inline constexpr int kPassProgramSlots = 6;  // 0 none, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain

// What a pass is applied with: the keywords in force and the global values.
struct PassApplyContext
{
    ShaderKeywordSet keywords;
    const ShaderPropertySheet* globalProperties = nullptr;
    uint8_t applyStencil = 1;
};

class PassRenderState
{
public:
    PassRenderState() = default;
    ~PassRenderState();
    PassRenderState(const PassRenderState&) = delete;
    PassRenderState& operator=(const PassRenderState&) = delete;

    // Places a stage program, taking a reference of its own; a program
    // without variants marks the pass broken instead.  Null does nothing.
    void AddProgram(int stage, ParsedProgram* program);
    ParsedProgram* GetProgram(int stage) const
    {
        return stage >= 0 && stage < kPassProgramSlots ? m_Programs[stage] : nullptr;
    }

    // Appends every stage program's rejected sets to the pass's list.
    void MergeRejectedSets();
    // True when some stage program still holds a variant of the pass's list.
    bool HasRejectedVariants() const;
    // Drops those variants from every stage program.
    void PurgeRejected();
    std::vector<ShaderKeywordSet> GetRejectedSets() const;

    // Set when a stage program lost all its variants; selection may run on
    // several threads.
    std::atomic<bool> broken{false};

private:
    void AppendRejected(const std::vector<ShaderKeywordSet>& sets);

    ParsedProgram* m_Programs[kPassProgramSlots] = {};
    std::vector<ShaderKeywordSet> m_Rejected;
    mutable ReadWriteSpinLock m_Lock;
};

// One variant per stage for the context's keywords into out (null for empty
// stages).  kSelectOk, kSelectErrorShader when the error shader's programs
// stand in, kSelectFailed when nothing usable was found (out then holds the
// error shader's programs, or nulls while there is none).
int SelectPassPrograms(PassRenderState& state, const Shader* shader, const PassApplyContext& context,
    ParsedSubProgram* out[kPassProgramSlots]);

// Where the error shader's first pass comes from: installed by the shader
// builder; without it the fall-back has no programs.
typedef const PassRenderState* (*ErrorShaderPassQuery)();
void SetErrorShaderPassQuery(ErrorShaderPassQuery query);

// Shaders, by instance id, that drew some pass with the error shader, and
// that had variants fail on this device.
void RecordShaderUsingErrorShader(int instanceID);
void RecordShaderWithFailedVariants(int instanceID);
bool IsShaderUsingErrorShader(int instanceID);
bool HasShaderFailedVariants(int instanceID);
void ClearShaderVariantRegistries();
