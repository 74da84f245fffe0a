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

// The collector is conservative: a stale word anywhere it scans can keep an
// input's track a while past its input, and the per-input leak check cannot
// see the managed heap that still holds the track's curves.  Handing every
// curve's engine record back at the input's end makes the check independent
// of when the collector lets the track go; a record freed so stays zero, which
// the finaliser ignores.
void ReleaseCurve(ZeruzEngine::AnimationCurve* c)
{
    if (c == nullptr || c->m_Ptr == nullptr)
        return;
    ZeruzEngine::AnimationCurve::Internal_Destroy(c->m_Ptr);
    c->m_Ptr = nullptr;
}

void ReleaseCurves(Game::CurveXYZ* c)
{
    if (c == nullptr)
        return;
    for (ZeruzEngine::AnimationCurve* channel : {c->m_hX.Get(), c->m_hY.Get(), c->m_hZ.Get()})
        ReleaseCurve(channel);
}

void ReleaseTrackCurves(Game::LevelTrack* t)
{
    for (Game::CurveXYZ* c : {t->m_hPositionCurve.Get(), t->m_hForwardCurve.Get(), t->m_hRightCurve.Get(),
                              t->m_hUpCurve.Get(), t->m_hLeftEdgeUpCurve.Get(), t->m_hRightEdgeUpCurve.Get(),
                              t->m_hLeftWallNormalCurve.Get(), t->m_hRightWallNormalCurve.Get(),
                              t->m_hWallDistanceCurve.Get()})
        ReleaseCurves(c);
    ReleaseCurve(t->m_hWidthCurve.Get());
    if (Game::CurveRGBA* c = t->m_hColorCurve.Get())
        for (ZeruzEngine::AnimationCurve* channel : {c->m_hR.Get(), c->m_hG.Get(), c->m_hB.Get(), c->m_hA.Get()})
            ReleaseCurve(channel);
    if (t->m_hDetourGroups.Get() == nullptr)
        return;
    for (int32_t g = 0; g < t->m_hDetourGroups->get_Length(); ++g)
    {
        Game::TrackDetourList* list = (*t->m_hDetourGroups)[g].Get();
        for (int32_t i = 0; list != nullptr && i < list->get_Count(); ++i)
        {
            Game::TrackDetour* d = list->get_Item(i).Get();
            ReleaseCurves(d->m_hPositionCurve.Get());
            ReleaseCurve(d->m_hProgressCurve.Get());
        }
    }
}

int CheckInput(Ref<rt::Array<uint8_t>> bytes, Game::LevelTrack* track);

// Out of line, so no reference of the input stays in the frame the collection
// scans.
__attribute__((noinline)) int RunInput(const uint8_t* data, size_t size)
{
    gamefuzz::StartRuntime();
    Ref<rt::Array<uint8_t>> bytes = rt::NewArray<uint8_t>(static_cast<int32_t>(size));
    if (size != 0)
        std::memcpy(bytes->data(), data, size);
    Ref<Game::LevelTrack> track = rt::New<Game::LevelTrack>();
    const int result = CheckInput(bytes, track.Get());
    ReleaseTrackCurves(track.Get());
    return result;
}

int CheckInput(Ref<rt::Array<uint8_t>> bytes, Game::LevelTrack* track)
{
    const size_t size = static_cast<size_t>(bytes->get_Length());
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
