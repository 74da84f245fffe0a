// Extraction of one image and level from texture pixels, the block copy of
// the unscaled upload image, the cube-map repack of the upload jobs and the
// mip arithmetic they share.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/ImageDecompression.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Memory/MemLabel.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"

namespace
{
// Releases the data when the scope ends, including when a failed ASSERT returns early. Copying is
// deleted because two holders would release the same reference twice.
struct DataHolder
{
    SharedTextureData* data;
    explicit DataHolder(SharedTextureData* d) : data(d) {}
    ~DataHolder() { data->Release(); }
    DataHolder(const DataHolder&) = delete;
    DataHolder& operator=(const DataHolder&) = delete;
};

// 2 x 2 DXT1 blocks of one colour each: block (x, y) has red 31 - 8x - 16y.
std::vector<uint8_t> ExtractionDxt1Blocks()
{
    std::vector<uint8_t> out;
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx)
        {
            // Red occupies the top five bits of a 565 colour, so the blocks get 31, 23, 15 and 7.
            // The second colour is 0 and the index bytes are zero, which makes all 16 pixels of a
            // block take the first colour.
            const uint16_t c0 = uint16_t((31 - 8 * bx - 16 * by) << 11), c1 = 0;
            const uint8_t block[8] = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), 0, 0, 0, 0};
            out.insert(out.end(), block, block + 8);
        }
    return out;
}

TEST(TextureExtraction, BlitModeZeroRepeatsTheLastColumnAndRow)
{
    // Both sides stay below 256, so red and green can hold the pixel's own coordinates, and a
    // copied texel tells where it came from.
    DataHolder h(CreateSharedTextureData(kMemTexture, 100, 60, kTexFormatRGBA32, 100 * 60 * 4, 1, 1));
    uint8_t* p = h.data->GetData();
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            uint8_t* t = p + (y * 100 + x) * 4;
            t[0] = uint8_t(x), t[1] = uint8_t(y), t[2] = 1, t[3] = 255;
        }
    Image out(128, 64, kTexFormatRGBA32);
    // The destination is larger than the 100 x 60 source. Pixels inside the source keep their
    // place without scaling, and columns 100 to 127 and rows 60 to 63 repeat column 99 and row 59.
    ASSERT_TRUE(h.data->ExtractImage(out, 0, false, 0));
    auto texel = [&](int x, int y) { return out.GetRowPtr(y) + x * 4; };
    EXPECT_EQ(texel(37, 21)[0], 37);
    EXPECT_EQ(texel(37, 21)[1], 21);
    for (int x = 100; x < 128; ++x)
        EXPECT_EQ(texel(x, 5)[0], 99) << x;
    for (int y = 60; y < 64; ++y)
    {
        EXPECT_EQ(texel(12, y)[1], 59) << y;
        EXPECT_EQ(texel(127, y)[0], 99) << y;
    }
}

TEST(TextureExtraction, BlockFormatsDecodeWholeBlocksAndCopyTheCorner)
{
    const std::vector<uint8_t> blocks = ExtractionDxt1Blocks();
    // 6 x 6 pixels round up to 2 x 2 blocks, which is 4 x 8 = 32 bytes.
    DataHolder h(CreateSharedTextureData(kMemTexture, 6, 6, kTexFormatDXT1, int64_t(blocks.size()), 1, 1));
    std::memcpy(h.data->GetData(), blocks.data(), blocks.size());
    // The reference is decoded at the full block size of 8 x 8, so its rows are 32 bytes apart
    // while only the first 24 bytes of a row belong to the 6 x 6 image.
    std::vector<uint8_t> reference(8 * 8 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT1, kTexFormatRGBA32, 6, 6, blocks.data(), blocks.size(), 8, 8, reference.data()));
    Image out(6, 6, kTexFormatRGBA32);
    ASSERT_TRUE(h.data->ExtractImage(out, 0, false, 0));
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(0, std::memcmp(out.GetRowPtr(y), &reference[y * 8 * 4], 6 * 4)) << "row " << y;
    // Guards the comparison above: the first pixel lies in the block with red 31 and the last in
    // the one with red 7, so equal values would mean that the blocks were not told apart.
    EXPECT_NE(out.GetRowPtr(0)[0], out.GetRowPtr(5)[5 * 4]) << "the four blocks differ";
}

TEST(TextureExtraction, MatchSizePicksTheNearestLevelWithinTheChain)
{
    // Level 2 of 512 x 512 is 128 x 128 and level 3 is 64 x 64; for 128 x 64 the answer is 3. A
    // source smaller than the request stays at level 0.
    EXPECT_EQ(GetMipLevelForSize(512, 512, 128, 64), 3);
    EXPECT_EQ(GetMipLevelForSize(100, 60, 128, 64), 0);
    EXPECT_EQ(GetMipLevelForSize(64, 64, 128, 128), 0);
    // The same request with a full and a short chain. With only two levels the wanted level 3 is
    // limited to the last one, 1.
    for (int mips : {10, 2})
    {
        SCOPED_TRACE(mips);
        const int64_t size = CalculateImageMipMapsSize(512, 512, kTexFormatAlpha8, mips);
        DataHolder h(CreateSharedTextureData(kMemTexture, 512, 512, kTexFormatAlpha8, size, 1, mips));
        // Fills a level with 10 plus its number. The size of the first "level" levels is also the
        // offset of the next one, so level 2 starts at 512 x 512 + 256 x 256 = 327680. A result of
        // 13 or 11 then names the level that was read.
        for (int level = 0; level < mips; ++level)
            std::memset(h.data->GetData() + CalculateImageMipMapsSize(512, 512, kTexFormatAlpha8, level), 10 + level,
                        size_t(CalculateMipLevelSize(512, 512, kTexFormatAlpha8, level)));
        Image out(128, 64, kTexFormatAlpha8);
        ASSERT_TRUE(h.data->ExtractImage(out, 0, true, 0));
        EXPECT_EQ(out.GetRowPtr(0)[0], mips == 10 ? 13 : 11);
    }
}

TEST(TextureExtraction, BlockCopyZeroesWhatTheSourceDoesNotCover)
{
    const std::vector<uint8_t> blocks = ExtractionDxt1Blocks();
    TextureImageDescription source;
    source.pixels = const_cast<uint8_t*>(blocks.data());
    source.imageSize = int64_t(blocks.size());
    source.width = source.height = 6;
    source.imageCount = source.mipCount = 1;
    source.format = kTexFormatDXT1;
    // The source has 2 x 2 blocks. A target of 8 matches that exactly, so only size 16, with 4 x 4
    // blocks, has uncovered space: the right half of the first two block rows and the two rows
    // below.
    for (int size : {8, 16})
    {
        SCOPED_TRACE(size);
        const int blocksPerRow = size / 4;
        // Prefilled with 0xEE so that bytes the copy merely skipped differ from bytes it cleared.
        std::vector<uint8_t> target(size_t(blocksPerRow * blocksPerRow * 8), 0xEE);
        TextureImageDescription t;
        t.pixels = target.data();
        t.imageSize = int64_t(target.size());
        t.width = t.height = size;
        t.imageCount = t.mipCount = 1;
        t.format = kTexFormatDXT1;
        ASSERT_TRUE(WriteTextureLevel(source, t, 0, 0, 0, true));
        for (int row = 0; row < blocksPerRow; ++row)
        {
            const uint8_t* r = &target[size_t(row * blocksPerRow * 8)];
            if (row < 2)
            {
                EXPECT_EQ(0, std::memcmp(r, &blocks[size_t(row * 16)], 16));
                for (int i = 16; i < blocksPerRow * 8; ++i)
                    EXPECT_EQ(r[i], 0) << "row " << row << " byte " << i;
            }
            else
                for (int i = 0; i < blocksPerRow * 8; ++i)
                    EXPECT_EQ(r[i], 0) << "row " << row << " byte " << i;
        }
    }
}

TEST(TextureUploadJobs, CubemapRepackKeepsTheSmallLevelsOfEachFace)
{
    const int kMips = 10;
    const int64_t faceSize = CalculateImageMipMapsSize(512, 512, kTexFormatAlpha8, kMips);
    // Twice the size of the six faces: the first half holds the loaded data and the second gives
    // the repacked faces their own space. A face is 349525 bytes long.
    std::vector<uint8_t> buffer(size_t(faceSize * 12), 0);
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < kMips; ++level)
            std::memset(&buffer[size_t(face * faceSize + CalculateImageMipMapsSize(512, 512, kTexFormatAlpha8, level))], face * 16 + level,
                        size_t(CalculateMipLevelSize(512, 512, kTexFormatAlpha8, level)));
    TextureUploadInstruction r;
    r.dataSize = uint64_t(faceSize * 6);
    r.width = r.height = 512;
    r.format = kTexFormatAlpha8;
    // The low bits of settings carry the number of levels, which the job has to reduce along with
    // the width.
    r.settings = uint32_t(kMips) | (4u << 14);
    // Dropping two levels turns 512 into 128 and ten levels into eight, so a face shrinks to 21845
    // bytes.
    r.mipsToSkip = 2;
    r.loaded.pixels = buffer.data();
    RepackCubemapMipsJob(r);
    EXPECT_EQ(r.width, 128);
    EXPECT_EQ(r.MipCount(), 8);
    const int64_t keep = CalculateImageMipMapsSize(128, 128, kTexFormatAlpha8, 8);
    EXPECT_EQ(int64_t(r.faceSize), keep);
    EXPECT_EQ(int64_t(r.dataSize), keep * 6);
    // The instruction now points at the second half, where the shortened faces follow one another
    // without the dropped levels.
    ASSERT_EQ(r.loaded.pixels, buffer.data() + faceSize * 6);
    for (int face = 0; face < 6; ++face)
        for (int level = 0; level < 8; ++level)
        {
            const uint8_t* at = r.loaded.pixels + face * keep + CalculateImageMipMapsSize(128, 128, kTexFormatAlpha8, level);
            // The new level 0 is the old level 2, hence the + 2: face 1 starts with 16 + 0 + 2 =
            // 18.
            EXPECT_EQ(at[0], face * 16 + level + 2) << "face " << face << " level " << level;
        }
}

TEST(TextureUploadJobs, ACubemapWhoseFacesAreShorterThanItsLevelsFailsWithoutTouchingItsData)
{
    // 512 x 512 with ten levels, but only 100 bytes a face in the file.
    const int64_t faceSize = 100;
    // Level 0 alone would need 262144 bytes, while the whole buffer has 1216. The job must compare
    // the sizes before it copies, and the uniform 7 shows up any write.
    std::vector<uint8_t> buffer(size_t(faceSize * 12 + 16), 7);
    TextureUploadInstruction r;
    r.dataSize = uint64_t(faceSize * 6);
    r.width = r.height = 512;
    r.format = kTexFormatAlpha8;
    r.settings = 10u | (4u << 14);
    r.mipsToSkip = 2;
    r.loaded.pixels = buffer.data();
    RepackCubemapMipsJob(r);
    // A failure sets the flag and leaves the pointer, sizes and level count as they were, so the
    // instruction still describes the data that was loaded.
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.loaded.pixels, buffer.data());
    EXPECT_EQ(r.dataSize, uint64_t(faceSize * 6));
    EXPECT_EQ(r.width, 512);
    EXPECT_EQ(r.MipCount(), 10);
    for (uint8_t b : buffer)
        ASSERT_EQ(b, 7);
}

TEST(TextureExtraction, BrokenCrunchedDataFailsWithOneMessagePerAttempt)
{
    DataHolder h(CreateSharedTextureData(kMemTexture, 8, 8, kTexFormatDXT1Crunched, 64, 1, 1));
    std::memset(h.data->GetData(), 0x5A, 64);
    Image out(8, 8, kTexFormatRGBA32);
    // The last pixel's alpha of 4 is checked at the end to show that a failed extraction leaves
    // the destination alone.
    out.ClearImage(ColorRGBA32(1, 2, 3, 4));
    LogCapture log;
    // The capture keeps its entries between attempts, so the expected count grows from 1 to 2. A
    // failure that was remembered silently, or one reported twice, would break it.
    for (int attempt = 1; attempt <= 2; ++attempt)
    {
        EXPECT_FALSE(h.data->ExtractImage(out, 0, false, 0));
        size_t count = 0;
        for (const CapturedLog& e : LogCapture::Entries())
            count += e.message == "Decrunching failed." ? 1 : 0;
        EXPECT_EQ(count, size_t(attempt));
    }
    EXPECT_EQ(out.GetRowPtr(7)[7 * 4 + 3], 4) << "the destination is unchanged";
}

TEST(TextureExtraction, IndicesOutsideTheStoreAreRefused)
{
    // Two images of one level, 4 x 4 x 4 = 64 bytes each, so the valid image indices are 0 and 1
    // and the only level is 0.
    DataHolder h(CreateSharedTextureData(kMemTexture, 4, 4, kTexFormatRGBA32, 64, 2, 1));
    Image out(4, 4, kTexFormatRGBA32);
    EXPECT_TRUE(h.data->ExtractImage(out, 0, false, 1));
    EXPECT_FALSE(h.data->ExtractImage(out, 0, false, 2));
    EXPECT_FALSE(h.data->ExtractImage(out, 0, false, -1));
    ImageReference view;
    // The image comes before the level here, while ExtractImage takes the image last. Level 1 does
    // not exist and is refused; image 1 is accepted and begins 64 bytes into the store.
    EXPECT_FALSE(h.data->GetImageReference(view, 0, 1));
    EXPECT_TRUE(h.data->GetImageReference(view, 1, 0));
    EXPECT_EQ(view.GetImageData(), h.data->GetData() + 64);
}
} // namespace
