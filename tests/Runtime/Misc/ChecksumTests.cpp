/*
 * Compares the CRC, bit array, GUID, random byte and clock helpers with independent references:
 * zlib, small encoders written here, worked-out constants and the system clock. The CRC helpers
 * send the same bytes through zlib and through the engine's two update calls, both run between
 * Crc32Begin and Crc32End. The GUID tests cover text forms, hashing, the UUID marker bits and the
 * fallback generator across calls, threads and processes. Tests that draw random input put their
 * seed in the failure trace.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "Runtime/Misc/Crc32.h"
#include "Runtime/Misc/EngineGUID.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/SystemRandom.h"
#include "Runtime/Misc/WallClockTicks.h"
#include "tests/support/TempDir.h"

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// zlib applies the initial and final inversion itself, so its result compares with the value after
// Crc32End, never with a running state.
uint32_t ZlibCrc(const void* data, size_t size)
{
    return static_cast<uint32_t>(crc32(0L, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

uint32_t FeedCrc(const void* data, size_t size)
{
    return Crc32End(Crc32Feed(Crc32Begin(), data, size));
}

// Gets the checksum through the call that changes the state in place and takes an end pointer,
// where Crc32Feed takes a size and returns the new state.
uint32_t UpdateCrc(const void* data, size_t size)
{
    uint32_t state = Crc32Begin();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    Crc32Update(&state, p, p + size);
    return Crc32End(state);
}

// UTF-16 units of a UTF-8 text (the test's own independent encoder).
std::u16string ToUtf16(const std::u32string& codePoints)
{
    std::u16string out;
    for (char32_t c : codePoints)
    {
        // Code points above U+FFFF take two units. U+1F600 less 0x10000 is 0xF600; its upper bits
        // 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
        {
            // A surrogate passed in as a code point would go through unchanged, so callers must
            // give valid code points; the lone surrogate case builds its units by hand.
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}
}

TEST(Crc32, AgreesWithZlib)
{
    // Both tables give the standard check value of "123456789".
    const char check[] = "123456789";
    // Has to come before the check that the computed table is ready.
    ExecuteStaticInitializers();
    EXPECT_TRUE(Crc32ComputedTableReady());
    // The length 9 leaves out the literal's terminating zero, which sizeof would count.
    EXPECT_EQ(ZlibCrc(check, 9), FeedCrc(check, 9));
    EXPECT_EQ(ZlibCrc(check, 9), UpdateCrc(check, 9));
    EXPECT_EQ(0xCBF43926u, FeedCrc(check, 9));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const size_t lengths[] = {0, 1, 2, 3, 7, 8, 255, 256, 1000, 4097};
    for (size_t length : lengths)
    {
        std::vector<uint8_t> data(length);
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(rng());
        EXPECT_EQ(ZlibCrc(data.data(), length), FeedCrc(data.data(), length)) << length;
        EXPECT_EQ(ZlibCrc(data.data(), length), UpdateCrc(data.data(), length)) << length;
        // Incremental updates in two pieces give the same result.
        const size_t cut = length / 3;
        // Starts with one call and continues with the other, which works only if both keep the
        // same kind of running state. For lengths 0, 1 and 2 the cut is 0, so the first piece is
        // empty.
        uint32_t state = Crc32Begin();
        Crc32Update(&state, data.data(), data.data() + cut);
        state = Crc32Feed(state, data.data() + cut, length - cut);
        EXPECT_EQ(ZlibCrc(data.data(), length), Crc32End(state)) << length;
    }

    // An empty or reversed range changes nothing.
    uint32_t state = 1234;
    // The range starts at offset 5 and ends at 2. A loop that stopped only when the pointers met
    // would run out of the buffer.
    Crc32Update(&state, reinterpret_cast<const uint8_t*>(check) + 5, reinterpret_cast<const uint8_t*>(check) + 2);
    const char16_t units[] = u"ab";
    Crc32UpdateUtf16(&state, units + 2, units);
    EXPECT_EQ(1234u, state);
}

TEST(Crc32, ManagedStrings)
{
    EXPECT_EQ(0u, StringCrc32(nullptr, 5));
    struct Case { const char* name; std::u32string text; };
    // The long case has 301 units but 603 UTF-8 bytes, 300 times two plus three, so its encoded
    // size is about twice its unit count.
    const Case cases[] = {
        {"ascii", U"123456789"},
        {"empty", U""},
        {"latin", U"caf\u00e9"},
        {"cjk and emoji", U"\u65e5\u672c \U0001F600 x"},
        {"long non-ascii", std::u32string(300, U'\u00e9') + U"\u20ac"},
    };
    for (const Case& c : cases)
    {
        const std::u16string units = ToUtf16(c.text);
        // The CRC of the UTF-8 form, encoded by the standard library.
        std::string utf8;
        for (char32_t cp : c.text)
        {
            char buf[8];
            if (cp < 0x80) { utf8.push_back(static_cast<char>(cp)); continue; }
            // The byte count must be fixed before the loop below shifts cp. That loop fills the
            // bytes from last to first, six bits each, and what remains joins the lead byte:
            // U+20AC gives AC, then 82, then E2.
            int n = cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
            for (int i = n - 1; i > 0; --i) { buf[i] = static_cast<char>(0x80 | (cp & 0x3F)); cp >>= 6; }
            buf[0] = static_cast<char>((n == 2 ? 0xC0 : n == 3 ? 0xE0 : 0xF0) | cp);
            utf8.append(buf, static_cast<size_t>(n));
        }
        EXPECT_EQ(ZlibCrc(utf8.data(), utf8.size()), StringCrc32(units.data(), units.size())) << c.name;
    }
    // An unpaired surrogate is encoded as U+FFFD.
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    // The literal is split because "b" is a hex digit and would be read as part of the escape
    // before it. The text is 1 + 3 + 1 = 5 bytes.
    const char replaced[] = "a\xEF\xBF\xBD" "b";
    EXPECT_EQ(ZlibCrc(replaced, 5), StringCrc32(lone, 3));
}

TEST(BitArray, WordsAndOperations)
{
    // The word count rounds up: 32 bits fit one word, 33 need two, and 0 bits need none.
    const std::pair<size_t, size_t> words[] = {{0, 0}, {1, 1}, {31, 1}, {32, 1}, {33, 2}, {64, 2}, {65, 3}};
    for (auto [bits, expected] : words)
        EXPECT_EQ(expected, BitArrayWords(bits)) << bits;

    // 40 bits use two words; the word after them is a guard that must survive.
    uint32_t a[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xA5A5A5A5u};
    // Clears whole words, so the 24 bits of the second word beyond bit 39 become zero as well.
    BitArrayClear(a, 40);
    EXPECT_EQ(0u, a[0]);
    EXPECT_EQ(0u, a[1]);
    EXPECT_EQ(0xA5A5A5A5u, a[2]);
    BitArraySet(a, 0);
    // Bit 33 is bit 1 of the second word, which is why the copy below holds 2 there.
    BitArraySet(a, 33);
    EXPECT_TRUE(BitArrayTest(a, 33));
    EXPECT_FALSE(BitArrayTest(a, 32));

    uint32_t b[3] = {0, 0, 0x5A5A5A5Au};
    BitArrayCopy(a, 40, b);
    EXPECT_EQ(1u, b[0]);
    EXPECT_EQ(2u, b[1]);
    EXPECT_EQ(0x5A5A5A5Au, b[2]);

    uint32_t d[3] = {0xFFu, 0xFFu, 0xFFu};
    // Removes from d the bits set in a: 0xFF without bit 0 is 0xFE, and 0xFF without bit 1 is
    // 0xFD.
    BitArrayAndNot(a, 40, d);
    EXPECT_EQ(0xFEu, d[0]);
    EXPECT_EQ(0xFDu, d[1]);
    EXPECT_EQ(0xFFu, d[2]);
}

TEST(EngineGUID, TextForms)
{
    // Each word is written with its lowest four bits first, so 0x12345678 reads "87654321".
    EXPECT_EQ(std::string("87654321") + std::string(24, '0'), GUIDToString(EngineGUID(0x12345678u, 0, 0, 0)).c_str());

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int i = 0; i < 50; ++i)
    {
        // The order in which the four rng calls run is unspecified, so one seed can give a
        // different GUID with another compiler.
        const EngineGUID g(rng(), rng(), rng(), rng());
        const core::string text = GUIDToString(g);
        ASSERT_EQ(32u, text.size());
        for (char c : text)
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << text.c_str();
        EXPECT_EQ(g, StringToGUID(std::string_view(text.c_str(), text.size())));
        std::string upper(text.c_str());
        for (char& c : upper)
            c = static_cast<char>(toupper(c));
        EXPECT_EQ(g, StringToGUID(upper));
        EXPECT_EQ(g.data[0] ^ g.data[1] ^ g.data[2] ^ g.data[3], GUIDHash(g));
        // The words pair up as data[1] over data[0] and data[3] over data[2]. They are widened
        // before the shift, since shifting a 32-bit value by 32 is undefined.
        EXPECT_EQ(((uint64_t(g.data[1]) << 32) | g.data[0]) ^ ((uint64_t(g.data[3]) << 32) | g.data[2]), GUIDFold(g));
    }

    const std::string good = GUIDToString(EngineGUID(1, 2, 3, 4)).c_str();
    // The first three texts have the wrong length. The other five keep 32 characters, so only
    // their content can make them fail; the zero byte in the middle must not end the text early.
    const std::string malformed[] = {
        "", good.substr(1), good + "0", good.substr(0, 31) + "g", " " + good.substr(1), good.substr(0, 16) + std::string("\0", 1) + good.substr(17),
        std::string(32, '-'), "0x" + good.substr(2),
    };
    for (const std::string& text : malformed)
        EXPECT_FALSE(StringToGUID(text).IsValid()) << text;

    EngineGUID g(1, 2, 3, 4);
    ClearGUID(g);
    EXPECT_FALSE(g.IsValid());

    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(rng());
    char expected[33];
    // Each step writes two digits and a terminator that the next step overwrites, the last one
    // landing at index 32. The high digit comes first here, unlike in GUIDToString.
    for (int i = 0; i < 16; ++i)
        std::snprintf(expected + i * 2, 3, "%02hhx", bytes[i]);
    EXPECT_STREQ(expected, Hash128ToString(bytes).c_str());
}

TEST(EngineGUID, GeneratedGUIDsAreRandomUUIDs)
{
    const EngineGUID a = GenerateGUID();
    const EngineGUID b = GenerateGUID();
    EXPECT_NE(a, b);
    for (const EngineGUID& g : {a, b})
    {
        uint8_t bytes[16];
        // The marks are checked in memory order: UUID version 4 is the upper half of byte 6, and
        // the variant is the top two bits of byte 8, binary 10.
        std::memcpy(bytes, g.data, 16);
        EXPECT_EQ(0x40, bytes[6] & 0xF0);
        EXPECT_EQ(0x80, bytes[8] & 0xC0);
    }
}

// Without a random source, identifiers still differ from call to call, from
// thread to thread and from one process (one device) to the next, each
// process's first one included.
TEST(EngineGUID, TheFallbackWithoutARandomSourceDiffersAcrossProcessesThreadsAndCalls)
{
    int channel[2];
    ASSERT_EQ(0, pipe(channel));
    // Forking before this test's own calls gives parent and child the same copied state, so the
    // child's identifier and the parent's first one start out equal.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        uint8_t bytes[16];
        GenerateFallbackGUIDBytes(bytes);
        // _exit ends the child without running the exit handlers or flushing the buffers it copied
        // from the test process. The status is 0 only if all 16 bytes were written.
        _exit(write(channel[1], bytes, sizeof(bytes)) == static_cast<ssize_t>(sizeof(bytes)) ? 0 : 1);
    }
    // With the parent's write end closed, the read below returns instead of waiting for ever if
    // the child dies before writing.
    close(channel[1]);
    uint8_t fromChild[16] = {};
    ASSERT_EQ(static_cast<ssize_t>(sizeof(fromChild)), read(channel[0], fromChild, sizeof(fromChild)));
    close(channel[0]);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    uint8_t first[16], second[16], onThread[16];
    GenerateFallbackGUIDBytes(first);
    GenerateFallbackGUIDBytes(second);
    std::thread([&onThread] { GenerateFallbackGUIDBytes(onThread); }).join();
    EXPECT_NE(0, std::memcmp(first, fromChild, 16)) << "another process";
    EXPECT_NE(0, std::memcmp(first, second, 16)) << "the next call";
    EXPECT_NE(0, std::memcmp(second, onThread, 16)) << "another thread";
    // Both halves carry the sources: neither half is left at zero.
    for (const uint8_t* g : {+first, +second, +onThread, +fromChild})
    {
        uint64_t low = 0, high = 0;
        std::memcpy(&low, g, 8);
        std::memcpy(&high, g + 8, 8);
        EXPECT_NE(0u, low);
        EXPECT_NE(0u, high);
    }
}

TEST(SystemRandom, ReadsFromTheSystemAndDevices)
{
    uint8_t first[16] = {};
    uint8_t second[16] = {};
    ASSERT_TRUE(ReadRandomBytes(first, sizeof(first)));
    ASSERT_TRUE(ReadRandomBytes(second, sizeof(second)));
    EXPECT_NE(0, std::memcmp(first, second, sizeof(first)));

    zeruz_test::TempDir dir;
    // Holds 19 bytes, three more than are asked for, so a full read leaves "XYZ" behind.
    const std::string source = dir.Write("source", std::string("0123456789abcdefXYZ"));
    const std::string shortSource = dir.Write("short", std::string("0123"));
    const std::string missing = dir.File("missing");
    struct Case { const char* name; const char* device; const char* fallback; bool ok; const char* expected; };
    // The fallback is for a first device that cannot be opened. After a short read the call fails
    // although the fallback could have served, and the buffer is not checked. When neither opens,
    // the buffer keeps its '#' filling.
    const Case cases[] = {
        {"first device", source.c_str(), missing.c_str(), true, "0123456789abcdef"},
        {"fallback device", missing.c_str(), source.c_str(), true, "0123456789abcdef"},
        {"short read", shortSource.c_str(), source.c_str(), false, nullptr},
        {"both unavailable", missing.c_str(), missing.c_str(), false, "################"},
    };
    for (const Case& c : cases)
    {
        char buffer[16];
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(c.ok, ReadRandomBytesFromDevices(buffer, sizeof(buffer), c.device, c.fallback)) << c.name;
        if (c.expected != nullptr)
        {
            EXPECT_EQ(0, std::memcmp(c.expected, buffer, sizeof(buffer))) << c.name;
        }
    }
    uint8_t device[16];
    EXPECT_TRUE(ReadRandomBytesFromDevices(device, sizeof(device), "/dev/urandom", "/dev/random"));
}

TEST(WallClockTicks, Conversions)
{
    struct Case { int64_t seconds; int64_t ticks; };
    // A tick is 100 ns, so a second is 10,000,000 ticks, and the epoch stands 62,135,596,800
    // seconds after year 1. The last two inputs would overflow when multiplied and must stop at
    // the ends of the range.
    const Case cases[] = {
        {0, 621355968000000000},
        {1, 621355968010000000},
        {-62135596800, 0},  // 0001-01-01
        {INT64_MAX / 2, INT64_MAX},
        {INT64_MIN / 2, INT64_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ticks, UnixSecondsToTicks(c.seconds)) << c.seconds;
    // One microsecond is ten ticks, so both sides are the epoch plus 15.
    EXPECT_EQ(621355968000000000 + 15, TimevalToTicks(0, 1) + 5);

    timeval before;
    timeval after;
    gettimeofday(&before, nullptr);
    const int64_t now = CurrentTicks();
    gettimeofday(&after, nullptr);
    // Equality is allowed because the three clock readings may fall within the same microsecond.
    EXPECT_LE(TimevalToTicks(before.tv_sec, before.tv_usec), now);
    EXPECT_GE(TimevalToTicks(after.tv_sec, after.tv_usec), now);
}
