// Fuzz target for the level track's file reader: any bytes.  A load may end
// only by the end of the data or a detour group past the track's, and then
// leaves an empty track; a load that ends well has entry starts and a
// sample array that agree with what it read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/levelobjects/LevelTrack.h"
#include "tests/game/fuzz/RecordsFuzzSupport.h"

namespace
{
using rt::Ref;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "track fuzz: %s\n", what);
    std::abort();
}

// Out of line, so no reference of the input stays in the frame the collection
// scans.
__attribute__((noinline)) int RunInput(const uint8_t* data, size_t size)
{
    gamefuzz::StartRuntime();
    Ref<rt::Array<uint8_t>> bytes = rt::NewArray<uint8_t>(static_cast<int32_t>(size));
    if (size != 0)
        std::memcpy(bytes->data(), data, size);
    Ref<Game::LevelTrack> track = rt::New<Game::LevelTrack>();
    try
    {
        track->LoadBytes(bytes);
    }
    catch (System::Exception* e)
    {
        const std::string& name = e->rt_class->name;
        if (name != "EndOfStreamException" && name != "IndexOutOfRangeException")
        {
            std::fprintf(stderr, "track fuzz: %s raised: %s\n", name.c_str(), rt::ToUtf8(e->get_Message().Get()).c_str());
            std::abort();
        }
        if (track->m_hEntries->get_Count() != 0 || track->IsValid() || track->m_hCollisionSurface.Get() != nullptr)
            Fail("a failed load left data behind");
        return 0;
    }
    const int32_t entries = track->m_hEntries->get_Count();
    if (entries > static_cast<int32_t>(size / Game::LevelTrack::kEntryFileBytes))
        Fail("more entries than the file can hold");
    // Another magic or version leaves the track empty, without entry starts.
    const int32_t starts = track->m_hEntryStarts.Get() == nullptr ? 0 : track->m_hEntryStarts->get_Length();
    if (starts != entries)
        Fail("entry starts disagree with the entries");
    track->FindEntryIndex(0.5f);
    track->EvaluateSurfaceUp(0.5f, 1.0f);
    Game::TrackHit hit;
    track->RaycastSurface(&hit, ZeruzEngine::Vector3(0, 1, 0), ZeruzEngine::Vector3(0, -1, 0), 10.0f);
    return 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int result = RunInput(data, size);
    gamefuzz::CollectAtInputEnd();
    return result;
}
