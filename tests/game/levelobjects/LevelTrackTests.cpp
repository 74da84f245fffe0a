// The level track over track motion files made byte by byte: the empty and
// other-version files, the ground name, the curve record forms, detour
// groups, every prefix and hostile counts of a valid file, the baked
// samples, the entry cache, the surface up and the collision surface.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/levelobjects/LevelTrack.h"
#include "game/levelobjects/TrackReader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/TempDir.h"
#include "tools/databuilder/TrackWriter.h"

namespace leveltracktest
{
using namespace Game;
using gametest::Thrown;
namespace Z = ZeruzEngine;

// Curves hold engine records: the heap is collected after each test so
// that they go back before the leak check.
struct TrackTest : testing::Test
{
    void TearDown() override { gametest::CollectManagedHeap(); }
};
struct LevelTrackLoad : TrackTest
{
};
struct LevelTrackBake : TrackTest
{
};
struct LevelTrackQueries : TrackTest
{
};
struct LevelTrackSnapshot : TrackTest
{
};
struct TrackSurface : TrackTest
{
};
struct TriangleGeometry : TrackTest
{
};
struct TrackWriterFiles : TrackTest
{
};
struct TrackReaderView : TrackTest
{
};

struct Key
{
    float time, value, in, out;
};

// A track motion file written field by field, little-endian.
struct FileBuilder
{
    std::vector<uint8_t> bytes;
    FileBuilder& I32(int32_t v)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
        return *this;
    }
    FileBuilder& F32(float f)
    {
        int32_t v;
        std::memcpy(&v, &f, 4);
        return I32(v);
    }
    FileBuilder& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    FileBuilder& V3(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    FileBuilder& Curve(const std::vector<Key>& keys)
    {
        I32(static_cast<int32_t>(keys.size()));
        for (const Key& k : keys)
            F32(k.time).F32(k.value).F32(k.in).F32(k.out);
        return *this;
    }
    // The current bundle form: the marker, then one record a channel.
    FileBuilder& Bundle(const std::vector<std::vector<Key>>& channels)
    {
        I32(-1);
        for (const std::vector<Key>& c : channels)
            Curve(c);
        return *this;
    }
    FileBuilder& Header(float length, const char* ground = nullptr)
    {
        I32(LevelTrack::kMagic).I32(LevelTrack::kVersion);
        const int32_t n = ground == nullptr ? 0 : static_cast<int32_t>(std::strlen(ground));
        I32(n);
        for (int32_t i = 0; i < n; ++i)
            U8(static_cast<uint8_t>(ground[i]));
        return F32(length);
    }
    FileBuilder& Entry(float start, float length)
    {
        return U8(2).V3(0.0f, 0.0f, start).F32(length).F32(start).V3(0.0f, 0.0f, 1.0f);
    }
    Ref<rt::Array<uint8_t>> Array(size_t size) const
    {
        Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int32_t>(size));
        if (size != 0)
            std::memcpy(a->data(), bytes.data(), size);
        return a;
    }
    Ref<rt::Array<uint8_t>> Array() const { return Array(bytes.size()); }
};

// A straight line along z over [0, length]: position (0, 0, t), forward
// +z, right +x, up +y; width 3; left edge up tilted to -x, right to +x.
std::vector<Key> Line(float length, float a, float b)
{
    const float slope = length > 0.0f ? (b - a) / length : 0.0f;
    return {{0.0f, a, slope, slope}, {length, b, slope, slope}};
}
std::vector<Key> Flat(float length, float v) { return Line(length, v, v); }

FileBuilder& Curves(FileBuilder& f, float length)
{
    f.Curve(Flat(length, 3.0f));
    f.Bundle({Flat(length, 0.0f), Flat(length, 0.0f), Line(length, 0.0f, length)});  // position
    f.Bundle({Flat(length, 0.0f), Flat(length, 0.0f), Flat(length, 2.0f)});           // forward
    f.Bundle({Flat(length, 2.0f), Flat(length, 0.0f), Flat(length, 0.0f)});           // right
    f.Bundle({Flat(length, 0.0f), Flat(length, 5.0f), Flat(length, 0.0f)});           // up
    f.Bundle({Flat(length, -1.0f), Flat(length, 1.0f), Flat(length, 0.0f)});          // left edge up
    f.Bundle({Flat(length, 1.0f), Flat(length, 1.0f), Flat(length, 0.0f)});           // right edge up
    f.Bundle({Flat(length, 1.0f), Flat(length, 0.0f), Flat(length, 0.0f)});           // left wall normal
    f.Bundle({Flat(length, -1.0f), Flat(length, 0.0f), Flat(length, 0.0f)});          // right wall normal
    f.Bundle({Flat(length, 4.0f), Flat(length, 4.0f), Flat(length, 0.0f)});           // wall distances
    f.Bundle({Flat(length, 1.0f), Line(length, 0.0f, 1.0f), Flat(length, 0.5f), Flat(length, 1.0f)});
    return f;
}

FileBuilder& Platform(FileBuilder& f, float centre, float start, float end)
{
    f.F32(2.0f).F32(centre).F32(0.0f).F32(7.0f).F32(8.0f).F32(9.0f).F32(start);
    f.V3(0.0f, 1.0f, 0.0f).V3(0.0f, 1.0f, 0.0f).V3(0.0f, 0.0f, 1.0f).F32(end).V3(0.0f, 1.0f, 5.0f).I32(42);
    return f;
}

FileBuilder& Detour(FileBuilder& f, float start, float end)
{
    f.F32(1.0f).F32(0.25f).F32(start).V3(0, 1, 0).V3(0, 0, 1).F32(0.1f).V3(1, 0, 0).V3(0, 0, 1).F32(end).F32(0.9f);
    f.V3(0, 1, 0).V3(0, 0, 1).I32(-1);
    f.Bundle({Flat(1.0f, 0.0f), Flat(1.0f, 1.0f), Flat(1.0f, 2.0f)});
    return f.Curve(Line(1.0f, start, end));
}

// A quad of two triangles facing up (+y) at height h over x, z in [0, 1].
FileBuilder& Surface(FileBuilder& f, int32_t magic = TrackCollisionSurface::kMagic)
{
    Ref<rt::Array<Z::Vector3>> v = rt::NewArray<Z::Vector3>(6);
    (*v)[0] = Z::Vector3(0, 0, 0);
    (*v)[1] = Z::Vector3(0, 0, 1);
    (*v)[2] = Z::Vector3(1, 0, 0);
    (*v)[3] = Z::Vector3(1, 0, 0);
    (*v)[4] = Z::Vector3(0, 0, 1);
    (*v)[5] = Z::Vector3(1, 0, 1);
    Ref<rt::Array<uint16_t>> ids = rt::NewArray<uint16_t>(1);
    (*ids)[0] = 77;
    Ref<TrackCollisionSurface> s = rt::New<TrackCollisionSurface>();
    s->m_hParts = rt::NewArray<TrackCollisionPart>(1);
    (*s->m_hParts)[0] = TrackCollisionPart(v, ids);
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    s->Write(rt::New<System::IO::BinaryWriter>(out));
    Ref<rt::Array<uint8_t>> a = out->ToArray();
    f.I32(magic);
    f.bytes.insert(f.bytes.end(), a->data() + 4, a->data() + a->get_Length());
    return f;
}

// Entries every 5 units, each 4 long (a gap of 1 after each).
FileBuilder ValidFile(float length = 10.0f, int32_t entries = 2, int32_t groups = 2, const char* ground = nullptr)
{
    FileBuilder f;
    f.Header(length, ground).I32(entries);
    for (int32_t i = 0; i < entries; ++i)
        f.Entry(5.0f * float(i), 4.0f);
    Curves(f, length);
    f.I32(1);
    Platform(f, 1.5f, 0.2f, 0.6f);
    f.I32(groups);
    for (int32_t g = 0; g < groups; ++g)
    {
        f.I32(g + 1);
        for (int32_t d = 0; d <= g; ++d)
            Detour(f, 0.1f * float(d + 1), 0.5f);
    }
    return Surface(f);
}

Ref<LevelTrack> LoadOf(const FileBuilder& f)
{
    Ref<LevelTrack> t = rt::New<LevelTrack>();
    EXPECT_TRUE(t->LoadBytes(f.Array()));
    return t;
}

void ExpectEmpty(LevelTrack* t)
{
    EXPECT_EQ(t->m_hEntries->get_Count(), 0);
    EXPECT_EQ(t->m_hPlatforms->get_Count(), 0);
    EXPECT_EQ(t->m_fLength, 0.0f);
    EXPECT_FALSE(t->m_hPositionCurve->HasKeys());
    EXPECT_EQ(t->m_hWidthCurve->get_length(), 0);
    EXPECT_FALSE(t->m_hColorCurve->HasKeys());
    for (int32_t g = 0; g < t->m_hDetourGroups->get_Length(); ++g)
        EXPECT_EQ((*t->m_hDetourGroups)[g]->get_Count(), 0);
    EXPECT_EQ(t->m_hCollisionSurface.Get(), nullptr);
    EXPECT_EQ(t->FindEntryIndex(1.0f), -1);
    EXPECT_FALSE(t->IsValid());
}

TEST_F(LevelTrackLoad, OtherMagicOrVersionAnswersTrueWithAnEmptyTrack)
{
    for (int32_t version : {25, 27})
    {
        FileBuilder f;
        f.I32(LevelTrack::kMagic).I32(version);
        Ref<LevelTrack> t = LoadOf(f);
        ExpectEmpty(t.Get());
    }
    FileBuilder other;
    other.I32(LevelTrack::kMagic + 1).I32(LevelTrack::kVersion).I32(0).F32(10.0f);
    ExpectEmpty(LoadOf(other).Get());
}

TEST_F(LevelTrackLoad, AFileReadsBackEveryRecordInOrder)
{
    Ref<LevelTrack> t = LoadOf(ValidFile(10.0f, 3, 2));
    EXPECT_EQ(t->GetLength(), 10.0f);
    ASSERT_EQ(t->m_hEntries->get_Count(), 3);
    TrackEntry* e = t->m_hEntries->get_Item(2).Get();
    EXPECT_EQ(e->m_iKind, 2);
    EXPECT_EQ(e->m_fStartDistance, 10.0f);
    EXPECT_EQ(e->m_fLength, 4.0f);
    EXPECT_EQ(e->m_vPoint.z, 10.0f);
    EXPECT_EQ(e->m_vDirection.z, 1.0f);
    EXPECT_EQ((*t->m_hEntryStarts)[1], 5.0f);
    // u = 0.5 is curve time 5: position (0, 0, 5); directions normalized.
    EXPECT_FLOAT_EQ(t->EvaluatePosition(0.5f).z, 5.0f);
    EXPECT_EQ(t->EvaluateForward(0.5f).z, 1.0f);
    EXPECT_EQ(t->EvaluateRight(0.3f).x, 1.0f);
    EXPECT_EQ(t->EvaluateUp(0.3f).y, 1.0f);
    EXPECT_EQ(t->EvaluateWidth(0.7f), 3.0f);
    const Z::Color c = t->EvaluateColor(0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 0.5f);
    ASSERT_EQ(t->m_hPlatforms->get_Count(), 1);
    TrackPlatform* p = t->m_hPlatforms->get_Item(0).Get();
    EXPECT_EQ(p->m_fCentre, 1.5f);
    EXPECT_EQ(p->m_fExtra3, 9.0f);
    EXPECT_EQ(p->m_fEnd, 0.6f);
    EXPECT_EQ(p->m_vEndPoint.z, 5.0f);
    EXPECT_EQ(p->m_iTag, 42);
    // Two groups written into a track of 19: 0 and 1 filled, the rest empty.
    ASSERT_EQ(t->m_hDetourGroups->get_Length(), LevelTrack::kDetourGroups);
    EXPECT_EQ((*t->m_hDetourGroups)[0]->get_Count(), 1);
    ASSERT_EQ((*t->m_hDetourGroups)[1]->get_Count(), 2);
    for (int32_t g = 2; g < LevelTrack::kDetourGroups; ++g)
        EXPECT_EQ((*t->m_hDetourGroups)[g]->get_Count(), 0);
    TrackDetour* d = (*t->m_hDetourGroups)[1]->get_Item(1).Get();
    EXPECT_FLOAT_EQ(d->m_fStart, 0.2f);
    EXPECT_EQ(d->m_fBlendOutStart, 0.9f);
    EXPECT_EQ(d->m_iPlatformIndex, -1);
    EXPECT_EQ(d->m_vUp.x, 1.0f);
    EXPECT_EQ(d->m_hPositionCurve->Evaluate(0.5f).z, 2.0f);
    EXPECT_FLOAT_EQ(d->m_hProgressCurve->Evaluate(1.0f), 0.5f);
    ASSERT_NE(t->m_hCollisionSurface.Get(), nullptr);
    ASSERT_NE(t->m_hCollisionSurface->m_hParts.Get(), nullptr);
    EXPECT_EQ(t->m_hCollisionSurface->m_hParts->get_Length(), 1);
    // No ground object named: no ground collider, so not a usable track.
    EXPECT_FALSE(t->IsValid());
}

TEST_F(LevelTrackLoad, AGroundNameThatFindsNothingLeavesNoCollider)
{
    Ref<LevelTrack> t = LoadOf(ValidFile(10.0f, 2, 0, "NoSuchGround"));
    EXPECT_EQ(rt::ToUtf8(t->m_hGroundName.Get()), "NoSuchGround");
    EXPECT_EQ(t->m_hGroundCollider.Get(), nullptr);
    EXPECT_EQ(t->m_hEntries->get_Count(), 2);
    EXPECT_FALSE(t->IsValid());
}

TEST_F(LevelTrackLoad, CurveRecordForms)
{
    // Width with 5 keys: one read singly, then four together; n = 0 and
    // n = -1 bundles; a packed bundle of 1 record.
    FileBuilder f;
    f.Header(4.0f).I32(0);
    f.Curve({{0, 10, 0, 0}, {1, 11, 0, 0}, {2, 12, 0, 0}, {3, 13, 0, 0}, {4, 14, 0, 0}});
    f.I32(0);                                                   // position: n = 0
    f.Bundle({Flat(4.0f, 1.0f), Flat(4.0f, 2.0f), Flat(4.0f, 3.0f)});  // forward: n = -1
    f.I32(1).F32(0).F32(7).F32(0).F32(0).F32(0).F32(8).F32(0).F32(0).F32(0).F32(9).F32(0).F32(0);  // right: packed
    for (int i = 0; i < 6; ++i)
        f.I32(-5);  // other negative counts: empty curves
    f.I32(0);        // colour
    f.I32(0).I32(0);
    Surface(f);
    Ref<LevelTrack> t = LoadOf(f);
    ASSERT_EQ(t->m_hWidthCurve->get_length(), 5);
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(t->m_hWidthCurve->GetKey(i).m_Time, float(i));
        EXPECT_EQ(t->m_hWidthCurve->GetKey(i).m_Value, 10.0f + float(i));
    }
    EXPECT_EQ(t->m_hPositionCurve->m_hX->get_length(), 0);
    EXPECT_EQ(t->m_hPositionCurve->m_hZ->get_length(), 0);
    EXPECT_EQ(t->m_hForwardCurve->m_hZ->get_length(), 2);
    EXPECT_EQ(t->m_hForwardCurve->Evaluate(1.0f).y, 2.0f);
    EXPECT_EQ(t->m_hRightCurve->Evaluate(0.0f).z, 9.0f);
    EXPECT_FALSE(t->m_hUpCurve->HasKeys());
    EXPECT_FALSE(t->m_hWallDistanceCurve->HasKeys());
}

// Rewrites the int32 at a byte offset.
FileBuilder With(FileBuilder f, size_t at, int32_t v)
{
    std::memcpy(f.bytes.data() + at, &v, 4);
    return f;
}

TEST_F(LevelTrackLoad, EveryPrefixAndHostileCountEndTheLoadWithAnEmptyTrack)
{
    const FileBuilder valid = ValidFile(10.0f, 3, 2);
    EXPECT_EQ(Thrown([&] { LoadOf(valid); }), "");
    Ref<LevelTrack> t = rt::New<LevelTrack>();
    for (size_t n = 0; n < valid.bytes.size(); ++n)
    {
        const Ref<rt::Array<uint8_t>> prefix = valid.Array(n);
        EXPECT_EQ(Thrown([&] { t->LoadBytes(prefix); }), "EndOfStreamException") << n;
        EXPECT_EQ(t->m_hEntries->get_Count(), 0) << n;
        EXPECT_FALSE(t->IsValid()) << n;
    }
    // Offsets: the entry count follows magic, version, name count, length.
    const size_t entryCount = 16;
    const size_t afterEntries = entryCount + 4 + 3 * 33;
    struct Case
    {
        const char* what;
        FileBuilder file;
        const char* error;
    } cases[] = {
        {"huge entry count", With(valid, entryCount, 0x7fffffff), "EndOfStreamException"},
        {"negative entry count", With(valid, entryCount, -1), "EndOfStreamException"},
        {"entries beyond the data", With(valid, entryCount, 1 << 20), "EndOfStreamException"},
        {"huge width keys", With(valid, afterEntries, 0x40000000), "EndOfStreamException"},
        {"huge name", With(valid, 8, 0x7ffffff0), "EndOfStreamException"},
    };
    for (Case& c : cases)
    {
        EXPECT_EQ(Thrown([&] { t->LoadBytes(c.file.Array()); }), c.error) << c.what;
        EXPECT_EQ(t->m_hEntries->get_Count(), 0) << c.what;
        EXPECT_FALSE(t->IsValid()) << c.what;
    }
    // The length at 12 bakes a sample for each unit: one past the longest
    // track the data builder writes, or an infinite one, is refused; the
    // longest itself loads with its samples.
    for (float length : {2.0f * LevelTrack::kMaxLength, 2e38f, std::numeric_limits<float>::infinity()})
    {
        EXPECT_EQ(Thrown([&] { t->LoadBytes(With(valid, 12, std::bit_cast<int32_t>(length)).Array()); }), "IndexOutOfRangeException") << length;
        EXPECT_EQ(t->m_hEntries->get_Count(), 0) << length;
        EXPECT_EQ(t->m_fLength, 0.0f) << length;
    }
    EXPECT_EQ(Thrown([&] { t->LoadBytes(With(valid, 12, std::bit_cast<int32_t>(LevelTrack::kMaxLength)).Array()); }), "");
    ASSERT_NE(t->m_hSamples.Get(), nullptr);
    EXPECT_EQ(t->m_hSamples->get_Length(), 100001);
}

TEST_F(LevelTrackLoad, CountsOfTheLaterSectionsAreCheckedToo)
{
    // A file without platforms or detours, so the sections' counts sit at
    // known offsets from the end.
    FileBuilder head;
    head.Header(10.0f).I32(2).Entry(0.0f, 4.0f).Entry(5.0f, 4.0f);
    Curves(head, 10.0f);
    const size_t platforms = head.bytes.size();
    head.I32(0).I32(0);
    const size_t surface = head.bytes.size();
    FileBuilder valid = head;
    Surface(valid);
    struct Case
    {
        const char* what;
        size_t at;
        int32_t value;
        const char* error;
    } cases[] = {
        {"negative platforms", platforms, -1, "EndOfStreamException"},
        {"huge platforms", platforms, 0x7fffffff, "EndOfStreamException"},
        {"a group past the track's", platforms + 4, LevelTrack::kDetourGroups + 1, "IndexOutOfRangeException"},
        {"huge parts", surface + 4, 0x10000000, "EndOfStreamException"},
        {"negative parts", surface + 4, -2, "EndOfStreamException"},
        {"huge planes", surface + 8, 0x10000000, "EndOfStreamException"},
        {"negative planes", surface + 8, -1, "EndOfStreamException"},
    };
    Ref<LevelTrack> t = rt::New<LevelTrack>();
    for (Case& c : cases)
    {
        FileBuilder f = With(valid, c.at, c.value);
        if (c.value == LevelTrack::kDetourGroups + 1)
        {
            // Twenty groups of no detours, then the surface.
            f = head;
            f.bytes.resize(platforms);
            f.I32(0).I32(LevelTrack::kDetourGroups + 1);
            for (int32_t g = 0; g <= LevelTrack::kDetourGroups; ++g)
                f.I32(0);
            Surface(f);
        }
        EXPECT_EQ(Thrown([&] { t->LoadBytes(f.Array()); }), c.error) << c.what;
        EXPECT_EQ(t->m_hEntries->get_Count(), 0) << c.what;
    }
    // A negative group count reads no groups; a section of another magic
    // leaves a surface without parts and the rest loaded.
    FileBuilder noGroups = head;
    noGroups.bytes.resize(platforms);
    noGroups.I32(0).I32(-3);
    Surface(noGroups, 12345);
    Ref<LevelTrack> loaded = LoadOf(noGroups);
    EXPECT_EQ(loaded->m_hEntries->get_Count(), 2);
    ASSERT_NE(loaded->m_hCollisionSurface.Get(), nullptr);
    EXPECT_EQ(loaded->m_hCollisionSurface->m_hParts.Get(), nullptr);
    TrackHit hit;
    EXPECT_FALSE(loaded->RaycastSurface(&hit, Z::Vector3(0.5f, 1.0f, 0.5f), Z::Vector3(0, -1, 0), 5.0f));
}

TEST_F(LevelTrackBake, SamplesCoverTheIntegerCurveTimesToTheRoundedLength)
{
    struct Case
    {
        float length;
        int32_t samples;
    } cases[] = {{10.0f, 11}, {10.4f, 11}, {10.5f, 12}, {0.0f, 1}};
    for (const Case& c : cases)
    {
        Ref<LevelTrack> t = LoadOf(ValidFile(c.length));
        ASSERT_NE(t->m_hSamples.Get(), nullptr);
        EXPECT_EQ(t->m_hSamples->get_Length(), c.samples) << c.length;
    }
    // Sample i at curve time i, directions raw (not normalized).
    Ref<LevelTrack> t = LoadOf(ValidFile(10.0f));
    const TrackSample& s = (*t->m_hSamples)[4];
    EXPECT_FLOAT_EQ(s.position.z, 4.0f);
    EXPECT_EQ(s.forward.z, 2.0f);
    EXPECT_EQ(s.right.x, 2.0f);
    EXPECT_EQ(s.up.y, 5.0f);
    EXPECT_FLOAT_EQ(s.color.g, 0.4f);
    // Clearing keeps the samples.
    t->Clear();
    EXPECT_EQ(t->m_hSamples->get_Length(), 11);
}

TEST_F(LevelTrackQueries, SurfaceUpUsesTheHalfWidthLessTwoAtLeastOne)
{
    // Width 3: half = max(1.5 - 2, 1) = 1; left edge up (-1, 1, 0), right
    // (1, 1, 0), both normalized by the slerp's ends.
    Ref<LevelTrack> t = LoadOf(ValidFile());
    const float r = std::sqrt(0.5f);
    struct Case
    {
        float lateral, x, y;
    } cases[] = {{-1.0f, -r, r}, {-5.0f, -r, r}, {1.0f, r, r}, {3.0f, r, r}, {0.0f, 0.0f, 1.0f}};
    for (const Case& c : cases)
    {
        const Z::Vector3 up = t->EvaluateSurfaceUp(0.5f, c.lateral);
        EXPECT_NEAR(up.x, c.x, 1e-5f) << c.lateral;
        EXPECT_NEAR(up.y, c.y, 1e-5f) << c.lateral;
    }
}

TEST_F(LevelTrackQueries, WallHeightComesFromTheSidesPlane)
{
    // Left wall: normal +x at distance 4, the plane x = -4; a point at the
    // origin looking left (direction -x) finds it 4 away: height 4.
    Ref<LevelTrack> t = LoadOf(ValidFile());
    float h = 0.0f;
    EXPECT_TRUE(t->GetWallHeight(&h, 0.5f, -1.0f, Z::Vector3(0, 0, 5), Z::Vector3(-1, 0, 0)));
    EXPECT_NEAR(h, 4.0f, 1e-3f);
    // Without a ground collider the surface height is 0 and false.
    EXPECT_FALSE(t->GetSurfaceHeight(&h, 0.5f, -1.0f, Z::Vector3(0, 0, 5), Z::Vector3(-1, 0, 0)));
    EXPECT_EQ(h, 0.0f);
}

TEST_F(LevelTrackQueries, TheEntryCacheAnswersHitsAndAMissWritesTheNextSlot)
{
    // Twelve entries at 0, 5, 10, ... each 4 long.
    Ref<LevelTrack> t = LoadOf(ValidFile(60.0f, 12));
    ASSERT_EQ(t->m_hEntrySpans->get_Length(), 10);
    EXPECT_EQ(t->m_iEntryCursor, 0);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ((*t->m_hEntrySpans)[i].index, i);
    EXPECT_EQ(t->FindEntryIndex(6.0f), 1);
    EXPECT_EQ(t->m_iEntryCursor, 0);
    // Entry 10 misses: the cursor advances, then slot 1 takes its span.
    EXPECT_EQ(t->FindEntryIndex(51.0f), 10);
    EXPECT_EQ(t->m_iEntryCursor, 1);
    EXPECT_EQ((*t->m_hEntrySpans)[1].index, 10);
    EXPECT_EQ((*t->m_hEntrySpans)[1].start, 50.0f);
    EXPECT_EQ((*t->m_hEntrySpans)[1].end, 54.0f);
    // Now answered from the cache: the cursor stays.
    EXPECT_EQ(t->FindEntryIndex(52.0f), 10);
    EXPECT_EQ(t->m_iEntryCursor, 1);
    // Before the first entry: 0; in the gap after entry 3: entry 3; past
    // the last entry's end: the last.
    EXPECT_EQ(t->FindEntryIndex(-3.0f), 0);
    EXPECT_EQ(t->FindEntryIndex(19.5f), 3);
    EXPECT_EQ(t->FindEntryIndex(500.0f), 11);
    EXPECT_EQ(t->GetEntryAtParam(0.5f)->m_fStartDistance, 30.0f);
    // Along an entry's direction from its point, clamped to [0, length].
    EXPECT_EQ(t->GetDistanceAlong(Z::Vector3(3, 0, 12), 2), 12.0f);
    EXPECT_EQ(t->GetDistanceAlong(Z::Vector3(0, 0, 8), 2), 10.0f);
    EXPECT_EQ(t->GetDistanceAlong(Z::Vector3(0, 0, 30), 2), 14.0f);
    EXPECT_EQ(t->GetDistanceAlong(Z::Vector3(0, 0, 30), 12), 0.0f);
}

TEST_F(LevelTrackSnapshot, ATrackFromItsSnapshotSharesTheData)
{
    Ref<LevelTrack> t = LoadOf(ValidFile(10.0f, 3));
    Ref<TrackSnapshot> s = t->CreateSnapshot();
    // No ground object: the snapshot is not valid either.
    EXPECT_FALSE(s->IsValid());
    Ref<LevelTrack> copy = rt::New<LevelTrack>();
    EXPECT_TRUE(copy->LoadFromSnapshot(s));
    EXPECT_EQ(copy->m_hEntries.Get(), t->m_hEntries.Get());
    EXPECT_EQ(copy->m_hPositionCurve.Get(), t->m_hPositionCurve.Get());
    EXPECT_EQ(copy->FindEntryIndex(11.0f), 2);
    EXPECT_EQ((*copy->m_hDetourGroups)[1].Get(), (*t->m_hDetourGroups)[1].Get());
}

TEST_F(LevelTrackLoad, APathWithoutATextAssetLoadsNothing)
{
    Ref<LevelTrack> t = rt::New<LevelTrack>();
    EXPECT_FALSE(t->LoadByPath(rt::NewString("levels/nosuchlevel_track")));
    EXPECT_FALSE(t->IsValid());
}

Ref<rt::Array<Z::Vector3>> Points(std::initializer_list<Z::Vector3> p)
{
    Ref<rt::Array<Z::Vector3>> a = rt::NewArray<Z::Vector3>(static_cast<int32_t>(p.size()));
    int32_t i = 0;
    for (Z::Vector3 v : p)
        (*a)[i++] = v;
    return a;
}

Ref<rt::Array<uint16_t>> Ids(std::initializer_list<uint16_t> ids)
{
    Ref<rt::Array<uint16_t>> a = rt::NewArray<uint16_t>(static_cast<int32_t>(ids.size()));
    int32_t i = 0;
    for (uint16_t v : ids)
        (*a)[i++] = v;
    return a;
}

TEST_F(TrackSurface, PartBoundsRoundButHoldEveryTriangle)
{
    TrackCollisionPart one(Points({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}), Ids({1}));
    EXPECT_EQ(one.bounds.m_Center, Z::Vector3(0, 0, 0));
    EXPECT_EQ(one.bounds.m_Extents, Z::Vector3(1, 0, 1));
    // Boxes grown by one and rounded to whole numbers hold their triangle;
    // x from 0.5 to 2.4 rounds to centre 1, half 1 (0..2), which would cut
    // off 2.4, so the half grows to 2.
    struct Case
    {
        float lo, hi;
    } cases[] = {{0.5f, 2.5f}, {1.4f, 2.6f}, {0.0f, 3.0f}, {0.4f, 1.5f}, {-2.5f, -0.5f}, {0.5f, 2.4f}, {2.4f, 4.6f}};
    for (const Case& c : cases)
    {
        TrackCollisionPart p(Points({{c.lo, 0, 0}, {c.hi, 0, 0}, {c.lo, 0, 1}}), Ids({1}));
        const Z::Vector3 lo = p.bounds.get_min(), hi = p.bounds.get_max();
        EXPECT_LE(lo.x, c.lo) << c.lo << " " << c.hi;
        EXPECT_GE(hi.x, c.hi) << c.lo << " " << c.hi;
        EXPECT_EQ(p.bounds.m_Center.x, std::round(p.bounds.m_Center.x));
        EXPECT_EQ(p.bounds.m_Extents.x, std::round(p.bounds.m_Extents.x));
    }
    TrackCollisionPart cut(Points({{0.5f, 0, 0}, {2.4f, 0, 0}, {0.5f, 0, 1}}), Ids({1}));
    EXPECT_EQ(cut.bounds.m_Center.x, 1.0f);
    EXPECT_EQ(cut.bounds.m_Extents.x, 2.0f);
}

TEST_F(TrackSurface, RaycastsHitTheNearestFrontFaceAndReportItsPairsId)
{
    // Six triangles at heights 0 to 5 (each facing up), ids one a pair;
    // a seventh at height 6 facing down.
    std::vector<Z::Vector3> v;
    for (int32_t i = 0; i < 6; ++i)
        for (Z::Vector3 p : {Z::Vector3(0, 0, 0), Z::Vector3(0, 0, 1), Z::Vector3(1, 0, 0)})
            v.push_back(Z::Vector3(p.x, float(i), p.z));
    for (Z::Vector3 p : {Z::Vector3(0, 6, 0), Z::Vector3(1, 6, 0), Z::Vector3(0, 6, 1)})
        v.push_back(p);
    Ref<rt::Array<Z::Vector3>> a = rt::NewArray<Z::Vector3>(static_cast<int32_t>(v.size()));
    for (size_t i = 0; i < v.size(); ++i)
        (*a)[static_cast<int32_t>(i)] = v[i];
    Ref<TrackCollisionSurface> s = rt::New<TrackCollisionSurface>();
    s->m_hParts = rt::NewArray<TrackCollisionPart>(1);
    (*s->m_hParts)[0] = TrackCollisionPart(a, Ids({10, 11, 12, 13}));
    ASSERT_GT((*(*s->m_hParts)[0].planes)[0].y, 0.99f);
    ASSERT_LT((*(*s->m_hParts)[0].planes)[6].y, -0.99f);
    TrackHit hit;
    // From above 6 downward: the down-facing triangle at 6 is passed
    // through; the nearest front face is triangle 5 (height 5): id 12.
    EXPECT_TRUE(s->Raycast(&hit, Z::Vector3(0.25f, 7.0f, 0.25f), Z::Vector3(0, -3, 0), 20.0f));
    EXPECT_EQ(hit.faceId, 12);
    EXPECT_FLOAT_EQ(hit.distance, 2.0f);
    EXPECT_FLOAT_EQ(hit.point.y, 5.0f);
    EXPECT_EQ(hit.reserved, -1);
    // Between 4 and 5: triangle 4 is the nearest, also id 12.
    EXPECT_TRUE(s->Raycast(&hit, Z::Vector3(0.25f, 4.5f, 0.25f), Z::Vector3(0, -1, 0), 20.0f));
    EXPECT_EQ(hit.faceId, 12);
    EXPECT_FLOAT_EQ(hit.point.y, 4.0f);
    // Beyond the maximum distance: nothing.
    EXPECT_FALSE(s->Raycast(&hit, Z::Vector3(0.25f, 7.0f, 0.25f), Z::Vector3(0, -1, 0), 1.5f));
    EXPECT_EQ(hit.faceId, -1);
    // From below, the six up-facing triangles are passed through: the
    // down-facing one at 6 (triangle 6, id 13) is hit.
    EXPECT_TRUE(s->Raycast(&hit, Z::Vector3(0.25f, -1.0f, 0.25f), Z::Vector3(0, 1, 0), 20.0f));
    EXPECT_EQ(hit.faceId, 13);
    EXPECT_FLOAT_EQ(hit.distance, 7.0f);
    EXPECT_FLOAT_EQ(hit.normal.y, -1.0f);

    // Two parts with the same triangle: the first wins at equal distance.
    Ref<TrackCollisionSurface> twice = rt::New<TrackCollisionSurface>();
    twice->m_hParts = rt::NewArray<TrackCollisionPart>(2);
    (*twice->m_hParts)[0] = TrackCollisionPart(Points({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}), Ids({1}));
    (*twice->m_hParts)[1] = TrackCollisionPart(Points({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}), Ids({2}));
    EXPECT_TRUE(twice->Raycast(&hit, Z::Vector3(0.25f, 1.0f, 0.25f), Z::Vector3(0, -1, 0), 5.0f));
    EXPECT_EQ(hit.faceId, 1);
    // Written and read back: the same parts.
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    s->Write(rt::New<System::IO::BinaryWriter>(out));
    Ref<TrackCollisionSurface> back = rt::New<TrackCollisionSurface>();
    EXPECT_TRUE(back->Read(rt::New<System::IO::BinaryReader>(rt::New<System::IO::MemoryStream>(out->ToArray()))));
    EXPECT_TRUE(back->Raycast(&hit, Z::Vector3(0.25f, 7.0f, 0.25f), Z::Vector3(0, -3, 0), 20.0f));
    EXPECT_EQ(hit.faceId, 12);
}

TEST_F(TriangleGeometry, EdgeABIsOutsideAndEdgeBCInside)
{
    const BarycentricTriangle t(Z::Vector3(0, 0, 0), Z::Vector3(1, 0, 0), Z::Vector3(0, 1, 0));
    EXPECT_FALSE(t.Contains(Z::Vector3(0.5f, 0.0f, 0.0f)));
    EXPECT_TRUE(t.Contains(Z::Vector3(0.5f, 0.5f, 0.0f)));
    EXPECT_TRUE(t.Contains(Z::Vector3(0.0f, 0.5f, 0.0f)));
    EXPECT_TRUE(t.Contains(Z::Vector3(0.25f, 0.25f, 0.0f)));
    EXPECT_FALSE(t.Contains(Z::Vector3(0.6f, 0.6f, 0.0f)));
    EXPECT_EQ(sizeof(BarycentricTriangle), size_t(BarycentricTriangle::kFileBytes));
}
Ref<LevelTrack> LoadWritten(const trackwriter::TrackDescription& d)
{
    const std::vector<uint8_t> bytes = trackwriter::WriteTrack(d);
    FileBuilder f;
    f.bytes = bytes;
    return LoadOf(f);
}

// The surface's raycast against the plain pass over every part in order,
// compared bit for bit.
void ExpectSameAsFullPass(TrackCollisionSurface* s, Z::Vector3 o, Z::Vector3 d, float maxDistance, const std::string& what)
{
    const Z::Ray ray(o, d);
    TrackHit full;
    full.normal = Z::Vector3(0.0f, 1.0f, 0.0f);
    full.distance = 3.4028235e38f;
    for (int32_t i = 0; i < s->m_hParts->get_Length(); ++i)
        (*s->m_hParts)[i].Raycast(ray, &full, maxDistance);
    TrackHit hit;
    const bool found = s->Raycast(&hit, o, d, maxDistance);
    EXPECT_EQ(found, full.faceId != -1) << what;
    EXPECT_EQ(hit.faceId, full.faceId) << what;
    EXPECT_EQ(std::memcmp(&hit, &full, sizeof hit), 0) << what << " distance " << hit.distance << " against " << full.distance;
}

TEST_F(TrackSurface, SkippedRunsNeverChangeWhatTheFullPassFinds)
{
    const char* given = std::getenv("ZERUZ_TEST_SEED");
    const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device()();
    std::printf("raycast seed %u (ZERUZ_TEST_SEED replays it)\n", seed);
    std::mt19937 random(seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    // A written track of three parts, and a swelling grid of 24 by 24 quads
    // cut into parts of 6 by 4 quads (48 triangles) with a few steep ones.
    Ref<LevelTrack> track = LoadWritten(trackwriter::StraightTrack(300.0f));
    Ref<TrackCollisionSurface> grid = rt::New<TrackCollisionSurface>();
    constexpr int kQuads = 24;
    auto height = [](int x, int z) { return (x == 7 && z == 7) ? 4.0f : 0.5f * std::sin(0.7f * float(x)) + 0.3f * std::cos(0.4f * float(z)); };
    grid->m_hParts = rt::NewArray<TrackCollisionPart>((kQuads / 6) * (kQuads / 4));
    int32_t part = 0;
    for (int tz = 0; tz < kQuads; tz += 4)
        for (int tx = 0; tx < kQuads; tx += 6)
        {
            std::vector<Z::Vector3> v;
            std::vector<uint16_t> ids;
            for (int z = tz; z < tz + 4; ++z)
                for (int x = tx; x < tx + 6; ++x)
                {
                    auto at = [&](int px, int pz) { return Z::Vector3(float(px), height(px, pz), float(pz)); };
                    for (Z::Vector3 p : {at(x, z), at(x, z + 1), at(x + 1, z), at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)})
                        v.push_back(p);
                    ids.push_back(uint16_t(z * kQuads + x));
                }
            Ref<rt::Array<Z::Vector3>> a = rt::NewArray<Z::Vector3>(int32_t(v.size()));
            for (size_t i = 0; i < v.size(); ++i)
                (*a)[int32_t(i)] = v[i];
            Ref<rt::Array<uint16_t>> idArray = rt::NewArray<uint16_t>(int32_t(ids.size()));
            for (size_t i = 0; i < ids.size(); ++i)
                (*idArray)[int32_t(i)] = ids[i];
            (*grid->m_hParts)[part++] = TrackCollisionPart(a, idArray);
        }
    struct Surface
    {
        const char* name;
        TrackCollisionSurface* s;
        float lo, hi, zlo, zhi;
    } surfaces[] = {{"track", track->m_hCollisionSurface.Get(), -4.0f, 4.0f, -2.0f, 302.0f},
                    {"grid", grid.Get(), -1.0f, float(kQuads) + 1.0f, -1.0f, float(kQuads) + 1.0f}};
    for (const Surface& f : surfaces)
    {
        // Straight down on vertices and shared edges, where neighbours tie.
        for (float x : {0.0f, 1.0f, 2.5f, 6.0f, 12.0f})
            for (float z : {0.0f, 0.5f, 4.0f, 8.0f, 200.0f})
                ExpectSameAsFullPass(f.s, Z::Vector3(x, 9.0f, z), Z::Vector3(0, -1, 0), 20.0f, std::string(f.name) + " on the lattice");
        for (int i = 0; i < 1500; ++i)
        {
            const Z::Vector3 o(uniform(f.lo, f.hi), uniform(-3.0f, 9.0f), uniform(f.zlo, f.zhi));
            Z::Vector3 d(uniform(-1.0f, 1.0f), uniform(-1.0f, 0.3f), uniform(-1.0f, 1.0f));
            // Some along an axis, some grazing, some too short to arrive.
            if (i % 7 == 0)
                d = Z::Vector3(0.0f, 0.0f, i % 2 == 0 ? 1.0f : -1.0f);
            if (i % 11 == 0)
                d.y = -1e-4f;
            const float maxDistance = i % 5 == 0 ? uniform(0.0f, 2.0f) : uniform(2.0f, 40.0f);
            ExpectSameAsFullPass(f.s, o, d, maxDistance, std::string(f.name) + " ray " + std::to_string(i) + " seed " + std::to_string(seed));
        }
    }

    // Numbers no triangle has: a plane lifted off its triangle, and a
    // barycentric scale of the wrong sign, accept points outside the
    // corners; the surface still answers as the full pass does.
    Ref<TrackCollisionSurface> odd = rt::New<TrackCollisionSurface>();
    odd->m_hParts = rt::NewArray<TrackCollisionPart>(1);
    TrackCollisionPart oddPart(Points({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {4, 0, 0}, {4, 0, 1}, {5, 0, 0}}), Ids({3}));
    (*oddPart.planes)[0].w = -2.0f;
    (*oddPart.triangles)[1].inv = -(*oddPart.triangles)[1].inv;
    (*odd->m_hParts)[0] = oddPart;
    TrackHit far;
    // Above triangle 0's corners the lifted plane is met at height 2.
    ASSERT_TRUE(odd->Raycast(&far, Z::Vector3(0.25f, 5.0f, 0.25f), Z::Vector3(0, -1, 0), 10.0f));
    EXPECT_FLOAT_EQ(far.point.y, 2.0f);
    // Triangle 1's region turns to x from 3 - z to 4 with z at most 0, off
    // the corners of both.
    ASSERT_TRUE(odd->Raycast(&far, Z::Vector3(3.5f, 5.0f, -0.25f), Z::Vector3(0, -1, 0), 10.0f));
    EXPECT_FLOAT_EQ(far.distance, 5.0f);
    for (float x : {0.25f, 2.0f, 3.5f, 3.9f, 4.5f})
        for (float z : {-0.9f, -0.25f, 0.05f, 0.25f, 0.9f})
            ExpectSameAsFullPass(odd.Get(), Z::Vector3(x, 5.0f, z), Z::Vector3(0, -1, 0), 10.0f, "odd numbers");
    // A part's box, not its triangles, decides whether they are tried: a
    // box moved below the ground lets its raised triangle beat the nearer
    // part's hit, and a box moved aside hides its triangle.
    Ref<TrackCollisionSurface> moved = rt::New<TrackCollisionSurface>();
    moved->m_hParts = rt::NewArray<TrackCollisionPart>(3);
    (*moved->m_hParts)[0] = TrackCollisionPart(Points({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}), Ids({1}));
    (*moved->m_hParts)[1] = TrackCollisionPart(Points({{0, 1, 0}, {0, 1, 1}, {1, 1, 0}}), Ids({2}));
    (*moved->m_hParts)[1].bounds.m_Center = Z::Vector3(0.5f, -3.0f, 0.5f);
    (*moved->m_hParts)[2] = TrackCollisionPart(Points({{0, 2, 0}, {0, 2, 1}, {1, 2, 0}}), Ids({3}));
    (*moved->m_hParts)[2].bounds.m_Center = Z::Vector3(40.0f, 2.0f, 0.5f);
    ASSERT_TRUE(moved->Raycast(&far, Z::Vector3(0.25f, 5.0f, 0.25f), Z::Vector3(0, -1, 0), 10.0f));
    EXPECT_EQ(far.faceId, 2);
    EXPECT_FLOAT_EQ(far.distance, 4.0f);
    ExpectSameAsFullPass(moved.Get(), Z::Vector3(0.25f, 5.0f, 0.25f), Z::Vector3(0, -1, 0), 10.0f, "moved boxes");
    ExpectSameAsFullPass(moved.Get(), Z::Vector3(0.25f, 5.0f, 0.25f), Z::Vector3(0, -1, 0), 6.0f, "moved boxes, short ray");
    // Parts replaced after a raycast are indexed anew.
    odd->m_hParts = grid->m_hParts;
    ExpectSameAsFullPass(odd.Get(), Z::Vector3(7.5f, 9.0f, 7.5f), Z::Vector3(0, -1, 0), 20.0f, "replaced parts");
}

TEST_F(TrackWriterFiles, AStraightTrackOfLengthTenReadsAsItsDescription)
{
    // Centre (0, 0, t) for t in 0..10, width 6, colour (1, 0.5, 0.25, 1).
    Ref<LevelTrack> t = LoadWritten(trackwriter::StraightTrack(10.0f));
    EXPECT_EQ(t->GetLength(), 10.0f);
    EXPECT_EQ(rt::ToUtf8(t->m_hGroundName.Get()), "Ground");
    ASSERT_EQ(t->m_hEntries->get_Count(), 2);
    EXPECT_EQ(t->m_hEntries->get_Item(1)->m_fStartDistance, 5.0f);
    EXPECT_EQ(t->m_hEntries->get_Item(1)->m_fLength, 5.0f);
    EXPECT_EQ(t->m_hEntries->get_Item(1)->m_vPoint.z, 5.0f);
    EXPECT_EQ(t->FindEntryIndex(7.0f), 1);
    EXPECT_EQ(t->m_hSamples->get_Length(), 11);
    for (float u : {0.0f, 0.25f, 0.5f, 0.93f, 1.0f})
    {
        EXPECT_NEAR(t->EvaluatePosition(u).z, 10.0f * u, 1e-4f) << u;
        EXPECT_NEAR(t->EvaluatePosition(u).x, 0.0f, 1e-6f) << u;
        EXPECT_NEAR(t->EvaluateForward(u).z, 1.0f, 1e-6f) << u;
        EXPECT_NEAR(t->EvaluateRight(u).x, 1.0f, 1e-6f) << u;
        EXPECT_NEAR(t->EvaluateUp(u).y, 1.0f, 1e-6f) << u;
        EXPECT_FLOAT_EQ(t->EvaluateWidth(u), 6.0f) << u;
    }
    const Z::Color c = t->EvaluateColor(0.3f);
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_FLOAT_EQ(c.b, 0.25f);
    // Walls 4 to each side: looking right from the centre, height 4.
    float h = 0.0f;
    EXPECT_TRUE(t->GetWallHeight(&h, 0.5f, 1.0f, Z::Vector3(0, 0, 5), Z::Vector3(1, 0, 0)));
    EXPECT_NEAR(h, 4.0f, 1e-3f);
    // The ground from x -3 to 3, y 0: a ray down at z 4.5 hits 1 below,
    // in the quad of step 4 (face id 4); beyond the edge nothing.
    TrackHit hit;
    ASSERT_TRUE(t->RaycastSurface(&hit, Z::Vector3(0.5f, 1.0f, 4.5f), Z::Vector3(0, -1, 0), 5.0f));
    EXPECT_FLOAT_EQ(hit.distance, 1.0f);
    EXPECT_EQ(hit.faceId, 4);
    EXPECT_FALSE(t->RaycastSurface(&hit, Z::Vector3(3.5f, 1.0f, 4.5f), Z::Vector3(0, -1, 0), 5.0f));
}

TEST_F(TrackWriterFiles, LongTracksSplitIntoPartsOfAtMost256TrianglesEachInItsBox)
{
    // 300 steps, two triangles each: 256 + 256 + 88.
    Ref<LevelTrack> t = LoadWritten(trackwriter::StraightTrack(300.0f));
    Ref<rt::Array<TrackCollisionPart>> parts = t->m_hCollisionSurface->m_hParts;
    ASSERT_EQ(parts->get_Length(), 3);
    const int32_t counts[] = {256, 256, 88};
    for (int32_t p = 0; p < 3; ++p)
    {
        const TrackCollisionPart& part = (*parts)[p];
        ASSERT_EQ(part.triangles->get_Length(), counts[p]);
        const Z::Vector3 lo = part.bounds.get_min(), hi = part.bounds.get_max();
        for (int32_t i = 0; i < counts[p]; ++i)
        {
            const BarycentricTriangle& tri = (*part.triangles)[i];
            for (Z::Vector3 v : {tri.a, tri.a + tri.ab, tri.a + tri.ac})
            {
                EXPECT_TRUE(v.x >= lo.x && v.y >= lo.y && v.z >= lo.z) << p << " " << i;
                EXPECT_TRUE(v.x <= hi.x && v.y <= hi.y && v.z <= hi.z) << p << " " << i;
            }
        }
    }
    // Step 200 lies in the second part: quad id 200.
    TrackHit hit;
    ASSERT_TRUE(t->RaycastSurface(&hit, Z::Vector3(-1.0f, 2.0f, 200.5f), Z::Vector3(0, -1, 0), 5.0f));
    EXPECT_EQ(hit.faceId, 200);
}

TEST_F(TrackWriterFiles, PlatformsAndTwoDetourGroupsFillTheirLists)
{
    trackwriter::TrackDescription d = trackwriter::StraightTrack(20.0f);
    d.platforms.resize(1);
    d.platforms[0].start = 0.25f;
    d.platforms[0].end = 0.5f;
    d.platforms[0].centre = 1.5f;
    d.detourGroups.resize(2);
    d.detourGroups[0].resize(1);
    d.detourGroups[1].resize(2);
    d.detourGroups[1][1].start = 0.5f;
    d.detourGroups[1][1].platformIndex = 0;
    Ref<LevelTrack> t = LoadWritten(d);
    ASSERT_EQ(t->m_hPlatforms->get_Count(), 1);
    TrackPlatform* p = t->m_hPlatforms->get_Item(0).Get();
    EXPECT_EQ(p->m_fCentre, 1.5f);
    EXPECT_EQ(p->m_vStartPoint.z, 5.0f);
    EXPECT_EQ(p->m_vEndPoint.z, 10.0f);
    EXPECT_EQ((*t->m_hDetourGroups)[0]->get_Count(), 1);
    ASSERT_EQ((*t->m_hDetourGroups)[1]->get_Count(), 2);
    EXPECT_EQ((*t->m_hDetourGroups)[2]->get_Count(), 0);
    TrackDetour* second = (*t->m_hDetourGroups)[1]->get_Item(1).Get();
    EXPECT_EQ(second->m_iPlatformIndex, 0);
    // Its own time 0..1 runs from u 0.5 to 1, two to the right.
    EXPECT_FLOAT_EQ(second->m_hProgressCurve->Evaluate(0.5f), 0.75f);
    EXPECT_FLOAT_EQ(second->m_hPositionCurve->Evaluate(0.0f).x, 2.0f);
    EXPECT_FLOAT_EQ(second->m_hPositionCurve->Evaluate(1.0f).z, 20.0f);
}
// A track with one flat frame: position (3, 1, 2), forward (0.6, 0, 0.8),
// up (0, 1, 0), right (0.8, 0, -0.6), width 3.
Ref<LevelTrack> FrameTrack()
{
    FileBuilder f;
    f.Header(1.0f).I32(0);
    f.Curve(Flat(1.0f, 3.0f));
    f.Bundle({Flat(1.0f, 3.0f), Flat(1.0f, 1.0f), Flat(1.0f, 2.0f)});
    f.Bundle({Flat(1.0f, 0.6f), Flat(1.0f, 0.0f), Flat(1.0f, 0.8f)});
    f.Bundle({Flat(1.0f, 0.8f), Flat(1.0f, 0.0f), Flat(1.0f, -0.6f)});
    f.Bundle({Flat(1.0f, 0.0f), Flat(1.0f, 1.0f), Flat(1.0f, 0.0f)});
    f.Bundle({Flat(1.0f, -1.0f), Flat(1.0f, 1.0f), Flat(1.0f, 0.0f)});
    f.Bundle({Flat(1.0f, 1.0f), Flat(1.0f, 1.0f), Flat(1.0f, 0.0f)});
    for (int i = 0; i < 3; ++i)
        f.I32(0);
    f.I32(0).I32(0).I32(0);
    return LoadOf(Surface(f));
}

void ExpectNear(Z::Vector3 a, Z::Vector3 b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST_F(TrackReaderView, MirrorModeReflectsAcrossXZeroAndRebuildsRight)
{
    Ref<LevelTrack> t = FrameTrack();
    Reader mirrored(1);
    mirrored.SetTrack(t);
    ExpectNear(mirrored.EvaluatePosition(0.5f), Z::Vector3(-3, 1, 2), "position");
    ExpectNear(mirrored.EvaluateForward(0.5f), Z::Vector3(-0.6f, 0, 0.8f), "forward");
    ExpectNear(mirrored.EvaluateUp(0.5f), Z::Vector3(0, 1, 0), "up");
    // Cross(up, forward), not the mirror of the stored right (-0.8, 0, -0.6).
    ExpectNear(mirrored.EvaluateRight(0.5f), Z::Vector3(0.8f, 0, 0.6f), "right");
    EXPECT_EQ(mirrored.EvaluateWidth(0.5f), 3.0f);
    // The surface up at the left edge (-1, 1, 0) normalized, mirrored.
    const float r = std::sqrt(0.5f);
    ExpectNear(mirrored.EvaluateSurfaceUp(0.5f, -1.0f), Z::Vector3(r, r, 0), "surface up");
    // No ground: the point is the mirrored centre plus the rebuilt right.
    ExpectNear(mirrored.EvaluateSurfacePoint(0.5f, 2.0f), Z::Vector3(-3 + 1.6f, 1, 2 + 1.2f), "surface point");

    // Mode 0 gives exactly the track's answers.
    Reader plain(0);
    plain.SetTrack(t);
    EXPECT_EQ(plain.EvaluatePosition(0.5f), t->EvaluatePosition(0.5f));
    EXPECT_EQ(plain.EvaluateRight(0.5f), t->EvaluateRight(0.5f));
    EXPECT_EQ(plain.EvaluateSurfacePoint(0.5f, 2.0f), t->EvaluateSurfacePoint(0.5f, 2.0f));
    // A normal of length 2 scales the reflection: p - 2 (n . p) n.
    Reader scaled(1, Z::Vector3(0, 0, 0), Z::Vector3(2, 0, 0));
    scaled.SetTrack(t);
    ExpectNear(scaled.EvaluatePosition(0.5f), Z::Vector3(3 - 2 * 6 * 2, 1, 2), "scaled");
    // A pivot at x = 1: (3, 1, 2) reads as (-1, 1, 2).
    Reader pivoted(1, Z::Vector3(1, 0, 0), Z::Vector3(1, 0, 0));
    pivoted.SetTrack(t);
    ExpectNear(pivoted.EvaluatePosition(0.5f), Z::Vector3(-1, 1, 2), "pivot");

    Reader none(1);
    EXPECT_EQ(none.GetLength(), 0.0f);
    EXPECT_EQ(Thrown([&] { none.EvaluatePosition(0.5f); }), "NullReferenceException");
    EXPECT_TRUE(Reader::IsMirrorMode(1));
    EXPECT_FALSE(Reader::IsMirrorMode(2));
}
// An independent reader of the file layout, field by field from the
// layout's tables; it prints what it decoded, one value a line.
const char kPythonReader[] = R"(import struct, sys
data = open(sys.argv[1], 'rb').read()
pos = 0
def take(fmt):
    global pos
    v = struct.unpack_from('<' + fmt, data, pos)
    pos += struct.calcsize('<' + fmt)
    return v
def i32(): return take('i')[0]
def f32(): return take('f')[0]
def curve():
    return [take('4f') for _ in range(max(i32(), 0))]
def bundle(channels):
    n = i32()
    if n == -1:
        return [curve() for _ in range(channels)]
    keys = [take('%df' % (4 * channels)) for _ in range(max(n, 0))]
    return [[k[4 * c:4 * c + 4] for k in keys] for c in range(channels)]
out = []
assert i32() == 16081976 and i32() == 26
name = take('%ds' % max(i32(), 0))[0].decode()
out.append('ground %s' % name)
out.append('length %g' % f32())
entries = i32()
out.append('entries %d' % entries)
for _ in range(entries):
    kind, px, py, pz, length, start, dx, dy, dz = take('B3ff f3f'.replace(' ', ''))
    out.append('entry %d %g %g %g %g %g %g %g %g' % (kind, px, py, pz, length, start, dx, dy, dz))
width = curve()
out.append('width %s' % ' '.join('%g' % k[1] for k in width))
xyz = [bundle(3) for _ in range(9)]
out.append('position %s' % ' '.join('%g' % k[1] for k in xyz[0][2]))
rgba = bundle(4)
out.append('colour %g %g %g %g' % tuple(c[0][1] for c in rgba))
platforms = i32()
out.append('platforms %d' % platforms)
for _ in range(platforms):
    p = take('7f3f3f3ff3fi')
    out.append('platform %g %g %g %g %g %d' % (p[1], p[6], p[9], p[16], p[19], p[20]))
groups = i32()
for g in range(groups):
    n = i32()
    out.append('group %d %d' % (g, n))
    for _ in range(n):
        d = take('3f3f3ff3f3fff3f3fi')
        bundle(3)
        progress = curve()
        out.append('detour %g %g %d %s' % (d[2], d[16], d[-1], ' '.join('%g' % k[1] for k in progress)))
assert i32() == 354423047
parts = i32()
out.append('parts %d' % parts)
for _ in range(parts):
    planes = [take('4f') for _ in range(i32())]
    triangles = [take('13f') for _ in range(i32())]
    ids = [take('H')[0] for _ in range(i32())]
    lo, hi = take('3f'), take('3f')
    out.append('part %d %d %s %s' % (len(planes), len(triangles), ' '.join(str(i) for i in ids), ' '.join('%g' % v for v in lo + hi)))
assert pos == len(data), (pos, len(data))
open(sys.argv[2], 'w').write('\n'.join(out) + '\n')
)";

std::string G(float f)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(f));
    return b;
}

TEST_F(TrackWriterFiles, AnIndependentReaderDecodesTheSameValuesTheTrackReports)
{
    trackwriter::TrackDescription d = trackwriter::StraightTrack(12.0f);
    d.entryCount = 3;
    d.platforms.resize(1);
    d.platforms[0].start = 0.25f;
    d.platforms[0].end = 0.5f;
    d.platforms[0].centre = 1.5f;
    d.platforms[0].tag = 7;
    d.detourGroups.resize(2);
    d.detourGroups[0].resize(1);
    d.detourGroups[1].resize(2);
    d.detourGroups[1][1].start = 0.5f;
    d.detourGroups[1][1].platformIndex = 0;
    const std::vector<uint8_t> bytes = trackwriter::WriteTrack(d);
    zeruz_test::TempDir dir;
    const std::string file = dir.Write("track.bytes", std::string(bytes.begin(), bytes.end()));
    const std::string script = dir.Write("read.py", kPythonReader);
    const std::string decoded = dir.File("decoded.txt");
    ASSERT_EQ(std::system(("python3 '" + script + "' '" + file + "' '" + decoded + "'").c_str()), 0);
    std::ifstream in(decoded);
    std::stringstream got;
    got << in.rdbuf();

    // The same lines from what the track reports after loading the bytes.
    Ref<LevelTrack> t = LoadWritten(d);
    std::string want = "ground " + rt::ToUtf8(t->m_hGroundName.Get()) + "\nlength " + G(t->GetLength()) + "\n";
    want += "entries " + std::to_string(t->m_hEntries->get_Count()) + "\n";
    for (int32_t i = 0; i < t->m_hEntries->get_Count(); ++i)
    {
        TrackEntry* e = t->m_hEntries->get_Item(i).Get();
        want += "entry " + std::to_string(e->m_iKind);
        for (float f : {e->m_vPoint.x, e->m_vPoint.y, e->m_vPoint.z, e->m_fLength, e->m_fStartDistance, e->m_vDirection.x,
                        e->m_vDirection.y, e->m_vDirection.z})
            want += " " + G(f);
        want += "\n";
    }
    auto values = [](Z::AnimationCurve* c) {
        std::string s;
        for (int32_t k = 0; k < c->get_length(); ++k)
            s += (k ? " " : "") + G(c->GetKey(k).m_Value);
        return s;
    };
    want += "width " + values(t->m_hWidthCurve.Get()) + "\n";
    want += "position " + values(t->m_hPositionCurve->m_hZ.Get()) + "\n";
    const Z::Color c = t->EvaluateColor(0.0f);
    want += "colour " + G(c.r) + " " + G(c.g) + " " + G(c.b) + " " + G(c.a) + "\n";
    want += "platforms " + std::to_string(t->m_hPlatforms->get_Count()) + "\n";
    for (int32_t i = 0; i < t->m_hPlatforms->get_Count(); ++i)
    {
        TrackPlatform* p = t->m_hPlatforms->get_Item(i).Get();
        want += "platform " + G(p->m_fCentre) + " " + G(p->m_fStart) + " " + G(p->m_vStartPoint.z) + " " + G(p->m_fEnd) + " " +
                G(p->m_vEndPoint.z) + " " + std::to_string(p->m_iTag) + "\n";
    }
    for (int32_t g = 0; g < 2; ++g)
    {
        TrackDetourList* list = (*t->m_hDetourGroups)[g].Get();
        want += "group " + std::to_string(g) + " " + std::to_string(list->get_Count()) + "\n";
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            TrackDetour* e = list->get_Item(i).Get();
            want += "detour " + G(e->m_fStart) + " " + G(e->m_fEnd) + " " + std::to_string(e->m_iPlatformIndex) + " " +
                    values(e->m_hProgressCurve.Get()) + "\n";
        }
    }
    Ref<rt::Array<TrackCollisionPart>> parts = t->m_hCollisionSurface->m_hParts;
    want += "parts " + std::to_string(parts->get_Length()) + "\n";
    for (int32_t p = 0; p < parts->get_Length(); ++p)
    {
        const TrackCollisionPart& part = (*parts)[p];
        want += "part " + std::to_string(part.planes->get_Length()) + " " + std::to_string(part.triangles->get_Length());
        for (int32_t i = 0; i < part.faceIds->get_Length(); ++i)
            want += " " + std::to_string((*part.faceIds)[i]);
        const Z::Vector3 lo = part.bounds.get_min(), hi = part.bounds.get_max();
        for (float f : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z})
            want += " " + G(f);
        want += "\n";
    }
    EXPECT_EQ(got.str(), want);
    // And the description's own numbers: 3 entries of 4, width 6, 24
    // triangles in one part whose box (grown by one, halves to even) is
    // x -4..4 (half 3.5 to 4), y 0..0 (half 0.5 to 0), z 0..12 (6.5 to 6).
    EXPECT_NE(want.find("entry 0 0 0 8 4 8 0 0 1\n"), std::string::npos) << want;
    EXPECT_NE(want.find("part 24 24 0 1 2 3 4 5 6 7 8 9 10 11 -4 0 0 4 0 12\n"), std::string::npos) << want;
    EXPECT_NE(want.find("detour 0.5 1 0 0.5 1\n"), std::string::npos) << want;
}
}  // namespace leveltracktest
