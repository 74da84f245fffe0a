// The reaction table: the file written and read back in order, the three
// maps (the first entry of a code wins), other versions, repeated keys,
// hostile counts, the gains and the hum setting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/services/ReactionTable.h"
#include "tests/game/GameTestSupport.h"

namespace reactiontabletest
{
using namespace Game;
using gametest::Bits;
using gametest::Thrown;
namespace Z = ZeruzEngine;

static Ref<ReactionEntry> Entry(int32_t id, const char* name, int32_t code)
{
    Ref<ReactionEntry> e = rt::New<ReactionEntry>();
    e->m_iId = id;
    e->m_hName = rt::NewString(name);
    e->m_iTriggerCode = code;
    return e;
}

// Serializes the entries through a scratch table, which keeps the tests on the real writer. Gain A
// is gainBase + i and gain B is gainBase + 10 + i, so two swapped tables or shifted indexes show
// up as wrong values.
static Ref<rt::Array<uint8_t>> FileBytes(std::initializer_list<Ref<ReactionEntry>> entries, float gainBase = 0.0f)
{
    Ref<ReactionTable> t = rt::New<ReactionTable>();
    for (const Ref<ReactionEntry>& e : entries)
        t->m_hEntries->Add(e);
    for (int32_t i = 0; i < ReactionTable::kGains; ++i)
    {
        (*t->m_hGainA)[i] = gainBase + float(i);
        (*t->m_hGainB)[i] = gainBase + 10.0f + float(i);
    }
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    t->WriteTable(rt::New<System::IO::BinaryWriter>(out));
    return out->ToArray();
}

static Ref<ReactionTable> Read(Ref<rt::Array<uint8_t>> bytes)
{
    Ref<ReactionTable> t = rt::New<ReactionTable>();
    t->ReadTable(bytes);
    return t;
}

TEST(ReactionTable, AWrittenFileReadsBackTheSameEntriesAndGains)
{
    Ref<ReactionEntry> a = Entry(3, "hit", 7);
    a->m_hText1 = rt::NewString("one");
    // These two bytes are a single non-ASCII character in UTF-8, so the text must survive the
    // conversion to the runtime string, to the file and back.
    a->m_hText2 = rt::NewString("\xc3\xa9");
    a->m_iDuration = 30;
    a->m_fGain2 = 0.5f;
    a->m_fGain1 = 2.0f;
    a->m_hAmplitude1->AddKey(Z::Keyframe(0.0f, 1.0f, 0.0f, 0.0f));
    a->m_hAmplitude1->AddKey(Z::Keyframe(0.5f, 0.0f, -2.0f, -2.0f));
    a->m_hFrequency2->AddKey(Z::Keyframe(0.25f, 160.0f, 0.0f, 0.0f));
    a->m_fRumbleDuration = 0.2f;
    a->m_fRumbleStrength1 = 0.6f;
    a->m_fRumbleStrength2 = 0.3f;
    Ref<ReactionTable> t = Read(FileBytes({a, Entry(9, "land", -1)}, 0.5f));
    ASSERT_EQ(t->GetCount(), 2);
    EXPECT_EQ(t->m_hEntries->get_Item(0)->m_iId, 3);
    EXPECT_EQ(t->m_hEntries->get_Item(1)->m_iId, 9);
    Ref<ReactionEntry> b = t->GetByName(rt::NewString("hit"));
    ASSERT_NE(b.Get(), nullptr);
    EXPECT_EQ(b->m_iTriggerCode, 7);
    EXPECT_EQ(rt::ToUtf8(b->m_hText1.Get()), "one");
    EXPECT_EQ(rt::ToUtf8(b->m_hText2.Get()), "\xc3\xa9");
    EXPECT_EQ(b->m_iDuration, 30);
    // Floats are compared by bit pattern, since the file has to return exactly the stored value
    // and not one close to it.
    EXPECT_EQ(Bits(b->m_fGain2), Bits(0.5f));
    EXPECT_EQ(Bits(b->m_fGain1), Bits(2.0f));
    ASSERT_EQ(b->m_hAmplitude1->get_length(), 2);
    EXPECT_EQ(Bits(b->m_hAmplitude1->GetKey(1).m_Time), Bits(0.5f));
    EXPECT_EQ(Bits(b->m_hAmplitude1->GetKey(1).m_OutTangent), Bits(-2.0f));
    // A curve that was given no keys comes back empty, and the curve after it still lines up.
    EXPECT_EQ(b->m_hFrequency1->get_length(), 0);
    ASSERT_EQ(b->m_hFrequency2->get_length(), 1);
    EXPECT_EQ(Bits(b->m_hFrequency2->GetKey(0).m_Value), Bits(160.0f));
    EXPECT_EQ(Bits(b->m_fRumbleDuration), Bits(0.2f));
    EXPECT_EQ(Bits(b->m_fRumbleStrength1), Bits(0.6f));
    EXPECT_EQ(Bits(b->m_fRumbleStrength2), Bits(0.3f));
    for (int32_t i = 0; i < ReactionTable::kGains; ++i)
    {
        EXPECT_EQ(Bits(t->GetGainA(i)), Bits(0.5f + float(i)));
        // Selector 1 reads gain A and selector 0 reads gain B: with a base of 0.5, index 2 gives
        // 2.5 and 12.5. Selector 2 names neither table and gives 0.
        EXPECT_EQ(Bits(t->GetGain(i, 1)), Bits(0.5f + float(i)));
        EXPECT_EQ(Bits(t->GetGain(i, 0)), Bits(10.5f + float(i)));
        EXPECT_EQ(t->GetGain(i, 2), 0.0f);
    }
    EXPECT_EQ(t->GetIdByName(rt::NewString("land")), 9);
    // An unknown name gives id 0, while looking up the entry itself gives null.
    EXPECT_EQ(t->GetIdByName(rt::NewString("absent")), 0);
    EXPECT_EQ(t->GetByName(rt::NewString("absent")).Get(), nullptr);
    EXPECT_EQ(t->GetByCode(7).Get(), b.Get());
    // No code: -1 is not indexed.
    EXPECT_EQ(t->GetByCode(-1).Get(), nullptr);
    // Without a mixer, triggers only send their rumble request.
    t->Trigger(7);
    t->TriggerScaled(7, 0.5f, 2.0f);
    t->Trigger(8);
}

TEST(ReactionTable, TheFirstEntryOfACodeIsTheOneItStarts)
{
    // Ids 2 and 3 share code 5, and file order decides: id 2 comes first and stays indexed. Unlike
    // a repeated id or name, a repeated code is accepted.
    Ref<ReactionTable> t = Read(FileBytes({Entry(1, "a", 2), Entry(2, "b", 5), Entry(3, "c", 5)}));
    ASSERT_EQ(t->GetCount(), 3);
    EXPECT_EQ(t->GetByCode(5)->m_iId, 2);
    EXPECT_EQ(t->GetByCode(2)->m_iId, 1);
}

TEST(ReactionTable, OtherVersionsAndHostileCountsGiveAnEmptyIndexedTable)
{
    // The base of 1 makes the stored gains nonzero, so a gain of 0 after reading shows that none
    // was taken from the file.
    Ref<rt::Array<uint8_t>> good = FileBytes({Entry(1, "a", 2), Entry(2, "b", 3)}, 1.0f);
    struct Case
    {
        const char* what;
        int32_t offset;
        // The header takes 12 bytes: magic at 0, version at 4, count at 8. The first entry follows
        // with its id at 12 and its name length at 16. The last case lands at 45: 12 for the
        // header, 4 for the id, 5 for the one-letter name with its length, and 24 more up to the
        // first curve's key count.
        int32_t value;
    } cases[] = {
        {"another magic", 0, 16022013},
        {"version 9", 4, 9},
        {"version 11", 4, 11},
        {"a negative count", 8, -1},
        {"a count beyond the bytes", 8, 3},
        {"a huge count", 8, 0x7FFFFFFF},
        {"a name longer than the bytes", 16, 1 << 30},
        {"a curve of too many keys", 12 + 4 + 5 + 4 + 4 + 4 + 4 + 8, 1 << 28},
    };
    for (const Case& c : cases)
    {
        // Each case patches a fresh copy, so exactly one field differs from the good file. Offset
        // 45 is not aligned for an int32_t, which is why the value goes in through memcpy.
        Ref<rt::Array<uint8_t>> bytes = rt::NewArray<uint8_t>(good->get_Length());
        std::memcpy(bytes->data(), good->data(), static_cast<size_t>(good->get_Length()));
        std::memcpy(bytes->data() + c.offset, &c.value, 4);
        Ref<ReactionTable> t;
        EXPECT_EQ(Thrown([&] { t = Read(bytes); }), "") << c.what;
        // The lines below dereference the table, so the test has to stop here if reading threw and
        // left it null.
        ASSERT_NE(t.Get(), nullptr);
        // The early end in the first entry leaves nothing read.
        EXPECT_EQ(t->GetCount(), 0) << c.what;
        EXPECT_EQ(t->GetById(1).Get(), nullptr) << c.what;
        EXPECT_EQ(t->GetByCode(2).Get(), nullptr) << c.what;
        EXPECT_EQ(t->GetGainA(1), 0.0f) << c.what;
    }
}

TEST(ReactionTable, RepeatedIdsOrNamesFailTheIndexing)
{
    // The codes differ in both tables, which leaves the repeated id in the first and the repeated
    // name in the second as the cause of the exception.
    EXPECT_EQ(Thrown([] { Read(FileBytes({Entry(1, "a", 2), Entry(1, "b", 3)})); }), "ArgumentException");
    EXPECT_EQ(Thrown([] { Read(FileBytes({Entry(1, "a", 2), Entry(2, "a", 3)})); }), "ArgumentException");
}

TEST(ReactionTable, AMissingFileIsTriedOnce)
{
    Ref<ReactionTable> t = rt::New<ReactionTable>();
    EXPECT_EQ(t->Load(), 0);
    t->EnsureLoaded();
    // The flag is set although no file was found: it does not tell that there are entries, as the
    // count of 0 shows.
    EXPECT_TRUE(t->m_bLoaded);
    EXPECT_EQ(t->GetCount(), 0);
    t->Trigger(18);
}

TEST(ReactionTable, TheHumIsReplacedWholeAndResetToZero)
{
    Ref<ReactionTable> t = rt::New<ReactionTable>();
    t->SetHum(0.0f, 0.0f, 0.75f, 50.0f);
    EXPECT_EQ(t->GetHum().z, 0.75f);
    EXPECT_EQ(t->GetHum().w, 50.0f);
    // No mixer was started on this table, yet the reset still clears the stored hum.
    t->ResetMixer();
    EXPECT_EQ(t->GetHum().z, 0.0f);
    EXPECT_EQ(t->GetHum().w, 0.0f);
}
}  // namespace reactiontabletest
