// Fuzz target for the animation set over clips read from data: byte 0 picks
// the clip reader mode, the rest is the clip.  The clip's stored bindings
// and curves need not agree; the set is built from the clip as read, then
// once more beside its rebuilt twin, and every map entry must name one of
// the clip's curves.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Logging/LogAssert.h"
#include "tests/Runtime/Animation/Clips/fuzz/AnimationClipFuzzSupport.h"

namespace
{
bool QuietAnimationSetFuzzLog(const LogEntry&)
{
    return false;
}

void CheckAnimationSetFuzzMaps(const AnimationSet& set)
{
    for (uint32_t c = 0; c < set.ClipCount(); ++c)
    {
        const AnimationSetClip& e = set.Clip(c);
        if (e.m_Clip == nullptr || e.m_Clip->GetRuntimeConstant() == nullptr || e.m_Clip->GetRuntimeConstant()->m_Clip.IsNull())
            continue;
        const uint64_t curves = e.m_Clip->GetRuntimeConstant()->m_Clip->TotalCurveCount();
        auto check = [&](const int16_t* map, uint32_t n) {
            for (uint32_t i = 0; map != nullptr && i < n; ++i)
                if (map[i] < -1 || (map[i] >= 0 && uint64_t(map[i]) >= curves))
                    std::abort();
        };
        check(e.m_FloatMap, set.m_FloatBindingCount);
        check(e.m_IntMap, set.m_IntBindingCount + set.m_PPtrBindingCount);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    clipfuzz::StartObjectModel();
    SetLogEntryCallback(&QuietAnimationSetFuzzLog);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    AnimationClip* clip = clipfuzz::NewClip();
    if (clipfuzz::Read(*clip, bytes, data[0] & 3))
    {
        kinema::memory::HeapAllocator heap(kMemDynamicArray);
        dynamic_array<AnimationClip*> clips(kMemDynamicArray);
        clips.push_back(clip);
        clips.push_back(nullptr);
        clips.push_back(clip);
        AnimationSet* set = CreateAnimationSet(clips, heap);
        CheckAnimationSetFuzzMaps(*set);
        DestroyAnimationSet(set, heap);

        AnimationClip* rebuilt = clipfuzz::NewClip();
        if (clipfuzz::Read(*rebuilt, bytes, data[0] & 3))
        {
            rebuilt->BuildRuntimeClip();
            clips.push_back(rebuilt);
            set = CreateAnimationSet(clips, heap);
            CheckAnimationSetFuzzMaps(*set);
            DestroyAnimationSet(set, heap);
        }
        DestroySingleObject(rebuilt);
    }
    DestroySingleObject(clip);
    SetLogEntryCallback(nullptr);
    return 0;
}
