/*
 * Keeps callbacks in a fixed array, in the order they were registered, and lets them be removed
 * while the array is being invoked. A removal during an invoke only blanks its entry, and
 * EndInvoke closes the gaps once the outermost invoke is done. Outside an invoke the gap is closed
 * at once.
 */
#include "Runtime/Utilities/CallbackArray.h"

#include "Runtime/Logging/LogAssert.h"

void CallbackArrayCore::RegisterAny(AnyFunction withoutUserData, AnyFunction withUserData, const void* userData)
{
    if (m_Count == kMaxCallback)
    {
        // Logged before anything is written: the array stays as it was.
        LogEntry entry;
        entry.message = "Callback registration failed. Increase kMaxCallback.";
        entry.file = __FILE__;
        entry.line = __LINE__;
        entry.mode = kError | kFatal;
        LogMessageEntry(entry);
        return;
    }
    Entry& e = m_Entries[m_Count];
    if (withoutUserData != nullptr)
    {
        e.function = withoutUserData;
        e.withUserData = false;
    }
    else
    {
        e.function = withUserData;
        e.withUserData = true;
    }
    e.userData = userData;
    ++m_Count;
}

// Function and user data must both match. Only the first match goes, so a callback registered
// twice needs two calls.
void CallbackArrayCore::UnregisterAny(AnyFunction function, const void* userData)
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        Entry& e = m_Entries[i];
        if (e.function != function || e.userData != userData)
            continue;
        e.function = nullptr;
        e.userData = nullptr;
        e.withUserData = false;
        if (m_Invoking == this)
        {
            // m_Count stays as it is, so the running loop keeps its positions and the blanked slot
            // still takes up room until compaction.
            m_CompactionPending = true;
            return;
        }
        for (uint32_t j = i + 1; j < m_Count; ++j)
            m_Entries[j - 1] = m_Entries[j];
        --m_Count;
        m_Entries[m_Count] = Entry{};
        return;
    }
}

bool CallbackArrayCore::IsRegisteredAny(AnyFunction function, const void* userData, bool withUserData) const
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        const Entry& e = m_Entries[i];
        // User data is compared only for entries that were registered to receive it.
        if (e.function == function && e.withUserData == withUserData && (!withUserData || e.userData == userData))
            return true;
    }
    return false;
}

void CallbackArrayCore::EndInvoke(const CallbackArrayCore* outer)
{
    // A nested invoke of the same array must not close gaps under the outer
    // loop's index; the outermost invoke compacts.
    if (outer != nullptr)
        return;
    if (m_CompactionPending)
    {
        // Kept entries move forward in order, and kept never passes i, so no unread entry is
        // overwritten. From A, gap, C, gap, C moves to slot 1, slots 2 and 3 are cleared and the
        // count becomes 2.
        uint32_t kept = 0;
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            if (m_Entries[i].function != nullptr)
                m_Entries[kept++] = m_Entries[i];
        }
        for (uint32_t i = kept; i < m_Count; ++i)
            m_Entries[i] = Entry{};
        m_Count = kept;
        m_CompactionPending = false;
    }
    // From here on UnregisterAny closes gaps immediately again.
    m_Invoking = nullptr;
}
