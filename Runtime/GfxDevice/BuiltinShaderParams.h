// Lookups over the built-in shader name tables, the array sizes of built-in
// values, and the small device-wide pieces of GPU instancing: its capability
// flags, the pass-kind bits of a pass flag word, the initial state of a
// renderer's instancing property record and the hand-over of a pass's stage
// programs to the instancing layout code.
//
// The tables are the ones property-name interning uses (built once by the
// shader code); every lookup reads them only and may run on any thread.  The
// capability flags are written on the main thread by the capability event and
// read from any thread.
#pragma once
#include <cstdint>

class PassRenderState;
class ParsedProgram;
class Shader;

enum BuiltinNameTable : int
{
    kBuiltinTableInstanceMatrices = 0,  // per-instance matrices: the name's position in that list
    kBuiltinTableVectors = 1,           // built-in vector slot
    kBuiltinTableMatrices = 2,          // built-in matrix slot
    kBuiltinTableTextures = 3,          // built-in default texture slot
    kBuiltinTableCount = 4,
};

// Exact, case-sensitive lookup of the name in one table.  On a match writes
// the pair's value when out is given and answers true.  An unknown table or a
// null name answers false.
bool FindBuiltinName(int table, const char* name, int* outValue);
bool FindBuiltinInstanceMatrix(const char* name, int* outValue);
bool FindBuiltinVector(const char* name, int* outValue);
bool FindBuiltinMatrix(const char* name, int* outValue);
bool FindBuiltinTexture(const char* name, int* outValue);

// Element count of a built-in vector or matrix slot: 1 for ordinary slots,
// the array length for a slot that starts a built-in array.
uint16_t GetBuiltinVectorArraySize(int slot);
uint16_t GetBuiltinMatrixArraySize(int slot);

// Instancing capability flags: the one flag set of the process, written by
// the instancing code's capability step and read by the draws.
enum InstancingCapsFlags : int32_t
{
    kInstancingAvailable = 1 << 0,
    kInstancingRuntimeSizedBuffers = 1 << 1,
    kInstancingRoundCountTo32 = 1 << 2,
    kInstancingExactBufferSize = 1 << 3,
};

int32_t GetInstancingCapsFlags();
void SetInstancingCapsFlags(int32_t flags);
bool IsInstancingAvailable();
// Bits 1 and 2 both set.
bool HasInstancingModes12();

// The instancing code's capability step (it sits above this library and
// hands it over at its registration); null until then.  Answers the step
// it replaces.
typedef void (*InstancingCapsStep)();
InstancingCapsStep SetInstancingCapsStep(InstancingCapsStep step);
// Adds / removes the one capability handler, which runs the step, on the
// capability event; start-up and shutdown of the graphics module call them,
// repeated calls are harmless.
void RegisterInstancingCapsHandler();
void UnregisterInstancingCapsHandler();

// Pass flag word: bits 25 (instancing) and 26 (procedural instancing).
enum : uint64_t
{
    kPassFlagInstancing = uint64_t(1) << 25,
    kPassFlagProceduralInstancing = uint64_t(1) << 26,
};
// Clears both bits, then sets bit 25 for kind 1 and bit 26 for kind 2; any
// other kind leaves both clear.
void SetInstancingPassKind(uint64_t& flags, int kind);

// A renderer's instancing property record: the values it adds to an
// instanced draw, per property class.
enum { kDynamicPropertyArrayCount = 5 };  // floats, vectors, matrices, textures, buffers
struct DynamicPropertySheetState
{
    struct Array
    {
        void* data;
        int32_t count;
        bool owned;
    };
    int32_t propertyCount;
    int32_t instanceCount;
    int32_t valueBytes;
    int32_t currentIndex;
    Array arrays[kDynamicPropertyArrayCount];
};
// Counters 0, index -1, every array pointer null and every ownership flag 1.
void ResetDynamicPropertySheetState(DynamicPropertySheetState& state);

// The instancing layout code: receives the six stage programs of a pass
// (null for an absent stage) and the shader.
enum { kInstancingStageCount = 6 };
typedef void (*InstancingLayoutFunction)(const ParsedProgram* const stages[kInstancingStageCount], const Shader* shader,
    void* userData);
void SetInstancingLayoutFunction(InstancingLayoutFunction function, void* userData);
// Takes each stage's program of the pass and hands the six to the layout
// code.  False when no layout code is installed.
bool CollectProgramParameters(const PassRenderState& programs, const Shader* shader);
