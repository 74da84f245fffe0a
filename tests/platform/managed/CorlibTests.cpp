/*
 * Runs the managed dictionary, string, list, stream, Base64 and file types through direct calls
 * and compares the results with a model, a literal value or a round trip. Each test builds its own
 * objects, so none depends on another having run first. Managed exceptions are thrown as pointers,
 * so the tests catch them by pointer type and record the catch in a flag or a class name. Small
 * helpers in the unnamed namespace copy between managed byte arrays and vectors, so contents can
 * be compared with ==.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/managed/ManagedFixtures.h"

using namespace System;
using namespace System::Collections::Generic;

TEST(ManagedCorlib, DictionaryOrderFollowsAddsAndRemovesOnly)
{
    // Random adds and removes against a model: entries reuse freed slots
    // newest-first, so the order is a function of the operation sequence.
    unsigned seed = static_cast<unsigned>(std::getenv("ZERUZ_SEED") ? std::atoi(std::getenv("ZERUZ_SEED")) : 12345);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The same seed replays the same operations. ZERUZ_SEED overrides the default, and the trace
    // above prints the seed with any failure.
    srand(seed);
    auto* d = rt::New<Dictionary<int32_t, Ref<String>>>();
    std::vector<int32_t> slots;  // model: key per entry slot, -1 free
    std::vector<size_t> freeSlots;
    std::map<int32_t, size_t> where;
    for (int step = 0; step < 2000; ++step)
    {
        // Keys lie in 0..199, so -1 can never be a real key and can mark a free slot.
        int32_t key = rand() % 200;
        if (rand() % 3 == 0)
        {
            // Removing an absent key must return false and leave the model untouched.
            bool had = where.count(key) != 0;
            EXPECT_EQ(d->Remove(key), had);
            if (had)
            {
                // The slot has to be read before the erase, because where[key] on an erased key
                // would insert it again with slot 0.
                slots[where[key]] = -1;
                freeSlots.push_back(where[key]);
                where.erase(key);
            }
        }
        else if (!where.count(key))
        {
            // The value is the key's own text, so the walk at the end can tell whether a value
            // moved to the wrong key.
            d->Add(key, rt::NewString(std::to_string(key).c_str()));
            size_t slot;
            if (!freeSlots.empty())
            {
                // Last freed, first reused: with 5, 7 and 9 in slots 0, 1 and 2, removing 5 and
                // then 7 makes the next add take slot 1 and the one after it slot 0.
                slot = freeSlots.back();
                freeSlots.pop_back();
                slots[slot] = key;
            }
            else
            {
                slot = slots.size();
                slots.push_back(key);
            }
            where[key] = slot;
        }
    }
    // Walking the slots in index order and skipping the free ones gives the order ForEach must
    // produce.
    std::vector<int32_t> expected, actual;
    for (int32_t k : slots)
        if (k >= 0)
            expected.push_back(k);
    d->ForEach([&](int32_t k, Ref<String> v) {
        actual.push_back(k);
        EXPECT_EQ(rt::ToUtf8(v.Get()), std::to_string(k));
    });
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(d->get_Count(), static_cast<int32_t>(where.size()));

    bool duplicateRaised = false;
    if (!where.empty())
    {
        try
        {
            // The key is already present, so Add must raise whatever the value is.
            d->Add(where.begin()->first, nullptr);
        }
        catch (ArgumentException*)
        {
            duplicateRaised = true;
        }
        EXPECT_TRUE(duplicateRaised);
    }
    bool missingRaised = false;
    try
    {
        // Far outside the 0..199 range used above, so this key was never added.
        d->get_Item(100000);
    }
    catch (Collections::Generic::KeyNotFoundException*)
    {
        missingRaised = true;
    }
    EXPECT_TRUE(missingRaised);
}

TEST(ManagedCorlib, ADictionaryMadeWithRoomHoldsThatManyBeforeGrowing)
{
    auto* d = rt::New<Dictionary<int32_t, Ref<String>>>(8);
    EXPECT_EQ(d->get_Count(), 0);
    EXPECT_EQ(d->GetRoom(), 8);
    // Holding the first key array keeps it alive, so a replacement could not land on the same
    // address and pass the comparison below.
    Ref<rt::Array<int32_t>> keys = d->_keys;
    for (int32_t k = 0; k < 8; ++k)
        d->Add(k * 11, rt::NewString(std::to_string(k).c_str()));
    EXPECT_EQ(d->_keys.Get(), keys.Get()) << "eight entries fit without a new table";
    // The keys so far are 0, 11, up to 77, so 99 is a new ninth entry and has to force growth.
    d->Add(99, nullptr);
    EXPECT_GT(d->GetRoom(), 8);
    for (int32_t k = 0; k < 8; ++k)
        EXPECT_EQ(rt::ToUtf8(d->get_Item(k * 11).Get()), std::to_string(k)) << "kept across the growth";
    using Table = Dictionary<int32_t, Ref<String>>;
    // The alias is needed because the comma in the dictionary's template arguments would split the
    // macro's arguments.
    EXPECT_EQ(rt::New<Table>(0)->GetRoom(), 0);
    bool raised = false;
    try
    {
        rt::New<Table>(-1);
    }
    catch (ArgumentOutOfRangeException*)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
}

TEST(ManagedCorlib, StringsKeysAndCollections)
{
    struct Case
    {
        // The byte count is given separately because one case contains a NUL, where a length scan
        // would stop early.
        const char* utf8;
        size_t bytes;
        std::u16string utf16;
    };
    // The third case turns 3 + 4 bytes into three UTF-16 units, as U+1F600 needs a surrogate pair.
    // In the malformed cases each bad byte becomes its own U+FFFD, so two bad bytes give two
    // units. The literal "a\xFF" "b" is split so that b is not read as another hex digit.
    const Case cases[] = {
        {"", 0, u""},
        {"abc", 3, u"abc"},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", 7, u"\u20AC\U0001F600"},
        {"a\xFF" "b", 3, u"a\uFFFDb"},        // invalid byte
        {"\xE2\x82", 2, u"\uFFFD\uFFFD"},   // truncated sequence
        {"\xC0\xAF", 2, u"\uFFFD\uFFFD"},   // overlong form
        {"x\0y", 3, std::u16string(u"x\0y", 3)},
    };
    for (const Case& c : cases)
    {
        RuntimeString* s = RuntimeStringNewLen(c.utf8, c.bytes);
        // This must stop the test on a mismatch, since the next line reads that many units from
        // the string.
        ASSERT_EQ(RuntimeStringLength(s), static_cast<int32_t>(c.utf16.size())) << c.utf8;
        EXPECT_EQ(std::u16string(RuntimeStringChars(s), c.utf16.size()), c.utf16);
    }
    EXPECT_EQ(rt::ToUtf8(rt::NewString("\xE2\x82\xAC\xF0\x9F\x98\x80")), "\xE2\x82\xAC\xF0\x9F\x98\x80");

    // Strings as keys compare by text; other objects by identity.
    auto* table = rt::New<Collections::Hashtable>();
    table->set_Item(rt::NewString("k"), rt::Box<int32_t>(1));
    // A second string object with the same text must replace the value, not add an entry.
    table->set_Item(rt::NewString("k"), rt::Box<int32_t>(2));
    EXPECT_EQ(table->get_Count(), 1);
    EXPECT_EQ(rt::Unbox<int32_t>(table->get_Item(rt::NewString("k")).Get()), 2);
    // A missing key reads as null here, whereas the generic dictionary raises.
    EXPECT_TRUE(table->get_Item(rt::NewString("other")) == nullptr);

    auto* list = rt::New<Collections::ArrayList>();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(list->Add(rt::Box<int32_t>(i)), i);
    EXPECT_EQ(rt::Unbox<int32_t>(list->get_Item(8).Get()), 8);

    auto* sb = rt::New<Text::StringBuilder>();
    for (int i = 0; i < 40; ++i)
        sb->AppendUtf8("ab");
    EXPECT_EQ(sb->get_Length(), 80);
    std::string abs;
    for (int i = 0; i < 40; ++i)
        abs += "ab";
    EXPECT_EQ(rt::ToUtf8(sb->ToString().Get()), abs);

    auto* gl = rt::New<List<int32_t>>();
    for (int i = 0; i < 10; ++i)
        gl->Add(i * i);
    // This drops the value 0, which leaves the sum of squares 1 to 81 at 285. Only the count of 9
    // shows that an element went, while the sum shows it was the right one.
    gl->RemoveAt(0);
    Ref<Collections::IEnumerator> e = gl->GetEnumerator();
    int32_t sum = 0, n = 0;
    while (e->MoveNext())
        sum += rt::Unbox<int32_t>(e->get_Current().Get()), ++n;
    EXPECT_EQ(n, 9);
    EXPECT_EQ(sum, 285);
}

TEST(ManagedCorlib, BinaryWriterAndReaderAreLittleEndianAndRefuseShortInput)
{
    auto* ms = rt::New<IO::MemoryStream>();
    auto* w = rt::New<IO::BinaryWriter>(Ref<IO::MemoryStream>(ms));
    w->WriteInt32(0x01020304);
    w->WriteInt64(-2);
    w->WriteSingle(1.0f);
    w->WriteDouble(-0.5);
    w->WriteBoolean(true);
    std::string longText(300, 'z');
    w->WriteString(rt::NewString(longText.c_str()));
    Ref<rt::Array<uint8_t>> bytes = ms->ToArray();
    ASSERT_EQ(bytes->get_Length(), 4 + 8 + 4 + 8 + 1 + 2 + 300);
    // Covers the first three values: the int32, the int64 -2 as FE and seven FF, and 1.0f, whose
    // bits are 0x3F800000.
    const uint8_t head[] = {4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F};
    for (size_t i = 0; i < sizeof head; ++i)
        EXPECT_EQ(bytes->data()[i], head[i]) << i;
    // The fixed-size values take 4 + 8 + 4 + 8 + 1 = 25 bytes, so the length starts here. 300 is 2
    // * 128 + 44: the low seven bits with the continuation bit give 0xAC, then 2 follows.
    EXPECT_EQ(bytes->data()[25], 0xAC);  // 300 as a 7-bit encoded length
    EXPECT_EQ(bytes->data()[26], 0x02);

    // The stream carries no type marks, so the reads must follow the order of the writes.
    auto* r = rt::New<IO::BinaryReader>(Ref<IO::MemoryStream>(rt::New<IO::MemoryStream>(bytes)));
    EXPECT_EQ(r->ReadInt32(), 0x01020304);
    EXPECT_EQ(r->ReadInt64(), -2);
    EXPECT_EQ(r->ReadSingle(), 1.0f);
    EXPECT_EQ(r->ReadDouble(), -0.5);
    EXPECT_TRUE(r->ReadBoolean());
    EXPECT_EQ(rt::ToUtf8(r->ReadString().Get()), longText);

    // A string length beyond the stream, and a read past the end, raise.
    for (int cut : {27, 3})
    {
        // 27 bytes end right after the length prefix, which promises 300 bytes that are not there;
        // 3 bytes are one too few for an int32.
        Ref<rt::Array<uint8_t>> part = rt::NewArray<uint8_t>(cut);
        std::memcpy(part->data(), bytes->data(), static_cast<size_t>(cut));
        auto* rr = rt::New<IO::BinaryReader>(Ref<IO::MemoryStream>(rt::New<IO::MemoryStream>(part)));
        bool raised = false;
        try
        {
            if (cut == 27)
            {
                rr->m_stream->set_Position(25);
                rr->ReadString();
            }
            else
                rr->ReadInt32();
        }
        catch (IO::EndOfStreamException*)
        {
            raised = true;
        }
        EXPECT_TRUE(raised) << cut;
    }
}

namespace
{
std::vector<uint8_t> Of(Ref<rt::Array<uint8_t>> a) { return std::vector<uint8_t>(a->data(), a->data() + a->get_Length()); }
Ref<rt::Array<uint8_t>> ArrayOf(const std::vector<uint8_t>& b)
{
    Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int64_t>(b.size()));
    for (size_t i = 0; i < b.size(); ++i)
        a->data()[i] = b[i];
    return a;
}
// Returns the thrown object's exact class name, so a derived class would not match its base, or an
// empty string if nothing was thrown. It takes a plain function pointer, so the lambdas passed in
// cannot capture and get their input through arg.
std::string ExceptionName(void (*f)(const char*), const char* arg)
{
    try
    {
        f(arg);
    }
    catch (Exception* e)
    {
        return e->rt_class->name;
    }
    return "";
}
}  // namespace

TEST(ManagedCorlib, Base64FollowsTheStandardAlphabetAndPadding)
{
    // Lengths of 1, 2 and 3 bytes give two, one and no padding characters. FB FF splits into the
    // six-bit groups 62, 63 and 60, which reaches both + and /.
    const struct
    {
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {{{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"}, {{'f', 'o', 'o', 'b', 'a', 'r'}, "Zm9vYmFy"},
                 {{0xFB, 0xFF}, "+/8="}, {{0, 0, 0}, "AAAA"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(rt::ToUtf8(Convert::ToBase64String(ArrayOf(c.bytes)).Get()), c.text);
        EXPECT_EQ(Of(Convert::FromBase64String(rt::NewString(c.text))), c.bytes) << c.text;
    }
    // White space between the characters is skipped.
    EXPECT_EQ(Of(Convert::FromBase64String(rt::NewString(" Zm9v\nYmFy "))), (std::vector<uint8_t>{'f', 'o', 'o', 'b', 'a', 'r'}));
    // In order: a length that is no multiple of four, a single data character, a character outside
    // the alphabet, data after padding, leading padding, and the URL-style minus sign.
    for (const char* bad : {"Zg=", "Z===", "Zm9v!AAA", "Zg==Zg==", "=Zg=", "Zm-v"})
        EXPECT_EQ(ExceptionName([](const char* t) { Convert::FromBase64String(rt::NewString(t)); }, bad), "FormatException") << bad;
}

TEST(ManagedCorlib, FileStreamWritesReadsAndReplacesFiles)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/zeruz-corlib-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const std::string a = dir + "/a.bin", b = dir + "/b.bin";
    EXPECT_FALSE(IO::File::Exists(rt::NewString(a.c_str())));
    EXPECT_FALSE(IO::File::Exists(nullptr));
    // A directory exists at this path but does not count as a file.
    EXPECT_FALSE(IO::File::Exists(rt::NewString(dir.c_str())));

    auto* w = rt::New<IO::FileStream>(rt::NewString(a.c_str()), 2);
    const uint8_t bytes[] = {1, 2, 3, 250};
    w->Write(bytes, 4);
    w->Flush();
    w->Dispose();
    EXPECT_TRUE(IO::File::Exists(rt::NewString(a.c_str())));
    EXPECT_EQ(Of(IO::File::ReadAllBytes(rt::NewString(a.c_str()))), (std::vector<uint8_t>{1, 2, 3, 250}));

    auto* r = rt::New<IO::FileStream>(rt::NewString(a.c_str()), 3);
    uint8_t got[8] = {};
    EXPECT_EQ(r->get_Length(), 4);
    // A read past the end returns the bytes available, then 0, and does not raise as BinaryReader
    // does.
    EXPECT_EQ(r->Read(got, 8), 4);
    EXPECT_EQ(r->Read(got, 8), 0);
    r->Dispose();

    // Moving over an existing file replaces it.
    std::ofstream(b) << "old";
    // The temporary stream above closes at the end of its statement, so the old content is on disk
    // before the move.
    IO::File::Move(rt::NewString(a.c_str()), rt::NewString(b.c_str()));
    EXPECT_FALSE(IO::File::Exists(rt::NewString(a.c_str())));
    EXPECT_EQ(Of(IO::File::ReadAllBytes(rt::NewString(b.c_str()))), (std::vector<uint8_t>{1, 2, 3, 250}));
    IO::File::Delete(rt::NewString(b.c_str()));
    IO::File::Delete(rt::NewString(b.c_str()));  // a missing file is no error
    EXPECT_FALSE(IO::File::Exists(rt::NewString(b.c_str())));

    static std::string missing;
    // The directory "none" is never created, so both opens and the move must fail.
    missing = dir + "/none/x.bin";
    EXPECT_EQ(ExceptionName([](const char* p) { rt::New<IO::FileStream>(rt::NewString(p), 3); }, missing.c_str()), "IOException");
    EXPECT_EQ(ExceptionName([](const char* p) { rt::New<IO::FileStream>(rt::NewString(p), 2); }, missing.c_str()), "IOException");
    EXPECT_EQ(ExceptionName([](const char* p) { IO::File::Move(rt::NewString(p), rt::NewString(p)); }, missing.c_str()), "IOException");
    // rmdir removes only an empty directory; by now a.bin has been moved and b.bin deleted.
    rmdir(dir.c_str());
}
