// Fuzz target for the controller constant readers: byte 0 picks the reader
// (0 the streamed reader, 1 the type-tree reader, 2 the same for the other
// byte order), the rest is the record.  Whatever a reader makes of the
// bytes is either sound or the empty constant; an accepted constant is
// walked through every index it holds, so one that passed the checks but
// does not fit its arrays shows up as an out-of-bounds access.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Animation/kinema/valuearray.h"
#include "tests/Runtime/Animation/kinema/ControllerTestSupport.h"

namespace
{
bool QuietControllerFuzzLog(const LogEntry&)
{
    return false;
}

volatile uint32_t gControllerFuzzSink = 0;

void WalkFuzzedController(const kinema::ControllerConstant& c)
{
    uint32_t sum = 0;
    for (uint32_t l = 0; l < c.m_LayerCount; ++l)
    {
        const kinema::LayerConstant& layer = *c.m_LayerArray[l];
        const kinema::StateMachineConstant& sm = *c.m_StateMachineArray[layer.m_StateMachineIndex];
        for (uint32_t s = 0; s < sm.m_StateConstantCount; ++s)
        {
            const kinema::StateConstant& state = *sm.m_StateConstantArray[s];
            const int32_t tree = state.m_BlendTreeConstantIndexArray.IsNull() || sm.m_SynchronizedLayerCount == 0
                                     ? -1
                                     : state.m_BlendTreeConstantIndexArray[layer.m_StateMachineSynchronizedLayerIndex];
            if (tree >= 0)
                sum += kinema::GetBlendTreeLeafCount(*state.m_BlendTreeConstantArray[tree]);
            for (uint32_t t = 0; t < state.m_TransitionConstantCount; ++t)
            {
                const kinema::TransitionConstant& tr = *state.m_TransitionConstantArray[t];
                for (uint32_t k = 0; k < tr.m_ConditionConstantCount; ++k)
                    sum += tr.m_ConditionConstantArray[k]->m_EventID;
                if (tr.m_DestinationState < kinema::kSelectorStateEncoding)
                    sum += sm.m_StateConstantArray[tr.m_DestinationState]->m_NameID;
                else if (tr.m_DestinationState != kinema::kNoDestination)
                    sum += sm.m_SelectorStateConstantArray[tr.m_DestinationState - kinema::kSelectorStateEncoding]->m_FullPathID;
            }
        }
        if (sm.m_StateConstantCount != 0)
            sum += sm.m_StateConstantArray[sm.m_DefaultState]->m_PathID;
    }
    if (const kinema::ValueArrayConstant* values = c.m_Values.Get())
    {
        kinema::memory::HeapAllocator heap(kMemAnimation);
        kinema::ValueArray* v = kinema::CreateValueArray(values, heap);
        if (c.m_DefaultValues.Get() != nullptr)
            kinema::CopyValues(*c.m_DefaultValues, *v);
        for (uint32_t i = 0; i < values->m_Count; ++i)
        {
            const kinema::ValueConstant& vc = values->m_ValueArray[i];
            if (vc.m_Type == kinema::kFloatType)
            {
                // Fuzzed defaults are any float, so read their bits rather than converting them.
                uint32_t bits = 0;
                std::memcpy(&bits, &v->m_FloatValues[vc.m_Index], sizeof(bits));
                sum += bits;
            }
            else if (vc.m_Type == kinema::kIntType)
                sum += static_cast<uint32_t>(v->m_IntValues[vc.m_Index]);
            else if (vc.m_Type == kinema::kBoolType || vc.m_Type == kinema::kTriggerType)
                sum += v->m_BoolValues[vc.m_Index];
        }
        kinema::DestroyValueArray(v, heap);
    }
    gControllerFuzzSink = sum;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetLogEntryCallback(&QuietControllerFuzzLog);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    kinema::memory::ChainedAllocator alloc(4096, kMemAnimation);
    kinema::ScopedTransferAllocator scope(alloc);
    kinema::ControllerConstant tmpl;
    const TypeTree tree = controllertest::Tree(tmpl);
    kinema::ControllerConstant c;
    switch (data[0] % 3)
    {
    case 0: (void)controllertest::StreamedRead(c, bytes); break;
    case 1: (void)controllertest::SafeRead(c, tree, bytes); break;
    default: (void)controllertest::SafeRead(c, tree, bytes, kSwapEndianess); break;
    }
    if (kinema::FindControllerConstantFault(c) == nullptr)
        WalkFuzzedController(c);
    SetLogEntryCallback(nullptr);
    return 0;
}
