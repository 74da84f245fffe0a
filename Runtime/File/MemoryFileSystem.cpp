/*
 * Keeps files in memory and offers them through the file system handler calls. A table maps
 * lower-cased keys, relative to the root, to entries: an entry with data is a file, one without is
 * a folder. Open wraps an entry's reference-counted data in a MemoryFile, which adds the mode and
 * a position; reads and writes then pass through it to the data, held in one buffer or in a table
 * of blocks. The table and each data object have separate mutexes, so transfers do not hold up the
 * table. Copied files share data until one side is opened for writing.
 */
#include "Runtime/File/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// Also the fallback when MultiBlocksMemoryFileData is given a block size of 0, which would
// otherwise be a divisor.
constexpr uint64_t kDefaultMemoryBlockSize = 8192;

// Bytes outside A-Z pass unchanged, so the bytes of multi-byte characters survive and their case
// still counts.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares bytes, not path parts: "database" starts with "data". Callers that mean "below this
// folder" must also check for a '/' right after the prefix.
bool StartsWith(const core::string& text, const core::string& prefix)
{
    return text.size() >= prefix.size() && std::memcmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

const char* LastComponent(const char* name)
{
    const char* slash = std::strrchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}
}

// ---------------------------------------------------------------------------
// SingleBlockMemoryFileData

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* bytes, uint64_t length, bool takeOwnership)
    : MemoryFileData(label), m_Bytes(nullptr), m_Length(0), m_Capacity(0), m_Owned(true)
{
    // Given bytes count as content at once. Without bytes, length merely reserves owned room and
    // the file starts empty, whatever takeOwnership says; Clone relies on this.
    if (bytes != nullptr)
    {
        m_Bytes = static_cast<uint8_t*>(bytes);
        m_Length = length;
        m_Capacity = length;
        m_Owned = takeOwnership;
    }
    else if (length > 0)
        Reserve(length);
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    // Borrowed bytes stay with their lender. Owned ones are freed under this object's label, so
    // memory handed over must have been allocated to match.
    if (m_Owned && m_Bytes != nullptr)
        ZERUZ_FREE(GetMemoryLabel(), m_Bytes);
}

// Moves the content into a new owned buffer of at least the given capacity; the caller holds
// m_Mutex, except in the constructor. Borrowed memory is replaced even when it is large enough,
// because a call here means the data must become our own.
void SingleBlockMemoryFileData::Reserve(uint64_t capacity)
{
    if (m_Owned && capacity <= m_Capacity)
        return;
    if (!m_Owned && capacity < m_Capacity)
        capacity = m_Capacity;
    uint8_t* bytes = static_cast<uint8_t*>(ZERUZ_MALLOC(GetMemoryLabel(), static_cast<size_t>(capacity)));
    // The old buffer is copied before it is freed, and only m_Length bytes are carried over; the
    // rest of the new buffer is uninitialised until WriteAt or SetLength fills it.
    if (m_Length > 0)
        std::memcpy(bytes, m_Bytes, static_cast<size_t>(m_Length));
    if (m_Owned && m_Bytes != nullptr)
        ZERUZ_FREE(GetMemoryLabel(), m_Bytes);
    m_Bytes = bytes;
    m_Capacity = capacity;
    m_Owned = true;
}

// Returns with m_Mutex held until UnlockData. In between, another call on this object from the
// same thread would deadlock, and the pointer stays valid because nobody can reallocate. An empty
// file gives null but still needs its UnlockData.
bool SingleBlockMemoryFileData::LockData(void*& data)
{
    m_Mutex.lock();
    data = m_Length > 0 ? m_Bytes : nullptr;
    return true;
}

void SingleBlockMemoryFileData::UnlockData(void*)
{
    m_Mutex.unlock();
}

uint64_t SingleBlockMemoryFileData::ReadAt(uint64_t position, uint64_t size, void* destination)
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    if (position >= m_Length)
        return 0;
    // Cuts the read at the end: with length 100, 20 bytes asked for at 90 give 10. The subtraction
    // cannot wrap because position is below m_Length here.
    const uint64_t n = std::min(size, m_Length - position);
    std::memcpy(destination, m_Bytes + position, static_cast<size_t>(n));
    return n;
}

uint64_t SingleBlockMemoryFileData::WriteAt(uint64_t position, uint64_t size, const void* source)
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    if (size == 0)
        return 0;
    if (!m_Owned)
    {
        // Borrowed memory is never written past what its owner lent.
        if (position >= m_Capacity)
            return 0;
        // With 100 bytes lent, writing 10 at 95 stores 5 and returns 5, so callers must look at
        // the returned count.
        size = std::min(size, m_Capacity - position);
    }
    else
    {
        // Refuses a range whose end would wrap around, as the capacity test below would then pass
        // wrongly.
        if (position > UINT64_MAX - size)
            return 0;
        const uint64_t end = position + size;
        // Doubling keeps a run of small appends from reallocating each time: with capacity 100, a
        // write of 10 at 95 ends at 105 and reserves 200.
        if (end > m_Capacity)
            Reserve(std::max(end, m_Capacity * 2));
    }
    // A write beyond the end leaves a gap, which is zeroed here because buffer bytes past m_Length
    // may be uninitialised or left over from before a shrink.
    if (position > m_Length)
        std::memset(m_Bytes + m_Length, 0, static_cast<size_t>(position - m_Length));
    std::memcpy(m_Bytes + position, source, static_cast<size_t>(size));
    m_Length = std::max(m_Length, position + size);
    return size;
}

void SingleBlockMemoryFileData::SetLength(uint64_t length)
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    // Growing a borrowed file first copies it into owned memory, even if the lent capacity would
    // do, so the zero fill below does not touch the lender's bytes. From then on writes no longer
    // reach the lender. Shrinking keeps the loan.
    if (length > m_Capacity || (!m_Owned && length > m_Length))
        Reserve(std::max(length, m_Capacity));
    if (length > m_Length)
        std::memset(m_Bytes + m_Length, 0, static_cast<size_t>(length - m_Length));
    m_Length = length;
}

uint64_t SingleBlockMemoryFileData::Length()
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Length;
}

// The copy owns its bytes even when this object only borrows them. Its fields are set without
// taking its mutex, since no other thread can know it yet.
MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    SingleBlockMemoryFileData* copy = ZERUZ_NEW(SingleBlockMemoryFileData, kMemFile, kMemFile, nullptr, m_Length, false);
    if (m_Length > 0)
        std::memcpy(copy->m_Bytes, m_Bytes, static_cast<size_t>(m_Length));
    copy->m_Length = m_Length;
    return copy;
}

// ---------------------------------------------------------------------------
// MultiBlocksMemoryFileData

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize)
    : MemoryFileData(label), m_BlockLabel(label), m_BlockSize(blockSize > 0 ? blockSize : kDefaultMemoryBlockSize), m_Length(0)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
    {
        if (block != nullptr)
            ZERUZ_FREE(m_BlockLabel, block);
    }
}

// Frees the blocks at and after count before the table drops their pointers; when the table grows,
// the new entries are holes. The caller holds m_Mutex.
void MultiBlocksMemoryFileData::ResizeTable(size_t count)
{
    for (size_t i = count; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] != nullptr)
            ZERUZ_FREE(m_BlockLabel, m_Blocks[i]);
    }
    m_Blocks.resize(count, nullptr);
}

// Gives the content as one contiguous range and keeps m_Mutex held until UnlockData. Content that
// fits in an allocated first block is handed out directly; otherwise it is gathered into a
// temporary copy, and changes made to that copy do not reach the file.
bool MultiBlocksMemoryFileData::LockData(void*& data)
{
    m_Mutex.lock();
    if (m_Length == 0)
    {
        data = nullptr;
        return true;
    }
    if (m_Length > m_BlockSize || m_Blocks.empty() || m_Blocks[0] == nullptr)
    {
        uint8_t* copy = static_cast<uint8_t*>(ZERUZ_MALLOC_ALIGNED(m_BlockLabel, static_cast<size_t>(m_Length), 16));
        for (uint64_t done = 0; done < m_Length;)
        {
            const size_t index = static_cast<size_t>(done / m_BlockSize);
            const uint64_t n = std::min(m_BlockSize, m_Length - done);
            // Holes have no memory to copy from, so their part of the copy is zeroed explicitly.
            if (index < m_Blocks.size() && m_Blocks[index] != nullptr)
                std::memcpy(copy + done, m_Blocks[index], static_cast<size_t>(n));
            else
                std::memset(copy + done, 0, static_cast<size_t>(n));
            done += n;
        }
        data = copy;
    }
    else
        data = m_Blocks[0];
    return true;
}

void MultiBlocksMemoryFileData::UnlockData(void* data)
{
    // Comparing with the first block tells a temporary copy, which must be freed, from the file's
    // own memory, which must not. It has to happen before the unlock, while the table cannot
    // change. The caller must pass back exactly the pointer LockData gave.
    if (data != nullptr && (m_Blocks.empty() || data != m_Blocks[0]))
        ZERUZ_FREE(m_BlockLabel, data);
    m_Mutex.unlock();
}

uint64_t MultiBlocksMemoryFileData::ReadAt(uint64_t position, uint64_t size, void* destination)
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    if (position >= m_Length)
        return 0;
    size = std::min(size, m_Length - position);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint64_t done = 0; done < size;)
    {
        const uint64_t at = position + done;
        const size_t index = static_cast<size_t>(at / m_BlockSize);
        const uint64_t inBlock = at % m_BlockSize;
        // Each step ends at a block border or at the end of the request. With 8192-byte blocks,
        // 300 bytes at 8092 are read as 100 from block 0 and 200 from block 1.
        const uint64_t n = std::min(m_BlockSize - inBlock, size - done);
        if (index < m_Blocks.size() && m_Blocks[index] != nullptr)
            std::memcpy(out + done, m_Blocks[index] + inBlock, static_cast<size_t>(n));
        else
            std::memset(out + done, 0, static_cast<size_t>(n));
        done += n;
    }
    return size;
}

// Allocates just the blocks it touches. With 8192-byte blocks, 100 bytes at 20000 in an empty file
// make a table of 3 entries and allocate block 2, writing at offset 3616 in it; blocks 0 and 1
// stay holes.
uint64_t MultiBlocksMemoryFileData::WriteAt(uint64_t position, uint64_t size, const void* source)
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    if (size == 0 || position > UINT64_MAX - size)
        return 0;
    // One entry more than needed when the end falls on a block border: 8192 bytes at 0 give two
    // entries, the second a hole.
    const size_t needed = static_cast<size_t>((position + size) / m_BlockSize + 1);
    if (m_Blocks.size() < needed)
        m_Blocks.resize(needed, nullptr);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (uint64_t done = 0; done < size;)
    {
        const uint64_t at = position + done;
        const size_t index = static_cast<size_t>(at / m_BlockSize);
        const uint64_t inBlock = at % m_BlockSize;
        const uint64_t n = std::min(m_BlockSize - inBlock, size - done);
        if (m_Blocks[index] == nullptr)
        {
            m_Blocks[index] = static_cast<uint8_t*>(ZERUZ_MALLOC_ALIGNED(m_BlockLabel, static_cast<size_t>(m_BlockSize), 16));
            // The write may cover only part of the block; the remainder must read as zeros, both
            // before the written bytes and after a later growth.
            std::memset(m_Blocks[index], 0, static_cast<size_t>(m_BlockSize));
        }
        std::memcpy(m_Blocks[index] + inBlock, in + done, static_cast<size_t>(n));
        done += n;
    }
    m_Length = std::max(m_Length, position + size);
    return size;
}

void MultiBlocksMemoryFileData::SetLength(uint64_t length)
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    // The extra entry guarantees that index length / m_BlockSize exists, which the clearing below
    // relies on. Growing adds holes and allocates no blocks.
    ResizeTable(static_cast<size_t>(length / m_BlockSize + 1));
    // Bytes past a shorter end must read as zeros when the file grows again.
    if (length < m_Length)
    {
        const size_t last = static_cast<size_t>(length / m_BlockSize);
        if (m_Blocks[last] != nullptr)
        {
            const uint64_t inBlock = length % m_BlockSize;
            // Shrinking from 20000 to 10000 with 8192-byte blocks frees block 2, then clears block
            // 1 from offset 1808 on, 6384 bytes.
            std::memset(m_Blocks[last] + inBlock, 0, static_cast<size_t>(m_BlockSize - inBlock));
        }
    }
    m_Length = length;
}

uint64_t MultiBlocksMemoryFileData::Length()
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Length;
}

// Counts the blocks that really take memory; the difference to GetTableSize is the number of
// holes.
size_t MultiBlocksMemoryFileData::GetAllocatedBlockCount()
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    return static_cast<size_t>(std::count_if(m_Blocks.begin(), m_Blocks.end(), [](uint8_t* b) { return b != nullptr; }));
}

size_t MultiBlocksMemoryFileData::GetTableSize()
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    return m_Blocks.size();
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    std::lock_guard<std::mutex> guard(m_Mutex);
    MultiBlocksMemoryFileData* copy = ZERUZ_NEW(MultiBlocksMemoryFileData, kMemFile, kMemFile, m_BlockSize);
    copy->m_Blocks.resize(m_Blocks.size(), nullptr);
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] == nullptr)
            continue;
        copy->m_Blocks[i] = static_cast<uint8_t*>(ZERUZ_MALLOC_ALIGNED(copy->m_BlockLabel, static_cast<size_t>(m_BlockSize), 16));
        // Copies whole blocks, including the zeros past the end, so the copy keeps the same rule
        // for later growth. Holes stay holes.
        std::memcpy(copy->m_Blocks[i], m_Blocks[i], static_cast<size_t>(m_BlockSize));
    }
    copy->m_Length = m_Length;
    return copy;
}

// ---------------------------------------------------------------------------
// MemoryFile

MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* data, int mode) : m_Data(data), m_Mode(mode), m_Label(label), m_Position(0)
{
    // Given data gets a reference of its own. Data made here already starts with one, so Close
    // releases exactly one in both cases.
    if (m_Data != nullptr)
        m_Data->AddRef();
    else
        m_Data = ZERUZ_NEW(MultiBlocksMemoryFileData, label, label, kDefaultMemoryBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

// Clearing m_Data makes a second call harmless, which matters because the destructor closes again.
// The data itself lives on while others hold references.
bool MemoryFile::Close()
{
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

// Also moves the position, to just after the bytes read, so a later Read continues from there.
// Files opened for writing or appending cannot be read.
bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& actual)
{
    actual = 0;
    if (m_Data == nullptr || m_Mode == kFileOpenWrite || m_Mode == kFileOpenAppend)
        return false;
    const uint64_t n = m_Data->ReadAt(position, size, buffer);
    actual = n;
    if (n > 0)
    {
        m_Position = position + n;
        return true;
    }
    // Nothing was read: at exactly the end this is a success with actual 0, past the end it is a
    // failure. With length 100, position 100 gives true and 101 gives false.
    return position <= m_Data->Length();
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t& actual)
{
    return ReadAt(m_Position, size, buffer, actual);
}

// True means the write was allowed, not that it was complete: actual may be smaller than size, for
// instance when lent memory is full. The position follows actual.
bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& actual)
{
    actual = 0;
    if (m_Data == nullptr || m_Mode == kFileOpenRead)
        return false;
    actual = m_Data->WriteAt(position, size, data);
    m_Position = position + actual;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t& actual)
{
    return WriteAt(m_Position, size, data, actual);
}

bool MemoryFile::Seek(int64_t offset, int origin)
{
    if (m_Data == nullptr)
        return false;
    const uint64_t length = m_Data->Length();
    int64_t target;
    switch (origin)
    {
        case kFileSeekBegin: target = offset; break;
        case kFileSeekCurrent: target = static_cast<int64_t>(m_Position) + offset; break;
        // From the end, offset counts backwards: with length 100, an offset of 10 goes to 90, and
        // a negative one is refused because it would pass the end.
        case kFileSeekEnd: target = static_cast<int64_t>(length) - offset; break;
        default: return false;
    }
    // The end itself is allowed, so that appending can start there. Gaps can still be made through
    // WriteAt, which takes any position.
    if (target < 0 || static_cast<uint64_t>(target) > length)
        return false;
    m_Position = static_cast<uint64_t>(target);
    return true;
}

// Leaves the position alone. After a cut below it, Read fails until a Seek, while Write fills the
// gap with zeros.
bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Data == nullptr || m_Mode == kFileOpenRead)
        return false;
    m_Data->SetLength(length);
    return true;
}

uint64_t MemoryFile::Length()
{
    return m_Data != nullptr ? m_Data->Length() : 0;
}

// If ownership is not taken, the bytes must outlive their use by the file, and writes go straight
// into them up to length.
FileEntryData MakeMemoryFileEntry(MemLabelId label, int mode, void* bytes, uint64_t length, bool takeOwnership)
{
    SingleBlockMemoryFileData* data = ZERUZ_NEW(SingleBlockMemoryFileData, label, label, bytes, length, takeOwnership);
    MemoryFile* file = ZERUZ_NEW(MemoryFile, label, label, data, mode);
    // The file took its own reference, so dropping the creating one leaves it the sole holder, and
    // closing the file frees the data.
    data->Release();
    return MakeEntryForFile(label, file, true);
}

// ---------------------------------------------------------------------------
// MemoryFileSystem

MemoryFileSystem::MemoryFileSystem(const char* root) : m_Root(root != nullptr ? root : "")
{
    // "/mem//" becomes "/mem", so joining with a '/' gives no doubled slash.
    while (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    // The root folder sits under the empty key. It exists from the start, and Delete and Move
    // refuse it.
    m_Entries[core::string()] = ZERUZ_NEW(Entry, kMemFile);
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& pair : m_Entries)
    {
        // Drops just the table's references; a file still open keeps its data alive through its
        // own.
        if (pair.second->data != nullptr)
            pair.second->data->Release();
        ZERUZ_DELETE(pair.second, kMemFile);
    }
}

// Builds the table key: everything up to and including the root is cut, then leading slashes and
// one trailing slash, and A-Z become lower case. With root "/mem", "/mem/Data/A.txt" and
// "data/a.txt" both give "data/a.txt". The root itself is matched with case, before lowering.
core::string MemoryFileSystem::KeyOf(const char* path) const
{
    const char* rest = path;
    if (!m_Root.empty())
    {
        if (const char* found = std::strstr(path, m_Root.c_str()))
            rest = found + m_Root.size();
    }
    while (*rest == '/')
        ++rest;
    core::string key(rest);
    if (!key.empty() && key.back() == '/')
        key.pop_back();
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = LowerAscii(key[i]);
    return key;
}

// The caller holds m_Mutex, and may use the result only while holding it, since Delete or Move can
// free the entry.
MemoryFileSystem::Entry* MemoryFileSystem::FindLocked(const char* path)
{
    auto it = m_Entries.find(KeyOf(path));
    return it != m_Entries.end() ? it->second : nullptr;
}

// Returns the existing entry, file or folder, if the key is taken; the folder argument matters for
// a new one alone. Parent folders are not created. The caller holds m_Mutex.
MemoryFileSystem::Entry* MemoryFileSystem::MakeLocked(const char* path, bool folder)
{
    const core::string key = KeyOf(path);
    auto it = m_Entries.find(key);
    if (it != m_Entries.end())
        return it->second;
    Entry* entry = ZERUZ_NEW(Entry, kMemFile);
    if (!folder)
        entry->data = ZERUZ_NEW(MultiBlocksMemoryFileData, kMemFile, kMemFile, kDefaultMemoryBlockSize);
    // The name as written, kept for listings when its case differs.
    const char* rest = path;
    if (!m_Root.empty())
    {
        if (const char* found = std::strstr(path, m_Root.c_str()))
            rest = found + m_Root.size();
    }
    while (*rest == '/')
        ++rest;
    core::string display(rest);
    if (!display.empty() && display.back() == '/')
        display.pop_back();
    if (display != key)
        entry->displayName = display;
    m_Entries[key] = entry;
    return entry;
}

void MemoryFileSystem::EraseLocked(EntryMap::iterator it)
{
    if (it->second->data != nullptr)
        it->second->data->Release();
    ZERUZ_DELETE(it->second, kMemFile);
    m_Entries.erase(it);
}

// Allows one writer at a time and refuses readers while it writes. Opening for write, read-write
// or append creates a missing file; a folder is refused since it has no data. Write empties the
// file, append starts at its end, and read-write keeps the content and starts at 0.
bool MemoryFileSystem::Open(FileEntryData& entry, int mode, int)
{
    MemoryFile* file = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(m_Mutex);
        if (mode == kFileOpenWrite || mode == kFileOpenReadWrite || mode == kFileOpenAppend)
        {
            Entry* e = MakeLocked(entry.m_Path, false);
            if (e->data != nullptr && e->state != kOpenWrite)
            {
                // The data is also used by a copied entry, so this one takes a private clone
                // before the first change, in particular before SetLength(0) below. The other
                // entry keeps the old data.
                if (e->sharedData)
                {
                    MemoryFileData* copy = e->data->Clone();
                    e->data->Release();
                    e->data = copy;
                    e->sharedData = false;
                }
                e->state = kOpenWrite;
                file = ZERUZ_NEW(MemoryFile, kMemFile, kMemFile, e->data, mode);
                bool ok = true;
                if (mode == kFileOpenWrite)
                    ok = file->SetLength(0);
                else if (mode == kFileOpenAppend)
                    ok = file->Seek(0, kFileSeekEnd);
                if (!ok)
                    file->Close();
            }
        }
        else if (mode == kFileOpenRead)
        {
            Entry* e = FindLocked(entry.m_Path);
            if (e != nullptr && e->data != nullptr && e->state != kOpenWrite)
            {
                e->state = kOpenRead;
                file = ZERUZ_NEW(MemoryFile, kMemFile, kMemFile, e->data, mode);
            }
        }
        else
            return false;
    }
    if (file == nullptr)
        return false;
    if (file->IsOpen())
    {
        entry.m_Handler = this;
        entry.m_AccessHandler = this;
        entry.m_OpenFile = file;
        return true;
    }
    ZERUZ_DELETE(file, kMemFile);
    entry.m_LastError = kFileErrorFailed;
    return false;
}

// The cast is unchecked, so m_OpenFile must hold a MemoryFile, as Open stores it. Null is tested
// before each use.
#define MEMORY_OPEN_FILE(entry) static_cast<MemoryFile*>((entry).m_OpenFile)

// Like the other transfers, works without the table's mutex: the open file holds a reference to
// its data, whose own mutex guards the bytes. The position is not guarded, so one open entry
// should not be used by several threads at once.
bool MemoryFileSystem::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& actual)
{
    actual = 0;
    return entry.m_OpenFile != nullptr && MEMORY_OPEN_FILE(entry)->ReadAt(position, size, buffer, actual);
}

bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& actual)
{
    actual = 0;
    return entry.m_OpenFile != nullptr && MEMORY_OPEN_FILE(entry)->Read(size, buffer, actual);
}

bool MemoryFileSystem::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t& actual)
{
    actual = 0;
    return entry.m_OpenFile != nullptr && MEMORY_OPEN_FILE(entry)->WriteAt(position, size, data, actual);
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& actual)
{
    actual = 0;
    return entry.m_OpenFile != nullptr && MEMORY_OPEN_FILE(entry)->Write(size, data, actual);
}

bool MemoryFileSystem::Seek(FileEntryData& entry, int64_t offset, int origin)
{
    return entry.m_OpenFile != nullptr && MEMORY_OPEN_FILE(entry)->Seek(offset, origin);
}

int64_t MemoryFileSystem::Position(FileEntryData& entry)
{
    return entry.m_OpenFile != nullptr ? static_cast<int64_t>(MEMORY_OPEN_FILE(entry)->Position()) : 0;
}

bool MemoryFileSystem::SetLength(FileEntryData& entry, uint64_t length)
{
    return entry.m_OpenFile != nullptr && MEMORY_OPEN_FILE(entry)->SetLength(length);
}

bool MemoryFileSystem::Close(FileEntryData& entry)
{
    if (entry.m_OpenFile == nullptr)
        return true;
    MemoryFile* file = MEMORY_OPEN_FILE(entry);
    // Must come before the count is read below: deleting the file releases its reference.
    ZERUZ_DELETE(file, kMemFile);
    entry.m_OpenFile = nullptr;
    entry.m_LastError = kFileErrorNone;
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    if (Entry* e = FindLocked(entry.m_Path))
    {
        // A count of 1 means the table alone still holds the data. With two readers, closing the
        // first leaves 2 and the entry stays marked open.
        if (e->data == nullptr || e->data->GetRefCount() == 1)
            e->state = kClosed;
    }
    return true;
}

uint64_t MemoryFileSystem::Size(FileEntryData& entry)
{
    // An open file answers through its own data; otherwise the entry is looked up, and a folder or
    // missing entry gives 0.
    if (entry.m_OpenFile != nullptr)
        return MEMORY_OPEN_FILE(entry)->Length();
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    Entry* e = FindLocked(entry.m_Path);
    return e != nullptr && e->data != nullptr ? e->data->Length() : 0;
}

// Finds the root anywhere in the path, the same match KeyOf uses to cut it. With an empty root, no
// path is claimed.
bool MemoryFileSystem::HandlesPath(const char* path)
{
    return !m_Root.empty() && std::strstr(path, m_Root.c_str()) != nullptr;
}

core::string MemoryFileSystem::ToAbsolutePath(const char* path)
{
    return JoinPath(m_Root, core::string(path));
}

// Here the root must stand at the very start. An empty root makes all paths count as absolute.
bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

void MemoryFileSystem::AttachEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_AccessHandler = this;
}

void MemoryFileSystem::DetachEntry(FileEntryData&) {}

// parent is filled in even when the result is false, which says that no such entry exists.
bool MemoryFileSystem::GetParentDirectory(const char* path, core::string& parent)
{
    parent = ParentPath(core::string(path));
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    return FindLocked(parent.c_str()) != nullptr;
}

// The result points into path and lives as long as it does. Backslashes count only when there is
// no '/': "a/b\c" gives "b\c".
const char* MemoryFileSystem::GetFileName(const char* path)
{
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool MemoryFileSystem::IsDirectory(FileEntryData& entry)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    Entry* e = FindLocked(entry.m_Path);
    return e != nullptr && e->data == nullptr;
}

bool MemoryFileSystem::IsFlagged(FileEntryData& entry)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    Entry* e = FindLocked(entry.m_Path);
    return e != nullptr && (e->flags & 4) != 0;
}

DateTime MemoryFileSystem::GetLastModified(FileEntryData& entry)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    Entry* e = FindLocked(entry.m_Path);
    return e != nullptr ? e->lastModified : 0;
}

// True just for a file open for writing; readers do not lock it.
bool MemoryFileSystem::IsLocked(FileEntryData& entry)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    Entry* e = FindLocked(entry.m_Path);
    return e != nullptr && e->data != nullptr && e->state == kOpenWrite;
}

bool MemoryFileSystem::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    Entry* e = FindLocked(entry.m_Path);
    if (e == nullptr)
        return false;
    // Bits outside mask are kept: flags 5 with mask 4 and values 0 become 1. Bits in values are
    // set whether or not mask has them.
    e->flags = values | (e->flags & ~mask);
    return true;
}

// Fails if a file or folder already has the name. Check and creation share one lock, so two
// threads cannot both succeed.
bool MemoryFileSystem::CreateFile(FileEntryData& entry)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    if (FindLocked(entry.m_Path) != nullptr)
        return false;
    MakeLocked(entry.m_Path, false);
    return true;
}

bool MemoryFileSystem::CreateDirectory(FileEntryData& entry)
{
    const char* path = entry.m_Path;
    if (path[0] == '/' && path[1] != '/')
        ++path;
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    if (FindLocked(path) != nullptr)
    {
        entry.m_LastError = kFileErrorAlreadyExists;
        return false;
    }
    MakeLocked(path, true);
    entry.m_LastError = kFileErrorNone;
    return true;
}

bool MemoryFileSystem::Delete(FileEntryData& entry, bool recursive)
{
    const core::string key = KeyOf(entry.m_Path);
    if (key.empty())
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    auto self = m_Entries.find(key);
    if (self == m_Entries.end())
        return false;
    // For a folder, the entries below it are gathered first, so a refusal for lack of recursive
    // leaves the table untouched. An open file may be deleted; its data lasts until it is closed.
    if (self->second->data == nullptr)
    {
        std::vector<EntryMap::iterator> below;
        for (auto it = std::next(self); it != m_Entries.end() && StartsWith(it->first, key); ++it)
        {
            // The prefix alone also matches siblings: for "data", the key "data-old" sorts before
            // "data/a", so it must be skipped without ending the loop.
            if (it->first.size() > key.size() && it->first[key.size()] == '/')
                below.push_back(it);
        }
        if (!below.empty() && !recursive)
            return false;
        for (auto it : below)
            EraseLocked(it);
    }
    EraseLocked(m_Entries.find(key));
    return true;
}

bool MemoryFileSystem::Lock(FileEntryData&, FileLockOperation)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileEntryData&)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    return false;
}

// Copies no bytes: both entries point to the same data and are marked, and Open clones it for
// whichever is opened for writing. A source open for writing is refused, because its later writes
// would show in the copy.
bool MemoryFileSystem::Copy(FileEntryData& source, FileEntryData& destination)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    Entry* from = FindLocked(source.m_Path);
    if (from == nullptr || from->data == nullptr || from->state == kOpenWrite)
        return false;
    // Made as a folder, that is without data, so no empty block file is allocated just to be
    // replaced.
    Entry* to = MakeLocked(destination.m_Path, true);
    if (to == from)
        return true;
    if (to->data != nullptr)
        to->data->Release();
    from->data->AddRef();
    to->data = from->data;
    from->sharedData = true;
    to->sharedData = true;
    return true;
}

// Moves a file, or a folder with everything below it, and may replace an existing file but not a
// folder. All checks run before the first change, so a refused move alters nothing.
bool MemoryFileSystem::Move(FileEntryData& source, FileEntryData& destination)
{
    const core::string sourceKey = KeyOf(source.m_Path);
    if (sourceKey.empty())
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    Entry* target = FindLocked(destination.m_Path);
    if (target != nullptr && target->data == nullptr)
        return false;
    auto self = m_Entries.find(sourceKey);
    if (self == m_Entries.end())
        return false;
    if (target != nullptr && (target == self->second || target->state == kOpenWrite))
        return false;
    const core::string destinationKey = KeyOf(destination.m_Path);
    // A folder may not move below itself: its entries would be erased while
    // they are being moved.
    if (StartsWith(destinationKey, sourceKey) && (destinationKey.size() == sourceKey.size() || destinationKey[sourceKey.size()] == '/'))
        return false;

    // Keys are kept as strings because the last loop inserts and erases entries while going
    // through them.
    std::vector<core::string> names;
    names.push_back(sourceKey);
    if (self->second->data == nullptr)
    {
        for (auto it = std::next(self); it != m_Entries.end() && StartsWith(it->first, sourceKey); ++it)
        {
            if (it->first.size() > sourceKey.size() && it->first[sourceKey.size()] == '/')
                names.push_back(it->first);
        }
    }
    for (const core::string& name : names)
    {
        if (m_Entries[name]->state == kOpenWrite)
            return false;
    }
    for (const core::string& name : names)
    {
        auto it = m_Entries.find(name);
        Entry* moved = it->second;
        core::string newName = destinationKey;
        // Keeps the part after the source key, slash included: moving "a" to "b" turns "a/x/y"
        // into "b/x/y", and "a" itself adds nothing.
        newName.append(name.c_str() + sourceKey.size());
        Entry* to = MakeLocked(newName.c_str(), true);
        if (to->data != nullptr)
            to->data->Release();
        // The table's reference passes to the new entry, so it is neither added nor released;
        // clearing the old pointer leaves a single holder.
        to->data = moved->data;
        to->lastModified = moved->lastModified;
        to->flags = moved->flags;
        to->sharedData = moved->sharedData;
        moved->data = nullptr;
        ZERUZ_DELETE(moved, kMemFile);
        m_Entries.erase(it);
    }
    return true;
}

// Lists what lies below the folder, not the folder itself, and appends to list without clearing
// it. The total size is left untouched. A missing folder fails; an empty one succeeds with nothing
// added.
bool MemoryFileSystem::Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t&, uint32_t flags)
{
    const core::string folder = KeyOf(entry.m_Path);
    const bool absolute = IsAbsolutePath(entry.m_Path);
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    if (!folder.empty() && m_Entries.find(folder) == m_Entries.end())
        return false;
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        const core::string& key = it->first;
        if (key.empty())
            continue;
        size_t partStart = 0;
        if (!folder.empty())
        {
            if (key.size() <= folder.size() + 1 || !StartsWith(key, folder) || key[folder.size()] != '/')
                continue;
            partStart = folder.size() + 1;
        }
        // A further '/' after the folder part means a deeper level: in "data", "data/sub/a.txt" is
        // listed only when recursive, "data/a.txt" in both cases.
        if (!recursive && std::strchr(key.c_str() + partStart, '/') != nullptr)
            continue;
        const Entry* e = it->second;
        // Keys are lower case, so the name as first written is preferred where it differs.
        const core::string& name = e->displayName.empty() ? key : e->displayName;
        const bool isDirectory = e->data == nullptr;
        if (!EnumerationKeepsName(LastComponent(name.c_str()), isDirectory, flags, false))
            continue;
        // The caller gets back the form it asked with: under the root for an absolute folder path,
        // relative to the root otherwise.
        core::string reported = absolute ? m_Root + "/" + name : name;
        // An over-long path is left out rather than cut, since a cut one would name something
        // else.
        if (reported.size() > kMaxPathLength)
            continue;
        FileEntryInfo info;
        std::memcpy(info.path, reported.c_str(), reported.size() + 1);
        info.lastModified = e->lastModified;
        info.isDirectory = isDirectory;
        info.isSymLink = false;
        info.isHidden = false;
        list.push_back(info);
    }
    return true;
}

bool MemoryFileSystem::Exists(FileEntryData& entry)
{
    std::lock_guard<std::recursive_mutex> guard(m_Mutex);
    return FindLocked(entry.m_Path) != nullptr;
}
