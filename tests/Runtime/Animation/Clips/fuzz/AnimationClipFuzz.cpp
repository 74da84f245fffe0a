// Fuzz target for the clip readers: byte 0 picks the reader mode (see the
// support header), the rest is the clip.  An accepted clip is rebuilt from
// its curves, its range taken and its events chosen over a looping span,
// so curves or events that passed the reader but do not fit show up here.
#include <cstdint>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "tests/Runtime/Animation/Clips/fuzz/AnimationClipFuzzSupport.h"

namespace
{
bool QuietAnimationClipFuzzLog(const LogEntry&)
{
    return false;
}

void CountAnimationClipFuzzEvent(const AnimationEvent&, void* user)
{
    ++*static_cast<size_t*>(user);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    clipfuzz::StartObjectModel();
    SetLogEntryCallback(&QuietAnimationClipFuzzLog);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    AnimationClip* clip = clipfuzz::NewClip();
    if (clipfuzz::Read(*clip, bytes, data[0] & 3))
    {
        (void)clip->GetRange();
        clip->BuildRuntimeClip();
        (void)clip->GetRange();
        AnimationClipEventRange span;
        span.previousTime = 0.25f;
        span.currentTime = 3.5f;
        size_t fired = 0;
        clip->FireEvents(span, &CountAnimationClipFuzzEvent, &fired);
        std::swap(span.previousTime, span.currentTime);
        clip->FireEvents(span, &CountAnimationClipFuzzEvent, &fired);
    }
    DestroySingleObject(clip);
    SetLogEntryCallback(nullptr);
    return 0;
}
