/*
 * Presents several file system handlers as one. Most requests go to the members from newest to
 * oldest and stop at the first that succeeds, while questions about size, type or date go to the
 * newest member that reports the file as existing. Entries start out attached to the chain; a
 * member whose Open succeeds may put itself in as the access handler, as the local file system
 * does, so reads and writes then bypass the chain. Enumerate differs in that it asks every member
 * and merges the answers.
 */
#include "Runtime/File/HandlerChain.h"

// Every "any member" operation walks the members newest first.
#define CHAIN_ANY(call)                                          \
    for (auto it = m_Members.rbegin(); it != m_Members.rend(); ++it) \
    {                                                            \
        if ((*it)->call)                                         \
            return true;                                         \
    }                                                            \
    return false

bool HandlerChain::Open(FileEntryData& entry, int mode, int flags)
{
    // Each failed attempt is undone before the next member is tried. The cell is closed through
    // the handler that made it, because the chain's own Close does nothing and would leave the
    // cell allocated.
    for (auto it = m_Members.rbegin(); it != m_Members.rend(); ++it)
    {
        if ((*it)->Open(entry, mode, flags))
            return true;
        // A member that failed may have left an open-file cell behind (the
        // local file system makes one for every attempt).
        if (entry.m_OpenFile != nullptr && entry.m_AccessHandler != nullptr && entry.m_AccessHandler != this)
            entry.m_AccessHandler->Close(entry);
        // Pointing the entry back at the chain gives the next member a fresh start, and after a
        // complete failure later queries on the entry still reach all members.
        entry.m_OpenFile = nullptr;
        entry.m_Handler = this;
        entry.m_AccessHandler = this;
    }
    return false;
}

// When two members hold the same path, the one added last wins. The search runs again on each
// query and nothing is remembered in the entry.
FileSystemHandler* HandlerChain::MemberWithFile(FileEntryData& entry)
{
    for (auto it = m_Members.rbegin(); it != m_Members.rend(); ++it)
    {
        if ((*it)->Exists(entry))
            return *it;
    }
    return nullptr;
}

uint64_t HandlerChain::Size(FileEntryData& entry)
{
    FileSystemHandler* member = MemberWithFile(entry);
    // A file that no member has gives 0, the same as an empty file; Exists tells the two apart.
    return member != nullptr ? member->Size(entry) : 0;
}

bool HandlerChain::IsDirectory(FileEntryData& entry)
{
    FileSystemHandler* member = MemberWithFile(entry);
    return member != nullptr && member->IsDirectory(entry);
}

bool HandlerChain::IsFlagged(FileEntryData& entry)
{
    FileSystemHandler* member = MemberWithFile(entry);
    return member != nullptr && member->IsFlagged(entry);
}

bool HandlerChain::IsSymLink(FileEntryData& entry)
{
    FileSystemHandler* member = MemberWithFile(entry);
    return member != nullptr && member->IsSymLink(entry);
}

DateTime HandlerChain::GetLastModified(FileEntryData& entry)
{
    FileSystemHandler* member = MemberWithFile(entry);
    return member != nullptr ? member->GetLastModified(entry) : 0;
}

core::string HandlerChain::ToAbsolutePath(const char* path)
{
    for (auto it = m_Members.rbegin(); it != m_Members.rend(); ++it)
    {
        core::string answer = (*it)->ToAbsolutePath(path);
        // A member declines by returning the text unchanged. An already absolute path that every
        // member leaves alone therefore falls through to the final return.
        if (answer != path)
            return answer;
    }
    return core::string(path);
}

void HandlerChain::AttachEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_AccessHandler = this;
}

const char* HandlerChain::GetFileName(const char* path)
{
    for (auto it = m_Members.rbegin(); it != m_Members.rend(); ++it)
    {
        // Null means the member has no answer. The local file system always gives one, so members
        // older than it are not reached here.
        if (const char* name = (*it)->GetFileName(path))
            return name;
    }
    return nullptr;
}

FileReservedPair HandlerChain::QueryReservedPair(FileEntryData& entry)
{
    for (auto it = m_Members.rbegin(); it != m_Members.rend(); ++it)
    {
        const FileReservedPair pair = (*it)->QueryReservedPair(entry);
        // A pair of two zeros counts as no answer; one nonzero half is enough to stop the search.
        if (pair.first != 0 || pair.second != 0)
            return pair;
    }
    return FileReservedPair{0, 0};
}

bool HandlerChain::Enumerate(FileEntryData& entry, FileEntryInfoList& list, bool recursive, uint64_t& totalSize, uint32_t flags)
{
    bool any = false;
    // The member's call stands to the left of || on purpose: written the other way round, the
    // first success would short-circuit and skip the older members. Nothing is merged by name, so
    // a file held by two members is listed twice and its size counted twice.
    for (auto it = m_Members.rbegin(); it != m_Members.rend(); ++it)
        any = (*it)->Enumerate(entry, list, recursive, totalSize, flags) || any;
    return any;
}

// In this group the macro supplies the whole function body, and a false answer passes the request
// on to the next older member.
bool HandlerChain::HandlesPath(const char* path) { CHAIN_ANY(HandlesPath(path)); }
bool HandlerChain::IsAbsolutePath(const char* path) { CHAIN_ANY(IsAbsolutePath(path)); }
bool HandlerChain::GetParentDirectory(const char* path, core::string& parent) { CHAIN_ANY(GetParentDirectory(path, parent)); }
bool HandlerChain::IsLocked(FileEntryData& entry) { CHAIN_ANY(IsLocked(entry)); }
bool HandlerChain::QueryReserved(FileEntryData& entry, int argument) { CHAIN_ANY(QueryReserved(entry, argument)); }
bool HandlerChain::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values) { CHAIN_ANY(SetFlags(entry, mask, values)); }
bool HandlerChain::CreateFile(FileEntryData& entry) { CHAIN_ANY(CreateFile(entry)); }
bool HandlerChain::CreateDirectory(FileEntryData& entry) { CHAIN_ANY(CreateDirectory(entry)); }
// The walk ends with the first member that deletes something, so an older member's copy of the
// same path is left in place and becomes the visible one.
bool HandlerChain::Delete(FileEntryData& entry, bool recursive) { CHAIN_ANY(Delete(entry, recursive)); }
bool HandlerChain::GetRealPath(FileEntryData& entry, FileEntryData& result) { CHAIN_ANY(GetRealPath(entry, result)); }
bool HandlerChain::Lock(FileEntryData& entry, FileLockOperation operation) { CHAIN_ANY(Lock(entry, operation)); }
bool HandlerChain::Copy(FileEntryData& source, FileEntryData& destination) { CHAIN_ANY(Copy(source, destination)); }
bool HandlerChain::Move(FileEntryData& source, FileEntryData& destination) { CHAIN_ANY(Move(source, destination)); }
bool HandlerChain::ExistsForMode(FileEntryData& entry, int mode) { CHAIN_ANY(ExistsForMode(entry, mode)); }
bool HandlerChain::GetPhysicalLocation(FileEntryData& entry, core::string& path, uint64_t& offset, uint64_t& size) { CHAIN_ANY(GetPhysicalLocation(entry, path, offset, size)); }
bool HandlerChain::Exists(FileEntryData& entry) { CHAIN_ANY(Exists(entry)); }
