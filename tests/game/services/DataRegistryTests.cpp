// The spawn definitions table: written and read back in order, the string
// and count forms of the format, hostile counts, repeated ids, the prefab
// path rule, the per-id states and the saved file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "game/services/DataRegistry.h"
#include "game/services/GameDataWriter.h"
#include "game/services/ObjectFactory.h"
#include "tests/game/GameTestSupport.h"

namespace dataregistrytest
{
using namespace Game;
using gametest::Bits;
using gametest::Thrown;
typedef System::IO::BinaryWriter Writer;

static std::string Utf8(Ref<System::String> s) { return rt::ToUtf8(s.Get()); }

// Sets only the id, the name and the path. The rest keeps the constructor's defaults, among them a
// layer mask of 1 and a detach frame of -1, which the tests rely on.
static Ref<SpawnDefinition> Definition(int32_t id, const char* name, const char* path)
{
    Ref<SpawnDefinition> d = rt::New<SpawnDefinition>();
    d->m_iId = id;
    d->m_hName = rt::NewString(name);
    d->m_hPrefabPath = rt::NewString(path);
    return d;
}

// A registry holding the given definitions, its table as bytes.
static Ref<rt::Array<uint8_t>> TableBytes(std::initializer_list<Ref<SpawnDefinition>> records)
{
    Ref<DataRegistry> source = rt::New<DataRegistry>();
    // Goes straight into the list without any check of the ids, which lets a test write a table
    // with the same id twice.
    for (const Ref<SpawnDefinition>& d : records)
        source->m_hRecords->Add(d);
    Ref<System::IO::MemoryStream> out = rt::New<System::IO::MemoryStream>();
    source->WriteTable(rt::New<Writer>(out));
    return out->ToArray();
}

// Writes a table field by field, for forms that the registry's own writer is not asked to produce
// here, such as negative string counts. The stream must stay declared before the writer that is
// built on it.
struct TableWriter
{
    Ref<System::IO::MemoryStream> stream = rt::New<System::IO::MemoryStream>();
    Ref<Writer> w = rt::New<Writer>(stream);
    Ref<rt::Array<uint8_t>> Get() { return stream->ToArray(); }
};

// Reads a table from bytes through ReadTable directly, so no resource is needed. An exception from
// the read passes on to the caller.
static Ref<DataRegistry> Read(Ref<rt::Array<uint8_t>> bytes, Ref<SpawnStateTable> states = nullptr)
{
    Ref<DataRegistry> r = rt::New<DataRegistry>();
    // Has to be in place before the read, which looks up a state for each definition and adds
    // those that are missing. Without a table from the caller an empty one is used.
    r->m_hStateTable = states.Get() != nullptr ? states : rt::New<SpawnStateTable>();
    r->ReadTable(bytes);
    return r;
}

TEST(DataRegistry, AWrittenTableReadsBackTheSameDefinitionsInOrder)
{
    // Fields of this definition are set to values other than the defaults, so one that was not
    // written or was read from the wrong place shows up.
    Ref<SpawnDefinition> a = Definition(7, "spark", "Prefabs/Spark");
    a->m_hTag = rt::NewString("fx");
    a->m_hStateName = rt::NewString("Burst");
    a->m_iLayerMask = 0x85;
    // Each layer gets its own duration, 0.25 up to 2, and multiples of a quarter are exact as
    // floats.
    for (int32_t i = 0; i < SpawnDefinition::kLayers; ++i)
        (*a->m_hLayerDurations)[i] = 0.25f * float(i + 1);
    a->m_iStartFrame = 30;
    a->m_bFlagA = true;
    a->m_iAttachMode = 1;
    a->m_iPlayerIndex = 2;
    a->m_hBoneName = rt::NewString("hand_L");
    a->m_vVector = ZeruzEngine::Vector3(1.5f, -2.0f, 0.125f);
    a->m_iDetachFrame = 12;
    a->m_bUseState = true;
    // A negative id, a name with characters of two and four UTF-8 bytes and an empty path, with
    // defaults for the rest.
    Ref<SpawnDefinition> b = Definition(-3, "\xc3\xa9t\xc3\xa9 \xf0\x9f\x99\x82", "");
    Ref<SpawnDefinition> c = Definition(1000, "", "Prefabs/Other");

    Ref<SpawnStateTable> states = rt::New<SpawnStateTable>();
    Ref<SpawnState> kept = rt::New<SpawnState>();
    // Only id 1000 has a state beforehand. The ids 7 and -3 have to get theirs during the read.
    states.Get()->m_hStates->Add(1000, kept);
    Ref<DataRegistry> r = Read(TableBytes({a, b, c}), states);
    ASSERT_EQ(r->GetCount(), 3);
    // The ids are not sorted, so a reader that ordered them would fail here.
    const int32_t ids[] = {7, -3, 1000};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(r->m_hRecords->get_Item(i)->m_iId, ids[i]);

    Ref<SpawnDefinition> ra = r->Get(7);
    ASSERT_NE(ra.Get(), nullptr);
    EXPECT_EQ(Utf8(ra->m_hName), "spark");
    EXPECT_EQ(Utf8(ra->m_hPrefabPath), "Prefabs/Spark");
    EXPECT_EQ(Utf8(ra->m_hTag), "fx");
    EXPECT_EQ(Utf8(ra->m_hStateName), "Burst");
    EXPECT_EQ(ra->m_iLayerMask, 0x85);
    for (int32_t i = 0; i < SpawnDefinition::kLayers; ++i)
        EXPECT_EQ(Bits((*ra->m_hLayerDurations)[i]), Bits(0.25f * float(i + 1)));
    EXPECT_EQ(ra->m_iStartFrame, 30);
    EXPECT_TRUE(ra->m_bFlagA);
    EXPECT_EQ(ra->m_iAttachMode, 1);
    EXPECT_EQ(ra->m_iPlayerIndex, 2);
    EXPECT_EQ(Utf8(ra->m_hBoneName), "hand_L");
    EXPECT_EQ(Bits(ra->m_vVector.x), Bits(1.5f));
    EXPECT_EQ(Bits(ra->m_vVector.y), Bits(-2.0f));
    EXPECT_EQ(Bits(ra->m_vVector.z), Bits(0.125f));
    EXPECT_EQ(ra->m_iDetachFrame, 12);
    EXPECT_TRUE(ra->m_bUseState);
    // Not stored: an unresolved path keeps no prefab and no pool.
    EXPECT_EQ(ra->m_hPrefab.Get(), nullptr);
    // The path lacks the Assets/Resources/ prefix and so names no resource. The pool index then
    // stays at -1.
    EXPECT_EQ(ra->m_iPoolIndex, -1);

    // The defaults travel too.
    Ref<SpawnDefinition> rb = r->Get(-3);
    EXPECT_EQ(Utf8(rb->m_hName), "\xc3\xa9t\xc3\xa9 \xf0\x9f\x99\x82");
    EXPECT_EQ(rb->m_iLayerMask, 1);
    EXPECT_EQ(rb->m_iDetachFrame, -1);
    EXPECT_FALSE(rb->m_bUseState);

    // Each id has a state: the stored one is kept, the others are added.
    EXPECT_EQ(r->Get(1000)->m_hState.Get(), kept.Get());
    // The one state stored beforehand and the two added by the read. They go into the table the
    // caller passed in, not into a copy.
    EXPECT_EQ(states.Get()->m_hStates->get_Count(), 3);
    Ref<SpawnState> s7;
    ASSERT_TRUE(states.Get()->m_hStates->TryGetValue(7, &s7));
    EXPECT_EQ(ra->m_hState.Get(), s7.Get());
    EXPECT_EQ(s7->m_hEntries->get_Count(), 0);
    EXPECT_EQ(r->Get(8).Get(), nullptr);

    // Written again, the bytes are the same.
    Ref<System::IO::MemoryStream> again = rt::New<System::IO::MemoryStream>();
    r->WriteTable(rt::New<Writer>(again));
    // The reference is made from the original definitions, so equal bytes show that neither
    // reading nor writing changed or lost a stored field.
    Ref<rt::Array<uint8_t>> first = TableBytes({a, b, c}), second = again->ToArray();
    ASSERT_EQ(first->get_Length(), second->get_Length());
    EXPECT_EQ(std::string(first->data(), first->data() + first->get_Length()),
              std::string(second->data(), second->data() + second->get_Length()));
}

TEST(DataRegistry, TheTableStartsWithItsMagicVersionAndCount)
{
    Ref<rt::Array<uint8_t>> bytes = TableBytes({Definition(1, "", "")});
    // Three little-endian int32 values: the magic 2122010, version 12 and a count of 1.
    const uint8_t head[12] = {0x1A, 0x61, 0x20, 0x00, 12, 0, 0, 0, 1, 0, 0, 0};
    // With its strings all empty a record has its smallest size, so this also pins the constant to
    // the layout. A field added to the record must raise it.
    ASSERT_EQ(bytes->get_Length(), 12 + DataRegistry::kMinRecordBytes);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ((*bytes)[i], head[i]) << i;
}

TEST(DataRegistry, StringCountsZeroAndMinusOneReadEmptyAndTakeOnlyTheirCount)
{
    // The record below takes 90 bytes: ten int32 fields besides the bone's count, that count,
    // eight layer floats, three vector floats and two flag bytes. A string count that wrongly
    // consumed bytes would shift what follows it, which the later fields reveal.
    TableWriter t;
    t.w->WriteInt32(DataRegistry::kMagic);
    t.w->WriteInt32(DataRegistry::kVersion);
    t.w->WriteInt32(1);
    t.w->WriteInt32(42);  // id
    t.w->WriteInt32(0);   // name
    t.w->WriteInt32(-1);  // prefab path
    t.w->WriteInt32(-7);  // tag
    t.w->WriteInt32(0);   // state name
    t.w->WriteInt32(3);   // layer mask
    for (int i = 0; i < 8; ++i)
        t.w->WriteSingle(float(i));
    t.w->WriteInt32(5);
    t.w->WriteByte(2);  // any non-zero byte is true
    t.w->WriteInt32(0);
    t.w->WriteInt32(0);
    t.w->WriteInt32(-1);  // bone
    for (int i = 0; i < 3; ++i)
        t.w->WriteSingle(0.0f);
    t.w->WriteInt32(9);
    t.w->WriteByte(0);
    Ref<DataRegistry> r = Read(t.Get());
    ASSERT_EQ(r->GetCount(), 1);
    Ref<SpawnDefinition> d = r->Get(42);
    EXPECT_EQ(d->m_hName->get_Length(), 0);
    EXPECT_EQ(d->m_hPrefabPath->get_Length(), 0);
    EXPECT_EQ(d->m_hTag->get_Length(), 0);
    EXPECT_EQ(d->m_iLayerMask, 3);
    EXPECT_EQ(Bits((*d->m_hLayerDurations)[7]), Bits(7.0f));
    EXPECT_EQ(d->m_iStartFrame, 5);
    EXPECT_TRUE(d->m_bFlagA);
    // This field lies behind all five strings, so its value is right only if none of them took
    // more than its count.
    EXPECT_EQ(d->m_iDetachFrame, 9);
}

TEST(DataRegistry, OtherMagicsVersionsAndHostileCountsLoadNoDefinitions)
{
    // The offsets below follow from the layout: magic at 0, version at 4, count at 8, the first id
    // at 12 and the length of the first name at 16.
    Ref<rt::Array<uint8_t>> good = TableBytes({Definition(1, "a", ""), Definition(2, "b", "")});
    struct Case
    {
        const char* what;
        // The four bytes replaced are a whole field. With a count of 3, for instance, three
        // records need at least 270 bytes but only two of 91 follow, so the table is refused
        // before the first record, and not read as far as it goes.
        int32_t offset;  // the int32 replaced
        int32_t value;
        int32_t expected;
    } cases[] = {
        {"another magic", 0, 2122011, 0},
        {"version 11", 4, 11, 0},
        {"version 13", 4, 13, 0},
        {"a negative count", 8, -1, 0},
        {"a count beyond the bytes", 8, 3, 0},
        {"a huge count", 8, 0x7FFFFFFF, 0},
        {"a name longer than the bytes left", 16, 1 << 30, 0},
        {"a negative string count", 16, -5, 2},
    };
    for (const Case& c : cases)
    {
        // Each case changes a fresh copy, so the changes do not add up.
        Ref<rt::Array<uint8_t>> bytes = rt::NewArray<uint8_t>(good->get_Length());
        std::copy(good->data(), good->data() + good->get_Length(), bytes->data());
        std::memcpy(bytes->data() + c.offset, &c.value, 4);
        Ref<DataRegistry> r;
        // An empty name means that nothing was thrown: damaged bytes end in an empty registry, not
        // in an exception.
        EXPECT_EQ(Thrown([&] { r = Read(bytes); }), "") << c.what;
        // A negative string count is an empty string: the read goes on
        // with the following bytes, here the rest of the name.
        if (c.expected == 2)
            continue;
        ASSERT_NE(r.Get(), nullptr);
        EXPECT_EQ(r->GetCount(), c.expected) << c.what;
    }
}

TEST(DataRegistry, AnEarlyEndKeepsTheDefinitionsReadBeforeIt)
{
    // Each record is the minimum of 90 bytes plus a name of 6, so the three take 288.
    Ref<rt::Array<uint8_t>> good = TableBytes({Definition(1, "abcdef", ""), Definition(2, "ghijkl", ""), Definition(3, "mnopqr", "")});
    // Cut inside the third record: the count still fits the bytes left.
    const int32_t cut = good->get_Length() - 5;
    // 283 bytes of records remain, still more than the 270 that a count of 3 requires, so the
    // count is accepted and the end is met only while reading. The missing five bytes are the last
    // two fields of record 3.
    Ref<rt::Array<uint8_t>> bytes = rt::NewArray<uint8_t>(cut);
    std::copy(good->data(), good->data() + cut, bytes->data());
    Ref<DataRegistry> r = Read(bytes);
    // A record that is not complete is left out as a whole, while those before it stay usable.
    ASSERT_EQ(r->GetCount(), 2);
    EXPECT_NE(r->Get(2).Get(), nullptr);
    EXPECT_EQ(r->Get(3).Get(), nullptr);
}

TEST(DataRegistry, TwoDefinitionsWithOneIdFailTheLoad)
{
    // The repeated id stands first and last, so the clash is noticed even when the two are not
    // neighbours. Unlike damaged bytes, it is raised to the caller.
    Ref<rt::Array<uint8_t>> bytes = TableBytes({Definition(4, "a", ""), Definition(5, "b", ""), Definition(4, "c", "")});
    EXPECT_EQ(Thrown([&] { Read(bytes); }), "ArgumentException");
}

TEST(DataRegistry, OnlyPathsLongerThan24UnderTheResourcesFolderResolve)
{
    // The prefix Assets/Resources/ has 17 characters and the ending .prefab has 7, together 24, so
    // a path of that length leaves no name between them. The Elsewhere path has a folder of the
    // same length as Resources, so cutting by length alone would wrongly yield Prefabs/Spark.
    struct Case
    {
        const char* path;
        const char* resource;  // null: not resolved
    } cases[] = {
        {"Assets/Resources/.prefab", nullptr},  // exactly 24
        {"Assets/Resources/A.prefab", "A"},
        {"Assets/Resources/Prefabs/Spark.prefab", "Prefabs/Spark"},
        {"Assets/Elsewhere/Prefabs/Spark.prefab", nullptr},
        {"Prefabs/Spark", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        Ref<System::String> got = DataRegistry::PrefabResourcePath(rt::NewString(c.path));
        // A path that does not resolve gives a null reference, not an empty string.
        if (c.resource == nullptr)
            EXPECT_EQ(got.Get(), nullptr) << c.path;
        else
        {
            ASSERT_NE(got.Get(), nullptr) << c.path;
            EXPECT_EQ(Utf8(got), c.resource);
        }
    }
}

TEST(DataRegistry, SaveTableWritesTheTableToItsFile)
{
    // Must be a writable array, because mkstemp puts the generated name in place of the X
    // characters.
    char path[] = "/tmp/spawn-table-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed, as SaveTable is given the path and not the descriptor.
    close(fd);
    Ref<DataRegistry> r = rt::New<DataRegistry>();
    r->m_hRecords->Add(Definition(11, "x", "Prefabs/X"));
    r->m_hRecords->Add(Definition(12, "y", ""));
    // The path is static and so shared by all registries. It is set back right after the save, so
    // that a later test does not write to this file.
    DataRegistry::s_hSavePath = rt::NewString(path);
    EXPECT_TRUE(r->SaveTable());
    DataRegistry::s_hSavePath = nullptr;
    std::ifstream in(path, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed as soon as it has been read, before the checks, so a failing check leaves no file
    // behind.
    std::remove(path);
    Ref<rt::Array<uint8_t>> expected = TableBytes({Definition(11, "x", "Prefabs/X"), Definition(12, "y", "")});
    EXPECT_EQ(saved, std::string(expected->data(), expected->data() + expected->get_Length()));
    Ref<rt::Array<uint8_t>> bytes = rt::NewArray<uint8_t>(static_cast<int64_t>(saved.size()));
    std::copy(saved.begin(), saved.end(), bytes->data());
    // Reads the saved bytes, not the expected ones, so the file itself is shown to be a complete
    // table.
    Ref<DataRegistry> back = Read(bytes);
    ASSERT_EQ(back->GetCount(), 2);
    EXPECT_EQ(Utf8(back->Get(11)->m_hPrefabPath), "Prefabs/X");
}

TEST(DataRegistry, WithoutItsTableTheRegistryIsLoadedAndEmpty)
{
    Ref<DataRegistry> r = rt::New<DataRegistry>();
    // No table can be found here. The load still counts as done, so later calls do not search for
    // it again.
    r->Load();
    EXPECT_TRUE(r->m_bLoaded);
    EXPECT_EQ(r->GetCount(), 0);
    EXPECT_EQ(r->Get(0).Get(), nullptr);
}

TEST(DataRegistry, ALoadedRegistryReadsNothingMore)
{
    Ref<DataRegistry> r = rt::New<DataRegistry>();
    EXPECT_EQ(r->Get(1).Get(), nullptr);
    // As after the first load: the next one neither reads the table nor
    // touches the definitions in place.
    r->m_bLoaded = true;
    // Added to the list by hand, so a load that cleared or reread the definitions would change the
    // count.
    r->m_hRecords->Add(Definition(1, "kept", ""));
    r->Load();
    EXPECT_EQ(r->GetCount(), 1);
    // The count comes from the list, but finding by id does not: a definition that was only added
    // to the list is not found.
    EXPECT_EQ(r->Get(1).Get(), nullptr);
}
// The build-time writer's spawn lines: one definition a line in file order,
// "-" for an empty text; a line of another length or a flag other than 0
// or 1 is refused with the argument error.
TEST(DataRegistry, TheTableWritersLinesReadBackAsDefinitionsInOrder)
{
    // A line has 25 words: the word spawn, then the fields in the order of the binary record. The
    // eight numbers after the mask 5 are the layer durations, and the last five are the vector,
    // the detach frame and the state flag.
    const std::string line7 = "spawn 7 Spark Assets/Resources/Spark.prefab fx Burst 5 0.5 0 1.5 0 0 0 0 0.25 30 1 1 2 Hand 1 2 3 12 1";
    const std::string line3 = "spawn 3 Ring - - - 1 0 0 0 0 0 0 0 0 0 0 0 0 - 0 0 0 -1 0";
    // The empty line between the two is skipped, and id 7 stays before id 3 because the order of
    // the lines is kept.
    Ref<rt::Array<uint8_t>> bytes = GameDataWriter::Write(rt::NewString("spawntable"), rt::NewString((line7 + "\n\n" + line3 + "\n").c_str()));
    ASSERT_NE(bytes.Get(), nullptr);
    Ref<DataRegistry> r = Read(bytes);
    ASSERT_EQ(r->GetCount(), 2);
    Ref<SpawnDefinition> a = r->m_hRecords->get_Item(0), b = r->m_hRecords->get_Item(1);
    EXPECT_EQ(a->m_iId, 7);
    EXPECT_EQ(Utf8(a->m_hName), "Spark");
    EXPECT_EQ(Utf8(a->m_hPrefabPath), "Assets/Resources/Spark.prefab");
    EXPECT_EQ(Utf8(a->m_hTag), "fx");
    EXPECT_EQ(Utf8(a->m_hStateName), "Burst");
    EXPECT_EQ(a->m_iLayerMask, 5);
    // These fractions are exact in binary, so the parsed values can be compared without a
    // tolerance.
    const float durations[SpawnDefinition::kLayers] = {0.5f, 0, 1.5f, 0, 0, 0, 0, 0.25f};
    for (int32_t i = 0; i < SpawnDefinition::kLayers; ++i)
        EXPECT_EQ((*a->m_hLayerDurations)[i], durations[i]) << i;
    EXPECT_EQ(a->m_iStartFrame, 30);
    EXPECT_TRUE(a->m_bFlagA);
    EXPECT_EQ(a->m_iAttachMode, 1);
    EXPECT_EQ(a->m_iPlayerIndex, 2);
    EXPECT_EQ(Utf8(a->m_hBoneName), "Hand");
    EXPECT_EQ(a->m_vVector.x, 1.0f);
    EXPECT_EQ(a->m_vVector.y, 2.0f);
    EXPECT_EQ(a->m_vVector.z, 3.0f);
    EXPECT_EQ(a->m_iDetachFrame, 12);
    EXPECT_TRUE(a->m_bUseState);
    EXPECT_EQ(b->m_iId, 3);
    // The dash stands for an empty text only in the lines. It must not reach the table as a
    // one-character string.
    for (const Ref<System::String>& empty : {b->m_hPrefabPath, b->m_hTag, b->m_hStateName, b->m_hBoneName})
        EXPECT_EQ(empty->get_Length(), 0);
    EXPECT_EQ(b->m_iDetachFrame, -1);
    EXPECT_FALSE(b->m_bUseState);

    // One word too many, a first flag of 2, an id that is no number and a line of another kind.
    // The text form is stricter than the binary one, where a flag byte of 2 reads as true.
    for (const std::string& bad : {line3 + " 0", std::string("spawn 3 Ring - - - 1 0 0 0 0 0 0 0 0 0 2 0 0 - 0 0 0 -1 0"),
                                   std::string("spawn x Ring - - - 1 0 0 0 0 0 0 0 0 0 0 0 0 - 0 0 0 -1 0"), std::string("sound 1 A 2 A 1 1")})
        EXPECT_EQ(Thrown([&] { GameDataWriter::Write(rt::NewString("spawntable"), rt::NewString(bad.c_str())); }), "ArgumentException") << bad;
}
}  // namespace dataregistrytest
