// The count-prefixed binary arrays, the track library's build and lookup,
// the object reference list and the time mark.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/levelobjects/LevelTrack.h"
#include "game/services/GameUtil.h"
#include "game/services/TrackLibrary.h"
#include "tests/game/GameTestSupport.h"

namespace
{
using namespace Game;
namespace Z = ZeruzEngine;
using gametest::Thrown;

// The writer is built from the stream above it, so the stream must stay declared first: members
// are initialised in declaration order.
struct Bytes
{
    Ref<System::IO::MemoryStream> stream = rt::New<System::IO::MemoryStream>();
    Ref<System::IO::BinaryWriter> writer = rt::New<System::IO::BinaryWriter>(stream);
    // Copies the stream's whole content wherever its position stands, so a test can look at the
    // bytes before or after taking a reader.
    std::vector<uint8_t> Get()
    {
        Ref<rt::Array<uint8_t>> a = stream->ToArray();
        return std::vector<uint8_t>(a->data(), a->data() + a->get_Length());
    }
    Ref<System::IO::BinaryReader> Reader()
    {
        // Writing leaves the position behind the last byte. Without this rewind the first read
        // would already meet the end of the data.
        stream->set_Position(0);
        return rt::New<System::IO::BinaryReader>(stream);
    }
};

Ref<System::IO::BinaryReader> ReaderOf(const std::vector<uint8_t>& bytes)
{
    Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int64_t>(bytes.size()));
    // An empty vector may hand out a null data pointer, which memcpy must not get even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(a->data(), bytes.data(), bytes.size());
    return rt::New<System::IO::BinaryReader>(rt::New<System::IO::MemoryStream>(a));
}

// An engine object of the script's own making whose native object is
// "alive" until killed (the wrapper is written through its raw pointer: a
// reference still reads it as destroyed).
template<class T>
Ref<T> Live()
{
    Ref<T> o = rt::New<T>();
    // No native object stands at this address, so it is good for tests against null and nothing
    // else.
    o.Get()->m_CachedPtr = reinterpret_cast<void*>(0x1000);
    return o;
}
Ref<Z::Component> LiveComponent()
{
    return Live<Z::Component>();
}

TEST(GameUtil, ArraysAreTheirCountThenTheirElements)
{
    Bytes empty;
    GameUtil::WriteIntArray(empty.writer, rt::NewArray<int32_t>(0));
    // An array without elements still writes its count, here four zero bytes.
    EXPECT_EQ(empty.Get(), std::vector<uint8_t>({0, 0, 0, 0}));
    EXPECT_EQ(GameUtil::ReadIntArray(empty.Reader())->get_Length(), 0);

    Bytes shorts;
    Ref<rt::Array<uint16_t>> s = rt::NewArray<uint16_t>(2);
    (*s)[0] = 1;
    (*s)[1] = 65535;
    GameUtil::WriteUInt16Array(shorts.writer, s);
    // Count and elements are both written low byte first: four bytes for the count 2, then two
    // bytes an element. 65535 fills both of its bytes, so a signed read would show up as -1 below.
    EXPECT_EQ(shorts.Get(), std::vector<uint8_t>({2, 0, 0, 0, 1, 0, 0xff, 0xff}));
    Ref<rt::Array<uint16_t>> back = GameUtil::ReadUInt16Array(shorts.Reader());
    ASSERT_EQ(back->get_Length(), 2);
    EXPECT_EQ((*back)[1], 65535);

    Bytes vectors;
    Ref<rt::Array<Z::Vector3>> v3 = rt::NewArray<Z::Vector3>(2);
    (*v3)[1] = Z::Vector3(1.5f, -2.0f, 3.25f);
    Ref<rt::Array<Z::Vector4>> v4 = rt::NewArray<Z::Vector4>(1);
    (*v4)[0] = Z::Vector4(1, 2, 3, 4);
    Ref<rt::Array<int32_t>> ints = rt::NewArray<int32_t>(3);
    (*ints)[2] = -9;
    GameUtil::WriteVector3Array(vectors.writer, v3);
    GameUtil::WriteVector4Array(vectors.writer, v4);
    GameUtil::WriteIntArray(vectors.writer, ints);
    GameUtil::WriteVector3(vectors.writer, Z::Vector3(7, 8, 9));
    // Two Vector3 make 24 bytes, one Vector4 16 and three ints 12, each array behind a count of 4.
    // The single vector at the end has no count, which gives 76 in all.
    EXPECT_EQ(vectors.Get().size(), 4u + 24 + 4 + 16 + 4 + 12 + 12);
    // One reader goes through all four values. Nothing in the data tells the types apart, so the
    // reads must keep the order of the writes.
    Ref<System::IO::BinaryReader> r = vectors.Reader();
    Ref<rt::Array<Z::Vector3>> b3 = GameUtil::ReadVector3Array(r);
    Ref<rt::Array<Z::Vector4>> b4 = GameUtil::ReadVector4Array(r);
    Ref<rt::Array<int32_t>> bi = GameUtil::ReadIntArray(r);
    Z::Vector3 last;
    GameUtil::ReadVector3Into(r, &last);
    // The checks look at late components: a wrong element size in an earlier read would shift the
    // values that follow it.
    EXPECT_EQ((*b3)[1].z, 3.25f);
    EXPECT_EQ((*b4)[0].w, 4.0f);
    EXPECT_EQ((*bi)[2], -9);
    EXPECT_EQ(last.y, 8.0f);
}

TEST(GameUtil, CountsTheBytesCannotHoldEndTheReadAsEarlyEndOfData)
{
    // Each row goes through three element sizes. The third row's count of 2 asks for 8 bytes of
    // ints but only 7 follow; as vectors the same count asks for 24 or 32.
    const std::vector<std::vector<uint8_t>> hostile = {
        {0xff, 0xff, 0xff, 0xff},              // -1
        {0xff, 0xff, 0xff, 0x7f},              // far more than the data holds
        {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0},     // one byte short
        {1, 0},                                // no whole count
    };
    for (const auto& bytes : hostile)
    {
        // The reader is made inside the lambda, so each call starts at the first byte of its row.
        EXPECT_EQ(Thrown([&] { GameUtil::ReadIntArray(ReaderOf(bytes)); }), "EndOfStreamException");
        EXPECT_EQ(Thrown([&] { GameUtil::ReadVector3Array(ReaderOf(bytes)); }), "EndOfStreamException");
        EXPECT_EQ(Thrown([&] { GameUtil::ReadVector4Array(ReaderOf(bytes)); }), "EndOfStreamException");
    }
    // Three shorts need 6 bytes and 5 follow. The next check has exactly the 4 bytes its count of
    // 2 needs, so the limit must not refuse an exact fit.
    EXPECT_EQ(Thrown([] { GameUtil::ReadUInt16Array(ReaderOf({3, 0, 0, 0, 1, 0, 2, 0, 3})); }), "EndOfStreamException");
    EXPECT_EQ(GameUtil::ReadUInt16Array(ReaderOf({2, 0, 0, 0, 1, 0, 2, 0}))->get_Length(), 2);
}

TEST(TrackLibrary, TracksAreMadeOnceForIdsWhoseFirstObjectIsSet)
{
    Ref<TrackLibrary> library = Live<TrackLibrary>();
    EXPECT_EQ(library->GetTrack(0).Get(), nullptr);
    Ref<TrackSource> used = rt::New<TrackSource>();
    used->m_hObjectA = LiveComponent();
    Ref<TrackSource> unused = rt::New<TrackSource>();
    // Only the first object stays unset here; the other two must not be enough to get a track.
    unused->m_hObjectB = LiveComponent();
    unused->m_hObjectC = LiveComponent();
    library->m_hTrackSources->Add(3, used);
    library->m_hTrackSources->Add(5, unused);
    // Beyond the runner's table of track names.
    Ref<TrackSource> beyond = rt::New<TrackSource>();
    beyond->m_hObjectA = LiveComponent();
    // kTrackIds is the first id past the valid range, so this source gets no track although its
    // first object is set.
    library->m_hTrackSources->Add(TrackLibrary::kTrackIds, beyond);

    library->BuildTracks(rt::NewString("Level"));
    Ref<LevelTrack> track = library->GetTrack(3);
    ASSERT_NE(track.Get(), nullptr);
    EXPECT_EQ(track->m_iLoadRequests, 1);
    EXPECT_EQ(library->GetTrack(5).Get(), nullptr);
    EXPECT_EQ(library->GetTrack(TrackLibrary::kTrackIds).Get(), nullptr);
    library->BuildTracks(rt::NewString("Level"));
    // A second build keeps the track object and asks it to load again, which raises its request
    // count from 1 to 2.
    EXPECT_EQ(library->GetTrack(3).Get(), track.Get());
    EXPECT_EQ(track->m_iLoadRequests, 2);
    EXPECT_FALSE(track->LoadNamed(rt::NewString("Level_3")));
}

TEST(ObjectRefList, PruneDropsMissingAndDestroyedObjectsAndEntriesAreBounded)
{
    Ref<ObjectRefList> list = Live<ObjectRefList>();
    for (int i = 0; i < 4; ++i)
        list->AddEntry();
    Ref<Z::Component> kept = LiveComponent(), destroyed = LiveComponent();
    list->GetEntry(1)->m_hObject = kept;
    list->GetEntry(2)->m_hObject = destroyed;
    // Killed after it was stored: entry 2 still holds the reference, so Prune must find the dead
    // native object and not just empty references. Entries 0 and 3 cover the empty case.
    destroyed.Get()->m_CachedPtr = nullptr;
    list->Prune();
    ASSERT_EQ(list->GetCount(), 1);
    // The survivor moves from index 1 to 0. Indices held from before a Prune may therefore name
    // another entry or none.
    EXPECT_EQ(list->GetEntry(0)->m_hObject.Get(), kept.Get());
    // Both sides of the range are tried: -1 and 1, the count itself, give null instead of
    // throwing.
    EXPECT_EQ(list->GetEntry(-1).Get(), nullptr);
    EXPECT_EQ(list->GetEntry(1).Get(), nullptr);
}
}  // namespace
