/*
 * Decodes block-compressed images through two callbacks: for each block a fetcher supplies the raw
 * 64-bit words, a decoder expands them into a 16-pixel scratch block, and the walker copies the
 * part that lies inside the destination. The 16-bit and 32-bit entry points share one template and
 * differ in pixel type alone.
 */
#include "Runtime/Camera/RenderUtilities/BlockWalkers.h"

#include <algorithm>

namespace
{
// Builds the value byte by byte, so the first byte lands in the top 8 bits whatever the host's
// byte order.
uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

template<class Pixel, class Decode>
void WalkBlocksOf(const uint8_t* source, int width, int height, BlockFetchFunc fetch, Decode decode, Pixel* destination, int dstWidth,
                  int dstHeight)
{
    // Rounds up so a partial block at the edge is still read: width 10 gives 3 blocks.
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const bool half = dstWidth < width || dstHeight < height;
    const int step = half ? 2 : 4;
    Pixel block[16];
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx)
        {
            uint64_t colour = 0, alpha = 0;
            fetch(source, by * blocksX + bx, colour, alpha);
            decode(colour, alpha, block);
            const int x0 = bx * step, y0 = by * step;
            // With a destination 10 wide, the third block starts at 8 and copies 2 columns. A
            // block wholly outside gives zero or less, and the loops below do not run.
            const int w = std::min(step, dstWidth - x0), h = std::min(step, dstHeight - y0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // Half size keeps every other pixel of the block.
                    const int sx = half ? x * 2 : x, sy = half ? y * 2 : y;
                    // At half size, output pixel (1, 1) of a block comes from block[2 * 4 + 2],
                    // element 10.
                    destination[size_t(y0 + y) * size_t(dstWidth) + size_t(x0 + x)] = block[sy * 4 + sx];
                }
        }
}
}  // namespace

void WalkBlocks16(const uint8_t* source, int width, int height, BlockFetchFunc fetch, BlockDecode16Func decode, uint16_t* destination,
                  int destinationWidth, int destinationHeight)
{
    WalkBlocksOf(source, width, height, fetch, decode, destination, destinationWidth, destinationHeight);
}

void WalkBlocks32(const uint8_t* source, int width, int height, BlockFetchFunc fetch, BlockDecode32Func decode, uint32_t* destination,
                  int destinationWidth, int destinationHeight)
{
    WalkBlocksOf(source, width, height, fetch, decode, destination, destinationWidth, destinationHeight);
}

void FetchBlock8(const uint8_t* source, int blockIndex, uint64_t& colour, uint64_t& alpha)
{
    colour = ReadBigEndian64(source + size_t(blockIndex) * 8);
    alpha = 0;
}

void FetchBlock16ColourSecond(const uint8_t* source, int blockIndex, uint64_t& colour, uint64_t& alpha)
{
    alpha = ReadBigEndian64(source + size_t(blockIndex) * 16);
    colour = ReadBigEndian64(source + size_t(blockIndex) * 16 + 8);
}
