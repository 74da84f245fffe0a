// A text no earlier case of this process has used, for cases that check
// what the first use of a name does in a registry that lives as long as the
// process (cases run shuffled and repeated in one process).
#pragma once
#include <atomic>
#include <string>

inline std::string FreshName(const char* stem)
{
    static std::atomic<int> s_Count{0};
    return std::string(stem) + "_" + std::to_string(s_Count.fetch_add(1) + 1);
}
