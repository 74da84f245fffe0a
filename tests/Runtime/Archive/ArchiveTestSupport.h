// Shared pieces of the archive tests: a file system with the archive factory
// registered, generated node contents, archives written by the project's
// writer into a temporary folder, and capture of logged errors.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "tests/support/TempDir.h"
#include "tools/archive/ArchiveWriter.h"

namespace archive_test
{
// A static inside an inline function is one object for all source files that include this header,
// created on first use.
inline std::mutex& LogLock()
{
    static std::mutex lock;
    return lock;
}

// Shared by all tests of the program and guarded by LogLock; SetUp empties it so that no test sees
// another's messages.
inline std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline bool CaptureLog(const LogEntry& entry)
{
    std::lock_guard<std::mutex> guard(LogLock());
    LogLines().push_back(entry.message);
    return false;
}

inline bool DropConsole(int, const char*, va_list)
{
    return false;
}

// Bytes that compress somewhat, like serialized data: runs of a few
// symbols mixed with noise.  The seed is part of any failure message.
inline std::vector<uint8_t> MakeContent(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size;)
    {
        // Runs last 1 to 24 bytes. A quarter of them repeat an arbitrary byte value, the others a
        // letter from a to f.
        const size_t run = 1 + rng() % 24;
        const uint8_t value = (rng() % 4 == 0) ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>('a' + rng() % 6);
        // About one byte in eight is replaced by noise. The second condition cuts the last run off
        // at the requested size.
        for (size_t k = 0; k < run && i < size; ++k, ++i)
            bytes[i] = (rng() % 8 == 0) ? static_cast<uint8_t>(rng()) : value;
    }
    return bytes;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, just like an empty file.
inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> guard(LogLock());
            LogLines().clear();
        }
        SetLogEntryCallback(CaptureLog);
        SetConsolePrintCallback(DropConsole);
        // The archive factory is registered before the file system is created.
        RegisterArchiveFileSystemFactory();
        CreateFileSystem();
    }

    void TearDown() override
    {
        // The callbacks are still set here, so messages logged during destruction are captured as
        // well.
        DestroyFileSystem();
        SetLogEntryCallback(nullptr);
        SetConsolePrintCallback(nullptr);
    }

    // True if any message since SetUp contains the text; a part of the message is enough.
    static bool Logged(const std::string& text)
    {
        std::lock_guard<std::mutex> guard(LogLock());
        for (const std::string& line : LogLines())
        {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    std::string WriteArchiveHere(const std::string& name, const std::vector<ArchiveWriterNode>& nodes, const ArchiveWriterOptions& options)
    {
        const std::string path = m_Dir.File(name);
        const std::string error = WriteArchiveFile(nodes, options, path);
        // ASSERT cannot be used in a function that returns a value, so a failed write is recorded
        // and the path is returned all the same.
        EXPECT_EQ(error, "") << name;
        return path;
    }

    // Initialises a reader on the file; the result code out.
    ArchiveStorageReader* OpenReader(const std::string& path, int& result)
    {
        ArchiveStorageReader* reader = ZERUZ_NEW(ArchiveStorageReader, kMemFile, kMemFile);
        FileEntryData entry(path.c_str());
        result = reader->Initialize(entry, 0, true, true);
        // The reader is returned even when Initialize fails, so callers check the result before
        // using it. They finish with ReleaseFile and then Release.
        return reader;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it outlives the file
    // system.
    zeruz_test::TempDir m_Dir;
};
}
