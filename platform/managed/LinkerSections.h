// The entries of one linker section across every linked module.  Each
// module (the program, or a shared library of the engine) has its own copy
// of a section, bounded by that module's own start and stop symbols.  The
// module that walks the section always knows its own; every other module
// files its range once at start-up.
#pragma once
#include <mutex>
#include <utility>
#include <vector>

template<class T>
class LinkerSectionRanges
{
public:
    // `home` is the walking module's own first entry; it is never filed twice.
    void Add(const T* begin, const T* end, const T* home)
    {
        if (!begin || begin == end || begin == home)
            return;
        std::lock_guard<std::mutex> lock(m_Lock);
        for (const auto& r : m_Ranges)
            if (r.first == begin)
                return;
        m_Ranges.emplace_back(begin, end);
    }

    // The walking module's entries first, then each filed module's.
    std::vector<const T*> All(const T* homeBegin, const T* homeEnd)
    {
        std::vector<const T*> all;
        for (const T* e = homeBegin; e && e < homeEnd; ++e)
            all.push_back(e);
        std::lock_guard<std::mutex> lock(m_Lock);
        for (const auto& r : m_Ranges)
            for (const T* e = r.first; e < r.second; ++e)
                all.push_back(e);
        return all;
    }

private:
    std::mutex m_Lock;
    std::vector<std::pair<const T*, const T*>> m_Ranges;
};
