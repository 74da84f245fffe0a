// Crunch unpacking: the container header is written here field by field;
// a recording decoder stands in for the level decoder, which this project
// does not have.
#include "Runtime/Graphics/CrunchUnpack.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The defaults describe a valid stream: one 64 x 64 image with levels of 64, 32, 16, 8 and 4
// texels. Tests change single fields from there. userData0 must not be 0 in a valid stream, since
// that value is reported as an older encoding.
struct CrunchHeaderFields
{
    uint32_t width = 64, height = 64, levels = 5, faces = 1, format = 0, userData0 = 1, userData1 = 0;
};

// Writes the low bytes of value with the highest first: 0x1234 in two bytes becomes 0x12, 0x34.
// Higher bits are dropped, and the buffer must already reach past at + bytes.
void PutBE(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + size_t(i)] = uint8_t(value >> (8 * (bytes - 1 - i)));
}

// A container with `payload` bytes after the header; level offsets point
// into the payload.
std::vector<uint8_t> CrunchContainer(const CrunchHeaderFields& f, uint32_t payload = 64)
{
    // The level table adds 4 bytes per level to the fixed part, so the header's size depends on
    // f.levels. Bytes that are not written below stay zero.
    const uint32_t headerSize = kCrunchHeaderFixedSize + 4 * f.levels;
    std::vector<uint8_t> out(headerSize + payload, 0);
    out[0] = 'H';
    out[1] = 'x';
    PutBE(out, 2, headerSize, 2);
    PutBE(out, 6, uint32_t(out.size()), 4);
    PutBE(out, 12, f.width, 2);
    PutBE(out, 14, f.height, 2);
    out[16] = uint8_t(f.levels);
    out[17] = uint8_t(f.faces);
    out[18] = uint8_t(f.format);
    PutBE(out, 25, f.userData0, 4);
    PutBE(out, 29, f.userData1, 4);
    // Offsets count from the start of the container, and level n points n bytes into the payload.
    // The payload must therefore hold at least as many bytes as there are levels.
    for (uint32_t level = 0; level < f.levels; ++level)
        PutBE(out, kCrunchHeaderFixedSize + 4 * level, headerSize + level, 4);
    return out;
}

// One UnpackLevel call as the decoder saw it, kept so that tests can check level order, sizes and
// buffer layout afterwards.
struct LevelCall
{
    uint32_t level, count, size, pitch;
    std::vector<size_t> offsets;  // of each destination from the result's start
};

// Reads the real header and fills each level's buffers with its number.
class RecordingCrunchDecoder : public CrunchDecoder
{
public:
    // Goes through the real header reader, so a malformed header fails here just as it does
    // without this decoder.
    bool GetTextureInfo(const void* data, size_t size, CrunchTextureInfo& info) override { return CrunchReadTextureInfo(data, size, info); }
    bool BeginUnpack(const void*, size_t) override { return ++begins, true; }
    // The call is recorded before the result is decided, so a failing level still counts in calls.
    bool UnpackLevel(void* const* destinations, uint32_t count, uint32_t size, uint32_t pitch, uint32_t level) override
    {
        LevelCall call{level, count, size, pitch, {}};
        for (uint32_t i = 0; i < count; ++i)
        {
            if (fill)
                std::memset(destinations[i], int(level + 1 + 16 * i), size);
            // Storing distances from the first buffer instead of addresses lets a test compare the
            // layout with computed offsets.
            call.offsets.push_back(size_t(static_cast<uint8_t*>(destinations[i]) - static_cast<uint8_t*>(destinations[0])));
        }
        calls.push_back(call);
        return level != failLevel;
    }
    bool EndUnpack() override { return ++ends, endResult; }

    std::vector<LevelCall> calls;
    int begins = 0, ends = 0;
    // Higher than any level these tests unpack, so nothing fails unless a test lowers it.
    uint32_t failLevel = 99;
    bool endResult = true;
    bool fill = true;  // off where a wrongly made buffer would be gigabytes
};
} // namespace

// Width 300 needs both of its bytes and userData1 has four different ones, so a wrong byte order
// would show in the values read back.
TEST(CrunchHeader, TextureInformationAndFormats)
{
    CrunchHeaderFields f;
    f.width = 300;
    f.height = 20;
    f.levels = 3;
    f.faces = 6;
    f.format = 2;
    f.userData1 = 0xA1B2C3D4u;
    const std::vector<uint8_t> data = CrunchContainer(f);
    CrunchTextureInfo info{};
    ASSERT_TRUE(CrunchReadTextureInfo(data.data(), data.size(), info));
    EXPECT_EQ(info.structSize, 40u);
    EXPECT_EQ(info.width, 300u);
    EXPECT_EQ(info.height, 20u);
    EXPECT_EQ(info.levels, 3u);
    EXPECT_EQ(info.faces, 6u);
    EXPECT_EQ(info.bytesPerBlock, 16u);
    EXPECT_EQ(info.userData0, 1u);
    EXPECT_EQ(info.userData1, 0xA1B2C3D4u);
    EXPECT_EQ(info.format, 2u);
    // The table of three levels takes 12 bytes after the fixed part, and level 2 points 2 bytes
    // into the payload.
    EXPECT_EQ(CrunchLevelOffset(data.data(), 2), kCrunchHeaderFixedSize + 12 + 2);
    // Every cut of the header is refused, as are inconsistent fields.
    for (size_t cut = 0; cut < kCrunchHeaderFixedSize + 12; ++cut)
        EXPECT_FALSE(CrunchReadTextureInfo(data.data(), cut, info)) << cut;
    // The unary plus turns each lambda into a plain function pointer; without it the list would
    // hold four different types and not compile.
    for (auto broken : {+[](CrunchHeaderFields& h) { h.faces = 2; }, +[](CrunchHeaderFields& h) { h.levels = 0; },
                        +[](CrunchHeaderFields& h) { h.format = 13; }, +[](CrunchHeaderFields& h) { h.width = 0; }})
    {
        // Starts from the valid fields each time, so one broken field is the sole reason for a
        // refusal.
        CrunchHeaderFields b = f;
        broken(b);
        const std::vector<uint8_t> bad = CrunchContainer(b);
        EXPECT_FALSE(CrunchReadTextureInfo(bad.data(), bad.size(), info));
    }
    const uint32_t bytes[13] = {8, 16, 16, 16, 16, 16, 16, 16, 16, 8, 8, 8, 16};
    for (uint32_t i = 0; i < 13; ++i)
        EXPECT_EQ(GetCrunchBytesPerBlock(i), bytes[i]) << i;
    const int mapped[5][2] = {{0, 10}, {1, 11}, {2, 12}, {10, 34}, {12, 47}};
    for (const auto& m : mapped)
        EXPECT_EQ(GetTextureFormatOfCrunchFormat(uint32_t(m[0]), kTexFormatDXT5Crunched), TextureFormat(m[1]));
    // Crunch format 5 has no mapping of its own, so the fallback passed as second argument comes
    // back.
    EXPECT_EQ(GetTextureFormatOfCrunchFormat(5, kTexFormatDXT5Crunched), kTexFormatDXT5Crunched);
}

// Starting at mip 2 skips the 64 and 32 texel levels. Each of the six faces keeps its three
// remaining levels together, and the faces follow one another in a single block.
TEST(CrunchUnpack, FirstMipTwoOfAFiveLevelTexture)
{
    LogCapture capture;
    for (uint32_t format : {0u, 2u, 12u})
    {
        CrunchHeaderFields f;
        f.format = format;
        f.faces = 6;
        const std::vector<uint8_t> data = CrunchContainer(f);
        RecordingCrunchDecoder decoder;
        // Passed by reference: the container's size goes in and the unpacked size comes out.
        // texFormat works the same way, changing from the crunched format to the plain one.
        size_t size = data.size();
        TextureFormat texFormat = format == 12 ? kTexFormatETC2_RGBA8Crunched : kTexFormatDXT5Crunched;
        uint8_t* out = static_cast<uint8_t*>(CrunchUnpack(decoder, data.data(), size, texFormat, 5, 64, 64, 6, kMemTempAlloc, 2));
        ASSERT_NE(out, nullptr);
        const uint32_t block = format == 0 ? 8 : 16;
        EXPECT_EQ(texFormat, format == 0 ? kTexFormatDXT1 : format == 2 ? kTexFormatDXT5 : kTexFormatETC2_RGBA8);
        // 16 x 16, 8 x 8 and 4 x 4: 16, 4 and 1 blocks per image.
        const uint32_t levelBytes[3] = {16 * block, 4 * block, block};
        // 16 + 4 + 1 = 21 blocks, so 168 bytes per face with 8-byte blocks and 336 with 16-byte
        // ones.
        const size_t image = size_t(levelBytes[0] + levelBytes[1] + levelBytes[2]);
        EXPECT_EQ(size, image * 6);
        ASSERT_EQ(decoder.calls.size(), 3u);
        size_t offset = 0;
        for (uint32_t i = 0; i < 3; ++i)
        {
            const LevelCall& c = decoder.calls[i];
            // Level numbers stay those of the stream, so the first call is for level 2 and not 0.
            EXPECT_EQ(c.level, 2 + i);
            EXPECT_EQ(c.count, 6u);
            EXPECT_EQ(c.size, levelBytes[i]);
            // Bytes in one row of blocks, rounding up to whole blocks: widths 16, 8 and 4 give 4,
            // 2 and 1 blocks.
            EXPECT_EQ(c.pitch, ((16u >> i) + 3) / 4 * block);
            for (uint32_t face = 0; face < 6; ++face)
            {
                EXPECT_EQ(c.offsets[face], image * face);
                // The decoder fills with level + 1 + 16 * face, so level 2 of face 1 must begin
                // with 19.
                EXPECT_EQ(out[image * face + offset], uint8_t(2 + i + 1 + 16 * face));
            }
            offset += levelBytes[i];
        }
        EXPECT_EQ(decoder.begins, 1);
        EXPECT_EQ(decoder.ends, 1);
        // The caller owns the result and frees it with the label it passed in.
        ZERUZ_FREE(kMemTempAlloc, out);
    }
    EXPECT_EQ(LogCount(), 0u);
}

TEST(CrunchUnpack, FailuresAndTheirMessages)
{
    LogCapture capture;
    CrunchHeaderFields f;
    std::vector<uint8_t> data = CrunchContainer(f);
    TextureFormat format = kTexFormatDXT1Crunched;

    f.userData0 = 0;
    const std::vector<uint8_t> old = CrunchContainer(f);
    size_t size = old.size();
    EXPECT_EQ(CrunchUnpack(old.data(), size, format, 5, 64, 64, 1, kMemTempAlloc, 0), nullptr);
    EXPECT_EQ(LogLast(), "The texture could not be loaded because it has been encoded with an older version of Crunch. This can happen when "
                         "loading AssetBundles containing Crunch-compressed textures built with Zeruz version prior to 2017.3");

    // Claims 40 bytes of a longer stream, which cuts it off inside the header and its level table.
    size = 40;
    EXPECT_EQ(CrunchUnpack(data.data(), size, format, 5, 64, 64, 1, kMemTempAlloc, 0), nullptr);
    EXPECT_EQ(LogLast(), "Failed getting crunch texture info.");

    // The container reader has no level decoder.
    size = data.size();
    EXPECT_EQ(CrunchUnpack(data.data(), size, format, 5, 64, 64, 1, kMemTempAlloc, 0), nullptr);
    EXPECT_EQ(LogLast(), "Failed unpacking crunch mip level.");
    // The format is passed by reference and is already the plain one, although no call has
    // succeeded so far.
    EXPECT_EQ(format, kTexFormatDXT1);

    RecordingCrunchDecoder failing;
    failing.failLevel = 1;
    size = data.size();
    EXPECT_EQ(CrunchUnpack(failing, data.data(), size, format, 5, 64, 64, 1, kMemTempAlloc, 0), nullptr);
    EXPECT_EQ(LogLast(), "Failed unpacking crunch mip level.");
    // Level 0 succeeds, level 1 fails, and the remaining three are not tried.
    EXPECT_EQ(failing.calls.size(), 2u);
    // A failed unpack leaves the caller's size as it was.
    EXPECT_EQ(size, data.size());

    RecordingCrunchDecoder badEnd;
    badEnd.endResult = false;
    // The level itself unpacks, but a failing EndUnpack still turns the result into null.
    EXPECT_EQ(CrunchUnpack(badEnd, data.data(), size, format, 5, 64, 64, 1, kMemTempAlloc, 9), nullptr);
    EXPECT_EQ(LogLast(), "Failed crunch end.");
    // firstMip past the chain is limited to the last level.
    ASSERT_EQ(badEnd.calls.size(), 1u);
    EXPECT_EQ(badEnd.calls[0].level, 4u);

    // Six faces of data for one image buffer.
    f.userData0 = 1;
    f.faces = 6;
    const std::vector<uint8_t> cube = CrunchContainer(f);
    RecordingCrunchDecoder recorder;
    size = cube.size();
    // The header says six faces while the caller has room for one image; the mismatch is refused
    // before the first level is unpacked.
    EXPECT_EQ(CrunchUnpack(recorder, cube.data(), size, format, 5, 64, 64, 1, kMemTempAlloc, 0), nullptr);
    EXPECT_EQ(LogLast(), "Failed unpacking crunch mip level.");
    EXPECT_TRUE(recorder.calls.empty());
}

// The blocks are allocated before any level is unpacked: a size past the
// largest texture, or levels the stream does not hold, must be refused
// before the allocation and before the decoder opens the stream.  The
// widest accepted texture is four texels high so its one level stays small.
TEST(CrunchUnpack, ASizeNoTextureHasOrLevelsTheStreamLacksAreRefusedBeforeAllocating)
{
    LogCapture capture;
    struct Case
    {
        uint32_t width, height, levels;  // header and caller alike
        int mipCount;                    // the caller's
        bool unpacked;
    };
    // 16384 is the largest side accepted. The 2.5 GiB come from 16384 x 16384 blocks of 8 bytes,
    // or 2 GiB, plus 512 MiB for the next level. In the last row 7 is a full chain for 64 x 64,
    // but the stream holds one level.
    const Case cases[] = {
        {16384, 4, 1, 1, true},
        {4, 16384, 1, 1, true},
        {16385, 4, 1, 1, false},
        {4, 16385, 1, 1, false},
        {65535, 65534, 2, 2, false},  // a 2.5 GiB chain claimed by a 94-byte stream
        {64, 64, 5, 5, true},
        {64, 64, 5, 6, false},
        {64, 64, 1, 7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.levels << " levels, mip count " << c.mipCount);
        CrunchHeaderFields f;
        f.width = c.width;
        f.height = c.height;
        f.levels = c.levels;
        const std::vector<uint8_t> data = CrunchContainer(f, 16);
        RecordingCrunchDecoder decoder;
        decoder.fill = false;
        size_t size = data.size();
        TextureFormat format = kTexFormatDXT1Crunched;
        void* out = CrunchUnpack(decoder, data.data(), size, format, c.mipCount, int(c.width), int(c.height), 1, kMemTempAlloc, 0);
        EXPECT_EQ(out != nullptr, c.unpacked);
        // Zero begins shows that a refusal comes before the decoder is opened, not after a failed
        // level.
        EXPECT_EQ(decoder.begins, c.unpacked ? 1 : 0);
        EXPECT_EQ(decoder.calls.size(), c.unpacked ? size_t(c.mipCount) : 0u);
        if (out != nullptr)
            ZERUZ_FREE(kMemTempAlloc, out);
        else
        {
            EXPECT_EQ(LogLast(), "Failed unpacking crunch mip level.");
            EXPECT_EQ(size, data.size());
        }
    }
}
