// The rig's private records: no value or clip record types, so both sides
// of the tests can include it.
#pragma once
#include <string>
#include <vector>

#include "tests/Runtime/Animation/Director/AnimationPlayableTestSupport.h"

namespace animplaytest
{
uint32_t RigPathHash(const std::string& path);

struct Rig::Impl
{
    kinema::memory::HeapAllocator alloc{kMemAnimation};
    kinema::ValueArrayConstant* valueConstant = nullptr;
    kinema::ValueArray* defaults = nullptr;
    std::vector<AnimationGenericBindingEntry> generic;
    std::vector<std::vector<AnimationClipValueBinding>> clipValues;
    std::vector<AnimationClipBindingEntry> clipEntries;
    std::vector<AnimationClip*> clips;
    void DestroyClips();
};
}  // namespace animplaytest
