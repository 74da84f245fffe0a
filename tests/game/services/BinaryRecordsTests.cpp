// The binary curve and string records, byte for byte, and the refusal of
// counts the data cannot hold.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/services/ObjectFactory.h"
#include "tests/game/GameTestSupport.h"

namespace
{
using namespace Game;
namespace Z = ZeruzEngine;
using gametest::Thrown;
using System::IO::BinaryReader;
using System::IO::BinaryWriter;
using System::IO::MemoryStream;

// Collects what a test writes in memory, so that the record can be compared as plain bytes. The
// stream is declared before the writer because members are initialised in declaration order and
// the writer is built on the stream.
struct Writer
{
    Ref<MemoryStream> stream = rt::New<MemoryStream>();
    Ref<BinaryWriter> writer = rt::New<BinaryWriter>(stream);
    // Copies out everything written so far without resetting the stream, so a test may ask for the
    // bytes several times and go on writing between the calls.
    std::vector<uint8_t> Bytes()
    {
        Ref<rt::Array<uint8_t>> a = stream->ToArray();
        return std::vector<uint8_t>(a->data(), a->data() + a->get_Length());
    }
};

// Gives a reader at position 0 over its own copy of the bytes, so the vector passed in may be a
// temporary.
Ref<BinaryReader> ReaderOf(const std::vector<uint8_t>& bytes)
{
    Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int64_t>(bytes.size()));
    // An empty vector may return a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (!bytes.empty())
        std::memcpy(a->data(), bytes.data(), bytes.size());
    return rt::New<BinaryReader>(rt::New<MemoryStream>(a));
}

// The times rise in steps of 0.25, so no key is dropped for repeating a time and the curve holds
// exactly n keys. The four floats of a key follow different formulas so that exchanged fields
// show: key 2 is time 0.5, value 0.5, in tangent 0.25, out tangent -2.
Ref<Z::AnimationCurve> CurveOfKeys(int n)
{
    Ref<Z::AnimationCurve> c = rt::New<Z::AnimationCurve>();
    for (int i = 0; i < n; ++i)
        c->AddKey(Z::Keyframe(float(i) * 0.25f, float(i * i) - 3.5f, float(i) * 0.125f, -float(i)));
    return c;
}

// The record as four floats a key written one by one.
std::vector<uint8_t> FloatByFloat(Ref<Z::AnimationCurve> c)
{
    Writer w;
    // The count comes first as an int32 and each key adds 16 bytes, so n keys take 4 + 16n bytes.
    w.writer->WriteInt32(c->get_length());
    for (int32_t i = 0; i < c->get_length(); ++i)
    {
        const Z::Keyframe k = c->GetKey(i);
        for (float f : {k.m_Time, k.m_Value, k.m_InTangent, k.m_OutTangent})
            w.writer->WriteSingle(f);
    }
    return w.Bytes();
}

// Compares the floats exactly, because a record stores their bits and nothing may be rounded. A
// NaN would fail here even against itself, so curves holding one need a bytewise comparison
// instead.
void ExpectSameKeys(Ref<Z::AnimationCurve> a, Ref<Z::AnimationCurve> b)
{
    // The assertion leaves only this helper, not the calling test, and keeps the loop from asking
    // b for a key it does not have.
    ASSERT_EQ(a->get_length(), b->get_length());
    for (int32_t i = 0; i < a->get_length(); ++i)
    {
        EXPECT_EQ(a->GetKey(i).m_Time, b->GetKey(i).m_Time);
        EXPECT_EQ(a->GetKey(i).m_Value, b->GetKey(i).m_Value);
        EXPECT_EQ(a->GetKey(i).m_InTangent, b->GetKey(i).m_InTangent);
        EXPECT_EQ(a->GetKey(i).m_OutTangent, b->GetKey(i).m_OutTangent);
    }
}

// Counts the writes the stream receives, to see the block sizes.
std::vector<int32_t> WriteSizes(Ref<Z::AnimationCurve> c, std::vector<uint8_t>* bytes)
{
    // Repeats the steps of a curve record by hand, the count and then the floats through the
    // factory's block writer, and watches the stream length after each float. The result holds the
    // size of each growth in order, and the bytes go out through the pointer.
    Writer w;
    std::vector<int32_t> sizes;
    int32_t last = 0;
    w.writer->WriteInt32(c->get_length());
    sizes.push_back(w.stream->get_Length() - last);
    last = w.stream->get_Length();
    FloatBlockWriter* floats = ObjectFactory::FloatWriter();
    for (int32_t i = 0; i < c->get_length(); ++i)
    {
        const Z::Keyframe k = c->GetKey(i);
        for (float f : {k.m_Time, k.m_Value, k.m_InTangent, k.m_OutTangent})
        {
            // A float that is only buffered leaves the stream length as it was. The length jumps
            // when a block goes out, so a growth of 512 bytes stands for 128 floats, or 32 keys.
            floats->Write(w.writer, f);
            if (w.stream->get_Length() != last)
            {
                sizes.push_back(w.stream->get_Length() - last);
                last = w.stream->get_Length();
            }
        }
    }
    // The last block is usually only partly filled and stays in the buffer until this call. For 40
    // keys, the 32 floats after the first 128 would otherwise be absent from the bytes.
    floats->Flush(w.writer);
    if (w.stream->get_Length() != last)
        sizes.push_back(w.stream->get_Length() - last);
    *bytes = w.Bytes();
    return sizes;
}

TEST(CurveRecord, ZeroKeysAndAMissingCurveWriteFourZeroBytes)
{
    // The second curve is a null reference. Both forms write the same count of 0, so a reader
    // cannot tell them apart.
    for (Ref<Z::AnimationCurve> c : {Ref<Z::AnimationCurve>(rt::New<Z::AnimationCurve>()), Ref<Z::AnimationCurve>()})
    {
        Writer w;
        ObjectFactory::WriteCurve(w.writer, c);
        EXPECT_EQ(w.Bytes(), std::vector<uint8_t>({0, 0, 0, 0}));
        Ref<Z::AnimationCurve> back;
        ObjectFactory::ReadCurve(ReaderOf(w.Bytes()), &back);
        // The reference was null before the call, so the reader itself made this curve: a count of
        // 0 gives an empty curve, not a null one.
        ASSERT_NE(back.Get(), nullptr);
        EXPECT_EQ(back->get_length(), 0);
    }
}

TEST(CurveRecord, FiveKeysAre84BytesReadOneSinglyThenABlockOfFour)
{
    Ref<Z::AnimationCurve> c = CurveOfKeys(5);
    Writer w;
    ObjectFactory::WriteCurve(w.writer, c);
    // 4 bytes of count plus 5 keys of 16 bytes.
    EXPECT_EQ(w.Bytes().size(), 84u);
    EXPECT_EQ(w.Bytes(), FloatByFloat(c));
    Ref<BinaryReader> r = ReaderOf(w.Bytes());
    Ref<Z::AnimationCurve> back;
    ObjectFactory::ReadCurve(r, &back);
    ExpectSameKeys(c, back);
    // The last fetch was the block of sixteen floats.
    EXPECT_EQ(ObjectFactory::FloatReader()->m_iCount, 16);
    // Fetching in blocks must not run past the record, since the next one starts right behind it.
    // One key of 4 floats and a block of 16 make up the 20 floats exactly.
    EXPECT_EQ(r->m_stream->get_Position(), 84);
}

TEST(CurveRecord, FortyKeysGoAsOne512AndOne128ByteBlock)
{
    Ref<Z::AnimationCurve> c = CurveOfKeys(40);
    std::vector<uint8_t> blocks;
    // The 4 bytes are the count. 40 keys are 160 floats or 640 bytes, which leave as one full
    // block of 512 and a rest of 128 pushed out by the flush.
    EXPECT_EQ(WriteSizes(c, &blocks), std::vector<int32_t>({4, 512, 128}));
    Writer w;
    ObjectFactory::WriteCurve(w.writer, c);
    EXPECT_EQ(w.Bytes(), FloatByFloat(c));
    // Ties the blocks measured by hand to the real record: both ways yield the same bytes.
    EXPECT_EQ(w.Bytes(), blocks);
    Ref<Z::AnimationCurve> back;
    ObjectFactory::ReadCurve(ReaderOf(w.Bytes()), &back);
    ExpectSameKeys(c, back);
}

TEST(CurveRecord, KeysOfEqualTimeKeepTheFirstAndRecordsFollowEachOther)
{
    // The record is written float by float because a curve does not keep two keys of one time, so
    // WriteCurve could not produce it from one.
    Writer w;
    w.writer->WriteInt32(2);
    for (float f : {1.0f, 10.0f, 0.0f, 0.0f, 1.0f, 20.0f, 0.0f, 0.0f})
        w.writer->WriteSingle(f);
    // The string behind the curve shows where the curve's reader stopped. Both keys' 32 bytes must
    // be consumed although only one key is kept, otherwise the string would be read from the
    // middle of a key.
    ObjectFactory::WriteString(w.writer, rt::NewString("after"));
    Ref<BinaryReader> r = ReaderOf(w.Bytes());
    Ref<Z::AnimationCurve> back;
    ObjectFactory::ReadCurve(r, &back);
    ASSERT_EQ(back->get_length(), 1);
    EXPECT_EQ(back->GetKey(0).m_Value, 10.0f);
    Ref<System::String> text;
    ObjectFactory::ReadString(r, &text);
    EXPECT_EQ(rt::ToUtf8(text.Get()), "after");
}

// The same floats go two ways: into a record that ReadCurve reads, and through AddKey one at a
// time. The second curve is the reference, so whatever shortcut the reader takes must end in the
// same keys, also for falling, repeated or non-finite times.
TEST(CurveRecord, AnyKeyOrderReadsAsInsertingTheKeysOneByOneInFileOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::vector<float> times, values;
    } cases[] = {
        {"rising", {0, 1, 2, 3, 5, 8}, {1, 2, 3, 4, 5, 6}},
        {"falling", {5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}},
        {"shuffled with a repeat", {2, 0, 3, 0, 1, 2, 4}, {1, 2, 3, 4, 5, 6, 7}},
        {"a NaN time", {0, 1, nan, 3}, {1, 2, 3, 4}},
        {"an infinite time", {0, inf, 2, -inf}, {1, 2, 3, 4}},
        {"an infinite value", {0, 1, 2, 3, 4}, {1, inf, 3, nan, 5}},
    };
    for (const Case& c : cases)
    {
        Writer w;
        w.writer->WriteInt32(int32_t(c.times.size()));
        Ref<Z::AnimationCurve> inserted = rt::New<Z::AnimationCurve>();
        for (size_t i = 0; i < c.times.size(); ++i)
        {
            // The tangents depend on the position in the file, so they tell which of two keys with
            // one time survived. Key 2 has 0.5 and -1, for instance.
            const float tangents[] = {0.25f * float(i), -0.5f * float(i)};
            for (float f : {c.times[i], c.values[i], tangents[0], tangents[1]})
                w.writer->WriteSingle(f);
            inserted->AddKey(Z::Keyframe(c.times[i], c.values[i], tangents[0], tangents[1]));
        }
        Ref<Z::AnimationCurve> back;
        ObjectFactory::ReadCurve(ReaderOf(w.Bytes()), &back);
        // The expected length comes from the inserted curve, not from the case, because repeats
        // are dropped: the shuffled case lists 7 times but only 5 different ones.
        ASSERT_EQ(back->get_length(), inserted->get_length()) << c.name;
        for (int32_t i = 0; i < back->get_length(); ++i)
        {
            const Z::Keyframe a = back->GetKey(i), b = inserted->GetKey(i);
            const float fa[] = {a.m_Time, a.m_Value, a.m_InTangent, a.m_OutTangent}, fb[] = {b.m_Time, b.m_Value, b.m_InTangent, b.m_OutTangent};
            // Compares bits, as a NaN is unequal to itself under ==. This also tells -0 from 0,
            // and the first key's second tangent is -0.
            EXPECT_EQ(std::memcmp(fa, fb, sizeof fa), 0) << c.name << " key " << i;
        }
    }
}

TEST(StringRecord, LengthInCharactersThenTheUtf8Bytes)
{
    Writer w;
    ObjectFactory::WriteString(w.writer, rt::NewString("abc"));
    EXPECT_EQ(w.Bytes(), std::vector<uint8_t>({3, 0, 0, 0, 0x61, 0x62, 0x63}));

    Writer one;
    // Two bytes but one character, so the count written is 1. The count is therefore no byte
    // length, and a reader has to decode to find the end of the text.
    ObjectFactory::WriteString(one.writer, rt::NewString("\xc3\xa9"));
    EXPECT_EQ(one.Bytes(), std::vector<uint8_t>({1, 0, 0, 0, 0xc3, 0xa9}));

    Writer empty;
    ObjectFactory::WriteString(empty.writer, rt::NewString(""));
    EXPECT_EQ(empty.Bytes(), std::vector<uint8_t>({0, 0, 0, 0}));

    // Two records back to back, one of them outside the basic plane.
    Writer both;
    // The character outside the basic plane takes two UTF-16 units and four UTF-8 bytes, so this
    // text counts 4 but occupies 6 bytes.
    ObjectFactory::WriteString(both.writer, rt::NewString("x\xf0\x9f\x99\x82y"));
    ObjectFactory::WriteString(both.writer, rt::NewString("\xe2\x82\xac"));
    Ref<BinaryReader> r = ReaderOf(both.Bytes());
    Ref<System::String> a, b;
    ObjectFactory::ReadString(r, &a);
    // Comes out right only if the first read stopped after exactly its own 6 bytes of text.
    ObjectFactory::ReadString(r, &b);
    EXPECT_EQ(a->get_Length(), 4);
    EXPECT_EQ(rt::ToUtf8(a.Get()), "x\xf0\x9f\x99\x82y");
    EXPECT_EQ(rt::ToUtf8(b.Get()), "\xe2\x82\xac");

    // A count that ends inside a pair keeps the text before it, so what is
    // read writes back and reads again as the same text.
    const std::vector<uint8_t> cut = {2, 0, 0, 0, 0x78, 0xf0, 0x9f, 0x99, 0x82, 0x79};
    Ref<System::String> c;
    ObjectFactory::ReadString(ReaderOf(cut), &c);
    // The count of 2 covers the x and only the first half of the pair. The half is dropped, since
    // it has no UTF-8 form of its own that could be written back.
    EXPECT_EQ(rt::ToUtf8(c.Get()), "x");
    Writer again;
    ObjectFactory::WriteString(again.writer, c);
    Ref<System::String> d;
    ObjectFactory::ReadString(ReaderOf(again.Bytes()), &d);
    EXPECT_TRUE(c->Equals(d.Get()));
}

TEST(Records, NegativeCountsReadEmptyAfterTheirFourBytes)
{
    // The count is -1 and one more byte follows, which must stay unread: the position is checked
    // to be 4, not 5.
    const std::vector<uint8_t> bytes = {0xff, 0xff, 0xff, 0xff, 0x41};
    Ref<BinaryReader> r = ReaderOf(bytes);
    Ref<Z::AnimationCurve> curve;
    ObjectFactory::ReadCurve(r, &curve);
    EXPECT_EQ(curve->get_length(), 0);
    EXPECT_EQ(r->m_stream->get_Position(), 4);
    r = ReaderOf(bytes);
    // Starts with a text so that the check shows the reader replacing it with an empty one, not
    // leaving it alone.
    Ref<System::String> text = rt::NewString("old");
    ObjectFactory::ReadString(r, &text);
    EXPECT_EQ(text->get_Length(), 0);
    EXPECT_EQ(r->m_stream->get_Position(), 4);
}

TEST(Records, CountsTheDataCannotHoldAreRefusedAtTheEndOfData)
{
    // The bytes left set the limit: a key needs 16 and a character at least one. The largest count
    // would ask for about 34 billion bytes of keys, a product that does not fit 32 bits either.
    const struct
    {
        std::vector<uint8_t> bytes;
        bool curve;
    } cases[] = {
        // Two keys need 32 bytes; 31 follow.
        {[] {
             std::vector<uint8_t> b = {2, 0, 0, 0};
             b.resize(4 + 31, 0);
             return b;
         }(),
         true},
        {{0xff, 0xff, 0xff, 0x7f}, true},
        {{4, 0, 0, 0, 'a', 'b', 'c'}, false},
        {{0xff, 0xff, 0xff, 0x7f, 'a'}, false},
        // Fewer than four bytes for the count itself.
        {{1, 0}, true},
        {{1, 0}, false},
    };
    for (const auto& c : cases)
    {
        Ref<BinaryReader> r = ReaderOf(c.bytes);
        std::string thrown = c.curve ? Thrown([&] {
            Ref<Z::AnimationCurve> curve;
            ObjectFactory::ReadCurve(r, &curve);
        })
                                     : Thrown([&] {
                                           Ref<System::String> text;
                                           ObjectFactory::ReadString(r, &text);
                                       });
        EXPECT_EQ(thrown, "EndOfStreamException") << c.bytes.size() << (c.curve ? " curve" : " string");
    }
}

TEST(StringRecord, AStringCutShortReadsTheCharactersPresent)
{
    // Three characters announced, three bytes present but the last two form
    // one character.
    Ref<BinaryReader> r = ReaderOf({3, 0, 0, 0, 'a', 0xc3, 0xa9});
    Ref<System::String> text;
    ObjectFactory::ReadString(r, &text);
    // A count of 3 over three bytes is not refused, unlike 4 over three bytes, because each
    // character could have been a single byte. Only decoding shows that there are two, and the
    // text then ends with the data.
    EXPECT_EQ(rt::ToUtf8(text.Get()), "a\xc3\xa9");
}
}  // namespace
