// A small open-file object: the file's entry and an open accessor, with the
// position after the last read.  Used by one owner at a time.
#pragma once
#include <cstdint>

#include "Runtime/Strings/String.h"

struct FileEntryData;
class FileAccessor;

enum EngineFileOpenFlags : int
{
    // Retry a failed open 4 more times, 0.2 s apart (a file still being
    // written or moved into place by someone else).
    kEngineFileRetryOpen = 2,
};

class EngineFile
{
public:
    EngineFile();
    ~EngineFile();
    EngineFile(const EngineFile&) = delete;
    EngineFile& operator=(const EngineFile&) = delete;

    // Makes the path absolute, builds its entry, then opens it.
    bool Open(const core::string& path, int mode, int flags = 0);
    bool Open(const FileEntryData& entry, int mode, int flags = 0);
    // Logs "Closing file <path>" and answers false when the close fails.
    bool Close();
    // Bytes read; the position ends after them.
    uint64_t ReadAt(uint64_t position, void* buffer, uint64_t size);
    uint64_t Read(void* buffer, uint64_t size);
    uint64_t GetSize() const;
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }
    uint64_t GetPosition() const { return m_Position; }
    const char* GetPath() const;

private:
    FileEntryData* m_Entry;
    FileAccessor* m_Accessor;
    uint64_t m_Position;
    core::string m_Name;
    int32_t m_State;
};
