/*
 * Holds one open file as two heap objects, a copy of the entry and an accessor opened on it.
 * Opening discards any earlier pair, builds a new one and undoes it through Close on failure, so
 * between calls both pointers are set or both are null. Reads are positioned ones, and the stored
 * position ties consecutive reads together.
 */
#include "Runtime/File/EngineFile.h"

#include <chrono>
#include <thread>

#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
constexpr int kOpenAttemptsWithRetry = 5;
constexpr std::chrono::milliseconds kRetryPause{200};
}

EngineFile::EngineFile() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0), m_Name(kMemString), m_State(0) {}

EngineFile::~EngineFile()
{
    Close();
}

bool EngineFile::Open(const core::string& path, int mode, int flags)
{
    FileEntryData entry(ToAbsolutePath(path));
    return Open(entry, mode, flags);
}

bool EngineFile::Open(const FileEntryData& entry, int mode, int flags)
{
    if (m_Accessor != nullptr)
        m_Accessor->Close();
    ZERUZ_DELETE(m_Accessor, kMemResource);
    ZERUZ_DELETE(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    m_Position = 0;

    m_Entry = ZERUZ_NEW(FileEntryData, kMemResource, entry);
    m_Accessor = ZERUZ_NEW(FileAccessor, kMemResource);

    // With the retry flag a failing open can block the calling thread for 4 pauses of 200 ms, 800
    // ms besides the tries themselves.
    const int attempts = (flags & kEngineFileRetryOpen) ? kOpenAttemptsWithRetry : 1;
    bool opened = false;
    // An entry no handler serves (a refused path) cannot start to open later.
    const int tries = m_Entry->m_AccessHandler != nullptr ? attempts : 1;
    for (int attempt = 0; attempt < tries && !opened; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(kRetryPause);
        opened = m_Accessor->Open(*m_Entry, mode, flags);
    }
    if (!opened)
    {
        Close();
        return false;
    }
    return true;
}

bool EngineFile::Close()
{
    bool ok = true;
    // The message takes its path from m_Entry, so both objects are deleted only after this.
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        ErrorStringMsg("Closing file %s", m_Entry != nullptr ? m_Entry->GetPath() : "");
        ok = false;
    }
    ZERUZ_DELETE(m_Accessor, kMemResource);
    ZERUZ_DELETE(m_Entry, kMemResource);
    m_Accessor = nullptr;
    m_Entry = nullptr;
    m_State = 0;
    return ok;
}

uint64_t EngineFile::ReadAt(uint64_t position, void* buffer, uint64_t size)
{
    uint64_t actual = 0;
    if (m_Accessor != nullptr && size > 0)
        m_Accessor->ReadAt(position, size, buffer, actual);
    // A failed or short read shows only in the count: 20 of 50 bytes read at 100 leave the
    // position at 120.
    m_Position = position + actual;
    return actual;
}

uint64_t EngineFile::Read(void* buffer, uint64_t size)
{
    return ReadAt(m_Position, buffer, size);
}

uint64_t EngineFile::GetSize() const
{
    return m_Entry != nullptr ? m_Entry->GetSize() : 0;
}

const char* EngineFile::GetPath() const
{
    return m_Entry != nullptr ? m_Entry->GetPath() : "";
}
