/*
 * Routes built-in name lookups to the matching shader table and holds the process-wide instancing
 * state. The capability handler, once registered, runs whatever step is installed at the time of
 * the event. That step and the flags are atomics, so they can be exchanged while other threads
 * read them. A separately installed layout function receives the stage programs that
 * CollectProgramParameters gathers from a pass.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <atomic>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
std::atomic<int32_t> s_InstancingCapsFlags{0};
std::atomic<bool> s_InstancingCapsHandlerRegistered{false};

std::atomic<InstancingCapsStep> s_InstancingCapsStep{nullptr};

// Plain variables, unlike the atomics above: install the pair while no other thread can be inside
// CollectProgramParameters, or it could see a new function with old user data.
InstancingLayoutFunction s_InstancingLayoutFunction = nullptr;
void* s_InstancingLayoutUserData = nullptr;

void InstancingCapsEvent()
{
    // Loaded once into a local, so the pointer that is checked is the one called even if another
    // thread swaps the step in between. With no step installed the event does nothing.
    if (InstancingCapsStep step = s_InstancingCapsStep.load(std::memory_order_acquire))
        step();
}
}  // namespace

bool FindBuiltinName(int table, const char* name, int* outValue)
{
    if (name == nullptr)
        return false;
    // The lookup fills a local, so the caller's variable keeps its old value when the name is not
    // found.
    int value = 0;
    bool found = false;
    switch (table)
    {
        case kBuiltinTableInstanceMatrices: found = FindPerDrawMatrixName(name, &value); break;
        case kBuiltinTableVectors: found = FindBuiltinVectorName(name, &value); break;
        case kBuiltinTableMatrices: found = FindBuiltinMatrixName(name, &value); break;
        case kBuiltinTableTextures: found = FindBuiltinTextureName(name, &value); break;
        default: return false;
    }
    if (found && outValue != nullptr)
        *outValue = value;
    return found;
}

bool FindBuiltinInstanceMatrix(const char* name, int* outValue) { return FindBuiltinName(kBuiltinTableInstanceMatrices, name, outValue); }
bool FindBuiltinVector(const char* name, int* outValue) { return FindBuiltinName(kBuiltinTableVectors, name, outValue); }
bool FindBuiltinMatrix(const char* name, int* outValue) { return FindBuiltinName(kBuiltinTableMatrices, name, outValue); }
bool FindBuiltinTexture(const char* name, int* outValue) { return FindBuiltinName(kBuiltinTableTextures, name, outValue); }

uint16_t GetBuiltinVectorArraySize(int slot) { return static_cast<uint16_t>(BuiltinVectorArraySize(slot)); }
uint16_t GetBuiltinMatrixArraySize(int slot) { return static_cast<uint16_t>(BuiltinMatrixArraySize(slot)); }

int32_t GetInstancingCapsFlags() { return s_InstancingCapsFlags.load(std::memory_order_acquire); }
void SetInstancingCapsFlags(int32_t flags) { s_InstancingCapsFlags.store(flags, std::memory_order_release); }
bool IsInstancingAvailable() { return (GetInstancingCapsFlags() & kInstancingAvailable) != 0; }
bool HasInstancingModes12()
{
    const int32_t both = kInstancingRuntimeSizedBuffers | kInstancingRoundCountTo32;
    // Compares with the full mask, since a test against zero would already pass with one of the
    // two bits set.
    return (GetInstancingCapsFlags() & both) == both;
}

InstancingCapsStep SetInstancingCapsStep(InstancingCapsStep step)
{
    return s_InstancingCapsStep.exchange(step, std::memory_order_acq_rel);
}

void RegisterInstancingCapsHandler()
{
    // The exchange returns the old value, so just one of several callers sees false and registers;
    // the others leave without adding a second handler.
    if (s_InstancingCapsHandlerRegistered.exchange(true))
        return;
    GetGraphicsCapsReadyCallbacks().Register(&InstancingCapsEvent);
}

void UnregisterInstancingCapsHandler()
{
    if (!s_InstancingCapsHandlerRegistered.exchange(false))
        return;
    GetGraphicsCapsReadyCallbacks().Unregister(&InstancingCapsEvent);
}

void SetInstancingPassKind(uint64_t& flags, int kind)
{
    // Both bits go first, so a pass that changes from kind 1 to kind 2 cannot end up with both.
    // The other bits of the word are kept.
    flags &= ~(kPassFlagInstancing | kPassFlagProceduralInstancing);
    if (kind == 1)
        flags |= kPassFlagInstancing;
    else if (kind == 2)
        flags |= kPassFlagProceduralInstancing;
}

void ResetDynamicPropertySheetState(DynamicPropertySheetState& state)
{
    state.propertyCount = 0;
    state.instanceCount = 0;
    state.valueBytes = 0;
    state.currentIndex = -1;
    for (DynamicPropertySheetState::Array& array : state.arrays)
    {
        // The pointer is overwritten, not freed, so a record that still owns arrays has to release
        // them before it is reset.
        array.data = nullptr;
        array.count = 0;
        array.owned = true;
    }
}

void SetInstancingLayoutFunction(InstancingLayoutFunction function, void* userData)
{
    s_InstancingLayoutFunction = function;
    s_InstancingLayoutUserData = userData;
}

bool CollectProgramParameters(const PassRenderState& programs, const Shader* shader)
{
    // The loop below calls GetProgram for each index up to the stage count, so the two constants
    // must stay equal.
    static_assert(kInstancingStageCount == kPassProgramSlots, "one entry per stage slot");
    if (s_InstancingLayoutFunction == nullptr)
        return false;
    // This array lives on the stack; the layout function may use it during the call but must not
    // keep its address.
    const ParsedProgram* stages[kInstancingStageCount];
    for (int i = 0; i < kInstancingStageCount; ++i)
        stages[i] = programs.GetProgram(i);
    s_InstancingLayoutFunction(stages, shader, s_InstancingLayoutUserData);
    return true;
}
