// The programs of one pass: its six stage programs with the keyword sets
// rejected on this device, the choice of one variant per stage for the
// keywords in force, the fall-back to the error shader's programs, and the
// registries of shaders that needed it.
//
// The render state values (blend, depth, raster and stencil, each a literal
// or a property), the device state objects made from them per state key,
// and applying the whole pass to the device.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Memory/ReadWriteSpinLock.h"
#include "Runtime/Shaders/GpuPrograms/ParsedProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class GfxDevice;
class Shader;
class ShaderPropertySheet;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;
struct SerializedShaderState;
struct SerializedShaderFloatValue;

inline constexpr int kPassProgramSlots = 6;  // 0 none, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain

// What a pass is applied with: the keywords in force and the global values.
struct PassApplyContext
{
    ShaderKeywordSet keywords;
    const ShaderPropertySheet* globalProperties = nullptr;
    uint8_t applyStencil = 1;
};
// The one context of the whole program, with the global property sheet.
PassApplyContext& GetDefaultPassContext();
ShaderPropertySheet& GetGlobalShaderProperties();

// A render-state value: the literal, or (property >= 0) the float property
// read at apply time.
struct StateValue
{
    float val = 0.0f;
    int32_t property = -1;
};

enum
{
    kBlendSrc = 0,
    kBlendDst,
    kBlendSrcAlpha,
    kBlendDstAlpha,
    kBlendOp,
    kBlendOpAlpha,
    kBlendWriteMask,
    kBlendValueCount
};

// {compare, pass, fail, depth fail}; compare 8 with zero operations, all
// literal, counts as unset.
struct StencilOpValues
{
    StateValue comp, pass, fail, zFail;
    StencilOpValues() { comp.val = 8.0f; }
    bool IsUnset() const;
};

struct PassStateCacheEntry
{
    uint32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// Replaces device states chosen by a render loop; the mask bits are the
// render pipeline's (0 blend, 1 depth, 2 raster, 3 stencil and its reference).
struct RenderStateOverride
{
    enum
    {
        kBlend = 1,
        kDepth = 2,
        kRaster = 4,
        kStencil = 8
    };
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
    int stencilRef = 0;
    uint32_t flags = 0;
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

    // Resolves every value and makes the four device states.
    PassStateCacheEntry BuildDeviceStates(GfxDevice& device, const ShaderPropertySheet* material,
        const ShaderPropertySheet* global) const;
    // True when it added an entry for the key.
    bool PrepareStateKey(uint32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);
    // The entry of the key, else the first one; null without entries.
    const PassStateCacheEntry* FindStateEntry(uint32_t key) const;
    // Refills the referenced list and the dynamic flag; adds the ids to the
    // shader-wide list once each.
    void CollectReferencedProperties(const ShaderPropertySheet* shaderDefaults, std::vector<int32_t>& shaderWide);
    // Chooses the programs, hands them to the device and sets the device
    // states.  The vertex program's channel mask, or -1.
    int Apply(uint32_t stateKey, const ShaderPropertySheet* material, const PassApplyContext& context,
        const Shader* shader, ParsedSubProgram* output[kPassProgramSlots], const RenderStateOverride* override);

    // Set when a stage program lost all its variants; selection may run on
    // several threads.
    std::atomic<bool> broken{false};

    std::vector<PassStateCacheEntry> stateCache;
    StateValue stencilRef;
    std::vector<int32_t> referencedProperties;
    bool dynamic = false;
    StateValue blend[8][kBlendValueCount];
    StateValue alphaToMask;
    bool separateBlend = false;
    StateValue zWrite, zTest;
    StateValue culling, offsetUnits, offsetFactor, zClip;
    StateValue stencilReadMask, stencilWriteMask;
    StencilOpValues stencilOp, stencilOpFront, stencilOpBack;

private:
    void AppendRejected(const std::vector<ShaderKeywordSet>& sets);

    ParsedProgram* m_Programs[kPassProgramSlots] = {};
    std::vector<ShaderKeywordSet> m_Rejected;
    mutable ReadWriteSpinLock m_Lock;
};

// The runtime render state of a stored one; the stencil reference's
// property goes into usedNames.  Shadow casters with literal biases of 1
// draw without bias.
void ConvertPassRenderState(const SerializedShaderState& stored, PassRenderState& state, std::vector<int32_t>* usedNames,
    bool isShadowCaster);
// Hash of the float values of the referenced properties; 0 for none.
uint32_t ComputeStateKey(const std::vector<int32_t>& referenced, const ShaderPropertySheet* material,
    const ShaderPropertySheet* global);
// The value of a state value for the sheets (material, global, built-in).
float ResolveStateValue(const StateValue& value, const ShaderPropertySheet* material, const ShaderPropertySheet* global);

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
