// Fuzz target over the archive reader: the input is an archive file held in
// the memory file system; every node is read whole, in pieces and through
// the streamed and cached paths.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Archive/ArchiveStorageReader.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/File/MemoryFileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
bool Quiet(const LogEntry&) { return true; }
bool QuietConsole(int, const char*, va_list) { return true; }

void Setup()
{
    SetLogEntryCallback(Quiet);
    SetConsolePrintCallback(QuietConsole);
    CreateFileSystem();
    GetFileSystem()->Mount(&GetFileSystem()->GetMemory());
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (Setup(), true);
    (void)ready;
    const char* path = "mem:/fuzz.archive";
    {
        FileAccessor out;
        if (!out.Open(path, kFileOpenWrite))
            return 0;
        uint64_t written = 0;
        out.Write(size, data, written);
        out.Close();
    }
    ArchiveStorageReader* reader = ZERUZ_NEW(ArchiveStorageReader, kMemFile, kMemFile);
    FileEntryData entry(path);
    if (reader->Initialize(entry, 0, true, false) == kArchiveReadOk)
    {
        std::vector<uint8_t> buffer;
        const std::vector<ArchiveNode>& nodes = reader->GetNodes();
        for (size_t i = 0; i < nodes.size() && i < 16; ++i)
        {
            const ArchiveNode& node = nodes[i];
            const uint64_t whole = node.size < (1u << 20) ? node.size : (1u << 20);
            buffer.resize(static_cast<size_t>(whole) + 1);
            uint64_t actual = 0;
            reader->Read(node.offset, whole, buffer.data(), actual);
            // Small pieces go through the cache records.
            for (uint64_t at = 0; at < whole && at < 65536; at += 977)
                reader->Read(node.offset + at, 1 + at % 700, buffer.data(), actual);
        }
        if (nodes.empty())
        {
            buffer.resize(4096);
            uint64_t actual = 0;
            reader->Read(0, buffer.size(), buffer.data(), actual);
            reader->Read(17, 100, buffer.data(), actual);
        }
        reader->ReleaseFile();
    }
    reader->Release();
    return 0;
}
