/*
 * Turns a list of named byte buffers into an archive in one of three layouts, chosen by signature
 * and format version. WriteArchive first joins the nodes into one stream with offsets, then hands
 * this Layout to WriteCurrent, WriteWebRaw or WriteLegacyArchive. Two of them cut the stream into
 * separately coded blocks, while WriteWebRaw treats directory and data as a single piece. Sizes
 * and offsets known only later are written as zeros and patched afterwards. Errors travel back as
 * text, and an empty string means success.
 */
#include "tools/archive/ArchiveWriter.h"

#include <lz4.h>
#include <lz4hc.h>
#include <lzma/LzmaEnc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
// Allocation callbacks for the LZMA encoder. The first parameter is the allocator object itself,
// which is not needed because malloc keeps the state.
void* EncoderAlloc(void*, size_t size) { return size == 0 ? nullptr : std::malloc(size); }
void EncoderFree(void*, void* address) { std::free(address); }
ISzAlloc g_EncoderAllocator = {EncoderAlloc, EncoderFree};

// Appends to a vector it does not own, which must outlive the writer. Numbers go out with the high
// byte first: U32(3000) gives 00 00 0B B8. Since the position is simply the vector's size,
// clearing the vector also resets the writer.
class ByteWriter
{
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : m_Out(out) {}
    void U8(uint8_t v) { m_Out.push_back(v); }
    void U16(uint16_t v) { U8(uint8_t(v >> 8)); U8(uint8_t(v)); }
    void U32(uint32_t v) { for (int s = 24; s >= 0; s -= 8) U8(uint8_t(v >> s)); }
    void U64(uint64_t v) { U32(uint32_t(v >> 32)); U32(uint32_t(v)); }
    void Str(const std::string& s) { Bytes(s.data(), s.size()); U8(0); }
    void Bytes(const void* p, size_t n) { const uint8_t* b = static_cast<const uint8_t*>(p); m_Out.insert(m_Out.end(), b, b + n); }
    void Zeros(size_t n) { m_Out.insert(m_Out.end(), n, 0); }
    size_t Size() const { return m_Out.size(); }
    // Overwrites bytes in place without a bounds check, so the field must have been reserved
    // earlier, for example with U32(0).
    void PatchU32(size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) m_Out[at + i] = uint8_t(v >> (24 - 8 * i)); }
    void PatchU64(size_t at, uint64_t v) { PatchU32(at, uint32_t(v >> 32)); PatchU32(at + 4, uint32_t(v)); }

private:
    std::vector<uint8_t>& m_Out;
};

// Returns the property bytes and the coded data separately, so that callers can put a size field
// between them. Both callers pass false for endMark; a decoder then has to learn the decoded size
// from the block record or from a stored size field.
bool LzmaEncodeRaw(const uint8_t* data, size_t size, bool endMark, std::vector<uint8_t>& props, std::vector<uint8_t>& coded)
{
    CLzmaEncProps p;
    LzmaEncProps_Init(&p);
    p.level = 5;
    uint32_t dict = 1u << 16;
    // The dictionary is the smallest power of two that covers the input, from 64 KiB up to 16 MiB:
    // 3000 bytes use 65536, 100000 bytes use 131072.
    while (dict < size && dict < (1u << 24))
        dict <<= 1;
    p.dictSize = dict;
    // Leaves room for input that grows when coded. The encoder replaces codedSize with the length
    // used, and the buffer is cut to it at the end.
    coded.resize(size + size / 3 + 256);
    SizeT codedSize = coded.size();
    props.resize(LZMA_PROPS_SIZE);
    SizeT propsSize = LZMA_PROPS_SIZE;
    const uint8_t empty = 0;
    const SRes r = LzmaEncode(coded.data(), &codedSize, size > 0 ? data : &empty, size, &p, props.data(), &propsSize, endMark ? 1 : 0, nullptr, &g_EncoderAllocator, &g_EncoderAllocator);
    if (r != SZ_OK || propsSize != LZMA_PROPS_SIZE)
        return false;
    coded.resize(codedSize);
    return true;
}

// Node offsets count from the start of stream, before any directory is put in front of it.
struct Layout
{
    std::vector<uint8_t> stream;
    std::vector<ArchiveNode> nodes;
};

// Joins the nodes in input order without padding. Sizes of 700, 1000 and 1300 give offsets 0, 700
// and 1700. An empty node gets the same offset as the node after it.
Layout LayOut(const std::vector<ArchiveWriterNode>& input)
{
    Layout layout;
    for (const ArchiveWriterNode& n : input)
    {
        ArchiveNode node;
        node.offset = layout.stream.size();
        node.size = n.data.size();
        node.flags = n.flags;
        node.path = n.path.c_str();
        layout.nodes.push_back(node);
        layout.stream.insert(layout.stream.end(), n.data.begin(), n.data.end());
    }
    return layout;
}

struct EncodedBlock
{
    StorageBlock block;
    std::vector<uint8_t> bytes;
};

// Cuts the stream into blocks of blockSize bytes, the last one possibly shorter. An empty stream
// gives no blocks and still succeeds.
bool EncodeBlocks(const std::vector<uint8_t>& stream, const ArchiveWriterOptions& o, std::vector<EncodedBlock>& blocks)
{
    const size_t step = o.blockSize == 0 ? std::max<size_t>(stream.size(), 1) : o.blockSize;
    for (size_t at = 0; at < stream.size(); at += step)
    {
        const size_t n = std::min(step, stream.size() - at);
        EncodedBlock e;
        int type = o.blockCompression;
        // For uncompressed blocks the first test skips the compressor. With any other type this
        // branch is entered only when compression failed, hence the second test inside.
        if (type == kCompressionNone || !CompressArchiveBlock(type, stream.data() + at, n, e.bytes))
        {
            if (type != kCompressionNone)
                return false;
            e.bytes.assign(stream.begin() + at, stream.begin() + at + n);
        }
        // A block that did not shrink is kept raw, also when the sizes are equal. The type is
        // changed for this block alone, so one archive can mix raw and compressed blocks.
        if (type != kCompressionNone && o.storeIncompressible && e.bytes.size() >= n)
        {
            type = kCompressionNone;
            e.bytes.assign(stream.begin() + at, stream.begin() + at + n);
        }
        e.block.uncompressedSize = static_cast<uint32_t>(n);
        e.block.compressedSize = static_cast<uint32_t>(e.bytes.size());
        // Must come after the fallback above, so that the flags name the coding the bytes really
        // have.
        e.block.flags = static_cast<uint16_t>(type | (o.streamed ? kBlockDecodedAsStream : 0));
        blocks.push_back(std::move(e));
    }
    return true;
}

// Shared by the current and the legacy layout. A record takes 20 bytes plus the path and its
// terminator, so "level0" needs 27.
void WriteNodeRecord(ByteWriter& w, const ArchiveNode& node)
{
    w.U64(node.offset);
    w.U64(node.size);
    w.U32(node.flags);
    w.Str(std::string(node.path.c_str()));
}

// Writes the header, then the blocks info and the block data in the order the flags ask for. The
// blocks are coded first because the info lists their final sizes.
std::string WriteCurrent(const Layout& layout, const ArchiveWriterOptions& o, std::vector<uint8_t>& out)
{
    const bool web = o.signature == kSignatureWeb;
    if (o.formatVersion > kArchiveMaxFormatVersion || (web && o.formatVersion != 6))
        return "unsupported format version";
    // Compression bits passed in by the caller are dropped; the real kind is merged in once it is
    // known whether the info stayed compressed.
    const uint32_t flagBits = o.archiveFlags & ~uint32_t(kArchiveCompressionBits);
    if (web && !(flagBits & kArchiveHeaderSizeWithoutSignature))
        return "the current layout under the old name needs the header size without the signature";
    std::vector<EncodedBlock> blocks;
    if (!EncodeBlocks(layout.stream, o, blocks))
        return "block compression failed";

    std::vector<uint8_t> info;
    ByteWriter iw(info);
    // The info starts with 16 zero bytes and the block count, followed by 10 bytes per block. Six
    // blocks make 80 bytes before the optional directory.
    iw.Zeros(16);
    iw.U32(static_cast<uint32_t>(blocks.size()));
    for (const EncodedBlock& b : blocks)
    {
        iw.U32(b.block.uncompressedSize);
        iw.U32(b.block.compressedSize);
        iw.U16(b.block.flags);
    }
    if (flagBits & kArchiveDirectoryWithBlocks)
    {
        iw.U32(static_cast<uint32_t>(layout.nodes.size()));
        for (const ArchiveNode& node : layout.nodes)
            WriteNodeRecord(iw, node);
    }
    std::vector<uint8_t> storedInfo = info;
    int infoCompression = o.blocksInfoCompression;
    if (infoCompression != kCompressionNone)
    {
        if (!CompressArchiveBlock(infoCompression, info.data(), info.size(), storedInfo))
            return "blocks info compression failed";
        // The stored size may not exceed the decoded one.
        if (storedInfo.size() > info.size())
        {
            storedInfo = info;
            infoCompression = kCompressionNone;
        }
    }
    const uint32_t flags = flagBits | static_cast<uint32_t>(infoCompression);

    ByteWriter w(out);
    out.clear();
    w.Str(o.signature);
    w.U32(o.formatVersion);
    w.Str(o.engineVersion);
    w.Str(o.engineRevision);
    // The total size is unknown here. Its position depends on the lengths of the strings before
    // it, so it is remembered and patched at the end.
    const size_t sizeAt = w.Size();
    w.U64(0);
    w.U32(static_cast<uint32_t>(storedInfo.size()));
    w.U32(static_cast<uint32_t>(info.size()));
    w.U32(flags);
    ArchiveStorageHeader h;
    // Under the old name the header size is computed with the current signature.
    h.signature = web ? kSignatureFS : o.signature.c_str();
    h.engineVersion = o.engineVersion.c_str();
    h.engineRevision = o.engineRevision.c_str();
    h.flags = flags;
    const uint64_t headerSize = ArchiveHeaderSize(h);
    // Checked before the subtraction below, which is unsigned and would wrap to a huge padding
    // length.
    if (headerSize < w.Size())
        return "header size rule leaves no room for the header";
    w.Zeros(static_cast<size_t>(headerSize - w.Size()));
    // Exactly one of the two info writes runs, either ahead of the blocks or after them.
    if (!(flags & kArchiveBlocksInfoLast))
        w.Bytes(storedInfo.data(), storedInfo.size());
    for (const EncodedBlock& b : blocks)
        w.Bytes(b.bytes.data(), b.bytes.size());
    if (flags & kArchiveBlocksInfoLast)
        w.Bytes(storedInfo.data(), storedInfo.size());
    w.PatchU64(sizeAt, out.size());
    return std::string();
}

std::vector<uint8_t> LegacyDirectory(const Layout& layout, uint32_t& directorySize)
{
    // The directory is the start of the stream: node offsets count it.
    directorySize = 4;
    for (const ArchiveNode& node : layout.nodes)
        directorySize += static_cast<uint32_t>(node.path.size() + 1 + 8);
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.U32(static_cast<uint32_t>(layout.nodes.size()));
    for (const ArchiveNode& node : layout.nodes)
    {
        w.Str(std::string(node.path.c_str()));
        w.U32(static_cast<uint32_t>(node.offset + directorySize));
        w.U32(static_cast<uint32_t>(node.size));
    }
    bytes.insert(bytes.end(), layout.stream.begin(), layout.stream.end());
    return bytes;
}

// Puts directory and node data into one stream, LZMA-coded for the web signature and unchanged for
// the raw one. The header grows with the version: 2 adds the file size, 3 a further zero field,
// and 4 puts 20 zero bytes after the strings.
std::string WriteWebRaw(const Layout& layout, const ArchiveWriterOptions& o, std::vector<uint8_t>& out)
{
    const bool web = o.signature == kSignatureWeb;
    uint32_t directorySize = 0;
    const std::vector<uint8_t> stream = LegacyDirectory(layout, directorySize);
    std::vector<uint8_t> data;
    if (web)
    {
        // One LZMA stream: properties, the 8-byte size, the coded data.
        std::vector<uint8_t> props, coded;
        if (!LzmaEncodeRaw(stream.data(), stream.size(), false, props, coded))
            return "LZMA coding failed";
        data = props;
        ByteWriter dw(data);
        // Reserves the size field and then fills it low byte first, as the LZMA file header
        // requires and ByteWriter does not do. A stream of 3000 bytes gives B8 0B and six zeros.
        dw.U64(0);
        for (int i = 0; i < 8; ++i)
            data[LZMA_PROPS_SIZE + i] = uint8_t(uint64_t(stream.size()) >> (8 * i));
        dw.Bytes(coded.data(), coded.size());
    }
    else
        data = stream;

    ByteWriter w(out);
    out.clear();
    w.Str(o.signature);
    w.U32(o.formatVersion);
    w.Str(o.engineVersion);
    w.Str(o.engineRevision);
    if (o.formatVersion >= 4)
    {
        w.Zeros(16);
        w.U32(0);
    }
    w.U32(0);
    const size_t dataOffsetAt = w.Size();
    w.U32(0);
    w.U32(1);
    w.U32(1);
    w.U32(static_cast<uint32_t>(data.size()));
    w.U32(static_cast<uint32_t>(stream.size()));
    // Zero means that the version has no size field. It cannot be a real position, because the
    // signature string occupies the start.
    size_t sizeAt = 0;
    if (o.formatVersion >= 2)
    {
        sizeAt = w.Size();
        w.U32(0);
    }
    if (o.formatVersion >= 3)
        w.U32(0);
    // The data begins where the header ends, which is known only after the version-dependent
    // fields.
    w.PatchU32(dataOffsetAt, static_cast<uint32_t>(w.Size()));
    w.Bytes(data.data(), data.size());
    if (sizeAt != 0)
        w.PatchU32(sizeAt, static_cast<uint32_t>(out.size()));
    return std::string();
}

// Block data comes right after a short header and the metadata follows it, so the header's
// metadata offset is patched once the blocks are out. The version written is the fixed legacy one,
// not the one in the options.
std::string WriteLegacyArchive(const Layout& layout, const ArchiveWriterOptions& o, std::vector<uint8_t>& out)
{
    std::vector<EncodedBlock> blocks;
    if (!EncodeBlocks(layout.stream, o, blocks))
        return "block compression failed";
    ByteWriter w(out);
    out.clear();
    w.Str(o.signature);
    const size_t metadataAt = w.Size();
    w.U64(0);
    const uint32_t dataOffset = static_cast<uint32_t>(w.Size());
    for (const EncodedBlock& b : blocks)
        w.Bytes(b.bytes.data(), b.bytes.size());
    const uint64_t metadataOffset = w.Size();
    w.PatchU64(metadataAt, metadataOffset);
    w.U32(kArchiveLegacyFormatVersion);
    w.Str(o.engineVersion);
    w.Str(o.engineRevision);
    w.Zeros(16);
    w.U32(0);
    w.U32(0);
    const size_t directoryOffsetAt = w.Size();
    w.U32(0);
    // The stored offset counts from the start of the metadata and points just past this field.
    w.PatchU32(directoryOffsetAt, static_cast<uint32_t>(w.Size() - metadataOffset));
    w.U32(dataOffset);
    w.U32(static_cast<uint32_t>(layout.nodes.size()));
    for (const ArchiveNode& node : layout.nodes)
        WriteNodeRecord(w, node);
    w.U32(static_cast<uint32_t>(blocks.size()));
    if (!blocks.empty())
    {
        // Decoded sizes are stored as running boundaries, one more than there are blocks: 512, 512
        // and 200 give 0, 512, 1024 and 1224. The stored side lists each block's start with its
        // coding, then a closing entry with the total. Without blocks, only the zero count is
        // written.
        uint64_t u = 0;
        w.U64(0);
        for (const EncodedBlock& b : blocks)
            w.U64(u += b.block.uncompressedSize);
        uint64_t c = 0;
        for (const EncodedBlock& b : blocks)
        {
            w.U64(c);
            w.U32(b.block.Compression());
            w.U32(b.block.IsStreamed() ? 1 : 0);
            c += b.block.compressedSize;
        }
        w.U64(c);
        w.U32(0);
        w.U32(0);
    }
    return std::string();
}
}

// Replaces out with the coded block; data must not point into out, which is cleared first. LZMA
// blocks hold the properties followed by the coded data, with no size field. Uncompressed and
// unknown types return false, so callers handle raw storage themselves.
bool CompressArchiveBlock(int type, const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    switch (type)
    {
        case kCompressionLz4:
        case kCompressionLz4High:
        {
            // Keeps the size within the range of the int parameters below.
            if (size > static_cast<size_t>(LZ4_MAX_INPUT_SIZE))
                return false;
            out.resize(static_cast<size_t>(LZ4_compressBound(static_cast<int>(size))) + 1);
            const char* src = reinterpret_cast<const char*>(data);
            char* dst = reinterpret_cast<char*>(out.data());
            const int n = type == kCompressionLz4
                ? LZ4_compress_default(src, dst, static_cast<int>(size), static_cast<int>(out.size()))
                : LZ4_compress_HC(src, dst, static_cast<int>(size), static_cast<int>(out.size()), LZ4HC_CLEVEL_DEFAULT);
            if (n <= 0)
                return false;
            out.resize(static_cast<size_t>(n));
            return true;
        }
        case kCompressionLzma:
        {
            std::vector<uint8_t> props, coded;
            if (!LzmaEncodeRaw(data, size, false, props, coded))
                return false;
            out = props;
            out.insert(out.end(), coded.begin(), coded.end());
            return true;
        }
        default:
            return false;
    }
}

std::string WriteArchive(const std::vector<ArchiveWriterNode>& nodes, const ArchiveWriterOptions& options, std::vector<uint8_t>& out)
{
    for (const ArchiveWriterNode& n : nodes)
    {
        // The old directory stores node sizes in 32 bits. The web signature is held to this limit
        // even with version 6.
        if (n.data.size() > 0xffffffffu && options.signature != kSignatureFS && options.signature != kSignatureArchive)
            return "node too large for the old forms: " + n.path;
    }
    const Layout layout = LayOut(nodes);
    if (options.signature == kSignatureFS || (options.signature == kSignatureWeb && options.formatVersion == 6))
        return WriteCurrent(layout, options, out);
    if (options.signature == kSignatureWeb || options.signature == kSignatureRaw)
        return WriteWebRaw(layout, options, out);
    if (options.signature == kSignatureArchive)
        return WriteLegacyArchive(layout, options, out);
    return "unknown signature: " + options.signature;
}

// Builds the archive in memory and writes it beside the target, so an existing file at path is
// replaced only by the final rename. The inner scope closes the stream before that rename.
std::string WriteArchiveFile(const std::vector<ArchiveWriterNode>& nodes, const ArchiveWriterOptions& options, const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error = WriteArchive(nodes, options, bytes);
    if (!error.empty())
        return error;
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file.good())
            return "cannot write " + temporary;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec)
        return "cannot move " + temporary + " to " + path + ": " + ec.message();
    return std::string();
}

// Appends to nodes without clearing it. Paths are relative to folder and use forward slashes on
// every platform.
std::string CollectFolderNodes(const std::string& folder, std::vector<ArchiveWriterNode>& nodes)
{
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        if (it->is_regular_file())
            files.push_back(it->path());
    }
    // A failure to open the folder or to advance in it ends the loop and is reported here, so a
    // partial listing is not packed.
    if (ec)
        return "cannot list " + folder + ": " + ec.message();
    std::vector<std::pair<std::string, std::filesystem::path>> named;
    for (const auto& f : files)
        named.emplace_back(std::filesystem::relative(f, folder).generic_string(), f);
    // Directory order is unspecified; sorting by name makes the node order depend only on the file
    // names.
    std::sort(named.begin(), named.end());
    for (const auto& [name, file] : named)
    {
        std::ifstream in(file, std::ios::binary);
        ArchiveWriterNode node;
        node.path = name;
        node.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that could not be opened has its fail bit set without the end-of-file bit and
        // stops the run. An empty file passes and becomes an empty node.
        if (!in.good() && !in.eof())
            return "cannot read " + file.string();
        node.flags = LegacyNodeFlagsFromName(core::string(name.c_str()));
        nodes.push_back(std::move(node));
    }
    return std::string();
}
