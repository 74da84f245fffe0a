// Damage to archives written by the project's writer, for the tests of
// what reads through them report: the block table as the reader sees it,
// one flipped byte its decoder rejects, and a table entry that names no
// decoder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/Archive/Decompressor.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace zeruz_test
{
struct ArchiveLayout
{
    std::vector<StorageBlock> blocks;
    std::vector<uint64_t> uncompressedStart;  // per block, in the node stream
    std::vector<uint64_t> fileOffset;         // per block, of its stored bytes
    uint64_t blocksInfoStart = 0;             // of the uncompressed blocks info
    bool read = false;
};

// Through the archive reader; needs a file system.
inline ArchiveLayout ReadArchiveLayout(const std::string& path)
{
    ArchiveLayout layout;
    ArchiveStorageReader* reader = ZERUZ_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    FileEntryData entry(path.c_str());
    if (reader->Initialize(entry, 0, true, true) == 0)
    {
        layout.read = true;
        layout.blocks = reader->GetBlocks();
        uint64_t stream = 0, at = reader->GetDataStart();
        for (const StorageBlock& b : layout.blocks)
        {
            layout.uncompressedStart.push_back(stream);
            layout.fileOffset.push_back(at);
            stream += b.uncompressedSize;
            at += b.compressedSize;
        }
        layout.blocksInfoStart = reader->GetDataStart() - reader->GetHeader().compressedBlocksInfoSize;
    }
    reader->Release();
    return layout;
}

// Flips the first byte of block b's stored bytes whose flip its decoder
// rejects (some flips only change the output); false when none does.
inline bool DamageArchiveBlock(std::vector<uint8_t>& archive, const ArchiveLayout& layout, size_t b)
{
    const StorageBlock& block = layout.blocks[b];
    const uint64_t offset = layout.fileOffset[b];
    std::unique_ptr<IDecompressor, void (*)(IDecompressor*)> decoder(CreateDecompressor(block.Compression(), kMemFile),
        [](IDecompressor* d) { DestroyDecompressor(d, kMemFile); });
    if (decoder == nullptr || offset + block.compressedSize > archive.size())
        return false;
    std::vector<uint8_t> out(block.uncompressedSize);
    for (uint32_t i = 0; i < block.compressedSize; ++i)
    {
        std::vector<uint8_t> stored(archive.begin() + static_cast<std::ptrdiff_t>(offset),
                                    archive.begin() + static_cast<std::ptrdiff_t>(offset + block.compressedSize));
        stored[i] ^= 0xFF;
        size_t in = stored.size(), made = out.size();
        bool decodes;
        if (block.IsStreamed())
        {
            void* state = nullptr;
            decodes = decoder->CreateStreamState(state, out.size()) && decoder->DecompressStream(state, stored.data(), in, out.data(), made, true) &&
                made == out.size();
            if (state != nullptr)
                decoder->DestroyStreamState(state);
        }
        else
            decodes = decoder->Decompress(stored.data(), in, out.data(), made) && made == out.size();
        if (!decodes)
        {
            archive[offset + i] ^= 0xFF;
            return true;
        }
    }
    return false;
}

// Block b's table entry names compression type `type` (blocks info stored
// uncompressed: the hash, the block count, then 10 bytes per block with
// the 16-bit flags last).
inline void SetArchiveBlockType(std::vector<uint8_t>& archive, const ArchiveLayout& layout, size_t b, int type)
{
    const uint64_t flags = layout.blocksInfoStart + 16 + 4 + 10 * b + 8;
    archive[flags + 1] = static_cast<uint8_t>((archive[flags + 1] & ~kBlockCompressionBits) | (type & kBlockCompressionBits));
}
} // namespace zeruz_test
